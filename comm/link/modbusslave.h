#pragma once

#include "core/parsing/parser.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>

namespace vtl {

// What a link needs of its local Modbus slave: the answer to one request frame, the reply
// delay, and word that the reply went out. The register image and the answering of
// requests are added by the Modbus slave work, which fills in these types.
struct ModbusSlaveSettings
{
    int replyDelayMs = 0;
};

struct ModbusSlaveAnswer
{
    bool handled = false;
    QByteArray response; // empty: no reply
};

class ModbusSlave : public QObject
{
    Q_OBJECT
public:
    explicit ModbusSlave(const ModbusSlaveSettings &settings, QObject *parent = nullptr);

    const ModbusSlaveSettings &settings() const { return m_settings; }

    virtual ModbusSlaveAnswer handleRequest(bool tcp, const QByteArray &frame,
                                            const QString &endpoint);
    virtual void noteAnswerSent(const ModbusSlaveAnswer &answer, const QString &endpoint);

private:
    ModbusSlaveSettings m_settings;
};

// Request framer of the slave role: "modbus" (RTU) or "modbus_tcp"; null for other modes.
std::unique_ptr<Parser> createModbusRequestFramer(const QString &mode);

} // namespace vtl
