#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

namespace vtl {

// A decoded receive message: ordered (name, value) entries with an index by name.
// Small messages, the usual case, find names by a scan; the hash index is built once a
// message grows past kScanLimit entries. Decoders fill one message for every frame.
class Message
{
public:
    using Entry = QPair<QString, QVariant>;

    // Replaces the value in place when the name exists, so the entry keeps its position.
    void set(const QString &name, const QVariant &value);
    // Adds a name the message does not hold yet (the caller knows), without looking for it.
    void append(const QString &name, const QVariant &value);
    // Room for n entries, for callers that know how many names they will set.
    void reserve(qsizetype n) { m_entries.reserve(n); }
    // Replaces the value of entry i (0 <= i < size()); names and order stay.
    void setValueAt(int i, QVariant value) { m_entries[i].second = std::move(value); }
    // The value of entry i to write in place, as QVariant::setValue does without a
    // temporary variant when the type stays.
    QVariant &valueAt(int i) { return m_entries[i].second; }
    QVariant value(const QString &name, const QVariant &defaultValue = QVariant()) const;
    bool contains(const QString &name) const { return indexOf(name) >= 0; }

    const QList<Entry> &entries() const { return m_entries; }
    int size() const { return int(m_entries.size()); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    QStringList names() const;

    bool operator==(const Message &other) const { return m_entries == other.m_entries; }
    bool operator!=(const Message &other) const { return !(*this == other); }

    static constexpr qsizetype kScanLimit = 32;

private:
    qsizetype indexOf(const QString &name) const;

    QList<Entry> m_entries;
    QHash<QString, int> m_index; // empty up to kScanLimit entries
};

} // namespace vtl

Q_DECLARE_METATYPE(vtl::Message)
