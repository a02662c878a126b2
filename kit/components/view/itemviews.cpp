/*
 * Implements a list, a table and a tree, each as a plain view and as an item widget. A constructor
 * creates the view's delegates and passes the view to a set-up function shared by the pair, which
 * applies the style class and connects the view's signals to the delegate's hover and press state.
 * The event overrides call the Qt base, adjust that state where needed and schedule a repaint of
 * the viewport. Tables also get a horizontal header that widens sections to their text or elides
 * it. The border flag lives in a dynamic property of each view, not in a member.
 */
#include "kit/components/view/itemviews.h"

#include "kit/common/stylesheet.h"
#include "kit/common/theme.h"
#include "kit/components/scroll/scrollarea.h"
#include "kit/components/scroll/scrollbar.h"
#include "kit/components/view/itemdelegate.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <QToolTip>

namespace SableQt {

namespace {

// Shared set-up and event handling of the list and table pairs.
template<typename View, typename Delegate>
void connectRows(View *view, Delegate *delegate)
{
    // Qt emits entered only while mouse tracking is on, so the set-up functions switch it on. The
    // whole viewport is repainted because two rows change: the one left and the one entered. The
    // view is the context object, which ends the connection when the view goes.
    QObject::connect(view, &QAbstractItemView::entered, view, [view, delegate](const QModelIndex &index) {
        delegate->setHoverRow(index.row());
        view->viewport()->update();
    });
    QObject::connect(view, &QAbstractItemView::pressed, view, [view, delegate](const QModelIndex &index) {
        // A view without selection shows no press feedback from this signal either.
        if (view->selectionMode() == QAbstractItemView::NoSelection)
            return;
        delegate->setPressedRow(index.row());
        view->viewport()->update();
    });
}

void setUpList(QListView *view, ListItemDelegate *delegate, const QString &styleClass)
{
    view->setMouseTracking(true);
    // Rows may differ in height, so the view must not take the first item's size for all of them.
    view->setUniformItemSizes(false);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setItemDelegate(delegate);
    applyStyleClass(view, styleClass);
    connectRows(view, delegate);
    view->setAlternatingRowColors(false);
    view->setProperty("isBorderVisible", false);
}

// The horizontal header of the kit's tables. The table sheet draws section texts in its own
// 13 px font, inside its padding taken twice and short of a sort arrow's room even where none
// is shown; Qt measures the header's font, so a column sized to its contents clips its text,
// on both sides when centred. Here a section sized to its contents shows its whole text where
// Qt would place it; a narrower one uses the room inside the padding taken once, and ends a
// text that still does not fit with an ellipsis and shows it whole as tool tip.
class TableHeaderView : public QHeaderView
{
public:
    explicit TableHeaderView(QWidget *parent)
        : QHeaderView(Qt::Horizontal, parent)
    {
        // A header built by hand starts with sections that ignore clicks, unlike the one
        // QTableView makes for itself; without this a click would neither select a column nor
        // report the section.
        setSectionsClickable(true);
    }

    // The section's text as drawn at its current width.
    QString shownText(int logicalIndex) const
    {
        // Only the width matters for the result. The height is kept at 1 or more so that the
        // rectangle stays valid while the header has no height yet.
        const QRect section(0, 0, sectionSize(logicalIndex), qMax(height(), 1));
        // The pixel taken off matches the one sectionSizeFromContents() adds, so a section sized
        // to its contents is not elided by rounding.
        return sectionFontMetrics().elidedText(fullText(logicalIndex), Qt::ElideRight,
                                               textRect(logicalIndex, section, false).width() - 1);
    }

protected:
    QSize sectionSizeFromContents(int logicalIndex) const override
    {
        QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
        // Measures what padding and sort arrow cost by laying out a trial section 1000 px wide. If
        // 960 px of it remain for text, the cost is 40 px; a text of 80 px then needs 40 + 80 + 1
        // = 121 px.
        const int probe = 1000;
        const int room = textRect(logicalIndex, QRect(0, 0, probe, qMax(height(), 1)), true).width();
        const int text = sectionFontMetrics().horizontalAdvance(fullText(logicalIndex));
        // The base width stays the lower bound, so this can widen a section but never narrow it.
        size.setWidth(qMax(size.width(), probe - room + text + 1));
        return size;
    }

    void initStyleOptionForIndex(QStyleOptionHeader *option, int logicalIndex) const override
    {
        // The base drawing in paintSection() reaches this override and gets an empty text while
        // the flag is set. Code that needs the real text calls the base version by name instead.
        QHeaderView::initStyleOptionForIndex(option, logicalIndex);
        if (m_withoutText)
            option->text.clear();
    }

    // The section without its text, then the text as it fits.
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        // The flag must be up only during the base call, which then paints background, borders and
        // arrow but no text. Left on, it would blank the text in later style options too.
        m_withoutText = true;
        QHeaderView::paintSection(painter, rect, logicalIndex);
        m_withoutText = false;
        QStyleOptionHeader option;
        QHeaderView::initStyleOptionForIndex(&option, logicalIndex);
        if (!rect.isValid() || option.text.isEmpty())
            return;
        const int text = sectionFontMetrics().horizontalAdvance(option.text);
        QRect room = textRect(logicalIndex, rect, true);
        // Continues the example of 80 px of text: a room of 81 px keeps Qt's placing, while one of
        // 80 px is a pixel short and switches to the wider room inside the padding taken once.
        if (text > room.width() - 1)
            room = textRect(logicalIndex, rect, false);
        // Elided against the section's current width, with the padding taken once; a text that
        // fits comes back unchanged.
        option.text = shownText(logicalIndex);
        // The label drawing takes the arrow's room off whatever it is given.
        option.rect = room.adjusted(0, 0, arrowWidth(option), 0);
        painter->save();
        // The section's drawing may leave an empty clip behind.
        painter->setClipRect(rect);
        style()->drawControl(QStyle::CE_HeaderLabel, &option, painter, this);
        painter->restore();
    }

    bool viewportEvent(QEvent *event) override
    {
        if (event->type() == QEvent::ToolTip && model()) {
            auto *help = static_cast<QHelpEvent *>(event);
            const int logicalIndex = logicalIndexAt(help->pos());
            // A tool tip supplied by the model wins: the header steps in only where the model has
            // none and the shown text differs from the full one. Positions outside the sections
            // give -1 and go to the base.
            if (logicalIndex >= 0
                && model()->headerData(logicalIndex, orientation(), Qt::ToolTipRole).toString().isEmpty()) {
                const QString text = fullText(logicalIndex);
                if (shownText(logicalIndex) != text) {
                    QToolTip::showText(help->globalPos(), text, this);
                    return true;
                }
            }
        }
        return QHeaderView::viewportEvent(event);
    }

private:
    QString fullText(int logicalIndex) const
    {
        // Without a model the text is empty, so measuring and painting need no check of their own.
        return model() ? model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString() : QString();
    }

    // The font the table sheet gives header sections.
    static QFontMetrics sectionFontMetrics() { return QFontMetrics(getFont(13)); }

    int arrowWidth(const QStyleOptionHeader &option) const
    {
        return style()->subElementRect(QStyle::SE_HeaderArrow, &option, this).width();
    }

    // The text's room in the section at `rect`: inside the sheet's padding, taken twice as Qt
    // places a text (`asQt`) or once; less the sort arrow where one is shown.
    QRect textRect(int logicalIndex, const QRect &rect, bool asQt) const
    {
        QStyleOptionHeader option;
        // Calls the base by name, so the option carries the text even while m_withoutText is set.
        QHeaderView::initStyleOptionForIndex(&option, logicalIndex);
        option.rect = rect;
        option.rect = style()->subElementRect(QStyle::SE_HeaderLabel, &option, this);
        // Feeding the label rectangle back in as if it were the section takes the padding off a
        // second time.
        if (asQt)
            option.rect = style()->subElementRect(QStyle::SE_HeaderLabel, &option, this);
        if (option.sortIndicator != QStyleOptionHeader::None)
            option.rect.setRight(option.rect.right() - arrowWidth(option));
        return option.rect;
    }

    // Mutable because the painting methods that set and clear it are const.
    mutable bool m_withoutText = false;
};

void setUpTable(QTableView *view, TableItemDelegate *delegate, const QString &styleClass)
{
    // Must come before the header settings below: they would otherwise go to the header that this
    // call replaces.
    view->setHorizontalHeader(new TableHeaderView(view));
    view->setShowGrid(false);
    view->setMouseTracking(true);
    view->setAlternatingRowColors(true);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Switches off Qt's own vertical bar; the bar users see belongs to the scroll delegate.
    view->QAbstractScrollArea::setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setItemDelegate(delegate);
    view->setProperty("isBorderVisible", false);
    view->horizontalHeader()->setHighlightSections(false);
    view->verticalHeader()->setHighlightSections(false);
    // Rows start at 38 px; a single row can still be resized through the vertical header.
    view->verticalHeader()->setDefaultSectionSize(38);
    applyStyleClass(view, styleClass);
    connectRows(view, delegate);
    QObject::connect(view->verticalHeader(), &QHeaderView::sectionClicked, view,
                     [view](int section) { view->selectRow(section); });
}

void setUpTree(QTreeView *view, TreeItemDelegate *delegate, const QString &styleClass)
{
    view->setMouseTracking(true);
    view->setIconSize(QSize(16, 16));
    view->setAlternatingRowColors(false);
    view->QAbstractScrollArea::setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setItemDelegate(delegate);
    view->setProperty("isBorderVisible", false);
    view->header()->setHighlightSections(false);
    view->header()->setDefaultAlignment(Qt::AlignCenter);
    view->header()->setStretchLastSection(true);
    applyStyleClass(view, styleClass);
    // Trees track an index instead of a row and do not connect the pressed signal, so nothing in
    // this set-up gives a tree a pressed row.
    QObject::connect(view, &QAbstractItemView::entered, view, [view, delegate](const QModelIndex &index) {
        // Skips the repaint when the pointer moves on to another column and back within what is
        // already stored, that is, when the index is the same one.
        if (QModelIndex(delegate->hoverIndex()) == index)
            return;
        delegate->setHoverIndex(index);
        view->viewport()->update();
    });
}

void setBorder(QAbstractItemView *view, bool visible)
{
    // A dynamic property change does not make Qt apply style sheet rules again, so rules that
    // select on it take effect only after the repolish.
    view->setProperty("isBorderVisible", visible);
    repolish(view);
}

void setOverlayPolicy(QAbstractScrollArea *view, SmoothScrollDelegate *delegate, Qt::ScrollBarPolicy policy)
{
    // Set again on each call, so the native bar cannot come back whatever policy is asked for.
    view->QAbstractScrollArea::setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The policies "as needed" and "always on" have the same effect here: both only lift the
    // forced hiding. Without a scroll delegate or bar the request has no further effect.
    if (delegate && delegate->vScrollBar())
        delegate->vScrollBar()->setForceHidden(policy == Qt::ScrollBarAlwaysOff);
}

// A press of another button than the left one does not select unless the view asks for it;
// it only paints the row pressed.
bool pressSelects(const QMouseEvent *event, bool selectRightClickedRow)
{
    return event->button() == Qt::LeftButton || selectRightClickedRow;
}

void pressRow(QAbstractItemView *view, TableItemDelegate *delegate, QMouseEvent *event)
{
    // A press on empty space finds no valid index and leaves the pressed row as it was.
    const QModelIndex index = view->indexAt(event->position().toPoint());
    if (index.isValid()) {
        delegate->setPressedRow(index.row());
        view->viewport()->update();
    }
    // Accepted even when no row was hit, so the press does not travel on to the parent widget. The
    // base handler is not called, which is what keeps the selection and the current item
    // unchanged.
    event->accept();
}

} // namespace

// ---------------------------------------------------------------- ListView

ListView::ListView(QWidget *parent)
    : QListView(parent),
      m_delegate(new ListItemDelegate(this)),
      m_scrollDelegate(new SmoothScrollDelegate(this, false))
{
    // Both delegates exist by now, as the set-up and the event overrides use m_delegate without a
    // null check.
    setUpList(this, m_delegate, QStringLiteral("ListView"));
}

ListView::~ListView()
{
    // The tool-tip delegate watches this view; it must stop before the view is half destroyed.
    m_delegate->releaseToolTipDelegate();
}

bool ListView::isBorderVisible() const
{
    return property("isBorderVisible").toBool();
}

void ListView::setBorderVisible(bool visible)
{
    setBorder(this, visible);
    // Keeps 3 px free above and below the rows while the border shows, and gives them back when it
    // is hidden. The tables and trees set no such margins.
    setViewportMargins(visible ? QMargins(0, 3, 0, 3) : QMargins());
}

void ListView::setVerticalScrollBarPolicy(Qt::ScrollBarPolicy policy)
{
    setOverlayPolicy(this, m_scrollDelegate, policy);
}

void ListView::mousePressEvent(QMouseEvent *event)
{
    // The left button always takes Qt's path, which selects and emits pressed; through that signal
    // connectRows() marks the row. Other buttons take it only with selectRightClickedRow on.
    if (pressSelects(event, m_selectRightClickedRow))
        QListView::mousePressEvent(event);
    else
        pressRow(this, m_delegate, event);
}

void ListView::mouseReleaseEvent(QMouseEvent *event)
{
    QListView::mouseReleaseEvent(event);
    // update() only schedules a paint, so the paint already sees the pressed row cleared below.
    // Any released button clears it, whichever one set it.
    viewport()->update();
    m_delegate->setPressedRow(-1);
}

void ListView::keyPressEvent(QKeyEvent *event)
{
    QListView::keyPressEvent(event);
    // Keys can move the current item and the selection, and the row drawing reaches beyond the
    // items Qt repaints for that.
    viewport()->update();
}

void ListView::leaveEvent(QEvent *event)
{
    QListView::leaveEvent(event);
    // No entered signal comes when the pointer leaves the view, so the hover row has to be cleared
    // here.
    m_delegate->setHoverRow(-1);
}

void ListView::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    viewport()->update();
}

void ListView::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    QListView::selectionChanged(selected, deselected);
    // Repaints all rows, not just the items whose selection changed.
    viewport()->update();
}

// ---------------------------------------------------------------- ListWidget

ListWidget::ListWidget(QWidget *parent)
    : QListWidget(parent),
      m_delegate(new ListItemDelegate(this)),
      m_scrollDelegate(new SmoothScrollDelegate(this, false))
{
    // Same set-up as ListView; only the style class differs, so a sheet can tell the two apart.
    setUpList(this, m_delegate, QStringLiteral("ListWidget"));
}

ListWidget::~ListWidget()
{
    // The tool-tip delegate watches this view; it must stop before the view is half destroyed.
    m_delegate->releaseToolTipDelegate();
}

bool ListWidget::isBorderVisible() const
{
    return property("isBorderVisible").toBool();
}

void ListWidget::setBorderVisible(bool visible)
{
    setBorder(this, visible);
    // The same 3 px above and below as in ListView; change both together.
    setViewportMargins(visible ? QMargins(0, 3, 0, 3) : QMargins());
}

void ListWidget::setVerticalScrollBarPolicy(Qt::ScrollBarPolicy policy)
{
    setOverlayPolicy(this, m_scrollDelegate, policy);
}

void ListWidget::mousePressEvent(QMouseEvent *event)
{
    // The base call names QListWidget, so that the item signals of the widget keep working for
    // presses that select.
    if (pressSelects(event, m_selectRightClickedRow))
        QListWidget::mousePressEvent(event);
    else
        pressRow(this, m_delegate, event);
}

void ListWidget::mouseReleaseEvent(QMouseEvent *event)
{
    QListWidget::mouseReleaseEvent(event);
    viewport()->update();
    m_delegate->setPressedRow(-1);
}

void ListWidget::keyPressEvent(QKeyEvent *event)
{
    QListWidget::keyPressEvent(event);
    viewport()->update();
}

void ListWidget::leaveEvent(QEvent *event)
{
    QListWidget::leaveEvent(event);
    m_delegate->setHoverRow(-1);
}

void ListWidget::resizeEvent(QResizeEvent *event)
{
    QListWidget::resizeEvent(event);
    viewport()->update();
}

void ListWidget::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    QListWidget::selectionChanged(selected, deselected);
    viewport()->update();
}

// ---------------------------------------------------------------- TableView

TableView::TableView(QWidget *parent)
    : QTableView(parent),
      m_delegate(new TableItemDelegate(this)),
      m_scrollDelegate(new SmoothScrollDelegate(this, false))
{
    // The set-up also replaces the horizontal header, so pointers to the header made by QTableView
    // must not be kept across it.
    setUpTable(this, m_delegate, QStringLiteral("TableView"));
}

TableView::~TableView()
{
    // The tool-tip delegate watches this view; it must stop before the view is half destroyed.
    m_delegate->releaseToolTipDelegate();
}

bool TableView::isBorderVisible() const
{
    return property("isBorderVisible").toBool();
}

void TableView::setBorderVisible(bool visible)
{
    setBorder(this, visible);
}

void TableView::setVerticalScrollBarPolicy(Qt::ScrollBarPolicy policy)
{
    setOverlayPolicy(this, m_scrollDelegate, policy);
}

void TableView::mousePressEvent(QMouseEvent *event)
{
    // With selectRightClickedRow off, a right press on row 4 marks row 4 as pressed and leaves the
    // selection where it was.
    if (pressSelects(event, m_selectRightClickedRow))
        QTableView::mousePressEvent(event);
    else
        pressRow(this, m_delegate, event);
}

void TableView::mouseReleaseEvent(QMouseEvent *event)
{
    QTableView::mouseReleaseEvent(event);
    // The repaint runs later from the event loop, after the line below has cleared the pressed
    // row.
    viewport()->update();
    m_delegate->setPressedRow(-1);
}

void TableView::keyPressEvent(QKeyEvent *event)
{
    QTableView::keyPressEvent(event);
    viewport()->update();
}

void TableView::leaveEvent(QEvent *event)
{
    QTableView::leaveEvent(event);
    m_delegate->setHoverRow(-1);
}

void TableView::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    viewport()->update();
}

void TableView::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    QTableView::selectionChanged(selected, deselected);
    // A row is drawn as one shape across its cells, so the full viewport is repainted rather than
    // the changed cells alone.
    viewport()->update();
}

void TableView::setBorderRadius(int radius)
{
    // A radius of 8 gives "QTableView { border-radius: 8px; }". The type selector also matches
    // classes derived from QTableView, this one included.
    const QString qss = QStringLiteral("%1 { border-radius: %2px; }").arg(QStringLiteral("QTableView")).arg(radius);
    // The function takes two sheets, and the same text goes in for both.
    setCustomStyleSheet(this, qss, qss);
}

// ---------------------------------------------------------------- TableWidget

TableWidget::TableWidget(QWidget *parent)
    : QTableWidget(parent),
      m_delegate(new TableItemDelegate(this)),
      m_scrollDelegate(new SmoothScrollDelegate(this, false))
{
    // Shares the set-up with TableView, header included; only the style class differs.
    setUpTable(this, m_delegate, QStringLiteral("TableWidget"));
}

TableWidget::~TableWidget()
{
    // The tool-tip delegate watches this view; it must stop before the view is half destroyed.
    m_delegate->releaseToolTipDelegate();
}

bool TableWidget::isBorderVisible() const
{
    return property("isBorderVisible").toBool();
}

void TableWidget::setBorderVisible(bool visible)
{
    setBorder(this, visible);
}

void TableWidget::setVerticalScrollBarPolicy(Qt::ScrollBarPolicy policy)
{
    setOverlayPolicy(this, m_scrollDelegate, policy);
}

void TableWidget::mousePressEvent(QMouseEvent *event)
{
    // Presses sent to pressRow() never reach QTableWidget, so its item signals for a press are not
    // emitted for them.
    if (pressSelects(event, m_selectRightClickedRow))
        QTableWidget::mousePressEvent(event);
    else
        pressRow(this, m_delegate, event);
}

void TableWidget::mouseReleaseEvent(QMouseEvent *event)
{
    QTableWidget::mouseReleaseEvent(event);
    viewport()->update();
    // Clears the mark set either by the pressed signal or by pressRow().
    m_delegate->setPressedRow(-1);
}

void TableWidget::keyPressEvent(QKeyEvent *event)
{
    QTableWidget::keyPressEvent(event);
    viewport()->update();
}

void TableWidget::leaveEvent(QEvent *event)
{
    QTableWidget::leaveEvent(event);
    m_delegate->setHoverRow(-1);
}

void TableWidget::resizeEvent(QResizeEvent *event)
{
    QTableWidget::resizeEvent(event);
    viewport()->update();
}

void TableWidget::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    QTableWidget::selectionChanged(selected, deselected);
    viewport()->update();
}

void TableWidget::setBorderRadius(int radius)
{
    // QTableWidget derives from QTableView, so the same selector reaches this widget.
    const QString qss = QStringLiteral("%1 { border-radius: %2px; }").arg(QStringLiteral("QTableView")).arg(radius);
    setCustomStyleSheet(this, qss, qss);
}

// ---------------------------------------------------------------- TreeView

TreeView::TreeView(QWidget *parent)
    : QTreeView(parent),
      m_delegate(new TreeItemDelegate(this)),
      m_scrollDelegate(new SmoothScrollDelegate(this, false))
{
    setUpTree(this, m_delegate, QStringLiteral("TreeView"));
}

TreeView::~TreeView()
{
    // The tool-tip delegate watches this view; it must stop before the view is half destroyed.
    m_delegate->releaseToolTipDelegate();
}

bool TreeView::isBorderVisible() const
{
    return property("isBorderVisible").toBool();
}

void TreeView::setBorderVisible(bool visible)
{
    setBorder(this, visible);
}

void TreeView::leaveEvent(QEvent *event)
{
    QTreeView::leaveEvent(event);
    // Leaving a tree with no hovered item costs no repaint; otherwise the index is cleared first
    // and the paint follows.
    if (m_delegate->hoverIndex().isValid()) {
        m_delegate->setHoverIndex(QModelIndex());
        viewport()->update();
    }
}

void TreeView::drawBranches(QPainter *painter, const QRect &rect, const QModelIndex &index) const
{
    // Moves the branch area so that its left edge lies at x = 15, whatever it was: 0 shifts it by
    // 15, -30 by 45. Its width and vertical place stay the same.
    QTreeView::drawBranches(painter, rect.translated(15 - rect.left(), 0), index);
}

bool TreeView::viewportEvent(QEvent *event)
{
    // A viewport event arrives here before mousePressEvent(), so the toggle can come ahead of
    // selection. The test looks at no button, so each one toggles. The second press of a double
    // click has an event type of its own and goes to the base.
    if (event->type() == QEvent::MouseButtonPress) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const QModelIndex index = indexAt(mouse->position().toPoint());
        // Items without children have nothing to open, so a press in their band goes on to the
        // base as a normal press.
        if (index.isValid() && model()->hasChildren(index)) {
            int depth = 0;
            // Counts the ancestors: a top-level item has depth 0, its child 1.
            for (QModelIndex p = index.parent(); p.isValid(); p = p.parent())
                ++depth;
            const int x = mouse->position().toPoint().x();
            const int left = depth * indentation();
            // The band is 9 px wide, as both ends are excluded. With an indentation of 20 an item
            // at depth 2 has left = 40, so x from 61 to 69 toggles it and 60 or 70 does not.
            if (left + 20 < x && x < left + 30) {
                setExpanded(index, !isExpanded(index));
                // Consumes the press, so toggling a branch neither selects the item nor makes it
                // current.
                return true;
            }
        }
    }
    return QTreeView::viewportEvent(event);
}

// ---------------------------------------------------------------- TreeWidget

TreeWidget::TreeWidget(QWidget *parent)
    : QTreeWidget(parent),
      m_delegate(new TreeItemDelegate(this)),
      m_scrollDelegate(new SmoothScrollDelegate(this, false))
{
    // Same set-up as TreeView under its own style class.
    setUpTree(this, m_delegate, QStringLiteral("TreeWidget"));
}

TreeWidget::~TreeWidget()
{
    // The tool-tip delegate watches this view; it must stop before the view is half destroyed.
    m_delegate->releaseToolTipDelegate();
}

bool TreeWidget::isBorderVisible() const
{
    return property("isBorderVisible").toBool();
}

void TreeWidget::setBorderVisible(bool visible)
{
    setBorder(this, visible);
}

void TreeWidget::leaveEvent(QEvent *event)
{
    QTreeWidget::leaveEvent(event);
    if (m_delegate->hoverIndex().isValid()) {
        m_delegate->setHoverIndex(QModelIndex());
        viewport()->update();
    }
}

void TreeWidget::drawBranches(QPainter *painter, const QRect &rect, const QModelIndex &index) const
{
    // Places the left edge at x = 15, as in TreeView.
    QTreeWidget::drawBranches(painter, rect.translated(15 - rect.left(), 0), index);
}

bool TreeWidget::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const QModelIndex index = indexAt(mouse->position().toPoint());
        // Unlike TreeView this does not ask for children: a press in the band of a leaf is
        // consumed as well and does not select it.
        if (index.isValid()) {
            int depth = 0;
            for (QModelIndex p = index.parent(); p.isValid(); p = p.parent())
                ++depth;
            const int x = mouse->position().toPoint().x();
            const int left = depth * indentation();
            // The same 9 px band as in TreeView, moved right by one indentation for each ancestor.
            if (left + 20 < x && x < left + 30) {
                setExpanded(index, !isExpanded(index));
                return true;
            }
        }
    }
    return QTreeWidget::viewportEvent(event);
}

} // namespace SableQt
