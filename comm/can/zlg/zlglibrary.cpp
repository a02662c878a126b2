/*
 * Finds and loads the ZLG interface library, fills the shared function table, and checks the
 * kernel library a device type needs. loadZlgLibrary comes first, because the folder it records is
 * where zlgKernelDllCheck looks for the list of kernel libraries; loadKernelDll then loads the one
 * found there. When a load fails, the PE file is read by hand to tell a wrong architecture or a
 * missing runtime from other causes. The table, its folder and the replaceable module loader are
 * process-wide and set under zlgMutex.
 */
#include "comm/can/zlg/zlglibrary.h"

#include "core/common/pathtext.h"
#include "core/i18n/translator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace vtl {

namespace {

constexpr quint16 kMachineX64 = 0x8664;

#ifdef Q_OS_WIN
QString moduleFilePath(HMODULE module)
{
    wchar_t buffer[4096];
    const DWORD length = GetModuleFileNameW(module, buffer, 4096);
    return QDir::fromNativeSeparators(QString::fromWCharArray(buffer, int(length)));
}
#endif

// A bare name goes through the system's search without the current folder; a path is
// loaded as it stands. Kernel libraries stay loaded for the life of the process.
bool systemLoad(const QString &nameOrPath, QString *loadedPath, QString *error)
{
#ifdef Q_OS_WIN
    const bool bare = !nameOrPath.contains(QLatin1Char('/')) && !nameOrPath.contains(QLatin1Char('\\'));
    // With a full path, the altered search looks for the library's own dependencies in the folder
    // of that library, not of the program.
    const DWORD flags = bare ? LOAD_LIBRARY_SEARCH_DEFAULT_DIRS : LOAD_WITH_ALTERED_SEARCH_PATH;
    const QString native = QDir::toNativeSeparators(nameOrPath);
    HMODULE module = LoadLibraryExW(reinterpret_cast<LPCWSTR>(native.utf16()), nullptr, flags);
    if (!module) {
        if (error)
            *error = qt_error_string(int(GetLastError()));
        return false;
    }
    if (loadedPath)
        *loadedPath = moduleFilePath(module);
    return true;
#else
    // dlopen never looks in the current folder for a name without a separator.
    void *module = dlopen(QFile::encodeName(nameOrPath).constData(), RTLD_NOW | RTLD_GLOBAL);
    if (!module) {
        if (error)
            *error = QString::fromLocal8Bit(dlerror());
        return false;
    }
    if (loadedPath)
        *loadedPath = nameOrPath;
    return true;
#endif
}

// When set, it stands in for systemLoad for kernel libraries only; loadZlgLibrary calls systemLoad
// directly.
ZlgModuleLoader g_moduleLoader = nullptr;

bool moduleLoad(const QString &nameOrPath, QString *loadedPath, QString *error)
{
    return (g_moduleLoader ? g_moduleLoader : systemLoad)(nameOrPath, loadedPath, error);
}

quint32 readU32(const QByteArray &data, qint64 offset)
{
    // An offset outside the data reads as 0, which the PE parser takes as absent, so offsets from
    // a damaged file need no check of their own.
    if (offset < 0 || offset + 4 > data.size())
        return 0;
    const auto *p = reinterpret_cast<const uchar *>(data.constData()) + offset;
    // Bytes are joined low first, whatever the alignment or the machine's byte order: 80 00 00 00
    // gives 0x80.
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

quint16 readU16(const QByteArray &data, qint64 offset)
{
    if (offset < 0 || offset + 2 > data.size())
        return 0;
    const auto *p = reinterpret_cast<const uchar *>(data.constData()) + offset;
    return quint16(p[0] | p[1] << 8);
}

// The order is tied to the slot numbers in resolveZlgFunctions; a name added or moved here must
// change there too, along with the count of 13.
const char *const kZlgFunctionNames[] = {
    "ZCAN_OpenDevice",        "ZCAN_CloseDevice",      "ZCAN_InitCAN",
    "ZCAN_StartCAN",          "ZCAN_ResetCAN",         "ZCAN_ReadChannelErrInfo",
    "ZCAN_ReadChannelStatus", "ZCAN_GetReceiveNum",    "ZCAN_Transmit",
    "ZCAN_Receive",           "ZCAN_TransmitFD",       "ZCAN_ReceiveFD",
    "ZCAN_SetValue",
};

// Fills the table in the order of the names; the first name not found, or empty.
QString resolveZlgFunctions(QLibrary &library, ZlgFunctions &f)
{
    // Addresses are gathered here first, so the caller's table stays untouched when a name is
    // missing.
    void *slots[13] = {};
    for (int i = 0; i < 13; ++i) {
        slots[i] = reinterpret_cast<void *>(library.resolve(kZlgFunctionNames[i]));
        if (!slots[i])
            return QString::fromLatin1(kZlgFunctionNames[i]);
    }
    // Casts each address to the function pointer type of the field it goes into.
    const auto set = [&](auto &target, int i) { target = reinterpret_cast<std::decay_t<decltype(target)>>(slots[i]); };
    set(f.openDevice, 0);
    set(f.closeDevice, 1);
    set(f.initCan, 2);
    set(f.startCan, 3);
    set(f.resetCan, 4);
    set(f.readChannelErrInfo, 5);
    set(f.readChannelStatus, 6);
    set(f.getReceiveNum, 7);
    set(f.transmit, 8);
    set(f.receive, 9);
    set(f.transmitFd, 10);
    set(f.receiveFd, 11);
    set(f.setValue, 12);
    return {};
}

QString loadedDirectory(const QLibrary &library, const ZlgFunctions &f)
{
    QString file = library.fileName();
#ifndef Q_OS_WIN
    // The loader is asked which file the function came from, because a library opened by bare name
    // does not tell its folder.
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(f.openDevice), &info) && info.dli_fname)
        file = QFile::decodeName(info.dli_fname);
#else
    Q_UNUSED(f)
#endif
    return QFileInfo(file).absolutePath();
}

bool isPlainFileName(const QString &name)
{
    // The colon rules out drive prefixes. A name such as kernel.dll passes; ../kernel.dll and
    // C:kernel.dll do not.
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
        && !name.contains(QLatin1Char(':')) && !name.contains(QLatin1String(".."));
}

} // namespace

ZlgLibrary &zlgLibrary()
{
    static ZlgLibrary *library = new ZlgLibrary; // outlives session threads at exit
    return *library;
}

QRecursiveMutex &zlgMutex()
{
    // Recursive because ZlgBackend holds it while opening and calls loadZlgLibrary and close,
    // which lock it again. It is never deleted, like the library object.
    static QRecursiveMutex *mutex = new QRecursiveMutex;
    return *mutex;
}

void useZlgFunctions(const ZlgFunctions &functions, const QString &directory)
{
    QMutexLocker lock(&zlgMutex());
    ZlgLibrary &lib = zlgLibrary();
    lib.functions = functions;
    lib.directory = directory;
    // Marks the table as ready, so loadZlgLibrary returns at once without searching for a file.
    lib.resolved = true;
}

void setZlgModuleLoader(ZlgModuleLoader loader)
{
    QMutexLocker lock(&zlgMutex());
    g_moduleLoader = loader;
}

bool loadZlgLibrary(QString *error)
{
    QMutexLocker lock(&zlgMutex());
    ZlgLibrary &lib = zlgLibrary();
    // Only success is remembered. After a failure the next call searches again, so a library put
    // in place meanwhile is found without a restart.
    if (lib.resolved)
        return true;
    // Beside the program only where its folder's text names that folder, not a twin.
    const QString ownFolder = runningProgramFolder(nullptr);
    const QDir appDir(ownFolder);
    QStringList candidates;
    if (!ownFolder.isEmpty()) {
        candidates << appDir.filePath(QStringLiteral("zlgcan.dll")) << appDir.filePath(QStringLiteral("zlgcan/zlgcan.dll"));
#ifndef Q_OS_WIN
        candidates << appDir.filePath(QStringLiteral("libzlgcan.so"))
                   << appDir.filePath(QStringLiteral("zlgcan/libzlgcan.so"));
#endif
    }
    candidates << QString(); // the system's search
    QString failedFile;
    QString failedError;
    for (const QString &candidate : candidates) {
        QString file = candidate;
        if (file.isEmpty()) {
#ifdef Q_OS_WIN
            const QString bare = QStringLiteral("zlgcan.dll");
#else
            const QString bare = QStringLiteral("libzlgcan.so");
#endif
            // systemLoad does the search by its own rules and reports what it loaded; QLibrary
            // then opens that result. A failure here leaves its error text unused, since there is
            // no file to name.
            if (!systemLoad(bare, &file, nullptr))
                continue;
        }
        lib.library.setFileName(file);
        if (lib.library.load()) {
            // A local table, so the shared one changes only when every function was found.
            ZlgFunctions functions;
            const QString missing = resolveZlgFunctions(lib.library, functions);
            if (missing.isEmpty()) {
                lib.functions = functions;
                lib.directory = loadedDirectory(lib.library, functions);
                lib.resolved = true;
                return true;
            }
            // A library that loads but lacks a function ends the search; later candidates are not
            // tried. Unloading it lets the next attempt start afresh.
            lib.library.unload();
            if (error)
                *error = translateText("zlgcan.dll 缺少函数 %1，请换用新版接口函数库").arg(missing);
            return false;
        }
        // Only the first candidate that exists but does not load is kept for the message. Files
        // that are not there do not count, which separates "not found" from "found but not
        // loadable".
        if (failedFile.isEmpty() && !candidate.isEmpty() && QFileInfo(candidate).isFile()) {
            failedFile = candidate;
            failedError = lib.library.errorString();
        }
    }
    if (!error)
        return false;
    if (failedFile.isEmpty())
        *error = translateText("找不到 zlgcan.dll：请从致远电子官网下载 64 位的 CAN 接口卡二次开发接口函数库，"
                               "把 zlgcan.dll 和 kerneldlls 文件夹放到 %1 或其中的 zlgcan 文件夹")
                             .arg(QDir::toNativeSeparators(appDir.absolutePath()));
    else
        *error = zlgLoadFailureText(failedFile, failedError);
    return false;
}

QString zlgLoadFailureText(const QString &path, const QString &loaderError)
{
    // The checks run from the most specific cause to the least: a foreign architecture, then a
    // known runtime among the imports, then the loader's own text.
    const PeFileInfo info = readPeFileInfo(path);
    if (info.valid && info.machine != kMachineX64)
        return translateText("找到了 %1 但无法加载：它为 %2，本程序为 %3，请换用接口函数库 zlgcan_x64 文件夹里的 zlgcan.dll 和 kerneldlls")
            .arg(displayPath(path), zlgDllArchitecture(info.machine), zlgDllArchitecture(kMachineX64));
    const QString runtime = info.valid ? zlgMissingRuntime(info.imports) : QString();
    if (runtime.isEmpty())
        return translateText("找到了 %1 但无法加载：%2").arg(displayPath(path), loaderError);
    return translateText("找到了 %1 但无法加载：电脑缺少 %2，请从微软官网安装后重试").arg(displayPath(path), runtime);
}

PeFileInfo readPeFileInfo(const QString &path)
{
    PeFileInfo info;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return info;
    const QByteArray data = file.readAll();
    const qint64 size = data.size();
    // 64 bytes is the size of the DOS header, whose last field, at offset 60, holds the position
    // of the PE header.
    if (size < 64 || !data.startsWith("MZ"))
        return info;
    const qint64 pe = readU32(data, 60);
    // 24 covers the 4-byte signature and the 20-byte file header read below.
    if (pe == 0 || size < pe + 24 || data.mid(pe, 4) != QByteArray("PE\0\0", 4))
        return info;
    // From here the machine type counts even if the imports cannot be read; the later returns
    // leave the import list empty or partial.
    info.valid = true;
    info.machine = readU16(data, pe + 4);
    const int sections = readU16(data, pe + 6);
    const qint64 optionalSize = readU16(data, pe + 20);
    const quint16 magic = readU16(data, pe + 24);
    if (magic != 0x10B && magic != 0x20B)
        return info;
    // Position of the import entry in the data directory, counted from the signature. The
    // directory starts 112 bytes into a 64-bit optional header and 96 into a 32-bit one, and the
    // import entry is its second: 24 + 112 + 8 = 144, 24 + 96 + 8 = 128.
    const qint64 entry = pe + (magic == 0x20B ? 144 : 128);
    // The optional header must reach past the 8 bytes of the entry, or the value read would belong
    // to something else.
    if (pe + 24 + optionalSize < entry + 8)
        return info;
    const quint32 importRva = readU32(data, entry);
    if (importRva == 0)
        return info;
    const qint64 sectionTable = pe + 24 + optionalSize;
    // Turns an address in the loaded image into an offset in the file through the section that
    // contains it. With a section at 0x2000 stored at 0x600, address 0x2010 maps to 0x610; an
    // address in no section gives -1.
    const auto map = [&](quint32 rva) -> qint64 {
        for (int i = 0; i < sections; ++i) {
            const qint64 s = sectionTable + qint64(i) * 40;
            // 64-bit values keep the sums below from wrapping when the fields are close to the
            // 32-bit limit.
            const quint64 virtualSize = readU32(data, s + 8);
            const quint64 address = readU32(data, s + 12);
            const quint64 rawSize = readU32(data, s + 16);
            const quint64 rawOffset = readU32(data, s + 20);
            // Either size can be the larger one, so the larger sets the end of the section.
            if (address <= rva && rva < address + std::max(virtualSize, rawSize))
                return qint64(rva - address + rawOffset);
        }
        return -1;
    };
    qint64 descriptor = map(importRva);
    if (descriptor < 0)
        return info;
    // Each import descriptor is 20 bytes with the address of the library name at offset 12. A zero
    // name ends the table, and the size test ends it when that mark is lacking.
    for (; descriptor + 20 <= size; descriptor += 20) {
        const quint32 nameRva = readU32(data, descriptor + 12);
        if (nameRva == 0)
            break;
        const qint64 name = map(nameRva);
        if (name < 0 || name >= size)
            break;
        qint64 end = data.indexOf('\0', name);
        // A name without a terminator runs to the end of the data.
        if (end < 0)
            end = size;
        info.imports.append(QString::fromLatin1(data.constData() + name, int(end - name)));
    }
    return info;
}

QString zlgDllArchitecture(quint16 machine)
{
    switch (machine) {
    case 0x014C:
        return translateText("32 位");
    case 0x8664:
        return translateText("64 位 x64");
    case 0xAA64:
        return translateText("64 位 ARM64");
    default:
        // Padded to four hex digits, so 0x1C4 is shown as 0x01c4.
        return translateText("未知架构 0x%1").arg(machine, 4, 16, QLatin1Char('0'));
    }
}

QString zlgMissingRuntime(const QStringList &imports)
{
    for (const QString &import : imports) {
        // Import names differ in case from one library to another. Comparing prefixes also accepts
        // whatever follows the version, and the first import that matches decides.
        const QString name = import.toLower();
        if (name.startsWith(QLatin1String("msvcr120")) || name.startsWith(QLatin1String("msvcp120")))
            return translateText("Visual C++ 2013 运行库 (x64)");
        if (name.startsWith(QLatin1String("msvcr90")) || name.startsWith(QLatin1String("msvcp90"))
            || name.startsWith(QLatin1String("mfc90")))
            return translateText("Visual C++ 2008 SP1 运行库 (x64，含 MFC)");
    }
    // An empty result makes the callers fall back on the loader's error text.
    return {};
}

QString displayPath(const QString &path)
{
    const QString ownFolder = runningProgramFolder(nullptr);
    const QString relative = ownFolder.isEmpty() ? path : QDir(ownFolder).relativeFilePath(path);
    // A file under the program folder is shown relative to it, such as zlgcan\zlgcan.dll; one that
    // would start with .. keeps its full path.
    return QDir::toNativeSeparators(relative.startsWith(QLatin1String("..")) ? path : relative);
}

QString readKernelDllName(const QString &listPath, int deviceType)
{
    QFile file(listPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QStringList lines = QString::fromLocal8Bit(file.readAll()).split(QLatin1Char('\n'));
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        const int eq = line.indexOf(QLatin1Char('='));
        // Section headings have no equals sign and are skipped here together with comment lines.
        if (eq < 0 || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList words = line.mid(eq + 1).simplified().split(QLatin1Char(' '));
        if (words.size() < 2)
            continue;
        static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
        bool ok = false;
        const qulonglong type = words.at(1).toULongLong(&ok, 10);
        // The pattern admits digits only, and ok is false for a number too large to hold. A
        // negative device type must be excluded because the cast would turn it into a huge
        // positive one.
        if (digits.match(words.at(1)).hasMatch() && ok && deviceType >= 0 && type == qulonglong(deviceType))
            return words.at(0);
    }
    return {};
}

ZlgKernelCheck zlgKernelDllCheck(const QString &libraryDirectory, const QString &model, int deviceType)
{
    ZlgKernelCheck check;
    const QDir folder(QDir(libraryDirectory).filePath(QStringLiteral("kerneldlls")));
    const QString list = folder.filePath(QStringLiteral("dll_cfg.ini"));
    // Each step fills in error and returns, so an empty error means kernelName is usable.
    // kernelPath may still be empty then, which is not an error here, since the system may have
    // the library.
    if (!QFileInfo(list).isFile()) {
        check.error = translateText("zlgcan.dll 旁边没有 kerneldlls\\dll_cfg.ini：请把接口函数库 zlgcan_x64 文件夹里的整个 kerneldlls 文件夹放到 %1")
                                  .arg(QDir::toNativeSeparators(libraryDirectory));
        return check;
    }
    check.kernelName = readKernelDllName(list, deviceType);
    if (check.kernelName.isEmpty()) {
        check.error = translateText("这版 zlgcan.dll 不认识 %1（设备类型 %2）：kerneldlls\\dll_cfg.ini 里没有它，请换用新版接口函数库")
                                  .arg(model, QString::number(deviceType));
        return check;
    }
    // The list decides which library gets loaded into this process: only a file name is
    // taken, never a path that could lead out of the kerneldlls folder or the system's.
    if (!isPlainFileName(check.kernelName)) {
        check.error = translateText("kerneldlls\\dll_cfg.ini 为 %1 写的内核库名 %2 不是单纯的文件名")
                                  .arg(model, check.kernelName);
        return check;
    }
    const QStringList files = folder.entryList(QDir::Files, QDir::Unsorted);
    for (const QString &name : files) {
        // The list and the folder may spell the name with different case, so the path is built
        // from the folder's own spelling.
        if (name.compare(check.kernelName, Qt::CaseInsensitive) == 0) {
            check.kernelPath = folder.filePath(name);
            break;
        }
    }
    return check;
}

QString loadKernelDll(const ZlgKernelCheck &check, const QString &model, QString *loadedPath)
{
    // The system's search is tried first, and the copy in the kerneldlls folder is used only when
    // that fails. An empty result means the library is loaded.
    if (moduleLoad(check.kernelName, loadedPath, nullptr))
        return {};
    if (check.kernelPath.isEmpty())
        return translateText("找不到 %1，%2 需要它：接口函数库里没有这个文件，系统里也没有。请确认已安装 %2 的设备驱动，或把它放进 kerneldlls 文件夹")
            .arg(check.kernelName, model);
    // The architecture is looked at before loading, because the message can then name the mismatch
    // instead of passing on the loader's text.
    const PeFileInfo info = readPeFileInfo(check.kernelPath);
    if (info.valid && info.machine != kMachineX64)
        return translateText("%1 为 %2，本程序为 %3：kerneldlls 里的文件必须来自接口函数库的 zlgcan_x64 文件夹")
            .arg(displayPath(check.kernelPath), zlgDllArchitecture(info.machine),
                 zlgDllArchitecture(kMachineX64));
    QString systemError;
    // This time the full path is given, so on Windows its dependencies are looked for in the
    // kerneldlls folder as well.
    if (moduleLoad(QDir::toNativeSeparators(check.kernelPath), loadedPath, &systemError))
        return {};
    const QString runtime = info.valid ? zlgMissingRuntime(info.imports) : QString();
    if (runtime.isEmpty())
        return translateText("无法加载 %1：%2").arg(displayPath(check.kernelPath), systemError);
    return translateText("无法加载 %1：电脑缺少 %2，请从微软官网安装后重试").arg(displayPath(check.kernelPath), runtime);
}

} // namespace vtl
