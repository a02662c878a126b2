/*
 * Answers checksum queries over ranges of one buffer from running register values, so that long
 * overlapping ranges are not summed again. Short ranges go straight to computeChecksum; longer
 * ones read two entries of m_prefix, which extendTo grows on demand from the start of the first
 * long range. For a CRC, zeroBytes then carries the start difference over the length of the range,
 * using tables that zeroPowers builds once per kind. A query may grow the prefixes, so threads
 * cannot share an object without a lock.
 */
#include "core/parsing/rangechecksums.h"

#include "core/parsing/frameencoder.h"

#include <memory>

namespace vtl {

namespace {

// Below this length a range is summed directly.
constexpr qint64 kDirectLength = 256;

// Multiplies a bit matrix by v over GF(2): column j is the image of bit j, and the XOR of the
// selected columns is the image of v. For v = 5 that is columns[0] ^ columns[2]. Bits at or above
// width are ignored.
quint16 applyColumns(const std::array<quint16, 16> &columns, int width, quint16 v)
{
    quint16 out = 0;
    for (int j = 0; j < width; ++j) {
        if (v & (1u << j))
            out ^= columns[size_t(j)];
    }
    return out;
}

// One byte into the register, as computeChecksum does it.
quint16 step(int kind, quint16 reg, quint8 byte)
{
    switch (kind) {
    case HexFrameFormat::Crc8: {
        quint8 crc = quint8(reg ^ byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80) ? quint8((crc << 1) ^ 0x07) : quint8(crc << 1);
        return crc;
    }
    case HexFrameFormat::Crc16Modbus: {
        quint16 crc = quint16(reg ^ byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? quint16((crc >> 1) ^ 0xA001) : quint16(crc >> 1);
        return crc;
    }
    case HexFrameFormat::Crc16Ccitt: {
        quint16 crc = quint16(reg ^ (byte << 8));
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x1021) : quint16(crc << 1);
        return crc;
    }
    case HexFrameFormat::Sum:
        return quint8(reg + byte);
    // Stands for Xor: checksum hands unknown kinds to computeChecksum before they get here.
    default:
        return quint8(reg ^ byte);
    }
}

int crcWidth(int kind)
{
    return kind == HexFrameFormat::Crc8 ? 8
        : kind == HexFrameFormat::Crc16Modbus || kind == HexFrameFormat::Crc16Ccitt ? 16
                                                                                   : 0;
}

} // namespace

const RangeChecksums::ZeroPowers &RangeChecksums::zeroPowers(int kind)
{
    auto make = [](int kind) {
        const int width = crcWidth(kind);
        // Columns: the images of the register's unit vectors, squared from one zero byte.
        std::array<std::array<quint16, 16>, 40> columns{};
        // With a zero byte, step is linear in the register, so the images of the single bits
        // describe it completely.
        for (int j = 0; j < width; ++j)
            columns[0][size_t(j)] = step(kind, quint16(1u << j), 0);
        for (size_t k = 1; k < columns.size(); ++k) {
            // Applying the previous matrix to its own columns squares it: k = 1 covers 2 zero
            // bytes, k = 3 covers 8.
            for (int j = 0; j < width; ++j)
                columns[k][size_t(j)] = applyColumns(columns[k - 1], width, columns[k - 1][size_t(j)]);
        }
        auto powers = std::make_unique<ZeroPowers>();
        for (size_t k = 0; k < columns.size(); ++k) {
            // Splitting the register into bytes turns a matrix product into two lookups and an
            // XOR. For the 8-bit CRC the high half is all zero, since b << 8 has no bit below the
            // width.
            for (int b = 0; b < 256; ++b) {
                (*powers)[k].low[size_t(b)] = applyColumns(columns[k], width, quint16(b));
                (*powers)[k].high[size_t(b)] = applyColumns(columns[k], width, quint16(b << 8));
            }
        }
        return powers;
    };
    // Statics keep the tables alive until the program ends, so m_zeroPowers may hold a plain
    // pointer to them.
    static const std::unique_ptr<ZeroPowers> crc8 = make(HexFrameFormat::Crc8);
    static const std::unique_ptr<ZeroPowers> modbus = make(HexFrameFormat::Crc16Modbus);
    static const std::unique_ptr<ZeroPowers> ccitt = make(HexFrameFormat::Crc16Ccitt);
    return kind == HexFrameFormat::Crc8 ? *crc8 : kind == HexFrameFormat::Crc16Modbus ? *modbus : *ccitt;
}

RangeChecksums::RangeChecksums(QByteArrayView buffer, int kind)
    : m_buffer(buffer)
    , m_kind(kind)
{
    m_width = crcWidth(kind);
    m_initial = kind == HexFrameFormat::Crc8 ? 0 : 0xFFFF;
    if (m_width > 0)
        m_zeroPowers = &zeroPowers(kind);
}

// Walks the binary digits of n: 300 = 256 + 32 + 8 + 4 uses entries 2, 3, 5 and 8. Needs
// m_zeroPowers, so it is for CRC kinds only.
quint16 RangeChecksums::zeroBytes(quint16 reg, qint64 n) const
{
    for (size_t k = 0; n > 0 && k < m_zeroPowers->size(); ++k, n >>= 1) {
        if (n & 1) {
            const ZeroPower &z = (*m_zeroPowers)[k];
            reg = quint16(z.low[reg & 0xFF] ^ z.high[reg >> 8]);
        }
    }
    return reg;
}

// The last prefix entry belongs to offset m_base + size - 1, which is also the next byte to read.
// Each byte is therefore stepped once, however many ranges cover it.
void RangeChecksums::extendTo(qint64 end)
{
    quint16 reg = m_prefix.back();
    for (qint64 i = m_base + qint64(m_prefix.size()) - 1; i < end; ++i) {
        reg = step(m_kind, reg, quint8(m_buffer[i]));
        m_prefix.push_back(reg);
    }
}

quint16 RangeChecksums::checksum(qint64 from, qint64 length)
{
    const int kind = m_kind;
    const bool known = kind == HexFrameFormat::Sum || kind == HexFrameFormat::Xor || m_width > 0;
    if (!known || length <= kDirectLength || (m_base >= 0 && from < m_base))
        return computeChecksum(kind, m_buffer.sliced(from, length));
    if (m_base < 0) {
        // The candidates of a scan come in rising order: the first long one starts the prefixes.
        m_base = from;
        // The prefixes start from zero, not from m_initial; the CRC formula brings the initial
        // value in later.
        m_prefix.assign(1, 0);
    }
    const qint64 end = from + length;
    if (end > m_base + qint64(m_prefix.size()) - 1)
        extendTo(end);
    const quint16 before = m_prefix[size_t(from - m_base)];
    const quint16 after = m_prefix[size_t(end - m_base)];
    // The cast takes the difference modulo 256: before = 250 and after = 4 give 10.
    if (kind == HexFrameFormat::Sum)
        return quint8(after - before);
    if (kind == HexFrameFormat::Xor)
        return quint8(after ^ before);
    // The wanted register and the zero-started one differ by m_initial ^ before at the start of
    // the range. Both read the same bytes, so that difference evolves as if over zero bytes, and
    // XOR with after leaves the wanted register.
    return quint16(zeroBytes(quint16(m_initial ^ before), length) ^ after);
}

} // namespace vtl
