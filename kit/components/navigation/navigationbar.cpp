/*
 * Paints navigation buttons and keeps a set of them in step with one current route key. The bar
 * stacks a top layout, a scroll area and a bottom layout. setCurrentItem() passes the selection to
 * each entry of m_items, while the setters for colours and text visibility store the value and
 * hand it to the push buttons among them. A button keeps what it is given, asks for a repaint and
 * works out its look in paintEvent().
 */
#include "kit/components/navigation/navigationbar.h"

#include "kit/common/stylesheet.h"
#include "kit/common/theme.h"
#include "kit/common/themecolor.h"
#include "kit/components/kitpaint.h"
#include "kit/components/scroll/scrollarea.h"

#include <QPainter>
#include <QVBoxLayout>

namespace SableQt {

NavigationBarPushButton::NavigationBarPushButton(const QIcon &icon, const QString &text, bool isSelectable,
                                                 QWidget *parent)
    : NavigationWidget(isSelectable, parent), m_icon(icon), m_text(text)
{
    setFont(getFont(11));
    // As the size is fixed, new text or icons need a repaint but no new layout. The offsets in
    // paintEvent() are chosen for this height.
    setFixedSize(64, 58);
}

void NavigationBarPushButton::setIconOffset(double offset)
{
    m_iconOffset = offset;
    update();
}

void NavigationBarPushButton::setText(const QString &text)
{
    m_text = text;
    update();
}

void NavigationBarPushButton::setIcon(const QIcon &icon)
{
    m_icon = icon;
    update();
}

void NavigationBarPushButton::setSelectedIcon(const QIcon &icon)
{
    m_selectedIcon = icon;
    update();
}

// Matters only while the button is selected; an unselected one shows its text regardless.
void NavigationBarPushButton::setSelectedTextVisible(bool visible)
{
    m_selectedTextVisible = visible;
    update();
}

void NavigationBarPushButton::setSelectedColor(const QColor &light, const QColor &dark)
{
    m_lightSelectedColor = light;
    m_darkSelectedColor = dark;
    update();
}

void NavigationBarPushButton::setSelected(bool selected)
{
    NavigationWidget::setSelected(selected);
}

void NavigationBarPushButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    painter.setPen(Qt::NoPen);
    // Set before anything is drawn, so a press fades background, indicator, icon and text alike.
    if (m_isPressed)
        painter.setOpacity(0.7);
    const int c = isDarkTheme() ? 255 : 0;
    if (m_isSelected || m_isEnter) {
        painter.setBrush(QColor(c, c, c, m_isSelected ? 10 : 6));
        painter.drawRoundedRect(rect().adjusted(4, 0, -4, 0), 5, 5);
    }
    if (m_isSelected) {
        painter.setBrush(colorOrThemeColor(isDarkTheme() ? m_darkSelectedColor : m_lightSelectedColor));
        // At height 58 the indicator is 58 - 32 = 26 px tall and starts at y 16, which leaves 16
        // px below it as well.
        painter.drawRoundedRect(QRectF(4, 16, 3, height() - 32), 1.5, 1.5);
    }
    const bool textShown = !m_text.isEmpty() && (!m_isSelected || m_selectedTextVisible);
    const QIcon icon = (m_isSelected && !m_selectedIcon.isNull()) ? m_selectedIcon : m_icon;
    // Without text the icon is centred, at (58 - 20) / 2 = 19; with text it moves up to 13 to make
    // room for the line from y 32.
    const double iconY = textShown ? 13 : (height() - 20) / 2.0;
    drawNavigationIcon(&painter, icon, QRectF((width() - 20) / 2.0, iconY + m_iconOffset, 20, 20), !isEnabled());
    if (textShown) {
        // Text is drawn with the pen, which was switched off for the shapes, so it has to be set
        // again here.
        painter.setPen(m_isSelected ? colorOrThemeColor(isDarkTheme() ? m_darkSelectedColor : m_lightSelectedColor)
                                    : QColor(c, c, c));
        painter.setFont(font());
        painter.drawText(QRectF(0, 32, width(), 26), Qt::AlignHCenter | Qt::AlignTop, m_text);
    }
}

NavigationBar::NavigationBar(QWidget *parent)
    : QWidget(parent),
      m_vBoxLayout(new QVBoxLayout(this)),
      m_topLayout(new QVBoxLayout),
      m_bottomLayout(new QVBoxLayout),
      m_scrollLayout(nullptr),
      m_scrollWidget(new QWidget),
      m_scrollArea(new ScrollArea(this))
{
    setAttribute(Qt::WA_StyledBackground);
    applyStyleClass(this, QStringLiteral("NavigationBar"));
    m_vBoxLayout->setContentsMargins(0, 5, 0, 5);
    m_vBoxLayout->setSpacing(4);
    m_topLayout->setContentsMargins(4, 0, 4, 0);
    m_topLayout->setSpacing(4);
    m_topLayout->setAlignment(Qt::AlignTop);
    m_bottomLayout->setContentsMargins(4, 0, 4, 0);
    m_bottomLayout->setSpacing(4);
    m_bottomLayout->setAlignment(Qt::AlignBottom);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->enableTransparentBackground(true);
    m_scrollWidget->setObjectName(QStringLiteral("NavigationScrollWidget"));
    applyStyleClass(m_scrollWidget, QStringLiteral("NavigationScrollWidget"));
    // Created here and not in the initialiser list because m_scrollLayout is declared before
    // m_scrollWidget, the widget it needs.
    m_scrollLayout = new QVBoxLayout(m_scrollWidget);
    m_scrollLayout->setContentsMargins(4, 0, 4, 0);
    m_scrollLayout->setSpacing(4);
    m_scrollLayout->setAlignment(Qt::AlignTop);
    m_scrollArea->setWidget(m_scrollWidget);
    m_scrollArea->setWidgetResizable(true);
    m_vBoxLayout->addLayout(m_topLayout, 0);
    // Stretch 1 against 0 gives the spare height to the scroll area, which pushes the bottom
    // layout to the lower edge.
    m_vBoxLayout->addWidget(m_scrollArea, 1);
    m_vBoxLayout->addLayout(m_bottomLayout, 0);
    resize(48, height());
}

// An empty, unknown or already current key returns without a signal. The key is stored before the
// entries are updated and the signal goes out last, so slots see the new key and a selection
// already passed on to the entries.
void NavigationBar::setCurrentItem(const QString &routeKey)
{
    if (routeKey.isEmpty() || !m_items.contains(routeKey) || routeKey == m_currentRouteKey)
        return;
    m_currentRouteKey = routeKey;
    for (auto it = m_items.constBegin(); it != m_items.constEnd(); ++it)
        it.value()->setSelected(it.key() == routeKey);
    Q_EMIT currentItemChanged(routeKey);
}

void NavigationBar::setSelectedTextVisible(bool visible)
{
    if (visible == m_selectedTextVisible)
        return;
    m_selectedTextVisible = visible;
    for (NavigationWidget *w : qAsConst(m_items)) {
        // Entries of another NavigationWidget type are skipped.
        if (auto *button = qobject_cast<NavigationBarPushButton *>(w))
            button->setSelectedTextVisible(visible);
    }
}

void NavigationBar::setIndicatorAnimationEnabled(bool enabled)
{
    m_indicatorAnimationEnabled = enabled;
}

// Has no early return for equal colours, so each call reaches the buttons and repaints them.
void NavigationBar::setSelectedColor(const QColor &light, const QColor &dark)
{
    m_lightSelectedColor = light;
    m_darkSelectedColor = dark;
    for (NavigationWidget *w : qAsConst(m_items)) {
        if (auto *button = qobject_cast<NavigationBarPushButton *>(w))
            button->setSelectedColor(light, dark);
    }
}

} // namespace SableQt
