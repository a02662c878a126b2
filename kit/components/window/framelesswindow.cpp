/*
 * Builds the frameless top-level windows and the parts they share. Each window owns a
 * WindowChrome, which paints the background, applies the system backdrop, passes native messages
 * to the frame handler and reapplies the backdrop after a theme change. The window classes forward
 * their paint, native and state events to it and lay out their own title bar. SableWindow and
 * MSSableWindow add a page stack tied to a navigation widget by route keys; in SableWindow a
 * page's object name is its key and page changes also feed a history. The constructors set the
 * window flags first, then create the chrome, and add the native frame style near the end.
 */
#include "kit/components/window/framelesswindow.h"

#include "kit/common/osversion.h"
#include "kit/common/stylesheet.h"
#include "kit/common/thememanager.h"
#include "kit/components/basic/label.h"
#include "kit/components/kitpaint.h"
#include "kit/components/navigation/navigationbar.h"
#include "kit/components/navigation/navigationhistory.h"
#include "kit/components/splashscreen.h"
#include "kit/components/stack/popupanistackedwidget.h"
#include "kit/components/window/edgeresizer.h"
#include "kit/components/window/titlebar.h"
#include "kit/components/window/windowframehandler.h"

#include <functional>
#include <QAbstractScrollArea>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QUuid>

namespace SableQt {

namespace {

// Caption, thick frame, minimise and maximise boxes: the system's snapping and animations
// need them although the window draws its own frame.
constexpr quint32 FrameStyleBits = 0xC70000;

// A style sheet does not re-evaluate its property selectors when a dynamic property changes;
// unpolishing and polishing again makes it do so.
void restyle(QWidget *widget)
{
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

} // namespace

// Paints the window colour into the page area's top-left corner, outside its rounded edge.
class NavigationCornerBackdrop : public QWidget
{
public:
    // The parent must also be the stack's parent, because the stack's pos() is used unchanged as
    // this widget's position. The colour source is called on each paint, so a new theme or
    // background colour needs no copy here.
    NavigationCornerBackdrop(QWidget *stack, std::function<QColor()> colorSource, QWidget *parent)
        : QWidget(parent), m_stack(stack), m_colorSource(std::move(colorSource))
    {
        setAttribute(Qt::WA_TranslucentBackground);
        // The widget lies over a corner of the window and must not swallow clicks meant for what
        // is around it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAutoFillBackground(false);
        setFixedSize(12, 12);
        stack->installEventFilter(this);
        connect(ThemeManager::instance(), &ThemeManager::effectiveThemeChanged, this, [this] { update(); });
        move(stack->pos());
        // Placed behind its siblings, so the stack draws over it and the colour shows where the
        // stack leaves its corner unpainted.
        lower();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_stack) {
            switch (event->type()) {
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::Show:
            // The window switches the stack's isTransparent property at run time, and paintEvent()
            // depends on it, so a property change must repaint as well.
            case QEvent::DynamicPropertyChange:
                move(m_stack->pos());
                update();
                break;
            default:
                break;
            }
        }
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent *) override
    {
        // A transparent page has no filled, rounded area to set off, so nothing is drawn. The
        // pointer is also null once the stack has been destroyed.
        if (!m_stack || m_stack->property("isTransparent").toBool())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        QPainterPath corner;
        corner.moveTo(0, 10);
        // The arc runs clockwise on a circle of radius 10, from (0, 10) to (10, 0). The path then
        // closes around the rest of the 12 by 12 square, outlining the rounded page area.
        corner.arcTo(QRectF(0, 0, 20, 20), 180, -90);
        corner.lineTo(width(), 0);
        corner.lineTo(width(), height());
        corner.lineTo(0, height());
        corner.closeSubpath();
        QPainterPath outside;
        // With the odd-even rule, points in both the square and the rounded area count twice and
        // stay empty. Just the sliver between the arc and the square's corner is filled.
        outside.setFillRule(Qt::OddEvenFill);
        outside.addRect(rect());
        outside.addPath(corner);
        painter.fillPath(outside, m_colorSource ? m_colorSource() : QColor());
    }

private:
    QPointer<QWidget> m_stack;
    std::function<QColor()> m_colorSource;
};

// Does nothing without a window or a window system interface. It reads the current theme on each
// call, so it has to run again after a theme change.
void applyBackdrop(QWidget *window, bool micaEnabled, bool force)
{
    WindowSystem *system = windowSystem();
    if (!window || !system)
        return;
    // winId() creates the native window if there is none yet, so calling this from a constructor
    // already brings the handle into being.
    const WId handle = window->winId();
    // A forced run first writes the values used for the disabled effect. The writes of 2 and 1 at
    // the end are then real changes, not repeats of what is already set.
    if (force && micaEnabled) {
        system->setCompositorAttribute(handle, 38, 1);
        system->setCompositorAttribute(handle, 1029, 0);
    }
    const qint32 dark = isDarkTheme() ? 1 : 0;
    const bool composition = system->hasCompositionAttribute();
    if (handle && composition)
        system->setCompositionAttribute(handle, 26, &dark, int(sizeof(dark)));
    system->setCompositorAttribute(handle, 20, dark);
    system->setCompositorAttribute(handle, 33, 2);
    if (handle) {
        if (composition) {
            // Four 32-bit integers are handed over as one block of 16 bytes; just the first
            // depends on the effect.
            const qint32 accent[4] = {micaEnabled ? 5 : 0, 0, 0, 0};
            system->setCompositionAttribute(handle, 19, accent, int(sizeof(accent)));
        }
        const int side = micaEnabled ? 0xFFFFFF : 0;
        system->extendFrameIntoClientArea(handle, side, side, 0, 0);
    }
    // These are the last writes and decide the final state: 2 and 1 with the effect on, 1 and 0
    // with it off, the same pair the forced reset writes.
    system->setCompositorAttribute(handle, 38, micaEnabled ? 2 : 1);
    system->setCompositorAttribute(handle, 1029, micaEnabled ? 1 : 0);
}

// The timer and the resizer are children of the window, while the frame handler belongs to this
// object. The resizer is created just when no window system interface exists to handle the frame
// natively.
WindowChrome::WindowChrome(QWidget *window)
    : m_window(window), m_handler(std::make_unique<WindowFrameHandler>(window)), m_backdropTimer(new QTimer(window))
{
    if (!windowSystem())
        m_resizer = new EdgeResizer(window);
    const bool below22523 = isBuildBelow22523();
    // Starting a running single-shot timer restarts it, so several theme changes in quick
    // succession end in one backdrop update. An interval of 0 still defers it until control
    // returns to the event loop.
    m_backdropTimer->setSingleShot(true);
    m_backdropTimer->setInterval(below22523 ? 100 : 0);
    QObject::connect(m_backdropTimer, &QTimer::timeout, window, [this, below22523] {
        applyBackdrop(m_window, m_micaEffectEnabled, below22523);
        m_window->update();
    });
    // The connection is kept because its context object is the window, not this object; it would
    // not be dropped automatically when this object goes.
    m_themeConnection = QObject::connect(ThemeManager::instance(), &ThemeManager::themeChangedFinished, window,
                                         [this] { onThemeChanged(); });
}

WindowChrome::~WindowChrome()
{
    // The window outlives this part of it for a moment; nothing may call back into it then.
    QObject::disconnect(m_themeConnection);
    // The timer is the window's child and its slot captures this, so it cannot be left to the
    // window's own child cleanup. Deleting it here also takes it off the window's child list, so
    // it is not deleted twice.
    delete m_backdropTimer;
}

void WindowChrome::onThemeChanged()
{
    // Builds below 22523 get two passes: a plain one now, so the colours follow at once, and a
    // forced one 100 ms later. On newer builds the timer does the whole job with its unforced
    // pass.
    if (isBuildBelow22523()) {
        applyBackdrop(m_window, m_micaEffectEnabled, false);
        m_window->update();
    }
    m_backdropTimer->start();
}

void WindowChrome::setMicaEffectEnabled(bool enabled)
{
    // The stored flag is the effective state, not the request: asking for Mica on a system other
    // than Windows 11 leaves it false, and micaEffectEnabled() then reports false.
    m_micaEffectEnabled = enabled && isWin11();
    applyBackdrop(m_window, m_micaEffectEnabled, false);
    m_window->update();
}

void WindowChrome::setBackgroundColors(const QColor &light, const QColor &dark)
{
    m_lightBackgroundColor = light;
    m_darkBackgroundColor = dark;
    m_window->update();
}

QColor WindowChrome::windowBackgroundColor() const
{
    // The fill must be fully transparent with Mica on, or it would cover the backdrop the system
    // draws behind the window.
    if (m_micaEffectEnabled)
        return QColor(0, 0, 0, 0);
    return isDarkTheme() ? m_darkBackgroundColor : m_lightBackgroundColor;
}

void WindowChrome::paint()
{
    QPainter painter(m_window);
    painter.setPen(Qt::NoPen);
    // With Mica on the colour has alpha 0, so this fill leaves the pixels as they are. The pages
    // and the title bar are child widgets and paint themselves on top.
    painter.fillRect(m_window->rect(), windowBackgroundColor());
}

bool WindowChrome::nativeEvent(const QByteArray &eventType, void *message, qintptr *result)
{
    return m_handler->handleNativeEvent(eventType, message, result);
}

// Called after maximising, restoring, minimising or a full-screen change. A title bar button press
// that began before the change must not carry over into the new state.
void WindowChrome::windowStateChanged()
{
    m_handler->resetPressedButton();
    m_window->clearMask();
}

// Must come after setWindowFlags(), which can recreate the native window and with it the style
// bits. The constructors keep to that order.
void WindowChrome::addFrameStyle()
{
    if (WindowSystem *system = windowSystem())
        system->addWindowStyle(m_window->winId(), FrameStyleBits);
}

// ---------------------------------------------------------------------------------------------

SableWidget::SableWidget(QWidget *parent) : QWidget(parent)
{
    // Set before the chrome exists, because changing the flags affects the native window that the
    // chrome works on.
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setAutoFillBackground(false);
    applyStyleClass(this, QStringLiteral("SableWidget"));
    m_chrome = std::make_unique<WindowChrome>(this);
    m_titleBar = new SableTitleBar(this);
    m_chrome->frameHandler()->setTitleBar(m_titleBar);
    // This already applies the backdrop once. It is applied again at the end, after
    // addFrameStyle() has changed the native style.
    m_chrome->setMicaEffectEnabled(isWin11());
    updateTitleBarGeometry();
    clearMask();
    m_chrome->addFrameStyle();
    applyBackdrop(this, m_chrome->micaEffectEnabled(), false);
}

SableWidget::~SableWidget() = default;

WindowFrameHandler *SableWidget::frameHandler() const
{
    return m_chrome->frameHandler();
}

bool SableWidget::isMicaEffectEnabled() const
{
    return m_chrome->micaEffectEnabled();
}

QColor SableWidget::lightBackgroundColor() const
{
    return m_chrome->lightBackgroundColor();
}

QColor SableWidget::darkBackgroundColor() const
{
    return m_chrome->darkBackgroundColor();
}

QColor SableWidget::windowBackgroundColor() const
{
    return m_chrome->windowBackgroundColor();
}

void SableWidget::setMicaEffectEnabled(bool enabled)
{
    m_chrome->setMicaEffectEnabled(enabled);
}

void SableWidget::setCustomBackgroundColor(const QColor &light, const QColor &dark)
{
    m_chrome->setBackgroundColors(light, dark);
}

// Takes over the new bar by making it a child of this window. A null bar or the current one is
// ignored, so the window cannot be left without a bar through this call.
void SableWidget::setTitleBar(SableTitleBar *titleBar)
{
    if (!titleBar || titleBar == m_titleBar)
        return;
    if (m_titleBar) {
        m_titleBar->hide();
        // Deferred deletion lets the call come from a signal of the old bar itself. The handler is
        // pointed at the new bar below, before the old one is really gone.
        m_titleBar->deleteLater();
    }
    m_titleBar = titleBar;
    titleBar->setParent(this);
    // setParent() hides a widget, so it has to be shown again explicitly.
    titleBar->show();
    m_chrome->frameHandler()->setTitleBar(titleBar);
    updateTitleBarGeometry();
}

void SableWidget::updateTitleBarGeometry()
{
    // A resize can be delivered before the constructor has created the bar. The bar keeps its own
    // height; only its width follows the window.
    if (!m_titleBar)
        return;
    m_titleBar->setGeometry(0, 0, width(), m_titleBar->height());
    m_titleBar->raise();
}

void SableWidget::paintEvent(QPaintEvent *)
{
    m_chrome->paint();
}

void SableWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateTitleBarGeometry();
    clearMask();
}

bool SableWidget::nativeEvent(const QByteArray &eventType, void *message, qintptr *result)
{
    // Native messages can arrive while the window is still being constructed, before the chrome is
    // set, hence the null check. A true result means the handler has answered the message through
    // result, and Qt must not process it further.
    if (m_chrome && m_chrome->nativeEvent(eventType, message, result))
        return true;
    return QWidget::nativeEvent(eventType, message, result);
}

void SableWidget::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && m_chrome)
        m_chrome->windowStateChanged();
}

// ---------------------------------------------------------------------------------------------

SableWindow::SableWindow(QWidget *parent) : QMainWindow(parent)
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setAutoFillBackground(false);
    setMinimumSize(900, 620);
    applyStyleClass(this, QStringLiteral("SableWindow"));
    m_chrome = std::make_unique<WindowChrome>(this);
    m_history = new NavigationHistory(this);
    m_titleBar = new SableTitleBar(this);
    m_titleBar->hBoxLayout()->setContentsMargins(0, 0, 0, 0);
    m_titleBar->titleLabel()->setContentsMargins(4, 0, 4, 0);
    m_chrome->frameHandler()->setTitleBar(m_titleBar);

    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("SableWindowContent"));
    m_content->setAttribute(Qt::WA_StyledBackground);
    m_hBoxLayout = new QHBoxLayout(m_content);
    m_hBoxLayout->setContentsMargins(0, 0, 0, 0);
    m_hBoxLayout->setSpacing(0);
    m_navigationInterface = new NavigationInterface(m_content, true, true, true);
    m_widgetLayout = new QHBoxLayout;
    // The top margin of 48 applies to the page column alone, so the navigation panel keeps the
    // full window height while the pages start below the title bar area.
    m_widgetLayout->setContentsMargins(0, 48, 0, 0);
    m_stackedWidget = new PopUpAniStackedWidget(m_content);
    m_stackedWidget->setObjectName(QStringLiteral("NavigationStack"));
    m_stackedWidget->setAttribute(Qt::WA_StyledBackground);
    applyStyleClass(m_stackedWidget, QStringLiteral("NavigationStack"));
    m_hBoxLayout->addWidget(m_navigationInterface);
    m_hBoxLayout->addLayout(m_widgetLayout, 1);
    m_widgetLayout->addWidget(m_stackedWidget);
    // Shares m_content with the stack as parent, which makes the stack's position valid for the
    // backdrop too.
    m_cornerBackdrop = new NavigationCornerBackdrop(
        m_stackedWidget, [this] { return windowBackgroundColor(); }, m_content);
    setCentralWidget(m_content);

    NavigationPanel *panel = m_navigationInterface->panel();
    // The click handler just switches the page. Selecting the navigation item and recording the
    // history follow from currentChanged, so programmatic switches through switchTo() take the
    // same path.
    connect(panel, &NavigationPanel::itemClicked, this,
            [this](const QString &routeKey) { switchToPage(findPage(routeKey)); });
    connect(m_stackedWidget, &QStackedWidget::currentChanged, this, &SableWindow::onCurrentInterfaceChanged);
    connect(panel, &NavigationPanel::returnRequested, this, &SableWindow::onReturn);
    // The bar overlaps the content widget, so it is brought back to the top whenever the panel
    // changes its display mode.
    connect(m_navigationInterface, &NavigationInterface::displayModeChanged, m_titleBar, &QWidget::raise);
    // The signal's flag is passed straight on: an empty history disables the return button, a
    // filled one enables it.
    connect(m_history, &NavigationHistory::emptyChanged, panel->returnButton(), &QWidget::setDisabled);

    m_titleBar->raise();
    updateTitleBarGeometry();
    clearMask();
    m_chrome->addFrameStyle();
    applyBackdrop(this, m_chrome->micaEffectEnabled(), false);
}

SableWindow::~SableWindow()
{
    // The stack goes before the window's own members; no history pushes while it does.
    disconnect(m_stackedWidget, nullptr, this, nullptr);
}

QWidget *SableWindow::cornerBackdrop() const
{
    return m_cornerBackdrop;
}

WindowFrameHandler *SableWindow::frameHandler() const
{
    return m_chrome->frameHandler();
}

bool SableWindow::isMicaEffectEnabled() const
{
    return m_chrome->micaEffectEnabled();
}

QColor SableWindow::windowBackgroundColor() const
{
    return m_chrome->windowBackgroundColor();
}

void SableWindow::setMicaEffectEnabled(bool enabled)
{
    m_chrome->setMicaEffectEnabled(enabled);
}

int SableWindow::addSubInterface(QWidget *page, const QIcon &icon, const QString &text, const QString &routeKey)
{
    return addSubInterface(page, icon, text, routeKey, Top, false);
}

// Returns the page's index in the stack, or -1 for a null page, a page already added or a key in
// use. The key is the given one, else the page's object name, else a fresh UUID.
int SableWindow::addSubInterface(QWidget *page, const QIcon &icon, const QString &text, const QString &routeKey,
                                 int position, bool isTransparent)
{
    if (!page || m_stackedWidget->indexOf(page) >= 0)
        return -1;
    QString key = routeKey;
    if (key.isEmpty())
        key = page->objectName();
    if (key.isEmpty())
        key = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Both places are searched, since the navigation can hold items that have no page in the
    // stack.
    if (findPage(key) || m_navigationInterface->widget(key))
        return -1;
    // The object name becomes the route key that findPage() looks for, so renaming the page later
    // breaks its navigation. It is set before the page enters the stack, because currentChanged
    // reads it.
    page->setObjectName(key);
    page->setProperty("isStackedTransparent", isTransparent);
    const int index = m_stackedWidget->addWidget(page, 0, 76);
    m_navigationInterface->addItem(key, icon, text, position, QString(), true);
    // QStackedWidget makes its first page current while adding it, before the navigation item
    // exists. The selection is therefore made here again, and this page becomes the history's
    // default.
    if (m_stackedWidget->count() == 1) {
        m_navigationInterface->setCurrentItem(key);
        m_history->setDefaultRouteKey(m_stackedWidget, key);
    }
    updateStackedTransparency();
    return index;
}

QWidget *SableWindow::findPage(const QString &routeKey) const
{
    // Without this check an empty key would match a page that has no object name.
    if (routeKey.isEmpty())
        return nullptr;
    for (int i = 0; i < m_stackedWidget->count(); ++i) {
        if (m_stackedWidget->widget(i)->objectName() == routeKey)
            return m_stackedWidget->widget(i);
    }
    return nullptr;
}

bool SableWindow::switchTo(const QString &routeKey)
{
    return switchToPage(findPage(routeKey));
}

bool SableWindow::switchToPage(QWidget *page)
{
    if (!page || m_stackedWidget->indexOf(page) < 0)
        return false;
    // Being on the page already counts as success, and its scroll position is left alone. A page
    // that is really switched to starts at the top if it is a scroll area.
    if (page == m_stackedWidget->currentWidget())
        return true;
    if (auto *area = qobject_cast<QAbstractScrollArea *>(page))
        area->verticalScrollBar()->setValue(0);
    m_stackedWidget->setCurrentWidget(page, false, true, 300, QEasingCurve::OutQuad);
    return true;
}

void SableWindow::onCurrentInterfaceChanged(int index)
{
    // The index is -1 when the last page leaves the stack; widget() then returns null and nothing
    // is updated.
    QWidget *page = m_stackedWidget->widget(index);
    if (!page)
        return;
    const QString key = page->objectName();
    m_navigationInterface->setCurrentItem(key);
    // Going back must not record the page as a new visit, or the history would grow with each
    // return.
    if (!m_navigatingBack)
        m_history->push(m_stackedWidget, key);
    updateStackedTransparency();
}

void SableWindow::onReturn()
{
    if (!m_history->canPop(m_stackedWidget))
        return;
    m_navigatingBack = true;
    // The previous key has to be read before pop() changes the history. A currentChanged emitted
    // while the flag is set still updates the selection, but pushes nothing.
    switchToPage(findPage(m_history->previousRouteKey(m_stackedWidget)));
    m_history->pop(m_stackedWidget);
    m_navigatingBack = false;
}

// Copies the current page's transparency to the stack, where both the style sheet and the corner
// backdrop read it. Setting the property sends the stack a DynamicPropertyChange event, which
// makes the backdrop repaint.
void SableWindow::updateStackedTransparency()
{
    QWidget *page = m_stackedWidget->currentWidget();
    if (!page)
        return;
    const bool transparent = page->property("isStackedTransparent").toBool();
    // Restyling is done just on a real change, since switching between two pages of the same kind
    // needs no new polish.
    if (m_stackedWidget->property("isTransparent").toBool() != transparent) {
        m_stackedWidget->setProperty("isTransparent", transparent);
        restyle(m_stackedWidget);
    }
}

SplashScreen *SableWindow::splashScreen() const
{
    return m_splashScreen;
}

// The previous splash screen is hidden but not deleted, and passing null does no more than that. A
// new one becomes a child of the window and covers it at its current size; resizeEvent() keeps it
// matching while it is visible.
void SableWindow::setSplashScreen(SplashScreen *splashScreen)
{
    if (splashScreen == m_splashScreen)
        return;
    if (m_splashScreen)
        m_splashScreen->hide();
    m_splashScreen = splashScreen;
    if (!splashScreen)
        return;
    splashScreen->setParent(this);
    splashScreen->resize(size());
    splashScreen->show();
    splashScreen->raise();
}

void SableWindow::updateTitleBarGeometry()
{
    // A negative offset means the default of 48, while 0 is a real offset. At a width of 900 the
    // default gives a bar from 48 that is 852 wide; qMax keeps the width from going negative in a
    // very narrow window.
    const int x = m_titleBarLeftOffset < 0 ? 48 : m_titleBarLeftOffset;
    m_titleBar->setGeometry(x, 0, qMax(0, width() - x), m_titleBar->height());
    m_titleBar->raise();
}

void SableWindow::paintEvent(QPaintEvent *)
{
    m_chrome->paint();
}

void SableWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    updateTitleBarGeometry();
    clearMask();
    if (m_splashScreen && m_splashScreen->isVisible())
        m_splashScreen->resize(size());
}

bool SableWindow::nativeEvent(const QByteArray &eventType, void *message, qintptr *result)
{
    if (m_chrome && m_chrome->nativeEvent(eventType, message, result))
        return true;
    return QMainWindow::nativeEvent(eventType, message, result);
}

void SableWindow::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && m_chrome)
        m_chrome->windowStateChanged();
}

// Reworks the finished base layout: the bar spans the whole width, with its contents starting 58
// pixels in, and the pages lose their top margin and run up beneath the bar. The geometry must be
// updated by hand, since changing the offset comes after the base constructor placed the bar.
SplitSableWindow::SplitSableWindow(QWidget *parent) : SableWindow(parent)
{
    titleBar()->hBoxLayout()->setContentsMargins(58, 0, 0, 0);
    titleBar()->titleLabel()->setContentsMargins(5, 0, 5, 0);
    setTitleBarLeftOffset(0);
    updateTitleBarGeometry();
    widgetLayout()->setContentsMargins(0, 0, 0, 0);
    titleBar()->raise();
}

// ---------------------------------------------------------------------------------------------

MSSableWindow::MSSableWindow(QWidget *parent) : QMainWindow(parent)
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setAutoFillBackground(false);
    setMinimumSize(900, 620);
    applyStyleClass(this, QStringLiteral("MSSableWindow"));
    m_chrome = std::make_unique<WindowChrome>(this);
    m_titleBar = new SableTitleBar(this);
    m_chrome->frameHandler()->setTitleBar(m_titleBar);
    m_titleBar->hBoxLayout()->setContentsMargins(20, 0, 0, 0);
    m_titleBar->hBoxLayout()->insertSpacing(1, 2);
    m_titleBar->titleLabel()->setContentsMargins(10, 0, 10, 0);

    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("SableWindowContent"));
    m_content->setAttribute(Qt::WA_StyledBackground);
    auto *layout = new QHBoxLayout(m_content);
    // Here the top margin covers the whole row, so the navigation bar starts below the title bar
    // too, unlike in SableWindow.
    layout->setContentsMargins(0, 48, 0, 0);
    layout->setSpacing(0);
    m_navigationBar = new NavigationBar(m_content);
    m_stackedWidget = new QStackedWidget(m_content);
    m_stackedWidget->setObjectName(QStringLiteral("NavigationStack"));
    m_stackedWidget->setAttribute(Qt::WA_StyledBackground);
    applyStyleClass(m_stackedWidget, QStringLiteral("NavigationStack"));
    layout->addWidget(m_navigationBar, 0);
    layout->addWidget(m_stackedWidget, 1);
    setCentralWidget(m_content);

    connect(m_navigationBar, &NavigationBar::itemClicked, this, [this](const QString &routeKey) {
        // A key's position in m_routeKeys is used as the page's index in the stack, so the two
        // must stay in the same order. An unknown key is ignored.
        const int index = m_routeKeys.indexOf(routeKey);
        if (index < 0)
            return;
        m_stackedWidget->setCurrentIndex(index);
        // Needed besides the currentChanged handler, which does not run when the clicked page is
        // already the current one.
        m_navigationBar->setCurrentItem(routeKey);
    });
    connect(m_stackedWidget, &QStackedWidget::currentChanged, this, [this](int index) {
        // value() yields an empty string for an index outside the list, such as -1 for an empty
        // stack, so the selection then stays as it is.
        const QString key = m_routeKeys.value(index);
        if (!key.isEmpty() && key != m_navigationBar->currentRouteKey())
            m_navigationBar->setCurrentItem(key);
        updateStackedTransparency();
    });

    m_titleBar->setGeometry(0, 0, width(), m_titleBar->height());
    m_titleBar->raise();
    clearMask();
    m_chrome->addFrameStyle();
    applyBackdrop(this, m_chrome->micaEffectEnabled(), false);
}

MSSableWindow::~MSSableWindow()
{
    // The stack is deleted as a child after this class's own members are gone. Removing its pages
    // could still emit currentChanged, whose handler uses those members.
    disconnect(m_stackedWidget, nullptr, this, nullptr);
}

bool MSSableWindow::isMicaEffectEnabled() const
{
    return m_chrome->micaEffectEnabled();
}

void MSSableWindow::setMicaEffectEnabled(bool enabled)
{
    m_chrome->setMicaEffectEnabled(enabled);
}

void MSSableWindow::updateStackedTransparency()
{
    QWidget *page = m_stackedWidget->currentWidget();
    if (!page)
        return;
    const bool transparent = page->property("isStackedTransparent").toBool();
    if (m_stackedWidget->property("isTransparent").toBool() != transparent) {
        m_stackedWidget->setProperty("isTransparent", transparent);
        restyle(m_stackedWidget);
    }
}

void MSSableWindow::paintEvent(QPaintEvent *)
{
    m_chrome->paint();
}

void MSSableWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    m_titleBar->setGeometry(0, 0, width(), m_titleBar->height());
    // Raised after each resize so that the bar stays above the content widget, which fills the
    // window as the central widget.
    m_titleBar->raise();
    clearMask();
}

bool MSSableWindow::nativeEvent(const QByteArray &eventType, void *message, qintptr *result)
{
    if (m_chrome && m_chrome->nativeEvent(eventType, message, result))
        return true;
    return QMainWindow::nativeEvent(eventType, message, result);
}

void MSSableWindow::changeEvent(QEvent *event)
{
    // The base class handles the event first; the chrome then drops the pressed button and the
    // mask.
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && m_chrome)
        m_chrome->windowStateChanged();
}

} // namespace SableQt
