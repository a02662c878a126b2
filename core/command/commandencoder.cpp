// Command records and the readers of a widget's send settings.
#include "core/command/commandencoder.h"

#include "core/binding/valueconversion.h"
#include "core/catalog/propdef.h"
#include "core/catalog/widgetsemantics.h"
#include "core/common/decimaltext.h"
#include "core/project/valuetext.h"
#include "core/project/frametemplates.h"

#include <QRegularExpression>
#include <QSet>
#include <cmath>

namespace vtl {

namespace {

const QString kCommandMode = QStringLiteral("commandMode");
const QString kCommandInputs = QStringLiteral("commandInputs");
const QString kMbWriteInputs = QStringLiteral("mbWriteInputs");
const QString kFieldBindings = QStringLiteral("sendFrameFieldBindings");
const QString kFrameSequence = QStringLiteral("sendFrameSequence");

bool isUndefinedOrNull(const QJsonValue &v)
{
    return v.isUndefined() || v.isNull();
}

// Records of the template-field inputs of one object (the widget or a sequence frame).
void appendFieldBindingRecords(const QJsonObject &object, const QString &prefix,
                               QList<CommandInputRef> &records)
{
    const QJsonArray bindings = object.value(kFieldBindings).toArray();
    for (qsizetype j = 0; j < bindings.size(); ++j) {
        const QString id = bindings.at(j).toObject().value(QLatin1String("inputId")).toString();
        if (!id.isEmpty())
            records.append({id, prefix + kFieldBindings + QStringLiteral("[%1].inputId").arg(j)});
    }
}

} // namespace

bool isTemplateVariableName(const QString &text)
{
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z_][A-Za-z0-9_]*")));
    return pattern.match(text).hasMatch();
}

namespace CommandEncoder {

QString propertyText(const QJsonObject &properties, const QString &key, const QString &defaultText)
{
    const QJsonValue v = properties.value(key);
    if (isUndefinedOrNull(v))
        return defaultText;
    return v.toVariant().toString();
}

QString stringProperty(const QJsonObject &properties, const QString &key, const QString &defaultText)
{
    const QJsonValue v = properties.value(key);
    return v.isString() ? v.toString() : defaultText;
}

double numberProperty(const QJsonObject &properties, const QString &key, double defaultValue)
{
    const QJsonValue v = properties.value(key);
    return v.isDouble() ? v.toDouble() : defaultValue;
}

IntResult parseInteger(const QString &text)
{
    const std::optional<qint64> v = parseDecimalInt64(QStringView(text).trimmed());
    return v ? IntResult{*v, true} : IntResult{};
}

IntResult intProperty(const QJsonObject &properties, const QString &key, qint64 defaultValue)
{
    const QJsonValue v = properties.value(key);
    if (isUndefinedOrNull(v))
        return {defaultValue, true};
    if (v.isBool())
        return {v.toBool() ? 1 : 0, true};
    if (v.isDouble()) {
        const QVariant variant = v.toVariant();
        if (variant.typeId() == QMetaType::LongLong)
            return {variant.toLongLong(), true};
        const double d = std::trunc(v.toDouble());
        // A value beyond the 64-bit range cannot be represented, so it is no integer either.
        if (!std::isfinite(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
            return {};
        return {qint64(d), true};
    }
    if (v.isString())
        return parseInteger(v.toString());
    return {};
}

SendMode sendModeFromText(QStringView mode)
{
    if (mode.isEmpty() || mode == u"文本")
        return SendMode::Text;
    if (mode == u"JSON")
        return SendMode::Json;
    if (mode == u"HEX")
        return SendMode::Hex;
    if (mode == u"CAN")
        return SendMode::Can;
    if (mode == u"Modbus")
        return SendMode::Modbus;
    if (mode == u"S7")
        return SendMode::S7;
    return SendMode::Unknown;
}

bool isStreamMode(QStringView mode)
{
    const SendMode m = sendModeFromText(mode);
    return m == SendMode::Text || m == SendMode::Json || m == SendMode::Hex || m == SendMode::Can;
}

CommandKind commandKind(const QJsonObject &properties)
{
    switch (sendModeFromText(propertyText(properties, kCommandMode))) {
    case SendMode::Text:
        return CommandKind::Text;
    case SendMode::Json:
        return CommandKind::Json;
    case SendMode::Hex:
        return CommandKind::Hex;
    case SendMode::Can:
        return CommandKind::Can;
    case SendMode::S7:
        return CommandKind::S7;
    case SendMode::Modbus:
        return functionCodeFromLabel(propertyText(properties, QStringLiteral("mbFunc"))) == 16
            ? CommandKind::ModbusMulti
            : CommandKind::ModbusSingle;
    case SendMode::Unknown:
        break;
    }
    return CommandKind::Unknown;
}

bool isStreamKind(CommandKind kind)
{
    return int(kind) >= 1 && int(kind) <= 4;
}

QString triggerMode(const QJsonObject &properties)
{
    const QString mode = stringProperty(properties, QStringLiteral("triggerMode"));
    return mode.isEmpty() ? triggerModeOptions().at(0) : mode;
}

bool isHoldToJog(const QJsonObject &properties)
{
    return triggerMode(properties) == triggerModeOptions().at(1);
}

int periodMs(const QJsonObject &properties)
{
    if (triggerMode(properties) != triggerModeOptions().at(0))
        return 0;
    // Only a whole JSON number counts; texts and fractions give no period.
    const std::optional<int> v =
        variantToPeriodMs(properties.value(QStringLiteral("sendIntervalMs")).toVariant());
    if (!v || *v <= 0)
        return 0;
    if (!isStreamMode(stringProperty(properties, kCommandMode)))
        return 0;
    return *v;
}

bool periodicReadsInputs(const QJsonObject &properties)
{
    if (periodMs(properties) <= 0)
        return false;
    const QStringList ids = commandInputIds(properties);
    for (const QString &id : ids) {
        if (!id.isEmpty())
            return true;
    }
    return false;
}

QString inputIdKey(CommandKind kind)
{
    if (kind == CommandKind::ModbusSingle)
        return QStringLiteral("mbInputId");
    if (kind == CommandKind::S7)
        return QStringLiteral("s7InputId");
    return QString();
}

QJsonValue inputListValue(const QJsonObject &properties)
{
    const CommandKind kind = commandKind(properties);
    if (kind == CommandKind::Json && properties.value(QStringLiteral("jsonUseInputs")) != QJsonValue(true))
        return QJsonValue(QJsonValue::Undefined);
    const QJsonValue v = properties.value(kCommandInputs);
    if (v.isUndefined() && kind == CommandKind::ModbusMulti)
        return properties.value(kMbWriteInputs);
    return v;
}

QList<CommandInput> commandInputs(const QJsonObject &properties)
{
    const CommandKind kind = commandKind(properties);
    if (kind == CommandKind::Unknown)
        return {};
    const QString key = inputIdKey(kind);
    QList<CommandInput> inputs;
    if (key.isEmpty()) {
        const QJsonArray list = inputListValue(properties).toArray();
        for (const QJsonValue &element : list) {
            const QJsonObject o = element.toObject();
            CommandInput input;
            input.inputId = o.value(QLatin1String("inputId")).toString();
            const QJsonValue type = o.value(QLatin1String("dataType"));
            input.dataType = type.isString() ? type.toString() : QStringLiteral("uint16");
            input.variable = o.value(QLatin1String("variable")).toString().trimmed();
            if (input.variable.isEmpty())
                input.variable = defaultVariableName(inputs.size());
            input.valueExpression = o.value(QLatin1String("valueExpression"));
            inputs.append(input);
        }
        return inputs;
    }
    // A register-bit write sets, clears or inverts the bit and takes no value.
    if (kind == CommandKind::ModbusSingle && isRegisterBitWrite(properties))
        return {};
    const QString id = stringProperty(properties, key);
    if (id.isEmpty())
        return {};
    CommandInput input;
    input.inputId = id;
    input.dataType.clear();
    inputs.append(input);
    return inputs;
}

QString defaultVariableName(qsizetype index)
{
    return QStringLiteral("p%1").arg(index + 1);
}

QList<CommandInputRef> commandInputRecords(const QJsonObject &properties)
{
    QList<CommandInputRef> records;
    if (usesFrameSequence(properties)) {
        const QJsonArray sequence = properties.value(kFrameSequence).toArray();
        for (qsizetype i = 0; i < sequence.size(); ++i)
            appendFieldBindingRecords(sequence.at(i).toObject(),
                                      kFrameSequence + QStringLiteral("[%1].").arg(i), records);
        return records;
    }
    if (usesTemplateFields(properties)) {
        appendFieldBindingRecords(properties, QString(), records);
        return records;
    }
    const CommandKind kind = commandKind(properties);
    const QString key = inputIdKey(kind);
    const QString base = kind == CommandKind::ModbusMulti && !properties.contains(kCommandInputs)
        ? kMbWriteInputs
        : kCommandInputs;
    const QList<CommandInput> inputs = commandInputs(properties);
    for (qsizetype i = 0; i < inputs.size(); ++i)
        records.append({inputs.at(i).inputId,
                        key.isEmpty() ? base + QStringLiteral("[%1].inputId").arg(i) : key});
    return records;
}

QStringList commandInputIds(const QJsonObject &properties)
{
    const QList<CommandInputRef> records = commandInputRecords(properties);
    const bool unique = usesTemplateFields(properties) || usesFrameSequence(properties);
    QStringList ids;
    QSet<QString> seen;
    for (const CommandInputRef &r : records) {
        if (unique) {
            if (seen.contains(r.inputId))
                continue;
            seen.insert(r.inputId);
        }
        ids.append(r.inputId);
    }
    return ids;
}

bool usesTemplateFields(const QJsonObject &properties)
{
    return isFrameCommandMode(stringProperty(properties, kCommandMode))
        && properties.value(QStringLiteral("sendUseTemplateFields")).toBool(false);
}

bool usesFrameSequence(const QJsonObject &properties)
{
    if (stringProperty(properties, kCommandMode) != QLatin1String("HEX"))
        return false;
    const QJsonValue v = properties.value(kFrameSequence);
    return v.isArray() && !v.toArray().isEmpty();
}

CommandResult bytesCommand(const QJsonObject &properties, const QByteArray &bytes)
{
    EncodedCommand command;
    command.targetId = stringProperty(properties, QStringLiteral("commandTargetId"));
    command.endpoint = stringProperty(properties, QStringLiteral("commandEndpoint"));
    command.bytes = bytes;
    return CommandResult::success(std::move(command));
}

int modbusBit(const QJsonObject &properties)
{
    const QJsonValue v = properties.value(QStringLiteral("mbBit"));
    if (isUndefinedOrNull(v))
        return -1;
    const IntResult bit = intProperty(properties, QStringLiteral("mbBit"), -1);
    return bit.ok && bit.value >= 0 && bit.value <= 15 ? int(bit.value) : -1;
}

bool isRegisterBitWrite(const QJsonObject &properties)
{
    return functionCodeFromLabel(propertyText(properties, QStringLiteral("mbFunc"))) == 6 && modbusBit(properties) != -1;
}

QString functionLabel(int code)
{
    const QStringList labels = functionCodeLabels({code});
    return labels.isEmpty() ? QString() : labels.first();
}

QString valueText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QString();
    return variantToText(value);
}

QString placeholder(const QString &name)
{
    return u'{' + name + u'}';
}

bool isCommandSender(const QJsonObject &properties, const QString &widgetType)
{
    if (widgetType == QLatin1String("DataSendCard"))
        return true;
    if (!sendTriggerProperty(widgetType).isEmpty())
        return true;
    const QString mode = stringProperty(properties, kCommandMode);
    if (mode == QLatin1String("S7") || mode == QLatin1String("CAN") || mode == QLatin1String("Modbus"))
        return true;
    if (!stringProperty(properties, QStringLiteral("commandTargetId")).isEmpty()
        || !stringProperty(properties, QStringLiteral("commandEndpoint")).isEmpty())
        return true;
    for (const char *key : {"command", "commandTemplate", "releaseCommand", "onCommand", "offCommand"}) {
        if (!stringProperty(properties, QLatin1String(key)).trimmed().isEmpty())
            return true;
    }
    if (!commandInputIds(properties).isEmpty())
        return true;
    return usesTemplateFields(properties) || usesFrameSequence(properties);
}

} // namespace CommandEncoder

} // namespace vtl
