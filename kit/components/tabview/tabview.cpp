/*
 * Builds a tab strip from checkable buttons and pairs it with a page stack. The bar owns the
 * order, the current index and a map from route key to tab; its list is the authority, and the
 * layout and the selected flags are derived from it. Clicks, drops and calls change the list or
 * the index first, then refresh the selection, and then signal. Dragging starts in a tab and ends
 * in the bar that holds it. The outer widget listens to the bar's signals and keeps page i of the
 * stack matched to tab i.
 */
#include "kit/components/tabview/tabview.h"

#include "kit/common/sableicon.h"
#include "kit/common/stylesheet.h"
#include "kit/common/theme.h"
#include "kit/common/thememanager.h"
#include "kit/components/buttons/button.h"
#include "kit/components/kitpaint.h"
#include "kit/components/tooltip/tooltip.h"

#include <QApplication>
#include <QDrag>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QUuid>
#include <QVBoxLayout>

namespace SableQt {

QString tabCloseButtonDisplayModeName(TabCloseButtonDisplayMode mode)
{
    switch (mode) {
    case TabCloseButtonDisplayMode::OnHover:
        return QStringLiteral("OnHover");
    case TabCloseButtonDisplayMode::Never:
        return QStringLiteral("Never");
    case TabCloseButtonDisplayMode::Always:
        break;
    }
    // Placed after the switch so that a value outside the enum also gets a name.
    return QStringLiteral("Always");
}

// Picks the first tab whose middle lies to the right of x. For widths 100, 100, 100, x = 40 gives
// 0 and x = 120 gives 1; x = 260 is past the last middle at 250, so the result 3 is clamped to 2.
// An empty list gives 0.
int tabDropIndex(const QList<int> &widths, int x)
{
    int sum = 0;
    int target = int(widths.size());
    for (int i = 0; i < widths.size(); ++i) {
        if (x < sum + widths.at(i) / 2) {
            target = i;
            break;
        }
        sum += widths.at(i);
    }
    // The inner max keeps the upper bound from dropping to -1 for an empty list; std::clamp needs
    // a lower bound that is not above the upper one.
    return std::clamp(target, 0, std::max(0, int(widths.size()) - 1));
}

namespace {

// The small add and close buttons: one built-in icon tinted for the effective theme.
class TabToolButton : public TransparentToolButton
{
public:
    TabToolButton(SableIcon iconId, QWidget *parent)
        : TransparentToolButton(parent),
          m_iconId(iconId)
    {
        setFixedSize(32, 24);
        setIconSize(QSize(12, 12));
        refreshIcon();
        // The tint is part of the icon, so a theme change needs a newly built icon and not just a
        // repaint.
        connect(ThemeManager::instance(), &ThemeManager::effectiveThemeChanged, this, [this] { refreshIcon(); });
    }

private:
    void refreshIcon()
    {
        if (isDarkTheme())
            setIcon(sableIconToThemedColoredIcon(m_iconId, Theme::Dark, QColor(QStringLiteral("#eaeaea"))));
        else
            setIcon(sableIconToThemedColoredIcon(m_iconId, Theme::Light, QColor(QStringLiteral("#484848"))));
    }

    SableIcon m_iconId;
};

TabBar *owningBar(QWidget *widget)
{
    // Climbs through the ancestors because a tab's direct parent is the scrolled view, not the
    // bar. The search starts above the widget itself, and a null widget gives null.
    for (QWidget *w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto *bar = qobject_cast<TabBar *>(w))
            return bar;
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------- TabItem

TabItem::TabItem(QWidget *parent)
    : QPushButton(parent)
{
    setUp();
}

TabItem::TabItem(const QIcon &icon, const QString &text, QWidget *parent)
    : QPushButton(icon, text, parent)
{
    setUp();
}

void TabItem::setUp()
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(36);
    setMinimumWidth(64);
    setMaximumWidth(240);
    setFont(getFont(12, 400));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setProperty("selected", false);

    m_shadowEffect = new QGraphicsDropShadowEffect(this);
    m_shadowEffect->setBlurRadius(5);
    m_shadowEffect->setOffset(0, 1);
    setGraphicsEffect(m_shadowEffect);
    m_slideAnimation = new QPropertyAnimation(this, "pos", this);

    m_closeButton = new TabToolButton(SableIcon::Close, this);
    // Overrides the 12 px that the button's constructor has set.
    m_closeButton->setIconSize(QSize(10, 10));
    m_closeButton->setToolTip(tr("Close"));
    connect(m_closeButton, &QAbstractButton::clicked, this, &TabItem::closed);
    installEventFilter(new ToolTipFilter(this, 1000, ToolTipPosition::Top));

    applyStyleClass(this, QStringLiteral("TabItem"));
    // These two calls read the close button and the shadow effect, so they must follow the
    // creation of both.
    updateCloseButton();
    updateShadow();
}

QAbstractButton *TabItem::closeButton() const
{
    return m_closeButton;
}

QSize TabItem::sizeHint() const
{
    // Asks for the largest allowed width; a layout short of space may then shrink the tab down to
    // its minimum width.
    return QSize(maximumWidth(), 36);
}

void TabItem::setSelected(bool selected)
{
    if (selected == m_isSelected)
        return;
    m_isSelected = selected;
    setChecked(selected);
    setProperty("selected", selected);
    updateCloseButton();
    updateShadow();
    if (selected)
        raise();
    update();
    // The separators are painted on the parent and depend on which tab is selected, so the parent
    // must repaint too.
    if (parentWidget())
        parentWidget()->update();
}

void TabItem::setCloseButtonDisplayMode(TabCloseButtonDisplayMode mode)
{
    if (mode == m_closeButtonDisplayMode)
        return;
    m_closeButtonDisplayMode = mode;
    updateCloseButton();
}

void TabItem::setShadowEnabled(bool enabled)
{
    if (enabled == m_isShadowEnabled)
        return;
    m_isShadowEnabled = enabled;
    updateShadow();
}

void TabItem::setTextColor(const QColor &color)
{
    // An invalid colour restores the default: paintEvent then uses white in the dark theme and
    // black in the light one.
    m_textColor = color;
    update();
}

void TabItem::setSelectedBackgroundColor(const QColor &light, const QColor &dark)
{
    m_lightSelectedBackgroundColor = light;
    m_darkSelectedBackgroundColor = dark;
    update();
}

void TabItem::slideTo(int x, int duration)
{
    // Starting again from the present position lets a new target replace a running slide without a
    // jump. The y position is kept, and a negative duration counts as 0.
    m_slideAnimation->stop();
    m_slideAnimation->setStartValue(pos());
    m_slideAnimation->setEndValue(QPoint(x, y()));
    m_slideAnimation->setDuration(std::max(0, duration));
    m_slideAnimation->setEasingCurve(QEasingCurve::InOutQuad);
    m_slideAnimation->start();
}

void TabItem::updateCloseButton()
{
    bool visible = true;
    switch (m_closeButtonDisplayMode) {
    case TabCloseButtonDisplayMode::OnHover:
        // In this mode the selected tab keeps its button even without the pointer over it;
        // leaveEvent applies the same rule.
        visible = m_isHover || m_isSelected;
        break;
    case TabCloseButtonDisplayMode::Never:
        visible = false;
        break;
    case TabCloseButtonDisplayMode::Always:
        break;
    }
    m_closeButton->setVisible(visible);
}

void TabItem::updateShadow()
{
    // The effect stays installed and is merely made transparent, so switching the shadow is a
    // change of colour.
    m_shadowEffect->setColor(QColor(0, 0, 0, m_isShadowEnabled && m_isSelected ? 50 : 0));
}

void TabItem::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_pressPos = event->position().toPoint();
    QPushButton::mousePressEvent(event);
}

void TabItem::mouseReleaseEvent(QMouseEvent *event)
{
    QPushButton::mouseReleaseEvent(event);
}

void TabItem::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        Q_EMIT doubleClicked();
    QPushButton::mouseDoubleClickEvent(event);
}

// Turns a left-button move beyond the system's drag distance into a drag, if the tab sits in a
// movable bar; shorter moves go to the button. exec() returns when the drag is over, so the bar
// has handled the drop by then and dragStarted is emitted after it.
void TabItem::mouseMoveEvent(QMouseEvent *event)
{
    TabBar *bar = owningBar(this);
    if (!(event->buttons() & Qt::LeftButton) || !bar || !bar->isMovable()) {
        QPushButton::mouseMoveEvent(event);
        return;
    }
    if ((event->position().toPoint() - m_pressPos).manhattanLength() < QApplication::startDragDistance()) {
        QPushButton::mouseMoveEvent(event);
        return;
    }
    int index = -1;
    for (int i = 0; i < bar->count(); ++i)
        if (bar->tabItem(i)->routeKey() == m_routeKey) {
            index = i;
            break;
        }
    if (index < 0)
        return;
    // The drag takes over the mouse and the button gets no release event, so the pressed look is
    // cleared here.
    setDown(false);
    auto *mime = new QMimeData;
    // The bar checks that this format is present but takes the tab itself from the drag's source,
    // not from the number.
    mime->setData(QString::fromLatin1(TabIndexMimeType), QByteArray::number(index));
    QPointer<TabItem> self(this);
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->exec(Qt::MoveAction);
    // The drop may have let the application delete this tab.
    if (self)
        Q_EMIT dragStarted();
}

void TabItem::enterEvent(QEnterEvent *event)
{
    QPushButton::enterEvent(event);
    m_isHover = true;
    // For the mode that always shows the button this changes nothing; for the hover mode it
    // reveals the button.
    if (m_closeButtonDisplayMode != TabCloseButtonDisplayMode::Never)
        m_closeButton->show();
    update();
    if (parentWidget())
        parentWidget()->update();
}

void TabItem::leaveEvent(QEvent *event)
{
    QPushButton::leaveEvent(event);
    m_isHover = false;
    const bool visible = m_closeButtonDisplayMode == TabCloseButtonDisplayMode::Always
                         || (m_closeButtonDisplayMode == TabCloseButtonDisplayMode::OnHover && m_isSelected);
    m_closeButton->setVisible(visible);
    update();
    if (parentWidget())
        parentWidget()->update();
}

void TabItem::resizeEvent(QResizeEvent *event)
{
    QPushButton::resizeEvent(event);
    // Keeps 6 px to the right edge and centres vertically. In a 240x36 tab the 32x24 button lands
    // at (202, 6).
    m_closeButton->move(width() - m_closeButton->width() - 6, (height() - m_closeButton->height()) / 2);
}

// Paints from back to front: border and fill of a selected tab, or a faint fill when hovered or
// pressed, then the icon, then the text. The close button is a child widget and paints itself.
void TabItem::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = isDarkTheme();
    const int w = width();
    const int h = height();
    const bool pressed = isDown();

    if (m_isSelected) {
        // Qt's arc angles run counter-clockwise from three o'clock. This path starts halfway round
        // the bottom left corner at 225 degrees, goes up, across the top and down, and stops
        // halfway round the bottom right corner.
        QPainterPath outline;
        outline.arcMoveTo(1, h - 11, 10, 10, 225);
        outline.arcTo(1, h - 11, 10, 10, 225, -45);
        outline.lineTo(1, 5);
        outline.arcTo(1, 1, 10, 10, -180, -90);
        outline.lineTo(w - 5, 1);
        outline.arcTo(w - 11, 1, 10, 10, 90, -90);
        outline.lineTo(w - 1, h - 5);
        outline.arcTo(w - 11, h - 11, 10, 10, 0, -45);
        QColor border(0, 0, 0, 16);
        if (dark)
            border = pressed ? QColor(255, 255, 255, 18)
                             : (m_isHover ? QColor(255, 255, 255, 13) : QColor(0, 0, 0, 20));
        painter.setBrush(Qt::NoBrush);
        painter.setPen(border);
        painter.drawPath(outline);

        // Closes the gap along the bottom between the two half corners. It is a separate path
        // because the light theme draws it darker, with alpha 63 instead of 16.
        QPainterPath bottom;
        bottom.arcMoveTo(1, h - 11, 10, 10, 225);
        bottom.arcTo(1, h - 11, 10, 10, 225, 45);
        bottom.lineTo(w - 6, h - 1);
        bottom.arcTo(w - 11, h - 11, 10, 10, 270, 45);
        painter.setPen(dark ? border : QColor(0, 0, 0, 63));
        painter.drawPath(bottom);

        painter.setPen(Qt::NoPen);
        painter.setBrush(dark ? m_darkSelectedBackgroundColor : m_lightSelectedBackgroundColor);
        painter.drawRoundedRect(rect().adjusted(1, 1, -1, -1), 5, 5);
    } else if (pressed || m_isHover) {
        QColor fill = dark ? (pressed ? QColor(255, 255, 255, 12) : QColor(255, 255, 255, 15))
                           : (pressed ? QColor(0, 0, 0, 7) : QColor(0, 0, 0, 10));
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(rect().adjusted(1, 1, -1, -1), 5, 5);
    }

    // Set after the backgrounds, so it dims just the icon and the text of an unselected tab.
    if (!m_isSelected)
        painter.setOpacity(dark ? 0.79 : 0.61);

    const bool hasIcon = !icon().isNull();
    if (hasIcon)
        icon().paint(&painter, QRect(10, 10, 16, 16), Qt::AlignCenter, QIcon::Normal, QIcon::Off);

    const QString label = text();
    if (label.isEmpty())
        return;
    painter.setFont(font());
    const int tw = fontMetrics().horizontalAdvance(label);
    const int x = hasIcon ? 33 : 10;
    const bool closeVisible = m_closeButton->isVisible();
    // Leaves room for what is shown beside the text. At a width of 240 with icon and close button,
    // the text starts at 33 and is 170 wide, so it ends at 203, about where the button begins.
    // Without both it runs from 10 to 230.
    const int rw = w - (closeVisible ? (hasIcon ? 70 : 47) : (hasIcon ? 45 : 20));
    const QRect textRect(x, 0, rw, h);
    const QColor color = m_textColor.isValid() ? m_textColor : (dark ? QColor(Qt::white) : QColor(Qt::black));
    if (rw < tw && tw > 0) {
        // Too long: the overflow fades out over its last 10 px instead of an ellipsis.
        QLinearGradient gradient(x, 0, x + tw, 0);
        gradient.setColorAt(0, color);
        // Stops are fractions of the full text width. With 100 px of room for a 200 px text they
        // lie at 0.45 and 0.5, that is at 90 and 100 px. In a very narrow tab the room can fall
        // below 10 px, and the max keeps the stops from going negative, which setColorAt does not
        // accept.
        gradient.setColorAt(std::max(0.0, double(rw - 10) / tw), color);
        gradient.setColorAt(std::max(0.0, double(rw) / tw), Qt::transparent);
        gradient.setColorAt(1, Qt::transparent);
        painter.setPen(QPen(QBrush(gradient), 1));
    } else {
        painter.setPen(color);
    }
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, label);
}

// ---------------------------------------------------------------- TabBar

TabBar::TabBar(QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(46);
    setAcceptDrops(true);

    m_hBoxLayout = new QHBoxLayout(this);
    m_hBoxLayout->setContentsMargins(0, 0, 0, 0);
    m_hBoxLayout->setSpacing(0);
    m_hBoxLayout->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    m_scrollArea = new QScrollArea(this);
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->viewport()->setAutoFillBackground(false);
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(m_scrollArea->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { updateViewWidth(); });

    m_view = new QWidget(m_scrollArea);
    m_view->setObjectName(QStringLiteral("view"));
    // The bar watches the view's paint events in order to draw the separators there; see
    // eventFilter.
    m_view->installEventFilter(this);

    auto *viewLayout = new QHBoxLayout(m_view);
    viewLayout->setContentsMargins(0, 0, 0, 0);
    viewLayout->setSpacing(0);
    viewLayout->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_itemLayout = new QHBoxLayout;
    m_itemLayout->setContentsMargins(5, 5, 5, 5);
    m_itemLayout->setSpacing(0);
    m_itemLayout->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    viewLayout->addLayout(m_itemLayout);
    // updateViewWidth adds these 3 px as a plain number, so both places must change together.
    viewLayout->addSpacing(3);
    m_scrollArea->setWidget(m_view);

    m_addButton = new TabToolButton(SableIcon::Add, m_view);
    m_addButton->setToolTip(tr("New tab"));
    connect(m_addButton, &QAbstractButton::clicked, this, &TabBar::tabAddRequested);
    viewLayout->addWidget(m_addButton, 0, Qt::AlignLeft | Qt::AlignVCenter);
    viewLayout->addStretch(1);

    m_hBoxLayout->addWidget(m_scrollArea, 1);
    applyStyleClass(this, QStringLiteral("TabBar"));
    // Must follow the creation of the add button, whose width and hidden state it reads.
    updateViewWidth();
}

TabBar::~TabBar()
{
    // The tabs die with the view after this object's members; they must not call back.
    for (TabItem *item : std::as_const(m_items))
        disconnect(item, nullptr, this, nullptr);
}

QAbstractButton *TabBar::addButton() const
{
    return m_addButton;
}

bool TabBar::isAddButtonVisible() const
{
    return m_addButton && m_addButton->isVisible();
}

int TabBar::addTab(const QString &routeKey, const QString &text, const QIcon &icon)
{
    return insertTab(count(), routeKey, text, icon);
}

// Returns the index actually used, or -1 if the key is taken, in which case no tab is made. An
// empty key is replaced by a fresh UUID, and an index out of range is clamped to the nearest end.
int TabBar::insertTab(int index, const QString &routeKey, const QString &text, const QIcon &icon)
{
    const QString key = routeKey.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces) : routeKey;
    if (m_itemMap.contains(key))
        return -1;
    auto *item = new TabItem(icon, text, this);
    item->setRouteKey(key);
    // In scrollable mode the minimum equals the maximum, so tabs keep their full width and the
    // view overflows instead of squeezing them.
    item->setMinimumWidth(m_scrollable ? m_tabMaximumWidth : m_tabMinimumWidth);
    item->setMaximumWidth(m_tabMaximumWidth);
    item->setSelectedBackgroundColor(m_lightSelectedBackgroundColor, m_darkSelectedBackgroundColor);
    item->setCloseButtonDisplayMode(m_closeButtonDisplayMode);
    item->setShadowEnabled(m_tabShadowEnabled);
    item->setProperty("data", QVariant());
    connect(item, &QAbstractButton::clicked, this, [this, item] { onItemClicked(item); });
    // The index is looked up when the signal arrives, because inserting, moving and removing tabs
    // change it after this connection is made.
    connect(item, &TabItem::doubleClicked, this, [this, item] {
        const int i = indexOf(item);
        if (i >= 0)
            Q_EMIT tabBarDoubleClicked(i);
    });
    connect(item, &TabItem::closed, this, [this, item] {
        const int i = indexOf(item);
        if (i >= 0)
            Q_EMIT tabCloseRequested(i);
    });
    // An application that deletes a closed tab must not leave it in the bar.
    connect(item, &QObject::destroyed, this, &TabBar::onItemDestroyed);

    index = std::clamp(index, 0, count());
    m_items.insert(index, item);
    m_itemLayout->insertWidget(index, item, 1, Qt::AlignVCenter);
    m_itemMap.insert(key, item);
    // Keeps the same tab current: with tab 1 current, inserting at 0 or at 1 makes it tab 2. No
    // currentChanged is sent for such a shift.
    if (m_currentIndex >= index)
        ++m_currentIndex;
    if (m_currentIndex >= 0) {
        refreshSelection();
    } else {
        // The bar had no current tab, so the new one becomes current and this is reported.
        m_currentIndex = 0;
        refreshSelection();
        Q_EMIT currentChanged(0);
    }
    updateViewWidth();
    return index;
}

void TabBar::removeTab(int index)
{
    if (index < 0 || index >= count())
        return;
    TabItem *item = m_items.takeAt(index);
    // Cut before the deferred deletion, so that the destroyed signal does not reach
    // onItemDestroyed for a tab already taken out.
    disconnect(item, nullptr, this, nullptr);
    m_itemMap.remove(item->routeKey());
    m_itemLayout->removeWidget(item);
    item->hide();
    // Later: removeTab may run inside one of the tab's own signals (its close button).
    item->deleteLater();

    // Remembered because m_currentIndex changes below. The signal is sent if the current tab
    // itself went, even when the number stays the same, since a different tab now has it.
    const int before = m_currentIndex;
    if (index < m_currentIndex)
        --m_currentIndex;
    else if (index == m_currentIndex)
        m_currentIndex = std::min(m_currentIndex, count() - 1);
    refreshSelection();
    updateViewWidth();
    if (index == before)
        Q_EMIT currentChanged(m_currentIndex);
}

// Handles a tab deleted from outside, with the same index rules as removeTab. When destroyed is
// emitted, the tab part of the object is already gone, so its pointer is compared but none of its
// methods are called. That is why the map is searched by value and not by the tab's route key.
void TabBar::onItemDestroyed(QObject *object)
{
    for (int i = 0; i < m_items.size(); ++i) {
        if (static_cast<QObject *>(m_items.at(i)) != object)
            continue;
        TabItem *item = m_items.takeAt(i);
        for (auto it = m_itemMap.begin(); it != m_itemMap.end(); ++it)
            if (it.value() == item) {
                m_itemMap.erase(it);
                break;
            }
        const int before = m_currentIndex;
        if (i < m_currentIndex)
            --m_currentIndex;
        else if (i == m_currentIndex)
            m_currentIndex = std::min(m_currentIndex, count() - 1);
        refreshSelection();
        if (i == before)
            Q_EMIT currentChanged(m_currentIndex);
        return;
    }
}

int TabBar::indexOf(const TabItem *item) const
{
    for (int i = 0; i < m_items.size(); ++i)
        if (m_items.at(i) == item)
            return i;
    return -1;
}

void TabBar::onItemClicked(TabItem *item)
{
    const int index = indexOf(item);
    if (index < 0)
        return;
    // Sent for every click on a listed tab, the current one included, and before the selection
    // changes.
    Q_EMIT tabBarClicked(index);
    if (index != m_currentIndex) {
        m_currentIndex = index;
        refreshSelection();
        Q_EMIT currentChanged(index);
    } else {
        // A click toggles the checkable button; the current tab stays checked.
        item->setChecked(true);
    }
}

void TabBar::setCurrentIndex(int index)
{
    if (index < 0 || index >= count() || index == m_currentIndex)
        return;
    m_currentIndex = index;
    refreshSelection();
    Q_EMIT currentChanged(index);
}

void TabBar::setCurrentTab(const QString &routeKey)
{
    for (int i = 0; i < m_items.size(); ++i)
        if (m_items.at(i)->routeKey() == routeKey) {
            setCurrentIndex(i);
            return;
        }
}

TabItem *TabBar::tabItem(int index) const
{
    return index >= 0 && index < count() ? m_items.at(index) : nullptr;
}

TabItem *TabBar::currentTab() const
{
    return tabItem(m_currentIndex);
}

void TabBar::refreshSelection()
{
    for (int i = 0; i < m_items.size(); ++i) {
        // setSelected returns early when its flag is unchanged, so the checked state, which a
        // click can toggle on its own, is set separately.
        m_items.at(i)->setSelected(i == m_currentIndex);
        m_items.at(i)->setChecked(i == m_currentIndex);
    }
}

void TabBar::setTabsClosable(bool closable)
{
    // This replaces whatever display mode was set before, the hover mode included.
    m_tabsClosable = closable;
    setCloseButtonDisplayMode(closable ? TabCloseButtonDisplayMode::Always : TabCloseButtonDisplayMode::Never);
}

void TabBar::setCloseButtonDisplayMode(TabCloseButtonDisplayMode mode)
{
    if (mode == m_closeButtonDisplayMode)
        return;
    m_closeButtonDisplayMode = mode;
    for (TabItem *item : std::as_const(m_items))
        item->setCloseButtonDisplayMode(mode);
}

void TabBar::setSelectedBackgroundColor(const QColor &light, const QColor &dark)
{
    m_lightSelectedBackgroundColor = light;
    m_darkSelectedBackgroundColor = dark;
    for (TabItem *item : std::as_const(m_items))
        item->setSelectedBackgroundColor(light, dark);
}

void TabBar::setAddButtonVisible(bool visible)
{
    m_addButton->setVisible(visible);
    updateViewWidth();
}

void TabBar::setMovable(bool movable)
{
    m_movable = movable;
}

void TabBar::setScrollable(bool scrollable)
{
    if (scrollable == m_scrollable)
        return;
    m_scrollable = scrollable;
    for (TabItem *item : std::as_const(m_items))
        item->setMinimumWidth(scrollable ? m_tabMaximumWidth : m_tabMinimumWidth);
    updateViewWidth();
}

void TabBar::setTabMaximumWidth(int width)
{
    // Widths below 48 are raised to 48.
    width = std::max(48, width);
    if (width == m_tabMaximumWidth)
        return;
    m_tabMaximumWidth = width;
    for (TabItem *item : std::as_const(m_items)) {
        item->setMaximumWidth(width);
        if (m_scrollable)
            item->setMinimumWidth(width);
    }
    updateViewWidth();
}

void TabBar::setTabShadowEnabled(bool enabled)
{
    if (enabled == m_tabShadowEnabled)
        return;
    m_tabShadowEnabled = enabled;
    for (TabItem *item : std::as_const(m_items))
        item->setShadowEnabled(enabled);
}

void TabBar::relayoutItems()
{
    // Deleting a layout item does not delete its widget, so the tabs survive and are added again
    // in list order.
    while (m_itemLayout->count() > 0)
        delete m_itemLayout->takeAt(0);
    for (TabItem *item : std::as_const(m_items))
        m_itemLayout->addWidget(item, 1, Qt::AlignVCenter);
}

// Moves a tab and keeps the same tab current. With tab 2 current, moving 0 to 3 makes it 1; with
// tab 1 current, moving 3 to 0 makes it 2. It emits nothing itself; dropEvent sends tabMoved after
// calling it.
void TabBar::moveTab(int from, int to)
{
    if (from < 0 || from >= count() || to < 0 || to >= count() || from == to)
        return;
    m_items.move(from, to);
    relayoutItems();
    if (m_currentIndex == from)
        m_currentIndex = to;
    else if (from < m_currentIndex && m_currentIndex <= to)
        --m_currentIndex;
    else if (to <= m_currentIndex && m_currentIndex < from)
        ++m_currentIndex;
    refreshSelection();
    updateViewWidth();
}

// Sets the least width at which the tabs and the add button fit. Three tabs with a minimum of 64
// give 192, margins and gap add 5 + 5 + 3, and the 32 px add button brings it to 237.
void TabBar::updateViewWidth()
{
    if (!m_scrollArea || !m_view)
        return;
    m_view->adjustSize();
    const int spacing = m_itemLayout->spacing();
    int width = 0;
    for (TabItem *item : std::as_const(m_items))
        width += spacing + item->minimumWidth();
    // The loop counted a gap for every tab, but n tabs have n - 1 gaps.
    if (!m_items.isEmpty())
        width -= spacing;
    const QMargins m = m_itemLayout->contentsMargins();
    width += m.left() + m.right() + 3;
    // Tests isHidden() and not isVisible(), because the latter is also false while the window has
    // not been shown yet.
    if (!m_addButton->isHidden())
        width += m_addButton->width();
    // The scroll area stretches the view to its viewport but not below this minimum; beyond that
    // point the bar scrolls.
    m_view->setMinimumWidth(width);
    updateGeometry();
}

void TabBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateViewWidth();
}

void TabBar::wheelEvent(QWheelEvent *event)
{
    QScrollBar *bar = m_scrollArea ? m_scrollArea->horizontalScrollBar() : nullptr;
    if (!m_scrollable || !bar) {
        QWidget::wheelEvent(event);
        return;
    }
    const QPoint delta = event->angleDelta();
    // Sideways movement wins over vertical. A vertical delta of 120 lowers the scroll value by
    // 120, which moves the view towards the first tab.
    bar->setValue(bar->value() - (delta.x() != 0 ? delta.x() : delta.y()));
    event->accept();
}

bool TabBar::eventFilter(QObject *watched, QEvent *event)
{
    // Qt lets a widget be painted while its paint event is being delivered, so the separators are
    // drawn at this moment. The event is passed on, and the tabs, being children, paint above the
    // lines.
    if (watched == m_view && event->type() == QEvent::Paint)
        paintSeparators();
    return QWidget::eventFilter(watched, event);
}

void TabBar::paintSeparators()
{
    QPainter painter(m_view);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(themed(QColor(0, 0, 0, 15), QColor(255, 255, 255, 21)));
    const int h = m_view->height();
    for (int i = 0; i < m_items.size(); ++i) {
        const TabItem *item = m_items.at(i);
        // A line touches the tab on its left and the one on its right, so it is left out if either
        // is hovered or selected.
        if (item->isHover() || item->isSelected())
            continue;
        if (i + 1 < m_items.size() && (m_items.at(i + 1)->isHover() || m_items.at(i + 1)->isSelected()))
            continue;
        const int x = item->geometry().right();
        // The line is 16 px long and centred: in a view 46 px high it runs from 15 to 31.
        painter.drawLine(x, h / 2 - 8, x, h / 2 + 8);
    }
}

bool TabBar::acceptsDrop(const QDropEvent *event) const
{
    if (!m_movable || !event->mimeData()->hasFormat(QString::fromLatin1(TabIndexMimeType)))
        return false;
    // The source is null for a drag from another application. The lookup also refuses tabs that
    // belong to a different bar.
    auto *source = qobject_cast<TabItem *>(event->source());
    return source && indexOf(source) >= 0;
}

void TabBar::dragEnterEvent(QDragEnterEvent *event)
{
    if (acceptsDrop(event))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TabBar::dragMoveEvent(QDragMoveEvent *event)
{
    if (acceptsDrop(event))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TabBar::dropEvent(QDropEvent *event)
{
    if (!acceptsDrop(event)) {
        event->ignore();
        return;
    }
    const int from = indexOf(qobject_cast<TabItem *>(event->source()));
    // Mapping into the view includes the scroll offset, so a drop on a scrolled bar meets the tab
    // under the pointer.
    const QPoint pos = m_view->mapFrom(this, event->position().toPoint());
    QList<int> widths;
    for (const TabItem *item : std::as_const(m_items))
        widths << item->width();
    const int to = tabDropIndex(widths, pos.x());
    if (from != to) {
        moveTab(from, to);
        // Sent after the move, so listeners see the bar in its new order.
        Q_EMIT tabMoved(from, to);
    }
    event->acceptProposedAction();
}

// ---------------------------------------------------------------- TabWidget

TabWidget::TabWidget(QWidget *parent)
    : QWidget(parent),
      m_tabBar(new TabBar(this)),
      m_stackedWidget(new QStackedWidget(this)),
      m_vBoxLayout(new QVBoxLayout(this))
{
    m_vBoxLayout->setContentsMargins(0, 0, 0, 0);
    m_vBoxLayout->setSpacing(1);
    m_vBoxLayout->addWidget(m_tabBar);
    m_vBoxLayout->addWidget(m_stackedWidget, 1);
    applyStyleClass(this, QStringLiteral("TabWidget"));

    connect(m_tabBar, &TabBar::currentChanged, this, [this](int index) {
        // The first addTab reports index 0 before addPage has inserted the page; the range check
        // skips the stack then, and addPage sets its index afterwards.
        if (index >= 0 && index < m_stackedWidget->count())
            m_stackedWidget->setCurrentIndex(index);
        Q_EMIT currentChanged(index);
    });
    connect(m_tabBar, &TabBar::tabBarClicked, this, &TabWidget::tabBarClicked);
    connect(m_tabBar, &TabBar::tabBarDoubleClicked, this, &TabWidget::tabBarDoubleClicked);
    connect(m_tabBar, &TabBar::tabCloseRequested, this, &TabWidget::tabCloseRequested);
    connect(m_tabBar, &TabBar::tabAddRequested, this, &TabWidget::tabAddRequested);
    connect(m_tabBar, &TabBar::tabMoved, this, [this](int from, int to) {
        const int n = m_stackedWidget->count();
        if (from < 0 || from >= n || to < 0 || to >= n)
            return;
        // Removing the current page makes the stack choose another, so the widget is remembered
        // here and restored at the end.
        QWidget *current = m_stackedWidget->currentWidget();
        QWidget *page = m_stackedWidget->widget(from);
        m_stackedWidget->removeWidget(page);
        // After the removal, "to" is the final position, as in the bar's own list: moving 0 to 2
        // turns A B C into B C A in both.
        m_stackedWidget->insertWidget(to, page);
        m_stackedWidget->setCurrentWidget(current);
    });
}

int TabWidget::currentIndex() const
{
    return m_stackedWidget->currentIndex();
}

bool TabWidget::isMovable() const
{
    return m_tabBar->isMovable();
}

void TabWidget::setMovable(bool movable)
{
    m_tabBar->setMovable(movable);
}

// Returns -1 for a null page or a key already in use, and then leaves the page untouched and the
// stack unchanged.
int TabWidget::addPage(QWidget *page, const QString &routeKey, const QString &text, const QIcon &icon)
{
    if (!page)
        return -1;
    const int index = m_tabBar->addTab(routeKey, text, icon);
    if (index < 0)
        return -1;
    m_stackedWidget->insertWidget(index, page);
    // Inserting can shift the stack's own index, so it is aligned with the bar again.
    m_stackedWidget->setCurrentIndex(std::max(0, m_tabBar->currentIndex()));
    return index;
}

void TabWidget::setCurrentIndex(int index)
{
    if (index < 0 || index >= m_stackedWidget->count())
        return;
    // A change in the bar switches the stack and emits currentChanged through the handler above.
    // The direct call below covers a bar that already stood at this index or has fewer tabs than
    // there are pages.
    if (index < m_tabBar->count())
        m_tabBar->setCurrentIndex(index);
    m_stackedWidget->setCurrentIndex(index);
}

} // namespace SableQt
