#pragma once

#include "core/parsing/modbusrequests.h"
#include "core/parsing/parser.h"

#include <QHash>
#include <memory>

namespace vtl {

// Cuts Modbus RTU replies out of a master's receive stream, pairs them with the reads
// of the request log and decodes them.
class ModbusRtuParser : public Parser
{
public:
    // Without a log the parser keeps an empty one of its own.
    explicit ModbusRtuParser(QStringList fieldNames = {},
                             std::shared_ptr<ModbusRequests> requests = nullptr);
    ~ModbusRtuParser() override;

    QList<ParsedUnit> decode(const QByteArray &chunk) override;
    void reset() override;

    const QStringList &fieldNames() const { return m_fieldNames; }
    const std::shared_ptr<ModbusRequests> &requests() const { return m_requests; }
    // Bytes held for a reply not complete yet.
    qsizetype bufferedBytes() const { return m_buffer.size(); }

protected:
    // The unit of one reply; `reply` is the slave address and PDU.
    ParsedUnit replyUnit(const QByteArray &reply, const QByteArray &raw, qint64 end);

    QStringList m_fieldNames;
    std::shared_ptr<ModbusRequests> m_requests;
    QHash<int, int> m_lastPaired; // (slave << 8) | function -> sequence last paired
    QByteArray m_buffer;
};

} // namespace vtl
