#pragma once

#include "kit/common/sableicon.h"

#include <QHash>
#include <QListWidget>
#include <QMenu>
#include <QPointer>

class QHBoxLayout;
class QTimer;
class QWidgetAction;

namespace SableQt {

enum class MenuAnimationType { None = 0, DropDown = 1, PullUp = 2, FadeInDropDown = 3, FadeInPullUp = 4 };

class MenuAnimationManager;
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

protected:
    void rowsInserted(const QModelIndex &parent, int start, int end) override;

private:
    int m_itemHeight = 28;
    int m_maxVisibleItems = -1;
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

// The kit's popup menu: a frameless translucent window around a MenuActionListWidget, with a
// painted shadow. exec shows it (optionally animated); execAndWait also waits for the choice.
class RoundMenu : public QMenu
{
    Q_OBJECT
    Q_PROPERTY(SableQt::MenuAnimationType animationType READ animationType WRITE setAnimationType)

public:
    explicit RoundMenu(QWidget *parent = nullptr);
    RoundMenu(const QString &title, QWidget *parent = nullptr);
    ~RoundMenu() override;

    QAction *addAction(const QString &text);
    QAction *addIconAction(const QIcon &icon, const QString &text);
    QAction *addSableIconAction(SableIcon icon, const QString &text);
    QAction *addCheckableAction(const QString &text, bool checked);
    void addMenuAction(QAction *action);
    void addMenu(RoundMenu *menu);
    void addSeparator();
    QWidgetAction *addWidget(QWidget *widget, bool selectable = true);
    QListWidgetItem *createActionItem(QAction *action, QAction *before = nullptr);

    QAction *exec(const QPoint &pos, bool ani = true, MenuAnimationType aniType = MenuAnimationType::DropDown);
    QAction *execAndWait(const QPoint &pos, bool ani = true,
                         MenuAnimationType aniType = MenuAnimationType::DropDown);

    QList<QAction *> menuActions() const { return m_actions; }
    QList<RoundMenu *> subMenus() const { return m_subMenus; }
    void clear();
    void setDefaultAction(QAction *action);
    void setItemHeight(int height);
    int itemHeight() const { return m_itemHeight; }
    void setMaxVisibleItems(int count);
    void adjustSize();
    void adjustSizeAt(const QPoint &pos, MenuAnimationType aniType);
    void setShadowEffect(int blurRadius = 30, int dx = 0, int dy = 8);
    void setView(MenuActionListWidget *view);
    void removeItem(QListWidgetItem *item);
    void releaseAction(QAction *action);

    MenuActionListWidget *view() const { return m_view; }
    QHBoxLayout *hBoxLayout() const { return m_hBoxLayout; }
    MenuAnimationType animationType() const { return m_animationType; }
    void setAnimationType(MenuAnimationType type) { m_animationType = type; }
    bool isAnimated() const { return m_isAnimated; }
    bool isSubMenu() const { return m_isSubMenu; }
    RoundMenu *parentMenu() const { return m_parentMenu; }
    QListWidgetItem *menuItem() const { return m_menuItem; }
    QPoint lastExecPos() const { return m_lastExecPos; }
    int shadowBlurRadius() const { return m_shadowBlurRadius; }
    QPoint shadowOffset() const { return m_shadowOffset; }
    QTimer *subMenuTimer() const { return m_timer; }

Q_SIGNALS:
    void closedSignal();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void actionEvent(QActionEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

    void hideMenu(bool isHideBySystem);
    bool hasItemIcon() const;
    QIcon createItemIcon(QAction *action) const;
    void adjustItemText(QListWidgetItem *item, QAction *action);
    QListWidgetItem *addSubMenuItem(RoundMenu *menu, QAction *before = nullptr);

private Q_SLOTS:
    void onItemClicked(QListWidgetItem *item);
    void onItemEntered(QListWidgetItem *item);
    void onSubMenuItemHovered(QListWidgetItem *item);
    void onShowMenuTimeOut();
    void onSubMenuDestroyed(QObject *menu);
    void onActionChanged();

private:
    void init();
    void connectView();
    void detachSubMenu(RoundMenu *menu);
    void closeChain();
    int shortcutColumnWidth() const;
    QListWidgetItem *addSeparatorItem();

    MenuActionListWidget *m_view = nullptr;
    QHBoxLayout *m_hBoxLayout = nullptr;
    QTimer *m_timer = nullptr;
    int m_shadowBlurRadius = 30;
    QPoint m_shadowOffset = QPoint(0, 8);
    MenuAnimationType m_animationType = MenuAnimationType::DropDown;
    int m_itemHeight = 28;
    bool m_isAnimated = false;
    bool m_isSubMenu = false;
    bool m_isHideBySystem = true;
    QPoint m_lastExecPos;
    QList<QAction *> m_actions;
    QHash<QAction *, QListWidgetItem *> m_actionItems;
    QList<RoundMenu *> m_subMenus;
    QListWidgetItem *m_lastHoverItem = nullptr;
    QListWidgetItem *m_lastHoverSubMenuItem = nullptr;
    RoundMenu *m_parentMenu = nullptr;
    QListWidgetItem *m_menuItem = nullptr;
    QPointer<MenuAnimationManager> m_aniManager;
};

// The available geometry of the screen at a point, else of the primary screen, else empty.
QRect availableScreenGeometry(const QPoint &pos);

} // namespace SableQt

Q_DECLARE_METATYPE(SableQt::MenuAnimationType)
