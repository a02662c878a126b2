#pragma once

#include <QListWidget>
#include <QPointer>

namespace SableQt {

enum class MenuAnimationType { None = 0, DropDown = 1, PullUp = 2, FadeInDropDown = 3, FadeInPullUp = 4 };

class RoundMenu;

// The visible list of a round menu: one row per action, sub-menu, separator or widget.
class MenuActionListWidget : public QListWidget
{
    Q_OBJECT

public:
    explicit MenuActionListWidget(QWidget *parent = nullptr);

    void adjustSizeAt(const QPoint &pos = QPoint(), MenuAnimationType aniType = MenuAnimationType::None);
    QSize availableViewSize(const QPoint &pos, MenuAnimationType aniType) const;
    int visibleItemsHeight(const QPoint &pos, MenuAnimationType aniType) const;
    void setItemHeight(int height);
    int itemHeight() const { return m_itemHeight; }
    void setMaxVisibleItems(int count);
    int maxVisibleItems() const { return m_maxVisibleItems; }
    void setItemsViewportMargins(int left, int top, int right, int bottom);
    // While held, rows coming and going do not refit the list (each refit measures every row):
    // whoever holds it refits once at the end.
    void setRefitHeld(bool held) { m_refitHeld = held; }

protected:
    void rowsInserted(const QModelIndex &parent, int start, int end) override;

private:
    int m_itemHeight = 28;
    int m_maxVisibleItems = -1;
    bool m_refitHeld = false;
};

// The item widget of a sub-menu row: hover opens the sub-menu, a chevron marks the row.
class SubMenuItemWidget : public QWidget
{
    Q_OBJECT

public:
    SubMenuItemWidget(RoundMenu *menu, QListWidgetItem *item, QWidget *parent = nullptr);

    RoundMenu *menu() const;
    // The sub-menu this row was made for, also while it is being destroyed (identity only).
    const QObject *menuId() const { return m_menuId; }
    QListWidgetItem *item() const { return m_item; }

Q_SIGNALS:
    void showMenuSignal(QListWidgetItem *item);

protected:
    void enterEvent(QEnterEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<RoundMenu> m_menu;
    const QObject *m_menuId;
    QListWidgetItem *m_item;
};

// The available geometry of the screen at a point, else of the primary screen, else empty.
QRect availableScreenGeometry(const QPoint &pos);

} // namespace SableQt

Q_DECLARE_METATYPE(SableQt::MenuAnimationType)
