// Reading a widget's binding into its run-time record.
#include "core/binding/bindingobject.h"
#include "core/binding/bindingspec.h"
#include "bindingtestkit.h"

#include <QJsonDocument>
#include <QTest>

using namespace vtl;
using bindingtest::json;

namespace {

// Builds the widget by splicing text. The type is put between quotes, while properties and binding
// go in as raw JSON, so a row can pass null or a quoted string as the binding. Both must be
// complete JSON values, or the whole document fails to parse.
QJsonObject widget(const QByteArray &binding, const QByteArray &type = "NumericDisplay",
                   const QByteArray &properties = "{}")
{
    return json("{\"id\":\"w1\",\"type\":\"" + type + "\",\"properties\":" + properties
                + ",\"binding\":" + binding + "}");
}

// Members without the enclosing braces, so that a row can add further keys beside them. This one
// leaves parseMode to the row, while kCan below brings its own. DBD4 is a double word, four bytes
// wide like REAL.
const QByteArray kS7 = "\"s7\":{\"address\":\"DB1.DBD4\",\"dataType\":\"REAL\",\"period\":200}";
const QByteArray kCan = "\"parseMode\":\"CAN信号\",\"canId\":\"123\",\"canStartBit\":8,\"canBitLength\":16";

} // namespace

// Most tests here build a widget from JSON text, read it with readBindingSpec and look at the
// fields of the result. An empty optional means that the binding is refused, so each test checks
// that there is a record before it reads a field. The first table settles what is accepted, and
// the later tests what an accepted binding holds.
class TestBindingSpec : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void acceptsOrRefusesBindings_data()
    {
        QTest::addColumn<QByteArray>("binding");
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<QByteArray>("properties");
        QTest::addColumn<bool>("accepted");

        const QByteArray nd = "NumericDisplay";
        const QByteArray none = "{}";
        // The text null becomes a JSON null under the binding key. A widget that lacks the key
        // altogether is covered by widgetWithoutBindingKeyHasNoSpec.
        QTest::newRow("no binding object") << QByteArray("null") << nd << none << false;
        QTest::newRow("empty binding") << QByteArray("{}") << nd << none << false;
        QTest::newRow("binding not an object") << QByteArray("\"temp\"") << nd << none << false;
        QTest::newRow("key mode without key") << QByteArray("{\"parseMode\":\"键值匹配\"}") << nd << none << false;
        QTest::newRow("key mode with key") << QByteArray("{\"parseMode\":\"键值匹配\",\"key\":\"temp\"}") << nd
                                           << none << true;
        // A missing mode, or one that is not a text, falls back to key matching. A text that names
        // no known mode is refused instead, as the "unknown mode" row shows with the first half of
        // a valid name.
        QTest::newRow("mode missing reads as key") << QByteArray("{\"key\":\"temp\"}") << nd << none << true;
        QTest::newRow("mode not a string reads as key")
            << QByteArray("{\"parseMode\":3,\"key\":\"temp\"}") << nd << none << true;
        // The key is filled in here, so it is the mode alone that refuses the binding.
        QTest::newRow("unbound") << QByteArray("{\"parseMode\":\"未绑定\",\"key\":\"temp\"}") << nd << none << false;
        QTest::newRow("unknown mode") << QByteArray("{\"parseMode\":\"键值\",\"key\":\"temp\"}") << nd << none
                                      << false;
        QTest::newRow("data point with key")
            << QByteArray("{\"parseMode\":\"工程数据点\",\"key\":\"p\"}") << nd << none << true;
        QTest::newRow("named signal without key")
            << QByteArray("{\"parseMode\":\"CAN 信号名称\"}") << nd << none << false;
        // Each mode looks at its own field: the key a does not make up for the missing jsonPath.
        QTest::newRow("json path empty") << QByteArray("{\"parseMode\":\"JSON路径\",\"key\":\"a\"}") << nd << none
                                         << false;
        QTest::newRow("json path") << QByteArray("{\"parseMode\":\"JSON路径\",\"jsonPath\":\"a.b\"}") << nd
                                   << none << true;
        QTest::newRow("hex needs nothing more") << QByteArray("{\"parseMode\":\"HEX字节提取\"}") << nd << none
                                                << true;
        QTest::newRow("modbus needs nothing more") << QByteArray("{\"parseMode\":\"Modbus\"}") << nd << none
                                                   << true;
        // A poll parameter may be absent or a text, even an empty one. A number, an object or an
        // explicit null refuses the whole binding, unlike most other keys, where a value of the
        // wrong kind falls back to a default.
        QTest::newRow("modbus poll enable number")
            << QByteArray("{\"parseMode\":\"Modbus\",\"mbPollEnableParameter\":1}") << nd << none << false;
        QTest::newRow("modbus poll enable null")
            << QByteArray("{\"parseMode\":\"Modbus\",\"mbPollEnableParameter\":null}") << nd << none << false;
        QTest::newRow("modbus poll period object")
            << QByteArray("{\"parseMode\":\"Modbus\",\"mbPollPeriodParameter\":{}}") << nd << none << false;
        QTest::newRow("modbus poll parameters texts")
            << QByteArray("{\"parseMode\":\"Modbus\",\"mbPollEnableParameter\":\"run\","
                          "\"mbPollPeriodParameter\":\"\"}")
            << nd << none << true;
        // The same number is ignored here, because the poll parameters are checked in Modbus mode
        // only.
        QTest::newRow("poll parameter number outside modbus")
            << QByteArray("{\"key\":\"t\",\"mbPollEnableParameter\":1}") << nd << none << true;
        QTest::newRow("s7 valid") << QByteArray("{\"parseMode\":\"S7\"," + kS7 + "}") << nd << none << true;
        // An S7 binding with an endpoint is refused, but an empty endpoint counts as none. That
        // matters for curves, whose binding object always contains the sourceEndpoint key.
        QTest::newRow("s7 with endpoint")
            << QByteArray("{\"parseMode\":\"S7\",\"sourceEndpoint\":\"ch1\"," + kS7 + "}") << nd << none << false;
        QTest::newRow("s7 with empty endpoint")
            << QByteArray("{\"parseMode\":\"S7\",\"sourceEndpoint\":\"\"," + kS7 + "}") << nd << none << true;
        // DBW addresses a word of two bytes, while REAL needs four, so address and type contradict
        // each other.
        QTest::newRow("s7 width mismatch")
            << QByteArray("{\"parseMode\":\"S7\",\"s7\":{\"address\":\"DB1.DBW4\",\"dataType\":\"REAL\"}}") << nd
            << none << false;
        QTest::newRow("s7 missing") << QByteArray("{\"parseMode\":\"S7\"}") << nd << none << false;
        // The HEX mode is accepted for NumericDisplay above. The widget type refuses it here, by
        // the rule that widgetSupportsMode states for industrial symbols.
        QTest::newRow("industrial hex") << QByteArray("{\"parseMode\":\"HEX字节提取\"}")
                                        << QByteArray("PressureGauge") << none << false;
        QTest::newRow("industrial json path")
            << QByteArray("{\"parseMode\":\"JSON路径\",\"jsonPath\":\"a.b\"}") << QByteArray("PressureGauge")
            << none << true;
        // A switch that names a parameter in its properties takes no binding, although the binding
        // itself is valid. The empty name in the next row counts as no parameter.
        QTest::newRow("toggle editing a parameter")
            << QByteArray("{\"key\":\"t\"}") << QByteArray("ToggleSwitch")
            << QByteArray("{\"parameterName\":\"pump\"}") << false;
        QTest::newRow("toggle with empty parameter")
            << QByteArray("{\"key\":\"t\"}") << QByteArray("ToggleSwitch") << QByteArray("{\"parameterName\":\"\"}")
            << true;
        QTest::newRow("can signal valid") << QByteArray("{" + kCan + "}") << nd << none << true;
        // Three hex digits make no whole number of bytes, and the binding is refused. A bad
        // frameHeader, by contrast, is read as empty and leaves the binding accepted.
        QTest::newRow("can signal odd prefix")
            << QByteArray("{" + kCan + ",\"canPrefix\":\"62F\"}") << nd << none << false;
        QTest::newRow("can signal bad id")
            << QByteArray("{\"parseMode\":\"CAN信号\",\"canId\":\"xyz\",\"canBitLength\":8}") << nd << none << false;
        // The length has to be given: a missing canBitLength is not replaced by a default here,
        // although the binding object of a curve would write 8.
        QTest::newRow("can signal no length")
            << QByteArray("{\"parseMode\":\"CAN信号\",\"canId\":\"123\"}") << nd << none << false;
        // A per-channel timing chart's channel is a binding of its own; the chart's status word
        // is the symbol's value and keeps the symbol's modes.
        const QByteArray timing = "DigitalTimingChart";
        // The two rows differ in timingSource alone. It decides whether the same CAN binding on
        // the same chart type is accepted.
        QTest::newRow("timing channel can signal")
            << QByteArray("{" + kCan + "}") << timing << QByteArray("{\"timingSource\":\"逐路绑定\"}") << true;
        QTest::newRow("timing status word can signal") << QByteArray("{" + kCan + "}") << timing << none << false;
    }

    void acceptsOrRefusesBindings()
    {
        QFETCH(QByteArray, binding);
        QFETCH(QByteArray, type);
        QFETCH(QByteArray, properties);
        QFETCH(bool, accepted);
        const QJsonObject w = widget(binding, type, properties);
        const std::optional<BindingSpec> spec = readBindingSpec(w);
        QCOMPARE(spec.has_value(), accepted);
        // The checks' short reading agrees with the full BindingSpec on every row.
        const std::optional<BindingSource> source = readBindingSource(
            QString::fromUtf8(type), json(binding), json(properties));
        QCOMPARE(source.has_value(), accepted);
        // source may be dereferenced here because the comparison above has ended the test if only
        // one of the two holds a value.
        if (spec) {
            QCOMPARE(source->parseMode, spec->parseMode);
            QCOMPARE(source->sourceCardId, spec->sourceCardId);
            QCOMPARE(source->sourceEndpoint, spec->sourceEndpoint);
        }
    }

    void widgetWithoutBindingKeyHasNoSpec()
    {
        QVERIFY(!readBindingSpec(json("{\"type\":\"NumericDisplay\"}")));
    }

    // Pins what the record holds when a binding sets just its mode and key. The fallbacks apply to
    // keys that are missing, so they can differ from the defaults readBindingObject writes out:
    // dataType is uint16 here but float32 for a curve.
    void keyBindingTakesDefaults()
    {
        const std::optional<BindingSpec> s = readBindingSpec(widget("{\"parseMode\":\"键值匹配\",\"key\":\"temp\"}"));
        QVERIFY(s);
        QCOMPARE(s->widgetId, QStringLiteral("w1"));
        QCOMPARE(s->widgetType, QStringLiteral("NumericDisplay"));
        QCOMPARE(s->valueProperty, QStringLiteral("value"));
        QCOMPARE(s->parseMode, QStringLiteral("键值匹配"));
        QCOMPARE(s->key, QStringLiteral("temp"));
        QVERIFY(s->sourceCardId.isEmpty());
        QVERIFY(s->sourceEndpoint.isEmpty());
        QVERIFY(!s->s7);
        QVERIFY(s->pointName.isEmpty());
        QCOMPARE(s->byteOffset, 0);
        QCOMPARE(s->dataType, QStringLiteral("uint16"));
        QCOMPARE(s->byteOrder, QStringLiteral("大端(BE)"));
        QCOMPARE(s->mbArea, QStringLiteral("保持寄存器"));
        QCOMPARE(s->mbRegOrder, QStringLiteral("大端(AB CD)"));
        QCOMPARE(s->mbDataType, QStringLiteral("uint16"));
        QCOMPARE(s->mbBit, -1);
        QCOMPARE(s->mbSlaveFilter, -1);
        QCOMPARE(s->mbFcFilter, -1);
        QCOMPARE(s->mbScale, 1.0);
        QCOMPARE(s->mbOffset, 0.0);
        QCOMPARE(s->displayFormat, QStringLiteral("自动"));
        QCOMPARE(s->decimals, QStringLiteral("自动"));
        QCOMPARE(s->onValue, QStringLiteral("1"));
        QCOMPARE(s->offValue, QStringLiteral("0"));
        // The CAN fields keep their initial values outside CAN mode, which is why bitLength is 1
        // although no signal was given.
        QCOMPARE(s->canId, CanId());
        QCOMPARE(s->canSignal.bitLength, 1);
        QVERIFY(s->canPrefix.isEmpty());
        QVERIFY(s->frameBuffers.isEmpty());
    }

    // Keys of the wrong kind do not refuse these bindings; the field takes its default or a text
    // form. Each row names one field and the value it must end up with.
    void bindingKeysAreReadLeniently_data()
    {
        QTest::addColumn<QByteArray>("binding");
        QTest::addColumn<QByteArray>("properties");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("expected");

        const QByteArray none = "{}";
        // A fraction is not rounded or cut: 2.5 gives the default 0 and not 2. The text "4" is not
        // converted to a number either.
        QTest::newRow("byteOffset fraction") << QByteArray("{\"key\":\"k\",\"byteOffset\":2.5}") << none
                                             << "byteOffset" << QVariant(0);
        QTest::newRow("byteOffset text") << QByteArray("{\"key\":\"k\",\"byteOffset\":\"4\"}") << none
                                         << "byteOffset" << QVariant(0);
        QTest::newRow("byteOffset beyond 32 bits")
            << QByteArray("{\"key\":\"k\",\"byteOffset\":4294967296}") << none << "byteOffset" << QVariant(0);
        QTest::newRow("byteOffset whole") << QByteArray("{\"key\":\"k\",\"byteOffset\":3}") << none << "byteOffset"
                                          << QVariant(3);
        QTest::newRow("frameHeader not hex") << QByteArray("{\"key\":\"k\",\"frameHeader\":\"ZZ\"}") << none
                                             << "frameHeader" << QVariant(QByteArray());
        QTest::newRow("frameHeader hex") << QByteArray("{\"key\":\"k\",\"frameHeader\":\"aa 55\"}") << none
                                         << "frameHeader" << QVariant(QByteArray("\xAA\x55"));
        QTest::newRow("dataType number") << QByteArray("{\"key\":\"k\",\"dataType\":1}") << none << "dataType"
                                         << QVariant(QStringLiteral("uint16"));
        QTest::newRow("mbScale text") << QByteArray("{\"key\":\"k\",\"mbScale\":\"2\"}") << none << "mbScale"
                                      << QVariant(1.0);
        QTest::newRow("mbScale number") << QByteArray("{\"key\":\"k\",\"mbScale\":0.1}") << none << "mbScale"
                                        << QVariant(0.1);
        // Text fields differ. A number given as key becomes its text 5, while a number given as
        // dataType or displayFormat falls back to the default.
        QTest::newRow("key number as text") << QByteArray("{\"key\":5}") << none << "key"
                                            << QVariant(QStringLiteral("5"));
        // A data point is found by its key alone, so a card or endpoint left in the binding is
        // dropped. The key mode keeps its card, as the row after next shows.
        QTest::newRow("data point drops card")
            << QByteArray("{\"parseMode\":\"工程数据点\",\"key\":\"p\",\"sourceCardId\":\"c1\","
                          "\"sourceEndpoint\":\"e\"}")
            << none << "sourceCardId" << QVariant(QString());
        QTest::newRow("data point drops endpoint")
            << QByteArray("{\"parseMode\":\"工程数据点\",\"key\":\"p\",\"sourceEndpoint\":\"e\"}") << none
            << "sourceEndpoint" << QVariant(QString());
        QTest::newRow("card kept for key mode")
            << QByteArray("{\"key\":\"p\",\"sourceCardId\":\"c1\"}") << none << "sourceCardId"
            << QVariant(QStringLiteral("c1"));
        QTest::newRow("decimals number") << QByteArray("{\"key\":\"k\"}") << QByteArray("{\"decimals\":2}")
                                         << "decimals" << QVariant(QStringLiteral("2"));
        // An empty decimals text is replaced by the automatic setting, but a null onValue becomes
        // an empty text and does not return to its default 1.
        QTest::newRow("decimals empty") << QByteArray("{\"key\":\"k\"}") << QByteArray("{\"decimals\":\"\"}")
                                        << "decimals" << QVariant(QStringLiteral("自动"));
        QTest::newRow("onValue bool") << QByteArray("{\"key\":\"k\"}") << QByteArray("{\"onValue\":true}")
                                      << "onValue" << QVariant(QStringLiteral("true"));
        QTest::newRow("onValue null is empty") << QByteArray("{\"key\":\"k\"}") << QByteArray("{\"onValue\":null}")
                                               << "onValue" << QVariant(QString());
        QTest::newRow("offValue number") << QByteArray("{\"key\":\"k\"}") << QByteArray("{\"offValue\":2.5}")
                                         << "offValue" << QVariant(QStringLiteral("2.5"));
        QTest::newRow("displayFormat number") << QByteArray("{\"key\":\"k\"}")
                                              << QByteArray("{\"displayFormat\":1}") << "displayFormat"
                                              << QVariant(QStringLiteral("自动"));
    }

    void bindingKeysAreReadLeniently()
    {
        QFETCH(QByteArray, binding);
        QFETCH(QByteArray, properties);
        QFETCH(QString, field);
        QFETCH(QVariant, expected);
        const std::optional<BindingSpec> s = readBindingSpec(widget(binding, "NumericDisplay", properties));
        QVERIFY(s);
        // QFETCH delivers the field's name as text, and this table maps it to the member. A row
        // for another field needs an entry here as well.
        const QHash<QString, QVariant> fields{
            {"byteOffset", s->byteOffset},       {"frameHeader", s->frameHeader},
            {"dataType", s->dataType},           {"mbScale", s->mbScale},
            {"key", s->key},                     {"sourceCardId", s->sourceCardId},
            {"sourceEndpoint", s->sourceEndpoint}, {"decimals", s->decimals},
            {"onValue", s->onValue},             {"offValue", s->offValue},
            {"displayFormat", s->displayFormat},
        };
        // Without this check a misspelt field would be compared as an invalid QVariant, and the
        // failure would look like a wrong value.
        QVERIFY(fields.contains(field));
        QCOMPARE(fields.value(field), expected);
    }

    void valuePropertyComesFromCatalog_data()
    {
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<QString>("property");
        QTest::newRow("led") << QByteArray("LEDIndicator") << "on";
        QTest::newRow("combo") << QByteArray("ComboBox") << "currentIndex";
        QTest::newRow("label") << QByteArray("Label") << "text";
        QTest::newRow("industrial") << QByteArray("PressureGauge") << "value";
        // A type the catalog does not know and a known type without a value property both fall
        // back to text, and the binding is still accepted.
        QTest::newRow("not in catalog") << QByteArray("NoSuchWidget") << "text";
        QTest::newRow("catalog type without value") << QByteArray("RealtimeChart") << "text";
    }

    void valuePropertyComesFromCatalog()
    {
        QFETCH(QByteArray, type);
        QFETCH(QString, property);
        const std::optional<BindingSpec> s = readBindingSpec(widget("{\"key\":\"k\"}", type));
        QVERIFY(s);
        QCOMPARE(s->valueProperty, property);
    }

    void s7BindingCarriesAddress()
    {
        const std::optional<BindingSpec> s = readBindingSpec(widget("{\"parseMode\":\"S7\"," + kS7 + "}"));
        // s7 is an optional of its own inside the record, so both levels are checked before the
        // address is read.
        QVERIFY(s && s->s7);
        QCOMPARE(s->s7->address.dbNumber, 1);
        QCOMPARE(s->s7->address.byteOffset, 4);
        QCOMPARE(s->s7->type.name, QStringLiteral("REAL"));
        QCOMPARE(s->s7->period, 200);
    }

    // The start bit is converted for Motorola LSB. Bit 8 is the lowest bit of byte 1; 16 bits
    // upwards fill byte 1 and then byte 0, so the highest bit is bit 7, and that is what startBit
    // holds. The name keeps the start bit as it was written, 8|16. The id 123 is read as
    // hexadecimal.
    void canBindingCarriesSignal()
    {
        const std::optional<BindingSpec> s = readBindingSpec(
            widget("{" + kCan + ",\"canByteOrder\":\"Motorola LSB\",\"canPrefix\":\"62 F1\",\"canFactor\":0.5}"));
        QVERIFY(s);
        QCOMPARE(s->canId, (CanId{0x123, false}));
        QCOMPARE(s->canSignal.startBit, 7);
        QVERIFY(s->canSignal.motorola);
        QCOMPARE(s->canSignal.factor, 0.5);
        QCOMPARE(s->canSignal.name, QStringLiteral("123 8|16"));
        QCOMPARE(s->canPrefix, QByteArray("\x62\xF1"));
    }

    // Leftover CAN keys must not affect a binding in another mode. These would be valid ones, so
    // it is the mode that keeps them out.
    void canKeysIgnoredOutsideCanMode()
    {
        const std::optional<BindingSpec> s =
            readBindingSpec(widget("{\"key\":\"k\",\"canId\":\"123\",\"canBitLength\":16,\"canPrefix\":\"62\"}"));
        QVERIFY(s);
        QCOMPARE(s->canId, CanId());
        QVERIFY(s->canPrefix.isEmpty());
    }

    // Joins the two readings: readBindingObject makes the binding of curve 1, and readBindingSpec
    // reads it. regIndex arrives as mbRegIndex 40, the null mbScale is copied by the first and
    // read as 1.0 by the second, and float32 comes from the binding object, as the record's own
    // default would be uint16.
    void chartCurveBindingReadsThroughBindingObject()
    {
        const QJsonObject properties = json("{\"_curve_1_parseMode\":\"Modbus\",\"_curve_1_regIndex\":40,"
                                            "\"_curve_1_mbScale\":null}");
        QJsonObject chart;
        chart.insert("type", "RealtimeChart");
        chart.insert("binding", readBindingObject(properties, 1));
        const std::optional<BindingSpec> s = readBindingSpec(chart);
        QVERIFY(s);
        QCOMPARE(s->mbRegIndex, 40);
        QCOMPARE(s->mbScale, 1.0);
        QCOMPARE(s->dataType, QStringLiteral("float32"));
    }

    void conversionMembersFollowTheSpecSettings()
    {
        std::optional<BindingSpec> s = readBindingSpec(
            widget("{\"key\":\"k\",\"expression\":\"value * 2\"}", "Label", "{\"displayFormat\":\"十六进制(HEX)\"}"));
        QVERIFY(s);
        // The expression doubles 21 to 42, still a whole number, and numericValue turns the text
        // 1.5 into 3.0 by way of the same expression.
        QCOMPARE(s->convert(QVariant(21)), QVariant(qlonglong(42)));
        QCOMPARE(s->numericValue(QVariant(QStringLiteral("1.5"))), std::optional<double>(3.0));
        // valueForWidget applies the display format and not the expression: 255 gives 0xFF,
        // whereas the doubled 510 would give 0x1FE.
        QCOMPARE(s->valueForWidget(QVariant(255)), QVariant(QStringLiteral("0xFF")));
    }

    // A frame may arrive in pieces, so the record keeps the unfinished bytes in frameBuffers under
    // the number passed with them, 7 here. Feeding a copy must not change what the original has
    // gathered.
    void copiesShareFrameBuffersUntilFed()
    {
        std::optional<BindingSpec> s = readBindingSpec(
            widget("{\"parseMode\":\"HEX字节提取\",\"frameHeader\":\"AA\",\"frameTail\":\"0D\"}"));
        QVERIFY(s);
        // Header AA and one payload byte have arrived but no tail 0D, so there is no value yet and
        // both bytes wait in the buffer.
        QVERIFY(s->valuesFromBytes(QByteArray("\xAA\x01", 2), 7, false).isEmpty());
        BindingSpec copy = *s;
        // The copy starts with AA 01 from the original. With 02 0D the frame is complete, and the
        // payload 01 02 between header and tail is read as big-endian uint16, 0x0102 or 258.
        QCOMPARE(copy.valuesFromBytes(QByteArray("\x02\x0D", 2), 7, false),
                 (QList<QVariant>{QVariant(qlonglong(0x0102))}));
        // The original still waits for its own tail.
        QCOMPARE(s->frameBuffers.value(7).buffer, QByteArray("\xAA\x01", 2));
        // The finished frame has been taken out of the copy's buffer, so the next one starts from
        // nothing.
        QVERIFY(copy.frameBuffers.value(7).buffer.isEmpty());
    }
};

// No widget is created in these tests, only records read from JSON, so an application without a
// GUI is enough.
QTEST_GUILESS_MAIN(TestBindingSpec)
#include "tst_bindingspec.moc"
