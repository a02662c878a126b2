#include "core/common/heaptrim.h"

#include <algorithm>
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

void keepLargeBlocksApart(std::size_t thresholdBytes)
{
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, int(std::min<std::size_t>(thresholdBytes, std::numeric_limits<int>::max())));
#else
    (void)thresholdBytes;
#endif
}

} // namespace vtl
