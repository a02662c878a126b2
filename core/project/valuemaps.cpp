#include "core/project/valuemaps.h"

#include "core/catalog/colorrange.h"
#include "core/i18n/translator.h"

#include <QSet>
#include <QStringList>
#include <cmath>

namespace vtl {

namespace {

QString numberKey(double d)
{
    if (!std::isfinite(d))
        return QString();
    if (std::floor(d) == d) {
        // 2^63 and 2^64 are exact doubles, so these bounds compare without rounding.
        constexpr double two63 = 9223372036854775808.0;
        constexpr double two64 = 18446744073709551616.0;
        if (d >= -two63 && d < two63)
            return QString::number(qint64(d));
        if (d >= two63 && d < two64)
            return QString::number(quint64(d));
    }
    return QString::number(d, 'g', 17);
}

QString textKey(const QString &raw)
{
    const QString s = raw.trimmed();
    if (s.isEmpty())
        return QString();
    bool ok = false;
    const qint64 signedValue = s.toLongLong(&ok, 10);
    if (ok)
        return QString::number(signedValue);
    if (!s.startsWith(u'-')) {
        const quint64 unsignedValue = s.toULongLong(&ok, 10);
        if (ok)
            return QString::number(unsignedValue);
    }
    const double d = s.toDouble(&ok);
    return ok ? numberKey(d) : QString();
}

bool isLedEffect(const QString &s)
{
    return s == QLatin1String("off") || s == QLatin1String("steady") || s == QLatin1String("slow")
        || s == QLatin1String("fast");
}

} // namespace

QString valueKeyText(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Long:
        return QString::number(value.toLongLong());
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        return QString::number(value.toULongLong());
    case QMetaType::QString:
        return textKey(value.toString());
    default:
        break;
    }
    if (value.typeId() == QMetaType::QJsonValue)
        return valueKeyText(value.toJsonValue());
    if (value.isNull() && value.typeId() != QMetaType::Bool)
        return QString();
    bool ok = false;
    const double d = value.toDouble(&ok);
    return ok ? numberKey(d) : QString();
}

QString valueKeyText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QJsonValue::Double:
        return numberKey(value.toDouble());
    case QJsonValue::String:
        return textKey(value.toString());
    default:
        return QString();
    }
}

QList<EnumRow> parseEnumMapping(const QString &text, QString *message)
{
    QList<EnumRow> rows;
    QSet<QString> seen;
    const QStringList lines = text.split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        if (line.isEmpty())
            continue;
        const qsizetype eq = line.indexOf(u'=');
        bool valid = eq > 0;
        QString value, label, color, key;
        if (valid) {
            value = line.left(eq).trimmed();
            key = valueKeyText(QVariant(value));
            const QStringList pieces = line.mid(eq + 1).split(u'|');
            label = pieces.first().trimmed();
            color = pieces.size() >= 2 ? pieces.at(1).trimmed() : QString();
            valid = !key.isEmpty() && !seen.contains(key) && pieces.size() <= 2 && !label.isEmpty()
                && (color.isEmpty() || isHexColor(color));
        }
        if (!valid) {
            if (message)
                *message = translateText("枚举映射第 %1 行无效：使用 数值=文字|#RRGGBB，数值不能重复")
                               .arg(i + 1);
            return {};
        }
        seen.insert(key);
        rows.append({value, label, color});
    }
    return rows;
}

EnumMap enumMapByValue(const QString &text, QString *message)
{
    EnumMap map;
    const QList<EnumRow> rows = parseEnumMapping(text, message);
    map.reserve(rows.size());
    for (const EnumRow &row : rows)
        map.insert(valueKeyText(QVariant(row.value)), {row.text, row.color});
    return map;
}

LedEffectMap parseLedEffects(const QJsonValue &value, QString *message)
{
    if (value.isUndefined())
        return {};
    LedEffectMap map;
    bool valid = value.isObject();
    if (valid) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end() && valid; ++it) {
            const QString key = valueKeyText(QVariant(it.key()));
            const QString effect = it.value().isString() ? it.value().toString() : QString();
            valid = !key.isEmpty() && !map.contains(key) && isLedEffect(effect);
            map.insert(key, effect);
        }
    }
    if (!valid) {
        if (message)
            *message = translateText("灯效需要唯一数值键，取值为 off、steady、slow 或 fast");
        return {};
    }
    return map;
}

QString widgetEnumText(const QJsonObject &properties, const QJsonObject &enumTables)
{
    const QJsonValue table = properties.value(QLatin1String("enumTable"));
    const QString tableName = table.isString() ? table.toString() : QString();
    if (!tableName.isEmpty()) {
        const QJsonValue mapping = enumTables.value(tableName);
        return mapping.isString() ? mapping.toString() : QString();
    }
    const QJsonValue own = properties.value(QLatin1String("textList"));
    return own.isString() ? own.toString() : QString();
}

bool isMultiStateDisplay(const QJsonObject &properties)
{
    const QJsonValue mode = properties.value(QLatin1String("stateMode"));
    return mode.isString() && mode.toString() == QStringLiteral("多状态");
}

QString mergeEnumTable(const QString &name, const QJsonObject &sourceTables, QJsonObject &targetTables)
{
    const QJsonValue content = sourceTables.value(name);
    const auto fits = [&](const QString &candidate) {
        const QJsonValue inTarget = targetTables.value(candidate);
        const QJsonValue inSource = sourceTables.value(candidate);
        return (inTarget.isUndefined() || inTarget == content)
            && (inSource.isUndefined() || inSource == content);
    };
    QString candidate = name;
    for (int n = 2; !fits(candidate); ++n)
        candidate = QStringLiteral("%1 (%2)").arg(name, QString::number(n));
    targetTables.insert(candidate, content);
    return candidate;
}

} // namespace vtl
