/*
 * Keeps a JSON list, each position's key and each key's ascending positions in step, so find
 * answers from the hash what a front-to-back scan would give.
 */
#include "services/ai/aikeyedentries.h"

#include <algorithm>

namespace vtl {

KeyedEntries::KeyedEntries(const QJsonArray &list, KeyOf keyOf)
    : m_list(list)
    , m_keyOf(keyOf)
{
    m_keys.reserve(list.size());
    for (qsizetype i = 0; i < list.size(); ++i) {
        m_keys.append(keyOf(list.at(i).toObject()));
        m_positions[m_keys.constLast()].append(i);
    }
}

qsizetype KeyedEntries::find(const QString &key) const
{
    const auto it = m_positions.constFind(key);
    // replace may leave a key with an empty position list, which counts as not found.
    return it == m_positions.constEnd() || it->isEmpty() ? -1 : it->constFirst();
}

void KeyedEntries::replace(qsizetype index, const QJsonObject &entry)
{
    m_list.replace(index, entry);
    QString key = m_keyOf(entry);
    if (key == m_keys.at(index))
        return;
    // This reference must not be used after addPosition, which may insert a new key and move the
    // hash's contents.
    QList<qsizetype> &old = m_positions[m_keys.at(index)];
    // The list is ascending and holds index, so lower_bound lands exactly on it.
    old.removeAt(std::lower_bound(old.begin(), old.end(), index) - old.begin());
    addPosition(key, index);
    m_keys[index] = std::move(key);
}

void KeyedEntries::append(const QJsonObject &entry)
{
    m_list.append(entry);
    m_keys.append(m_keyOf(entry));
    addPosition(m_keys.constLast(), m_list.size() - 1);
}

void KeyedEntries::addPosition(const QString &key, qsizetype index)
{
    QList<qsizetype> &positions = m_positions[key];
    positions.insert(std::lower_bound(positions.begin(), positions.end(), index) - positions.begin(), index);
}

} // namespace vtl
