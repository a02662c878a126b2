#include "studio/designer/designview.h"

#include "kit/components/scroll/scrollarea.h"
#include "studio/designer/canvasitem.h"
#include "studio/designer/designscene.h"
#include "studio/designer/renderbudget.h"

#include <QBackingStore>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEngine>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace vtl {

namespace {

constexpr double kMinimumScale = 0.2;
constexpr double kMaximumScale = 4.0;

// A paint walks items for about this long; the rest of what it is asked for waits for the next
// turns.
constexpr qint64 kWalkNsecs = 15 * 1000 * 1000;
// A paint of fewer items than this tells too little of what one costs.
constexpr double kFewestLearnedFrom = 200;

bool scaleAllowed(double scale)
{
    return scale > kMinimumScale && scale < kMaximumScale;
}

QPoint roundedPosition(const QMouseEvent *event)
{
    const QPointF p = event->position();
    return QPoint(int(std::lround(p.x())), int(std::lround(p.y())));
}

} // namespace

DesignView::DesignView(QGraphicsScene *scene, QWidget *parent)
    : QGraphicsView(scene, parent)
{
    // A paint draws the sheet under all it covers: the part of a large canvas left to a later
    // turn keeps what it showed, not a blank.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
}

DesignView::~DesignView() = default;

void DesignView::paintEvent(QPaintEvent *event)
{
    const renderbudget::FrameScope frame;
    if (scene())
        renderbudget::fitCache(cachedPictureBytes());
    // Painting the canvas walks every item under the part painted, and draws it: a view of tens
    // of thousands of widgets took several slices for one paint of it all. A paint to the window
    // covers what the slice's share of the walk allows, a band at a time from the top, and the
    // rest follows in the next turns, where the canvas shows what it did meanwhile. A grab paints
    // it whole.
    const QRegion exposed = event->region();
    if (!qobject_cast<const DesignScene *>(scene()) || exposed.isEmpty() || !paintsToWindow()) {
        QGraphicsView::paintEvent(event);
        return;
    }
    m_unpainted -= exposed;
    const QRect box = exposed.boundingRect();
    const double expected = itemsExpectedIn(box);
    const double bands = std::ceil(expected * m_nsPerItem / double(kWalkNsecs));
    QRegion now = exposed;
    if (bands > 1 && box.height() > 1) {
        const int height = std::max(1, int(std::ceil(box.height() / bands)));
        now = exposed & QRect(box.left(), box.top(), box.width(), height);
        m_unpainted += exposed - now;
    }
    QElapsedTimer took;
    took.start();
    if (now == exposed) {
        QGraphicsView::paintEvent(event);
    } else {
        QPaintEvent part(now);
        QGraphicsView::paintEvent(&part);
    }
    const double painted = itemsExpectedIn(now.boundingRect());
    if (painted >= kFewestLearnedFrom)
        m_nsPerItem = std::max(1.0, double(took.nsecsElapsed() - renderbudget::frameRenderNsecs()) / painted);
    if (!m_unpainted.isEmpty() && !m_unpaintedPosted) {
        m_unpaintedPosted = true;
        // Posted behind the input that came meanwhile.
        QTimer::singleShot(0, this, [this] {
            m_unpaintedPosted = false;
            viewport()->update(m_unpainted);
        });
    }
}

void DesignView::scrollContentsBy(int dx, int dy)
{
    // What is still to be painted moves with the picture the scroll moves.
    m_unpainted.translate(dx, dy);
    QGraphicsView::scrollContentsBy(dx, dy);
}

bool DesignView::paintsToWindow()
{
    QBackingStore *store = viewport()->backingStore();
    if (!store)
        return false;
    QPainter probe(viewport());
    return probe.paintEngine() && probe.paintEngine()->paintDevice() == store->paintDevice();
}

double DesignView::itemsExpectedIn(const QRect &area) const
{
    const auto *canvas = qobject_cast<const DesignScene *>(scene());
    const QRectF sheet(QPointF(0, 0), QSizeF(canvas ? canvas->canvasSize() : QSize()));
    if (!canvas || sheet.isEmpty() || area.isEmpty())
        return 0;
    const QRectF covered = mapToScene(area).boundingRect() & sheet;
    return double(canvas->topLevelItems().size()) * covered.width() * covered.height()
           / (sheet.width() * sheet.height());
}

qint64 DesignView::cachedPictureBytes()
{
    // Each share of the canvas's first renders is a paint of its own: on a page of thousands,
    // walking every widget at each of them cost as much as the renders. Moves and resizes that
    // leave the items as they are change the figure little, and the cache has room above it.
    PictureBytesMemo now{viewportTransform(), viewport()->size(), viewport()->devicePixelRatioF(),
                         CanvasItem::stackingGeneration(), -1};
    const bool canvas = qobject_cast<const DesignScene *>(scene()) != nullptr;
    const bool same = canvas && m_pictureBytes.bytes >= 0 && now.transform == m_pictureBytes.transform
                      && now.viewport == m_pictureBytes.viewport && qFuzzyCompare(now.ratio, m_pictureBytes.ratio)
                      && now.generation == m_pictureBytes.generation;
    if (same)
        return m_pictureBytes.bytes;
    now.bytes = walkCachedPictureBytes();
    m_pictureBytes = now;
    return m_pictureBytes.bytes;
}

qint64 DesignView::walkCachedPictureBytes() const
{
    // As the scene caches an item's picture: its bounds on the viewport, a pixel around, cut to
    // the viewport when it reaches beyond, four bytes a pixel.
    const QRect shown = viewport()->rect();
    const QTransform transform = viewportTransform();
    const qreal ratio = viewport()->devicePixelRatioF();
    const QRectF sight = mapToScene(shown).boundingRect();
    qint64 bytes = 0;
    const auto add = [&](const QGraphicsItem *item) {
        if (!item || item->cacheMode() != QGraphicsItem::DeviceCoordinateCache || !item->isVisible())
            return;
        const QRectF bounds = item->sceneBoundingRect();
        if (!bounds.intersects(sight))
            return;
        const QRect device = transform.mapRect(bounds).toAlignedRect().adjusted(-1, -1, 1, 1) & shown;
        bytes += qint64(std::ceil(device.width() * ratio)) * qint64(std::ceil(device.height() * ratio)) * 4;
    };
    // On the canvas only the live widgets keep pictures: their holders are walked once. Asked
    // for the items in sight, the scene sorts them all into stacking order first, which on a
    // page of thousands was most of each paint.
    if (const auto *canvas = qobject_cast<const DesignScene *>(scene())) {
        for (const CanvasItem *item : canvas->allItems())
            add(item->liveWidgetItem());
        return bytes;
    }
    for (const QGraphicsItem *item :
         scene()->items(sight, Qt::IntersectsItemBoundingRect, Qt::DescendingOrder, transform))
        add(item);
    return bytes;
}

void DesignView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::MiddleButton) {
        if (!m_panning && event->buttons() == Qt::MiddleButton) {
            m_panning = true;
            m_lastPanPoint = roundedPosition(event);
            m_hadCursor = viewport()->testAttribute(Qt::WA_SetCursor);
            m_savedCursor = viewport()->cursor();
            viewport()->setCursor(Qt::ClosedHandCursor);
        }
        event->accept();
        return;
    }
    if (m_panning) {
        event->accept();
        return;
    }
    QGraphicsView::mousePressEvent(event);
}

void DesignView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_panning) {
        QGraphicsView::mouseMoveEvent(event);
        return;
    }
    // The release may have gone elsewhere; the first move without the button ends the pan.
    if (!(event->buttons() & Qt::MiddleButton)) {
        endPan();
        return;
    }
    const QPoint p = roundedPosition(event);
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + m_lastPanPoint.x() - p.x());
    verticalScrollBar()->setValue(verticalScrollBar()->value() + m_lastPanPoint.y() - p.y());
    m_lastPanPoint = p;
    event->accept();
}

void DesignView::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_panning) {
        QGraphicsView::mouseReleaseEvent(event);
        return;
    }
    if (event->button() == Qt::MiddleButton)
        endPan();
    event->accept();
}

void DesignView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::MiddleButton || m_panning) {
        event->accept();
        return;
    }
    QGraphicsView::mouseDoubleClickEvent(event);
}

void DesignView::wheelEvent(QWheelEvent *event)
{
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QGraphicsView::wheelEvent(event);
        return;
    }
    const double factor = event->angleDelta().y() > 0 ? 1.1 : 1 / 1.1;
    if (scaleAllowed(transform().m11() * factor))
        scale(factor, factor);
    // A Ctrl wheel never scrolls, also at a limit.
    event->accept();
}

void DesignView::contextMenuEvent(QContextMenuEvent *event)
{
    if (m_panning) {
        event->accept();
        return;
    }
    if (!m_contextMenuHandler) {
        QGraphicsView::contextMenuEvent(event);
        return;
    }
    if (event->reason() == QContextMenuEvent::Keyboard) {
        // Where the text cursor would be means the view's corner here: nothing to go by.
        const QPoint centre = viewport()->rect().center();
        m_contextMenuHandler(viewport()->mapToGlobal(centre), mapToScene(centre), true);
    } else {
        m_contextMenuHandler(event->globalPos(), mapToScene(event->pos()), false);
    }
    event->accept();
}

void DesignView::endPan()
{
    m_panning = false;
    if (m_hadCursor)
        viewport()->setCursor(m_savedCursor);
    else
        viewport()->unsetCursor();
}

void setUpDesignView(DesignView *view)
{
    view->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    view->setDragMode(QGraphicsView::RubberBandDrag);
    view->setAlignment(Qt::AlignCenter);
    view->setFrameShape(QFrame::NoFrame);
    view->setAcceptDrops(true);
    view->setViewportUpdateMode(QGraphicsView::SmartViewportUpdate);
    // The sheet and its grid are drawn once: a drag then repaints only the widgets it moves
    // over, not the grid's dots beneath them (the scene invalidates the cache).
    view->setCacheMode(QGraphicsView::CacheBackground);
    new SableQt::SmoothScrollDelegate(view);
}

bool zoomDesignView(QGraphicsView *view, double factor)
{
    if (!scaleAllowed(view->transform().m11() * factor))
        return false;
    view->scale(factor, factor);
    return true;
}

void fitDesignView(QGraphicsView *view, const QSize &canvasSize)
{
    const QRectF rect(-16, -16, canvasSize.width() + 32, canvasSize.height() + 32);
    const QSize viewport = view->viewport()->size();
    if (viewport.isEmpty())
        return;
    const double scale = std::min({1.0, viewport.width() / rect.width(), viewport.height() / rect.height()});
    view->setTransform(QTransform::fromScale(scale, scale));
    view->centerOn(rect.center());
}

MirroredIconEngine::MirroredIconEngine(const QIcon &source)
    : m_source(source)
{
}

MirroredIconEngine::~MirroredIconEngine() = default;

void MirroredIconEngine::paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state)
{
    painter->save();
    painter->translate(rect.left() + rect.right() + 1, 0);
    painter->scale(-1, 1);
    m_source.paint(painter, rect, Qt::AlignCenter, mode, state);
    painter->restore();
}

QPixmap MirroredIconEngine::pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state)
{
    const QPixmap source = m_source.pixmap(size, mode, state);
    // QImage::flipped arrives with Qt 6.9; mirrored says the same in 6.4.
    QPixmap mirrored = QPixmap::fromImage(source.toImage().mirrored(true, false));
    mirrored.setDevicePixelRatio(source.devicePixelRatio());
    return mirrored;
}

QIconEngine *MirroredIconEngine::clone() const
{
    return new MirroredIconEngine(m_source);
}

} // namespace vtl
