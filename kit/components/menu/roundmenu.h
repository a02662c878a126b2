#pragma once

#include "kit/common/sableicon.h"
#include "kit/components/menu/menuactionlistwidget.h"

#include <QHash>
#include <QMenu>
#include <QPointer>

class QHBoxLayout;
class QTimer;
class QWidgetAction;

namespace SableQt {

class MenuAnimationManager;
class PopupSurface;

// One row of RoundMenu::addActionRows.
struct MenuRow
{
    QIcon icon;
    QString text;
    bool enabled = true;
};

// The kit's popup menu: a frameless translucent window around a MenuActionListWidget, with a
// painted shadow where windows are composited, else cut to the list (PopupSurface). exec shows
// it (optionally animated); execAndWait also waits for the choice.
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
    // Rows for many new actions of the menu at once, appended in one pass that is linear in
    // their number (one row at a time refits the list and measures every row each time). The
    // actions belong to the menu and to its list but not to the widget's own actions, whose
    // every addition and removal scans them all; the menu's event filters still get an
    // ActionAdded event for each before its row is made. A click on their row triggers them,
    // and the menu's triggered signal, as on any row; deleting one removes its row, removing it
    // from the widget does not. The rows look as one addIconAction each would make them.
    QList<QAction *> addActionRows(const QList<MenuRow> &rows);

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
    void keyPressEvent(QKeyEvent *event) override;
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
    // A row's action added with addActionRows went (the widget does not tell of those).
    void onRowActionDestroyed(QObject *action);

private:
    void init();
    void connectView();
    void detachSubMenu(RoundMenu *menu);
    void closeChain();
    int shortcutColumnWidth() const;
    // The row's text and size hint for the action text, given the shortcut column and whether
    // the rows show icons.
    void setRowText(QListWidgetItem *item, const QString &text, int column, bool icons) const;
    QListWidgetItem *addSeparatorItem();
    // The list's current row moves by one in the direction, to the next row that can be picked.
    void moveCurrentRow(int step);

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
    bool m_hasListRows = false; // rows were added with addActionRows since the last clear
    bool m_addingRows = false;  // addActionRows is at work
    QPoint m_lastExecPos;
    QList<QAction *> m_actions;
    QHash<QAction *, QListWidgetItem *> m_actionItems;
    QList<RoundMenu *> m_subMenus;
    QListWidgetItem *m_lastHoverItem = nullptr;
    QListWidgetItem *m_lastHoverSubMenuItem = nullptr;
    RoundMenu *m_parentMenu = nullptr;
    QListWidgetItem *m_menuItem = nullptr;
    QPointer<MenuAnimationManager> m_aniManager;
    PopupSurface *m_surface = nullptr;
};

} // namespace SableQt

