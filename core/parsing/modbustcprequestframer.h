#pragma once

#include "core/parsing/parser.h"

#include <QByteArray>

namespace vtl {

// Cuts the requests a Modbus TCP master sends to a local slave by their MBAP header.
// A header that cannot be a Modbus request loses the whole buffer: TCP has no way
// to find the next header once the stream is out of step.
class ModbusTcpRequestFramer : public Parser
{
public:
    QList<QByteArray> feed(const QByteArray &bytes) override;
    void reset() override;

private:
    QByteArray m_buffer;
};

} // namespace vtl
