#pragma once

#include <QJsonObject>
#include <QString>
#include <functional>

// The readings of a widget's command that the command encoder does not offer yet:
// input-id renames and the reply rule of a CAN command.
namespace vtl::commandprops {

// Calls rename for every non-empty input reference of the command and stores
// the results that differ; keys that are absent stay absent.
void mapInputIds(QJsonObject &properties, const std::function<QString(const QString &)> &rename);

// Whether a command waits for a reply, and why its reply rule cannot be read (empty
// when it can).
bool waitsForReply(const QJsonObject &properties);
QString replyRuleProblem(const QJsonObject &properties);

} // namespace vtl::commandprops
