// The files widgets refer to: checked before the export writes anything, copied into
// "assets" under names that never clash, and the exported widgets pointed at the copies.
#include "services/export/assetfiles.h"

#include "common/files.h"
#include "exportfixture.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace vtl;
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

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_project; // the project's folder
    QJsonArray m_widgets;
};

void TestAssetFiles::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_project = m_dir->filePath("project");
    writeFileAt(m_project + "/pics/logo.png", "logo");
    writeFileAt(m_dir->filePath("elsewhere/logo.png"), "other logo");
    writeFileAt(m_project + "/maps/a/line.mbmap.json", "map a");
    writeFileAt(m_project + "/maps/b/line.mbmap.json", "map b");
    writeFileAt(m_project + "/can/body.dbc", "dbc");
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
    QCOMPARE(readBytes(assets + "/logo_1.png"), QByteArray("other logo"));
    QCOMPARE(readBytes(assets + "/line_1.mbmap.json"), QByteArray("map b"));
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

QTEST_GUILESS_MAIN(TestAssetFiles)
#include "tst_assetfiles.moc"
