/*
 * Tests which format tag a project needs and which tags are refused. One side feeds widgets,
 * logic, frame templates and enum tables to requiredFormatVersion and expects the lowest tag that
 * covers them; the other passes whole roots to Project::validateJson and expects a message when
 * the tag is too low. The fixture files join the two: each is loaded, saved, loaded again and
 * exported, then checked with its tag lowered by one step.
 */
#include "core/project/formatversion.h"
#include "core/project/project.h"

#include "projecttesthelpers.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

using namespace vtl;
using namespace vtl::testing;

namespace {

// The id is built from the type, so two widgets of one type share an id, and collectsCardIds
// relies on names such as w_CanConfigCard. Empty props and bindings leave their key out, so a row
// holds just the keys under test.
QJsonObject widget(const char *type, const QJsonObject &props = {}, const QJsonObject &binding = {})
{
    QJsonObject w{{"id", QStringLiteral("w_%1").arg(QLatin1String(type))}, {"type", type}};
    if (!props.isEmpty())
        w.insert("properties", props);
    if (!binding.isEmpty())
        w.insert("binding", binding);
    return w;
}

// An accepted root gives an empty string, so an expected message of QString() means the tag is
// high enough.
QString checkError(QJsonObject root, ProjectCheckMode mode = ProjectCheckMode::Load)
{
    QString error;
    return Project::validateJson(root, &error, false, mode) ? QString() : error;
}

} // namespace

class TestFormatVersion : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fixtureRoundTripsWithItsTag_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("lowerTagMessage");
        // There is no lower tag to try for 1.0, so the empty message ends the test early.
        QTest::newRow("1.0") << "format_1_0.orvp" << "1.0" << QString();
        QTest::newRow("1.1") << "format_1_1.orvp" << "1.1" << "S7 工程需要使用 1.1 格式";
        QTest::newRow("1.2") << "format_1_2.orvp" << "1.2" << "多通道配置需要使用 1.2 格式";
        QTest::newRow("1.3") << "format_1_3.orvp" << "1.3" << "此工程需要使用 ORVP 1.3 格式";
        QTest::newRow("1.4") << "format_1_4.orvp" << "1.4" << "此工程需要使用 ORVP 1.4 格式";
        QTest::newRow("1.5") << "format_1_5.orvp" << "1.5" << "此工程需要使用 ORVP 1.5 格式";
    }
    void fixtureRoundTripsWithItsTag()
    {
        QFETCH(QString, file);
        QFETCH(QString, version);
        QFETCH(QString, lowerTagMessage);
        const QString path = projectDataPath(file);
        QString error;
        Project first;
        QVERIFY2(loadProjectFile(path, first, &error), qPrintable(error));
        QCOMPARE(first.toJson().value("version").toString(), version);

        QTemporaryDir dir;
        // The steps build on each other. The first save fixes the bytes of a.orvp, loading it for
        // editing must give the same JSON, and the export of that second project must match a.orvp
        // byte for byte.
        QVERIFY2(first.save(dir.filePath("a.orvp"), &error), qPrintable(error));
        Project second;
        QVERIFY2(loadProjectFileForEditing(dir.filePath("a.orvp"), second, &error), qPrintable(error));
        QCOMPARE(second.toJson(), first.toJson());
        QVERIFY2(second.saveForExport(dir.filePath("b.orvp"), &error), qPrintable(error));
        QCOMPARE(readBytes(dir.filePath("b.orvp")), readBytes(dir.filePath("a.orvp")));

        if (lowerTagMessage.isEmpty())
            return;
        QJsonObject lowered = readJsonObject(path);
        // The digits after "1." are read as a number and reduced by one: 1.3 gives 3, then 2, then
        // 1.2. The contents stay the same, so the tag is now one step too low.
        lowered.insert("version", QStringLiteral("1.%1").arg(version.mid(2).toInt() - 1));
        // No mode may relax the tag check, not even the one for editing.
        for (ProjectCheckMode mode : {ProjectCheckMode::Load, ProjectCheckMode::Strict, ProjectCheckMode::Edit})
            QCOMPARE(checkError(lowered, mode), lowerTagMessage);
    }

    void savesLowestVersionForFeatures_data()
    {
        QTest::addColumn<QJsonArray>("widgets");
        QTest::addColumn<QJsonObject>("logic");
        QTest::addColumn<QJsonObject>("frameTemplates");
        QTest::addColumn<QJsonObject>("enumTables");
        QTest::addColumn<QString>("version");
        const QJsonObject none;
        // Takes the version before the optional parts, while the columns have it last. The chain
        // below puts the values back into column order, which Qt Test needs because it matches
        // them by position and type.
        const auto row = [&](const char *name, const QJsonArray &widgets, const char *version,
                             const QJsonObject &logic = {}, const QJsonObject &templates = {},
                             const QJsonObject &tables = {}) {
            QTest::newRow(name) << widgets << logic << templates << tables << QString::fromLatin1(version);
        };
        row("nothing", {}, "1.0");
        row("plain widgets", {widget("PushButton", {{"command", "GO"}})}, "1.0");
        row("S7 card", {widget("S7ConfigCard")}, "1.1");
        // Naming the card adds nothing here, as S7 needs 1.1 anyway. In the key-value binding of
        // the next row the same key raises the tag to 1.2.
        row("S7 binding names its card",
            {widget("NumericDisplay", {}, {{"parseMode", "S7"}, {"sourceCardId", "plc"}})}, "1.1");
        row("key-value binding names a card",
            {widget("NumericDisplay", {}, {{"parseMode", "键值匹配"}, {"sourceCardId", "tcp1"}})}, "1.2");
        row("auto save", {widget("DataTable", {{"autoSave", true}})}, "1.2");
        row("curve endpoint", {widget("RealtimeChart", {{"_curve_2_sourceEndpoint", "ep"}})}, "1.2");
        row("one enum table", {}, "1.4", {}, {}, {{"Pumps", "1=开"}});
        // The points key alone raises the tag, even with an empty list.
        row("empty points list", {}, "1.3", {{"points", QJsonArray()}});
        row("frame template", {}, "1.3", {}, {{"t", QJsonObject{{"name", "T"}}}});
        row("rule", {}, "1.4", {{"rules", QJsonArray{QJsonObject{{"name", "r"}}}}});
        row("conditional point", {}, "1.4",
            {{"points", QJsonArray{QJsonObject{{"name", "p"}, {"expression", "1 if T[\"a\"] > 2 else 0"}}}}});
        // Here if and else are text inside the quotes of a reference, not operators, so the points
        // list alone sets the tag. A plain text search would give 1.4.
        row("if only inside a name", {}, "1.3",
            {{"points", QJsonArray{QJsonObject{{"name", "p"}, {"expression", "T[\"if\"] + T[\"else\"]"}}}}});
        // Reset stays within 1.0 while set needs 1.4, so the value has to be read and not just the
        // key. The CAN transport and sample point rows work the same way.
        row("release reset", {widget("PushButton", {{"releaseMbBitAction", "复位"}})}, "1.0");
        row("release set", {widget("PushButton", {{"releaseMbBitAction", "置位"}})}, "1.4");
        row("hold to jog", {widget("PushButton", {{"triggerMode", "按住点动"}})}, "1.4");
        row("CAN transport off", {widget("CanConfigCard", {{"canTransport", "关闭"}, {"canChannels", QJsonArray()}})}, "1.0");
        row("CAN transport ISO-TP", {widget("CanConfigCard", {{"canTransport", "ISO-TP"}})}, "1.4");
        row("sample point standard", {widget("CanConfigCard", {{"zlgSamplePoint", "设备标准"}})}, "1.0");
        row("sample point custom", {widget("CanConfigCard", {{"zlgSamplePoint", "80%"}})}, "1.3");
        const auto canSignal = [](const char *key, int value) {
            return QJsonArray{widget("NumericDisplay", {}, {{"parseMode", "CAN信号"}, {key, value}})};
        };
        // These pairs pin the limits: 511 is the highest start bit and 64 the greatest length that
        // stay at 1.0, and one more of either needs 1.4.
        row("start bit 511", canSignal("canStartBit", 511), "1.0");
        row("start bit 512", canSignal("canStartBit", 512), "1.4");
        row("bit length 64", canSignal("canBitLength", 64), "1.0");
        row("bit length 65", canSignal("canBitLength", 65), "1.4");
        const auto modbus = [](const char *type, const char *order) {
            return QJsonArray{widget("NumericDisplay", {},
                                     {{"parseMode", "Modbus"}, {"mbDataType", type}, {"mbRegOrder", order}})};
        };
        // Type and register order raise the tag independently: float64 does so with a plain order,
        // float32 with swapped bytes.
        row("float32 CD AB", modbus("float32", "小端(CD AB)"), "1.0");
        row("float64", modbus("float64", "大端(AB CD)"), "1.4");
        row("byte swapped", modbus("float32", "小端字节交换(DC BA)"), "1.4");
        // The key counts even with a null value and in a binding that is not Modbus.
        row("scale key", {widget("NumericDisplay", {}, {{"parseMode", "键值匹配"}, {"mbScale", QJsonValue()}})}, "1.4");
        // Bit 0 is a real bit, so a test for a non-zero value would miss it.
        row("modbus register bit", {widget("NumericDisplay", {}, {{"parseMode", "Modbus"}, {"mbBit", 0}})}, "1.3");
        // The JSON type of the same key decides: a list needs 1.3, lines of text stay at 1.0.
        row("combo options array", {widget("ComboBox", {{"options", QJsonArray{"a"}}})}, "1.3");
        row("combo options text", {widget("ComboBox", {{"options", "a\nb"}})}, "1.0");
        row("alarm list", {widget("AlarmList")}, "1.3");
        row("multi-state LED", {widget("LEDIndicator", {{"stateMode", "多状态"}})}, "1.4");
        row("integer input", {widget("LineEdit", {{"inputType", "integer"}})}, "1.5");
        row("switch parameter", {widget("ToggleSwitch", {{"parameterName", "Run"}})}, "1.5");
        row("send expression", {widget("PushButton", {{"commandInputs", QJsonArray{QJsonObject{{"valueExpression", "value*2"}}}}})}, "1.5");
        // Settings of curve 31 count although curveCount is 1, so the stored keys matter and not
        // the number of curves in use. The next row shows a bound that depends on the chart type.
        row("curve 31 poll parameter",
            {widget("DigitalTimingChart", {{"curveCount", 1}, {"_curve_31_mbPollEnableParameter", "On"}})}, "1.5");
        row("real-time curve 8 ignored",
            {widget("RealtimeChart", {{"_curve_8_mbPollEnableParameter", "On"}})}, "1.0");
        row("point poll parameter", {}, "1.5",
            {{"points", QJsonArray{QJsonObject{{"binding", QJsonObject{{"mbPollPeriodParameter", "P"}}}}}}});
        // The alarm banner sits two group boxes down, so a search that stops at the first level of
        // children would give 1.0.
        QJsonObject nested = widget("GroupBox");
        nested.insert("children", QJsonArray{QJsonObject{{"type", "GroupBox"}, {"children", QJsonArray{widget("AlarmBanner")}}}});
        row("feature deep in children", {nested}, "1.3");
    }
    void savesLowestVersionForFeatures()
    {
        QFETCH(QJsonArray, widgets);
        QFETCH(QJsonObject, logic);
        QFETCH(QJsonObject, frameTemplates);
        QFETCH(QJsonObject, enumTables);
        QFETCH(QString, version);
        QCOMPARE(requiredFormatVersion(widgets, logic, frameTemplates, enumTables), version);
    }

    void gatesRefuseLowTags_data()
    {
        QTest::addColumn<QJsonObject>("root");
        QTest::addColumn<QString>("message");
        // A missing tag is read as 1.0, which is below the 1.1 that S7 needs.
        QTest::newRow("no tag with S7 card")
            << QJsonObject{{"widgets", QJsonArray{widget("S7ConfigCard")}}} << "S7 工程需要使用 1.1 格式";
        QTest::newRow("1.1 with S7 card") << QJsonObject{{"version", "1.1"}, {"widgets", QJsonArray{widget("S7ConfigCard")}}}
                                          << QString();
        // The tag has to be a string. The number 1.5 is treated like 1.0 and does not let the S7
        // card through.
        QTest::newRow("number tag reads 1.0")
            << QJsonObject{{"version", 1.5}, {"widgets", QJsonArray{widget("S7ConfigCard")}}} << "S7 工程需要使用 1.1 格式";
        QTest::newRow("1.2 with logic") << QJsonObject{{"version", "1.2"}, {"logic", QJsonObject{{"points", QJsonArray()}}}}
                                        << "此工程需要使用 ORVP 1.3 格式";
        QTest::newRow("1.3 with rule")
            << QJsonObject{{"version", "1.3"}, {"logic", QJsonObject{{"rules", QJsonArray{QJsonObject{{"name", "r"}}}}}}}
            << "此工程需要使用 ORVP 1.4 格式";
        QTest::newRow("1.3 with enum table") << QJsonObject{{"version", "1.3"}, {"enumTables", QJsonObject{{"A", "1=a"}}}}
                                             << "此工程需要使用 ORVP 1.4 格式";
        QTest::newRow("1.4 with integer input")
            << QJsonObject{{"version", "1.4"}, {"widgets", QJsonArray{widget("LineEdit", {{"inputType", "integer"}})}}}
            << "此工程需要使用 ORVP 1.5 格式";
        QTest::newRow("1.2 with CAN initial state")
            << QJsonObject{{"version", "1.2"}, {"widgets", QJsonArray{widget("CanConfigCard", {{"canTxInitialState", "x"}})}}}
            << "CAN 发送初值或 ZLG 自定义时序需要使用 1.3 格式";
        // Both widgets need 1.3. The general message wins although the CAN card comes first in the
        // list, so the order of the checks decides and not the order of the widgets.
        QTest::newRow("1.2 alarm before CAN settings")
            << QJsonObject{{"version", "1.2"},
                           {"widgets", QJsonArray{widget("CanConfigCard", {{"zlgCustomTiming", "x"}}), widget("AlarmList")}}}
            << "此工程需要使用 ORVP 1.3 格式";
        // Loading lets an options list through below 1.3; listSettingsRaiseTagOnlyWhenSaved covers
        // what saving does with it.
        QTest::newRow("1.2 with combo options array")
            << QJsonObject{{"version", "1.2"}, {"widgets", QJsonArray{widget("ComboBox", {{"options", QJsonArray{"a"}}})}}}
            << QString();
        // Tags are matched as exact text, neither trimmed nor read as numbers, so 1.50 and a
        // leading blank are refused just like 1.6.
        for (const char *tag : {"1.6", "2.0", "1", "1.50", " 1.0"})
            QTest::newRow(tag) << QJsonObject{{"version", tag}} << "不支持的项目版本";
    }
    void gatesRefuseLowTags()
    {
        QFETCH(QJsonObject, root);
        QFETCH(QString, message);
        QCOMPARE(checkError(root), message);
    }

    void listSettingsRaiseTagOnlyWhenSaved()
    {
        const QJsonObject root{{"version", "1.2"},
                               {"widgets", QJsonArray{widget("ComboBox", {{"options", QJsonArray{"a", "b"}}})}}};
        Project p;
        QString error;
        QVERIFY2(Project::loadFromJson(root, p, &error, false), qPrintable(error));
        // The loaded tag is not kept. toJson works it out from the contents, and the options list
        // moves it from 1.2 to 1.3.
        QCOMPARE(p.toJson().value("version").toString(), QStringLiteral("1.3"));
    }

    void collectsCardIds()
    {
        const QJsonArray widgets{widget("CanConfigCard"), widget("S7ConfigCard"),
                                 QJsonObject{{"id", "box"}, {"type", "GroupBox"},
                                             {"children", QJsonArray{QJsonObject{{"id", "u"}, {"type", "UdpConfigCard"}}}}}};
        // The S7 card belongs to neither set, and the UDP card is found inside its group box, so
        // the search goes into children.
        QCOMPARE(canCardIds(widgets), (QSet<QString>{"w_CanConfigCard"}));
        QCOMPARE(linkCardIds(widgets), (QSet<QString>{"w_CanConfigCard", "u"}));
    }
};

QTEST_GUILESS_MAIN(TestFormatVersion)
#include "tst_formatversion.moc"
