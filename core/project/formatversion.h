#pragma once

#include "core/s7/s7settings.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QString>

// Format versions "1.0" to "1.5" of the project file and the features that need each.
namespace vtl {

QString requiredFormatVersion(const QJsonArray &widgets, const QJsonObject &logic,
                              const QJsonObject &frameTemplates, const QJsonObject &enumTables);

bool usesFormat15Features(const QJsonArray &widgets, const QJsonObject &logic);
bool usesFormat15Features(const WidgetEntries &widgets, const QJsonObject &logic);
bool usesFormat14Features(const QJsonArray &widgets, const QJsonObject &logic);
bool usesFormat14Features(const WidgetEntries &widgets, const QJsonObject &logic);
bool usesFormat13WidgetFeatures(const QJsonArray &widgets);
bool usesFormat13WidgetFeatures(const WidgetEntries &widgets);
bool usesFormat13CanSettings(const QJsonArray &widgets);
bool usesFormat13CanSettings(const WidgetEntries &widgets);
bool usesFormat13ListSettings(const QJsonArray &widgets);
bool usesFormat13ListSettings(const WidgetEntries &widgets);
bool usesFormat12Routes(const QJsonArray &widgets);
bool usesFormat12Routes(const WidgetEntries &widgets);
// Whether some widget is an S7 card or binds, sends or plots through S7.
bool projectUsesS7Features(const WidgetEntries &widgets);
// What the S7 checks need to know of a widget, answered by the widget catalog.
S7WidgetLookup s7WidgetLookup();

bool routesToNamedConnection(const QJsonObject &object, const QString &modeKey, const QString &cardKey,
                             const QString &endpointKey);
bool hasCanPrefix(const QJsonObject &object);
bool routesToCanChannel(const QJsonObject &object, const QSet<QString> &canCardIds);
bool usesExtendedCanFields(const QJsonObject &object, const QSet<QString> &canCardIds);
bool usesExtendedModbusFields(const QJsonObject &object);
bool usesExtendedModbusEncoding(const QJsonObject &object);
bool isExtendedModbusEncoding(const QString &dataType, const QString &registerOrder);

QSet<QString> canCardIds(const QJsonArray &widgets);
QSet<QString> canCardIds(const WidgetEntries &widgets);
QSet<QString> linkCardIds(const QJsonArray &widgets);
QSet<QString> linkCardIds(const WidgetEntries &widgets);

} // namespace vtl
