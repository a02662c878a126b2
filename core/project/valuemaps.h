#pragma once

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

namespace vtl {

// One row of an enum mapping text: the value as written, the text, the colour.
struct EnumRow
{
    QString value;
    QString text;
    QString color;

    bool operator==(const EnumRow &o) const
    {
        return value == o.value && text == o.text && color == o.color;
    }
};

// Value key -> (text, colour).
using EnumMap = QHash<QString, QPair<QString, QString>>;
// Value key -> "off", "steady", "slow" or "fast".
using LedEffectMap = QHash<QString, QString>;

// The one text under which state codes compare: 1, 01, 1.0, true all give "1".
QString valueKeyText(const QVariant &value);
QString valueKeyText(const QJsonValue &value);

QList<EnumRow> parseEnumMapping(const QString &text, QString *message = nullptr);
EnumMap enumMapByValue(const QString &text, QString *message = nullptr);
LedEffectMap parseLedEffects(const QJsonValue &value, QString *message = nullptr);

QString widgetEnumText(const QJsonObject &properties, const QJsonObject &enumTables);
bool isMultiStateDisplay(const QJsonObject &properties);

// Copies a table into target under a name that does not clash with a different
// table in either project; returns the name used.
QString mergeEnumTable(const QString &name, const QJsonObject &sourceTables, QJsonObject &targetTables);

} // namespace vtl
