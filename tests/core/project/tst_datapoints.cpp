/*
 * Tests how the data points in a project's logic object are told apart, looked up by name, ordered
 * by their references, grouped, described and tied to a source card. Builders in the unnamed
 * namespace make points, the logic object around them and Modbus bindings, so each test has its
 * own input and no state passes between tests. For the data-driven tests Qt Test calls the slot
 * ending in _data first, then the slot of the same name once per row, where QFETCH reads the
 * columns back by name and type.
 */
#include "core/project/datapoints.h"
#include "core/project/project.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QTest>

using namespace vtl;

namespace {

// Leaves the expression key out when none is given, so a plain point refers to no other point and
// can stand at the start of an order.
QJsonObject point(const QString &name, const QString &expression = QString())
{
    QJsonObject p{{"name", name}, {"binding", QJsonObject()}};
    if (!expression.isEmpty())
        p.insert("expression", expression);
    return p;
}

QJsonObject logicOf(const QJsonArray &points)
{
    return QJsonObject{{"points", points}};
}

// The register index is fixed at 100 and the type at uint16, so the expected texts vary only by
// area, bit and slave. A bit or slave of -1 stands for none: bit 3 reads as 100.3, bit -1 as plain
// 100.
QJsonObject modbusBinding(const char *area, int bit, int slave)
{
    return QJsonObject{{"parseMode", "Modbus"}, {"mbArea", area},  {"mbRegIndex", 100},
                       {"mbBit", bit},          {"mbSlaveFilter", slave}, {"mbDataType", "uint16"}};
}

} // namespace

class TestDataPoints : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decidesKinds_data()
    {
        QTest::addColumn<QJsonObject>("p");
        QTest::addColumn<bool>("parameter");
        QTest::addColumn<bool>("device");
        // The presence of initialValue decides, not its value. A null still makes a parameter,
        // which is then no device point although it has a binding object.
        QTest::newRow("null initial value") << QJsonObject{{"initialValue", QJsonValue::Null}, {"binding", QJsonObject()}}
                                            << true << false;
        // An expression of blanks counts as none. The next row has a real one, so that point is
        // computed and is neither kind.
        QTest::newRow("blank expression") << QJsonObject{{"binding", QJsonObject()}, {"expression", "  "}} << false
                                          << true;
        QTest::newRow("calculated") << QJsonObject{{"binding", QJsonObject()}, {"expression", "T[\"a\"]+1"}} << false
                                    << false;
        QTest::newRow("no binding object") << QJsonObject{{"binding", "x"}} << false << false;
    }
    void decidesKinds()
    {
        QFETCH(QJsonObject, p);
        QFETCH(bool, parameter);
        QFETCH(bool, device);
        QCOMPARE(isParameterPoint(p), parameter);
        QCOMPARE(isDevicePoint(p), device);
    }

    void looksUpByName()
    {
        // A logic object without a points key is treated as one with no points, and a failed
        // lookup gives an empty object.
        QCOMPARE(dataPointNames(QJsonObject(), false), QStringList());
        QCOMPARE(dataPointOrder(QJsonObject()), QStringList());
        QCOMPARE(findDataPoint(QJsonObject(), "a"), QJsonObject());
        QJsonObject first = point("a");
        first.insert("group", "one");
        QJsonObject second = point("a");
        second.insert("group", "two");
        // Names may repeat in the input. findDataPoint returns the first entry and
        // logicPointsByName keeps the last, so the two differ for a, while the order lists the
        // name once.
        const QJsonObject logic = logicOf({first, second, point("b")});
        QCOMPARE(findDataPoint(logic, "a").value("group").toString(), QStringLiteral("one"));
        QCOMPARE(logicPointsByName(logic).value("a").value("group").toString(), QStringLiteral("two"));
        QCOMPARE(dataPointOrder(logic), (QStringList{"a", "b"}));
    }

    void ordersByReferences_data()
    {
        QTest::addColumn<QJsonArray>("points");
        QTest::addColumn<QStringList>("order");
        // A point comes after the points it refers to through T["name"]: a needs b and b needs c,
        // although the array lists them the other way round.
        QTest::newRow("chain") << QJsonArray{point("a", "T[\"b\"] + 1"), point("b", "T[\"c\"]"), point("c")}
                               << QStringList{"c", "b", "a"};
        // d is free from the start, yet it comes last. Working level by level would give c, d, b,
        // a instead, so this row fixes how ties are settled.
        QTest::newRow("chain and independent")
            << QJsonArray{point("d"), point("a", "T[\"b\"] + 1"), point("b", "T[\"c\"]"), point("c")}
            << QStringList{"c", "b", "a", "d"};
        // Points without references are sorted by name and do not keep their array order.
        QTest::newRow("independent") << QJsonArray{point("z"), point("m"), point("a")} << QStringList{"a", "m", "z"};
        // A cycle, a reference to itself or an unknown name empties the whole order, not just the
        // part it touches. A logic object with no points gives the same empty list, so the list
        // alone does not tell the two apart.
        QTest::newRow("cycle") << QJsonArray{point("a", "T[\"b\"]"), point("b", "T[\"a\"]")} << QStringList();
        QTest::newRow("self") << QJsonArray{point("a", "T[\"a\"]")} << QStringList();
        QTest::newRow("unknown") << QJsonArray{point("a", "T[\"x\"]")} << QStringList();
        QTest::newRow("shared dependency") << QJsonArray{point("a", "T[\"c\"]"), point("b", "T[\"c\"]"), point("c")}
                                           << QStringList{"c", "a", "b"};
    }
    void ordersByReferences()
    {
        QFETCH(QJsonArray, points);
        QFETCH(QStringList, order);
        QCOMPARE(dataPointOrder(logicOf(points)), order);
    }

    // A chain this long would overflow a recursive walk on a small thread stack.
    void ordersLongChainWithoutRecursion()
    {
        const int count = 10000;
        QJsonArray points;
        for (int i = 0; i < count; ++i) {
            const QString next = QStringLiteral("p%1").arg(i + 1, 5, 10, QLatin1Char('0'));
            // Each point refers to the next, p00000 to p00001 and so on. The last one must have no
            // expression: a reference to p10000 would be unknown and would empty the order.
            points.append(i + 1 < count ? point(QStringLiteral("p%1").arg(i, 5, 10, QLatin1Char('0')),
                                                QStringLiteral("T[\"%1\"]").arg(next))
                                        : point(QStringLiteral("p%1").arg(i, 5, 10, QLatin1Char('0'))));
        }
        const QStringList order = dataPointOrder(logicOf(points));
        QCOMPARE(order.size(), count);
        // The far end of the chain is the only point without a reference, so the order runs
        // against the array.
        QCOMPARE(order.first(), QStringLiteral("p09999"));
        QCOMPARE(order.last(), QStringLiteral("p00000"));
    }

    void namesGroups()
    {
        QJsonObject valves = point("v");
        valves.insert("group", "Valves");
        QJsonObject tanks = point("t");
        tanks.insert("group", "Tanks ");
        QJsonObject none = point("n");
        none.insert("group", "");
        QJsonObject logic = logicOf({valves, tanks, none});
        logic.insert("dataPointGroups", QJsonArray{" Pumps ", "", "Valves"});
        // Declared groups come first in their stored order, then those found on points. Names are
        // trimmed, blanks are dropped, and Valves, present in both places, is listed once.
        QCOMPARE(dataPointGroupNames(logic), (QStringList{"Pumps", "Valves", "Tanks"}));

        Project project;
        project.logic = logic;
        addDataPointGroup(project, "  ");
        QCOMPARE(project.logic, logic);
        addDataPointGroup(project, " Tanks ");
        addDataPointGroup(project, "Tanks");
        QCOMPARE(project.logic.value("dataPointGroups").toArray().last().toString(), QStringLiteral("Tanks"));
        // Three entries were stored, the blank one included, and the two calls add one: the name
        // is trimmed first, so the second call finds it there. That a point already used Tanks did
        // not stop the first call from adding it.
        QCOMPARE(project.logic.value("dataPointGroups").toArray().size(), 4);
    }

    void describesSources_data()
    {
        QTest::addColumn<QJsonObject>("binding");
        QTest::addColumn<QString>("text");
        QTest::newRow("unreadable") << QJsonObject{{"parseMode", "未绑定"}} << "未配置";
        // With a bit the data type is left out; the next row has no bit and shows it. Without a
        // sourceCardId the text opens with the words for automatic matching.
        QTest::newRow("register bit") << modbusBinding("保持寄存器", 3, 2)
                                      << "自动匹配唯一连接 · Modbus · 保持寄存器 100.3 · 从站 2";
        QTest::newRow("register value") << modbusBinding("保持寄存器", -1, 2)
                                        << "自动匹配唯一连接 · Modbus · 保持寄存器 100 · uint16 · 从站 2";
        // A coil holds a single bit, so the uint16 set by modbusBinding does not appear.
        QTest::newRow("coil") << modbusBinding("线圈", -1, -1) << "自动匹配唯一连接 · Modbus · 线圈 100";
        // An area name from the file is text, never a place for the later numbers.
        QTest::newRow("area holding %1") << modbusBinding("A%1", -1, -1) << "自动匹配唯一连接 · Modbus · A%1 100";
        QTest::newRow("area holding %2 and %%") << modbusBinding("%2%%", -1, -1)
                                                << "自动匹配唯一连接 · Modbus · %2%% 100";
        // A named card appears by its raw id, as describePointSource gets the binding alone and
        // has no widget list to look in.
        QTest::newRow("hex bytes") << QJsonObject{{"parseMode", "HEX字节提取"}, {"sourceCardId", "ser"},
                                                  {"byteOffset", 4}, {"dataType", "int16"}}
                                   << "ser · 字节 4 · int16";
        QTest::newRow("json path") << QJsonObject{{"parseMode", "JSON路径"}, {"jsonPath", "a.b"},
                                                  {"sourceCardId", "tcp"}, {"sourceEndpoint", "h:1"}}
                                   << "tcp · h:1 · a.b";
        QTest::newRow("key") << QJsonObject{{"parseMode", "键值匹配"}, {"key", "temp"}} << "自动匹配唯一连接 · temp";
        QTest::newRow("S7") << QJsonObject{{"parseMode", "S7"}, {"sourceCardId", "plc"},
                                           {"s7", QJsonObject{{"address", "DB1.DBD4"}, {"dataType", "REAL"}}}}
                            << "plc · S7 · DB1.DBD4 · REAL";
        QTest::newRow("CAN") << QJsonObject{{"parseMode", "CAN信号"}, {"canId", "0x123"}, {"canStartBit", 8},
                                            {"canBitLength", 16}}
                             << "自动匹配唯一连接 · 0x123 · 起始位 8 · 16 位";
    }
    void describesSources()
    {
        QFETCH(QJsonObject, binding);
        QFETCH(QString, text);
        QCOMPARE(describePointSource(binding), text);
    }

    void checksSources_data()
    {
        QTest::addColumn<QJsonObject>("binding");
        QTest::addColumn<QJsonArray>("widgets");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("card");
        const QJsonObject tcp{{"id", "tcp"}, {"type", "TcpConfigCard"}, {"properties", QJsonObject()}};
        const QJsonObject keyBinding{{"parseMode", "键值匹配"}, {"key", "t"}};
        // A data point cannot take another data point as its source, so this mode counts as
        // incomplete even with its key filled in.
        QTest::newRow("point mode") << QJsonObject{{"parseMode", "工程数据点"}, {"key", "x"}} << QJsonArray{tcp}
                                    << "来源绑定不完整" << "";
        QTest::newRow("incomplete") << QJsonObject{{"parseMode", "键值匹配"}} << QJsonArray{tcp} << "来源绑定不完整"
                                    << "";
        // No card is named, so the one card that serves the mode is chosen and handed back through
        // route.
        QTest::newRow("routed") << keyBinding << QJsonArray{tcp} << "" << "tcp";
        // The broadcast id is refused even though the project has just one card.
        QTest::newRow("broadcast") << QJsonObject{{"parseMode", "键值匹配"}, {"key", "t"}, {"sourceCardId", "@all"}}
                                   << QJsonArray{tcp} << "工程数据点需要唯一来源，可用计算点汇总多路数据" << "";
        // Both cards can serve this mode, so automatic matching has no single answer.
        QTest::newRow("two cards") << keyBinding << QJsonArray{tcp, QJsonObject{{"id", "u"}, {"type", "UdpConfigCard"}}}
                                   << "有多个匹配的来源连接，请明确选择" << "";
    }
    void checksSources()
    {
        QFETCH(QJsonObject, binding);
        QFETCH(QJsonArray, widgets);
        QFETCH(QString, message);
        QFETCH(QString, card);
        QPair<QString, QString> route;
        QCOMPARE(checkPointSource(binding, widgets, QStringLiteral("line"), true, &route), message);
        QCOMPARE(route.first, card);
    }

    // The routing accepts a point source for which no card serves the mode with the card left empty;
    // the strict check follows it, so such a point passes and runs unrouted.
    void unroutableSourcePassesWithEmptyCard()
    {
        const QJsonObject s7Card{{"id", "plc"}, {"type", "S7ConfigCard"}};
        // Filled beforehand to prove that both parts are overwritten; checksSources starts with an
        // empty pair and could not show this.
        QPair<QString, QString> route{"x", "y"};
        QCOMPARE(checkPointSource(QJsonObject{{"parseMode", "键值匹配"}, {"key", "t"}}, QJsonArray{s7Card},
                                  QStringLiteral("line"), true, &route),
                 QString());
        QCOMPARE(route, (QPair<QString, QString>{QString(), QString()}));
    }
};

// Runs on a QCoreApplication, so no display is needed. The moc include has to stay, because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestDataPoints)
#include "tst_datapoints.moc"
