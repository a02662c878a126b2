// Receive throughput of the links: TCP loopback through the line parser and the HEX
// parser, and a pseudo-terminal pair (socat) at 921,600 baud checked for lost bytes.
// Run by hand: build with -DVTL_BUILD_BENCH=ON, then build/bench/bench_links [megabytes].

#include "comm/link/seriallink.h"
#include "comm/link/tcpclientlink.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QSerialPort>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <cstdio>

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

struct TcpResult
{
    double seconds = 0;
    qint64 units = 0;
    bool complete = false;
};

// Streams `payload` from a loopback server to a client link parsing with the given mode.
TcpResult runTcp(const QString &mode, const QJsonObject &config, const QByteArray &payload,
                 qint64 expectedUnits)
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    TcpClientLink link;
    QString error;
    if (!link.setParseMode(mode, config, &error)) {
        std::fprintf(stderr, "parse mode %s: %s\n", qPrintable(mode), qPrintable(error));
        return {};
    }
    TcpResult r;
    QObject::connect(&link, &Link::messageReceived, [&r] { ++r.units; });
    link.connectToHost(QStringLiteral("127.0.0.1"), server.serverPort());
    if (!waitFor([&] { return link.isConnected() && server.hasPendingConnections(); }, 5000))
        return {};
    QTcpSocket *peer = server.nextPendingConnection();
    QElapsedTimer clock;
    clock.start();
    constexpr qsizetype kChunk = 64 * 1024;
    qsizetype offset = 0;
    r.complete = waitFor(
        [&] {
            if (offset < payload.size() && peer->bytesToWrite() < 4 * kChunk) {
                peer->write(payload.mid(offset, kChunk));
                offset += kChunk;
            }
            return r.units >= expectedUnits;
        },
        120000);
    r.seconds = clock.nsecsElapsed() / 1e9;
    return r;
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
    const TcpResult l = runTcp(QStringLiteral("line"), {{"separator", ","}}, lines, lineCount);
    std::printf("TCP line parser: %.1f MB in %.3f s = %.1f MB/s, %lld units%s\n",
                lines.size() / 1048576.0, l.seconds, lines.size() / 1048576.0 / l.seconds,
                static_cast<long long>(l.units), l.complete ? "" : " (INCOMPLETE)");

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
    const TcpResult h = runTcp(QStringLiteral("hex"), hexConfig, frames, frameCount);
    std::printf("TCP HEX parser:  %.1f MB in %.3f s = %.1f MB/s, %lld units%s\n",
                frames.size() / 1048576.0, h.seconds, frames.size() / 1048576.0 / h.seconds,
                static_cast<long long>(h.units), h.complete ? "" : " (INCOMPLETE)");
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
    benchTcp(megabytes);
    benchSerial(megabytes);
    return 0;
}
