#pragma once

#include "core/common/datasource.h"

#include <QString>

namespace vtl {

// The "which connection" filter of a data widget: a card id and an endpoint.
struct SourceFilter
{
    QString cardId;   // empty or "@all": every connection
    QString endpoint; // empty: every endpoint
};

// True when the card and the endpoint both pass; the endpoint may also name the peer.
bool matchesSource(const SourceFilter &filter, const DataSource &source);
// As matchesSource, but a source without an endpoint (a link-wide event) needs only the card test.
bool matchesSourceLoose(const SourceFilter &filter, const DataSource &source);

} // namespace vtl
