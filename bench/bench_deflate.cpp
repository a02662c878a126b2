// Speed of the XLSX reader's DEFLATE decoder against zlib's own inflate on the same
// streams. The reader runs in the GUI thread, so the ratio is what matters. Last, many small
// zlib streams one after the other, as the PDF text scan reads them.
// Both decode into warm memory: zlib into one buffer it reuses, ours into a fresh buffer
// that malloc hands back from the memory the previous round freed.
#include "comm/modbus/deflatedecoder.h"
#include "benchutil.h"
#include "zlibutil.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTextStream>
#include <malloc.h>

#include <zlib.h>

namespace {

bool zlibInflate(const QByteArray &stream, QByteArray &out)
{
    z_stream z{};
    inflateInit2(&z, -15);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(stream.data()));
    z.avail_in = uInt(stream.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    const int rc = inflate(&z, Z_FINISH);
    inflateEnd(&z);
    return rc == Z_STREAM_END;
}

// Worksheet-like XML: what the decoder sees in practice.
QByteArray sheetXml(int rows)
{
    QByteArray xml = "<?xml version=\"1.0\"?><worksheet><sheetData>";
    for (int r = 1; r <= rows; ++r) {
        xml += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"A" + QByteArray::number(r) + "\" t=\"s\"><v>"
               + QByteArray::number(r % 977) + "</v></c><c r=\"B" + QByteArray::number(r) + "\"><v>"
               + QByteArray::number(40001 + r) + "</v></c><c r=\"C" + QByteArray::number(r)
               + "\" t=\"inlineStr\"><is><t>float32</t></is></c></row>";
    }
    return xml + "</sheetData></worksheet>";
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    // Freed output buffers stay mapped, so no round pays the kernel for fresh pages.
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    const double seconds = argc > 1 ? QByteArray(argv[1]).toDouble() : 1.0;

    QByteArray random(8 << 20, Qt::Uninitialized);
    QRandomGenerator gen(7);
    gen.fillRange(reinterpret_cast<quint32 *>(random.data()), random.size() / 4);

    struct Case
    {
        const char *name;
        QByteArray data;
        int level;
    };
    const Case cases[] = {
        {"sheet XML, level 6", sheetXml(100000), 6},
        {"sheet XML, level 1", sheetXml(100000), 1},
        {"sheet XML, level 9", sheetXml(100000), 9},
        {"random 8 MiB, level 6", random, 6},
    };

    for (const Case &c : cases) {
        const QByteArray stream = bench::rawDeflate(c.data, c.level);
        QByteArray zout(c.data.size(), Qt::Uninitialized);
        const bool ok = vtl::inflateRaw(stream, c.data.size()) == c.data && zlibInflate(stream, zout)
            && zout == c.data;
        qint64 sink = 0;
        const bench::Paired t = bench::timePaired(
            seconds, [&] { sink += vtl::inflateRaw(stream, c.data.size())->size(); },
            [&] { sink += zlibInflate(stream, zout); }, 5);
        const double mb = double(c.data.size()) / (1 << 20);
        out << c.name << ": " << c.data.size() << " -> " << stream.size() << " bytes; ours "
            << QString::number(mb / t.oursCpu, 'f', 1) << " MiB/s, zlib "
            << QString::number(mb / t.peerCpu, 'f', 1) << " MiB/s (CPU time; wall "
            << QString::number(mb / t.oursWall, 'f', 1) << " / " << QString::number(mb / t.peerWall, 'f', 1)
            << "), ratio " << QString::number(t.ratio(), 'f', 2) << ", " << t.rounds << " rounds"
            << (ok && sink > 0 ? "" : "  MISMATCH") << Qt::endl;
    }

    // Many small zlib streams, as a PDF of many text objects holds them: each costs its
    // block's set-up, not its few bytes.
    {
        const QByteArray text = "BT ( ) Tj ET";
        QByteArray stream = qCompress(text, 9).mid(4);
        constexpr int kStreams = 550000;
        QByteArray zout(4096, Qt::Uninitialized);
        const bool ok = vtl::inflateZlib(stream, 1 << 20)->data == text;
        qint64 sink = 0;
        const bench::Paired t = bench::timePaired(
            seconds,
            [&] {
                for (int i = 0; i < kStreams; ++i)
                    sink += vtl::inflateZlib(stream, 1 << 20)->data.size();
            },
            [&] {
                for (int i = 0; i < kStreams; ++i) {
                    uLongf size = uLongf(zout.size());
                    sink += uncompress(reinterpret_cast<Bytef *>(zout.data()), &size,
                                       reinterpret_cast<const Bytef *>(stream.constData()), uLong(stream.size()))
                        == Z_OK;
                }
            },
            3);
        out << kStreams << " zlib streams of " << stream.size() << " bytes: ours " << QString::number(t.oursCpu * 1000, 'f', 0)
            << " ms, zlib " << QString::number(t.peerCpu * 1000, 'f', 0) << " ms (CPU time), ratio "
            << QString::number(t.ratio(), 'f', 2) << ", " << t.rounds << " rounds" << (ok && sink > 0 ? "" : "  MISMATCH")
            << Qt::endl;
    }
    return 0;
}
