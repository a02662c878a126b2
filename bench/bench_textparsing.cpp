// Throughput of the text codecs and the line parser, in MB of input
// per second of CPU time; the line parser beside a newline split of the same chunks. Run by hand, not by CTest: configure with -DVTL_BUILD_BENCH=ON, then
//     build/bench/bench_textparsing [seconds per case, default 0.5] [part of a case name]
#include "core/parsing/lineparser.h"
#include "core/parsing/textcodec.h"
#include "benchutil.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <malloc.h>
#include <functional>

using namespace vtl;

namespace {

double g_seconds = 0.5;
QString g_filter; // only the cases whose name contains it
volatile qsizetype g_sink = 0; // keeps results alive

// Runs `body` (which processes `bytes` input bytes) for g_seconds of CPU time; prints MB/s.
void measure(const char *name, qsizetype bytes, const std::function<qsizetype()> &body)
{
    if (!QString::fromLatin1(name).contains(g_filter))
        return;
    // The warm-up round also builds the GBK reverse table.
    const bench::Timing t = bench::timeRounds(g_seconds, [&] { g_sink += body(); });
    const double mbps = double(bytes) * double(t.rounds) / t.seconds / 1e6;
    std::printf("%-52s %10.1f MB/s  (%lld rounds of %lld bytes)\n", name, mbps, qlonglong(t.rounds),
                qlonglong(bytes));
}

QByteArray repeatTo(const QByteArray &unit, qsizetype size)
{
    QByteArray out;
    out.reserve(size + unit.size());
    while (out.size() < size)
        out += unit;
    return out;
}

// The reference a line parser is held against: cutting the same chunks at every newline.
qsizetype splitInChunks(const QByteArray &stream, qsizetype chunk)
{
    qsizetype lines = 0;
    for (qsizetype at = 0; at < stream.size(); at += chunk) {
        const char *p = stream.constData() + at;
        const char *end = p + qMin(chunk, stream.size() - at);
        while ((p = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p))))) {
            ++lines;
            ++p;
        }
    }
    return lines;
}

// Ours beside the newline split, run alternately on the same stream and chunks; MB/s of
// thread CPU time (wall time in brackets) and the ratio of CPU times.
void measureLines(const char *name, const QByteArray &stream, qsizetype chunk,
                  const std::function<qsizetype()> &body)
{
    if (!QString::fromLatin1(name).contains(g_filter))
        return;
    const bench::Paired t = bench::timePaired(
        g_seconds, [&] { g_sink += body(); }, [&] { g_sink += splitInChunks(stream, chunk); });
    const double mb = double(stream.size()) / 1e6;
    std::printf("%-46s %7.1f MB/s (wall %7.1f)  memchr split %8.1f MB/s  ratio %6.1f  (%lld rounds)\n",
                name, mb / t.oursCpu, mb / t.oursWall, mb / t.peerCpu, t.ratio(), qlonglong(t.rounds));
}

qsizetype feedInChunks(LineParser &parser, const QByteArray &stream, qsizetype chunk)
{
    qsizetype units = 0;
    for (qsizetype at = 0; at < stream.size(); at += chunk)
        units += parser.decode(QByteArray::fromRawData(stream.constData() + at,
                                                       qMin(chunk, stream.size() - at))).size();
    return units;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Keep freed memory mapped: on a virtual machine page faults are costly, and glibc's
    // default of giving memory back after every large free measured the machine more than
    // the code (the same case varied several-fold from run to run).
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    if (argc > 1)
        g_seconds = QByteArray(argv[1]).toDouble();
    if (argc > 2)
        g_filter = QString::fromLocal8Bit(argv[2]);
    constexpr qsizetype kSize = 1 << 20;

    const QString chinese = QString::fromUtf8("温度传感器读数正常，设备运行状态良好。压力=1.25MPa；流量=36.8m³/h。");
    const QByteArray asciiText = repeatTo("temp=21.5,hum=40,mode=auto,counter=123456\n", kSize);
    const QByteArray utf8Chinese = repeatTo(chinese.toUtf8(), kSize);
    const QByteArray gbkChinese = repeatTo(encodeGbk(chinese), kSize);
    const QString chineseText = decodeGbk(gbkChinese);
    QByteArray randomBytes(kSize, Qt::Uninitialized);
    quint32 x = 12345;
    for (char &c : randomBytes) {
        x = x * 1664525u + 1013904223u;
        c = char(x >> 24);
    }

    std::printf("Codecs (1 MiB inputs)\n");
    measure("decodeUtf8, ASCII text", asciiText.size(), [&] { return decodeUtf8(asciiText).size(); });
    measure("QString::fromUtf8, ASCII text (reference)", asciiText.size(),
            [&] { return QString::fromUtf8(asciiText).size(); });
    measure("decodeUtf8, Chinese text", utf8Chinese.size(), [&] { return decodeUtf8(utf8Chinese).size(); });
    measure("QString::fromUtf8, Chinese text (reference)", utf8Chinese.size(),
            [&] { return QString::fromUtf8(utf8Chinese).size(); });
    measure("decodeUtf8, random bytes", randomBytes.size(), [&] { return decodeUtf8(randomBytes).size(); });
    measure("decodeGbk, Chinese text", gbkChinese.size(), [&] { return decodeGbk(gbkChinese).size(); });
    measure("decodeGbk, random bytes", randomBytes.size(), [&] { return decodeGbk(randomBytes).size(); });
    measure("encodeGbk, Chinese text (MB of GBK output)", gbkChinese.size(),
            [&] { return encodeGbk(chineseText).size(); });

    std::printf("\nLine parser (1 MiB streams, in chunks)\n");
    const QByteArray kvLines = asciiText;
    QByteArray wideLine;
    for (int i = 0; i < 32; ++i)
        wideLine += (i ? "," : "") + QByteArray("field") + QByteArray::number(i) + '='
            + (i % 4 == 3 ? QByteArray("on") : QByteArray::number(i * 37 % 1000) + (i % 2 ? ".5" : ""));
    const QByteArray kv32Lines = repeatTo(wideLine + '\n', kSize);
    const QByteArray csvLines = repeatTo("12.5,13.75,-4,0,99999,abc,1e3,7\r\n", kSize);
    const QByteArray jsonLines = repeatTo("{\"temp\":21.5,\"hum\":40,\"ok\":true,\"tag\":\"a1\"}\n", kSize);
    const QByteArray nmeaLines = repeatTo("$GPTXT,01*62\r\n", kSize);
    const QByteArray gbkLines = repeatTo(encodeGbk(QString::fromUtf8("温度=21.5,状态=运行,位置=一号机\n")), kSize);
    const QByteArray multiLineJson = repeatTo("{\"a\": 1,\n \"b\": [1, 2, 3],\n \"c\": \"text\"}\n", kSize);

    struct Case
    {
        const char *name;
        QJsonObject config;
        const QByteArray *stream;
        qsizetype chunk;
    };
    const Case cases[] = {
        {"key=value lines, 4096-byte chunks", {}, &kvLines, 4096},
        {"key=value lines of 32 fields, 4096-byte chunks", {}, &kv32Lines, 4096},
        {"key=value lines, 64-byte chunks", {}, &kvLines, 64},
        {"key=value lines, 65536-byte chunks", {}, &kvLines, 65536},
        {"numbered CSV fields, CRLF, 4096-byte chunks", {{"terminator", "\r\n"}}, &csvLines, 4096},
        {"JSON object lines, 4096-byte chunks", {}, &jsonLines, 4096},
        {"multi-line JSON values, 4096-byte chunks", {}, &multiLineJson, 4096},
        {"NMEA checksum lines, 4096-byte chunks", {{"terminator", "\r\n"}}, &nmeaLines, 4096},
        {"GBK key=value lines, 4096-byte chunks", {{"encoding", "gbk"}}, &gbkLines, 4096},
    };
    for (const Case &c : cases) {
        const LineFormat format = *readLineFormat(c.config, nullptr);
        measureLines(c.name, *c.stream, c.chunk, [&] {
            LineParser parser(format);
            return feedInChunks(parser, *c.stream, c.chunk);
        });
    }
    {
        // An endless line: everything is discarded, the buffer stays at the cap.
        const QByteArray endless(kSize, 'x');
        measureLines("endless line (discarding), 4096-byte chunks", endless, 4096, [&] {
            LineParser parser{LineFormat()};
            return feedInChunks(parser, endless, 4096);
        });
    }
    return g_sink == -1 ? 1 : 0;
}
