/*
 * Keeps a popup menu as rows of a list: action and sub-menu rows hold their object in
 * Qt::UserRole, while m_actions, m_actionItems and m_subMenus hold the links back, so a change to
 * one side has to be matched on the other. The window takes its size from the list, which
 * therefore has to be fitted first. Hovering a sub-menu row starts a timer, and its timeout shows
 * the sub-menu beside the row through exec. A click hides the menu, triggers the action and then
 * closes the menu or, from a sub-menu, the chain of its parents. Rows from addActionRows are
 * unknown to QMenu, so their events, keys and triggered signal are handled here.
 */
#include "kit/components/menu/roundmenu.h"

#include "kit/common/stylesheet.h"
#include "kit/common/theme.h"
#include "kit/components/acrylic/acrylicbrush.h"
#include "kit/components/kitpaint.h"
#include "kit/components/menu/menuanimation_p.h"
#include "kit/components/menu/menuitemdelegate.h"
#include "kit/components/menu/menuvariants.h"
#include "kit/components/popupsurface.h"
#include "kit/components/scroll/scrollarea.h"

#include <QActionEvent>
#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>
#include <QWidgetAction>

#include <cmath>

namespace SableQt {

namespace {

// Gives null for a null item and for a row without an object, such as a separator, so callers can
// pass the result straight to qobject_cast.
QObject *rowObject(const QListWidgetItem *item)
{
    return item ? item->data(Qt::UserRole).value<QObject *>() : nullptr;
}

// Actions and sub-menus are both stored as a plain QObject pointer, so rowObject reads one type
// and the caller's cast tells them apart.
QVariant objectData(QObject *object)
{
    return QVariant::fromValue(object);
}

// What a row shows of its action beside its text and icon, and the links between the two.
void describeActionRow(QListWidgetItem *item, QAction *action, QHash<QAction *, QListWidgetItem *> &items)
{
    // Without flags the row can be neither selected nor picked, and moveCurrentRow steps over it.
    // An enabled action keeps the item's default flags.
    if (!action->isEnabled())
        item->setFlags(Qt::NoItemFlags);
    // QAction derives a tool tip from its text when none is set; one that equals the text would
    // add nothing to the row.
    if (action->toolTip() != action->text())
        item->setToolTip(action->toolTip());
    item->setData(Qt::UserRole, objectData(action));
    // An action can sit in several menus, but the property holds one row: the last menu to take
    // the action wins. releaseAction checks for this before it clears the property.
    action->setProperty("item", QVariant::fromValue(static_cast<void *>(item)));
    items.insert(action, item);
}

} // namespace

// ---------------------------------------------------------------- RoundMenu

RoundMenu::RoundMenu(QWidget *parent)
    : QMenu(parent)
{
    init();
}

RoundMenu::RoundMenu(const QString &title, QWidget *parent)
    : QMenu(parent)
{
    init();
    setTitle(title);
}

// Shared by both constructors. The list has to exist before the surface, the shadow and the signal
// connections, which all work on m_view.
void RoundMenu::init()
{
    // The flags are added to those QMenu has set. The system shadow is turned off because
    // paintEvent draws one.
    setWindowFlags(windowFlags() | Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ContentsMarginsRespectsSafeArea, false);
    // Move events are needed with no button held, as mouseMoveEvent uses them to close a sub-menu
    // once the pointer is back on another part of the parent.
    setMouseTracking(true);

    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    // A sub-menu opens after the pointer has rested on its row for 400 ms; each new hover starts
    // the wait again.
    m_timer->setInterval(400);
    connect(m_timer, &QTimer::timeout, this, &RoundMenu::onShowMenuTimeOut);

    m_hBoxLayout = new QHBoxLayout(this);
    // The margins are the strip in which the shadow is painted, widest at the bottom since the
    // shadow falls 8 pixels down. adjustSize adds them to the list's size.
    m_hBoxLayout->setContentsMargins(12, 8, 12, 20);
    m_view = new MenuActionListWidget(this);
    m_hBoxLayout->addWidget(m_view, 1, Qt::AlignCenter);
    m_surface = new PopupSurface(this, m_view);
    setShadowEffect(30, 0, 8);
    applyStyleClass(this, QStringLiteral("RoundMenu"));
    connectView();
}

// Kept apart from init because setView has to make the same connections for a new list.
void RoundMenu::connectView()
{
    connect(m_view, &QListWidget::itemClicked, this, &RoundMenu::onItemClicked);
    connect(m_view, &QListWidget::itemEntered, this, &RoundMenu::onItemEntered);
}

RoundMenu::~RoundMenu()
{
    if (m_aniManager)
        delete m_aniManager.data();
    // Sub-menus may outlive this menu or be destroyed later as its children. Cutting their link
    // now keeps their destructors from calling back into a parent that is already gone.
    const QList<RoundMenu *> subs = m_subMenus;
    for (RoundMenu *sub : subs)
        detachSubMenu(sub);
    m_subMenus.clear();
    if (m_parentMenu) {
        m_parentMenu->m_subMenus.removeAll(this);
        // The row is removed right below, so the parent's onSubMenuDestroyed must not run for this
        // menu as well.
        disconnect(this, &QObject::destroyed, m_parentMenu, nullptr);
        // Our row in the parent goes with us; the parent must not point at it any more.
        m_parentMenu->removeItem(m_menuItem);
        m_parentMenu->adjustSize();
    }
    // Actions owned elsewhere live on after the menu, so their connections to it and their pointer
    // to a row of its list are cleared.
    const QList<QAction *> actions = m_actions;
    for (QAction *action : actions)
        releaseAction(action);
}

// Cuts the link in both directions but leaves the row and the entry in m_subMenus to the caller.
// It clears m_menuItem, so a caller that still needs the row must read it first.
void RoundMenu::detachSubMenu(RoundMenu *menu)
{
    if (!menu)
        return;
    disconnect(menu, &QObject::destroyed, this, nullptr);
    // A menu that already belongs to another parent keeps its new links.
    if (menu->m_parentMenu == this) {
        menu->m_parentMenu = nullptr;
        menu->m_menuItem = nullptr;
        menu->m_isSubMenu = false;
    }
}

// ---------------------------------------------------------------- rows

QAction *RoundMenu::addAction(const QString &text)
{
    // The menu is the parent of the action and deletes it with itself; an action passed to
    // addMenuAction stays with its owner.
    auto *action = new QAction(text, this);
    createActionItem(action);
    adjustSize();
    return action;
}

QAction *RoundMenu::addIconAction(const QIcon &icon, const QString &text)
{
    auto *action = new QAction(icon, text, this);
    createActionItem(action);
    adjustSize();
    return action;
}

QAction *RoundMenu::addSableIconAction(SableIcon icon, const QString &text)
{
    return addIconAction(sableIconToIcon(icon, Theme::Auto), text);
}

QAction *RoundMenu::addCheckableAction(const QString &text, bool checked)
{
    // The row exists before the action becomes checkable, so both setters reach it through the
    // changed signal and onActionChanged.
    QAction *action = addAction(text);
    action->setCheckable(true);
    action->setChecked(checked);
    return action;
}

void RoundMenu::addMenuAction(QAction *action)
{
    // m_actionItems maps an action to one row, so a second row for the same action is refused.
    if (!action || m_actions.contains(action))
        return;
    createActionItem(action);
    adjustSize();
}

void RoundMenu::addMenu(RoundMenu *menu)
{
    // A menu that was its own parent would make closeChain walk m_parentMenu without end.
    if (!menu || menu == this || m_subMenus.contains(menu))
        return;
    addSubMenuItem(menu);
}

void RoundMenu::addSeparator()
{
    addSeparatorItem();
    adjustSize();
}

QListWidgetItem *RoundMenu::addSeparatorItem()
{
    // The separator is as wide as the list is at this moment, less its margins, and 9 pixels high.
    // It gets no object in Qt::UserRole and no flags, so clicks and arrow keys pass it by.
    const QMargins m = m_view->contentsMargins();
    auto *item = new QListWidgetItem(QStringLiteral("seperator"));
    item->setFlags(Qt::NoItemFlags);
    item->setSizeHint(QSize(m_view->width() - m.left() - m.right(), 9));
    m_view->addItem(item);
    return item;
}

QWidgetAction *RoundMenu::addWidget(QWidget *widget, bool selectable)
{
    if (!widget)
        return nullptr;
    auto *action = new QWidgetAction(this);
    // onItemClicked and onActionChanged read this property to tell a widget row that can be picked
    // from one that just shows its widget.
    action->setProperty("selectable", selectable);
    QListWidgetItem *item = createActionItem(action);
    // The default widget is set after the action joined the menu, so QMenu never lays the widget
    // out itself: the list owns its placement.
    action->setDefaultWidget(widget);
    QSize size = widget->size();
    // The widget's present size wins. A widget of 0 by 30, for example, counts as empty and gets
    // its size hint instead.
    if (!size.isValid() || size.isEmpty())
        size = widget->sizeHint();
    item->setSizeHint(size);
    m_view->setItemWidget(item, widget);
    widget->show();
    // describeActionRow looked just at whether the action is enabled, so the flags of a row that
    // cannot be picked are taken away here.
    if (!selectable)
        item->setFlags(Qt::NoItemFlags);
    // createActionItem fitted the list to a text row; it is fitted again now that the row has the
    // widget's size.
    m_view->adjustSizeAt(QPoint(0, 0), MenuAnimationType::None);
    adjustSize();
    return action;
}

// The action must not be in the menu yet; addMenuAction checks that for its callers. It joins
// m_actions before its row is made, so its own icon and shortcut already count when the row is
// measured.
QListWidgetItem *RoundMenu::createActionItem(QAction *action, QAction *before)
{
    if (!action)
        return nullptr;
    // An unknown position is treated as none, and the action goes to the end.
    if (before && !m_actions.contains(before))
        before = nullptr;
    if (!before) {
        m_actions.append(action);
        // The qualified name is needed because RoundMenu::addAction, which takes a text, hides the
        // version for an existing action.
        QWidget::addAction(action);
    } else {
        m_actions.insert(m_actions.indexOf(before), action);
        QWidget::insertAction(before, action);
    }

    auto *item = new QListWidgetItem(createItemIcon(action), action->text());
    adjustItemText(item, action);
    describeActionRow(item, action, m_actionItems);
    connect(action, &QAction::changed, this, &RoundMenu::onActionChanged, Qt::UniqueConnection);

    // The row is looked up in the list, not taken from m_actions, since other rows shift it: with
    // A, a separator and B, action B has index 1 in m_actions but row 2.
    QListWidgetItem *beforeItem = before ? m_actionItems.value(before) : nullptr;
    const int row = beforeItem ? m_view->row(beforeItem) : -1;
    if (row >= 0)
        m_view->insertItem(row, item);
    else
        m_view->addItem(item);
    adjustSize();
    return item;
}

// One icon on any action or sub-menu is enough to give rows the icon layout.
bool RoundMenu::hasItemIcon() const
{
    for (QAction *action : m_actions) {
        if (!action->icon().isNull())
            return true;
    }
    for (RoundMenu *menu : m_subMenus) {
        if (!menu->icon().isNull())
            return true;
    }
    return false;
}

QIcon RoundMenu::createItemIcon(QAction *action) const
{
    // There are three outcomes: no icon at all while the menu has none, the action's own icon, or
    // a transparent one that keeps the texts of mixed rows aligned. A null action asks for the
    // transparent one.
    if (!hasItemIcon())
        return QIcon();
    if (action && !action->icon().isNull())
        return action->icon();
    QPixmap pixmap(m_view->iconSize());
    pixmap.fill(Qt::transparent);
    return QIcon(pixmap);
}

int RoundMenu::shortcutColumnWidth() const
{
    // Other delegates get no room for shortcuts, so the column is 0 whatever the actions carry.
    if (!qobject_cast<ShortcutMenuItemDelegate *>(m_view->itemDelegate()))
        return 0;
    const QFontMetricsF metrics(getFont(12, 400));
    // Starting at -1 tells "no shortcut" from a measured width. A widest text of 39.2 is rounded
    // up to 40 and gives a column of 62; with no shortcuts the result is 0.
    int widest = -1;
    for (QAction *action : m_actions) {
        const QString text = action->shortcut().toString(QKeySequence::NativeText);
        if (!text.isEmpty())
            widest = std::max(widest, int(std::ceil(metrics.horizontalAdvance(text))));
    }
    return widest < 0 ? 0 : widest + 22;
}

void RoundMenu::adjustItemText(QListWidgetItem *item, QAction *action)
{
    if (!item || !action)
        return;
    setRowText(item, action->text(), shortcutColumnWidth(), hasItemIcon());
}

void RoundMenu::setRowText(QListWidgetItem *item, const QString &text, int column, bool icons) const
{
    // The style sheet may change the font, so it is applied before the text is measured.
    m_view->ensurePolished();
    const QFontMetrics metrics = m_view->fontMetrics();
    int width;
    if (icons) {
        const QString shown = QLatin1Char(' ') + text;
        item->setText(shown);
        // The leading space sets the text off from the icon but is not counted in the width. A
        // text 50 wide with no shortcut column gives 114 here and 90 without icons; a checkable
        // list adds 26 to either.
        width = column + metrics.horizontalAdvance(shown) - metrics.horizontalAdvance(QLatin1Char(' ')) + 64;
    } else {
        item->setText(text);
        width = column + metrics.horizontalAdvance(text) + 40;
    }
    if (m_view->objectName() == QLatin1String("checkableListWidget"))
        width += 26;
    item->setSizeHint(QSize(width, m_itemHeight));
}

QList<QAction *> RoundMenu::addActionRows(const QList<MenuRow> &rows)
{
    QList<QAction *> added;
    added.reserve(rows.size());
    // What each row would find when added alone: the new actions carry no shortcut, so the
    // column stays; icons show from the first action with one on.
    const int column = shortcutColumnWidth();
    bool icons = hasItemIcon();
    QIcon blank;
    m_actions.reserve(m_actions.size() + rows.size());
    // While this is on, adding a row does not refit the list. It must be turned off again before
    // the single fit at the end.
    m_view->setRefitHeld(true);
    // Makes actionEvent drop the events sent below, so QMenu does not build its own entries for
    // these actions.
    m_addingRows = true;
    for (const MenuRow &row : rows) {
        auto *action = new QAction(row.icon, row.text, this);
        action->setEnabled(row.enabled);
        m_actions.append(action);
        // Whoever watches the menu hears of the action before its row is made, as of one
        // added alone, and may still change it.
        QActionEvent joined(QEvent::ActionAdded, action);
        QCoreApplication::sendEvent(this, &joined);
        icons = icons || !row.icon.isNull();
        QIcon icon;
        if (icons && !row.icon.isNull()) {
            icon = row.icon;
        } else if (icons) {
            // The blank icon is made once and shared. createItemIcon is sure to give one here:
            // icons is true when the menu had an icon before or an earlier row with one is already
            // in m_actions.
            if (blank.isNull())
                blank = createItemIcon(nullptr);
            icon = blank;
        }
        auto *item = new QListWidgetItem(icon, QString());
        // The text comes from the action and not from the row, because an event filter may have
        // changed it when the action was announced.
        setRowText(item, action->text(), column, icons);
        describeActionRow(item, action, m_actionItems);
        connect(action, &QAction::changed, this, &RoundMenu::onActionChanged);
        connect(action, &QObject::destroyed, this, &RoundMenu::onRowActionDestroyed);
        m_view->addItem(item);
        added.append(action);
    }
    m_addingRows = false;
    m_view->setRefitHeld(false);
    m_view->adjustSizeAt(QPoint(0, 0), MenuAnimationType::None);
    adjustSize();
    // From now until clear, keyPressEvent handles the arrow and enter keys itself. An empty call
    // leaves the flag as it was.
    m_hasListRows = m_hasListRows || !added.isEmpty();
    return added;
}

QListWidgetItem *RoundMenu::addSubMenuItem(RoundMenu *menu, QAction *before)
{
    if (!menu)
        return nullptr;
    // A menu is the sub-menu of one parent at a time.
    if (RoundMenu *old = menu->m_parentMenu; old && old != this) {
        // The row is remembered first, since detachSubMenu resets m_menuItem.
        QListWidgetItem *oldRow = menu->m_menuItem;
        old->m_subMenus.removeAll(menu);
        old->detachSubMenu(menu);
        old->removeItem(oldRow);
        old->adjustSize();
    }
    // The menu is listed before its row is made, so that its own icon counts in hasItemIcon.
    m_subMenus.append(menu);
    menu->m_parentMenu = this;

    auto *item = new QListWidgetItem(createItemIcon(menu->menuAction()), menu->title());
    m_view->ensurePolished();
    const QFontMetrics metrics = m_view->fontMetrics();
    int width;
    // Unlike in setRowText the leading space counts here. A title 50 wide without icons gives a
    // row of 110.
    if (hasItemIcon()) {
        item->setText(QLatin1Char(' ') + menu->title());
        width = metrics.horizontalAdvance(item->text()) + 72;
    } else {
        width = metrics.horizontalAdvance(menu->title()) + 60;
    }
    item->setSizeHint(QSize(width, m_itemHeight));

    menu->m_isSubMenu = true;
    menu->m_menuItem = item;
    connect(menu, &QObject::destroyed, this, &RoundMenu::onSubMenuDestroyed, Qt::UniqueConnection);
    item->setData(Qt::UserRole, objectData(menu));

    // The widget lies over the row and reports hovering through its own signal; this and
    // itemEntered both end in onSubMenuItemHovered.
    auto *widget = new SubMenuItemWidget(menu, item, m_view);
    connect(widget, &SubMenuItemWidget::showMenuSignal, this, &RoundMenu::onSubMenuItemHovered);
    widget->resize(item->sizeHint());

    // The position is searched among action rows, so a sub-menu cannot be placed before another
    // sub-menu or a separator this way.
    QListWidgetItem *beforeItem = before ? m_actionItems.value(before) : nullptr;
    const int row = beforeItem ? m_view->row(beforeItem) : -1;
    if (row >= 0)
        m_view->insertItem(row, item);
    else
        m_view->addItem(item);
    // A widget can be set just for an item that is already in the list, so this follows the
    // insertion.
    m_view->setItemWidget(item, widget);
    adjustSize();
    return item;
}

// Deletes the row but leaves m_actions, m_actionItems and m_subMenus to the caller. Null and rows
// of another list are ignored, so the result of a failed lookup can be passed in.
void RoundMenu::removeItem(QListWidgetItem *item)
{
    if (!item || item->listWidget() != m_view)
        return;
    // The hover pointers are bare, and the timer would otherwise read a deleted item when it
    // fires.
    if (m_lastHoverItem == item)
        m_lastHoverItem = nullptr;
    if (m_lastHoverSubMenuItem == item) {
        m_lastHoverSubMenuItem = nullptr;
        m_timer->stop();
    }
    if (QWidget *widget = m_view->itemWidget(item)) {
        // Detach first: removeItemWidget would delete it at once, maybe inside its own handler.
        widget->hide();
        widget->setParent(nullptr);
        widget->deleteLater();
    }
    // takeItem hands the item over to the caller, which is why it is deleted below.
    m_view->takeItem(m_view->row(item));
    item->setData(Qt::UserRole, QVariant());
    delete item;
}

// Call this while the action is still in m_actionItems: the entry is needed to find out whether
// the action's property points at this menu's row. The row itself is left in place.
void RoundMenu::releaseAction(QAction *action)
{
    if (!action)
        return;
    disconnect(action, nullptr, this, nullptr);
    QListWidgetItem *row = m_actionItems.value(action);
    if (row && action->property("item").value<void *>() == row)
        action->setProperty("item", QVariant());
}

// Empties the menu but deletes neither actions nor sub-menus; actions that the menu made stay its
// children until it is destroyed.
void RoundMenu::clear()
{
    // The list is refitted once, at the end.
    m_view->setRefitHeld(true);
    while (!m_actions.isEmpty()) {
        QAction *action = m_actions.last();
        releaseAction(action);
        removeItem(m_actionItems.take(action));
        // The action leaves m_actions before QWidget::removeAction, so the actionEvent which that
        // call causes finds nothing to do and returns.
        m_actions.removeLast();
        // Rows added together are not among the widget's actions; asking it to remove them
        // would scan its actions for each.
        if (action->associatedObjects().contains(this))
            QWidget::removeAction(action);
    }
    while (!m_subMenus.isEmpty()) {
        RoundMenu *menu = m_subMenus.takeLast();
        // The row goes first, as detachSubMenu forgets which one it was.
        removeItem(menu->m_menuItem);
        detachSubMenu(menu);
    }
    // Separators are in none of the lists and are what remains. Counting down keeps the lower row
    // numbers valid.
    for (int i = m_view->count() - 1; i >= 0; --i)
        removeItem(m_view->item(i));
    m_view->setRefitHeld(false);
    m_view->adjustSizeAt(QPoint(0, 0), MenuAnimationType::None);
    adjustSize();
    m_hasListRows = false;
}

// The default action becomes the list's current row, which is where the arrow keys start from.
void RoundMenu::setDefaultAction(QAction *action)
{
    if (!action || !m_actions.contains(action))
        return;
    if (QListWidgetItem *item = m_actionItems.value(action))
        m_view->setCurrentItem(item);
}

void RoundMenu::setItemHeight(int height)
{
    if (height == m_itemHeight)
        return;
    // The new height goes into the size hints of rows made or measured from now on, while the list
    // is told for its own use.
    m_itemHeight = height;
    m_view->setItemHeight(height);
    adjustSize();
}

void RoundMenu::setMaxVisibleItems(int count)
{
    m_view->setMaxVisibleItems(count);
}

// A list of 200 by 100 gives a menu of 224 by 128 with the margins set in init. Nothing is
// measured here, so the list must already have its final size.
void RoundMenu::adjustSize()
{
    const QMargins m = m_hBoxLayout->contentsMargins();
    setFixedSize(m_view->width() + m.left() + m.right(), m_view->height() + m.top() + m.bottom());
}

void RoundMenu::adjustSizeAt(const QPoint &pos, MenuAnimationType aniType)
{
    m_view->adjustSizeAt(pos, aniType);
    adjustSize();
}

// The values are used by paintEvent. A radius of 0 or less turns the shadow off, and a graphics
// effect left on the list is removed.
void RoundMenu::setShadowEffect(int blurRadius, int dx, int dy)
{
    m_shadowBlurRadius = std::max(0, blurRadius);
    m_shadowOffset = QPoint(dx, dy);
    if (m_view)
        m_view->setGraphicsEffect(nullptr);
    update();
}

// Notes the old rows in order, cuts the ties to the old list and then adds the rows again, so they
// are measured with the new list's font and delegate.
void RoundMenu::setView(MenuActionListWidget *view)
{
    if (!view || view == m_view)
        return;

    enum Kind { SubMenuRow, SeparatorRow, ActionRow };
    struct Row
    {
        Kind kind;
        // Guarded, because an object may be destroyed between the noting and the adding; such a
        // row is dropped.
        QPointer<QObject> object;
    };
    QList<Row> rows;
    if (m_view) {
        for (int i = 0; i < m_view->count(); ++i) {
            QListWidgetItem *item = m_view->item(i);
            QObject *object = rowObject(item);
            if (auto *menu = qobject_cast<RoundMenu *>(object)) {
                rows.append({SubMenuRow, menu});
            } else if (MenuItemDelegate::isSeparator(m_view->indexFromItem(item))) {
                rows.append({SeparatorRow, nullptr});
            } else if (auto *action = qobject_cast<QAction *>(object)) {
                // A widget row is not carried over: its widget is a child of the old list and goes
                // with it.
                if (!m_view->itemWidget(item))
                    rows.append({ActionRow, action});
            }
        }
    }

    // m_actions is emptied before the actions are removed from the widget, so actionEvent ignores
    // them and the old rows go together with their list.
    const QList<QAction *> actions = m_actions;
    m_actions.clear();
    for (QAction *action : actions) {
        releaseAction(action);
        QWidget::removeAction(action);
    }
    m_actionItems.clear();
    const QList<RoundMenu *> subs = m_subMenus;
    m_subMenus.clear();
    for (RoundMenu *sub : subs)
        detachSubMenu(sub);
    m_lastHoverItem = nullptr;
    m_lastHoverSubMenuItem = nullptr;
    m_timer->stop();
    if (m_view) {
        disconnect(m_view, nullptr, this, nullptr);
        m_hBoxLayout->removeWidget(m_view);
        m_view->hide();
        // Deletion waits for the event loop, because setView may be called from a signal of the
        // old list.
        m_view->deleteLater();
    }

    m_view = view;
    if (!view->parentWidget())
        view->setParent(this);
    m_hBoxLayout->addWidget(view, 1, Qt::AlignCenter);
    m_surface->setCard(view);
    setShadowEffect(30, 0, 8);
    connectView();

    // Rows that came from addActionRows return as the widget's own actions, so QMenu itself emits
    // triggered for them from here on.
    for (const Row &row : rows) {
        if (row.kind == SeparatorRow) {
            addSeparatorItem();
        } else if (!row.object) {
            continue;
        } else if (row.kind == SubMenuRow) {
            addSubMenuItem(static_cast<RoundMenu *>(row.object.data()));
        } else {
            createActionItem(static_cast<QAction *>(row.object.data()));
        }
    }
    adjustSize();
}

// ---------------------------------------------------------------- showing

QAction *RoundMenu::exec(const QPoint &pos, bool ani, MenuAnimationType aniType)
{
    // Does not wait for a choice and returns null on every path.
    m_animationType = aniType;
    m_isAnimated = ani && aniType != MenuAnimationType::None;
    m_lastExecPos = pos;
    // The popup's window is made without asking for its id: winId() marks the menu a native
    // widget, and Qt then makes every child of the menu's parent native too, their ancestors
    // up to the top-level window with all their children, and from then on each new child of
    // that window. A mask dialog, a translucent child of the window, would then get a 32-bit
    // X11 window of its own that the window's 24-bit back buffer is never drawn into; and as the
    // modal window it makes Qt drop the keys that the X server still sends to the window beneath.
    create();

    // A new showing replaces a manager that is still running; its list goes back to the layout.
    if (m_aniManager) {
        delete m_aniManager.data();
        m_hBoxLayout->setEnabled(true);
        m_hBoxLayout->invalidate();
        m_hBoxLayout->activate();
    }

    MenuAnimationManager *manager = nullptr;
    QPoint end = pos;
    if (m_isAnimated) {
        // make may give no manager, and the menu is then shown at pos without animation.
        manager = MenuAnimationManager::make(aniType, this);
        // The two fading types need the opacity animation in the group before the manager starts
        // it.
        if (manager && (aniType == MenuAnimationType::FadeInDropDown || aniType == MenuAnimationType::FadeInPullUp))
            manager->aniGroup()->addAnimation(manager->opacityAni());
        if (manager)
            end = manager->endPosition(pos);
    }
    m_aniManager = manager;

    // Done before the menu is shown, and with the place where it will come to rest, which can
    // differ from pos when it is animated.
    if (auto *acrylic = qobject_cast<AcrylicMenuActionListWidget *>(m_view))
        acrylic->acrylicBrush()->grabImage(QRect(end, m_hBoxLayout->sizeHint()));

    if (manager) {
        manager->exec(pos);
    } else {
        // A fade that was cut short can have left the window partly transparent.
        setWindowOpacity(1);
        move(pos);
    }
    show();
    // Marks the row in the parent that this sub-menu belongs to while it is open.
    if (m_isSubMenu && m_menuItem && m_parentMenu)
        m_menuItem->setSelected(true);
    return nullptr;
}

namespace {

// Listens to the menu and to its sub-menus at every depth, since each emits its own triggered
// signal. The seen set keeps a menu from being connected twice.
void connectTriggered(RoundMenu *menu, QEventLoop *loop, QPointer<QAction> *result,
                      QList<QMetaObject::Connection> *connections, QSet<RoundMenu *> *seen)
{
    if (!menu || seen->contains(menu))
        return;
    seen->insert(menu);
    connections->append(QObject::connect(menu, &QMenu::triggered, loop, [result](QAction *action) {
        // The first action reported is kept, and later signals do not replace it.
        if (!*result)
            *result = action;
    }));
    for (RoundMenu *sub : menu->subMenus())
        connectTriggered(sub, loop, result, connections, seen);
}

} // namespace

QAction *RoundMenu::execAndWait(const QPoint &pos, bool ani, MenuAnimationType aniType)
{
    // The signals are connected before exec so that nothing is missed. A click hides the menu
    // before it triggers the action, so quit is asked for first; the loop still returns only after
    // the click has been handled, when the result is set.
    QEventLoop loop;
    QPointer<QAction> result;
    QList<QMetaObject::Connection> connections;
    QSet<RoundMenu *> seen;
    connectTriggered(this, &loop, &result, &connections, &seen);
    connections.append(connect(this, &QMenu::aboutToHide, &loop, &QEventLoop::quit));
    connections.append(connect(this, &QObject::destroyed, &loop, &QEventLoop::quit));

    QPointer<RoundMenu> self(this);
    exec(pos, ani, aniType);
    // A menu that is not visible would send no aboutToHide, and the wait would not end.
    if (self && isVisible())
        loop.exec();
    if (self) {
        for (const QMetaObject::Connection &c : connections)
            QObject::disconnect(c);
    }
    // Null when the menu was closed without a choice or the chosen action has been deleted
    // meanwhile.
    return result.data();
}

// ---------------------------------------------------------------- clicks and hover

void RoundMenu::onItemClicked(QListWidgetItem *item)
{
    // Slots of the action may delete the menu, so this is checked after each signal before a
    // member is used.
    QPointer<RoundMenu> self(this);
    auto *action = qobject_cast<QAction *>(rowObject(item));
    if (!action || !m_actions.contains(action) || !action->isEnabled())
        return;
    if (m_view->itemWidget(item) && !action->property("selectable").toBool())
        return;

    // Remembered now, because a slot of the action may detach this menu from its parent.
    const bool wasSubMenu = m_isSubMenu;
    // Tells hideEvent not to close the parents yet; that follows once the action has been
    // triggered.
    m_isHideBySystem = false;
    m_view->clearSelection();
    hide();
    // The menu tells of rows added together itself: the base menu only hears of its widget's
    // own actions.
    const QPointer<QAction> alive = action;
    const bool ownAction = action->associatedObjects().contains(this);
    action->activate(QAction::Trigger);
    if (!self)
        return;
    // QMenu has already emitted triggered for an action of its own, and a second signal would
    // report the choice twice.
    if (!ownAction && alive)
        Q_EMIT triggered(alive);
    if (!self)
        return;
    if (wasSubMenu)
        closeChain();
    else
        close();
}

void RoundMenu::onItemEntered(QListWidgetItem *item)
{
    // Kept for every row: entering another one before the timer fires makes the two hover pointers
    // differ, and the waiting sub-menu does not open.
    m_lastHoverItem = item;
    if (!qobject_cast<RoundMenu *>(rowObject(item)))
        return;
    onSubMenuItemHovered(item);
}

void RoundMenu::onSubMenuItemHovered(QListWidgetItem *item)
{
    m_lastHoverItem = item;
    m_lastHoverSubMenuItem = item;
    // Restarts the full wait. With one sub-menu row entered at 0 ms and another at 300 ms, the
    // second one opens at 700 ms.
    m_timer->stop();
    m_timer->start();
}

void RoundMenu::onShowMenuTimeOut()
{
    if (!m_lastHoverSubMenuItem || m_lastHoverSubMenuItem != m_lastHoverItem)
        return;
    auto *widget = qobject_cast<SubMenuItemWidget *>(m_view->itemWidget(m_lastHoverSubMenuItem));
    RoundMenu *sub = widget ? widget->menu() : nullptr;
    // The parent may have been hidden during the wait, and its sub-menu must not appear alone.
    if (!sub || !sub->m_parentMenu || sub->m_parentMenu->isHidden())
        return;

    const QPoint g = widget->mapToGlobal(QPoint(0, 0));
    const QSize s = sub->sizeHint();
    int x = g.x() + widget->width() + 5;
    int y = g.y() - 5;
    // The sub-menu goes 5 pixels right of the row or, if it does not fit, to its left. On a screen
    // ending at 1919, a row at 1600 of width 200 and a sub-menu 250 wide give 1805, which would
    // reach 2055, so x becomes 1345.
    const QRect a = availableScreenGeometry(QPoint(x, y));
    if (x + s.width() > a.right())
        x = std::max(a.left(), g.x() - s.width() - 5);
    if (y + s.height() > a.bottom())
        y = a.bottom() - s.height();
    // Applied last, so a sub-menu taller than the screen starts at the top edge and runs over the
    // bottom.
    y = std::max(y, a.top());
    sub->exec(QPoint(x, y), true, MenuAnimationType::DropDown);
}

void RoundMenu::onSubMenuDestroyed(QObject *menu)
{
    // The menu is past its own destructor here, so its address is compared and nothing in it is
    // read.
    m_subMenus.removeAll(static_cast<RoundMenu *>(menu));
    for (int i = m_view->count() - 1; i >= 0; --i) {
        QListWidgetItem *item = m_view->item(i);
        auto *widget = qobject_cast<SubMenuItemWidget *>(m_view->itemWidget(item));
        if (widget && widget->menuId() == menu)
            removeItem(item);
    }
    adjustSize();
}

void RoundMenu::onActionChanged()
{
    auto *action = qobject_cast<QAction *>(sender());
    QListWidgetItem *item = action ? m_actionItems.value(action) : nullptr;
    if (!item)
        return;
    item->setIcon(createItemIcon(action));
    if (action->toolTip() != action->text())
        item->setToolTip(action->toolTip());
    // A widget row keeps the widget's size; only text rows are measured from their text.
    if (!m_view->itemWidget(item))
        adjustItemText(item, action);
    // A widget row that cannot be picked stays without flags even when its action is enabled.
    const bool selectable = !m_view->itemWidget(item) || action->property("selectable").toBool();
    item->setFlags(action->isEnabled() && selectable ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags);
    // The new text or shortcut may have changed the row's width, so list and window are fitted
    // again.
    m_view->adjustSizeAt(QPoint(0, 0), MenuAnimationType::None);
    adjustSize();
}

void RoundMenu::onRowActionDestroyed(QObject *action)
{
    // Identity only: the action is gone, so no cast may look at it (QAction has QObject as
    // its one base, so the address is the same).
    auto *gone = reinterpret_cast<QAction *>(action);
    // take gives null for an unknown action, which removeItem ignores. releaseAction is left out,
    // as it would read the destroyed action.
    removeItem(m_actionItems.take(gone));
    m_actions.removeAll(gone);
}

// ---------------------------------------------------------------- events

void RoundMenu::hideMenu(bool isHideBySystem)
{
    // hideEvent reads this flag: true takes the parents down with a sub-menu, false leaves them
    // open.
    m_isHideBySystem = isHideBySystem;
    m_view->clearSelection();
    if (m_isSubMenu)
        hide();
    else
        close();
}

void RoundMenu::closeChain()
{
    // The whole chain is noted before anything closes, because closing may delete a menu or change
    // its parent. The order runs from this menu up to the topmost one.
    QList<QPointer<RoundMenu>> chain;
    for (RoundMenu *menu = this; menu; menu = menu->m_parentMenu)
        chain.append(menu);
    for (const QPointer<RoundMenu> &menu : chain) {
        if (menu)
            menu->close();
    }
}

void RoundMenu::mousePressEvent(QMouseEvent *event)
{
    QWidget *w = childAt(event->position().toPoint());
    if (w && (w == m_view || m_view->isAncestorOf(w))) {
        QMenu::mousePressEvent(event);
        return;
    }
    // A press on the margin or outside the popup counts as a hide by the system, so from a
    // sub-menu it closes the parents too.
    hideMenu(true);
}

void RoundMenu::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_isSubMenu)
        return;
    if (m_parentMenu && m_menuItem) {
        MenuActionListWidget *parentView = m_parentMenu->view();
        const QPoint g = event->globalPosition().toPoint();
        const QMargins cm = parentView->contentsMargins();
        QRect r = parentView->visualItemRect(m_menuItem);
        r.moveTopLeft(parentView->mapToGlobal(r.topLeft()));
        r.translate(cm.left(), cm.top() + 2);
        // Closes the sub-menu when the pointer is over the parent menu but on neither this menu's
        // row there nor this menu itself. The parent stays open.
        if (m_parentMenu->geometry().contains(g) && !r.contains(g) && !geometry().contains(g)) {
            parentView->clearSelection();
            hideMenu(false);
        }
    }
    QMenu::mouseMoveEvent(event);
}

void RoundMenu::paintEvent(QPaintEvent *)
{
    // Cut to its list, the menu shows no shadow.
    if (!m_view || m_shadowBlurRadius <= 0 || m_surface->isOpaque())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF base = QRectF(m_view->geometry()).translated(m_shadowOffset);
    const int r = m_shadowBlurRadius;
    // The number of layers grows with the radius within 4 to 12; a radius of 30 gives 7.
    const int n = std::clamp(r / 4, 4, 12);
    // Draws from the outermost layer inwards, so the layers add up and darken towards the list.
    // For radius 30 the first spreads 15 pixels with alpha 2, the last about 2 pixels with alpha
    // 24.
    for (int i = n; i >= 1; --i) {
        const double t = double(i) / n;
        const double spread = t * r * 0.5;
        const int alpha = std::clamp(int(std::round((1 - t) * (1 - t) * 30 + 2)), 0, 30);
        painter.setBrush(QColor(0, 0, 0, alpha));
        painter.drawRoundedRect(base.adjusted(-spread, -spread, spread, spread), spread + 9, spread + 9);
    }
}

void RoundMenu::closeEvent(QCloseEvent *event)
{
    // Reached by close, not by a plain hide, so closedSignal does not tell of a menu that was
    // merely hidden.
    event->accept();
    Q_EMIT closedSignal();
    m_view->clearSelection();
}

void RoundMenu::actionEvent(QActionEvent *event)
{
    // The base menu has no part in rows added together.
    if (m_addingRows)
        return;
    QMenu::actionEvent(event);
    if (event->type() != QEvent::ActionRemoved)
        return;
    QAction *action = event->action();
    // clear and setView take the action out of m_actions beforehand and end here. What follows is
    // for an action removed from the widget by other means.
    if (!m_actions.contains(action))
        return;
    releaseAction(action);
    removeItem(m_actionItems.take(action));
    m_actions.removeAll(action);
}

// Rows added together are not the base menu's actions, so the keys with which it would move
// to an action and trigger it move the list's current row and pick it instead.
void RoundMenu::keyPressEvent(QKeyEvent *event)
{
    // Without such rows the keys stay with QMenu, which knows all the actions then.
    if (m_hasListRows) {
        switch (event->key()) {
        case Qt::Key_Down:
        case Qt::Key_Up:
            moveCurrentRow(event->key() == Qt::Key_Down ? 1 : -1);
            event->accept();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            event->accept();
            // onItemClicked turns down disabled and sub-menu rows by itself. It may leave the menu
            // deleted, so no member is touched after it.
            if (QListWidgetItem *item = m_view->currentItem())
                onItemClicked(item);
            return;
        default:
            break;
        }
    }
    QMenu::keyPressEvent(event);
}

void RoundMenu::moveCurrentRow(int step)
{
    const int count = m_view->count();
    // Does not wrap around. With rows A, separator, B and A current, a step of 1 passes the
    // separator and lands on B. With no current row, which counts as -1, Down starts at the first
    // row and Up does nothing.
    for (int row = m_view->currentRow() + step; row >= 0 && row < count; row += step) {
        QListWidgetItem *item = m_view->item(row);
        if (item->flags() & Qt::ItemIsEnabled) {
            m_view->setCurrentItem(item);
            m_view->scrollToItem(item);
            return;
        }
    }
}

void RoundMenu::showEvent(QShowEvent *event)
{
    QMenu::showEvent(event);
}

void RoundMenu::hideEvent(QHideEvent *event)
{
    // A sub-menu hidden from outside takes its parents with it. The flag then goes back to true,
    // so a later hide counts as one by the system unless hideMenu or onItemClicked says otherwise.
    if (m_isHideBySystem && m_isSubMenu)
        closeChain();
    m_isHideBySystem = true;
    QMenu::hideEvent(event);
}

} // namespace SableQt
