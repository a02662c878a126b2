// The canvas item as a container: its children's order and places by layout kind, and
// the pages of a tab container with their per-page layout keys.
#include "studio/designer/canvasitem.h"

#include "core/catalog/tabnames.h"
#include "core/catalog/widgetmeta.h"
#include "core/common/heaptrim.h"
#include "gui/longtask.h"
#include "runtime/hmi/hmiwidget.h"
#include "studio/designer/canvasitemshared.h"

#include <QPointer>
#include <QSet>

#include <algorithm>

namespace vtl {

// Keeps the order of m_children, which makes it the layout order within the page.
QList<CanvasItem *> CanvasItem::childrenOnPage(int page) const
{
    QList<CanvasItem *> list;
    for (CanvasItem *child : m_children) {
        if (child->m_tabIndex == page)
            list.append(child);
    }
    return list;
}

// Empty for other types, so callers that count pages get 0 for them.
QStringList CanvasItem::tabPageNames() const
{
    if (!isTabContainer())
        return {};
    return tabNames(property(QStringLiteral("tabNames")).toString());
}

// The page matters only to a tab container, where a negative one means the edited page. Box and
// group types have a fixed kind. Cards and tab pages fall back to the free layout when the value
// is not a string, while an unknown string is returned as it is.
QString CanvasItem::layoutKind(int page) const
{
    const QString &type = m_meta->type;
    if (type == QLatin1String("HBoxLayout"))
        return canvas::kHorizontalLayout;
    if (type == QLatin1String("VBoxLayout") || type == QLatin1String("GroupBox"))
        return canvas::kVerticalLayout;
    // Only the exact text "column" gives columns; a missing or different value gives rows.
    if (type == QLatin1String("FlexLayout"))
        return property(QStringLiteral("direction")) == QJsonValue(QStringLiteral("column")) ? canvas::kFlexColumnLayout
                                                                                           : canvas::kFlexLayout;
    if (type == QLatin1String("CardContainer")) {
        const QJsonValue kind = property(QStringLiteral("layout"));
        return kind.isString() ? kind.toString() : canvas::kFreeLayout;
    }
    if (isTabContainer()) {
        // Only what is stored counts; the catalog's "tabLayout" row is no page's key.
        const QJsonValue kind = m_properties.value(canvas::tabLayoutKey(page < 0 ? m_editorPage : page));
        return kind.isString() ? kind.toString() : canvas::kFreeLayout;
    }
    return canvas::kFreeLayout;
}

bool CanvasItem::isFreeLayout() const
{
    return layoutKind(-1) == canvas::kFreeLayout;
}

// Asks the container about the page this child is on, which need not be the page being shown.
bool CanvasItem::isInVerticalLayout() const
{
    return m_container && m_container->layoutKind(m_tabIndex) == canvas::kVerticalLayout;
}

// Places the given children, in list order, inside this item. The movable flag is set first for
// every kind: children of a free layout keep their places and can be dragged, others cannot. With
// an unknown kind the children can neither be dragged nor get a new place.
void CanvasItem::applyLayout(const QList<CanvasItem *> &children, const QString &kind)
{
    for (CanvasItem *child : children)
        child->setFlag(QGraphicsItem::ItemIsMovable, kind == canvas::kFreeLayout);
    if (kind == canvas::kFreeLayout)
        return;

    // A spacing that is not a number counts as 8.
    const QJsonValue spacingValue = property(QStringLiteral("spacing"));
    const double spacing = spacingValue.isDouble() ? spacingValue.toDouble() : 8.0;
    double top = m_widget->contentTopMargin();
    if (m_meta->type == QLatin1String("CardContainer"))
        top = std::max(top, 8.0);
    const double width = m_size.width();
    const double height = m_size.height();

    // Positions only, with sizes left alone. Widths of 50 and 30 with spacing 8 give x = 8 and 66,
    // and the next child would start at 104.
    if (kind == canvas::kHorizontalLayout) {
        double x = 8;
        for (CanvasItem *child : children) {
            child->setPos(x, top);
            x += child->m_size.width() + spacing;
        }
    } else if (kind == canvas::kVerticalLayout) {
        double y = top;
        for (CanvasItem *child : children) {
            child->setPos(8, y);
            // The width leaves 8 units on both sides, but a child's minimum width wins over it.
            // The height is read again below, after this call, since resizing may change it.
            child->resizeTo(QSizeF(width - 16, child->m_size.height()), true);
            y += child->m_size.height() + spacing;
        }
    } else if (kind == canvas::kFlexLayout) {
        // Rows that wrap at the width less 8. In a width of 200 with spacing 8, children 80 wide
        // start at 8 and 96; a third at 184 would end at 264, beyond 192, so it begins a new row
        // under the tallest child of the first.
        double x = 8;
        double y = top;
        double rowHeight = 0;
        for (CanvasItem *child : children) {
            // The first child of a row stays in it however wide it is.
            if (x + child->m_size.width() > width - 8 && x > 8) {
                x = 8;
                y += rowHeight + spacing;
                rowHeight = 0;
            }
            child->setPos(x, y);
            x += child->m_size.width() + spacing;
            rowHeight = std::max(rowHeight, child->m_size.height());
        }
    } else if (kind == canvas::kFlexColumnLayout) {
        // The same as the rows, turned by a quarter: columns wrap at the height less 8, and each
        // is as wide as its widest child. The check against top keeps a child that is too tall in
        // an empty column, instead of moving on without end to the right.
        double x = 8;
        double y = top;
        double columnWidth = 0;
        for (CanvasItem *child : children) {
            if (y + child->m_size.height() > height - 8 && y > top) {
                x += columnWidth + spacing;
                columnWidth = 0;
                y = top;
            }
            child->setPos(x, y);
            y += child->m_size.height() + spacing;
            columnWidth = std::max(columnWidth, child->m_size.width());
        }
    }
}

// For a tab container this shows and places the edited page only; layoutAllPages does the others.
void CanvasItem::layoutChildren()
{
    if (isTabContainer()) {
        syncTabChildren();
        applyLayout(childrenOnPage(m_editorPage), layoutKind(m_editorPage));
        return;
    }
    // A child that came straight from a hidden tab page would otherwise stay invisible here.
    for (CanvasItem *child : std::as_const(m_children))
        child->setVisible(true);
    applyLayout(m_children, layoutKind(-1));
}

// Sets visibility for all children, but the movable flag only for those on the edited page. It
// places nothing.
void CanvasItem::syncTabChildren()
{
    const bool free = layoutKind(m_editorPage) == canvas::kFreeLayout;
    for (CanvasItem *child : std::as_const(m_children)) {
        const bool shown = child->m_tabIndex == m_editorPage;
        child->setVisible(shown);
        if (shown)
            child->setFlag(QGraphicsItem::ItemIsMovable, free);
    }
}

void CanvasItem::layoutAllPages()
{
    syncTabChildren();
    // Hidden pages too, so that they are in place when shown.
    const int pages = int(tabPageNames().size());
    for (int page = 0; page < pages; ++page)
        applyLayout(childrenOnPage(page), layoutKind(page));
}

// Moves the child here from wherever it is. Nothing happens if it is this item, already a child of
// it, or one of its ancestors, which would close a loop of containers.
void CanvasItem::addChild(CanvasItem *child, int page, std::optional<QPointF> position)
{
    if (!child || child == this || isAncestorOf(child, this) || child->m_container == this)
        return;
    // Taken while the child is still in its old parent, since its scene position depends on that
    // parent. For a container at (100, 50), a child at scene position (130, 90) gets (30, 40).
    const QPointF place = position ? *position : mapFromScene(child->scenePos());
    if (CanvasItem *previous = child->m_container) {
        previous->m_children.removeOne(child);
        child->m_container = nullptr;
        // The old container closes the gap. The child is already out of its list, so this does not
        // place it.
        previous->layoutChildren();
    }
    child->m_container = this;
    child->setParentItem(this);
    // Changing the parent keeps the numbers of the position but not the place on screen, so the
    // position has to be set afterwards.
    child->setPos(place);
    child->setGridSize(m_gridSize);
    m_children.append(child);
    // The page must be known before layoutChildren, which decides by it whether the child is shown
    // and where it goes.
    if (isTabContainer()) {
        const int pages = int(tabPageNames().size());
        child->m_tabIndex = clampIndex(page < 0 ? m_editorPage : page, pages);
    } else {
        child->m_tabIndex = 0;
    }
    layoutChildren();
}

// Takes the child out without deleting it; it stays in the scene as a top-level item. What the
// container imposed is undone: the page, the hiding and the lock against dragging.
void CanvasItem::takeChild(CanvasItem *child)
{
    if (!child || child->m_container != this)
        return;
    // Read before the parent changes, for the same reason as in addChild.
    const QPointF scenePlace = child->scenePos();
    m_children.removeOne(child);
    child->m_container = nullptr;
    child->setParentItem(nullptr);
    child->setPos(scenePlace);
    child->m_tabIndex = 0;
    child->setFlag(QGraphicsItem::ItemIsMovable, true);
    child->setVisible(true);
    layoutChildren();
}

bool CanvasItem::replaceChildren(const QList<CanvasItem *> &children,
                                 const std::function<bool(CanvasItem *adopted)> &adopted)
{
    // The callback may end with this item deleted. The guard is asked after each call, and no
    // member may be touched once it is null.
    const QPointer<CanvasItem> self(this);
    // A set, so that sorting the present children into kept and leaving does not search the whole
    // new list for each of them.
    const QSet<CanvasItem *> staying(children.cbegin(), children.cend());
    QList<CanvasItem *> leaving;
    QList<CanvasItem *> kept;
    for (CanvasItem *child : std::as_const(m_children))
        (staying.contains(child) ? kept : leaving).append(child);
    // Only children that stay are listed while the window may turn between two of them.
    m_children = kept;
    for (CanvasItem *child : std::as_const(leaving)) {
        delete child;
        // Sorted by the allocator a child at a time, as the scene's disposal does.
        sortFreedBlocks();
        if (adopted && (!adopted(nullptr) || !self))
            return false;
    }
    const int pages = int(tabPageNames().size());
    for (CanvasItem *child : children) {
        // A child that stays keeps its page and position.
        if (child->m_container == this)
            continue;
        Q_ASSERT(!child->m_container && !child->parentItem());
        child->m_container = this;
        child->setParentItem(this);
        child->setGridSize(m_gridSize);
        // A negative page means the edited one, and others are bounded to the pages there are.
        child->m_tabIndex =
            isTabContainer() ? clampIndex(child->m_tabIndex < 0 ? m_editorPage : child->m_tabIndex, pages) : 0;
        // Listed as soon as it has joined, so that the list is right if the callback lets other
        // code run.
        m_children.append(child);
        LongTask::spendTreePlacedCost();
        if (adopted && (!adopted(child) || !self))
            return false;
    }
    // Until here the list held the kept children first and the new ones after them. This puts it
    // in the wanted order, and the stacking follows.
    m_children = children;
    restackChildren();
    if (isTabContainer()) {
        // As a load lays them out: on the page the container starts with, before the page
        // shown is set again. Other pages keep the places their widgets were saved with.
        const int shown = m_editorPage;
        // The member is set directly and put back below, so the live widget is not updated and no
        // editorPageChanged is sent. The last syncTabChildren makes the children of the page
        // really being edited visible again.
        m_editorPage = clampIndex(canvas::jsonInt(property(QStringLiteral("currentTab"))), pages);
        layoutChildren();
        m_editorPage = shown;
        syncTabChildren();
    } else {
        layoutChildren();
    }
    return true;
}

// childItems() gives the children from bottom to top. The item that shows the live widget can be
// among them, so only canvas items are picked, by their type. When the order is already right
// nothing is restacked or repainted.
void CanvasItem::restackChildren()
{
    QList<CanvasItem *> stacked;
    for (QGraphicsItem *child : childItems()) {
        if (child->type() == Type)
            stacked.append(static_cast<CanvasItem *>(child));
    }
    if (!canvas::sameEntries(stacked, m_children))
        stackInOrder(m_children, stacked);
}

// For wanted A, B, C and stacked C, A, B: A goes below C, giving A, C, B, then B goes below C,
// giving A, B, C. Qt restacks only items with the same parent, so both lists must hold siblings.
void CanvasItem::stackInOrder(const QList<CanvasItem *> &wanted, QList<CanvasItem *> stacked)
{
    Q_ASSERT(wanted.size() == stacked.size());
    // Each item out of place is moved down to its place; the ones before it are in theirs.
    for (qsizetype i = 0; i < wanted.size(); ++i) {
        if (stacked.at(i) == wanted.at(i))
            continue;
        // Places before i are settled, so the search starts after them.
        const qsizetype from = stacked.indexOf(wanted.at(i), i + 1);
        Q_ASSERT(from > i);
        wanted.at(i)->stackBefore(stacked.at(i));
        // A new place in the stack is not painted by itself; what changed lies within the
        // moved item, over or under the siblings it passed.
        wanted.at(i)->update();
        stacked.move(from, i);
        // Qt sends no item change for stackBefore, so itemChange cannot count this.
        ++s_stackingGeneration;
    }
}

// The neighbour is looked for on the child's own page, but the swap is made in the full list. With
// A on page 0, B on page 1 and C on page 0, moving C back swaps it with A and gives C, B, A; B
// keeps its place. Returns false at either end.
bool CanvasItem::moveChild(CanvasItem *child, int direction)
{
    if (!child || child->m_container != this || direction == 0)
        return false;
    const QList<CanvasItem *> siblings = isTabContainer() ? childrenOnPage(child->m_tabIndex) : m_children;
    const qsizetype at = siblings.indexOf(child);
    const qsizetype other = direction < 0 ? at - 1 : at + 1;
    if (other < 0 || other >= siblings.size())
        return false;
    const qsizetype a = m_children.indexOf(child);
    const qsizetype b = m_children.indexOf(siblings.at(other));
    m_children.swapItemsAt(a, b);
    // Painted as saved: the later of two overlapping siblings on top.
    restackChildren();
    layoutChildren();
    return true;
}

bool CanvasItem::setChildPage(CanvasItem *child, int page)
{
    if (!isTabContainer() || !child || child->m_container != this)
        return false;
    const int bounded = clampIndex(page, int(tabPageNames().size()));
    if (bounded == child->m_tabIndex)
        return false;
    child->m_tabIndex = bounded;
    // The view follows the child to its new page.
    setEditorPage(bounded);
    // Needed even after setEditorPage, which returns early when that page is already shown and
    // otherwise places nothing. The page left behind closes its gap here too.
    layoutAllPages();
    return true;
}

// Changes what is shown, never the stored properties. Children are shown or hidden but not laid
// out. The signal comes last, when the live widget and the children already match the new page.
void CanvasItem::setEditorPage(int page)
{
    if (!isTabContainer())
        return;
    const int bounded = clampIndex(page, int(tabPageNames().size()));
    if (bounded == m_editorPage)
        return;
    m_editorPage = bounded;
    applyToWidget();
    syncTabChildren();
    ++s_stackingGeneration;
    Q_EMIT editorPageChanged();
}

// The common last step of adding, removing, renaming and moving pages. Callers must first bring
// the layout keys and the children's pages to the new numbering, because the layout at the end
// goes by them.
void CanvasItem::applyTabNames(const QStringList &names, int currentTab, int editedPage)
{
    const int pages = int(names.size());
    m_properties.insert(QStringLiteral("tabNames"), names.join(QLatin1Char('\n')));
    // A container without a stored "currentTab" does not gain one just to say 0.
    if (currentTab != 0 || m_properties.contains(QStringLiteral("currentTab")))
        m_properties.insert(QStringLiteral("currentTab"), clampIndex(currentTab, pages));
    // Set before applyToWidget, which shows this page. Unlike setEditorPage, this sends no
    // editorPageChanged.
    m_editorPage = clampIndex(editedPage, pages);
    applyToWidget();
    layoutAllPages();
    update();
}

// Appends a page and makes it the edited one; "currentTab" keeps its page. A name with a line
// break is refused with -1, since the names are stored as one text split at line breaks. A blank
// name is numbered from 1: the third page becomes "页面3".
int CanvasItem::addTabPage(const QString &name)
{
    if (!isTabContainer() || name.contains(QLatin1Char('\n')))
        return -1;
    QStringList names = tabPageNames();
    const int index = int(names.size());
    QString added = name.trimmed();
    if (added.isEmpty())
        added = tr("页面%1").arg(index + 1);
    names.append(added);
    // A key left behind by an earlier page of this index must not shape the new page.
    m_properties.remove(canvas::tabLayoutKey(index));
    applyTabNames(names, canvas::jsonInt(property(QStringLiteral("currentTab"))), index);
    return index;
}

// Keeps the widgets of the removed page: they move to the page that takes its index, or to the one
// before if it was the last. Of three pages, removing 1 sends them to the former page 2, now 1;
// removing 2 sends them to page 1. The only page cannot be removed.
bool CanvasItem::removeTabPage(int page)
{
    if (!isTabContainer())
        return false;
    QStringList names = tabPageNames();
    const int count = int(names.size());
    if (count < 2 || page < 0 || page >= count)
        return false;
    const int target = std::min(page, count - 2);
    for (CanvasItem *child : std::as_const(m_children)) {
        if (child->m_tabIndex == page)
            child->m_tabIndex = target;
        else if (child->m_tabIndex > page)
            --child->m_tabIndex;
    }
    // Layout keys carry the page index, so those after the gap move down by one. Where the next
    // page has no key, the present one must go too, or that page would take over a layout that is
    // not its own.
    for (int i = page; i <= count - 2; ++i) {
        const auto next = m_properties.constFind(canvas::tabLayoutKey(i + 1));
        if (next != m_properties.constEnd())
            m_properties.insert(canvas::tabLayoutKey(i), *next);
        else
            m_properties.remove(canvas::tabLayoutKey(i));
    }
    m_properties.remove(canvas::tabLayoutKey(count - 1));
    names.removeAt(page);
    // From old to new page numbers; target is already a new one. With four pages and page 1
    // removed, 0, 1, 2, 3 become 0, 1, 1, 2.
    const auto map = [page, target](int index) {
        if (index == page)
            return target;
        return index > page ? index - 1 : index;
    };
    applyTabNames(names, map(canvas::jsonInt(property(QStringLiteral("currentTab")))), map(m_editorPage));
    return true;
}

// Refuses a blank name, a line break inside it and a name that changes nothing; a name another
// page has is accepted. Layout keys and children go by index, so they need no change.
bool CanvasItem::renameTabPage(int page, const QString &name)
{
    if (!isTabContainer())
        return false;
    QStringList names = tabPageNames();
    const QString renamed = name.trimmed();
    if (page < 0 || page >= names.size() || renamed.isEmpty() || renamed.contains(QLatin1Char('\n'))
        || renamed == names.at(page)) {
        return false;
    }
    names[page] = renamed;
    applyTabNames(names, canvas::jsonInt(property(QStringLiteral("currentTab"))), m_editorPage);
    return true;
}

bool CanvasItem::moveTabPage(int from, int to)
{
    if (!isTabContainer())
        return false;
    QStringList names = tabPageNames();
    const int count = int(names.size());
    if (from < 0 || from >= count || to < 0 || to >= count || from == to)
        return false;
    // The moved page takes its new index and the pages it passes shift by one towards its old
    // place. From 0 to 2, pages 0, 1, 2 become 2, 0, 1; from 2 to 0, they become 1, 2, 0.
    const auto map = [from, to](int j) {
        if (j == from)
            return to;
        if (from < j && j <= to)
            return j - 1;
        if (to <= j && j < from)
            return j + 1;
        return j;
    };
    // Read from a copy, because the loop overwrites keys that later turns still have to read. No
    // two pages map to the same index, so each key is settled once, by being set or removed.
    const QJsonObject before = m_properties;
    for (int j = 0; j < count; ++j) {
        const auto kind = before.constFind(canvas::tabLayoutKey(j));
        if (kind != before.constEnd())
            m_properties.insert(canvas::tabLayoutKey(map(j)), *kind);
        else
            m_properties.remove(canvas::tabLayoutKey(map(j)));
    }
    // Only the page numbers change; the order of the children, and with it their stacking, stays.
    for (CanvasItem *child : std::as_const(m_children))
        child->m_tabIndex = map(child->m_tabIndex);
    names.move(from, to);
    applyTabNames(names, map(canvas::jsonInt(property(QStringLiteral("currentTab")))), map(m_editorPage));
    return true;
}

} // namespace vtl
