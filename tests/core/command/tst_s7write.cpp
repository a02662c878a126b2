// S7 writes in the order their checks run, the options of choice widgets and the route
// of a widget's settings or of an encoded command.

#include "writetestutil.h"

#include "core/command/commandencoder.h"

#include <QTest>

using namespace vtl;
using writetest::props;
namespace CE = vtl::CommandEncoder;

class TestS7Write : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void checksRunInOrder_data();
    void checksRunInOrder();
    void carriesTheWholeBinding();
    void choiceOptions_data();
    void choiceOptions();
    void routesWidgetSettings_data();
    void routesWidgetSettings();
    void routesEncodedCommands();
};

void TestS7Write::checksRunInOrder_data()
{
    QTest::addColumn<QJsonObject>("properties");
    QTest::addColumn<std::optional<QString>>("value");
    QTest::addColumn<QByteArray>("data"); // hex; empty when an error is expected
    QTest::addColumn<QString>("error");

    const std::optional<QString> none;
    auto v = [](const char *text) { return std::optional<QString>(QString::fromUtf8(text)); };
    const QString endpoint = QStringLiteral("当前模式不支持子通道");
    const QString target = QStringLiteral("请选择 S7 目标连接");
    const QString readOnly = QStringLiteral("S7 输入区 I 只读，请选择 DB、M 或 Q 写入");
    const QString width = QStringLiteral("S7 地址宽度与数据类型不匹配");

    QTest::newRow("endpoint before everything") << props("{'commandEndpoint':'x'}") << none << QByteArray()
                                                << endpoint;
    QTest::newRow("endpoint with a good write")
        << props("{'commandEndpoint':'x','commandTargetId':'plc','s7Command':{'address':'Q0.0','dataType':'BOOL'}}")
        << none << QByteArray() << endpoint;
    QTest::newRow("no address") << props("{'commandTargetId':'plc'}") << none << QByteArray()
                                << "请填写 S7 地址和数据类型";
    QTest::newRow("s7Command not an object") << props("{'commandTargetId':'plc','s7Command':'Q0.0'}") << none
                                             << QByteArray() << "请填写 S7 地址和数据类型";
    QTest::newRow("bad address before target") << props("{'s7Command':{'address':'X9','dataType':'BOOL'}}")
                                               << none << QByteArray() << "";
    QTest::newRow("width mismatch") << props("{'commandTargetId':'plc','s7Command':{'address':'MW2','dataType':'BOOL'}}")
                                    << none << QByteArray() << width;
    QTest::newRow("dataType defaults to REAL") << props("{'commandTargetId':'plc','s7Command':{'address':'DB1.DBD4'}}")
                                               << v("1.5") << QByteArray("3fc00000") << "";
    QTest::newRow("REAL default on a bit") << props("{'commandTargetId':'plc','s7Command':{'address':'M0.0'}}")
                                           << none << QByteArray() << width;
    QTest::newRow("valid address, no target") << props("{'s7Command':{'address':'Q0.0','dataType':'BOOL'}}") << none
                                              << QByteArray() << target;
    QTest::newRow("input bit, no target: target first")
        << props("{'s7Command':{'address':'I0.0','dataType':'BOOL'}}") << none << QByteArray() << target;
    QTest::newRow("input bit with target is read-only")
        << props("{'commandTargetId':'plc','s7Command':{'address':'I0.0','dataType':'BOOL'}}") << none
        << QByteArray() << readOnly;
    QTest::newRow("input word with target is read-only")
        << props("{'commandTargetId':'plc','s7Command':{'address':'IW2','dataType':'INT'}}") << v("5")
        << QByteArray() << readOnly;
    QTest::newRow("output bit writes 1 by default")
        << props("{'commandTargetId':'plc','s7Command':{'address':'Q0.0','dataType':'BOOL'}}") << none
        << QByteArray("01") << "";
    QTest::newRow("given 0 writes false")
        << props("{'commandTargetId':'plc','s7Command':{'address':'Q0.0','dataType':'BOOL','value':true}}") << v("0")
        << QByteArray("00") << "";
    QTest::newRow("stored bool value")
        << props("{'commandTargetId':'plc','s7Command':{'address':'M1.7','dataType':'BOOL','value':false}}") << none
        << QByteArray("00") << "";
    QTest::newRow("stored number into INT")
        << props("{'commandTargetId':'plc','s7Command':{'address':'DB2.DBW0','dataType':'INT','value':-2}}") << none
        << QByteArray("fffe") << "";
    QTest::newRow("value out of range")
        << props("{'commandTargetId':'plc','s7Command':{'address':'DB2.DBW0','dataType':'INT'}}") << v("40000")
        << QByteArray() << "值“40000”无效或超出 INT 范围";
    QTest::newRow("stored null value refused")
        << props("{'commandTargetId':'plc','s7Command':{'address':'MB0','dataType':'BYTE','value':null}}") << none
        << QByteArray() << "";
}

void TestS7Write::checksRunInOrder()
{
    QFETCH(QJsonObject, properties);
    QFETCH(std::optional<QString>, value);
    QFETCH(QByteArray, data);
    QFETCH(QString, error);

    const QJsonObject before = properties;
    const CommandResult result = CE::encodeS7Write(properties, value);
    QCOMPARE(properties, before);
    QCOMPARE(result.ok(), !data.isEmpty());
    if (result.ok()) {
        QVERIFY(result.error.isEmpty());
        QCOMPARE(result.command->kind, EncodedCommand::S7Write);
        QCOMPARE(result.command->s7Data.toHex(), data);
    } else if (error.isEmpty()) {
        QVERIFY(!result.error.isEmpty()); // the address parser's own message
    } else {
        QCOMPARE(result.error, error);
    }
}

void TestS7Write::carriesTheWholeBinding()
{
    const CommandResult result =
        CE::encodeS7Write(props("{'commandTargetId':'plc1','s7Command':{'address':'DB1.DBX2.3','dataType':'BOOL',"
                                "'period':250}}"));
    QVERIFY2(result.ok(), qPrintable(result.error));
    const EncodedCommand &c = *result.command;
    QCOMPARE(c.targetId, QStringLiteral("plc1"));
    QCOMPARE(c.s7CardId, QStringLiteral("plc1"));
    QVERIFY(c.endpoint.isEmpty());
    QCOMPARE(c.s7Address.address.text, QStringLiteral("DB1.DBX2.3"));
    QCOMPARE(c.s7Address.address.dbNumber, 1);
    QCOMPARE(c.s7Address.address.bit, 3);
    QCOMPARE(c.s7Address.type.name, QStringLiteral("BOOL"));
    QCOMPARE(c.s7Address.period, 250);
}

void TestS7Write::choiceOptions_data()
{
    QTest::addColumn<QJsonObject>("widget"); // "options", "table", "tables"
    QTest::addColumn<QStringList>("pairs");

    QTest::newRow("own list trimmed, empty labels skipped")
        << props("{'options':[{'label':' A ','value':' 1 '},{'label':'','value':'2'},{'label':'B','value':3},"
                 "{'label':'C'},7]}")
        << QStringList{"A=1", "B=", "C="};
    QTest::newRow("enum table in row order")
        << props("{'options':[{'label':'A','value':'1'}],'table':'t','tables':{'t':'2=开\\n1=关|#FF0000'}}")
        << QStringList{"开=2", "关=1"};
    QTest::newRow("missing table gives nothing")
        << props("{'options':[{'label':'A','value':'1'}],'table':'nope','tables':{}}") << QStringList();
    QTest::newRow("invalid row gives nothing")
        << props("{'options':[{'label':'A','value':'1'}],'table':'t','tables':{'t':'1=a\\nbad'}}") << QStringList();
    QTest::newRow("table not a string") << props("{'table':'t','tables':{'t':5}}") << QStringList();
}

void TestS7Write::choiceOptions()
{
    QFETCH(QJsonObject, widget);
    QFETCH(QStringList, pairs);
    QStringList got;
    const QList<ComboOption> options =
        CE::comboOptions(widget.value(QLatin1String("options")).toArray(), widget.value(QLatin1String("table")).toString(),
                         widget.value(QLatin1String("tables")).toObject());
    for (const ComboOption &o : options)
        got.append(o.label + u'=' + o.value);
    QCOMPARE(got, pairs);
}

void TestS7Write::routesWidgetSettings_data()
{
    QTest::addColumn<QJsonObject>("properties");
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("slave");
    QTest::addColumn<int>("function");

    QTest::newRow("button defaults to 03") << props("{'commandMode':'Modbus'}") << "PushButton" << 4 << 1 << 3;
    QTest::newRow("other widget defaults to 06") << props("{'commandMode':'Modbus','mbFunc':null}") << "Slider" << 4
                                                 << 1 << 6;
    QTest::newRow("label decides") << props("{'commandMode':'Modbus','mbSlave':'9','mbFunc':'16 写多个寄存器'}")
                                   << "PushButton" << 4 << 9 << 16;
    QTest::newRow("unknown label routes as 0") << props("{'commandMode':'Modbus','mbFunc':'x'}") << "PushButton" << 4
                                               << 1 << 0;
    QTest::newRow("bad slave is 1") << props("{'commandMode':'Modbus','mbSlave':'x'}") << "Slider" << 4 << 1 << 6;
    QTest::newRow("slave not range-checked") << props("{'commandMode':'Modbus','mbSlave':300}") << "Slider" << 4
                                             << 300 << 6;
    QTest::newRow("switch register bit") << props("{'commandMode':'Modbus','mbArea':'保持寄存器位'}")
                                         << "ToggleSwitch" << 4 << 1 << 6;
    QTest::newRow("switch without area") << props("{'commandMode':'Modbus','mbFunc':'06 写单寄存器'}")
                                         << "ToggleSwitch" << 4 << 1 << 5;
    QTest::newRow("JSON is a stream") << props("{'commandMode':'JSON'}") << "PushButton" << 1 << 0 << 0;
    QTest::newRow("no mode is a stream") << props("{}") << "PushButton" << 1 << 0 << 0;
    QTest::newRow("unknown mode is a stream") << props("{'commandMode':'modbus'}") << "PushButton" << 1 << 0 << 0;
    QTest::newRow("CAN") << props("{'commandMode':'CAN'}") << "PushButton" << 2 << 0 << 0;
    QTest::newRow("S7") << props("{'commandMode':'S7'}") << "PushButton" << 3 << 0 << 0;
}

void TestS7Write::routesWidgetSettings()
{
    QFETCH(QJsonObject, properties);
    QFETCH(QString, type);
    QFETCH(int, kind);
    QFETCH(int, slave);
    QFETCH(int, function);
    const CommandRoute route = CE::commandRoute(properties, type);
    QCOMPARE(int(route.kind), kind);
    QCOMPARE(route.hasModbus, kind == CommandRoute::Modbus);
    if (route.hasModbus) {
        QCOMPARE(route.slave, slave);
        QCOMPARE(route.function, function);
    }
}

void TestS7Write::routesEncodedCommands()
{
    EncodedCommand command;
    QCOMPARE(CE::commandRouteOf(command).kind, CommandRoute::Stream);
    command.kind = EncodedCommand::CanFrame;
    QCOMPARE(CE::commandRouteOf(command).kind, CommandRoute::Can);
    command.kind = EncodedCommand::CanMessage;
    QCOMPARE(CE::commandRouteOf(command).kind, CommandRoute::Can);
    command.kind = EncodedCommand::S7Write;
    QCOMPARE(CE::commandRouteOf(command).kind, CommandRoute::S7);
    command.kind = EncodedCommand::Modbus;
    command.modbus.slave = 12;
    command.modbus.function = 16;
    const CommandRoute route = CE::commandRouteOf(command);
    QCOMPARE(route.kind, CommandRoute::Modbus);
    QVERIFY(route.hasModbus);
    QCOMPARE(route.slave, 12);
    QCOMPARE(route.function, 16);
    command.kind = EncodedCommand::Kind(9);
    QCOMPARE(CE::commandRouteOf(command).kind, CommandRoute::Stream);
}

QTEST_GUILESS_MAIN(TestS7Write)
#include "tst_s7write.moc"
