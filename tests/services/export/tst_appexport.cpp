// The whole export: a finished application folder from a project, every failing step
// leaving an earlier application exactly as it was, the old one set aside and removed on
// overwrite (a link whose target is gone included), exports side by side each in a working
// folder of its own, files that are not what their property expects refused, a test build's
// Runtime refused, and the exported built Runtime, without its debug information, starting
// on what the export wrote from another folder.
#include "services/export/appexport.h"

#include "common/filenodes.h"
#include "common/files.h"
#include "common/forkedchild.h"
#include "common/testpaths.h"
#include "core/project/project.h"
#include "fakeresources.h"
#include "exportfixture.h"
#include "services/export/elffile.h"
#include "services/export/iconresource.h"
#include "services/export/runtimefiles.h"
#include "services/diskspace.h"
#include "services/export/versionresource.h"
#include "services/filelock.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <sys/stat.h>

using namespace vtl;
using vtltest::pictureBytes;
using vtltest::readBytes;
using vtltest::treeListing;
using vtltest::treeSnapshot;
using vtltest::writeFileAt;

namespace {

const QString kSecret = QStringLiteral("s3cret-pass");

// Makes one call of one kind fail: the n-th call whose (first) path ends as given.
class FaultyFileSystem : public ExportFileSystem
{
public:
    QString op;
    QString ending;
    int occurrence = 1;
    mutable QStringList calls;

    bool copyFile(const QString &from, const QString &to) const override
    {
        return !hit("copyFile", from) && ExportFileSystem::copyFile(from, to);
    }
    bool makePath(const QString &path) const override { return !hit("makePath", path) && ExportFileSystem::makePath(path); }
    bool renameFile(const QString &from, const QString &to) const override
    {
        return !hit("renameFile", from) && ExportFileSystem::renameFile(from, to);
    }
    bool renamePath(const QString &from, const QString &to) const override
    {
        return !hit("renamePath", from + " -> " + to) && ExportFileSystem::renamePath(from, to);
    }
    bool removeTree(const QString &path) const override { return !hit("removeTree", path) && ExportFileSystem::removeTree(path); }
    bool saveProject(const Project &project, const QString &path, QString *error) const override
    {
        if (hit("saveProject", path)) {
            *error = QStringLiteral("保存失败: disk full");
            return false;
        }
        return ExportFileSystem::saveProject(project, path, error);
    }
    bool writeAppearance(const QString &folder, const ExportAppearance &appearance, QString *error) const override
    {
        if (hit("writeAppearance", folder)) {
            *error = QStringLiteral("无法写入 %1").arg(QDir::toNativeSeparators(folder + "/appearance.json"));
            return false;
        }
        return ExportFileSystem::writeAppearance(folder, appearance, error);
    }

private:
    bool hit(const QString &kind, const QString &path) const
    {
        calls << kind + " " + path;
        if (kind != op || !path.section(" -> ", 0, 0).endsWith(ending))
            return false;
        return --m_left == 0;
    }

public:
    void arm() { m_left = occurrence; }

private:
    mutable int m_left = 1;
};

// Copies slowly, so that exports side by side overlap for certain.
class SlowFileSystem : public ExportFileSystem
{
public:
    bool copyFile(const QString &from, const QString &to) const override
    {
        QThread::msleep(15);
        return ExportFileSystem::copyFile(from, to);
    }
};

// A file system without flock: every lock call is refused with this error.
int g_lockRefusal = ENOLCK;
int refusingFlock(int, int)
{
    errno = g_lockRefusal;
    return -1;
}

// The section names readelf lists for an ELF file.
QStringList sectionNames(const QString &path)
{
    QProcess readelf;
    readelf.start(QStringLiteral("readelf"), {QStringLiteral("-S"), QStringLiteral("-W"), path});
    if (!readelf.waitForFinished(30000))
        return {QStringLiteral("readelf did not run")};
    QStringList names;
    static const QRegularExpression row(QStringLiteral("^\\s*\\[\\s*\\d+\\]\\s+(\\S+)"));
    for (const QString &line : QString::fromUtf8(readelf.readAllStandardOutput()).split(u'\n')) {
        const QRegularExpressionMatch match = row.match(line);
        if (match.hasMatch())
            names << match.captured(1);
    }
    return names;
}

// The RUNPATH readelf shows for an ELF file, split at colons.
QStringList readelfRunpath(const QString &path)
{
    QProcess readelf;
    readelf.start(QStringLiteral("readelf"), {QStringLiteral("-d"), QStringLiteral("-W"), path});
    if (!readelf.waitForFinished(30000))
        return {QStringLiteral("readelf did not run")};
    static const QRegularExpression row(QStringLiteral("\\((?:RUNPATH|RPATH)\\).*\\[(.*)\\]"));
    QStringList paths;
    for (const QString &line : QString::fromUtf8(readelf.readAllStandardOutput()).split(u'\n')) {
        const QRegularExpressionMatch match = row.match(line);
        if (match.hasMatch())
            paths << match.captured(1).split(u':', Qt::SkipEmptyParts);
    }
    return paths;
}

qint64 folderBytes(const QString &folder)
{
    qint64 bytes = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        bytes += QFileInfo(it.next()).size();
    return bytes;
}

QJsonObject placedWidget(const QString &id, const QString &type, const QJsonObject &properties)
{
    return QJsonObject{{"id", id},
                       {"type", type},
                       {"geometry", QJsonObject{{"x", 10}, {"y", 10}, {"w", 200}, {"h", 120}}},
                       {"properties", properties}};
}

ExportAppearance darkLook()
{
    ExportAppearance look;
    look.themeMode = 1;
    look.themeColor = QColor("#112233");
    look.language = QStringLiteral("en_US");
    return look;
}

} // namespace

class TestAppExport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void namesTheApplication_data();
    void namesTheApplication();
    void exportsAFinishedApplication();
    void exportsWithoutAnIcon();
    void failsBeforeWritingAnything_data();
    void failsBeforeWritingAnything();
    void refusesAnExistingApplicationWithoutOverwrite();
    void setsTheOldApplicationAsideAndRemovesIt();
    void successNeedsTheProgramInPlace_data();
    void successNeedsTheProgramInPlace();
    void removesOnlyALinkLeftAsTheWorkingFolder();
    void failingStepLeavesTheApplicationAsItWas_data();
    void failingStepLeavesTheApplicationAsItWas();
    void reportsNoFailedCleanUp();
    void keepsAProgramAlreadyNamedSo();
    void givesARelativeResultForARelativeFolder();
    void exportedRuntimeStartsOnTheExport();
    void refusesFilesThatAreNoAssets_data();
    void refusesFilesThatAreNoAssets();
    void namesFilesFromOutsideTheProject();
    void exportsSideBySideKeepTheirOwnWorkingFolders_data();
    void exportsSideBySideKeepTheirOwnWorkingFolders();
    void removesWhatEndedExportsLeftOnly();
    void aLinkWhoseTargetIsGoneIsAnExistingTarget();
    void refusesARuntimeThatLoadsLibrariesFromItsBuildFolder_data();
    void refusesARuntimeThatLoadsLibrariesFromItsBuildFolder();
    void carriesTheLicenceTextsOfWhatTheRuntimeLinks_data();
    void carriesTheLicenceTextsOfWhatTheRuntimeLinks();
    void replacesOnlyWhatAnExportMade_data();
    void replacesOnlyWhatAnExportMade();
    void looksAgainBeforeReplacing();
    void replacesNothingAnExportDidNotWrite_data();
    void replacesNothingAnExportDidNotWrite();
    void findsOutAFolderSwappedIn_data();
    void findsOutAFolderSwappedIn();
    void reportsAFullDisk_data();
    void reportsAFullDisk();
    void refusesFoldersNamedWithOtherBytes_data();
    void refusesFoldersNamedWithOtherBytes();
    void aKilledReplaceHidesNothingOfTheUsers_data();
    void aKilledReplaceHidesNothingOfTheUsers();
    void namesWhatWasSetAsideWhenItCannotBePutBack();
    void putsBackOnlyWhatAnInterruptedExportRecorded_data();
    void putsBackOnlyWhatAnInterruptedExportRecorded();
    void saysWhatItPutBackOnSuccessToo_data();
    void saysWhatItPutBackOnSuccessToo();
    void neverPutsBackWhatItHadBegunToRemove();
    void oneExportAtATimeWorksOnATarget_data();
    void oneExportAtATimeWorksOnATarget();
    void refusesWhatIsAtTheTargetLock_data();
    void refusesWhatIsAtTheTargetLock();
    void sweepsOnlyWhatAnExportProvablyLeft_data();
    void sweepsOnlyWhatAnExportProvablyLeft();
    void exportsWhereTheFileSystemRefusesFlock_data();
    void exportsWhereTheFileSystemRefusesFlock();

private:
    Project loadedProject(const QString &icon = QStringLiteral("art/icon.png"));
    // An application exported into the output folder earlier, its appearance file telling it
    // from a new one.
    QString earlierExport(const QByteArray &look = "old application");
    // Runs a Replace in a child that ends dead as the export reaches the step, the user's
    // notes (when given) written just before into the old application wherever it is then.
    // True when the export was ended there.
    bool killedExportAt(ExportStep step, const QByteArray &notes = QByteArray(),
                        const QString &appName = QStringLiteral("Pump Station"));
    // Runs a Replace of the application in a child through the files, which end it: true
    // when they did.
    bool replaceEndedBy(const ExportFileSystem &files, const QString &appName = QStringLiteral("Pump Station"));
    // What a killed export left as its locks' texts: the target's lock of the application
    // and its working folder's lock, as it wrote them. The output folder is left empty.
    QByteArray leftLockText(bool target, const QString &appName = QStringLiteral("Pump Station"));
    // A lock text by its recipe: one an export or an earlier version left, or a look-alike.
    QByteArray lockTextOf(const QString &recipe);
    // An export (no Replace) into the output folder in a child with a time limit, so that one
    // that would hang ends: ok when it exported, the message its error text.
    vtltest::ChildResult exportInChild(const Project &project);
    QString m_programFolder; // a stand-in Studio installation
    QString m_projectFolder;
    QString m_out;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestAppExport::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_programFolder = m_dir->filePath("install");
    writeFileAt(m_programFolder + "/VanteloRuntime", "runtime program");
    writeFileAt(m_programFolder + "/VanteloStudio", "studio program");
    writeFileAt(m_programFolder + "/lib/libvtl.so", "library");
    writeFileAt(m_programFolder + "/PCANBasic.dll", "adapter");
    writeFileAt(m_programFolder + "/runtime-files.txt", "VanteloRuntime\nlib/libvtl.so\n");

    m_projectFolder = m_dir->filePath("project");
    writeFileAt(m_projectFolder + "/pics/logo.png", pictureBytes(Qt::red));
    QImage icon(64, 32, QImage::Format_ARGB32);
    icon.fill(Qt::darkCyan);
    QDir().mkpath(m_projectFolder + "/art");
    QVERIFY(icon.save(m_projectFolder + "/art/icon.png"));
    QVERIFY(icon.save(m_projectFolder + "/art/logo.png"));
    m_out = m_dir->filePath("out");
    QDir().mkpath(m_out);
}

// The project as the Studio has it after opening its file.
Project TestAppExport::loadedProject(const QString &icon)
{
    const QJsonObject root{
        {"version", "1.5"},
        {"appName", "Pump Station"},
        {"canvas", QJsonObject{{"width", 800}, {"height", 600}, {"gridSize", 10}}},
        {"widgets", QJsonArray{placedWidget("img", "ImageDisplay", {{"imagePath", "pics/logo.png"}}),
                               placedWidget("mqtt", "MqttConfigCard", {{"defaultHost", "127.0.0.1"},
                                                                 {"defaultUsername", "panel"},
                                                                 {"defaultPassword", kSecret}})}},
        {"icon", icon},
    };
    const QString path = m_projectFolder + "/pump.orvp";
    writeFileAt(path, QJsonDocument(root).toJson());
    Project project;
    QString error;
    if (!loadProjectFile(path, project, &error))
        qFatal("fixture project does not load: %s", qPrintable(error));
    return project;
}

QString TestAppExport::earlierExport(const QByteArray &look)
{
    QString error;
    const QString path =
        exportStandaloneApplication(loadedProject(), m_out, &error, false, darkLook(), {m_programFolder, nullptr, nullptr});
    if (path.isEmpty())
        qFatal("the earlier export failed: %s", qPrintable(error));
    writeFileAt(path + "/appearance.json", look);
    return path;
}

// Ends the export as a kill would as it reaches the step: nothing is cleaned up, no
// destructor runs, and the system drops the locks it held. The user's notes go first into
// the old application where it stands or, with the target missing, where it was moved aside.
class KilledAtStep : public ExportFileSystem
{
public:
    ExportStep step = ExportStep::TargetLocked;
    QString target;
    QByteArray notes;

    void reached(ExportStep at) const override
    {
        if (at != step)
            return;
        if (!notes.isEmpty())
            writeFileAt((QFileInfo::exists(target) ? target : target + ".old") + "/notes.txt", notes);
        _exit(0);
    }
};

bool TestAppExport::killedExportAt(ExportStep step, const QByteArray &notes, const QString &appName)
{
    KilledAtStep files;
    files.step = step;
    files.target = m_out + "/" + appName;
    files.notes = notes;
    return replaceEndedBy(files, appName);
}

bool TestAppExport::replaceEndedBy(const ExportFileSystem &files, const QString &appName)
{
    // No icon to render: a forked child has none of the threads that render pictures.
    Project project = loadedProject(QString());
    project.appName = appName;
    const vtltest::ChildResult child = vtltest::runInChildWithin(60000, [] {}, [&](QString *message) {
        QString error;
        exportStandaloneApplication(project, m_out, &error, true, darkLook(), {m_programFolder, &files, nullptr});
        *message = "the export ended on its own: " + error;
        return false;
    });
    if (!child.ok)
        qWarning("%s", qPrintable(child.message));
    return child.ok;
}

QByteArray TestAppExport::leftLockText(bool target, const QString &appName)
{
    if (!killedExportAt(ExportStep::WorkingFolderMade, QByteArray(), appName))
        return QByteArray();
    const QStringList locks = QDir(m_out).entryList({"*.lock"}, QDir::Files);
    const QString lock = target ? appName + ".lock" : locks.filter(".partial.lock").value(0);
    const QByteArray text = readBytes(m_out + "/" + lock);
    QDir(m_out).removeRecursively();
    QDir().mkpath(m_out);
    return text;
}

QByteArray TestAppExport::lockTextOf(const QString &recipe)
{
    if (recipe == "target" || recipe == "working")
        return leftLockText(recipe == "target");
    if (recipe == "target of Pump Station.partial")
        return leftLockText(true, "Pump Station.partial");
    if (recipe == "digits")
        return "12\n34\n56\n78\n";
    if (recipe == "previous")
        return "Vantelo export lock\n4242\n";
    if (recipe == "previous, a line more")
        return "Vantelo export lock\n4242\nmore\n";
    // QLockFile's, as an ended process of this program left it, and changed by a line.
    const QString path = m_dir->filePath("qlockfile.lock");
    if (!vtltest::leaveLockOfEndedProcess(path))
        return QByteArray();
    QList<QByteArray> lines = readBytes(path).split('\n');
    QFile::remove(path);
    if (recipe == "qlockfile, another program")
        lines[1] = "SomeTool";
    if (recipe == "qlockfile, another computer")
        lines[2] = "panel-pc-7";
    if (recipe == "qlockfile, a line more")
        lines.insert(lines.size() - 1, "more");
    return lines.join('\n');
}

vtltest::ChildResult TestAppExport::exportInChild(const Project &project)
{
    return vtltest::runInChildWithin(30000, [] {}, [&](QString *message) {
        return !exportStandaloneApplication(project, m_out, message, false, darkLook(), {m_programFolder, nullptr, nullptr})
                    .isEmpty();
    });
}

void TestAppExport::namesTheApplication_data()
{
    QTest::addColumn<QString>("appName");
    QTest::addColumn<QString>("name");
    QTest::newRow("trimmed, replaced, trailing dot gone") << " Line:3 / Pump?. " << "Line_3 _ Pump_";
    QTest::newRow("every forbidden character") << "a\\b/c:d*e?f\"g<h>i|j" << "a_b_c_d_e_f_g_h_i_j";
    QTest::newRow("control characters") << QString("a\tb") + QChar(1) + "c" << "a_b_c";
    QTest::newRow("inner dots stay") << "v1.2 panel..." << "v1.2 panel";
    QTest::newRow("Chinese") << "一号泵站" << "一号泵站";
    QTest::newRow("empty") << "" << "Vantelo App";
    QTest::newRow("blanks") << " \t " << "Vantelo App";
    QTest::newRow("dots only") << ".." << "Vantelo App";
    // A name of dots would name the folder itself or its parent, one with a leading dot a
    // hidden folder; no name leads out of the folder it is put in.
    QTest::newRow("leading dots") << "..hidden.." << "hidden";
    QTest::newRow("one folder up") << "../x" << "_x";
    QTest::newRow("an absolute path") << "/etc/x" << "_etc_x";
    // File names hold 255 bytes, and what the export adds must fit beside them.
    QTest::newRow("too long") << QString(300, u'n') << QString(kMaxAppFileNameBytes, u'n');
    const QString face = QStringLiteral("\U0001F600"); // four bytes, two UTF-16 units
    QTest::newRow("cut at a whole character") << "n" + face.repeated(60) << "n" + face.repeated(49);
    QTest::newRow("a cut that ends in a dot") << QString(199, u'n') + "..x" << QString(199, u'n');
}

void TestAppExport::namesTheApplication()
{
    QFETCH(QString, appName);
    QFETCH(QString, name);
    QCOMPARE(defaultAppName(appName), name);
    QCOMPARE(defaultExportPath(appName, "/srv/apps"), "/srv/apps/" + name);
    QCOMPARE(defaultExportPath(appName, "apps"), "apps/" + name);
}

void TestAppExport::exportsAFinishedApplication()
{
    const Project project = loadedProject("art/logo.png"); // the icon's name clashes with a picture
    const Project before = project;
    // Relative paths are the project folder's, not the current folder's.
    QVERIFY(QDir::setCurrent(m_dir->path()));

    QString error;
    const QString result =
        exportStandaloneApplication(project, m_out, &error, false, darkLook(), {m_programFolder, nullptr, nullptr});
    QVERIFY2(!result.isEmpty(), qPrintable(error));
    QCOMPARE(result, m_out + "/Pump Station");
    QCOMPARE(treeListing(m_out + "/Pump Station"),
             (QStringList{"PCANBasic.dll", "Pump Station", "appearance.json", "assets/", "assets/logo.png",
                          "assets/logo_1.png", "lib/", "lib/libvtl.so", "licenses/", "licenses/snap7/",
                          "licenses/snap7/GPL-3.0.txt", "licenses/snap7/LICENSE.txt", "licenses/snap7/RELINKING.txt",
                          "project.orvp"}));
    QCOMPARE(treeListing(m_out).filter(QRegularExpression("^[^/]+/?$")), QStringList{"Pump Station/"}); // nothing beside it
    QCOMPARE(readBytes(result + "/Pump Station"), QByteArray("runtime program"));
    QCOMPARE(readBytes(result + "/assets/logo.png"), pictureBytes(Qt::red));
    QCOMPARE(readBytes(result + "/assets/logo_1.png"), readBytes(m_projectFolder + "/art/logo.png"));
    // The licence texts of what the Runtime links (Snap7, LGPL-3.0), and how to relink it.
    for (const QString &text : runtimeLicenceTexts()) {
        QCOMPARE(readBytes(result + "/" + text), readBytes(":/vantelo/" + text));
        QVERIFY(QFileInfo(result + "/" + text).permissions().testFlag(QFile::WriteOwner));
    }
    QVERIFY(readBytes(result + "/licenses/snap7/LICENSE.txt").contains("GNU LESSER GENERAL PUBLIC LICENSE"));
    QVERIFY(readBytes(result + "/licenses/snap7/GPL-3.0.txt").contains("GNU GENERAL PUBLIC LICENSE"));
    QVERIFY(readBytes(result + "/licenses/snap7/RELINKING.txt").contains("-DVTL_SNAP7_ROOT=<prefix>"));

    // The exported project: assets paths, the icon, and everything else unchanged; the MQTT
    // password stays, since the exported program connects with it.
    const QByteArray saved = readBytes(result + "/project.orvp");
    QJsonObject root = QJsonDocument::fromJson(saved).object();
    QCOMPARE(root.value("icon").toString(), QStringLiteral("assets/logo_1.png"));
    QCOMPARE(root.value("appName").toString(), QStringLiteral("Pump Station"));
    const QJsonArray widgets = root.value("widgets").toArray();
    QCOMPARE(widgets.at(0).toObject().value("properties").toObject().value("imagePath").toString(),
             QStringLiteral("assets/logo.png"));
    QCOMPARE(widgets.at(1).toObject().value("properties").toObject().value("defaultPassword").toString(), kSecret);
    QString check;
    QVERIFY2(Project::validateJson(root, &check, false, ProjectCheckMode::Strict), qPrintable(check));

    const QJsonObject look = QJsonDocument::fromJson(readBytes(result + "/appearance.json")).object();
    QCOMPARE(look, (QJsonObject{{"ThemeMode", "Dark"}, {"ThemeColor", "#112233"}, {"Language", "en_US"}}));

    // The project in the Studio is untouched.
    QCOMPARE(project.widgets, before.widgets);
    QCOMPARE(project.icon, QStringLiteral("art/logo.png"));
    QVERIFY(!error.contains(kSecret));
}

void TestAppExport::exportsWithoutAnIcon()
{
    const Project project = loadedProject(QString());
    QString error;
    const QString result =
        exportStandaloneApplication(project, m_out, &error, false, darkLook(), {m_programFolder, nullptr, nullptr});
    QVERIFY2(!result.isEmpty(), qPrintable(error));
    QCOMPARE(treeListing(result + "/assets"), QStringList{"logo.png"});
    const QJsonObject root = QJsonDocument::fromJson(readBytes(result + "/project.orvp")).object();
    QVERIFY(!root.contains("icon"));
}

void TestAppExport::failsBeforeWritingAnything_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("message");

    QTest::newRow("no Runtime") << "runtime" << "找不到 Vantelo Runtime，请确认它与 Studio 一同安装";
    QTest::newRow("project would not load") << "project" << "控件 ID 无效或重复";
    QTest::newRow("icon missing") << "icon" << "图标不存在或不可读: %1";
    QTest::newRow("icon no picture") << "icon text" << "图标不存在或不可读: %1";
    QTest::newRow("picture missing") << "asset" << "图片不存在或不可读: %1";
    // A valid PNG padded past what the image widget reads: the program would show its placeholder.
    QTest::newRow("picture too large to show") << "asset 312 MB"
                                               << "控件 img 的 imagePath 引用的文件不是可显示的图片: %1（文件超过 256 MB 上限）";
    // Programs have no suffix here: these names would be overwritten by the export's own files.
    QTest::newRow("named as the project") << "name project.orvp" << "应用名称与导出的文件重名: project.orvp";
    QTest::newRow("named as the look") << "name appearance.json" << "应用名称与导出的文件重名: appearance.json";
    QTest::newRow("named as the assets") << "name assets" << "应用名称与导出的文件重名: assets";
    QTest::newRow("named as the licences") << "name licenses" << "应用名称与导出的文件重名: licenses";
}

void TestAppExport::failsBeforeWritingAnything()
{
    QFETCH(QString, fault);
    QFETCH(QString, message);

    Project project = loadedProject();
    if (fault == "runtime")
        QFile::remove(m_programFolder + "/VanteloRuntime");
    if (fault == "project")
        project.widgets.append(project.widgets.at(0));
    if (fault == "icon")
        QFile::remove(m_projectFolder + "/art/icon.png");
    if (fault == "icon text")
        writeFileAt(m_projectFolder + "/art/icon.png", "not a picture");
    if (fault == "asset")
        QFile::remove(m_projectFolder + "/pics/logo.png");
    if (fault == "asset 312 MB")
        QVERIFY(QFile(m_projectFolder + "/pics/logo.png").resize(qint64(312) * 1024 * 1024)); // sparse
    if (fault.startsWith("name "))
        project.appName = fault.mid(5);
    // The current folder holds a picture of the same relative path: not the project's.
    writeFileAt(m_dir->filePath("pics/logo.png"), pictureBytes(Qt::blue));
    QVERIFY(QDir::setCurrent(m_dir->path()));

    const QString path = m_projectFolder + (fault.startsWith("icon") ? "/art/icon.png" : "/pics/logo.png");
    QString error;
    const QString result =
        exportStandaloneApplication(project, m_out, &error, false, darkLook(), {m_programFolder, nullptr, nullptr});
    QVERIFY(result.isEmpty());
    QCOMPARE(error, message.contains("%1") ? message.arg(QDir::toNativeSeparators(path)) : message);
    QCOMPARE(treeListing(m_out), QStringList());
    // A null error text only suppresses the message.
    QVERIFY(exportStandaloneApplication(project, m_out, nullptr, false, darkLook(), {m_programFolder, nullptr, nullptr})
                .isEmpty());
}

void TestAppExport::refusesAnExistingApplicationWithoutOverwrite()
{
    const Project project = loadedProject();
    const ExportEnvironment env{m_programFolder, nullptr, nullptr};
    QString error;
    const QString first = exportStandaloneApplication(project, m_out, &error, false, darkLook(), env);
    QVERIFY2(!first.isEmpty(), qPrintable(error));
    const auto snapshot = treeSnapshot(first);
    // An interrupted export left its working folder: it stays until an export goes ahead.
    QVERIFY(killedExportAt(ExportStep::RuntimeCopied));
    const QStringList leftBehind = treeListing(m_out).filter(QRegularExpression("\\.partial(\\.lock)?/?$"));
    QCOMPARE(leftBehind.size(), 2);

    QVERIFY(exportStandaloneApplication(project, m_out, &error, false, darkLook(), env).isEmpty());
    QCOMPARE(error, QStringLiteral("目标已存在: %1").arg(QDir::toNativeSeparators(first)));
    QCOMPARE(treeSnapshot(first), snapshot);
    QCOMPARE(treeListing(m_out).filter(QRegularExpression("\\.partial(\\.lock)?/?$")), leftBehind);

    // With overwrite the leftover goes at the start and the export completes.
    QVERIFY2(!exportStandaloneApplication(project, m_out, &error, true, darkLook(), env).isEmpty(), qPrintable(error));
    QCOMPARE(treeListing(m_out).filter(QRegularExpression("^[^/]+/?$")), QStringList{"Pump Station/"});
}

void TestAppExport::setsTheOldApplicationAsideAndRemovesIt()
{
    const Project project = loadedProject();
    const QString target = earlierExport();
    writeFileAt(target + ".old/keep", "older");
    writeFileAt(target + ".old.1/keep", "oldest");
    FaultyFileSystem files; // records, fails nothing

    QString error;
    const QString result =
        exportStandaloneApplication(project, m_out, &error, true, darkLook(), {m_programFolder, &files, nullptr});
    QCOMPARE(result, target);
    QVERIFY(files.calls.contains("renamePath " + target + " -> " + target + ".old.2"));
    QVERIFY(!QFileInfo::exists(target + ".old.2"));
    QVERIFY(readBytes(target + "/appearance.json") != "old application");
    QCOMPARE(readBytes(target + ".old/keep"), QByteArray("older"));
    QCOMPARE(readBytes(target + ".old.1/keep"), QByteArray("oldest"));
    QVERIFY(!QFileInfo::exists(target + ".partial"));
}

// Something else at work in the export's folder takes or replaces the program right after
// the move into place: the export reports no success and keeps the older application aside.
class ProgramTakenAfterTheMove : public ExportFileSystem
{
public:
    QString program;
    bool link = false;

    bool renamePath(const QString &from, const QString &to) const override
    {
        if (!ExportFileSystem::renamePath(from, to))
            return false;
        if (from.endsWith(QLatin1String(".partial"))) {
            const QString placed = QDir(to).filePath(program);
            QFile::remove(placed);
            if (link)
                QFile::link(QStringLiteral("/bin/true"), placed);
        }
        return true;
    }
};

void TestAppExport::successNeedsTheProgramInPlace_data()
{
    QTest::addColumn<bool>("link");
    QTest::newRow("program gone") << false;
    QTest::newRow("a link in its place") << true;
}

void TestAppExport::successNeedsTheProgramInPlace()
{
    QFETCH(bool, link);
    const QString target = earlierExport();
    ProgramTakenAfterTheMove files;
    files.program = QStringLiteral("Pump Station");
    files.link = link;

    QString error;
    const QString result = exportStandaloneApplication(loadedProject(), m_out, &error, true, darkLook(),
                                                       {m_programFolder, &files, nullptr});
    QVERIFY(result.isEmpty());
    QCOMPARE(error, QStringLiteral("导出的文件夹中没有程序，导出没有完成: %1").arg(QDir::toNativeSeparators(target)));
    QCOMPARE(readBytes(target + ".old/appearance.json"), QByteArray("old application"));
}

void TestAppExport::removesOnlyALinkLeftAsTheWorkingFolder()
{
    // A link where the working folder goes is removed as a link: what it points to stays.
    writeFileAt(m_dir->filePath("precious/data.csv"), "measurements");
    QVERIFY(QFile::link(m_dir->filePath("precious"), m_out + "/Pump Station.partial"));
    QString error;
    const QString result = exportStandaloneApplication(loadedProject(), m_out, &error, false, darkLook(),
                                                       {m_programFolder, nullptr, nullptr});
    QVERIFY2(!result.isEmpty(), qPrintable(error));
    QCOMPARE(readBytes(m_dir->filePath("precious/data.csv")), QByteArray("measurements"));
    QCOMPARE(treeListing(m_dir->filePath("precious")), QStringList{"data.csv"});
}

void TestAppExport::failingStepLeavesTheApplicationAsItWas_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("ending");
    QTest::addColumn<int>("occurrence");
    QTest::addColumn<int>("resourceFault"); // 0 none, 1 version block, 2 icon
    QTest::addColumn<QString>("message");   // "@w" the working folder, "@t" the target, "@p" the project folder
    QTest::addColumn<QString>("reached");   // a call that must have come before

    QTest::newRow("Runtime files") << "copyFile" << "install/lib/libvtl.so" << 1 << 0 << "无法复制: @i/lib/libvtl.so"
                                     << "copyFile @i/VanteloRuntime";
    QTest::newRow("adapter files") << "copyFile" << "/PCANBasic.dll" << 1 << 0 << "无法复制: @i/PCANBasic.dll"
                                      << "copyFile @i/lib/libvtl.so";
    QTest::newRow("licence texts") << "copyFile" << "/licenses/snap7/RELINKING.txt" << 1 << 0
                                      << "无法写入 @w/licenses/snap7/RELINKING.txt"
                                      << "copyFile :/vantelo/licenses/snap7/LICENSE.txt";
    QTest::newRow("program name") << "renameFile" << "/VanteloRuntime" << 1 << 0 << "无法重命名程序"
                                     << "copyFile :/vantelo/licenses/snap7/RELINKING.txt";
    QTest::newRow("version block") << "" << "" << 1 << 1 << "无法写入程序信息: @w/Pump Station"
                                      << "renameFile @w/VanteloRuntime";
    QTest::newRow("program icon") << "" << "" << 1 << 2 << "无法写入程序图标: @w/Pump Station"
                                     << "renameFile @w/VanteloRuntime";
    QTest::newRow("working folder") << "makePath" << ".partial" << 2 << 0 << "无法创建目录: @w"
                                       << "renameFile @w/VanteloRuntime";
    QTest::newRow("assets") << "copyFile" << "/pics/logo.png" << 1 << 0 << "无法复制图片: @p/pics/logo.png"
                               << "makePath @w";
    QTest::newRow("icon copy") << "copyFile" << "/art/icon.png" << 1 << 0 << "无法复制图标: @p/art/icon.png"
                                  << "copyFile @p/pics/logo.png";
    QTest::newRow("project file") << "saveProject" << "project.orvp" << 1 << 0 << "保存失败: disk full"
                                     << "copyFile @p/art/icon.png";
    QTest::newRow("appearance file") << "writeAppearance" << ".partial" << 1 << 0
                                        << "无法写入 @w/appearance.json" << "saveProject @w/project.orvp";
    QTest::newRow("setting the old one aside") << "renamePath" << "/Pump Station" << 1 << 0
                                                  << "无法覆盖已存在的目标: @t" << "writeAppearance @w";
    QTest::newRow("moving into place") << "renamePath" << ".partial" << 1 << 0 << "无法写入 @t"
                                          << "renamePath @t -> @t.old";
}

void TestAppExport::failingStepLeavesTheApplicationAsItWas()
{
    QFETCH(QString, op);
    QFETCH(QString, ending);
    QFETCH(int, occurrence);
    QFETCH(int, resourceFault);
    QFETCH(QString, message);
    QFETCH(QString, reached);

    const Project project = loadedProject();
    const QString target = earlierExport("as the operator set it");
    QString error;
    const auto before = treeSnapshot(m_out);

    FaultyFileSystem files;
    files.op = op;
    files.ending = ending;
    files.occurrence = occurrence;
    files.arm();
    vtltest::FakeResourceEditor resources;
    resources.failBegin = resourceFault != 0;
    if (resourceFault == 1) {
        QByteArray fixed(52, '\0');
        fixed[0] = char(0xBD), fixed[1] = char(0x04), fixed[2] = char(0xEF), fixed[3] = char(0xFE);
        resources.resources << vtltest::FakeResource{ResourceType::Version, ResourceName::fromNumber(1), 1033,
                                                     buildVersionBlock(fixed, "Vantelo Runtime", "VanteloRuntime")};
    }

    const QString result = exportStandaloneApplication(project, m_out, &error, true, darkLook(),
                                                       {m_programFolder, &files, &resources});
    QVERIFY(result.isEmpty());
    // The export's own working folder, "<target>.<six letters or digits>.partial".
    QString working;
    for (const QString &call : std::as_const(files.calls)) {
        if (call.startsWith("makePath ") && call.endsWith(".partial")) {
            working = call.mid(9);
            break;
        }
    }
    QVERIFY2(QRegularExpression("^" + QRegularExpression::escape(target) + "\\.[a-z0-9]{6}\\.partial$").match(working).hasMatch(),
             qPrintable(working));
    const auto expand = [&](QString text) {
        return text.replace("@w", working).replace("@t", target).replace("@p", m_projectFolder).replace("@i", m_programFolder);
    };
    const QString expected = expand(message);
    QCOMPARE(error, QDir::toNativeSeparators(expected));
    QVERIFY2(files.calls.contains(expand(reached)), qPrintable(files.calls.join('\n')));
    QCOMPARE(treeSnapshot(m_out), before); // no ".partial", no ".old", every byte as it was
}

void TestAppExport::reportsNoFailedCleanUp()
{
    const Project project = loadedProject();
    const QString target = earlierExport();
    FaultyFileSystem files;
    files.op = "removeTree";
    files.ending = ".old";
    files.arm();
    QString error;
    QCOMPARE(exportStandaloneApplication(project, m_out, &error, true, darkLook(), {m_programFolder, &files, nullptr}),
             target);
    QCOMPARE(error, QString());
    QVERIFY(QFileInfo::exists(target + ".old/appearance.json")); // could not be removed: left, not reported
}

void TestAppExport::keepsAProgramAlreadyNamedSo()
{
    Project project = loadedProject();
    project.appName = QStringLiteral("VanteloRuntime");
    FaultyFileSystem files;
    QString error;
    const QString result =
        exportStandaloneApplication(project, m_out, &error, false, darkLook(), {m_programFolder, &files, nullptr});
    QVERIFY2(!result.isEmpty(), qPrintable(error));
    QVERIFY(files.calls.filter("renameFile").isEmpty());
    QCOMPARE(readBytes(result + "/VanteloRuntime"), QByteArray("runtime program"));
}

void TestAppExport::givesARelativeResultForARelativeFolder()
{
    const Project project = loadedProject();
    QVERIFY(QDir::setCurrent(m_dir->path()));
    QString error;
    const QString result =
        exportStandaloneApplication(project, "out/apps", &error, false, darkLook(), {m_programFolder, nullptr, nullptr});
    QCOMPARE(result, QStringLiteral("out/apps/Pump Station"));
    QVERIFY(QFileInfo(m_dir->filePath(result) + "/project.orvp").isFile());
}

void TestAppExport::exportedRuntimeStartsOnTheExport()
{
    // The built Runtime, with the file list the build wrote beside it.
    const QString runtimeFolder = QFileInfo(vtltest::programPath("VanteloRuntime")).absolutePath();
    QVERIFY(QFileInfo(runtimeFolder + "/runtime-files.txt").isFile());
    const Project project = loadedProject();
    QString error;
    const QString result =
        exportStandaloneApplication(project, m_out, &error, false, darkLook(), {runtimeFolder, nullptr, nullptr});
    QVERIFY2(!result.isEmpty(), qPrintable(error));
    // The program under the application's name, the project's files, and the shared
    // libraries the list names beside the program (a test build's; the programs' own builds
    // link them statically).
    QStringList expected{"Pump Station", "appearance.json", "project.orvp"};
    QStringList programs{result + "/Pump Station"};
    for (const QString &entry : readRuntimeFileList(runtimeFolder)) {
        if (entry != QLatin1String("VanteloRuntime")) {
            expected << entry;
            programs << result + '/' + entry;
        }
    }
    expected.sort();
    QCOMPARE(treeListing(result).filter(QRegularExpression("^[^/]+$")), expected);

    // Copied without their debug information, and finding their libraries beside themselves.
    for (const QString &program : std::as_const(programs)) {
        const QStringList sections = sectionNames(program);
        QVERIFY2(sections.contains(".text"), qPrintable(program));
        QVERIFY2(sections.filter(QRegularExpression("^\\.(z?debug_|stab)")).isEmpty(),
                 qPrintable(program + ": " + sections.join(' ')));
        const QStringList paths = elfLibrarySearchPathsOfFile(program);
        QCOMPARE(paths, readelfRunpath(program));
        for (const QString &path : paths)
            QVERIFY2(path.startsWith("$ORIGIN"), qPrintable(program + ": " + path));
    }
    qInfo("exported application: %lld bytes", folderBytes(result));

    // The application moved elsewhere, as it is handed on, still starts.
    const QString moved = m_dir->filePath("handed-on/Pump Station");
    QVERIFY(QDir().mkpath(m_dir->filePath("handed-on")));
    QVERIFY(QDir().rename(result, moved));
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", m_dir->filePath("config"));
    env.remove("LD_LIBRARY_PATH");
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(m_dir->path());
    program.start(moved + "/Pump Station", {"--check"});
    QVERIFY(program.waitForFinished(60000));
    const QByteArray err = program.readAllStandardError();
    QCOMPARE(program.exitCode(), 0);
    QCOMPARE(program.readAllStandardOutput(), QByteArray("ok: Pump Station\n"));
    QVERIFY(!err.contains(kSecret.toUtf8()));
}

// A file that is not what its property expects stops the export before anything is written.
void TestAppExport::refusesFilesThatAreNoAssets_data()
{
    QTest::addColumn<QString>("imagePath");
    QTest::addColumn<QString>("file");
    QTest::newRow("a system file") << "/etc/passwd" << "/etc/passwd";
    QTest::newRow("a climb out of the project") << "../../../../../../../../../../../etc/passwd" << "/etc/passwd";
    QTest::newRow("text named like a picture") << "pics/notes.png" << "@/pics/notes.png";
}

void TestAppExport::refusesFilesThatAreNoAssets()
{
    QFETCH(QString, imagePath);
    QFETCH(QString, file);
    writeFileAt(m_projectFolder + "/pics/notes.png", "the operator's notes");
    Project project = loadedProject();
    QJsonObject img = project.widgets.at(0).toObject();
    QJsonObject properties = img.value("properties").toObject();
    properties.insert("imagePath", imagePath);
    img.insert("properties", properties);
    project.widgets[0] = img;
    QString error;
    QVERIFY(exportStandaloneApplication(project, m_out, &error, false, darkLook(), {m_programFolder, nullptr, nullptr})
                .isEmpty());
    QCOMPARE(error, QStringLiteral("控件 img 的 imagePath 引用的文件不是可显示的图片: %1")
                        .arg(QDir::toNativeSeparators(file.startsWith('@') ? m_projectFolder + file.mid(1) : file)));
    QCOMPARE(treeListing(m_out), QStringList());
}

// What the window shows before an export, and the command line names after it: the files
// of the project that lie outside its folder, the icon included.
void TestAppExport::namesFilesFromOutsideTheProject()
{
    Project project = loadedProject();
    QCOMPARE(filesFromOutsideProject(project), QStringList());
    writeFileAt(m_dir->filePath("shared/line.png"), pictureBytes(Qt::green));
    QImage icon(16, 16, QImage::Format_ARGB32);
    icon.fill(Qt::yellow);
    QVERIFY(icon.save(m_dir->filePath("shared/icon.png")));
    project.icon = QStringLiteral("../shared/icon.png");
    project.widgets.append(placedWidget("img2", "ImageDisplay", {{"imagePath", m_dir->filePath("shared/line.png")}}));
    const QStringList outside{m_dir->filePath("shared/line.png"), m_dir->filePath("shared/icon.png")};
    QCOMPARE(filesFromOutsideProject(project), outside);
    // They are copied all the same, once the user has agreed.
    QString error;
    const QString result =
        exportStandaloneApplication(project, m_out, &error, false, darkLook(), {m_programFolder, nullptr, nullptr});
    QVERIFY2(!result.isEmpty(), qPrintable(error));
    QCOMPARE(readBytes(result + "/assets/line.png"), pictureBytes(Qt::green));
}

// Two exports of one project into one folder at the same time: each builds in a working
// folder of its own, and only a folder that holds the program is reported as exported.
void TestAppExport::exportsSideBySideKeepTheirOwnWorkingFolders_data()
{
    QTest::addColumn<bool>("overwrite");
    QTest::newRow("without overwrite") << false;
    QTest::newRow("with overwrite") << true;
}

void TestAppExport::exportsSideBySideKeepTheirOwnWorkingFolders()
{
    QFETCH(bool, overwrite);
    // Enough files for the copies to overlap.
    QString list = QStringLiteral("VanteloRuntime\n");
    for (int i = 0; i < 12; ++i) {
        writeFileAt(m_programFolder + QStringLiteral("/lib/libpart%1.so").arg(i), "part");
        list += QStringLiteral("lib/libpart%1.so\n").arg(i);
    }
    writeFileAt(m_programFolder + "/runtime-files.txt", list.toUtf8());
    const Project project = loadedProject();
    const QString target = m_out + "/Pump Station";
    const SlowFileSystem slow;
    for (int round = 0; round < 4; ++round) {
        QDir(target).removeRecursively();
        std::atomic<int> ready{0};
        QString results[2];
        QString errors[2];
        QList<QThread *> threads;
        for (int i = 0; i < 2; ++i) {
            threads << QThread::create([&, i] {
                ++ready;
                while (ready.load() < 2)
                    QThread::yieldCurrentThread();
                results[i] = exportStandaloneApplication(project, m_out, &errors[i], overwrite, darkLook(),
                                                         {m_programFolder, &slow, nullptr});
            });
            threads.constLast()->start();
        }
        for (QThread *thread : std::as_const(threads)) {
            QVERIFY(thread->wait(60000));
            delete thread;
        }
        int succeeded = 0;
        for (int i = 0; i < 2; ++i) {
            if (results[i].isEmpty())
                continue;
            ++succeeded;
            QCOMPARE(results[i], target);
        }
        QVERIFY2(succeeded >= (overwrite ? 1 : 1) && (overwrite || succeeded == 1),
                 qPrintable(errors[0] + " | " + errors[1]));
        // What is in place is one whole application, and nothing else is left beside it.
        QVERIFY(QFileInfo(target + "/Pump Station").isFile());
        QCOMPARE(readBytes(target + "/Pump Station"), QByteArray("runtime program"));
        QVERIFY(QFileInfo(target + "/project.orvp").isFile());
        QVERIFY(QFileInfo(target + "/lib/libpart11.so").isFile());
        QCOMPARE(treeListing(m_out).filter(QRegularExpression("^[^/]+/?$")), QStringList{"Pump Station/"});
    }
}

// Working folders an ended export left behind go at the next export to the same target;
// one that a running export holds stays.
void TestAppExport::removesWhatEndedExportsLeftOnly()
{
    const QString target = m_out + "/Pump Station";
    const QString running = target + ".run123.partial";
    const QString ended = target + ".end456.partial";
    writeFileAt(running + "/VanteloRuntime", "being copied");
    writeFileAt(ended + "/VanteloRuntime", "left behind");
    writeFileAt(m_out + "/Pump Station.notes.partial", "not a working folder");
    QLockFile runningLock(running + ".lock");
    QVERIFY(runningLock.tryLock(0));
    const vtltest::ChildResult child = vtltest::runInChild([] {}, [&](QString *) {
        // The export that ended without cleaning up: its process is gone, its lock stayed.
        auto *lock = new QLockFile(ended + ".lock");
        return lock->tryLock(0);
    });
    QVERIFY(child.ok);
    QVERIFY(QFileInfo::exists(ended + ".lock"));

    QString error;
    QVERIFY2(!exportStandaloneApplication(loadedProject(), m_out, &error, false, darkLook(),
                                          {m_programFolder, nullptr, nullptr})
                  .isEmpty(),
             qPrintable(error));
    QCOMPARE(readBytes(running + "/VanteloRuntime"), QByteArray("being copied"));
    QVERIFY(!QFileInfo::exists(ended));
    QVERIFY(!QFileInfo::exists(ended + ".lock"));
    QCOMPARE(readBytes(m_out + "/Pump Station.notes.partial"), QByteArray("not a working folder"));
}

// A link at the target whose target is gone is in the way like any other entry: refused
// without overwrite, replaced (the link itself, never what it named) with it.
void TestAppExport::aLinkWhoseTargetIsGoneIsAnExistingTarget()
{
    const QString target = m_out + "/Pump Station";
    QVERIFY(QFile::link(m_dir->filePath("gone"), target));
    QVERIFY(!QFileInfo::exists(target));
    QVERIFY(exportTargetExists(target));
    QVERIFY(exportTargetExists(m_out));
    QVERIFY(!exportTargetExists(m_out + "/nothing"));

    QString error;
    const ExportEnvironment env{m_programFolder, nullptr, nullptr};
    QVERIFY(exportStandaloneApplication(loadedProject(), m_out, &error, false, darkLook(), env).isEmpty());
    QCOMPARE(error, QStringLiteral("目标已存在: %1").arg(QDir::toNativeSeparators(target)));
    QVERIFY(QFileInfo(target).isSymLink());

    QCOMPARE(exportStandaloneApplication(loadedProject(), m_out, &error, true, darkLook(), env), target);
    QVERIFY(!QFileInfo(target).isSymLink());
    QVERIFY(QFileInfo(target + "/Pump Station").isFile());
    QCOMPARE(treeListing(m_out).filter(QRegularExpression("^[^/]+/?$")), QStringList{"Pump Station/"});
    QVERIFY(!QFileInfo::exists(m_dir->filePath("gone")));
}

// A Runtime that finds its libraries in its own folder by that folder's absolute path (a
// test build's) would not start anywhere else: such an export is refused before anything is
// written. Paths relative to the program, or to other folders, are no reason.
void TestAppExport::refusesARuntimeThatLoadsLibrariesFromItsBuildFolder_data()
{
    QTest::addColumn<QString>("file"); // the program or a listed library
    QTest::addColumn<QString>("runpath"); // "@" the program folder
    QTest::addColumn<QString>("refused"); // the path the message names; empty: exported
    QTest::newRow("the program folder itself") << "VanteloRuntime" << "@" << "@";
    QTest::newRow("a folder inside it, after another path") << "VanteloRuntime" << "/usr/lib/qt6:@/lib" << "@/lib";
    QTest::newRow("a listed library") << "lib/libvtl.so" << "/opt/x:@" << "@";
    QTest::newRow("beside the program") << "VanteloRuntime" << "$ORIGIN:$ORIGIN/lib" << "";
    QTest::newRow("another folder") << "VanteloRuntime" << "/opt/vendor/lib" << "";
}

void TestAppExport::refusesARuntimeThatLoadsLibrariesFromItsBuildFolder()
{
    QFETCH(QString, file);
    QFETCH(QString, runpath);
    QFETCH(QString, refused);
    const QByteArray elf = vtltest::elfWithRunpath(QString(runpath).replace("@", m_programFolder).toUtf8());
    QCOMPARE(elfLibrarySearchPaths(elf), QString(runpath).replace("@", m_programFolder).split(':'));
    writeFileAt(m_programFolder + '/' + file, elf);
    QString error;
    const QString result =
        exportStandaloneApplication(loadedProject(), m_out, &error, false, darkLook(), {m_programFolder, nullptr, nullptr});
    if (refused.isEmpty()) {
        QVERIFY2(!result.isEmpty(), qPrintable(error));
        return;
    }
    QVERIFY(result.isEmpty());
    QCOMPARE(error, QStringLiteral("这个 Runtime 是测试构建，它从 %1 加载库，导出的应用换了位置就无法运行。请用不带测试的构建导出")
                        .arg(QDir::toNativeSeparators(QString(refused).replace("@", m_programFolder))));
    QCOMPARE(treeListing(m_out), QStringList());
}

// Snap7 (LGPL-3.0) is linked into the Runtime: its licence and how to relink the program go
// beside it, whatever the Runtime's own folder brought under the same names, and nothing is
// written through a link it brought.
void TestAppExport::carriesTheLicenceTextsOfWhatTheRuntimeLinks_data()
{
    QTest::addColumn<QString>("brought"); // what the Runtime's file list brings along
    QTest::newRow("nothing") << "";
    QTest::newRow("a link named licenses to a folder elsewhere") << "link";
    QTest::newRow("a file in the place of the Snap7 folder") << "file";
    QTest::newRow("an older licence text") << "older";
}

void TestAppExport::carriesTheLicenceTextsOfWhatTheRuntimeLinks()
{
    QFETCH(QString, brought);
    const QString elsewhere = m_dir->filePath("elsewhere");
    writeFileAt(elsewhere + "/snap7/LICENSE.txt", "someone else's");
    if (brought == "link")
        QVERIFY(QFile::link(elsewhere, m_programFolder + "/licenses"));
    if (brought == "file")
        writeFileAt(m_programFolder + "/licenses/snap7", "in the way");
    if (brought == "older")
        writeFileAt(m_programFolder + "/licenses/snap7/LICENSE.txt", "an older text");
    if (!brought.isEmpty())
        writeFileAt(m_programFolder + "/runtime-files.txt", "VanteloRuntime\nlib/libvtl.so\nlicenses\n");

    QString error;
    const QString result = exportStandaloneApplication(loadedProject(), m_out, &error, false, darkLook(),
                                                       {m_programFolder, nullptr, nullptr});
    QVERIFY2(!result.isEmpty(), qPrintable(error));
    QCOMPARE(treeListing(result + "/licenses"),
             (QStringList{"snap7/", "snap7/GPL-3.0.txt", "snap7/LICENSE.txt", "snap7/RELINKING.txt"}));
    for (const QString &text : runtimeLicenceTexts())
        QCOMPARE(readBytes(result + "/" + text), readBytes(":/vantelo/" + text));
    QCOMPARE(treeListing(elsewhere), (QStringList{"snap7/", "snap7/LICENSE.txt"}));
    QCOMPARE(readBytes(elsewhere + "/snap7/LICENSE.txt"), QByteArray("someone else's"));
}

// "Replace" takes only a folder an export made, and never one that holds the Studio, the
// project or what it refers to: everything in the temporary folder stays as it was.
void TestAppExport::replacesOnlyWhatAnExportMade_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("message"); // "@t" the target, "@p" the project folder

    QTest::newRow("the Studio's own folder") << "studio" << "@t 是 Vantelo Studio 所在的文件夹或包含它，不会覆盖";
    QTest::newRow("a folder holding the Studio") << "studio inside" << "@t 是 Vantelo Studio 所在的文件夹或包含它，不会覆盖";
    QTest::newRow("the project's own folder") << "project" << "@t 包含要导出的项目 @p/pump.orvp，不会覆盖";
    QTest::newRow("an export holding a picture of the project") << "picture" << "@t 包含项目引用的文件 @t/assets/logo.png，不会覆盖";
    QTest::newRow("an export holding the project's icon") << "icon" << "@t 包含项目引用的文件 @t/assets/icon.png，不会覆盖";
    QTest::newRow("an export with the user's notes") << "notes" << "@t 不是导出的应用（其中有 notes.txt），不会覆盖";
    QTest::newRow("an export with a hidden folder") << "hidden" << "@t 不是导出的应用（其中有 .settings），不会覆盖";
    QTest::newRow("an export with a Studio in it") << "studio program" << "@t 不是导出的应用（其中有 VanteloStudio），不会覆盖";
    QTest::newRow("a folder of data") << "data" << "@t 不是导出的应用，不会覆盖";
    QTest::newRow("an export without its project") << "no project" << "@t 不是导出的应用，不会覆盖";
    QTest::newRow("a file") << "file" << "@t 不是导出的应用，不会覆盖";
}

void TestAppExport::replacesOnlyWhatAnExportMade()
{
    QFETCH(QString, setup);
    QFETCH(QString, message);

    Project project = loadedProject();
    QString folder = m_out;
    QString programFolder = m_programFolder;
    QString target = m_out + "/Pump Station";
    if (setup == "studio") {
        project.appName = "install";
        folder = m_dir->path();
        target = m_programFolder;
    } else if (setup == "studio inside") {
        target = earlierExport();
        programFolder = target + "/lib/studio";
        for (const char *name : {"VanteloRuntime", "VanteloStudio", "lib/libvtl.so", "runtime-files.txt"})
            writeFileAt(programFolder + "/" + name, readBytes(m_programFolder + "/" + QString::fromLatin1(name)));
    } else if (setup == "project") {
        project.appName = "project";
        folder = m_dir->path();
        target = m_projectFolder;
    } else if (setup == "data") {
        writeFileAt(target + "/data.csv", "measurements");
    } else if (setup == "file") {
        writeFileAt(target, "a file of the user's");
    } else {
        target = earlierExport();
        if (setup == "picture") {
            QJsonObject widget = project.widgets.at(0).toObject();
            widget["properties"] = QJsonObject{{"imagePath", QString(target + "/assets/logo.png")}};
            project.widgets[0] = widget;
        }
        if (setup == "icon")
            project.icon = target + "/assets/icon.png";
        if (setup == "notes")
            writeFileAt(target + "/notes.txt", "the operator's notes");
        if (setup == "hidden")
            writeFileAt(target + "/.settings/panel.ini", "x=1");
        if (setup == "studio program")
            writeFileAt(target + "/VanteloStudio", "studio program");
        if (setup == "no project")
            QFile::remove(target + "/project.orvp");
    }
    const auto before = treeSnapshot(m_dir->path());

    QString error;
    const QString result =
        exportStandaloneApplication(project, folder, &error, true, darkLook(), {programFolder, nullptr, nullptr});
    QVERIFY(result.isEmpty());
    QCOMPARE(error, QString(message)
                        .replace("@t", QDir::toNativeSeparators(target))
                        .replace("@p", QDir::toNativeSeparators(m_projectFolder)));
    QCOMPARE(treeSnapshot(m_dir->path()), before);
}

// Something put into the old application while the export ran stops the replacement; the
// new one is not left behind either.
class NotesWrittenDuringTheExport : public ExportFileSystem
{
public:
    QString target;
    bool saveProject(const Project &project, const QString &path, QString *error) const override
    {
        writeFileAt(target + "/notes.txt", "written meanwhile");
        return ExportFileSystem::saveProject(project, path, error);
    }
};

void TestAppExport::looksAgainBeforeReplacing()
{
    NotesWrittenDuringTheExport files;
    files.target = earlierExport();
    QString error;
    QVERIFY(exportStandaloneApplication(loadedProject(), m_out, &error, true, darkLook(),
                                        {m_programFolder, &files, nullptr})
                .isEmpty());
    QCOMPARE(error, QStringLiteral("%1 不是导出的应用（其中有 notes.txt），不会覆盖").arg(QDir::toNativeSeparators(files.target)));
    QCOMPARE(readBytes(files.target + "/notes.txt"), QByteArray("written meanwhile"));
    QCOMPARE(readBytes(files.target + "/appearance.json"), QByteArray("old application"));
    QCOMPARE(treeListing(m_out).filter(QRegularExpression("^[^/]+/?$")), QStringList{"Pump Station/"});
}

// Replace compares the whole old application, folders below included, exactly as named, with
// what an export writes there: this export's files, and the copies the old application's
// own project refers to. The first entry that is not the export's refuses the replacement,
// named, and everything stays as it was.
void TestAppExport::replacesNothingAnExportDidNotWrite_data()
{
    QTest::addColumn<QString>("added");   // put into the earlier export; a trailing "/" a folder
    QTest::addColumn<QString>("removed"); // taken out of it first
    QTest::addColumn<bool>("bare");       // the new export carries no picture and no icon
    QTest::addColumn<QString>("foreign"); // named in the refusal; empty: replaced

    QTest::newRow("a user's file among the pictures") << "assets/readme.txt" << "" << false << "assets/readme.txt";
    QTest::newRow("a user's folder among the pictures") << "assets/old/" << "" << false << "assets/old";
    QTest::newRow("a user's file among the licence texts")
        << "licenses/snap7/notes.txt" << "" << false << "licenses/snap7/notes.txt";
    QTest::newRow("a user's file in the CAN adapter folder")
        << "kerneldlls/mine.ini" << "" << false << "kerneldlls/mine.ini";
    QTest::newRow("a user's library beside the Runtime's") << "lib/plugin.so" << "" << false << "lib/plugin.so";
    QTest::newRow("the Runtime's name in other letters") << "vanteloruntime" << "" << false << "vanteloruntime";
    QTest::newRow("an adapter library's name in other letters") << "ZLGCAN.DLL" << "" << false << "ZLGCAN.DLL";
    QTest::newRow("a folder where the export writes a file")
        << "appearance.json/look.txt" << "appearance.json" << false << "appearance.json";
    QTest::newRow("a FIFO where the export writes a file") << "fifo:project.orvp.bak" << "" << false
                                                           << "project.orvp.bak";
    // The pictures the earlier export carried are its own, though this one carries none.
    QTest::newRow("pictures of an earlier export only") << "" << "" << true << "";
}

void TestAppExport::replacesNothingAnExportDidNotWrite()
{
    QFETCH(QString, added);
    QFETCH(QString, removed);
    QFETCH(bool, bare);
    QFETCH(QString, foreign);
    writeFileAt(m_programFolder + "/kerneldlls/usbcan.dll", "adapter driver");
    writeFileAt(m_programFolder + "/kerneldlls/dll_cfg.ini", "[usbcan]\n");
    const QString target = earlierExport();
    QVERIFY(QFileInfo(target + "/kerneldlls/usbcan.dll").isFile());
    QVERIFY(QFileInfo(target + "/assets/logo.png").isFile());
    if (!removed.isEmpty())
        QVERIFY(QFile::remove(target + "/" + removed));
    if (added.startsWith("fifo:"))
        QVERIFY(vtltest::makeNode("fifo", target + "/" + added.mid(5)));
    else if (added.endsWith(u'/'))
        QVERIFY(QDir().mkpath(target + "/" + added));
    else if (!added.isEmpty())
        writeFileAt(target + "/" + added, "the user's");
    Project project = loadedProject(bare ? QString() : QStringLiteral("art/icon.png"));
    if (bare)
        project.widgets.removeAt(0);
    const auto before = treeSnapshot(m_dir->path());

    FaultyFileSystem files; // records, fails nothing
    QString error;
    const QString result = exportStandaloneApplication(project, m_out, &error, true, darkLook(),
                                                       {m_programFolder, &files, nullptr});
    if (foreign.isEmpty()) {
        QCOMPARE(result, target);
        QVERIFY(!QFileInfo::exists(target + "/assets"));
        QCOMPARE(treeListing(m_out).filter(QRegularExpression("^[^/]+/?$")), QStringList{"Pump Station/"});
        return;
    }
    QVERIFY(result.isEmpty());
    QCOMPARE(error, QStringLiteral("%1 不是导出的应用（其中有 %2），不会覆盖")
                        .arg(QDir::toNativeSeparators(target), QDir::toNativeSeparators(foreign)));
    QCOMPARE(treeSnapshot(m_dir->path()), before);
    // Looked at where it stands: the target was never missing.
    QCOMPARE(files.calls.filter("renamePath " + target + " -> "), QStringList());
}

// Something else takes the target's place while the Replace looks at the old application
// (once the look has listed a folder, before the folders in that) or after the look, just
// before the old application is moved aside (from inside that move): the Replace judges the
// one look that it compares with what it moved aside, so what was swapped in is found out
// and goes back to the target as it was, and nothing is deleted.
class FolderSwappedIn : public ExportFileSystem
{
public:
    QString target;
    QString at;        // the folder whose listing the swap follows; empty: the move aside
    QString elsewhere; // where the old application goes
    QString swapped;   // the folder put in its place
    void reached(ExportStep step) const override
    {
        if (step == ExportStep::ProjectWritten)
            m_armed = true;
    }
    void listed(const QString &folder) const override
    {
        if (!at.isEmpty() && folder == at)
            swap();
    }
    bool renamePath(const QString &from, const QString &to) const override
    {
        if (at.isEmpty() && from == target && to.startsWith(target + QStringLiteral(".old")))
            swap();
        return ExportFileSystem::renamePath(from, to);
    }

private:
    void swap() const
    {
        if (!m_armed)
            return;
        m_armed = false;
        QDir().rename(target, elsewhere);
        QDir().rename(swapped, target);
    }
    mutable bool m_armed = false;
};

void TestAppExport::findsOutAFolderSwappedIn_data()
{
    QTest::addColumn<QString>("at"); // the listing of the target or a folder in it; "move": the move aside
    QTest::newRow("once the look has listed the top level") << "";
    QTest::newRow("once the look has listed a folder in it") << "/licenses";
    QTest::newRow("after the look, just before the move") << "move";
}

void TestAppExport::findsOutAFolderSwappedIn()
{
    QFETCH(QString, at);
    FolderSwappedIn files;
    files.target = earlierExport();
    files.at = at == "move" ? QString() : files.target + at;
    files.elsewhere = m_dir->filePath("moved away");
    // A folder that looks like an export at a glance, and holds the user's measurements.
    files.swapped = m_dir->filePath("measurements");
    for (const QString &name : {QStringLiteral("Pump Station"), QStringLiteral("project.orvp"),
                                QStringLiteral("data/2024-05-01.csv")})
        writeFileAt(files.swapped + "/" + name, "the user's " + name.toUtf8());
    const auto swapped = treeSnapshot(files.swapped);
    const auto old = treeSnapshot(files.target);

    QString error;
    QVERIFY(exportStandaloneApplication(loadedProject(), m_out, &error, true, darkLook(),
                                        {m_programFolder, &files, nullptr})
                .isEmpty());
    QCOMPARE(error, QStringLiteral("%1 不是导出的应用（其中有 data），不会覆盖").arg(QDir::toNativeSeparators(files.target)));
    QCOMPARE(treeSnapshot(files.target), swapped);
    QCOMPARE(treeSnapshot(files.elsewhere), old);
    QCOMPARE(treeListing(m_out).filter(QRegularExpression("^[^/]+/?$")), QStringList{"Pump Station/"});
}

// A disk that fills up during the export is named as full, whatever step it stopped; what
// was there before stays.
void TestAppExport::reportsAFullDisk_data()
{
    QTest::addColumn<int>("spareBlocks"); // of 4 KB, left free on the disk
    QTest::newRow("full before the export") << 0;
    QTest::newRow("full during the Runtime's files") << 8;
}

void TestAppExport::reportsAFullDisk()
{
    QFETCH(int, spareBlocks);
    vtltest::SmallFileSystem small;
    if (!small.isMounted())
        QSKIP("mounting a small file system needs root");
    // A library larger than the room left.
    writeFileAt(m_programFolder + "/lib/libvtl.so", QByteArray(256 * 1024, 'L'));
    const QString out = small.filePath("apps");
    QVERIFY(QDir().mkpath(out));
    QVERIFY(small.fill(spareBlocks));
    const QStringList before = vtltest::entriesIn(out);

    QString error;
    QVERIFY(exportStandaloneApplication(loadedProject(), out, &error, false, darkLook(),
                                        {m_programFolder, nullptr, nullptr})
                .isEmpty());
    QCOMPARE(error, noRoomMessage(out + "/Pump Station"));
    QCOMPARE(error, QStringLiteral("磁盘空间不足，无法写入 %1").arg(QDir::toNativeSeparators(out + "/Pump Station")));
    QCOMPARE(vtltest::entriesIn(out), before);
}

// A folder named with bytes that are not UTF-8 reaches the export as text with replacement
// characters: the export is refused, naming the text and the folder of other bytes that
// reads the same, and nothing appears under the text's name. With nothing on disk that reads
// the same, the text is a new name of its own bytes, and the export makes it.
void TestAppExport::refusesFoldersNamedWithOtherBytes_data()
{
    QTest::addColumn<QString>("which"); // "target" or "program"
    QTest::addColumn<bool>("folderThere");
    QTest::newRow("target, not there") << "target" << false;
    QTest::newRow("target, there") << "target" << true;
    QTest::newRow("Studio's folder") << "program" << true;
}

void TestAppExport::refusesFoldersNamedWithOtherBytes()
{
    QFETCH(QString, which);
    QFETCH(bool, folderThere);
    const QByteArray raw = QFile::encodeName(m_out) + "/target\xff\xfe";
    if (folderThere)
        QVERIFY(::mkdir(raw.constData(), 0755) == 0);
    // Qt cannot name it to remove it with the temporary folder.
    const auto removeRaw = qScopeGuard([raw] { std::filesystem::remove_all(std::filesystem::path(raw.toStdString())); });
    const QString named = QFile::decodeName(raw);
    QString folder = m_out;
    QString programFolder = m_programFolder;
    if (which == "target")
        folder = named;
    else
        programFolder = named;
    const Project project = loadedProject();
    const auto before = treeSnapshot(m_dir->path());

    QString error;
    const QString exported =
        exportStandaloneApplication(project, folder, &error, false, darkLook(), {programFolder, nullptr, nullptr});
    if (!folderThere) {
        QCOMPARE(exported, named + QStringLiteral("/Pump Station"));
        QVERIFY(QFileInfo(exported + QStringLiteral("/project.orvp")).isFile());
        QVERIFY(!std::filesystem::exists(std::filesystem::path(raw.toStdString())));
        QDir(named).removeRecursively();
        return;
    }
    QVERIFY(exported.isEmpty());
    QCOMPARE(error, QStringLiteral("路径 %1 无法按原样使用：同一文件夹中的另一个名称 %2 读起来与它相同（不是有效 UTF-8），"
                                   "无法确定指的是哪一个")
                        .arg(QDir::toNativeSeparators(named),
                             QDir::toNativeSeparators(m_out + QStringLiteral("/target\\xff\\xfe"))));
    QCOMPARE(treeSnapshot(m_dir->path()), before);
}

// A Replace ended dead between any two of its steps over an earlier application, into which
// the user put notes while it ran: the next Replace finds the application in its place with
// the notes, whatever the kill left (a working folder and its lock, the target moved aside),
// and refuses it, leaving nothing else beside it; without the notes it replaces it.
void TestAppExport::aKilledReplaceHidesNothingOfTheUsers_data()
{
    QTest::addColumn<ExportStep>("step");
    QTest::addColumn<bool>("targetMissing"); // what the kill leaves
    QTest::addColumn<bool>("oldStaysAside"); // the old application, looked at, left aside
    QTest::addColumn<bool>("plainFirst");    // an export without Replace tried first
    QTest::newRow("target locked") << ExportStep::TargetLocked << false << false << false;
    QTest::newRow("left folders swept") << ExportStep::Swept << false << false << false;
    QTest::newRow("working folder made") << ExportStep::WorkingFolderMade << false << false << false;
    QTest::newRow("Runtime copied") << ExportStep::RuntimeCopied << false << false << false;
    QTest::newRow("program written") << ExportStep::ProgramWritten << false << false << false;
    QTest::newRow("assets copied") << ExportStep::AssetsCopied << false << false << false;
    QTest::newRow("project written") << ExportStep::ProjectWritten << false << false << false;
    QTest::newRow("target checked") << ExportStep::TargetChecked << false << false << false;
    QTest::newRow("moved aside") << ExportStep::MovedAside << true << false << false;
    QTest::newRow("confirmed") << ExportStep::Confirmed << true << false << false;
    QTest::newRow("moved into place") << ExportStep::MovedIntoPlace << false << true << false;
    QTest::newRow("moved aside, tried first without Replace") << ExportStep::MovedAside << true << false << true;
    QTest::newRow("left folders swept, tried first without Replace") << ExportStep::Swept << false << false << true;
}

void TestAppExport::aKilledReplaceHidesNothingOfTheUsers()
{
    QFETCH(ExportStep, step);
    QFETCH(bool, targetMissing);
    QFETCH(bool, oldStaysAside);
    QFETCH(bool, plainFirst);
    const QString target = earlierExport();
    const QByteArray notes = "the operator's notes";
    QVERIFY(killedExportAt(step, notes));
    QCOMPARE(!QFileInfo::exists(target), targetMissing);

    const Project project = loadedProject();
    const ExportEnvironment env{m_programFolder, nullptr, nullptr};
    QStringList beside{"Pump Station/"};
    if (oldStaysAside)
        beside << "Pump Station.old/";
    beside.sort();
    QString error;
    // What was put back is said, with where it had been, before the refusal that follows.
    QString putBack = QStringLiteral("上一次中断的导出把 %1 留在了 %1.old，现已放回原处。 ");
    if (!targetMissing)
        putBack.clear();
    if (plainFirst) {
        // As the window's first try has it: the target was missing, so no Replace was asked.
        QVERIFY(exportStandaloneApplication(project, m_out, &error, false, darkLook(), env).isEmpty());
        QCOMPARE(error, QString(putBack + QStringLiteral("目标已存在: %1")).arg(QDir::toNativeSeparators(target)));
        QCOMPARE(readBytes(target + "/notes.txt"), notes);
        putBack.clear();
    }
    QVERIFY(exportStandaloneApplication(project, m_out, &error, true, darkLook(), env).isEmpty());
    const QString refusal = putBack + QStringLiteral("%1 不是导出的应用（其中有 notes.txt），不会覆盖");
    QCOMPARE(error, refusal.arg(QDir::toNativeSeparators(target)));
    QCOMPARE(readBytes(target + "/notes.txt"), notes);
    QCOMPARE(treeListing(m_out).filter(QRegularExpression("^[^/]+/?$")), beside);

    // The notes taken out, the application is replaced and nothing the kill left remains.
    QVERIFY(QFile::remove(target + "/notes.txt"));
    error.clear();
    QCOMPARE(exportStandaloneApplication(project, m_out, &error, true, darkLook(), env), target);
    QCOMPARE(error, QString());
    QCOMPARE(treeListing(m_out).filter(QRegularExpression("^[^/]+/?$")), beside);
}

// A target missing beside what an ended export recorded it moved aside, which cannot be
// put back: named, nothing is exported or moved, and the record stays, so the next export
// puts it back.
void TestAppExport::namesWhatWasSetAsideWhenItCannotBePutBack()
{
    const QString target = earlierExport();
    QVERIFY(killedExportAt(ExportStep::MovedAside));
    FaultyFileSystem files;
    files.op = "renamePath";
    files.ending = "/Pump Station.old";
    files.arm();
    const auto before = treeSnapshot(target + ".old");
    QString error;
    QVERIFY(exportStandaloneApplication(loadedProject(), m_out, &error, true, darkLook(),
                                        {m_programFolder, &files, nullptr})
                .isEmpty());
    QCOMPARE(error, QStringLiteral("%1 不在原处，上一次导出把它移到了 %1.old，无法放回。请把它改回原来的名称后再试")
                        .arg(QDir::toNativeSeparators(target)));
    // What the kill left aside stays as it was, and the lock with what it records (the killed
    // export's working folder went with its lock).
    QCOMPARE(treeSnapshot(target + ".old"), before);
    QVERIFY(!QFileInfo::exists(target));
    QCOMPARE(treeListing(m_out).filter(QRegularExpression("^[^/]+$")), QStringList{"Pump Station.lock"});

    QVERIFY(exportStandaloneApplication(loadedProject(), m_out, &error, false, darkLook(),
                                        {m_programFolder, nullptr, nullptr})
                .isEmpty());
    QCOMPARE(error, QStringLiteral("上一次中断的导出把 %1 留在了 %1.old，现已放回原处。 目标已存在: %1")
                        .arg(QDir::toNativeSeparators(target)));
    QCOMPARE(readBytes(target + "/appearance.json"), QByteArray("old application"));
}

// What a user keeps at the names an export sets a target aside to (an earlier export renamed
// to keep it, a file, a link) is the user's: with the target there or not, an export and a
// Replace neither move it nor are refused because of it; so is what is there beside a lock of
// an earlier form, which records nothing.
void TestAppExport::putsBackOnlyWhatAnInterruptedExportRecorded_data()
{
    QTest::addColumn<QStringList>("kept"); // beside the target: "<suffix>" a folder, "<suffix> file", "<suffix> link"
    QTest::addColumn<bool>("targetThere");
    QTest::addColumn<QByteArray>("lock"); // left at the target's lock; empty: none
    QTest::newRow("an earlier export kept as .old") << QStringList{".old"} << false << QByteArray();
    QTest::newRow("two kept, .old and .old.1") << QStringList{".old", ".old.1"} << false << QByteArray();
    QTest::newRow("kept as .old, the target there") << QStringList{".old"} << true << QByteArray();
    QTest::newRow("a file at .old") << QStringList{".old file"} << false << QByteArray();
    QTest::newRow("a link at .old") << QStringList{".old link"} << false << QByteArray();
    QTest::newRow("a link at .old.2 and a file at .old") << QStringList{".old file", ".old.2 link"} << false << QByteArray();
    QTest::newRow("beside the previous version's target lock")
        << QStringList{".old"} << false << QByteArray("Vantelo export lock\n4242\n");
}

void TestAppExport::putsBackOnlyWhatAnInterruptedExportRecorded()
{
    QFETCH(QStringList, kept);
    QFETCH(bool, targetThere);
    QFETCH(QByteArray, lock);
    const QString target = earlierExport("kept application");
    writeFileAt(m_dir->filePath("elsewhere/mine.txt"), "the user's");
    for (const QString &entry : kept) {
        const QString path = target + entry.section(' ', 0, 0);
        if (entry.endsWith(" file"))
            writeFileAt(path, "the user's file");
        else if (entry.endsWith(" link"))
            QVERIFY(QFile::link(m_dir->filePath("elsewhere"), path));
        else if (QFileInfo::exists(target) || !earlierExport("kept application").isEmpty())
            QVERIFY(QDir().rename(target, path));
    }
    if (!targetThere && QFileInfo::exists(target))
        QVERIFY(QDir(target).removeRecursively());
    if (targetThere && !QFileInfo::exists(target))
        earlierExport();
    if (!lock.isEmpty())
        writeFileAt(target + ".lock", lock);
    const auto keptOnly = [&] {
        auto snapshot = treeSnapshot(m_dir->path());
        for (auto it = snapshot.begin(); it != snapshot.end();) {
            const QString key = it.key();
            if (key.startsWith("out/Pump Station/") || key == "out/Pump Station" || key.startsWith("out/Pump Station ->"))
                it = snapshot.erase(it);
            else
                ++it;
        }
        return snapshot;
    };
    auto before = keptOnly();
    before.remove("out/Pump Station.lock");

    QString error;
    const ExportEnvironment env{m_programFolder, nullptr, nullptr};
    if (!targetThere) {
        QCOMPARE(exportStandaloneApplication(loadedProject(), m_out, &error, false, darkLook(), env), target);
        QCOMPARE(error, QString());
        QCOMPARE(keptOnly(), before);
    }
    error.clear();
    QCOMPARE(exportStandaloneApplication(loadedProject(), m_out, &error, true, darkLook(), env), target);
    QCOMPARE(error, QString());
    QCOMPARE(keptOnly(), before);
    QVERIFY(readBytes(target + "/appearance.json") != "kept application");
}

// A Replace ended between its two moves: the next Replace puts the old application back
// (only what was recorded set aside, beside what the user kept at such names), replaces it and
// says, on its success too, that it was put back.
void TestAppExport::saysWhatItPutBackOnSuccessToo_data()
{
    QTest::addColumn<ExportStep>("step");
    QTest::addColumn<QString>("kept");  // a folder of the user's at a set-aside name; empty: none
    QTest::addColumn<QString>("aside"); // where the ended Replace set the application aside
    QTest::newRow("moved aside") << ExportStep::MovedAside << "" << ".old";
    QTest::newRow("confirmed") << ExportStep::Confirmed << "" << ".old";
    QTest::newRow("moved aside beside a kept .old") << ExportStep::MovedAside << ".old" << ".old.1";
    QTest::newRow("moved aside beside a kept .old.1") << ExportStep::MovedAside << ".old.1" << ".old";
}

void TestAppExport::saysWhatItPutBackOnSuccessToo()
{
    QFETCH(ExportStep, step);
    QFETCH(QString, kept);
    QFETCH(QString, aside);
    const QString target = earlierExport();
    if (!kept.isEmpty())
        writeFileAt(target + kept + "/notes.txt", "kept by the user");
    QVERIFY(killedExportAt(step));
    QVERIFY(!QFileInfo::exists(target));
    QVERIFY(QFileInfo(target + aside).isDir());

    QString error;
    QCOMPARE(exportStandaloneApplication(loadedProject(), m_out, &error, true, darkLook(),
                                         {m_programFolder, nullptr, nullptr}),
             target);
    QCOMPARE(error, QStringLiteral("上一次中断的导出把 %1 留在了 %2，现已放回原处。")
                        .arg(QDir::toNativeSeparators(target), QDir::toNativeSeparators(target + aside)));
    QVERIFY(readBytes(target + "/appearance.json") != "old application");
    QStringList beside{"Pump Station/"};
    if (!kept.isEmpty()) {
        QCOMPARE(readBytes(target + kept + "/notes.txt"), QByteArray("kept by the user"));
        beside << "Pump Station" + kept + "/";
    }
    beside.sort();
    QCOMPARE(treeListing(m_out).filter(QRegularExpression("^[^/]+/?$")), beside);
}

// Ends a Replace while it removes the old application it set aside, half of it gone.
class KilledWhileRemoving : public ExportFileSystem
{
public:
    bool removeTree(const QString &path) const override
    {
        if (!path.endsWith(QStringLiteral(".old")))
            return ExportFileSystem::removeTree(path);
        QDir(path + QStringLiteral("/licenses")).removeRecursively();
        QFile::remove(path + QStringLiteral("/project.orvp"));
        _exit(0);
    }
};

// A Replace ended while it removed the old application leaves what is left of it where it
// is: with the target gone meanwhile, the next export does not take that for the application,
// says what it is, and makes a new one.
void TestAppExport::neverPutsBackWhatItHadBegunToRemove()
{
    const QString target = earlierExport();
    KilledWhileRemoving files;
    QVERIFY(replaceEndedBy(files));
    QVERIFY(QFileInfo(target + "/project.orvp").isFile());
    QVERIFY(QFileInfo(target + ".old").isDir());
    const auto left = treeSnapshot(target + ".old");
    QVERIFY(QDir(target).removeRecursively());

    QString error;
    QCOMPARE(exportStandaloneApplication(loadedProject(), m_out, &error, false, darkLook(),
                                         {m_programFolder, nullptr, nullptr}),
             target);
    QCOMPARE(error, QStringLiteral("上一次中断的导出正在删除移到 %1.old 的旧 %1，剩下的部分留在那里，没有放回。")
                        .arg(QDir::toNativeSeparators(target)));
    QCOMPARE(treeSnapshot(target + ".old"), left);
    QVERIFY(readBytes(target + "/appearance.json") != "old application");
    QCOMPARE(treeListing(m_out).filter(QRegularExpression("^[^/]+/?$")),
             (QStringList{"Pump Station.old/", "Pump Station/"}));
}

// Stops the export at the step until the test lets it go on.
class PausedAtStep : public ExportFileSystem
{
public:
    ExportStep step = ExportStep::TargetLocked;
    mutable QSemaphore reachedIt;
    mutable QSemaphore goOn;

    void reached(ExportStep at) const override
    {
        if (at != step)
            return;
        reachedIt.release();
        goOn.acquire();
    }
};

// A Replace of the project on a thread of its own, held at the step until let go (at the
// latest as this ends).
class PausedExport
{
public:
    PausedExport(const Project &project, const QString &folder, const QString &programFolder, ExportStep step)
    {
        m_paused.step = step;
        m_thread = QThread::create([this, project, folder, programFolder] {
            m_result = exportStandaloneApplication(project, folder, &m_error, true, darkLook(),
                                                   {programFolder, &m_paused, nullptr});
        });
        m_thread->start();
    }
    ~PausedExport()
    {
        goOn();
        delete m_thread;
    }
    PausedExport(const PausedExport &) = delete;
    PausedExport &operator=(const PausedExport &) = delete;

    bool reachedTheStep() { return m_paused.reachedIt.tryAcquire(1, 60000); }
    // Lets it go on to its end: its result, with its message in *error.
    QString goOn(QString *error = nullptr)
    {
        if (!m_ended) {
            m_paused.goOn.release();
            m_thread->wait();
            m_ended = true;
        }
        if (error)
            *error = m_error;
        return m_result;
    }

private:
    PausedAtStep m_paused;
    QThread *m_thread = nullptr;
    QString m_result;
    QString m_error;
    bool m_ended = false;
};

// A second export of the same target while the first is paused at a step (between its two
// moves among them) is refused and changes nothing; the first then finishes as if alone.
void TestAppExport::oneExportAtATimeWorksOnATarget_data()
{
    QTest::addColumn<ExportStep>("step");
    QTest::addColumn<bool>("overwrite"); // the second export's
    QTest::addColumn<bool>("existing");  // the second is refused as the target is there
    QTest::newRow("working, replace") << ExportStep::WorkingFolderMade << true << false;
    QTest::newRow("working, no replace") << ExportStep::WorkingFolderMade << false << true;
    QTest::newRow("looked at, replace") << ExportStep::TargetChecked << true << false;
    QTest::newRow("between the moves, replace") << ExportStep::MovedAside << true << false;
    QTest::newRow("between the moves, no replace") << ExportStep::MovedAside << false << false;
    QTest::newRow("confirmed, replace") << ExportStep::Confirmed << true << false;
}

void TestAppExport::oneExportAtATimeWorksOnATarget()
{
    QFETCH(ExportStep, step);
    QFETCH(bool, overwrite);
    QFETCH(bool, existing);
    const QString target = earlierExport();
    const Project project = loadedProject();
    PausedExport first(project, m_out, m_programFolder, step);
    QVERIFY(first.reachedTheStep());

    QString error;
    QVERIFY(exportStandaloneApplication(project, m_out, &error, overwrite, darkLook(),
                                        {m_programFolder, nullptr, nullptr})
                .isEmpty());
    QCOMPARE(error, existing ? QStringLiteral("目标已存在: %1").arg(QDir::toNativeSeparators(target))
                             : QStringLiteral("另一个导出正在写入 %1，请等它完成后再试").arg(QDir::toNativeSeparators(target)));

    QString firstError;
    QVERIFY2(first.goOn(&firstError) == target, qPrintable(firstError));
    QVERIFY(readBytes(target + "/appearance.json") != "old application");
    QCOMPARE(treeListing(m_out).filter(QRegularExpression("^[^/]+/?$")), QStringList{"Pump Station/"});
}

// Something at the name of the target's lock that no export wrote is named and left as it
// is; the lock an ended export left is taken over. A FIFO there is never opened.
void TestAppExport::refusesWhatIsAtTheTargetLock_data()
{
    QTest::addColumn<QString>("kind"); // or "text:" and a lock text's recipe (lockTextOf)
    QTest::addColumn<bool>("refused");
    QTest::newRow("a FIFO") << "fifo" << true;
    QTest::newRow("a folder") << "folder" << true;
    QTest::newRow("a link") << "link" << true;
    QTest::newRow("a file of the user's") << "file" << true;
    QTest::newRow("an ended export's lock") << "left" << false;
    QTest::newRow("the target's lock an ended export wrote") << "text:target" << false;
    QTest::newRow("the previous version's lock") << "text:previous" << false;
    // Look-alikes and other kinds' locks are the user's, or no target's.
    QTest::newRow("digits and three line feeds") << "text:digits" << true;
    QTest::newRow("the previous version's text with a line more") << "text:previous, a line more" << true;
    QTest::newRow("a working folder's lock") << "text:working" << true;
    QTest::newRow("QLockFile's, which no version wrote for a target") << "text:qlockfile" << true;
    QTest::newRow("another application's target lock") << "text:target of Pump Station.partial" << true;
}

void TestAppExport::refusesWhatIsAtTheTargetLock()
{
    QFETCH(QString, kind);
    QFETCH(bool, refused);
    const QString lock = m_out + "/Pump Station.lock";
    if (kind == "fifo")
        QVERIFY(vtltest::makeNode("fifo", lock));
    if (kind == "folder")
        writeFileAt(lock + "/mine.txt", "the user's");
    if (kind == "link")
        QVERIFY(QFile::link(m_dir->filePath("gone"), lock));
    if (kind == "file")
        writeFileAt(lock, "the user's");
    if (kind.startsWith("text:")) {
        const QByteArray text = lockTextOf(kind.mid(5));
        QVERIFY(!text.isEmpty());
        writeFileAt(lock, text);
    }
    if (kind == "left") {
        QVERIFY(killedExportAt(ExportStep::Swept));
        QVERIFY(QFileInfo(lock).isFile());
    }
    const auto before = treeSnapshot(m_out);
    const Project project = loadedProject(QString()); // nothing to render in a forked child
    const vtltest::ChildResult child = exportInChild(project);
    QVERIFY(!child.timedOut);
    if (!refused) {
        QVERIFY2(child.ok, qPrintable(child.message));
        QCOMPARE(treeListing(m_out).filter(QRegularExpression("^[^/]+/?$")), QStringList{"Pump Station/"});
        return;
    }
    QVERIFY(!child.ok);
    QCOMPARE(child.message, QStringLiteral("导出锁的位置上有不是导出写下的条目: %1。移走或删除它后再试")
                                .arg(QDir::toNativeSeparators(lock)));
    QCOMPARE(treeSnapshot(m_out), before);
}

// The sweep at the start of an export removes what an ended export left, its lock proving
// it (a folder with its lock, a lock alone), and leaves and names anything else at such a
// name: a user's folder without a lock (the fixed name of earlier versions too), a lock that
// is a FIFO (never opened, so nothing hangs), a folder, a link or a file of the user's.
void TestAppExport::sweepsOnlyWhatAnExportProvablyLeft_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QStringList>("named"); // relative to the output folder; empty: all removed
    QTest::newRow("a user's folder") << "folder" << QStringList{"Pump Station.abcdef.partial"};
    QTest::newRow("a user's folder at the fixed name") << "fixed" << QStringList{"Pump Station.partial"};
    QTest::newRow("a FIFO as the lock of a folder")
        << "folder fifo" << QStringList{"Pump Station.abcdef.partial", "Pump Station.abcdef.partial.lock"};
    QTest::newRow("a FIFO as a lock alone") << "fifo" << QStringList{"Pump Station.abcdef.partial.lock"};
    QTest::newRow("a folder as the lock")
        << "folder lockfolder" << QStringList{"Pump Station.abcdef.partial", "Pump Station.abcdef.partial.lock"};
    QTest::newRow("a link as the lock")
        << "folder link" << QStringList{"Pump Station.abcdef.partial", "Pump Station.abcdef.partial.lock"};
    QTest::newRow("a user's file as the lock")
        << "folder file" << QStringList{"Pump Station.abcdef.partial", "Pump Station.abcdef.partial.lock"};
    QTest::newRow("a killed export's folder and lock") << "killed" << QStringList{};
    QTest::newRow("an earlier version's lock alone") << "earlier lock" << QStringList{};
    // A folder beside a lock of that text: an export's working folder only where the text
    // is a working folder's lock of that name, whole, in this version's form or an earlier's.
    const QStringList both{"Pump Station.abcdef.partial", "Pump Station.abcdef.partial.lock"};
    QTest::newRow("the previous version's lock") << "folder text:previous" << QStringList{};
    QTest::newRow("QLockFile's, as versions before wrote it") << "folder text:qlockfile" << QStringList{};
    QTest::newRow("digits and three line feeds") << "folder text:digits" << both;
    QTest::newRow("QLockFile's text of another program") << "folder text:qlockfile, another program" << both;
    QTest::newRow("QLockFile's text of another computer") << "folder text:qlockfile, another computer" << both;
    QTest::newRow("QLockFile's text with a line more") << "folder text:qlockfile, a line more" << both;
    QTest::newRow("another working folder's lock") << "folder text:working" << both;
    QTest::newRow("a target's lock") << "folder text:target" << both;
    // An application named as the first versions named their one working folder: its own
    // target lock beside it (a killed Replace of it left) is no working folder's lock.
    QTest::newRow("the application Pump Station.partial")
        << "fixed text:target of Pump Station.partial" << QStringList{"Pump Station.partial"};
}

void TestAppExport::sweepsOnlyWhatAnExportProvablyLeft()
{
    QFETCH(QString, setup);
    QFETCH(QStringList, named);
    const bool fixed = setup.startsWith("fixed");
    const QString working = m_out + (fixed ? "/Pump Station.partial" : "/Pump Station.abcdef.partial");
    const QString lock = working + ".lock";
    // Made first: a killed export makes the texts of its locks in the output folder.
    const QByteArray text = setup.contains(" text:") ? lockTextOf(setup.section(" text:", 1)) : QByteArray();
    writeFileAt(m_dir->filePath("elsewhere/mine.txt"), "the user's");
    if (setup.startsWith("folder") || fixed)
        writeFileAt(working + "/notes.txt", "the operator's notes");
    if (setup.endsWith("fifo"))
        QVERIFY(vtltest::makeNode("fifo", lock));
    if (setup.endsWith("lockfolder"))
        writeFileAt(lock + "/mine.txt", "the user's");
    if (setup.endsWith("link"))
        QVERIFY(QFile::link(m_dir->filePath("elsewhere/mine.txt"), lock));
    if (setup.endsWith("file"))
        writeFileAt(lock, "the user's");
    if (setup.contains(" text:")) {
        QVERIFY(!text.isEmpty());
        writeFileAt(lock, text);
    }
    if (setup == "killed")
        QVERIFY(killedExportAt(ExportStep::ProgramWritten));
    if (setup == "earlier lock")
        QVERIFY(vtltest::leaveLockOfEndedProcess(lock));
    QVERIFY(treeListing(m_out).size() > 0);
    const Project project = loadedProject(QString()); // nothing to render in a forked child
    const auto before = treeSnapshot(m_dir->path());
    const vtltest::ChildResult child = exportInChild(project);
    QVERIFY(!child.timedOut);
    QVERIFY2(child.ok, qPrintable(child.message));
    QStringList beside = named;
    beside << "Pump Station";
    // The lock at the fixed name is no working folder's: never looked at.
    const QStringList kept = fixed && QFileInfo::exists(lock) ? QStringList{QFileInfo(lock).fileName()} : QStringList();
    beside << kept;
    beside.sort();
    QStringList top;
    for (const QString &entry : treeListing(m_out).filter(QRegularExpression("^[^/]+( -> .*)?/?$")))
        top << entry.section(" -> ", 0, 0).chopped(entry.endsWith('/') ? 1 : 0);
    top.sort();
    QCOMPARE(top, beside);
    // What was left is exactly as it was, and what a link there named too.
    const auto after = treeSnapshot(m_dir->path());
    for (auto it = before.constBegin(); it != before.constEnd(); ++it) {
        const QString name = it.key().section(" -> ", 0, 0).section('/', 1, 1);
        if (it.key().startsWith("elsewhere/") || (it.key().startsWith("out/") && (named + kept).contains(name))) {
            QVERIFY2(after.contains(it.key()), qPrintable(it.key()));
            QCOMPARE(after.value(it.key()), it.value());
        }
    }
    QStringList lines;
    for (const QString &name : std::as_const(named))
        lines << QStringLiteral("%1 不是导出留下的，没有删除").arg(QDir::toNativeSeparators(m_out + "/" + name));
    QCOMPARE(child.message, lines.join('\n'));
}

// A file system that refuses flock (an NFS mount whose lock service does not run, one
// without such locks): an export holds its locks by its process having them open instead.
// It exports and leaves no lock behind; a second export is kept off while one works; the
// locks a killed export left are taken over with its working folder; an export on another
// computer is named; and with flock back, exports go on as before.
void TestAppExport::exportsWhereTheFileSystemRefusesFlock_data()
{
    QTest::addColumn<int>("refusal");
    QTest::newRow("no lock service (ENOLCK)") << ENOLCK;
    QTest::newRow("no such locks (EOPNOTSUPP)") << EOPNOTSUPP;
    QTest::newRow("not for this file (EINVAL)") << EINVAL;
}

void TestAppExport::exportsWhereTheFileSystemRefusesFlock()
{
    QFETCH(int, refusal);
    g_lockRefusal = refusal;
    overrideFileLockCall(refusingFlock);
    const auto restore = qScopeGuard([] { overrideFileLockCall(nullptr); });
    const Project project = loadedProject(QString()); // nothing to render in a forked child
    const ExportEnvironment env{m_programFolder, nullptr, nullptr};
    const QString target = m_out + "/Pump Station";
    const QStringList alone{"Pump Station/"};
    const auto beside = [&] { return treeListing(m_out).filter(QRegularExpression("^[^/]+/?$")); };
    QString error;
    QVERIFY2(exportStandaloneApplication(project, m_out, &error, false, darkLook(), env) == target, qPrintable(error));
    QCOMPARE(beside(), alone);

    // Killed with a working folder made: its locks are an ended process's.
    QVERIFY(killedExportAt(ExportStep::ProgramWritten));
    QVERIFY(QFileInfo(target + ".lock").isFile());
    QCOMPARE(beside().size(), 4);
    QVERIFY2(exportStandaloneApplication(project, m_out, &error, true, darkLook(), env) == target, qPrintable(error));
    QCOMPARE(error, QString());
    QCOMPARE(beside(), alone);

    PausedExport first(project, m_out, m_programFolder, ExportStep::WorkingFolderMade);
    QVERIFY(first.reachedTheStep());
    QString second;
    QVERIFY(exportStandaloneApplication(project, m_out, &second, true, darkLook(), env).isEmpty());
    QCOMPARE(second, QStringLiteral("另一个导出正在写入 %1，请等它完成后再试").arg(QDir::toNativeSeparators(target)));
    const vtltest::ChildResult elsewhere = vtltest::runInChildWithin(30000, [] {}, [&](QString *message) {
        return !exportStandaloneApplication(project, m_out, message, true, darkLook(), env).isEmpty();
    });
    QVERIFY(!elsewhere.ok);
    QCOMPARE(elsewhere.message, second);
    QVERIFY2(first.goOn(&error) == target, qPrintable(error));
    QCOMPARE(beside(), alone);

    // The same lock as an export on another computer holds it: that computer is named.
    QVERIFY(killedExportAt(ExportStep::TargetLocked));
    QByteArray text = readBytes(target + ".lock");
    const QByteArray machine = "\nmachine: " + QSysInfo::machineUniqueId().toPercentEncoding() + '\n';
    const QByteArray host = "\nhost: " + QSysInfo::machineHostName().toUtf8().toPercentEncoding() + '\n';
    QVERIFY(text.contains(machine) && text.contains(host));
    text.replace(machine, "\nmachine: 0123456789abcdef0123456789abcdef\n");
    text.replace(host, "\nhost: panel-pc-7\n");
    QVERIFY(vtltest::writeBytes(target + ".lock", text));
    QVERIFY(exportStandaloneApplication(project, m_out, &error, true, darkLook(), env).isEmpty());
    QCOMPARE(error, QStringLiteral("另一台计算机（panel-pc-7）上的导出正在写入 %1。如果那台计算机上没有在导出，请删除 %2 后再试")
                        .arg(QDir::toNativeSeparators(target), QDir::toNativeSeparators(target + ".lock")));
    QCOMPARE(readBytes(target + ".lock"), text);
    QVERIFY(QFile::remove(target + ".lock"));

    // With flock back, the lock this export made in its place is no one's.
    overrideFileLockCall(nullptr);
    QVERIFY2(exportStandaloneApplication(project, m_out, &error, true, darkLook(), env) == target, qPrintable(error));
    QCOMPARE(beside(), alone);
}

QTEST_MAIN(TestAppExport)
#include "tst_appexport.moc"
