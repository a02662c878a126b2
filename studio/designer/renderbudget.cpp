#include "studio/designer/renderbudget.h"

#include "gui/longtask.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGraphicsObject>
#include <QGraphicsScene>
#include <QPixmapCache>
#include <QPointer>
#include <QTimer>
#include <QTransform>

#include <algorithm>
#include <climits>
#include <iterator>
#include <limits>
#include <map>

namespace vtl::renderbudget {

namespace {

// A widget renders in well under a millisecond, a chart in a few: a page of a few dozen is
// painted whole in one go. A frame's time is the whole paint's, not its renders' alone: on a
// page of thousands, finding and drawing what lies under the part painted costs as much again,
// and a frame that rendered for its full time on top of that outlasted a slice. The fewest
// rendered keep a page of slow widgets moving, no more: a minimum of a few dozen slow widgets
// (charts, tables) outlasted a slice several times in every frame. The pictures in sight take a few megabytes on most
// pages and a couple of hundred on a pile of thousands of overlapping widgets; beyond the
// limit, widgets whose picture was dropped are rendered anew at each repaint of their place.
constexpr Limits kDefaultLimits{40 * 1000 * 1000, 2, qint64(256) << 20};
// A frame renders for at least this share of its time (as a divisor).
constexpr qint64 kLeastRenderShare = 4;
// Room above what the pictures in sight take, as a share of it: for the stand-ins and the
// widgets that come into sight with the next scroll.
constexpr qint64 kCacheSlackDivisor = 4;
// When the share a turn hands on brings no frame (its items are out of sight), the next
// follows after this long.
constexpr int kUnseenShareMs = 50;
// A share comes from a square of at most 4^14 of the order's 4^16 places: a sixteenth of the canvas.
constexpr int kLargestShareLevel = 14;
// The item's data key that marks it as queued.
constexpr int kQueuedKey = 0x76746c31;

struct BudgetState
{
    Limits limits = kDefaultLimits;
    int depth = 0;
    int renders = 0;
    qint64 spent = 0;
    // Since the start of the outermost frame.
    QElapsedTimer clock;
    // What the last frame that ran out of time rendered: the next share asks about as many.
    int lastRenders = kDefaultLimits.fewest;
    quint64 frames = 0;
    bool scheduled = false;
    // The pixmap cache's own size before the first fit, in kilobytes: the rest of the
    // application keeps it.
    int baseCacheKb = -1;
    // Counted up by renewAll; a mark of another generation is a first render.
    quint64 generation = 1;
    // By place on the canvas (see placeKey): a share is a patch of it, not widgets strewn all
    // over, so that the frame it brings repaints that patch alone.
    std::multimap<quint32, QPointer<QGraphicsObject>> queue;
};

// The item's place in an order that runs through the scene patch by patch (the bits of its
// centre's two coordinates, taken in turns): items close in the order lie close on the canvas.
quint32 placeKey(const QGraphicsObject *item)
{
    const QGraphicsScene *scene = item->scene();
    const QRectF area = scene ? scene->sceneRect() : QRectF();
    if (area.isEmpty())
        return 0;
    const QPointF centre = item->sceneBoundingRect().center();
    const auto cell = [](qreal at, qreal from, qreal length) {
        return quint32(std::clamp<qreal>((at - from) / length * 65535.0, 0.0, 65535.0));
    };
    const quint32 x = cell(centre.x(), area.left(), area.width());
    const quint32 y = cell(centre.y(), area.top(), area.height());
    quint32 key = 0;
    for (int bit = 15; bit >= 0; --bit)
        key = (key << 2) | (((y >> bit) & 1u) << 1) | ((x >> bit) & 1u);
    return key;
}

BudgetState &state()
{
    static BudgetState s;
    return s;
}

void releaseShare();

void schedule()
{
    BudgetState &s = state();
    if (s.queue.empty() || s.scheduled || !QCoreApplication::instance())
        return;
    s.scheduled = true;
    // Posted behind the events that came meanwhile: input goes first. While a long task runs
    // its turns are its own (each share repaints the canvas, which on a large page outlasts a
    // slice): the shares wait for its end.
    if (LongTask::anyRunning())
        QTimer::singleShot(kUnseenShareMs, QCoreApplication::instance(), [] {
            state().scheduled = false;
            schedule();
        });
    else
        QTimer::singleShot(0, QCoreApplication::instance(), &releaseShare);
}

void releaseShare()
{
    BudgetState &s = state();
    s.scheduled = false;
    // Asked for before a task began.
    if (LongTask::anyRunning()) {
        schedule();
        return;
    }
    const int share = std::max(s.limits.fewest, s.lastRenders + s.lastRenders / 2);
    // The share is taken from the smallest square of the canvas (in the order's own blocks)
    // around the first waiting item that holds it, and no larger than a sixteenth of the canvas:
    // the frame it brings walks every item under the part it repaints.
    const quint32 first = s.queue.begin()->first;
    auto end = s.queue.end();
    for (int level = 1; level <= kLargestShareLevel; ++level) {
        const quint64 size = quint64(1) << (2 * level);
        const quint64 stop = (quint64(first) & ~(size - 1)) + size;
        end = stop > std::numeric_limits<quint32>::max() ? s.queue.end() : s.queue.lower_bound(quint32(stop));
        if (std::distance(s.queue.begin(), end) >= share)
            break;
    }
    for (int n = 0; n < share && s.queue.begin() != end;) {
        const QPointer<QGraphicsObject> item = s.queue.begin()->second;
        s.queue.erase(s.queue.begin());
        if (!item)
            continue;
        item->setData(kQueuedKey, false);
        // Drops the stand-in from the item's cache.
        item->update();
        ++n;
    }
    if (s.queue.empty())
        return;
    const quint64 frames = s.frames;
    QTimer::singleShot(kUnseenShareMs, QCoreApplication::instance(), [frames] {
        if (state().frames == frames)
            schedule();
    });
}

} // namespace

FrameScope::FrameScope()
    : m_outer(state().depth++ == 0)
{
    if (m_outer) {
        state().renders = 0;
        state().spent = 0;
        state().clock.start();
    }
}

FrameScope::~FrameScope()
{
    BudgetState &s = state();
    --s.depth;
    if (!m_outer)
        return;
    ++s.frames;
    if (s.clock.nsecsElapsed() >= s.limits.frameNsecs)
        s.lastRenders = std::max(1, s.renders);
    schedule();
}

bool allows()
{
    const BudgetState &s = state();
    // Past its time a frame still renders for a share of it: on a page where finding what lies
    // under the part painted takes most of that time, the first renders would else come a
    // couple a frame.
    return s.depth == 0 || s.renders < s.limits.fewest || s.clock.nsecsElapsed() < s.limits.frameNsecs
           || s.spent < s.limits.frameNsecs / kLeastRenderShare;
}

void rendered(qint64 nsecs, bool first)
{
    BudgetState &s = state();
    if (s.depth == 0)
        return;
    if (first)
        ++s.renders;
    s.spent += nsecs;
}

qint64 frameRenderNsecs()
{
    return state().depth > 0 ? state().spent : 0;
}

bool RenderMark::isFirstAt(const QTransform &device) const
{
    return m_generation != state().generation || !qFuzzyCompare(device.m11(), m_scaleX)
           || !qFuzzyCompare(device.m22(), m_scaleY);
}

void RenderMark::set(const QTransform &device)
{
    m_scaleX = device.m11();
    m_scaleY = device.m22();
    m_generation = state().generation;
}

void renewAll()
{
    ++state().generation;
}

void fitCache(qint64 pictureBytes)
{
    BudgetState &s = state();
    if (s.baseCacheKb < 0)
        s.baseCacheKb = QPixmapCache::cacheLimit();
    const qint64 wantedKb = std::min(pictureBytes + pictureBytes / kCacheSlackDivisor, s.limits.cacheBytes) / 1024;
    const qint64 limitKb = std::clamp<qint64>(s.baseCacheKb + wantedKb, s.baseCacheKb, INT_MAX);
    if (limitKb != QPixmapCache::cacheLimit())
        QPixmapCache::setCacheLimit(int(limitKb));
}

void later(QGraphicsObject *item)
{
    if (item->data(kQueuedKey).toBool())
        return;
    item->setData(kQueuedKey, true);
    state().queue.emplace(placeKey(item), item);
}

int waiting()
{
    const BudgetState &s = state();
    return int(std::count_if(s.queue.cbegin(), s.queue.cend(), [](const auto &queued) { return !queued.second.isNull(); }));
}

Limits limits()
{
    return state().limits;
}

void setLimits(const Limits &limits)
{
    state().limits = limits;
}

} // namespace vtl::renderbudget
