#pragma once

#include "comm/modbus/modbusregisterimage.h"
#include "comm/modbus/modbusslaveanswer.h"
#include "comm/modbus/modbusslavesettings.h"
#include "core/common/message.h"
#include "core/parsing/modbusrequest.h"

#include <QByteArray>
#include <QObject>
#include <QString>

namespace vtl {

// The local Modbus slave of a connection card: answers the requests its link frames,
// counts replies and exceptions, and takes local writes so that a page can act as the
// device a remote master polls.
class ModbusSlave : public QObject
{
    Q_OBJECT
public:
    ModbusSlave(const ModbusSlaveSettings &settings, const ModbusRegisterImage &image,
                QObject *parent = nullptr);

    const ModbusSlaveSettings &settings() const { return m_settings; }
    const ModbusRegisterImage &image() const { return m_image; }
    int answerCount() const { return m_answerCount; }
    int exceptionCount() const { return m_exceptionCount; }

    ModbusSlaveAnswer handleRequest(bool tcp, const QByteArray &frame, const QString &endpoint);
    // The link wrote the answer's reply completely.
    void noteAnswerSent(const ModbusSlaveAnswer &answer, const QString &endpoint);
    void resetCounters();
    QString statusText() const;

    bool acceptsWrite(const ModbusRequest &request) const;
    bool applyCommand(const ModbusRequest &request);
    bool writeRegisters(const QString &area, int address, const QList<quint16> &values);
    bool writeBit(const QString &area, int address, int bit, int action);
    bool writeTypedValue(const QString &area, int address, double value, const QString &dataType,
                         const QString &registerOrder);

Q_SIGNALS:
    void changed(const vtl::Message &message);
    void logged(const QString &text, const QString &level, const QString &endpoint);
    void statusChanged();

private:
    ModbusSlaveSettings m_settings;
    ModbusRegisterImage m_image;
    qint32 m_answerCount = 0;
    qint32 m_exceptionCount = 0;
};

// The text encodeModbusValue is given for a value of a data type: clamped to the type,
// integers rounded half away from zero. None for a type outside the Modbus table.
std::optional<QString> modbusTypedValueText(double value, const QString &dataType);

} // namespace vtl
