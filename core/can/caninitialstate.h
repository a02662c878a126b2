#pragma once

#include "core/can/canframe.h"
#include "core/can/canid.h"
#include "core/can/cansignaldef.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

namespace vtl {

class CanSignalSet;
struct CanReceiveFilter;

struct CanInitialPair
{
    CanSignalDef target;
    CanSignalDef source;
    quint64 sourceKey = 0;
};

// A transmitted message whose first frame is completed from feedback.
struct CanInitialTarget
{
    QString message;
    QList<CanInitialPair> pairs;
    QByteArray mask; // the bits the mapped target signals write
};

// A feedback message and the latest frame of it that could be used.
struct CanInitialSource
{
    CanId id;
    QString message;
    int minLength = 0;
    std::optional<bool> fd;
    bool extendedWithoutName = false;
    bool received = false;
    QByteArray payload;
    qint64 receivedAtMs = 0;
};

// Keys: canIdKey of the message's identifier.
struct CanInitialMapping
{
    QHash<quint64, CanInitialTarget> targets;
    QHash<quint64, CanInitialSource> sources;
};

// Lines "target=source" or "target.signal=source.signal"; empty, "#" and "//" lines skipped.
std::optional<CanInitialMapping> parseCanInitialMapping(const CanSignalSet &signalSet,
                                                        const QString &text,
                                                        QString *error = nullptr);
bool canInitialSourceAllowed(const CanInitialMapping &mapping, const CanReceiveFilter &filter,
                             QString *error = nullptr);
void recordCanInitialFeedback(CanInitialMapping &mapping, const CanFrame &frame, qint64 timeMs);
void clearCanInitialFeedback(CanInitialMapping &mapping);
// True when the payload may be sent: filled from fresh feedback, or not a mapped target.
// On false the payload is left as it was.
bool applyCanInitialState(const CanInitialMapping &mapping, const CanId &target,
                          QByteArray &payload, qint64 nowMs, qint64 maxAgeMs,
                          QString *error = nullptr);
// The mapping text rewritten for renamed signals (reference text -> new name); none when
// no line involves a renamed signal.
std::optional<QString> checkCanInitialMapping(const CanSignalSet &oldSet,
                                              const CanSignalSet &newSet,
                                              const QString &text,
                                              const QHash<QString, QString> &renames);

} // namespace vtl
