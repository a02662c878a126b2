#pragma once

#include "core/project/widgetwalk.h"
#include "core/s7/s7address.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <functional>
#include <optional>

namespace vtl {

// The connection settings of an S7 card; the field names are the card's JSON keys.
struct S7Settings
{
    QString host = QStringLiteral("127.0.0.1");
    int port = 102;
    int rack = 0;
    int slot = 1;
    int connectionType = 1; // 1 PG, 2 OP, 3 S7 Basic
    int period = 500;       // ms, for items whose own period is 0
    int timeout = 1000;     // ms
    int reconnectInterval = 1000; // ms
    bool autoConnect = false;
    bool autoReconnect = true;
};

// What the S7 checks need to know of one widget from the widget catalog.
struct S7WidgetTraits
{
    bool hasValueProperty = false;
    bool definesCommandMode = false; // the type has the property "commandMode"
    bool hasWidgetBinding = false;   // the widget reads one binding of its own
    bool sendsCommands = false;      // the widget's commands are active
};

// The catalog's answer for a widget type and its properties; none for an unknown type.
using S7WidgetLookup =
    std::function<std::optional<S7WidgetTraits>(const QString &type, const QJsonObject &properties)>;

// A missing key gives the default; a present one must be an integral JSON number in range.
bool jsonIntInRange(const QJsonObject &object, const QString &key, int defaultValue, int minimum,
                    int maximum, int *value);

std::optional<S7Settings> s7SettingsFromCard(const QJsonObject &properties, QString *error = nullptr);
// "address", "dataType" (both required) and "period" (0..60000 ms).
std::optional<S7::Address> s7BindingFromJson(const QJsonObject &binding, QString *error = nullptr);
// Empty when every write value the widget carries in "s7Command" fits the data type.
QString checkS7Command(const QJsonObject &properties, const S7DataType &type, const QString &widgetType);

bool bindingUsesS7(const QJsonObject &widget, const std::optional<S7WidgetTraits> &traits);
bool sendsS7Commands(const QJsonObject &properties, const std::optional<S7WidgetTraits> &traits);

// Whether any widget of the tree uses S7 (the project file then needs format 1.1).
bool projectUsesS7(const QJsonArray &widgets, const S7WidgetLookup &catalog);
bool projectUsesS7(const WidgetEntries &widgets, const S7WidgetLookup &catalog);
// S7 cards first, then every S7 reference; false with the first problem.
bool checkS7Widgets(const QJsonArray &widgets, QString *error, bool allowExternalCards,
                    const S7WidgetLookup &catalog);
bool checkS7Widgets(const WidgetEntries &widgets, QString *error, bool allowExternalCards,
                    const S7WidgetLookup &catalog);

} // namespace vtl
