#pragma once

#include <QString>

namespace vtl {

// Where a CAN command goes: one card (empty or "@all": every card) and one of its
// channels (empty: any channel the link sends to).
struct CanChannelTarget
{
    QString cardId;
    QString channel;
};

} // namespace vtl
