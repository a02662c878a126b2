/*
 * Drives a ModbusSlave through its public calls and checks the register image it leaves, the
 * signals it emits and the counters in its status text. A raw request goes into handleRequest,
 * which updates the image, logs and reports changes; the returned answer then goes to
 * noteAnswerSent, which counts the reply. Local writes take another path, through applyCommand,
 * writeBit and writeTypedValue, and end in the same image and the same changed signal. The tests
 * build their own slave, so no register value or counter carries over from one to the next.
 */
#include "comm/modbus/modbusslave.h"
#include "core/parsing/modbusframing.h"
#include "core/parsing/hextext.h"
#include "modbustestkit.h"

#include <QSignalSpy>
#include <QtTest>
#include <cmath>
#include <limits>

using namespace vtl;
using modbustest::rtu;

namespace {

// All four areas 0-99.
ModbusSlave *makeSlave(int address, bool replyExceptions, const QString &init = QString(), QObject *parent = nullptr)
{
    ModbusSlaveSettings settings;
    settings.slave = address;
    settings.replyExceptions = replyExceptions;
    ModbusSlaveAreaRanges ranges;
    // The pair is start and count, not start and end: {0, 100} makes 99 the last valid address,
    // and the tests below use 100 as the first invalid one.
    for (const char *code : {"co", "di", "hr", "ir"})
        ranges.insert(QString::fromLatin1(code), {0, 100});
    // Without a parent the caller owns the slave; the tests hold it in a QScopedPointer.
    return new ModbusSlave(settings, parseSlaveInit(ranges, init), parent);
}

// For the single writes 5 and 6, count carries the value to write, as in request(1, 5, 3, 0xFF00).
// A bit of -1 means the whole register is written; with a bit from 0 up, action selects what
// happens to that bit.
ModbusRequest request(int slave, int function, int address, int count, QList<quint16> values = {}, int bit = -1,
                      int action = 0)
{
    ModbusRequest r;
    r.slave = slave;
    r.function = function;
    r.address = address;
    r.count = count;
    r.values = values;
    r.bit = bit;
    r.bitAction = action;
    return r;
}

// Reads one address at a time from the image. A count of 0 gives an empty list without touching
// the image, which the row with an unknown area relies on.
QList<quint16> registersAt(const ModbusSlave &slave, const QString &area, int address, int count)
{
    QList<quint16> values;
    for (int k = 0; k < count; ++k)
        values.append(modbusSlaveValue(slave.image(), area, address + k));
    return values;
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills the table first, then its
// namesake runs once per row.
class TestModbusSlave : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void countsRepliesAndExceptions();
    void silentExceptionCountsButSendsNothing();
    void otherSlaveEmitsNothing();
    void requestEmitsLinesThenChanges();
    void applyCommand_data();
    void applyCommand();
    void writeBitOnlyOnRegisters();
    void writeTypedValue_data();
    void writeTypedValue();
};

// Pins down when the two counters move: an exception counts as soon as the request is handled, a
// reply only once noteAnswerSent reports it. The status signal therefore fires at the second,
// third and fourth steps below, then for the reset, but not for the first handleRequest.
void TestModbusSlave::countsRepliesAndExceptions()
{
    QScopedPointer<ModbusSlave> slave(makeSlave(3, true));
    QSignalSpy status(slave.data(), &ModbusSlave::statusChanged);
    QCOMPARE(slave->statusText(), QStringLiteral("从站 3 · 应答 0"));
    const ModbusSlaveAnswer normal = slave->handleRequest(false, rtu("03 03 00 00 00 01"), QString());
    QVERIFY(!normal.response.isEmpty());
    QCOMPARE(status.count(), 0);
    slave->noteAnswerSent(normal, QString());
    // Address 0x63 is 99, so two registers would need 99 and 100, one past the area.
    const ModbusSlaveAnswer failed = slave->handleRequest(false, rtu("03 03 00 63 00 02"), QString());
    QVERIFY(failed.exception);
    QCOMPARE(status.count(), 2);
    slave->noteAnswerSent(failed, QString());
    // An exception reply that was sent counts as a reply too, hence 2 replies of which 1 is an
    // exception.
    QCOMPARE(slave->statusText(), QStringLiteral("从站 3 · 应答 2 · 异常 1"));
    slave->resetCounters();
    QCOMPARE(status.count(), 4);
    QCOMPARE(slave->statusText(), QStringLiteral("从站 3 · 应答 0"));
}

// With replyExceptions off the failure still raises exceptionCount and is logged as a warning, but
// the response stays empty, so there is nothing to pass to noteAnswerSent.
void TestModbusSlave::silentExceptionCountsButSendsNothing()
{
    QScopedPointer<ModbusSlave> slave(makeSlave(1, false));
    QSignalSpy logged(slave.data(), &ModbusSlave::logged);
    // Registers 98 to 100 are asked for and 100 lies outside. The last argument names the peer and
    // comes back as the third argument of logged.
    const ModbusSlaveAnswer answer = slave->handleRequest(false, rtu("01 03 00 62 00 03"), QStringLiteral("ep"));
    QVERIFY(answer.response.isEmpty());
    QCOMPARE(slave->exceptionCount(), 1);
    QCOMPARE(slave->answerCount(), 0);
    QCOMPARE(logged.count(), 1);
    QCOMPARE(logged.at(0).at(1).toString(), QStringLiteral("warn"));
    QCOMPARE(logged.at(0).at(2).toString(), QStringLiteral("ep"));
    QVERIFY(logged.at(0).at(0).toString().endsWith(QStringLiteral(" · 异常 02 非法数据地址 · 不应答")));
}

// A request for slave 2 must leave slave 1 silent and unchanged. The frame is a valid write of 5
// to hr1, so a missing address check would show up in the image.
void TestModbusSlave::otherSlaveEmitsNothing()
{
    QScopedPointer<ModbusSlave> slave(makeSlave(1, true));
    QSignalSpy logged(slave.data(), &ModbusSlave::logged);
    QSignalSpy changed(slave.data(), &ModbusSlave::changed);
    QSignalSpy status(slave.data(), &ModbusSlave::statusChanged);
    const ModbusSlaveAnswer answer = slave->handleRequest(false, rtu("02 06 00 01 00 05"), QString());
    QVERIFY(!answer.handled);
    QCOMPARE(logged.count() + changed.count() + status.count(), 0);
    QCOMPARE(modbusSlaveValue(slave->image(), QStringLiteral("hr"), 1), quint16(0));
}

// Both signals append to one list, which makes their relative order visible; two separate spies
// would only give counts.
void TestModbusSlave::requestEmitsLinesThenChanges()
{
    QScopedPointer<ModbusSlave> slave(makeSlave(1, true));
    QStringList order;
    connect(slave.data(), &ModbusSlave::logged, this,
            [&](const QString &, const QString &level, const QString &) { order << QStringLiteral("log ") + level; });
    connect(slave.data(), &ModbusSlave::changed, this, [&](const Message &m) {
        order << QStringLiteral("changed ") + m.names().join(QLatin1Char(','));
    });
    const ModbusSlaveAnswer answer = slave->handleRequest(false, rtu("01 06 00 05 00 07"), QStringLiteral("a"));
    // The change message carries the written register and one neighbour on either side, here hr4
    // and hr6 around hr5.
    QCOMPARE(order, (QStringList{"log info", "changed slave,fc,hr4,hr5,hr6"}));
    slave->noteAnswerSent(answer, QStringLiteral("a"));
    QCOMPARE(order.last(), QStringLiteral("log ok"));
}

// Every row starts from hr5 = 16, that is 0x0010 with only bit 4 set. The fields column lists the
// names expected in the change message and is empty where the command is refused.
void TestModbusSlave::applyCommand_data()
{
    QTest::addColumn<ModbusRequest>("command");
    QTest::addColumn<bool>("applied");
    QTest::addColumn<QString>("area");
    QTest::addColumn<int>("address");
    QTest::addColumn<QList<quint16>>("values");
    QTest::addColumn<QStringList>("fields");
    QTest::newRow("16 at hr 10") << request(1, 16, 10, 2, {0x1111, 0x2222}) << true << "hr" << 10
                                 << QList<quint16>{0x1111, 0x2222} << QStringList{"slave", "fc", "hr9", "hr10", "hr11", "hr12"};
    // Action 2 flips bit 4, which is set at the start, so 0x0010 becomes 0. The next row shows
    // that an unknown action leaves the register alone yet still counts as applied and reports a
    // change.
    QTest::newRow("bit toggle") << request(1, 6, 5, 0, {}, 4, 2) << true << "hr" << 5 << QList<quint16>{0x0000}
                                << QStringList{"slave", "fc", "hr4", "hr5", "hr6"};
    QTest::newRow("bit action 5 keeps") << request(1, 6, 5, 0, {}, 4, 5) << true << "hr" << 5 << QList<quint16>{0x0010}
                                        << QStringList{"slave", "fc", "hr4", "hr5", "hr6"};
    // A value of -1 is stored as its low 16 bits, 0xFFFF. Register 0 has no lower neighbour, so
    // the message starts at hr0.
    QTest::newRow("register as 16 bits") << request(1, 6, 0, -1) << true << "hr" << 0 << QList<quint16>{0xFFFF}
                                         << QStringList{"slave", "fc", "hr0", "hr1"};
    QTest::newRow("coil") << request(1, 5, 3, 0xFF00) << true << "co" << 3 << QList<quint16>{1}
                          << QStringList{"slave", "fc", "co2", "co3", "co4"};
    QTest::newRow("coil off") << request(1, 5, 3, 0) << true << "co" << 3 << QList<quint16>{0}
                              << QStringList{"slave", "fc", "co2", "co3", "co4"};
    QTest::newRow("function 15 refused") << request(1, 15, 3, 1, {1}) << false << "co" << 3 << QList<quint16>{0}
                                         << QStringList();
    QTest::newRow("other slave") << request(2, 6, 0, 9) << false << "hr" << 0 << QList<quint16>{0} << QStringList();
    // Register 99 exists and 100 does not. The whole command is refused, and hr99 staying 0 proves
    // that no part of it was written.
    QTest::newRow("16 past the end") << request(1, 16, 99, 2, {1, 2}) << false << "hr" << 99 << QList<quint16>{0}
                                     << QStringList();
    QTest::newRow("16 without values") << request(1, 16, 0, 0) << false << "hr" << 0 << QList<quint16>{0}
                                       << QStringList();
}

void TestModbusSlave::applyCommand()
{
    QFETCH(ModbusRequest, command);
    QFETCH(QString, area);
    QFETCH(int, address);
    QFETCH(QList<quint16>, values);
    QFETCH(QStringList, fields);
    QScopedPointer<ModbusSlave> slave(makeSlave(1, true, QStringLiteral("hr5=16")));
    QSignalSpy changed(slave.data(), &ModbusSlave::changed);
    // acceptsWrite looks at the slave address and the function only. The row that runs past the
    // end passes here and is refused by applyCommand on the next line.
    QCOMPARE(slave->acceptsWrite(command), command.slave == 1 && command.function != 15);
    QTEST(slave->applyCommand(command), "applied");
    QCOMPARE(registersAt(*slave, area, address, int(values.size())), values);
    // One command gives one signal however many registers it writes; a refused one gives none.
    QCOMPARE(changed.count(), fields.isEmpty() ? 0 : 1);
    if (!fields.isEmpty())
        QCOMPARE(changed.at(0).at(0).value<Message>().names(), fields);
}

// Bit writes work on the 16-bit areas hr and ir, with bits 0 to 15 and addresses inside the area.
// The four refusals come first so that the change count can be checked at zero before a write
// succeeds.
void TestModbusSlave::writeBitOnlyOnRegisters()
{
    QScopedPointer<ModbusSlave> slave(makeSlave(1, true));
    QSignalSpy changed(slave.data(), &ModbusSlave::changed);
    QVERIFY(!slave->writeBit(QStringLiteral("co"), 1, 0, 0));
    QVERIFY(!slave->writeBit(QStringLiteral("di"), 1, 0, 0));
    QVERIFY(!slave->writeBit(QStringLiteral("hr"), 1, 16, 0));
    QVERIFY(!slave->writeBit(QStringLiteral("hr"), 100, 0, 0));
    QCOMPARE(changed.count(), 0);
    // Action 0 sets the bit and action 1 clears it. Bit 15 alone is 0x8000; the second call needs
    // this one to have set it.
    QVERIFY(slave->writeBit(QStringLiteral("ir"), 1, 15, 0));
    QCOMPARE(modbusSlaveValue(slave->image(), QStringLiteral("ir"), 1), quint16(0x8000));
    QVERIFY(slave->writeBit(QStringLiteral("ir"), 1, 15, 1));
    QCOMPARE(modbusSlaveValue(slave->image(), QStringLiteral("ir"), 1), quint16(0));
}

// Rows cover how a double is rounded, limited to the target type, split into registers and
// ordered. The registers column is what must be in the image afterwards, so refused rows list
// zeros.
void TestModbusSlave::writeTypedValue_data()
{
    QTest::addColumn<QString>("area");
    QTest::addColumn<int>("address");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("dataType");
    QTest::addColumn<QString>("order");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QList<quint16>>("registers");

    const QString abcd = QStringLiteral("大端(AB CD)");
    const QString cdab = QStringLiteral("小端(CD AB)");
    const QString badc = QStringLiteral("大端字节交换(BA DC)");
    const QString dcba = QStringLiteral("小端字节交换(DC BA)");
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Both powers are exact as doubles, while the largest 64-bit integers are not. Converting an
    // out-of-range double to an integer is undefined in C++, so the limit has to be applied before
    // the conversion.
    const double two63 = std::ldexp(1.0, 63);
    const double two64 = std::ldexp(1.0, 64);
    const QList<quint16> ones4{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};

    QTest::newRow("float32 AB CD") << "hr" << 0 << 1.5 << "float32" << abcd << true << QList<quint16>{0x3FC0, 0};
    QTest::newRow("float32 CD AB") << "hr" << 0 << 1.5 << "float32" << cdab << true << QList<quint16>{0, 0x3FC0};
    // A float32 needs registers 99 and 100, so it is refused and hr99 keeps its 0.
    QTest::newRow("float32 at hr 99") << "hr" << 99 << 1.5 << "float32" << abcd << false << QList<quint16>{0};
    // The order must be one of the full labels above; the bare "CD AB" is refused. An empty order,
    // in the next row, acts as AB CD.
    QTest::newRow("order not a label") << "hr" << 0 << 1.5 << "float32" << "CD AB" << false << QList<quint16>{0, 0};
    QTest::newRow("empty order") << "hr" << 0 << 1.5 << "float32" << "" << true << QList<quint16>{0x3FC0, 0};
    // Finite values too large for the type become its largest finite value, 0x7F7FFFFF here,
    // instead of infinity.
    QTest::newRow("float32 above max") << "hr" << 0 << 1e39 << "float32" << abcd << true << QList<quint16>{0x7F7F, 0xFFFF};
    QTest::newRow("float32 below min") << "hr" << 0 << -1e300 << "float32" << abcd << true << QList<quint16>{0xFF7F, 0xFFFF};
    QTest::newRow("float64") << "hr" << 0 << -2.0 << "float64" << abcd << true << QList<quint16>{0xC000, 0, 0, 0};
    // The largest double is 7FEF FFFF FFFF FFFF. DC BA reverses all eight bytes, which moves EF7F
    // into the last register.
    QTest::newRow("float64 max") << "hr" << 0 << std::numeric_limits<double>::max() << "float64" << dcba << true
                                 << QList<quint16>{0xFFFF, 0xFFFF, 0xFFFF, 0xEF7F};
    QTest::newRow("uint16 70000") << "hr" << 0 << 70000.0 << "uint16" << abcd << true << QList<quint16>{65535};
    QTest::newRow("uint16 -5") << "hr" << 0 << -5.0 << "uint16" << abcd << true << QList<quint16>{0};
    // A type that fills one register has nothing to reorder, so even an unknown order is accepted.
    QTest::newRow("uint16 any order") << "hr" << 0 << 258.0 << "uint16" << "nonsense" << true << QList<quint16>{258};
    // Halves round away from zero: 2.5 gives 3, and -2.5 gives -3, stored as 0xFFFD.
    QTest::newRow("int16 2.5") << "hr" << 0 << 2.5 << "int16" << abcd << true << QList<quint16>{3};
    QTest::newRow("int16 -2.5") << "hr" << 0 << -2.5 << "int16" << abcd << true << QList<quint16>{0xFFFD};
    QTest::newRow("int16 above") << "hr" << 0 << 40000.0 << "int16" << abcd << true << QList<quint16>{0x7FFF};
    QTest::newRow("int16 below") << "hr" << 0 << -40000.0 << "int16" << abcd << true << QList<quint16>{0x8000};
    QTest::newRow("uint32 above") << "hr" << 0 << 5e9 << "uint32" << abcd << true << QList<quint16>{0xFFFF, 0xFFFF};
    QTest::newRow("uint32 BA DC") << "hr" << 0 << double(0x12345678) << "uint32" << badc << true
                                  << QList<quint16>{0x3412, 0x7856};
    QTest::newRow("int32 below") << "hr" << 0 << -3e9 << "int32" << abcd << true << QList<quint16>{0x8000, 0};
    QTest::newRow("int32 max") << "hr" << 0 << 2147483647.4 << "int32" << abcd << true << QList<quint16>{0x7FFF, 0xFFFF};
    QTest::newRow("uint64 2^64") << "hr" << 0 << two64 << "uint64" << abcd << true << ones4;
    QTest::newRow("uint64 1e30") << "hr" << 0 << 1e30 << "uint64" << abcd << true << ones4;
    // The nearest double below 2^64 is 2^64 - 2048, which must come through exactly as FFFF FFFF
    // FFFF F800 and not be raised to the maximum.
    QTest::newRow("uint64 below 2^64") << "hr" << 0 << std::nextafter(two64, 0.0) << "uint64" << abcd << true
                                       << QList<quint16>{0xFFFF, 0xFFFF, 0xFFFF, 0xF800};
    QTest::newRow("uint64 -1") << "hr" << 0 << -1.0 << "uint64" << abcd << true << QList<quint16>{0, 0, 0, 0};
    QTest::newRow("uint64 2.5") << "hr" << 0 << 2.5 << "uint64" << abcd << true << QList<quint16>{0, 0, 0, 3};
    QTest::newRow("int64 2^63") << "hr" << 0 << two63 << "int64" << abcd << true
                                << QList<quint16>{0x7FFF, 0xFFFF, 0xFFFF, 0xFFFF};
    // Here the step below 2^63 is 1024, giving 7FFF FFFF FFFF FC00.
    QTest::newRow("int64 below 2^63") << "hr" << 0 << std::nextafter(two63, 0.0) << "int64" << abcd << true
                                      << QList<quint16>{0x7FFF, 0xFFFF, 0xFFFF, 0xFC00};
    QTest::newRow("int64 -2^63") << "hr" << 0 << -two63 << "int64" << abcd << true << QList<quint16>{0x8000, 0, 0, 0};
    QTest::newRow("int64 -1e30") << "hr" << 0 << -1e30 << "int64" << abcd << true << QList<quint16>{0x8000, 0, 0, 0};
    // -3 is FFFF FFFF FFFF FFFD. With four registers CD AB reverses the whole word sequence, so
    // FFFD comes first.
    QTest::newRow("int64 -2.5") << "hr" << 0 << -2.5 << "int64" << cdab << true
                                << QList<quint16>{0xFFFD, 0xFFFF, 0xFFFF, 0xFFFF};
    // For bit areas any non-zero number means on, and the data type plays no part. Rounding first
    // would turn 0.2 into 0.
    QTest::newRow("coil 0.2") << "co" << 7 << 0.2 << "float64" << abcd << true << QList<quint16>{1};
    QTest::newRow("coil 0") << "co" << 7 << 0.0 << "" << "" << true << QList<quint16>{0};
    QTest::newRow("discrete input") << "di" << 7 << -3.0 << "" << "" << true << QList<quint16>{1};
    // NaN and infinity are refused, unlike large finite values, which are limited to the range.
    QTest::newRow("coil NaN") << "co" << 7 << nan << "" << "" << false << QList<quint16>{0};
    QTest::newRow("register infinite") << "hr" << 0 << inf << "uint16" << abcd << false << QList<quint16>{0};
    QTest::newRow("bool on a register") << "hr" << 0 << 1.0 << "bool" << abcd << false << QList<quint16>{0};
    QTest::newRow("unknown type") << "hr" << 0 << 1.0 << "int8" << abcd << false << QList<quint16>{0};
    // 65536 is 0x00010000, so the high word 1 lands in ir98 and 0 in ir99, the last register.
    QTest::newRow("input register") << "ir" << 98 << 65536.0 << "uint32" << abcd << true << QList<quint16>{1, 0};
    QTest::newRow("unknown area") << "xx" << 0 << 1.0 << "uint16" << abcd << false << QList<quint16>{};
}

void TestModbusSlave::writeTypedValue()
{
    QFETCH(QString, area);
    QFETCH(int, address);
    QFETCH(double, value);
    QFETCH(QString, dataType);
    QFETCH(QString, order);
    QFETCH(bool, ok);
    QFETCH(QList<quint16>, registers);
    QScopedPointer<ModbusSlave> slave(makeSlave(1, true));
    QSignalSpy changed(slave.data(), &ModbusSlave::changed);
    QCOMPARE(slave->writeTypedValue(area, address, value, dataType, order), ok);
    // Even a four-register value is announced by a single changed signal.
    QCOMPARE(changed.count(), ok ? 1 : 0);
    QCOMPARE(registersAt(*slave, area, address, int(registers.size())), registers);
}

// Runs the tests on a QCoreApplication, so no display is needed. The moc include below is required
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestModbusSlave)
#include "tst_modbusslave.moc"
