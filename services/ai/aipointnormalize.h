#pragma once

#include <QJsonObject>
#include <QSet>
#include <QString>

namespace vtl {

// A proposed data point merged over the point held now (empty for a new one): binding keys
// given at the top level go into a normalised binding, a blank group removes the group.
QJsonObject normalizePoint(const QJsonObject &existing, QJsonObject proposed);

// A proposed alarm in the stored form: id, text, a level of 1 to 3 and a condition that
// refers to the known points as T["name"]. Not merged with an existing alarm.
QJsonObject normalizeAlarm(QJsonObject proposed, const QSet<QString> &pointNames);

// The level an alarm proposal names: a text by its words, a number clamped to 1..3.
int normalizeAlarmLevel(const QJsonValue &level);

} // namespace vtl
