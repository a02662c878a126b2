/*
 * Packs and unpacks 29-bit J1939 identifiers and maps a received id to a defined one.
 * J1939IdIndex::add files each id under keys with the priority, and for PDU1 also the destination,
 * masked out; resolve masks the received id the same way and tries the closest match first.
 */
#include "core/can/j1939.h"

namespace vtl {

namespace {

constexpr quint32 kPriorityFreeMask = 0x03FFFFFFu;
constexpr quint32 kDestinationFreeMask = 0x03FF00FFu;

quint8 pduFormat(quint32 id)
{
    return quint8(id >> 16);
}


} // namespace

quint32 j1939ComposeId(quint8 priority, quint32 pgn, quint8 destination, quint8 source)
{
    const bool pdu1 = (pgn & 0xFF00u) < 0xF000u;
    // PDU1 clears the PGN's low byte to make room for the destination: priority 6, PGN 0xEA00,
    // destination 0xFF and source 0xFE give 0x18EAFFFE.
    const quint32 kept = pdu1 ? (pgn & 0x3FF00u) : (pgn & 0x3FFFFu);
    quint32 id = (quint32(priority & 7u) << 26) | (kept << 8) | source;
    if (pdu1)
        id |= quint32(destination) << 8;
    return id;
}

J1939IdParts j1939DecomposeId(quint32 id)
{
    J1939IdParts p;
    p.priority = quint8((id >> 26) & 7u);
    p.edp = quint8((id >> 25) & 1u);
    p.dp = quint8((id >> 24) & 1u);
    p.pf = quint8(id >> 16);
    p.ps = quint8(id >> 8);
    p.sa = quint8(id);
    p.pdu1 = p.pf < 0xF0;
    p.da = p.pdu1 ? p.ps : 0xFF;
    p.pgn = (id >> 8) & 0x3FFFFu;
    if (p.pdu1)
        p.pgn &= ~0xFFu;
    return p;
}

quint32 j1939ReadPgn(const uchar *bytes)
{
    return quint32(bytes[0]) | (quint32(bytes[1]) << 8) | (quint32(bytes[2]) << 16);
}

void j1939WritePgn(uchar *bytes, quint32 pgn)
{
    bytes[0] = uchar(pgn);
    bytes[1] = uchar(pgn >> 8);
    bytes[2] = uchar(pgn >> 16);
}

void J1939IdIndex::add(quint32 id)
{
    if (m_exact.contains(id))
        return;
    m_exact.insert(id);
    const quint32 priorityKey = id & kPriorityFreeMask;
    // Of ids that differ only in priority, the first one added wins.
    if (!m_priorityFree.contains(priorityKey))
        m_priorityFree.insert(priorityKey, id);
    if (pduFormat(id) >= 0xF0)
        return;
    const quint32 key = id & kDestinationFreeMask;
    const auto note = [&](QHash<quint32, Entry> &map) {
        auto it = map.find(key);
        if (it == map.end())
            map.insert(key, Entry{id, true});
        else
            it->unique = false;
    };
    note(m_destinationFree);
    const quint8 destination = quint8(id >> 8);
    if (destination == 0xFE || destination == 0xFF)
        note(m_wildcardDestination);
}

std::optional<quint32> J1939IdIndex::resolve(quint32 id) const
{
    if (m_exact.contains(id))
        return id;
    const auto byPriority = m_priorityFree.constFind(id & kPriorityFreeMask);
    if (byPriority != m_priorityFree.constEnd())
        return *byPriority;
    if (pduFormat(id) < 0xF0) {
        // A global frame may stand for a definition with any destination, a directed one only for
        // a definition with 0xFE or 0xFF: 0x18EF2001 finds 0x18EFFF01.
        const QHash<quint32, Entry> &map =
            quint8(id >> 8) == 0xFF ? m_destinationFree : m_wildcardDestination;
        const auto it = map.constFind(id & kDestinationFreeMask);
        if (it != map.constEnd() && it->unique)
            return it->id;
    }
    return std::nullopt;
}

} // namespace vtl
