// Modbus TCP round trips on loopback against a libmodbus server: our master on a TCP
// link beside libmodbus's own client on the same server. Run by hand:
//   bench_modbus [requests]
#include "comm/link/tcpclientlink.h"
#include "comm/modbus/modbusmaster.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QThread>

#include <modbus.h>

#include <cstdio>
#include <thread>

using namespace vtl;

namespace {

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Serves `connections` clients one after the other with 100 holding registers.
void serve(quint16 port, int connections)
{
    modbus_t *ctx = modbus_new_tcp("127.0.0.1", port);
    modbus_mapping_t *map = modbus_mapping_new(0, 0, 100, 0);
    for (int i = 0; i < 100; ++i)
        map->tab_registers[i] = quint16(i);
    const int listener = modbus_tcp_listen(ctx, 1);
    uint8_t query[MODBUS_TCP_MAX_ADU_LENGTH];
    for (int c = 0; c < connections; ++c) {
        int socket = listener;
        if (modbus_tcp_accept(ctx, &socket) < 0)
            break;
        for (;;) {
            const int n = modbus_receive(ctx, query);
            if (n < 0)
                break;
            if (n > 0)
                modbus_reply(ctx, query, n, map);
        }
        modbus_close(ctx);
    }
    modbus_mapping_free(map);
    modbus_free(ctx);
}

void report(const char *who, int requests, qint64 nanos)
{
    const double us = double(nanos) / 1000.0 / requests;
    std::printf("%-18s %8d requests  %8.1f us/round trip  %9.0f requests/s\n", who, requests, us,
                1e6 / us);
}

qint64 runOurs(quint16 port, int requests)
{
    TcpClientLink link;
    link.setParseMode(QStringLiteral("modbus_tcp"), {});
    link.connectToHost(QStringLiteral("127.0.0.1"), port);
    QElapsedTimer wait;
    wait.start();
    while (!link.isConnected() && wait.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    if (!link.isConnected())
        return -1;
    ModbusMaster *master = link.modbusMaster();
    ModbusRequest read;
    read.slave = 1;
    read.function = 3;
    read.address = 0;
    read.count = 10;

    int done = 0;
    int failed = 0;
    QElapsedTimer timer;
    std::function<void(const ModbusResult &)> next = [&](const ModbusResult &result) {
        failed += result.ok ? 0 : 1;
        if (++done < requests)
            master->send(read, 1000, false, next);
        else
            QCoreApplication::quit();
    };
    timer.start();
    master->send(read, 1000, false, next);
    QCoreApplication::exec();
    const qint64 nanos = timer.nsecsElapsed();
    if (failed)
        std::printf("our master: %d failed requests\n", failed);
    link.close();
    return nanos;
}

qint64 runLibmodbus(quint16 port, int requests)
{
    modbus_t *ctx = modbus_new_tcp("127.0.0.1", port);
    if (modbus_connect(ctx) < 0) {
        modbus_free(ctx);
        return -1;
    }
    uint16_t regs[10];
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < requests; ++i)
        modbus_read_registers(ctx, 0, 10, regs);
    const qint64 nanos = timer.nsecsElapsed();
    modbus_close(ctx);
    modbus_free(ctx);
    return nanos;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int requests = argc > 1 ? std::max(1, atoi(argv[1])) : 20000;
    const quint16 port = freePort();
    std::thread server(serve, port, 2);
    QThread::msleep(200);

    const qint64 ours = runOurs(port, requests);
    QThread::msleep(100);
    const qint64 theirs = runLibmodbus(port, requests);
    server.join();
    if (ours < 0 || theirs < 0) {
        std::printf("could not connect to the libmodbus server on port %u\n", port);
        return 1;
    }
    report("our master", requests, ours);
    report("libmodbus client", requests, theirs);
    std::printf("ratio (ours / libmodbus): %.2f\n", double(ours) / double(theirs));
    return 0;
}
