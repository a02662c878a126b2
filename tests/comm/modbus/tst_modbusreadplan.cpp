/*
 * Checks how single Modbus read points are merged into block reads, and how a widget binding is
 * turned into such a point. The planning cases feed lists of points to the planner with a default
 * period of 500 ms and compare the complete, ordered list of blocks. The binding cases change one
 * property at a time and expect either a point or none. The last test chains the two steps, from a
 * fresh binding to the period of its block.
 */
#include "comm/modbus/modbusreadplan.h"
#include "core/binding/bindingspec.h"

#include <QTest>

using namespace vtl;

namespace {

// A period of 0 means that the point has no period of its own, and the planner then uses its
// default.
ModbusReadPoint point(const QString &area, int address, int count = 1, int period = 0, int slave = 1)
{
    ModbusReadPoint p;
    p.area = area;
    p.address = address;
    p.count = count;
    p.periodMs = period;
    p.slave = slave;
    return p;
}

using Blocks = QList<ModbusReadBlock>;

// Sets just the mode, widget id and register index. The other fields keep their defaults, which
// functionForArea() relies on when it checks them.
BindingSpec modbusBinding()
{
    BindingSpec b;
    b.parseMode = QStringLiteral("Modbus");
    b.widgetId = QStringLiteral("w1");
    b.mbRegIndex = 7;
    return b;
}

} // namespace

Q_DECLARE_METATYPE(QList<vtl::ModbusReadPoint>)
Q_DECLARE_METATYPE(QList<vtl::ModbusReadBlock>)

namespace vtl {
// QCOMPARE finds this by argument-dependent lookup, so it has to stand in the namespace of
// ModbusReadBlock. Qt Test frees the returned buffer with delete[], which fits what
// QTest::toString allocates.
char *toString(const ModbusReadBlock &b)
{
    return QTest::toString(QStringLiteral("{slave %1 fc %2 start %3 count %4 period %5}")
                               .arg(b.slave)
                               .arg(b.function)
                               .arg(b.start)
                               .arg(b.count)
                               .arg(b.periodMs));
}
} // namespace vtl

class TestModbusReadPlan : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void plan_data();
    void plan();
    void pointFromBinding_data();
    void pointFromBinding();
    void functionForArea();
};

void TestModbusReadPlan::plan_data()
{
    QTest::addColumn<QList<ModbusReadPoint>>("points");
    QTest::addColumn<int>("gap"); // -1000: none given
    QTest::addColumn<Blocks>("expected");

    // The points occupy 0, 5 to 6 and 20. The gap is the number of unused addresses between two
    // points: 4 before address 5, and 13 before address 20. The first is bridged by default and
    // the second is not. Blocks list slave, function, start, count and period.
    const QList<ModbusReadPoint> mixed{point("hr", 0), point("hr", 5, 2), point("hr", 20)};
    QTest::newRow("gap 13 splits registers") << mixed << -1000
                                             << Blocks{{1, 3, 0, 7, 500}, {1, 3, 20, 1, 500}};
    QTest::newRow("given gap 20 joins") << mixed << 20 << Blocks{{1, 3, 0, 21, 500}};
    // Registers 0 and 1 touch, so they join even with no gap allowed. Register 3 leaves address 2
    // unused and starts a new block.
    QTest::newRow("negative gap counts 0") << QList<ModbusReadPoint>{point("hr", 0), point("hr", 1),
                                                                     point("hr", 3)}
                                           << -5 << Blocks{{1, 3, 0, 2, 500}, {1, 3, 3, 1, 500}};
    // Without a given gap, bits tolerate far wider holes than registers: 59 unused coils are still
    // read along, whereas 13 registers were too many.
    QTest::newRow("coils gap 59 joins") << QList<ModbusReadPoint>{point("co", 0), point("co", 60)}
                                        << -1000 << Blocks{{1, 1, 0, 61, 500}};
    QTest::newRow("coils gap 69 splits") << QList<ModbusReadPoint>{point("co", 0), point("co", 70)}
                                         << -1000 << Blocks{{1, 1, 0, 1, 500}, {1, 1, 70, 1, 500}};
    // A span of exactly 120 joins, 121 starts anew.
    QTest::newRow("span 120 joins") << QList<ModbusReadPoint>{point("ir", 0, 4), point("ir", 8, 4),
                                                              point("ir", 16, 4), point("ir", 116, 4)}
                                    << 100 << Blocks{{1, 4, 0, 120, 500}};
    // The hole from 4 to 116 is 113 addresses, well under the allowed 200, so the split comes from
    // the span alone: 117 + 4 = 121.
    QTest::newRow("span 121 splits") << QList<ModbusReadPoint>{point("ir", 0, 4), point("ir", 117, 4)}
                                     << 200 << Blocks{{1, 4, 0, 4, 500}, {1, 4, 117, 4, 500}};
    // Bit areas have their own span limit of 1000. Addresses 0 to 999 fill it exactly, and address
    // 1000 goes to a new block although it is adjacent.
    QTest::newRow("coil span 1000") << QList<ModbusReadPoint>{point("di", 0), point("di", 999),
                                                              point("di", 1000)}
                                    << 2000 << Blocks{{1, 2, 0, 1000, 500}, {1, 2, 1000, 1, 500}};
    // Two points on the same address take one register, not two, and the faster one sets the pace
    // for both.
    QTest::newRow("shortest period wins") << QList<ModbusReadPoint>{point("hr", 4, 1, 1000),
                                                                    point("hr", 4, 1, 200)}
                                          << -1000 << Blocks{{1, 3, 4, 1, 200}};
    // Blocks come out ordered by slave and then by function, whatever the input order, and equal
    // addresses never merge across either of them.
    QTest::newRow("slaves apart") << QList<ModbusReadPoint>{point("hr", 0, 1, 0, 2), point("hr", 0, 1, 0, 1)}
                                  << -1000 << Blocks{{1, 3, 0, 1, 500}, {2, 3, 0, 1, 500}};
    QTest::newRow("functions apart") << QList<ModbusReadPoint>{point("ir", 0), point("hr", 0)}
                                     << -1000 << Blocks{{1, 3, 0, 1, 500}, {1, 4, 0, 1, 500}};
    // The second point ends at 1, inside the first. The block's end must be the largest seen so
    // far, or the count would shrink from 4 to 2.
    QTest::newRow("overlap keeps the far end") << QList<ModbusReadPoint>{point("hr", 0, 4), point("hr", 1, 1)}
                                               << -1000 << Blocks{{1, 3, 0, 4, 500}};
    QTest::newRow("unknown area left out") << QList<ModbusReadPoint>{point("xx", 0), point("HR", 1)}
                                           << -1000 << Blocks{};
    QTest::newRow("nothing") << QList<ModbusReadPoint>{} << -1000 << Blocks{};
    // Sorted, the points are 2, 30 and 33. The 27 unused addresses after 2 split, the two after 30
    // do not. In the second block the missing period counts as 500 before the minimum with 100 is
    // taken; a raw 0 would win.
    QTest::newRow("unsorted input") << QList<ModbusReadPoint>{point("hr", 30), point("hr", 2),
                                                              point("hr", 33, 1, 100)}
                                    << -1000 << Blocks{{1, 3, 2, 1, 500}, {1, 3, 30, 4, 100}};
}

void TestModbusReadPlan::plan()
{
    QFETCH(QList<ModbusReadPoint>, points);
    QFETCH(int, gap);
    QFETCH(Blocks, expected);
    const std::optional<int> maxGap = gap == -1000 ? std::nullopt : std::optional<int>(gap);
    QCOMPARE(planModbusReadBlocks(points, 500, maxGap), expected);
}

void TestModbusReadPlan::pointFromBinding_data()
{
    QTest::addColumn<QString>("parseMode");
    QTest::addColumn<QString>("access");
    QTest::addColumn<QString>("area");
    QTest::addColumn<QString>("dataType");
    QTest::addColumn<int>("bit");
    QTest::addColumn<bool>("hasPoint");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("count");

    // The count follows the width of the data type in 16-bit registers: one for uint16, two for
    // float32, four for int64. A chosen bit needs a single register whatever the type, and coils
    // and discrete inputs count 1 as well.
    QTest::newRow("holding uint16") << "Modbus" << "" << "保持寄存器" << "uint16" << -1 << true << "hr" << 1;
    QTest::newRow("input float32") << "Modbus" << "R" << "输入寄存器" << "float32" << -1 << true << "ir" << 2;
    QTest::newRow("holding int64") << "Modbus" << "RW" << "保持寄存器" << "int64" << -1 << true << "hr" << 4;
    QTest::newRow("bit of float32") << "Modbus" << "" << "保持寄存器" << "float32" << 3 << true << "hr" << 1;
    QTest::newRow("coil") << "Modbus" << "" << "线圈" << "float64" << -1 << true << "co" << 1;
    QTest::newRow("discrete") << "Modbus" << "" << "离散输入" << "uint32" << -1 << true << "di" << 1;
    QTest::newRow("unknown type counts 1") << "Modbus" << "" << "保持寄存器" << "bool" << -1 << true << "hr" << 1;
    // From here on no point is expected, so the code and count columns are only fillers. Labels
    // and the parse mode have to match exactly.
    QTest::newRow("write only") << "Modbus" << "W" << "保持寄存器" << "uint16" << -1 << false << "" << 0;
    QTest::newRow("unknown label") << "Modbus" << "" << "寄存器" << "uint16" << -1 << false << "" << 0;
    QTest::newRow("code is no label") << "Modbus" << "" << "hr" << "uint16" << -1 << false << "" << 0;
    QTest::newRow("other parse mode") << "键值匹配" << "" << "保持寄存器" << "uint16" << -1 << false << "" << 0;
    QTest::newRow("mode case") << "modbus" << "" << "保持寄存器" << "uint16" << -1 << false << "" << 0;
}

void TestModbusReadPlan::pointFromBinding()
{
    QFETCH(QString, parseMode);
    QFETCH(QString, access);
    QFETCH(QString, area);
    QFETCH(QString, dataType);
    QFETCH(int, bit);
    QFETCH(bool, hasPoint);
    QFETCH(QString, code);
    QFETCH(int, count);

    BindingSpec b = modbusBinding();
    b.parseMode = parseMode;
    b.mbAccess = access;
    b.mbArea = area;
    b.mbDataType = dataType;
    b.mbBit = bit;
    // These fields get distinct values that no row varies, so a field copied into the wrong place
    // shows up.
    b.mbSlaveFilter = 4;
    b.mbPeriod = 250;
    b.sourceCardId = QStringLiteral("tcp1");
    b.sourceEndpoint = QStringLiteral("dev2");
    b.mbPollEnableParameter = QStringLiteral("en");
    b.mbPollPeriodParameter = QStringLiteral("per");
    const std::optional<ModbusReadPoint> p = modbusReadPointFromBinding(b);
    QCOMPARE(p.has_value(), hasPoint);
    // The comparison above has already settled whether a point was due. Without one there is
    // nothing left to read.
    if (!p)
        return;
    QCOMPARE(p->area, code);
    QCOMPARE(p->count, count);
    QCOMPARE(p->id, QStringLiteral("w1"));
    QCOMPARE(p->slave, 4);
    QCOMPARE(p->address, 7);
    QCOMPARE(p->periodMs, 250);
    QVERIFY(p->enabled);
    QCOMPARE(p->sourceCardId, QStringLiteral("tcp1"));
    QCOMPARE(p->sourceEndpoint, QStringLiteral("dev2"));
    QCOMPARE(p->enableParameter, QStringLiteral("en"));
    QCOMPARE(p->periodParameter, QStringLiteral("per"));
}

void TestModbusReadPlan::functionForArea()
{
    // Codes are case-sensitive, and 0 marks an unknown one.
    QCOMPARE(modbusReadFunctionForArea("co"), 1);
    QCOMPARE(modbusReadFunctionForArea("di"), 2);
    QCOMPARE(modbusReadFunctionForArea("hr"), 3);
    QCOMPARE(modbusReadFunctionForArea("ir"), 4);
    QCOMPARE(modbusReadFunctionForArea("Hr"), 0);
    QCOMPARE(modbusReadFunctionForArea(""), 0);
    // Defaults of a fresh binding: no slave filter, default period.
    const std::optional<ModbusReadPoint> p = modbusReadPointFromBinding(modbusBinding());
    QVERIFY(p);
    QCOMPARE(p->slave, -1);
    QCOMPARE(p->periodMs, 0);
    // The point's 0 turns into the planner's default here. value(0) yields a default block on an
    // empty list, so a missing block fails the comparison instead of crashing.
    QCOMPARE(planModbusReadBlocks({*p}, 500).value(0).periodMs, 500);
}

QTEST_GUILESS_MAIN(TestModbusReadPlan)
#include "tst_modbusreadplan.moc"
