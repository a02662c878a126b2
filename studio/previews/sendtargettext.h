#pragma once

#include <QJsonObject>
#include <QString>

namespace vtl {

class Project;

// Where a send widget's command goes, in one line, or why it cannot go anywhere.
struct SendTargetText
{
    QString targetId; // "@all" for a broadcast
    QString endpoint;
    QString text;
    QString error;        // empty when the destination is fine
    bool blocked = false; // the command cannot be sent as configured
};

// Resolves the widget's route in the project's widget tree and describes it.
SendTargetText describeSendTarget(const QJsonObject &properties, const QString &widgetType, const Project &project);

} // namespace vtl
