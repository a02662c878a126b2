#pragma once

#include <QString>

namespace vtl {

// A connection route: the connection card's id and its endpoint or sub-channel
// (empty for the card itself).
struct DataRoute
{
    QString cardId;
    QString endpoint;
};

} // namespace vtl
