#pragma once

#include "runtime/pointstate.h"

#include <QHash>
#include <optional>

namespace vtl {

// Decides, sample by sample, which source a value follows when several connections deliver
// it, and what it shows when that source is lost. Looks only at the samples' sources.
struct SourceArbiter
{
    std::optional<PointState> accepted;
    QHash<quint64, DataSource> otherSources; // by token
    quint64 lostMark = 0;
    bool live = false;

    // True when the sample was accepted (it then is what the value follows).
    bool offer(const PointState &sample);
    PointState state() const;
    bool forgetToken(quint64 token);
    bool markStale(quint64 token);
};

// "card / endpoint", the sub-channel before the peer; the card alone without an endpoint.
QString sourceLabel(const DataSource &source);

} // namespace vtl
