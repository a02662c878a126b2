#pragma once

#include <QHash>
#include <QSet>
#include <QtGlobal>
#include <optional>

namespace vtl {

// The fields of a 29-bit J1939 identifier.
struct J1939IdParts
{
    quint8 priority = 0; // bits 26-28
    quint8 edp = 0;      // bit 25
    quint8 dp = 0;       // bit 24
    quint8 pf = 0;       // bits 16-23
    quint8 ps = 0;       // bits 8-15
    quint8 sa = 0;       // bits 0-7
    bool pdu1 = false;   // pf below 0xF0: ps is a destination address
    quint8 da = 0xFF;    // ps for PDU1, global for PDU2
    quint32 pgn = 0;     // bits 8-25, low byte cleared for PDU1
};

// The destination is ignored for PDU2, the PGN's low byte for PDU1.
quint32 j1939ComposeId(quint8 priority, quint32 pgn, quint8 destination, quint8 source);
J1939IdParts j1939DecomposeId(quint32 id);
// The 3-byte little-endian PGN of the transport frames.
quint32 j1939ReadPgn(const uchar *bytes);
void j1939WritePgn(uchar *bytes, quint32 pgn);

// The 29-bit ids a signal set or database defines; finds the defined id that a received id
// stands for when only its priority or destination differ. Filled once, then only read.
class J1939IdIndex
{
public:
    void add(quint32 id);
    std::optional<quint32> resolve(quint32 id) const;
    bool contains(quint32 id) const { return m_exact.contains(id); }

private:
    struct Entry
    {
        quint32 id = 0;
        bool unique = true;
    };

    QSet<quint32> m_exact;
    QHash<quint32, quint32> m_priorityFree;
    QHash<quint32, Entry> m_destinationFree;
    QHash<quint32, Entry> m_wildcardDestination;
};

} // namespace vtl
