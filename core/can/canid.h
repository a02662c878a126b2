#pragma once

#include <QHashFunctions>
#include <QMetaType>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace vtl {

// A CAN identifier: up to 29 bits of value and the extended (29-bit) flag.
struct CanId
{
    quint32 id = 0;
    bool extended = false;

    bool operator==(const CanId &o) const { return id == o.id && extended == o.extended; }
    bool operator!=(const CanId &o) const { return !(*this == o); }
    bool operator<(const CanId &o) const
    {
        return extended != o.extended ? !extended : id < o.id;
    }
};

// Both ends inclusive.
struct CanIdRange
{
    quint32 low = 0;
    quint32 high = 0;
    bool extended = false;
};

// The one 64-bit key under which per-message state is kept.
inline quint64 canIdKey(quint32 id, bool extended)
{
    return (quint64(extended ? 1 : 0) << 32) | id;
}
inline quint64 canIdKey(const CanId &id) { return canIdKey(id.id, id.extended); }

inline size_t qHash(const CanId &id, size_t seed = 0) noexcept
{
    return ::qHash(canIdKey(id), seed);
}

// Hexadecimal with an optional 0x; eight written digits or a value above 0x7FF is extended.
std::optional<CanId> parseCanId(const QString &text, QString *error = nullptr);
// "0x" + upper-case hex, 3 digits standard, 8 digits extended.
QString formatCanId(quint32 id, bool extended);
inline QString formatCanId(const CanId &id) { return formatCanId(id.id, id.extended); }

} // namespace vtl

Q_DECLARE_METATYPE(vtl::CanId)
