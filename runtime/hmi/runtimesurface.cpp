#include "runtime/hmi/runtimesurface.h"

#include "core/binding/bindingspec.h"
#include "core/catalog/widgetmeta.h"
#include "core/catalog/widgetsemantics.h"
#include "core/common/heaptrim.h"
#include "core/project/connectionrouting.h"
#include "core/project/project.h"
#include "core/project/widgetwalk.h"
#include "gui/longtask.h"
#include "kit/common/thememanager.h"
#include "runtime/commhub.h"
#include "runtime/hmi/childgeometrykeeper.h"
#include "runtime/hmi/hmiwidget.h"
#include "runtime/hmi/pagememory.h"
#include "runtime/hmi/runtimecontext.h"
#include "runtime/hmi/widgetregistry.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QHash>
#include <QJsonArray>
#include <QMetaObject>
#include <QPainter>
#include <QTimer>

namespace vtl {

struct RuntimeSurface::DeferredLoad
{
    Project project;
    bool start = false;
};

namespace {

// Connection cards fix their height from their content when they are made; made as windows of
// their own and moved in, as they always were, they keep the height they always had.
bool madeAsWindow(const QString &type)
{
    return isConnectionCardType(type, int(RouteMode::Text)) || isConnectionCardType(type, int(RouteMode::S7));
}

// Top-level widgets built between two passes over the posted polish requests.
constexpr int kPolishBatch = 128;

// Buttons held down in press-and-hold mode offer this; their release command goes out
// before anything stops.
constexpr const char *kReleaseHeld = "releaseHeld()";

int intOf(const QJsonObject &object, const char *key, int fallback)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isDouble() ? static_cast<int>(value.toDouble()) : fallback;
}

// Delivers what was posted to the widget and to everything in it.
void deliverPosted(QWidget *widget)
{
    QList<QPointer<QObject>> inside{widget};
    for (QObject *object : widget->findChildren<QObject *>())
        inside.append(object);
    // What one delivers may take others away.
    for (const QPointer<QObject> &object : std::as_const(inside)) {
        if (object)
            QCoreApplication::sendPostedEvents(object, 0);
    }
}

// Within this distance of what the window shows, a widget counts as in view.
constexpr int kViewMargin = 64;

} // namespace

// Holds the updates of the page's top-level widgets that lie wholly outside what the window
// shows of the surface (a large page in a scroll area). Each change of a widget's look marks it
// for the window's next paint, and there Qt looks at every widget above each marked one: with
// thousands of widgets out of view changing, each paint of a large page took seconds, and so did
// taking it down. A widget is painted as it stands whenever it comes into view, and takes updates
// again from then on; a surface that is a window of its own shows all of itself and holds none.
class RuntimeSurface::ViewHold : public QObject
{
public:
    explicit ViewHold(RuntimeSurface *surface)
        : QObject(surface)
        , m_surface(surface)
    {
        surface->installEventFilter(this);
        watchParent();
    }

    // Whether a top-level widget at this place takes updates, judged by the part shown now.
    void place(QWidget *widget) { hold(widget, shownPart()); }

    void refresh()
    {
        const QRect shown = shownPart();
        for (const QPointer<HmiWidget> &widget : m_surface->widgets()) {
            if (widget && widget->parentWidget() == m_surface)
                hold(widget, shown);
        }
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::ParentChange:
            if (watched == m_surface)
                watchParent();
            refresh();
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
            refresh();
            break;
        default:
            break;
        }
        return false;
    }

private:
    // What the window shows of the surface, with a margin; empty while it shows nothing.
    QRect shownPart() const
    {
        if (!m_surface->isVisible())
            return QRect();
        QRect part = m_surface->rect();
        for (const QWidget *up = m_surface; !up->isWindow() && up->parentWidget(); up = up->parentWidget()) {
            const QWidget *parent = up->parentWidget();
            part &= QRect(m_surface->mapFrom(parent, QPoint(0, 0)), parent->size());
        }
        return part.adjusted(-kViewMargin, -kViewMargin, kViewMargin, kViewMargin);
    }

    // A surface not shown changes nothing: it judges again once it shows.
    void hold(QWidget *widget, const QRect &shown)
    {
        if (!m_surface->isVisible())
            return;
        const bool inView = widget->geometry().intersects(shown);
        if (widget->testAttribute(Qt::WA_ForceUpdatesDisabled) == inView)
            widget->setUpdatesEnabled(inView);
    }

    void watchParent()
    {
        if (m_parent)
            m_parent->removeEventFilter(this);
        m_parent = m_surface->parentWidget();
        if (m_parent)
            m_parent->installEventFilter(this);
    }

    RuntimeSurface *m_surface;
    QPointer<QWidget> m_parent;
};

RuntimeSurface::RuntimeSurface(QWidget *parent)
    : QWidget(parent), m_context(new RuntimeContext(this)), m_viewHold(new ViewHold(this))
{
    connect(m_context, &RuntimeContext::notificationRequested, this, &RuntimeSurface::notificationRequested);
    connect(SableQt::ThemeManager::instance(), &SableQt::ThemeManager::effectiveThemeChanged, this,
            qOverload<>(&QWidget::update));
}

RuntimeSurface::~RuntimeSurface()
{
    if (m_clearing) {
        // Deleted from inside the wait of a clear further up the stack: that clear still
        // stands in the context's wait, so the context must outlive this object. The clear
        // ends it once the wait returns.
        if (m_destroyedDuringClear)
            *m_destroyedDuringClear = true;
        m_context->setParent(nullptr);
        return;
    }
    clear();
}

bool RuntimeSurface::loadPage(const Project &project, bool start, const BuildPacer &pace, QString *error)
{
    if (m_clearing) {
        m_deferredLoad = std::make_unique<DeferredLoad>(DeferredLoad{project, start});
        return false;
    }
    QPointer<RuntimeSurface> self(this);
    clear();
    if (!self || m_clearing)
        return false;
    // Refused before anything is built: a page that needs more memory than is left would end
    // the program half way.
    if (!pageFitsInMemory(project.widgets, PageBuilder::Runtime, error, QSize(project.canvasWidth, project.canvasHeight),
                          project.baseDirectory()))
        return false;
    const quint64 page = ++m_page;
    // Stopped by its pace, or another page (a clear, a load) came while the window turned.
    const auto ended = [&self, this, page] { return !self || m_page != page || m_stopped; };
    m_pace = pace ? &pace : nullptr;
    m_made = 0;
    m_total = countWidgets(project.widgets);
    m_stopped = false;
    struct PaceEnd
    {
        QPointer<RuntimeSurface> surface;
        quint64 page;
        ~PaceEnd()
        {
            if (surface && surface->m_page == page)
                surface->m_pace = nullptr;
        }
    } paceEnd{self, page};

    m_baseDirectory = project.baseDirectory();
    m_context->setBitProfiles(project.bitProfiles);
    Q_EMIT m_context->bitProfilesChanged();
    if (start) {
        m_context->loadProject(project);
        QJsonObject serial = project.serial;
        serial.insert(QStringLiteral("parser"), project.serialParseMode());
        serial.insert(QStringLiteral("parserConfig"), project.serialParserConfig());
        m_context->commHub()->setDefaultParser(serial);
    }
    setFixedSize(project.canvasWidth, project.canvasHeight);
    // What was made goes again, hidden at once and freed over the next turns; a newer page is
    // that page's business.
    const auto stop = [&self, this, page] {
        if (self && m_page == page)
            clearAndRetire();
        return false;
    };
    int placed = 0;
    for (const QJsonValue &value : project.widgets) {
        buildWidget(value.toObject(), nullptr, project.enumTables);
        if (ended())
            return stop();
        // Every new widget posts Qt a polish request, and Qt searches its whole list of posted
        // events whenever a widget that already waits for one posts again (a layout request):
        // with the requests of a large page piling up until the next event loop turn, building
        // it grew with the square of its size. What the requests would do is done here, a
        // batch at a time, and the requests are dropped.
        if (++placed % kPolishBatch == 0) {
            const QWidgetList widgets = QApplication::allWidgets();
            for (QWidget *widget : widgets)
                widget->ensurePolished();
            QCoreApplication::removePostedEvents(nullptr, QEvent::PolishRequest);
            if (!self || m_clearing)
                return false;
        }
    }
    m_pace = nullptr;
    if (!start)
        return true;

    // Attached in slices as they were made (a card opens its link here): a page of thousands held
    // the window for all of it at once. All are made, so the count stands at the whole meanwhile.
    const QList<QPointer<HmiWidget>> built = m_widgets;
    for (const QPointer<HmiWidget> &widget : built) {
        if (widget)
            widget->attachRuntime(m_context);
        if (!self)
            return false;
        if (pace && m_page == page)
            m_stopped = m_stopped || !pace(m_total, m_total);
        if (ended())
            return stop();
    }
    m_context->setActive(true);
    // The start hands every widget its first values, and each posts Qt its changes (a layout to
    // redo, a list to refill): left to the first turn after the start, a page's worth of them
    // held the window before its first paint, with no box. A paced start takes them in a turn
    // of its own, under its box once that shows.
    if (pace) {
        QCoreApplication::sendPostedEvents();
        if (!self)
            return false;
        if (m_page == page)
            m_stopped = m_stopped || !pace(m_total, m_total);
        if (ended())
            return stop();
    }
    return true;
}

void RuntimeSurface::buildWidget(const QJsonObject &object, HmiWidget *parent, const QJsonObject &valueMaps)
{
    // Made where it will live: a widget built as a window of its own and moved in afterwards
    // has Qt style it twice, once alone and once again under the page's sheets.
    QWidget *home = this;
    if (parent) {
        QWidget *page = parent->childContainer(intOf(object, "tabIndex", 0));
        home = page ? page : parent;
    }
    const QString type = object.value(QLatin1String("type")).toString();
    HmiWidget *widget = createWidget(type, object.value(QLatin1String("properties")).toObject(),
                                     madeAsWindow(type) ? nullptr : home, m_baseDirectory);
    if (!widget)
        return;
    LongTask::spendWidgetMadeCost();
    widget->setValueMaps(valueMaps);

    const QJsonObject geometry = object.value(QLatin1String("geometry")).toObject();
    const int h = intOf(geometry, "h", widget->height());
    const int w = intOf(geometry, "w", widget->width());
    const QSize size = fittedWidgetSize(widget, QSize(w, h));
    const QRect rect(QPoint(intOf(geometry, "x", 0), intOf(geometry, "y", 0)), size);

    if (parent) {
        auto *keeper = parent->findChild<ChildGeometryKeeper *>(QString(), Qt::FindDirectChildrenOnly);
        if (!keeper)
            keeper = new ChildGeometryKeeper(parent);
        keeper->addChild(widget, home, rect);
    } else {
        if (widget->parentWidget() != this)
            widget->setParent(this);
        widget->setGeometry(rect);
        m_viewHold->place(widget);
    }
    widget->show();
    m_widgets.append(widget);
    m_context->addWidget(object.value(QLatin1String("id")).toString(), widget);

    if (hasWidgetBinding(*widget->meta(), widget->properties())) {
        if (std::optional<BindingSpec> binding = readBindingSpec(object))
            m_context->bindWidget(*binding);
    }

    if (m_pace) {
        const QPointer<RuntimeSurface> self(this);
        const quint64 page = m_page;
        const BuildPacer &pace = *m_pace;
        const bool goOn = pace(++m_made, m_total);
        // The window turned: this surface, or its page, may be gone.
        if (!self || m_page != page)
            return;
        m_stopped = m_stopped || !goOn;
    }
    if (m_stopped)
        return;

    const QJsonArray children = object.value(QLatin1String("children")).toArray();
    for (const QJsonValue &child : children) {
        const QPointer<RuntimeSurface> self(this);
        const quint64 page = m_page;
        buildWidget(child.toObject(), widget, valueMaps);
        if (!self || m_page != page || m_stopped)
            return;
    }
}

void RuntimeSurface::clear()
{
    takeDown(false);
}

void RuntimeSurface::clearAndRetire(const BuildPacer &pace)
{
    takeDown(true, pace);
}

void RuntimeSurface::takeDown(bool retire, const BuildPacer &pace)
{
    if (m_clearing)
        return;
    ++m_page;
    m_pace = nullptr;
    m_clearing = true;
    bool destroyed = false;
    m_destroyedDuringClear = &destroyed;
    RuntimeContext *context = m_context;
    const QList<QPointer<HmiWidget>> widgets = m_widgets;

    // Looked up once a kind: the stop counts in its first turn, also on a page of thousands.
    QHash<const QMetaObject *, bool> holds;
    for (const QPointer<HmiWidget> &widget : widgets) {
        if (!widget)
            continue;
        const QMetaObject *kind = widget->metaObject();
        auto held = holds.find(kind);
        if (held == holds.end())
            held = holds.insert(kind, kind->indexOfMethod(kReleaseHeld) >= 0);
        if (*held)
            QMetaObject::invokeMethod(widget.data(), "releaseHeld", Qt::DirectConnection);
    }
    context->setActive(false);
    const auto endOrphaned = [context] {
        // The surface and its widgets are gone; the context was left to this clear.
        context->commHub()->closeAll();
        context->shutdown();
        delete context;
    };
    // Runs a local event loop: anything may happen to this surface meanwhile.
    context->waitForPendingWrites();
    if (destroyed) {
        endOrphaned();
        return;
    }

    // The run is stopped (nothing reaches the widgets now); on a page of thousands detaching
    // them all held the window for a good part of a second, so the window may turn between
    // them. Every one is detached before the links close, whatever is answered.
    qsizetype detached = 0;
    for (const QPointer<HmiWidget> &widget : widgets) {
        ++detached;
        if (!widget)
            continue;
        widget->detachRuntime();
        LongTask::spendWidgetDetachedCost();
        if (pace) {
            // What the stop and the detach posted to it goes now, not all in the next turn.
            deliverPosted(widget);
            if (destroyed) {
                endOrphaned();
                return;
            }
            pace(detached, widgets.size());
            if (destroyed) {
                endOrphaned();
                return;
            }
        }
    }
    context->commHub()->closeAll();
    if (retire) {
        for (const QPointer<HmiWidget> &widget : widgets) {
            if (widget && widget->parentWidget() == this)
                m_retiredShown.append(widget);
        }
        m_retired += widgets;
        if (!m_freeing) {
            m_freeing = new QTimer(this);
            connect(m_freeing, &QTimer::timeout, this, &RuntimeSurface::freeRetiredShare);
        }
        m_freeing->start(0);
    } else {
        for (const QPointer<HmiWidget> &widget : widgets) {
            if (widget && widget->parentWidget() == this)
                delete widget.data();
        }
    }
    m_widgets.clear();
    context->shutdown();

    m_destroyedDuringClear = nullptr;
    m_clearing = false;
    if (m_deferredLoad) {
        // Asked for while this clear waited; run once the caller of this clear is done.
        QTimer::singleShot(0, this, [this]() {
            if (m_clearing || !m_deferredLoad)
                return;
            const std::unique_ptr<DeferredLoad> load = std::move(m_deferredLoad);
            loadPage(load->project, load->start);
        });
    }
}

bool RuntimeSurface::freeRetired(const BuildPacer &pace)
{
    if (m_freeing)
        m_freeing->stop();
    const QPointer<RuntimeSurface> self(this);
    const qsizetype total = m_retired.size();
    qsizetype freed = 0;
    while (retireOne(freed)) {
        if (pace && !pace(freed, total)) {
            if (self && retiredCount() > 0)
                m_freeing->start(0);
            return false;
        }
        if (!self)
            return false;
    }
    return true;
}

qsizetype RuntimeSurface::retiredCount() const
{
    return m_retired.size() + m_retiredShown.size();
}

bool RuntimeSurface::retireOne(qsizetype &freed)
{
    // All are hidden first, top-level widgets in the order they were made: what stays until it
    // is freed shows nothing. Then each goes, children before their parents, so that each one
    // freed is a short piece of work whatever its parent holds.
    if (!m_retiredShown.isEmpty()) {
        if (HmiWidget *widget = m_retiredShown.takeFirst().data())
            widget->hide();
        return true;
    }
    if (m_retired.isEmpty())
        return false;
    delete m_retired.takeLast().data();
    // Sorted by the allocator here, a widget at a time, or whichever allocation came next (any
    // widget's, in any turn) sorted what many widgets left at once.
    sortFreedBlocks();
    ++freed;
    return true;
}

void RuntimeSurface::freeRetiredShare()
{
    constexpr qint64 kShareMs = 20;
    QElapsedTimer share;
    share.start();
    qsizetype freed = 0;
    while (share.elapsed() < kShareMs && retireOne(freed)) {
    }
    if (retiredCount() == 0)
        m_freeing->stop();
}

QColor RuntimeSurface::backdropColor()
{
    const bool dark = SableQt::ThemeManager::instance()->effectiveTheme() == SableQt::Theme::Dark;
    return dark ? QColor(43, 43, 43) : QColor(251, 251, 251);
}

void RuntimeSurface::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), backdropColor());
}

} // namespace vtl
