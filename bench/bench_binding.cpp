// Cost of taking the bound values out of one received unit (a decoded message, a Modbus
// read, a HEX chunk, a CAN frame) when 100 or 1,000 bindings look at it, in microseconds of
// CPU time per unit and nanoseconds per binding. Run by hand, not by CTest: configure with
// -DVTL_BUILD_BENCH=ON, then
//     build/bench/bench_binding [seconds per case, default 0.5] [part of a case name]
#include "core/binding/bindingspec.h"
#include "core/can/canframe.h"
#include "core/common/message.h"

#include "benchutil.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>
#include <cstdio>
#include <ctime>
#include <functional>

using namespace vtl;

namespace {

// CPU seconds for each case, not for the whole run; the first argument replaces it.
double g_seconds = 0.5;
// Part of a case name, matched with regard to case. Without a second argument it stays null, which
// every name contains, so all cases run.
QString g_filter;
// Takes the result of every unit. Being volatile, it keeps the compiler from dropping work whose
// result nobody reads.
volatile qint64 g_sink = 0;

// Runs `unit` (which hands one received unit to every binding) for g_seconds of CPU time.
void measure(const QString &name, int bindings, const std::function<qint64()> &unit)
{
    // The filter applies only here, so a case that is left out still builds its message and
    // bindings.
    if (!name.contains(g_filter))
        return;
    const bench::Timing t = bench::timeRounds(g_seconds, [&] { g_sink += unit(); });
    // 1,000 rounds in 0.5 s are 500 us per unit, which over 100 bindings is 5,000 ns each.
    const double perUnit = t.seconds / double(t.rounds);
    std::printf("%-44s %5d bindings %10.2f us/unit %8.1f ns/binding\n", qPrintable(name), bindings,
                perUnit * 1e6, perUnit * 1e9 / bindings);
}

// Wraps the binding in the smallest widget object that readBindingSpec is given here. The result
// is empty when the binding is refused.
std::optional<BindingSpec> spec(const QJsonObject &binding)
{
    QJsonObject widget;
    widget.insert(QStringLiteral("type"), QStringLiteral("NumericDisplay"));
    widget.insert(QStringLiteral("binding"), binding);
    return readBindingSpec(widget);
}

QList<BindingSpec> makeBindings(int count, const std::function<QJsonObject(int)> &binding)
{
    QList<BindingSpec> out;
    for (int i = 0; i < count; ++i) {
        const std::optional<BindingSpec> s = spec(binding(i));
        // A refused binding ends the run: with fewer bindings than count, the time per binding,
        // which is divided by count, would be wrong.
        if (!s)
            qFatal("benchmark binding %d was refused", i);
        out.append(*s);
    }
    return out;
}

// Asks each binding once and counts the valid answers. The count matters only as a result that
// depends on every call and ends up in g_sink.
qint64 countValid(const QList<BindingSpec> &bindings, const std::function<QVariant(const BindingSpec &)> &get)
{
    qint64 n = 0;
    for (const BindingSpec &b : bindings)
        n += get(b).isValid() ? 1 : 0;
    return n;
}

void keyValue(int count)
{
    Message m;
    for (int i = 0; i < 32; ++i)
        m.set(QStringLiteral("ch%1").arg(i), 20.0 + i);
    const QList<BindingSpec> bindings = makeBindings(count, [](int i) {
        // The keys run to ch39 but the message stops at ch31, so the case holds misses too: 16 of
        // 100 bindings (i = 32 to 39 and 72 to 79) ask for a field that is not there.
        return QJsonObject{{"parseMode", QStringLiteral("键值匹配")}, {"key", QStringLiteral("ch%1").arg(i % 40)}};
    });
    measure(QStringLiteral("key-value, 32-field line"), count,
            [&] { return countValid(bindings, [&](const BindingSpec &b) { return b.extractValue(m); }); });
}

void jsonPath(int count)
{
    QVariantList sensors;
    for (int i = 0; i < 16; ++i)
        sensors.append(QVariantMap{{QStringLiteral("t"), 20.0 + i}, {QStringLiteral("ok"), true}});
    Message m;
    m.set(QStringLiteral("data"), QVariantMap{{QStringLiteral("sensors"), sensors}});
    // The index runs from -16 to 15 over 16 elements, so half the paths carry a negative one: i =
    // 0 asks for data.sensors.-16.t, i = 20 for data.sensors.4.t.
    const QList<BindingSpec> bindings = makeBindings(count, [](int i) {
        return QJsonObject{{"parseMode", QStringLiteral("JSON路径")},
                           {"jsonPath", QStringLiteral("data.sensors.%1.t").arg(i % 32 - 16)}};
    });
    measure(QStringLiteral("JSON path, 16-element array"), count,
            [&] { return countValid(bindings, [&](const BindingSpec &b) { return b.extractValue(m); }); });
}

void modbus(int count)
{
    Message m;
    m.set(QStringLiteral("slave"), 1);
    m.set(QStringLiteral("fc"), 3);
    for (int i = 0; i < 125; ++i)
        m.set(QStringLiteral("hr%1").arg(i), i * 7 % 65536);
    const QStringList types{"uint16", "int16", "uint32", "float32", "int64"};
    // The start register stops at 119 to leave room for the wide types. The highest one always
    // falls to int64 (119 % 5 = 4), whose four registers 119 to 122 are still within the 125 that
    // were read.
    const QList<BindingSpec> bindings = makeBindings(count, [&](int i) {
        return QJsonObject{{"parseMode", QStringLiteral("Modbus")},
                           {"mbRegIndex", i % 120},
                           {"mbDataType", types.at(i % types.size())},
                           {"mbScale", i % 3 == 0 ? 0.1 : 1.0},
                           {"mbSlaveFilter", 1}};
    });
    measure(QStringLiteral("Modbus, 125-register read"), count,
            [&] { return countValid(bindings, [&](const BindingSpec &b) { return b.extractValue(m); }); });
}

void hexBytes(int count)
{
    // 2 header bytes, 32 of payload and 2 of tail make the 36 bytes.
    const QByteArray frame = QByteArray::fromHex("AA55") + QByteArray(32, '\x11') + QByteArray::fromHex("0D0A");
    // Not const, since valuesFromBytes changes the binding it is called on. The offset stops at
    // 27, so even a four-byte value ends within the 32 payload bytes.
    QList<BindingSpec> bindings = makeBindings(count, [](int i) {
        return QJsonObject{{"parseMode", QStringLiteral("HEX字节提取")},
                           {"frameHeader", QStringLiteral("AA 55")},
                           {"frameTail", QStringLiteral("0D 0A")},
                           {"byteOffset", i % 28},
                           {"dataType", i % 2 ? QStringLiteral("uint16") : QStringLiteral("float32")}};
    });
    measure(QStringLiteral("HEX bytes, 36-byte frame per chunk"), count, [&] {
        qint64 n = 0;
        // By reference: a copy would lose what the binding buffers between chunks.
        for (BindingSpec &b : bindings)
            n += b.valuesFromBytes(frame, 1, false).size();
        return n;
    });
    // The same frame cut in three chunks, so that every binding buffers.
    const QList<QByteArray> parts{frame.left(5), frame.mid(5, 20), frame.mid(25)};
    // One unit is still one whole frame, so the three passes over the bindings count together. The
    // cuts give 5, 20 and 11 bytes: the first chunk ends three bytes into the payload, and only
    // the last one holds the tail.
    measure(QStringLiteral("HEX bytes, frame in three chunks"), count, [&] {
        qint64 n = 0;
        for (const QByteArray &part : parts) {
            for (BindingSpec &b : bindings)
                n += b.valuesFromBytes(part, 2, false).size();
        }
        return n;
    });
}

void canFrames(int count)
{
    // Only i % 50 == 0 names the id of the frame below, 2 bindings in 100, so the case mostly
    // times bindings that look at a frame with another id. Start bits 0, 16, 32 and 48 with 16
    // bits each stay within the 8 data bytes.
    QList<BindingSpec> bindings = makeBindings(count, [](int i) {
        return QJsonObject{{"parseMode", QStringLiteral("CAN信号")},
                           {"canId", QStringLiteral("%1").arg(0x100 + i % 50, 0, 16)},
                           {"canStartBit", (i % 4) * 16},
                           {"canBitLength", 16},
                           {"canFactor", 0.1}};
    });
    CanFrame frame;
    frame.id = 0x100;
    frame.data = QByteArray::fromHex("0102030405060708");
    measure(QStringLiteral("CAN frame, 50 ids"), count, [&] {
        return countValid(bindings, [&](const BindingSpec &b) { return b.valueFromCanFrame(frame); });
    });
    CanFrame j1939;
    j1939.id = 0x18FEF100;
    j1939.extended = true;
    j1939.transportFrames = 3;
    j1939.data = QByteArray(18, '\x22');
    // These ids differ from the frame's in the priority bits (3 here, 6 in the frame), and i % 50
    // varies the source address in the lowest byte. No id equals the frame's exactly; for i % 50
    // == 0 the rest is the same. The signals end at bit 128 at most, within the 144 bits of the
    // payload.
    QList<BindingSpec> j1939Bindings = makeBindings(count, [](int i) {
        return QJsonObject{{"parseMode", QStringLiteral("CAN信号")},
                           {"canId", QStringLiteral("%1").arg(0x0CFEF100 + i % 50, 8, 16, QLatin1Char('0'))},
                           {"canStartBit", (i % 8) * 16},
                           {"canBitLength", 16}};
    });
    measure(QStringLiteral("CAN J1939 payload, 50 ids"), count, [&] {
        return countValid(j1939Bindings, [&](const BindingSpec &b) { return b.valueFromCanFrame(j1939); });
    });
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() > 1)
        g_seconds = args.at(1).toDouble();
    if (args.size() > 2)
        g_filter = args.at(2);
    // Two counts show whether the time per binding holds as their number grows.
    for (const int count : {100, 1000}) {
        keyValue(count);
        jsonPath(count);
        modbus(count);
        hexBytes(count);
        canFrames(count);
    }
    // Always 0; it merely reads the sink once more.
    return int(g_sink & 0);
}
