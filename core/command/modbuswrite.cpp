// Single Modbus writes of widgets and switches, and the framing of one request.

#include "core/command/commandencoder.h"

#include "core/common/errortext.h"
#include "core/i18n/translator.h"
#include "core/parsing/modbusframing.h"

#include <QJsonValue>

#include <atomic>

namespace vtl {

namespace CommandEncoder {

namespace {

// These two texts are compared with the stored mbArea property, so they must match it exactly and
// must not be translated.
const QString kHoldingRegister = QStringLiteral("保持寄存器");
const QString kHoldingRegisterBit = QStringLiteral("保持寄存器位");

QString addressRangeMessage() { return translateText("Modbus 从站地址或寄存器地址超出范围"); }

bool slaveAndAddressValid(qint64 slave, qint64 address)
{
    // Slave 0 is the Modbus broadcast address, which no device answers, and 248 to 255 are
    // reserved.
    return slave >= 1 && slave <= 247 && address >= 0 && address <= 65535;
}

QString mbValueText(const QJsonObject &properties)
{
    const QJsonValue v = properties.value(QStringLiteral("mbValue"));
    // A JSON true or false is turned into the digits that the integer parsing of coil and bit
    // writes expects.
    if (v.isBool())
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    return propertyText(properties, QStringLiteral("mbValue"), QStringLiteral("1"));
}

} // namespace

// Handles coil writes and reads; the meaning of value depends on the function, being the coil
// state for kind 2 and the number of items to read for kind 1. Register writes end in the last
// error here, as they need the data type that checkModbusWriteValue takes.
std::optional<ModbusRequest> checkModbusRange(qint64 slave, qint64 function, qint64 address, qint64 value,
                                              QString *error)
{
    if (!slaveAndAddressValid(slave, address))
        return noValue(error, addressRangeMessage());
    // Clamping before the cast keeps a huge code from wrapping into a valid one: 4294967302 would
    // become 6 as a 32-bit integer. Both clamp ends, −1 and 1000, are missing from the table and
    // give kind 0.
    const FunctionCodeInfo info = functionCodeInfo(int(qBound<qint64>(qint64(-1), function, qint64(1000))));
    ModbusRequest request;
    request.slave = qint32(slave);
    request.function = qint32(function);
    request.address = qint32(address);
    if (info.kind == 2) {
        // 65280 is 0xFF00, the value that means "on" in a Modbus coil write. Both 1 and 65280 are
        // accepted and sent as 65280.
        if (value != 0 && value != 1 && value != 65280)
            return noValue(error, translateText("Modbus 线圈值应为 0 或 1"));
        request.count = value != 0 ? 65280 : 0;
        return request;
    }
    // The last address read may be 65535 at most: from address 65535 a quantity of 1 passes and 2
    // is refused.
    if (info.kind == 1 && value >= 1 && value <= info.maxQuantity && address + value <= 65536) {
        request.count = qint32(value);
        return request;
    }
    return noValue(error, translateText("Modbus 值或读取数量超出功能码允许范围"));
}

// Register writes are encoded by data type, scale and offset; for the other kinds the text must be
// an integer and those settings are ignored.
std::optional<ModbusRequest> checkModbusWriteValue(qint64 slave, qint64 function, qint64 address,
                                                   const QString &valueText, const QString &dataType,
                                                   const QString &registerOrder, QString *error, double scale,
                                                   double offset)
{
    const FunctionCodeInfo info = functionCodeInfo(int(qBound<qint64>(qint64(-1), function, qint64(1000))));
    if (info.kind != 3) {
        const IntResult value = parseInteger(valueText);
        if (!value.ok)
            return noValue(error, translateText("Modbus 地址和值必须是整数"));
        return checkModbusRange(slave, function, address, value.value, error);
    }
    if (!slaveAndAddressValid(slave, address))
        return noValue(error, addressRangeMessage());
    // This only chooses a more helpful message for types too wide for function 06. An unknown type
    // has 0 registers, matches neither case and is reported by encodeModbusValue below.
    if (function == 6 && !info.dataTypes.contains(dataType)) {
        const int registers = modbusRegisterCount(dataType);
        if (registers == 2)
            return noValue(error, translateText("32 位数据占两个寄存器，请用 16 写多个寄存器"));
        if (registers == 4)
            return noValue(error, translateText("64 位数据占四个寄存器，请用 16 写多个寄存器"));
    }
    QString message;
    const std::optional<QList<quint16>> registers =
        encodeModbusValue(valueText, dataType, registerOrder, &message, scale, offset);
    if (!registers)
        return noValue(error, message);
    // The whole value must fit the address space: a float32 may start at 65534 but not at 65535.
    if (address + registers->size() > 65536)
        return noValue(error, addressRangeMessage());
    ModbusRequest request;
    request.slave = qint32(slave);
    request.function = qint32(function);
    request.address = qint32(address);
    // The meaning of count differs: for 06 it is the register value itself, for 16 the number of
    // registers, whose contents go into values.
    if (function == 6) {
        request.count = registers->isEmpty() ? 0 : registers->first();
    } else {
        request.count = qint32(registers->size());
        request.values = *registers;
    }
    return request;
}

// A given value takes precedence over the stored mbValue. The write is either a whole value,
// checked by checkModbusWriteValue, or a single bit of a holding register, checked here.
CommandResult encodeModbusWrite(const QJsonObject &properties, const std::optional<QString> &value)
{
    const IntResult slave = intProperty(properties, QStringLiteral("mbSlave"), 1);
    const IntResult address = intProperty(properties, QStringLiteral("mbAddress"), 0);
    if (!slave.ok || !address.ok)
        return CommandResult::failure(translateText("Modbus 地址和值必须是整数"));
    // A missing label defaults to that of function 06, whereas a label that matches no function is
    // refused below.
    const QString label = propertyText(properties, QStringLiteral("mbFunc"), functionLabel(6));
    const int function = functionCodeFromLabel(label);
    // A mistyped label must never fall through to some other request.
    if (function == kUnknownFunctionCode)
        return CommandResult::failure(translateText("未知的 Modbus 功能码：%1").arg(label));
    const QString storedValue = mbValueText(properties);
    const int bit = modbusBit(properties);

    ModbusRequest request;
    // Only function 06 with a bit number takes the bit branch; for other functions a stored bit
    // number has no effect.
    if (function != 6 || bit == -1) {
        const double offset = numberProperty(properties, QStringLiteral("mbOffset"), 0);
        const double scale = numberProperty(properties, QStringLiteral("mbScale"), 1);
        const QString order = propertyText(properties, QStringLiteral("mbRegOrder"), registerOrderLabels().first());
        const QString dataType = propertyText(properties, QStringLiteral("mbDataType"), QStringLiteral("uint16"));
        QString error;
        const std::optional<ModbusRequest> checked =
            checkModbusWriteValue(slave.value, function, address.value, value ? *value : storedValue, dataType,
                                  order, &error, scale, offset);
        if (!checked)
            return CommandResult::failure(error);
        request = *checked;
    } else {
        // The bit branch does not pass through checkModbusWriteValue, so it has to check the
        // addresses itself.
        if (!slaveAndAddressValid(slave.value, address.value))
            return CommandResult::failure(addressRangeMessage());
        int action = 0;
        // The stored action counts only when the caller gives no value, so an explicit on or off
        // always wins over a stored invert.
        if (!value && properties.contains(QStringLiteral("mbBitAction"))) {
            const qsizetype index =
                bitActionLabels().indexOf(propertyText(properties, QStringLiteral("mbBitAction")));
            // A text that is not in the list has index −1 and falls back to 0, which sets the bit.
            action = index == 1 || index == 2 ? int(index) : 0;
        } else {
            const IntResult v = parseInteger(value ? *value : storedValue);
            if (!v.ok || (v.value != 0 && v.value != 1))
                return CommandResult::failure(translateText("寄存器位的写入值应为 0 或 1"));
            // The numbering follows bitActionLabels, so the value 1 becomes action 0 (set) and the
            // value 0 becomes action 1 (reset).
            action = v.value == 1 ? 0 : 1;
        }
        request.slave = qint32(slave.value);
        request.function = 6;
        request.address = qint32(address.value);
        // The request carries the bit and the action instead of a register value. The frame
        // functions below pass on neither of the two, only count and values.
        request.count = 0;
        request.bit = bit;
        request.bitAction = action;
    }
    return CommandResult::success(modbusCommand(properties, request));
}

// The code is chosen from the area, not from the stored function. Function 16 is kept only for a
// holding register with a write point whose mbFunc already names it; an area other than the two
// register texts, including a missing one, gives the coil write 05.
int toggleFunctionCode(const QJsonObject &properties)
{
    const QString area = propertyText(properties, QStringLiteral("mbArea"));
    if (area == kHoldingRegister) {
        const QJsonValue func = properties.value(QStringLiteral("mbFunc"));
        if (!stringProperty(properties, QStringLiteral("mbWritePoint")).isEmpty() && func.isString()
            && functionCodeFromLabel(func.toString()) == 16)
            return 16;
        return 6;
    }
    if (area == kHoldingRegisterBit)
        return 6;
    return 5;
}

// Works on a copy, so the caller's properties keep their stored function, bit and action.
CommandResult toggleModbusWrite(const QJsonObject &properties, bool on)
{
    QJsonObject copy = properties;
    const int function = toggleFunctionCode(copy);
    copy.insert(QStringLiteral("mbFunc"), functionLabel(function));
    // Without a write point a leftover type such as float32 must not decide the encoding, and
    // function 06 would refuse it anyway.
    if (stringProperty(copy, QStringLiteral("mbWritePoint")).isEmpty())
        copy.insert(QStringLiteral("mbDataType"), QStringLiteral("uint16"));
    if (propertyText(copy, QStringLiteral("mbArea")) == kHoldingRegisterBit) {
        if (!copy.contains(QStringLiteral("mbBit")))
            copy.insert(QStringLiteral("mbBit"), 0);
    } else {
        // Outside the bit area a leftover bit number must go, since encodeModbusWrite would
        // otherwise take function 06 as a write of that single bit.
        copy.remove(QStringLiteral("mbBit"));
    }
    copy.remove(QStringLiteral("mbBitAction"));
    // The on or off text still passes through the stored scale and offset for whole registers:
    // with scale 0.5 and offset 0, on writes 2.
    return encodeModbusWrite(copy, on ? QStringLiteral("1") : QStringLiteral("0"));
}

EncodedCommand modbusCommand(const QJsonObject &properties, const ModbusRequest &request)
{
    EncodedCommand command;
    command.kind = EncodedCommand::Modbus;
    command.modbus = request;
    command.targetId = stringProperty(properties, QStringLiteral("commandTargetId"));
    command.endpoint = stringProperty(properties, QStringLiteral("commandEndpoint"));
    return command;
}

// count is passed twice because a request keeps either the written value or the quantity in that
// one field, depending on the function. The ASCII and TCP variants do the same.
QByteArray modbusRtuFrame(const ModbusRequest &request)
{
    return buildModbusRtuRequest(request.slave, request.function, request.address, request.count, request.count,
                                 request.values);
}

QByteArray modbusAsciiFrame(const ModbusRequest &request)
{
    return buildModbusAsciiRequest(request.slave, request.function, request.address, request.count, request.count,
                                   request.values);
}

QByteArray modbusTcpFrame(const ModbusRequest &request, quint16 transactionId)
{
    return buildModbusTcpRequest(request.slave, request.function, request.address, request.count, request.count,
                                 transactionId, request.values);
}

quint16 nextModbusTransactionId()
{
    // Shared by the Modbus masters of every link.
    static std::atomic<quint32> counter{0};
    // The first number is 1, and the cast keeps the low 16 bits, so 65535 is followed by 0 and
    // numbers repeat after 65536 calls. Relaxed order is enough, as the counter guards no other
    // data and the increment itself is atomic.
    return quint16(counter.fetch_add(1, std::memory_order_relaxed) + 1);
}

} // namespace CommandEncoder

} // namespace vtl
