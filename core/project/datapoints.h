#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

// Data point kinds, names and the reference texts that name points and widgets.
namespace vtl {

bool isParameterPoint(const QJsonObject &point);
QStringList dataPointNames(const QJsonObject &logic, bool onlyParameters);

QString pointReference(const QString &name);
QString pointNameFromReference(const QString &reference);
bool isDataReference(const QString &reference);
QString widgetIdFromReference(const QString &reference);
QString widgetReference(const QString &id);

} // namespace vtl
