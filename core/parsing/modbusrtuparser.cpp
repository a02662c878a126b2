#include "core/parsing/modbusrtuparser.h"

#include "core/parsing/modbusframing.h"
#include "core/parsing/modbusreplyparser.h"

namespace vtl {

namespace {

// Offset of the first complete reply with a valid CRC after the start, or -1.
qsizetype findCompleteReply(QByteArrayView bytes)
{
    for (qsizetype i = 1; i < bytes.size() - 4; ++i) {
        const int length = rtuReplyLength(bytes, i);
        if (length > 0 && bytes.size() - i >= length && modbusRtuCrcHolds(bytes.sliced(i, length)))
            return i;
    }
    return -1;
}

} // namespace

ModbusRtuParser::ModbusRtuParser(QStringList fieldNames, std::shared_ptr<ModbusRequests> requests)
    : m_fieldNames(std::move(fieldNames))
    , m_requests(requests ? std::move(requests) : std::make_shared<ModbusRequests>())
{
}

ModbusRtuParser::~ModbusRtuParser() = default;

QList<ParsedUnit> ModbusRtuParser::decode(const QByteArray &chunk)
{
    m_buffer.append(chunk);
    QList<ParsedUnit> units;
    // Bytes are consumed by moving `pos`; the buffer is cut once at the end, so that
    // noise is dropped a byte at a time without copying the rest each time.
    qsizetype pos = 0;
    while (m_buffer.size() - pos > 4) {
        const QByteArrayView rest = QByteArrayView(m_buffer).sliced(pos);
        const int length = rtuReplyLength(rest, 0);
        if (length <= 0) {
            ++pos;
            continue;
        }
        if (rest.size() < length) {
            // The start claims more than has arrived; when a whole valid reply follows,
            // the claim was noise.
            if (rest.size() <= 5)
                break;
            const qsizetype skip = findCompleteReply(rest);
            if (skip < 0)
                break;
            pos += skip;
            continue;
        }
        const QByteArrayView frame = rest.first(length);
        if (!modbusRtuCrcHolds(frame)) {
            ++pos;
            continue;
        }
        const QByteArray raw = frame.toByteArray();
        pos += length;
        units.append(replyUnit(raw.left(length - 2), raw, chunk.size() - (m_buffer.size() - pos)));
    }
    m_buffer.remove(0, pos);
    return units;
}

void ModbusRtuParser::reset()
{
    m_buffer.clear();
}

ParsedUnit ModbusRtuParser::replyUnit(const QByteArray &reply, const QByteArray &raw, qint64 end)
{
    const int slave = quint8(reply[0]);
    const int function = quint8(reply[1]);
    const QByteArray data = reply.mid(2);
    QHash<int, int> lastPaired = m_lastPaired;
    std::optional<PairedRead> paired = m_requests->pairReply(slave, function, -1, &lastPaired);
    if (paired) {
        // A late reply to a read that timed out meets the next read of the same slave
        // and function: it must neither take that read's addresses nor use up the
        // pairing that the read's own reply needs.
        if (replyFitsRead(function, data, *paired))
            m_lastPaired = lastPaired;
        else
            paired.reset();
    }
    ParsedUnit unit;
    unit.message = decodeModbusPdu(slave, function, data, m_fieldNames, paired);
    unit.end = end;
    unit.raw = raw;
    return unit;
}

} // namespace vtl
