#pragma once

#include <QStyledItemDelegate>

class QAction;

namespace SableQt {

// Row painters of the menu lists. A row whose display text is "seperator" is a separator;
// Qt::UserRole holds the row's QAction.
class MenuItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit MenuItemDelegate(QObject *parent = nullptr);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    static bool isSeparator(const QModelIndex &index);
    static QAction *actionOf(const QModelIndex &index);
};

// Draws the action's shortcut at the right end of the row.
class ShortcutMenuItemDelegate : public MenuItemDelegate
{
    Q_OBJECT

public:
    explicit ShortcutMenuItemDelegate(QObject *parent = nullptr);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// An accent bar at the selected row (combo-box and completer lists).
class IndicatorMenuItemDelegate : public MenuItemDelegate
{
    Q_OBJECT

public:
    explicit IndicatorMenuItemDelegate(QObject *parent = nullptr);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

class CheckIndicatorMenuItemDelegate : public ShortcutMenuItemDelegate
{
    Q_OBJECT

public:
    explicit CheckIndicatorMenuItemDelegate(QObject *parent = nullptr);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

class RadioIndicatorMenuItemDelegate : public ShortcutMenuItemDelegate
{
    Q_OBJECT

public:
    explicit RadioIndicatorMenuItemDelegate(QObject *parent = nullptr);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace SableQt
