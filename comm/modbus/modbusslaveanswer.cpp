#include "comm/modbus/modbusslaveanswer.h"

#include "core/i18n/translator.h"
#include "core/parsing/hextext.h"
#include "core/parsing/modbusframing.h"

namespace vtl {

namespace {

int pduWord(const QByteArray &bytes, int at)
{
    return (quint8(bytes.at(at)) << 8) | quint8(bytes.at(at + 1));
}

void appendWord(QByteArray &bytes, int value)
{
    bytes.append(char((value >> 8) & 0xFF));
    bytes.append(char(value & 0xFF));
}

ModbusPduAnswer failWith(int code)
{
    ModbusPduAnswer answer;
    answer.exception = code;
    return answer;
}

QList<qint32> addressRange(int address, int count)
{
    QList<qint32> addresses;
    addresses.reserve(count);
    for (int k = 0; k < count; ++k)
        addresses.append(address + k);
    return addresses;
}

const char *areaOfFunction(int function)
{
    switch (function) {
    case 1: case 5: case 15: return "co";
    case 2: return "di";
    case 3: case 6: case 16: return "hr";
    default: return "ir";
    }
}

} // namespace

QString modbusFunctionName(int function)
{
    switch (function) {
    case 1: return translateText("读线圈");
    case 2: return translateText("读离散输入");
    case 3: return translateText("读保持寄存器");
    case 4: return translateText("读输入寄存器");
    case 5: return translateText("写单线圈");
    case 6: return translateText("写单寄存器");
    case 15: return translateText("写多个线圈");
    case 16: return translateText("写多个寄存器");
    default: return QString();
    }
}

QString modbusExceptionName(int code)
{
    QString name;
    switch (code) {
    case 1: name = translateText("非法功能码"); break;
    case 2: name = translateText("非法数据地址"); break;
    case 3: name = translateText("非法数据值"); break;
    default: break;
    }
    return translateText("异常 %1 %2").arg(code, 2, 16, QLatin1Char('0')).arg(name);
}

QString describeModbusRequest(const QByteArray &pdu)
{
    if (pdu.isEmpty())
        return translateText("功能码 %1").arg(QStringLiteral("00"));
    const int function = quint8(pdu.at(0));
    const QString name = modbusFunctionName(function);
    if (name.isEmpty())
        return translateText("功能码 %1").arg(QStringLiteral("%1").arg(function, 2, 16, QLatin1Char('0')).toUpper());
    if (pdu.size() < 5)
        return name;
    const int address = pduWord(pdu, 1);
    const int value = pduWord(pdu, 3);
    if (function == 5)
        return name + QLatin1Char(' ')
            + translateText("地址 %1 值 %2").arg(address).arg(QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0')).toUpper());
    if (function == 6)
        return name + QLatin1Char(' ') + translateText("地址 %1 值 %2").arg(address).arg(value);
    return name + QLatin1Char(' ') + translateText("地址 %1 数量 %2").arg(address).arg(value);
}

ModbusPduAnswer answerModbusPdu(ModbusRegisterImage &image, const QByteArray &pdu)
{
    if (pdu.isEmpty())
        return failWith(1);
    const int function = quint8(pdu.at(0));
    if (modbusFunctionName(function).isEmpty())
        return failWith(1);
    if (function > 6 ? (pdu.size() < 6 || pdu.size() != quint8(pdu.at(5)) + 6) : pdu.size() != 5)
        return failWith(3);

    const int address = pduWord(pdu, 1);
    const int quantity = pduWord(pdu, 3);
    const QString area = QString::fromLatin1(areaOfFunction(function));
    const auto fits = [&](int count) { return modbusSlaveAreaContains(image, area, address, count); };
    // For reads of a range already known to fit: the area is looked up once, not per item.
    const auto fittingArea = [&]() -> const ModbusSlaveArea & {
        return image.areas[size_t(modbusSlaveAreaIndex(area))];
    };

    ModbusPduAnswer answer;
    switch (function) {
    case 1:
    case 2: {
        if (quantity < 1 || quantity > 2000)
            return failWith(3);
        if (!fits(quantity))
            return failWith(2);
        QByteArray bits((quantity + 7) / 8, 0);
        const ModbusSlaveArea &a = fittingArea();
        for (int j = 0; j < quantity; ++j) {
            if (a.values.value(address - a.start + j) != 0)
                bits[j / 8] = char(quint8(bits.at(j / 8)) | (1 << (j % 8)));
        }
        answer.response.append(char(function));
        answer.response.append(char(bits.size()));
        answer.response.append(bits);
        return answer;
    }
    case 3:
    case 4: {
        if (quantity < 1 || quantity > 125)
            return failWith(3);
        if (!fits(quantity))
            return failWith(2);
        answer.response.append(char(function));
        answer.response.append(char(2 * quantity));
        const ModbusSlaveArea &a = fittingArea();
        for (int j = 0; j < quantity; ++j)
            appendWord(answer.response, a.values.value(address - a.start + j));
        return answer;
    }
    case 5:
        if (quantity != 0x0000 && quantity != 0xFF00)
            return failWith(3);
        if (!fits(1))
            return failWith(2);
        modbusSlaveWriteValues(image, area, address, {quint16(quantity == 0xFF00 ? 1 : 0)});
        answer.response = pdu;
        answer.addresses = {address};
        break;
    case 6:
        if (!fits(1))
            return failWith(2);
        modbusSlaveWriteValues(image, area, address, {quint16(quantity)});
        answer.response = pdu;
        answer.addresses = {address};
        break;
    case 15: {
        if (quantity < 1 || quantity > 1968 || quint8(pdu.at(5)) != (quantity + 7) / 8)
            return failWith(3);
        if (!fits(quantity))
            return failWith(2);
        QList<quint16> values;
        values.reserve(quantity);
        for (int j = 0; j < quantity; ++j)
            values.append(quint16((quint8(pdu.at(6 + j / 8)) >> (j % 8)) & 1));
        modbusSlaveWriteValues(image, area, address, values);
        answer.response = pdu.left(5);
        answer.addresses = addressRange(address, quantity);
        break;
    }
    default: { // 16
        if (quantity < 1 || quantity > 123 || quint8(pdu.at(5)) != 2 * quantity)
            return failWith(3);
        if (!fits(quantity))
            return failWith(2);
        QList<quint16> values;
        values.reserve(quantity);
        for (int j = 0; j < quantity; ++j)
            values.append(quint16(pduWord(pdu, 6 + 2 * j)));
        modbusSlaveWriteValues(image, area, address, values);
        answer.response = pdu.left(5);
        answer.addresses = addressRange(address, quantity);
        break;
    }
    }
    answer.area = area;
    return answer;
}

ModbusSlaveAnswer answerModbusRequest(ModbusRegisterImage &image, bool tcp, int slave, bool replyExceptions,
                                      const QByteArray &frame)
{
    ModbusSlaveAnswer answer;
    if (frame.size() < (tcp ? 8 : 4))
        return answer;
    const int unit = quint8(frame.at(tcp ? 6 : 0));
    const QByteArray pdu = tcp ? frame.mid(7) : frame.mid(1, frame.size() - 3);
    const bool accepted = unit == 0 || unit == slave || (tcp && unit == 255);
    if (!accepted)
        return answer;
    const bool broadcast = !tcp && unit == 0;
    answer.handled = true;

    const int function = quint8(pdu.at(0));
    const QString requestLine = QStringLiteral("%1 %2 · %3")
                                    .arg(translateText("收"), bytesToHex(frame, true), describeModbusRequest(pdu));
    const QString broadcastSuffix = QStringLiteral(" · %1 · %2").arg(translateText("广播"), translateText("不应答"));
    const QString info = QStringLiteral("info");
    const QString warn = QStringLiteral("warn");

    if (broadcast && function >= 1 && function <= 4) {
        answer.log.append({requestLine + broadcastSuffix, info});
        return answer;
    }

    const ModbusPduAnswer pduAnswer = answerModbusPdu(image, pdu);
    if (!pduAnswer.area.isEmpty())
        answer.changes.append(modbusSlaveChangeMessage(image, slave, pduAnswer.area, pduAnswer.addresses));

    QByteArray replyPdu;
    QString status;
    if (pduAnswer.exception != 0) {
        answer.exception = true;
        const QString text = modbusExceptionName(pduAnswer.exception);
        if (broadcast) {
            answer.log.append({requestLine + QStringLiteral(" · ") + text + broadcastSuffix, warn});
            return answer;
        }
        if (!replyExceptions) {
            answer.log.append({QStringLiteral("%1 · %2 · %3").arg(requestLine, text, translateText("不应答")), warn});
            return answer;
        }
        replyPdu.append(char(function | 0x80));
        replyPdu.append(char(pduAnswer.exception));
        status = text;
    } else {
        if (broadcast) {
            answer.log.append({requestLine + broadcastSuffix, info});
            return answer;
        }
        replyPdu = pduAnswer.response;
        status = translateText("正常");
    }

    QByteArray reply;
    if (tcp) {
        reply = frame.left(4);
        appendWord(reply, int(replyPdu.size()) + 1);
        reply.append(char(unit));
        reply.append(replyPdu);
    } else {
        reply.append(char(unit));
        reply.append(replyPdu);
        reply.append(crc16Modbus(reply));
    }
    answer.log.append({requestLine, info});
    answer.response = reply;
    answer.replyText = QStringLiteral("%1 %2 · %3").arg(translateText("发"), bytesToHex(reply, true), status);
    answer.replyLevel = answer.exception ? warn : QStringLiteral("ok");
    return answer;
}

} // namespace vtl
