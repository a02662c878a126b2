#pragma once

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace vtl {

// A list of JSON entries found by a key that each entry carries (a data point's name, an
// alarm's id, a rule's trimmed name), as a scan from the front finds them: the first entry
// with the key. The positions of every key are kept as entries are replaced and appended, so
// matching a proposal of n entries against a list of m costs n + m look-ups, not n × m.
class KeyedEntries
{
public:
    using KeyOf = QString (*)(const QJsonObject &entry);

    KeyedEntries(const QJsonArray &list, KeyOf keyOf);

    // The first position whose entry has the key, or -1.
    qsizetype find(const QString &key) const;
    QJsonObject at(qsizetype index) const { return m_list.at(index).toObject(); }
    // The entry at the position becomes this one; its key may differ from the old one's.
    void replace(qsizetype index, const QJsonObject &entry);
    void append(const QJsonObject &entry);

    const QJsonArray &list() const { return m_list; }

private:
    void addPosition(const QString &key, qsizetype index);

    QJsonArray m_list;
    KeyOf m_keyOf;
    QList<QString> m_keys;                         // of each position
    QHash<QString, QList<qsizetype>> m_positions; // of each key, ascending
};

} // namespace vtl
