// Commands whose values come from an input list: a rendered template (text, JSON,
// HEX, CAN) or one function-16 write over consecutive registers.

#include "core/command/commandencoder.h"

#include "core/i18n/translator.h"
#include "core/parsing/hextext.h"
#include "core/project/datapoints.h"
#include "core/project/valuetext.h"

#include <QRegularExpression>

namespace vtl {

namespace CommandEncoder {

namespace {

const QString kHexStringType = QStringLiteral("HEX字符串");

} // namespace

// Returns nullopt only when there is nothing to read: no lookup, no id or no answer. An answer
// with an invalid or null value still gives an assignment, with empty text, and it is left to the
// encoders to accept or refuse that.
std::optional<ValueAssignment> inputAssignment(const CommandInput &input, const InputLookup &lookup)
{
    if (!lookup || input.inputId.isEmpty())
        return std::nullopt;
    const std::optional<InputValue> v = lookup(input.inputId);
    if (!v)
        return std::nullopt;
    ValueAssignment a;
    a.name = v->label.isEmpty() ? widgetIdFromReference(input.inputId) : v->label;
    a.dataType = input.dataType;
    a.valueText = v->value.isValid() && !v->value.isNull() ? variantToText(v->value) : QString();
    return a;
}

// The index counts from zero, the message from one. Whether the reference contains a point name
// decides if the message speaks of a data point or of a widget.
CommandResult missingInputError(qsizetype index, const QString &inputId)
{
    const QString point = pointNameFromReference(inputId);
    if (point.isEmpty())
        return CommandResult::failure(translateText("输入列表第 %1 行没有可用的输入值（%2）")
                                          .arg(index + 1)
                                          .arg(widgetIdFromReference(inputId)));
    return CommandResult::failure(translateText("第 %1 行的工程数据点 %2 没有有效值").arg(index + 1).arg(point));
}

// Walks the template piece by piece and builds up to three forms side by side: the rendered text,
// the bytes for HEX and CAN, and the variable map for JSON. The encoder for the command kind then
// takes the form it needs.
CommandResult encodeInputList(const QJsonObject &properties, CommandKind kind, const QList<CommandInput> &inputs,
                              const InputLookup &lookup, BinaryFrameLayout *layout,
                              const std::optional<QJsonObject> &sendTemplate)
{
    QHash<QString, qsizetype> positions;
    for (qsizetype i = 0; i < inputs.size(); ++i) {
        const QString &variable = inputs.at(i).variable;
        // Checked for every row, including rows that the template does not use, so a variable
        // always leads to exactly one row.
        if (!isTemplateVariableName(variable) || positions.contains(variable))
            return CommandResult::failure(translateText("输入列表第 %1 行的模板变量无效或重复").arg(i + 1));
        positions.insert(variable, i);
    }

    const bool binary = kind == CommandKind::Hex || kind == CommandKind::Can;
    const bool bigEndian = byteOrderOf(properties);
    // Without a template of its own, the command needs a row whose variable is named "value".
    const QString templateText = propertyText(properties, QStringLiteral("commandTemplate"), QStringLiteral("{value}"));

    QString text;
    QByteArray payload;
    // Byte errors are kept rather than returned, so that undefined variables and missing inputs
    // further along are still reported first. Once it is set, no more bytes are collected.
    QString firstError;
    QHash<QString, QString> jsonVariables;
    // One slot per row, filled when the template first uses the row. A variable used twice is thus
    // read once, and unused rows are neither read nor shown.
    QList<std::optional<ValueAssignment>> entries(inputs.size());
    bool usedVariable = false;
    static const QRegularExpression canSeparator(QStringLiteral("[=,;\\r\\n]"));

    const auto addBytes = [&](const QByteArray &bytes) {
        payload += bytes;
        if (layout)
            layout->segmentSizes.append(bytes.size());
    };

    for (const TemplatePiece &piece : templateVariables(templateText)) {
        if (!piece.isVariable) {
            text += piece.text;
            if (binary && firstError.isEmpty()) {
                if (const std::optional<QByteArray> bytes = hexToBytes(piece.text))
                    addBytes(*bytes);
                else if (kind == CommandKind::Can)
                    firstError = translateText("CAN 数据不是有效的 HEX: %1").arg(piece.text);
                else
                    firstError = translateText("HEX 格式错误，请检查内容、帧头和帧尾");
            }
            continue;
        }
        usedVariable = true;
        const auto found = positions.constFind(piece.text);
        if (found == positions.constEnd())
            return CommandResult::failure(
                translateText("发送模板中的变量 %1 未在输入列表中定义").arg(placeholder(piece.text)));
        const qsizetype i = *found;
        const CommandInput &input = inputs.at(i);
        if (!entries.at(i)) {
            entries[i] = inputAssignment(input, lookup);
            if (!entries.at(i))
                return missingInputError(i, input.inputId);
        }
        ValueAssignment &entry = *entries[i];
        // A value such as "5,6" would put separators into the rendered signal text that the
        // template did not contain.
        if (kind == CommandKind::Can && entry.valueText.contains(canSeparator))
            return CommandResult::failure(translateText("%1 的输入值包含 CAN 信号分隔符").arg(entry.name));
        // JSON values are not spliced into the text; encodeJsonTemplate gets them by variable
        // name.
        if (kind == CommandKind::Json) {
            if (!jsonVariables.contains(piece.text))
                jsonVariables.insert(piece.text, jsonValueText(entry.valueText));
            continue;
        }
        text += entry.valueText;
        if (!binary || !firstError.isEmpty())
            continue;
        // Only HEX commands apply the row's conversion expression; for CAN it is dropped.
        const QJsonValue expression =
            kind == CommandKind::Hex ? input.valueExpression : QJsonValue(QJsonValue::Undefined);
        ConversionReport report;
        // HEX strings are already bytes in text form and bypass both byte order and expression.
        const std::optional<QByteArray> bytes = input.dataType == kHexStringType
                                                    ? hexToBytes(entry.valueText)
                                                    : convertValue(entry.valueText, input.dataType, bigEndian,
                                                                   expression, report);
        if (bytes) {
            entry.convertedText = report.convertedText;
            addBytes(*bytes);
        } else if (report.error.isEmpty()) {
            firstError = translateText("%1 无法按 %2 编码，请检查输入值")
                             .arg(entry.name, translateString(input.dataType));
        } else {
            firstError = translateText("输入列表第 %1 行（%2）：%3").arg(i + 1).arg(entry.name, report.error);
        }
    }
    // A template of fixed text alone is refused, even if it could be encoded.
    if (!usedVariable)
        return CommandResult::failure(translateText("发送模板至少需要引用一个输入列表变量，如 {p1}"));

    CommandResult result;
    switch (kind) {
    case CommandKind::Text:
        result = encodeTextLine(properties, text, sendTemplate);
        break;
    case CommandKind::Json:
        result = encodeJsonTemplate(properties, jsonVariables, sendTemplate);
        break;
    case CommandKind::Can:
        // A command from an input list is sent once; it never becomes a cyclic CAN task.
        result = encodeCan(properties, text, firstError.isEmpty() ? std::optional<QByteArray>(payload) : std::nullopt,
                           firstError, layout, sendTemplate, true);
        break;
    case CommandKind::Hex:
        // HEX has only the bytes to send, so the kept error is final here.
        if (!firstError.isEmpty())
            return CommandResult::failure(firstError);
        result = encodeHexPayload(properties, payload, layout, sendTemplate);
        break;
    default:
        // Other kinds get neither a command nor an error, which reads as nothing to send.
        return CommandResult();
    }
    if (result.command) {
        // Assignments follow the order of the input list, not the order of use in the template.
        for (const std::optional<ValueAssignment> &entry : entries) {
            if (entry)
                result.command->assignments.append(*entry);
        }
    }
    return result;
}

// Lays the encoded values one after another from mbAddress on, each taking as many registers as
// its type needs. A single bad row fails the whole write, so no partial request is returned.
CommandResult encodeModbusMultiWrite(const QJsonObject &properties, const QList<CommandInput> &inputs,
                                     const InputLookup &lookup)
{
    const QString addressMessage = translateText("Modbus 从站地址或寄存器地址超出范围");
    const IntResult slave = intProperty(properties, QStringLiteral("mbSlave"), 1);
    const IntResult address = intProperty(properties, QStringLiteral("mbAddress"), 0);
    if (!slave.ok || !address.ok || slave.value < 1 || slave.value > 247 || address.value < 0
        || address.value > 65535)
        return CommandResult::failure(addressMessage);
    const QString order = propertyText(properties, QStringLiteral("mbRegOrder"), registerOrderLabels().first());

    QList<quint16> registers;
    QList<ValueAssignment> entries;
    for (qsizetype i = 0; i < inputs.size(); ++i) {
        const CommandInput &input = inputs.at(i);
        std::optional<ValueAssignment> entry = inputAssignment(input, lookup);
        if (!entry)
            return missingInputError(i, input.inputId);
        // Scale and offset belong to the first value only.
        const bool first = registers.isEmpty();
        const double scale = first ? numberProperty(properties, QStringLiteral("mbScale"), 1) : 1.0;
        const double offset = first ? numberProperty(properties, QStringLiteral("mbOffset"), 0) : 0.0;
        QString error;
        const std::optional<QList<quint16>> regs =
            encodeModbusValue(entry->valueText.trimmed(), input.dataType, order, &error, scale, offset);
        if (!regs)
            return CommandResult::failure(translateText("%1 的写入值无效：%2").arg(entry->name, error));
        // Taken before the value's own registers are appended: with base address 100 and a first
        // value of two registers, the second value gets 102.
        entry->address = qint32(address.value + registers.size());
        entry->hasAddress = true;
        entries.append(*entry);
        registers += *regs;
        // 123 registers is the Modbus limit for function 16. Checking inside the loop stops before
        // further inputs are read.
        if (registers.size() > 123)
            return CommandResult::failure(translateText("FC16 每帧最多写入 123 个寄存器"));
        // The sum is one past the last register written, so 65536 is still allowed: one register
        // at 65535 fits, two do not.
        if (address.value + registers.size() > 65536)
            return CommandResult::failure(addressMessage);
    }
    ModbusRequest request;
    request.slave = qint32(slave.value);
    request.function = 16;
    request.address = qint32(address.value);
    request.count = qint32(registers.size());
    request.values = registers;
    EncodedCommand command = modbusCommand(properties, request);
    command.assignments = entries;
    return CommandResult::success(std::move(command));
}

} // namespace CommandEncoder

} // namespace vtl
