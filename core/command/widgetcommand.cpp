// The entry points of widgets: a press, a value, a choice, a release and a switch state
// each become one command; the send mode decides which encoder does the work.

#include "core/command/commandencoder.h"

#include "core/i18n/translator.h"
#include "core/parsing/hextext.h"
#include "core/project/frametemplates.h"

namespace vtl {

namespace CommandEncoder {

namespace {

// Turns each widget event into a call of the encoder that fits the send mode and settings. The
// fixed texts of buttons, choices, releases and switches mostly meet in encodeValue, which picks
// the encoder by mode. An empty CommandResult is returned where no command is configured, a
// failure where the settings or the value cannot be encoded. Functions that take a layout clear it
// before they do anything else, so a caller does not keep the layout of an earlier command.
const QString kMbFunc = QStringLiteral("mbFunc");
const QString kMbBitAction = QStringLiteral("mbBitAction");

// A function instead of a constant, so the translation is looked up at each call.
QString valueInvalidMessage() { return translateText("数值无效或超出数据类型范围"); }

} // namespace

// The checks run from the most specific setup to the most general and the first match returns, so
// their order decides which settings win when several are filled in. The fixed command text is
// used only when nothing before it applied.
CommandResult buttonFromProperties(const QJsonObject &properties, const InputLookup &lookup,
                                   BinaryFrameLayout *layout, const QJsonObject &frameTemplates)
{
    if (layout)
        layout->reset();
    if (usesFrameSequence(properties))
        return frameSequence(properties, frameTemplates, lookup, FieldEncoding::Send);
    if (usesTemplateFields(properties))
        return encodeTemplateFields(properties, properties.value(QStringLiteral("sendFrameFieldBindings")), lookup,
                                    layout, sendFrameTemplate(frameTemplates, properties), true,
                                    FieldEncoding::Send);

    const CommandKind kind = commandKind(properties);
    // Writing a single bit of a register takes its value from the bit action, so no input is read.
    // The action is added to a copy when the key is missing, and the first label is the default.
    if (kind == CommandKind::ModbusSingle && isRegisterBitWrite(properties)) {
        QJsonObject copy = properties;
        if (!copy.contains(kMbBitAction))
            copy.insert(kMbBitAction, bitActionLabels().first());
        return encodeModbusWrite(copy);
    }

    if (kind == CommandKind::ModbusSingle || kind == CommandKind::S7) {
        const QList<CommandInput> inputs = commandInputs(properties);
        std::optional<ValueAssignment> assignment;
        std::optional<QString> value;
        // These kinds write one value, so only the first input row counts. Without rows the value
        // stays unset, and encodeS7Write then takes the stored value or 1.
        if (!inputs.isEmpty()) {
            assignment = inputAssignment(inputs.first(), lookup);
            // A row without a value stops the command, so the stored value is not sent in its
            // place.
            if (!assignment)
                return missingInputError(0, inputs.first().inputId);
            // Only the text given to the encoder is trimmed; the assignment keeps the input as it
            // was.
            value = assignment->valueText.trimmed();
        }
        CommandResult result;
        if (kind == CommandKind::S7) {
            result = encodeS7Write(properties, value);
        } else {
            QJsonObject copy = properties;
            // A plain Modbus button reads holding registers unless told otherwise.
            if (!copy.contains(kMbFunc))
                copy.insert(kMbFunc, functionLabel(3));
            result = encodeModbusWrite(copy, value);
        }
        // The input is recorded only on a command that was really built.
        if (assignment && result.command)
            result.command->assignments.append(*assignment);
        return result;
    }

    if (kind != CommandKind::Unknown) {
        const QJsonValue list = inputListValue(properties);
        // The raw value is checked before it is read as rows. A missing list is allowed, but a
        // null or any other type is an error.
        if (!list.isUndefined() && !list.isArray())
            return CommandResult::failure(translateText("输入列表必须是数组"));
        const QList<CommandInput> inputs = commandInputs(properties);
        if (!inputs.isEmpty()) {
            // Every row of one encoding sees the same value; ids without one are asked again.
            QHash<QString, InputValue> cache;
            // The lambda holds the cache and the lookup by reference, so it must not be kept
            // beyond this call. An empty lookup answers every id with no value instead of being
            // called.
            const InputLookup cached = [&cache, &lookup](const QString &id) -> std::optional<InputValue> {
                const auto hit = cache.constFind(id);
                if (hit != cache.constEnd())
                    return *hit;
                if (!lookup)
                    return std::nullopt;
                const std::optional<InputValue> answer = lookup(id);
                if (answer)
                    cache.insert(id, *answer);
                return answer;
            };
            if (kind == CommandKind::ModbusMulti)
                return encodeModbusMultiWrite(properties, inputs, cached);
            return encodeInputList(properties, kind, inputs, cached, layout,
                                   sendFrameTemplate(frameTemplates, properties));
        }
        // A multiple write without input rows still goes to the Modbus encoder, working from the
        // properties alone. The other kinds go on to the fixed command text.
        if (kind == CommandKind::ModbusMulti)
            return encodeModbusWrite(properties);
    }

    const QString command = propertyText(properties, QStringLiteral("command")).trimmed();
    if (command.isEmpty())
        return CommandResult();
    return encodeValue(properties, command, layout, frameTemplates);
}

CommandResult encodeValue(const QJsonObject &properties, const QString &value, BinaryFrameLayout *layout,
                          const QJsonObject &frameTemplates)
{
    if (layout)
        layout->reset();
    const QString modeText = propertyText(properties, QStringLiteral("commandMode"));
    const SendMode mode = sendModeFromText(modeText);
    const QString templateText = propertyText(properties, QStringLiteral("commandTemplate"), QStringLiteral("{value}"));
    const std::optional<QJsonObject> sendTemplate = sendFrameTemplate(frameTemplates, properties);
    const QString field = stringProperty(properties, QStringLiteral("sendFrameField"));
    const QString valuePlaceholder = QStringLiteral("{value}");

    // With a named frame field, the value becomes a one-row field list and commandTemplate is not
    // used. The row carries the literal value, which is why an empty lookup is enough.
    if ((mode == SendMode::Hex || mode == SendMode::Can) && !field.isEmpty()) {
        QJsonObject entry{{QStringLiteral("field"), field}, {QStringLiteral("value"), value}};
        const QJsonValue expression = properties.value(QStringLiteral("sendValueExpression"));
        if (!expression.isUndefined())
            entry.insert(QStringLiteral("valueExpression"), expression);
        return encodeTemplateFields(properties, QJsonArray{entry}, InputLookup(), layout, sendTemplate, false,
                                    FieldEncoding::Send);
    }

    switch (mode) {
    case SendMode::Text: {
        QString text = templateText;
        // The value goes in unescaped, so "SET {value}" with 5 becomes "SET 5". Other placeholders
        // stay as they are; the JSON case instead passes the value through jsonValueText.
        text.replace(valuePlaceholder, value);
        return encodeTextLine(properties, text, sendTemplate);
    }
    case SendMode::Json:
        return encodeJsonTemplate(properties, {{QStringLiteral("value"), jsonValueText(value)}}, sendTemplate);
    case SendMode::Hex:
    case SendMode::Can: {
        // The expression counts only in HEX mode and only when the template contains {value}.
        // Otherwise an undefined value is passed, which stands for no conversion.
        const QJsonValue expression = mode == SendMode::Hex && templateText.contains(valuePlaceholder)
                                          ? properties.value(QStringLiteral("sendValueExpression"))
                                          : QJsonValue(QJsonValue::Undefined);
        ConversionReport report;
        const std::optional<QString> hexText =
            hexTemplateText(properties, templateText, value, expression, report, layout);
        if (mode == SendMode::Can) {
            std::optional<QByteArray> payload;
            QString payloadError;
            // A bad payload is not returned as a failure here. encodeCan receives the message
            // together with the signal text and decides what to do with them.
            if (hexText) {
                payload = hexToBytes(*hexText);
                if (!payload)
                    payloadError = translateText("CAN 数据不是有效的 HEX: %1").arg(*hexText);
            } else {
                payloadError = valueInvalidMessage();
            }
            QString signalText = templateText;
            signalText.replace(valuePlaceholder, value);
            return encodeCan(properties, signalText, payload, payloadError, layout, sendTemplate, false);
        }
        // The report holds an error only when the conversion found one; a plain value that could
        // not be encoded gets the general message.
        if (!hexText)
            return CommandResult::failure(report.error.isEmpty() ? valueInvalidMessage() : report.error);
        CommandResult result = encodeHexPayload(properties, hexToBytes(*hexText), layout, sendTemplate);
        // Recorded only after a conversion, so that the command shows both the value entered and
        // the value sent.
        if (result.command && !report.convertedText.isEmpty()) {
            ValueAssignment a;
            a.name = translateText("输入值");
            a.dataType = stringProperty(properties, QStringLiteral("dataType"));
            a.valueText = value;
            a.convertedText = report.convertedText;
            result.command->assignments.append(a);
        }
        return result;
    }
    case SendMode::Modbus:
        return encodeModbusWrite(properties, value);
    case SendMode::S7:
        return encodeS7Write(properties, value);
    case SendMode::Unknown:
        break;
    }
    return CommandResult::failure(translateText("未知发送模式：%1").arg(modeText));
}

// An option without a value sends its label, so the entry On with an empty value sends "On".
CommandResult encodeText(const QJsonObject &properties, const ComboOption &option, const QJsonObject &frameTemplates)
{
    return encodeValue(properties, option.value.isEmpty() ? option.label : option.value, nullptr, frameTemplates);
}

CommandResult releaseCommand(const QJsonObject &properties, BinaryFrameLayout *layout,
                             const QJsonObject &frameTemplates)
{
    if (layout)
        layout->reset();
    const SendMode mode = sendModeFromText(propertyText(properties, QStringLiteral("commandMode")));
    const QString release = propertyText(properties, QStringLiteral("releaseCommand")).trimmed();
    if (mode == SendMode::Modbus) {
        const int code = functionCodeFromLabel(propertyText(properties, kMbFunc));
        // For function 6 with a bit configured, a release sends a bit action even when
        // releaseCommand is empty. The default is the second label, whereas a press defaults to
        // the first.
        if (code == 6 && modbusBit(properties) != -1) {
            QJsonObject copy = properties;
            copy.insert(kMbBitAction,
                        propertyText(properties, QStringLiteral("releaseMbBitAction"), bitActionLabels().at(1)));
            return encodeModbusWrite(copy);
        }
        // The release text is sent only with the write functions 5, 6 and 16. With function 3, for
        // example, letting go of the button sends nothing.
        if (release.isEmpty() || (code != 5 && code != 6 && code != 16))
            return CommandResult();
        return encodeModbusWrite(properties, release);
    }
    if (release.isEmpty())
        return CommandResult();
    if (mode == SendMode::S7)
        return encodeS7Write(properties, release);
    return encodeValue(properties, release, layout, frameTemplates);
}

CommandResult toggleCommand(const QJsonObject &properties, bool on, const QJsonObject &frameTemplates)
{
    const QString modeText = propertyText(properties, QStringLiteral("commandMode"));
    if (modeText == QLatin1String("Modbus"))
        return toggleModbusWrite(properties, on);
    if (modeText == QLatin1String("S7")) {
        const QJsonObject s7 = properties.value(QStringLiteral("s7Command")).toObject();
        const QString key = on ? QStringLiteral("onValue") : QStringLiteral("offValue");
        QString text;
        // Only a missing key gets the default of 1 or 0. A stored empty text is passed on, and
        // encodeS7Write does not replace it with the stored value.
        if (!s7.contains(key))
            text = on ? QStringLiteral("1") : QStringLiteral("0");
        else
            text = propertyText(s7, key);
        return encodeS7Write(properties, text);
    }
    const QString text = propertyText(properties, on ? QStringLiteral("onCommand") : QStringLiteral("offCommand")).trimmed();
    // A blank text for one state means that switching to it sends nothing, while the other state
    // can still have a command.
    if (text.isEmpty())
        return CommandResult();
    return encodeValue(properties, text, nullptr, frameTemplates);
}

} // namespace CommandEncoder

} // namespace vtl
