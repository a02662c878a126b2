// Speed of the XLSX reader's DEFLATE decoder against zlib's own inflate on the same
// streams. The reader runs in the GUI thread, so the ratio is what matters.
#include "comm/modbus/deflatedecoder.h"
#include "zlibutil.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTextStream>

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
        const int rounds = 10;
        QElapsedTimer timer;

        timer.start();
        bool ok = true;
        for (int i = 0; i < rounds; ++i)
            ok = ok && vtl::inflateRaw(stream, c.data.size()) == c.data;
        const double ours = double(timer.nsecsElapsed()) / 1e9;

        timer.restart();
        for (int i = 0; i < rounds; ++i)
            ok = ok && zlibInflate(stream, zout) && zout == c.data;
        const double theirs = double(timer.nsecsElapsed()) / 1e9;

        const double mb = double(c.data.size()) * rounds / (1 << 20);
        out << c.name << ": " << c.data.size() << " -> " << stream.size() << " bytes; ours "
            << QString::number(mb / ours, 'f', 1) << " MiB/s, zlib " << QString::number(mb / theirs, 'f', 1)
            << " MiB/s, ratio " << QString::number(ours / theirs, 'f', 2) << (ok ? "" : "  MISMATCH") << '\n';
    }
    return 0;
}
