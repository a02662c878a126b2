#include "core/common/heaptrim.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace vtl {

bool releaseFreedMemory(std::size_t heldFreeBytes)
{
#if defined(__GLIBC__)
    if (mallinfo2().fordblks <= heldFreeBytes)
        return false;
    malloc_trim(0);
    return true;
#else
    (void)heldFreeBytes;
    return false;
#endif
}

void sortFreedBlocks()
{
#if defined(__GLIBC__)
    // Past the sizes the per-thread caches and the exact lists of small blocks serve, so that
    // glibc looks through what waits to be sorted. A freed block that fits a request exactly
    // ends the sorting there, so two of odd sizes, the second for what the first left. Through
    // a volatile pointer: a block made and freed unseen is otherwise left out by the compiler.
    for (const std::size_t bytes : {std::size_t(1496), std::size_t(2776)}) {
        void *volatile block = std::malloc(bytes);
        std::free(block);
    }
#endif
}

void keepLargeBlocksApart(std::size_t thresholdBytes)
{
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, int(std::min<std::size_t>(thresholdBytes, std::numeric_limits<int>::max())));
#else
    (void)thresholdBytes;
#endif
}

} // namespace vtl
