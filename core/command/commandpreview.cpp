// Texts for people about an encoded command: what goes out, and which values it writes.

#include "core/command/commandencoder.h"

#include "core/binding/valueconversion.h"
#include "core/can/canframe.h"
#include "core/i18n/translator.h"
#include "core/parsing/hextext.h"
#include "core/parsing/textcodec.h"

namespace vtl {

namespace CommandEncoder {

namespace {

QString oneLineText(const QByteArray &bytes, const QString &encoding)
{
    QString text = decodeText(bytes, encoding);
    text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    text.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    text.replace(QLatin1Char('\t'), QLatin1String("\\t"));
    return text;
}

QString bytesDetails(const EncodedCommand &command, const QString &displayFormat)
{
    if (!command.frames.isEmpty()) {
        QStringList lines;
        qint64 start = 0;
        for (const EncodedCommand::FramePart &part : command.frames) {
            lines.append(QStringLiteral("%1 · %2").arg(part.label, bytesToHex(command.bytes.mid(start, part.length), true)));
            start += part.length;
        }
        return lines.join(u'\n');
    }
    if (displayFormat == QLatin1String("HEX"))
        return bytesToHex(command.bytes, true);
    return oneLineText(command.bytes, command.encoding);
}

QString modbusDetails(const EncodedCommand &command)
{
    const ModbusRequest &r = command.modbus;
    const QStringList labels = functionCodeLabels({r.function});
    // Encoders only produce codes of the table; anything else shows its number.
    const QString header = labels.isEmpty() ? QString::number(r.function) : translateString(labels.first());
    QString body;
    if (r.function == 6 && r.bit >= 0 && r.bit <= 15)
        body = modbusValueText(r) + u'\n' + translateText("先用 03 读出该寄存器，只改这一位再写回");
    else if (r.function == 16 && !command.assignments.isEmpty())
        body = translateText("写入 %1 个寄存器").arg(r.values.size());
    else if (r.function >= 5)
        body = translateText("写入值 %1").arg(modbusValueText(r));
    else
        body = translateText("读取数量 %1").arg(modbusValueText(r));
    return translateText("%1\n从站 %2 · 地址 %3\n%4").arg(header, QString::number(r.slave), QString::number(r.address), body);
}

} // namespace

QString commandSummary(const EncodedCommand &command, bool withAddresses)
{
    QStringList lines;
    for (const ValueAssignment &a : command.assignments) {
        const QString value =
            a.convertedText.isEmpty() ? a.valueText : QStringLiteral("%1 → %2").arg(a.valueText, a.convertedText);
        QString line = QStringLiteral("%1 = %2").arg(a.name, value);
        if (withAddresses && a.hasAddress)
            line = translateText("%1 (%2 · 地址 %3)").arg(line, a.dataType, QString::number(a.address));
        lines.append(line);
    }
    return lines.join(u'\n');
}

QString commandDetails(const EncodedCommand &command, const QString &displayFormat)
{
    switch (command.kind) {
    case EncodedCommand::S7Write: {
        const S7::Address &a = command.s7Address;
        // The write data of a BOOL holds the value in its lowest bit, whatever bit the address names.
        const QVariant value = decodeS7Value(command.s7Data, a.type, 0);
        return translateText("写入 %1 (%2)\n值 %3").arg(a.address.text, a.type.name, valueToText(value));
    }
    case EncodedCommand::Bytes:
        return bytesDetails(command, displayFormat);
    case EncodedCommand::Modbus:
        return modbusDetails(command);
    case EncodedCommand::CanMessage:
        return translateText("CAN 报文 %1").arg(command.can.message) + u'\n'
               + translateText("信号赋值 %1").arg(command.can.signalText);
    case EncodedCommand::CanFrame:
        return canFrameText(command.canFrame);
    }
    return QString();
}

QString modbusValueText(const ModbusRequest &request)
{
    if (request.function == 6 && quint32(request.bit) <= 15) {
        switch (request.bitAction) {
        case 0:
            return translateText("位 %1 = 1").arg(request.bit);
        case 1:
            return translateText("位 %1 = 0").arg(request.bit);
        case 2:
            return translateText("位 %1 取反").arg(request.bit);
        default:
            break;
        }
    }
    if (request.function == 5)
        return QLatin1String("0x") + QStringLiteral("%1").arg(quint32(request.count), 4, 16, QLatin1Char('0')).toUpper();
    if (request.function == 16) {
        QStringList values;
        for (quint16 v : request.values)
            values.append(QString::number(v));
        return values.join(QLatin1String(", "));
    }
    return QString::number(request.count);
}

} // namespace CommandEncoder

} // namespace vtl
