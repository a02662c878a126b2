#include "core/parsing/modbusasciiparser.h"

#include "core/parsing/modbusframing.h"
#include "core/parsing/modbusreplyparser.h"

namespace vtl {

QList<ParsedUnit> ModbusAsciiParser::decode(const QByteArray &chunk)
{
    m_buffer.append(chunk);
    QList<ParsedUnit> units;
    qsizetype pos = 0;
    // First CR LF at or after crlfFrom, kept across candidates so that a run of
    // stray colons is not searched once per colon.
    qsizetype crlfFrom = -1;
    qsizetype crlf = -1;
    for (;;) {
        const qsizetype colon = m_buffer.indexOf(':', pos);
        if (colon < 0) {
            pos = m_buffer.size();
            break;
        }
        pos = colon;
        if (crlfFrom < 0 || pos + 1 < crlfFrom || (crlf >= 0 && crlf < pos + 1)) {
            crlfFrom = pos + 1;
            crlf = m_buffer.indexOf("\r\n", crlfFrom);
        }
        const qsizetype nextColon = m_buffer.indexOf(':', pos + 1);
        if (crlf < 0) {
            if (m_buffer.size() - pos < kMaxLine)
                break;
            pos = nextColon < 0 ? m_buffer.size() : nextColon;
            continue;
        }
        // A line holding a second ":" is not HEX; the next candidate starts there.
        if (nextColon >= 0 && nextColon < crlf) {
            pos = nextColon;
            continue;
        }
        const QByteArray line = m_buffer.mid(pos, crlf + 2 - pos);
        const std::optional<QByteArray> reply = decodeModbusAscii(line);
        // The decoded reply must have exactly the length its function and byte count
        // call for: the RTU length without the two CRC bytes.
        if (!reply || rtuReplyLength(*reply, 0) != reply->size() + 2) {
            ++pos;
            continue;
        }
        pos = crlf + 2;
        units.append(replyUnit(*reply, line, chunk.size() - (m_buffer.size() - pos)));
    }
    m_buffer.remove(0, pos);
    return units;
}

} // namespace vtl
