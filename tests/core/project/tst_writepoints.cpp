/*
 * Checks how a command that names a data point as its write target becomes a concrete Modbus or S7
 * command. A shared set of points and cards feeds three steps: pointWriteCommand builds a short
 * command from a point alone, writeFunctionLabel picks the Modbus function, and resolveWritePoint
 * adds the card, address and value format or refuses with a message. Because the first step sees
 * no cards, it can offer a point that resolution then refuses; the last test ties the two
 * together. The expected values rest on the fixtures, such as slave 7 on card 'rtu'.
 */
#include "core/binding/bindingspec.h"
#include "core/project/datapoints.h"
#include "core/project/writepoints.h"
#include "projecttesthelpers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace vtl;
using vtl::testing::obj;

namespace {

// Keys of extra win over those of base. The merge is shallow: a nested object in extra replaces
// the whole value. The base is taken by value, so the caller's object stays as it was.
QJsonObject with(QJsonObject base, const QJsonObject &extra)
{
    for (auto it = extra.begin(); it != extra.end(); ++it)
        base.insert(it.key(), it.value());
    return base;
}

QJsonObject boundPoint(const char *name, const QJsonObject &binding)
{
    return QJsonObject{{"name", name}, {"binding", binding}};
}

// A Modbus holding register of card "rtu" unless the extra keys say otherwise.
QJsonObject mbPoint(const char *name, const char *extra = "{}")
{
    // Because the extra keys are merged last, a point can override its area or card:
    // "{'mbArea':'线圈'}" gives a coil that still has index 10 and card 'rtu'.
    return boundPoint(name, with(obj("{'parseMode':'Modbus','mbArea':'保持寄存器','mbRegIndex':10,'sourceCardId':'rtu'}"),
                                 obj(extra)));
}

// The card and the REAL type are fixed, so these points differ in name and memory area only.
QJsonObject s7Point(const char *name, const char *address)
{
    return boundPoint(name, QJsonObject{{"parseMode", "S7"},
                                        {"sourceCardId", "plc"},
                                        {"s7", QJsonObject{{"address", address}, {"dataType", "REAL"}}}});
}

// Points are named after the one property that sets them apart from HR, the plain register. The
// names matter to the code as well: pointCommandsResolve decides by name which points may fail, so
// a new point that cannot be resolved has to be added there.
QJsonObject logic()
{
    return QJsonObject{
        {"points",
         QJsonArray{
             mbPoint("HR"),
             mbPoint("HRF", "{'mbDataType':'float32','mbScale':0.5,'mbOffset':3}"),
             mbPoint("HRW16", "{'mbWriteFunc':16}"),
             mbPoint("Bit3", "{'mbBit':3}"),
             mbPoint("IrBit", "{'mbArea':'输入寄存器','mbBit':2}"),
             mbPoint("Coil", "{'mbArea':'线圈'}"),
             mbPoint("Ir", "{'mbArea':'输入寄存器'}"),
             mbPoint("Di", "{'mbArea':'离散输入'}"),
             mbPoint("ReadOnly", "{'mbAccess':'R'}"),
             mbPoint("ReadWrite", "{'mbAccess':'RW'}"),
             mbPoint("WriteOnly", "{'mbAccess':'W'}"),
             mbPoint("Slave0", "{'mbSlaveFilter':0}"),
             mbPoint("Slave9", "{'mbSlaveFilter':9}"),
             mbPoint("Slave248", "{'mbSlaveFilter':248}"),
             mbPoint("ViaMqtt", "{'sourceCardId':'mq','sourceEndpoint':'plant/a'}"),
             mbPoint("ViaDefault", "{'sourceCardId':'def'}"),
             mbPoint("ViaHigh", "{'sourceCardId':'high'}"),
             mbPoint("ViaText", "{'sourceCardId':'txt'}"),
             mbPoint("NoCard", "{'sourceCardId':'gone'}"),
             mbPoint("Broadcast", "{'sourceCardId':'@all'}"),
             s7Point("Db", "DB1.DBD4"),
             s7Point("Marker", "MD8"),
             s7Point("Input", "ID0"),
             obj("{'name':'Param','initialValue':1}"),
             obj("{'name':'Calc','expression':'1+1'}"),
             boundPoint("Keyed", obj("{'parseMode':'键值匹配','key':'t'}")),
         }},
    };
}

QJsonObject configCard(const char *id, const char *type, const char *properties)
{
    return QJsonObject{{"id", id}, {"type", type}, {"properties", obj(properties)}};
}

// The cards differ in the slave address they offer: 'rtu' gives 7, 'def' gives none and 'high'
// gives 300, above the Modbus limit of 247. 'txt' has a plain line parser, and no card is called
// 'gone', which the point NoCard relies on.
QJsonArray widgets()
{
    return QJsonArray{
        configCard("rtu", "SerialConfigCard", "{'defaultParser':'modbus','modbusSlave':7}"),
        configCard("def", "SerialConfigCard", "{'defaultParser':'modbus'}"),
        configCard("high", "SerialConfigCard", "{'defaultParser':'modbus','modbusSlave':300}"),
        configCard("low", "SerialConfigCard", "{'defaultParser':'modbus','modbusSlave':0}"),
        configCard("mq", "MqttConfigCard", "{'defaultParser':'modbus'}"),
        configCard("txt", "TcpConfigCard", "{'defaultParser':'line'}"),
        configCard("plc", "S7ConfigCard", "{}"),
    };
}

// Runs the resolution against the shared points and cards. Tests that need their own fixtures call
// resolveWritePoint directly.
WritePointResolution resolve(const QJsonObject &command, const QString &widgetType, QString *error)
{
    return resolveWritePoint(command, logic(), widgets(), QStringLiteral("line"), error, widgetType, true);
}

} // namespace

class TestWritePoints : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void kindKey_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("key");
        QTest::newRow("S7") << "S7" << "s7WritePoint";
        QTest::newRow("Modbus") << "Modbus" << "mbWritePoint";
        // The mode is matched with its exact case, so 'modbus' yields no key.
        // noWritePointIsUnchanged relies on the same rule.
        QTest::newRow("lower case") << "modbus" << "";
        QTest::newRow("text") << "文本" << "";
        QTest::newRow("empty") << "" << "";
    }

    void kindKey()
    {
        QFETCH(QString, mode);
        QFETCH(QString, key);
        QCOMPARE(writePointKindKey(mode), key);
    }

    void pointCommands_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QJsonObject>("command");
        // Builds the complete command, not a part of it, because pointCommands compares whole
        // objects and an additional key would fail the row.
        const auto mb = [](const char *name, const char *func) {
            return QJsonObject{{"commandMode", "Modbus"}, {"mbWritePoint", name}, {"mbFunc", func}};
        };
        QTest::newRow("register") << "HR" << mb("HR", "06 写单寄存器");
        QTest::newRow("float register") << "HRF" << mb("HRF", "16 写多个寄存器");
        // HR and HRW16 are the same kind of single register; the point's own mbWriteFunc of 16 is
        // what changes the function.
        QTest::newRow("asks for 16") << "HRW16" << mb("HRW16", "16 写多个寄存器");
        QTest::newRow("register bit") << "Bit3" << mb("Bit3", "06 写单寄存器");
        QTest::newRow("coil") << "Coil" << mb("Coil", "05 写单线圈");
        QTest::newRow("RW") << "ReadWrite" << mb("ReadWrite", "06 写单寄存器");
        QTest::newRow("W") << "WriteOnly" << mb("WriteOnly", "06 写单寄存器");
        // An empty object means that the point cannot be written. Input registers and discrete
        // inputs are read-only areas in Modbus, and selecting a bit, as IrBit does, does not
        // change that.
        QTest::newRow("input register") << "Ir" << QJsonObject();
        QTest::newRow("input register bit") << "IrBit" << QJsonObject();
        QTest::newRow("discrete input") << "Di" << QJsonObject();
        QTest::newRow("read only") << "ReadOnly" << QJsonObject();
        QTest::newRow("S7 DB") << "Db" << QJsonObject{{"commandMode", "S7"}, {"s7WritePoint", "Db"}};
        QTest::newRow("S7 marker") << "Marker" << QJsonObject{{"commandMode", "S7"}, {"s7WritePoint", "Marker"}};
        // ID0 lies in the S7 input area, which gives no command, while the DB and marker addresses
        // above do.
        QTest::newRow("S7 input") << "Input" << QJsonObject();
        QTest::newRow("parameter") << "Param" << QJsonObject();
        QTest::newRow("calculated") << "Calc" << QJsonObject();
        QTest::newRow("text binding") << "Keyed" << QJsonObject();
        // No point is called Nope, so this covers what findDataPoint returns for an unknown name
        // being passed straight on.
        QTest::newRow("missing") << "Nope" << QJsonObject();
    }

    void pointCommands()
    {
        QFETCH(QString, name);
        QFETCH(QJsonObject, command);
        QCOMPARE(pointWriteCommand(findDataPoint(logic(), name)), command);
    }

    void refusals_data()
    {
        QTest::addColumn<QJsonObject>("command");
        QTest::addColumn<QString>("widgetType");
        QTest::addColumn<QString>("message");
        // The message is the full text, including the prefix with the point's name that resolution
        // puts before the reason.
        const auto row = [](const char *name, const char *command, const char *type, const QString &message) {
            QTest::newRow(name) << obj(command) << QString::fromLatin1(type) << message;
        };
        row("parameter", "{'commandMode':'Modbus','mbWritePoint':'Param'}", "PushButton",
            "数据点 Param · 请选择同一协议的可写设备数据点");
        row("calculated", "{'commandMode':'Modbus','mbWritePoint':'Calc'}", "PushButton",
            "数据点 Calc · 请选择同一协议的可写设备数据点");
        row("missing point", "{'commandMode':'Modbus','mbWritePoint':'Nope'}", "PushButton",
            "数据点 Nope · 请选择同一协议的可写设备数据点");
        // HR is writable, but over Modbus; a point of the other protocol gets the same message as
        // a parameter or an unknown name.
        row("S7 command on Modbus point", "{'commandMode':'S7','s7WritePoint':'HR'}", "PushButton",
            "数据点 HR · 请选择同一协议的可写设备数据点");
        row("Modbus command on S7 point", "{'commandMode':'Modbus','mbWritePoint':'Db'}", "PushButton",
            "数据点 Db · 请选择同一协议的可写设备数据点");
        row("read only", "{'commandMode':'Modbus','mbWritePoint':'ReadOnly'}", "PushButton",
            "数据点 ReadOnly · 该数据点为只读");
        row("unknown source card", "{'commandMode':'Modbus','mbWritePoint':'NoCard'}", "PushButton",
            "数据点 NoCard · 连接 gone 未启用 Modbus 解析");
        // '@all' names no single card, and a write needs one definite route.
        row("broadcast source", "{'commandMode':'Modbus','mbWritePoint':'Broadcast'}", "PushButton",
            "数据点 Broadcast · 工程数据点需要唯一来源，可用计算点汇总多路数据");
        row("S7 input area", "{'commandMode':'S7','s7WritePoint':'Input'}", "PushButton",
            "数据点 Input · S7 输入区 I 只读，请选择 DB、M 或 Q 写入");
        // An explicit function must fit the area: 05 writes coils, 06 and 16 write holding
        // registers. The read function 03 and an unknown label fail with the same message.
        row("coil written with 06", "{'commandMode':'Modbus','mbWritePoint':'Coil','mbFunc':'06 写单寄存器'}", "PushButton",
            "数据点 Coil · 请选择与写入功能匹配的线圈或保持寄存器");
        row("register written with 05", "{'commandMode':'Modbus','mbWritePoint':'HR','mbFunc':'05 写单线圈'}", "PushButton",
            "数据点 HR · 请选择与写入功能匹配的线圈或保持寄存器");
        row("read function", "{'commandMode':'Modbus','mbWritePoint':'HR','mbFunc':'03 读保持寄存器'}", "PushButton",
            "数据点 HR · 请选择与写入功能匹配的线圈或保持寄存器");
        row("unknown function label", "{'commandMode':'Modbus','mbWritePoint':'HR','mbFunc':'99 x'}", "PushButton",
            "数据点 HR · 请选择与写入功能匹配的线圈或保持寄存器");
        // A bit point accepts function 06 only; the wider function 16 is refused although the area
        // is right.
        row("bit written with 16", "{'commandMode':'Modbus','mbWritePoint':'Bit3','mbFunc':'16 写多个寄存器'}", "PushButton",
            "数据点 Bit3 · 寄存器位数据点请使用 06 写单寄存器");
        // Slave addresses run from 1 to 247, so 0 and 248 are the values just outside each end.
        row("slave 0", "{'commandMode':'Modbus','mbWritePoint':'Slave0'}", "PushButton",
            "数据点 Slave0 · 写入对象的从站地址须为 1–247，或跟随连接的默认从站");
        row("slave 248", "{'commandMode':'Modbus','mbWritePoint':'Slave248'}", "PushButton",
            "数据点 Slave248 · 写入对象的从站地址须为 1–247，或跟随连接的默认从站");
        // A float32 fills two 16-bit registers, and function 06 writes one.
        row("float with 06", "{'commandMode':'Modbus','mbWritePoint':'HRF','mbFunc':'06 写单寄存器'}", "PushButton",
            "数据点 HRF · 数据点的类型需要使用写多个寄存器");
        // The function is right here, but the first input is declared int16 while the point holds
        // float32, so the value would be encoded in the wrong format.
        row("first input of another type",
            "{'commandMode':'Modbus','mbWritePoint':'HRF','mbFunc':'16 写多个寄存器',"
            "'commandInputs':[{'inputId':'e','dataType':'int16'}]}",
            "PushButton", "数据点 HRF · 写入列表首项的数据类型应为 float32");
    }

    void refusals()
    {
        QFETCH(QJsonObject, command);
        QFETCH(QString, widgetType);
        QFETCH(QString, message);
        QString error;
        const WritePointResolution result = resolve(command, widgetType, &error);
        // The flag is checked before the text, so a command that resolves by mistake fails here
        // and not on an empty message.
        QVERIFY(!result.ok);
        QCOMPARE(error, message);
        // Without an error text only the flag comes back.
        QVERIFY(!resolve(command, widgetType, nullptr).ok);
    }

    // A route that resolves to no card at all: nothing to write through.
    void noSourceConnection_data()
    {
        QTest::addColumn<QJsonObject>("point");
        QTest::addColumn<QJsonObject>("command");
        QTest::addColumn<QJsonArray>("widgets");
        // Neither point names a card, so the route has to be found from the widgets given in the
        // row. The first row offers a Modbus card to an S7 point, the second offers nothing.
        QTest::addColumn<QString>("message");
        // The routing's own message stands where it gives one.
        QTest::newRow("S7 point, no S7 card") << boundPoint("Auto", obj("{'parseMode':'S7','s7':{'address':'DB1.DBD4','dataType':'REAL'}}"))
                                              << obj("{'commandMode':'S7','s7WritePoint':'Auto'}")
                                              << QJsonArray{configCard("rtu", "SerialConfigCard", "{'defaultParser':'modbus'}")}
                                              << "数据点 Auto · 请选择 S7 连接";
        QTest::newRow("Modbus point, no widgets") << boundPoint("Auto", obj("{'parseMode':'Modbus','mbArea':'保持寄存器','mbRegIndex':1}"))
                                                  << obj("{'commandMode':'Modbus','mbWritePoint':'Auto'}") << QJsonArray()
                                                  << "数据点 Auto · 请选择来源连接";
    }

    void noSourceConnection()
    {
        QFETCH(QJsonObject, point);
        QFETCH(QJsonObject, command);
        QFETCH(QJsonArray, widgets);
        QFETCH(QString, message);
        // The point and widgets of the row replace the shared fixtures; these locals hide the
        // functions logic() and widgets().
        const QJsonObject logic{{"points", QJsonArray{point}}};
        QString error;
        const WritePointResolution result =
            resolveWritePoint(command, logic, widgets, QStringLiteral("line"), &error, QStringLiteral("PushButton"), true);
        QVERIFY(!result.ok);
        // A refusal hands back the command as it came in, with no half-filled keys.
        QCOMPARE(result.command, command);
        QCOMPARE(error, message);
    }

    void noWritePointIsUnchanged_data()
    {
        QTest::addColumn<QJsonObject>("command");
        // The point name is looked up under the key that belongs to the mode. Text mode has no
        // such key, so HR is ignored; in the row with the S7 key, the mode is Modbus and its own
        // key is missing.
        QTest::newRow("text mode") << obj("{'commandMode':'文本','mbWritePoint':'HR','command':'x'}");
        QTest::newRow("empty point") << obj("{'commandMode':'Modbus','mbWritePoint':'','mbAddress':3}");
        QTest::newRow("lower case mode") << obj("{'commandMode':'modbus','mbWritePoint':'HR'}");
        QTest::newRow("S7 key on Modbus") << obj("{'commandMode':'Modbus','s7WritePoint':'Db'}");
        QTest::newRow("no mode") << obj("{'mbWritePoint':'HR'}");
    }

    void noWritePointIsUnchanged()
    {
        QFETCH(QJsonObject, command);
        // Starting with a marker text proves that a successful call does not write to the error
        // string, not even to clear it.
        QString error = QStringLiteral("untouched");
        const WritePointResolution result = resolve(command, QStringLiteral("PushButton"), &error);
        QVERIFY(result.ok);
        QCOMPARE(result.command, command);
        QCOMPARE(error, QStringLiteral("untouched"));
    }

    void resolvesModbus_data()
    {
        QTest::addColumn<QJsonObject>("command");
        QTest::addColumn<QString>("widgetType");
        // The list is partial, so a row names just the keys it is about.
        QTest::addColumn<QJsonObject>("expected"); // keys that must hold these values
        QTest::addColumn<QStringList>("absent");
        const auto row = [](const char *name, const char *command, const char *type, const char *expected,
                            const QStringList &absent = {}) {
            QTest::newRow(name) << obj(command) << QString::fromLatin1(type) << obj(expected) << absent;
        };
        // Shows the values filled in when the point says nothing: uint16, big-endian order, bit -1
        // for no bit, scale 1 and offset 0. The slave 7 comes from card 'rtu' and the address 10
        // from the point's mbRegIndex.
        row("register follows card slave", "{'commandMode':'Modbus','mbWritePoint':'HR'}", "PushButton",
            "{'commandTargetId':'rtu','commandEndpoint':'','mbFunc':'06 写单寄存器','mbSlave':7,'mbAddress':10,"
            "'mbDataType':'uint16','mbRegOrder':'大端(AB CD)','mbBit':-1,'mbScale':1,'mbOffset':0}");
        row("float gets 16 and its scale", "{'commandMode':'Modbus','mbWritePoint':'HRF'}", "PushButton",
            "{'mbFunc':'16 写多个寄存器','mbDataType':'float32','mbScale':0.5,'mbOffset':3}");
        // A single bit has no scaling, so scale and offset are left out altogether; the coil row
        // expects the same.
        row("register bit", "{'commandMode':'Modbus','mbWritePoint':'Bit3'}", "PushButton",
            "{'mbFunc':'06 写单寄存器','mbBit':3}", {"mbScale", "mbOffset"});
        row("coil", "{'commandMode':'Modbus','mbWritePoint':'Coil'}", "PushButton",
            "{'mbFunc':'05 写单线圈','mbBit':-1}", {"mbScale", "mbOffset"});
        row("own function kept", "{'commandMode':'Modbus','mbWritePoint':'HRF','mbFunc':'16 写多个寄存器'}", "Slider",
            "{'mbFunc':'16 写多个寄存器'}");
        // The point's own slave 9 takes precedence over the 7 of its card.
        row("point slave", "{'commandMode':'Modbus','mbWritePoint':'Slave9'}", "PushButton", "{'mbSlave':9}");
        row("card without slave gives 1", "{'commandMode':'Modbus','mbWritePoint':'ViaDefault'}", "PushButton",
            "{'mbSlave':1,'commandTargetId':'def'}");
        // An address on the card that is too high is limited to 247, whereas the same kind of
        // value on the point, as in Slave248, is refused.
        row("card slave 300 gives 247", "{'commandMode':'Modbus','mbWritePoint':'ViaHigh'}", "PushButton",
            "{'mbSlave':247}");
        // The endpoint 'x' is removed and the point's 'plant/a' does not take its place. For the
        // serial and TCP cards in this table the key stays, with an empty text.
        row("MQTT source drops the endpoint", "{'commandMode':'Modbus','mbWritePoint':'ViaMqtt','commandEndpoint':'x'}",
            "PushButton", "{'commandTargetId':'mq'}", {"commandEndpoint"});
        row("plain link accepted", "{'commandMode':'Modbus','mbWritePoint':'ViaText'}", "PushButton",
            "{'commandTargetId':'txt','commandEndpoint':''}");
        // For a toggle switch the area is written out too, and the point's bit 3 replaces the
        // command's 9. The next row has no bit on the point, so the old 9 is removed, not kept.
        row("toggle on register bit", "{'commandMode':'Modbus','mbWritePoint':'Bit3','mbBit':9}", "ToggleSwitch",
            "{'mbArea':'保持寄存器位','mbBit':3}");
        row("toggle on register", "{'commandMode':'Modbus','mbWritePoint':'HR','mbBit':9}", "ToggleSwitch",
            "{'mbArea':'保持寄存器'}", {"mbBit"});
        row("toggle on coil", "{'commandMode':'Modbus','mbWritePoint':'Coil'}", "ToggleSwitch", "{'mbArea':'线圈'}",
            {"mbBit"});
        // With no function given, resolution picks 16 for the float and turns the single input
        // into a one-entry list carrying the point's type. The next two rows are the exceptions:
        // an existing list is kept, and a function given by the command leaves mbInputId as it is.
        row("FC16 input id becomes the input list",
            "{'commandMode':'Modbus','mbWritePoint':'HRF','mbInputId':'edit1'}", "PushButton",
            "{'commandInputs':[{'inputId':'edit1','dataType':'float32'}]}");
        row("FC16 input list kept",
            "{'commandMode':'Modbus','mbWritePoint':'HRF','mbInputId':'edit1',"
            "'commandInputs':[{'inputId':'e2','dataType':'float32'}]}",
            "PushButton", "{'commandInputs':[{'inputId':'e2','dataType':'float32'}]}");
        row("given function leaves the input id alone",
            "{'commandMode':'Modbus','mbWritePoint':'HRF','mbFunc':'16 写多个寄存器','mbInputId':'edit1'}", "PushButton",
            "{'mbInputId':'edit1'}", {"commandInputs"});
    }

    void resolvesModbus()
    {
        QFETCH(QJsonObject, command);
        QFETCH(QString, widgetType);
        QFETCH(QJsonObject, expected);
        QFETCH(QStringList, absent);
        QString error;
        const WritePointResolution result = resolve(command, widgetType, &error);
        QVERIFY2(result.ok, qPrintable(error));
        // A missing key yields an undefined value, which is not equal to an empty text, so
        // expecting '' also requires the key to be present.
        for (auto it = expected.begin(); it != expected.end(); ++it)
            QVERIFY2(result.command.value(it.key()) == it.value(), qPrintable(it.key()));
        // Uses contains() because a key left behind with an empty or null value must fail as well.
        for (const QString &key : absent)
            QVERIFY2(!result.command.contains(key), qPrintable(key));
        // Everything the command had and the resolution does not own stays.
        QCOMPARE(result.command.value("mbWritePoint"), command.value("mbWritePoint"));
        QCOMPARE(result.command.value("commandMode"), command.value("commandMode"));
    }

    void resolvesS7_data()
    {
        QTest::addColumn<QJsonObject>("command");
        QTest::addColumn<QJsonObject>("s7Command");
        QTest::newRow("data block") << obj("{'commandMode':'S7','s7WritePoint':'Db'}")
                                    << obj("{'address':'DB1.DBD4','dataType':'REAL'}");
        // The address and type come from the point, so DB9.DBX0.0 gives way to MD8, while the
        // value '5' is not the point's to decide and stays.
        QTest::newRow("marker, other keys kept")
            << obj("{'commandMode':'S7','s7WritePoint':'Marker','s7Command':{'address':'DB9.DBX0.0','value':'5'}}")
            << obj("{'address':'MD8','dataType':'REAL','value':'5'}");
    }

    void resolvesS7()
    {
        QFETCH(QJsonObject, command);
        QFETCH(QJsonObject, s7Command);
        QString error;
        const WritePointResolution result = resolve(command, QStringLiteral("PushButton"), &error);
        QVERIFY2(result.ok, qPrintable(error));
        // The whole nested object is compared, so leftover or additional keys fail the row.
        QCOMPARE(result.command.value("s7Command").toObject(), s7Command);
        QCOMPARE(result.command.value("commandTargetId").toString(), QStringLiteral("plc"));
    }

    void functionLabels_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("label");
        QTest::newRow("hr uint16") << "HR" << "06 写单寄存器";
        QTest::newRow("hr float32") << "HRF" << "16 写多个寄存器";
        QTest::newRow("hr asks 16") << "HRW16" << "16 写多个寄存器";
        QTest::newRow("hr bit") << "Bit3" << "06 写单寄存器";
        QTest::newRow("coil") << "Coil" << "05 写单线圈";
        QTest::newRow("input register") << "Ir" << "";
        QTest::newRow("discrete input") << "Di" << "";
    }

    void functionLabels()
    {
        QFETCH(QString, name);
        QFETCH(QString, label);
        const std::optional<BindingSpec> spec = dataPointSpec(findDataPoint(logic(), name));
        // Guards the dereference of the optional below; every point in this table must yield a
        // spec.
        QVERIFY(spec);
        QCOMPARE(writeFunctionLabel(*spec), label);
        // A 64-bit value needs four registers: 16 as well.
        BindingSpec wide = *spec;
        wide.mbDataType = QStringLiteral("int64");
        // Clearing the bit matters for Bit3: a bit point is written with 06, so the bit would hide
        // the effect of the wider type. The comparison below runs for the rows labelled 06, HR and
        // Bit3.
        wide.mbBit = -1;
        if (label == QLatin1String("06 写单寄存器"))
            QCOMPARE(writeFunctionLabel(wide), QStringLiteral("16 写多个寄存器"));
    }

    // Every point the rule editor offers as writable resolves for a push button.
    void pointCommandsResolve()
    {
        // Goes through the complete fixture, so a point added to logic() is covered without a new
        // row.
        for (const QJsonValue &value : logic().value("points").toArray()) {
            const QJsonObject command = pointWriteCommand(value.toObject());
            // An empty command marks a point that cannot be written, such as Ir or Param, and
            // there is nothing to resolve.
            if (command.isEmpty())
                continue;
            QString error;
            const QString name = value.toObject().value("name").toString();
            // Slave0 and Slave248 fail for their address, while Slave9 is within 1 to 247. The
            // test goes by the name prefix, so another point whose name starts with "Slave" would
            // be expected to fail.
            const bool expectOk = !name.startsWith(QLatin1String("Slave")) || name == QLatin1String("Slave9");
            // NoCard and Broadcast are writable by their own properties and fail only once a route
            // is sought, which pointWriteCommand cannot know from the point alone.
            const bool routable = name != QLatin1String("NoCard") && name != QLatin1String("Broadcast");
            QCOMPARE(resolve(command, QStringLiteral("PushButton"), &error).ok, expectOk && routable);
        }
    }
};

// No widget or window is created, so a QCoreApplication is enough; the moc output is included
// below because the test class lives in this source file.
QTEST_GUILESS_MAIN(TestWritePoints)
#include "tst_writepoints.moc"
