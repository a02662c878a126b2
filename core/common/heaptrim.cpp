#include "core/common/heaptrim.h"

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

} // namespace vtl
