/*
 * Builds the property rows that widget catalogs are made of and reads a stored property back as a
 * bounded number. Each maker starts from one common base row and adds only what its kind needs.
 * The decorating functions leave the caller's row alone and hand on a changed copy, so calls can
 * be nested around a maker.
 */
#include "core/catalog/propdef.h"

#include <utility>

namespace vtl {

namespace {

// Whatever is not set here keeps the defaults of PropDef: no limits, no options, not a value row,
// no visibility rule.
PropDef row(const QString &key, const QString &label, PropKind kind, const QJsonValue &value)
{
    PropDef def;
    def.key = key;
    def.label = label;
    def.kind = kind;
    def.defaultValue = value;
    return def;
}

} // namespace

double PropDef::clampedNumber(const QJsonObject &properties) const
{
    // Only a JSON number counts; a default held as text, such as "5", falls back to 0.
    const double fallback = defaultValue.isDouble() ? defaultValue.toDouble() : 0.0;
    const QJsonValue stored = properties.value(key);
    // A stored text such as "7" is ignored in favour of the fallback, which then passes through
    // the limits too. With limits 10 to 60000, a stored 5 reads as 10.
    double number = stored.isDouble() ? stored.toDouble() : fallback;
    if (minimum && number < *minimum)
        number = *minimum;
    // Tested last, so the maximum wins if the two limits contradict each other.
    if (maximum && number > *maximum)
        number = *maximum;
    return number;
}

PropDef makePropDef(const QString &key, const QString &label, const QString &defaultText,
                    bool isValue)
{
    PropDef def = row(key, label, PropKind::Text, defaultText);
    def.isValue = isValue;
    return def;
}

PropDef makeSwitchPropDef(const QString &key, const QString &label, bool defaultValue, bool isValue)
{
    PropDef def = row(key, label, PropKind::Switch, defaultValue);
    def.isValue = isValue;
    return def;
}

PropDef makeIntPropDef(const QString &key, const QString &label, int defaultValue, double minimum,
                       double maximum, bool isValue)
{
    // The limits are kept as doubles, so integer and decimal rows share clampedNumber. It does not
    // round: a stored 2.5 in an integer row comes back as 2.5.
    PropDef def = row(key, label, PropKind::Integer, defaultValue);
    def.minimum = minimum;
    def.maximum = maximum;
    def.isValue = isValue;
    return def;
}

PropDef makeRealPropDef(const QString &key, const QString &label, double defaultValue,
                        double minimum, double maximum, bool isValue)
{
    PropDef def = row(key, label, PropKind::Decimal, defaultValue);
    def.minimum = minimum;
    def.maximum = maximum;
    def.isValue = isValue;
    return def;
}

PropDef makeChoicePropDef(const QString &key, const QString &label, const QString &defaultText,
                          const QStringList &options)
{
    // Nothing checks that the default is among the options; the caller must keep the two in step.
    PropDef def = row(key, label, PropKind::Choice, defaultText);
    def.options = options;
    return def;
}

PropDef makeTextBlockPropDef(const QString &key, const QString &label, const QString &defaultText)
{
    return row(key, label, PropKind::MultilineText, defaultText);
}

PropDef makeCommandPropDef(const QString &key, const QString &label)
{
    return row(key, label, PropKind::SendContent, QString());
}

PropDef makeRecordListPropDef(const QString &key, const QString &label,
                              const QJsonArray &defaultValue, const PropColumns &columns)
{
    PropDef def = row(key, label, PropKind::Structured, defaultValue);
    def.columns = columns;
    return def;
}

PropDef withHelpTopic(const PropDef &row, const QString &helpTopic)
{
    PropDef copy = row;
    copy.helpTopic = helpTopic;
    return copy;
}

PropDef withVisibilityRule(const PropDef &row, const QString &controllingKey,
                           const QList<QJsonValue> &values, bool hideOnMatch)
{
    // A row holds a single rule, so a second call replaces the first one entirely.
    PropDef copy = row;
    copy.visibleWhenKey = controllingKey;
    copy.visibleWhenValues = values;
    copy.visibleWhenNot = hideOnMatch;
    return copy;
}

PropDef withDescription(PropDef row, const QString &description)
{
    row.description = description;
    return row;
}

void withDescription(QList<PropDef> &destination, PropDef row, const QString &description)
{
    // row is this function's own copy, so it can be changed and moved from without touching the
    // caller's.
    row.description = description;
    destination.append(std::move(row));
}

QStringList commandModeOptions()
{
    // These texts are themselves the stored values, so rewording one stops matching values saved
    // earlier.
    return {QStringLiteral("文本"), QStringLiteral("HEX"), QStringLiteral("CAN")};
}

QStringList triggerModeOptions()
{
    return {QStringLiteral("单击发送"), QStringLiteral("按住点动"), QStringLiteral("按下即发")};
}

QStringList isoTpPaddingOptions()
{
    return {QStringLiteral("0xCC"), QStringLiteral("0xFF"), QStringLiteral("0x00"),
            QStringLiteral("0xAA"), QStringLiteral("不填充")};
}

} // namespace vtl
