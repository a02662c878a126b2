/*
 * Buffers the stream and takes off one request whenever the header's length field says it is
 * complete, so split and joined requests both come out whole.
 */
#include "core/parsing/modbustcprequestframer.h"

namespace vtl {

QList<QByteArray> ModbusTcpRequestFramer::feed(const QByteArray &bytes)
{
    m_buffer.append(bytes);
    QList<QByteArray> frames;
    while (m_buffer.size() >= 6) {
        const bool protocolZero = m_buffer.at(2) == 0 && m_buffer.at(3) == 0;
        const int length = (quint8(m_buffer.at(4)) << 8) | quint8(m_buffer.at(5));
        if (!protocolZero || length < 2 || length > 254) {
            m_buffer.clear();
            break;
        }
        // The length counts from the unit id, after six header bytes: a length of 6 means a
        // 12-byte frame.
        if (m_buffer.size() < length + 6)
            break;
        frames.append(m_buffer.left(length + 6));
        m_buffer.remove(0, length + 6);
    }
    return frames;
}

void ModbusTcpRequestFramer::reset()
{
    m_buffer.clear();
}

} // namespace vtl
