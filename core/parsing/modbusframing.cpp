/*
 * Builds Modbus master requests in RTU, ASCII and TCP framing, and checks or unpacks received
 * frames. The three builders share one body layout and differ only in what they wrap around it: a
 * trailing CRC, an LRC with hex text, or a six-byte header. The same checksum functions serve both
 * directions, and no state is kept between calls.
 */
#include "core/parsing/modbusframing.h"

#include "core/parsing/hextext.h"

namespace vtl {

namespace {

void appendWord(QByteArray &out, int value)
{
    // High byte first; bits above the low 16 are dropped without an error.
    out.append(char((value >> 8) & 0xFF));
    out.append(char(value & 0xFF));
}

// Slave, function code and data, without the CRC, after what `out` holds.
void appendRequestBody(QByteArray &out, int slave, int function, int address, int value,
                       int count, const QList<quint16> &values)
{
    out.append(char(slave & 0xFF));
    out.append(char(function & 0xFF));
    appendWord(out, address);
    if (function == 5 || function == 6) {
        appendWord(out, value);
    } else if (function == 16) {
        // The register count and the byte count both come from the list, so they agree whatever
        // `count` says. One byte can state at most 127 registers.
        const int n = int(values.size());
        appendWord(out, n);
        out.append(char((2 * n) & 0xFF));
        for (quint16 v : values)
            appendWord(out, v);
    } else {
        appendWord(out, count);
    }
}

// Room for a body and the `extra` bytes around it.
QByteArray requestBuffer(const QList<quint16> &values, qsizetype extra)
{
    QByteArray out;
    // Seven is the longest fixed part, that of function 16: slave, function, two address bytes,
    // two count bytes and the byte count.
    out.reserve(7 + 2 * values.size() + extra);
    return out;
}

QByteArray requestBody(int slave, int function, int address, int value, int count,
                       const QList<quint16> &values)
{
    QByteArray out = requestBuffer(values, 2);
    appendRequestBody(out, slave, function, address, value, count, values);
    return out;
}

} // namespace

quint16 crc16ModbusValue(const char *data, qsizetype size)
{
    // The register shifts right, low bit first, so 0xA001 is the polynomial 0x8005 with its bits
    // reversed. Empty input returns 0xFFFF.
    quint16 crc = 0xFFFF;
    for (qsizetype i = 0; i < size; ++i) {
        crc ^= quint8(data[i]);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? quint16((crc >> 1) ^ 0xA001) : quint16(crc >> 1);
    }
    return crc;
}

QByteArray crc16Modbus(const QByteArray &bytes)
{
    const quint16 crc = crc16ModbusValue(bytes.constData(), bytes.size());
    QByteArray out;
    out.append(char(crc & 0xFF));
    out.append(char(crc >> 8));
    return out;
}

bool modbusRtuCrcHolds(QByteArrayView frame)
{
    if (frame.size() <= 2)
        return false;
    const quint16 crc = crc16ModbusValue(frame.data(), frame.size() - 2);
    return quint8(frame[frame.size() - 2]) == (crc & 0xFF) && quint8(frame[frame.size() - 1]) == (crc >> 8);
}

quint8 modbusLrc(const QByteArray &bytes)
{
    quint8 sum = 0;
    for (char c : bytes)
        sum = quint8(sum + quint8(c));
    // The two's complement makes the sum and the LRC add up to 0 modulo 256: 01 03 00 00 00 0A
    // sums to 0x0E, giving 0xF2.
    return quint8(-sum);
}

QByteArray buildModbusRtuRequest(int slave, int function, int address, int value, int count,
                                 const QList<quint16> &values)
{
    QByteArray out = requestBody(slave, function, address, value, count, values);
    out.append(crc16Modbus(out));
    return out;
}

QByteArray buildModbusAsciiRequest(int slave, int function, int address, int value, int count,
                                   const QList<quint16> &values)
{
    QByteArray body = requestBody(slave, function, address, value, count, values);
    // The LRC covers the binary bytes, not their hex digits, so it is added before the conversion
    // to text.
    body.append(char(modbusLrc(body)));
    return ':' + body.toHex().toUpper() + "\r\n";
}

QByteArray buildModbusTcpRequest(int slave, int function, int address, int value, int count,
                                 int transactionId, const QList<quint16> &values)
{
    // Header and body in one buffer; the length word is filled in once the body is there.
    QByteArray out = requestBuffer(values, 6);
    appendWord(out, transactionId);
    appendWord(out, 0);
    // Holds the place of the length word at offsets 4 and 5.
    appendWord(out, 0);
    appendRequestBody(out, slave, function, address, value, count, values);
    // Counts what follows the six header bytes, slave included: 6 for a read request of 12 bytes.
    const int length = int(out.size() - 6);
    out[4] = char((length >> 8) & 0xFF);
    out[5] = char(length & 0xFF);
    return out;
}

std::optional<QByteArray> decodeModbusAscii(const QByteArray &frame)
{
    // A colon, digit pairs and CR LF make an odd size. At least 7 characters means two decoded
    // bytes, so one remains once the LRC is chopped.
    if (frame.size() <= 6 || !frame.startsWith(':') || !frame.endsWith("\r\n")
        || frame.size() % 2 == 0)
        return std::nullopt;
    QByteArray bytes;
    bytes.reserve((frame.size() - 3) / 2);
    for (qsizetype i = 1; i + 2 < frame.size(); i += 2) {
        const int hi = hexDigitValue(uchar(frame.at(i)));
        const int lo = hexDigitValue(uchar(frame.at(i + 1)));
        if (hi < 0 || lo < 0)
            return std::nullopt;
        bytes.append(char((hi << 4) | lo));
    }
    const quint8 lrc = quint8(bytes.back());
    bytes.chop(1);
    if (modbusLrc(bytes) != lrc)
        return std::nullopt;
    return bytes;
}

} // namespace vtl
