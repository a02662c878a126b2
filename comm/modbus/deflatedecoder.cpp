#include "comm/modbus/deflatedecoder.h"

#include <QtEndian>

#include <array>
#include <cstdint>
#include <cstring>

namespace vtl {

namespace {

constexpr int kMaxCodeLength = 15;
constexpr int kMaxLitLenSymbols = 288;
constexpr int kMaxDistanceSymbols = 32;

constexpr std::array<int, 29> kLengthBase = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,
                                             15, 17, 19, 23, 27, 31, 35, 43, 51,  59,
                                             67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<int, 30> kDistanceBase = {1,    2,    3,    4,    5,    7,     9,     13,
                                               17,   25,   33,   49,   65,   97,    129,   193,
                                               257,  385,  513,  769,  1025, 1537,  2049,  3073,
                                               4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<int, 19> kCodeLengthOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                  11, 4,  12, 3, 13, 2, 14, 1, 15};

// Reads bits least significant first. Whole bytes are kept in a 64-bit buffer so that
// the common path costs a shift and a mask, not a bounds check per bit.
class DeflateBitReader
{
public:
    explicit DeflateBitReader(QByteArrayView data)
        : m_data(reinterpret_cast<const uint8_t *>(data.data())), m_size(data.size())
    {
    }

    bool ok() const { return m_ok; }
    qint64 bitPosition() const { return m_next * 8 - m_count; }

    // Makes at least 57 bits available when the input still holds them.
    void refill()
    {
        if (m_next + 8 <= m_size) {
            uint64_t word;
            std::memcpy(&word, m_data + m_next, 8);
            word = qFromLittleEndian(word);
            const int take = (63 - m_count) >> 3;
            m_buffer |= word << m_count;
            m_next += take;
            m_count += take * 8;
            // Drop the bits of bytes not counted yet; the next refill loads them again.
            m_buffer &= (uint64_t(1) << m_count) - 1;
            return;
        }
        while (m_count <= 56 && m_next < m_size) {
            m_buffer |= uint64_t(m_data[m_next++]) << m_count;
            m_count += 8;
        }
    }

    uint32_t readBits(int n)
    {
        if (n == 0)
            return 0;
        if (m_count < n) {
            refill();
            if (m_count < n) {
                m_ok = false;
                return 0;
            }
        }
        const uint32_t value = uint32_t(m_buffer & ((uint64_t(1) << n) - 1));
        m_buffer >>= n;
        m_count -= n;
        return value;
    }

    // The next bits without taking them (fewer valid ones near the end of the input).
    uint32_t peekBits() const { return uint32_t(m_buffer); }
    int bufferedBits() const { return m_count; }
    void dropBits(int n)
    {
        m_buffer >>= n;
        m_count -= n;
    }

    int availableBits()
    {
        if (m_count < kMaxCodeLength)
            refill();
        return m_count;
    }

    // Caller has checked availableBits().
    uint32_t takeBit()
    {
        const uint32_t bit = uint32_t(m_buffer & 1u);
        m_buffer >>= 1;
        --m_count;
        return bit;
    }

    void failed() { m_ok = false; }

    void alignToByte()
    {
        const int drop = m_count & 7;
        m_buffer >>= drop;
        m_count -= drop;
    }

    // Hands the buffered whole bytes back to the input; used before a stored block's data.
    qint64 bytePositionAfterAlign()
    {
        m_next -= m_count >> 3;
        m_buffer = 0;
        m_count = 0;
        return m_next;
    }

    qint64 size() const { return m_size; }
    const uint8_t *data() const { return m_data; }
    void skipBytes(qint64 n) { m_next += n; }

private:
    const uint8_t *m_data;
    qint64 m_size;
    qint64 m_next = 0;
    uint64_t m_buffer = 0;
    int m_count = 0;
    bool m_ok = true;
};

// Codes up to this many bits decode with one look-up; longer ones bit by bit.
constexpr int kFastBits = 10;

struct HuffmanTable
{
    std::array<int, kMaxCodeLength + 1> counts{};
    std::array<int, kMaxLitLenSymbols> symbols{};
    // Indexed by the next kFastBits input bits: symbol << 4 | code length, 0 for a code
    // longer than kFastBits (or none).
    std::array<uint16_t, 1 << kFastBits> fast{};

    void clear()
    {
        counts.fill(0);
        fast.fill(0);
    }
};

// Canonical codes: checks the code first, then lays the symbols out by length.
bool buildHuffmanTable(HuffmanTable &table, const int *lengths, int n, bool allowIncomplete)
{
    table.clear();
    for (int i = 0; i < n; ++i)
        ++table.counts[lengths[i]];
    table.counts[0] = 0;

    int left = 1;
    int codes = 0;
    for (int len = 1; len <= kMaxCodeLength; ++len) {
        left <<= 1;
        left -= table.counts[len];
        codes += table.counts[len];
        if (left < 0)
            return false;
    }
    // A lone code of length 1 is how an encoder sends a single used symbol.
    if (left != 0 && !(allowIncomplete && codes == 1 && table.counts[1] == 1))
        return false;

    std::array<int, kMaxCodeLength + 2> offsets{};
    for (int len = 1; len <= kMaxCodeLength; ++len)
        offsets[len + 1] = offsets[len] + table.counts[len];
    for (int symbol = 0; symbol < n; ++symbol) {
        if (lengths[symbol] != 0)
            table.symbols[offsets[lengths[symbol]]++] = symbol;
    }

    // Canonical codes in order of length, then symbol; the input holds them most
    // significant bit first, so the look-up index is the code reversed.
    int code = 0;
    int index = 0;
    for (int len = 1; len <= kMaxCodeLength; ++len) {
        for (int k = 0; k < table.counts[len]; ++k, ++index, ++code) {
            if (len > kFastBits)
                continue;
            int reversed = 0;
            for (int b = 0; b < len; ++b)
                reversed |= ((code >> b) & 1) << (len - 1 - b);
            const uint16_t entry = uint16_t(table.symbols[index] << 4 | len);
            for (int fill = reversed; fill < (1 << kFastBits); fill += 1 << len)
                table.fast[fill] = entry;
        }
        code <<= 1;
    }
    return true;
}

// One bit at a time, most significant code bit first; -1 when nothing decodes.
int decodeHuffmanSymbolSlowly(const HuffmanTable &table, DeflateBitReader &reader)
{
    if (!reader.ok())
        return -1;
    const int available = reader.availableBits();
    const int steps = available < kMaxCodeLength ? available : kMaxCodeLength;
    int code = 0;
    int first = 0;
    int index = 0;
    for (int len = 1; len <= steps; ++len) {
        code |= int(reader.takeBit());
        const int count = table.counts[len];
        if (code - first < count)
            return table.symbols[index + code - first];
        index += count;
        first += count;
        first <<= 1;
        code <<= 1;
    }
    if (steps < kMaxCodeLength)
        reader.failed();
    return -1;
}

// The look-up table first; codes longer than it, and the last bits of the input, bit by bit.
// A failed reader stays failed, and a block's end checks it, so the fast path need not.
inline int decodeHuffmanSymbol(const HuffmanTable &table, DeflateBitReader &reader)
{
    if (reader.bufferedBits() < kMaxCodeLength)
        reader.refill();
    const uint16_t entry = table.fast[reader.peekBits() & ((1u << kFastBits) - 1)];
    if (entry != 0 && (entry & 15) <= reader.bufferedBits()) {
        reader.dropBits(entry & 15);
        return entry >> 4;
    }
    return decodeHuffmanSymbolSlowly(table, reader);
}

bool readDynamicTables(DeflateBitReader &reader, HuffmanTable &litLen, HuffmanTable &distance)
{
    const int nlen = int(reader.readBits(5)) + 257;
    const int ndist = int(reader.readBits(5)) + 1;
    const int ncode = int(reader.readBits(4)) + 4;
    if (!reader.ok() || nlen > 286)
        return false;

    int lengths[kMaxLitLenSymbols + kMaxDistanceSymbols] = {};
    for (int i = 0; i < ncode; ++i)
        lengths[kCodeLengthOrder[i]] = int(reader.readBits(3));
    if (!reader.ok())
        return false;
    HuffmanTable codeLengths;
    if (!buildHuffmanTable(codeLengths, lengths, 19, false))
        return false;

    const int total = nlen + ndist;
    int index = 0;
    while (index < total) {
        const int symbol = decodeHuffmanSymbol(codeLengths, reader);
        if (symbol < 0)
            return false;
        if (symbol < 16) {
            lengths[index++] = symbol;
            continue;
        }
        int repeat = 0;
        int value = 0;
        if (symbol == 16) {
            if (index == 0)
                return false;
            value = lengths[index - 1];
            repeat = 3 + int(reader.readBits(2));
        } else if (symbol == 17) {
            repeat = 3 + int(reader.readBits(3));
        } else {
            repeat = 11 + int(reader.readBits(7));
        }
        if (!reader.ok() || index + repeat > total)
            return false;
        while (repeat--)
            lengths[index++] = value;
    }

    if (lengths[256] == 0)
        return false;
    if (!buildHuffmanTable(litLen, lengths, nlen, true))
        return false;
    // A single unused distance length means a block of literals only.
    if (ndist == 1 && lengths[nlen] == 0) {
        distance.clear();
        return true;
    }
    return buildHuffmanTable(distance, lengths + nlen, ndist, true);
}

struct FixedTables
{
    HuffmanTable litLen;
    HuffmanTable distance;
};

// The same for every fixed block: built once, not per block (a file of many small streams
// spent most of its time building them).
const FixedTables &fixedTables()
{
    static const FixedTables tables = [] {
        FixedTables made;
        int lengths[kMaxLitLenSymbols];
        int symbol = 0;
        for (; symbol < 144; ++symbol)
            lengths[symbol] = 8;
        for (; symbol < 256; ++symbol)
            lengths[symbol] = 9;
        for (; symbol < 280; ++symbol)
            lengths[symbol] = 7;
        for (; symbol < kMaxLitLenSymbols; ++symbol)
            lengths[symbol] = 8;
        buildHuffmanTable(made.litLen, lengths, kMaxLitLenSymbols, false);
        for (int i = 0; i < kMaxDistanceSymbols; ++i)
            lengths[i] = 5;
        buildHuffmanTable(made.distance, lengths, kMaxDistanceSymbols, false);
        return made;
    }();
    return tables;
}

enum class BlockEnd {
    Done,
    Failed,
    Full, // the output reached its limit with more to come
};

// Output of a size known in advance: running out of room is an error.
struct FixedOutput
{
    static constexpr bool kGrows = false;
    char *data;
    qint64 capacity;
    qint64 length = 0;

    bool grow(qint64) { return false; }
};

// Output that grows as needed, never past a limit.
class BoundedOutput
{
public:
    static constexpr bool kGrows = true;

    BoundedOutput(QByteArray &bytes, qint64 limit, qint64 initial) : m_bytes(bytes), m_limit(limit)
    {
        resize(qMin(limit, initial));
    }

    char *data;
    qint64 capacity;
    qint64 length = 0;

    // Room for n more bytes. False when the limit leaves less; the buffer then reaches to
    // the limit, so the caller can fill it up before it stops.
    bool grow(qint64 n)
    {
        const bool fits = n <= m_limit - length;
        const qint64 wanted = fits ? qMin(m_limit, qMax(length + n, capacity * 2)) : m_limit;
        if (wanted > capacity)
            resize(wanted);
        return fits;
    }

    void finish() { m_bytes.truncate(length); }

private:
    // Exactly this much: a plain resize could leave twice the limit taken.
    void resize(qint64 size)
    {
        m_bytes.reserve(size);
        m_bytes.resize(size);
        data = m_bytes.data();
        capacity = size;
    }

    QByteArray &m_bytes;
    qint64 m_limit;
};

// Copies a match byte by byte: each byte may be one the copy just wrote.
inline void copyOverlapping(char *to, const char *from, qint64 length)
{
    for (qint64 i = 0; i < length; ++i)
        to[i] = from[i];
}

// The codes of a compressed block up to its end of block.
template <class Output>
BlockEnd inflateCodes(const HuffmanTable &litLen, const HuffmanTable &distance, DeflateBitReader &reader, Output &out)
{
    // Locals, not the output's members: a byte written through a char pointer could alias
    // those, which would cost a reload per byte.
    char *data = out.data;
    qint64 capacity = out.capacity;
    qint64 length = out.length;
    for (;;) {
        const int symbol = decodeHuffmanSymbol(litLen, reader);
        if (symbol == 256) {
            out.length = length;
            return reader.ok() ? BlockEnd::Done : BlockEnd::Failed;
        }
        if (symbol < 0 || symbol > 285 || length >= capacity) {
            if (symbol < 0 || symbol > 285 || !Output::kGrows)
                return BlockEnd::Failed;
            out.length = length;
            if (!out.grow(1))
                return BlockEnd::Full;
            data = out.data;
            capacity = out.capacity;
        }
        if (symbol < 256) {
            data[length++] = char(symbol);
            continue;
        }
        const int lengthIndex = symbol - 257;
        int matchLength = kLengthBase[lengthIndex];
        if (symbol > 264 && symbol < 285)
            matchLength += int(reader.readBits((symbol - 261) / 4));
        const int distanceSymbol = decodeHuffmanSymbol(distance, reader);
        if (distanceSymbol < 0 || distanceSymbol > 29)
            return BlockEnd::Failed;
        int dist = kDistanceBase[distanceSymbol];
        if (distanceSymbol > 3)
            dist += int(reader.readBits(distanceSymbol / 2 - 1));
        if (!reader.ok() || dist > length)
            return BlockEnd::Failed;
        if (matchLength > capacity - length) {
            if constexpr (!Output::kGrows)
                return BlockEnd::Failed;
            out.length = length;
            const bool fits = out.grow(matchLength);
            data = out.data;
            capacity = out.capacity;
            if (!fits) {
                copyOverlapping(data + length, data + length - dist, capacity - length);
                out.length = capacity;
                return BlockEnd::Full;
            }
        }
        char *to = data + length;
        const char *from = to - dist;
        if (dist >= 8 && matchLength + 8 <= capacity - length) {
            // Eight bytes at a time, each block read before it is written; the last block
            // may run up to seven bytes past the match, into output not written yet.
            for (int i = 0; i < matchLength; i += 8)
                std::memcpy(to + i, from + i, 8);
        } else if (dist >= matchLength) {
            std::memcpy(to, from, size_t(matchLength));
        } else {
            copyOverlapping(to, from, matchLength);
        }
        length += matchLength;
    }
}

template <class Output>
BlockEnd inflateBlock(int type, DeflateBitReader &reader, Output &out)
{
    if (type == 0) {
        reader.alignToByte();
        const uint32_t len = reader.readBits(16);
        const uint32_t nlen = reader.readBits(16);
        if (!reader.ok() || (len ^ nlen) != 0xFFFF)
            return BlockEnd::Failed;
        qint64 take = len;
        bool full = false;
        if (take > out.capacity - out.length && !out.grow(take)) {
            if constexpr (!Output::kGrows)
                return BlockEnd::Failed;
            take = out.capacity - out.length;
            full = true;
        }
        const qint64 at = reader.bytePositionAfterAlign();
        if (reader.size() - at < take)
            return BlockEnd::Failed;
        if (take > 0)
            std::memcpy(out.data + out.length, reader.data() + at, size_t(take));
        out.length += take;
        reader.skipBytes(take);
        return full ? BlockEnd::Full : BlockEnd::Done;
    }
    if (type == 3)
        return BlockEnd::Failed;
    if (type == 1) {
        const FixedTables &fixed = fixedTables();
        return inflateCodes(fixed.litLen, fixed.distance, reader, out);
    }
    HuffmanTable litLen;
    HuffmanTable distance;
    if (!readDynamicTables(reader, litLen, distance))
        return BlockEnd::Failed;
    return inflateCodes(litLen, distance, reader, out);
}

// The blocks up to the final one, or up to the output's limit.
template <class Output>
BlockEnd inflateBlocks(DeflateBitReader &reader, Output &out)
{
    const qint64 totalBits = reader.size() * 8;
    for (;;) {
        const uint32_t final = reader.readBits(1);
        if (!reader.ok() || totalBits - reader.bitPosition() < 2)
            return BlockEnd::Failed;
        const int type = int(reader.readBits(2));
        if (!reader.ok())
            return BlockEnd::Failed;
        const BlockEnd end = inflateBlock(type, reader, out);
        if (end != BlockEnd::Done || final)
            return end;
    }
}

constexpr uint32_t kAdlerModulus = 65521;
// The most bytes whose sums cannot overflow 32 bits before the modulus is taken.
constexpr qint64 kAdlerRun = 5552;

uint32_t adler32(const uint8_t *bytes, qint64 size)
{
    uint32_t a = 1;
    uint32_t b = 0;
    while (size > 0) {
        const qint64 run = qMin(size, kAdlerRun);
        for (qint64 i = 0; i < run; ++i) {
            a += bytes[i];
            b += a;
        }
        bytes += run;
        size -= run;
        a %= kAdlerModulus;
        b %= kAdlerModulus;
    }
    return b << 16 | a;
}

} // namespace

std::optional<QByteArray> inflateRaw(QByteArrayView compressed, qint64 expectedSize)
{
    if (expectedSize < 0)
        return std::nullopt;
    QByteArray bytes(expectedSize, Qt::Uninitialized);
    FixedOutput out{bytes.data(), expectedSize};
    DeflateBitReader reader(compressed);
    if (inflateBlocks(reader, out) != BlockEnd::Done || out.length != expectedSize
        || (reader.bitPosition() + 7) / 8 != compressed.size())
        return std::nullopt;
    return bytes;
}

std::optional<ZlibInflated> inflateZlib(QByteArrayView compressed, qint64 outputLimit)
{
    if (outputLimit < 0 || compressed.size() < 2)
        return std::nullopt;
    const int cmf = uint8_t(compressed[0]);
    const int flg = uint8_t(compressed[1]);
    const bool deflate = (cmf & 0x0F) == 8 && (cmf >> 4) <= 7;
    const bool presetDictionary = flg & 0x20;
    if (!deflate || (cmf * 256 + flg) % 31 != 0 || presetDictionary)
        return std::nullopt;

    const QByteArrayView body = compressed.sliced(2);
    ZlibInflated result;
    // Most streams fit a few times their size; larger ones grow by doubling.
    BoundedOutput out(result.data, outputLimit, qMax<qint64>(4096, qint64(body.size()) * 4));
    DeflateBitReader reader(body);
    const BlockEnd end = inflateBlocks(reader, out);
    if (end == BlockEnd::Failed)
        return std::nullopt;
    out.finish();
    result.cut = end == BlockEnd::Full;
    if (result.cut)
        return result;

    const qint64 trailer = (reader.bitPosition() + 7) / 8;
    if (body.size() - trailer >= 4) {
        const uint32_t stored = qFromBigEndian<quint32>(body.data() + trailer);
        if (stored != adler32(reinterpret_cast<const uint8_t *>(result.data.constData()), result.data.size()))
            return std::nullopt;
    }
    return result;
}

} // namespace vtl
