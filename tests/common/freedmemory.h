#pragma once

// Freed memory that the allocator keeps touched, as a page's short-lived values leave it: many
// blocks made and written, then freed but for every sixteenth, which keeps the gaps between
// them in the middle of the heap (a gap at its top would go back to the system at once).
#include <QFile>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace vtltest {

class TouchedFreedMemory
{
public:
    explicit TouchedFreedMemory(std::size_t megabytes)
    {
        constexpr std::size_t kBlock = 16 * 1024; // far below the size the allocator maps apart
        std::vector<void *> blocks(megabytes * 1024 * 1024 / kBlock);
        for (void *&block : blocks) {
            block = std::malloc(kBlock);
            std::memset(block, 0x5a, kBlock);
        }
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            if (i % 16 == 15)
                m_kept.push_back(blocks[i]);
            else
                std::free(blocks[i]);
        }
    }
    ~TouchedFreedMemory()
    {
        for (void *block : m_kept)
            std::free(block);
    }
    TouchedFreedMemory(const TouchedFreedMemory &) = delete;
    TouchedFreedMemory &operator=(const TouchedFreedMemory &) = delete;

private:
    std::vector<void *> m_kept;
};

// Whether a large block made again after one of its size was freed is mapped apart from the heap
// (and so goes back to the system when freed), rather than taken from the heap, where its pages
// would stay resident once it is freed. glibc's own rule gives the second one from the heap.
inline bool largeBlockMadeAgainIsMappedApart(std::size_t bytes = 4 * 1024 * 1024)
{
    void *first = std::malloc(bytes);
    std::memset(first, 1, bytes);
    asm volatile("" : : "g"(first) : "memory");
    std::free(first);
    const std::size_t mappedBefore = mallinfo2().hblkhd;
    void *second = std::malloc(bytes);
    std::memset(second, 1, bytes);
    asm volatile("" : : "g"(second) : "memory");
    const bool apart = mallinfo2().hblkhd >= mappedBefore + bytes;
    std::free(second);
    return apart;
}

// How many freed blocks wait in the main thread's heap for glibc to sort them into its lists by
// size (the next request its caches cannot serve sorts up to 10,000); -1 where it cannot be
// read. Walks the whole heap.
inline long long freedBlocksUnsorted()
{
    // malloc_info writes every arena, the main thread's first ("<heap nr=\"0\">"), each with
    // its "<unsorted ... count=\"N\"/>" line. The stream and its buffer are made once, at the
    // first count: a request made on the way would sort what is being counted.
    static char text[1 << 18];
    static char buffer[1 << 12];
    static FILE *const stream = [] {
        FILE *opened = fmemopen(text, sizeof text - 1, "w");
        if (opened)
            setvbuf(opened, buffer, _IOFBF, sizeof buffer);
        return opened;
    }();
    if (!stream)
        return -1;
    std::rewind(stream);
    malloc_info(0, stream);
    std::fflush(stream);
    text[std::min<long>(std::max<long>(std::ftell(stream), 0), long(sizeof text - 1))] = '\0';
    const char *heap = std::strstr(text, "<heap nr=\"0\">");
    const char *end = heap ? std::strstr(heap, "</heap>") : nullptr;
    if (!end)
        return -1;
    // The line is written only where some wait; a later heap's is not this one's.
    const char *unsorted = std::strstr(heap, "<unsorted ");
    if (!unsorted || unsorted > end)
        return 0;
    const char *count = std::strstr(unsorted, "count=\"");
    if (!count || count > end)
        return -1;
    return std::strtoll(count + 7, nullptr, 10);
}

// The process's resident anonymous memory in MB; -1 where it cannot be read.
inline double residentAnonymousMb()
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith("RssAnon:"))
            return line.mid(8).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

} // namespace vtltest
