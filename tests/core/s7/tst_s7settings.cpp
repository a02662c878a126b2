/*
 * Checks how S7 settings in a project are read and validated: connection cards, address bindings,
 * command values and whole widget trees. Fixtures are JSON text that the json and tree helpers
 * turn into Qt objects. The two tree functions, one finding S7 use and one checking it, learn what
 * a widget type can do from a callback, here the small catalog below, so their expected results
 * depend on its flags. An empty message stands for success throughout, and error texts are
 * compared whole.
 */
#include "core/s7/s7settings.h"
#include "s7testkit.h"

#include <QJsonDocument>
#include <QTest>

using namespace vtl;
using s7test::json;
using s7test::tree;

namespace {

// A few widget types as the widget catalog describes them.
std::optional<S7WidgetTraits> catalog(const QString &type, const QJsonObject &properties)
{
    // A non-empty parameterName makes the widget a parameter editor, which switches off the last
    // two flags of a ToggleSwitch.
    const bool parameterEditor = !properties.value(QStringLiteral("parameterName")).toString().isEmpty();
    // The flags are filled by position, so reordering the fields of S7WidgetTraits would silently
    // change their meaning here.
    if (type == QLatin1String("PushButton"))
        return S7WidgetTraits{true, true, true, true};
    if (type == QLatin1String("ToggleSwitch"))
        return S7WidgetTraits{true, true, !parameterEditor, !parameterEditor};
    // Differs from PushButton only in the second flag.
    if (type == QLatin1String("NumericDisplay"))
        return S7WidgetTraits{true, false, true, true};
    if (type == QLatin1String("RealtimeChart") || type == QLatin1String("DigitalTimingChart")
        || type == QLatin1String("S7ConfigCard") || type == QLatin1String("SerialConfigCard")) {
        return S7WidgetTraits{false, false, false, true};
    }
    // Types without an entry give no traits. The "Gizmo" row needs this to have its binding
    // ignored. Group has no entry either, yet its children must still be searched.
    return std::nullopt;
}

// One text serves for each bad card setting, so it does not tell which key was wrong.
const QString kSettings = QStringLiteral("S7 连接参数无效，请检查 IPv4 地址、机架、插槽、端口与周期");
const QString kCardId = QStringLiteral("S7 连接卡片需要唯一的控件 ID");
const QString kMismatch = QStringLiteral("S7 地址宽度与数据类型不匹配");
const QString kMissing = QStringLiteral("请填写 S7 地址和数据类型");
const QString kPeriod = QStringLiteral("S7 采集周期必须为 0–60000 毫秒");
const QString kReadOnly = QStringLiteral("S7 输入区 I 只读，请选择 DB、M 或 Q 写入");
// %1 takes the card id and stays empty when the widget names no card.
const QString kNoCard = QStringLiteral("S7 连接引用不存在或不是 S7 卡片：%1");

} // namespace

class TestS7Settings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsDefaults()
    {
        // An empty card is valid: a key that is absent takes its default. A key that is present
        // with a wrong type or null is refused instead, see "port null".
        const std::optional<S7Settings> s = s7SettingsFromCard(QJsonObject());
        QVERIFY(s);
        QCOMPARE(s->host, QStringLiteral("127.0.0.1"));
        QCOMPARE(s->port, 102);
        QCOMPARE(s->rack, 0);
        QCOMPARE(s->slot, 1);
        QCOMPARE(s->connectionType, 1);
        QCOMPARE(s->period, 500);
        QCOMPARE(s->timeout, 1000);
        QCOMPARE(s->reconnectInterval, 1000);
        QVERIFY(!s->autoConnect);
        QVERIFY(s->autoReconnect);

        // Most numbers sit on the edge of their range: rack 7, slot 31, connection type 3 and
        // 60000 are the highest accepted, timeout 1 the lowest. A port of 102.0 is a whole number
        // and passes, and blanks around the host are trimmed.
        const auto set = s7SettingsFromCard(json(R"({"host":" 10.0.0.1 ","port":102.0,"rack":7,"slot":31,
            "connectionType":3,"period":60000,"timeout":1,"reconnectInterval":60000,"autoConnect":true,"autoReconnect":false})"));
        QVERIFY(set);
        QCOMPARE(set->host, QStringLiteral("10.0.0.1"));
        QCOMPARE(set->slot, 31);
        QVERIFY(set->autoConnect);
        QVERIFY(!set->autoReconnect);
    }

    void refusesBadSettings_data()
    {
        // Each row sets a single key and leaves the rest to the defaults, so a refusal can only
        // come from that key.
        QTest::addColumn<QByteArray>("card");
        // An octet with leading zeros is refused, although 000 would still be in range as a
        // number.
        QTest::newRow("leading zero") << QByteArray(R"({"host":"192.168.000.1"})");
        QTest::newRow("octet 256") << QByteArray(R"({"host":"256.1.1.1"})");
        QTest::newRow("three parts") << QByteArray(R"({"host":"1.2.3"})");
        QTest::newRow("trailing point") << QByteArray(R"({"host":"1.2.3.4."})");
        QTest::newRow("name") << QByteArray(R"({"host":"plc.local"})");
        // An empty host that is written out does not fall back to the default.
        QTest::newRow("empty host") << QByteArray(R"({"host":""})");
        QTest::newRow("host number") << QByteArray(R"({"host":1})");
        QTest::newRow("rack 8") << QByteArray(R"({"rack":8})");
        QTest::newRow("slot 32") << QByteArray(R"({"slot":32})");
        QTest::newRow("type 0") << QByteArray(R"({"connectionType":0})");
        QTest::newRow("type 4") << QByteArray(R"({"connectionType":4})");
        // A card period of 0 is refused, while the period message for bindings allows 0.
        QTest::newRow("period 0") << QByteArray(R"({"period":0})");
        QTest::newRow("period 60001") << QByteArray(R"({"period":60001})");
        QTest::newRow("timeout 0") << QByteArray(R"({"timeout":0})");
        QTest::newRow("reconnect fraction") << QByteArray(R"({"reconnectInterval":1.5})");
        QTest::newRow("port 0") << QByteArray(R"({"port":0})");
        QTest::newRow("port 65536") << QByteArray(R"({"port":65536})");
        // Nothing is converted: text is no number, and further down 1 is no bool.
        QTest::newRow("port text") << QByteArray(R"({"port":"102"})");
        QTest::newRow("port null") << QByteArray(R"({"port":null})");
        QTest::newRow("autoConnect 1") << QByteArray(R"({"autoConnect":1})");
        QTest::newRow("autoReconnect text") << QByteArray(R"({"autoReconnect":"true"})");
    }
    void refusesBadSettings()
    {
        QFETCH(QByteArray, card);
        QString error;
        QVERIFY(!s7SettingsFromCard(json(card.constData()), &error));
        QCOMPARE(error, kSettings);
    }

    void readsBindings_data()
    {
        QTest::addColumn<QByteArray>("binding");
        QTest::addColumn<QString>("error");
        QTest::newRow("bool bit") << QByteArray(R"({"address":"DB1.DBX0.0","dataType":"BOOL"})") << "";
        // The address covers two bytes and BOOL needs one.
        QTest::newRow("word as bool") << QByteArray(R"({"address":"DB1.DBW0","dataType":"BOOL"})") << kMismatch;
        QTest::newRow("bit as int") << QByteArray(R"({"address":"DB1.DBX0.0","dataType":"INT"})") << kMismatch;
        QTest::newRow("dword as word") << QByteArray(R"({"address":"DB1.DBD4","dataType":"WORD"})") << kMismatch;
        // Width has to agree, not the kind of value: DBD is four bytes, so REAL and DINT both fit.
        QTest::newRow("dword real") << QByteArray(R"({"address":"DB1.DBD4","dataType":"REAL"})") << "";
        QTest::newRow("dword dint") << QByteArray(R"({"address":"DB1.DBD4","dataType":"dint","period":60000})") << "";
        QTest::newRow("missing type") << QByteArray(R"({"address":"DB1.DBD4"})") << kMissing;
        QTest::newRow("missing address") << QByteArray(R"({"dataType":"REAL"})") << kMissing;
        // A value of the wrong JSON type counts as missing, not as a bad address.
        QTest::newRow("address number") << QByteArray(R"({"address":4,"dataType":"REAL"})") << kMissing;
        // Messages of the address and type parsers come through unchanged.
        QTest::newRow("bad address") << QByteArray(R"({"address":"X1","dataType":"REAL"})")
                                     << QStringLiteral("无效 S7 地址：%1（示例 DB1.DBX0.0、DB1.DBD4、M0.0、QW2）").arg("X1");
        QTest::newRow("bad type") << QByteArray(R"({"address":"MD0","dataType":"FLOAT"})")
                                  << QStringLiteral("不支持的数据类型：FLOAT");
        QTest::newRow("period -1") << QByteArray(R"({"address":"MD0","dataType":"REAL","period":-1})") << kPeriod;
        QTest::newRow("period text") << QByteArray(R"({"address":"MD0","dataType":"REAL","period":"5"})") << kPeriod;
    }
    void readsBindings()
    {
        QFETCH(QByteArray, binding);
        QFETCH(QString, error);
        QString message;
        const std::optional<S7::Address> a = s7BindingFromJson(json(binding.constData()), &message);
        QCOMPARE(message, error);
        // The result and the message have to agree: a binding is returned exactly when the message
        // is empty.
        QCOMPARE(a.has_value(), error.isEmpty());
    }

    void keepsWhatABindingNames()
    {
        const auto a = s7BindingFromJson(json(R"({"address":"db1.dbd4","dataType":" real ","period":250})"));
        QVERIFY(a);
        // The binding keeps the canonical address and type name, not the text as typed.
        QCOMPARE(a->address.text, QStringLiteral("DB1.DBD4"));
        QCOMPARE(a->type.name, QStringLiteral("REAL"));
        QCOMPARE(a->period, 250);
    }

    void checksWriteValues()
    {
        // Built by hand from kind, width and name, without the name lookup. The name ends up in
        // the error text.
        const S7DataType byte{S7DataKind::Byte, 1, QStringLiteral("BYTE")};
        const S7DataType boolean{S7DataKind::Bool, 1, QStringLiteral("BOOL")};
        // A BYTE holds 0–255, so the stored 300 is refused.
        QCOMPARE(checkS7Command(json(R"({"s7Command":{"value":300}})"), byte, QStringLiteral("PushButton")),
                 QStringLiteral("值“300”无效或超出 BYTE 范围"));
        // With an input id set, the stored value is not checked, so the same 300 passes.
        QCOMPARE(checkS7Command(json(R"({"s7Command":{"value":300},"s7InputId":"in1"})"), byte, QStringLiteral("PushButton")),
                 QString());
        // A null value is present but unusable, and it shows as empty text in the message.
        QCOMPARE(checkS7Command(json(R"({"s7Command":{"value":null}})"), byte, QStringLiteral("PushButton")),
                 QStringLiteral("值“”无效或超出 BYTE 范围"));
        // Both values of a switch are checked. The first is fine, so the error has to come from
        // offValue.
        QCOMPARE(checkS7Command(json(R"({"s7Command":{"onValue":true,"offValue":"2"}})"), boolean, QStringLiteral("ToggleSwitch")),
                 QStringLiteral("值“2”无效或超出 BOOL 范围"));
        // An offValue that is absent is accepted, unlike the null value above.
        QCOMPARE(checkS7Command(json(R"({"s7Command":{"onValue":true}})"), boolean, QStringLiteral("ToggleSwitch")),
                 QString());
        // The stored value of a ComboBox is not checked here, so even 300 gives no error.
        QCOMPARE(checkS7Command(json(R"({"s7Command":{"value":300}})"), byte, QStringLiteral("ComboBox")), QString());
    }

    void findsS7Use_data()
    {
        QTest::addColumn<QByteArray>("widgets");
        QTest::addColumn<bool>("uses");
        QTest::newRow("nothing") << QByteArray(R"([{"type":"PushButton","properties":{"commandMode":"Modbus"}}])") << false;
        QTest::newRow("card deep") << QByteArray(R"([{"type":"Group","children":[{"type":"Group","children":[{"type":"S7ConfigCard"}]}]}])") << true;
        QTest::newRow("binding") << QByteArray(R"([{"type":"NumericDisplay","binding":{"parseMode":"S7"}}])") << true;
        QTest::newRow("binding unknown type") << QByteArray(R"([{"type":"Gizmo","binding":{"parseMode":"S7"}}])") << false;
        QTest::newRow("command") << QByteArray(R"([{"type":"PushButton","properties":{"commandMode":"S7"}}])") << true;
        // The parameterName turns off the flags that the plain switch has, so the command mode
        // left in the properties no longer counts.
        QTest::newRow("command of a parameter editor") << QByteArray(R"([{"type":"ToggleSwitch","properties":{"commandMode":"S7","parameterName":"p"}}])") << false;
        QTest::newRow("display has no commands") << QByteArray(R"([{"type":"NumericDisplay","properties":{"commandMode":"S7"}}])") << false;
        // Curve keys count from 0, so the third curve is _curve_2 and is in use only when
        // curveCount is at least 3.
        QTest::newRow("third curve of three") << QByteArray(R"([{"type":"RealtimeChart","properties":{"curveCount":3,"_curve_2_parseMode":"S7"}}])") << true;
        // Keys of curves past the count may stay in the properties and must be ignored.
        QTest::newRow("third curve of two") << QByteArray(R"([{"type":"RealtimeChart","properties":{"curveCount":2,"_curve_2_parseMode":"S7"}}])") << false;
        // A timing chart has curve bindings only when timingSource holds the per-channel text used
        // in the next row.
        QTest::newRow("timing chart not per channel") << QByteArray(R"([{"type":"DigitalTimingChart","properties":{"_curve_0_parseMode":"S7"}}])") << false;
        QTest::newRow("timing chart per channel") << QByteArray(R"([{"type":"DigitalTimingChart","properties":{"timingSource":"逐路绑定","curveCount":20,"_curve_19_parseMode":"S7"}}])") << true;
        // The count is read as the chart reads it: past the int range it is the most curves.
        QTest::newRow("count beyond the int range") << QByteArray(R"([{"type":"RealtimeChart","properties":{"curveCount":3000000000,"_curve_7_parseMode":"S7"}}])") << true;
        // The count is held to a maximum that still includes index 31, not rejected or reset to a
        // small default.
        QTest::newRow("count beyond the maximum") << QByteArray(R"([{"type":"DigitalTimingChart","properties":{"timingSource":"逐路绑定","curveCount":1e12,"_curve_31_parseMode":"S7"}}])") << true;
        // Cutting 2.5 down to 2 would bring index 1 into use and give true. The expected false
        // shows that a fractional count is not simply rounded down.
        QTest::newRow("fractional count") << QByteArray(R"([{"type":"RealtimeChart","properties":{"curveCount":2.5,"_curve_1_parseMode":"S7"}}])") << false;
    }
    void findsS7Use()
    {
        QFETCH(QByteArray, widgets);
        QTEST(projectUsesS7(tree(widgets.constData()), catalog), "uses");
    }

    void checksProjects_data()
    {
        QTest::addColumn<QByteArray>("widgets");
        QTest::addColumn<bool>("external");
        QTest::addColumn<QString>("error");
        // A sound card with the id "plc", so that an error in a row built on it comes from the
        // other widget.
        const QByteArray card = R"({"type":"S7ConfigCard","id":"plc","properties":{"host":"192.168.0.10"}})";
        // Puts the card in front of one widget and makes both an array. The return type is spelled
        // out because joining with + can yield a string builder object that refers to its parts
        // instead of a QByteArray.
        const auto with = [&card](const char *widget) -> QByteArray { return "[" + card + "," + QByteArray(widget) + "]"; };
        QTest::newRow("sound") << with(R"({"type":"NumericDisplay","binding":{"parseMode":"S7","sourceCardId":"plc","s7":{"address":"DB1.DBD4","dataType":"REAL"}}})")
                               << false << "";
        // The second card sits inside a group: ids have to be unique over the whole tree, not just
        // among siblings.
        QTest::newRow("duplicate card") << QByteArray(QByteArray("[") + card + ",{\"type\":\"Group\",\"children\":[" + card + "]}]") << false << kCardId;
        QTest::newRow("card without id") << QByteArray(R"([{"type":"S7ConfigCard"}])") << false << kCardId;
        QTest::newRow("card settings") << QByteArray(R"([{"type":"S7ConfigCard","id":"a","properties":{"rack":8}}])") << false << kSettings;
        // The value 1 fits a BYTE and the card exists, which leaves the input area as the only
        // reason to refuse.
        QTest::newRow("write to I") << with(R"({"type":"PushButton","properties":{"commandMode":"S7","commandTargetId":"plc","s7Command":{"address":"IB0","dataType":"BYTE","value":1}}})")
                                    << false << kReadOnly;
        QTest::newRow("write out of range") << with(R"({"type":"PushButton","properties":{"commandMode":"S7","commandTargetId":"plc","s7Command":{"address":"MB0","dataType":"BYTE","value":300}}})")
                                            << false << QStringLiteral("值“300”无效或超出 BYTE 范围");
        // Same as the row before except for s7InputId, which lifts the check of the stored value.
        QTest::newRow("input supplies the value") << with(R"({"type":"PushButton","properties":{"commandMode":"S7","commandTargetId":"plc","s7InputId":"in","s7Command":{"address":"MB0","dataType":"BYTE","value":300}}})")
                                                  << false << "";
        // A command with a write point needs neither a card nor an address of its own.
        QTest::newRow("write point instead") << with(R"({"type":"PushButton","properties":{"commandMode":"S7","s7WritePoint":"P1"}})")
                                             << false << "";
        QTest::newRow("command address missing") << with(R"({"type":"ToggleSwitch","properties":{"commandMode":"S7","commandTargetId":"plc","s7Command":{}}})")
                                                 << false << kMissing;
        // The id exists but belongs to a serial card, which is treated like an id that does not
        // exist.
        QTest::newRow("serial card named") << QByteArray(R"([{"type":"SerialConfigCard","id":"com1"},{"type":"NumericDisplay","binding":{"parseMode":"S7","sourceCardId":"com1","s7":{"address":"MW0","dataType":"INT"}}}])")
                                           << false << kNoCard.arg("com1");
        // With external set, an id that no card in the tree has is accepted.
        QTest::newRow("external allowed") << QByteArray(R"([{"type":"NumericDisplay","binding":{"parseMode":"S7","sourceCardId":"com1","s7":{"address":"MW0","dataType":"INT"}}}])")
                                          << true << "";
        // External references still need an id, so an empty one is refused in either mode.
        QTest::newRow("empty card id even external") << QByteArray(R"([{"type":"NumericDisplay","binding":{"parseMode":"S7","s7":{"address":"MW0","dataType":"INT"}}}])")
                                                     << true << kNoCard.arg("");
        QTest::newRow("binding mismatch") << with(R"({"type":"NumericDisplay","binding":{"parseMode":"S7","sourceCardId":"plc","s7":{"address":"MW0","dataType":"REAL"}}})")
                                          << false << kMismatch;
        QTest::newRow("binding period") << with(R"({"type":"NumericDisplay","binding":{"parseMode":"S7","sourceCardId":"plc","s7":{"address":"MW0","dataType":"INT","period":60001}}})")
                                        << false << kPeriod;
        QTest::newRow("curve card") << with(R"({"type":"RealtimeChart","properties":{"curveCount":2,"_curve_1_parseMode":"S7","_curve_1_sourceCardId":"nope","_curve_1_s7":{"address":"MW0","dataType":"INT"}}})")
                                    << false << kNoCard.arg("nope");
        // Index 1 is past a count of 1, so its unknown card and its absent address do not matter.
        QTest::newRow("curve beyond count") << with(R"({"type":"RealtimeChart","properties":{"curveCount":1,"_curve_1_parseMode":"S7","_curve_1_sourceCardId":"nope"}})")
                                            << false << "";
        // The display comes first and names an unknown card, yet the bad port is reported. Cards
        // therefore have to be checked over the whole tree before references are followed.
        QTest::newRow("card checked before a reference") << QByteArray(R"([{"type":"NumericDisplay","binding":{"parseMode":"S7","sourceCardId":"x"}},{"type":"S7ConfigCard","id":"a","properties":{"port":0}}])")
                                                         << false << kSettings;
    }
    void checksProjects()
    {
        QFETCH(QByteArray, widgets);
        QFETCH(bool, external);
        QFETCH(QString, error);
        QString message;
        const QJsonArray array = tree(widgets.constData());
        // Guards the fixture itself: with an empty array, a row that expects no error could pass
        // without checking a widget.
        QVERIFY(!array.isEmpty());
        QCOMPARE(checkS7Widgets(array, &message, external, catalog), error.isEmpty());
        QCOMPARE(message, error);
    }
};

// Runs with a QCoreApplication, so no display is needed. The moc include below must stay, because
// the Q_OBJECT class is defined in this source and not in a header.
QTEST_GUILESS_MAIN(TestS7Settings)
#include "tst_s7settings.moc"
