/*
 * Collects bytes in one buffer and takes whole requests off its front, using the function code for
 * the length and the CRC as proof. A front with an unknown code is held until a valid request
 * turns up behind it or flush ends the wait. Both paths share the buffer, so flush sees just what
 * feed left over.
 */
#include "core/parsing/modbusrturequestframer.h"

#include "core/parsing/modbusframing.h"

namespace vtl {

int ModbusRtuRequestFramer::expectedLength(int offset) const
{
    const qsizetype n = m_buffer.size() - offset;
    if (n < 2)
        return -1;
    const int function = quint8(m_buffer.at(offset + 1));
    if (function >= 1 && function <= 6)
        return 8;
    if (function == 15 || function == 16) {
        if (n < 7)
            return -1;
        // Seven bytes up to the byte count, the data and two CRC bytes: a write of two registers
        // has 4 data bytes and is 13 long.
        return quint8(m_buffer.at(offset + 6)) + 9;
    }
    return 0;
}

bool ModbusRtuRequestFramer::crcHolds(int offset, int length) const
{
    if (length < 4 || offset + length > m_buffer.size())
        return false;
    return modbusRtuCrcHolds(QByteArrayView(m_buffer).sliced(offset, length));
}

QList<QByteArray> ModbusRtuRequestFramer::feed(const QByteArray &bytes)
{
    m_buffer.append(bytes);
    // The oldest bytes go first, since the newest may be the start of a request still arriving.
    if (m_buffer.size() > kMaxFeedBuffer)
        m_buffer.remove(0, m_buffer.size() - kMaxFeedBuffer);

    QList<QByteArray> frames;
    while (m_buffer.size() >= 2) {
        const int length = expectedLength(0);
        if (length < 0)
            break;
        if (length == 0) {
            // Unknown function code in front: look further on for a whole request whose
            // CRC holds, which proves the bytes before it are noise.
            if (m_buffer.size() <= 2)
                break;
            int found = -1;
            for (int offset = 1; offset < m_buffer.size() - 1; ++offset) {
                const int d = expectedLength(offset);
                if (d > 0 && crcHolds(offset, d)) {
                    found = offset;
                    break;
                }
            }
            // Nothing is dropped here: the bytes may be one request of unknown length, which flush
            // can still deliver.
            if (found < 0)
                break;
            m_buffer.remove(0, found);
            continue;
        }
        if (m_buffer.size() < length)
            break;
        if (crcHolds(0, length)) {
            frames.append(m_buffer.left(length));
            m_buffer.remove(0, length);
        } else {
            // Only one byte goes, because a real request may start inside the span that was just
            // rejected.
            m_buffer.remove(0, 1);
        }
    }
    if (m_buffer.size() > kMaxIdleBuffer)
        m_buffer.remove(0, m_buffer.size() - kMaxIdleBuffer);
    return frames;
}

QList<QByteArray> ModbusRtuRequestFramer::flush()
{
    const QByteArray taken = m_buffer;
    m_buffer.clear();
    QList<QByteArray> frames;
    if (taken.size() >= 4 && modbusRtuCrcHolds(taken))
        frames.append(taken);
    return frames;
}

int ModbusRtuRequestFramer::idleWaitMs() const
{
    return kIdleFlushMs;
}

void ModbusRtuRequestFramer::reset()
{
    m_buffer.clear();
}

} // namespace vtl
