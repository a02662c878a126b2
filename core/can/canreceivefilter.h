#pragma once

#include "core/can/canid.h"

#include <QList>
#include <QString>
#include <optional>

namespace vtl {

// Identifier ranges a CAN link lets through; empty accepts every frame.
struct CanReceiveFilter
{
    QList<CanIdRange> ranges;

    bool isEmpty() const { return ranges.isEmpty(); }
    // A standard range never admits an extended frame, and the reverse.
    bool accepts(quint32 id, bool extended) const;
};

// Ranges "low-high" or single ids, separated by commas, semicolons or white space.
std::optional<CanReceiveFilter> parseCanReceiveFilter(const QString &text, QString *error = nullptr);

} // namespace vtl
