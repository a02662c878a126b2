#pragma once

#include <cstddef>

namespace vtl {

// Hands the pages of freed memory back to the system when the allocator holds more than
// heldFreeBytes free. Freed memory stays resident where it was: after a page is rebuilt, and
// in a page that runs for months, where each hour's short-lived values leave a little more
// of it touched. True when it trimmed; always false where the allocator cannot be asked.
bool releaseFreedMemory(std::size_t heldFreeBytes);

// Has the allocator sort what was freed since it last did into its lists of free blocks by
// size, at most as many blocks as one request sorts (glibc: 10,000). glibc leaves each freed
// block on one list until a request its caches cannot serve sorts them, and on a heap that
// holds many free blocks of many sizes each block sorted walks the sizes of its list: a large
// page freed and left there held whichever allocation came next, in any widget, for up to
// seconds. Asked after each small piece of a large free, the sorting is paid there, a piece at
// a time. Nothing where the allocator cannot be asked.
void sortFreedBlocks();

// Maps every block of at least thresholdBytes apart from the heap, so that it goes back to the
// system when freed. glibc otherwise raises its threshold to the size of the largest such block
// freed, and from then on a painter's frame-sized scratch pictures come from the heap: each
// frame leaves a run of freed pages there, which short-lived values then spread over.
// Process-wide; nothing where the allocator cannot be asked.
void keepLargeBlocksApart(std::size_t thresholdBytes);

} // namespace vtl
