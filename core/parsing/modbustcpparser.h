#pragma once

#include "core/parsing/modbusrequests.h"
#include "core/parsing/parser.h"

#include <memory>

namespace vtl {

// Cuts Modbus TCP replies (MBAP header and PDU) out of a master's receive stream,
// pairs them by transaction id with the reads of the request log and decodes them.
class ModbusTcpParser : public Parser
{
public:
    // Without a log the parser keeps an empty one of its own.
    explicit ModbusTcpParser(QStringList fieldNames = {},
                             std::shared_ptr<ModbusRequests> requests = nullptr);
    ~ModbusTcpParser() override;

    QList<ParsedUnit> decode(const QByteArray &chunk) override;
    void reset() override;

    const QStringList &fieldNames() const { return m_fieldNames; }
    const std::shared_ptr<ModbusRequests> &requests() const { return m_requests; }
    // Bytes held for a reply not complete yet.
    qsizetype bufferedBytes() const { return m_buffer.size(); }

private:
    QStringList m_fieldNames;
    std::shared_ptr<ModbusRequests> m_requests;
    QByteArray m_buffer;
};

} // namespace vtl
