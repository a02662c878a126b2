#include "core/project/documentnesting.h"

#include "core/common/errortext.h"
#include "core/i18n/translator.h"
#include "core/project/project.h"
#include "core/project/widgetwalk.h"

#include <QList>

#include <algorithm>

namespace vtl {

namespace {

// One open array or object of the walk and the next member to look at.
struct Open
{
    explicit Open(const QJsonValue &value)
        : isObject(value.isObject())
        , object(value.toObject())
        , array(value.toArray())
        , size(isObject ? object.size() : array.size())
    {
    }

    bool isObject;
    QJsonObject object;
    QJsonArray array;
    qsizetype size;
    qsizetype next = 0;

    QJsonValue take()
    {
        const qsizetype at = next++;
        return isObject ? (object.constBegin() + at).value() : array.at(at);
    }
};

bool isContainer(const QJsonValue &value)
{
    return value.isArray() || value.isObject();
}

QString tooDeepReason()
{
    return translateText("工程文件的嵌套不能超过 %1 层，否则无法再打开").arg(kMaxJsonNesting);
}

} // namespace

int jsonNesting(const QJsonValue &value)
{
    if (!isContainer(value))
        return 0;
    QList<Open> stack;
    stack.append(Open(value));
    int deepest = 1;
    while (!stack.isEmpty()) {
        if (stack.last().next >= stack.last().size) {
            stack.removeLast();
            continue;
        }
        const QJsonValue member = stack.last().take();
        if (isContainer(member)) {
            stack.append(Open(member));
            deepest = std::max(deepest, int(stack.size()));
        }
    }
    return deepest;
}

bool documentNestingWithin(const QJsonObject &root, QString *reason)
{
    if (jsonNesting(root) > kMaxJsonNesting)
        return setError(reason, tooDeepReason());
    return true;
}

bool widgetsFitAtLevel(const QJsonArray &widgets, int level, QString *reason)
{
    level = std::max(level, 0);
    if (level > kMaxWidgetTreeDepth || !widgetTreeDepthWithin(widgets, kMaxWidgetTreeDepth - level))
        return setError(reason, translateText("控件最多只能嵌套 %1 层").arg(kMaxWidgetTreeDepth));
    // Above a widget object at this level the file holds the root, "widgets", and for each
    // container its object and its "children"; the array itself stands for the innermost
    // "children" (or "widgets").
    const int above = 1 + 2 * level;
    if (above + jsonNesting(normalizeWidgetTree(widgets, true)) > kMaxJsonNesting)
        return setError(reason, tooDeepReason());
    return true;
}

} // namespace vtl
