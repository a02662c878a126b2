// Where a project save writes and what: never over a device node, a FIFO or a socket (nor
// through a link to one), through links to regular files as before, under names up to the
// file system's limit, and only what the reader opens again.
#include "core/project/documentnesting.h"
#include "core/project/project.h"
#include "core/project/widgetwalk.h"

#include "core/common/regularfile.h"

#include "projecttesthelpers.h"
#include "common/filenodes.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

using namespace vtl;
using namespace vtl::testing;
using vtltest::makeNode;
using vtltest::nodeOf;

namespace {

Project named(const QString &appName)
{
    Project project;
    project.appName = appName;
    project.widgets = QJsonArray{QJsonObject{{"id", "label1"}, {"type", "Label"}, {"properties", QJsonObject{{"text", "A"}}}}};
    return project;
}

QString appNameIn(const QString &path)
{
    Project loaded;
    QString error;
    if (!loadProjectFileForEditing(path, loaded, &error))
        return QStringLiteral("unreadable: ") + error;
    return loaded.appName;
}

// A value of `levels` arrays or objects around a scalar, in the given shape.
QJsonValue nested(int levels, const QString &shape)
{
    QJsonValue value = 1;
    for (int i = 0; i < levels; ++i) {
        const bool object = shape == QLatin1String("objects") || (shape == QLatin1String("alternating") && i % 2);
        if (shape == QLatin1String("last of many members")) {
            QJsonObject wide;
            for (int k = 0; k < 3; ++k)
                wide.insert(QStringLiteral("m%1").arg(k), k);
            wide.insert(QStringLiteral("z"), value);
            value = wide;
        } else if (object) {
            value = QJsonObject{{"v", value}};
        } else {
            value = QJsonArray{1, value, 2};
        }
    }
    return value;
}

// A Label whose property holds `levels` nested arrays, inside a chain of `boxes` group boxes.
QJsonArray labelInBoxes(int boxes, int levels)
{
    QJsonObject widget{{"id", "deep"}, {"type", "Label"},
                       {"properties", QJsonObject{{"text", "x"}, {"rows", nested(levels, QStringLiteral("arrays"))}}}};
    for (int i = boxes; i >= 1; --i)
        widget = QJsonObject{{"id", QStringLiteral("box%1").arg(i)}, {"type", "GroupBox"}, {"children", QJsonArray{widget}}};
    return QJsonArray{widget};
}

} // namespace

class TestProjectSave : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The save refuses a target that is no regular file, also behind links, and leaves it
    // and its folder exactly as they were.
    void refusesTargetsThatAreNoRegularFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("links"); // links in front of the node
        for (const char *kind : {"device", "fifo", "socket"}) {
            QTest::newRow(kind) << QString::fromLatin1(kind) << 0;
            QTest::newRow(qPrintable(QStringLiteral("link to a %1").arg(QLatin1String(kind)))) << QString::fromLatin1(kind) << 1;
            QTest::newRow(qPrintable(QStringLiteral("two links to a %1").arg(QLatin1String(kind))))
                << QString::fromLatin1(kind) << 2;
        }
    }
    void refusesTargetsThatAreNoRegularFile()
    {
        QFETCH(QString, kind);
        QFETCH(int, links);
        QTemporaryDir dir;
        const QString node = dir.filePath(QStringLiteral("n"));
        if (!makeNode(kind, node)) {
            if (kind == QLatin1String("device") && errno == EPERM)
                QSKIP("making a device node needs root");
            QFAIL(qPrintable(qt_error_string(errno)));
        }
        QString path = node;
        for (int i = 1; i <= links; ++i) {
            const QString link = dir.filePath(QStringLiteral("l%1.orvp").arg(i));
            // Relative links, as a user makes them beside the project.
            QVERIFY(QFile::link(QFileInfo(path).fileName(), link));
            path = link;
        }
        const QString nodeBefore = nodeOf(node);
        const QStringList entriesBefore = vtltest::entriesIn(dir.path());
        QString error;
        QVERIFY(!named(QStringLiteral("P")).save(path, &error));
        QCOMPARE(error, QStringLiteral("无法写入 %1: 不是普通文件").arg(QDir::toNativeSeparators(path)));
        QCOMPARE(nodeOf(node), nodeBefore);
        QCOMPARE(vtltest::entriesIn(dir.path()), entriesBefore);
        if (links > 0)
            QVERIFY(QFileInfo(path).isSymLink());
    }

    // A link keeps working as it did: the link stays and what it leads to is written, made
    // when it does not exist yet.
    void writesThroughLinksToRegularFiles_data()
    {
        QTest::addColumn<QString>("layout"); // link -> ... -> file, relative names
        QTest::newRow("link to a file") << "p.orvp>real.orvp";
        QTest::newRow("link to a link to a file") << "p.orvp>mid.orvp>real.orvp";
        QTest::newRow("link to a file in a subfolder") << "p.orvp>sub/real.orvp";
        QTest::newRow("link to a missing file") << "p.orvp>new.orvp!";
    }
    void writesThroughLinksToRegularFiles()
    {
        QFETCH(QString, layout);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("sub")));
        const bool missing = layout.endsWith(QLatin1Char('!'));
        const QStringList chain = QString(layout).remove(QLatin1Char('!')).split(QLatin1Char('>'));
        const QString file = dir.filePath(chain.constLast());
        if (!missing)
            QVERIFY(writeBytes(file, "old\n"));
        for (qsizetype i = chain.size() - 2; i >= 0; --i)
            QVERIFY(QFile::link(chain.at(i + 1), dir.filePath(chain.at(i))));
        const QString path = dir.filePath(chain.constFirst());
        QString error;
        QVERIFY2(named(QStringLiteral("Through")).save(path, &error), qPrintable(error));
        for (qsizetype i = 0; i + 1 < chain.size(); ++i)
            QVERIFY(QFileInfo(dir.filePath(chain.at(i))).isSymLink());
        QVERIFY(!QFileInfo(file).isSymLink());
        QCOMPARE(appNameIn(file), QStringLiteral("Through"));
    }

    // A name up to the file system's limit saves whole, new or over the old file (whose
    // permissions it keeps), also behind a short link; a longer one is refused saying why.
    // Nothing is left beside the file either way.
    void savesNamesUpToTheLimit_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("viaLink");
        QTest::addColumn<bool>("saves");
        const auto ascii = [](int bytes) -> QString { return QString(bytes - 5, QLatin1Char('a')) + QStringLiteral(".orvp"); };
        QTest::newRow("248 bytes") << ascii(248) << false << true;
        QTest::newRow("249 bytes") << ascii(249) << false << true;
        QTest::newRow("255 bytes") << ascii(255) << false << true;
        QTest::newRow("82 Chinese characters") << QString(QString(82, QChar(0x4E2D)) + QStringLiteral(".orvp")) << false << true;
        QTest::newRow("85 Chinese characters") << QString(85, QChar(0x4E2D)) << false << true;
        QTest::newRow("a short link to 255 bytes") << ascii(255) << true << true;
        QTest::newRow("256 bytes") << ascii(256) << false << false;
        QTest::newRow("86 Chinese characters") << QString(86, QChar(0x4E2D)) << false << false;
    }
    void savesNamesUpToTheLimit()
    {
        QFETCH(QString, name);
        QFETCH(bool, viaLink);
        QFETCH(bool, saves);
        const vtltest::NamedTarget target(name, viaLink ? QStringLiteral("p.orvp") : QString());
        QCOMPARE(target.linked, viaLink);
        QString error;
        if (!saves) {
            QVERIFY(!named(QStringLiteral("First")).save(target.path, &error));
            QCOMPARE(error, QStringLiteral("无法写入 %1: 文件名过长").arg(QDir::toNativeSeparators(target.path)));
            QCOMPARE(vtltest::entriesIn(target.dir.path()), QStringList());
            return;
        }
        QVERIFY2(named(QStringLiteral("First")).save(target.path, &error), qPrintable(error));
        QCOMPARE(appNameIn(target.file), QStringLiteral("First"));
        QCOMPARE(vtltest::entriesIn(target.dir.path()), target.entries);

        const QFile::Permissions kept = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
        QVERIFY(QFile::setPermissions(target.file, kept));
        QVERIFY2(named(QStringLiteral("Second")).save(target.path, &error), qPrintable(error));
        QCOMPARE(appNameIn(target.path), QStringLiteral("Second"));
        QCOMPARE(QFileInfo(target.file).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser), kept);
        QCOMPARE(vtltest::entriesIn(target.dir.path()), target.entries);
        QCOMPARE(QFileInfo(target.path).isSymLink(), viaLink);
    }

    // The counting agrees with the reader: a document of 1024 levels opens, one of 1025 does
    // not, whatever its shape.
    void countsNestingAsTheReaderDoes_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<int>("levels");
        for (const char *shape : {"arrays", "objects", "alternating", "last of many members"}) {
            for (int levels : {1, kMaxJsonNesting, kMaxJsonNesting + 1})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(shape)).arg(levels)))
                    << QString::fromLatin1(shape) << levels;
        }
    }
    void countsNestingAsTheReaderDoes()
    {
        QFETCH(QString, shape);
        QFETCH(int, levels);
        const QJsonValue value = nested(levels, shape);
        QCOMPARE(jsonNesting(value), levels);
        const QByteArray text = value.isArray() ? QJsonDocument(value.toArray()).toJson()
                                                : QJsonDocument(value.toObject()).toJson();
        QJsonParseError error;
        QJsonDocument::fromJson(text, &error);
        QCOMPARE(error.error == QJsonParseError::NoError, levels <= kMaxJsonNesting);
        QCOMPARE(jsonNesting(QJsonValue(QStringLiteral("scalar"))), 0);
    }

    // A save writes only a document the reader opens again: one nested past the reader's
    // limit is refused and the old file stays; one at the limit saves and opens.
    void writesOnlyWhatOpensAgain_data()
    {
        QTest::addColumn<QJsonArray>("widgets");
        QTest::addColumn<bool>("saves");
        // Root, "widgets", the label and its properties stand above the property's arrays.
        QTest::newRow("a top label's property at the limit") << labelInBoxes(0, kMaxJsonNesting - 4) << true;
        QTest::newRow("a top label's property one past") << labelInBoxes(0, kMaxJsonNesting - 3) << false;
        // Each box adds its object and its "children".
        QTest::newRow("1000 arrays inside 60 boxes") << labelInBoxes(60, 1000) << false;
        QTest::newRow("1000 arrays inside 10 boxes") << labelInBoxes(10, 1000) << true;
        QTest::newRow("1000 arrays inside 11 boxes") << labelInBoxes(11, 1000) << false;
    }
    void writesOnlyWhatOpensAgain()
    {
        QFETCH(QJsonArray, widgets);
        QFETCH(bool, saves);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.orvp"));
        QVERIFY(writeBytes(path, "old\n"));
        Project project = named(QStringLiteral("Deep"));
        project.widgets = widgets;
        QString error;
        QCOMPARE(project.save(path, &error), saves);
        if (saves) {
            QCOMPARE(appNameIn(path), QStringLiteral("Deep"));
        } else {
            QCOMPARE(error, QStringLiteral("无法写入 %1: 工程文件的嵌套不能超过 %2 层，否则无法再打开")
                                .arg(QDir::toNativeSeparators(path))
                                .arg(kMaxJsonNesting));
            QCOMPARE(readBytes(path), QByteArray("old\n"));
        }
        QCOMPARE(vtltest::entriesIn(dir.path()), QStringList{"p.orvp"});
    }

    // Nor a file larger than the reader reads.
    void refusesAFileLargerThanTheReaderReads()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.orvp"));
        QVERIFY(writeBytes(path, "old\n"));
        Project project = named(QStringLiteral("Large"));
        {
            // Three bytes a character in the file.
            const QString text(int(kMaxProjectFileBytes / 3) + 1, QChar(0x4E2D));
            project.widgets = QJsonArray{QJsonObject{{"id", "big"}, {"type", "Label"}, {"properties", QJsonObject{{"note", text}}}}};
        }
        QString error;
        QVERIFY(!project.save(path, &error));
        QCOMPARE(error, QStringLiteral("无法写入 %1: 文件超过 %2 MB 上限").arg(QDir::toNativeSeparators(path)).arg(kMaxProjectFileBytes >> 20));
        QCOMPARE(readBytes(path), QByteArray("old\n"));
        QCOMPARE(vtltest::entriesIn(dir.path()), QStringList{"p.orvp"});
    }

    // Every way widgets enter a tree asks the same question, of the form a save writes: the
    // widget tree depth and the file's nesting, each with its own reason.
    void widgetsFitWhereTheyGo_data()
    {
        QTest::addColumn<QJsonArray>("widgets");
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("reason");
        const QString tooDeepTree = QStringLiteral("控件最多只能嵌套 %1 层").arg(kMaxWidgetTreeDepth);
        const QString tooDeepFile = QStringLiteral("工程文件的嵌套不能超过 %1 层，否则无法再打开").arg(kMaxJsonNesting);
        const QJsonArray label{QJsonObject{{"id", "l"}, {"type", "Label"}}};
        QTest::newRow("a label at the deepest level") << label << kMaxWidgetTreeDepth << QString();
        QTest::newRow("a label one below") << label << kMaxWidgetTreeDepth + 1 << tooDeepTree;
        QTest::newRow("10 boxes below level 54") << labelInBoxes(10, 0) << 54 << QString();
        QTest::newRow("10 boxes below level 55") << labelInBoxes(10, 0) << 55 << tooDeepTree;
        QTest::newRow("1000 arrays at level 10") << labelInBoxes(0, 1000) << 10 << QString();
        QTest::newRow("1000 arrays at level 11") << labelInBoxes(0, 1000) << 11 << tooDeepFile;
        QTest::newRow("1000 arrays in 60 boxes at the top") << labelInBoxes(60, 1000) << 0 << tooDeepFile;
        // In memory a button's send settings stand in its properties; the file wraps them in
        // "sendConfiguration", one level deeper.
        QJsonObject button{{"id", "b"}, {"type", "PushButton"},
                           {"properties", QJsonObject{{"commandMode", "Modbus"}, {"commandTargetId", "tcp1"},
                                                      {"mbWritePoint", "Setpoint"},
                                                      {"offCommand", nested(kMaxJsonNesting - 4, QStringLiteral("arrays"))}}}};
        QTest::newRow("send settings at the limit in memory, past it in the file") << QJsonArray{button} << 0 << tooDeepFile;
    }
    void widgetsFitWhereTheyGo()
    {
        QFETCH(QJsonArray, widgets);
        QFETCH(int, level);
        QFETCH(QString, reason);
        QString why = QStringLiteral("untouched");
        QCOMPARE(widgetsFitAtLevel(widgets, level, &why), reason.isEmpty());
        QCOMPARE(why, reason.isEmpty() ? QStringLiteral("untouched") : reason);
    }
};

QTEST_GUILESS_MAIN(TestProjectSave)
#include "tst_projectsave.moc"
