/*
 * Finds the number of a point name by hashing it, probing slots one after another from the hash's
 * place, and comparing characters only where hash and length agree. Insertion follows the same
 * probe path, doubling the table first when it would get too full. Slots refer to names by offset,
 * so the character array can grow without touching them.
 */
#include "runtime/projectdataindex.h"

#include <cstring>
#include <utility>

namespace vtl {

namespace {

quint64 mix(quint64 x)
{
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

} // namespace

quint32 ProjectDataIndex::hashOf(QStringView name)
{
    // Eight bytes at a time through a strong mix: names are short. They come from the project,
    // so whoever sends values can look names up but cannot crowd the table.
    const char16_t *p = name.utf16();
    qsizetype left = name.size();
    // The length goes into the seed because the tail below is padded with zeros: without it "A"
    // and "A" followed by a null character would hash alike.
    quint64 h = 0x9e3779b97f4a7c15ull ^ quint64(left);
    for (; left >= 4; left -= 4, p += 4) {
        quint64 word;
        std::memcpy(&word, p, sizeof word);
        h = mix(h ^ word);
    }
    if (left > 0) {
        quint64 word = 0;
        for (int i = 0; i < left; ++i)
            word |= quint64(p[i]) << (16 * i);
        h = mix(h ^ word);
    }
    return quint32(h ^ (h >> 32));
}

void ProjectDataIndex::clear()
{
    m_slots.clear();
    m_characters.clear();
    m_size = 0;
}

int ProjectDataIndex::find(QStringView name) const
{
    if (m_slots.empty())
        return -1;
    const quint32 hash = hashOf(name);
    const size_t mask = m_slots.size() - 1;
    // Ends only because the load limit kept by insert leaves an empty slot on every probe path.
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot &slot = m_slots[i];
        if (slot.number < 0)
            return -1;
        if (slot.hash == hash && slot.length == quint32(name.size())) {
            // Names are short: compared in place rather than through a library call.
            const char16_t *stored = m_characters.data() + slot.offset;
            const char16_t *wanted = name.utf16();
            quint32 same = 0;
            while (same < slot.length && stored[same] == wanted[same])
                ++same;
            if (same == slot.length)
                return slot.number;
        }
    }
}

// `number` must not be negative, since that marks a slot as empty. An eleventh name in 16 slots
// gives 33 > 32 and doubles the table; an empty table gives 3 > 0 and gets its first 16.
void ProjectDataIndex::insert(QStringView name, int number)
{
    if (size_t(m_size + 1) * 3 > m_slots.size() * 2)
        grow();
    Slot slot;
    slot.hash = hashOf(name);
    slot.number = number;
    slot.offset = quint32(m_characters.size());
    slot.length = quint32(name.size());
    m_characters.insert(m_characters.end(), name.utf16(), name.utf16() + name.size());
    const size_t mask = m_slots.size() - 1;
    size_t i = slot.hash & mask;
    while (m_slots[i].number >= 0)
        i = (i + 1) & mask;
    m_slots[i] = slot;
    ++m_size;
}

// Every slot is placed again because the mask changes, using its stored hash, so no name is read.
void ProjectDataIndex::grow()
{
    const size_t size = qMax<size_t>(16, m_slots.size() * 2);
    const std::vector<Slot> old = std::exchange(m_slots, std::vector<Slot>(size));
    const size_t mask = m_slots.size() - 1;
    for (const Slot &slot : old) {
        if (slot.number < 0)
            continue;
        size_t i = slot.hash & mask;
        while (m_slots[i].number >= 0)
            i = (i + 1) & mask;
        m_slots[i] = slot;
    }
}

} // namespace vtl
