// Raw DEFLATE decoding: every stream zlib makes decodes to its input, and the strict
// rules on sizes and code descriptions hold for hand-made bit streams. zlib streams with
// an output limit: python's zlib is the oracle for whole and cut output.
#include "comm/modbus/deflatedecoder.h"
#include "comm/modbus/pythonoracle.h" // tests/comm/modbus
#include "common/testpaths.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <vector>

using namespace vtl;

namespace {

// Writes DEFLATE bit streams: header fields least significant bit first, Huffman codes
// most significant bit first.
class BitWriter
{
public:
    // Takes the low n bits of value and drops the rest. With n = 0 it writes nothing, which
    // FixedWriter::match relies on when no extra bits are given. n must not exceed 32. Example:
    // put(2, 2) writes 0 then 1, the block type of a dynamic block.
    void put(uint32_t value, int n)
    {
        for (int i = 0; i < n; ++i)
            putBit((value >> i) & 1u);
    }
    // The order is the reverse of put, so a Huffman code must never go through put. Example: 'a'
    // in the fixed code is 0x91 in 8 bits and goes out as 1, 0, 0, 1, 0, 0, 0, 1. Length 0 writes
    // nothing.
    void putCode(uint32_t code, int length)
    {
        for (int i = length - 1; i >= 0; --i)
            putBit((code >> i) & 1u);
    }
    // Pads with zero bits and does nothing when the position is already on a byte boundary.
    void alignToByte()
    {
        while (m_bits % 8)
            putBit(0);
    }
    // The eight bits go in at the current position, so they form one whole byte of the output only
    // when the writer is aligned.
    void putByte(uint8_t b) { put(b, 8); }
    // Returns a copy and leaves the writer as it is, so a test can take the same stream several
    // times. Unused high bits of the last byte are zero.
    QByteArray bytes() const { return QByteArray(reinterpret_cast<const char *>(m_out.data()), qsizetype(m_out.size())); }

private:
    // Bytes fill from the lowest bit up. A new zero byte is added just before its first bit, so
    // only one bits need to be stored. Example: a final fixed block header, put(1, 1) then put(1,
    // 2), leaves 0x03 in the first byte.
    void putBit(uint32_t bit)
    {
        if (m_bits % 8 == 0)
            m_out.push_back(0);
        if (bit)
            m_out.back() |= uint8_t(1u << (m_bits % 8));
        ++m_bits;
    }
    std::vector<uint8_t> m_out;
    // Bits written so far. m_out holds this number divided by 8, rounded up.
    int m_bits = 0;
};

// Canonical codes for a list of lengths, as the format assigns them.
std::vector<uint32_t> canonicalCodes(const std::vector<int> &lengths)
{
    // Lengths must lie in 0 to 15, as they index this array. Length 0 means the symbol has no code
    // and is not counted.
    int counts[16] = {};
    for (int l : lengths)
        if (l)
            ++counts[l];
    uint32_t next[16] = {};
    uint32_t code = 0;
    for (int len = 1; len < 16; ++len) {
        // The first code of each length follows the last code of the length before, with one more
        // bit. For one code of length 1 and two of length 2, the first codes are 0 and (0 + 1) <<
        // 1 = 2, giving 0, 10 and 11.
        code = (code + uint32_t(len > 1 ? counts[len - 1] : 0)) << 1;
        next[len] = code;
    }
    // Symbols of length 0 keep code 0. Nothing here checks that the lengths form a proper code, so
    // tests can describe over-subscribed and incomplete codes too.
    std::vector<uint32_t> codes(lengths.size());
    for (size_t s = 0; s < lengths.size(); ++s)
        if (lengths[s])
            codes[s] = next[lengths[s]]++;
    return codes;
}

// Writes the symbols of fixed Huffman blocks. The caller puts the block header (final bit, then
// type 1 in two bits) into w first, and writes symbol 256 to end the block.
struct FixedWriter
{
    BitWriter w;
    // Four ranges of the fixed code: 'a' (97) becomes 0x91 in 8 bits, 256 becomes seven zero bits,
    // 285 becomes 0xC5 in 8 bits. Symbols 286 and 287 also have codes, though no block may use
    // them; a test needs to write one.
    void literalOrLength(int symbol)
    {
        if (symbol < 144)
            w.putCode(0x30 + symbol, 8);
        else if (symbol < 256)
            w.putCode(0x190 + symbol - 144, 9);
        else if (symbol < 280)
            w.putCode(symbol - 256, 7);
        else
            w.putCode(0xC0 + symbol - 280, 8);
    }
    // Fixed distance codes are the symbol itself in 5 bits, so the invalid symbols 30 and 31 can
    // be written as well.
    void distance(int symbol) { w.putCode(symbol, 5); }
    // Length 3 to 10 are symbols 257 to 264 without extra bits.
    void match(int length, int distanceSymbol, int extra = 0, int extraBits = 0)
    {
        // Valid for lengths 3 to 10 only: 3 gives 257 and 10 gives 264. Longer matches need
        // literalOrLength and distance called directly.
        literalOrLength(257 + length - 3);
        distance(distanceSymbol);
        // These are the extra bits of the distance, which follow its code.
        w.put(extra, extraBits);
    }
};

// A dynamic block header: the code length code gives length 4 to sixteen symbols
// (0..15, or 0..14 and 16), which makes a complete code.
struct DynamicWriter
{
    // Open to the caller, so that bytes such as a zlib header can go in before header() is called.
    BitWriter w;
    std::vector<int> litLen;
    std::vector<int> dist;
    std::vector<uint32_t> litCodes;
    std::vector<uint32_t> distCodes;

    // Must run before symbol() and distance(), which use the lengths and codes it stores. With
    // lengthSymbols empty, each length is written as its own symbol; otherwise the given symbols
    // are written in place of both lists, whether or not they match them.
    void header(bool final, const std::vector<int> &litLengths, const std::vector<int> &distLengths,
                const std::vector<int> &lengthSymbols = {})
    {
        litLen = litLengths;
        dist = distLengths;
        w.put(final ? 1 : 0, 1);
        w.put(2, 2);
        // The field holds the count minus 257, so litLengths needs at least 257 entries, enough to
        // reach the end-of-block symbol 256.
        w.put(uint32_t(litLen.size() - 257), 5);
        w.put(uint32_t(dist.size() - 1), 5);
        // All 19 code length code lengths are sent, so none has to be trimmed from the end.
        w.put(19 - 4, 4);
        const bool with16 = !lengthSymbols.empty();
        // Sixteen codes of 4 bits use up the code space exactly: 16 times 1/16 is 1. Giving up
        // symbol 15 for 16 keeps that sum, but then a length of 15 can't be written.
        std::vector<int> clLengths(19, 0);
        for (int s = 0; s < 16; ++s)
            clLengths[s] = 4;
        if (with16) {
            clLengths[15] = 0;
            clLengths[16] = 4;
        }
        // The format sends these lengths in this fixed order, not by symbol number. Symbols 17 and
        // 18 keep length 0 and are never used here.
        static const int order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
        for (int i = 0; i < 19; ++i)
            w.put(uint32_t(clLengths[order[i]]), 3);
        const std::vector<uint32_t> clCodes = canonicalCodes(clLengths);
        if (with16) {
            // The low byte is the symbol; for 16, the bits above it are the 2-bit repeat field.
            // Example: 16 | (2 << 8) means repeat the previous length 5 times.
            for (int s : lengthSymbols) {
                w.putCode(clCodes[s & 0xFF], 4);
                if ((s & 0xFF) == 16)
                    w.put(uint32_t(s >> 8), 2);
            }
        } else {
            // Literal/length lengths and distance lengths form one run with nothing between them;
            // the decoder splits it by the counts sent above.
            for (int l : litLen)
                w.putCode(clCodes[l], 4);
            for (int l : dist)
                w.putCode(clCodes[l], 4);
        }
        litCodes = canonicalCodes(litLen);
        distCodes = canonicalCodes(dist);
    }
    // A symbol whose length is 0 writes no bits at all, so tests must use symbols that header()
    // gave a length.
    void symbol(int s) { w.putCode(litCodes[s], litLen[s]); }
    void distance(int s) { w.putCode(distCodes[s], dist[s]); }
};

// Each pair is a symbol and its code length, and the symbol must be below size. Symbols not named
// get length 0, that is, no code.
std::vector<int> lengthsWith(int size, std::initializer_list<std::pair<int, int>> set)
{
    std::vector<int> lengths(size, 0);
    for (const auto &p : set)
        lengths[p.first] = p.second;
    return lengths;
}

// A final stored block: header byte 01, LEN 0000, then NLEN ffff, its complement.
QByteArray storedEmpty() { return QByteArray::fromHex("010000ffff"); }

} // namespace

// Raw streams go through inflateRaw, which must produce exactly the expected size or nothing. zlib
// streams go through inflateZlib, whose size is a limit: longer output is cut there and marked as
// cut. The python cases need python3 to run.
class TestDeflateDecoder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decodesEveryZlibStream();
    void refusesWrongExpectedSize();
    void handMadeStreams_data();
    void handMadeStreams();
    void storedBlockSkipsRestOfByte();
    void longMatchRepeatsLastByte();
    void zlibStreams_data();
    void zlibStreams();
    void zlibStreamCutAtEveryByte();
    void zlibLimitAtEverySize();
    void zlibBombStopsAtTheLimit();

private:
    // The zlib cases python makes, once for the functions that read them.
    bool makeZlibCases(QString *failure);
    QTemporaryDir m_zlibCases;
    // Stays false after a failure, so the next function that needs the cases tries again and
    // reports the reason itself.
    bool m_zlibCasesMade = false;
};

bool TestDeflateDecoder::makeZlibCases(QString *failure)
{
    if (!m_zlibCasesMade) {
        m_zlibCasesMade = m_zlibCases.isValid()
            && testing::runPython({vtltest::sourcePath("tests/comm/modbus/data/make_zlib_cases.py"),
                                   m_zlibCases.path()},
                                  failure);
    }
    return m_zlibCasesMade;
}

void TestDeflateDecoder::decodesEveryZlibStream()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString failure;
    QVERIFY2(testing::runPython({vtltest::sourcePath("tests/comm/modbus/data/make_deflate_cases.py"), dir.path()},
                                &failure),
             qPrintable(failure));
    QFile manifest(dir.filePath(QStringLiteral("manifest.txt")));
    QVERIFY(manifest.open(QIODevice::ReadOnly));
    int cases = 0;
    while (!manifest.atEnd()) {
        // A manifest line names the stream file and the file with its input, parted by one space.
        // Other lines are skipped.
        const QList<QByteArray> names = manifest.readLine().trimmed().split(' ');
        if (names.size() != 2)
            continue;
        QFile streamFile(dir.filePath(QString::fromLatin1(names[0])));
        QFile inputFile(dir.filePath(QString::fromLatin1(names[1])));
        QVERIFY(streamFile.open(QIODevice::ReadOnly) && inputFile.open(QIODevice::ReadOnly));
        const QByteArray stream = streamFile.readAll();
        const QByteArray input = inputFile.readAll();
        const std::optional<QByteArray> out = inflateRaw(stream, input.size());
        QVERIFY2(out.has_value(), names[0].constData());
        QVERIFY2(*out == input, names[0].constData());
        ++cases;
    }
    // Without this count, an empty or badly split manifest would pass with nothing decoded.
    QVERIFY(cases >= 100);
}

void TestDeflateDecoder::refusesWrongExpectedSize()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString failure;
    QVERIFY2(testing::runPython({QStringLiteral("-c"),
                                 QStringLiteral("import sys,zlib\n"
                                                "c=zlib.compressobj(6,zlib.DEFLATED,-15)\n"
                                                "d=b''.join(b'line %d of the log\\n' % i for i in range(3000))\n"
                                                "open(sys.argv[1],'wb').write(c.compress(d)+c.flush())\n"),
                                 dir.filePath(QStringLiteral("s"))},
                                &failure),
             qPrintable(failure));
    QFile f(dir.filePath(QStringLiteral("s")));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray stream = f.readAll();
    QByteArray expected;
    // Must build the same bytes as the python text above, where -15 asks zlib for a raw stream
    // without header or checksum.
    for (int i = 0; i < 3000; ++i)
        expected += "line " + QByteArray::number(i) + " of the log\n";
    // A refusal turns into an empty array here, which differs from expected and so fails.
    QCOMPARE(inflateRaw(stream, expected.size()).value_or(QByteArray()), expected);
    QVERIFY(!inflateRaw(stream, expected.size() - 1));
    QVERIFY(!inflateRaw(stream, expected.size() + 1));
    QVERIFY(!inflateRaw(stream, 0));
    QVERIFY(!inflateRaw(stream, -1));
    // The stream must also end exactly where the input does: one byte more or less is refused even
    // with the right size.
    QVERIFY(!inflateRaw(QByteArray(stream + QByteArray(1, 0)), expected.size()));
    QVERIFY(!inflateRaw(stream.left(stream.size() - 1), expected.size()));
}

void TestDeflateDecoder::handMadeStreams_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<qint64>("expectedSize");
    QTest::addColumn<bool>("decodes");
    QTest::addColumn<QByteArray>("output");

    QTest::newRow("stored empty") << storedEmpty() << qint64(0) << true << QByteArray();
    QTest::newRow("stored empty, extra byte") << storedEmpty() + QByteArray(1, '\0') << qint64(0) << false << QByteArray();
    QTest::newRow("stored empty, one byte short") << storedEmpty().left(4) << qint64(0) << false << QByteArray();
    QTest::newRow("empty input") << QByteArray() << qint64(0) << false << QByteArray();
    QTest::newRow("stored header without LEN") << QByteArray(1, '\x01') << qint64(0) << false << QByteArray();
    // LEN is 1, so NLEN would have to be fffe, not ffff.
    QTest::newRow("stored LEN NLEN disagree") << QByteArray::fromHex("010100ffff41") << qint64(1) << false << QByteArray();
    QTest::newRow("stored longer than expected") << QByteArray::fromHex("010200fdff4142") << qint64(1) << false << QByteArray();
    QTest::newRow("stored data missing") << QByteArray::fromHex("010200fdff41") << qint64(2) << false << QByteArray();
    // Header byte 00 has the final bit clear, so another block must follow the 'A'. The output
    // size is already right; the missing block alone makes it fail.
    QTest::newRow("stored not final, no next block") << QByteArray::fromHex("000100feff41") << qint64(1) << false << QByteArray();
    QTest::newRow("stored two blocks") << QByteArray::fromHex("000100feff41010100feff42") << qint64(2) << true << QByteArray("AB");
    // 07 is the final bit followed by block type 3, which the format reserves.
    QTest::newRow("reserved block type") << QByteArray::fromHex("07") << qint64(0) << false << QByteArray();

    {
        FixedWriter f;
        f.w.put(1, 1);
        f.w.put(1, 2);
        f.literalOrLength('a');
        f.literalOrLength('b');
        f.literalOrLength(256);
        // One stream with three expected sizes: only the true size, 2, decodes.
        QTest::newRow("fixed, exact size") << f.w.bytes() << qint64(2) << true << QByteArray("ab");
        QTest::newRow("fixed, one literal too many") << f.w.bytes() << qint64(1) << false << QByteArray();
        QTest::newRow("fixed, too few") << f.w.bytes() << qint64(3) << false << QByteArray();
    }
    {
        FixedWriter f;
        f.w.put(1, 1);
        f.w.put(1, 2);
        f.literalOrLength('a');
        f.literalOrLength('b');
        f.literalOrLength('c');
        f.match(3, 2); // distance 3: back to the very first byte
        f.literalOrLength(256);
        QTest::newRow("fixed, distance equals output") << f.w.bytes() << qint64(6) << true << QByteArray("abcabc");
    }
    {
        FixedWriter f;
        f.w.put(1, 1);
        f.w.put(1, 2);
        f.literalOrLength('a');
        f.literalOrLength('b');
        f.literalOrLength('c');
        f.match(3, 3); // distance 4: one byte before the output
        f.literalOrLength(256);
        QTest::newRow("fixed, distance beyond output") << f.w.bytes() << qint64(6) << false << QByteArray();
    }
    {
        FixedWriter f;
        f.w.put(1, 1);
        f.w.put(1, 2);
        f.literalOrLength('a');
        f.match(4, 0); // overlapping copy
        f.literalOrLength(256);
        QTest::newRow("fixed, overlapping match") << f.w.bytes() << qint64(5) << true << QByteArray("aaaaa");
        QTest::newRow("fixed, match past expected size") << f.w.bytes() << qint64(4) << false << QByteArray();
    }
    {
        FixedWriter f;
        f.w.put(1, 1);
        f.w.put(1, 2);
        f.literalOrLength('a');
        f.literalOrLength(257);
        // The symbol has a 5-bit code but no distance. The expected size is 4, one literal and a
        // match of 3, so the size gives no reason to refuse.
        f.distance(30);
        f.literalOrLength(256);
        QTest::newRow("fixed, distance symbol 30") << f.w.bytes() << qint64(4) << false << QByteArray();
    }
    {
        FixedWriter f;
        f.w.put(1, 1);
        f.w.put(1, 2);
        f.literalOrLength(286);
        f.literalOrLength(256);
        QTest::newRow("fixed, length symbol 286") << f.w.bytes() << qint64(0) << false << QByteArray();
    }
    {
        FixedWriter f;
        f.w.put(1, 1);
        f.w.put(1, 2);
        // Header and literal take 11 bits, leaving 5 zero bits of padding. That is too few to read
        // as the end-of-block code, which is seven zeros.
        f.literalOrLength('a');
        QTest::newRow("fixed, no end of block") << f.w.bytes() << qint64(1) << false << QByteArray();
    }
    {
        // Two fixed blocks: a non-final one, then a final one on the same byte.
        FixedWriter f;
        f.w.put(0, 1);
        f.w.put(1, 2);
        f.literalOrLength('x');
        f.literalOrLength(256);
        f.w.put(1, 1);
        f.w.put(1, 2);
        // Distance 1 reaches the 'x' of the first block, so earlier output must stay reachable
        // when a new block starts.
        f.match(3, 0);
        f.literalOrLength(256);
        QTest::newRow("fixed, match across blocks") << f.w.bytes() << qint64(4) << true << QByteArray("xxxx");
    }

    // A complete code: 1/2 + 1/4 + 1/4 = 1. 'a' gets 0, 256 gets 10 and 257 gets 11. The dynamic
    // rows below share it while they vary the distance code.
    const auto litLen = lengthsWith(258, {{'a', 1}, {256, 2}, {257, 2}});
    {
        DynamicWriter d;
        // A lone distance code leaves half the code space unused, yet the format allows it when
        // its length is 1.
        d.header(true, litLen, {1});
        d.symbol('a');
        d.symbol(257);
        d.distance(0);
        d.symbol(256);
        QTest::newRow("dynamic, one distance code of length 1") << d.w.bytes() << qint64(4) << true << QByteArray("aaaa");
    }
    {
        DynamicWriter d;
        // The same lone code with length 2 is refused, even though the block holds no match that
        // would use it.
        d.header(true, litLen, {2});
        d.symbol('a');
        d.symbol(256);
        QTest::newRow("dynamic, one distance code of length 2") << d.w.bytes() << qint64(1) << false << QByteArray();
    }
    {
        DynamicWriter d;
        // One distance length of 0 says that the block has no distances, which is fine while it
        // holds literals only.
        d.header(true, litLen, {0});
        d.symbol('a');
        d.symbol(256);
        QTest::newRow("dynamic, no distance code, literals only") << d.w.bytes() << qint64(1) << true << QByteArray("a");
    }
    {
        DynamicWriter d;
        d.header(true, litLen, {0});
        d.symbol('a');
        d.symbol(257);
        // Stands where the distance code would be, so the decoder has a bit to read and must
        // refuse for want of a code.
        d.w.put(0, 1);
        d.symbol(256);
        QTest::newRow("dynamic, no distance code, match") << d.w.bytes() << qint64(4) << false << QByteArray();
    }
    {
        DynamicWriter d;
        d.header(true, litLen, {0, 0});
        d.symbol('a');
        d.symbol(256);
        QTest::newRow("dynamic, two distance lengths of 0") << d.w.bytes() << qint64(1) << false << QByteArray();
    }
    {
        DynamicWriter d;
        // Three codes of length 1 need 3/2 of the code space.
        d.header(true, lengthsWith(258, {{'a', 1}, {256, 1}, {257, 1}}), {1});
        QTest::newRow("dynamic, over-subscribed code") << d.w.bytes() << qint64(0) << false << QByteArray();
    }
    {
        DynamicWriter d;
        // 1/2 + 1/4 leaves a quarter of the code space unused.
        d.header(true, lengthsWith(258, {{'a', 1}, {256, 2}}), {1});
        QTest::newRow("dynamic, incomplete literal code") << d.w.bytes() << qint64(0) << false << QByteArray();
    }
    {
        DynamicWriter d;
        // A single literal/length code of length 1 is accepted, as for distances.
        d.header(true, lengthsWith(258, {{256, 1}}), {1});
        d.symbol(256);
        QTest::newRow("dynamic, end of block only") << d.w.bytes() << qint64(0) << true << QByteArray();
    }
    {
        DynamicWriter d;
        // The two codes are complete, so the lack of a length for 256 is what must be refused.
        d.header(true, lengthsWith(258, {{'a', 1}, {257, 1}}), {1});
        QTest::newRow("dynamic, no end-of-block code") << d.w.bytes() << qint64(0) << false << QByteArray();
    }
    {
        // Symbol 16 with 2 extra bits 0: repeat the previous length 3 times; there is none.
        DynamicWriter d;
        d.header(true, std::vector<int>(257, 0), {0}, {16 | (0 << 8)});
        QTest::newRow("dynamic, repeat as first length") << d.w.bytes() << qint64(0) << false << QByteArray();
    }
    {
        // Too many literal/length codes: HLIT 30 means 287.
        BitWriter w;
        w.put(1, 1);
        w.put(2, 2);
        w.put(30, 5);
        w.put(0, 5);
        w.put(15, 4);
        for (int i = 0; i < 19; ++i)
            w.put(4, 3);
        QTest::newRow("dynamic, 287 literal/length codes") << w.bytes() << qint64(0) << false << QByteArray();
    }
    {
        // Code length code with a single symbol of length 1 must be complete.
        BitWriter w;
        w.put(1, 1);
        w.put(2, 2);
        w.put(0, 5);
        w.put(0, 5);
        // A count field of 0 means that four lengths follow, for symbols 16, 17, 18 and 0 in that
        // order.
        w.put(0, 4);
        w.put(0, 3);
        w.put(0, 3);
        w.put(0, 3);
        w.put(1, 3); // symbol 0 gets length 1
        QTest::newRow("dynamic, incomplete code length code") << w.bytes() << qint64(0) << false << QByteArray();
    }
}

void TestDeflateDecoder::handMadeStreams()
{
    QFETCH(QByteArray, stream);
    QFETCH(qint64, expectedSize);
    QFETCH(bool, decodes);
    QFETCH(QByteArray, output);
    const std::optional<QByteArray> out = inflateRaw(stream, expectedSize);
    // QCOMPARE leaves the function on a mismatch, so out is known to hold a value when it is read
    // below.
    QCOMPARE(out.has_value(), decodes);
    if (decodes)
        QCOMPARE(*out, output);
}

void TestDeflateDecoder::storedBlockSkipsRestOfByte()
{
    // A fixed block ends mid-byte; the stored block header starts there and its LEN
    // starts on the next byte boundary.
    FixedWriter f;
    f.w.put(0, 1);
    f.w.put(1, 2);
    f.literalOrLength('z');
    f.literalOrLength(256);
    f.w.put(1, 1);
    f.w.put(0, 2);
    // Two headers and the codes of 'z' and 256 take 3 + 8 + 7 + 3 = 21 bits. Only three bits of
    // the value are written, which fill the byte, so alignToByte adds nothing here.
    f.w.put(0x7F, 3); // junk in the skipped bits must not matter
    f.w.alignToByte();
    f.w.put(3, 16);
    // NLEN is the complement of LEN: 3 becomes 0xFFFC. Both go out low byte first, as put writes
    // the low bits first.
    f.w.put(0xFFFC, 16);
    for (char c : QByteArray("abc"))
        f.w.putByte(uint8_t(c));
    const std::optional<QByteArray> out = inflateRaw(f.w.bytes(), 4);
    QVERIFY(out.has_value());
    QCOMPARE(*out, QByteArray("zabc"));
}

void TestDeflateDecoder::longMatchRepeatsLastByte()
{
    FixedWriter f;
    f.w.put(1, 1);
    f.w.put(1, 2);
    f.literalOrLength('q');
    f.literalOrLength('r');
    f.literalOrLength(285); // length 258, no extra bits
    f.distance(0);          // distance 1
    f.literalOrLength(256);
    const std::optional<QByteArray> out = inflateRaw(f.w.bytes(), 260);
    QVERIFY(out.has_value());
    // The match copies 258 times the 'r' just written, so the output is 1 + 1 + 258 = 260 bytes.
    QCOMPARE(*out, QByteArray("q") + QByteArray(259, 'r'));
}

void TestDeflateDecoder::zlibStreams_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<QString>("outcome"); // "whole", "cut" or "none"
    QTest::addColumn<QByteArray>("output");

    QString failure;
    QVERIFY2(makeZlibCases(&failure), qPrintable(failure));
    auto read = [this](const QByteArray &name) {
        QFile f(m_zlibCases.filePath(QString::fromUtf8(name)));
        // A file that can't be read gives this text instead of an empty array, which could pass
        // for a stream with no output.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("missing file");
    };
    QFile manifest(m_zlibCases.filePath(QStringLiteral("manifest.txt")));
    QVERIFY(manifest.open(QIODevice::ReadOnly));
    while (!manifest.atEnd()) {
        // Five fields parted by tabs: row name, stream file, limit, outcome, and output file or
        // "-" for none.
        const QList<QByteArray> fields = manifest.readLine().trimmed().split('\t');
        if (fields.size() != 5)
            continue;
        QTest::newRow(fields[0].constData()) << read(fields[1]) << fields[2].toLongLong()
                                             << QString::fromLatin1(fields[3])
                                             << (fields[4] == "-" ? QByteArray() : read(fields[4]));
    }
}

void TestDeflateDecoder::zlibStreams()
{
    QFETCH(QByteArray, stream);
    QFETCH(qint64, limit);
    QFETCH(QString, outcome);
    QFETCH(QByteArray, output);
    const std::optional<ZlibInflated> out = inflateZlib(stream, limit);
    // A cut stream still returns a value; only "none" stands for a refusal.
    QCOMPARE(out.has_value(), outcome != QLatin1String("none"));
    if (!out)
        return;
    QCOMPARE(out->cut, outcome == QLatin1String("cut"));
    // Comparing the sizes first reports both numbers when they differ, before the contents are
    // compared.
    QCOMPARE(out->data.size(), output.size());
    QVERIFY(out->data == output);
}

void TestDeflateDecoder::zlibStreamCutAtEveryByte()
{
    // Fixed, dynamic and stored blocks, and where the last of them ends.
    QString failure;
    QVERIFY2(makeZlibCases(&failure), qPrintable(failure));
    QFile streamFile(m_zlibCases.filePath(QStringLiteral("cuts.zlib")));
    QFile dataFile(m_zlibCases.filePath(QStringLiteral("cuts.bin")));
    QFile endFile(m_zlibCases.filePath(QStringLiteral("cuts.end")));
    QVERIFY(streamFile.open(QIODevice::ReadOnly) && dataFile.open(QIODevice::ReadOnly)
            && endFile.open(QIODevice::ReadOnly));
    const QByteArray stream = streamFile.readAll();
    const QByteArray data = dataFile.readAll();
    const qsizetype lastBlockEnd = endFile.readAll().trimmed().toLongLong();
    // The four bytes after the last block are the checksum. If this didn't hold, the loop below
    // would test the wrong boundary.
    QCOMPARE(lastBlockEnd, stream.size() - 4);

    // Runs from the empty stream to the whole one. Five prefixes must decode: the one ending at
    // the last block, and those with 1 to 4 checksum bytes. The limit of 1 MiB must not be below
    // the size of the data, as no result may be cut.
    for (qsizetype n = 0; n <= stream.size(); ++n) {
        const std::optional<ZlibInflated> out = inflateZlib(stream.left(n), 1 << 20);
        // Up to the last block the data is incomplete; the checksum after it is checked
        // only when all four of its bytes are there.
        QVERIFY2(out.has_value() == (n >= lastBlockEnd), qPrintable(QString::number(n)));
        if (out) {
            QVERIFY(!out->cut);
            QVERIFY2(out->data == data, qPrintable(QString::number(n)));
        }
    }
}

void TestDeflateDecoder::zlibLimitAtEverySize()
{
    // "a", matches of 258, then literals up to the size; no checksum. The output grows
    // past every size a buffer may have on the way, and ends on each one.
    for (int size = 1; size <= 10000; ++size) {
        FixedWriter f;
        // 0x78 0x01 is a zlib header: deflate with a 32 KiB window and no preset dictionary. Read
        // as one number, 30721, it is a multiple of 31, as the format demands.
        f.w.putByte(0x78);
        f.w.putByte(0x01);
        f.w.put(1, 1);
        f.w.put(1, 2);
        f.literalOrLength('a');
        // Example for size 1000: 999 / 258 = 3 matches give 774 bytes and the remaining 225 are
        // literals, so 1 + 774 + 225 = 1000.
        for (int i = 0; i < (size - 1) / 258; ++i) {
            f.literalOrLength(285);
            f.distance(0);
        }
        for (int i = 0; i < (size - 1) % 258; ++i)
            f.literalOrLength('a');
        f.literalOrLength(256);
        const QByteArray stream = f.w.bytes();

        const std::optional<ZlibInflated> whole = inflateZlib(stream, size);
        QVERIFY2(whole && !whole->cut && whole->data == QByteArray(size, 'a'), qPrintable(QString::number(size)));
        // One byte below the full size must cut and keep all bytes before the limit. For size 1
        // the limit is 0: the result is empty but still present and marked as cut.
        const std::optional<ZlibInflated> cut = inflateZlib(stream, size - 1);
        QVERIFY2(cut && cut->cut && cut->data == QByteArray(size - 1, 'a'), qPrintable(QString::number(size)));
    }
}

void TestDeflateDecoder::zlibBombStopsAtTheLimit()
{
    // One dynamic block whose match code (length 258, distance 1) is a single 0 bit, as
    // is the distance code: each zero byte after the literal is four matches, 1032 bytes.
    DynamicWriter d;
    d.w.putByte(0x78);
    d.w.putByte(0x01);
    // Symbol 285 gets code 0, literal 0 gets 10 and end of block gets 11. Neither of the last two
    // can appear in a run of zero bits, so the block never ends. 286 lengths are the fewest that
    // include symbol 285.
    d.header(true, lengthsWith(286, {{0, 2}, {256, 2}, {285, 1}}), {1});
    // Gives the matches a byte to copy; without it, distance 1 would point before the output.
    d.symbol(0);
    const QByteArray bomb = d.w.bytes() + QByteArray(8 << 20, '\0'); // some 8.6 GB of zeros

    // 16 MiB is reached after about 16 thousand of the 8 million zero bytes, so a decoder that
    // stops at the limit reads only a small part of the stream.
    const qint64 limit = 16 << 20;
    QElapsedTimer timer;
    timer.start();
    const std::optional<ZlibInflated> out = inflateZlib(bomb, limit);
    // Taken before the checks, so that building and comparing 16 MiB of zeros doesn't count.
    const qint64 elapsed = timer.elapsed();
    QVERIFY(out.has_value());
    QVERIFY(out->cut);
    QCOMPARE(out->data.size(), limit);
    QVERIFY(out->data == QByteArray(limit, '\0'));
    // The size alone wouldn't show a buffer that was grown past the limit and then shortened.
    QVERIFY2(out->data.capacity() <= limit, qPrintable(QString::number(out->data.capacity())));
    // Decoding the whole stream would take many seconds, and gigabytes.
    QVERIFY2(elapsed < 3000, qPrintable(QString::number(elapsed)));
}

// Runs the tests with a core application only, so no display is needed. The moc file below is
// included because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestDeflateDecoder)
#include "tst_deflatedecoder.moc"
