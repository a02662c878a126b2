#pragma once

#include <QtGlobal>

class QGraphicsObject;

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

// Whether a live widget may be rendered now: always, outside a design view's paint.
bool allows();
// Counts a render of that length within the current frame.
void rendered(qint64 nsecs);
// The item painted a stand-in: it is painted again in a later turn.
void later(QGraphicsObject *item);
// Items that still show their stand-in.
int waiting();

// A frame renders for this long, and at least this many widgets, before it leaves the rest
// to later turns; tests narrow it.
struct Limits
{
    qint64 frameNsecs;
    int fewest;
};
Limits limits();
void setLimits(const Limits &limits);

} // namespace vtl::renderbudget
