#include "runtime_app/playerwindow.h"

#include "core/common/heaptrim.h"
#include "core/common/imagefile.h"
#include "core/project/project.h"
#include "gui/longtask.h"
#include "kit/common/sableconfig.h"
#include "kit/common/sableicon.h"
#include "kit/components/buttons/button.h"
#include "kit/components/dialogs/maskdialogbase.h"
#include "kit/components/infobar/infobar.h"
#include "kit/components/window/titlebar.h"
#include "runtime/hmi/panels/periodictaskspanel.h"
#include "runtime/hmi/panels/projectdatamonitor.h"
#include "runtime/hmi/runtimecontext.h"
#include "runtime/hmi/runtimesurface.h"

#include <QApplication>
#include <QEvent>
#include <QPaintEvent>
#include <QGraphicsProxyWidget>
#include <QtWidgets/private/qgraphicsitem_p.h>
#include <QtWidgets/private/qwidget_p.h>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QImageReader>
#include <QPainter>
#include <QPixmapCache>
#include <QPointer>
#include <QStyleOptionGraphicsItem>
#include <QPushButton>
#include <QTimer>
#include <QResizeEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace vtl {

namespace {

int heapTrimIntervalMs = 5 * 60 * 1000;

// Pop-ups and dialogs opened by widgets inside the scaled page become real windows at
// their normal size instead of further proxies scaled with the page.
class CanvasPopupFilter : public QObject
{
public:
    explicit CanvasPopupFilter(RuntimeSurface *host)
        : QObject(host)
        , m_host(host)
    {
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::ParentChange && event->type() != QEvent::Polish)
            return false;
        if (!watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        if (widget == m_host || !widget->isWindow()
            || widget->windowFlags().testFlag(Qt::BypassGraphicsProxyWidget)) {
            return false;
        }
        for (QWidget *up = widget->parentWidget(); up; up = up->parentWidget()) {
            if (up == m_host) {
                widget->setWindowFlag(Qt::BypassGraphicsProxyWidget, true);
                break;
            }
        }
        return false;
    }

private:
    RuntimeSurface *m_host;
};

// The whole cells (page units, pixels) a rectangle touches. An edge that misses a whole cell
// only by the rounding of its scaling is taken as on it: a change never reaches a neighbour
// for a millionth of a unit.
QRect cellsCovering(const QRectF &area)
{
    constexpr double slack = 1e-6;
    const int left = int(std::floor(area.left() + slack));
    const int top = int(std::floor(area.top() + slack));
    const int right = int(std::ceil(area.right() - slack));
    const int bottom = int(std::ceil(area.bottom() - slack));
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

// The union of many rectangles, taken in pairs: a region grown one rectangle at a time copies
// all it holds at each one, and a frame of a large page brings hundreds.
QRegion unionOf(std::vector<QRegion> parts)
{
    if (parts.empty())
        return QRegion();
    while (parts.size() > 1) {
        const size_t half = (parts.size() + 1) / 2;
        for (size_t i = 0; i < parts.size() / 2; ++i)
            parts[i] = parts[2 * i].united(parts[2 * i + 1]);
        if (parts.size() % 2 != 0)
            parts[half - 1] = parts.back();
        parts.resize(half);
    }
    return parts.front();
}

// Paints the given units of the page. Qt's render first hands out the moves and resizes still
// pending anywhere in the page's window, a walk over every widget of it at each frame; a page
// that shows has none to hand out (a widget gets them as it shows, and one hidden is not
// painted), so the page is rendered as from within a render of its own, which skips the walk.
void renderShownPage(QWidget *page, QPainter *painter, const QPoint &at, const QRegion &units)
{
    QWidgetPrivate *d = QWidgetPrivate::get(page);
    if (!page->isVisible() || !d->extra || d->extra->inRenderWithPainter) {
        page->render(painter, at, units);
        return;
    }
    d->extra->inRenderWithPainter = true;
    page->render(painter, at, units);
    d->extra->inRenderWithPainter = false;
}

// While a part of the page is painted at a scale: the paint of a widget whose part of the area
// painted covers no pixel at all once scaled. Qt paints such a widget with no clip at all, over
// its whole rectangle and the pixels beside (that a paint of the whole page leaves to the widget
// beneath); it shows nothing there.
class SliverFilter : public QObject
{
public:
    SliverFilter(QWidget *page, const QTransform &toPicture)
        : m_page(page)
        , m_toPicture(toPicture)
    {
        qApp->installEventFilter(this);
    }
    ~SliverFilter() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        if (widget != m_page && !m_page->isAncestorOf(widget))
            return false;
        const QPoint at = widget->mapTo(m_page, QPoint(0, 0));
        const QTransform toPicture = QTransform::fromTranslate(at.x(), at.y()) * m_toPicture;
        return toPicture.map(static_cast<QPaintEvent *>(event)->region()).isEmpty();
    }

private:
    QWidget *m_page;
    QTransform m_toPicture;
};

// The page's proxy keeps a picture of the page at the view's scale, in device pixels, and paints
// into it only the widgets over the pixels that changed. A plain proxy gets the bounding rectangle
// of all areas that changed since the last frame; on a large page whose values change all over
// it, that is the whole page, every widget of which was painted again on every change. Qt's own
// picture of the item clears a pixel more around each change than the change touches (at a tenth
// of a pixel per unit, ten units around it): those pixels come back from this picture unpainted,
// so a widget that shares no pixel with a change gets no paint for it.
class PageProxy : public QGraphicsProxyWidget
{
public:
    PageProxy() { setCacheMode(QGraphicsItem::DeviceCoordinateCache); }

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        QWidget *page = widget();
        if (!page || !page->isVisible())
            return;
        // Qt's record of the areas changed since its picture was painted, in page units; read
        // before Qt clears it once this paint returns.
        const QGraphicsItemCache *record = QGraphicsItemPrivate::get(this)->extraItemCache();
        const QTransform toDevice = painter->deviceTransform();
        if (toDevice.type() > QTransform::TxScale || !toDevice.isInvertible())
            return paintUnkept(painter, page);
        // The picture's pixels are the device's, moved by whole pixels so that the page's origin
        // falls in its first pixel.
        const QPointF origin = toDevice.map(QPointF(0, 0));
        const QPoint shift(int(std::floor(origin.x())), int(std::floor(origin.y())));
        const QTransform toPicture = toDevice * QTransform::fromTranslate(-shift.x(), -shift.y());
        const QRect pagePixels = cellsCovering(toPicture.mapRect(rect()));
        const QSize size(pagePixels.right() + 1, pagePixels.bottom() + 1);
        if (size.isEmpty())
            return;

        // What Qt clears and takes from this paint, in the picture's pixels.
        painter->save();
        painter->setWorldTransform(QTransform::fromTranslate(shift.x(), shift.y())
                                   * QTransform::fromScale(1 / painter->device()->devicePixelRatioF(),
                                                           1 / painter->device()->devicePixelRatioF()));
        const bool partial = painter->hasClipping();
        const QRegion cleared = partial ? painter->clipRegion() : QRegion(QRect(QPoint(0, 0), size));

        // The same mapping as before is kept as it was: the page's widgets paint each frame at
        // exactly the places of the last, to the last bit, as in a paint of the whole page.
        const bool kept = m_picture.size() == size && sameGrid(m_toPicture, toPicture);
        if (!kept) {
            m_picture = QImage(size, QImage::Format_ARGB32_Premultiplied);
            m_spare = QImage(size, QImage::Format_ARGB32_Premultiplied);
            m_toPicture = toPicture;
        }
        if (!kept || !partial || record->allExposed) {
            // A new scale or place, or Qt's picture painted whole: this one is painted whole too.
            m_picture.fill(Qt::transparent);
            renderInto(page, QRegion(QRect(QPoint(0, 0), size)), painter->renderHints());
        } else {
            // The pixels the changes touch; anything Qt clears beyond what it clears around them
            // (a part of its picture it made anew) is painted afresh as well.
            std::vector<QRegion> touched;
            std::vector<QRegion> around;
            touched.reserve(size_t(record->exposed.size()) + 1);
            around.reserve(size_t(record->exposed.size()));
            for (const QRectF &area : record->exposed) {
                const QRectF onPicture = m_toPicture.mapRect(area & rect());
                if (onPicture.isEmpty())
                    continue;
                touched.emplace_back(cellsCovering(onPicture));
                around.emplace_back(onPicture.toRect().adjusted(-2, -2, 2, 2));
            }
            touched.push_back(cleared.subtracted(unionOf(std::move(around))));
            const QRegion changed = unionOf(std::move(touched)) & cleared;
            if (!changed.isEmpty())
                renderInto(page, changed, painter->renderHints());
        }
        painter->setCompositionMode(QPainter::CompositionMode_Source);
        const QRect bounds = cleared.boundingRect() & QRect(QPoint(0, 0), size);
        painter->drawImage(bounds.topLeft(), m_picture, bounds);
        painter->restore();
    }

private:
    // Whether two mappings of the page put it on the same pixels: the place Qt paints at moves
    // by whole pixels from one frame to the next, and what is left of it by rounding.
    static bool sameGrid(const QTransform &a, const QTransform &b)
    {
        constexpr double slack = 1e-6;
        return std::abs(a.m11() - b.m11()) < slack * std::abs(b.m11()) && std::abs(a.m22() - b.m22()) < slack * std::abs(b.m22())
               && std::abs(a.dx() - b.dx()) < slack && std::abs(a.dy() - b.dy()) < slack;
    }

    // Paints the page's widgets over the given pixels of the picture and only those pixels: the
    // widgets paint the whole units over them, each clipped to its own rectangle as in a paint of
    // the whole page, with no clip on their painter (a clip there becomes the clip of every widget
    // rendered, so a title's descender that a full paint cuts at the title's edge would be drawn
    // into the row of the value beneath it, and stay). The pixels around that the units reach in
    // part are put back as they were.
    void renderInto(QWidget *page, const QRegion &pixels, QPainter::RenderHints hints)
    {
        const QTransform toPage = m_toPicture.inverted();
        const QRect whole(QPoint(0, 0), m_picture.size());
        std::vector<QRegion> parts;
        parts.reserve(size_t(pixels.rectCount()));
        for (const QRect &area : pixels)
            parts.emplace_back(cellsCovering(toPage.mapRect(QRectF(area))));
        const QRegion units = unionOf(std::move(parts)) & rect().toAlignedRect();
        if (units.isEmpty())
            return;
        parts = {};
        parts.reserve(size_t(units.rectCount()));
        for (const QRect &area : units)
            parts.emplace_back(cellsCovering(m_toPicture.mapRect(QRectF(area))).adjusted(-1, -1, 1, 1));
        const QRegion reached = unionOf(std::move(parts)) & whole;
        const QRegion around = reached.subtracted(pixels);
        copyPixels(m_picture, m_spare, around);
        {
            QPainter onPicture(&m_picture);
            onPicture.setRenderHints(hints);
            onPicture.setTransform(m_toPicture);
            SliverFilter slivers(page, m_toPicture);
            renderShownPage(page, &onPicture, units.boundingRect().topLeft(), units);
        }
        copyPixels(m_spare, m_picture, around);
    }

    // Copies the region's pixels between two pictures of the same size.
    static void copyPixels(const QImage &from, QImage &to, const QRegion &region)
    {
        const QRect whole = from.rect();
        for (const QRect &area : region) {
            const QRect part = area & whole;
            if (part.isEmpty())
                continue;
            const size_t bytes = size_t(part.width()) * 4;
            for (int y = part.top(); y <= part.bottom(); ++y)
                std::memcpy(to.scanLine(y) + part.left() * 4, from.constScanLine(y) + part.left() * 4, bytes);
        }
    }

    // A view that turns or shears the page: painted as Qt asks, kept by Qt alone.
    void paintUnkept(QPainter *painter, QWidget *page)
    {
        m_picture = QImage();
        painter->save();
        painter->setClipping(false);
        page->render(painter);
        painter->restore();
    }

    QImage m_picture;
    // Where renderInto keeps the pixels it puts back.
    QImage m_spare;
    QTransform m_toPicture;
};

// Holds the page as its one scene item and scales it, whole and centred, to the view.
class CanvasView : public QGraphicsView
{
public:
    CanvasView(RuntimeSurface *surface, QWidget *parent)
        : QGraphicsView(parent)
        , m_surface(surface)
    {
        setObjectName(QStringLiteral("canvasView"));
        auto *scene = new QGraphicsScene(this);
        setScene(scene);
        qApp->installEventFilter(new CanvasPopupFilter(surface));
        auto *proxy = new PageProxy;
        proxy->setWidget(surface);
        scene->addItem(proxy);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setAlignment(Qt::AlignCenter);
        setViewportUpdateMode(QGraphicsView::SmartViewportUpdate);
        setOptimizationFlag(QGraphicsView::DontSavePainterState, true);
        setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
        setStyleSheet(QStringLiteral("QGraphicsView { background: transparent; border: none; }"));
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QGraphicsView::resizeEvent(event);
        const QSize port = viewport()->size();
        if (port.width() < 1 || port.height() < 1)
            return;
        const QRectF rect(QPointF(0, 0), QSizeF(m_surface->size()));
        if (rect.isEmpty())
            return;
        setSceneRect(rect);
        // Room in Qt's pixmap cache for the page's picture at the view's size, with some to spare
        // (a picture that does not fit would be painted whole on every change).
        const qint64 pictureKb = qint64(port.width()) * port.height() * 4 * devicePixelRatio() * devicePixelRatio() / 1024;
        if (QPixmapCache::cacheLimit() < 2 * pictureKb)
            QPixmapCache::setCacheLimit(int(std::min<qint64>(2 * pictureKb, std::numeric_limits<int>::max())));
        const qreal scale = std::min(port.height() / rect.height(), port.width() / rect.width());
        setTransform(QTransform::fromScale(scale, scale));
        centerOn(rect.center());
    }

private:
    RuntimeSurface *m_surface;
};

// Every image frame of the file as one pixmap of the icon; null when none can be read.
QIcon loadIconFile(const QString &path)
{
    QIcon icon;
    if (path.isEmpty())
        return icon;
    ImageFileReader file(path);
    QImageReader &reader = file.reader();
    do {
        const QImage frame = reader.read();
        if (frame.isNull())
            break;
        icon.addPixmap(QPixmap::fromImage(frame));
    } while (reader.jumpToNextImage());
    return icon;
}

int roundedToInt(double value)
{
    const double r = std::round(value);
    if (r >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (r <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(r);
}

} // namespace

PlayerWindow::PlayerWindow(const Project &project, QWidget *parent, bool startCommunication, PageStart when)
    : SableQt::SableWidget(parent)
    , m_startCommunication(startCommunication)
    , m_progressDelayMs(LongTask::kShowDelayMs)
{
    setMicaEffectEnabled(SableQt::SableConfig::instance()->micaEnabled());
    setWindowTitle(project.appName);
    QIcon icon = loadIconFile(project.iconPath());
    if (icon.isNull())
        icon = QIcon(QStringLiteral(":/vantelo/logo.png"));
    setWindowIcon(icon);
    titleBar()->raise();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, titleBar()->height(), 0, 0);
    m_surface = new RuntimeSurface();
    auto *view = new CanvasView(m_surface, this);
    layout->addWidget(view, 1);

    if (auto *barLayout = qobject_cast<QHBoxLayout *>(titleBar()->layout())) {
        auto *buttons = new QWidget(titleBar());
        auto *buttonsLayout = new QHBoxLayout(buttons);
        buttonsLayout->setContentsMargins(0, 0, 6, 0);
        buttonsLayout->setSpacing(4);
        const QJsonValue points = project.logic.value(QLatin1String("points"));
        if (points.isArray() && !points.toArray().isEmpty()) {
            auto *monitor = new SableQt::TransparentPushButton(tr("工程数据监视"), buttons);
            monitor->setIcon(SableQt::sableIconToIcon(SableQt::SableIcon::View, SableQt::Theme::Auto));
            monitor->setObjectName(QStringLiteral("playerDataMonitorButton"));
            monitor->setFixedHeight(26);
            const QJsonObject logic = project.logic;
            RuntimeSurface *surface = m_surface;
            connect(monitor, &QPushButton::clicked, this, [this, logic, surface] {
                openProjectDataMonitor(logic, surface->context()->projectData(), this);
            });
            buttonsLayout->addWidget(monitor);
        }
        QPushButton *tasks = createPeriodicTasksButton(m_surface->context()->periodicSender(), buttons);
        tasks->setFixedHeight(26);
        buttonsLayout->addWidget(tasks);
        barLayout->insertWidget(std::max(0, barLayout->count() - 1), buttons, 0, Qt::AlignVCenter);
    }

    connect(m_surface, &RuntimeSurface::notificationRequested, this, &PlayerWindow::onNotificationRequested);
    if (when == PageStart::Now) {
        m_surface->loadPage(project, startCommunication);
    } else {
        m_pending = std::make_unique<Project>(project);
        // The view fits the page's size as the window shows it, before the page is there.
        m_surface->setFixedSize(project.canvasWidth, project.canvasHeight);
    }

    QSize first(project.canvasWidth + 24, titleBar()->height() + project.canvasHeight + 24);
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QSize available = screen->availableGeometry().size();
        first = first.boundedTo(
            QSize(roundedToInt(available.width() * 0.95), roundedToInt(available.height() * 0.95)));
    }
    resize(first);

    // A page that runs for months frees short-lived values every second, and the allocator
    // keeps a little more of that freed memory touched each hour: without a trim now and then
    // the resident size creeps up while what the page holds stays the same.
    auto *trim = new QTimer(this);
    trim->setObjectName(QStringLiteral("heapTrimTimer"));
    trim->setTimerType(Qt::CoarseTimer);
    trim->setInterval(heapTrimIntervalMs);
    connect(trim, &QTimer::timeout, this, [] { releaseFreedMemory(8u * 1024 * 1024); });
    trim->start();
    // The view paints each frame through scratch pictures of its own size.
    keepLargeBlocksApart(128u * 1024);
}

PlayerWindow::~PlayerWindow() = default;

bool PlayerWindow::startPage(QString *error)
{
    if (!m_pending)
        return true;
    const std::unique_ptr<Project> project = std::move(m_pending);
    const QPointer<PlayerWindow> self(this);
    bool built = false;
    {
        // A page of many widgets takes long to build: made in slices, the window turns
        // meanwhile, and a cancel leaves it empty.
        LongTask task(this, tr("正在启动"), m_progressDelayMs);
        task.setCountedStep(tr("正在创建控件（%1 / %2）"));
        built = m_surface->loadPage(*project, m_startCommunication, task.pacer(), error);
    }
    return self && built;
}

void PlayerWindow::setHeapTrimIntervalMsForTests(int ms)
{
    heapTrimIntervalMs = ms;
}

void PlayerWindow::resizeEvent(QResizeEvent *event)
{
    SableQt::SableWidget::resizeEvent(event);
    // An open masked dialog stays above the page after a resize.
    for (QObject *child : children()) {
        auto *dialog = qobject_cast<SableQt::MaskDialogBase *>(child);
        if (dialog && dialog->isVisible())
            dialog->raise();
    }
}

void PlayerWindow::onNotificationRequested(const QString &title, const QString &content, const QString &type,
                                           int durationMs)
{
    SableQt::InfoBarIcon kind = SableQt::InfoBarIcon::Info;
    if (type == QStringLiteral("成功"))
        kind = SableQt::InfoBarIcon::Success;
    else if (type == QStringLiteral("警告"))
        kind = SableQt::InfoBarIcon::Warning;
    else if (type == QStringLiteral("错误"))
        kind = SableQt::InfoBarIcon::Error;
    SableQt::InfoBar::create(kind, title, content, Qt::Horizontal, true, durationMs > 0 ? durationMs : 2000,
                             SableQt::InfoBarPosition::TopRight, this);
}

} // namespace vtl
