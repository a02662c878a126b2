// Send jitter of the Modbus poller: 50 holding-register points in 5 blocks of 10, every
// block due each 100 ms, against a pymodbus slave on 127.0.0.1, for 60 s (argument: seconds).
// Jitter is the gap between two reads of one block minus its period. The limit beside it is
// a bare precise 100 ms QTimer running in the same event loop over the same time.
#include "comm/link/tcpclientlink.h"
#include "runtime/commhub.h"
#include "runtime/modbuspoller.h"
#include "runtime/projectdata.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <cstdio>

using namespace vtl;

namespace {

// Deviations in milliseconds, with n the number of intervals behind them.
struct Figures
{
    double p50, p99, max;
    int n;
};

// Takes microseconds and works on its own copy, so sorting leaves the caller's list as it was. An
// empty list gives zeros, because last() needs an element.
Figures figures(QList<qint64> deviations)
{
    std::sort(deviations.begin(), deviations.end());
    if (deviations.isEmpty())
        return {0, 0, 0, 0};
    // Rounds the rank down without interpolating: with five deviations p50 is index 2 and p99 is
    // index 3 (0.99 * 4 = 3.96), so p99 can lie below the maximum.
    auto at = [&](double q) { return double(deviations.at(int(q * (deviations.size() - 1)))) / 1000.0; };
    return {at(0.5), at(0.99), double(deviations.last()) / 1000.0, int(deviations.size())};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? QByteArray(argv[1]).toInt() : 60;
    const int period = 100;

    QProcess slave;
    // The slave's own time limit is 30 s longer than the measurement, so it does not end during
    // it.
    slave.start(QStringLiteral("/usr/bin/python3"),
                {QStringLiteral(VTL_SOURCE_DIR "/tests/core/parsing/data/modbus_slave.py"), QStringLiteral("tcp"),
                 QStringLiteral("--max-seconds"), QString::number(seconds + 30)});
    // The first output is the sign that the slave is up; the port is read from that line, after
    // its first six characters.
    if (!slave.waitForReadyRead(15000)) {
        std::fprintf(stderr, "the pymodbus slave did not start\n");
        return 1;
    }
    const QByteArray ready = slave.readLine().trimmed();
    const quint16 port = ready.mid(6).toUShort();

    CommHub hub;
    ProjectData data;
    TcpClientLink link;
    link.setParseMode(QStringLiteral("modbus_tcp"), {});
    hub.addLink(&link, QStringLiteral("plc"));
    QList<ModbusReadPoint> points;
    // Blocks start at 0, 100, 200, 300 and 400. The 90 unused registers between them keep the
    // blocks apart, and the start address alone identifies a block later.
    for (int block = 0; block < 5; ++block) {
        for (int i = 0; i < 10; ++i) {
            ModbusReadPoint p;
            p.area = QStringLiteral("hr");
            p.address = block * 100 + i;
            p.periodMs = period;
            points.append(p);
        }
    }
    QElapsedTimer clock;
    clock.start();
    // The hooks refer to points and clock, which are declared earlier and so are destroyed after
    // the poller.
    ModbusPoller poller(&hub, &data, ModbusPollerHooks{[&] { return points; }, [&] { return clock.elapsed(); }, {}});
    ModbusPollOptions options;
    options.periodMs = period;
    poller.setLinkOptions(&link, &link, options);

    // Microsecond times of each block's reads, by start address.
    QHash<int, qint64> lastSend;
    QList<qint64> pollerDeviation;
    int replies = 0;
    QObject::connect(&link, &Link::bytesSent, [&](const QByteArray &bytes, const DataSource &) {
        if (bytes.size() < 12)
            return;
        // In a Modbus TCP read request, seven header bytes and the function code precede the start
        // address, high byte first: 01 2C is 300, the fourth block. The quint8 casts prevent sign
        // extension.
        const int start = (quint8(bytes.at(8)) << 8) | quint8(bytes.at(9));
        const qint64 now = clock.nsecsElapsed() / 1000;
        // The first read of a block has no predecessor and only sets its time. Early and late
        // sends count alike: gaps of 99.6 and 100.4 ms both give 400.
        if (lastSend.contains(start))
            pollerDeviation.append(std::abs(now - lastSend.value(start) - period * 1000));
        lastSend.insert(start, now);
    });
    QObject::connect(&hub, &CommHub::unitReceived, [&] { ++replies; });

    QTimer reference;
    reference.setTimerType(Qt::PreciseTimer);
    // Negative until the first tick, which has no interval to measure.
    qint64 lastTick = -1;
    QList<qint64> timerDeviation;
    QObject::connect(&reference, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed() / 1000;
        if (lastTick >= 0)
            timerDeviation.append(std::abs(now - lastTick - period * 1000));
        lastTick = now;
    });

    poller.setActive(true);
    link.connectToHost(QStringLiteral("127.0.0.1"), port);
    reference.start(period);
    // The time runs from here, so connecting is part of it.
    QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
    app.exec();
    poller.clear();

    const Figures ours = figures(pollerDeviation);
    const Figures limit = figures(timerDeviation);
    // With a 100 ms period, about 10 replies per second per block is the full rate.
    std::printf("%d s, 5 blocks every %d ms, %d replies (%.1f per second per block)\n", seconds, period, replies,
                replies / double(seconds) / 5.0);
    std::printf("poller send jitter:   p50 %.3f ms  p99 %.3f ms  max %.3f ms  (%d intervals)\n", ours.p50,
                ours.p99, ours.max, ours.n);
    std::printf("precise QTimer alone: p50 %.3f ms  p99 %.3f ms  max %.3f ms  (%d intervals)\n", limit.p50,
                limit.p99, limit.max, limit.n);
    // Closes the slave's standard input and gives it three seconds to exit; the QProcess
    // destructor kills it if it is still running.
    slave.closeWriteChannel();
    slave.waitForFinished(3000);
    return 0;
}
