/*
 * Finds and loads the PCAN-Basic library at run time, resolves its functions into one process-wide
 * table, and builds error texts and the channel list on top of it. Loading has to succeed before
 * the table is called; once it has, further loads return at once. Filling the table is guarded by
 * a private load mutex, separate from the recursive mutex that is handed out to callers.
 */
#include "comm/can/pcan/pcanlibrary.h"

#include "core/common/pathtext.h"
#include "core/i18n/translator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace vtl {

namespace {

// Allocated once and not deleted, so it stays usable while other static objects are destroyed at
// exit.
QMutex &loadMutex()
{
    static QMutex *mutex = new QMutex;
    return *mutex;
}

PcanEvents systemEvents()
{
    PcanEvents events;
#ifdef Q_OS_WIN
    // The two FALSE arguments make the event auto-reset and initially unset: one wait consumes one
    // signal.
    events.create = [] { return PcanEvent(CreateEventW(nullptr, FALSE, FALSE, nullptr)); };
    events.set = [](PcanEvent event) { SetEvent(HANDLE(event)); };
    events.waitAny = [](PcanEvent first, PcanEvent second, int ms) {
        const HANDLE handles[2] = {HANDLE(first), HANDLE(second)};
        // FALSE means either handle ends the wait. The result is dropped, so the caller cannot
        // tell a signal from a time-out and has to look for work in both cases.
        WaitForMultipleObjects(2, handles, FALSE, DWORD(ms));
    };
    events.close = [](PcanEvent event) { CloseHandle(HANDLE(event)); };
#endif
    return events;
}

// The order is tied to the slot numbers in resolvePcanFunctions; an entry moved here without its
// number would put a function behind the wrong signature.
const char *const kPcanFunctionNames[] = {
    "CAN_Initialize", "CAN_InitializeFD", "CAN_Uninitialize", "CAN_GetStatus",
    "CAN_Read",       "CAN_ReadFD",       "CAN_Write",        "CAN_WriteFD",
    "CAN_GetValue",   "CAN_SetValue",     "CAN_GetErrorText",
};

// Returns the name of the first function that is missing, or an empty string on success. All 11
// are looked up before the table is touched, so a partial library leaves f unchanged.
QString resolvePcanFunctions(QLibrary &library, PcanFunctions &f)
{
    void *slots[11] = {};
    for (int i = 0; i < 11; ++i) {
        slots[i] = reinterpret_cast<void *>(library.resolve(kPcanFunctionNames[i]));
        if (!slots[i])
            return QString::fromLatin1(kPcanFunctionNames[i]);
    }
    // The generic parameter lets one lambda cast each untyped address to the exact pointer type of
    // its field.
    const auto set = [&](auto &target, int i) {
        target = reinterpret_cast<std::decay_t<decltype(target)>>(slots[i]);
    };
    set(f.initialize, 0);
    set(f.initializeFd, 1);
    set(f.uninitialize, 2);
    set(f.getStatus, 3);
    set(f.read, 4);
    set(f.readFd, 5);
    set(f.write, 6);
    set(f.writeFd, 7);
    set(f.getValue, 8);
    set(f.setValue, 9);
    set(f.getErrorText, 10);
    return {};
}

} // namespace

PcanLibrary &pcanLibrary()
{
    static PcanLibrary *library = new PcanLibrary; // outlives session threads at exit
    return *library;
}

QRecursiveMutex &pcanMutex()
{
    static QRecursiveMutex *mutex = new QRecursiveMutex;
    return *mutex;
}

void usePcanFunctions(const PcanFunctions &functions, const PcanEvents &events)
{
    QMutexLocker lock(&loadMutex());
    PcanLibrary &lib = pcanLibrary();
    lib.functions = functions;
    lib.events = events;
    // Marks the table as ready, so loadPcanLibrary returns true without searching for a real
    // driver.
    lib.loaded = true;
}

// A failure leaves loaded false, so a later call searches again, for instance after the driver has
// been installed.
bool loadPcanLibrary(QString *error)
{
    QMutexLocker lock(&loadMutex());
    PcanLibrary &lib = pcanLibrary();
    if (lib.loaded)
        return true;
    // Beside the program only where its folder's text names that folder, not a twin.
    const QString ownFolder = runningProgramFolder(nullptr);
    // With an empty text QDir would mean the current folder, which is why the candidates built
    // from it are added for a non-empty folder only.
    const QDir appDir(ownFolder);
    QStringList candidates;
#ifdef Q_OS_WIN
    if (!ownFolder.isEmpty())
        candidates << appDir.filePath(QStringLiteral("PCANBasic.dll"));
    // The system's search without the current folder for the bare name.
    candidates << QStringLiteral("PCANBasic");
#else
    // PEAK's Linux build of the same interface; dlopen never searches the current folder.
    if (!ownFolder.isEmpty()) {
        candidates << appDir.filePath(QStringLiteral("PCANBasic.dll"))
                   << appDir.filePath(QStringLiteral("libpcanbasic.so"));
    }
    candidates << QStringLiteral("pcanbasic") << QStringLiteral("PCANBasic");
#endif
    // Taken by value because the Windows branch replaces the bare name with the full path.
    for (QString candidate : candidates) {
#ifdef Q_OS_WIN
        // A slash tells a full path from the bare name. The module found by the system search is
        // asked for its path, and QLibrary then loads that very file instead of searching by its
        // own rules.
        if (!candidate.contains(QLatin1Char('/'))) {
            HMODULE module = LoadLibraryExW(L"PCANBasic.dll", nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
            if (!module)
                continue;
            wchar_t path[4096];
            candidate = QString::fromWCharArray(path, int(GetModuleFileNameW(module, path, 4096)));
        }
#endif
        lib.library.setFileName(candidate);
        if (!lib.library.load())
            continue;
        PcanFunctions functions;
        const QString missing = resolvePcanFunctions(lib.library, functions);
        if (missing.isEmpty()) {
            lib.functions = functions;
            lib.events = systemEvents();
            lib.loaded = true;
            return true;
        }
        const QString name = QFileInfo(lib.library.fileName()).fileName();
        lib.library.unload();
        // A library that loads but lacks a function ends the search with its own message; the
        // remaining candidates are not tried.
        if (error)
            *error = translateText("%1 缺少函数 %2，请更新 PEAK 驱动").arg(name, missing);
        return false;
    }
    if (error)
        *error = translateText("找不到 PCANBasic.dll：请安装 PEAK 的设备驱动（包含 PCAN-Basic）");
    return false;
}

QString pcanChannelText(quint16 handle)
{
    // Upper case is applied to the digits alone, so the prefix stays "0x". Padding gives 5 as
    // "0x05", while 0x509 is left at three digits. openLocked can parse the result back.
    return QStringLiteral("0x") + QString::number(handle, 16).toUpper().rightJustified(2, QLatin1Char('0'));
}

QString pcanErrorText(quint32 status)
{
    const PcanFunctions &f = pcanLibrary().functions;
    const QString hex = QString::number(status, 16);
    // The pointer is null while no library is loaded, so the text then falls back to the bare
    // number, such as "0x10" for status 16.
    if (f.getErrorText) {
        char buffer[512] = {};
        if (f.getErrorText(status, 0, buffer) == 0 && buffer[0]) {
            buffer[511] = 0;
            return QStringLiteral("%1 (0x%2)").arg(QString::fromLocal8Bit(buffer), hex);
        }
    }
    return QStringLiteral("0x%1").arg(hex);
}

// Asks the driver for its list of attached channels first and probes known handles if the driver
// cannot answer the count query. A count of zero is a valid answer and gives an empty list without
// probing.
QList<CanDeviceChoice> pcanChannels(QString *error)
{
    QList<CanDeviceChoice> list;
    if (!loadPcanLibrary(error))
        return list;
    const PcanFunctions &f = pcanLibrary().functions;
    quint32 count = 0;
    if (f.getValue(Pcan::NoneBus, Pcan::AttachedChannelsCount, &count, sizeof count) == 0) {
        if (count == 0)
            return list;
        // A driver may report any count: never ask for more than a sane number of records.
        count = std::min<quint32>(count, 256);
        QList<PcanChannelInformation> infos(count);
        if (f.getValue(Pcan::NoneBus, Pcan::AttachedChannels, infos.data(),
                       quint32(count * sizeof(PcanChannelInformation))) != 0)
            return list;
        for (const PcanChannelInformation &info : infos) {
            const QString channel = pcanChannelText(info.channelHandle);
            // The length is capped at the 33 bytes of the field, in case the name fills it without
            // a terminating zero.
            const QString name = QString::fromLatin1(info.deviceName, int(qstrnlen(info.deviceName, 33)));
            QString label = QStringLiteral("%1 %2").arg(name, channel);
            // A condition of 2 gets the label, while 3 does not: the channel is in use there but
            // still available.
            if ((info.channelCondition & Pcan::ChannelOccupied) && !(info.channelCondition & Pcan::ChannelAvailable))
                label += translateText("（已占用）");
            list.append({channel, label});
        }
        return list;
    }
    // The fallback covers 16 USB handles in two ranges, as the numbering jumps from 0x58 to 0x509.
    QList<quint16> handles;
    for (quint16 h = 0x51; h <= 0x58; ++h)
        handles << h;
    for (quint16 h = 0x509; h <= 0x510; ++h)
        handles << h;
    for (int i = 0; i < handles.size(); ++i) {
        quint32 condition = 0;
        if (f.getValue(handles[i], Pcan::ChannelCondition, &condition, sizeof condition) != 0)
            continue;
        if (condition & (Pcan::ChannelAvailable | Pcan::ChannelOccupied))
            list.append({pcanChannelText(handles[i]),
                         QStringLiteral("PCAN-USB %1 %2").arg(QString::number(i + 1), pcanChannelText(handles[i]))});
    }
    return list;
}

} // namespace vtl
