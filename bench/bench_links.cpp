// Receive throughput of the links: TCP loopback through the line parser and the HEX
// parser beside a bare socket reading the same bytes, and a pseudo-terminal pair (socat) at 921,600 baud checked for lost bytes.
// Also the longest stall of the event loop while a burst of 100,000 lines arrives over TCP,
// beside the 50 ms a user would notice and a bare socket reading every burst whole.
// Run by hand: build with -DVTL_BUILD_BENCH=ON, then build/bench/bench_links [megabytes].

#include "comm/link/seriallink.h"
#include "comm/link/tcpclientlink.h"
#include "benchutil.h"
#include "core/common/message.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QSerialPort>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace vtl;

namespace {

bool waitFor(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// A loopback peer in a thread of its own that accepts one connection and writes the
// payload as fast as the socket takes it, so that this thread's CPU time is the receive
// side alone.
class Sender
{
public:
    explicit Sender(const QByteArray &payload)
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        ::bind(m_listen, reinterpret_cast<sockaddr *>(&addr), len);
        ::listen(m_listen, 1);
        ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        m_thread = std::thread([this, payload] {
            const int fd = ::accept(m_listen, nullptr, nullptr);
            qsizetype at = 0;
            while (fd >= 0 && at < payload.size()) {
                const ssize_t n = ::send(fd, payload.constData() + at, size_t(payload.size() - at), MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                at += n;
            }
            if (fd >= 0)
                ::close(fd);
        });
    }
    ~Sender()
    {
        m_thread.join();
        ::close(m_listen);
    }
    quint16 port() const { return m_port; }

private:
    int m_listen = -1;
    quint16 m_port = 0;
    std::thread m_thread;
};

struct TcpResult
{
    double wall = 0;
    double cpu = 0; // of this thread: the receive side
    qint64 units = 0;
    bool complete = false;
};

// Streams `payload` from a loopback peer to a client link parsing with the given mode.
TcpResult runLink(const QString &mode, const QJsonObject &config, const QByteArray &payload,
                  qint64 expectedUnits)
{
    TcpClientLink link;
    QString error;
    if (!link.setParseMode(mode, config, &error)) {
        std::fprintf(stderr, "parse mode %s: %s\n", qPrintable(mode), qPrintable(error));
        return {};
    }
    TcpResult r;
    QObject::connect(&link, &Link::messageReceived, [&r] { ++r.units; });
    Sender sender(payload);
    QElapsedTimer clock;
    clock.start();
    const double cpu = bench::threadSeconds();
    link.connectToHost(QStringLiteral("127.0.0.1"), sender.port());
    r.complete = waitFor([&] { return r.units >= expectedUnits; }, 120000);
    r.cpu = bench::threadSeconds() - cpu;
    r.wall = clock.nsecsElapsed() / 1e9;
    link.close();
    return r;
}

// The same bytes read by a bare QTcpSocket in the link's chunk size, counting newlines:
// what the transport costs without any parsing.
TcpResult runSocket(const QByteArray &payload)
{
    QTcpSocket socket;
    TcpResult r;
    qint64 received = 0;
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] {
        while (socket.bytesAvailable() > 0) {
            const QByteArray chunk = socket.read(8192);
            received += chunk.size();
            r.units += chunk.count('\n');
        }
    });
    Sender sender(payload);
    QElapsedTimer clock;
    clock.start();
    const double cpu = bench::threadSeconds();
    socket.connectToHost(QHostAddress::LocalHost, sender.port());
    r.complete = waitFor([&] { return received >= payload.size(); }, 120000);
    r.cpu = bench::threadSeconds() - cpu;
    r.wall = clock.nsecsElapsed() / 1e9;
    return r;
}

// Three rounds of the link and of the bare socket, alternately; medians.
void compare(const char *name, const QString &mode, const QJsonObject &config,
             const QByteArray &payload, qint64 expectedUnits)
{
    std::vector<double> linkWall, linkCpu, socketWall, socketCpu;
    bool complete = true;
    runLink(mode, config, payload, expectedUnits); // warm-up
    for (int round = 0; round < 3; ++round) {
        const TcpResult l = runLink(mode, config, payload, expectedUnits);
        complete = complete && l.complete && l.units == expectedUnits;
        linkWall.push_back(l.wall);
        linkCpu.push_back(l.cpu);
        const TcpResult s = runSocket(payload);
        socketWall.push_back(s.wall);
        socketCpu.push_back(s.cpu);
    }
    const double mb = payload.size() / 1e6;
    const double lw = bench::median(linkWall), lc = bench::median(linkCpu);
    const double sw = bench::median(socketWall), sc = bench::median(socketCpu);
    std::printf("%s: %.1f MB, link %.1f MB/s wall (%.1f MB/s of receive-thread CPU); bare socket "
                "%.1f MB/s wall (%.1f CPU); ratio of wall times %.1f%s\n",
                name, mb, mb / lw, mb / lc, mb / sw, mb / sc, lw / sw,
                complete ? "" : " (INCOMPLETE)");
}

void benchTcp(int megabytes)
{
    const qint64 target = qint64(megabytes) * 1024 * 1024;

    QByteArray lines;
    qint64 lineCount = 0;
    while (lines.size() < target) {
        lines += "temp=" + QByteArray::number(20 + lineCount % 10) + ",press=" +
            QByteArray::number(1000 + lineCount % 97) + ",flow=12.5\n";
        ++lineCount;
    }
    compare("TCP line parser", QStringLiteral("line"), {{"separator", ","}}, lines, lineCount);

    const QJsonObject hexConfig = QJsonDocument::fromJson(
        R"({"header":"AA55","footer":"0D0A","lengthOffset":2,"lengthSize":1,
            "fields":[["a",1,2,"uint16"],["b",3,4,"float32"]]})").object();
    QByteArray frames;
    qint64 frameCount = 0;
    while (frames.size() < target) {
        QByteArray data(8, char(frameCount & 0x7F));
        frames += QByteArray::fromHex("AA55") + char(data.size()) + data + QByteArray::fromHex("0D0A");
        ++frameCount;
    }
    compare("TCP HEX parser ", QStringLiteral("hex"), hexConfig, frames, frameCount);
}

// Widest gap between the ticks of a 1 ms timer while `done` is false: how long the event
// loop was held at most (input and painting wait that long).
struct StallWatch
{
    QTimer timer;
    QElapsedTimer clock;
    qint64 lastNs = 0;
    qint64 widestNs = 0;

    StallWatch()
    {
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(1);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const qint64 now = clock.nsecsElapsed();
            widestNs = std::max(widestNs, now - lastNs);
            lastNs = now;
        });
        clock.start();
        timer.start();
    }
    double widestMs() const { return widestNs / 1e6; }
};

struct StallResult
{
    double stallMs = 0;
    double wall = 0;
    qint64 widestTurnBytes = 0; // handed on between two turns of the event loop
    bool complete = false;      // every line, in order
};

// A burst of `lines` numbered lines ("n=<i>,...") to a client link with the line parser;
// each line costs its receiver `workUs` more (a page's widgets and data points).
StallResult linkStall(const QByteArray &payload, qint64 lines, int workUs)
{
    TcpClientLink link;
    link.setParseMode(QStringLiteral("line"), {{"separator", ","}});
    qint64 next = 0;
    bool inOrder = true;
    QObject::connect(&link, &Link::messageReceived, [&](const Message &message) {
        inOrder = inOrder && message.value(QStringLiteral("n")).toLongLong() == next;
        ++next;
        if (workUs > 0) {
            QElapsedTimer busy;
            busy.start();
            while (busy.nsecsElapsed() < workUs * 1000)
                ;
        }
    });
    StallResult r;
    qint64 thisTurn = 0;
    QTimer turns;
    QObject::connect(&turns, &QTimer::timeout, [&] {
        r.widestTurnBytes = std::max(r.widestTurnBytes, thisTurn);
        thisTurn = 0;
    });
    QObject::connect(&link, &Link::wireReceived, [&](const QByteArray &bytes) { thisTurn += bytes.size(); });
    turns.start(0);
    Sender sender(payload);
    StallWatch watch;
    QElapsedTimer clock;
    clock.start();
    link.connectToHost(QStringLiteral("127.0.0.1"), sender.port());
    const bool arrived = waitFor([&] { return next >= lines; }, 120000);
    r.wall = clock.nsecsElapsed() / 1e9;
    r.stallMs = watch.widestMs();
    r.widestTurnBytes = std::max(r.widestTurnBytes, thisTurn);
    r.complete = arrived && inOrder && next == lines;
    link.close();
    return r;
}

// The same burst read by a bare socket that takes every notification whole, counting lines.
StallResult socketStall(const QByteArray &payload, qint64 lines)
{
    QTcpSocket socket;
    qint64 count = 0;
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] { count += socket.readAll().count('\n'); });
    Sender sender(payload);
    StallWatch watch;
    QElapsedTimer clock;
    clock.start();
    socket.connectToHost(QHostAddress::LocalHost, sender.port());
    StallResult r;
    r.complete = waitFor([&] { return count >= lines; }, 120000) && count == lines;
    r.wall = clock.nsecsElapsed() / 1e9;
    r.stallMs = watch.widestMs();
    return r;
}

void benchStall()
{
    constexpr qint64 kLines = 100000;
    QByteArray payload;
    for (qint64 i = 0; i < kLines; ++i)
        payload += "n=" + QByteArray::number(i) + ",temp=" + QByteArray::number(20 + i % 10) + ",press=" +
            QByteArray::number(1000 + i % 97) + ",flow=12.5\n";
    linkStall(payload, kLines, 0); // warm-up
    std::vector<double> socketMs;
    for (int round = 0; round < 3; ++round)
        socketMs.push_back(socketStall(payload, kLines).stallMs);
    std::printf("TCP burst of %lld lines (%.1f MB); limit 50 ms, bare socket reading each burst whole "
                "%.1f ms:\n",
                kLines, payload.size() / 1e6, bench::median(socketMs));
    for (const int workUs : {0, 5}) {
        std::vector<double> linkMs, linkWall, turnKib;
        bool complete = true;
        for (int round = 0; round < 3; ++round) {
            const StallResult l = linkStall(payload, kLines, workUs);
            complete = complete && l.complete;
            linkMs.push_back(l.stallMs);
            linkWall.push_back(l.wall);
            turnKib.push_back(l.widestTurnBytes / 1024.0);
        }
        std::printf("  receivers %d us per line: longest event-loop stall %.1f ms, at most %.0f KiB handed on "
                    "in one turn, all in %.2f s%s\n",
                    workUs, bench::median(linkMs), bench::median(turnKib), bench::median(linkWall),
                    complete ? ", every line in order" : " (LINES LOST OR OUT OF ORDER)");
    }
}

void benchSerial(int megabytes)
{
    const QString socat = QStandardPaths::findExecutable(QStringLiteral("socat"));
    if (socat.isEmpty()) {
        std::printf("serial: socat is missing\n");
        return;
    }
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a")), b = dir.filePath(QStringLiteral("b"));
    QProcess pair;
    pair.start(socat, {QStringLiteral("pty,raw,echo=0,link=") + a,
                       QStringLiteral("pty,raw,echo=0,link=") + b});
    if (!waitFor([&] { return QFileInfo::exists(a) && QFileInfo::exists(b); }, 5000)) {
        std::printf("serial: no pty pair\n");
        return;
    }
    SerialLink link;
    SerialSettings settings;
    settings.portName = a;
    settings.baudRate = 921600;
    settings.parity = QStringLiteral("None");
    QString error;
    if (!link.open(settings, &error)) {
        std::printf("serial: %s\n", qPrintable(error));
        return;
    }
    QByteArray received;
    QObject::connect(&link, &Link::wireReceived, [&received](const QByteArray &bytes) {
        received += bytes;
    });
    QSerialPort peer;
    peer.setPortName(b);
    peer.setBaudRate(921600);
    if (!peer.open(QIODevice::ReadWrite)) {
        std::printf("serial peer: %s\n", qPrintable(peer.errorString()));
        return;
    }
    QByteArray payload(qint64(megabytes) * 1024 * 1024 / 4, Qt::Uninitialized);
    for (qsizetype i = 0; i < payload.size(); ++i)
        payload[i] = char((i * 131) >> 3);
    QElapsedTimer clock;
    clock.start();
    qsizetype offset = 0;
    constexpr qsizetype kChunk = 4096;
    const bool complete = waitFor(
        [&] {
            if (offset < payload.size() && peer.bytesToWrite() < 4 * kChunk) {
                peer.write(payload.mid(offset, kChunk));
                offset += kChunk;
            }
            return received.size() >= payload.size();
        },
        120000);
    const double seconds = clock.nsecsElapsed() / 1e9;
    std::printf("serial pty @921600: %.2f MB in %.3f s = %.1f MB/s, %s\n",
                payload.size() / 1048576.0, seconds, payload.size() / 1048576.0 / seconds,
                complete && received == payload ? "no loss" : "LOST OR CORRUPTED BYTES");
    link.close();
    pair.kill();
    pair.waitForFinished(5000);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int megabytes = argc > 1 ? std::max(1, atoi(argv[1])) : 32;
    benchStall();
    benchTcp(megabytes);
    benchSerial(megabytes);
    return 0;
}
