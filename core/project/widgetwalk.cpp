/*
 * Walks, edits, searches and flattens a JSON widget tree, in which a widget holds its child
 * widgets in an array. The reading walks go in pre-order over an explicit stack of levels, so
 * depth costs heap and not call stack. Editing recurses to a fixed depth instead, since changed
 * children must be written back into their parents. A WidgetEntry is the parsed view of one
 * widget, and the index is a flat list of them in walk order.
 */
#include "core/project/widgetwalk.h"

#include "core/binding/bindingobject.h"
#include "core/project/curvebinding.h"

#include <QList>

namespace vtl {

namespace {

// An array being walked and the index of its next unread element. Holding the array by value is
// cheap, as QJsonArray is implicitly shared.
struct Level
{
    QJsonArray array;
    qsizetype next = 0;
};

// edit works on a copy that is written back when it returns true or a descendant changed, so it
// must return true for its change to count. changedAny is never reset here and must start as
// false.
QJsonArray editLevel(const QJsonArray &widgets, const std::function<bool(QJsonObject &)> &edit, int depth,
                     bool &changedAny)
{
    QJsonArray out = widgets;
    for (qsizetype i = 0; i < out.size(); ++i) {
        QJsonObject widget = out.at(i).toObject();
        bool changed = edit(widget);
        // Read after edit has run, so the children it added or replaced are the ones visited.
        const QJsonArray children = widget.value(QLatin1String("children")).toArray();
        // Children past the depth limit stay in the tree unedited.
        if (!children.isEmpty() && depth < kMaxWidgetTreeDepth) {
            bool childrenChanged = false;
            const QJsonArray edited = editLevel(children, edit, depth + 1, childrenChanged);
            if (childrenChanged) {
                widget.insert(QLatin1String("children"), edited);
                changed = true;
            }
        }
        if (changed) {
            out.replace(i, widget);
            changedAny = true;
        }
    }
    return out;
}

} // namespace

// Returns the first match in walk order, or an empty object if there is none.
QJsonObject findWidgetById(const QJsonArray &widgets, const QString &id)
{
    QJsonObject found;
    forEachWidget(widgets, [&](const QJsonObject &widget) {
        const QJsonValue value = widget.value(QLatin1String("id"));
        if ((value.isString() ? value.toString() : QString()) != id)
            return true;
        found = widget;
        return false;
    });
    return found;
}

QJsonArray editWidgetTree(const QJsonArray &widgets, const std::function<bool(QJsonObject &)> &edit, bool *changed)
{
    bool changedAny = false;
    QJsonArray out = editLevel(widgets, edit, 0, changedAny);
    // Written for both outcomes, so the caller need not preset it.
    if (changed)
        *changed = changedAny;
    return out;
}

WidgetEntry::WidgetEntry(const QJsonValue &element)
    : widget(element.toObject())
    , isObject(element.isObject())
{
    read();
}

WidgetEntry::WidgetEntry(const QJsonObject &widget)
    : widget(widget)
{
    read();
}

// The widget JSON stays empty, so such an entry suits code that reads just id, type and binding.
WidgetEntry WidgetEntry::bindingOnly(const QString &id, const QString &type, const QJsonObject &binding)
{
    WidgetEntry entry;
    entry.id = id;
    entry.type = type;
    entry.typeIsText = true;
    entry.binding = binding;
    return entry;
}

// Both constructors must have set widget before this runs, as every field here is derived from it.
void WidgetEntry::read()
{
    const QJsonValue idValue = widget.value(QLatin1String("id"));
    if (idValue.isString())
        id = idValue.toString();
    const QJsonValue typeValue = widget.value(QLatin1String("type"));
    typeIsText = typeValue.isString();
    if (typeIsText)
        type = typeValue.toString();
    properties = widget.value(QLatin1String("properties")).toObject();
    binding = widget.value(QLatin1String("binding")).toObject();
    const QJsonValue childrenValue = widget.value(QLatin1String("children"));
    // Null counts as no array but a missing key does not; children ends up empty either way.
    childrenNotArray = !childrenValue.isUndefined() && !childrenValue.isArray();
    children = childrenValue.toArray();
}

// Reads the curves on the first call and keeps them, so later changes to properties or type go
// unnoticed.
const QList<QJsonObject> &WidgetEntry::curves() const
{
    if (!m_curves) {
        m_curves = readBindingObjects(properties, chartCurveSlots(type));
    }
    return *m_curves;
}

WidgetEntries indexWidgets(const QJsonArray &widgets)
{
    WidgetEntries entries;
    entries.reserve(widgets.size());
    QList<Level> stack;
    stack.append({widgets, 0});
    while (!stack.isEmpty()) {
        Level &top = stack.last();
        if (top.next >= top.array.size()) {
            stack.removeLast();
            continue;
        }
        // next advances before the children are pushed, so the walk resumes at the following
        // sibling: A holding B and C, then D, gives A, B, C, D.
        entries.append(WidgetEntry(top.array.at(top.next++)));
        const QJsonArray &children = entries.last().children;
        // Appending may move the stack's elements, so top must not be used after this.
        if (!children.isEmpty())
            stack.append({children, 0});
    }
    return entries;
}

// The pointer leads into entries and holds only while that list is unchanged.
const WidgetEntry *findEntry(const WidgetEntries &entries, const QString &id, const QString &type)
{
    for (const WidgetEntry &entry : entries) {
        if (entry.id == id && entry.type == type)
            return &entry;
    }
    return nullptr;
}

// Returns false if the visitor stopped the walk. An element that is no object is visited as an
// empty one.
bool forEachWidget(const QJsonArray &widgets, const std::function<bool(const QJsonObject &)> &visitor)
{
    // An explicit stack keeps the walk safe on trees the depth check has not seen yet.
    QList<Level> stack;
    stack.append({widgets, 0});
    while (!stack.isEmpty()) {
        Level &top = stack.last();
        if (top.next >= top.array.size()) {
            stack.removeLast();
            continue;
        }
        const QJsonObject widget = top.array.at(top.next++).toObject();
        if (!visitor(widget))
            return false;
        const QJsonArray children = widget.value(QLatin1String("children")).toArray();
        if (!children.isEmpty())
            stack.append({children, 0});
    }
    return true;
}

qsizetype countWidgets(const QJsonArray &widgets)
{
    qsizetype count = 0;
    forEachWidget(widgets, [&count](const QJsonObject &) {
        ++count;
        return true;
    });
    return count;
}

// With maxDepth 1, a child array of a top widget is pushed at stack size 1, but one below it meets
// size 2 and fails.
bool widgetTreeDepthWithin(const QJsonArray &widgets, int maxDepth)
{
    QList<Level> stack;
    stack.append({widgets, 0});
    while (!stack.isEmpty()) {
        Level &top = stack.last();
        if (top.next >= top.array.size()) {
            stack.removeLast();
            continue;
        }
        // An empty children array counts as a level too, as it does in checkWidgetTree.
        const QJsonValue children = top.array.at(top.next++).toObject().value(QLatin1String("children"));
        if (!children.isArray())
            continue;
        // The new array sits at level stack.size(); the top array is level 0.
        if (stack.size() > maxDepth)
            return false;
        stack.append({children.toArray(), 0});
    }
    return true;
}

} // namespace vtl
