#pragma once

#include <cstddef>

namespace vtl {

// Hands the pages of freed memory back to the system when the allocator holds more than
// heldFreeBytes free. Freed memory stays resident where it was: after a page is rebuilt, and
// in a page that runs for months, where each hour's short-lived values leave a little more
// of it touched. True when it trimmed; always false where the allocator cannot be asked.
bool releaseFreedMemory(std::size_t heldFreeBytes);

} // namespace vtl
