/*
 * Checks how a vtl Project moves between memory, JSON and disk: defaults, the file form of widget
 * commands, path resolution, and refusal of bad input. The helpers build widget trees and inspect
 * saved text and folder contents, while the slots compare results with literal expected values and
 * messages. Tests that touch files work in their own temporary folder, so no state passes from one
 * slot to another. Saves and loads that need a process limit, a time limit or lower privileges run
 * in a child, which hands back a success flag and one message for the parent to check.
 */
#include "core/project/project.h"

#include "core/common/filesizesignal.h"
#include "core/common/regularfile.h"

#include "projecttesthelpers.h"
#include "common/forkedchild.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

#include <cerrno>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vtl;
using namespace vtl::testing;

namespace {

// A button in its in-memory form, with the command keys lying flat in "properties". The write
// point is what makes the file form wrap them, so the tests below use this widget as their
// starting point and as the expected result of unwrapping.
QJsonObject modbusWritePointButton()
{
    return QJsonObject{
        {"id", "btn1"},
        {"type", "PushButton"},
        {"properties", QJsonObject{{"text", "写入"}, {"commandMode", "Modbus"}, {"commandTargetId", "tcp1"},
                                   {"commandEndpoint", "10.0.0.2:502"}, {"mbWritePoint", "Setpoint"}}},
    };
}

// Root keys of a saved file in the order they appear in its text.
QStringList rootKeyOrder(const QByteArray &text)
{
    // Exactly four spaces must stand between the line start and the quote, which is the depth of a
    // root key in Qt's indented output. A nested key has eight or more spaces and does not match.
    // Without the multiline option, ^ would match only at the start of the whole text.
    static const QRegularExpression key(QStringLiteral("^    \"([^\"]+)\":"), QRegularExpression::MultilineOption);
    QStringList keys;
    for (auto it = key.globalMatch(QString::fromUtf8(text)); it.hasNext();)
        keys.append(it.next().captured(1));
    return keys;
}

// With levels = 2 this gives w0 holding w1 holding w2: two "children" arrays but three widgets.
// The innermost widget has no "children" key at all.
QJsonObject nestedWidgets(int levels)
{
    // levels "children" arrays below the top array.
    QJsonObject widget{{"id", QStringLiteral("w%1").arg(levels)}, {"type", "GroupBox"}};
    // Built from the inside out, because a QJsonObject holds its children by value and a parent
    // can only be made once its child is complete.
    for (int i = levels - 1; i >= 0; --i)
        widget = QJsonObject{{"id", QStringLiteral("w%1").arg(i)}, {"type", "GroupBox"}, {"children", QJsonArray{widget}}};
    return QJsonObject{{"version", "1.0"}, {"widgets", QJsonArray{widget}}};
}

// Hidden entries are included so that a temporary file with a leading dot, left behind by a save,
// would also show up in the comparison.
QStringList entriesOf(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

// Qt Test runs each private slot as a test, and a slot named with the suffix _data supplies the
// rows for its namesake. A failing QVERIFY or QCOMPARE returns from the slot at once, so cleanup
// that must happen has to come before the checks.
class TestProject : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void newProjectSavesOnlyTheAlwaysKeys()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("new.orvp");
        QString error;
        QVERIFY2(Project().save(path, &error), qPrintable(error));
        const QByteArray text = readBytes(path);
        // QJsonObject keeps its keys sorted, so the expected list is alphabetical. An exact list
        // also proves that empty optional parts such as the icon or logic leave no key behind.
        QCOMPARE(rootKeyOrder(text), (QStringList{"appName", "canvas", "serial", "version", "widgets"}));
        const QJsonObject root = QJsonDocument::fromJson(text).object();
        QCOMPARE(root.value("version").toString(), QStringLiteral("1.0"));
        QCOMPARE(root.value("appName").toString(), QStringLiteral("上位机"));
        QCOMPARE(root.value("canvas").toObject(), (QJsonObject{{"width", 1200}, {"height", 800}, {"gridSize", 10}}));
        QCOMPARE(root.value("serial").toObject(), Project::defaultSerial());
        // A line break and four spaces before the key show that the file is written indented, not
        // compact. rootKeyOrder depends on the same layout.
        QVERIFY(text.contains("\n    \"appName\""));
    }

    void optionalKeysAppearWhenNotEmpty()
    {
        Project p;
        p.icon = QStringLiteral("icon.png");
        // An entry whose own value is empty still counts: the outer object has one key, so
        // "bitProfiles" must be written.
        p.bitProfiles = QJsonObject{{"Status", QJsonObject()}};
        p.enumTables = QJsonObject{{"Pumps", "1=开"}};
        p.frameTemplates = QJsonObject{{"t1", QJsonObject{{"name", "T"}, {"parser", "line"}, {"parserConfig", QJsonObject()}}}};
        p.logic = QJsonObject{{"points", QJsonArray()}};
        QTemporaryDir dir;
        QString error;
        QVERIFY2(p.save(dir.filePath("p.orvp"), &error), qPrintable(error));
        QCOMPARE(rootKeyOrder(readBytes(dir.filePath("p.orvp"))),
                 (QStringList{"appName", "bitProfiles", "canvas", "enumTables", "frameTemplates", "icon", "logic",
                              "serial", "version", "widgets"}));
    }

    // The lenient conversion replaces a value of the wrong type with its default instead of
    // failing: the number 5 as a name gives the default name, and a grid of 12.5 gives 10. A whole
    // number written as 1200.0 is accepted as an integer.
    void readsRootWithDefaults()
    {
        const Project p = Project::fromJson(QJsonObject{
            {"appName", 5},
            {"canvas", QJsonObject{{"width", 1200.0}, {"height", 640}, {"gridSize", 12.5}}},
            {"serial", QJsonObject{{"baudRate", 9600}}},
            {"unknownKey", "gone"},
        });
        QCOMPARE(p.appName, QStringLiteral("上位机"));
        QCOMPARE(p.canvasWidth, 1200);
        QCOMPARE(p.canvasHeight, 640);
        QCOMPARE(p.gridSize, 10);
        // Serial settings are merged key by key: the one given key overrides its default and the
        // remaining defaults are filled in.
        QJsonObject serial = Project::defaultSerial();
        serial.insert("baudRate", 9600);
        QCOMPARE(p.serial, serial);
        const QJsonObject saved = p.toJson();
        QVERIFY(!saved.contains("unknownKey"));
        QCOMPARE(saved.value("serial").toObject(), serial);
        // An empty string is a valid name and stays empty; the default stands in for a value of
        // the wrong type, not for an empty one.
        QCOMPARE(Project::fromJson(QJsonObject{{"appName", ""}}).appName, QString());
    }

    // The same kind of bad value has two outcomes. The checked load refuses it and names the key,
    // while fromJson falls back to the default: 1300.5 becomes 1200, not a rounded 1300.
    void refusesFractionalCanvasOnLoad()
    {
        Project p;
        QString error;
        QVERIFY(!Project::loadFromJson(QJsonObject{{"canvas", QJsonObject{{"width", 1200.5}}}}, p, &error, false));
        QCOMPARE(error, QStringLiteral("无效画布参数: %1").arg("width"));
        QCOMPARE(Project::fromJson(QJsonObject{{"canvas", QJsonObject{{"width", 1300.5}}}}).canvasWidth, 1200);
    }

    // In the file form the mode, target and endpoint move into "sendConfiguration" and a marker
    // takes the place of the mode. The write point stays outside, next to the marker, and
    // converting with false must give back exactly the original widget.
    void wrapsWritePointCommandInFileForm()
    {
        const QJsonObject button = modbusWritePointButton();
        const QJsonArray file = normalizeWidgetTree(QJsonArray{button}, true);
        const QJsonObject props = file.at(0).toObject().value("properties").toObject();
        QCOMPARE(props.value("commandMode").toString(), QStringLiteral("requiresSendConfiguration"));
        QCOMPARE(props.value("sendConfiguration").toObject(),
                 (QJsonObject{{"commandMode", "Modbus"}, {"commandTargetId", "tcp1"}, {"commandEndpoint", "10.0.0.2:502"}}));
        QVERIFY(!props.contains("commandTargetId"));
        QCOMPARE(props.value("mbWritePoint").toString(), QStringLiteral("Setpoint"));
        QCOMPARE(normalizeWidgetTree(file, false), QJsonArray{button});

        // Through a whole save and load.
        Project project;
        // The button sits inside a group box here, so the conversion has to reach nested children
        // as well as the top array.
        project.widgets = QJsonArray{QJsonObject{{"id", "box"}, {"type", "GroupBox"}, {"children", QJsonArray{button}}}};
        QTemporaryDir dir;
        QString error;
        QVERIFY2(project.save(dir.filePath("p.orvp"), &error), qPrintable(error));
        Project loaded;
        QVERIFY2(loadProjectFile(dir.filePath("p.orvp"), loaded, &error), qPrintable(error));
        QCOMPARE(loaded.widgets, project.widgets);
    }

    // These widgets must come through the file conversion unchanged. A change to the wrapping
    // condition that catches too much shows up here, as one that catches too little shows up in
    // the wrapping tests.
    void keepsParameterEditorsAndPlainCommandsUnwrapped_data()
    {
        QTest::addColumn<QJsonObject>("widget");
        // This begins as the very button that gets wrapped elsewhere, write point included. The
        // different type and the parameter name are what keep it flat.
        QJsonObject lineEdit = modbusWritePointButton();
        lineEdit.insert("type", "LineEdit");
        QJsonObject props = lineEdit.value("properties").toObject();
        props.insert("parameterName", "Speed");
        // value() returned a copy, so the changed properties have to be inserted again to reach
        // the widget.
        lineEdit.insert("properties", props);
        QTest::newRow("line edit with parameter") << lineEdit;
        QTest::newRow("text command")
            << QJsonObject{{"type", "PushButton"}, {"properties", QJsonObject{{"commandMode", "文本"}, {"command", "GO"}}}};
        QTest::newRow("modbus without write point")
            << QJsonObject{{"type", "PushButton"}, {"properties", QJsonObject{{"commandMode", "Modbus"}, {"mbFunc", "06 写单寄存器"}}}};
    }
    void keepsParameterEditorsAndPlainCommandsUnwrapped()
    {
        QFETCH(QJsonObject, widget);
        QCOMPARE(normalizeWidgetTree(QJsonArray{widget}, true), QJsonArray{widget});
    }

    // Besides a write point, three more things call for wrapping: a register bit number, a
    // register bit area and a sequence of frames. The first row differs from the unwrapped "06"
    // row above only by its mbBit of 3.
    void wrapsRegisterBitAndFrameSequence_data()
    {
        QTest::addColumn<QJsonObject>("widget");
        QTest::addColumn<bool>("switchTexts");
        QTest::newRow("register bit")
            << QJsonObject{{"type", "PushButton"},
                           {"properties", QJsonObject{{"commandMode", "Modbus"}, {"mbFunc", "06 写单寄存器"}, {"mbBit", 3}}}}
            << false;
        // A switch carries separate on and off texts, and the file form replaces both with the
        // marker too. The flag tells the test to look for that.
        QTest::newRow("switch on register bit area")
            << QJsonObject{{"type", "ToggleSwitch"},
                           {"properties", QJsonObject{{"commandMode", "Modbus"}, {"mbArea", "保持寄存器位"},
                                                      {"onCommand", "1"}, {"offCommand", "0"}}}}
            << true;
        QTest::newRow("frame sequence")
            << QJsonObject{{"type", "PushButton"},
                           {"properties", QJsonObject{{"commandMode", "HEX"},
                                                      {"sendFrameSequence", QJsonArray{QJsonObject{{"sendFrameTemplateId", "t1"}}}}}}}
            << false;
    }
    void wrapsRegisterBitAndFrameSequence()
    {
        QFETCH(QJsonObject, widget);
        QFETCH(bool, switchTexts);
        const QJsonObject props = normalizeWidgetTree(QJsonArray{widget}, true).at(0).toObject().value("properties").toObject();
        QCOMPARE(props.value("commandMode").toString(), QStringLiteral("requiresSendConfiguration"));
        QVERIFY(props.value("sendConfiguration").isObject());
        if (switchTexts) {
            QCOMPARE(props.value("onCommand").toString(), QStringLiteral("requiresSendConfiguration"));
            QCOMPARE(props.value("offCommand").toString(), QStringLiteral("requiresSendConfiguration"));
        }
        // The round trip is what proves that nothing is lost: for the switch, the texts "1" and
        // "0" must return from behind their markers.
        QCOMPARE(normalizeWidgetTree(normalizeWidgetTree(QJsonArray{widget}, true), false), QJsonArray{widget});
    }

    // Unwrapping takes the command keys from "sendConfiguration" alone, so the outer target
    // "stale" is dropped rather than mixed in. With no mode stored inside there is nothing to
    // restore, and the marker remains as the mode.
    void unwrapsSendConfigurationWithoutMode()
    {
        const QJsonObject wrapped{
            {"type", "PushButton"},
            {"properties", QJsonObject{{"commandMode", "requiresSendConfiguration"}, {"commandTargetId", "stale"},
                                       {"sendConfiguration", QJsonObject{{"commandEndpoint", "ep"}}}}}};
        const QJsonObject props = normalizeWidgetTree(QJsonArray{wrapped}, false).at(0).toObject().value("properties").toObject();
        QCOMPARE(props, (QJsonObject{{"commandMode", "requiresSendConfiguration"}, {"commandEndpoint", "ep"}}));
    }

    // Group names are trimmed both in the group list and on the points, so the two still match
    // afterwards. A name of nothing but spaces removes the key, and entries of an unexpected type,
    // such as 3 or "odd", pass through untouched.
    void tidiesPointGroups()
    {
        const QJsonObject logic{
            {"dataPointGroups", QJsonArray{" 泵 ", 3}},
            {"points", QJsonArray{QJsonObject{{"name", "a"}, {"group", " 泵 "}}, QJsonObject{{"name", "b"}, {"group", "  "}},
                                  QJsonObject{{"name", "c"}, {"group", "阀"}}, "odd"}},
        };
        const QJsonObject tidy = normalizeLogic(logic);
        QCOMPARE(tidy.value("dataPointGroups").toArray(), (QJsonArray{"泵", 3}));
        const QJsonArray points = tidy.value("points").toArray();
        QCOMPARE(points.at(0).toObject().value("group").toString(), QStringLiteral("泵"));
        QVERIFY(!points.at(1).toObject().contains("group"));
        QCOMPARE(points.at(2).toObject().value("group").toString(), QStringLiteral("阀"));
        QCOMPARE(points.at(3).toString(), QStringLiteral("odd"));
        // Tidying adds no keys of its own: an empty logic object stays empty.
        QCOMPARE(normalizeLogic(QJsonObject()), QJsonObject());
    }

    void resolvesRelativePathsAgainstProjectFolder()
    {
        // A project without a file resolves relative paths against the current directory.
        Project unsaved;
        unsaved.icon = QStringLiteral("assets/app.ico");
        QCOMPARE(unsaved.baseDirectory(), QDir::currentPath());
        QCOMPARE(unsaved.iconPath(), QDir::cleanPath(QDir::currentPath() + "/assets/app.ico"));
        Project absolute;
        absolute.icon = QStringLiteral("/opt/app.ico");
        QCOMPARE(absolute.iconPath(), QStringLiteral("/opt/app.ico"));
        // With no icon set the path is empty. Joining it regardless would yield the folder itself,
        // which a caller could take for an icon.
        QCOMPARE(Project().iconPath(), QString());

        QTemporaryDir dir;
        Project saved;
        saved.icon = QStringLiteral("assets/app.ico");
        QString error;
        QVERIFY2(saved.save(dir.filePath("p.orvp"), &error), qPrintable(error));
        Project loaded;
        QVERIFY2(loadProjectFileForEditing(dir.filePath("p.orvp"), loaded, &error), qPrintable(error));
        const QString folder = QFileInfo(dir.path()).absoluteFilePath();
        QCOMPARE(loaded.filePath, QFileInfo(dir.filePath("p.orvp")).absoluteFilePath());
        QCOMPARE(loaded.baseDirectory(), folder);
        QCOMPARE(loaded.iconPath(), folder + "/assets/app.ico");

        // Re-checking in memory (export, AI patch) keeps the project where it is.
        QVERIFY2(Project::loadFromJson(loaded.toJson(), loaded, &error, false), qPrintable(error));
        // The JSON carries no file location, so the folder must survive from the target object. If
        // a reload reset filePath, relative paths would silently move to the current directory.
        QCOMPARE(loaded.baseDirectory(), folder);
        QCOMPARE(loaded.iconPath(), folder + "/assets/app.ico");
        QVERIFY2(Project::loadFromFileJson(loaded.toJson(), &loaded, &error), qPrintable(error));
        QVERIFY2(Project::applyJsonPatch(loaded.toJson(), &error, false, &loaded), qPrintable(error));
        QCOMPARE(loaded.baseDirectory(), folder);

        // A fresh target has no file of its own.
        Project fresh;
        QVERIFY(Project::loadFromJson(loaded.toJson(), fresh, &error, false));
        QVERIFY(fresh.filePath.isEmpty());
    }

    // The rows follow the stages of a load: reading, parsing, the root type, then the content
    // check. Each stage has its own message start.
    void reportsReadFailures_data()
    {
        QTest::addColumn<QByteArray>("content"); // empty: no file
        QTest::addColumn<QString>("messageStart");
        QTest::newRow("missing file") << QByteArray() << QStringLiteral("无法读取 ");
        QTest::newRow("syntax error") << QByteArray("{\"appName\": ") << QStringLiteral("JSON 格式错误: ");
        QTest::newRow("array root") << QByteArray("[]") << QStringLiteral("项目根节点必须是对象");
        QTest::newRow("check fails") << QByteArray("{\"version\": \"2.0\"}") << QStringLiteral("不支持的项目版本");
    }
    void reportsReadFailures()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, messageStart);
        QTemporaryDir dir;
        const QString path = dir.filePath("p.orvp");
        if (!content.isEmpty())
            QVERIFY(writeBytes(path, content));
        // Both load modes must fail alike, leave the target as it was, and accept a null error
        // pointer.
        for (bool forEditing : {false, true}) {
            Project target;
            target.appName = QStringLiteral("untouched");
            QString error;
            QVERIFY(!Project::loadFile(path, target, &error, forEditing));
            QVERIFY2(error.startsWith(messageStart), qPrintable(error));
            QCOMPARE(target.appName, QStringLiteral("untouched"));
            QVERIFY(!Project::loadFile(path, target, nullptr, forEditing));
        }
        // For the missing file the message must also contain the path, in the form native to the
        // platform.
        if (content.isEmpty()) {
            Project target;
            QString error;
            Project::loadFile(path, target, &error, false);
            QVERIFY(error.contains(QDir::toNativeSeparators(path)));
        }
    }

    // Only regular files are read, and only up to the limit: a FIFO would block the open for
    // good and a link to /dev/zero would be read without end. Each load runs in a child with a
    // time limit, so a read that never returns fails the row instead of hanging the test.
    void readsOnlyRegularFilesWithinTheLimit_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("FIFO") << "fifo" << QStringLiteral("不是普通文件");
        QTest::newRow("link to /dev/zero") << "zero" << QStringLiteral("不是普通文件");
        QTest::newRow("link to a FIFO") << "fifolink" << QStringLiteral("不是普通文件");
        QTest::newRow("folder") << "folder" << QStringLiteral("不是普通文件");
        // Shifting right by 20 turns bytes into the whole megabytes that the message shows, so the
        // expected text follows the constant if the limit changes.
        QTest::newRow("file over the limit") << "sparse"
                                             << QStringLiteral("文件超过 %1 MB 上限").arg(kMaxProjectFileBytes >> 20);
        // A link is not refused for being a link; what counts is the kind of file it leads to.
        QTest::newRow("link to a good file") << "link" << QString();
    }
    void readsOnlyRegularFilesWithinTheLimit()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = dir.filePath("p.orvp");
        const QString good = dir.filePath("good.orvp");
        QVERIFY(writeBytes(good, QByteArray("{\"version\": \"1.5\", \"appName\": \"Good\"}")));
        // mkfifo takes a byte string, so the path is converted to the encoding Qt uses for file
        // names.
        const QByteArray native = QFile::encodeName(path);
        if (kind == QLatin1String("fifo")) {
            QCOMPARE(mkfifo(native.constData(), 0600), 0);
        } else if (kind == QLatin1String("fifolink")) {
            QCOMPARE(mkfifo(QFile::encodeName(dir.filePath("pipe")).constData(), 0600), 0);
            QVERIFY(QFile::link(dir.filePath("pipe"), path));
        } else if (kind == QLatin1String("zero")) {
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(path));
        } else if (kind == QLatin1String("sparse")) {
            // A sparse file: its size is over the limit, its blocks are not.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("{") == 1);
            // One byte over the limit is the smallest size that must be refused.
            QVERIFY(file.resize(kMaxProjectFileBytes + 1));
        } else {
            QVERIFY(QFile::link(good, path));
        }
        for (const bool forEditing : {false, true}) {
            // The loaded project exists in the child's memory and is lost with it. The single
            // message therefore carries either the error or, on success, the application name,
            // which proves the linked file was really read.
            const vtltest::ChildResult result = vtltest::runInChildWithin(10000, [] {}, [&](QString *message) {
                Project target;
                const bool ok = Project::loadFile(path, target, message, forEditing);
                if (ok)
                    *message = target.appName;
                return ok;
            });
            // The time limit is checked first, so a load that hangs is reported as such and not as
            // a wrong message.
            QVERIFY2(!result.timedOut, "the load never returned");
            if (reason.isEmpty()) {
                QVERIFY2(result.ok, qPrintable(result.message));
                QCOMPARE(result.message, QStringLiteral("Good"));
            } else {
                QVERIFY(!result.ok);
                QCOMPARE(result.message, QStringLiteral("无法读取 %1: %2").arg(QDir::toNativeSeparators(path), reason));
            }
        }
    }

    // The programs ignore the file size signal at start-up, so a save beyond the limit fails
    // with the system's reason instead of ending the program; the child here does what the
    // programs do and no more. The old file stays as it was, and nothing is left beside it.
    void saveBeyondTheFileSizeLimitSaysWhy_data()
    {
        QTest::addColumn<int>("widgets");
        QTest::addColumn<qint64>("limit");
        // The rows place the failure at different moments. The single widget has a text of 3000 /
        // 1 + 40 = 3040 characters, over the 1024 byte limit. With 2000 widgets each text has 3000
        // / 2000 + 40 = 41 characters, in total 82000 before any keys or indentation, which take
        // the file past 100000 bytes.
        QTest::newRow("small file, written by the flush") << 1 << qint64(1024);
        QTest::newRow("large file, cut in the write") << 2000 << qint64(4096);
        QTest::newRow("large file, cut later") << 2000 << qint64(100000);
    }
    void saveBeyondTheFileSizeLimitSaysWhy()
    {
        QFETCH(int, widgets);
        QFETCH(qint64, limit);
        QTemporaryDir dir;
        const QString path = dir.filePath("p.orvp");
        const QByteArray old = QByteArray("old content\n").repeated(10);
        QVERIFY(writeBytes(path, old));
        Project project;
        for (int i = 0; i < widgets; ++i)
            project.widgets.append(QJsonObject{{"id", QStringLiteral("label%1").arg(i)}, {"type", "Label"},
                                               {"properties", QJsonObject{{"text", QString(3000 / widgets + 40, u'x')}}}});
        const vtltest::ChildResult result = vtltest::runInChildWithin(
            20000,
            [limit] {
                ignoreFileSizeSignal();
                // Both the soft and the hard limit are lowered, and an unprivileged process cannot
                // raise its hard limit again. Done in the parent, this would cut the files of
                // every later test.
                const rlimit rl{rlim_t(limit), rlim_t(limit)};
                setrlimit(RLIMIT_FSIZE, &rl);
            },
            [&](QString *error) { return project.save(path, error); });
        QVERIFY(!result.timedOut);
        QVERIFY(!result.ok);
        QCOMPARE(result.message, QStringLiteral("保存失败: %1").arg(qt_error_string(EFBIG)));
        QCOMPARE(readBytes(path), old);
        QCOMPARE(entriesOf(dir.path()), QStringList{"p.orvp"});
    }

    void refusedSaveLeavesOldFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("p.orvp");
        QVERIFY(writeBytes(path, "old content\n"));
        Project p;
        // The trailing space makes the table name invalid, so the save is refused by the content
        // check before the old file is touched. The export variant must refuse the same project.
        p.enumTables = QJsonObject{{"Bad ", "1=a"}};
        QString error;
        QVERIFY(!p.save(path, &error));
        QCOMPARE(error, QStringLiteral("枚举表需要有效的名称和映射文本"));
        QVERIFY(!p.saveForExport(path, nullptr));
        QCOMPARE(readBytes(path), QByteArray("old content\n"));
        QCOMPARE(entriesOf(dir.path()), QStringList{"p.orvp"});
    }

    void saveToDirectoryPathIsRefused()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("folder.orvp");
        QVERIFY(QDir().mkpath(path));
        QString error;
        QVERIFY(!Project().save(path, &error));
        QVERIFY2(error.startsWith(QStringLiteral("无法写入 %1: ").arg(QDir::toNativeSeparators(path))), qPrintable(error));
        // The folder must not be replaced by a file of the same name, nor may a temporary file
        // remain beside it.
        QVERIFY(QFileInfo(path).isDir());
        QCOMPARE(entriesOf(dir.path()), QStringList{"folder.orvp"});
    }

    void saveIntoReadOnlyFolderLeavesOldFile()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath("ro");
        QVERIFY(QDir().mkpath(folder));
        // QTemporaryDir creates its folder for the owner alone. The unprivileged user in the child
        // needs read and search access here to reach the inner folder at all; otherwise the save
        // would fail for the wrong reason.
        QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                      | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
                                                      | QFile::ExeOther));
        const QString path = folder + "/p.orvp";
        QVERIFY(writeBytes(path, "old content\n"));
        // The file itself stays writable: only the folder refuses the temporary file.
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther));
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                                                  | QFile::ReadOther | QFile::ExeOther));
        // The group is dropped before the user, because after setuid the process would no longer
        // have the right to change its group.
        const vtltest::ChildResult result = vtltest::runInChild(
            [] {
                // Root writes anywhere; drop to an unprivileged user first.
                if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
                    _exit(4);
            },
            [&](QString *error) { return Project().save(path, error); });
        // Write access comes back before any check: a failing check leaves the slot, and a
        // read-only folder would then keep QTemporaryDir from deleting its contents.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The old file could still be opened for writing, so a save that fell back to overwriting
        // it in place would succeed and be caught here.
        QVERIFY(!result.ok);
        QVERIFY2(result.message.startsWith(QStringLiteral("无法写入 %1: ").arg(QDir::toNativeSeparators(path))),
                 qPrintable(result.message));
        QCOMPARE(readBytes(path), QByteArray("old content\n"));
        QCOMPARE(entriesOf(folder), QStringList{"p.orvp"});
    }

    // A file size limit stands in for the full disk: writing fails partway, as it would when space
    // runs out. The old file is 120 bytes long, below both limits, and has to survive whole.
    void saveOntoFullDiskLeavesOldFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("p.orvp");
        const QByteArray old = QByteArray("old content\n").repeated(10);
        QVERIFY(writeBytes(path, old));
        Project big;
        for (int i = 0; i < 2000; ++i)
            big.widgets.append(QJsonObject{{"id", QStringLiteral("label%1").arg(i)}, {"type", "NumericDisplay"},
                                           {"properties", QJsonObject{{"text", QStringLiteral("一些文字 %1").arg(i)}}}});
        for (const qint64 limit : {qint64(4096), qint64(100000)}) {
            const vtltest::ChildResult result = vtltest::runInChild(
                [limit] {
                    // The write fails with EFBIG instead of the signal ending the child.
                    std::signal(SIGXFSZ, SIG_IGN);
                    const rlimit rl{rlim_t(limit), rlim_t(limit)};
                    setrlimit(RLIMIT_FSIZE, &rl);
                },
                [&](QString *error) { return big.save(path, error); });
            QVERIFY(!result.ok);
            QVERIFY2(result.message.startsWith(QStringLiteral("保存失败: ")), qPrintable(result.message));
            QCOMPARE(readBytes(path), old);
            QCOMPARE(entriesOf(dir.path()), QStringList{"p.orvp"});
        }
        // Without the limit the same save goes through.
        QString error;
        QVERIFY2(big.save(path, &error), qPrintable(error));
        // The finished file is larger than the higher limit, so both rounds above really did cut
        // the write short.
        QVERIFY(readBytes(path).size() > 100000);
    }

    void saveOfASmallProjectOntoFullDiskLeavesOldFile()
    {
        // A file smaller than the device's buffer is written out only by the commit.
        QTemporaryDir dir;
        const QString path = dir.filePath("p.orvp");
        const QByteArray old("old content\n");
        QVERIFY(writeBytes(path, old));
        Project small;
        // The 3000 characters of text alone exceed the 1024 byte limit set in the child, so the
        // late write has to fail, and save must report that too instead of claiming success.
        small.widgets.append(QJsonObject{{"id", "label1"}, {"type", "Label"},
                                         {"properties", QJsonObject{{"text", QString(3000, QLatin1Char('x'))}}}});
        const vtltest::ChildResult result = vtltest::runInChild(
            [] {
                std::signal(SIGXFSZ, SIG_IGN);
                const rlimit rl{rlim_t(1024), rlim_t(1024)};
                setrlimit(RLIMIT_FSIZE, &rl);
            },
            [&](QString *error) { return small.save(path, error); });
        QVERIFY(!result.ok);
        QVERIFY2(result.message.startsWith(QStringLiteral("保存失败: ")), qPrintable(result.message));
        QCOMPARE(readBytes(path), old);
        QCOMPARE(entriesOf(dir.path()), QStringList{"p.orvp"});
    }

    void boundsWidgetNestingBeforeAnyWalk_data()
    {
        QTest::addColumn<int>("levels");
        QTest::addColumn<bool>("accepted");
        // The boundary is counted in "children" arrays: 64 are accepted and 65 refused. The row
        // with 2000 shows that a much deeper tree gets the same orderly refusal.
        QTest::newRow("64 levels") << 64 << true;
        QTest::newRow("65 levels") << 65 << false;
        QTest::newRow("2000 levels") << 2000 << false;
    }
    void boundsWidgetNestingBeforeAnyWalk()
    {
        QFETCH(int, levels);
        QFETCH(bool, accepted);
        const QJsonObject root = nestedWidgets(levels);
        for (ProjectCheckMode mode : {ProjectCheckMode::Load, ProjectCheckMode::Strict, ProjectCheckMode::Edit}) {
            // Each mode checks its own copy, so a change made to the object during one check could
            // not influence the next.
            QJsonObject copy = root;
            QString error;
            QCOMPARE(Project::validateJson(copy, &error, false, mode), accepted);
            QCOMPARE(error, accepted ? QString() : QStringLiteral("无效控件树"));
        }
        Project p;
        QString error;
        QCOMPARE(Project::loadFromJson(root, p, &error, false), accepted);
        // The unchecked conversion stays bounded too.
        QCOMPARE(Project::fromJson(root).widgets.size(), 1);
    }

    void refusesDeepFilesAtEitherLimit()
    {
        QTemporaryDir dir;
        // 400 widget levels: within the JSON parser's nesting limit, beyond ours.
        const QString deepTree = dir.filePath("deep.orvp");
        // Each level adds an object and an array. With the root, the "widgets" array and the
        // innermost widget, 400 levels nest 803 deep in the text.
        QVERIFY(writeBytes(deepTree, QJsonDocument(nestedWidgets(400)).toJson(QJsonDocument::Compact)));
        Project p;
        QString error;
        QVERIFY(!loadProjectFile(deepTree, p, &error));
        QCOMPARE(error, QStringLiteral("无效控件树"));
        QVERIFY(!loadProjectFileForEditing(deepTree, p, &error));
        QCOMPARE(error, QStringLiteral("无效控件树"));

        // Far beyond the parser's own limit: refused as JSON, without deep recursion.
        const QString hostile = dir.filePath("hostile.orvp");
        const int depth = 200000;
        // The text is put together by hand, so the test itself never has to build or destroy an
        // object nested this deep.
        QByteArray text = "{\"widgets\":[";
        for (int i = 0; i < depth; ++i)
            text += "{\"type\":\"GroupBox\",\"children\":[";
        // Every opening gets its closing "]}", and a last one ends the "widgets" array and the
        // root. The text is well formed, which leaves its depth as the reason for the refusal.
        QVERIFY(writeBytes(hostile, text + QByteArray("]}").repeated(depth) + "]}"));
        QVERIFY(!loadProjectFile(hostile, p, &error));
        QVERIFY2(error.startsWith(QStringLiteral("JSON 格式错误: ")), qPrintable(error));
    }

    // An object in place of the array gets the same message as a tree that is too deep.
    void widgetsMustBeAnArray()
    {
        Project p;
        QString error;
        QVERIFY(!Project::loadFromJson(QJsonObject{{"widgets", QJsonObject()}}, p, &error, false));
        QCOMPARE(error, QStringLiteral("无效控件树"));
    }
};

// The generated main creates a QCoreApplication, so the tests run without a display. The moc
// include below it supplies the meta-object code that a Q_OBJECT class defined in a source file
// needs.
QTEST_GUILESS_MAIN(TestProject)
#include "tst_project.moc"
