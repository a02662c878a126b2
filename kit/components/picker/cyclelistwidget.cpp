/*
 * Shows a column of values with the current one in the middle row, stepped by arrow buttons,
 * wheel, keys or clicks. When the values outnumber the visible rows, setItems lays them down twice
 * and setCurrentIndex hops by one copy near either end, which makes the column seem endless;
 * otherwise blank rows pad both ends. A step first settles m_currentIndex, then scrolls
 * m_vScrollBar to it and emits the change signals. m_currentIndex is a row of the view, not an
 * index into m_items.
 */
#include "kit/components/picker/cyclelistwidget.h"

#include "kit/common/stylesheet.h"
#include "kit/common/thememanager.h"
#include "kit/components/scroll/scrollbar.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

namespace SableQt {

// ---------------------------------------------------------------- ScrollButton

ScrollButton::ScrollButton(SableIcon icon, QWidget *parent)
    : QToolButton(parent),
      m_icon(icon)
{
    // The base class paints with no icon, so only the button's background comes from it;
    // paintEvent adds the icon on top.
    setIcon(QIcon());
    applyStyleClass(this, QStringLiteral("ScrollButton"));
    installEventFilter(this);
}

void ScrollButton::setSableIcon(SableIcon icon)
{
    m_icon = icon;
    update();
}

bool ScrollButton::eventFilter(QObject *watched, QEvent *event)
{
    // The button filters its own events to note the press for painting. The event is passed on, so
    // clicks and auto-repeat work as usual.
    if (watched == this) {
        if (event->type() == QEvent::MouseButtonPress) {
            m_isPressed = true;
            update();
        } else if (event->type() == QEvent::MouseButtonRelease) {
            m_isPressed = false;
            update();
        }
    }
    return QToolButton::eventFilter(watched, event);
}

void ScrollButton::paintEvent(QPaintEvent *event)
{
    QToolButton::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    // The icon shrinks from 10 to 8 pixels while pressed, and both sizes are centred.
    const int side = m_isPressed ? 8 : 10;
    const QRect rect((width() - side) / 2, (height() - side) / 2, side, side);
    const QColor colour = ThemeManager::instance()->effectiveTheme() == Theme::Dark ? QColor(255, 255, 255)
                                                                                    : QColor(94, 94, 94);
    sableIconToColoredIcon(m_icon, colour).paint(&painter, rect);
}

// ---------------------------------------------------------------- CycleListWidget

CycleListWidget::CycleListWidget(const QStringList &items, const QSize &itemSize, Qt::Alignment alignment,
                                 QWidget *parent)
    : QListWidget(parent),
      m_itemSize(itemSize),
      m_alignment(alignment),
      m_upButton(new ScrollButton(SableIcon::CareUpSolid, this)),
      m_downButton(new ScrollButton(SableIcon::CareDownSolid, this)),
      m_vScrollBar(new SmoothScrollBar(Qt::Vertical, this))
{
    // Must run before the first step, because stepTo calls restart() to measure the time since the
    // previous one.
    m_timer.start();
    setProperty("cycleColumn", true);
    applyStyleClass(this, QStringLiteral("CycleListWidget"));
    SableQt::setStyleSheet(this, SableStyleSheet::TimePicker, Theme::Auto);

    // Scroll targets are computed as rows times item height, in pixels; scrolling per item would
    // give those numbers another meaning.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setViewportMargins(0, 0, 0, 0);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    horizontalScrollBar()->setFixedHeight(0);

    m_vScrollBar->bindToScrollArea(this, Qt::Vertical);
    m_vScrollBar->setScrollAnimation(250, QEasingCurve::OutCubic);
    m_vScrollBar->setForceHidden(true);

    connect(this, &QListWidget::itemClicked, this, &CycleListWidget::onItemClicked);
    connect(m_upButton, &QToolButton::clicked, this, &CycleListWidget::scrollUp);
    connect(m_downButton, &QToolButton::clicked, this, &CycleListWidget::scrollDown);
    for (ScrollButton *button : {m_upButton, m_downButton}) {
        button->setAutoRepeatDelay(500);
        button->setAutoRepeatInterval(50);
    }

    setItems(items);
    m_repeatEnabled = true;
    m_upButton->setAutoRepeat(true);
    m_downButton->setAutoRepeat(true);
    m_upButton->hide();
    m_downButton->hide();
}

void CycleListWidget::setItemSize(const QSize &size)
{
    if (!size.isValid() || size == m_itemSize)
        return;
    m_itemSize = size;
    // The row size hints and the widget's fixed size both come from the item size, so the rows are
    // built anew. That also puts the current row back on the first value.
    setItems(m_items);
}

void CycleListWidget::setAlignment(Qt::Alignment alignment)
{
    if (alignment == m_alignment)
        return;
    m_alignment = alignment;
    for (int i = 0; i < count(); ++i)
        item(i)->setTextAlignment(alignment | Qt::AlignVCenter);
}

void CycleListWidget::setVisibleNumber(int number)
{
    // At least one row stays visible, so the fixed height cannot drop to zero through this number.
    number = std::max(number, 1);
    if (number == m_visibleNumber)
        return;
    m_visibleNumber = number;
    setItems(m_items);
}

void CycleListWidget::setScrollDuration(int ms)
{
    // Kept as well as applied, because stepTo switches to a shorter time for a held button and
    // needs this value to return to.
    m_scrollDuration = std::max(ms, 0);
    m_vScrollBar->setScrollAnimation(m_scrollDuration, QEasingCurve::OutCubic);
}

void CycleListWidget::setScrollButtonRepeatEnabled(bool enabled)
{
    if (enabled == m_repeatEnabled)
        return;
    m_repeatEnabled = enabled;
    m_upButton->setAutoRepeat(enabled);
    m_downButton->setAutoRepeat(enabled);
}

// Rebuilds the rows and makes the first value current. With 12 values and 5 visible there are 24
// rows, row 12 is current and row 10 is at the top, which puts row 12 in the middle. With 3 values
// and 5 visible, two blank rows go before and after them, and row 2 is current.
void CycleListWidget::setItems(const QStringList &items)
{
    m_items = items;
    clear();
    const int n = int(items.size());
    m_cycle = m_visibleNumber < n;
    const Qt::Alignment align = m_alignment | Qt::AlignVCenter;

    auto addRow = [this, align](const QString &text) {
        auto *row = new QListWidgetItem(text, this);
        row->setSizeHint(m_itemSize);
        row->setTextAlignment(align);
        return row;
    };

    if (m_cycle) {
        for (int copy = 0; copy < 2; ++copy)
            for (const QString &text : items)
                addRow(text);
        m_currentIndex = n;
        // The qualified call jumps at once; this class's own scrollToItem would glide and emit
        // signals.
        QListWidget::scrollToItem(item(std::max(0, n - m_visibleNumber / 2)), PositionAtTop);
    } else {
        const int h = m_visibleNumber / 2;
        // Without these rows the first value could not reach the middle. Having no flags, they can
        // be neither selected nor picked by onItemClicked.
        for (int i = 0; i < h; ++i)
            addRow(QString())->setFlags(Qt::NoItemFlags);
        for (const QString &text : items)
            addRow(text);
        for (int i = 0; i < h; ++i)
            addRow(QString())->setFlags(Qt::NoItemFlags);
        m_currentIndex = h;
        selectionModel()->setCurrentIndex(model()->index(h, 0), QItemSelectionModel::NoUpdate);
    }

    setFixedSize(m_itemSize.width() + 8, m_itemSize.height() * m_visibleNumber);
    // Lays the view out again for the new rows.
    setViewportMargins(0, 0, 0, 0);
    // The base class has moved the view's own scroll bar, so the smooth bar is brought to the same
    // value before its next glide.
    m_vScrollBar->resetValue(verticalScrollBar()->value());
}

void CycleListWidget::centreNow(int row)
{
    QListWidget::scrollToItem(item(row), PositionAtCenter);
    m_vScrollBar->resetValue(verticalScrollBar()->value());
}

// Makes a row current without gliding. Padded columns clamp it to the rows that hold values: 3
// values and 5 visible allow rows 2 to 4. Cycling columns keep it away from both ends by moving it
// one copy over, to a row with the same text.
void CycleListWidget::setCurrentIndex(int index)
{
    if (count() == 0) {
        m_currentIndex = 0;
        return;
    }
    const int n = int(m_items.size());
    if (!m_cycle) {
        const int h = m_visibleNumber / 2;
        m_currentIndex = std::max(h, std::min(index, n - 1 + h));
    } else {
        const int rows = 2 * n;
        const int k = (m_visibleNumber + 1) / 2;
        if (index >= rows - k) {
            m_currentIndex = index - n;
            // Centres one row short of the new index so that the caller's glide still covers one
            // row. With 12 values and 5 visible, stepping from row 20 to 21 makes row 9 current
            // and shows row 8, which looks the same as row 20 did.
            centreNow(std::max(0, index - n - 1));
        } else if (index <= k - 1) {
            m_currentIndex = index + n;
            // The mirror case: row 2 becomes 14 while row 15 is centred, so the glide goes up by
            // one row.
            centreNow(std::min(rows - 1, index + n + 1));
        } else {
            m_currentIndex = index;
        }
    }
    // NoUpdate moves the current index and leaves the selection as it is.
    selectionModel()->setCurrentIndex(model()->index(m_currentIndex, 0), QItemSelectionModel::NoUpdate);
}

void CycleListWidget::setSelectedItem(const QString &text)
{
    if (text.isNull())
        return;
    const QList<QListWidgetItem *> matches = findItems(text, Qt::MatchExactly);
    if (matches.isEmpty())
        return;
    // In a cycling column a value occurs once in each copy, and the second match is the one in the
    // later copy.
    QListWidgetItem *target = matches.size() >= 2 ? matches.at(1) : matches.at(0);
    setCurrentIndex(row(target));
    // Centre the row that became current: near the end of the second copy that is the same value in
    // the first copy, and the middle row must show the current value.
    centreNow(m_currentIndex);
}

// Ignores the hint and glides the row to the middle: row 14 with 5 visible and items 40 high
// scrolls to (14 - 2) * 40 = 480. It does not change m_currentIndex, so that has to be set first.
void CycleListWidget::scrollToItem(const QListWidgetItem *target, QAbstractItemView::ScrollHint)
{
    if (!target)
        return;
    const int r = row(target);
    m_vScrollBar->scrollTo((r - m_visibleNumber / 2) * m_itemSize.height());
    QListWidgetItem *current = item(r);
    Q_EMIT cycleCurrentItemChanged(current);
    Q_EMIT currentItemChanged(current);
}

void CycleListWidget::scrollUp()
{
    stepTo(m_currentIndex - 1);
}

void CycleListWidget::scrollDown()
{
    stepTo(m_currentIndex + 1);
}

// Moves to a neighbouring row. At the end of a padded column the clamp keeps the same row, yet
// both signals are still emitted.
void CycleListWidget::stepTo(int row)
{
    const qint64 gap = m_timer.restart();
    // A held button steps quickly; its steps glide linearly into one another.
    if ((m_upButton->isDown() || m_downButton->isDown()) && gap < 200)
        m_vScrollBar->setScrollAnimation(100, QEasingCurve::Linear);
    else
        m_vScrollBar->setScrollAnimation(m_scrollDuration, QEasingCurve::OutQuad);
    setCurrentIndex(row);
    // Read from m_currentIndex and not from the argument, since setCurrentIndex may have clamped
    // it or moved it to the other copy.
    QListWidgetItem *current = item(m_currentIndex);
    if (!current)
        return;
    m_vScrollBar->scrollTo((m_currentIndex - m_visibleNumber / 2) * m_itemSize.height());
    clearSelection();
    current->setSelected(false);
    Q_EMIT cycleCurrentItemChanged(current);
    Q_EMIT currentItemChanged(current);
}

void CycleListWidget::onItemClicked(QListWidgetItem *clicked)
{
    if (!clicked || !(clicked->flags() & Qt::ItemIsEnabled))
        return;
    setCurrentIndex(row(clicked));
    // The clicked row may have been swapped for its twin in the other copy, so the glide goes to
    // the settled row.
    scrollToItem(item(m_currentIndex), PositionAtCenter);
}

void CycleListWidget::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Down) {
        stepTo(m_currentIndex + 1);
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Up) {
        stepTo(m_currentIndex - 1);
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
}

void CycleListWidget::wheelEvent(QWheelEvent *event)
{
    const int dy = event->angleDelta().y();
    // A purely horizontal turn is left to the parent. Any vertical one makes a single step,
    // however large its delta.
    if (dy == 0) {
        event->ignore();
        return;
    }
    stepTo(dy > 0 ? m_currentIndex - 1 : m_currentIndex + 1);
    event->accept();
}

void CycleListWidget::enterEvent(QEnterEvent *event)
{
    QListWidget::enterEvent(event);
    m_upButton->show();
    m_downButton->show();
}

void CycleListWidget::leaveEvent(QEvent *event)
{
    QListWidget::leaveEvent(event);
    m_upButton->hide();
    m_downButton->hide();
}

void CycleListWidget::resizeEvent(QResizeEvent *event)
{
    QListWidget::resizeEvent(event);
    // The buttons lie over the first and last 34 pixels outside any layout, so they are placed by
    // hand whenever the size changes.
    m_upButton->resize(width(), 34);
    m_downButton->resize(width(), 34);
    m_upButton->move(0, 0);
    m_downButton->move(0, height() - 34);
}

} // namespace SableQt
