#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

class QWidget;

namespace vtl {

class Project;

// Edits the name (when showName) and the source binding of one device data point on a
// working copy of the project. True when accepted: *point holds the edited point and
// *project the working copy, which does not hold the point when it was new or showName is
// set (the caller adds it). False leaves both untouched.
bool editDevicePoint(Project *project, QJsonObject *point, QWidget *parent, bool showName);

// "<point reference> <operator> <threshold>" from a point, a comparison and a number or
// Boolean threshold; empty when cancelled.
QString editThresholdCondition(const QStringList &pointNames, QWidget *parent);

// "True" and "False" (trimmed, exact case) are Booleans; a text that is one JSON number,
// Boolean or string is that value; anything else is the text itself.
QJsonValue parseValueText(const QString &text);

} // namespace vtl
