#include "core/parsing/modbustcpparser.h"

#include "core/parsing/modbusreplyparser.h"

namespace vtl {

namespace {

// Length field a reply of this function must carry (unit id, function code and
// data), or -1 when the bytes cannot start a reply.
int expectedLengthField(QByteArrayView frame)
{
    const int pdu = modbusReplyPduLength(frame.sliced(7));
    return pdu != 0 ? pdu + 1 : -1;
}

} // namespace

ModbusTcpParser::ModbusTcpParser(QStringList fieldNames, std::shared_ptr<ModbusRequests> requests)
    : m_fieldNames(std::move(fieldNames))
    , m_requests(requests ? std::move(requests) : std::make_shared<ModbusRequests>())
{
}

ModbusTcpParser::~ModbusTcpParser() = default;

QList<ParsedUnit> ModbusTcpParser::decode(const QByteArray &chunk)
{
    m_buffer.append(chunk);
    QList<ParsedUnit> units;
    qsizetype pos = 0; // consumed bytes; the buffer is cut once at the end
    while (m_buffer.size() - pos > 8) {
        const QByteArrayView rest = QByteArrayView(m_buffer).sliced(pos);
        if (rest[2] != 0 || rest[3] != 0) {
            ++pos;
            continue;
        }
        const int length = (quint8(rest[4]) << 8) | quint8(rest[5]);
        const int expected = expectedLengthField(rest);
        if (expected < 0 || length != expected) {
            ++pos;
            continue;
        }
        if (rest.size() < length + 6)
            break;
        // A chunk that is one whole reply, the usual case, is shared rather than copied.
        const QByteArray frame = pos == 0 && rest.size() == length + 6
            ? m_buffer
            : rest.first(length + 6).toByteArray();
        pos += length + 6;
        const int transactionId = (quint8(frame[0]) << 8) | quint8(frame[1]);
        // The master gave up on this request; its late reply is not a result.
        if (m_requests->isFinished(transactionId))
            continue;
        const int unitId = quint8(frame[6]);
        const int function = quint8(frame[7]);
        const std::optional<PairedRead> paired =
            m_requests->pairReply(unitId, function, transactionId, nullptr);
        ParsedUnit unit;
        // The PDU's data stays in the frame, which outlives the decode.
        const QByteArray data = QByteArray::fromRawData(frame.constData() + 8, frame.size() - 8);
        unit.message = decodeModbusPdu(unitId, function, data, m_fieldNames, paired);
        unit.end = chunk.size() - (m_buffer.size() - pos);
        unit.raw = frame;
        units.append(unit);
    }
    // Whole: dropped rather than cut, which would copy a buffer a unit still shares.
    if (pos == m_buffer.size())
        m_buffer.clear();
    else
        m_buffer.remove(0, pos);
    return units;
}

void ModbusTcpParser::reset()
{
    m_buffer.clear();
}

} // namespace vtl
