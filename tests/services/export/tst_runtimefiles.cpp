// Which files of the Runtime's folder an exported application gets: the file list's
// entries or the whole folder without the Studio, links recreated, never the export's own
// folders; and the CAN adapter libraries from beside the Runtime or the Studio.
#include "services/export/runtimefiles.h"

#include "exportfixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace vtl;
using vtltest::treeListing;
using vtltest::writeFileAt;

namespace {

// A Runtime folder as an installation leaves it.
void makeRuntimeFolder(const QString &root)
{
    // Each file holds different text, so a copy can be traced to its source. The two Studio
    // programs are there to be left out: no expected listing in copiesListedEntries has either
    // name.
    writeFileAt(root + "/VanteloRuntime", "runtime program");
    writeFileAt(root + "/VanteloStudio", "studio program");
    writeFileAt(root + "/VanteloStudio.exe", "studio program");
    writeFileAt(root + "/libvtl.so.1", "library");
    writeFileAt(root + "/plugins/platforms/libq.so", "plugin");
    writeFileAt(root + "/plugins/.hidden", "hidden");
    writeFileAt(root + "/translations/en.qm", "table");
    // Adds the execute bits to whatever mode the new file got. copiesListedEntries looks for
    // ExeOwner on the copy, which proves nothing unless the source has it.
    QFile::setPermissions(root + "/VanteloRuntime", QFile::permissions(root + "/VanteloRuntime")
                                                        | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
}

} // namespace

// Qt Test calls the slot named with _data first and then runs the test once per row, with QFETCH
// reading the columns by name. Every test builds its folders in a QTemporaryDir of its own, so
// nothing passes from one row or test to the next.
class TestRuntimeFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void copiesListedEntries_data();
    void copiesListedEntries();
    void refusesEntriesOutsideTheRuntime_data();
    void refusesEntriesOutsideTheRuntime();
    void reportsWhatCannotBeCopied_data();
    void reportsWhatCannotBeCopied();
    void recreatesLinks_data();
    void recreatesLinks();
    void neverCopiesTheExportIntoItself_data();
    void neverCopiesTheExportIntoItself();
    void takesAdapterFilesFromTheFirstFolderHoldingThem();
    void takesLibrariesTheAdapterConfigurationNames_data();
    void takesLibrariesTheAdapterConfigurationNames();
};

void TestRuntimeFiles::copiesListedEntries_data()
{
    QTest::addColumn<QByteArray>("list"); // null: no list at all
    QTest::addColumn<QStringList>("expected");

    // Written in the order treeListing gives: folders end in a slash, and the sort is by character
    // code, so capitals come before small letters and "plugins/.hidden" before
    // "plugins/platforms/".
    const QStringList whole{"VanteloRuntime", "libvtl.so.1", "plugins/", "plugins/.hidden", "plugins/platforms/",
                            "plugins/platforms/libq.so", "runtime-files.txt", "translations/", "translations/en.qm"};
    // With no list on disk there is no runtime-files.txt to copy. In the empty and blank rows the
    // list exists and travels as an ordinary file of the folder.
    QStringList wholeWithoutList = whole;
    wholeWithoutList.removeAll("runtime-files.txt");

    // Entries are trimmed, and lines holding nothing or only a tab are skipped. Unlisted folders
    // appear only as parents: translations/ is made because en.qm needs it.
    QTest::newRow("CRLF, blank lines, padded entries")
        << QByteArray("VanteloRuntime\r\n\r\n   libvtl.so.1  \r\n\t\r\n  translations/en.qm\r\n")
        << QStringList{"VanteloRuntime", "libvtl.so.1", "translations/", "translations/en.qm"};
    QTest::newRow("folder with its hidden file")
        << QByteArray("plugins\n") << QStringList{"plugins/", "plugins/.hidden", "plugins/platforms/",
                                                  "plugins/platforms/libq.so"};
    // The last line counts without a line end. The parents plugins/ and plugins/platforms/ are
    // made, but plugins/.hidden stays behind because only the one file was asked for.
    QTest::newRow("file two folders deep")
        << QByteArray("plugins/platforms/libq.so") << QStringList{"plugins/", "plugins/platforms/",
                                                                  "plugins/platforms/libq.so"};
    QTest::newRow("UTF-8 name") << QByteArray("translations/en.qm\n数据.txt\n")
                                << QStringList{"translations/", "translations/en.qm", "数据.txt"};
    QTest::newRow("missing list: whole folder without the Studio") << QByteArray() << wholeWithoutList;
    // QByteArray("") is empty but not null, so the test writes a list of zero bytes here, while
    // the row above writes none. Both mean the whole folder.
    QTest::newRow("empty list: whole folder") << QByteArray("") << whole;
    QTest::newRow("blank list: whole folder") << QByteArray(" \r\n\n\t\n") << whole;
}

void TestRuntimeFiles::copiesListedEntries()
{
    QFETCH(QByteArray, list);
    QFETCH(QStringList, expected);

    QTemporaryDir dir;
    const QString runtime = dir.filePath("install");
    makeRuntimeFolder(runtime);
    writeFileAt(runtime + "/数据.txt", "data");
    if (!list.isNull())
        QVERIFY(writeFileAt(runtime + "/runtime-files.txt", list));
    // The rows that copy the whole folder would bring this file along, and their expected listings
    // do not have it. In the other rows it stays, and is copied only where the list names it.
    if (list.isNull() || list.trimmed().isEmpty())
        QFile::remove(runtime + "/数据.txt");

    // Neither out nor App.partial exists yet, so copyRuntimeFiles has to make the parent folders
    // too.
    const QString working = dir.filePath("out/App.partial");
    QString error;
    QVERIFY2(copyRuntimeFiles(runtime, working, &error), qPrintable(error));
    QCOMPARE(treeListing(working), expected);
    // Contents and modes travel with the files.
    if (expected.contains("VanteloRuntime")) {
        QFile copy(working + "/VanteloRuntime");
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), QByteArray("runtime program"));
        QVERIFY(copy.permissions() & QFile::ExeOwner);
    }
}

void TestRuntimeFiles::refusesEntriesOutsideTheRuntime_data()
{
    QTest::addColumn<QString>("entry");
    QTest::newRow("parent folder") << "../secret.txt";
    // Starts in a folder that does exist and leaves it later: plugins/../../secret.txt comes down
    // to ../secret.txt. Looking only at how the entry begins would let it through.
    QTest::newRow("parent inside a path") << "plugins/../../secret.txt";
    QTest::newRow("absolute") << "/etc/hostname";
    // A backslash is an ordinary character in a Linux file name, yet the entry has to be refused
    // there as well.
    QTest::newRow("backslash parent") << "plugins\\..\\..\\secret.txt";
}

void TestRuntimeFiles::refusesEntriesOutsideTheRuntime()
{
    QFETCH(QString, entry);
    QTemporaryDir dir;
    const QString runtime = dir.filePath("install");
    makeRuntimeFolder(runtime);
    // The file the parent entries lead to really exists, so the refusal cannot come from a missing
    // source.
    writeFileAt(dir.filePath("secret.txt"), "not the Runtime's");
    // The bad entry is last: nothing at all is copied before the list is refused.
    writeFileAt(runtime + "/runtime-files.txt", "VanteloRuntime\n" + entry.toUtf8() + "\n");

    const QString working = dir.filePath("out/App.partial");
    QString error;
    QVERIFY(!copyRuntimeFiles(runtime, working, &error));
    // The message repeats the entry as the list has it, with its dots and backslashes, not a
    // resolved path.
    QCOMPARE(error, QStringLiteral("运行文件清单中的条目不在 Runtime 目录内: %1").arg(entry));
    QVERIFY(!QFileInfo::exists(working));
    // Where ../secret.txt would land if it were simply joined to the working folder:
    // out/App.partial/../secret.txt is out/secret.txt.
    QVERIFY(!QFileInfo::exists(dir.filePath("out/secret.txt")));
}

void TestRuntimeFiles::reportsWhatCannotBeCopied_data()
{
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<QString>("blocker"); // a file placed in the working folder first
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("argument"); // relative to the Runtime folder or, with "@", the working folder

    QTest::newRow("listed entry missing") << QByteArray("VanteloRuntime\nlibgone.so\n") << "" << "无法复制: %1"
                                          << "libgone.so";
    // The file "plugins" stands where a folder is needed. The message names the folder that could
    // not be made, plugins/platforms, and not the file in its way.
    QTest::newRow("parent folder is a file") << QByteArray("plugins/platforms/libq.so") << "plugins"
                                             << "无法创建目录: %1" << "@plugins/platforms";
    QTest::newRow("folder in the tree is a file") << QByteArray("plugins") << "plugins/platforms"
                                                  << "无法创建目录: %1" << "@plugins/platforms";
    // A file already in the working folder is not overwritten but ends the copy, and the message
    // names the source. copyCanAdapterFiles differs: it keeps such a file and succeeds.
    QTest::newRow("destination file exists") << QByteArray("libvtl.so.1") << "libvtl.so.1" << "无法复制: %1"
                                             << "libvtl.so.1";
}

void TestRuntimeFiles::reportsWhatCannotBeCopied()
{
    QFETCH(QByteArray, list);
    QFETCH(QString, blocker);
    QFETCH(QString, message);
    QFETCH(QString, argument);

    QTemporaryDir dir;
    const QString runtime = dir.filePath("install");
    makeRuntimeFolder(runtime);
    writeFileAt(runtime + "/runtime-files.txt", list);
    const QString working = dir.filePath("App.partial");
    if (!blocker.isEmpty())
        QVERIFY(writeFileAt(working + "/" + blocker, "in the way"));

    QString error;
    QVERIFY(!copyRuntimeFiles(runtime, working, &error));
    // "@plugins/platforms" becomes plugins/platforms below the working folder, and "libgone.so" is
    // looked for below the Runtime folder.
    const QString path = argument.startsWith('@') ? working + "/" + argument.mid(1) : runtime + "/" + argument;
    QCOMPARE(error, message.arg(QDir::toNativeSeparators(path)));
}

void TestRuntimeFiles::recreatesLinks_data()
{
    QTest::addColumn<QString>("linkName");   // inside the Runtime folder
    QTest::addColumn<QString>("target");     // as created: "@" stands for the Runtime folder's absolute path
    QTest::addColumn<QString>("expected");   // the copy's target text, same "@"

    QTest::newRow("relative, same folder") << "libvtl.so" << "libvtl.so.1" << "libvtl.so.1";
    // An absolute target below the link's own folder becomes relative, so the copied link points
    // into the application and not back at the installation.
    QTest::newRow("absolute into the same folder") << "libvtl.so" << "@/libvtl.so.1" << "libvtl.so.1";
    QTest::newRow("absolute below the link's folder") << "current" << "@/plugins/platforms" << "plugins/platforms";
    // The link's folder is @/plugins, and @/plugins2/libx.so begins with the same text without
    // being inside it. A prefix comparison that ignores the separator would wrongly shorten this
    // target.
    QTest::newRow("folder beside with the same prefix") << "plugins/cur" << "@/plugins2/libx.so" << "@/plugins2/libx.so";
    QTest::newRow("outside the Runtime") << "python" << "/usr/bin/python3" << "/usr/bin/python3";
    // The target need not exist: the link is still recreated, and its text is made relative like
    // the others.
    QTest::newRow("dangling") << "gone" << "@/nothing-here" << "nothing-here";
}

void TestRuntimeFiles::recreatesLinks()
{
    QFETCH(QString, linkName);
    QFETCH(QString, target);
    QFETCH(QString, expected);

    QTemporaryDir dir;
    const QString runtime = QFileInfo(dir.filePath("install")).absoluteFilePath();
    makeRuntimeFolder(runtime);
    writeFileAt(runtime + "/plugins2/libx.so", "x");
    QVERIFY(QFile::link(QString(target).replace("@", runtime), runtime + "/" + linkName));
    // Only the link is listed, so its target is not copied with it. The copy may therefore dangle,
    // which isSymLink() below does not mind, as it looks at the link itself.
    writeFileAt(runtime + "/runtime-files.txt", linkName.toUtf8());

    const QString working = dir.filePath("App.partial");
    QString error;
    QVERIFY2(copyRuntimeFiles(runtime, working, &error), qPrintable(error));
    const QString copy = working + "/" + linkName;
    QVERIFY(QFileInfo(copy).isSymLink());
    // Compares the text stored in the link. QFileInfo::symLinkTarget() would return an absolute
    // path and hide whether the link is relative.
    QCOMPARE(vtltest::linkText(copy), QString(expected).replace("@", runtime));

    // Creating the link over an existing one fails with the destination as given.
    QVERIFY(!copyTree(runtime + "/" + linkName, copy, &error));
    QCOMPARE(error, QStringLiteral("无法创建链接: %1").arg(copy));
}

void TestRuntimeFiles::neverCopiesTheExportIntoItself_data()
{
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<QString>("targetFolder"); // relative to the Runtime folder
    // An empty name makes QDir::filePath return the Runtime folder itself, so the target is
    // install/Pump and the working folder install/Pump.partial.
    QTest::newRow("whole folder, export beside the Runtime") << QByteArray() << "";
    QTest::newRow("whole folder, export in a subfolder") << QByteArray() << "apps/2024";
    QTest::newRow("listed folder holding the export") << QByteArray("VanteloRuntime\napps\n") << "apps";
}

void TestRuntimeFiles::neverCopiesTheExportIntoItself()
{
    QFETCH(QByteArray, list);
    QFETCH(QString, targetFolder);

    QTemporaryDir dir;
    const QString runtime = dir.filePath("install");
    makeRuntimeFolder(runtime);
    writeFileAt(runtime + "/apps/readme.txt", "apps");
    if (!list.isNull())
        writeFileAt(runtime + "/runtime-files.txt", list);
    const QString folder = QDir(runtime).filePath(targetFolder);
    const QString target = folder + "/Pump";
    const QString working = target + ".partial";
    // An earlier export of the same name is there (the export replaces it later).
    writeFileAt(target + "/project.orvp", "old export");

    QString error;
    // The last argument names the folders to leave out. The working folder lies inside the tree
    // being copied, so without it the copy would meet its own output, and the earlier export would
    // be packed into the new one.
    QVERIFY2(copyRuntimeFiles(runtime, working, &error, {working, target}), qPrintable(error));
    const QStringList copied = treeListing(working);
    // For the subfolder row this is "apps/2024/Pump". As a prefix it also covers
    // "apps/2024/Pump.partial"; the second condition finds the working folder at any other depth.
    const QString inside = QDir(runtime).relativeFilePath(target);
    for (const QString &entry : copied)
        QVERIFY2(!entry.startsWith(inside) && !entry.contains("Pump.partial"), qPrintable(entry));
    QVERIFY(copied.contains("VanteloRuntime"));
    // Leaving out the export must not drop the other files of the folder that holds it.
    if (list.isNull() || targetFolder.startsWith("apps"))
        QVERIFY(copied.contains("apps/readme.txt"));
}

void TestRuntimeFiles::takesAdapterFilesFromTheFirstFolderHoldingThem()
{
    QTemporaryDir dir;
    const QString runtime = dir.filePath("runtime");
    const QString studio = dir.filePath("studio");
    const QString working = dir.filePath("App.partial");
    // The same library in both folders with different text shows which one was taken: the folder
    // named first wins.
    writeFileAt(runtime + "/PCANBasic.dll", "runtime's pcan");
    writeFileAt(runtime + "/libzlgcan.so", "runtime's zlg");
    writeFileAt(studio + "/PCANBasic.dll", "studio's pcan");
    writeFileAt(studio + "/libpcanbasic.so", "studio's pcan so");
    writeFileAt(studio + "/zlgcan/zlgcan.dll", "zlg in its folder");
    writeFileAt(studio + "/kerneldlls/usbcan.dll", "kernel");
    writeFileAt(studio + "/PCANBASIC.DLL", "other case: matched by the name filter, a file of its own here");
    writeFileAt(studio + "/ControlCAN.dll", "no backend of ours loads it");
    writeFileAt(studio + "/zlgcan.dll.bak", "not an adapter");
    // Already copied from the Runtime's file list: stays.
    writeFileAt(working + "/libzlgcan.so", "listed");

    QString error;
    // The folder in the middle does not exist. It is passed over, and the search goes on to the
    // Studio's.
    QVERIFY2(copyCanAdapterFiles({runtime, dir.filePath("missing"), studio}, working, &error), qPrintable(error));
    QCOMPARE(treeListing(working),
             (QStringList{"PCANBASIC.DLL", "PCANBasic.dll", "kerneldlls/", "kerneldlls/usbcan.dll", "libpcanbasic.so",
                          "libzlgcan.so", "zlgcan/", "zlgcan/zlgcan.dll"}));
    QFile pcan(working + "/PCANBasic.dll");
    QVERIFY(pcan.open(QIODevice::ReadOnly));
    QCOMPARE(pcan.readAll(), QByteArray("runtime's pcan"));
    QFile listed(working + "/libzlgcan.so");
    QVERIFY(listed.open(QIODevice::ReadOnly));
    QCOMPARE(listed.readAll(), QByteArray("listed"));

    // No adapter anywhere is no failure.
    QTemporaryDir empty;
    QVERIFY(copyCanAdapterFiles({empty.path()}, working, &error));
}

void TestRuntimeFiles::takesLibrariesTheAdapterConfigurationNames_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QStringList>("expected"); // besides kerneldlls/ and its files

    // The value "  Foo.dll   41 more words" gives Foo.dll. COUNT=2 has an equals sign as well, but
    // no file here is called 2, so it adds nothing.
    QTest::newRow("first word after the equals sign")
        << QByteArray("[KERNELDLL]\r\nCOUNT=2\r\n1=  Foo.dll   41 more words\r\n2=Bar.dll\r\n") << QStringList{"Bar.dll", "Foo.dll"};
    QTest::newRow("comments add nothing") << QByteArray(";1=Foo.dll\n  # 2=Bar.dll\n") << QStringList{};
    // The names are name filters of the folder's listing: wildcards, any letter case.
    QTest::newRow("wildcards") << QByteArray("1=Fo?.dll\n2=O*.DLL\n") << QStringList{"Foo.dll", "Other.dll"};
    QTest::newRow("every library") << QByteArray("1=*.dll\n") << QStringList{"Bar.dll", "Foo.dll", "Other.dll"};
    // Name filters are matched against single file names, which never contain a slash. usbcan.dll
    // is still copied, but as part of kerneldlls/.
    QTest::newRow("a path matches nothing") << QByteArray("1=../outside.dll\n2=kerneldlls/usbcan.dll\n3=../*\n")
                                            << QStringList{};
    // QDir treats an empty list of name filters as no filter at all, so blank values must not end
    // in a listing of every file.
    QTest::newRow("value blank") << QByteArray("1=\n2=   \n") << QStringList{};
    QTest::newRow("any letter case") << QByteArray("1=foo.DLL\n") << QStringList{"Foo.dll"};
}

void TestRuntimeFiles::takesLibrariesTheAdapterConfigurationNames()
{
    QFETCH(QByteArray, ini);
    QFETCH(QStringList, expected);

    QTemporaryDir dir;
    const QString source = dir.filePath("runtime");
    const QString working = dir.filePath("App.partial");
    writeFileAt(source + "/kerneldlls/dll_cfg.ini", ini);
    writeFileAt(source + "/kerneldlls/usbcan.dll", "kernel");
    writeFileAt(source + "/Foo.dll", "foo");
    writeFileAt(source + "/Bar.dll", "bar");
    writeFileAt(source + "/Other.dll", "other");
    // A real file one level up, so the row with paths would fail if ../outside.dll were followed.
    writeFileAt(dir.filePath("outside.dll"), "outside");
    QDir().mkpath(working);

    QString error;
    QVERIFY2(copyCanAdapterFiles({source}, working, &error), qPrintable(error));
    // kerneldlls/ is copied with its files whatever the configuration says, so its three entries
    // join every row. Sorting then restores the order treeListing uses.
    QStringList listing = expected;
    listing << "kerneldlls/" << "kerneldlls/dll_cfg.ini" << "kerneldlls/usbcan.dll";
    listing.sort();
    QCOMPARE(treeListing(working), listing);
}

// Runs the tests under a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestRuntimeFiles)
#include "tst_runtimefiles.moc"
