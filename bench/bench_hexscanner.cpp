// Throughput of the HEX frame scanner in MB/s, including the worst case of a
// footer-delimited 64 KiB frame that arrives one byte at a time.
#include "core/parsing/frameencoder.h"
#include "core/parsing/hexframegroupparser.h"
#include "core/parsing/hexframeparser.h"
#include "benchutil.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <cstdio>

using namespace vtl;

namespace {

HexFrameFormat format(const char *config)
{
    QString error;
    const std::optional<HexFrameFormat> f =
        readHexFrameFormat(QJsonDocument::fromJson(config).object(), &error);
    if (!f)
        qFatal("%s", qPrintable(error));
    return *f;
}

QByteArray noise(qsizetype n)
{
    QByteArray out(n, Qt::Uninitialized);
    QRandomGenerator rng(42);
    rng.fillRange(reinterpret_cast<quint32 *>(out.data()), n / 4);
    return out;
}

// Feeds the stream in chunks and reports MB/s and the number of frames cut; the time is
// the thread's CPU time (wall time beside it).
void run(const char *label, Parser &parser, const QByteArray &stream, qsizetype chunk)
{
    QElapsedTimer timer;
    timer.start();
    const double cpu = bench::threadSeconds();
    qint64 frames = 0;
    qint64 notices = 0;
    for (qsizetype at = 0; at < stream.size(); at += chunk) {
        frames += parser.feed(stream.mid(at, chunk)).size();
        notices += parser.takeNotice().has_value();
    }
    frames += parser.flush().size();
    notices += parser.takeNotice().has_value();
    const double seconds = std::max(bench::threadSeconds() - cpu, 1e-9);
    const double wall = std::max<qint64>(timer.nsecsElapsed(), 1) / 1e9;
    std::printf("%-52s %9.1f MB/s  %8lld frames %5lld notices  %8.3f s CPU  %8.3f s wall\n", label,
                stream.size() / seconds / 1e6, qint64(frames), qint64(notices), seconds, wall);
}

QByteArray frames(const char *config, int payloadSize, qsizetype total)
{
    const QJsonObject settings = QJsonDocument::fromJson(config).object();
    const HexFrameFormat f = format(config);
    QByteArray out;
    QByteArray payload(payloadSize, '\x11');
    while (out.size() < total)
        out += *encodeFrame(payload, f.header, f.footer, settings);
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const qsizetype mb = 1024 * 1024;

    {
        HexFrameParser p{format("{}")};
        run("noise, footer format, 4 KiB chunks", p, noise(64 * mb), 4096);
    }
    {
        HexFrameParser p{format(R"({"lengthOffset":2,"lengthSize":2,"checksum":"CRC16-Modbus"})")};
        run("noise, length field + CRC16, 4 KiB chunks", p, noise(64 * mb), 4096);
    }
    {
        const char *cfg = R"({"lengthOffset":2,"checksum":"CRC8"})";
        HexFrameParser p{format(cfg)};
        run("32-byte frames, length field + CRC8, 4 KiB chunks", p, frames(cfg, 26, 64 * mb), 4096);
    }
    {
        const char *cfg = R"({"fixedLength":16,"checksum":"和校验"})";
        HexFrameParser p{format(cfg)};
        run("16-byte fixed frames, 64-byte chunks", p, frames(cfg, 11, 16 * mb), 64);
    }
    // Worst case: one footer-delimited frame as long as allowed, one byte per feed.
    for (int size : {16384, 32768, 65536}) {
        HexFrameParser p{format("{}")};
        QByteArray frame = QByteArray::fromHex("AA55") + QByteArray(size - 4, '\x11')
            + QByteArray::fromHex("55AA");
        const QByteArray label = "footer frame of " + QByteArray::number(size / 1024)
            + " KiB, 1-byte chunks";
        run(label.constData(), p, frame.repeated(8), 1);
    }
    {
        HexFrameParser p{format(R"({"footer":"","idleTimeout":20})")};
        run("idle-only pending frame, 1-byte chunks", p,
            QByteArray::fromHex("AA55") + QByteArray(65534, '\x11'), 1);
    }
    // Hostile streams: many candidate starts that all end at one far footer, or, for a
    // format that only an idle gap ends, all run to the end of the buffer at the flush.
    // Each must cost a bounded time, whatever the checksum.
    for (const char *checksum : {"和校验", "异或", "CRC8", "CRC16-Modbus", "CRC16-CCITT"}) {
        const QByteArray cfg = QByteArray(R"({"header":"AA","footer":"0D0A","checksum":")") + checksum + "\"}";
        HexFrameParser p{format(cfg.constData())};
        const QByteArray label = "65,000 headers then a footer, one feed, " + QByteArray(checksum);
        // 55 covered and 54 carried: no candidate of a sum or XOR format holds.
        run(label.constData(), p, QByteArray(65000, '\xAA') + QByteArray::fromHex("55540D0A"), 65536);
    }
    for (const char *checksum : {"和校验", "CRC16-Modbus", "CRC16-CCITT"}) {
        const QByteArray cfg = QByteArray(R"({"header":"AA","footer":"","idleTimeout":20,"checksum":")")
            + checksum + "\"}";
        HexFrameParser p{format(cfg.constData())};
        const QByteArray label = "idle-only, 65,000 headers, flush, " + QByteArray(checksum);
        run(label.constData(), p, QByteArray(65000, '\xAA') + QByteArray::fromHex("5554"), 65536);
    }
    {
        QString error;
        auto v = readHexGroupFormat(QJsonDocument::fromJson(R"({"templates":[
            {"id":"a","parserConfig":{"matchBytes":"01","matchOffset":2,"lengthOffset":3}},
            {"id":"b","parserConfig":{"matchBytes":"02","matchOffset":2,"lengthOffset":3}}]})").object(), &error);
        HexFrameGroupParser g(std::move(*v));
        run("noise, group of two templates, 4 KiB chunks", g, noise(32 * mb), 4096);
    }
    return 0;
}
