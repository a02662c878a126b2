// Modbus TCP round trips on loopback: our master on a TCP link beside libmodbus's own
// client, both reading 10 holding registers from one libmodbus server that runs in a
// child process. The two clients take turns round by round; each figure is the median
// of the rounds. With strace on the PATH the system calls per request of each client
// are counted too, in separate client processes (the difference of two runs, so that
// start-up and connection set-up drop out). Run by hand:
//   bench_modbus [requests per round] [rounds]
#include "bench/benchutil.h"

#include "comm/link/tcpclientlink.h"
#include "comm/modbus/modbusmaster.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <modbus.h>

#include <algorithm>
#include <arpa/inet.h>
#include <csignal>
#include <cstdio>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace vtl;

namespace {

constexpr int kRegisters = 10;

// Serves any number of clients at once with 100 holding registers, until killed.
[[noreturn]] void serve(int listener)
{
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    modbus_t *ctx = modbus_new_tcp("127.0.0.1", 0);
    modbus_mapping_t *map = modbus_mapping_new(0, 0, 100, 0);
    for (int i = 0; i < 100; ++i)
        map->tab_registers[i] = quint16(i);
    uint8_t query[MODBUS_TCP_MAX_ADU_LENGTH];
    fd_set all;
    FD_ZERO(&all);
    FD_SET(listener, &all);
    int highest = listener;
    for (;;) {
        fd_set ready = all;
        if (select(highest + 1, &ready, nullptr, nullptr, nullptr) < 0)
            _exit(1);
        for (int fd = 0; fd <= highest; ++fd) {
            if (!FD_ISSET(fd, &ready))
                continue;
            if (fd == listener) {
                const int client = accept(listener, nullptr, nullptr);
                if (client >= 0 && client < FD_SETSIZE) {
                    FD_SET(client, &all);
                    highest = std::max(highest, client);
                }
                continue;
            }
            modbus_set_socket(ctx, fd);
            const int n = modbus_receive(ctx, query);
            if (n > 0) {
                modbus_reply(ctx, query, n, map);
            } else if (n < 0) {
                close(fd);
                FD_CLR(fd, &all);
            }
        }
    }
}

// A listening socket on a free loopback port, made before any thread exists so that
// the server can be forked off.
int listenOnLoopback(quint16 *port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr *>(&addr), len) < 0 || listen(fd, 8) < 0
        || getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len) < 0)
        return -1;
    *port = ntohs(addr.sin_port);
    return fd;
}

ModbusRequest readRequest()
{
    ModbusRequest read;
    read.slave = 1;
    read.function = 3;
    read.address = 0;
    read.count = kRegisters;
    return read;
}

struct Round
{
    double wallUs = 0; // per round trip
    double cpuUs = 0;  // client thread CPU per round trip
};

// Our master on a TCP client link, connected once.
class OurClient
{
public:
    bool connect(quint16 port)
    {
        m_link.setParseMode(QStringLiteral("modbus_tcp"), {});
        m_link.connectToHost(QStringLiteral("127.0.0.1"), port);
        QElapsedTimer wait;
        wait.start();
        while (!m_link.isConnected() && wait.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        return m_link.isConnected();
    }

    // Sends the next read from the callback of the previous one, as a poller does.
    Round run(int requests)
    {
        ModbusMaster *master = m_link.modbusMaster();
        const ModbusRequest read = readRequest();
        int done = 0;
        std::function<void(const ModbusResult &)> next = [&](const ModbusResult &result) {
            m_failed += result.ok ? 0 : 1;
            if (++done < requests)
                master->send(read, 1000, false, next);
            else
                QCoreApplication::quit();
        };
        QElapsedTimer timer;
        const double cpu = bench::threadSeconds();
        timer.start();
        master->send(read, 1000, false, next);
        QCoreApplication::exec();
        return Round{double(timer.nsecsElapsed()) / 1e3 / requests,
                     (bench::threadSeconds() - cpu) * 1e6 / requests};
    }

    int failed() const { return m_failed; }

private:
    TcpClientLink m_link;
    int m_failed = 0;
};

// libmodbus's own client, connected once.
class TheirClient
{
public:
    ~TheirClient()
    {
        if (m_ctx) {
            modbus_close(m_ctx);
            modbus_free(m_ctx);
        }
    }
    bool connect(quint16 port)
    {
        m_ctx = modbus_new_tcp("127.0.0.1", port);
        return m_ctx && modbus_connect(m_ctx) == 0;
    }
    Round run(int requests)
    {
        uint16_t regs[kRegisters];
        QElapsedTimer timer;
        const double cpu = bench::threadSeconds();
        timer.start();
        for (int i = 0; i < requests; ++i)
            m_failed += modbus_read_registers(m_ctx, 0, kRegisters, regs) == kRegisters ? 0 : 1;
        return Round{double(timer.nsecsElapsed()) / 1e3 / requests,
                     (bench::threadSeconds() - cpu) * 1e6 / requests};
    }
    int failed() const { return m_failed; }

private:
    modbus_t *m_ctx = nullptr;
    int m_failed = 0;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// One client alone, for the system call count: `--client ours|libmodbus port requests`.
int runClientOnly(const char *who, quint16 port, int requests)
{
    if (qstrcmp(who, "ours") == 0) {
        OurClient client;
        if (!client.connect(port))
            return 1;
        client.run(requests);
        return client.failed() ? 1 : 0;
    }
    TheirClient client;
    if (!client.connect(port))
        return 1;
    client.run(requests);
    return client.failed() ? 1 : 0;
}

// Total system calls of one client process, as strace -c counts them; -1 when it fails.
qint64 countSyscalls(const QString &strace, const char *who, quint16 port, int requests)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("strace.txt"));
    QProcess process;
    process.start(strace, {QStringLiteral("-f"), QStringLiteral("-c"), QStringLiteral("-o"), out,
                           QCoreApplication::applicationFilePath(), QStringLiteral("--client"),
                           QString::fromLatin1(who), QString::number(port), QString::number(requests)});
    if (!process.waitForFinished(120000) || process.exitCode() != 0)
        return -1;
    QFile file(out);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    // The last line reads "100.00 seconds usecs/call calls errors total".
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 4 && fields.last() == "total")
            return fields.at(3).toLongLong();
    }
    return -1;
}

double syscallsPerRequest(const QString &strace, const char *who, quint16 port)
{
    const int small = 1000;
    const int large = 6000;
    const qint64 a = countSyscalls(strace, who, port, small);
    const qint64 b = countSyscalls(strace, who, port, large);
    return a < 0 || b < 0 ? -1 : double(b - a) / (large - small);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 5 && qstrcmp(argv[1], "--client") == 0) {
        QCoreApplication app(argc, argv);
        return runClientOnly(argv[2], quint16(atoi(argv[3])), atoi(argv[4]));
    }
    const int requests = argc > 1 ? std::max(100, atoi(argv[1])) : 20000;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 3;

    quint16 port = 0;
    const int listener = listenOnLoopback(&port);
    if (listener < 0) {
        std::printf("could not listen on loopback\n");
        return 1;
    }
    const pid_t server = fork();
    if (server == 0)
        serve(listener);
    close(listener);

    QCoreApplication app(argc, argv);
    OurClient ours;
    TheirClient theirs;
    int rc = 0;
    if (server < 0 || !ours.connect(port) || !theirs.connect(port)) {
        std::printf("could not connect to the libmodbus server on port %u\n", port);
        rc = 1;
    } else {
        ours.run(requests / 10); // warm-up
        theirs.run(requests / 10);
        std::vector<double> ourWall, ourCpu, theirWall, theirCpu;
        for (int r = 0; r < rounds; ++r) {
            const Round a = ours.run(requests);
            const Round b = theirs.run(requests);
            ourWall.push_back(a.wallUs);
            ourCpu.push_back(a.cpuUs);
            theirWall.push_back(b.wallUs);
            theirCpu.push_back(b.cpuUs);
        }
        const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
        const double ourCalls = strace.isEmpty() ? -1 : syscallsPerRequest(strace, "ours", port);
        const double theirCalls = strace.isEmpty() ? -1 : syscallsPerRequest(strace, "libmodbus", port);

        std::printf("%d-register reads, %d requests per round, median of %d rounds, server in another process\n",
                    kRegisters, requests, rounds);
        std::printf("%-18s %10s %10s %12s %14s\n", "", "us/trip", "requests/s", "CPU us/req", "syscalls/req");
        const auto row = [](const char *who, double wall, double cpu, double calls) {
            std::printf("%-18s %10.1f %10.0f %12.1f %14.2f\n", who, wall, 1e6 / wall, cpu, calls);
        };
        row("our master", median(ourWall), median(ourCpu), ourCalls);
        row("libmodbus client", median(theirWall), median(theirCpu), theirCalls);
        std::printf("ratio (ours / libmodbus): round trip %.2f, CPU %.2f, syscalls %.2f\n",
                    median(ourWall) / median(theirWall), median(ourCpu) / median(theirCpu),
                    theirCalls > 0 ? ourCalls / theirCalls : 0.0);
        if (ours.failed() || theirs.failed()) {
            std::printf("failed requests: ours %d, libmodbus %d\n", ours.failed(), theirs.failed());
            rc = 1;
        }
    }
    if (server > 0) {
        kill(server, SIGTERM);
        waitpid(server, nullptr, 0);
    }
    return rc;
}
