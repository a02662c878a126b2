/*
 * Exercises a single-format HEX parser from cutting to decoding, first with hand-made streams and
 * then with random ones. Bytes go in through feed, which returns finished frames; flush stands for
 * silence on the line; pending, idleWaitMs and endsOnIdle describe what is still held; and
 * takeNotice hands over the report of rejected bytes. Fixed cases pin down each rejection reason
 * and its byte counts, timed cases guard against quadratic rescanning, and the random round trip
 * uses encodeFrame as the counterpart of the parser. The random helpers share one generator, which
 * is seeded before the first test.
 */
#include "core/parsing/frameencoder.h"
#include "core/parsing/hexframeparser.h"
#include "core/parsing/rangechecksums.h"
#include "parsingtestkit.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTest>

using namespace vtl;
using parsingtest::hex;

namespace {

// Goes through the real reader, so a fixture has to be a format the program accepts. A refused one
// ends the process with its text and the reason.
HexFrameFormat format(const QByteArray &config)
{
    QString error;
    const std::optional<HexFrameFormat> f =
        readHexFrameFormat(QJsonDocument::fromJson(config).object(), &error);
    if (!f)
        qFatal("bad fixture %s: %s", config.constData(), qPrintable(error));
    return *f;
}

// Hex text with a bar after each frame, so that a wrong cut shows in a failure message: AA55 and
// 01 give aa55|01|, but AA5501 gives aa5501|.
QByteArray joined(const QList<QByteArray> &frames)
{
    QByteArray out;
    for (const QByteArray &f : frames)
        out += f.toHex() + '|';
    return out;
}

// One random, valid format together with a generator of its frames.
struct RandomFormat
{
    // The same settings as in format, kept as JSON because encodeFrame takes them in that form
    // while the parser takes the read one. Both must describe one format or the round trip means
    // nothing.
    QJsonObject config;
    HexFrameFormat format;
    QByteArray header, footer;
    // True when neither a footer, a length field nor a fixed length ends a frame, so the test must
    // call flush after each one.
    bool idleOnly = false;
    int fixedPayload = -1;      // payload size when the format has a fixed length
    // -1 means no identifier. The payload does not contain the length field, so this can differ
    // from matchOffset minus the header size.
    int identifierPayloadAt = -1; // where the identifier sits in the payload
};

} // namespace

class TestHexFrameParser : public QObject
{
    Q_OBJECT

private:
    // Shared by the random helpers and tests, so the values a test sees depend on the seed and on
    // which tests drew before it.
    QRandomGenerator m_rng;

    // A byte found in avoid is drawn again. The loop ends as long as avoid leaves some byte value
    // free; here it holds at most the two bytes of a footer.
    QByteArray randomBytes(int n, const QByteArray &avoid = QByteArray())
    {
        QByteArray out(n, Qt::Uninitialized);
        for (char &c : out) {
            do
                c = char(m_rng.bounded(256));
            while (avoid.contains(c));
        }
        return out;
    }

    // Draws the parts in an order that lets later ones depend on earlier ones: header, footer,
    // length field, checksum, identifier, then the fixed length, which needs all the sizes. The
    // upper bound passed to bounded is excluded.
    RandomFormat randomFormat()
    {
        RandomFormat r;
        QJsonObject &c = r.config;
        r.header = randomBytes(int(m_rng.bounded(4)));
        const int rule = int(m_rng.bounded(4)); // 0 footer, 1 length field, 2 fixed, 3 idle only
        // Rule 0 has nothing but the footer to end a frame, so it draws one or two bytes; rules 1
        // and 2 may also draw none.
        r.footer = rule == 3 ? QByteArray() : randomBytes(int(m_rng.bounded(rule == 0 ? 1 : 0, 3)));
        c[QStringLiteral("header")] = QString::fromLatin1(r.header.toHex());
        // The footer is written with spaces between its bytes and the header without, so both
        // spellings reach the reader.
        c[QStringLiteral("footer")] = QString::fromLatin1(r.footer.toHex(' '));
        const int h = int(r.header.size());
        int lengthOffset = -1, lengthSize = 0;
        if (rule == 1) {
            // Up to two payload bytes may lie between the header and the length field.
            lengthOffset = h + int(m_rng.bounded(3));
            lengthSize = 1 + int(m_rng.bounded(2));
            c[QStringLiteral("lengthOffset")] = lengthOffset;
            c[QStringLiteral("lengthSize")] = lengthSize;
            c[QStringLiteral("lengthEndian")] = byteOrderNames().at(int(m_rng.bounded(2)));
            c[QStringLiteral("lengthCovers")] = lengthCoverOptions().at(int(m_rng.bounded(3)));
        }
        const int kind = int(m_rng.bounded(6));
        // Kind 0 is written out half of the time and left to the default otherwise. Index 0 must
        // therefore mean the default, no checksum, because checksumSize(kind) is used further down
        // in either case.
        if (kind > 0 || m_rng.bounded(2)) {
            c[QStringLiteral("checksum")] = checksumNames().at(kind);
            // The range starts somewhere in the header or right after it, so it is never past the
            // data it covers.
            c[QStringLiteral("checksumStart")] = int(m_rng.bounded(h + 1));
            c[QStringLiteral("checksumEndian")] = byteOrderNames().at(int(m_rng.bounded(2)));
        }
        if (m_rng.bounded(2)) {
            // The identifier sits in the payload, clear of the length field.
            int at = int(m_rng.bounded(3));
            // Footer bytes are kept out of the identifier, since in a footer-delimited frame they
            // could end it early.
            const QByteArray id = randomBytes(1 + int(m_rng.bounded(2)), r.footer);
            int frameAt = h + at;
            // An identifier that would touch the length field moves behind it. With h = 2, a
            // one-byte length at offset 3, at = 0 and two identifier bytes, 2 + 2 > 3 holds, so at
            // becomes 1 and frameAt 2 + 1 + 1 = 4: payload byte 1 lands just after the length.
            if (lengthOffset >= 0 && frameAt + id.size() > lengthOffset) {
                at = std::max(at, lengthOffset - h);
                frameAt = h + at + lengthSize;
            }
            c[QStringLiteral("matchBytes")] = QString::fromLatin1(id.toHex());
            c[QStringLiteral("matchOffset")] = frameAt;
            r.identifierPayloadAt = at;
        }
        if (rule == 2) {
            // Four payload bytes are the least that hold an identifier of two bytes at position 2.
            // fixedLength counts the whole frame: header 2, payload 10, checksum 2 and footer 1
            // make 15.
            r.fixedPayload = 4 + int(m_rng.bounded(60));
            c[QStringLiteral("fixedLength")] = h + r.fixedPayload + checksumSize(kind) + int(r.footer.size());
        }
        // The idle-only rule has to set a timeout, as silence is its one way to end a frame. The
        // other rules set it one time in four.
        if (rule == 3 || m_rng.bounded(4) == 0)
            c[QStringLiteral("idleTimeout")] = 1 + int(m_rng.bounded(200));
        // 300 leaves room for the longest frame randomFrame makes: 3 header, 2 length, 153
        // payload, 2 checksum and 2 footer bytes are 162, which a one-byte length field can hold
        // as well.
        if (m_rng.bounded(2))
            c[QStringLiteral("maxFrameLength")] = 300 + int(m_rng.bounded(2000));
        r.idleOnly = rule == 3;
        QString error;
        const std::optional<HexFrameFormat> f = readHexFrameFormat(c, &error);
        if (!f)
            qFatal("generated format refused: %s %s", qPrintable(error),
                   QJsonDocument(c).toJson(QJsonDocument::Compact).constData());
        r.format = *f;
        return r;
    }

    // A frame of the format, or empty when this payload cannot be told apart
    // (a footer-delimited frame whose footer shows up early).
    QByteArray randomFrame(const RandomFormat &r)
    {
        // The payload avoids footer bytes, but the checksum, computed later, may still contain
        // them. A new payload gives a new checksum, so trying again soon helps.
        for (int attempt = 0; attempt < 200; ++attempt) {
            const int n = r.fixedPayload >= 0 ? r.fixedPayload : 4 + int(m_rng.bounded(150));
            QByteArray payload = randomBytes(n, r.footer);
            // Overwrites bytes in place and keeps the payload size, which a fixed-length format
            // depends on.
            if (r.identifierPayloadAt >= 0)
                payload.replace(r.identifierPayloadAt, r.format.matchBytes.size(), r.format.matchBytes);
            QString error;
            const std::optional<QByteArray> frame =
                encodeFrame(payload, r.header, r.footer, r.config, &error);
            if (!frame)
                qFatal("encodeFrame refused: %s", qPrintable(error));
            const bool footerOnly = !r.footer.isEmpty() && r.format.fixedLength == 0
                && !r.format.hasLengthField();
            // The first footer after the header must be the one at the very end. With footer 0D
            // and a checksum byte 0D the search stops one byte early, and the parser would cut
            // there too.
            if (footerOnly && frame->indexOf(r.footer, r.header.size()) != frame->size() - r.footer.size())
                continue;
            return *frame;
        }
        qFatal("no usable frame");
        return {};
    }

private Q_SLOTS:
    // Qt Test calls this before the first test. The seed is new on each run and is printed, so
    // that a failure can be repeated by seeding with the same number and running the same tests.
    void initTestCase()
    {
        const quint32 seed = QRandomGenerator::global()->generate();
        qInfo("seed %u", seed);
        m_rng.seed(seed);
    }

    void cutsDefaultFrames()
    {
        HexFrameParser p{HexFrameFormat()};
        QCOMPARE(p.feed(hex("0011AA55010255AA")), QList<QByteArray>{hex("AA55010255AA")});
        QVERIFY(!p.takeNotice());
        QCOMPARE(p.pending().buffered, 0);
        QCOMPARE(p.pending().expected, 0);
    }

    // pending().expected has three meanings: 0 when nothing is held, -1 when bytes are held but
    // the frame's size is unknown, and otherwise the size of the whole frame.
    void waitsForTheRestOfAFrame()
    {
        HexFrameParser p{HexFrameFormat()};
        QVERIFY(p.feed(hex("AA")).isEmpty());
        QCOMPARE(p.pending().buffered, 1);
        QCOMPARE(p.pending().expected, -1);
        QCOMPARE(p.idleWaitMs(), 0); // a wait of 0 ms still keeps the bytes
        QVERIFY(p.feed(hex("5501")).isEmpty());
        QCOMPARE(p.pending().buffered, 3);
        QCOMPARE(p.pending().expected, -1);
        QCOMPARE(p.idleWaitMs(), 0);
        QCOMPARE(p.feed(hex("0255AA")), QList<QByteArray>{hex("AA55010255AA")});
        QCOMPARE(p.pending().expected, 0);
        QVERIFY(!p.takeNotice());
    }

    // The first 55AA after the header ends the frame, so the later 02 55 AA belongs to none. The
    // last feed then completes AA 55 AA 55 AA: the 55AA at offset 1 shares a byte with the header,
    // so the one at offset 3 ends it.
    void firstFooterEndsTheFrame()
    {
        HexFrameParser p{HexFrameFormat()};
        QCOMPARE(p.feed(hex("AA550155AA0255AA")),
                 (QList<QByteArray>{hex("AA550155AA")}));
        // What follows goes silently, but for an AA that may still start a header.
        QVERIFY(!p.takeNotice());
        QCOMPARE(p.pending().buffered, 1);
        // A footer overlapping the header does not count.
        QCOMPARE(p.feed(hex("AA55AA55AA")), (QList<QByteArray>{hex("AA55AA55AA")}));
    }

    // The length 02 counts the data 10 20, giving 2 + 1 + 2 + 1 + 2 = 8 bytes. The sum starts at
    // the header: AA + 55 + 02 + 10 + 20 = 131 in hex, of which the low byte 31 is carried.
    void cutsByLengthAndChecksum()
    {
        HexFrameParser p{format(R"j({"lengthOffset":2,"checksum":"和校验"})j")};
        const QByteArray good = hex("AA5502102031 55AA");
        QCOMPARE(p.feed(good), QList<QByteArray>{good});
        QVERIFY(!p.takeNotice());

        // Wrong checksum: rejected, and a good frame right after it is still found.
        const QByteArray bad = hex("AA5502102032 55AA");
        QCOMPARE(p.feed(bad + good), QList<QByteArray>{good});
        const std::optional<FrameNotice> n = p.takeNotice();
        QVERIFY(n.has_value());
        QCOMPARE(n->reason, int(FrameNotice::ChecksumMismatch));
        QCOMPARE(n->declaredLength, 8);
        QCOMPARE(n->bytes, bad);
        QCOMPARE(n->byteCount, 8);
        QVERIFY(!p.takeNotice()); // taken once
    }

    // The length byte 05 makes 2 + 1 + 5 + 2 = 10 bytes, of which 4 arrived. The wait of 1000 ms
    // is what a length format gets without an idleTimeout, and the notice reports both sizes.
    void flushDropsAnIncompleteFrame()
    {
        HexFrameParser p{format(R"j({"lengthOffset":2})j")};
        QVERIFY(p.feed(hex("AA550510")).isEmpty());
        QCOMPARE(p.idleWaitMs(), 1000);
        QCOMPARE(p.pending().buffered, 4);
        QCOMPARE(p.pending().expected, 10);
        QVERIFY(!p.endsOnIdle());
        QVERIFY(p.flush().isEmpty());
        const std::optional<FrameNotice> n = p.takeNotice();
        QVERIFY(n.has_value());
        QCOMPARE(n->reason, int(FrameNotice::Timeout));
        QCOMPARE(n->declaredLength, 10);
        QCOMPARE(n->bytes, hex("AA550510"));
        QCOMPARE(n->byteCount, 4);
        QCOMPARE(p.pending().expected, 0);
        QCOMPARE(p.idleWaitMs(), 0);
    }

    void idleTimeoutOverridesTheDefaultWait()
    {
        HexFrameParser p{format(R"j({"lengthOffset":2,"idleTimeout":40})j")};
        QVERIFY(p.feed(hex("AA")).isEmpty());
        QCOMPARE(p.idleWaitMs(), 40); // partial header
        QVERIFY(p.feed(hex("5505")).isEmpty());
        QCOMPARE(p.idleWaitMs(), 40);
        // A partial header flushed is a time-out too.
        HexFrameParser q{format(R"j({"lengthOffset":2})j")};
        QVERIFY(q.feed(hex("AA")).isEmpty());
        QCOMPARE(q.idleWaitMs(), 1000);
        QVERIFY(q.flush().isEmpty());
        // The length field never arrived, so the notice gives the length as -1.
        QCOMPARE(q.takeNotice()->declaredLength, -1);
    }

    // Nothing but flush can return a frame here. The checksum byte is AA ^ 55 ^ 01 ^ 02 ^ 03 = FF,
    // and it is tested at the flush, not while bytes come in.
    void idleOnlyFramesEndOnSilence()
    {
        HexFrameParser p{format(R"j({"footer":"","idleTimeout":30,"checksum":"异或"})j")};
        QVERIFY(p.feed(hex("00AA5501")).isEmpty());
        QVERIFY(p.endsOnIdle());
        QCOMPARE(p.idleWaitMs(), 30);
        QCOMPARE(p.pending().expected, -1);
        QVERIFY(p.feed(hex("0203")).isEmpty());
        const QByteArray frame = hex("AA55010203") + QByteArray(1, char(0xAA ^ 0x55 ^ 1 ^ 2 ^ 3));
        QVERIFY(p.feed(frame.right(1)).isEmpty());
        QCOMPARE(p.flush(), QList<QByteArray>{frame});
        QVERIFY(!p.takeNotice());
        QVERIFY(!p.endsOnIdle());
        // A wrong checksum on silence is a checksum notice; the scan then goes on.
        QVERIFY(p.feed(hex("AA550100")).isEmpty());
        QVERIFY(p.flush().isEmpty());
        QCOMPARE(p.takeNotice()->reason, int(FrameNotice::ChecksumMismatch));
    }

    // FFFF data bytes plus 4 for header and length exceed the maximum of 64, so the frame is
    // rejected at once instead of waiting for 65539 bytes. Skipping the declared length would
    // swallow the good frame behind it.
    void rejectsFramesOfBadLength()
    {
        HexFrameParser p{format(R"j({"lengthOffset":2,"lengthSize":2,"maxFrameLength":64,"footer":""})j")};
        const QByteArray good = hex("AA55000301 0203");
        QCOMPARE(p.feed(hex("AA55FFFF") + good), QList<QByteArray>{good});
        const std::optional<FrameNotice> n = p.takeNotice();
        QVERIFY(n.has_value());
        QCOMPARE(n->reason, int(FrameNotice::BadLength));
        QCOMPARE(n->declaredLength, 0xFFFF + 4);
        QCOMPARE(n->byteCount, 4); // a one-byte advance reaches the next frame at 4
        // A length of no data is a frame; a whole-frame length below the header is not.
        QCOMPARE(p.feed(hex("AA550000")), QList<QByteArray>{hex("AA550000")});
        // Here the length field counts the whole frame, header and field included. Those take 4
        // bytes already, so a value of 3 is impossible.
        HexFrameParser q{format(R"j({"lengthOffset":2,"lengthSize":2,"lengthCovers":"整帧","footer":""})j")};
        QVERIFY(q.feed(hex("AA550003")).isEmpty());
        QCOMPARE(q.takeNotice()->declaredLength, 3);
    }

    // The size is reached, but the last byte is AB where the footer needs AA. The good frame
    // starts right behind, so the notice covers 6 bytes.
    void rejectsFramesWithoutTheirFooter()
    {
        HexFrameParser p{format(R"j({"fixedLength":6})j")};
        const QByteArray good = hex("AA550102 55AA");
        QCOMPARE(p.feed(hex("AA55010255AB") + good), QList<QByteArray>{good});
        const std::optional<FrameNotice> n = p.takeNotice();
        QCOMPARE(n->reason, int(FrameNotice::FooterMismatch));
        QCOMPARE(n->declaredLength, 6);
        QCOMPARE(n->byteCount, 6);
    }

    // Sixteen bytes without a footer are still held; the seventeenth passes the maximum and drops
    // them. No footer was seen, so the length is -1.
    void footerFramesLongerThanTheMaximumAreDropped()
    {
        HexFrameParser p{format(R"j({"maxFrameLength":16})j")};
        QVERIFY(p.feed(hex("AA55") + QByteArray(14, '\x01')).isEmpty());
        QCOMPARE(p.pending().expected, -1);
        QVERIFY(p.feed(QByteArray(1, '\x01')).isEmpty());
        const std::optional<FrameNotice> n = p.takeNotice();
        QCOMPARE(n->reason, int(FrameNotice::BadLength));
        QCOMPARE(n->declaredLength, -1);
        QCOMPARE(p.pending().buffered, 0);
        // A footer found too far away is a bad length too, with that length.
        QVERIFY(p.feed(hex("AA55") + QByteArray(13, '\x01') + hex("55AA")).isEmpty());
        // The footer was found this time, so the size is known: 2 + 13 + 2 = 17.
        QCOMPARE(p.takeNotice()->declaredLength, 17);
    }

    // A feed with several rejections leaves one notice, and a notice not yet taken is not replaced
    // by later ones. In bad2 the sum is 10 in hex but 33 is carried.
    void oneNoticePerScanAndNoneWhileHeld()
    {
        HexFrameParser p{format(R"j({"lengthOffset":2,"checksum":"和校验"})j")};
        const QByteArray good = hex("AA5502102031 55AA");
        const QByteArray bad1 = hex("AA5502102032 55AA");
        const QByteArray bad2 = hex("AA5501103355AA");
        QCOMPARE(p.feed(bad1 + bad2 + good), QList<QByteArray>{good});
        QVERIFY(p.takeNotice().has_value());
        // Now one held notice blocks later ones.
        QCOMPARE(p.feed(bad2 + good), QList<QByteArray>{good});
        QCOMPARE(p.feed(bad1 + good), QList<QByteArray>{good});
        const std::optional<FrameNotice> n = p.takeNotice();
        QCOMPARE(n->bytes, bad2); // the first rejection kept
        QVERIFY(!p.takeNotice());
    }

    // The notice keeps the reason of the first rejection but covers everything up to the next good
    // frame: 8 + 7 = 15 bytes.
    void firstNoticeReachesToTheNextGoodFrame()
    {
        HexFrameParser p{format(R"j({"lengthOffset":2,"checksum":"和校验"})j")};
        const QByteArray good = hex("AA5502102031 55AA");
        const QByteArray bad1 = hex("AA5502102032 55AA");
        const QByteArray bad2 = hex("AA5501103355AA");
        QCOMPARE(p.feed(bad1 + bad2 + good), QList<QByteArray>{good});
        const std::optional<FrameNotice> n = p.takeNotice();
        QCOMPARE(n->reason, int(FrameNotice::ChecksumMismatch));
        QCOMPARE(n->byteCount, bad1.size() + bad2.size());
        QCOMPARE(n->bytes, bad1 + bad2);
    }

    // With no header and no footer there is no place to start again, so all is dropped. byteCount
    // gives the true number, while bytes is cut to kMaxBytes, so the two may differ.
    void noticeKeepsAtMostItsByteLimit()
    {
        HexFrameParser p{format(R"j({"header":"","footer":"","idleTimeout":10,"maxFrameLength":100})j")};
        QVERIFY(p.feed(QByteArray(5000, '\x07')).isEmpty());
        const std::optional<FrameNotice> n = p.takeNotice();
        QCOMPARE(n->reason, int(FrameNotice::BadLength));
        QCOMPARE(n->byteCount, 5000); // nothing to resynchronise on: all goes
        QCOMPARE(n->bytes.size(), FrameNotice::kMaxBytes);
        QCOMPARE(p.pending().buffered, 0);
    }

    // The feed leaves both a held checksum notice and a partial frame, and reset must clear the
    // two. The format itself stays, as the last line shows by cutting a good frame.
    void resetForgetsEverything()
    {
        HexFrameParser p{format(R"j({"lengthOffset":2,"checksum":"和校验"})j")};
        p.feed(hex("AA5502102032 55AA AA5505"));
        QVERIFY(p.pending().expected != 0);
        p.reset();
        QCOMPARE(p.pending().buffered, 0);
        QCOMPARE(p.pending().expected, 0);
        QCOMPARE(p.idleWaitMs(), 0);
        QVERIFY(!p.takeNotice());
        QCOMPARE(p.feed(hex("AA5502102031 55AA")).size(), 1);
    }

    // A field lists name, offset in the payload, size, type and optionally the byte order, which
    // is big-endian if left out: FFFE is 65534, or 65279 in little-endian. Integers come out as
    // qint64, so the uint32 FFFFFFFF stays positive, and floats as double.
    void decodesFields_data()
    {
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("int16") << QByteArray(R"j(["v",0,2,"int16"])j") << hex("FFFE") << QVariant(qint64(-2));
        QTest::newRow("uint16") << QByteArray(R"j(["v",0,2,"uint16"])j") << hex("FFFE") << QVariant(qint64(65534));
        QTest::newRow("uint16 le") << QByteArray(R"j(["v",0,2,"uint16","小端(LE)"])j") << hex("FFFE") << QVariant(qint64(0xFEFF));
        QTest::newRow("int8") << QByteArray(R"j(["v",1,1,"int8"])j") << hex("0080") << QVariant(qint64(-128));
        QTest::newRow("uint8") << QByteArray(R"j(["v",1,1,"uint8"])j") << hex("0080") << QVariant(qint64(128));
        QTest::newRow("int32") << QByteArray(R"j(["v",0,4,"int32"])j") << hex("FFFFFFFF") << QVariant(qint64(-1));
        QTest::newRow("uint32") << QByteArray(R"j(["v",0,4,"uint32"])j") << hex("FFFFFFFF") << QVariant(qint64(0xFFFFFFFF));
        QTest::newRow("int32 le") << QByteArray(R"j(["v",0,4,"int32","小端(LE)"])j") << hex("FEFFFFFF") << QVariant(qint64(-2));
        QTest::newRow("float32") << QByteArray(R"j(["v",0,4,"float32"])j") << hex("3F800000") << QVariant(1.0);
        QTest::newRow("float32 le") << QByteArray(R"j(["v",0,4,"float32","小端(LE)"])j") << hex("0000C03F") << QVariant(1.5);
        QTest::newRow("float64") << QByteArray(R"j(["v",0,8,"float64"])j") << hex("400921FB54442D18") << QVariant(3.141592653589793);
        // ASCII text ends at the first zero byte, so the 43 behind it is lost. In the next row a
        // byte above 7F becomes the replacement character.
        QTest::newRow("ascii") << QByteArray(R"j(["v",0,4,"ASCII"])j") << hex("41420043") << QVariant(QStringLiteral("AB"));
        QTest::newRow("ascii high byte") << QByteArray(R"j(["v",0,3,"ASCII"])j") << hex("41FF42") << QVariant(QStringLiteral("A\uFFFDB"));
        QTest::newRow("hex") << QByteArray(R"j(["v",0,2,"HEX"])j") << hex("0AFF") << QVariant(QStringLiteral("0aff"));
    }
    void decodesFields()
    {
        QFETCH(QByteArray, field);
        QFETCH(QByteArray, payload);
        QFETCH(QVariant, value);
        HexFrameParser p{format("{\"checksum\":\"CRC8\",\"fields\":[" + field + "]}")};
        // The checksum byte is 00 whatever the payload is: decode leaves it out of the payload but
        // does not verify it.
        const QByteArray frame = hex("AA55") + payload + hex("00 55AA");
        const QList<ParsedUnit> units = p.decode(frame);
        QCOMPARE(units.size(), 1);
        QCOMPARE(units.first().end, frame.size());
        QVERIFY(units.first().raw.isEmpty());
        const QVariant got = units.first().message.value(QStringLiteral("v"));
        // QVariant compares numbers of different types by value, so a wrong type would pass the
        // next check without this one.
        QCOMPARE(got.typeId(), value.typeId());
        QCOMPARE(got, value);
    }

    void decodeSkipsFieldsThatDoNotFit()
    {
        // With the payload 01 02, b needs bytes 1 and 2 and the second a needs byte 2, so both are
        // skipped and a keeps the 1 from its first entry.
        HexFrameParser p{format(R"j({"fields":[["a",0,1,"uint8"],["b",1,2,"uint16"],["a",2,1,"uint8"]]})j")};
        const QList<ParsedUnit> units = p.decode(hex("AA55 0102 55AA"));
        QCOMPARE(units.size(), 1);
        QCOMPARE(units.first().message.names(), QStringList{QStringLiteral("a")});
        QCOMPARE(units.first().message.value(QStringLiteral("a")), QVariant(qint64(1)));
        // A repeated name replaces the value in place.
        const QList<ParsedUnit> more = p.decode(hex("AA55 010203 55AA"));
        QCOMPARE(more.first().message.names(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
        QCOMPARE(more.first().message.value(QStringLiteral("a")), QVariant(qint64(3)));
        // An empty payload, a frame too short for its header and footer, and a format without
        // fields all give an empty list, not a unit with an empty message.
        QVERIFY(p.decode(hex("AA5555AA")).isEmpty());
        QVERIFY(p.decode(hex("AA")).isEmpty());
        HexFrameParser none{HexFrameFormat()};
        QVERIFY(none.decode(hex("AA550155AA")).isEmpty());
    }

    void feedMessagesKeepsPartialFrames()
    {
        HexFrameParser p{format(R"j({"fields":[["a",0,1,"uint8"]]})j")};
        QVERIFY(p.feedMessages(hex("AA5507")).isEmpty());
        QCOMPARE(p.pending().buffered, 3);
        const QList<Message> m = p.feedMessages(hex("55AA"));
        QCOMPARE(m.size(), 1);
        QCOMPARE(m.first().value(QStringLiteral("a")), QVariant(qint64(7)));
    }

    // The result column holds HexFrameCheck as a number. The rows show 0 for a good frame, 1
    // header, 2 identifier, 3 length, 4 footer, 5 checksum range and 6 checksum.
    void checksCompleteFrames_data()
    {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<int>("result");
        QTest::addColumn<QByteArray>("checksum");
        const QByteArray footerOnly = "{}";
        const QByteArray withId = R"j({"matchBytes":"01","matchOffset":2})j";
        const QByteArray sum = R"j({"lengthOffset":2,"checksum":"和校验"})j";
        const QByteArray crcLe = R"j({"checksum":"CRC16-Modbus","checksumEndian":"小端(LE)","header":"","footer":"","idleTimeout":5})j";
        QTest::newRow("ok") << footerOnly << hex("AA550155AA") << 0 << QByteArray();
        QTest::newRow("header") << footerOnly << hex("AB550155AA") << 1 << QByteArray();
        QTest::newRow("identifier") << withId << hex("AA550255AA") << 2 << QByteArray();
        QTest::newRow("footer") << footerOnly << hex("AA550155AA00") << 4 << QByteArray();
        // The footer right after the header ends a frame at byte 4, but 7 bytes were given, so the
        // length is wrong although the last two bytes are a footer.
        QTest::newRow("early footer") << footerOnly << hex("AA5555AA0155AA") << 3 << QByteArray();
        // A length of 3 asks for 2 + 1 + 3 + 1 + 2 = 9 bytes, and the frame has 8.
        QTest::newRow("length field") << sum << hex("AA5503102031 55AA") << 3 << QByteArray();
        QTest::newRow("checksum") << sum << hex("AA5502102032 55AA") << 6 << hex("31");
        QTest::newRow("checksum ok") << sum << hex("AA5502102031 55AA") << 0 << hex("31");
        QTest::newRow("crc le") << crcLe << hex("01030000000AC5CD") << 0 << hex("C5CD");
        QTest::newRow("crc wrong order") << crcLe << hex("01030000000ACDC5") << 6 << hex("C5CD");
        QTest::newRow("too long") << QByteArray(R"j({"maxFrameLength":5})j") << hex("AA55010255AA") << 3 << QByteArray();
        // The checksum byte is at offset 3, so a range starting at 5 begins behind it and cannot
        // be summed.
        QTest::newRow("checksum range")
            << QByteArray(R"j({"checksum":"异或","checksumStart":5})j") << hex("AA550100 55AA") << 5 << QByteArray();
    }
    void checksCompleteFrames()
    {
        QFETCH(QByteArray, config);
        QFETCH(QByteArray, frame);
        QFETCH(int, result);
        QFETCH(QByteArray, checksum);
        HexFrameParser p{format(config)};
        // Filled beforehand so that the comparison fails if the check leaves old content in place
        // when it computes no checksum.
        QByteArray expected = "stale";
        QCOMPARE(int(p.checkCompleteFrame(frame, &expected)), result);
        QCOMPARE(expected, checksum);
    }

    // Footer searches are remembered between feeds; a footer split across feeds,
    // false starts of it and frames of two footers in one group stream still cut right.
    void footerFoundAcrossFeeds()
    {
        HexFrameParser p{format(R"j({"footer":"55AA55"})j")};
        // The payload has three false starts of the footer: 55AA00, 55AA01 and 5501. A search that
        // resumes on each feed must keep the last two bytes in view, or it misses a footer that is
        // split.
        const QByteArray frame = hex("AA55 55AA00 55AA01 5501 55AA55");
        const QByteArray stream = hex("AA55 01 55AA55") + frame + hex("0055") + frame;
        QList<QByteArray> got;
        for (char c : stream)
            got += p.feed(QByteArray(1, c));
        QCOMPARE(joined(got), joined({hex("AA550155AA55"), frame, frame}));
        QCOMPARE(p.pending().buffered, 0);
    }

    // The frame has 2 + 65532 + 2 = 65536 bytes, which the default maximum still admits. Searching
    // from the start on each feed would look at about two thousand million bytes.
    void longFooterFrameByteByByteIsLinear()
    {
        HexFrameParser p{HexFrameFormat()};
        const QByteArray frame = hex("AA55") + QByteArray(65532, '\x11') + hex("55AA");
        QElapsedTimer timer;
        timer.start();
        QList<QByteArray> got;
        for (char c : frame)
            got += p.feed(QByteArray(1, c));
        QCOMPARE(got, QList<QByteArray>{frame});
        // Searching the whole buffer again on every byte takes seconds here.
        QVERIFY2(timer.elapsed() < 1500, qPrintable(QString::number(timer.elapsed())));
    }

    void rangeChecksumsMatchDirectSums_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("sum") << int(HexFrameFormat::Sum);
        QTest::newRow("xor") << int(HexFrameFormat::Xor);
        QTest::newRow("CRC8") << int(HexFrameFormat::Crc8);
        QTest::newRow("CRC16-Modbus") << int(HexFrameFormat::Crc16Modbus);
        QTest::newRow("CRC16-CCITT") << int(HexFrameFormat::Crc16Ccitt);
        QTest::newRow("none") << int(HexFrameFormat::NoChecksum);
    }
    void rangeChecksumsMatchDirectSums()
    {
        QFETCH(int, kind);
        // A fixed seed gives the same buffer and ranges on each run, unlike the tests that use
        // m_rng.
        QRandomGenerator rng(7);
        QByteArray buffer(20000, Qt::Uninitialized);
        for (char &c : buffer)
            c = char(rng.bounded(256));
        RangeChecksums sums(buffer, kind);
        // Rising starts as a scan makes them, long and short, then starts before the first
        // long range, and ranges up to the buffer's end.
        qint64 from = 0;
        for (int i = 0; i < 3000; ++i) {
            // The first 2000 starts rise by 0 to 7; the last 1000 jump anywhere, also back before
            // ranges already summed, which a cache built for rising starts must handle.
            from = i < 2000 ? std::min<qint64>(from + rng.bounded(8), buffer.size() - 1)
                            : rng.bounded(int(buffer.size()));
            // Half the lengths are below 300, the others reach up to the end of the buffer, hence
            // the + 1. A length of 0 can occur and must agree as well.
            const qint64 length = rng.bounded(2) ? rng.bounded(300) : rng.bounded(int(buffer.size() - from) + 1);
            const qint64 n = std::min<qint64>(length, buffer.size() - from);
            QCOMPARE(sums.checksum(from, n), computeChecksum(kind, QByteArrayView(buffer).sliced(from, n)));
        }
    }

    // Every byte of a run of headers starts a candidate that runs to one far footer, or, in
    // a format that only silence ends, to the end of the buffer at the flush. Summing each
    // candidate again took seconds for 65,000 bytes.
    void candidatesToOneFarEndCostLinearTime_data()
    {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QByteArray>("stream");
        // k bytes AA sum to an even value and XOR to 00 or AA: with 55 covered and 54
        // carried no candidate of a sum or XOR format holds.
        const QByteArray headers(65000, '\xAA');
        for (const char *checksum : {"和校验", "异或", "CRC8", "CRC16-Modbus", "CRC16-CCITT"}) {
            QTest::addRow("footer, %s", checksum)
                << QByteArray(R"({"header":"AA","footer":"0D0A","checksum":")") + checksum + "\"}"
                << headers + hex("55540D0A");
            QTest::addRow("idle only, %s", checksum)
                << QByteArray(R"({"header":"AA","footer":"","idleTimeout":20,"checksum":")") + checksum + "\"}"
                << headers + hex("5554");
        }
    }
    void candidatesToOneFarEndCostLinearTime()
    {
        QFETCH(QByteArray, config);
        QFETCH(QByteArray, stream);
        HexFrameParser p{format(config)};
        QElapsedTimer timer;
        timer.start();
        QList<QByteArray> frames = p.feed(stream);
        // The idle-only formats end here; their candidates are summed at the flush, so it has to
        // be inside the timed part.
        frames += p.flush();
        QVERIFY2(timer.elapsed() < 1500, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(p.pending().buffered, 0);
        // The CRC rows may contain a candidate that holds by chance, so the test does not ask for
        // an empty list but checks what was returned.
        for (const QByteArray &frame : std::as_const(frames))
            QCOMPARE(p.checkCompleteFrame(frame), HexFrameCheck::Ok);
    }

    // Random valid formats; random payloads framed by the encoder and fed back in
    // random chunks come out as the same frames with no notice.
    void roundTripsEncodedFrames()
    {
        for (int round = 0; round < 300; ++round) {
            const RandomFormat r = randomFormat();
            HexFrameParser p{r.format};
            QList<QByteArray> sent;
            QList<QByteArray> got;
            const int frames = 1 + int(m_rng.bounded(6));
            for (int i = 0; i < frames; ++i) {
                const QByteArray frame = randomFrame(r);
                QVERIFY2(frame.size() <= r.format.maxFrameLength, "generator made an overlong frame");
                sent.append(frame);
                for (qsizetype at = 0; at < frame.size();) {
                    const qsizetype n = std::min<qsizetype>(1 + m_rng.bounded(40), frame.size() - at);
                    got += p.feed(frame.mid(at, n));
                    at += n;
                }
                // Without a flush after each frame, an idle-only format would run the next one
                // into it.
                if (r.idleOnly) {
                    QVERIFY(p.endsOnIdle());
                    got += p.flush();
                }
            }
            const QByteArray cfg = QJsonDocument(r.config).toJson(QJsonDocument::Compact);
            QVERIFY2(got == sent, QByteArray(cfg + "\nsent " + joined(sent) + "\ngot  " + joined(got)).constData());
            // Since the stream holds nothing but good frames, any notice means that the parser
            // rejected a candidate it should have cut or misread a boundary.
            const std::optional<FrameNotice> n = p.takeNotice();
            QVERIFY2(!n, QByteArray(cfg + " notice " + QByteArray::number(n ? n->reason : -1)).constData());
            QCOMPARE(p.pending().buffered, 0);
            // The one-frame check and the stream cutter must agree on what a good frame is.
            for (const QByteArray &f : sent)
                QCOMPARE(p.checkCompleteFrame(f), HexFrameCheck::Ok);
        }
    }

    // Noise never makes the buffer grow much past the longest frame.
    void bufferStaysBoundedUnderNoise_data()
    {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QByteArray>("alphabet"); // empty: every byte value
        QTest::newRow("footer") << QByteArray("{}") << QByteArray();
        QTest::newRow("footer, header-rich noise") << QByteArray(R"j({"maxFrameLength":2048})j") << hex("AA5501");
        QTest::newRow("length field") << QByteArray(R"j({"lengthOffset":2,"lengthSize":2,"checksum":"CRC16-CCITT"})j") << QByteArray();
        QTest::newRow("fixed") << QByteArray(R"j({"fixedLength":4096,"footer":""})j") << QByteArray();
        QTest::newRow("idle only") << QByteArray(R"j({"footer":"","idleTimeout":20,"maxFrameLength":8192})j") << QByteArray();
        QTest::newRow("idle only, header-rich noise")
            << QByteArray(R"j({"header":"AA","footer":"","idleTimeout":20,"maxFrameLength":1000,"checksum":"和校验"})j") << hex("AA00");
        QTest::newRow("no header") << QByteArray(R"j({"header":"","footer":"0D0A","maxFrameLength":1024})j") << QByteArray();
    }
    void bufferStaysBoundedUnderNoise()
    {
        QFETCH(QByteArray, config);
        QFETCH(QByteArray, alphabet);
        HexFrameParser p{format(config)};
        const qint64 maxLength = p.format().maxFrameLength;
        QElapsedTimer timer;
        timer.start();
        qint64 fed = 0;
        qint64 largest = 0;
        while (fed < 1024 * 1024) {
            const int n = 1 + int(m_rng.bounded(4096));
            QByteArray chunk = randomBytes(n);
            if (!alphabet.isEmpty()) {
                // Maps each random byte to the alphabet by remainder: with AA 55 01, the byte 07
                // gives 7 % 3 = 1 and so 55. A small alphabet makes headers frequent.
                for (char &c : chunk)
                    c = alphabet.at(quint8(c) % alphabet.size());
            }
            // No flush is called, so the limit has to come from feed itself, for idle-only formats
            // too. Taking the notice each time lets later rejections report anew.
            p.feed(chunk);
            p.takeNotice();
            fed += n;
            largest = std::max(largest, p.pending().buffered);
            // The limit is the longest frame plus the chunk just added, since a whole chunk is fed
            // at once.
            QVERIFY2(p.pending().buffered <= maxLength + n,
                     qPrintable(QStringLiteral("%1 buffered after %2").arg(p.pending().buffered).arg(fed)));
        }
        qInfo("largest buffer %lld bytes, %lld ms", largest, timer.elapsed());
    }
};

QTEST_GUILESS_MAIN(TestHexFrameParser)
#include "tst_hexframeparser.moc"
