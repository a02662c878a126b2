/*
 * Draws and lays out a clickable path. The base widget's mouse handlers keep the hover and press
 * flags that both subclasses read when painting, and a release emits clicked. The bar answers an
 * item's click with setCurrentItem() and the elision button's with a menu. m_items holds the row
 * in path order while m_itemMap finds items by key, so both must change together, and
 * layoutItems() has to follow a change of item widths or of the list.
 */
#include "kit/components/navigation/breadcrumbbar.h"

#include "kit/common/sableicon.h"
#include "kit/common/stylesheet.h"
#include "kit/common/theme.h"
#include "kit/components/kitpaint.h"
#include "kit/components/menu/roundmenu.h"

#include <QAction>
#include <QApplication>
#include <QEnterEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>

#include <cmath>

namespace SableQt {

BreadcrumbWidget::BreadcrumbWidget(QWidget *parent)
    : QWidget(parent)
{
}

void BreadcrumbWidget::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QWidget::enterEvent(event);
}

void BreadcrumbWidget::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QWidget::leaveEvent(event);
}

void BreadcrumbWidget::mousePressEvent(QMouseEvent *event)
{
    m_pressed = true;
    update();
    QWidget::mousePressEvent(event);
}

void BreadcrumbWidget::mouseReleaseEvent(QMouseEvent *)
{
    m_pressed = false;
    update();
    Q_EMIT clicked();
}

ElideButton::ElideButton(QWidget *parent)
    : BreadcrumbWidget(parent)
{
    setFixedSize(16, 16);
}

void ElideButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setOpacity(m_pressed ? 0.5 : m_hovered ? 1.0 : 0.61);
    const QRectF target = QRectF(rect());
    // Rendered at the screen's pixel ratio so the dots stay sharp.
    const qreal ratio = devicePixelRatioF();
    const QSize logical(int(std::ceil(target.width())), int(std::ceil(target.height())));
    const QPixmap pixmap = sableIconToIcon(SableIcon::More, Theme::Auto).pixmap(logical, ratio);
    painter.drawPixmap(target, pixmap, QRectF(pixmap.rect()));
}

BreadcrumbItem::BreadcrumbItem(const QString &routeKey, const QString &text, bool spacingFlag, int spacing,
                               QWidget *parent)
    : BreadcrumbWidget(parent), m_routeKey(routeKey), m_spacingFlag(spacingFlag), m_spacing(spacing)
{
    setText(text);
}

// Fixes the size along with the text, so setSpacing() and changeEvent() call it with the unchanged
// text just to measure again.
void BreadcrumbItem::setText(const QString &text)
{
    m_text = text;
    const QRect bounds = QFontMetrics(font()).boundingRect(text);
    // QFont::pixelSize() is -1 for a font sized in points; QFontInfo then gives the resolved pixel
    // size.
    const int pixelSize = font().pixelSize() > 0 ? font().pixelSize() : QFontInfo(font()).pixelSize();
    // A tenth of the font size is added as slack. With a 14 px font, text 50 px wide and a spacing
    // of 10, the item becomes 50 + 2 + 20 = 72 px wide.
    int width = bounds.width() + int(std::ceil(pixelSize / 10.0));
    if (m_spacingFlag)
        width += 2 * m_spacing;
    setFixedSize(width, bounds.height());
    update();
}

void BreadcrumbItem::setSpacing(int spacing)
{
    m_spacing = spacing;
    setText(m_text);
}

void BreadcrumbItem::setSelected(bool selected)
{
    m_selected = selected;
    update();
}

void BreadcrumbItem::changeEvent(QEvent *event)
{
    BreadcrumbWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        setText(m_text);
}

void BreadcrumbItem::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    const bool dark = isDarkTheme();
    int x = 0;
    if (m_spacingFlag) {
        // The separator chevron, centred in the leading spacing.
        const int side = std::min(height(), 2 * m_spacing) / 2 + 1;
        // At height 19 and spacing 10, side is 19 / 2 + 1 = 10, which puts the chevron at x 5, y 4
        // of the 20 px gap.
        const QRect chevron((2 * m_spacing - side) / 2, (height() - side) / 2, side, side);
        painter.setOpacity(0.61);
        sableIconToIcon(SableIcon::ChevronRightMed).paint(&painter, chevron);
        // Opacity is painter state and would otherwise fade the text too.
        painter.setOpacity(1.0);
        x = 2 * m_spacing;
    }
    QColor colour;
    if (m_selected)
        colour = dark ? QColor(255, 255, 255) : QColor(0, 0, 0);
    else if (m_pressed)
        colour = dark ? QColor(255, 255, 255, 150) : QColor(0, 0, 0, 150);
    else if (m_hovered)
        colour = dark ? QColor(255, 255, 255, 235) : QColor(0, 0, 0, 230);
    else
        colour = dark ? QColor(255, 255, 255, 200) : QColor(0, 0, 0, 158);
    painter.setPen(colour);
    painter.setFont(font());
    painter.drawText(QRect(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, m_text);
}

BreadcrumbBar::BreadcrumbBar(QWidget *parent)
    : QWidget(parent), m_elideButton(new ElideButton(this))
{
    // setFont() can deliver FontChange to changeEvent() at once, which uses m_elideButton; the
    // button therefore has to exist already, from the initialiser list.
    setFont(getFont(14, 400));
    setAttribute(Qt::WA_TranslucentBackground);
    applyStyleClass(this, QStringLiteral("BreadcrumbBar"));
    m_elideButton->hide();
    connect(m_elideButton, &ElideButton::clicked, this, &BreadcrumbBar::showHiddenItemsMenu);
}

// An old item with this key goes first, so the replacement of a sole item gets no chevron. The new
// item joins at the end, not at the old position, and does not become current.
BreadcrumbItem *BreadcrumbBar::addItem(const QString &routeKey, const QString &text)
{
    if (BreadcrumbItem *old = m_itemMap.value(routeKey))
        removeItem(old);
    auto *item = new BreadcrumbItem(routeKey, text, !m_items.isEmpty(), m_spacing, this);
    item->setFont(font());
    item->setText(text);
    connect(item, &BreadcrumbItem::clicked, this, [this, item] { setCurrentItem(item->routeKey()); });
    m_items.append(item);
    m_itemMap.insert(routeKey, item);
    item->show();
    layoutItems();
    return item;
}

BreadcrumbItem *BreadcrumbBar::currentItem() const
{
    return m_currentIndex >= 0 && m_currentIndex < m_items.size() ? m_items.at(m_currentIndex) : nullptr;
}

// Leaves the new layout to the caller. deleteLater() keeps the object alive until control returns
// to the event loop, so an item can be removed from a slot of its own clicked signal.
void BreadcrumbBar::removeItem(BreadcrumbItem *item)
{
    const int index = m_items.indexOf(item);
    m_items.removeAll(item);
    m_hiddenItems.removeAll(item);
    if (m_itemMap.value(item->routeKey()) == item)
        m_itemMap.remove(item->routeKey());
    item->hide();
    item->deleteLater();
    // A replaced item before the current one moves the current index with it.
    if (index >= 0 && index < m_currentIndex)
        --m_currentIndex;
    else if (index == m_currentIndex)
        m_currentIndex = -1;
}

// An index outside the row, or the current one, changes nothing and emits nothing. Otherwise the
// signals come last, so slots see the trimmed row. With four items and index 1, items 2 and 3 go
// and the new current item is the last, which layoutItems() keeps visible.
void BreadcrumbBar::setCurrentIndex(int index)
{
    if (index < 0 || index >= m_items.size() || index == m_currentIndex)
        return;
    if (m_currentIndex >= 0 && m_currentIndex < m_items.size())
        m_items.at(m_currentIndex)->setSelected(false);
    m_items.at(index)->setSelected(true);
    m_currentIndex = index;

    while (m_items.size() > index + 1) {
        BreadcrumbItem *last = m_items.takeLast();
        m_itemMap.remove(last->routeKey());
        m_hiddenItems.removeAll(last);
        last->hide();
        last->deleteLater();
    }
    layoutItems();
    Q_EMIT currentIndexChanged(index);
    Q_EMIT currentItemChanged(m_items.at(index)->routeKey());
}

void BreadcrumbBar::setCurrentItem(const QString &routeKey)
{
    BreadcrumbItem *item = m_itemMap.value(routeKey);
    if (!item)
        return;
    setCurrentIndex(int(m_items.indexOf(item)));
}

void BreadcrumbBar::setSpacing(int spacing)
{
    if (spacing == m_spacing)
        return;
    m_spacing = spacing;
    for (BreadcrumbItem *item : std::as_const(m_items))
        item->setSpacing(spacing);
    layoutItems();
}

void BreadcrumbBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutItems();
}

void BreadcrumbBar::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::FontChange)
        return;
    const int pixelSize = font().pixelSize() > 0 ? font().pixelSize() : QFontInfo(font()).pixelSize();
    // Keeps the button at 16 px per 14 px of font: a 21 px font gives 24 px.
    const int side = int(pixelSize / 14.0 * 16);
    m_elideButton->setFixedSize(side, side);
    // A changed font makes each item measure itself again in its own changeEvent(), before
    // layoutItems() reads the widths.
    for (BreadcrumbItem *item : std::as_const(m_items))
        item->setFont(font());
    layoutItems();
}

void BreadcrumbBar::layoutItems()
{
    updateGeometry();
    if (m_items.isEmpty())
        return;

    m_elideButton->hide();
    // Starts with all but the last item hidden; the loop below takes back those that fit. The last
    // one stays visible even if it is wider than the bar.
    m_hiddenItems = m_items.mid(0, m_items.size() - 1);

    int total = 0;
    for (BreadcrumbItem *item : std::as_const(m_items))
        total += item->width();

    QList<QWidget *> visible;
    if (width() >= total) {
        for (BreadcrumbItem *item : std::as_const(m_items))
            visible.append(item);
        m_hiddenItems.clear();
    } else {
        visible = {m_elideButton, m_items.last()};
        int running = m_elideButton->width() + m_items.last()->width();
        // Walks back from the item before the last. In a 150 px bar with items of 60, 50, 40 and
        // 30 px and a 16 px button, the sum goes 46, 86, 136, then 196 ends it, so only the 60 px
        // item stays hidden.
        for (int i = int(m_items.size()) - 2; i >= 0; --i) {
            BreadcrumbItem *item = m_items.at(i);
            running += item->width();
            if (running > width())
                break;
            // Position 1 is just behind the button, so items met back to front end up in path
            // order.
            visible.insert(1, item);
            m_hiddenItems.removeAll(item);
        }
    }

    for (BreadcrumbItem *item : std::as_const(m_hiddenItems))
        item->hide();
    int x = 0;
    for (QWidget *widget : std::as_const(visible)) {
        widget->move(x, (height() - widget->height()) / 2);
        widget->show();
        x += widget->width();
    }
}

void BreadcrumbBar::showHiddenItemsMenu()
{
    // Hover is reset by hand because the menu can take the mouse before the button sees it leave.
    // m_hovered needs its own reset, since leaveEvent() answers QEvent::Leave, not HoverLeave.
    m_elideButton->setAttribute(Qt::WA_UnderMouse, false);
    m_elideButton->m_hovered = false;
    QEvent leave(QEvent::HoverLeave);
    QApplication::sendEvent(m_elideButton, &leave);
    m_elideButton->update();

    auto *menu = new RoundMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setItemHeight(32);
    for (BreadcrumbItem *item : std::as_const(m_hiddenItems)) {
        QAction *action = menu->addAction(item->text());
        // The key is captured rather than the item, which may be deleted; setCurrentItem() ignores
        // a key that is gone.
        const QString key = item->routeKey();
        connect(action, &QAction::triggered, this, [this, key] { setCurrentItem(key); });
    }

    // Shifting by the left margin lines up the menu's content, not its outer edge, with the bar.
    const int left = menu->layout() ? menu->layout()->contentsMargins().left() : 0;
    const QPoint down = mapToGlobal(QPoint(-left, height()));
    const QPoint up = mapToGlobal(QPoint(-left, 0));
    const int downHeight = menu->view()->visibleItemsHeight(down, MenuAnimationType::DropDown);
    const int upHeight = menu->view()->visibleItemsHeight(up, MenuAnimationType::PullUp);
    // Opens upwards only for strictly more height; a tie drops down.
    if (upHeight > downHeight) {
        menu->adjustSizeAt(up, MenuAnimationType::PullUp);
        menu->exec(up, true, MenuAnimationType::PullUp);
    } else {
        menu->adjustSizeAt(down, MenuAnimationType::DropDown);
        menu->exec(down, true, MenuAnimationType::DropDown);
    }
}

} // namespace SableQt
