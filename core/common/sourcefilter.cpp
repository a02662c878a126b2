/*
 * Tests a source against a filter, card first and then endpoint; the loose form skips the endpoint
 * test for a source whose subchannel is empty.
 */
#include "core/common/sourcefilter.h"

namespace vtl {

namespace {

bool cardPasses(const SourceFilter &filter, const DataSource &source)
{
    return filter.cardId.isEmpty() || filter.cardId == QLatin1String("@all")
        || filter.cardId == source.cardId;
}

} // namespace

bool matchesSource(const SourceFilter &filter, const DataSource &source)
{
    if (!cardPasses(filter, source))
        return false;
    // The peer counts only beside a non-empty subchannel; without one, a non-empty endpoint fails
    // here.
    return filter.endpoint.isEmpty() || filter.endpoint == source.subchannel
        || (!source.subchannel.isEmpty() && filter.endpoint == source.peer);
}

bool matchesSourceLoose(const SourceFilter &filter, const DataSource &source)
{
    if (source.subchannel.isEmpty())
        return cardPasses(filter, source);
    return matchesSource(filter, source);
}

} // namespace vtl
