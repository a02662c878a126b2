/*
 * Flattens a JSON widget array into one list of nodes that refer to each other by index, edits
 * those nodes, and writes JSON again in toJson. Nodes are never erased, so an index stays valid as
 * long as the tree, while a reference to a node may not survive adding another. An edit flags the
 * path from the node up to the top array, and toJson rebuilds just the flagged elements. The id
 * index and the trimmed-id counts are kept in step as nodes are added and removed.
 */
#include "services/ai/aiwidgettree.h"

#include "services/ai/aiwidgetkeys.h"

#include <algorithm>
#include <utility>

namespace vtl {

IndexedWidgetTree::IndexedWidgetTree(const QJsonArray &tree)
    : m_original(tree)
{
    m_nodes.reserve(tree.size());
    for (const QJsonValue &element : tree)
        addTree(element, -1, 0);
}

qsizetype IndexedWidgetTree::addNode(const QJsonValue &element, qsizetype parent, int level)
{
    Node node;
    node.original = element;
    node.parent = parent;
    node.level = level;
    if (element.isObject()) {
        node.widget = element.toObject();
        const QJsonValue id = node.widget.value(kId);
        node.hasId = id.isString();
        node.id = id.toString();
        node.trimmedId = node.id.trimmed();
        node.childNodes = node.widget.value(kChildren).isArray();
    }
    const qsizetype at = m_nodes.size();
    // This may refer into m_nodes, so it has to be used before the append below, which can move
    // the nodes.
    QList<qsizetype> &siblings = parent < 0 ? m_top : m_nodes[parent].children;
    node.place = siblings.size();
    siblings.append(at);
    if (parent < 0)
        ++m_topCount;
    m_nodes.append(std::move(node));
    // Comes after the append because the ordering in walksBefore reads the node's parent and place
    // from m_nodes.
    index(at);
    return at;
}

// Depth first with a stack of its own: a proposal's tree is not checked for its depth yet.
qsizetype IndexedWidgetTree::addTree(const QJsonValue &element, qsizetype parent, int level)
{
    struct Pending
    {
        QJsonArray children;
        qsizetype next;
        qsizetype node;
    };
    QList<Pending> stack;
    const auto descend = [this, &stack](qsizetype node) {
        Node &n = m_nodes[node];
        if (!n.childNodes)
            return;
        // The array moves to the stack and leaves the widget, so the nodes become the one record
        // of the children. A "children" value that is no array returned above and stays in the
        // widget.
        stack.append({n.widget.value(kChildren).toArray(), 0, node});
        n.widget.remove(kChildren);
    };
    const qsizetype root = addNode(element, parent, level);
    descend(root);
    while (!stack.isEmpty()) {
        Pending &top = stack.last();
        if (top.next >= top.children.size()) {
            stack.removeLast();
            continue;
        }
        const QJsonValue child = top.children.at(top.next++);
        const qsizetype above = top.node;
        // The descent can grow the stack and move its entries, so top is not valid after this
        // line.
        descend(addNode(child, above, m_nodes.at(above).level + 1));
    }
    return root;
}

void IndexedWidgetTree::index(qsizetype node)
{
    // The two tables use different keys: a widget with the id " a " is listed under " a " but
    // counted under "a", and one whose id is only blanks is listed but not counted.
    const Node &n = m_nodes.at(node);
    if (!n.trimmedId.isEmpty())
        ++m_trimmedIds[n.trimmedId];
    if (!n.hasId || n.id.isEmpty())
        return;
    QList<qsizetype> &list = m_byId[n.id];
    // The tree is read in walk order; a widget added later may come before others of its id
    // (a new child of an early group).
    qsizetype at = list.size();
    // Nodes read in walk order stop at the first comparison. Places restart at 0 after
    // setChildren, so a new node can tie with a dead one, and then goes behind it.
    while (at > 0 && walksBefore(node, list.at(at - 1)))
        --at;
    list.insert(at, node);
}

// Compares the paths of places from the top array down: {0, 2} comes after {0}, its parent, and
// before {1}. Dead nodes keep parent and place, so they still compare.
bool IndexedWidgetTree::walksBefore(qsizetype a, qsizetype b) const
{
    const auto places = [this](qsizetype node) {
        QList<qsizetype> out;
        for (; node >= 0; node = m_nodes.at(node).parent)
            out.append(m_nodes.at(node).place);
        std::reverse(out.begin(), out.end());
        return out;
    };
    const QList<qsizetype> pa = places(a);
    const QList<qsizetype> pb = places(b);
    // A widget comes before its children, each level in the order of its array.
    return std::lexicographical_compare(pa.cbegin(), pa.cend(), pb.cbegin(), pb.cend());
}

qsizetype IndexedWidgetTree::find(const QString &id, int maxLevel) const
{
    const auto it = m_byId.find(id);
    if (it == m_byId.end())
        return -1;
    QList<qsizetype> &list = *it;
    // Only dead nodes at the front are dropped; those further back are skipped below. Live nodes
    // that are too deep stay listed, since another call may allow more levels.
    while (!list.isEmpty() && m_nodes.at(list.constFirst()).dead)
        list.removeFirst();
    for (const qsizetype node : std::as_const(list)) {
        const Node &n = m_nodes.at(node);
        if (!n.dead && n.level <= maxLevel)
            return node;
    }
    return -1;
}

void IndexedWidgetTree::markChanged(qsizetype node)
{
    for (; node >= 0; node = m_nodes.at(node).parent) {
        // A changed node has all its ancestors and the top array flagged already, so the climb can
        // end here.
        if (m_nodes.at(node).changed)
            return;
        m_nodes[node].changed = true;
    }
    m_topChanged = true;
}

void IndexedWidgetTree::removeNode(qsizetype node)
{
    QList<qsizetype> stack{node};
    while (!stack.isEmpty()) {
        Node &n = m_nodes[stack.takeLast()];
        // A part removed earlier has already given up its counts; going through it again would
        // lower them twice.
        if (n.dead)
            continue;
        n.dead = true;
        if (!n.trimmedId.isEmpty() && --m_trimmedIds[n.trimmedId] == 0)
            m_trimmedIds.remove(n.trimmedId);
        stack.append(n.children);
    }
}

// The id must stay the same, because neither the id index nor the counts are updated here. Any
// "children" in the given widget is ignored.
void IndexedWidgetTree::setWidget(qsizetype node, const QJsonObject &widget)
{
    Node &n = m_nodes[node];
    Q_ASSERT(widget.value(kId) == n.widget.value(kId));
    // A "children" member that is no array stays as it was; an array is held as nodes.
    const QJsonValue children = n.widget.value(kChildren);
    QJsonObject members = widget;
    members.remove(kChildren);
    if (!children.isUndefined())
        members.insert(kChildren, children);
    n.widget = members;
    markChanged(node);
}

void IndexedWidgetTree::setChildren(qsizetype node, const QJsonArray &children)
{
    // The replaced children leave the list: kept there, every later replacement and every
    // count below the node would go over all that were ever replaced.
    const QList<qsizetype> replaced = std::exchange(m_nodes[node].children, {});
    for (const qsizetype child : replaced)
        removeNode(child);
    Node &n = m_nodes[node];
    n.widget.remove(kChildren);
    n.childNodes = true;
    // Copied because addTree can move the nodes and leave n dangling.
    const int below = n.level + 1;
    for (const QJsonValue &child : children)
        addTree(child, node, below);
    markChanged(node);
}

// The node itself is not counted. A dead node is passed over with all below it, as removal marks
// whole subtrees.
QHash<QString, qsizetype> IndexedWidgetTree::trimmedIdsBelow(qsizetype node) const
{
    QHash<QString, qsizetype> counts;
    QList<qsizetype> stack = m_nodes.at(node).children;
    while (!stack.isEmpty()) {
        const Node &n = m_nodes.at(stack.takeLast());
        if (n.dead)
            continue;
        if (!n.trimmedId.isEmpty())
            ++counts[n.trimmedId];
        stack.append(n.children);
    }
    return counts;
}

bool IndexedWidgetTree::remove(const QString &id, int maxLevel)
{
    const qsizetype node = find(id, maxLevel);
    if (node < 0)
        return false;
    removeNode(node);
    const qsizetype parent = m_nodes.at(node).parent;
    if (parent < 0) {
        // m_top still holds the dead node, so its size cannot serve as the count of elements.
        --m_topCount;
        m_topChanged = true;
    } else {
        markChanged(parent);
    }
    return true;
}

bool IndexedWidgetTree::appendChild(const QString &parentId, int maxLevel, const QJsonObject &widget)
{
    const qsizetype parent = find(parentId, maxLevel);
    if (parent < 0)
        return false;
    Node &n = m_nodes[parent];
    // Children that were no array become one.
    n.widget.remove(kChildren);
    n.childNodes = true;
    const int below = n.level + 1;
    addTree(widget, parent, below);
    markChanged(parent);
    return true;
}

void IndexedWidgetTree::append(const QJsonValue &element)
{
    addTree(element, -1, 0);
    m_topChanged = true;
}

QSet<QString> IndexedWidgetTree::ids(int maxLevel) const
{
    QSet<QString> out;
    for (const Node &n : m_nodes) {
        if (!n.dead && n.hasId && !n.id.isEmpty() && n.level <= maxLevel)
            out.insert(n.id);
    }
    return out;
}

// Children are always added after their parent, so going from the last node to the first
// builds every changed widget's children before the widget.
QJsonArray IndexedWidgetTree::toJson() const
{
    if (!m_topChanged)
        return m_original;
    QList<QJsonValue> built(m_nodes.size());
    const auto element = [this, &built](qsizetype node) {
        const Node &n = m_nodes.at(node);
        // A built value is taken once, by its parent or by the top loop, so it can be moved out
        // rather than copied.
        return n.changed ? std::exchange(built[node], QJsonValue()) : n.original;
    };
    for (qsizetype i = m_nodes.size() - 1; i >= 0; --i) {
        const Node &n = m_nodes.at(i);
        // An unchanged node's original already contains everything below it, so nothing there
        // needs building.
        if (n.dead || !n.changed)
            continue;
        QJsonObject widget = n.widget;
        if (n.childNodes) {
            QJsonArray children;
            for (const qsizetype child : n.children) {
                if (!m_nodes.at(child).dead)
                    children.append(element(child));
            }
            // Inserted even when no child is left alive: a widget that lost its last child gets an
            // empty array.
            widget.insert(kChildren, children);
        }
        built[i] = widget;
    }
    QJsonArray out;
    for (const qsizetype node : m_top) {
        if (!m_nodes.at(node).dead)
            out.append(element(node));
    }
    return out;
}

} // namespace vtl
