#include "core/can/candatabase.h"

namespace vtl {

const CanMessageDef *CanDatabase::messageByExactId(const CanId &id) const
{
    const auto it = indexById.constFind(canIdKey(id));
    return it == indexById.constEnd() ? nullptr : &messages.at(*it);
}

const CanMessageDef *CanDatabase::messageById(const CanId &id) const
{
    if (id.extended) {
        if (const std::optional<quint32> stored = j1939Index.resolve(id.id))
            return messageByExactId(CanId{*stored, true});
    }
    return messageByExactId(id);
}

const CanMessageDef *CanDatabase::messageByName(const QString &name) const
{
    const auto it = indexByName.constFind(name);
    return it == indexByName.constEnd() ? nullptr : &messages.at(*it);
}

void CanDatabase::rebuildIndex()
{
    indexById.clear();
    indexByName.clear();
    j1939Index = J1939IdIndex();
    indexById.reserve(messages.size());
    indexByName.reserve(messages.size());
    for (int i = 0; i < messages.size(); ++i) {
        const CanMessageDef &m = messages.at(i);
        indexById.insert(canIdKey(m.id, m.extended), i);
        indexByName.insert(m.name, i);
        if (m.extended)
            j1939Index.add(m.id);
    }
}

} // namespace vtl
