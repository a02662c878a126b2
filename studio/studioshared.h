#pragma once

// Names and small look-ups that several of Studio's sources share.
#include "core/project/connectionrouting.h"
#include "core/project/project.h"
#include "kit/common/sableicon.h"

#include <QColor>
#include <QIcon>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QLocale>
#include <QString>
#include <functional>

namespace vtl {

// Keys of the project's JSON.
inline const QString kNameKey = QStringLiteral("name");
inline const QString kPointsKey = QStringLiteral("points");
inline const QString kPropertiesKey = QStringLiteral("properties");
inline const QString kParseModeKey = QStringLiteral("parseMode");
inline const QString kRules = QStringLiteral("rules");
inline const QString kPushButton = QStringLiteral("PushButton");

// What the widget palette drags and the design scene takes as a new widget.
inline const QString kWidgetMime = QStringLiteral("application/x-vantelo-widget");
// Before the name of a page or project with unsaved changes.
inline const QString kModifiedMark = QStringLiteral("\u25CF ");
// Between the parts of a one-line description.
inline const QString kDot = QStringLiteral(" \u00B7 ");
// Text in the error colour, on a light and on a dark theme.
inline const QColor kErrorLight(0xC4, 0x2B, 0x1C);
inline const QColor kErrorDark(0xFF, 0x99, 0xA4);
// The largest start bit a CAN signal may have.
inline constexpr int kMaxStartBit = 32767;

// A JSON value as text: a string as it is, nothing for undefined or null, else its variant's text.
inline QString valueAsText(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isUndefined() || value.isNull())
        return QString();
    return value.toVariant().toString();
}

// A number in its shortest round-trip form.
inline QString shortestNumberText(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// The widget of that id, depth first through "children"; empty when none.
inline QJsonObject findWidget(const QJsonArray &widgets, const QString &id)
{
    for (const QJsonValue &value : widgets) {
        const QJsonObject widget = value.toObject();
        if (widget.value(QLatin1String("id")).toString() == id)
            return widget;
        const QJsonObject inner = findWidget(widget.value(QLatin1String("children")).toArray(), id);
        if (!inner.isEmpty())
            return inner;
    }
    return QJsonObject();
}

// Each widget, then its children, depth first.
inline void walkWidgets(const QJsonArray &widgets, const std::function<void(const QJsonObject &)> &visit)
{
    for (const QJsonValue &value : widgets) {
        const QJsonObject widget = value.toObject();
        visit(widget);
        walkWidgets(widget.value(QLatin1String("children")).toArray(), visit);
    }
}

// The project's widgets, logic and enum tables as one object.
inline QJsonObject projectRoot(const Project &project)
{
    return QJsonObject{{QStringLiteral("widgets"), project.widgets},
                       {QStringLiteral("logic"), project.logic},
                       {QStringLiteral("enumTables"), project.enumTables}};
}

inline QJsonArray pointsOf(const Project &project)
{
    return project.logic.value(kPointsKey).toArray();
}

// A connection card of the text or the S7 kind.
inline bool isTextOrS7CardType(const QString &type)
{
    return isConnectionCardType(type, int(RouteMode::Text)) || isConnectionCardType(type, int(RouteMode::S7));
}

inline QIcon iconOf(SableQt::SableIcon icon)
{
    return SableQt::sableIconToIcon(icon, SableQt::Theme::Auto);
}

} // namespace vtl
