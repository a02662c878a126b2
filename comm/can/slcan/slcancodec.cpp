/*
 * Translates between CanFrame values and the text lines of an SLCAN adapter, keeping no state
 * between calls. slcanFrameLine builds an outgoing line with its carriage return, while
 * slcanParseLine and slcanStatusReply take lines already cut at the terminator. Input that does
 * not fit the format exactly yields no value instead of a partly filled frame.
 */
#include "comm/can/slcan/slcancodec.h"

#include <iterator>

namespace vtl {

namespace {

constexpr quint32 kStandardMax = 0x7FF;
constexpr quint32 kExtendedMax = 0x1FFFFFFF;

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The hex number of `count` characters at `from`; -1 when one is not a hex digit.
qint64 hexNumber(QByteArrayView text, qsizetype from, qsizetype count)
{
    qint64 value = 0;
    // Positions are not checked here, so callers compare the line length first. At most 8 digits
    // are asked for, which a qint64 holds without reaching the negative value used for failure.
    for (qsizetype i = from; i < from + count; ++i) {
        const int digit = hexValue(text.at(i));
        if (digit < 0)
            return -1;
        value = value * 16 + digit;
    }
    return value;
}

bool allHex(QByteArrayView text, qsizetype from)
{
    for (qsizetype i = from; i < text.size(); ++i)
        if (hexValue(text.at(i)) < 0)
            return false;
    return true;
}

} // namespace

std::optional<QByteArray> slcanFrameLine(const CanFrame &frame)
{
    const quint32 maxId = frame.extended ? kExtendedMax : kStandardMax;
    if (frame.fd || frame.error || frame.data.size() > 8 || frame.id > maxId)
        return std::nullopt;
    static const char digits[] = "0123456789ABCDEF";
    QByteArray line;
    line.reserve(1 + 8 + 1 + 16 + 1);
    char letter = frame.remote ? 'r' : 't';
    if (frame.extended)
        letter = char(letter - 'a' + 'A');
    line.append(letter);
    // The top digit goes first: a standard identifier starts at shift 8 and gives 3 digits, an
    // extended one at 28 and gives 8. Identifier 0x123 with data 01 AB becomes t123201AB.
    for (int shift = (frame.extended ? 7 : 2) * 4; shift >= 0; shift -= 4)
        line.append(digits[(frame.id >> shift) & 0xF]);
    line.append(char('0' + frame.data.size()));
    if (!frame.remote) {
        for (const char byte : frame.data) {
            line.append(digits[(uchar(byte) >> 4) & 0xF]);
            line.append(digits[uchar(byte) & 0xF]);
        }
    }
    line.append('\r');
    return line;
}

std::optional<CanFrame> slcanParseLine(QByteArrayView line)
{
    if (line.isEmpty())
        return std::nullopt;
    const char letter = line.at(0);
    if (letter != 't' && letter != 'T' && letter != 'r' && letter != 'R')
        return std::nullopt;
    const bool extended = letter == 'T' || letter == 'R';
    const bool remote = letter == 'r' || letter == 'R';
    const qsizetype idDigits = extended ? 8 : 3;
    // The shortest line is the letter, the identifier and the length digit; the fixed positions
    // read below rely on this.
    if (line.size() < idDigits + 2)
        return std::nullopt;
    const qint64 id = hexNumber(line, 1, idDigits);
    if (id < 0 || quint64(id) > (extended ? kExtendedMax : kStandardMax))
        return std::nullopt;
    const char lengthChar = line.at(1 + idDigits);
    if (lengthChar < '0' || lengthChar > '8')
        return std::nullopt;
    const int length = lengthChar - '0';
    const qsizetype dataStart = idDigits + 2;
    const qsizetype dataChars = remote ? 0 : 2 * length;
    const qsizetype rest = line.size() - dataStart;
    // t123201AB leaves 4 characters for its 2 bytes; 8 would also pass, the last 4 being the time
    // stamp.
    if (rest != dataChars && rest != dataChars + 4)
        return std::nullopt;
    if (!allHex(line, dataStart))
        return std::nullopt;

    CanFrame frame;
    frame.id = quint32(id);
    frame.extended = extended;
    frame.remote = remote;
    if (remote) {
        // A remote line has a length but no data, so zero bytes keep the length in data.size(),
        // where slcanFrameLine reads it.
        frame.data = QByteArray(length, '\0');
    } else {
        frame.data.resize(length);
        for (int i = 0; i < length; ++i)
            frame.data[i] = char(hexNumber(line, dataStart + 2 * i, 2));
    }
    return frame;
}

std::optional<quint8> slcanStatusReply(QByteArrayView line)
{
    if (line.size() != 3 || line.at(0) != 'F')
        return std::nullopt;
    const qint64 value = hexNumber(line, 1, 2);
    if (value < 0)
        return std::nullopt;
    return quint8(value);
}

int slcanBitrateCode(quint32 bitrate)
{
    // The position in the table is the code, so the order matters: 500000 gives 6.
    static const quint32 rates[] = {10000, 20000, 50000, 100000, 125000, 250000, 500000, 800000, 1000000};
    for (int code = 0; code < int(std::size(rates)); ++code)
        if (rates[code] == bitrate)
            return code;
    return -1;
}

} // namespace vtl
