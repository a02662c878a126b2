// The files widgets refer to: checked before the export writes anything (readable, and what
// the property expects: a picture, a DBC file, a point map), copied into "assets" under names
// that never clash, and the exported widgets pointed at the copies; files from outside the
// project's folder are named.
#include "services/export/assetfiles.h"

#include "common/files.h"
#include "core/common/regularfile.h"
#include "exportfixture.h"
#include "runtime/hmi/widgets/picturefile.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <filesystem>

using namespace vtl;
using vtltest::dbcBytes;
using vtltest::pictureBytes;
using vtltest::pointMapBytes;
using vtltest::readBytes;
using vtltest::treeListing;
using vtltest::writeFileAt;

namespace {

QJsonObject widget(const QString &id, const QString &type, const QJsonObject &properties,
                   const QJsonArray &children = {})
{
    QJsonObject w{{"id", id}, {"type", type}, {"properties", properties}};
    if (!children.isEmpty())
        w.insert("children", children);
    return w;
}

// Every path each widget refers to, in tree order, as "id:path".
void collect(const QJsonArray &widgets, QStringList *out)
{
    for (const QJsonValue &v : widgets) {
        const QJsonObject w = v.toObject();
        const QJsonObject p = w.value("properties").toObject();
        for (const char *key : {"imagePath", "dbcFile", "modbusMapFile", "curveFile"}) {
            if (p.contains(key))
                *out << w.value("id").toString() + ":" + p.value(key).toString();
        }
        for (const char *list : {"canChannels", "tcpTargets"}) {
            for (const QJsonValue &e : p.value(list).toArray()) {
                const QJsonObject o = e.toObject();
                const QString path = o.value("dbcFile").toString() + o.value("modbusMapFile").toString();
                *out << w.value("id").toString() + "[" + list + "]:" + (o.isEmpty() ? "{}" : path);
            }
        }
        collect(w.value("children").toArray(), out);
    }
}

} // namespace

class TestAssetFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void namesCopiesWithoutClashes_data();
    void namesCopiesWithoutClashes();
    void copiesEveryReferencedFileInTreeOrder();
    void reportsTheFirstFileThatCannotBeRead_data();
    void reportsTheFirstFileThatCannotBeRead();
    void reportsACopyThatFails();
    void refusesFilesThatAreNotWhatThePropertyExpects_data();
    void refusesFilesThatAreNotWhatThePropertyExpects();
    void acceptsWhatTheReadersAccept_data();
    void acceptsWhatTheReadersAccept();
    void checksPicturesAsTheImageWidgetReadsThem_data();
    void checksPicturesAsTheImageWidgetReadsThem();
    void namesFilesFromOutsideTheProjectFolder();
    void checksTheFileTheTextNames_data();
    void checksTheFileTheTextNames();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_project; // the project's folder
    QJsonArray m_widgets;
};

void TestAssetFiles::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_project = m_dir->filePath("project");
    writeFileAt(m_project + "/pics/logo.png", pictureBytes(Qt::red));
    writeFileAt(m_dir->filePath("elsewhere/logo.png"), pictureBytes(Qt::blue));
    writeFileAt(m_project + "/maps/a/line.mbmap.json", pointMapBytes("A"));
    writeFileAt(m_project + "/maps/b/line.mbmap.json", pointMapBytes("B"));
    writeFileAt(m_project + "/can/body.dbc", dbcBytes());
    writeFileAt(m_project + "/curves/c.csv", "curve");

    const QString absoluteLogo = QDir(m_dir->filePath("elsewhere")).absoluteFilePath("logo.png");
    const QJsonArray targets{QJsonObject{{"name", "A"}, {"host", "127.0.0.1"}, {"modbusMapFile", "maps/a/line.mbmap.json"}},
                             QJsonObject{{"name", "B"}, {"host", "127.0.0.1"}},
                             QJsonObject{{"name", "C"}, {"host", "127.0.0.1"}, {"modbusMapFile", "maps/b/line.mbmap.json"}}};
    m_widgets = QJsonArray{
        widget("img1", "ImageDisplay", {{"imagePath", "pics/logo.png"}}),
        widget("tabs", "TabWidget", {},
               {widget("box", "GroupBox", {},
                       {widget("img2", "ImageDisplay", {{"imagePath", absoluteLogo}})})}),
        widget("tcp", "TcpConfigCard", {{"tcpTargets", targets}}),
        widget("can", "CanConfigCard", {{"dbcFile", "can/body.dbc"},
                                        {"canChannels", QJsonArray{QJsonObject{{"id", "ch0"}, {"dbcFile", "can/body.dbc"}},
                                                                   QJsonObject{{"id", "ch1"}, {"dbcFile", ""}}}}}),
        widget("empty", "ImageDisplay", {{"imagePath", ""}}),
        widget("chart", "RealtimeChart", {{"curveFile", "curves/c.csv"}}),
        widget("label", "Label", {{"imagePath", "pics/logo.png"}}),
    };
}

void TestAssetFiles::namesCopiesWithoutClashes_data()
{
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QStringList>("names");

    QTest::newRow("same picture twice") << QStringList{"/a/logo.png", "/b/logo.png", "/c/logo.png"}
                                        << QStringList{"logo.png", "logo_1.png", "logo_2.png"};
    QTest::newRow("point map keeps its double ending")
        << QStringList{"/a/line.mbmap.json", "/b/line.mbmap.json"} << QStringList{"line.mbmap.json", "line_1.mbmap.json"};
    QTest::newRow("double ending in capitals")
        << QStringList{"/a/L.MBMAP.JSON", "/b/L.MBMAP.JSON"} << QStringList{"L.MBMAP.JSON", "L_1.MBMAP.JSON"};
    QTest::newRow("dots inside the name") << QStringList{"/a/photo.large.jpg", "/b/photo.large.jpg"}
                                          << QStringList{"photo.large.jpg", "photo.large_1.jpg"};
    QTest::newRow("no suffix") << QStringList{"/a/readme", "/b/readme"} << QStringList{"readme", "readme_1"};
    QTest::newRow("a numbered name already taken")
        << QStringList{"/a/logo_1.png", "/b/logo.png", "/c/logo.png"} << QStringList{"logo_1.png", "logo.png", "logo_2.png"};
    QTest::newRow("placeholders in a name stay text")
        << QStringList{"/a/x%2%1.png", "/b/x%2%1.png"} << QStringList{"x%2%1.png", "x%2%1_1.png"};
    QTest::newRow("case differs: two names here")
        << QStringList{"/a/Logo.png", "/b/logo.png"} << QStringList{"Logo.png", "logo.png"};
}

void TestAssetFiles::namesCopiesWithoutClashes()
{
    QFETCH(QStringList, paths);
    QFETCH(QStringList, names);
    AssetNames used;
    QStringList given;
    for (const QString &path : paths)
        given << uniqueAssetName(path, used);
    QCOMPARE(given, names);
    QCOMPARE(used.size(), names.size());
}

void TestAssetFiles::copiesEveryReferencedFileInTreeOrder()
{
    QString error;
    QVERIFY2(validateAssetFiles(m_widgets, m_project, &error), qPrintable(error));

    const QJsonArray before = m_widgets;
    QJsonArray widgets = m_widgets;
    AssetNames used;
    const QString assets = m_dir->filePath("App.partial/assets");
    // Relative paths are the project folder's, whatever the current folder is.
    QVERIFY(QDir::setCurrent(m_dir->filePath("elsewhere")));
    QVERIFY2(copyAssetFiles(widgets, m_project, assets, used, &error), qPrintable(error));
    QCOMPARE(m_widgets, before); // the caller's tree is its own

    QStringList paths;
    collect(widgets, &paths);
    QCOMPARE(paths, (QStringList{"img1:assets/logo.png", "img2:assets/logo_1.png",
                                 "tcp[tcpTargets]:assets/line.mbmap.json", "tcp[tcpTargets]:",
                                 "tcp[tcpTargets]:assets/line_1.mbmap.json", "can:assets/body.dbc",
                                 "can[canChannels]:assets/body_1.dbc", "can[canChannels]:", "empty:",
                                 "chart:curves/c.csv", "label:pics/logo.png"}));
    QCOMPARE(treeListing(assets), (QStringList{"body.dbc", "body_1.dbc", "line.mbmap.json", "line_1.mbmap.json",
                                               "logo.png", "logo_1.png"}));
    QCOMPARE(readBytes(assets + "/logo_1.png"), pictureBytes(Qt::blue));
    QCOMPARE(readBytes(assets + "/line_1.mbmap.json"), pointMapBytes("B"));
    // The untouched target and channel are stored back as they were, other members too.
    const QJsonObject tcp = widgets.at(2).toObject().value("properties").toObject();
    QCOMPARE(tcp.value("tcpTargets").toArray().at(1).toObject(),
             (QJsonObject{{"name", "B"}, {"host", "127.0.0.1"}}));
    QCOMPARE(tcp.value("tcpTargets").toArray().at(0).toObject().value("name").toString(), QStringLiteral("A"));
    QCOMPARE(widgets.at(3).toObject().value("properties").toObject().value("canChannels").toArray().at(1).toObject(),
             (QJsonObject{{"id", "ch1"}, {"dbcFile", ""}}));
    QCOMPARE(widgets.at(1).toObject().value("id").toString(), QStringLiteral("tabs"));
    // The icon is named after every widget file.
    QCOMPARE(uniqueAssetName(m_project + "/logo.png", used), QStringLiteral("logo_2.png"));
}

void TestAssetFiles::reportsTheFirstFileThatCannotBeRead_data()
{
    QTest::addColumn<QJsonObject>("bad");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("path"); // relative to the project folder

    QTest::newRow("DBC path names a folder")
        << widget("can", "CanConfigCard", {{"dbcFile", "can"}}) << "DBC 文件不存在或不可读: %1" << "can";
    QTest::newRow("channel DBC missing")
        << widget("can", "CanConfigCard", {{"canChannels", QJsonArray{QJsonObject{{"dbcFile", "can/gone.dbc"}}}}})
        << "DBC 文件不存在或不可读: %1" << "can/gone.dbc";
    QTest::newRow("picture missing") << widget("img", "ImageDisplay", {{"imagePath", "pics/gone.png"}})
                                     << "图片不存在或不可读: %1" << "pics/gone.png";
    QTest::newRow("serial card map missing")
        << widget("s", "SerialConfigCard", {{"modbusMapFile", "gone.mbmap.json"}})
        << "Modbus 点表不存在或不可读: %1" << "gone.mbmap.json";
    QTest::newRow("UDP card map missing") << widget("u", "UdpConfigCard", {{"modbusMapFile", "gone.xlsx"}})
                                          << "Modbus 点表不存在或不可读: %1" << "gone.xlsx";
    QTest::newRow("MQTT card map missing") << widget("m", "MqttConfigCard", {{"modbusMapFile", "maps"}})
                                           << "Modbus 点表不存在或不可读: %1" << "maps";
    QTest::newRow("TCP target map missing")
        << widget("t", "TcpConfigCard", {{"tcpTargets", QJsonArray{QJsonObject{{"modbusMapFile", "x/y.json"}}}}})
        << "Modbus 点表不存在或不可读: %1" << "x/y.json";
}

void TestAssetFiles::reportsTheFirstFileThatCannotBeRead()
{
    QFETCH(QJsonObject, bad);
    QFETCH(QString, message);
    QFETCH(QString, path);

    // Deep in the tree, after good files and before a later missing one.
    QJsonArray widgets = m_widgets;
    widgets.insert(2, widget("page", "TabWidget", {}, {bad, widget("late", "ImageDisplay", {{"imagePath", "late.png"}})}));
    const QString expected = message.arg(QDir::toNativeSeparators(QDir(m_project).absoluteFilePath(path)));

    QString error;
    QVERIFY(!validateAssetFiles(widgets, m_project, &error));
    QCOMPARE(error, expected);

    AssetNames used;
    error.clear();
    QVERIFY(!copyAssetFiles(widgets, m_project, m_dir->filePath("App.partial/assets"), used, &error));
    QCOMPARE(error, expected);
    // What was copied before the failure stays; the export removes the whole folder.
    QVERIFY(QFileInfo::exists(m_dir->filePath("App.partial/assets/logo_1.png")));
}

void TestAssetFiles::reportsACopyThatFails()
{
    // The assets folder cannot be made: a file holds its name.
    const QString working = m_dir->filePath("App.partial");
    QVERIFY(writeFileAt(working + "/assets", "in the way"));
    QJsonArray widgets{widget("s", "SerialConfigCard", {{"modbusMapFile", "maps/a/line.mbmap.json"}})};
    AssetNames used;
    QString error;
    QVERIFY(!copyAssetFiles(widgets, m_project, working + "/assets", used, &error));
    QCOMPARE(error, QStringLiteral("无法复制 Modbus 点表: %1")
                        .arg(QDir::toNativeSeparators(m_project + "/maps/a/line.mbmap.json")));

    widgets = QJsonArray{widget("i", "ImageDisplay", {{"imagePath", "pics/logo.png"}})};
    QVERIFY(!copyAssetFiles(widgets, m_project, working + "/assets", used, &error));
    QCOMPARE(error, QStringLiteral("无法复制图片: %1").arg(QDir::toNativeSeparators(m_project + "/pics/logo.png")));
}

// A file that is not what its property expects is refused before anything is written, with
// the widget, the property and the file named: a project from someone else cannot smuggle
// any readable file of this machine into an application that is then handed on.
void TestAssetFiles::refusesFilesThatAreNotWhatThePropertyExpects_data()
{
    QTest::addColumn<QJsonObject>("bad");
    QTest::addColumn<QString>("path");   // as the message names it, absolute
    QTest::addColumn<QString>("message"); // %1 the path
    const QString passwd = QStringLiteral("/etc/passwd");

    QTest::newRow("a system file as a picture")
        << widget("img9", "ImageDisplay", {{"imagePath", passwd}}) << passwd
        << "控件 img9 的 imagePath 引用的文件不是可显示的图片: %1";
    QTest::newRow("a path that climbs out of the project folder")
        << widget("img9", "ImageDisplay", {{"imagePath", "../../../../../../../../../../etc/passwd"}}) << passwd
        << "控件 img9 的 imagePath 引用的文件不是可显示的图片: %1";
    QTest::newRow("text named like a picture")
        << widget("img9", "ImageDisplay", {{"imagePath", "pics/notes.png"}}) << "@/pics/notes.png"
        << "控件 img9 的 imagePath 引用的文件不是可显示的图片: %1";
    QTest::newRow("a picture as the DBC file")
        << widget("can9", "CanConfigCard", {{"dbcFile", "pics/logo.png"}}) << "@/pics/logo.png"
        << "控件 can9 的 dbcFile 引用的文件不是可用的 DBC 文件: %1（DBC 文件中没有报文）";
    QTest::newRow("a system file as a channel's DBC file")
        << widget("can9", "CanConfigCard", {{"canChannels", QJsonArray{QJsonObject{{"dbcFile", "can/body.dbc"}},
                                                                      QJsonObject{{"dbcFile", passwd}}}}})
        << passwd << "控件 can9 的 canChannels[1].dbcFile 引用的文件不是可用的 DBC 文件: %1（DBC 文件中没有报文）";
    QTest::newRow("a DBC file as a point map")
        << widget("s9", "SerialConfigCard", {{"modbusMapFile", "can/body.dbc"}}) << "@/can/body.dbc"
        << "控件 s9 的 modbusMapFile 引用的文件不是可用的 Modbus 点表: %1（*";
    QTest::newRow("JSON of another kind as a TCP target's point map")
        << widget("t9", "TcpConfigCard", {{"tcpTargets", QJsonArray{QJsonObject{{"modbusMapFile", "pump.orvp"}}}}})
        << "@/pump.orvp" << "控件 t9 的 tcpTargets[0].modbusMapFile 引用的文件不是可用的 Modbus 点表: %1（无效的 Modbus 点表格式）";
}

void TestAssetFiles::refusesFilesThatAreNotWhatThePropertyExpects()
{
    QFETCH(QJsonObject, bad);
    QFETCH(QString, path);
    QFETCH(QString, message);
    QVERIFY(QFileInfo(QStringLiteral("/etc/passwd")).isReadable());
    writeFileAt(m_project + "/pics/notes.png", "meeting notes, not a picture");
    writeFileAt(m_project + "/pump.orvp", R"({"version": "1.5", "widgets": []})");
    const QString file = QDir::toNativeSeparators(path.startsWith('@') ? m_project + path.mid(1) : path);

    QJsonArray widgets = m_widgets;
    widgets.insert(1, widget("page", "TabWidget", {}, {bad}));
    QString error;
    QVERIFY(!validateAssetFiles(widgets, m_project, &error));
    const QString expected = message.arg(file);
    if (expected.endsWith('*'))
        QVERIFY2(error.startsWith(expected.chopped(1)) && error.endsWith(QStringLiteral("）")), qPrintable(error));
    else
        QCOMPARE(error, expected);
}

void TestAssetFiles::acceptsWhatTheReadersAccept_data()
{
    QTest::addColumn<QJsonObject>("good");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("a picture whose suffix lies") << widget("i", "ImageDisplay", {{"imagePath", "x/photo.jpg"}})
                                                 << "x/photo.jpg" << pictureBytes(Qt::green);
    QTest::newRow("a JPEG picture") << widget("i", "ImageDisplay", {{"imagePath", "x/photo.jpeg"}}) << "x/photo.jpeg"
                                    << QByteArray();
    QTest::newRow("a DBC file with a byte-order mark")
        << widget("c", "CanConfigCard", {{"dbcFile", "x/a.dbc"}}) << "x/a.dbc" << QByteArray("\xEF\xBB\xBF") + dbcBytes("Motor");
    QTest::newRow("a point map named otherwise") << widget("u", "UdpConfigCard", {{"modbusMapFile", "x/map.txt"}})
                                                 << "x/map.txt" << pointMapBytes();
}

void TestAssetFiles::acceptsWhatTheReadersAccept()
{
    QFETCH(QJsonObject, good);
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    const QString path = m_project + '/' + name;
    if (bytes.isEmpty()) {
        QImage image(20, 10, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QVERIFY(image.save(path, "JPEG"));
    } else {
        writeFileAt(path, bytes);
    }
    QString error;
    QVERIFY2(validateAssetFiles(QJsonArray{good}, m_project, &error), qPrintable(error));
}

// A picture the image widget would not show (a valid PNG padded past the widget's limit on
// what it reads) is not carried into an application: the export reads it exactly as the
// widget does. Sparse files: nothing of the padding is written to the disk.
void TestAssetFiles::checksPicturesAsTheImageWidgetReadsThem_data()
{
    QTest::addColumn<qint64>("size"); // the file padded to this size; 0 keeps it as it is
    QTest::addColumn<bool>("shown");
    QTest::newRow("a picture as it is") << qint64(0) << true;
    QTest::newRow("padded up to the limit") << kMaxAssetFileBytes << true;
    QTest::newRow("padded one byte past it") << kMaxAssetFileBytes + 1 << false;
    QTest::newRow("padded to 312 MB") << qint64(312) * 1024 * 1024 << false;
}

void TestAssetFiles::checksPicturesAsTheImageWidgetReadsThem()
{
    QFETCH(qint64, size);
    QFETCH(bool, shown);
    const QString path = m_project + "/pics/padded.png";
    QVERIFY(writeFileAt(path, pictureBytes(Qt::magenta)));
    if (size > 0) {
        QFile file(path);
        QVERIFY(file.resize(size));
    }
    QCOMPARE(readPictureFile(path).image.isNull(), !shown);

    const QJsonArray widgets{widget("img1", "ImageDisplay", {{"imagePath", "pics/logo.png"}}),
                             widget("box", "GroupBox", {}, {widget("big", "ImageDisplay", {{"imagePath", "pics/padded.png"}})})};
    QString error;
    QCOMPARE(validateAssetFiles(widgets, m_project, &error), shown);
    if (!shown) {
        QCOMPARE(error, QStringLiteral("控件 big 的 imagePath 引用的文件不是可显示的图片: %1（文件超过 256 MB 上限）")
                            .arg(QDir::toNativeSeparators(path)));
    }
}

// Files that lie outside the project's folder, however the project names them (an absolute
// path, a path that climbs out, a link inside the folder that points out), each once.
void TestAssetFiles::namesFilesFromOutsideTheProjectFolder()
{
    QVERIFY(QFile::link(m_dir->filePath("elsewhere/logo.png"), m_project + "/pics/linked.png"));
    QVERIFY(QFile::link(m_project + "/pics/logo.png", m_project + "/pics/inside.png"));
    QJsonArray widgets = m_widgets;
    widgets.append(widget("up", "ImageDisplay", {{"imagePath", "../elsewhere/logo.png"}}));
    widgets.append(widget("lnk", "ImageDisplay", {{"imagePath", "pics/linked.png"}}));
    widgets.append(widget("in", "ImageDisplay", {{"imagePath", "pics/inside.png"}}));
    widgets.append(widget("sys", "SerialConfigCard", {{"modbusMapFile", "/etc/passwd"}}));
    const QString elsewhere = QDir(m_dir->filePath("elsewhere")).absoluteFilePath("logo.png");
    QCOMPARE(assetFilesOutside(widgets, m_project),
             (QStringList{elsewhere, m_project + "/pics/linked.png", "/etc/passwd"}));
    QCOMPARE(assetFilesOutside(QJsonArray{widgets.at(0), widgets.at(2)}, m_project), QStringList());
}


// A file named with bytes that are not UTF-8 (the picture or a folder above it, the project's
// own folder among them) reaches a project as text with replacement characters: the picture
// is refused, naming the name of other bytes that reads as its text, rather than checked and
// copied from a twin named with that text.
void TestAssetFiles::checksTheFileTheTextNames_data()
{
    QTest::addColumn<QByteArray>("base");      // the project's folder, below the temporary folder
    QTest::addColumn<QString>("imagePath");    // as the project holds it
    QTest::addColumn<QByteArrayList>("files"); // pictures made by their bytes, below the temporary folder
    QTest::addColumn<QString>("other");        // the name the refusal names beside it; empty: accepted
    QTest::newRow("the picture's folder, its twin there")
        << QByteArray("project") << QStringLiteral("pics\uFFFD/a.png")
        << QByteArrayList{"project/pics\xff/a.png", "project/pics\xef\xbf\xbd/a.png"}
        << QStringLiteral("project/pics\\xff");
    QTest::newRow("the project's folder, its twin there")
        << QByteArray("plant\xff") << QStringLiteral("pics/logo.png")
        << QByteArrayList{"plant\xff/pics/logo.png", "plant\xef\xbf\xbd/pics/logo.png"}
        << QStringLiteral("plant\\xff");
    QTest::newRow("the picture's folder, no twin") << QByteArray("project") << QStringLiteral("pics\uFFFD/a.png")
                                                   << QByteArrayList{"project/pics\xff/a.png"}
                                                   << QStringLiteral("project/pics\\xff");
    // The replacement character itself is a name like any other.
    QTest::newRow("a real replacement character") << QByteArray("project") << QStringLiteral("pics\uFFFD/a.png")
                                                  << QByteArrayList{"project/pics\xef\xbf\xbd/a.png"} << QString();
}

void TestAssetFiles::checksTheFileTheTextNames()
{
    QFETCH(QByteArray, base);
    QFETCH(QString, imagePath);
    QFETCH(QByteArrayList, files);
    QFETCH(QString, other);
    const QByteArray root = QFile::encodeName(m_dir->path()) + '/';
    // Qt cannot name what is below such a folder to remove it with the temporary folder.
    const auto removeRaw = qScopeGuard([&] {
        for (const QByteArray &file : files) {
            std::error_code ignored;
            std::filesystem::remove_all(std::filesystem::path(QByteArray(root + file.left(file.indexOf('/'))).toStdString()),
                                        ignored);
        }
    });
    for (const QByteArray &file : files) {
        const std::filesystem::path path(QByteArray(root + file).toStdString());
        std::filesystem::create_directories(path.parent_path());
        FILE *out = std::fopen(path.c_str(), "wb");
        QVERIFY(out);
        const QByteArray picture = pictureBytes(Qt::green);
        std::fwrite(picture.constData(), 1, size_t(picture.size()), out);
        std::fclose(out);
    }
    const QJsonArray widgets{widget("img", "ImageDisplay", {{"imagePath", imagePath}})};
    QString error;
    QCOMPARE(validateAssetFiles(widgets, QFile::decodeName(root + base), &error), other.isEmpty());
    const QString picture = QFile::decodeName(root + base) + u'/' + imagePath;
    QCOMPARE(error, other.isEmpty() ? QString()
                                    : QStringLiteral("路径 %1 无法按原样使用：同一文件夹中的另一个名称 %2 读起来与它相同"
                                                     "（不是有效 UTF-8），无法确定指的是哪一个")
                                          .arg(QDir::toNativeSeparators(picture),
                                               QDir::toNativeSeparators(m_dir->path() + u'/' + other)));
}

QTEST_GUILESS_MAIN(TestAssetFiles)
#include "tst_assetfiles.moc"
