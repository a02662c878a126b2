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
#include <QtWidgets/private/qwidget_p.h>
#include <QtWidgets/private/qwidgetrepaintmanager_p.h>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QImageReader>
#include <QElapsedTimer>
#include <QPainter>
#include <QPointer>
#include <QStyleOptionGraphicsItem>
#include <QPushButton>
#include <QTimer>
#include <QResizeEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

namespace vtl {

namespace {

int heapTrimIntervalMs = 5 * 60 * 1000;

// Spent in each paint of a widget of the page, by tests that make painting slow.
std::function<void()> &pagePaintCost()
{
    static std::function<void()> cost;
    return cost;
}

// While changes keep coming, the page's frames come at most this often, and never sooner after
// one than that one took: the rest of the time goes to the sockets and timers.
constexpr int kFrameGapMs = 50;
// A frame paints for about this long at most; what is left is painted in the frames after it.
constexpr int kFrameBudgetMs = 20;
// The squares, in device pixels, a frame that would take longer is painted in.
constexpr int kTilePixels = 256;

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

// Qt's private records are laid out as in the Qt this was built against, and only there: run
// with another Qt, the page is painted and its changes taken through Qt's public calls alone.
bool qtRecordsReadable()
{
    static const bool same = qstrcmp(qVersion(), QT_VERSION_STR) == 0;
    return same;
}

// Paints the given units of the page, or of a widget of it. Qt's render first hands out the moves
// and resizes still pending anywhere in the page's window, a walk over every widget of it, for
// each widget rendered; a page that shows has none to hand out (a widget gets them as it shows,
// and one hidden is not painted), so it and its widgets are rendered as from within a render of
// their own, which skips the walk. A widget without Qt's extra record is given one: without it,
// a frame painting a hundred widgets of a page of ten thousand walked the window a hundred times.
void renderShownPage(QWidget *page, QPainter *painter, const QPoint &at, const QRegion &units,
                     QWidget::RenderFlags flags = QWidget::DrawWindowBackground | QWidget::DrawChildren)
{
    QWidgetPrivate *d = qtRecordsReadable() ? QWidgetPrivate::get(page) : nullptr;
    if (!d || !page->isVisible() || units.isEmpty() || (d->extra && d->extra->inRenderWithPainter)) {
        page->render(painter, at, units, flags);
        return;
    }
    if (!d->extra)
        d->createExtra();
    // What Qt's own preparation would still do: keep a masked widget within its mask.
    QRegion region = units;
    if (!(flags & QWidget::IgnoreMask) && d->extra->hasMask)
        region &= d->extra->mask;
    if (region.isEmpty())
        return;
    const QPoint shift = region.boundingRect().topLeft() - units.boundingRect().topLeft();
    d->extra->inRenderWithPainter = true;
    page->render(painter, at + shift, region, flags);
    d->extra->inRenderWithPainter = false;
}

// The page's own widgets with their rectangles in stacking order, kept between frames. Qt's
// render of the page looks at every widget of it at every frame, and takes a region apart for
// each whose rectangle lies within the bounds of what is painted; on a page of thousands that
// walk costs more than the few widgets a frame paints. The list is made again when a widget
// comes, goes, moves, resizes or is raised.
class PageWidgets : public QObject
{
public:
    void watch(QWidget *page)
    {
        if (m_page)
            m_page->removeEventFilter(this);
        m_page = page;
        m_stale = true;
        if (page)
            page->installEventFilter(this);
    }

    // The page's widgets shown that the units reach, the lowest first; false where the page must
    // be painted through Qt's walk (a widget there, or any, draws through a graphics effect,
    // which may reach beyond its rectangle).
    bool reached(const QRegion &units, std::vector<QWidget *> &found)
    {
        found.clear();
        if (!m_page)
            return false;
        if (m_stale)
            rebuild();
        if (m_anyEffect)
            return false;
        const QRect bounds = units.boundingRect();
        for (const Entry &entry : m_entries) {
            if (!entry.rect.intersects(bounds) || !units.intersects(entry.rect))
                continue;
            QWidget *widget = entry.widget.data();
            // One deleted goes without a word to the page while it is taken apart.
            if (!widget) {
                m_stale = true;
                return reached(units, found);
            }
            if (widget->isHidden() || widget->isWindow())
                continue;
            if (widget->graphicsEffect())
                return false;
            found.push_back(widget);
        }
        return true;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::ChildAdded:
        case QEvent::ChildRemoved:
            if (watched == m_page && static_cast<QChildEvent *>(event)->child()->isWidgetType())
                m_stale = true;
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::ZOrderChange:
            if (watched != m_page)
                m_stale = true;
            break;
        default:
            break;
        }
        return false;
    }

private:
    struct Entry
    {
        QRect rect;
        QPointer<QWidget> widget;
    };

    void rebuild()
    {
        m_stale = false;
        m_anyEffect = false;
        m_entries.clear();
        for (QObject *child : m_page->children()) {
            if (!child->isWidgetType())
                continue;
            auto *widget = static_cast<QWidget *>(child);
            if (widget->isWindow())
                continue;
            widget->installEventFilter(this);
            m_anyEffect = m_anyEffect || widget->graphicsEffect();
            m_entries.push_back({widget->geometry(), widget});
        }
    }

    QPointer<QWidget> m_page;
    std::vector<Entry> m_entries;
    bool m_stale = true;
    bool m_anyEffect = false;
};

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
        if (toPicture.map(static_cast<QPaintEvent *>(event)->region()).isEmpty())
            return true;
        if (pagePaintCost())
            pagePaintCost()();
        return false;
    }

private:
    QWidget *m_page;
    QTransform m_toPicture;
};

// Paces the page's frames: a change after a quiet spell is painted at once, and while changes
// keep coming the page's changed areas go to its picture at most every kFrameGapMs, or as long
// after a frame as that frame took, whichever is later; a burst of replies makes one frame. What
// a frame left unpainted comes back with the next one.
class FramePacer : public QObject
{
public:
    // changed takes the areas of the page that changed, in its units, when they are handed on;
    // owedDue asks again for what a frame left, once the next frame is due.
    FramePacer(QObject *parent, std::function<void(const QRegion &)> changed, std::function<void()> owedDue)
        : QObject(parent)
        , m_changed(std::move(changed))
        , m_owedDue(std::move(owedDue))
    {
        m_clock.start();
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, [this] { frameDue(); });
    }

    void watch(QWidget *page)
    {
        if (m_page)
            m_page->removeEventFilter(this);
        m_page = page;
        if (page)
            page->installEventFilter(this);
    }

    // A frame of the page was painted, taking this long, and left some of it undone or not.
    void painted(qint64 tookMs, bool owes)
    {
        m_nextAt = m_clock.elapsed() + std::max<qint64>(kFrameGapMs, tookMs);
        m_owes = owes;
        if (owes)
            schedule();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_page || event->type() != QEvent::UpdateRequest || m_delivering)
            return false;
        if (m_clock.elapsed() < m_nextAt) {
            m_held = true;
            schedule();
            return true;
        }
        takeChanges();
        return false;
    }

private:
    void schedule()
    {
        if (!m_timer.isActive())
            m_timer.start(int(std::clamp<qint64>(m_nextAt - m_clock.elapsed(), 0, kFrameGapMs + kFrameBudgetMs)));
    }

    void frameDue()
    {
        if (m_clock.elapsed() < m_nextAt)
            return schedule();
        if (m_owes) {
            m_owes = false;
            m_owedDue();
        }
        if (m_held && m_page) {
            m_held = false;
            takeChanges();
            QEvent request(QEvent::UpdateRequest);
            m_delivering = true;
            QCoreApplication::sendEvent(m_page, &request);
            m_delivering = false;
        }
    }

    // Takes the page's changed areas from Qt before its repaint manager hands them to the proxy:
    // that takes from each changed widget's area what opaque widgets above it cover, looking at
    // every widget of the page above it for each change, and hands the proxy each rectangle
    // left, which Qt's picture of the item collects one by one. On a page of thousands of
    // widgets both cost more than the paint. A widget taken is left with nothing to paint and
    // marked as moved, so the manager lets it go without the look.
    void takeChanges()
    {
        if (!qtRecordsReadable())
            return;
        QWidgetRepaintManager *manager = QWidgetPrivate::get(m_page)->maybeRepaintManager();
        if (!manager)
            return;
        std::vector<QRegion> parts;
        for (QWidget *widget : manager->dirtyWidgetList()) {
            QWidgetPrivate *d = QWidgetPrivate::get(widget);
            QRegion area = d->dirty & d->clipRect();
            d->clipToEffectiveMask(area);
            if (!area.isEmpty())
                parts.push_back(widget == m_page ? area : area.translated(widget->mapTo(m_page, QPoint(0, 0))));
            d->dirty = QRegion();
            d->isMoved = true;
        }
        // What the page itself must repaint: where a widget of it moved, resized, went or hid.
        // The manager paints it too, after these; the picture must have it painted again as well.
        const QRegion uncovered = manager->dirtyRegion();
        if (!uncovered.isEmpty())
            parts.push_back(uncovered);
        if (!parts.empty())
            m_changed(unionOf(std::move(parts)));
    }

    std::function<void(const QRegion &)> m_changed;
    std::function<void()> m_owedDue;
    QPointer<QWidget> m_page;
    QElapsedTimer m_clock;
    QTimer m_timer;
    qint64 m_nextAt = 0;
    bool m_held = false;
    bool m_delivering = false;
    bool m_owes = false;
};

// The page's proxy keeps a picture of the page at the view's scale, in device pixels, and paints
// into it only the widgets over the pixels that changed. A plain proxy gets the bounding rectangle
// of all areas that changed since the last frame; on a large page whose values change all over
// it, that is the whole page, every widget of which was painted again on every change. The item
// has no cache of Qt's besides: Qt would keep a second picture of the page's size and copy it
// whole at each frame it paints into it. What the view repaints comes from this picture; only
// the pixels the page's changes touch (from the pacer) are painted again, so a widget that
// shares no pixel with a change gets no paint for it.
class PageProxy : public QGraphicsProxyWidget
{
public:
    PageProxy()
        : m_pacer(new FramePacer(
              this, [this](const QRegion &units) { takeChanges(units); }, [this] { askFor(m_owed); }))
    {
        setCacheMode(QGraphicsItem::NoCache);
    }

    void setPage(QWidget *page)
    {
        setWidget(page);
        m_pacer->watch(page);
        m_widgets.watch(page);
    }

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        QWidget *page = widget();
        if (!page || !page->isVisible())
            return;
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

        // What the view repaints now, in the picture's pixels.
        painter->save();
        // The device transform holds, besides the view's, where the view lies in the window's
        // backing store and the screen's pixel ratio; the world transform set must leave them in.
        painter->setWorldTransform(QTransform::fromTranslate(shift.x(), shift.y()) * toDevice.inverted()
                                   * painter->worldTransform());
        const QRect pictureRect(QPoint(0, 0), size);
        const QRegion cleared = painter->hasClipping() ? painter->clipRegion() & pictureRect : QRegion(pictureRect);

        // The same mapping as before is kept as it was: the page's widgets paint each frame at
        // exactly the places of the last, to the last bit, as in a paint of the whole page.
        const bool kept = m_picture.size() == size && sameGrid(m_toPicture, toPicture);
        if (!kept) {
            m_picture = QImage(size, QImage::Format_ARGB32_Premultiplied);
            m_spare = QImage(size, QImage::Format_ARGB32_Premultiplied);
            m_toPicture = toPicture;
        }
        QElapsedTimer took;
        took.start();
        QRegion todo;
        bool whole = false;
        if (!kept) {
            // A new scale or place: the picture is painted whole.
            m_picture.fill(Qt::transparent);
            todo = pictureRect;
            whole = true;
            m_owed = QRegion();
        } else if (!qtRecordsReadable()) {
            // The page's changes reach the view through Qt alone, as repaints of the item.
            todo = cleared;
        } else {
            // The pixels the changes touch and those a frame left. What else the view repaints
            // (a window over it gone, a neighbour's repaint) is in the picture as it is.
            std::vector<QRegion> touched;
            touched.reserve(size_t(m_changes.rectCount()) + 1);
            for (const QRect &area : std::as_const(m_changes))
                touched.emplace_back(cellsCovering(m_toPicture.mapRect(QRectF(area))));
            touched.push_back(m_owed);
            const QRegion due = unionOf(std::move(touched));
            todo = due & cleared;
            // What the view does not repaint this time stays owed.
            m_owed = due.subtracted(cleared);
        }
        m_changes = QRegion();
        m_owed += renderWithin(page, todo, whole, painter->renderHints());
        const QRect bounds = cleared.boundingRect();
        painter->drawImage(bounds.topLeft(), m_picture, bounds);
        painter->restore();
        // A repaint of the view that paints no widget (a grab, a window gone from over it) is
        // no frame of the page: it holds back no change.
        if (!todo.isEmpty())
            m_pacer->painted(took.elapsed(), !m_owed.isEmpty());
    }

private:
    // The page's changed areas, in its units: kept for the next paint, and the view asked to
    // repaint the squares they fall in.
    void takeChanges(const QRegion &units)
    {
        m_changes += units;
        if (m_picture.isNull())
            return update(QRectF(units.boundingRect()));
        std::vector<QRegion> parts;
        for (const QRect &area : units)
            parts.emplace_back(cellsCovering(m_toPicture.mapRect(QRectF(area))));
        askFor(unionOf(std::move(parts)));
    }

    // Has the view repaint the squares the pixels fall in, for the next paint.
    void askFor(const QRegion &pixels)
    {
        if (pixels.isEmpty())
            return;
        const QTransform toPage = m_toPicture.inverted();
        const QRect bounds = pixels.boundingRect();
        for (int y = bounds.top() / kTilePixels * kTilePixels; y <= bounds.bottom(); y += kTilePixels) {
            for (int x = bounds.left() / kTilePixels * kTilePixels; x <= bounds.right(); x += kTilePixels) {
                const QRect part = (pixels & QRect(x, y, kTilePixels, kTilePixels)).boundingRect();
                if (part.isEmpty())
                    continue;
                update(toPage.mapRect(QRectF(part)));
            }
        }
    }

    // Whether two mappings of the page put it on the same pixels: the place Qt paints at moves
    // by whole pixels from one frame to the next, and what is left of it by rounding.
    static bool sameGrid(const QTransform &a, const QTransform &b)
    {
        constexpr double slack = 1e-6;
        return std::abs(a.m11() - b.m11()) < slack * std::abs(b.m11()) && std::abs(a.m22() - b.m22()) < slack * std::abs(b.m22())
               && std::abs(a.dx() - b.dx()) < slack && std::abs(a.dy() - b.dy()) < slack;
    }

    // Paints the pixels to do into the picture for about a frame's budget: all at once where the
    // frames before say it fits, else square by square, starting after the square the last such
    // frame stopped at, until the budget is spent. The pixels left undone.
    QRegion renderWithin(QWidget *page, const QRegion &todo, bool whole, QPainter::RenderHints hints)
    {
        if (todo.isEmpty())
            return QRegion();
        QElapsedTimer took;
        took.start();
        const double area = regionArea(todo);
        if (!whole && area * m_msPerPixel <= kFrameBudgetMs) {
            renderInto(page, todo, hints);
            m_msPerPixel = 0.5 * m_msPerPixel + 0.5 * double(took.nsecsElapsed()) / 1e6 / std::max(area, 1.0);
            return QRegion();
        }
        const QRect bounds = todo.boundingRect();
        const int firstColumn = bounds.left() / kTilePixels;
        const int firstRow = bounds.top() / kTilePixels;
        const int columns = bounds.right() / kTilePixels - firstColumn + 1;
        const int tiles = columns * (bounds.bottom() / kTilePixels - firstRow + 1);
        QRegion left = todo;
        double painted = 0;
        for (int n = 0; n < tiles; ++n) {
            const int index = (m_nextTile + n) % tiles;
            const QRect tile(QPoint((firstColumn + index % columns) * kTilePixels, (firstRow + index / columns) * kTilePixels),
                             QSize(kTilePixels, kTilePixels));
            const QRegion piece = left & tile;
            if (piece.isEmpty())
                continue;
            if (painted > 0 && took.elapsed() >= kFrameBudgetMs) {
                m_nextTile = index;
                break;
            }
            renderInto(page, piece, hints);
            painted += regionArea(piece);
            left -= tile;
        }
        m_msPerPixel = double(took.nsecsElapsed()) / 1e6 / std::max(painted, 1.0);
        return left;
    }

    static double regionArea(const QRegion &region)
    {
        double area = 0;
        for (const QRect &r : region)
            area += double(r.width()) * r.height();
        return area;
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
            renderUnits(page, &onPicture, units);
        }
        copyPixels(m_spare, m_picture, around);
    }

    // Paints the units of the page as a paint of the whole page does: its own background and
    // paint where no opaque widget of it lies, then each of its widgets they reach, lowest first,
    // where no opaque widget above it lies, each clipped to its rectangle.
    void renderUnits(QWidget *page, QPainter *painter, const QRegion &units)
    {
        if (!qtRecordsReadable() || !m_widgets.reached(units, m_reached))
            return renderShownPage(page, painter, units.boundingRect().topLeft(), units);
        QRegion own = units;
        QWidgetPrivate::get(page)->subtractOpaqueChildren(own, units.boundingRect());
        if (!own.isEmpty())
            renderShownPage(page, painter, own.boundingRect().topLeft(), own, QWidget::DrawWindowBackground);
        m_parts.resize(m_reached.size());
        QRegion covered;
        for (size_t i = m_reached.size(); i-- > 0;) {
            QWidget *widget = m_reached[i];
            const QRect rect = widget->geometry();
            m_parts[i] = (covered.isEmpty() ? units & rect : units.subtracted(covered) & rect).translated(-rect.topLeft());
            const QWidgetPrivate *d = QWidgetPrivate::get(widget);
            if (d->isOpaque && !(d->extra && d->extra->hasMask))
                covered += rect;
        }
        for (size_t i = 0; i < m_reached.size(); ++i) {
            const QRegion &part = m_parts[i];
            if (!part.isEmpty())
                renderShownPage(m_reached[i], painter, m_reached[i]->geometry().topLeft() + part.boundingRect().topLeft(),
                                part, QWidget::DrawChildren);
        }
        m_parts.clear();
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

    // A view that turns or shears the page: painted as Qt asks, where the view repaints.
    void paintUnkept(QPainter *painter, QWidget *page)
    {
        m_picture = QImage();
        m_changes = QRegion();
        m_owed = QRegion();
        page->render(painter);
    }

    QImage m_picture;
    // Where renderInto keeps the pixels it puts back.
    QImage m_spare;
    QTransform m_toPicture;
    FramePacer *m_pacer;
    PageWidgets m_widgets;
    std::vector<QWidget *> m_reached;
    std::vector<QRegion> m_parts;
    // The page's changes handed on since the last paint, in its units; the pixels frames left
    // undone.
    QRegion m_changes;
    QRegion m_owed;
    // What a pixel has cost of late, and the square a frame out of budget goes on from.
    double m_msPerPixel = 0;
    int m_nextTile = 0;
};

// Holds the page as its one scene item and scales it, whole and centred, to the view.
class CanvasView : public QGraphicsView
{
public:
    // backdrop gives the colour the window fills itself with.
    CanvasView(RuntimeSurface *surface, std::function<QColor()> backdrop, QWidget *parent)
        : QGraphicsView(parent)
        , m_surface(surface)
        , m_backdrop(std::move(backdrop))
    {
        setObjectName(QStringLiteral("canvasView"));
        auto *scene = new QGraphicsScene(this);
        setScene(scene);
        qApp->installEventFilter(new CanvasPopupFilter(surface));
        auto *proxy = new PageProxy;
        proxy->setPage(surface);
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
    // The view paints the window's own colour beneath the page, where the window showed through
    // it: each frame of the page then repaints the view alone, not the window and the view's
    // frame under it as well. A window that is not opaque (a backdrop of the system's) is
    // painted as before.
    void drawBackground(QPainter *painter, const QRectF &) override
    {
        const QColor backdrop = m_backdrop();
        const bool opaque = backdrop.alpha() == 255;
        if (viewport()->testAttribute(Qt::WA_OpaquePaintEvent) != opaque) {
            viewport()->setAttribute(Qt::WA_OpaquePaintEvent, opaque);
            // This paint was begun with nothing painted beneath: the next one has the window's.
            if (!opaque)
                viewport()->update();
        }
        if (!opaque)
            return;
        // In the viewport's pixels: the scene's rectangle at a scale would be antialiased at its
        // edges, and the window beneath no longer fills them.
        painter->save();
        painter->resetTransform();
        painter->fillRect(viewport()->rect(), backdrop);
        painter->restore();
    }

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
        const qreal scale = std::min(port.height() / rect.height(), port.width() / rect.width());
        setTransform(QTransform::fromScale(scale, scale));
        centerOn(rect.center());
    }

private:
    RuntimeSurface *m_surface;
    std::function<QColor()> m_backdrop;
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
    auto *view = new CanvasView(m_surface, [this] { return windowBackgroundColor(); }, this);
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

void PlayerWindow::setPagePaintCostForTests(std::function<void()> cost)
{
    pagePaintCost() = std::move(cost);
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
