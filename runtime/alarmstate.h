#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QString>

namespace vtl {

// One alarm of the project's logic as the run time sees it.
struct AlarmState
{
    QString id;
    QString text;
    qint32 level = 2;
    bool active = false;
    bool conditionKnown = false;
    bool acknowledged = true;
    bool silenced = false;
    bool ackRequired = true;
    QDateTime raisedAt;
    QDateTime clearedAt;
    QDateTime unknownSince;
};

} // namespace vtl

Q_DECLARE_METATYPE(vtl::AlarmState)
