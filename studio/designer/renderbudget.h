#pragma once

#include <QtGlobal>

class QGraphicsObject;
class QTransform;

namespace vtl::renderbudget {

// Rendering the live widgets is what painting a full canvas costs: a page of thousands
// takes seconds the first time it shows, and again at each new zoom. While a design view
// paints, widgets are rendered for a share of the frame only; the others show a stand-in
// and are painted in the turns that follow, so the window keeps taking input meanwhile.
class FrameScope
{
public:
    FrameScope();
    ~FrameScope();
    FrameScope(const FrameScope &) = delete;
    FrameScope &operator=(const FrameScope &) = delete;

private:
    bool m_outer;
};

// What a live widget's holder knows of its last render. Only a widget's first render at a
// scale (and since the last renewAll) waits for its turn: once rendered, a widget whose
// cached picture was dropped (the cache holds less than the page needs) is rendered again at
// once, else a page of many overlapping widgets would hand its stand-ins on from turn to turn
// without end.
class RenderMark
{
public:
    bool isFirstAt(const QTransform &device) const;
    void set(const QTransform &device);

private:
    qreal m_scaleX = 0;
    qreal m_scaleY = 0;
    quint64 m_generation = 0;
};
// Every widget's next render counts as a first one again: all of them change at once (a
// new theme).
void renewAll();

// Whether a live widget may be rendered for the first time at its scale now: always,
// outside a design view's paint.
bool allows();
// Counts a render of that length within the current frame; only first renders count
// towards the fewest a frame renders.
void rendered(qint64 nsecs, bool first);
// What the widgets rendered in the current frame took so far.
qint64 frameRenderNsecs();
// The item painted a stand-in: it is painted again in a later turn.
void later(QGraphicsObject *item);
// Items that still show their stand-in.
int waiting();

// The pictures of the live widgets in sight are kept in the application's pixmap cache,
// which is made large enough to hold them all (within the limit): a cache smaller than what
// one frame shows renders every widget anew at each repaint. Called before a frame with
// what the widgets in sight take.
void fitCache(qint64 pictureBytes);

// A frame paints for this long (from its start, all it does), and renders at least this many
// widgets, before it leaves the rest to later turns; the pixmap cache grows for the widgets' pictures to at most cacheBytes.
// Tests narrow them.
struct Limits
{
    qint64 frameNsecs;
    int fewest;
    qint64 cacheBytes;
};
Limits limits();
void setLimits(const Limits &limits);

} // namespace vtl::renderbudget
