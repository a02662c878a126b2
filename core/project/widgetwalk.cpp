#include "core/project/widgetwalk.h"

#include <QList>

namespace vtl {

namespace {

struct Level
{
    QJsonArray array;
    qsizetype next = 0;
};

} // namespace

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
