/*
 * Keeps entries in a list that holds their order and finds names by a scan or, in larger messages,
 * through a hash of positions. Lookups by name go through indexOf, while append builds and extends
 * the hash, so both must switch at the same count.
 */
#include "core/common/message.h"

namespace vtl {

qsizetype Message::indexOf(const QString &name) const
{
    if (m_entries.size() > kScanLimit) {
        const auto it = m_index.constFind(name);
        return it == m_index.constEnd() ? -1 : *it;
    }
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_entries.at(i).first == name)
            return i;
    }
    return -1;
}

void Message::set(const QString &name, const QVariant &value)
{
    const qsizetype at = indexOf(name);
    if (at >= 0)
        m_entries[at].second = value;
    else
        append(name, value);
}

void Message::append(const QString &name, const QVariant &value)
{
    m_entries.emplaceBack(name, value);
    const qsizetype size = m_entries.size();
    // The 33rd entry indexes all 33 at once, later ones only themselves. A name appended twice
    // would be found at its later entry here, but at its first by the scan.
    if (size == kScanLimit + 1) {
        // Room for what the caller reserved, so a large message is not rehashed as it grows.
        m_index.reserve(qMax(size * 2, m_entries.capacity()));
        for (qsizetype i = 0; i < size; ++i)
            m_index.insert(m_entries.at(i).first, int(i));
    } else if (size > kScanLimit) {
        m_index.insert(name, int(size - 1));
    }
}

QVariant Message::value(const QString &name, const QVariant &defaultValue) const
{
    const qsizetype at = indexOf(name);
    return at < 0 ? defaultValue : m_entries.at(at).second;
}

QStringList Message::names() const
{
    QStringList out;
    out.reserve(m_entries.size());
    for (const Entry &e : m_entries)
        out.append(e.first);
    return out;
}

} // namespace vtl
