/*
 * Runs a side navigation that is either a 48 pixel icon strip, a panel expanded in place, or a
 * pop-out lying over the content. NavigationPanel keeps the items by route key, marks one as
 * current and slides an indicator from the old one to the new. expand sets the mode first and then
 * grows the panel; collapse shrinks it first and changes the mode in finishCollapse. For a pop-out
 * the panel moves from its home widget into the window and back again. NavigationInterface is the
 * home widget: it follows the panel's width except in Menu mode, and gives the panel its height.
 */
#include "kit/components/navigation/navigationpanel.h"

#include "kit/common/sableicon.h"
#include "kit/common/stylesheet.h"
#include "kit/common/themecolor.h"
#include "kit/components/acrylic/acrylicbrush.h"
#include "kit/components/kitpaint.h"
#include "kit/components/navigation/indicatorslide.h"
#include "kit/components/scroll/scrollarea.h"
#include "kit/components/tooltip/tooltip.h"

#include <cmath>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QSet>
#include <QVBoxLayout>

namespace SableQt {

namespace {

// The first visible widget from this one up through its navigation-item parents.
NavigationWidget *firstVisible(NavigationWidget *widget)
{
    // A selected item in a folded branch is not visible, so its nearest visible ancestor stands in
    // for it. A null widget skips the loop and gives null.
    for (QWidget *w = widget; w; w = w->parentWidget()) {
        auto *item = qobject_cast<NavigationWidget *>(w);
        // Reaching a parent of another kind, such as the scroll widget, ends the search.
        if (!item)
            return nullptr;
        if (item->isVisible())
            return item;
    }
    return nullptr;
}

} // namespace

NavigationIndicator::NavigationIndicator(QWidget *parent) : QWidget(parent), m_ani(new QVariantAnimation(this))
{
    resize(3, 16);
    // The bar passes over items while it slides, so clicks have to go through it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    hide();
    m_ani->setStartValue(0.0);
    m_ani->setEndValue(1.0);
    m_ani->setDuration(IndicatorSlideDuration);
    // Progress runs evenly from 0 to 1, because step turns it into elapsed time for
    // indicatorSlideRect.
    m_ani->setEasingCurve(QEasingCurve::Linear);
    connect(m_ani, &QVariantAnimation::valueChanged, this, &NavigationIndicator::step);
}

void NavigationIndicator::setSlide(const QRectF &start, const QRectF &end)
{
    m_startRect = start;
    m_endRect = end;
}

void NavigationIndicator::setColors(const QColor &light, const QColor &dark)
{
    m_lightColor = light;
    m_darkColor = dark;
    update();
}

void NavigationIndicator::step(const QVariant &value)
{
    // Progress becomes whole milliseconds: 0.5 is half of IndicatorSlideDuration.
    const double t = std::round(value.toDouble() * IndicatorSlideDuration);
    setGeometry(indicatorSlideRect(m_startRect, m_endRect, t, Qt::Vertical).toRect());
}

void NavigationIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colorOrThemeColor(isDarkTheme() ? m_darkColor : m_lightColor));
    // The corner radius of 1.5 is half the bar's width of 3, which makes the ends round.
    painter.drawRoundedRect(rect(), 1.5, 1.5);
}

// The layouts start without a parent and are taken over by m_vBoxLayout further down.
// m_parentWidget remembers the home that restorePanelParent returns to.
NavigationPanel::NavigationPanel(QWidget *parent)
    : QFrame(parent),
      m_expandAni(nullptr),
      m_vBoxLayout(nullptr),
      m_topLayout(new QVBoxLayout),
      m_bottomLayout(new QVBoxLayout),
      m_scrollLayout(nullptr),
      m_scrollWidget(nullptr),
      m_scrollArea(nullptr),
      m_menuButton(new NavigationToolButton(sableIconToIcon(SableIcon::Menu), this)),
      m_returnButton(new NavigationToolButton(sableIconToIcon(SableIcon::Return), this)),
      m_indicator(nullptr),
      m_parentWidget(parent)
{
    qRegisterMetaType<SableQt::NavigationDisplayMode>("SableQt::NavigationDisplayMode");
    setAttribute(Qt::WA_StyledBackground);
    applyStyleClass(this, QStringLiteral("NavigationPanel"));
    // Dynamic properties for the style to read; each later change is followed by repolish so that
    // it takes effect.
    setProperty("menu", false);
    setProperty("transparent", false);
    // 48 is the collapsed width: items of 40 with the layouts' margins of 4 on both sides.
    resize(48, height());
    m_acrylicBrush = std::make_unique<AcrylicBrush>(this, 30, QColor(242, 242, 242, 150), QColor(255, 255, 255, 10),
                                                    0.03);

    m_vBoxLayout = new QVBoxLayout(this);
    m_vBoxLayout->setContentsMargins(0, 5, 0, 5);
    m_vBoxLayout->setSpacing(4);
    for (QVBoxLayout *layout : {m_topLayout, m_bottomLayout}) {
        layout->setContentsMargins(4, 0, 4, 0);
        layout->setSpacing(4);
    }
    m_topLayout->addWidget(m_returnButton, 0, Qt::AlignTop);
    m_topLayout->addWidget(m_menuButton, 0, Qt::AlignTop);
    m_scrollArea = new ScrollArea(this);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->enableTransparentBackground(true);
    m_scrollWidget = new QWidget;
    m_scrollWidget->setObjectName(QStringLiteral("NavigationScrollWidget"));
    applyStyleClass(m_scrollWidget, QStringLiteral("NavigationScrollWidget"));
    m_scrollLayout = new QVBoxLayout(m_scrollWidget);
    m_scrollLayout->setContentsMargins(4, 0, 4, 0);
    m_scrollLayout->setSpacing(4);
    m_scrollLayout->setAlignment(Qt::AlignTop);
    m_scrollArea->setWidget(m_scrollWidget);
    m_scrollArea->setWidgetResizable(true);
    m_vBoxLayout->addLayout(m_topLayout, 0);
    // Only the scroll area stretches, so the top and bottom groups keep their place while the
    // middle scrolls.
    m_vBoxLayout->addWidget(m_scrollArea, 1);
    m_vBoxLayout->addLayout(m_bottomLayout, 0);

    m_indicator = new NavigationIndicator(this);
    connect(m_indicator->animation(), &QAbstractAnimation::finished, this, &NavigationPanel::onIndicatorFinished);
    connect(m_menuButton, &NavigationWidget::clicked, this, &NavigationPanel::toggle);
    connect(m_returnButton, &NavigationWidget::clicked, this, &NavigationPanel::returnRequested);
    m_returnButton->hide();
    // setReturnButtonVisible changes only the visibility, so a shown button stays disabled until
    // it is enabled separately.
    m_returnButton->setDisabled(true);
    for (QWidget *button : {static_cast<QWidget *>(m_menuButton), static_cast<QWidget *>(m_returnButton)})
        button->installEventFilter(new ToolTipFilter(button, 1000, ToolTipPosition::Right));

    retranslateToolTips();
    m_expandAni = new QPropertyAnimation(this, "geometry", this);
    m_expandAni->setDuration(150);
    m_expandAni->setEasingCurve(QEasingCurve::OutQuad);
    connect(m_expandAni, &QAbstractAnimation::finished, this, &NavigationPanel::onPanelAnimationFinished);
    watchWindow();
}

NavigationPanel::~NavigationPanel()
{
    // The window can outlive the panel, so the filter comes off before the panel's members are
    // gone.
    if (m_window)
        m_window->removeEventFilter(this);
}

NavigationTreeWidget *NavigationPanel::addItem(int index, const QString &routeKey, const QIcon &icon,
                                               const QString &text, int position, const QString &parentRouteKey,
                                               bool selectable)
{
    // Checked before the item is created, so a refused key leaves no widget behind; insertWidget
    // then cannot refuse it.
    if (routeKey.isEmpty() || m_items.contains(routeKey))
        return nullptr;
    auto *item = new NavigationTreeWidget(icon, text, selectable, this);
    insertWidget(index, routeKey, item, position, parentRouteKey);
    return item;
}

// Returns null for an empty or already used key or a null widget, and the panel then changes
// nothing. Width and state are set before the widget is placed, so it appears in the panel's
// present mode.
NavigationWidget *NavigationPanel::insertWidget(int index, const QString &routeKey, NavigationWidget *widget,
                                                int position, const QString &parentRouteKey)
{
    if (routeKey.isEmpty() || !widget || m_items.contains(routeKey))
        return nullptr;
    widget->setRouteKey(routeKey);
    widget->setExpandWidth(m_expandWidth - 10);
    widget->setCompacted(m_displayMode == NavigationDisplayMode::Compact);
    m_items.insert(routeKey, {routeKey, parentRouteKey, widget});

    auto *tree = qobject_cast<NavigationTreeWidget *>(widget);
    auto *parentTree = m_items.contains(parentRouteKey)
        ? qobject_cast<NavigationTreeWidget *>(m_items.value(parentRouteKey).widget)
        : nullptr;
    // Nesting needs a tree widget on both sides. With an unknown parent key or another kind of
    // widget the item goes into the layout chosen by position, which a nested item ignores.
    if (tree && parentTree)
        parentTree->insertChild(index, tree);
    else
        insertWidgetToLayout(index, widget, position);

    // The lambda holds a guarded pointer, so it does not follow a widget that has been deleted.
    QPointer<NavigationWidget> guarded(widget);
    connect(widget, &NavigationWidget::clicked, this, [this, guarded] {
        if (guarded)
            onItemClicked(guarded);
    });
    return widget;
}

// A position other than Top or Bottom means the scrolling middle. In the top layout the index also
// counts the return and menu buttons, so 2 is the first place after them.
void NavigationPanel::insertWidgetToLayout(int index, QWidget *widget, int position)
{
    QVBoxLayout *layout = position == Top ? m_topLayout : position == Bottom ? m_bottomLayout : m_scrollLayout;
    if (index < 0)
        index = layout->count();
    // An index past the end appends: with 3 entries, 10 becomes 3.
    index = qBound(0, index, layout->count());
    layout->insertWidget(index, widget, 0, Qt::AlignTop);
    widget->show();
}

NavigationWidget *NavigationPanel::widget(const QString &routeKey) const
{
    // An unknown or empty key gives null, which setCurrentItem relies on when nothing is selected
    // yet.
    return m_items.value(routeKey).widget;
}

// Height needed by the fixed groups; the scrolling items are left out because they can scroll.
// With three top entries and one bottom entry, 12 + 4 + 36 is added to the two minimum heights.
int NavigationPanel::layoutMinHeight() const
{
    return m_topLayout->minimumSize().height() + m_bottomLayout->minimumSize().height()
        + m_topLayout->count() * m_topLayout->spacing() + m_bottomLayout->count() * m_bottomLayout->spacing() + 36;
}

void NavigationPanel::removeWidget(const QString &routeKey)
{
    if (!m_items.contains(routeKey))
        return;
    // Must come before the item is taken out, as ending the slide looks up the current item and
    // updates its selection.
    finishIndicatorAnimation();
    const NavigationItem item = m_items.take(routeKey);
    if (m_currentRouteKey == routeKey)
        m_currentRouteKey.clear();
    // Descendants go with the item.
    const QList<QString> keys = m_items.keys();
    // Walks a copy of the keys, since entries are removed on the way. It also runs before
    // removeChild, while the widget tree still shows who the descendants are.
    for (const QString &key : keys) {
        NavigationWidget *w = m_items.value(key).widget;
        if (w && item.widget && item.widget->isAncestorOf(w)) {
            m_items.remove(key);
            if (m_currentRouteKey == key)
                m_currentRouteKey.clear();
        }
    }
    auto *tree = qobject_cast<NavigationTreeWidget *>(item.widget);
    auto *parentTree = m_items.contains(item.parentRouteKey)
        ? qobject_cast<NavigationTreeWidget *>(m_items.value(item.parentRouteKey).widget)
        : nullptr;
    if (tree && parentTree) {
        parentTree->removeChild(tree);
    } else if (item.widget) {
        // The item does not record which layout holds it. Removing it from a layout that does not
        // contain it has no effect.
        m_scrollLayout->removeWidget(item.widget);
        m_topLayout->removeWidget(item.widget);
        m_bottomLayout->removeWidget(item.widget);
    }
    if (item.widget)
        item.widget->deleteLater();
}

QRectF NavigationPanel::indicatorRectInPanel(NavigationWidget *widget) const
{
    if (!widget || !widget->isVisible())
        return QRectF();
    // indicatorRect is in the widget's own coordinates; the shift brings it into the panel's,
    // where the indicator lives. A hidden widget gives an invalid rectangle, and setCurrentItem
    // then skips the slide.
    return widget->indicatorRect().translated(widget->mapTo(this, QPoint(0, 0)));
}

// Unknown, empty and already current keys are ignored. With an earlier selection and both ends
// visible the indicator slides and the new item is selected when it arrives; otherwise the
// selection changes at once.
void NavigationPanel::setCurrentItem(const QString &routeKey)
{
    if (routeKey.isEmpty() || !m_items.contains(routeKey) || routeKey == m_currentRouteKey)
        return;
    // Has to run while m_currentRouteKey still names the old target, because ending a slide
    // selects the item under that key.
    finishIndicatorAnimation();
    NavigationWidget *previous = widget(m_currentRouteKey);
    m_currentRouteKey = routeKey;
    NavigationWidget *next = widget(routeKey);
    NavigationWidget *previousShown = firstVisible(previous);
    NavigationWidget *nextShown = firstVisible(next);

    if (m_indicatorAnimationEnabled && previous && previousShown && nextShown) {
        const QRectF start = indicatorRectInPanel(previousShown);
        const QRectF end = indicatorRectInPanel(nextShown);
        if (start.isValid() && end.isValid()) {
            previous->setSelected(false);
            previousShown->setSelected(false);
            nextShown->setAboutSelected(true);
            // Invalid colours are passed on purpose, which leaves the choice to colorOrThemeColor
            // at paint time.
            m_indicator->setColors(QColor(), QColor());
            m_indicator->raise();
            m_indicator->setSlide(start, end);
            // Put at the start before it is shown, so the bar does not appear for a moment where
            // the last slide ended.
            m_indicator->setGeometry(start.toRect());
            m_indicator->show();
            m_indicator->raise();
            QVariantAnimation *ani = m_indicator->animation();
            ani->stop();
            ani->setDuration(IndicatorSlideDuration);
            ani->setStartValue(0.0);
            ani->setEndValue(1.0);
            ani->start();
            return;
        }
    }
    // Without a slide every item is set, which also clears marks left on other items.
    for (const NavigationItem &item : qAsConst(m_items)) {
        item.widget->setAboutSelected(false);
        item.widget->setSelected(item.routeKey == routeKey);
    }
    // If the selected item is hidden in a folded branch, its visible ancestor is repainted so that
    // it can reflect the selection.
    if (NavigationWidget *shown = firstVisible(next))
        shown->update();
}

// Completes the selection that setCurrentItem began. The current item may have been removed
// meanwhile; then only the bar is hidden.
void NavigationPanel::onIndicatorFinished()
{
    if (NavigationWidget *current = widget(m_currentRouteKey)) {
        current->setSelected(true);
        if (NavigationWidget *shown = firstVisible(current))
            shown->setAboutSelected(false);
    }
    m_indicator->hide();
}

// Jumps a running slide to its end. stop() part way does not emit finished, so the handler is
// called by hand.
void NavigationPanel::finishIndicatorAnimation()
{
    if (m_indicatorAnimationEnabled && m_indicator->animation()->state() == QAbstractAnimation::Running) {
        m_indicator->animation()->stop();
        m_indicator->hide();
        onIndicatorFinished();
    }
}

void NavigationPanel::setIndicatorAnimationEnabled(bool enabled)
{
    // A running slide is completed first; otherwise its target would stay half selected.
    if (!enabled && m_indicator->animation()->state() == QAbstractAnimation::Running) {
        m_indicator->animation()->stop();
        m_indicator->hide();
        onIndicatorFinished();
    }
    m_indicatorAnimationEnabled = enabled;
}

void NavigationPanel::onItemClicked(NavigationWidget *widget)
{
    const QString key = widget->routeKey();
    if (key.isEmpty())
        return;
    // Read before the signal, since a slot may remove the item.
    const bool selectable = widget->isSelectable();
    if (selectable)
        setCurrentItem(key);
    // Sent for items that cannot be selected as well. Only a selectable one closes the pop-out, so
    // a click on another leaves it open.
    Q_EMIT itemClicked(key);
    if (m_displayMode == NavigationDisplayMode::Menu && selectable)
        collapse(true);
}

// Chooses between expanding in place and popping out, then grows the panel. The mode is set before
// any resize, because NavigationInterface checks it to decide whether to follow the width.
void NavigationPanel::expand(bool useAni)
{
    finishIndicatorAnimation();
    // A wider panel needs a wider window. With a minimum of 1000 and an expand width of 400 the
    // limit is 1000 + 400 - 322 = 1078. A panel that cannot collapse expands in place at any
    // width.
    const bool inPlace = (m_window && m_window->width() >= m_minimumExpandWidth + m_expandWidth - 322)
        || !m_collapsible;
    const NavigationDisplayMode mode = inPlace ? NavigationDisplayMode::Expand : NavigationDisplayMode::Menu;
    if (mode != m_displayMode) {
        m_displayMode = mode;
        updateTransparentProperty();
    }
    setMenu(!inPlace);
    setWidgetCompacted(false);
    // Tells onPanelAnimationFinished which way the shared animation was going.
    m_expanding = true;

    if (mode == NavigationDisplayMode::Menu) {
        // The pop-out lies over the content, so it moves from the interface into the window.
        QWidget *home = m_parentWidget;
        if (home && !home->isWindow() && parentWidget() == home) {
            QWidget *top = home->window();
            // The position is taken before setParent, which resets it and hides the widget; hence
            // the move here and the show below.
            const QPoint origin = home->mapTo(top, QPoint(0, 0));
            setParent(top);
            move(origin);
        }
        show();
        raise();
    }

    if (useAni) {
        Q_EMIT displayModeChanged(m_displayMode);
        m_expandAni->stop();
        m_expandAni->setStartValue(QRect(pos(), QSize(48, height())));
        m_expandAni->setEndValue(QRect(x(), y(), m_expandWidth, height()));
        // Grabbed for the final width before the panel grows, while the content is still uncovered
        // there.
        if (mode == NavigationDisplayMode::Menu && m_acrylicEnabled && m_acrylicBrush && AcrylicBrush::isAvailable())
            m_acrylicBrush->grabImage(QRect(mapToGlobal(QPoint(0, 0)), QSize(m_expandWidth, height())));
        m_expandAni->start();
    } else {
        resize(m_expandWidth, height());
        Q_EMIT displayModeChanged(m_displayMode);
    }
    m_menuButton->setToolTip(tr("Close Navigation"));
}

void NavigationPanel::collapse(bool useAni)
{
    // While the width is animating, in either direction, a collapse is ignored.
    if (m_expandAni->state() == QAbstractAnimation::Running)
        return;
    finishIndicatorAnimation();
    m_expanding = false;
    // With animation the mode stays as it was until the shrinking ends, so the items keep their
    // expanded look on the way.
    if (useAni) {
        m_expandAni->setStartValue(geometry());
        m_expandAni->setEndValue(QRect(x(), y(), 48, height()));
        m_expandAni->start();
    } else {
        finishCollapse();
    }
    m_menuButton->setToolTip(tr("Open Navigation"));
}

// Common end of both kinds of collapse. The mode changes before the resize so that
// NavigationInterface follows the width down to 48, and the panel goes home only once it is
// narrow.
void NavigationPanel::finishCollapse()
{
    if (m_displayMode != NavigationDisplayMode::Compact) {
        m_displayMode = NavigationDisplayMode::Compact;
        updateTransparentProperty();
    }
    setMenu(false);
    setWidgetCompacted(true);
    resize(48, height());
    restorePanelParent();
    Q_EMIT displayModeChanged(m_displayMode);
}

void NavigationPanel::onPanelAnimationFinished()
{
    if (m_expanding) {
        // Applies the present expand width, which may have changed while the animation ran.
        resize(m_expandWidth, height());
        return;
    }
    finishCollapse();
}

void NavigationPanel::toggle()
{
    // During a collapse the mode is not Compact yet, so a second toggle ends up in collapse and is
    // ignored there.
    if (m_displayMode != NavigationDisplayMode::Compact)
        collapse(true);
    else
        expand(true);
}

void NavigationPanel::restorePanelParent()
{
    QWidget *home = m_parentWidget;
    // Nothing to do if the panel never left. expand does not move it out of a home that is itself
    // a window.
    if (!home || home->isWindow() || parentWidget() == home)
        return;
    // The height is carried over by hand, and show is needed because setParent hides the widget.
    const int h = height();
    setParent(home);
    move(0, 0);
    resize(width(), h);
    show();
}

// Registered items come first, then navigation widgets that are only in a layout, such as the menu
// button. The visited set makes sure each is told once, as a repeated call can restart its
// animation.
void NavigationPanel::setWidgetCompacted(bool compacted)
{
    QSet<NavigationWidget *> visited;
    for (const NavigationItem &item : qAsConst(m_items)) {
        if (item.widget && !visited.contains(item.widget)) {
            item.widget->setCompacted(compacted);
            visited.insert(item.widget);
        }
    }
    for (QVBoxLayout *layout : {m_topLayout, m_scrollLayout, m_bottomLayout}) {
        for (int i = 0; i < layout->count(); ++i) {
            auto *w = qobject_cast<NavigationWidget *>(layout->itemAt(i)->widget());
            if (w && !visited.contains(w)) {
                w->setCompacted(compacted);
                visited.insert(w);
            }
        }
    }
}

void NavigationPanel::setMenu(bool menu)
{
    if (menu == m_menu)
        return;
    m_menu = menu;
    setProperty("menu", menu);
    // The style sheet has to be evaluated again to notice the changed property.
    repolish(this);
    update();
    Q_EMIT menuChanged(menu);
}

void NavigationPanel::setAcrylicEnabled(bool enabled)
{
    if (enabled == m_acrylicEnabled)
        return;
    m_acrylicEnabled = enabled;
    updateTransparentProperty();
    update();
}

bool NavigationPanel::acrylicShown() const
{
    return m_acrylicEnabled && m_acrylicBrush && AcrylicBrush::isAvailable()
        && m_displayMode == NavigationDisplayMode::Menu;
}

// Depends on the display mode, so it is called after each mode change. The comparison avoids a
// needless repolish.
void NavigationPanel::updateTransparentProperty()
{
    const bool transparent = acrylicShown();
    if (property("transparent").toBool() != transparent) {
        setProperty("transparent", transparent);
        repolish(this);
    }
}

void NavigationPanel::setExpandWidth(int width)
{
    // Widths up to 42 are ignored. Items get 10 less than the panel: 300 gives them 290. The panel
    // itself takes the new width when it next expands.
    if (width <= 42)
        return;
    m_expandWidth = width;
    // Searches all depths, so nested items and the two buttons are included.
    const QList<NavigationWidget *> widgets = findChildren<NavigationWidget *>();
    for (NavigationWidget *w : widgets)
        w->setExpandWidth(width - 10);
}

void NavigationPanel::setMinimumExpandWidth(int width)
{
    // Takes effect at the next expand or window resize.
    m_minimumExpandWidth = width;
}

void NavigationPanel::setMenuButtonVisible(bool visible)
{
    m_menuButtonVisible = visible;
    m_menuButton->setVisible(visible);
}

void NavigationPanel::setReturnButtonVisible(bool visible)
{
    m_returnButtonVisible = visible;
    m_returnButton->setVisible(visible);
}

void NavigationPanel::setCollapsible(bool collapsible)
{
    m_collapsible = collapsible;
    // The flag is already stored here, so expand takes the in-place branch whatever the window's
    // width.
    if (!collapsible && m_displayMode != NavigationDisplayMode::Expand)
        expand(false);
}

void NavigationPanel::retranslateToolTips()
{
    m_returnButton->setToolTip(tr("Back"));
    m_menuButton->setToolTip(m_displayMode == NavigationDisplayMode::Compact ? tr("Open Navigation")
                                                                             : tr("Close Navigation"));
}

// Keeps the event filter on the window the panel is in now. Runs again on show and on a change of
// parent, when that window may be another one.
void NavigationPanel::watchWindow()
{
    QWidget *top = window();
    if (top == m_window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = top;
    if (top)
        top->installEventFilter(this);
}

bool NavigationPanel::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::ParentChange:
        watchWindow();
        break;
    case QEvent::LanguageChange:
        retranslateToolTips();
        break;
    default:
        break;
    }
    return QFrame::event(event);
}

bool NavigationPanel::eventFilter(QObject *watched, QEvent *event)
{
    // Only the present window counts, and a panel that cannot collapse stays open whatever happens
    // there.
    if (!watched->isWidgetType() || watched != window() || !m_collapsible)
        return QFrame::eventFilter(watched, event);
    auto *top = static_cast<QWidget *>(watched);
    if (event->type() == QEvent::MouseButtonRelease && m_displayMode == NavigationDisplayMode::Menu) {
        // The event belongs to the window, so the panel's rectangle is mapped into the window's
        // coordinates before the test.
        const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
        if (!QRect(mapTo(top, QPoint(0, 0)), size()).contains(at))
            collapse(true);
    } else if (event->type() == QEvent::Resize) {
        const int w = static_cast<QResizeEvent *>(event)->size().width();
        // With a minimum of 1000, a resize to 999 folds a panel expanded in place. Growing back to
        // 1000 opens it only when the menu button is hidden, as otherwise the user can open it
        // there.
        if (w < m_minimumExpandWidth && m_displayMode == NavigationDisplayMode::Expand)
            collapse(true);
        else if (w >= m_minimumExpandWidth && m_displayMode == NavigationDisplayMode::Compact && !m_menuButtonVisible)
            expand(true);
    }
    // The event is passed on, so the window still handles it itself.
    return QFrame::eventFilter(watched, event);
}

void NavigationPanel::paintEvent(QPaintEvent *event)
{
    if (acrylicShown()) {
        QPainter painter(this);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        QPainterPath path;
        // With winding fill the overlap of the two shapes counts as inside, and simplified()
        // merges them into one outline.
        path.setFillRule(Qt::WindingFill);
        path.addRoundedRect(QRectF(0, 1, width() - 1, height() - 1), 7, 7);
        // qMax keeps the strip's height from going negative when the panel is lower than 16
        // pixels.
        path.addRect(QRectF(0, 8, 8, qMax(height() - 16, 0)));
        const bool dark = isDarkTheme();
        m_acrylicBrush->setTintColor(dark ? QColor(32, 32, 32, 200) : QColor(255, 255, 255, 180));
        m_acrylicBrush->setLuminosityColor(dark ? QColor(0, 0, 0, 0) : QColor(255, 255, 255, 0));
        m_acrylicBrush->setClipPath(path.simplified());
        m_acrylicBrush->paint(&painter);
    }
    // The frame is drawn last, on top of the acrylic.
    QFrame::paintEvent(event);
}

NavigationInterface::NavigationInterface(QWidget *parent, bool showMenuButton, bool showReturnButton,
                                         bool collapsible)
    : QWidget(parent)
{
    applyStyleClass(this, QStringLiteral("NavigationInterface"));
    m_panel = new NavigationPanel(this);
    // The menu button would have nothing to do on a panel that cannot collapse, so it is hidden
    // there.
    m_panel->setMenuButtonVisible(showMenuButton && collapsible);
    m_panel->setReturnButtonVisible(showReturnButton);
    m_panel->setCollapsible(collapsible);
    m_panel->installEventFilter(this);
    connect(m_panel, &NavigationPanel::displayModeChanged, this, &NavigationInterface::displayModeChanged);
    resize(48, height());
    setMinimumWidth(48);
    setAttribute(Qt::WA_TranslucentBackground);
}

NavigationTreeWidget *NavigationInterface::addItem(const QString &routeKey, const QIcon &icon, const QString &text,
                                                   int position, const QString &parentRouteKey, bool selectable)
{
    NavigationTreeWidget *item = m_panel->addItem(-1, routeKey, icon, text, position, parentRouteKey, selectable);
    // The top or bottom group may have grown, so the minimum height is worked out again after each
    // item.
    setMinimumHeight(m_panel->layoutMinHeight());
    return item;
}

NavigationWidget *NavigationInterface::widget(const QString &routeKey) const
{
    return m_panel->widget(routeKey);
}

// This and the calls below go straight to the panel, which holds all the state.
void NavigationInterface::removeWidget(const QString &routeKey) { m_panel->removeWidget(routeKey); }
void NavigationInterface::setCurrentItem(const QString &routeKey) { m_panel->setCurrentItem(routeKey); }
void NavigationInterface::expand(bool useAni) { m_panel->expand(useAni); }
void NavigationInterface::toggle() { m_panel->toggle(); }
void NavigationInterface::setExpandWidth(int width) { m_panel->setExpandWidth(width); }
void NavigationInterface::setMinimumExpandWidth(int width) { m_panel->setMinimumExpandWidth(width); }
void NavigationInterface::setMenuButtonVisible(bool visible) { m_panel->setMenuButtonVisible(visible); }
void NavigationInterface::setReturnButtonVisible(bool visible) { m_panel->setReturnButtonVisible(visible); }
void NavigationInterface::setCollapsible(bool collapsible) { m_panel->setCollapsible(collapsible); }
void NavigationInterface::setAcrylicEnabled(bool enabled) { m_panel->setAcrylicEnabled(enabled); }
void NavigationInterface::setIndicatorAnimationEnabled(bool enabled) { m_panel->setIndicatorAnimationEnabled(enabled); }

bool NavigationInterface::eventFilter(QObject *watched, QEvent *event)
{
    // In Menu mode the panel covers the content, so this widget keeps its width and the layout
    // around it does not move.
    if (watched == m_panel && event->type() == QEvent::Resize
        && m_panel->displayMode() != NavigationDisplayMode::Menu) {
        auto *resize = static_cast<QResizeEvent *>(event);
        // Height changes are skipped: they come from resizeEvent below and need no answer.
        if (resize->oldSize().width() != resize->size().width())
            setFixedWidth(resize->size().width());
    }
    return QWidget::eventFilter(watched, event);
}

void NavigationInterface::resizeEvent(QResizeEvent *event)
{
    // No layout holds the panel, so its height is set here, also while it is a pop-out with the
    // window as its parent.
    if (event->oldSize().height() != height())
        m_panel->setFixedHeight(height());
    QWidget::resizeEvent(event);
}

} // namespace SableQt
