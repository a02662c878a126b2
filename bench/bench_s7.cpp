// S7 cyclic reads on loopback against Snap7's own server: 1,000 items (each bound twice, so
// merged by the worker) at the fastest period, beside Snap7's own client reading the same
// items directly, one request each, and the whole area in one request. Run by hand:
//   bench_s7 [seconds]
#include "comm/s7/s7client.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QTcpServer>

#include <snap7.h>

#include <cstdio>
#include <vector>

using namespace vtl;

namespace {

// Each item is one 16-bit word, so the data block takes 2 * 1,000 = 2,000 bytes and the last item
// starts at byte 1998.
constexpr int kItems = 1000;

// Binding to port 0 lets the system pick an unused port. The probe closes on return, so another
// process can take the number before the server binds it; the caller has to be ready to try again.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Takes the time really spent, not the time asked for: 2,000,000 items in 4e9 ns print as 4.00 s
// and 500,000 items/s.
void report(const char *who, qint64 items, qint64 nanos)
{
    std::printf("%-34s %9lld items in %6.2f s  %10.0f items/s\n", who, static_cast<long long>(items),
                double(nanos) / 1e9, double(items) * 1e9 / double(nanos));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Length of each of the three measurements. Text that is not a number gives 0, which ends the
    // timed loops at once.
    const double seconds = argc > 1 ? QByteArray(argv[1]).toDouble() : 5.0;

    std::vector<unsigned char> db(2 * kItems);
    for (size_t i = 0; i < db.size(); ++i)
        db[i] = static_cast<unsigned char>(i);
    S7Object server = Srv_Create();
    // The server works on this memory directly, so db must keep its size and outlive the server.
    Srv_RegisterArea(server, srvAreaDB, 1, db.data(), int(db.size()));
    quint16 port = 0;
    for (int attempt = 0; attempt < 20 && port == 0; ++attempt) {
        quint16 candidate = freePort();
        // The port has to be set before the start, or Snap7 would use the standard port 102. A
        // failed start leaves port at 0 and leads to the next candidate, up to 20 times.
        Srv_SetParam(server, p_u16_LocalPort, &candidate);
        if (Srv_StartTo(server, "127.0.0.1") == 0)
            port = candidate;
    }
    if (port == 0) {
        std::fprintf(stderr, "the Snap7 server did not start\n");
        return 1;
    }

    // Our client: every item bound twice (1 ms and the card's period), merged to 1,000.
    {
        S7Client client;
        QList<S7::ReadItem> items;
        for (int pass = 0; pass < 2; ++pass) {
            for (int i = 0; i < kItems; ++i) {
                S7::ReadItem item;
                item.cardId = QStringLiteral("plc");
                parseS7Address(QStringLiteral("DB1.DBW%1").arg(2 * i), &item.address.address, nullptr);
                s7DataTypeFromName(QStringLiteral("WORD"), &item.address.type, nullptr);
                // The first pass asks for 1 ms itself; the second leaves 0 and so takes the card's
                // period, which is also set to 1 below.
                item.address.period = pass == 0 ? 1 : 0;
                items.append(item);
            }
        }
        qint64 good = 0;
        bool connected = false;
        QObject::connect(&client, &S7Client::statusChanged, &app,
                         [&](const QString &, bool isConnected, const QString &) { connected = isConnected; });
        QObject::connect(&client, &S7Client::sampleReceived, &app, [&](const S7::Sample &s) {
            if (s.quality == QLatin1String("good"))
                ++good;
        });
        client.connectCard(QStringLiteral("plc"),
                           QJsonObject{{QStringLiteral("port"), port}, {QStringLiteral("period"), 1},
                                       {QStringLiteral("autoConnect"), true}});
        client.setReadItems(items);
        QElapsedTimer wait;
        wait.start();
        while (!connected && wait.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        if (!connected) {
            std::fprintf(stderr, "the client did not connect\n");
            return 1;
        }
        // Samples that came in while connecting are dropped, since the clock starts only now.
        good = 0;
        QElapsedTimer t;
        t.start();
        while (t.nsecsElapsed() < qint64(seconds * 1e9))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        report("S7Client, 1 ms period, merged", good, t.nsecsElapsed());
        client.stopAll();
    }

    // Snap7's own client on the same server: the same items back to back, then the area whole.
    S7Object peer = Cli_Create();
    quint16 remotePort = port;
    Cli_SetParam(peer, p_u16_RemotePort, &remotePort);
    if (Cli_ConnectTo(peer, "127.0.0.1", 0, 1) != 0) {
        std::fprintf(stderr, "Snap7's client did not connect\n");
        return 1;
    }
    unsigned char buffer[2 * kItems];
    qint64 reads = 0;
    QElapsedTimer t;
    t.start();
    // The time is checked only between full passes of 1,000 reads, so a run can last longer than
    // asked; the report uses the real time.
    while (t.nsecsElapsed() < qint64(seconds * 1e9)) {
        for (int i = 0; i < kItems; ++i) {
            // Start and length are in bytes: item 3 is read from bytes 6 and 7. Failed reads are
            // not counted.
            if (Cli_ReadArea(peer, S7AreaDB, 1, 2 * i, 2, S7WLByte, buffer) == 0)
                ++reads;
        }
    }
    report("Snap7 client, one request per item", reads, t.nsecsElapsed());
    qint64 whole = 0;
    t.restart();
    while (t.nsecsElapsed() < qint64(seconds * 1e9)) {
        // One successful call brings all 2,000 bytes and so counts as 1,000 items.
        if (Cli_ReadArea(peer, S7AreaDB, 1, 0, 2 * kItems, S7WLByte, buffer) == 0)
            whole += kItems;
    }
    report("Snap7 client, whole area per request", whole, t.nsecsElapsed());
    Cli_Disconnect(peer);
    Cli_Destroy(&peer);
    // The server stops after its last client has gone and before db is freed at the end of main.
    Srv_Stop(server);
    Srv_Destroy(&server);
    return 0;
}
