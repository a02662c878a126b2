/*
 * Reads the reply settings of a command from its JSON properties and passes input-id renames on to
 * CommandEncoder. Property values may be booleans, numbers or texts, and the helpers bring them to
 * one form before a decision is made.
 */
#include "core/project/commandprops.h"

#include "core/command/commandencoder.h"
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
        // The bound stays below 2^63, about 9.22e18, because converting a larger double to qint64
        // is undefined. NaN and infinities give no value either.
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

} // namespace

void mapInputIds(QJsonObject &properties, const std::function<QString(const QString &)> &rename)
{
    CommandEncoder::mapInputIds(properties, rename);
}

bool waitsForReply(const QJsonObject &properties)
{
    const QJsonValue v = properties.value(QLatin1String("waitForReply"));
    // Missing or unreadable values count as 0, so the command does not wait. The text "1" waits;
    // 0.5 truncates to 0 and does not.
    return v.isBool() ? v.toBool() : intProperty(v).value_or(0) != 0;
}

QString replyRuleProblem(const QJsonObject &properties)
{
    // QT_TRANSLATE_NOOP only marks the texts for extraction; translateText looks them up when a
    // problem is reported.
    const struct { const char *key; const char *message; } conditions[] = {
        {"replySuccess", QT_TRANSLATE_NOOP("vtl", "成功条件不是有效的 HEX 字节")},
        {"replyFailure", QT_TRANSLATE_NOOP("vtl", "失败条件不是有效的 HEX 字节")},
    };
    for (const auto &condition : conditions) {
        const QString text = stringProperty(properties, QLatin1String(condition.key)).trimmed();
        // An empty condition is allowed. The success condition is tested first, so its message
        // wins when both are bad.
        if (!text.isEmpty() && !hexToBytes(text))
            return translateText(condition.message);
    }
    return {};
}

} // namespace vtl::commandprops
