#include "comm/link/modbusslave.h"

namespace vtl {

namespace {

// Until the real framers exist every chunk is taken as one request.
class ChunkRequestFramer : public Parser
{
public:
    void reset() override {}
};

} // namespace

ModbusSlave::ModbusSlave(const ModbusSlaveSettings &settings, QObject *parent)
    : QObject(parent), m_settings(settings)
{
}

ModbusSlaveAnswer ModbusSlave::handleRequest(bool, const QByteArray &, const QString &)
{
    return {};
}

void ModbusSlave::noteAnswerSent(const ModbusSlaveAnswer &, const QString &)
{
}

std::unique_ptr<Parser> createModbusRequestFramer(const QString &mode)
{
    if (mode != LinkParser::kModeModbus && mode != LinkParser::kModeModbusTcp)
        return nullptr;
    return std::make_unique<ChunkRequestFramer>();
}

} // namespace vtl
