/*
 * Draws logic channels as lanes over a time axis, either from the live samples or from an imported
 * recording that takes their place. setNow moves the live time and drops samples past the horizon,
 * and applyWindow turns the current mode (import, following or frozen) into a time range. User
 * zooming, panning and cursor moves on a live chart freeze it first, then go through liveRefresh,
 * which also notifies the owner. Reading and drawing both rely on the samples being in time order,
 * as upperBound searches them by halves. Each sample holds the state from its time until the next
 * sample.
 */
#include "runtime/hmi/charts/digitaltimingplot.h"

#include "kit/common/themecolor.h"
#include "kit/components/kitpaint.h"
#include "kit/components/scroll/scrollbar.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace vtl {

namespace {

constexpr int kLaneMinHeight = 16;
constexpr int kBaseLeft = 58;
constexpr double kMinSpan = 0.02;

QString plotText(const char *source)
{
    // The plot has no translation context of its own; its texts live in the kit plot's.
    return QCoreApplication::translate("SableQt::RealtimePlotWidget", source);
}

} // namespace

// Keeps "unknown" apart from "low". With levels 0b01 and mask 0b10, known 0b11 gives false, while
// known 0b01 gives no level.
std::optional<bool> timingChannelLevel(quint32 levels, quint32 known, quint32 mask)
{
    if ((known & mask) == 0)
        return std::nullopt;
    return (levels & mask) != 0;
}

QString timingStateText(std::optional<bool> level)
{
    if (!level)
        return QString(QChar(0x2014));
    return *level ? QStringLiteral("1") : QStringLiteral("0");
}

DigitalTimingPlot::DigitalTimingPlot(QWidget *parent) : ChartViewport(parent)
{
    m_scrollBar = new SableQt::ScrollBar(Qt::Vertical, this);
    m_scrollBar->setAccessibleName(plotText("通道滚动"));
    m_scrollBar->hide();
    connect(m_scrollBar, &SableQt::ScrollBar::valueChanged, this, [this] { update(); });
    setValueTagsVisible(true);
    setCrosshairVisible(false);
    setAutoYRange(false);
    connect(this, &SableQt::RealtimePlotWidget::rangeChanged, this, [this] { onRangeChanged(); });
    // Placing a cursor on a live chart freezes it, so the wave does not slide away under the
    // cursor. An import does not move, so only the texts need refreshing.
    cursorMoved = [this](double) {
        if (isImported()) {
            notifyViewChanged();
            return;
        }
        freeze();
        liveRefresh();
    };
    cursorCleared = [this] { notifyViewChanged(); };
    applyWindow(0);
}

void DigitalTimingPlot::notifyViewChanged()
{
    if (viewChanged)
        viewChanged();
}

// Replaces the lanes with the channels the mask shows. Scrolling depends on both the lane list and
// the label width, so the scroll bar is updated last.
void DigitalTimingPlot::setChannels(const QJsonArray &channels, int visibleMask, bool fitLabels)
{
    m_channels.clear();
    m_labelWidth = kBaseLeft;
    const QFontMetricsF metrics(font());
    for (int i = 0; i < channels.size(); ++i) {
        // The bit comes from the position in the full list, not among the visible channels, so
        // hiding one does not shift the others: mask 0b101 over three channels keeps bits 1 and 4.
        // The modulo keeps the shift within 32 bits.
        const quint32 bit = quint32(1) << (i % 32);
        if ((quint32(visibleMask) & bit) == 0)
            continue;
        const QJsonObject object = channels.at(i).toObject();
        Channel channel{bit, object.value(QStringLiteral("name")).toString(),
                        QColor(object.value(QStringLiteral("color")).toString())};
        // drawPlot gives names the label width less 16 pixels, so the 20 added here leave a little
        // room at the widget's font. plotRect may still cap the width.
        if (fitLabels)
            m_labelWidth = std::max(m_labelWidth, int(std::ceil(metrics.horizontalAdvance(channel.name))) + 20);
        m_channels.append(channel);
    }
    updateScrollBar();
    update();
}

// Returns false for a sample that repeats the last state, whatever its time, so the list holds
// changes only. Callers must append in time order. Above kMaxSamples the oldest samples are
// dropped.
bool DigitalTimingPlot::appendSample(const TimingSample &sample)
{
    if (!m_samples.empty() && m_samples.back().levels == sample.levels && m_samples.back().known == sample.known)
        return false;
    m_samples.push_back(sample);
    while (m_samples.size() > std::size_t(kMaxSamples))
        m_samples.pop_front();
    return true;
}

// The live list is trimmed even while an import is shown, but the import's view is left alone. A
// sample goes only once its successor has reached the horizon: with a horizon at 10, samples at 5
// and 12 both stay, since 5 still gives the state at 10.
void DigitalTimingPlot::setNow(double seconds)
{
    m_now = seconds;
    // The sample that gives the state at the horizon stays.
    while (m_samples.size() > 1 && m_samples[1].time <= seconds - kHorizonSeconds)
        m_samples.pop_front();
    if (!isImported())
        liveRefresh();
}

void DigitalTimingPlot::clearSamples()
{
    m_samples.clear();
    m_now = 0;
    // An import on screen survives this; only the live samples behind it are gone.
    if (isImported()) {
        notifyViewChanged();
        return;
    }
    unfreeze();
    liveRefresh();
}

void DigitalTimingPlot::setImported(std::optional<TimingData> data)
{
    // oldest and newest read the first and last imported sample without a check, so an empty
    // recording must not be stored.
    if (data && data->samples.empty())
        data.reset(); // an empty recording has nothing to show
    m_imported = std::move(data);
    m_scrollBar->setValue(0);
    if (isImported()) {
        clearCursor();
        // Must follow the assignment of m_imported, because clampSpan measures the recording
        // through oldest and newest. The view opens at the recording's first sample.
        const double span = clampSpan(m_windowSeconds);
        m_windowStart = m_imported->samples.front().time;
        m_windowEnd = m_windowStart + span;
        setKitRange(m_windowStart, m_windowEnd);
        update();
        return;
    }
    unfreeze();
    liveRefresh();
}

// Keeps the first freeze time. Repeated cursor moves or zooms call this again and must not push
// the frozen end forward.
void DigitalTimingPlot::freeze()
{
    if (!m_frozenAt)
        m_frozenAt = m_now;
}

void DigitalTimingPlot::unfreeze()
{
    m_frozenAt.reset();
    clearCursor();
}

void DigitalTimingPlot::liveRefresh()
{
    applyWindow(0);
    notifyViewChanged();
    update();
}

const std::deque<TimingSample> &DigitalTimingPlot::activeSamples() const
{
    return m_imported ? m_imported->samples : m_samples;
}

// The live limit is the horizon, but not before 0, where the clock starts.
double DigitalTimingPlot::oldest() const
{
    if (m_imported)
        return m_imported->samples.front().time;
    return std::max(m_now - kHorizonSeconds, 0.0);
}

double DigitalTimingPlot::newest() const
{
    if (m_imported)
        return m_imported->samples.back().time;
    return m_frozenAt ? *m_frozenAt : m_now;
}

// Limits a span to the data at hand: 10 seconds over a 4 second recording gives 4. The longest
// span is itself at least kMinSpan, so the clamp limits stay in order even for a single sample. A
// span that is not finite gives the longest.
double DigitalTimingPlot::clampSpan(double span) const
{
    const double longest = std::max(newest() - oldest(), kMinSpan);
    if (!std::isfinite(span))
        return longest;
    return std::clamp(span, kMinSpan, longest);
}

// setXRange raises rangeChanged, and the flag tells onRangeChanged that this change is not the
// user's. Restoring the previous value instead of false keeps nested calls covered.
void DigitalTimingPlot::setKitRange(double start, double end)
{
    const bool previous = m_applyingWindow;
    m_applyingWindow = true;
    setXRange(start, end);
    m_applyingWindow = previous;
}

// The span argument counts only for an import, where 0 means keep the current one.
void DigitalTimingPlot::applyWindow(double span)
{
    double s = 0;
    double start = 0;
    const double lo = oldest();
    if (isImported()) {
        s = clampSpan(span > 0 ? span : xMaximum() - xMinimum());
        // Stops the view from running past the end: in a recording from 0 to 30 with a span of 10,
        // a start of 25 is pulled back to 20.
        const double upper = std::max(newest() - s, lo);
        start = xMinimum() > upper ? upper : std::max(lo, xMinimum());
    } else if (!m_frozenAt) {
        s = m_windowSeconds;
        // Following the live time, a window of 10 shows 15 to 25 at time 25. At time 4 it shows 0
        // to 10, and the wave grows from the left until the window is full.
        start = std::max(newest() - s, lo);
    } else {
        // A frozen chart keeps the user's zoom, within the horizon, and its window may not start
        // later than the frozen time less the span: frozen at 25 with 5 shown, the start is at
        // most 20.
        s = std::clamp(xMaximum() - xMinimum(), kMinSpan, kHorizonSeconds);
        const double start0 = std::max(*m_frozenAt - s, lo);
        start = xMinimum() > start0 ? start0 : std::max(lo, xMinimum());
    }
    // Remembered so that onRangeChanged can tell a real change from a signal that repeats this
    // range.
    m_windowStart = start;
    m_windowEnd = start + s;
    setKitRange(start, start + s);
}

// Handles range changes made by the user. An import just gets its range limited again; on a live
// chart a new range freezes the time, and liveRefresh then limits what the user chose.
void DigitalTimingPlot::onRangeChanged()
{
    if (m_applyingWindow)
        return;
    if (isImported()) {
        applyWindow(0);
        notifyViewChanged();
        return;
    }
    if (autoScroll()) { // the kit's double-click reset
        unfreeze();
        liveRefresh();
        return;
    }
    if (xMinimum() == m_windowStart && xMaximum() == m_windowEnd)
        return;
    freeze();
    liveRefresh();
}

// Index of the first sample later than the given time, so the one before it holds the state. With
// samples at 1, 3 and 7, time 3 gives 2, and list[1] is in effect. A result of 0 means the time
// lies before the first sample.
std::size_t DigitalTimingPlot::upperBound(double time) const
{
    const std::deque<TimingSample> &list = activeSamples();
    return std::size_t(std::upper_bound(list.begin(), list.end(), time,
                                        [](double t, const TimingSample &s) { return t < s.time; })
                       - list.begin());
}

DigitalTimingPlot::Readout DigitalTimingPlot::readout() const
{
    const std::deque<TimingSample> &list = activeSamples();
    if (list.empty())
        return {};
    // Without a cursor the state is read at the right edge of the view, but no later than the
    // data: with 0 to 10 shown at time 4, it is read at 4.
    const double t = cursor() ? *cursor() : std::min(newest(), xMaximum());
    if (t < oldest() || t > newest())
        return {};
    const std::size_t after = upperBound(t);
    if (after == 0)
        return {};
    const TimingSample &s = list[after - 1];
    return {s.levels, s.known};
}

QStringList DigitalTimingPlot::channelTexts(quint32 levels, quint32 known) const
{
    QStringList texts;
    for (const Channel &channel : m_channels)
        texts << channel.name + QLatin1Char(' ') + timingStateText(timingChannelLevel(levels, known, channel.mask));
    return texts;
}

// Widens the left margin to fit the channel names, up to 30 percent of the width: at 300 pixels a
// label width of 140 is cut to 90. The base margin still applies when it is larger than that
// limit.
QRectF DigitalTimingPlot::plotRect() const
{
    QRectF r = ChartViewport::plotRect();
    const double baseLeft = r.left();
    const double upper = std::max(0.3 * width(), baseLeft);
    r.setLeft(std::clamp(double(m_labelWidth), baseLeft, upper));
    return r;
}

bool DigitalTimingPlot::areaShown() const
{
    const QRectF r = plotRect();
    return r.width() >= 2 && r.height() >= 2;
}

// A height of 100 gives room for 6 lanes of at least 16 pixels, fewer if there are fewer channels.
// Without channels the result is 0, so callers guard their divisions and page steps.
int DigitalTimingPlot::laneCount() const
{
    const QRectF r = plotRect();
    return std::min(std::max(int(r.height()) / kLaneMinHeight, 1), int(m_channels.size()));
}

void DigitalTimingPlot::updateScrollBar()
{
    const QRectF r = plotRect();
    const int n = int(m_channels.size());
    m_scrollBar->setGeometry(width() - 14, int(r.top()), 12, std::max(int(r.height()), 0));
    const int lanes = laneCount();
    m_scrollBar->setPageStep(std::max(lanes, 1));
    // The value is the index of the top lane: 10 channels in 6 lanes scroll from 0 to 4. A maximum
    // of 0 means that everything fits, which wheelEvent and drawPlot test for.
    m_scrollBar->setRange(0, std::max(n - lanes, 0));
}

void DigitalTimingPlot::resizeEvent(QResizeEvent *event)
{
    ChartViewport::resizeEvent(event);
    updateScrollBar();
}

void DigitalTimingPlot::mousePressEvent(QMouseEvent *event)
{
    // No right-button zoom and no kit menu on a timing chart.
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    ChartViewport::mousePressEvent(event);
}

void DigitalTimingPlot::contextMenuEvent(QContextMenuEvent *event)
{
    // Calls QWidget directly to pass over the base class's menu; QWidget's own handler ignores the
    // event, which lets it go on to the parent.
    QWidget::contextMenuEvent(event);
}

void DigitalTimingPlot::wheelEvent(QWheelEvent *event)
{
    const QRectF r = plotRect();
    int dy = event->pixelDelta().y();
    if (dy == 0)
        dy = event->angleDelta().y();
    const QPointF pos = event->position();
    // Beside the plot, over names or values, the wheel scrolls by one channel per event, whatever
    // the delta. Over the plot area itself the event goes to the base class.
    if (m_scrollBar->maximum() > 0 && dy != 0 && pos.y() >= r.top() && pos.y() <= r.bottom() && !r.contains(pos)) {
        m_scrollBar->setValue(m_scrollBar->value() + (dy > 0 ? -1 : 1));
        event->accept();
        return;
    }
    ChartViewport::wheelEvent(event);
}

void DigitalTimingPlot::drawPlot(QPainter &painter)
{
    const bool dark = SableQt::isDarkTheme();
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor frame = panelColor();
    const QColor text = dark ? QColor(QStringLiteral("#e8edf4")) : QColor(QStringLiteral("#273549"));
    const QColor grid = dark ? QColor(255, 255, 255, 33) : QColor(0, 0, 0, 24);

    painter.setPen(Qt::NoPen);
    painter.setBrush(frame);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);

    if (!areaShown())
        return;
    const QRectF r = plotRect();
    painter.fillRect(r, dark ? QColor(22, 22, 22) : QColor(248, 250, 252));

    const int lanes = laneCount();
    const int first = m_scrollBar->value();
    // The lanes share the full height, so they are taller than the minimum when few channels are
    // shown.
    const double h = r.height() / std::max(lanes, 1);
    for (int i = 0; i < lanes; ++i) {
        // Shading follows the channel index and not the lane, so a channel keeps its stripe while
        // scrolling.
        if ((first + i) % 2 == 1)
            painter.fillRect(QRectF(r.left(), r.top() + i * h, r.width(), h),
                             dark ? QColor(29, 29, 29) : QColor(241, 245, 250));
    }

    // Time grid.
    const int divisions = std::max(int(r.width()) / 72, 2);
    const double rough = std::max(xMaximum() - xMinimum(), kMinSpan) / divisions;
    const double p = std::pow(10.0, std::floor(std::log10(rough)));
    // The step is rounded up to 1, 2 or 5 times a power of ten. A span of 10 over 500 pixels gives
    // 6 divisions, a rough step of 1.67 and a step of 2. Above 5 times the power, 10 times it
    // remains.
    double step = 10 * p;
    for (double m : {1.0, 2.0, 5.0}) {
        if (m * p >= rough) {
            step = m * p;
            break;
        }
    }
    // Just enough decimals for the step: 0.05 needs 2, and steps of 1 or more need none.
    const int decimals = std::max(int(std::ceil(-std::log10(step))), 0);
    const int maxTicks = 3 + int(r.width() / 36);
    const QLocale locale;
    painter.setFont(font());
    for (int k = 0; k < maxTicks; ++k) {
        // Each tick is computed from its index, so rounding errors do not add up. The small
        // tolerance below keeps a tick that falls on the right edge, and maxTicks bounds the loop.
        const double t = std::ceil(xMinimum() / step) * step + k * step;
        if (t > xMaximum() + step * 1e-6)
            break;
        const double x = xToPosition(t, r);
        painter.setPen(QPen(grid, 1));
        painter.drawLine(QPointF(x, r.top()), QPointF(x, r.bottom()));
        painter.setPen(text);
        painter.drawText(QRectF(x - 35, r.bottom() + 2, 70, 18), Qt::AlignCenter,
                         locale.toString(t, 'f', decimals) + QStringLiteral(" s"));
    }

    // Read once, so the value tags of all lanes belong to the same moment.
    const Readout read = readout();
    QFont laneFont = font();
    laneFont.setPixelSize(std::clamp(int(h) - 2, 8, 13));
    painter.setFont(laneFont);
    const QFontMetricsF metrics(laneFont);
    // The tags are centred up to the scroll bar when there is something to scroll, otherwise up to
    // the widget's edge.
    const double valueRight = m_scrollBar->maximum() != 0 ? m_scrollBar->x() : width();
    for (int i = 0; i < lanes && first + i < m_channels.size(); ++i) {
        const Channel &channel = m_channels[first + i];
        const QRectF lane(r.left(), r.top() + i * h, r.width(), h);
        painter.setPen(QPen(grid, 1));
        painter.drawLine(lane.bottomLeft(), lane.bottomRight());
        painter.setPen(Qt::NoPen);
        painter.setBrush(channel.color);
        painter.drawRect(QRectF(6, lane.center().y() - 4, 3, 8));
        painter.setPen(text);
        const QRectF nameRect(13, lane.top(), r.left() - 16, h);
        painter.drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(channel.name, Qt::ElideRight, std::max(nameRect.width(), 0.0)));
        if (valueTagsVisible())
            painter.drawText(QRectF(r.right(), lane.top(), valueRight - r.right(), h), Qt::AlignCenter,
                             timingStateText(timingChannelLevel(read.levels, read.known, channel.mask)));
        // The wave stays within the lane's middle half, so it needs no clip (which would cost
        // more than the wave itself).
        drawChannel(painter, r, lane, channel);
    }
    if (m_channels.isEmpty()) {
        painter.setPen(text);
        painter.drawText(r, Qt::AlignCenter, plotText("请选择通道"));
    }
    // Drawn last so that the cursor lies on top of the waves.
    drawCursor(painter, r, SableQt::themeColor());
}

void DigitalTimingPlot::drawChannel(QPainter &painter, const QRectF &plot, const QRectF &lane,
                                    const Channel &channel) const
{
    const std::deque<TimingSample> &list = activeSamples();
    const double from = std::max(xMinimum(), oldest());
    // The wave ends at the newest known time, even when the window reaches further right.
    const double to = std::min(xMaximum(), newest());
    if (list.empty() || from > to)
        return;
    auto y = [&lane](bool level) { return lane.top() + lane.height() * (level ? 0.25 : 0.75); };
    auto x = [&](double t) { return xToPosition(t, plot); };

    // The wave is made of horizontal and vertical strokes only, so each stroke is filled as
    // the rectangle a 1.6 px pen with square caps would cover: far cheaper than stroking a
    // path of thousands of edges, and the same pixels.
    constexpr double halfPen = 0.8;
    QList<QRectF> strokes;
    QPointF pen;
    auto moveTo = [&pen](double px, double py) { pen = QPointF(px, py); };
    auto lineTo = [&](double px, double py) {
        const QPointF to(px, py);
        // normalized() is needed because falling and rising edges run in opposite directions, and
        // the widening below expects the corners in order.
        const QRectF span = QRectF(pen, to).normalized();
        strokes.append(span.adjusted(-halfPen, -halfPen, halfPen, halfPen));
        pen = to;
    };

    std::size_t index = upperBound(from);
    std::optional<bool> state;
    // The last sample at or before the left edge supplies the level there, so a signal that
    // changed long ago is still drawn. With none, the channel starts as unknown.
    if (index > 0) {
        const TimingSample &s = list[index - 1];
        state = timingChannelLevel(s.levels, s.known, channel.mask);
    }
    if (state)
        moveTo(x(from), y(*state));
    // Edges closer than a pixel to the previous one form a band drawn at full height, as a
    // logic analyser shows a signal faster than its resolution; a band grows while its edges
    // keep coming in neighbouring columns. A fast channel then costs one rectangle instead of
    // a stroke per change.
    double edgeX = -1e9;
    // A flag beside a plain double: GCC 12 takes an optional's value for uninitialised here.
    bool inBand = false;
    double bandStart = 0.0;
    auto settleBand = [&] {
        if (!inBand)
            return;
        // The band is at least one pixel wide: edges at 100 and 100.4 fill 100 to 101.
        strokes.append(QRectF(QPointF(bandStart, y(true)), QPointF(std::max(edgeX, bandStart + 1.0), y(false))));
        // Uses the level after the band's last edge, so settleBand must run before state takes the
        // next value. A band joins known levels only, so state has a value here.
        moveTo(edgeX, y(*state));
        inBand = false;
    };
    for (; index < list.size() && list[index].time <= to; ++index) {
        const TimingSample &s = list[index];
        const std::optional<bool> next = timingChannelLevel(s.levels, s.known, channel.mask);
        // The sample changed some other channel, so this one has no edge here.
        if ((state && next && *state == *next) || (!state && !next))
            continue;
        const double px = x(s.time);
        // A band opens below 1 pixel and then continues below 2. Edges at 100, 100.4, 101.9 and
        // 105 give a band from 100 to 101.9; the gap of 3.1 closes it, and 105 is drawn as a
        // normal edge. A change to or from unknown does not join a band.
        if (state && next && px - edgeX < (inBand ? 2.0 : 1.0)) {
            if (!inBand) {
                inBand = true;
                bandStart = edgeX;
            }
            edgeX = px;
            state = next;
            continue;
        }
        settleBand();
        // Draws the held level up to this edge. The upright stroke follows only between two known
        // levels; going unknown just ends the line, and coming back starts a new one without a
        // stroke.
        if (state)
            lineTo(px, y(*state));
        if (next) {
            if (state)
                lineTo(px, y(*next));
            else
                moveTo(px, y(*next));
        }
        edgeX = px;
        state = next;
    }
    // Extends the last level to the right end. If the channel ends unknown, the loop has already
    // settled the band at the edge that led there.
    if (state) {
        settleBand();
        lineTo(x(to), y(*state));
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(channel.color);
    painter.drawRects(strokes.constData(), int(strokes.size()));
}

} // namespace vtl
