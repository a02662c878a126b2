#pragma once

#include <QString>
#include <QStringView>
#include <vector>

namespace vtl {

// Point names to point numbers, for the look-up of every received value. An open-addressed
// table of small slots holding each name's hash, number and place in one array of the names'
// characters: a look-up reads a slot or two and the name's characters, not a chain of nodes.
class ProjectDataIndex
{
public:
    void clear();
    // The number of `name`, or -1.
    int find(QStringView name) const;
    // Adds a name that is not in the index yet.
    void insert(QStringView name, int number);
    int size() const { return m_size; }

private:
    struct Slot
    {
        quint32 hash = 0;
        qint32 number = -1; // -1: empty
        quint32 offset = 0; // of the name in m_characters
        quint32 length = 0;
    };

    static quint32 hashOf(QStringView name);
    void grow();

    std::vector<Slot> m_slots; // a power of two, at most 2/3 full
    std::vector<char16_t> m_characters;
    int m_size = 0;
};

} // namespace vtl
