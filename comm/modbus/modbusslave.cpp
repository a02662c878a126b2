#include "comm/modbus/modbusslave.h"

#include "core/command/modbusvalue.h"

#include <QPointer>
#include <algorithm>
#include <cmath>

namespace vtl {

ModbusSlave::ModbusSlave(const ModbusSlaveSettings &settings, const ModbusRegisterImage &image,
                         QObject *parent)
    : QObject(parent), m_settings(settings), m_image(image)
{
}

ModbusSlaveAnswer ModbusSlave::handleRequest(bool tcp, const QByteArray &frame, const QString &endpoint)
{
    const ModbusSlaveAnswer answer =
        answerModbusRequest(m_image, tcp, m_settings.slave, m_settings.replyExceptions, frame);
    if (!answer.handled)
        return answer;
    // A receiver may delete the slave; the answer is ours, so it still goes back.
    const QPointer<ModbusSlave> self(this);
    for (const auto &line : answer.log) {
        Q_EMIT logged(line.first, line.second, endpoint);
        if (!self)
            return answer;
    }
    if (answer.exception) {
        ++m_exceptionCount;
        Q_EMIT statusChanged();
        if (!self)
            return answer;
    }
    for (const Message &change : answer.changes) {
        Q_EMIT changed(change);
        if (!self)
            return answer;
    }
    return answer;
}

void ModbusSlave::noteAnswerSent(const ModbusSlaveAnswer &answer, const QString &endpoint)
{
    ++m_answerCount;
    const QPointer<ModbusSlave> self(this);
    Q_EMIT logged(answer.replyText, answer.replyLevel, endpoint);
    if (self)
        Q_EMIT statusChanged();
}

void ModbusSlave::resetCounters()
{
    m_answerCount = 0;
    m_exceptionCount = 0;
    Q_EMIT statusChanged();
}

QString ModbusSlave::statusText() const
{
    QString text = tr("从站 %1 · 应答 %2").arg(m_settings.slave).arg(m_answerCount);
    if (m_exceptionCount > 0)
        text += tr(" · 异常 %1").arg(m_exceptionCount);
    return text;
}

bool ModbusSlave::acceptsWrite(const ModbusRequest &request) const
{
    return request.slave == m_settings.slave
        && (request.function == 5 || request.function == 6 || request.function == 16);
}

bool ModbusSlave::applyCommand(const ModbusRequest &request)
{
    if (!acceptsWrite(request))
        return false;
    const QString coils = QStringLiteral("co");
    const QString holding = QStringLiteral("hr");
    if (request.function == 5)
        return writeRegisters(coils, request.address, {quint16(request.count != 0 ? 1 : 0)});
    if (request.function == 6) {
        if (request.bit >= 0 && request.bit <= 15)
            return writeBit(holding, request.address, request.bit, request.bitAction);
        return writeRegisters(holding, request.address, {quint16(request.count)});
    }
    return writeRegisters(holding, request.address, request.values);
}

bool ModbusSlave::writeRegisters(const QString &area, int address, const QList<quint16> &values)
{
    if (values.isEmpty() || !modbusSlaveAreaContains(m_image, area, address, int(values.size())))
        return false;
    modbusSlaveWriteValues(m_image, area, address, values);
    QList<int> addresses;
    addresses.reserve(values.size());
    for (qsizetype k = 0; k < values.size(); ++k)
        addresses.append(address + int(k));
    Q_EMIT changed(modbusSlaveChangeMessage(m_image, m_settings.slave, area, addresses));
    return true;
}

bool ModbusSlave::writeBit(const QString &area, int address, int bit, int action)
{
    if ((area != QLatin1String("hr") && area != QLatin1String("ir")) || bit < 0 || bit > 15
        || !modbusSlaveAreaContains(m_image, area, address, 1))
        return false;
    const quint16 value = applyBitAction(quint16(modbusSlaveValue(m_image, area, address)), bit, action);
    return writeRegisters(area, address, {value});
}

bool ModbusSlave::writeTypedValue(const QString &area, int address, double value, const QString &dataType,
                                  const QString &registerOrder)
{
    if (!std::isfinite(value))
        return false;
    if (area == QLatin1String("co") || area == QLatin1String("di"))
        return writeRegisters(area, address, {quint16(value != 0 ? 1 : 0)});
    const std::optional<QString> text = modbusTypedValueText(value, dataType);
    if (!text)
        return false;
    const std::optional<QList<quint16>> registers =
        CommandEncoder::encodeModbusValue(*text, dataType, registerOrder, nullptr, 1.0, 0.0);
    if (!registers)
        return false;
    return writeRegisters(area, address, *registers);
}

std::optional<QString> modbusTypedValueText(double value, const QString &dataType)
{
    const std::optional<std::pair<double, double>> range = CommandEncoder::modbusTypeRange(dataType);
    if (!range)
        return std::nullopt;
    const double minimum = range->first;
    const double maximum = range->second;
    if (dataType == QLatin1String("float32")) {
        constexpr double kFloat32Max = 3.4028234663852886e38;
        return QString::number(std::clamp(value, -kFloat32Max, kFloat32Max), 'g', 17);
    }
    if (dataType == QLatin1String("float64"))
        return QString::number(value, 'g', 17);
    // 2^64 and 2^63 are doubles but no longer integers of the type: converting them
    // would overflow, so they saturate with everything above.
    if (dataType == QLatin1String("uint64")) {
        if (value >= std::ldexp(1.0, 64))
            return QStringLiteral("18446744073709551615");
        return QString::number(quint64(std::round(std::max(value, minimum))));
    }
    if (dataType == QLatin1String("int64")) {
        if (value >= std::ldexp(1.0, 63))
            return QStringLiteral("9223372036854775807");
        return QString::number(qint64(std::round(std::max(value, minimum))));
    }
    return QString::number(qint64(std::round(std::clamp(value, minimum, maximum))));
}

} // namespace vtl
