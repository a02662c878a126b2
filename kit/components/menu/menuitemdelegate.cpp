#include "kit/components/menu/menuitemdelegate.h"

#include "kit/common/sableicon.h"
#include "kit/common/theme.h"
#include "kit/common/themecolor.h"
#include "kit/components/kitpaint.h"

#include <QAction>
#include <QPainter>
#include <QPen>

namespace SableQt {

MenuItemDelegate::MenuItemDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

bool MenuItemDelegate::isSeparator(const QModelIndex &index)
{
    return index.model() && index.data(Qt::DisplayRole).toString() == QLatin1String("seperator");
}

QAction *MenuItemDelegate::actionOf(const QModelIndex &index)
{
    if (!index.model())
        return nullptr;
    const QVariant value = index.data(Qt::UserRole);
    // Sub-menu rows hold a menu: qobject_cast keeps them from passing for an action.
    return qobject_cast<QAction *>(value.value<QObject *>());
}

void MenuItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!isSeparator(index)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    painter->save();
    QColor colour = themed(QColor(Qt::black), QColor(Qt::white));
    colour.setAlpha(25);
    QPen pen(colour, 1, Qt::SolidLine);
    pen.setCosmetic(true);
    painter->setPen(pen);
    const QRect r = option.rect;
    painter->drawLine(0, r.y() + 4, r.width() + 12, r.y() + 4);
    painter->restore();
}

ShortcutMenuItemDelegate::ShortcutMenuItemDelegate(QObject *parent)
    : MenuItemDelegate(parent)
{
}

void ShortcutMenuItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                     const QModelIndex &index) const
{
    MenuItemDelegate::paint(painter, option, index);
    if (isSeparator(index))
        return;
    QAction *action = actionOf(index);
    if (!action || action->shortcut().isEmpty())
        return;
    painter->save();
    if (!(option.state & QStyle::State_Enabled))
        painter->setOpacity(themed(0.6, 0.5));
    const QFont font = getFont(12, 400);
    painter->setFont(font);
    painter->setPen(themed(QColor(0, 0, 0, 153), QColor(255, 255, 255, 200)));
    const QString shortcut = action->shortcut().toString(QKeySequence::NativeText);
    const qreal w = QFontMetricsF(font).horizontalAdvance(shortcut);
    const QRectF r = option.rect;
    painter->drawText(QRectF(r.right() - w - 20, r.y(), w, r.height()), Qt::AlignLeft | Qt::AlignVCenter, shortcut);
    painter->restore();
}

IndicatorMenuItemDelegate::IndicatorMenuItemDelegate(QObject *parent)
    : MenuItemDelegate(parent)
{
}

void IndicatorMenuItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                      const QModelIndex &index) const
{
    MenuItemDelegate::paint(painter, option, index);
    if (!(option.state & QStyle::State_Selected))
        return;
    painter->save();
    painter->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    painter->setPen(Qt::NoPen);
    painter->setBrush(themeColor());
    painter->drawRoundedRect(QRectF(6, option.rect.y() + 11, 3, 15), 1.5, 1.5);
    painter->restore();
}

CheckIndicatorMenuItemDelegate::CheckIndicatorMenuItemDelegate(QObject *parent)
    : ShortcutMenuItemDelegate(parent)
{
}

void CheckIndicatorMenuItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                           const QModelIndex &index) const
{
    ShortcutMenuItemDelegate::paint(painter, option, index);
    if (isSeparator(index))
        return;
    QAction *action = actionOf(index);
    if (!action || !action->isChecked())
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (!(option.state & QStyle::State_MouseOver))
        painter->setOpacity(0.75);
    const QRect r = option.rect;
    const QPoint c = r.center();
    sableIconToIcon(SableIcon::Accept, Theme::Auto).paint(painter, QRect(r.x() + 19, c.y() - 5, 11, 11));
    painter->restore();
}

RadioIndicatorMenuItemDelegate::RadioIndicatorMenuItemDelegate(QObject *parent)
    : ShortcutMenuItemDelegate(parent)
{
}

void RadioIndicatorMenuItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                           const QModelIndex &index) const
{
    ShortcutMenuItemDelegate::paint(painter, option, index);
    if (isSeparator(index))
        return;
    QAction *action = actionOf(index);
    if (!action || !action->isChecked())
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (!(option.state & QStyle::State_MouseOver))
        painter->setOpacity(themed(0.65, 0.75));
    painter->setPen(Qt::NoPen);
    painter->setBrush(themed(QColor(Qt::black), QColor(Qt::white)));
    const QRectF r = option.rect;
    const QPointF c = r.center();
    painter->drawEllipse(QRectF(r.x() + 22, c.y() - 2.5, 5, 5));
    painter->restore();
}

} // namespace SableQt
