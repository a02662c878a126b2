/*
 * Lays out a row of command buttons, separators and custom widgets, and puts the commands that do
 * not fit into a menu behind a "more" button. Actions drive their buttons: a change in the action
 * updates the button, and a click triggers the action. Changes to the items run a layout pass that
 * fixes the bar's height, places the items and records the result. Later layout requests are
 * compared with that record, which keeps a pass from causing the next. In the flyout variant the
 * bar tells its view when the menu is open, so the view can change its outline.
 */
#include "kit/components/commandbar/commandbar.h"

#include "kit/common/stylesheet.h"
#include "kit/common/theme.h"
#include "kit/components/kitpaint.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionToolButton>
#include <QStylePainter>

namespace SableQt {

namespace {

// Property under which an item keeps the address of its action. Separators carry it too, although
// they have no action member, so onActionDestroyed can find either kind.
const char ActionProperty[] = "_sqw_action";

// Widgets without a valid size hint, such as a plain QWidget without a layout, are measured by
// their minimum hint instead.
QSize preferredSize(const QWidget *w)
{
    const QSize hint = w->sizeHint();
    return hint.isValid() ? hint : w->minimumSizeHint();
}

// Takes the larger of the current and the preferred width, so an item that has not been resized
// yet is still counted in full.
int itemWidth(const QWidget *w)
{
    return std::max(w->width(), preferredSize(w).width());
}

QFont commandFont()
{
    return getFont(12, 400);
}

} // namespace

// ---------------------------------------------------------------- CommandButton

CommandButton::CommandButton(QWidget *parent)
    : TransparentToggleToolButton(parent)
{
    // A command does not toggle by itself; updateFromAction makes the button checkable when its
    // action is.
    setCheckable(false);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setIconSize(QSize(16, 16));
    setFont(commandFont());
    applyStyleClass(this, QStringLiteral("CommandButton"));
    installEventFilter(new CommandToolTipFilter(this, 700, ToolTipPosition::Top));
}

// Size, painting and the tool tip filter all ask this one question, so they agree. A button with a
// text style but an empty text counts as icon only.
bool CommandButton::paintsIconOnly() const
{
    const Qt::ToolButtonStyle style = toolButtonStyle();
    return text().isEmpty() || style == Qt::ToolButtonIconOnly || style == Qt::ToolButtonFollowStyle;
}

QSize CommandButton::sizeHint() const
{
    if (paintsIconOnly())
        return QSize(m_tight ? 36 : 48, 34);
    const int tw = fontMetrics().horizontalAdvance(text());
    switch (toolButtonStyle()) {
    case Qt::ToolButtonTextOnly:
        return QSize(tw + 32, 34);
    case Qt::ToolButtonTextBesideIcon:
        // The icon takes 15 pixels more than text alone: a text 60 pixels wide gives 107 here and
        // 92 without the icon.
        return QSize(tw + 47, 34);
    case Qt::ToolButtonTextUnderIcon:
        return QSize(tw + 32, 50);
    default:
        return QSize(tw + 32, 34);
    }
}

void CommandButton::setAction(QAction *action)
{
    if (action == m_action)
        return;
    if (m_action) {
        // Both directions are cut; otherwise a click would still trigger the old action, and its
        // changes would still reach this button.
        disconnect(this, nullptr, m_action, nullptr);
        disconnect(m_action, nullptr, this, nullptr);
    }
    m_action = action;
    if (action) {
        // This does not loop: setChecked emits toggled, while only clicked is connected to the
        // action.
        connect(this, &QAbstractButton::clicked, action, &QAction::trigger);
        connect(action, &QAction::toggled, this, &QAbstractButton::setChecked);
        connect(action, &QAction::changed, this, &CommandButton::updateFromAction);
    }
    updateFromAction();
}

void CommandButton::updateFromAction()
{
    if (m_action) {
        setIcon(m_action->icon());
        setText(m_action->text());
        setToolTip(m_action->toolTip());
        setEnabled(m_action->isEnabled());
        // Must come before setChecked, which has no effect on a button that is not checkable.
        setCheckable(m_action->isCheckable());
        setChecked(m_action->isChecked());
    } else {
        setIcon(QIcon());
        setText(QString());
        setToolTip(QString());
        setEnabled(true);
        setCheckable(false);
        setChecked(false);
    }
    updateGeometry();
    update();
}

void CommandButton::setTight(bool tight)
{
    if (tight == m_tight)
        return;
    m_tight = tight;
    updateGeometry();
    update();
}

void CommandButton::changeEvent(QEvent *event)
{
    TransparentToggleToolButton::changeEvent(event);
    // A button sized for its text keeps fitting it when a style sheet or the bar changes its font.
    if (event->type() == QEvent::FontChange && minimumSize() == maximumSize() && sizeHint() != size())
        setFixedSize(sizeHint());
}

void CommandButton::paintButton(QPainter *painter)
{
    QStyleOptionToolButton option;
    initStyleOption(&option);
    // The style draws only the button's background and frame; icon and text are removed from the
    // option because they are placed by hand below.
    option.icon = QIcon();
    option.text.clear();
    style()->drawComplexControl(QStyle::CC_ToolButton, &option, painter, this);

    painter->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const bool dark = isDarkTheme();
    // A checked button takes the opposite pen: black in the dark theme, white in the light one.
    const bool whitePen = isChecked() ? !dark : dark;
    painter->setPen(whitePen ? Qt::white : Qt::black);
    // The opacity covers icon and text alike, and the disabled look outranks the pressed one.
    if (!isEnabled())
        painter->setOpacity(0.43);
    else if (isPressed())
        painter->setOpacity(0.63);

    const int iw = iconSize().width();
    const int ih = iconSize().height();
    const int w = width();
    const int h = height();
    const QIcon ic = icon();
    if (paintsIconOnly()) {
        ic.paint(painter, QRect((w - iw) / 2, (h - ih) / 2, iw, ih), Qt::AlignCenter, QIcon::Normal, QIcon::Off);
        return;
    }
    switch (toolButtonStyle()) {
    case Qt::ToolButtonTextOnly:
        painter->drawText(rect(), Qt::AlignCenter, text());
        break;
    case Qt::ToolButtonTextBesideIcon:
        ic.paint(painter, QRect(11, (h - ih) / 2, iw, ih), Qt::AlignCenter, QIcon::Normal, QIcon::Off);
        painter->drawText(QRect(26, 0, w - 26, h), Qt::AlignCenter, text());
        break;
    case Qt::ToolButtonTextUnderIcon:
        ic.paint(painter, QRect((w - iw) / 2, 9, iw, ih), Qt::AlignCenter, QIcon::Normal, QIcon::Off);
        // The text starts 4 pixels below the icon: a 16-pixel icon ends at 25 and the text begins
        // at 29.
        painter->drawText(QRect(0, ih + 13, w, h - ih - 13), Qt::AlignHCenter | Qt::AlignTop, text());
        break;
    default:
        break;
    }
}

void CommandButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintButton(&painter);
}

// ---------------------------------------------------------------- MoreActionsButton

MoreActionsButton::MoreActionsButton(QWidget *parent)
    : CommandButton(parent)
{
    applyStyleClass(this, QStringLiteral("MoreActionsButton"));
    setToolTip(tr("More"));
    setFixedSize(40, 34);
}

QSize MoreActionsButton::sizeHint() const
{
    return QSize(40, 34);
}

// Resets the hover and pressed look by hand before the menu opens, as the button may not get the
// release or leave event while a popup holds the mouse.
void MoreActionsButton::clearState()
{
    m_isPressed = false;
    m_isHover = false;
    setDown(false);
    setAttribute(Qt::WA_UnderMouse, false);
    update();
}

void MoreActionsButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintButton(&painter);
    painter.setPen(Qt::NoPen);
    QColor dot = isDarkTheme() ? QColor(Qt::white) : QColor(Qt::black);
    if (!isEnabled())
        dot.setAlphaF(0.43f);
    else if (isPressed())
        dot.setAlphaF(0.63f);
    // paintButton may have lowered the opacity, and the dot colour already carries that factor.
    // Without the reset a disabled dot would get 0.43 twice, about 0.18.
    painter.setOpacity(1);
    painter.setBrush(dot);
    const int cx = width() / 2;
    const int cy = height() / 2;
    for (int dx : {-7, 0, 7})
        painter.drawEllipse(QPointF(cx + dx, cy), 1.5, 1.5);
}

// ---------------------------------------------------------------- small parts

CommandSeparator::CommandSeparator(QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(9, 34);
    setProperty("sqw", QStringLiteral("CommandSeparator"));
}

void CommandSeparator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(themed(QColor(0, 0, 0, 15), QColor(255, 255, 255, 21)));
    painter.drawLine(5, 2, 5, height() - 2);
}

CommandMenu::CommandMenu(QWidget *parent)
    : RoundMenu(QString(), parent)
{
    setItemHeight(32);
    view()->setIconSize(QSize(16, 16));
    setProperty("sqw", QStringLiteral("CommandMenu"));
}

CommandViewMenu::CommandViewMenu(QWidget *parent)
    : CommandMenu(parent)
{
    view()->setObjectName(QStringLiteral("commandListWidget"));
    setProperty("sqw", QStringLiteral("CommandViewMenu"));
}

// A button that shows its text needs no tool tip, so only icon-only buttons pass.
bool CommandToolTipFilter::canShowToolTip(QObject *object) const
{
    auto *button = qobject_cast<CommandButton *>(object);
    return ToolTipFilter::canShowToolTip(object) && button && button->paintsIconOnly();
}

// ---------------------------------------------------------------- CommandBar

CommandBar::CommandBar(QWidget *parent)
    : QFrame(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    applyStyleClass(this, QStringLiteral("CommandBar"));
    setFont(commandFont());
    m_moreButton = new MoreActionsButton(this);
    m_moreButton->hide();
    connect(m_moreButton, &QAbstractButton::clicked, this, &CommandBar::showMoreActionsMenu);
}

CommandBar::~CommandBar()
{
    // The child widgets and owned actions die later, in the base class destructors. The flag and
    // the disconnects keep their signals from running the bar's slots and layout on a
    // half-destroyed bar.
    m_isDestroying = true;
    for (QWidget *w : std::as_const(m_commandWidgets))
        if (auto *button = qobject_cast<CommandButton *>(w))
            detach(button);
    for (QAction *action : std::as_const(m_commandActions))
        if (action)
            disconnect(action, nullptr, this, nullptr);
}

bool CommandBar::isMenuDropDown() const
{
    return m_menuAnimation == MenuAnimationType::DropDown || m_menuAnimation == MenuAnimationType::FadeInDropDown;
}

QAction *CommandBar::addAction(const QIcon &icon, const QString &text)
{
    // The bar is the parent, so clear() deletes this action.
    auto *action = new QAction(icon, text, this);
    addAction(action);
    return action;
}

QAction *CommandBar::addSableIconAction(SableIcon icon, const QString &text)
{
    return addAction(sableIconToIcon(icon, Theme::Auto), text);
}

QAction *CommandBar::addSeparator()
{
    auto *action = new QAction(this);
    action->setSeparator(true);
    addAction(action);
    return action;
}

void CommandBar::addAction(QAction *action)
{
    if (!action || m_commandActions.contains(action))
        return;
    // An action without a parent becomes the bar's and is deleted by clear(); one that has an
    // owner stays alive there.
    if (!action->parent())
        action->setParent(this);
    m_commandActions.append(action);
    QWidget *item = nullptr;
    if (action->isSeparator())
        item = new CommandSeparator(this);
    else
        item = createButton(action);
    // After the button's own connection, so that the button has taken the new text when the bar
    // measures it.
    connect(action, &QAction::changed, this, [this, action] { onActionChanged(action); });
    connect(action, &QObject::destroyed, this, &CommandBar::onActionDestroyed);
    // Stored as a QObject pointer, the type the destroyed signal hands to the lookup.
    item->setProperty(ActionProperty, QVariant::fromValue<QObject *>(action));
    m_commandWidgets.append(item);
    item->show();
    relayout();
}

void CommandBar::addWidget(QWidget *widget)
{
    if (!widget || m_customWidgets.contains(widget))
        return;
    widget->setParent(this);
    m_customWidgets.append(widget);
    m_commandWidgets.append(widget);
    // Needed because setParent hides the widget.
    widget->show();
    if (widget->size().isEmpty() && widget->sizeHint().isValid())
        widget->resize(widget->sizeHint());
    relayout();
}

// The height comes first, since layoutItems centres each item in the current height of the bar.
void CommandBar::relayout()
{
    updateFixedHeight();
    layoutItems();
    updateGeometry();
}

CommandButton *CommandBar::createButton(QAction *action)
{
    auto *button = new CommandButton(this);
    button->setAction(action);
    button->setToolButtonStyle(m_toolButtonStyle);
    button->setTight(m_buttonTight);
    button->setIconSize(m_iconSize);
    button->setFont(font());
    // Comes last, because style, tightness and font all enter the size hint.
    button->setFixedSize(button->sizeHint());
    return button;
}

void CommandBar::setToolButtonStyle(Qt::ToolButtonStyle style)
{
    if (style == m_toolButtonStyle)
        return;
    m_toolButtonStyle = style;
    for (QWidget *w : std::as_const(m_commandWidgets))
        if (auto *button = qobject_cast<CommandButton *>(w)) {
            button->setToolButtonStyle(style);
            // Buttons have a fixed size, so a new hint changes nothing until it is fixed again.
            button->setFixedSize(button->sizeHint());
        }
    relayout();
}

void CommandBar::setButtonTight(bool tight)
{
    if (tight == m_buttonTight)
        return;
    m_buttonTight = tight;
    for (QWidget *w : std::as_const(m_commandWidgets))
        if (auto *button = qobject_cast<CommandButton *>(w)) {
            button->setTight(tight);
            button->setFixedSize(button->sizeHint());
        }
    relayout();
}

void CommandBar::setIconSize(const QSize &size)
{
    if (size == m_iconSize || !size.isValid())
        return;
    m_iconSize = size;
    for (QWidget *w : std::as_const(m_commandWidgets))
        if (auto *button = qobject_cast<CommandButton *>(w)) {
            button->setIconSize(size);
            button->setFixedSize(button->sizeHint());
        }
    relayout();
}

void CommandBar::setSpacing(int spacing)
{
    spacing = std::max(0, spacing);
    if (spacing == m_spacing)
        return;
    // Spacing changes only the horizontal placement, so the height is not worked out again.
    m_spacing = spacing;
    layoutItems();
    updateGeometry();
}

void CommandBar::setMenuDropDown(bool down)
{
    m_menuAnimation = down ? MenuAnimationType::DropDown : MenuAnimationType::PullUp;
}

// The width at which nothing needs to be hidden, so the "more" button is not counted. Three
// buttons of 36 pixels with a spacing of 4 need 116.
int CommandBar::suitableWidth() const
{
    int width = 0;
    int n = 0;
    for (QWidget *w : m_commandWidgets) {
        if (!w)
            continue;
        width += itemWidth(w);
        ++n;
    }
    return width + (n > 1 ? m_spacing * (n - 1) : 0);
}

void CommandBar::resizeToSuitableWidth()
{
    setFixedWidth(suitableWidth());
}

// The bar may shrink until only the "more" button is left.
QSize CommandBar::minimumSizeHint() const
{
    return m_moreButton ? m_moreButton->size() : QSize();
}

void CommandBar::updateFixedHeight()
{
    // Hidden items count as well, so the height does not jump when items move into the menu. An
    // empty bar keeps its last height.
    int height = 0;
    for (QWidget *w : std::as_const(m_commandWidgets))
        height = std::max({height, w->height(), preferredSize(w).height()});
    if (height > 0)
        setFixedHeight(height);
}

void CommandBar::layoutItems()
{
    m_hiddenWidgets.clear();
    if (!m_moreButton)
        return;
    int visibleCount = int(m_commandWidgets.size());
    if (width() < suitableWidth()) {
        // Room for the "more" button is set aside first. In a bar of 120 pixels with three
        // 48-pixel buttons and a spacing of 4, the sum goes 40, 88, 140, so one button stays.
        int w = m_moreButton->width();
        visibleCount = 0;
        for (int i = 0; i < m_commandWidgets.size(); ++i) {
            // The first item that does not fit ends the row, even if a narrower one follows, so
            // the visible items are always the first ones in order.
            w += itemWidth(m_commandWidgets.at(i)) + (i > 0 ? m_spacing : 0);
            if (w > width())
                break;
            visibleCount = i + 1;
        }
    }
    // Only what really changes is shown or hidden: each change posts the bar a layout request,
    // and a pass that toggled items every time would run again forever.
    int x = contentsMargins().left();
    const int h = height();
    for (int i = 0; i < m_commandWidgets.size(); ++i) {
        QWidget *item = m_commandWidgets.at(i);
        if (item->size().isEmpty() && preferredSize(item).isValid())
            item->resize(preferredSize(item));
        if (i < visibleCount) {
            item->move(x, (h - item->height()) / 2);
            // isHidden tells the item's own state; isVisible would be false for every item while
            // the bar itself is not shown.
            if (item->isHidden())
                item->show();
            x += m_spacing + item->width();
        } else {
            if (!item->isHidden())
                item->hide();
            m_hiddenWidgets.append(item);
        }
    }
    const bool overflowing = visibleCount < m_commandWidgets.size();
    if (overflowing) {
        m_moreButton->move(x, (h - m_moreButton->height()) / 2);
        m_moreButton->raise();
    }
    if (m_moreButton->isHidden() == overflowing)
        m_moreButton->setVisible(overflowing);
    // Recorded after all moves and resizes, so that placementChanged compares against the finished
    // pass.
    m_placedBarSize = size();
    m_placedItemSizes = itemSizes();
    m_placedVisibleCount = visibleCount;
}

bool CommandBar::placementChanged() const
{
    if (size() != m_placedBarSize || itemSizes() != m_placedItemSizes)
        return true;
    // Someone else showed or hid an item: the bar decides which items show.
    for (int i = 0; i < m_commandWidgets.size(); ++i)
        if (m_commandWidgets.at(i)->isHidden() != (i >= m_placedVisibleCount))
            return true;
    // The "more" button must be shown exactly when some items are left out.
    return m_moreButton && m_moreButton->isHidden() == (m_placedVisibleCount < m_commandWidgets.size());
}

QList<QSize> CommandBar::itemSizes() const
{
    QList<QSize> sizes;
    sizes.reserve(m_commandWidgets.size());
    // Uses the same measures as suitableWidth and updateFixedHeight, so a size change that would
    // alter the layout shows up in the comparison.
    for (QWidget *w : m_commandWidgets)
        sizes.append(QSize(itemWidth(w), std::max(w->height(), preferredSize(w).height())));
    return sizes;
}

bool CommandBar::event(QEvent *event)
{
    // An item changed its size (a font change, a custom widget): place everything again. The
    // items a pass shows or hides post this request too; when everything still stands as the
    // last pass left it there is nothing to place.
    if (event->type() == QEvent::LayoutRequest && !m_isDestroying && placementChanged()) {
        updateFixedHeight();
        layoutItems();
    }
    return QFrame::event(event);
}

void CommandBar::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    layoutItems();
}

void CommandBar::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    layoutItems();
}

void CommandBar::changeEvent(QEvent *event)
{
    // The buttons fit themselves to the new font in their own changeEvent; the layout request this
    // posts makes the bar place them again.
    if (event->type() == QEvent::FontChange)
        for (QWidget *w : std::as_const(m_commandWidgets))
            if (auto *button = qobject_cast<CommandButton *>(w))
                button->setFont(font());
    QFrame::changeEvent(event);
}

void CommandBar::onActionChanged(QAction *action)
{
    for (QWidget *w : std::as_const(m_commandWidgets))
        if (auto *button = qobject_cast<CommandButton *>(w); button && button->action() == action)
            button->setFixedSize(button->sizeHint());
    relayout();
}

// Cuts the connections both ways and blanks the button, so neither side can reach the other while
// one of them is waiting for deletion.
void CommandBar::detach(CommandButton *button)
{
    if (QAction *action = button->action()) {
        disconnect(button, nullptr, action, nullptr);
        disconnect(action, nullptr, button, nullptr);
        button->setAction(nullptr);
    }
}

void CommandBar::onActionDestroyed(QObject *action)
{
    for (int i = 0; i < m_commandWidgets.size(); ++i) {
        QWidget *item = m_commandWidgets.at(i);
        if (item->property(ActionProperty).value<QObject *>() != action)
            continue;
        m_commandWidgets.removeAt(i);
        // The item leaves both lists before it is deleted, so neither the next pass nor the menu
        // can touch it.
        m_hiddenWidgets.removeAll(item);
        if (auto *button = qobject_cast<CommandButton *>(item))
            detach(button);
        item->hide();
        // Deferred, because the action may be destroyed by a click on this very button, whose
        // event handler is then still running.
        item->deleteLater();
        break;
    }
    // The action is only a QObject by now: compare addresses without converting either pointer.
    m_commandActions.removeIf([action](const QAction *a) {
        return reinterpret_cast<const void *>(a) == reinterpret_cast<const void *>(action);
    });
    if (!m_isDestroying)
        relayout();
}

void CommandBar::clear()
{
    // The loop works on a copy; the member is emptied first, so the bar no longer refers to
    // actions that are about to be deleted.
    const QList<QAction *> actions = m_commandActions;
    m_commandActions.clear();
    m_hiddenWidgets.clear();
    m_customWidgets.clear();
    for (QWidget *w : std::as_const(m_commandWidgets))
        if (auto *button = qobject_cast<CommandButton *>(w))
            detach(button);
    for (QAction *action : actions) {
        // Without this, each deletion below would run onActionDestroyed and a full layout pass.
        disconnect(action, nullptr, this, nullptr);
        if (action->parent() == this)
            delete action;
    }
    // This includes the custom widgets: addWidget made them children of the bar, and they are
    // deleted like the buttons.
    for (QWidget *w : std::as_const(m_commandWidgets)) {
        w->hide();
        w->deleteLater();
    }
    m_commandWidgets.clear();
    m_moreButton->hide();
    updateFixedHeight();
    layoutItems();
}

// Only buttons yield an action here, so overflowing separators and custom widgets do not appear in
// the menu.
QList<QAction *> CommandBar::hiddenActions() const
{
    QList<QAction *> actions;
    for (QWidget *w : m_hiddenWidgets)
        if (auto *button = qobject_cast<CommandButton *>(w); button && button->action())
            actions.append(button->action());
    return actions;
}

RoundMenu *CommandBar::createMoreActionsMenu()
{
    auto *menu = new CommandMenu(m_moreButton);
    for (QAction *action : hiddenActions())
        menu->addMenuAction(action);
    return menu;
}

void CommandBar::showMoreActionsMenu()
{
    if (m_hiddenWidgets.isEmpty() || !m_moreButton)
        return;
    m_moreButton->clearState();
    RoundMenu *menu = createMoreActionsMenu();
    // Every click builds a new menu, so each one deletes itself when closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const int r = menu->hBoxLayout() ? menu->hBoxLayout()->contentsMargins().right() : 0;
    const int y = isMenuDropDown() ? m_moreButton->height() : -5;
    // Puts the menu's right edge 18 pixels plus its own right margin beyond the button's. With a
    // margin of 12 and a menu 200 wide, x is 12 + 40 - 200 + 18 = -130.
    const QPoint pos = m_moreButton->mapToGlobal(QPoint(r + m_moreButton->width() - menu->width() + 18, y));
    menu->exec(pos, true, m_menuAnimation);
}

// ---------------------------------------------------------------- CommandViewBar

CommandViewBar::CommandViewBar(QWidget *parent)
    : CommandBar(parent)
{
    m_menuAnimation = MenuAnimationType::FadeInDropDown;
    setProperty("sqw", QStringLiteral("CommandViewBar"));
}

void CommandViewBar::setMenuDropDown(bool down)
{
    // Same directions as in the base class but with the fading variants; isMenuDropDown knows both
    // drop-down kinds.
    m_menuAnimation = down ? MenuAnimationType::FadeInDropDown : MenuAnimationType::FadeInPullUp;
}

RoundMenu *CommandViewBar::createMoreActionsMenu()
{
    auto *menu = new CommandViewMenu(moreButton());
    for (QAction *action : hiddenActions())
        menu->addMenuAction(action);
    // A guarded pointer, because the lambda below runs when the menu closes and the view may be
    // gone by then.
    QPointer<CommandBarView> barView = qobject_cast<CommandBarView *>(parentWidget());
    QListWidget *list = menu->view();
    // Both properties must be set before repolish, since style sheet rules on properties are
    // evaluated when a widget is polished.
    list->setProperty("dropDown", isMenuDropDown());
    list->setProperty("long", barView && barView->width() + 5 < list->width());
    repolish(list);
    list->update();
    // A list narrower than the view is widened to match it, and the menu is then sized to the new
    // width.
    if (barView && list->width() < barView->width()) {
        list->setFixedWidth(barView->width());
        menu->view()->adjustSizeAt(QPoint(0, 0), MenuAnimationType::None);
    }
    connect(menu, &RoundMenu::closedSignal, this, [barView] {
        if (barView && barView->isMenuVisible())
            barView->setMenuVisible(false);
    });
    return menu;
}

void CommandViewBar::showMoreActionsMenu()
{
    if (hiddenWidgets().isEmpty() || !moreButton())
        return;
    moreButton()->clearState();
    // Set before the menu opens; the closedSignal handler from createMoreActionsMenu clears it
    // again. A bar outside such a view skips this.
    if (auto *barView = qobject_cast<CommandBarView *>(parentWidget()))
        barView->setMenuVisible(true);
    RoundMenu *menu = createMoreActionsMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const int r = menu->hBoxLayout() ? menu->hBoxLayout()->contentsMargins().right() : 0;
    int y = moreButton()->height();
    if (!isMenuDropDown()) {
        menu->setShadowEffect(0, 0, 0);
        if (menu->hBoxLayout())
            menu->hBoxLayout()->setContentsMargins(12, 20, 12, 8);
        // The new margins alter the menu's size, and its width enters the position below.
        menu->adjustSize();
        y = -13;
    }
    const QPoint pos = moreButton()->mapToGlobal(QPoint(r + moreButton()->width() - menu->width() + 18, y));
    menu->exec(pos, true, m_menuAnimation);
}

// ---------------------------------------------------------------- CommandBarView

CommandBarView::CommandBarView(QWidget *parent)
    : FlyoutViewBase(parent),
      m_bar(new CommandViewBar(this)),
      m_hBoxLayout(new QHBoxLayout(this))
{
    m_hBoxLayout->setContentsMargins(6, 6, 6, 6);
    m_hBoxLayout->setSpacing(0);
    m_bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_bar->setButtonTight(true);
    m_bar->setIconSize(QSize(14, 14));
    m_hBoxLayout->addWidget(m_bar);
    // Ties the view's minimum and maximum size to those of the bar inside it.
    m_hBoxLayout->setSizeConstraint(QLayout::SetMinAndMaxSize);
    applyStyleClass(this, QStringLiteral("CommandBarView"));
}

void CommandBarView::setMenuVisible(bool visible)
{
    if (visible == m_menuVisible)
        return;
    m_menuVisible = visible;
    update();
}

// Position and alignment are ignored; the widget goes to the end of the bar.
void CommandBarView::addWidget(QWidget *widget, int, Qt::Alignment)
{
    m_bar->addWidget(widget);
}

void CommandBarView::changeEvent(QEvent *event)
{
    // Only a font set on the view itself is passed on; a change merely inherited from a parent
    // leaves the bar's own font alone.
    if (event->type() == QEvent::FontChange && testAttribute(Qt::WA_SetFont))
        m_bar->setFont(font());
    FlyoutViewBase::changeEvent(event);
}

void CommandBarView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // With this rule the strip added below and the rounded rectangle stay filled where they
    // overlap; the odd-even rule would cut a hole there.
    path.setFillRule(Qt::WindingFill);
    path.addRoundedRect(QRectF(rect().adjusted(1, 1, -1, -1)), 8, 8);
    if (m_menuVisible && m_bar) {
        // The strip squares off the two corners on the menu's side: the bottom ones when it drops
        // down, the top ones otherwise. In a view 52 pixels high it covers 42 to 51, down to the
        // lower edge of the rounded rectangle.
        const int y = m_bar->isMenuDropDown() ? height() - 10 : 1;
        path.addRect(1, y, width() - 2, 9);
    }
    const bool dark = isDarkTheme();
    painter.setBrush(dark ? QColor(40, 40, 40) : QColor(248, 248, 248));
    painter.setPen(dark ? QColor(56, 56, 56) : QColor(233, 233, 233));
    // Simplifying merges both shapes into one outline; otherwise the pen would also draw the
    // strip's inner edge.
    painter.drawPath(path.simplified());
}

} // namespace SableQt
