// Cutting a byte stream into header-to-tail frames, one splitter per source.
#include "core/binding/framesplitter.h"
#include "bindingtestkit.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTest>

using namespace vtl;
using bindingtest::hex;

namespace {

// The splitting rule written as plainly as possible, to check the splitter against.
QList<QByteArray> referenceSplit(QByteArray &buffer, const QByteArray &header, const QByteArray &tail,
                                 int maxLength, const QByteArray &chunk)
{
    QList<QByteArray> frames;
    // The buffer belongs to the caller and carries the unfinished rest from one chunk to the next.
    // Header and tail must not be empty here; the fixed rows below cover those cases.
    buffer += chunk;
    // Ends because each pass either breaks or removes at least one byte.
    while (!buffer.isEmpty()) {
        const qsizetype h = buffer.indexOf(header);
        if (h < 0) {
            // The last header.size() - 1 bytes may be the start of a header whose rest is still to
            // come. Anything earlier can no longer become part of one.
            buffer = buffer.right(header.size() - 1);
            break;
        }
        buffer.remove(0, h);
        // Starts behind the header, so bytes of the header itself cannot count as the tail.
        const qsizetype t = buffer.indexOf(tail, header.size());
        if (t < 0) {
            // Up to the limit the frame may still be completed, so it waits.
            if (buffer.size() <= maxLength)
                break;
            // Drops only the first byte of the failed header and searches again, because a later
            // header may still lead to a frame that fits. With header AA and limit 3, AA AA 01 01
            // becomes AA 01 01 and waits.
            buffer.remove(0, 1);
            continue;
        }
        const QByteArray frame = buffer.left(t + tail.size());
        if (frame.size() <= maxLength)
            frames.append(frame);
        // An overlong frame goes as a whole, including any header inside it; the search resumes
        // behind its tail.
        buffer.remove(0, frame.size());
    }
    return frames;
}

FrameSplitter splitter(const QByteArray &header, const QByteArray &tail)
{
    // maxLength keeps its default here; the random test sets its own.
    FrameSplitter s;
    s.header = header;
    s.tail = tail;
    return s;
}

} // namespace

class TestFrameSplitter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void splitsStreams_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<QByteArray>("tail");
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QList<QByteArray>>("frames");
        QTest::addColumn<QByteArray>("left"); // buffer after the last chunk

        QTest::newRow("frame across two chunks")
            << hex("AA55") << hex("0D0A") << QList<QByteArray>{hex("AA550112"), hex("340D0A")}
            << QList<QByteArray>{hex("AA550112340D0A")} << QByteArray();
        QTest::newRow("bytes in front of header skipped")
            << hex("AA55") << hex("0D0A") << QList<QByteArray>{hex("0102AA55010D0A")}
            << QList<QByteArray>{hex("AA55010D0A")} << QByteArray();
        // The 00 between the second frame and the next header is dropped, while AA03 waits for a
        // tail.
        QTest::newRow("several frames and a partial one")
            << hex("AA") << hex("0D") << QList<QByteArray>{hex("AA010DAA020D00AA03")}
            << QList<QByteArray>{hex("AA010D"), hex("AA020D")} << hex("AA03");
        QTest::newRow("no header keeps header length - 1 bytes")
            << hex("AA5566") << hex("0D") << QList<QByteArray>{hex("0102030405")} << QList<QByteArray>{}
            << hex("0405");
        // AA55 is held back from the first chunk as a possible header start, and the 66 completes
        // it.
        QTest::newRow("kept bytes complete a header")
            << hex("AA5566") << hex("0D") << QList<QByteArray>{hex("0102AA55"), hex("66070D")}
            << QList<QByteArray>{hex("AA5566070D")} << QByteArray();
        QTest::newRow("one-byte header keeps nothing")
            << hex("AA") << hex("0D") << QList<QByteArray>{hex("010203")} << QList<QByteArray>{} << QByteArray();
        QTest::newRow("tail split across chunks")
            << hex("AA") << hex("0D0A") << QList<QByteArray>{hex("AA010D"), hex("0A")}
            << QList<QByteArray>{hex("AA010D0A")} << QByteArray();
        // The header ends in the tail byte. The first chunk must give nothing, and only the second
        // 0D closes the frame.
        QTest::newRow("tail inside header not counted")
            << hex("AA0D") << hex("0D") << QList<QByteArray>{hex("AA0D"), hex("0D")}
            << QList<QByteArray>{hex("AA0D0D")} << QByteArray();
        // The 7E that closes a frame does not open the next one; the following 7E does.
        QTest::newRow("same header and tail")
            << hex("7E") << hex("7E") << QList<QByteArray>{hex("7E01027E7E03")}
            << QList<QByteArray>{hex("7E01027E")} << hex("7E03");
        // Without a tail nothing is buffered. A chunk that contains the header passes whole, even
        // the 01 in front of it, and 0304 without a header is lost.
        QTest::newRow("empty tail: chunk with header is a frame")
            << hex("AA") << QByteArray() << QList<QByteArray>{hex("01AA02"), hex("0304"), hex("AA")}
            << QList<QByteArray>{hex("01AA02"), hex("AA")} << QByteArray();
        QTest::newRow("empty header: every chunk is a frame")
            << QByteArray() << hex("0D") << QList<QByteArray>{hex("01"), hex("0203")}
            << QList<QByteArray>{hex("01"), hex("0203")} << QByteArray();
        QTest::newRow("empty chunk gives nothing")
            << QByteArray() << QByteArray() << QList<QByteArray>{QByteArray()} << QList<QByteArray>{} << QByteArray();
    }

    void splitsStreams()
    {
        QFETCH(QByteArray, header);
        QFETCH(QByteArray, tail);
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QList<QByteArray>, frames);
        QFETCH(QByteArray, left);
        // One splitter takes all chunks of a row, since the buffer between calls is what is being
        // tested.
        FrameSplitter s = splitter(header, tail);
        QList<QByteArray> out;
        for (const QByteArray &chunk : chunks)
            out += s.split(chunk);
        QCOMPARE(out, frames);
        QCOMPARE(s.buffer, left);
    }

    void dropsOverlongFrames()
    {
        FrameSplitter s = splitter(hex("AA"), hex("0D"));
        // Header and tail add two bytes to the limit. The frame behind it in the same chunk must
        // still come out.
        QByteArray big = hex("AA") + QByteArray(FrameSplitter::kMaxLength, '\x01') + hex("0D");
        QVERIFY(s.split(big + hex("AA020D")) == QList<QByteArray>{hex("AA020D")});
        // Exactly the limit passes.
        QByteArray fits = hex("AA") + QByteArray(FrameSplitter::kMaxLength - 2, '\x01') + hex("0D");
        QCOMPARE(s.split(fits), QList<QByteArray>{fits});
    }

    void matchesPlainRuleOnRandomStreams()
    {
        // The fixed seed repeats the same streams on each run, so a failure can be reproduced.
        QRandomGenerator rng(20240611);
        // With just five byte values, headers, tails and overlaps between them turn up often by
        // chance.
        const char alphabet[] = {'\xAA', '\x55', '\x0D', '\x0A', '\x01'};
        const auto randomBytes = [&](int n) {
            QByteArray b;
            for (int i = 0; i < n; ++i)
                b.append(alphabet[rng.bounded(5)]);
            return b;
        };
        for (int round = 0; round < 400; ++round) {
            const QByteArray header = randomBytes(1 + rng.bounded(3));
            const QByteArray tail = randomBytes(1 + rng.bounded(3));
            // Limits run from 3 to 14, while header and tail together take up to 6 bytes, so in
            // some rounds no frame can fit.
            const int maxLength = 3 + rng.bounded(12);
            FrameSplitter s = splitter(header, tail);
            s.maxLength = maxLength;
            QByteArray refBuffer;
            for (int c = 0; c < 25; ++c) {
                // Lengths run from 0 to 19, so empty chunks are covered too.
                const QByteArray chunk = randomBytes(rng.bounded(20));
                const QList<QByteArray> expected = referenceSplit(refBuffer, header, tail, maxLength, chunk);
                const QList<QByteArray> actual = s.split(chunk);
                // Prints the inputs first, because the QCOMPARE below leaves the function at the
                // first difference.
                if (actual != expected || s.buffer != refBuffer) {
                    qWarning("header %s tail %s max %d chunk %d: %s", header.toHex().constData(),
                             tail.toHex().constData(), maxLength, c, chunk.toHex().constData());
                }
                QCOMPARE(actual, expected);
                // The remainder must match after each chunk as well, or a difference would surface
                // only in some later frame.
                QCOMPARE(s.buffer, refBuffer);
            }
        }
    }

    // A device that never sends the tail must not make the buffer grow, nor each
    // new byte cost a scan of everything waiting.
    void streamWithoutTailStaysBoundedAndLinear_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<char>("fill");
        QTest::addColumn<int>("chunkSize");
        QTest::newRow("one header, byte by byte") << hex("AA55") << '\x01' << 1;
        // Dropping the first byte puts another header in front at once, which is the worst case
        // for searching again.
        QTest::newRow("every byte a header, byte by byte") << hex("AA") << '\xAA' << 1;
        // The fill is the first byte of the tail 0D0A, so a tail seems to begin everywhere and
        // none is completed.
        QTest::newRow("one header, 64-byte chunks") << hex("AA55") << '\x0D' << 64;
        QTest::newRow("one header, single chunk") << hex("AA55") << '\x01' << 70 * 1024;
    }

    void streamWithoutTailStaysBoundedAndLinear()
    {
        QFETCH(QByteArray, header);
        QFETCH(char, fill);
        QFETCH(int, chunkSize);
        const QByteArray stream = header + QByteArray(70 * 1024, fill);
        FrameSplitter s = splitter(header, hex("0D0A"));
        QElapsedTimer timer;
        timer.start();
        qsizetype largest = 0;
        for (qsizetype at = 0; at < stream.size(); at += chunkSize) {
            QVERIFY(s.split(stream.mid(at, chunkSize)).isEmpty());
            // Tracked after each call, because the final size alone would hide a peak in between.
            largest = qMax(largest, s.buffer.size());
        }
        const qint64 ms = timer.elapsed();
        QVERIFY2(largest <= FrameSplitter::kMaxLength, qPrintable(QString::number(largest)));
        QVERIFY(s.buffer.size() <= FrameSplitter::kMaxLength);
        // Scanning the waiting buffer again for every byte takes seconds here.
        QVERIFY2(ms < 1000, qPrintable(QStringLiteral("%1 ms").arg(ms)));
        // The late tail closes nothing within the limit; the next whole frame comes through.
        QVERIFY(s.split(hex("0D0A")).isEmpty());
        // The late tail must leave nothing behind that could join this frame or swallow it.
        const QByteArray next = header + hex("01") + hex("0D0A");
        QCOMPARE(s.split(next), QList<QByteArray>{next});
    }
};

QTEST_GUILESS_MAIN(TestFrameSplitter)
#include "tst_framesplitter.moc"
