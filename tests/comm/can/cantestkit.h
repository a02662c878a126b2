#pragma once

// Small helpers the CAN tests share: what a transport reports for a finished message,
// and the frames of every emission a signal spy holds.
#include "core/can/canframe.h"

#include <QList>
#include <QSignalSpy>
#include <QString>
#include <QVariant>

namespace cantest {

struct Finished
{
    vtl::CanFrame frame;
    QString error;
};

inline QList<vtl::CanFrame> allFrames(const QSignalSpy &spy)
{
    QList<vtl::CanFrame> frames;
    for (const QList<QVariant> &call : spy)
        frames += call.at(0).value<QList<vtl::CanFrame>>();
    return frames;
}

} // namespace cantest
