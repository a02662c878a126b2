/*
 * Decides whether a proposal collides with edits made since its snapshot, by a three-way
 * comparison of JSON values. Objects are compared key by key, and lists whose entries have an
 * identity are first turned into objects keyed by it, so the same recursion serves both. Anything
 * else changed on both sides to different values is a conflict.
 */
#include "services/ai/aiconflict.h"

#include "core/project/project.h"

#include <QHash>
#include <algorithm>

namespace vtl {

namespace {

// Deeper than any project nests; below it values count as one (a change on both sides
// conflicts), so a hostile proposal cannot exhaust the stack.
constexpr int kMaxCompareDepth = 256;

// An empty result means the entries have no identity, and the list is then compared as one value.
QString identityKeyOf(const QString &listName)
{
    if (listName == QLatin1String("points") || listName == QLatin1String("rules"))
        return QStringLiteral("name");
    if (listName == QLatin1String("widgets") || listName == QLatin1String("children")
        || listName == QLatin1String("alarms"))
        return QStringLiteral("id");
    return QString();
}

QStringList restrictedOrder(const QStringList &order, const QJsonObject &keep)
{
    QStringList out;
    out.reserve(order.size());
    for (const QString &identity : order) {
        if (keep.contains(identity))
            out.append(identity);
    }
    return out;
}

bool conflicts(const QJsonValue &s, const QJsonValue &c, const QJsonValue &p, const QString &name, int depth)
{
    // No conflict if the user left the value alone or both sides agree: 1, 2, 2 passes, while 1,
    // 2, 3 goes on to conflict.
    if (s == c || c == p)
        return false;
    if (depth >= kMaxCompareDepth)
        return true;

    // An undefined snapshot means both sides added the object; it is compared as if it had been
    // empty.
    if (c.isObject() && p.isObject() && (s.isObject() || s.isUndefined())) {
        const QJsonObject so = s.toObject();
        const QJsonObject co = c.toObject();
        const QJsonObject po = p.toObject();
        for (auto it = co.constBegin(); it != co.constEnd(); ++it) {
            if (conflicts(so.value(it.key()), it.value(), po.value(it.key()), it.key(), depth + 1))
                return true;
        }
        // A key the user removed conflicts if the patched value still has it. Keys found only in
        // the patched value are not visited, so additions by the proposal pass.
        for (auto it = so.constBegin(); it != so.constEnd(); ++it) {
            if (!co.contains(it.key()) && po.contains(it.key()))
                return true;
        }
        return false;
    }

    if (c.isArray() && p.isArray() && (s.isArray() || s.isUndefined())) {
        const QString key = identityKeyOf(name);
        if (key.isEmpty())
            return true;
        const IdentityIndex si = indexByIdentity(key, s.toArray());
        const IdentityIndex ci = indexByIdentity(key, c.toArray());
        const IdentityIndex pi = indexByIdentity(key, p.toArray());
        // The user added, removed or reordered entries: the proposal may keep that order
        // but not put the entries both keep in another one.
        if (ci.order != si.order && restrictedOrder(ci.order, pi.entries) != restrictedOrder(pi.order, ci.entries))
            return true;
        // The entries are objects by now, so additions, removals and edits of list entries follow
        // the key rules above.
        return conflicts(si.entries, ci.entries, pi.entries, QString(), depth + 1);
    }
    return true;
}

} // namespace

QJsonObject projectPatchSections(const Project &project)
{
    return QJsonObject{
        {QStringLiteral("widgets"), normalizeWidgetTree(project.widgets, false)},
        {QStringLiteral("logic"), normalizeLogic(project.logic)},
        {QStringLiteral("enumTables"), project.enumTables},
        {QStringLiteral("frameTemplates"), project.frameTemplates},
        {QStringLiteral("canvas"), QJsonObject{{QStringLiteral("width"), project.canvasWidth},
                                               {QStringLiteral("height"), project.canvasHeight},
                                               {QStringLiteral("gridSize"), project.gridSize}}},
    };
}

// The name matters when the values are arrays, since it selects the identity key; deeper down the
// member's own key takes its place.
bool patchConflicts(const QJsonValue &snapshot, const QJsonValue &current, const QJsonValue &patched,
                    const QString &name)
{
    return conflicts(snapshot, current, patched, name, 0);
}

IdentityIndex indexByIdentity(const QString &identityKey, const QJsonArray &array)
{
    IdentityIndex index;
    index.order.reserve(array.size());
    QHash<QString, QJsonValue> byIdentity;
    byIdentity.reserve(array.size());
    for (const QJsonValue &entry : array) {
        // Entries without a string identity share the empty one. For a repeated identity the order
        // lists each occurrence, but the last entry is the one kept.
        const QString identity = entry.toObject().value(identityKey).toString();
        index.order.append(identity);
        byIdentity.insert(identity, entry);
    }
    // Inserted in key order, each insertion appends: a long list is indexed in n log n.
    QStringList keys = byIdentity.keys();
    std::sort(keys.begin(), keys.end());
    for (const QString &identity : std::as_const(keys))
        index.entries.insert(identity, byIdentity.value(identity));
    return index;
}

} // namespace vtl
