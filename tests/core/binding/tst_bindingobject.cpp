// The binding object of chart curves, channel names, mode rules, Modbus areas and field paths.
#include "core/binding/bindingobject.h"
#include "bindingtestkit.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace vtl;
using bindingtest::json;

namespace {

// The keys a curve's binding object holds even when the chart sets none of them. A key that
// becomes always present has to be added here and counted in
// curveWithoutPropertiesGetsEveryDefault, which compares the object's size with 27, the length of
// this list.
const QStringList kAlwaysPresent{
    QStringLiteral("parseMode"),   QStringLiteral("sourceCardId"), QStringLiteral("sourceEndpoint"),
    QStringLiteral("s7"),          QStringLiteral("expression"),   QStringLiteral("key"),
    QStringLiteral("jsonPath"),    QStringLiteral("byteOffset"),   QStringLiteral("dataType"),
    QStringLiteral("byteOrder"),   QStringLiteral("frameHeader"),  QStringLiteral("frameTail"),
    QStringLiteral("mbRegIndex"),  QStringLiteral("mbBit"),        QStringLiteral("mbDataType"),
    QStringLiteral("mbRegOrder"),  QStringLiteral("mbFcFilter"),   QStringLiteral("mbSlaveFilter"),
    QStringLiteral("mbPeriod"),    QStringLiteral("mbArea"),       QStringLiteral("canId"),
    QStringLiteral("canPrefix"),   QStringLiteral("canStartBit"),  QStringLiteral("canBitLength"),
    QStringLiteral("canByteOrder"), QStringLiteral("canSigned"),   QStringLiteral("canValueType"),
};

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills the table for the slot of
// the same name, which then runs once per row. QFETCH finds a column by name and type, so a column
// renamed or retyped in a _data slot has to change in its test too. The class has no members, so
// no test depends on another having run.
class TestBindingObject : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void curveWithoutPropertiesGetsEveryDefault()
    {
        const QJsonObject b = readBindingObject(QJsonObject(), 0);
        // Size and membership together pin the exact set: 27 entries that include all 27 listed
        // keys leave no room for an extra one, such as the optional mbScale.
        QCOMPARE(b.size(), 27);
        for (const QString &key : kAlwaysPresent)
            QVERIFY2(b.contains(key), qPrintable(key));
        QCOMPARE(b.value("parseMode").toString(), QStringLiteral("键值匹配"));
        // A curve's default type differs from the uint16 that readBindingSpec falls back to when
        // dataType is missing. Because the key is written out here, a curve is read as float32.
        QCOMPARE(b.value("dataType").toString(), QStringLiteral("float32"));
        QCOMPARE(b.value("byteOrder").toString(), QStringLiteral("大端(BE)"));
        QCOMPARE(b.value("mbRegOrder").toString(), QStringLiteral("大端(AB CD)"));
        QCOMPARE(b.value("mbArea").toString(), QStringLiteral("保持寄存器"));
        QCOMPARE(b.value("mbBit").toInt(), -1);
        QCOMPARE(b.value("mbFcFilter").toInt(), -1);
        QCOMPARE(b.value("mbSlaveFilter").toInt(), -1);
        QCOMPARE(b.value("canBitLength").toInt(), 8);
        QCOMPARE(b.value("canByteOrder").toString(), QStringLiteral("Intel"));
        // Compared as a QJsonValue because toBool() answers false for a missing key as well.
        QCOMPARE(b.value("canSigned"), QJsonValue(false));
        // toString() and toObject() give empty results for a missing key or one of another kind,
        // so the kind is checked along with the emptiness.
        QVERIFY(b.value("canPrefix").isString() && b.value("canPrefix").toString().isEmpty());
        QVERIFY(b.value("s7").isObject() && b.value("s7").toObject().isEmpty());
        // Pins the kind alone, not the value. Qt reports JSON numbers as doubles, so this holds
        // for a whole offset too.
        QVERIFY(b.value("byteOffset").isDouble());
    }

    // timingSource is a property of the chart and not of one curve, yet it changes the default
    // mode of its curves: unbound here, key matching in the test above. A missing timingSource
    // counts as not per-channel.
    void perChannelTimingChartDefaultsToUnbound()
    {
        const QJsonObject perChannel = json("{\"timingSource\":\"逐路绑定\"}");
        QCOMPARE(readBindingObject(perChannel, 0).value("parseMode").toString(), QStringLiteral("未绑定"));
        QVERIFY(isPerChannelTiming(perChannel));
        QVERIFY(!isPerChannelTiming(json("{\"timingSource\":\"单路绑定\"}")));
        QVERIFY(!isPerChannelTiming(QJsonObject()));
    }

    void curvePropertiesAreReadPerCurve_data()
    {
        QTest::addColumn<QByteArray>("properties");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("expected"); // Undefined = key absent

        // A null dataType gives the same float32 as no dataType at all, while the next row shows
        // that a value of the wrong kind is handed on as it is, the text "4" staying a text.
        QTest::newRow("null counts as absent")
            << QByteArray("{\"_curve_0_dataType\":null}") << "dataType" << QJsonValue("float32");
        QTest::newRow("other type passes through")
            << QByteArray("{\"_curve_0_byteOffset\":\"4\"}") << "byteOffset" << QJsonValue("4");
        // The property is named regIndex but the binding key is mbRegIndex. With both properties
        // set, 40 from regIndex wins over 7, and the next row shows that 7 is not even a fallback:
        // the result is the default 0.
        QTest::newRow("register index under regIndex")
            << QByteArray("{\"_curve_0_mbRegIndex\":7,\"_curve_0_regIndex\":40}") << "mbRegIndex"
            << QJsonValue(40);
        QTest::newRow("mbRegIndex key itself ignored")
            << QByteArray("{\"_curve_0_mbRegIndex\":7}") << "mbRegIndex" << QJsonValue(0);
        QTest::newRow("other curve not read")
            << QByteArray("{\"_curve_1_key\":\"b\",\"_curve_10_key\":\"c\"}") << "key" << QJsonValue("");
        QTest::newRow("curve 10 is not curve 1")
            << QByteArray("{\"_curve_10_key\":\"c\"}") << "key" << QJsonValue("");
        // The optional keys differ in how they treat null. mbScale is copied whenever the property
        // exists, so null stays null, whereas canFactor set to null is left out like a missing
        // one.
        QTest::newRow("mbScale absent adds nothing") << QByteArray("{}") << "mbScale" << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("mbScale null is copied")
            << QByteArray("{\"_curve_0_mbScale\":null}") << "mbScale" << QJsonValue(QJsonValue::Null);
        QTest::newRow("mbAccess copied") << QByteArray("{\"_curve_0_mbAccess\":\"W\"}") << "mbAccess"
                                         << QJsonValue("W");
        QTest::newRow("poll parameter number copied")
            << QByteArray("{\"_curve_0_mbPollEnableParameter\":1}") << "mbPollEnableParameter"
            << QJsonValue(1);
        QTest::newRow("canFactor null adds nothing")
            << QByteArray("{\"_curve_0_canFactor\":null}") << "canFactor" << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("canOffset present") << QByteArray("{\"_curve_0_canOffset\":-40}") << "canOffset"
                                           << QJsonValue(-40);
        // The curve's name is used by channelDisplayName and must not leak into the binding
        // object.
        QTest::newRow("name is no binding key")
            << QByteArray("{\"_curve_0_name\":\"Speed\"}") << "name" << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("s7 object") << QByteArray("{\"_curve_0_s7\":{\"address\":\"DB1.DBD0\"}}") << "s7"
                                   << QJsonValue(json("{\"address\":\"DB1.DBD0\"}"));
    }

    void curvePropertiesAreReadPerCurve()
    {
        QFETCH(QByteArray, properties);
        QFETCH(QString, key);
        QFETCH(QJsonValue, expected);
        // Every row is read as curve 0, so properties of curves 1 and 10 in the table must leave
        // the result at its defaults.
        const QJsonObject b = readBindingObject(json(properties.constData()), 0);
        if (expected.isUndefined()) {
            QVERIFY(!b.contains(key));
        } else {
            // Checked first because value() of a missing key gives Undefined, which would make the
            // comparison below fail with a less telling message.
            QVERIFY(b.contains(key));
            QCOMPARE(b.value(key), expected);
        }
    }

    // The one-pass reading of every slot gives what reading each slot alone gives,
    // whatever the keys look like.
    void allCurvesReadAtOnceAsOneByOne_data()
    {
        QTest::addColumn<QByteArray>("properties");
        QTest::addColumn<int>("slots");
        // Mixes set, null and optional keys over several curves. curveCount says 3, but the list
        // must be as long as the slots asked for. With 8 slots curve 10 lies outside the range,
        // with 32 it lies inside, so the two rows below take different paths through the same
        // properties.
        const QByteArray mixed = "{\"curveCount\":3,\"_curve_0_parseMode\":\"Modbus\",\"_curve_0_regIndex\":7,"
                                 "\"_curve_0_mbRegIndex\":9,\"_curve_1_key\":\"b\",\"_curve_10_key\":\"c\","
                                 "\"_curve_2_mbScale\":null,\"_curve_2_canFactor\":null,\"_curve_2_canOffset\":-40,"
                                 "\"_curve_7_s7\":{\"address\":\"DB1.DBD0\"},\"_curve_0_name\":\"Speed\","
                                 "\"_curve_3_dataType\":null,\"_curve_4_mbPollEnableParameter\":\"On\"}";
        QTest::newRow("chart keys, 8 slots") << mixed << 8;
        QTest::newRow("chart keys, 32 slots") << mixed << 32;
        // Near misses for a parser that splits the index off the key: a leading zero, no field
        // after the index, no index, a minus sign, index 8 as the first one past 8 slots, a number
        // too big for 32 bits, a digit that is not ASCII, a missing leading underscore and an
        // empty field name. None may land in a slot that the single reading leaves alone.
        QTest::newRow("keys that only look like curves")
            << QByteArray("{\"_curve_01_key\":\"a\",\"_curve_1\":\"b\",\"_curve__key\":\"c\","
                          "\"_curve_-1_key\":\"d\",\"_curve_8_key\":\"e\",\"_curve_99999999999_key\":\"f\","
                          "\"_curve_\u0661_key\":\"g\",\"curve_1_key\":\"h\",\"_curve_1_\":\"i\"}")
            << 8;
        // Curve 31 is the last of 32 slots. Slots without any key of their own must still take the
        // chart's unbound default, so the one-pass reading has to fill in defaults for slots it
        // never met in the properties.
        QTest::newRow("per-channel timing chart")
            << QByteArray("{\"timingSource\":\"逐路绑定\",\"_curve_31_parseMode\":\"CAN信号\","
                          "\"_curve_31_canStartBit\":12,\"_curve_5_sourceCardId\":\"can\"}")
            << 32;
        QTest::newRow("nothing") << QByteArray("{}") << 8;
    }
    void allCurvesReadAtOnceAsOneByOne()
    {
        QFETCH(QByteArray, properties);
        QFETCH(int, slots);
        const QJsonObject props = json(properties.constData());
        const QList<QJsonObject> all = readBindingObjects(props, slots);
        // Comes before the loop because at() needs an index within the list; a failed QCOMPARE
        // leaves the test here.
        QCOMPARE(all.size(), slots);
        for (int i = 0; i < slots; ++i)
            QCOMPARE(all.at(i), readBindingObject(props, i));
    }

    void channelDisplayNames_data()
    {
        QTest::addColumn<QByteArray>("properties");
        QTest::addColumn<QString>("expected");

        QTest::newRow("own name wins")
            << QByteArray("{\"_curve_2_name\":\"Oil\",\"_curve_2_key\":\"a.b\"}") << "Oil";
        // A named signal is shown by its last part, so Engine.Status.Speed becomes Speed. A data
        // point keeps its whole key, as tank.level does two rows further down.
        QTest::newRow("named signal takes part after last dot")
            << QByteArray("{\"timingSource\":\"逐路绑定\",\"_curve_2_parseMode\":\"CAN 信号名称\","
                          "\"_curve_2_key\":\"Engine.Status.Speed\"}")
            << "Speed";
        QTest::newRow("named signal without dot")
            << QByteArray("{\"timingSource\":\"逐路绑定\",\"_curve_2_parseMode\":\"CAN 信号名称\","
                          "\"_curve_2_key\":\"Speed\"}")
            << "Speed";
        QTest::newRow("data point key")
            << QByteArray("{\"timingSource\":\"逐路绑定\",\"_curve_2_parseMode\":\"工程数据点\","
                          "\"_curve_2_key\":\"tank.level\"}")
            << "tank.level";
        // The fallback label counts from one: the test asks for index 2 and gets channel 3.
        QTest::newRow("empty key")
            << QByteArray("{\"timingSource\":\"逐路绑定\",\"_curve_2_parseMode\":\"CAN 信号名称\"}")
            << "通道 3";
        // No mode is set, and on a per-channel chart that reads as unbound, so the key x does not
        // serve as a name either.
        QTest::newRow("empty name counts as none")
            << QByteArray("{\"timingSource\":\"逐路绑定\",\"_curve_2_name\":\"\",\"_curve_2_key\":\"x\"}")
            << "通道 3";
        // Without per-channel timing the key is not used, and the fallback has another word and no
        // space before the number.
        QTest::newRow("real-time chart") << QByteArray("{\"_curve_2_key\":\"x\"}") << "曲线3";
    }

    void channelDisplayNames()
    {
        QFETCH(QByteArray, properties);
        QFETCH(QString, expected);
        QCOMPARE(channelDisplayName(json(properties.constData()), 2), expected);
    }

    void industrialSymbolsTakeOnlyPlainModes_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("industrial");
        QTest::newRow("unbound") << "未绑定" << true;
        QTest::newRow("key") << "键值匹配" << true;
        QTest::newRow("json") << "JSON路径" << true;
        QTest::newRow("point") << "工程数据点" << true;
        QTest::newRow("hex") << "HEX字节提取" << false;
        QTest::newRow("modbus") << "Modbus" << false;
        QTest::newRow("can") << "CAN信号" << false;
        QTest::newRow("can name") << "CAN 信号名称" << false;
        QTest::newRow("s7") << "S7" << false;
        QTest::newRow("unknown") << "whatever" << false;
    }

    void industrialSymbolsTakeOnlyPlainModes()
    {
        QFETCH(QString, mode);
        QFETCH(bool, industrial);
        QCOMPARE(widgetSupportsMode(QStringLiteral("PressureGauge"), mode), industrial);
        // Other widget types take every mode in the table, even "whatever", and so does a type
        // nobody knows. This check therefore does not tell whether a mode exists; readBindingSpec
        // refuses unknown modes itself.
        QVERIFY(widgetSupportsMode(QStringLiteral("NumericDisplay"), mode));
        QVERIFY(widgetSupportsMode(QStringLiteral("NoSuchWidget"), mode));
    }

    void modbusAreas_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("code");
        QTest::newRow("hr") << "保持寄存器" << "hr";
        QTest::newRow("ir") << "输入寄存器" << "ir";
        QTest::newRow("co") << "线圈" << "co";
        QTest::newRow("di") << "离散输入" << "di";
        // One character more than the holding register label gives no code, so a label has to
        // match as a whole and not by its beginning.
        QTest::newRow("near miss") << "保持寄存器位" << "";
        QTest::newRow("empty") << "" << "";
    }

    void modbusAreas()
    {
        QFETCH(QString, label);
        QFETCH(QString, code);
        QCOMPARE(modbusAreaCode(label), code);
        // Keeps the two functions in step: a label that has a code must also be offered in the
        // list.
        if (!code.isEmpty())
            QVERIFY(modbusAreaLabels().contains(label));
    }

    void modbusAreaLabelsInOrder()
    {
        QCOMPARE(modbusAreaLabels(), (QStringList{QStringLiteral("保持寄存器"), QStringLiteral("输入寄存器"),
                                                  QStringLiteral("线圈"), QStringLiteral("离散输入")}));
    }

    // A container is listed before its children, and list elements get their index as a path part.
    // Top-level fields come in the order they were set, while the keys of a nested QVariantMap
    // come sorted.
    void fieldPathsInPreOrder()
    {
        Message m;
        m.set(QStringLiteral("temp"), 21.5);
        QVariantMap data;
        data.insert(QStringLiteral("b"), QVariantList{1, 2});
        // Nested keys that contain a dot or are empty must not appear, since data.a.x would read
        // like a field x inside a.
        data.insert(QStringLiteral("a.x"), 3);
        data.insert(QString(), 4);
        m.set(QStringLiteral("data"), data);
        // At the top level a dotted name is listed, but its content is not: x.y appears without
        // x.y.z.
        m.set(QStringLiteral("x.y"), QVariantMap{{QStringLiteral("z"), 1}});
        m.set(QStringLiteral("list"), QVariantList{QVariantMap{{QStringLiteral("k"), true}}});

        const QList<MessageFieldPath> paths = messageFieldPaths(m);
        QStringList names;
        for (const MessageFieldPath &p : paths)
            names << p.path;
        QCOMPARE(names, (QStringList{"temp", "data", "data.b", "data.b.0", "data.b.1", "x.y", "list",
                                     "list.0", "list.0.k"}));
        // Positions follow the list above: 2 is data.b, 4 is data.b.1 with the second element 2, 5
        // is x.y, which is not nested despite its dot, and 8 is list.0.k.
        QCOMPARE(paths.at(0).nested, false);
        QCOMPARE(paths.at(0).value, QVariant(21.5));
        QCOMPARE(paths.at(2).nested, true);
        QCOMPARE(paths.at(4).value, QVariant(2));
        QCOMPARE(paths.at(5).nested, false);
        QCOMPARE(paths.at(8).value, QVariant(true));
    }

    void textFormOfJsonValues_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("string") << QJsonValue("a b") << "a b";
        // JSON keeps 2 as a double, yet the text must be 2 and not 2.0.
        QTest::newRow("integral") << QJsonValue(2) << "2";
        QTest::newRow("fraction") << QJsonValue(2.5) << "2.5";
        QTest::newRow("negative") << QJsonValue(-0.1) << "-0.1";
        QTest::newRow("true") << QJsonValue(true) << "true";
        QTest::newRow("false") << QJsonValue(false) << "false";
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << "";
        // A container has no text form and gives the same empty text as null, so the result alone
        // does not tell them apart.
        QTest::newRow("array") << QJsonValue(QJsonArray{1}) << "";
    }

    void textFormOfJsonValues()
    {
        QFETCH(QJsonValue, value);
        QFETCH(QString, text);
        QCOMPARE(jsonValueText(value), text);
    }
};

// Runs with a QCoreApplication and thus without a display. The moc file is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestBindingObject)
#include "tst_bindingobject.moc"
