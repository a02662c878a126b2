/*
 * Numbers come from one atomic counter, so simultaneous callers get different ones.
 */
#include "core/common/sequence.h"

#include <atomic>

namespace vtl {

quint64 nextSequenceNumber()
{
    static std::atomic<quint64> counter{0};
    return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

} // namespace vtl
