/*
 * Gives table views a common look in which cell text wraps and rows grow to fit it. A delegate
 * paints the wrapped text and reports the height it needs, and a watcher child of the view asks it
 * for those heights after resizes, model changes or new cell widgets, then sets the row sizes.
 * Both go through wrappedTextHeight, so measured and painted lines agree. Measures from different
 * tables share one pacer that spreads them over event-loop turns. Separate event filters on the
 * viewport turn wheel events into vertical row steps or sideways scrolling, and a few free
 * functions pad cell widgets and read the selection.
 */
#include "gui/tablelook.h"

#include "gui/turnpacer.h"

#include "core/common/spendcpu.h"
#include "kit/common/stylesheet.h"
#include "kit/components/scroll/scrollarea.h"
#include "kit/components/scroll/scrollbar.h"
#include "kit/components/view/itemdelegate.h"
#include "kit/components/view/itemviews.h"

#include <QAbstractItemModel>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QMargins>
#include <QHeaderView>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTableWidget>
#include <QTextLayout>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <QtMath>

namespace vtl {

namespace {

constexpr int kBorderRadius = 6;
constexpr int kTextInsetLeft = 12;
constexpr int kTextInsetLeftWithIcon = 32;
constexpr int kTextInsetRight = 10;
// A guarded pointer that reads as null once its object is being destroyed: qobject_cast
// sees only the parts still alive, so what a view announces from its own destructor (its
// children going) never reaches these helpers as a half-gone view.
template <class T>
class LivePointer
{
public:
    // Takes a plain pointer implicitly, so it can be initialised straight from a constructor
    // argument. It owns nothing.
    LivePointer(T *object = nullptr)
        : m_object(object)
    {
    }
    // The cast runs at each access and may turn null between two events, so test the pointer first
    // in every handler; operator-> returns the same null unchecked.
    T *get() const { return qobject_cast<T *>(m_object.data()); }
    operator T *() const { return get(); }
    T *operator->() const { return get(); }

private:
    QPointer<QObject> m_object;
};

// Object name under which enableTableWordWrap finds the watcher it already gave a view.
const char kWatcherName[] = "_vtlWordWrapWatcher";
// Up to this many rows every row is measured; a longer table measures the rows in view
// (and a few around them) whenever it scrolls, so that thousands of live rows cost what
// a screenful costs.
constexpr int kMeasureAllRows = 500;
// Rows measured beyond each edge of the view in a long table: with rows 100 to 130 visible, rows
// 80 to 150 are measured, so a short scroll meets rows that already have their height.
constexpr int kRowsAroundView = 20;

// Room around a widget that setPaddedCellWidget puts into a cell.
QMargins cellPadding(const QTableWidget *table, int column)
{
    // The first and last columns get more room at the table's edges; a lone column is both and
    // gets 12 and 8. The column count is read at the call, so set it before placing widgets:
    // margins already given do not follow a later change.
    const bool last = column == table->columnCount() - 1;
    return QMargins(column == 0 ? 12 : 4, 3, last ? 8 : 4, 3);
}

// Dynamic property set on a view once it has the delegate, which makes installWrapDelegate
// harmless to repeat.
const char kInstalledProperty[] = "_vtlWrapDelegateInstalled";

// The text rectangle of a wrapped cell inside rect: the style's text area kept clear of
// the row's accent bar on the left and of the border on the right.
QRect wrappedTextRect(const QStyleOptionViewItem &option, const QRect &rect)
{
    // Without a widget the application style answers, so an option built by hand still gets a
    // rectangle.
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    QStyleOptionViewItem measured(option);
    measured.rect = rect;
    QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &measured, widget);
    const bool decorated = option.features.testFlag(QStyleOptionViewItem::HasDecoration);
    // The insets can narrow the style's area but never widen it. For a cell spanning x 0 to 199
    // and a style area from 3 to 196, the text gets 12 to 189, or 32 to 189 beside an icon.
    text.setLeft(qMax(text.left(), rect.left() + (decorated ? kTextInsetLeftWithIcon : kTextInsetLeft)));
    text.setRight(qMin(text.right(), rect.right() - kTextInsetRight));
    return text;
}

// Drops the vertical flags, since paint centres the block by moving its rectangle, and falls back
// to left when the model gives no horizontal alignment.
Qt::Alignment horizontalAlignment(const QStyleOptionViewItem &option)
{
    const Qt::Alignment horizontal = option.displayAlignment & Qt::AlignHorizontal_Mask;
    return horizontal ? horizontal : Qt::AlignLeft;
}

// Clears the kit delegate's hover and press washes when the pointer leaves or lets go;
// the view's own handlers address the kit delegate it was built with, not this one.
class PointerStateWatcher : public QObject
{
public:
    // The view is the parent and so outlives no watcher, while the delegate may go earlier; hence
    // the guarded pointer to it and the test at the top of the filter.
    PointerStateWatcher(QTableView *view, SableQt::TableItemDelegate *delegate)
        : QObject(view)
        , m_view(view)
        , m_delegate(delegate)
    {
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (!m_delegate)
            return false;
        // -1 stands for no row.
        if (event->type() == QEvent::Leave)
            m_delegate->setHoverRow(-1);
        else if (event->type() == QEvent::MouseButtonRelease)
            m_delegate->setPressedRow(-1);
        else
            return false;
        if (m_view)
            m_view->viewport()->update();
        // False in every branch: the filter merely observes, and the view must still get its own
        // leave and release events.
        return false;
    }

private:
    LivePointer<QTableView> m_view;
    QPointer<SableQt::TableItemDelegate> m_delegate;
};

// Draws the cell text itself, wrapped at word boundaries or anywhere and centred as a
// block, after the kit delegate painted everything else.
class WrappingTableDelegate : public SableQt::TableItemDelegate
{
public:
    // Feeds the kit delegate's hover and pressed rows from the view's signals, because it was not
    // the delegate the view was built with. The connections use the delegate as context, so they
    // end with it and the captured pointer is not used afterwards. Qt emits entered only while
    // mouse tracking is on.
    explicit WrappingTableDelegate(QTableView *view)
        : TableItemDelegate(view)
    {
        QObject::connect(view, &QAbstractItemView::entered, this, [this, view](const QModelIndex &index) {
            setHoverRow(index.row());
            view->viewport()->update();
        });
        QObject::connect(view, &QAbstractItemView::pressed, this, [this, view](const QModelIndex &index) {
            // With selection off a press has no effect to show, so no pressed wash is set.
            if (view->selectionMode() == QAbstractItemView::NoSelection)
                return;
            setPressedRow(index.row());
            view->viewport()->update();
        });
        auto *watcher = new PointerStateWatcher(view, this);
        view->installEventFilter(watcher);
        view->viewport()->installEventFilter(watcher);
    }

    // Paints in two passes: the kit delegate draws the cell with its text blanked, then the
    // wrapped text goes on top. Cells without text are left wholly to the kit delegate.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt(option);
        opt.rect.adjust(0, 2, 0, -2);
        // Must run before m_textDrawnSeparately is set, as the override of initStyleOption would
        // otherwise hand back an empty text here too.
        initStyleOption(&opt, index);
        if (opt.text.isEmpty()) {
            TableItemDelegate::paint(painter, option, index);
            return;
        }
        // The flag is put back right after the kit's pass. Left on, it would make the next paint
        // or sizeHint see every cell as empty.
        const bool wasDrawnSeparately = m_textDrawnSeparately;
        m_textDrawnSeparately = true;
        TableItemDelegate::paint(painter, option, index);
        m_textDrawnSeparately = wasDrawnSeparately;

        QRect textRect = wrappedTextRect(opt, opt.rect);
        // Too little room for readable text; the background from the first pass stays.
        if (textRect.width() <= 4 || textRect.height() <= 4)
            return;
        QTextOption textOption(horizontalAlignment(opt));
        textOption.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        const int height = wrappedTextHeight(opt.text, opt.font, textRect.width(), horizontalAlignment(opt));
        // Centres the block by trimming the same amount above and below. Text 17 high in a 40 high
        // area gives a spare of 11, leaving an 18 high rectangle. Text that fills or exceeds the
        // area starts near the top instead, so its first line stays visible.
        if (height < textRect.height()) {
            const int spare = (textRect.height() - height) / 2;
            textRect.adjust(0, spare, 0, -spare);
        } else {
            textRect.adjust(0, 2, 0, -2);
        }
        QColor colour = opt.palette.color(QPalette::Text);
        // A model's foreground brush wins over the palette, except a NoBrush one, whose colour
        // would carry no meaning.
        const QVariant foreground = index.data(Qt::ForegroundRole);
        if (foreground.canConvert<QBrush>() && foreground.value<QBrush>().style() != Qt::NoBrush)
            colour = foreground.value<QBrush>().color();
        painter->save();
        // Clips to the full cell, not the reduced rectangle, so overlong text is cut at the cell's
        // border and does not run into the neighbouring row. The save and restore around it matter
        // because the view uses one painter for many cells.
        painter->setClipRect(option.rect);
        painter->setFont(opt.font);
        painter->setPen(colour);
        painter->drawText(QRectF(textRect), opt.text, textOption);
        painter->restore();
    }

    // Needs the column width in option.rect, which remeasure supplies; without it the text cannot
    // be wrapped and the kit's hint stands. The hint is only ever raised: text 51 high asks for
    // 65, and a single line of 15 counts as 16 and asks for 30.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize hint = TableItemDelegate::sizeHint(option, index);
        if (option.rect.width() <= 0)
            return hint;
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        if (opt.text.isEmpty())
            return hint;
        const QRect textRect = wrappedTextRect(opt, opt.rect);
        const int height =
            qMax(16, wrappedTextHeight(opt.text, opt.font, textRect.width(), horizontalAlignment(opt)));
        if (height + 14 > hint.height())
            hint.setHeight(height + 14);
        return hint;
    }

protected:
    // Blanks the text while paint runs the kit's pass. The rest of the option, such as icon, font
    // and palette, is kept.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        TableItemDelegate::initStyleOption(option, index);
        if (m_textDrawnSeparately)
            option->text.clear();
    }

private:
    // Mutable because paint is const; true only during the kit's pass inside paint.
    mutable bool m_textDrawnSeparately = false;
};

// Declared ahead because the watcher's due() calls paceMeasure, whose body in turn needs the
// complete class.
class TableWordWrapWatcher;
// Hands the watcher's measure to the turns after this one, a few milliseconds of measures a turn.
void paceMeasure(TableWordWrapWatcher *watcher);
// Microseconds of artificial work added to each measure, 0 unless setTableMeasureCostForTests
// changes it. It is shared by every table.
int s_measureCostUs = 0;

// Sizes each row to its tallest wrapped cell, once per event-loop pass however many
// changes arrive.
class TableWordWrapWatcher : public QObject
{
public:
    // Registers for everything that can change a row's height but schedules nothing itself: the
    // first measure comes with a show, a resize or a later change.
    TableWordWrapWatcher(QTableView *view, int minimumHeight)
        : QObject(view)
        , m_view(view)
        , m_minimumHeight(minimumHeight)
    {
        view->installEventFilter(this);
        view->viewport()->installEventFilter(this);
        // A new column width breaks lines elsewhere, so any row may change. Row resizes made by
        // remeasure come from the other header and do not lead back here.
        connect(view->horizontalHeader(), &QHeaderView::sectionResized, this, &TableWordWrapWatcher::schedule);
        // In a table of up to kMeasureAllRows rows, scrolling uncovers nothing unmeasured, so only
        // longer ones measure again.
        connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
            if (m_view && m_view->model() && m_view->model()->rowCount(m_view->rootIndex()) > kMeasureAllRows)
                schedule();
        });
        listen(view->model());
    }

    void setMinimumHeight(int height)
    {
        m_minimumHeight = height;
        schedule();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Changes that arrive while the view is hidden are dropped by schedule and scheduleRows;
        // the full measure on Show makes up for them.
        if ((event->type() == QEvent::Resize || event->type() == QEvent::Show) && m_view
            && (watched == m_view || watched == m_view->viewport())) {
            // QTableView has no signal for a replaced model, so the model is compared again at
            // these events and at each measure.
            listen(m_view->model());
            schedule();
        }
        // A cell widget put in place tells the model nothing: every row is measured again.
        if (event->type() == QEvent::ChildAdded && m_view && watched == m_view->viewport()
            && static_cast<QChildEvent *>(event)->child()->isWidgetType())
            schedule();
        return false;
    }

private:
    // Moves the connections from the old model to the new one and does nothing when the model is
    // the same, so it is cheap to call often and never connects twice.
    void listen(QAbstractItemModel *model)
    {
        if (model == m_model)
            return;
        // Drops every connection to the old model, lambdas included, since they were made with
        // this object as context. A destroyed model reads as null here and has taken its
        // connections along.
        if (m_model)
            disconnect(m_model, nullptr, this, nullptr);
        m_model = model;
        if (!model)
            return;
        // A change of some rows measures those rows: the others keep their sizes.
        connect(model, &QAbstractItemModel::rowsInserted, this,
                [this](const QModelIndex &parent, int first, int last) { scheduleRows(parent, first, last); });
        connect(model, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex &parent) {
            // The rows measured later move; with none pending, the rows left keep their sizes.
            if (m_view && parent == m_view->rootIndex() && m_dirtyFirst >= 0)
                schedule();
        });
        connect(model, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                    scheduleRows(topLeft.parent(), topLeft.row(), bottomRight.row());
                });
        connect(model, &QAbstractItemModel::layoutChanged, this, &TableWordWrapWatcher::schedule);
        connect(model, &QAbstractItemModel::modelReset, this, &TableWordWrapWatcher::schedule);
    }

    // Merges changed rows into one inclusive range: 3 to 5 followed by 10 to 12 becomes 3 to 12,
    // which measures a few rows needlessly but keeps just two numbers. Once a full measure is
    // pending the range adds nothing and is not updated.
    void scheduleRows(const QModelIndex &parent, int first, int last)
    {
        if (!m_view || parent != m_view->rootIndex() || !m_view->isVisible())
            return;
        if (!m_all) {
            m_dirtyFirst = m_dirtyFirst < 0 ? first : qMin(m_dirtyFirst, first);
            m_dirtyLast = qMax(m_dirtyLast, last);
        }
        due();
    }

    // Asks for a full measure, which overrides any pending range. In a long table "full" still
    // means the rows around the view.
    void schedule()
    {
        if (!m_view || !m_view->isVisible())
            return;
        m_all = true;
        due();
    }

public:
    bool measureDue() const { return m_due; }

    // Takes over the pending request, then asks each visible cell in the covered rows for its
    // height and gives the row the largest, never less than m_minimumHeight.
    void remeasure()
    {
        // Cleared before any work. Resizing rows can show or hide a scroll bar and so resize the
        // viewport; that event must be able to book another measure instead of being swallowed by
        // this one.
        m_due = false;
        const bool all = m_all || m_dirtyFirst < 0;
        const int dirtyFirst = m_dirtyFirst;
        const int dirtyLast = m_dirtyLast;
        m_all = false;
        m_dirtyFirst = -1;
        m_dirtyLast = -1;
        if (!m_view || !m_view->isVisible() || !m_view->model())
            return;
        spendCpuUs(s_measureCostUs);
        listen(m_view->model());
        QAbstractItemModel *model = m_view->model();
        QStyleOptionViewItem option;
        option.initFrom(m_view);
        option.font = m_view->font();
        option.fontMetrics = QFontMetrics(option.font);
        option.features |= QStyleOptionViewItem::WrapText;
        option.textElideMode = Qt::ElideNone;
        option.decorationSize = m_view->iconSize();
        option.widget = m_view;
        QHeaderView *rows = m_view->verticalHeader();
        const int rowCount = model->rowCount(m_view->rootIndex());
        const int columnCount = model->columnCount(m_view->rootIndex());
        int first = 0;
        int last = rowCount - 1;
        if (rowCount > kMeasureAllRows) {
            // rowAt gives -1 where no row lies. At the top that is read as row 0, at the bottom as
            // the last row, which is the case when the rows end above the viewport's lower edge.
            const int top = m_view->rowAt(0);
            const int bottom = m_view->rowAt(m_view->viewport()->height() - 1);
            first = qMax(0, (top < 0 ? 0 : top) - kRowsAroundView);
            last = qMin(rowCount - 1, (bottom < 0 ? rowCount - 1 : bottom) + kRowsAroundView);
        }
        // Intersects the changed rows with those worth measuring. With 80 to 150 around the view
        // and 120 to 400 changed, 120 to 150 remain; a change wholly outside leaves first above
        // last and the loop does not run.
        if (!all) {
            first = qMax(first, dirtyFirst);
            last = qMin(last, dirtyLast);
        }
        for (int row = first; row <= last; ++row) {
            if (m_view->isRowHidden(row))
                continue;
            int height = m_minimumHeight;
            for (int column = 0; column < columnCount; ++column) {
                const int width = m_view->columnWidth(column);
                if (m_view->isColumnHidden(column) || width <= 0)
                    continue;
                const QModelIndex index = model->index(row, column, m_view->rootIndex());
                // A cell widget counts by its own size hint plus 4, and the delegate is still
                // asked, so a cell with both text and widget fits the taller.
                if (QWidget *cell = m_view->indexWidget(index))
                    height = qMax(height, cell->sizeHint().height() + 4);
                // The width is what the delegate wraps to; the height is just a starting value.
                option.rect = QRect(0, 0, width, m_minimumHeight);
                if (QAbstractItemDelegate *delegate = m_view->itemDelegateForIndex(index))
                    height = qMax(height, delegate->sizeHint(option, index).height());
            }
            // Unchanged rows are skipped, which spares the header a relayout for each of them.
            if (height != rows->sectionSize(row))
                rows->resizeSection(row, height);
        }
    }

private:
    // Queues the watcher once however many changes come in; m_due stays set until remeasure
    // starts.
    void due()
    {
        if (m_due)
            return;
        m_due = true;
        paceMeasure(this);
    }

    LivePointer<QTableView> m_view;
    QPointer<QAbstractItemModel> m_model;
    bool m_due = false;
    // Lower bound for each row's height, replaced by setMinimumHeight when word wrap is enabled
    // again.
    int m_minimumHeight;
    // What the next measure covers: every row, or the rows changed since the last.
    bool m_all = false;
    // Inclusive range of changed rows, -1 in both when none is recorded.
    int m_dirtyFirst = -1;
    int m_dirtyLast = -1;
};

// The measures due, in the order they came due, in the turns after the change: a page of many
// tables changed together measures them a few milliseconds per turn, not all in one.
void paceMeasure(TableWordWrapWatcher *watcher)
{
    // One pacer for all tables, created at first use. A watcher whose measure is no longer due
    // when its turn comes is passed over.
    static auto *pacer = makeTurnPacer<TableWordWrapWatcher>(0, 8, [](TableWordWrapWatcher *due) {
        if (due->measureDue())
            due->remeasure();
    });
    pacer->add(watcher);
}

// Steps a wrapped table by whole rows per wheel notch, carrying the fractions of
// high-resolution wheels, and leaves the wheel to the enclosing page at either end.
class TableWheelFilter : public QObject
{
public:
    explicit TableWheelFilter(QTableView *view)
        : QObject(view)
        , m_view(view)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Wheels with Shift or Ctrl are declined below, and HorizontalWheelFilter takes exactly
        // those, so the two filters can sit on one viewport in either order.
        if (event->type() != QEvent::Wheel || !m_view || watched != m_view->viewport())
            return false;
        auto *wheel = static_cast<QWheelEvent *>(event);
        if (wheel->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier))
            return false;
        const int pixel = wheel->pixelDelta().y();
        const int angle = wheel->angleDelta().y();
        const int delta = pixel != 0 ? pixel : angle;
        QScrollBar *bar = m_view->verticalScrollBar();
        if (delta == 0 || !bar || bar->maximum() <= bar->minimum())
            return false;
        // At the end the wheel points to, the event goes on unhandled and the leftover fraction is
        // forgotten, so it cannot leak into the next scroll back.
        if ((delta < 0 && bar->value() >= bar->maximum()) || (delta > 0 && bar->value() <= bar->minimum())) {
            m_carry = 0;
            return false;
        }
        int step = 0;
        // Pixel deltas already say how far to move and are used one to one; angle deltas are
        // converted below.
        if (pixel != 0) {
            step = pixel;
            m_carry = 0;
        } else {
            const QHeaderView *header = m_view->verticalHeader();
            const int row = qMax(28, header ? header->defaultSectionSize() : 36);
            const int page = qMax(row, m_view->viewport()->height());
            // One notch moves a third of the viewport, held between one and three rows. With rows
            // of 36, a 600 high viewport gives 108, one of 240 gives 80 and one of 60 gives 36.
            const int unit = qBound(row, page / 3, 3 * row);
            // The fraction belongs to one continuous movement: a pause over 300 ms or a change of
            // direction starts afresh.
            if (!m_lastStep.isValid() || m_lastStep.elapsed() > 300 || double(angle) * m_carry < 0)
                m_carry = 0;
            m_lastStep.restart();
            // 120 angle units make one notch. At 108 per notch an angle of 15 is 13.5: the first
            // event moves 13 and carries 0.5, the second moves 14 and carries nothing.
            const double x = angle / 120.0 * unit + m_carry;
            step = int(x); // toward zero
            m_carry = x - step;
        }
        if (step != 0) {
            // A positive delta means towards the top, hence the subtraction.
            const int value = qBound(bar->minimum(), bar->value() - step, bar->maximum());
            bar->setValue(value);
            // The kit's overlay scroll bar is given the new value as well, to keep it in step with
            // the real one.
            if (auto *smooth = m_view->findChild<SableQt::SmoothScrollDelegate *>(QString(),
                                                                                  Qt::FindDirectChildrenOnly)) {
                if (SableQt::SmoothScrollBar *overlay = smooth->vScrollBar())
                    overlay->resetValue(value);
            }
        }
        // Accepted even when the step rounded to 0; otherwise slow high-resolution scrolling would
        // move the enclosing page between the table's own steps.
        event->accept();
        return true;
    }

private:
    LivePointer<QTableView> m_view;
    QElapsedTimer m_lastStep;
    // Part of a pixel not yet scrolled, below 1 in size and with the sign of the last movement.
    double m_carry = 0;
};

// Shift or Ctrl with the wheel scrolls sideways; such a wheel never reaches the page.
class HorizontalWheelFilter : public QObject
{
public:
    explicit HorizontalWheelFilter(QAbstractScrollArea *area)
        : QObject(area)
        , m_area(area)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Wheel || !m_area || watched != m_area->viewport())
            return false;
        auto *wheel = static_cast<QWheelEvent *>(event);
        if (!(wheel->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)))
            return false;
        // Accepted before the range is checked, so a wheel with nothing to scroll sideways is
        // still consumed.
        event->accept();
        QScrollBar *bar = m_area->horizontalScrollBar();
        if (!bar || bar->maximum() <= bar->minimum())
            return true;
        int step = 0;
        const QPoint pixels = wheel->pixelDelta();
        if (!pixels.isNull()) {
            // The vertical delta leads and the horizontal one is the fallback, for wheels whose
            // movement arrives on the x axis.
            step = pixels.y() != 0 ? pixels.y() : pixels.x();
        } else {
            const QPoint angles = wheel->angleDelta();
            const int a = angles.y() != 0 ? angles.y() : angles.x();
            if (a == 0)
                return true;
            // A notch moves three single steps but at least 60: a single step of 40 gives 120, one
            // of 10 gives 60. No fraction is carried here, so a movement that rounds to 0 is
            // raised to one unit in its direction.
            step = qRound(a / 120.0 * qMax(3 * bar->singleStep(), 60));
            if (step == 0)
                step = a > 0 ? 1 : -1;
        }
        bar->setValue(qBound(bar->minimum(), bar->value() - step, bar->maximum()));
        return true;
    }

private:
    LivePointer<QAbstractScrollArea> m_area;
};

} // namespace

// Applies the whole look: border, selection of single whole rows, no grid, and wrapping with
// rowHeight as the minimum. Does nothing for a null view.
void setupTableView(QTableView *view, int rowHeight)
{
    if (!view)
        return;
    if (auto *kitTable = qobject_cast<SableQt::TableWidget *>(view)) {
        kitTable->setBorderVisible(true);
        kitTable->setBorderRadius(kBorderRadius);
    } else if (auto *kitView = qobject_cast<SableQt::TableView *>(view)) {
        kitView->setBorderVisible(true);
        kitView->setBorderRadius(kBorderRadius);
    }
    view->setShowGrid(false);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    // Qt's setter is not virtual, so the call goes through the kit type to reach any version the
    // kit class declares itself.
    if (auto *kitTable = qobject_cast<SableQt::TableWidget *>(view))
        kitTable->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    else if (auto *kitView = qobject_cast<SableQt::TableView *>(view))
        kitView->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    else
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Hidden but still in use: its sections hold the row heights that remeasure sets.
    view->verticalHeader()->hide();
    enableTableWordWrap(view, rowHeight);
}

void setTableMeasureCostForTests(int measureUs)
{
    s_measureCostUs = measureUs;
}

// Can be called again on the same view to change the minimum height; the existing delegate and
// watcher are kept.
void enableTableWordWrap(QTableView *view, int minimumRowHeight)
{
    if (!view)
        return;
    // Comes first because the watcher gets its heights from this delegate's sizeHint.
    installWrapDelegate(view);
    QHeaderView *rows = view->verticalHeader();
    rows->setMinimumSectionSize(minimumRowHeight);
    rows->setDefaultSectionSize(minimumRowHeight);
    // Fixed stops the user and automatic resizing from changing rows, while resizeSection calls
    // from the watcher still work.
    rows->setSectionResizeMode(QHeaderView::Fixed);
    // The watcher has no Q_OBJECT, so findChild cannot pick it out by type; it is found by name
    // and confirmed with dynamic_cast.
    if (QObject *named = view->findChild<QObject *>(QLatin1String(kWatcherName), Qt::FindDirectChildrenOnly)) {
        if (auto *watcher = dynamic_cast<TableWordWrapWatcher *>(named))
            watcher->setMinimumHeight(minimumRowHeight);
        return;
    }
    auto *watcher = new TableWordWrapWatcher(view, minimumRowHeight);
    watcher->setObjectName(QLatin1String(kWatcherName));
}

void installWrapDelegate(QTableView *view)
{
    if (!view || view->QObject::property(kInstalledProperty).toBool())
        return;
    view->setProperty(kInstalledProperty, true);
    view->setWordWrap(true);
    view->setTextElideMode(Qt::ElideNone);
    // setItemDelegate does not take ownership, so the view is passed as parent to have the
    // delegate deleted with it.
    view->setItemDelegate(new WrappingTableDelegate(view));
    view->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The left padding equals kTextInsetLeft, which keeps header text above cell text; change the
    // two together.
    const QString headerStyle =
        QStringLiteral("QHeaderView::section:horizontal { padding-left: 12px; padding-right: 8px; }");
    SableQt::setCustomStyleSheet(view->horizontalHeader(), headerStyle, headerStyle);
    // TableWheelFilter computes its steps in pixels. Scrolling per item would read a step of 108
    // as 108 rows.
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The kit's smooth scrolling is turned off because TableWheelFilter sets the position itself.
    const auto smoothers = view->findChildren<SableQt::SmoothScrollDelegate *>(QString(), Qt::FindDirectChildrenOnly);
    for (SableQt::SmoothScrollDelegate *smooth : smoothers)
        smooth->setSmoothMode(SableQt::SmoothMode::NoSmooth);
    view->viewport()->installEventFilter(new TableWheelFilter(view));
}

// Height of the text wrapped to width, rounded up so that no line loses its last fraction. Empty
// text or a width below 2 gives 0. The wrap mode must stay the same as in
// WrappingTableDelegate::paint, or rows get heights that do not fit the lines drawn.
int wrappedTextHeight(const QString &text, const QFont &font, int width, Qt::Alignment alignment)
{
    if (text.isEmpty() || width < 2)
        return 0;
    const QFontMetricsF metrics(font);
    QTextOption option(alignment);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    qreal height = 0;
    // Each line is laid out by itself, as QTextLayout handles a single paragraph. An empty one,
    // including that after a trailing newline, counts as one line spacing.
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        if (line.isEmpty()) {
            height += metrics.lineSpacing();
            continue;
        }
        QTextLayout layout(line, font);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine textLine = layout.createLine(); textLine.isValid(); textLine = layout.createLine()) {
            // The width has to be set before the height is read, since it decides which text falls
            // into the line.
            textLine.setLineWidth(width);
            textLine.setPosition(QPointF(0, height));
            height += textLine.height();
        }
        layout.endLayout();
    }
    return qCeil(height);
}

// Row numbers in ascending order, whatever order the user selected them in; empty without a view
// or selection model. selectedRows reports only rows selected across all columns.
QList<int> selectedRowNumbers(const QAbstractItemView *view)
{
    QList<int> rows;
    if (!view || !view->selectionModel())
        return rows;
    const QModelIndexList selected = view->selectionModel()->selectedRows();
    for (const QModelIndex &index : selected)
        rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Treats width as a minimum: 60 asked for under a header that needs 84 gives 84. The view must not
// be null.
void setColumnWidthFittingHeader(QTableView *view, int column, int width)
{
    // The header's text is measured under the style sheets, which apply once polished.
    view->ensurePolished();
    view->setColumnWidth(column, qMax(width, view->horizontalHeader()->sectionSizeHint(column)));
}

// A repeated call does not scroll twice: the newest filter runs first and stops the event.
void enableHorizontalWheel(QAbstractScrollArea *area)
{
    if (!area || !area->viewport())
        return;
    area->viewport()->installEventFilter(new HorizontalWheelFilter(area));
}

// Wraps the widget in a container that carries the margins. The layout makes the container the
// widget's parent, and the table takes ownership of the container, so replacing the cell deletes
// both.
void setPaddedCellWidget(QTableWidget *table, int row, int column, QWidget *widget, Qt::Alignment alignment)
{
    if (!table || !widget)
        return;
    auto *cell = new QWidget;
    auto *layout = new QHBoxLayout(cell);
    layout->setContentsMargins(cellPadding(table, column));
    layout->addWidget(widget, 1, alignment);
    table->setCellWidget(row, column, cell);
}

// Column width that a widget in setPaddedCellWidget's container needs, from the same margins: 80
// in the first of several columns gives 12 + 80 + 4 = 96.
int paddedCellWidth(const QTableWidget *table, int column, int widgetWidth)
{
    const QMargins padding = cellPadding(table, column);
    return padding.left() + widgetWidth + padding.right();
}

// Undoes the wrapping of setPaddedCellWidget by returning the first item of the container's
// layout. Null for a null table, an empty cell, or a widget placed without a layout.
QWidget *cellInnerWidget(QTableWidget *table, int row, int column)
{
    QWidget *cell = table ? table->cellWidget(row, column) : nullptr;
    QLayout *layout = cell ? cell->layout() : nullptr;
    if (!layout || layout->count() == 0)
        return nullptr;
    return layout->itemAt(0)->widget();
}

} // namespace vtl
