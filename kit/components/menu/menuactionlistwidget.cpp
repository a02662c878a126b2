#include "kit/components/menu/menuactionlistwidget.h"

#include "kit/common/sableicon.h"
#include "kit/common/stylesheet.h"
#include "kit/components/kitpaint.h"
#include "kit/components/menu/menuitemdelegate.h"
#include "kit/components/menu/roundmenu.h"
#include "kit/components/scroll/scrollarea.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

namespace SableQt {

QRect availableScreenGeometry(const QPoint &pos)
{
    QScreen *screen = QGuiApplication::screenAt(pos);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}


// ---------------------------------------------------------------- MenuActionListWidget

MenuActionListWidget::MenuActionListWidget(QWidget *parent)
    : QListWidget(parent)
{
    setAttribute(Qt::WA_StyledBackground);
    setViewportMargins(0, 6, 0, 6);
    setTextElideMode(Qt::ElideNone);
    setDragEnabled(false);
    setMouseTracking(true);
    setIconSize(QSize(14, 14));
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setItemDelegate(new ShortcutMenuItemDelegate(this));
    auto *scrollDelegate = new SmoothScrollDelegate(this, false);
    if (scrollDelegate->vScrollBar())
        scrollDelegate->vScrollBar()->setForceHidden(true);
    if (scrollDelegate->hScrollBar())
        scrollDelegate->hScrollBar()->setForceHidden(true);
    applyStyleClass(this, QStringLiteral("MenuActionListWidget"));
    connect(model(), &QAbstractItemModel::rowsRemoved, this, [this] {
        if (!m_refitHeld)
            adjustSizeAt(QPoint(0, 0), MenuAnimationType::None);
    });
}

void MenuActionListWidget::rowsInserted(const QModelIndex &parent, int start, int end)
{
    QListWidget::rowsInserted(parent, start, end);
    if (!m_refitHeld)
        adjustSizeAt(QPoint(0, 0), MenuAnimationType::None);
}

QSize MenuActionListWidget::availableViewSize(const QPoint &pos, MenuAnimationType aniType) const
{
    const QRect a = availableScreenGeometry(pos);
    const int w = a.width() - 100;
    int h = a.height() - 100;
    switch (aniType) {
    case MenuAnimationType::DropDown:
    case MenuAnimationType::FadeInDropDown:
        h = std::max(1, a.bottom() - pos.y() - 10);
        break;
    case MenuAnimationType::PullUp:
    case MenuAnimationType::FadeInPullUp:
        h = std::max(1, pos.y() - a.top() - 28);
        break;
    case MenuAnimationType::None:
        break;
    }
    return QSize(w, h);
}

void MenuActionListWidget::adjustSizeAt(const QPoint &pos, MenuAnimationType aniType)
{
    QSize size(-1, -1);
    for (int i = 0; i < count(); ++i) {
        const QSize s = item(i)->sizeHint();
        size.setWidth(std::max(size.width(), s.width()));
        size.setHeight(std::max(1, size.height() + s.height()));
    }
    const QSize available = availableViewSize(pos, aniType);
    const QMargins vm = viewportMargins();
    size += QSize(vm.left() + vm.right() + 2, vm.top() + vm.bottom());
    size.setHeight(std::min(available.height(), size.height() + 3));
    size.setWidth(std::max(minimumWidth(), std::min(available.width(), size.width())));
    if (m_maxVisibleItems > 0)
        size.setHeight(std::min(size.height(), vm.top() + vm.bottom() + m_maxVisibleItems * m_itemHeight + 3));
    setFixedSize(size);
}

int MenuActionListWidget::visibleItemsHeight(const QPoint &pos, MenuAnimationType aniType) const
{
    const int rows = m_maxVisibleItems < 0 ? count() : std::min(count(), m_maxVisibleItems);
    int height = 0;
    for (int i = 0; i < rows; ++i)
        height += item(i)->sizeHint().height();
    const QMargins vm = viewportMargins();
    height += vm.top() + vm.bottom();
    return std::min(height, availableViewSize(pos, aniType).height());
}

void MenuActionListWidget::setItemHeight(int height)
{
    if (height == m_itemHeight)
        return;
    for (int i = 0; i < count(); ++i) {
        QListWidgetItem *row = item(i);
        if (!itemWidget(row))
            row->setSizeHint(QSize(row->sizeHint().width(), height));
    }
    m_itemHeight = height;
    adjustSizeAt(QPoint(0, 0), MenuAnimationType::None);
}

void MenuActionListWidget::setMaxVisibleItems(int count)
{
    m_maxVisibleItems = count;
    adjustSizeAt(QPoint(0, 0), MenuAnimationType::None);
}

void MenuActionListWidget::setItemsViewportMargins(int left, int top, int right, int bottom)
{
    setViewportMargins(left, top, right, bottom);
    adjustSizeAt(QPoint(0, 0), MenuAnimationType::None);
}

// ---------------------------------------------------------------- SubMenuItemWidget

SubMenuItemWidget::SubMenuItemWidget(RoundMenu *menu, QListWidgetItem *item, QWidget *parent)
    : QWidget(parent),
      m_menu(menu),
      m_menuId(menu),
      m_item(item)
{
}

RoundMenu *SubMenuItemWidget::menu() const
{
    return m_menu;
}

void SubMenuItemWidget::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    Q_EMIT showMenuSignal(m_item);
}

void SubMenuItemWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QIcon icon = sableIconToIcon(SableIcon::ChevronRight, isDarkTheme() ? Theme::Dark : Theme::Light);
    const qreal ratio = devicePixelRatioF();
    QPixmap pixmap = icon.pixmap(QSize(9, 9), ratio);
    painter.drawPixmap(QRectF(width() - 10, height() / 2.0 - 4.5, 9, 9), pixmap, QRectF(pixmap.rect()));
}

} // namespace SableQt
