/*
 * Keeps the reads sent to a device so that a reply, which carries no start address, can be matched
 * to one. Serial reads are filed by slave and function, where a newer read replaces the older, and
 * TCP reads by transaction id in a bounded log. noteRequest has to see a request before its reply
 * is parsed, because pairReply only looks up what is stored; forgetRequest takes the same frame
 * again to withdraw it.
 */
#include "core/parsing/modbusrequests.h"

#include "core/parsing/modbusframing.h"
#include "core/parsing/parser.h"

namespace vtl {

namespace {

int requestWord(QByteArrayView bytes, int at)
{
    return (quint8(bytes[at]) << 8) | quint8(bytes[at + 1]);
}

// Slave address and PDU of a serial (RTU or ASCII) request frame.
std::optional<QByteArray> serialBody(const QByteArray &frame, const QString &parseMode)
{
    if (parseMode == LinkParser::kModeModbus) {
        if (!modbusRtuCrcHolds(frame))
            return std::nullopt;
        return frame.left(frame.size() - 2);
    }
    if (parseMode == LinkParser::kModeModbusAscii)
        return decodeModbusAscii(frame);
    return std::nullopt;
}

} // namespace

void ModbusRequests::noteRequest(const QByteArray &frame, const QString &parseMode)
{
    std::optional<QByteArray> serial;
    QByteArrayView body;
    int transactionId = -1;
    if (parseMode == LinkParser::kModeModbusTcp) {
        if (frame.size() <= 6 || frame[2] != 0 || frame[3] != 0
            || requestWord(frame, 4) != frame.size() - 6)
            return;
        body = QByteArrayView(frame).sliced(6);
        transactionId = requestWord(frame, 0);
        // A reused id loses its old entry even if the new request is a write; otherwise the
        // write's reply could be paired with the old read or be dropped as finished.
        if (m_transactions.remove(transactionId))
            m_transactionOrder.removeAll(transactionId);
    } else {
        serial = serialBody(frame, parseMode);
        if (!serial)
            return;
        body = *serial;
    }
    if (body.size() <= 5)
        return;

    const int slave = quint8(body[0]);
    const int function = quint8(body[1]);
    if (function >= 1 && function <= 4) {
        if (body.size() != 6)
            return;
    } else if (function == 23) {
        // Eleven bytes up to and including the byte count, then two for each register written:
        // with 3 registers the body is 17 bytes.
        if (body.size() < 11 || body.size() != 11 + 2 * requestWord(body, 8))
            return;
    } else {
        return;
    }
    const int start = requestWord(body, 2);
    const int count = requestWord(body, 4);

    if (transactionId >= 0) {
        recordTransaction(transactionId, {slave, function, start, count, false});
    } else {
        // Raised before use, so stored sequences start at 1 and the 0 that pairReply reads for an
        // unknown key means nothing was paired yet.
        ++m_sequence;
        m_latestRead.insert((slave << 8) | function, {start, count, m_sequence});
    }
}

void ModbusRequests::forgetRequest(const QByteArray &frame, const QString &parseMode)
{
    if (parseMode == LinkParser::kModeModbusTcp) {
        if (frame.size() >= 2)
            recordTransaction(requestWord(frame, 0), {0, 0, 0, 0, true});
        return;
    }
    const std::optional<QByteArray> body = serialBody(frame, parseMode);
    if (!body || body->size() <= 5)
        return;
    const int key = (quint8((*body)[0]) << 8) | quint8((*body)[1]);
    const auto it = m_latestRead.constFind(key);
    // A newer read of the same slave and function stays.
    if (it != m_latestRead.constEnd() && it->start == requestWord(*body, 2)
        && it->count == requestWord(*body, 4))
        m_latestRead.erase(it);
}

std::optional<PairedRead> ModbusRequests::pairReply(int slave, int function, int transactionId,
                                                    QHash<int, int> *lastPaired)
{
    if (transactionId < 0) {
        // An exception reply answers the read of its base function.
        const int key = (slave << 8) | (function & 0x7F);
        const auto it = m_latestRead.constFind(key);
        if (it == m_latestRead.constEnd())
            return std::nullopt;
        if (lastPaired) {
            // The same sequence means this read has already been answered once. A repeat of the
            // same request gets a new sequence and can be paired again.
            if (lastPaired->value(key, 0) == it->sequence)
                return std::nullopt;
            lastPaired->insert(key, it->sequence);
        }
        return PairedRead{it->start, it->count};
    }
    const auto it = m_transactions.constFind(transactionId);
    // Masking the exception bit turns 0x83 back into 3, the function recorded for the read.
    if (it == m_transactions.constEnd() || it->finished || it->slave != slave
        || it->function != (function & 0x7F))
        return std::nullopt;
    return PairedRead{it->start, it->count};
}

bool ModbusRequests::isFinished(int transactionId) const
{
    const auto it = m_transactions.constFind(transactionId);
    return it != m_transactions.constEnd() && it->finished;
}

void ModbusRequests::recordTransaction(int id, const TransactionEntry &entry)
{
    if (!m_transactions.contains(id))
        m_transactionOrder.append(id);
    // An id already in the log is overwritten but keeps its place in the order list, which must
    // hold each id once for eviction to stay correct.
    m_transactions.insert(id, entry);
    while (m_transactionOrder.size() > kMaxTransactions)
        m_transactions.remove(m_transactionOrder.takeFirst());
}

} // namespace vtl
