#include "gui/paintthreads.h"

#include <QSemaphore>
#include <QThreadPool>

#include <algorithm>
#include <memory>

namespace vtl {

namespace {

// Enough for a fill to go on in parallel. Each thread holds its stack and, once it allocates,
// an arena of the allocator (about 72 MB of address space in all): one per processor would
// take a gigabyte of a 1.5 GB limit before the window is shown.
constexpr int kPaintThreads = 4;

} // namespace

void startPaintThreads()
{
    QThreadPool *pool = QThreadPool::globalInstance();
    // An idle thread would otherwise end after half a minute, and the next paint make it anew.
    pool->setExpiryTimeout(-1);
    pool->setMaxThreadCount(std::min(pool->maxThreadCount(), kPaintThreads));
    const int count = pool->maxThreadCount();
    // Each task holds its thread until every task has one, so that each gets a thread of its own.
    const auto started = std::make_shared<QSemaphore>();
    const auto go = std::make_shared<QSemaphore>();
    for (int i = 0; i < count; ++i) {
        pool->start([started, go] {
            started->release();
            go->acquire();
        });
    }
    // A thread the system refused never runs its task: wait no longer than a start can take.
    started->tryAcquire(count, 2000);
    go->release(count);
}

} // namespace vtl
