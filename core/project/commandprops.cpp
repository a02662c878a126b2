#include "core/project/commandprops.h"

#include "core/catalog/catalogoptions.h"
#include "core/expr/expressionreferences.h"
#include "core/i18n/translator.h"
#include "core/parsing/hextext.h"
#include <QJsonArray>
#include <cmath>
#include <optional>

namespace vtl::commandprops {

namespace {

QString stringProperty(const QJsonObject &properties, QLatin1String key)
{
    const QJsonValue v = properties.value(key);
    return v.isString() ? v.toString() : QString();
}

// Numbers truncate towards zero, booleans give 0 or 1, texts must be whole decimal integers.
std::optional<qint64> intProperty(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::Bool:
        return v.toBool() ? 1 : 0;
    case QJsonValue::Double: {
        const double d = v.toDouble();
        if (!std::isfinite(d) || std::fabs(d) >= 9.2e18)
            return std::nullopt;
        return qint64(std::trunc(d));
    }
    case QJsonValue::String: {
        bool ok = false;
        const qint64 n = v.toString().trimmed().toLongLong(&ok, 10);
        return ok ? std::optional<qint64>(n) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

// Rewrites the "inputId" of every entry of the array under key; stores it only when changed.
void mapInputArray(QJsonObject &object, QLatin1String key,
                   const std::function<QString(const QString &)> &rename)
{
    const QJsonArray before = object.value(key).toArray();
    QJsonArray after = before;
    for (qsizetype i = 0; i < after.size(); ++i) {
        QJsonObject entry = after.at(i).toObject();
        const QJsonValue id = entry.value(QLatin1String("inputId"));
        const QString oldId = id.isString() ? id.toString() : QString();
        if (oldId.isEmpty())
            continue;
        const QString newId = rename(oldId);
        if (newId != oldId) {
            entry.insert(QLatin1String("inputId"), newId);
            after.replace(i, entry);
        }
    }
    if (after != before)
        object.insert(key, after);
}

} // namespace

SendMode sendModeFromText(const QString &mode)
{
    if (mode.isEmpty() || mode == QStringLiteral("文本"))
        return SendMode::Text;
    if (mode == QLatin1String("JSON"))
        return SendMode::Json;
    if (mode == QLatin1String("HEX"))
        return SendMode::Hex;
    if (mode == QLatin1String("CAN"))
        return SendMode::Can;
    if (mode == QLatin1String("Modbus"))
        return SendMode::Modbus;
    if (mode == QLatin1String("S7"))
        return SendMode::S7;
    return SendMode::Unknown;
}

CommandKind commandKind(const QJsonObject &properties)
{
    switch (sendModeFromText(stringProperty(properties, QLatin1String("commandMode")))) {
    case SendMode::Text: return CommandKind::Text;
    case SendMode::Json: return CommandKind::Json;
    case SendMode::Hex: return CommandKind::Hex;
    case SendMode::Can: return CommandKind::Can;
    case SendMode::S7: return CommandKind::S7;
    case SendMode::Unknown: return CommandKind::Unknown;
    case SendMode::Modbus: break;
    }
    return functionCodeFromLabel(stringProperty(properties, QLatin1String("mbFunc"))) == 16
        ? CommandKind::ModbusMulti
        : CommandKind::ModbusSingle;
}

int functionCodeFromLabel(const QString &label)
{
    return catalogoptions::functionCodeFromLabel(label);
}

int modbusBit(const QJsonObject &properties)
{
    const std::optional<qint64> bit = intProperty(properties.value(QLatin1String("mbBit")));
    return bit && *bit >= 0 && *bit <= 15 ? int(*bit) : -1;
}

QString triggerMode(const QJsonObject &properties)
{
    const QString mode = stringProperty(properties, QLatin1String("triggerMode"));
    return mode.isEmpty() ? QStringLiteral("单击发送") : mode;
}

int periodMs(const QJsonObject &properties)
{
    if (triggerMode(properties) != QStringLiteral("单击发送"))
        return 0;
    const QJsonValue v = properties.value(QLatin1String("sendIntervalMs"));
    const double d = v.isDouble() ? v.toDouble() : 0.0;
    if (!std::isfinite(d) || std::floor(d) != d || d <= 0 || d > 60000)
        return 0;
    switch (sendModeFromText(stringProperty(properties, QLatin1String("commandMode")))) {
    case SendMode::Text:
    case SendMode::Json:
    case SendMode::Hex:
    case SendMode::Can:
        return int(d);
    default:
        return 0;
    }
}

bool usesFrameSequence(const QJsonObject &properties)
{
    return stringProperty(properties, QLatin1String("commandMode")) == QLatin1String("HEX")
        && !properties.value(QLatin1String("sendFrameSequence")).toArray().isEmpty();
}

int registerCount(const QString &dataType)
{
    if (dataType == QLatin1String("uint16") || dataType == QLatin1String("int16"))
        return 1;
    if (dataType == QLatin1String("uint32") || dataType == QLatin1String("int32")
        || dataType == QLatin1String("float32"))
        return 2;
    if (dataType == QLatin1String("uint64") || dataType == QLatin1String("int64")
        || dataType == QLatin1String("float64"))
        return 4;
    return 0;
}

void mapInputIds(QJsonObject &properties, const std::function<QString(const QString &)> &rename)
{
    for (QLatin1String key : {QLatin1String("s7InputId"), QLatin1String("mbInputId")}) {
        const QString oldId = stringProperty(properties, key);
        if (oldId.isEmpty())
            continue;
        const QString newId = rename(oldId);
        if (newId != oldId)
            properties.insert(key, newId);
    }
    mapInputArray(properties, QLatin1String("commandInputs"), rename);
    mapInputArray(properties, QLatin1String("mbWriteInputs"), rename);
    mapInputArray(properties, QLatin1String("sendFrameFieldBindings"), rename);

    const QLatin1String sequenceKey("sendFrameSequence");
    const QJsonArray before = properties.value(sequenceKey).toArray();
    QJsonArray after;
    for (const QJsonValue &step : before) {
        QJsonObject frame = step.toObject();
        mapInputArray(frame, QLatin1String("sendFrameFieldBindings"), rename);
        after.append(frame);
    }
    if (after != before)
        properties.insert(sequenceKey, after);
}

bool waitsForReply(const QJsonObject &properties)
{
    const QJsonValue v = properties.value(QLatin1String("waitForReply"));
    return v.isBool() ? v.toBool() : intProperty(v).value_or(0) != 0;
}

QString replyRuleProblem(const QJsonObject &properties)
{
    const struct { const char *key; const char *message; } conditions[] = {
        {"replySuccess", QT_TRANSLATE_NOOP("vtl", "成功条件不是有效的 HEX 字节")},
        {"replyFailure", QT_TRANSLATE_NOOP("vtl", "失败条件不是有效的 HEX 字节")},
    };
    for (const auto &condition : conditions) {
        const QString text = stringProperty(properties, QLatin1String(condition.key)).trimmed();
        if (!text.isEmpty() && !hexToBytes(text))
            return translateText(condition.message);
    }
    return {};
}

QString conversionExpressionError(const QJsonValue &value)
{
    if (value.isUndefined())
        return {};
    if (!value.isString())
        return translateText("数值换算表达式必须是文本");
    if (value.toString().trimmed().isEmpty())
        return {};
    bool syntaxOk = false;
    const QStringList references = expressionReferences(value.toString(), &syntaxOk);
    if (!syntaxOk)
        return translateText("数值换算表达式无效");
    if (!references.isEmpty())
        return translateText("数值换算表达式只支持用 value 引用当前输入值");
    return {};
}

} // namespace vtl::commandprops
