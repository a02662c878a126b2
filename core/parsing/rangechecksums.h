#pragma once

#include <QByteArrayView>
#include <array>
#include <vector>

namespace vtl {

// Checksums (computeChecksum's kinds) of many ranges of one buffer, each in constant time
// after one pass over the buffer. The scanners need it when many candidate frames end at
// one far footer, or all run to the end of the buffer: summing each candidate again would
// cost the square of the buffer.
//
// Sums and XORs subtract prefix values. The CRCs have no final XOR, so the register after
// a range is linear in the register before it: with P(k) the register after bytes [0, k)
// from zero and Z^n the effect of n zero bytes, the CRC of [a, b) from the initial value I
// is Z^(b-a)(I ^ P(a)) ^ P(b).
class RangeChecksums
{
public:
    RangeChecksums(QByteArrayView buffer, int kind);

    // Checksum of buffer bytes [from, from + length), zero-extended as computeChecksum gives it.
    quint16 checksum(qint64 from, qint64 length);
    // The same for a view into the buffer.
    quint16 checksum(QByteArrayView range)
    {
        return checksum(range.data() - m_buffer.data(), range.size());
    }

private:
    // Z^(2^k) for k < 40, each as the images of every low and every high register byte.
    struct ZeroPower
    {
        std::array<quint16, 256> low;
        std::array<quint16, 256> high;
    };
    using ZeroPowers = std::array<ZeroPower, 40>;
    static const ZeroPowers &zeroPowers(int kind);
    quint16 zeroBytes(quint16 reg, qint64 n) const;
    void extendTo(qint64 end);

    QByteArrayView m_buffer;
    int m_kind;
    int m_width = 0;    // register bits of a CRC, 0 for a sum or XOR
    quint16 m_initial = 0;
    qint64 m_base = -1; // prefix values cover [m_base, m_base + m_prefix.size() - 1)
    std::vector<quint16> m_prefix;
    const ZeroPowers *m_zeroPowers = nullptr;
};

} // namespace vtl
