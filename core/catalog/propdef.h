#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

namespace vtl {

// Editor kind of a property row; the numbers are stable, the property panel and
// stored forms rely on them.
enum class PropKind : int {
    Text = 0,
    Integer = 1,
    Decimal = 2,
    Switch = 3,
    Color = 4,
    Choice = 5,
    MultilineText = 6,
    SendContent = 7,
    Structured = 8,
};

// (column key, column title) of a record-list row; the title is a Chinese source text.
using PropColumns = QList<QPair<QString, QString>>;

// One property definition of a widget type. Labels, options, descriptions and
// column titles are Chinese source texts, translated only when shown.
struct PropDef
{
    QString key;
    QString label;
    PropKind kind = PropKind::Text;
    QJsonValue defaultValue;
    QStringList options;
    std::optional<double> minimum;
    std::optional<double> maximum;
    bool isValue = false;
    QString description;
    QString helpTopic;
    PropColumns columns;
    QString visibleWhenKey;
    QList<QJsonValue> visibleWhenValues;
    bool visibleWhenNot = false;

    // The property read as a number (fallback: the default as a number, else 0),
    // raised to the minimum and then lowered to the maximum where they are set.
    double clampedNumber(const QJsonObject &properties) const;
};

PropDef makePropDef(const QString &key, const QString &label, const QString &defaultText,
                    bool isValue = false);
PropDef makeSwitchPropDef(const QString &key, const QString &label, bool defaultValue,
                          bool isValue = false);
PropDef makeIntPropDef(const QString &key, const QString &label, int defaultValue, double minimum,
                       double maximum, bool isValue = false);
PropDef makeRealPropDef(const QString &key, const QString &label, double defaultValue,
                        double minimum, double maximum, bool isValue = false);
PropDef makeChoicePropDef(const QString &key, const QString &label, const QString &defaultText,
                          const QStringList &options);
PropDef makeTextBlockPropDef(const QString &key, const QString &label, const QString &defaultText);
PropDef makeCommandPropDef(const QString &key, const QString &label);
PropDef makeRecordListPropDef(const QString &key, const QString &label,
                              const QJsonArray &defaultValue, const PropColumns &columns);

// Earlier names of the same makers, kept for the callers that use them.
inline PropDef makeDecimalPropDef(const QString &key, const QString &label, double defaultValue,
                                  double minimum, double maximum, bool isValue = false)
{
    return makeRealPropDef(key, label, defaultValue, minimum, maximum, isValue);
}
inline PropDef makeMultilinePropDef(const QString &key, const QString &label,
                                    const QString &defaultText)
{
    return makeTextBlockPropDef(key, label, defaultText);
}
inline PropDef makeSendContentPropDef(const QString &key, const QString &label)
{
    return makeCommandPropDef(key, label);
}

PropDef withHelpTopic(const PropDef &row, const QString &helpTopic);
// The row is shown exactly when (the current value is in values) != hideOnMatch.
PropDef withVisibilityRule(const PropDef &row, const QString &controllingKey,
                           const QList<QJsonValue> &values, bool hideOnMatch);
inline PropDef withVisibleWhen(const PropDef &row, const QString &controllingKey,
                               const QList<QJsonValue> &values, bool inverted)
{
    return withVisibilityRule(row, controllingKey, values, inverted);
}
PropDef withDescription(PropDef row, const QString &description);
// Sets the description and moves the row to the end of destination.
void withDescription(QList<PropDef> &destination, PropDef row, const QString &description);

// Shared option lists; the stored value is always the listed text itself.
QStringList commandModeOptions();
QStringList triggerModeOptions();
QStringList isoTpPaddingOptions();

} // namespace vtl
