/*
 * Checks how the zlgcan interface library and its kernel libraries are found, inspected and
 * loaded, without needing real ones. Small PE images are built in memory by peFile, put on disk by
 * writeFile and read back through the functions under test, whose messages are compared in full.
 * Kernel loading goes through a replaceable module loader, which is shared state:
 * loadsTheKernelLibrary installs fake ones and clears them at its end. Tests that place a file in
 * the program folder must remove it, since the library search looks there. The expected texts take
 * the running program to be x64.
 */
#include "comm/can/zlg/zlglibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace vtl;

namespace {

// PE headers are little-endian, so the low byte goes first: 0x8664 is stored as 64 86.
void putU16(QByteArray &b, int at, quint16 v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char(v >> 8);
}

void putU32(QByteArray &b, int at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xFF);
}

// A library file as far as its headers go: DOS stub, PE header, optional header with the
// import directory, one section holding the import descriptors and the imported names.
QByteArray peFile(quint16 machine, const QList<QByteArray> &imports)
{
    const bool x64 = machine == 0x8664 || machine == 0xAA64;
    // The zero fill ends the imported names and leaves an all-zero descriptor after the last one,
    // which closes the import table. With 0x400 bytes of headers and a section of 0x200, eight
    // names fit, each shorter than 0x20 bytes.
    QByteArray b(0x600, '\0');
    b[0] = 'M';
    b[1] = 'Z';
    const int pe = 0x40;
    putU32(b, 60, pe);
    // The length is given because the constructor would otherwise stop at the first zero byte of
    // the signature.
    b.replace(pe, 4, QByteArray("PE\0\0", 4));
    putU16(b, pe + 4, machine);
    putU16(b, pe + 6, 1);
    const int optionalSize = x64 ? 240 : 224;
    putU16(b, pe + 20, quint16(optionalSize));
    putU16(b, pe + 24, x64 ? 0x20B : 0x10B);
    // The import entry is the second data directory. The directories start 112 bytes into the
    // PE32+ optional header and 96 into the PE32 one, which gives 24 + 112 + 8 = 144 or 24 + 96 +
    // 8 = 128.
    putU32(b, pe + (x64 ? 144 : 128), 0x1000); // import table RVA
    const int section = pe + 24 + optionalSize;
    // Virtual size, virtual address, raw size and raw offset. An RVA becomes a file offset by
    // subtracting 0x1000 and adding 0x400, so the name at RVA 0x1100 lies at 0x500.
    putU32(b, section + 8, 0x1000);
    putU32(b, section + 12, 0x1000);
    putU32(b, section + 16, 0x200);
    putU32(b, section + 20, 0x400);
    for (int i = 0; i < imports.size(); ++i) {
        // A descriptor takes 20 bytes and keeps the RVA of the library name at offset 12.
        putU32(b, 0x400 + i * 20 + 12, quint32(0x1100 + i * 0x20));
        b.replace(0x500 + i * 0x20, imports[i].size(), imports[i]);
    }
    return b;
}

// Returns the path so that the call can be nested in the one under test, or an empty string if the
// file cannot be opened. Existing content is replaced, and the file is closed on return, before a
// reader opens it.
QString writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(bytes);
    return path;
}

bool refusesAll(const QString &, QString *, QString *error)
{
    if (error)
        *error = QStringLiteral("system says no");
    return false;
}
// Refuses bare names and accepts whatever contains a slash, so loading can succeed just through
// the full path in kernelPath.
bool loadsOnlyPaths(const QString &name, QString *loaded, QString *error)
{
    if (!name.contains(QLatin1Char('/'))) {
        if (error)
            *error = QStringLiteral("not on the search path");
        return false;
    }
    if (loaded)
        *loaded = name;
    return true;
}

} // namespace

// Qt Test runs the private slots in declaration order. A slot ending in _data fills the table for
// its partner, which then runs once per row.
class TstZlgLibrary : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readsPeHeaders_data();
    void readsPeHeaders();
    void namesArchitectures_data();
    void namesArchitectures();
    void findsMissingRuntimes_data();
    void findsMissingRuntimes();
    void explainsALibraryThatDoesNotLoad_data();
    void explainsALibraryThatDoesNotLoad();
    void showsPathsRelativeToTheProgram();
    void readsTheKernelList_data();
    void readsTheKernelList();
    void checksTheKernelFolder();
    void takesOnlyPlainKernelNames_data();
    void takesOnlyPlainKernelNames();
    void loadsTheKernelLibrary();
    void reportsAMissingInterfaceLibrary();
};

void TstZlgLibrary::readsPeHeaders_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("machine");
    QTest::addColumn<QStringList>("imports");
    const QByteArray x64 = peFile(0x8664, {"KERNEL32.dll", "MSVCR120.dll"});
    QTest::newRow("x64 with imports") << x64 << true << 0x8664 << QStringList{"KERNEL32.dll", "MSVCR120.dll"};
    QTest::newRow("x86") << peFile(0x014C, {"mfc90u.dll"}) << true << 0x014C << QStringList{"mfc90u.dll"};
    // The cut falls 16 bytes into the PE header, whose signature and file header take 24, so the
    // machine field is present but must not be reported.
    QTest::newRow("cut inside the PE header") << x64.left(0x50) << false << 0 << QStringList{};
    QTest::newRow("cut before the imports") << x64.left(0x400) << true << 0x8664 << QStringList{};
    // The first name starts at 0x500 and keeps five bytes; the second would start at 0x520, past
    // the end, and is left out.
    QTest::newRow("cut inside a name") << x64.left(0x505) << true << 0x8664 << QStringList{"KERNE"};
    QTest::newRow("not a PE file") << QByteArray(100, 'x') << false << 0 << QStringList{};
    QByteArray noPe = x64;
    noPe[0x41] = 'X';
    QTest::newRow("no PE signature") << noPe << false << 0 << QStringList{};
    QByteArray zeroOffset = x64;
    putU32(zeroOffset, 60, 0);
    QTest::newRow("header offset 0") << zeroOffset << false << 0 << QStringList{};
    // In 32 bits, 0xFFFFFFF0 + 24 wraps round to 8, so a bounds test that adds before comparing
    // would let this offset through.
    QByteArray farOffset = x64;
    putU32(farOffset, 60, 0xFFFFFFF0);
    QTest::newRow("header offset beyond the file") << farOffset << false << 0 << QStringList{};
    // The single section covers RVAs 0x1000 to 0x1FFF, so 0x9000 maps to no file offset. The
    // machine is still reported and just the import list is empty.
    QByteArray unmapped = x64;
    putU32(unmapped, 0x40 + 144, 0x9000);
    QTest::newRow("import table outside every section") << unmapped << true << 0x8664 << QStringList{};
    QTest::newRow("empty file") << QByteArray() << false << 0 << QStringList{};
}

void TstZlgLibrary::readsPeHeaders()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, valid);
    QFETCH(int, machine);
    QFETCH(QStringList, imports);
    QTemporaryDir dir;
    const PeFileInfo info = readPeFileInfo(writeFile(dir.filePath("x.dll"), bytes));
    QCOMPARE(info.valid, valid);
    QCOMPARE(int(info.machine), machine);
    QCOMPARE(info.imports, imports);
    QVERIFY(!readPeFileInfo(dir.filePath("absent.dll")).valid);
}

void TstZlgLibrary::namesArchitectures_data()
{
    QTest::addColumn<int>("machine");
    QTest::addColumn<QString>("text");
    QTest::newRow("x86") << 0x014C << "32 位";
    QTest::newRow("x64") << 0x8664 << "64 位 x64";
    QTest::newRow("arm64") << 0xAA64 << "64 位 ARM64";
    QTest::newRow("other") << 0x01C4 << "未知架构 0x01c4";
}

void TstZlgLibrary::namesArchitectures()
{
    QFETCH(int, machine);
    QFETCH(QString, text);
    QCOMPARE(zlgDllArchitecture(quint16(machine)), text);
}

// Import names match in either letter case, and one DLL of a runtime is enough to name it. The
// first import belonging to a known runtime decides: MSVCP90 stands before MSVCR120, so the 2008
// text is expected.
void TstZlgLibrary::findsMissingRuntimes_data()
{
    QTest::addColumn<QStringList>("imports");
    QTest::addColumn<QString>("runtime");
    const QString vc2013 = QStringLiteral("Visual C++ 2013 运行库 (x64)");
    const QString vc2008 = QStringLiteral("Visual C++ 2008 SP1 运行库 (x64，含 MFC)");
    QTest::newRow("msvcr120") << QStringList{"KERNEL32.dll", "MSVCR120.dll"} << vc2013;
    QTest::newRow("msvcp120") << QStringList{"msvcp120.dll"} << vc2013;
    QTest::newRow("mfc90u") << QStringList{"mfc90u.dll"} << vc2008;
    QTest::newRow("first decides") << QStringList{"MSVCP90.dll", "MSVCR120.dll"} << vc2008;
    QTest::newRow("none") << QStringList{"KERNEL32.dll", "VCRUNTIME140.dll"} << QString();
}

void TstZlgLibrary::findsMissingRuntimes()
{
    QFETCH(QStringList, imports);
    QFETCH(QString, runtime);
    QCOMPARE(zlgMissingRuntime(imports), runtime);
}

// A wrong architecture and a missing runtime have their own advice. When neither applies, or the
// file has no readable headers, the loader's text is passed on.
void TstZlgLibrary::explainsALibraryThatDoesNotLoad_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    QTest::newRow("32-bit") << peFile(0x014C, {})
                            << "找到了 zlgcan.dll 但无法加载：它为 32 位，本程序为 64 位 x64，"
                               "请换用接口函数库 zlgcan_x64 文件夹里的 zlgcan.dll 和 kerneldlls";
    QTest::newRow("runtime missing") << peFile(0x8664, {"MSVCR120.dll"})
                                     << "找到了 zlgcan.dll 但无法加载：电脑缺少 Visual C++ 2013 运行库 (x64)，"
                                        "请从微软官网安装后重试";
    QTest::newRow("other reason") << peFile(0x8664, {"KERNEL32.dll"})
                                  << "找到了 zlgcan.dll 但无法加载：loader text";
    QTest::newRow("not PE") << QByteArray("just text") << "找到了 zlgcan.dll 但无法加载：loader text";
}

void TstZlgLibrary::explainsALibraryThatDoesNotLoad()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    const QString path = QDir(QCoreApplication::applicationDirPath()).filePath("zlgcan.dll");
    QVERIFY(!writeFile(path, bytes).isEmpty());
    const QString text = zlgLoadFailureText(path, QStringLiteral("loader text"));
    // Removed after the text is made, since the headers are read from disk, but before the
    // comparison: a failing QCOMPARE returns at once and would leave the file for
    // reportsAMissingInterfaceLibrary to find.
    QFile::remove(path);
    QCOMPARE(text, message);
}

void TstZlgLibrary::showsPathsRelativeToTheProgram()
{
    const QString app = QCoreApplication::applicationDirPath();
    QCOMPARE(displayPath(app + "/zlgcan/zlgcan.dll"), QDir::toNativeSeparators("zlgcan/zlgcan.dll"));
    QTemporaryDir outside;
    const QString path = outside.filePath("zlgcan.dll");
    if (!QDir(app).relativeFilePath(path).startsWith(".."))
        QSKIP("the temporary folder lies inside the program folder");
    QCOMPARE(displayPath(path), QDir::toNativeSeparators(path));
}

void TstZlgLibrary::readsTheKernelList_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("name");
    // The list mixes line endings, loose spaces, a heading and comments that look like entries.
    // The first word after the equals sign is the name and the second the device type, so type 4
    // gives usbcan.dll and not no.dll from the comment.
    const QByteArray list = "; comment 4=no.dll 4\r\n# 4=neither.dll 4\n[KERNELDLL]\nno equals here 4\n"
                            "COUNT=3\n  4 =  usbcan.dll    4  \n41=usbcanfd.dll 41 extra\n";
    QTest::newRow("type 4") << list << 4 << "usbcan.dll";
    QTest::newRow("type 41, extra words") << list << 41 << "usbcanfd.dll";
    QTest::newRow("absent type") << list << 5 << QString();
    QTest::newRow("one word never matches") << QByteArray("4=usbcan.dll\n") << 4 << QString();
    QTest::newRow("type not decimal") << QByteArray("4=usbcan.dll 0x4\n") << 4 << QString();
    // QString::toInt accepts a leading plus, so this row fails if the type is parsed with that
    // alone.
    QTest::newRow("signed type") << QByteArray("4=usbcan.dll +4\n") << 4 << QString();
}

void TstZlgLibrary::readsTheKernelList()
{
    QFETCH(QByteArray, content);
    QFETCH(int, type);
    QFETCH(QString, name);
    QTemporaryDir dir;
    QCOMPARE(readKernelDllName(writeFile(dir.filePath("dll_cfg.ini"), content), type), name);
    QCOMPARE(readKernelDllName(dir.filePath("absent.ini"), type), QString());
}

// Takes one folder from empty to complete, so the steps depend on their order: no list, a list
// without the device type, a listed library whose file is absent, then the file itself.
void TstZlgLibrary::checksTheKernelFolder()
{
    QTemporaryDir dir;
    ZlgKernelCheck check = zlgKernelDllCheck(dir.path(), "USBCAN-II", 4);
    QCOMPARE(check.error, QStringLiteral("zlgcan.dll 旁边没有 kerneldlls\\dll_cfg.ini：请把接口函数库 zlgcan_x64 "
                                         "文件夹里的整个 kerneldlls 文件夹放到 %1")
                              .arg(QDir::toNativeSeparators(dir.path())));
    QVERIFY(QDir(dir.path()).mkdir("kerneldlls"));
    writeFile(dir.filePath("kerneldlls/dll_cfg.ini"), "4=usbcan.dll 4\n");
    check = zlgKernelDllCheck(dir.path(), "USBCANFD-200U", 41);
    QCOMPARE(check.error, QStringLiteral("这版 zlgcan.dll 不认识 USBCANFD-200U（设备类型 41）："
                                         "kerneldlls\\dll_cfg.ini 里没有它，请换用新版接口函数库"));
    check = zlgKernelDllCheck(dir.path(), "USBCAN-II", 4);
    // A listed library that is absent from the folder is no error yet: the name is set and the
    // path stays empty, which leaves loadKernelDll to try the system by name.
    QVERIFY(check.error.isEmpty());
    QCOMPARE(check.kernelName, QStringLiteral("usbcan.dll"));
    QCOMPARE(check.kernelPath, QString());
    writeFile(dir.filePath("kerneldlls/USBCAN.DLL"), "x");
    check = zlgKernelDllCheck(dir.path(), "USBCAN-II", 4);
    // The list says usbcan.dll, yet the path carries the name as it stands on disk, found without
    // regard to case.
    QCOMPARE(check.kernelPath, dir.filePath("kerneldlls/USBCAN.DLL"));
}

// The listed name is looked up inside kerneldlls, so names that could lead out of that folder are
// refused: both kinds of separator, a drive prefix and the two dots alone.
void TstZlgLibrary::takesOnlyPlainKernelNames_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("parent folder") << QByteArray("..\\..\\evil.dll");
    QTest::newRow("dots only") << QByteArray("..");
    QTest::newRow("slash") << QByteArray("sub/usbcan.dll");
    QTest::newRow("backslash") << QByteArray("sub\\usbcan.dll");
    QTest::newRow("drive") << QByteArray("C:evil.dll");
}

void TstZlgLibrary::takesOnlyPlainKernelNames()
{
    QFETCH(QByteArray, name);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("kerneldlls"));
    writeFile(dir.filePath("kerneldlls/dll_cfg.ini"), "4=" + name + " 4\n");
    const ZlgKernelCheck check = zlgKernelDllCheck(dir.path(), "USBCAN-II", 4);
    QCOMPARE(check.error, QStringLiteral("kerneldlls\\dll_cfg.ini 为 USBCAN-II 写的内核库名 %1 不是单纯的文件名")
                              .arg(QString::fromLatin1(name)));
    QCOMPARE(check.kernelPath, QString());
}

// One check object goes from no file to a loadable one. With an empty kernelPath, the loader's
// refusal becomes advice to install the driver; with a path, the file's headers choose the
// message, and the loader's own text is the last resort.
void TstZlgLibrary::loadsTheKernelLibrary()
{
    QTemporaryDir dir;
    ZlgKernelCheck check;
    check.kernelName = "usbcan.dll";
    QString loaded;
    setZlgModuleLoader(refusesAll);
    QCOMPARE(loadKernelDll(check, "USBCAN-II", &loaded),
             QStringLiteral("找不到 usbcan.dll，USBCAN-II 需要它：接口函数库里没有这个文件，系统里也没有。"
                            "请确认已安装 USBCAN-II 的设备驱动，或把它放进 kerneldlls 文件夹"));
    // The same path is rewritten with other contents from here on, so the headers must be read
    // anew on each call.
    check.kernelPath = writeFile(dir.filePath("usbcan.dll"), peFile(0x014C, {}));
    QCOMPARE(loadKernelDll(check, "USBCAN-II", &loaded),
             QStringLiteral("%1 为 32 位，本程序为 64 位 x64：kerneldlls 里的文件必须来自接口函数库的 zlgcan_x64 文件夹")
                 .arg(displayPath(check.kernelPath)));
    writeFile(check.kernelPath, peFile(0x8664, {"msvcp120.dll"}));
    QCOMPARE(loadKernelDll(check, "USBCAN-II", &loaded),
             QStringLiteral("无法加载 %1：电脑缺少 Visual C++ 2013 运行库 (x64)，请从微软官网安装后重试")
                 .arg(displayPath(check.kernelPath)));
    writeFile(check.kernelPath, peFile(0x8664, {"KERNEL32.dll"}));
    QCOMPARE(loadKernelDll(check, "USBCAN-II", &loaded),
             QStringLiteral("无法加载 %1：system says no").arg(displayPath(check.kernelPath)));
    setZlgModuleLoader(loadsOnlyPaths);
    QCOMPARE(loadKernelDll(check, "USBCAN-II", &loaded), QString());
    QCOMPARE(loaded, check.kernelPath);
    setZlgModuleLoader(nullptr);
}

// Needs a system and a program folder without zlgcan.dll, because the first call expects the whole
// search to fail.
void TstZlgLibrary::reportsAMissingInterfaceLibrary()
{
    const QString app = QCoreApplication::applicationDirPath();
    QString error;
    QVERIFY(!loadZlgLibrary(&error));
    QCOMPARE(error, QStringLiteral("找不到 zlgcan.dll：请从致远电子官网下载 64 位的 CAN 接口卡二次开发接口函数库，"
                                   "把 zlgcan.dll 和 kerneldlls 文件夹放到 %1 或其中的 zlgcan 文件夹")
                        .arg(QDir::toNativeSeparators(app)));
    // A file that is there but does not load makes the message about that file.
    QVERIFY(QDir(app).mkpath("zlgcan"));
    const QString path = writeFile(app + "/zlgcan/zlgcan.dll", peFile(0x014C, {}));
    QVERIFY(!loadZlgLibrary(&error));
    // Cleaned up before the comparison, which may return early. rmdir removes the folder only if
    // it is empty.
    QFile::remove(path);
    QDir(app).rmdir("zlgcan");
    QCOMPARE(error, QStringLiteral("找到了 %1 但无法加载：它为 32 位，本程序为 64 位 x64，"
                                   "请换用接口函数库 zlgcan_x64 文件夹里的 zlgcan.dll 和 kerneldlls")
                        .arg(QDir::toNativeSeparators("zlgcan/zlgcan.dll")));
    QVERIFY(!zlgLibrary().resolved);
}

QTEST_GUILESS_MAIN(TstZlgLibrary)
#include "tst_zlglibrary.moc"
