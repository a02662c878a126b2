#include "core/common/message.h"

namespace vtl {

void Message::set(const QString &name, const QVariant &value)
{
    const auto it = m_index.constFind(name);
    if (it != m_index.constEnd()) {
        m_entries[*it].second = value;
        return;
    }
    m_index.insert(name, int(m_entries.size()));
    m_entries.append({name, value});
}

QVariant Message::value(const QString &name, const QVariant &defaultValue) const
{
    const auto it = m_index.constFind(name);
    return it == m_index.constEnd() ? defaultValue : m_entries.at(*it).second;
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
