/*
 * Holds the series of a live plot, works out the ranges shown and decides what to repaint and
 * when. Appended samples go into the series' store, then scheduleRepaint asks for a repaint at
 * once or, when the window holds many samples, leaves it to a single-shot timer. repaintPart
 * divides the damaged region between an opaque child canvas and the band around it. Automatic
 * ranges are derived from the samples on each query, while fixed ones are stored. m_capacity must
 * match the layout of the stored samples, and m_legendRects stays parallel to m_series.
 */
#include "kit/plot/realtimeplotwidget.h"

#include "kit/plot/curvelayer.h"
#include "kit/plot/smoothcurvelayer.h"

#include "kit/common/themecolor.h"
#include "kit/common/thememanager.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>

namespace SableQt {

using plotstore::relativeEqual;
using plotstore::sampleAt;

namespace {

// Starting value for the minimum and maximum scans: a scan that met no sample leaves its low bound
// above its high one.
constexpr double ScanBound = std::numeric_limits<double>::max();

QString numberedName(int position)
{
    return QStringLiteral("Series %1").arg(position);
}

} // namespace

// The panel's opaque inside, as a child of its own that Qt knows to be opaque: a repaint there,
// as of each new sample, paints the canvas alone and nothing beneath the plot, which Qt would
// otherwise paint first for the panel's rounded corners. The plot keeps the band around it
// (the corners and the antialiased edge, through which what lies beneath shows) and the
// pointer, which the canvas lets through.
class RealtimePlotWidget::Canvas : public QWidget
{
public:
    explicit Canvas(RealtimePlotWidget *plot) : QWidget(plot), m_plot(plot)
    {
        setObjectName(QStringLiteral("realtimePlotCanvas"));
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        // The canvas is in no layout, so it watches the plot's resize events to keep its geometry,
        // and takes its first geometry right here.
        plot->installEventFilter(this);
        follow();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_plot && event->type() == QEvent::Resize)
            follow();
        // The event is only observed; the plot still has to handle its own resize.
        return false;
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // Nothing is painted beneath an opaque widget: where a scale puts its edge inside a
        // device pixel, that pixel is the canvas's alone, and starts whole in the panel's colour.
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.fillRect(rect(), m_plot->panelColor());
        // drawPlot works in the plot's coordinates, so the canvas's offset within the plot is
        // taken out first.
        painter.translate(-pos());
        m_plot->drawPlot(painter);
    }

private:
    // The panel is a rectangle inset by half a unit with corners of radius 8: every pixel of
    // the rows between the corners is covered whole but for the first and last column.
    void follow()
    {
        // A plot of 400 by 300 gets a canvas of 398 by 284 at (1, 8). When nothing is left between
        // the corners the canvas becomes empty and the plot paints alone.
        const QRect inside(1, 8, m_plot->width() - 2, m_plot->height() - 16);
        setGeometry(inside.isEmpty() ? QRect() : inside);
    }

    RealtimePlotWidget *m_plot;
};

RealtimePlotWidget::RealtimePlotWidget(QWidget *parent) : QWidget(parent), m_canvas(new Canvas(this))
{
    m_repaintTimer = new QTimer(this);
    m_repaintTimer->setSingleShot(true);
    m_repaintTimer->setTimerType(Qt::PreciseTimer);
    // The pending flag is cleared before repainting, so a later sample can start the next timed
    // round.
    connect(m_repaintTimer, &QTimer::timeout, this, [this] {
        if (m_repaintPending) {
            m_repaintPending = false;
            repaintPart(sampleRepaintRect());
        }
    });
    addSeries(QStringLiteral("Series 1"), QColor());
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAttribute(Qt::WA_StyledBackground);
    connect(ThemeManager::instance(), &ThemeManager::effectiveThemeChanged, this, [this] { update(); });
    connect(ThemeManager::instance(), &ThemeManager::accentColorChanged, this, [this] { update(); });
}

RealtimePlotWidget::~RealtimePlotWidget() = default;

// The length of the longest series, hidden ones included, not the sum over the series.
int RealtimePlotWidget::sampleCount() const
{
    int most = 0;
    for (const PlotSeries &s : m_series)
        most = std::max(most, s.count);
    return most;
}

bool RealtimePlotWidget::isSeriesVisible(int seriesIndex) const
{
    return validIndex(seriesIndex) && m_series[seriesIndex].visible;
}

QColor RealtimePlotWidget::colorForSeries(int index) const
{
    if (validIndex(index) && m_series[index].color.isValid())
        return m_series[index].color;
    static const QColor palette[] = {QColor(), QColor(0x16, 0xA3, 0x4A), QColor(0xF5, 0x9E, 0x0B),
                                     QColor(0xEF, 0x44, 0x44), QColor(0x8B, 0x5C, 0xF6), QColor(0x0E, 0xA5, 0xE9)};
    // Entry 0 stands for the theme colour and is looked up on each call, so it follows theme
    // changes. Index 7 gives entry 1, while index 6 and negative indices give the theme colour.
    const int entry = index < 0 ? 0 : index % 6;
    return entry == 0 ? themeColor() : palette[entry];
}

// The margins are fixed, so a small widget yields a negative size; areaShown tells whether the
// area is usable. Value tags widen the right margin from 18 to 58, which changes the x mapping as
// well.
QRectF RealtimePlotWidget::plotArea() const
{
    return QRectF(rect()).adjusted(58, 18, m_valueTagsVisible ? -58 : -18, -42);
}

// While scrolling, the window ends at the x of the sample appended last, taking the furthest such
// x among the visible series.
double RealtimePlotWidget::effectiveXMaximum() const
{
    if (!m_autoScroll)
        return m_xMaximum;
    bool any = false;
    double newest = -ScanBound;
    double oldest = ScanBound;
    for (const PlotSeries &s : m_series) {
        if (!s.visible || s.count == 0)
            continue;
        any = true;
        newest = std::max(newest, sampleAt(s, m_capacity, s.count - 1).x());
        oldest = std::min(oldest, sampleAt(s, m_capacity, 0).x());
    }
    if (!any)
        return 1.0;
    // A single sample at x = 5 gives 6, so the window never has zero width.
    return newest > oldest ? newest : oldest + 1;
}

// Goes back by the visible span but not past the oldest sample held. With a span of 100, newest x
// 250 and oldest 0 the window starts at 150; with newest 40 it starts at 0, not at -60.
double RealtimePlotWidget::effectiveXMinimum() const
{
    if (!m_autoScroll)
        return m_xMinimum;
    bool any = false;
    bool unsorted = false;
    double lower = ScanBound;
    for (const PlotSeries &s : m_series) {
        if (!s.visible || s.count == 0)
            continue;
        any = true;
        // With x out of order the first sample need not have the smallest x, so it cannot serve as
        // a limit and the span alone decides.
        unsorted = unsorted || !s.xSorted;
        lower = std::min(lower, sampleAt(s, m_capacity, 0).x());
    }
    if (!any)
        lower = 0;
    else if (unsorted)
        lower = -ScanBound;
    return std::max(effectiveXMaximum() - m_visibleSpan, lower);
}

// The stored fixed range is the answer when automatic scaling is off, and also when no visible
// sample falls within [xLo, xHi].
void RealtimePlotWidget::effectiveYRange(double xLo, double xHi, double *yMin, double *yMax) const
{
    *yMin = m_yMinimum;
    *yMax = m_yMaximum;
    if (!m_autoYRange)
        return;
    double lo = ScanBound;
    double hi = -ScanBound;
    for (const PlotSeries &s : m_series) {
        if (!s.visible)
            continue;
        int first = 0;
        int last = 0;
        plotstore::visibleIndexRange(s, m_capacity, xLo, xHi, &first, &last, false);
        plotstore::logicalRangeMinMaxY(s, m_capacity, first, last, &lo, &hi);
    }
    if (lo > hi)
        return;
    // Adds 12 percent at each end and at least 0.2, so a constant series still gets some height: y
    // fixed at 5 shows 4.8 to 5.2.
    const double margin = std::max(std::max(hi - lo, 1e-6) * 0.12, 0.2);
    *yMin = lo - margin;
    *yMax = hi + margin;
    // The margin must not carry the axis across zero when the data does not: samples from 0 to 10
    // show 0 to 11.2 rather than starting at -1.2.
    if (lo >= 0)
        *yMin = std::max(*yMin, 0.0);
    else if (hi <= 0)
        *yMax = std::min(*yMax, 0.0);
}

// The x range is settled first because the automatic y range depends on which samples lie within
// it.
PlotRanges RealtimePlotWidget::shownRanges() const
{
    PlotRanges r;
    r.xMin = effectiveXMinimum();
    r.xMax = effectiveXMaximum();
    effectiveYRange(r.xMin, r.xMax, &r.yMin, &r.yMax);
    return r;
}

// Whole milliseconds, at least 1: a rate of 60 gives 17, and rates above 2000 would otherwise
// round to 0.
int RealtimePlotWidget::repaintInterval() const
{
    return std::max(1, int(std::lround(1000.0 / std::max(1, m_refreshRate))));
}

// Small windows are repainted without delay and large ones at most at the refresh rate. A rate of
// 0 turns the timer off, so each change asks for its repaint directly.
void RealtimePlotWidget::scheduleRepaint()
{
    // A timed repaint is already on its way and will show this change too; working out the
    // window again on every appended sample cost more than the appends themselves.
    if (m_refreshRate > 0 && m_repaintPending && m_repaintTimer->isActive())
        return;
    if (m_refreshRate > 0) {
        // The threshold grows with the width: 2000 samples up to 500 units wide, 4000 at 1000.
        const qint64 limit = std::max(2000, 4 * width());
        const double xLo = effectiveXMinimum();
        const double xHi = effectiveXMaximum();
        qint64 total = 0;
        for (const PlotSeries &s : m_series) {
            if (!s.visible || s.count == 0)
                continue;
            int first = 0;
            int last = 0;
            plotstore::visibleIndexRange(s, m_capacity, xLo, xHi, &first, &last, false);
            total += last - first;
            if (total > limit) {
                m_repaintPending = true;
                if (!m_repaintTimer->isActive())
                    m_repaintTimer->start(repaintInterval());
                return;
            }
        }
    }
    // The repaint asked for now covers whatever was pending, so the timer is stopped to avoid
    // painting the same state twice.
    m_repaintPending = false;
    m_repaintTimer->stop();
    repaintPart(sampleRepaintRect());
}

// Reads the stored fixed ranges, so the result matches what is on screen only while neither range
// is automatic. Callers fall back to a full repaint otherwise.
QRectF RealtimePlotWidget::axisLabelBounds(Qt::Orientation axis) const
{
    if (!m_gridVisible)
        return QRectF();
    const QRectF area = plotArea();
    const double h = axisLabelHeight();
    PlotRanges r;
    r.xMin = m_xMinimum;
    r.xMax = m_xMaximum;
    r.yMin = m_yMinimum;
    r.yMax = m_yMaximum;
    // As the paint draws them: x labels centred under their ticks in 72 units, y labels
    // right-aligned against the area.
    QRectF bounds;
    if (axis == Qt::Horizontal) {
        const double step = niceTickStep(r.xMax - r.xMin, 6);
        for (double x : tickValues(r.xMin, r.xMax, step)) {
            const double px = dataToPixel(area, r, QPointF(x, r.yMin)).x();
            const double w = std::min(axisLabelWidth(formatAxisNumber(x, step)), 72.0);
            bounds |= QRectF(px - w / 2, area.bottom() + 7, w, h);
        }
    } else {
        const double step = niceTickStep(r.yMax - r.yMin, 5);
        for (double y : tickValues(r.yMin, r.yMax, step)) {
            const double py = dataToPixel(area, r, QPointF(r.xMin, y)).y();
            const double w = std::clamp(axisLabelWidth(formatAxisNumber(y, step)), 0.0,
                                        std::max(area.left() - 10, 0.0));
            bounds |= QRectF(area.left() - 6 - w, py - h / 2, w, h);
        }
    }
    return bounds;
}

// Drops the cached widths and height when the widget's font changes. The flag is needed for the
// first call, when the default m_labelFont might already equal font() although nothing was
// measured.
void RealtimePlotWidget::followLabelFont() const
{
    if (!m_labelFontKnown || m_labelFont != font()) {
        m_labelFont = font();
        m_labelFontKnown = true;
        m_labelWidths.clear();
        m_labelHeight = QFontMetricsF(m_labelFont).height();
    }
}

double RealtimePlotWidget::axisLabelHeight() const
{
    followLabelFont();
    return m_labelHeight;
}

double RealtimePlotWidget::axisLabelWidth(const QString &text) const
{
    // A range fitted to each new sample asks for the same few texts again and again.
    followLabelFont();
    if (text.isEmpty())
        return 0;
    const auto known = m_labelWidths.constFind(text);
    if (known != m_labelWidths.cend())
        return *known;
    // Ranges that keep moving bring new texts without end: the widths kept stay few.
    if (m_labelWidths.size() >= 256)
        m_labelWidths.clear();
    ++m_labelMeasurements;
    const double width = QFontMetricsF(m_labelFont).horizontalAdvance(text);
    m_labelWidths.insert(text, width);
    return width;
}

// Covers the data area plus the labels as they were and as they are now, so old labels are erased
// where the new ones do not reach.
QRegion RealtimePlotWidget::rangeRepaintRegion(Qt::Orientation axis, const QRectF &labelsBefore) const
{
    if (!areaShown())
        return QRegion();
    // The y range shown follows the x range while it is automatic.
    if (m_autoScroll || m_autoYRange || m_valueTagsVisible || m_legendVisible || m_crosshairActive)
        return rect();
    // The labels with a unit to spare for the glyphs' edges.
    QRegion region(dataArea());
    const QRectF labels = labelsBefore | axisLabelBounds(axis);
    if (!labels.isEmpty())
        region += labels.toAlignedRect().adjusted(-1, -1, 1, 1);
    return region & rect();
}

// Takes a region in plot coordinates and updates each widget only for its own share, so a change
// inside the canvas does not repaint the band.
void RealtimePlotWidget::repaintPart(const QRegion &region)
{
    const QRect canvas = m_canvas->isVisibleTo(this) ? m_canvas->geometry() : QRect();
    const QRegion inside = region & canvas;
    // update() on the canvas expects its own coordinates: with the canvas at (1, 8), the point
    // (60, 20) becomes (59, 12). A hidden canvas has an empty rectangle here, which sends the
    // whole region to the plot.
    if (!inside.isEmpty())
        m_canvas->update(inside.translated(-canvas.topLeft()));
    const QRegion outside = region.subtracted(canvas);
    if (!outside.isEmpty())
        update(outside);
}

QRect RealtimePlotWidget::sampleRepaintRect() const
{
    if (!areaShown())
        return QRect();
    // A new sample can move an automatic axis and its labels, and overlays may change too, so the
    // whole widget is damaged. With fixed ranges and no overlays, only the curves change.
    if (m_autoScroll || m_autoYRange || m_valueTagsVisible || m_legendVisible || m_crosshairActive)
        return rect();
    return dataArea();
}

// One pixel inside the plot area on each side. A plot of 600 by 400 without value tags has an area
// of 524 by 340 and a data area of 522 by 338.
QRect RealtimePlotWidget::dataArea() const
{
    return areaShown() ? plotArea().toAlignedRect().adjusted(1, 1, -1, -1) & rect() : QRect();
}

bool RealtimePlotWidget::areaShown() const
{
    const QRectF area = plotArea();
    // More than 2 units are needed because dataArea takes one off each side.
    return area.width() > 2 && area.height() > 2;
}

// Stores the sample only; callers schedule the repaint and emit the signal, so a batch can do both
// once.
bool RealtimePlotWidget::appendToSeries(int seriesIndex, double x, double y, bool bump)
{
    return validIndex(seriesIndex) && plotstore::appendToSeries(m_series[seriesIndex], m_capacity, x, y, bump);
}

int RealtimePlotWidget::addSeries(const QString &name, const QColor &color)
{
    // Only a blank name is replaced, by its one-based position; another name is kept as given,
    // surrounding spaces included.
    const QString shown = name.trimmed().isEmpty() ? numberedName(seriesCount() + 1) : name;
    m_series.append(plotstore::newSeries(shown, color, m_capacity));
    m_legendRects.append(QRectF());
    update();
    Q_EMIT seriesChanged();
    return seriesCount() - 1;
}

void RealtimePlotWidget::removeSeries(int seriesIndex)
{
    if (!validIndex(seriesIndex))
        return;
    // Both lists lose the same entry, and the series after it move down by one index.
    m_series.removeAt(seriesIndex);
    m_legendRects.removeAt(seriesIndex);
    update();
    Q_EMIT seriesChanged();
    Q_EMIT samplesChanged();
}

// Removes the series themselves, unlike clear(), which keeps them and drops their samples. A later
// append to index 0 creates a series again.
void RealtimePlotWidget::clearSeries()
{
    if (m_series.isEmpty())
        return;
    m_series.clear();
    m_legendRects.clear();
    update();
    Q_EMIT seriesChanged();
    Q_EMIT samplesChanged();
}

void RealtimePlotWidget::setSeriesName(int seriesIndex, const QString &name)
{
    if (!validIndex(seriesIndex))
        return;
    // The fallback is resolved before the comparison, so blanking a name that already reads as the
    // numbered one changes nothing.
    const QString shown = name.trimmed().isEmpty() ? numberedName(seriesIndex + 1) : name;
    if (m_series[seriesIndex].name == shown)
        return;
    m_series[seriesIndex].name = shown;
    update();
    Q_EMIT seriesChanged();
}

void RealtimePlotWidget::setSeriesColor(int seriesIndex, const QColor &color)
{
    if (!validIndex(seriesIndex) || m_series[seriesIndex].color == color)
        return;
    m_series[seriesIndex].color = color;
    update();
    Q_EMIT appearanceChanged();
}

void RealtimePlotWidget::setSeriesVisible(int seriesIndex, bool visible)
{
    if (!validIndex(seriesIndex) || m_series[seriesIndex].visible == visible)
        return;
    m_series[seriesIndex].visible = visible;
    update();
    Q_EMIT seriesChanged();
    // Hidden series do not count towards automatic ranges, so showing or hiding one can move the
    // axes.
    Q_EMIT rangeChanged();
}

// 0 means unbounded; other values below 2 become 2. The newest samples survive: going from 10
// samples to a capacity of 4 keeps indices 6 to 9. nextX is untouched, so numbering carries on.
void RealtimePlotWidget::setCapacity(int capacity)
{
    const int next = capacity == 0 ? 0 : std::max(2, capacity);
    if (next == m_capacity)
        return;
    // The samples are copied out while m_capacity still has its old value, because sampleAt needs
    // it to find them.
    QList<QList<QPointF>> kept;
    kept.reserve(m_series.size());
    for (const PlotSeries &s : m_series) {
        const int keep = next == 0 ? s.count : std::min(s.count, next);
        QList<QPointF> samples;
        samples.reserve(keep);
        for (int i = s.count - keep; i < s.count; ++i)
            samples.append(sampleAt(s, m_capacity, i));
        kept.append(samples);
    }
    m_capacity = next;
    for (int i = 0; i < m_series.size(); ++i) {
        PlotSeries &s = m_series[i];
        plotstore::resetStorage(s, m_capacity, s.count);
        // Refilling through the normal append rebuilds the block summaries and the inversion count
        // for the new layout.
        for (const QPointF &p : std::as_const(kept[i]))
            plotstore::appendToSeries(s, m_capacity, p.x(), p.y(), false);
        plotstore::invalidatePath(s);
    }
    update();
    Q_EMIT capacityChanged(m_capacity);
    Q_EMIT samplesChanged();
}

void RealtimePlotWidget::setMaximumVisiblePoints(int count)
{
    const int n = std::max(2, count);
    if (n == m_maximumVisiblePoints)
        return;
    m_maximumVisiblePoints = n;
    // Points are taken as one x unit apart, so 100 points span 99 units. A fixed window keeps its
    // left end and moves its right one.
    m_visibleSpan = n - 1;
    if (!m_autoScroll)
        m_xMaximum = m_xMinimum + m_visibleSpan;
    update();
    Q_EMIT rangeChanged();
}

void RealtimePlotWidget::setVisibleSpan(double span)
{
    const double s = std::isnan(span) ? 1.0 : std::max(span, 1.0);
    if (relativeEqual(m_visibleSpan + 1, s + 1))
        return;
    m_visibleSpan = s;
    const double points = std::ceil(s) + 1;
    // The limit is tested as a double because converting a value outside int's range is undefined.
    // A span of 99.5 gives 101 points.
    m_maximumVisiblePoints = points >= double(std::numeric_limits<int>::max())
                                 ? std::numeric_limits<int>::max()
                                 : std::max(2, int(points));
    if (!m_autoScroll)
        m_xMaximum = m_xMinimum + s;
    update();
    Q_EMIT rangeChanged();
}

// Non-finite limits are ignored, and a reversed or nearly empty range becomes one unit wide: 5 to
// 3 is taken as 5 to 6. Setting a range also ends automatic scrolling.
void RealtimePlotWidget::setXRange(double minimum, double maximum)
{
    if (!std::isfinite(minimum) || !std::isfinite(maximum))
        return;
    if (maximum - minimum < 1e-6)
        maximum = minimum + 1;
    // The early return requires scrolling to be off already; otherwise setting the stored range
    // again would fail to stop it.
    if (!m_autoScroll && relativeEqual(m_xMinimum + 1, minimum + 1) && relativeEqual(m_xMaximum + 1, maximum + 1))
        return;
    // Measured before the members change, since afterwards the positions of the old labels are
    // lost.
    const QRectF labelsBefore = axisLabelBounds(Qt::Horizontal);
    m_xMinimum = minimum;
    m_xMaximum = maximum;
    const bool wasScrolling = m_autoScroll;
    m_autoScroll = false;
    m_visibleSpan = std::max(maximum - minimum, 1.0);
    // While scrolling, the labels on screen came from the automatic window, not from the stored
    // range, so labelsBefore does not describe them and everything is repainted.
    if (wasScrolling)
        update();
    else
        repaintPart(rangeRepaintRegion(Qt::Horizontal, labelsBefore));
    Q_EMIT rangeChanged();
    Q_EMIT interactionChanged();
}

// A minimum beyond the present maximum pushes the maximum up, so the range does not turn over.
// Going through setXRange, this also stops scrolling.
void RealtimePlotWidget::setXMinimum(double minimum)
{
    setXRange(minimum, std::max(m_xMaximum, minimum + 1e-6));
}

void RealtimePlotWidget::setXMaximum(double maximum)
{
    setXRange(std::min(m_xMinimum, maximum - 1e-6), maximum);
}

// Follows the same rules as setXRange, but ends automatic y scaling and leaves the scrolling state
// alone.
void RealtimePlotWidget::setYRange(double minimum, double maximum)
{
    if (!std::isfinite(minimum) || !std::isfinite(maximum))
        return;
    if (maximum - minimum < 1e-6)
        maximum = minimum + 1;
    if (!m_autoYRange && relativeEqual(m_yMinimum + 1, minimum + 1) && relativeEqual(m_yMaximum + 1, maximum + 1))
        return;
    const QRectF labelsBefore = axisLabelBounds(Qt::Vertical);
    m_yMinimum = minimum;
    m_yMaximum = maximum;
    const bool wasFollowing = m_autoYRange;
    m_autoYRange = false;
    if (wasFollowing)
        update();
    else
        repaintPart(rangeRepaintRegion(Qt::Vertical, labelsBefore));
    Q_EMIT rangeChanged();
}

void RealtimePlotWidget::setYMinimum(double minimum)
{
    setYRange(minimum, std::max(m_yMaximum, minimum + 1e-6));
}

void RealtimePlotWidget::setYMaximum(double maximum)
{
    setYRange(std::min(m_yMinimum, maximum - 1e-6), maximum);
}

void RealtimePlotWidget::setAutoScroll(bool enabled)
{
    if (m_autoScroll == enabled)
        return;
    // Turning scrolling off brings back the stored fixed range, which can differ from the window
    // shown until then.
    m_autoScroll = enabled;
    update();
    Q_EMIT interactionChanged();
    Q_EMIT rangeChanged();
}

void RealtimePlotWidget::setAutoYRange(bool enabled)
{
    if (m_autoYRange == enabled)
        return;
    m_autoYRange = enabled;
    update();
    Q_EMIT rangeChanged();
}

namespace {

// Stores a display flag; true when it changed.
bool store(bool &member, bool value)
{
    if (member == value)
        return false;
    member = value;
    return true;
}

} // namespace

void RealtimePlotWidget::setGridVisible(bool visible)
{
    if (store(m_gridVisible, visible)) {
        update();
        Q_EMIT appearanceChanged();
    }
}

void RealtimePlotWidget::setFillVisible(bool visible)
{
    if (store(m_fillVisible, visible)) {
        update();
        Q_EMIT appearanceChanged();
    }
}

void RealtimePlotWidget::setPointsVisible(bool visible)
{
    if (store(m_pointsVisible, visible)) {
        update();
        Q_EMIT appearanceChanged();
    }
}

void RealtimePlotWidget::setCrosshairVisible(bool visible)
{
    if (store(m_crosshairVisible, visible)) {
        // An active crosshair makes sample repaints cover the whole widget, so its state is
        // cleared when it is hidden.
        if (!visible)
            m_crosshairActive = false;
        update();
        Q_EMIT appearanceChanged();
    }
}

void RealtimePlotWidget::setLegendVisible(bool visible)
{
    if (store(m_legendVisible, visible)) {
        update();
        Q_EMIT appearanceChanged();
    }
}

void RealtimePlotWidget::setValueTagsVisible(bool visible)
{
    if (store(m_valueTagsVisible, visible)) {
        update();
        Q_EMIT appearanceChanged();
    }
}

void RealtimePlotWidget::setCurveColor(const QColor &color)
{
    if (m_curveColor == color)
        return;
    m_curveColor = color;
    // The curve colour doubles as the first series' own colour; without a series only the member
    // is set.
    if (!m_series.isEmpty())
        m_series[0].color = color;
    update();
    Q_EMIT appearanceChanged();
}

void RealtimePlotWidget::setRefreshRate(int framesPerSecond)
{
    const int r = std::max(0, framesPerSecond);
    if (r == m_refreshRate)
        return;
    m_refreshRate = r;
    if (r == 0) {
        m_repaintTimer->stop();
        // With the timer stopped nothing would deliver the waiting repaint, so it is asked for
        // here.
        if (m_repaintPending) {
            m_repaintPending = false;
            update();
        }
    } else if (m_repaintPending) {
        // Restarts the wait with the new interval, which repaintInterval reads from the rate
        // stored above.
        m_repaintTimer->start(repaintInterval());
    }
    Q_EMIT refreshRateChanged(r);
}

// Creates a series only for index 0 of an empty plot. Other unknown indices are refused, and the
// append is dropped.
bool RealtimePlotWidget::prepareSeries(int seriesIndex)
{
    if (seriesIndex == 0 && m_series.isEmpty())
        addSeries(QStringLiteral("Series 1"), QColor());
    return validIndex(seriesIndex);
}

void RealtimePlotWidget::appendSample(double y)
{
    appendSample(0, y);
}

void RealtimePlotWidget::appendSample(int seriesIndex, double y)
{
    if (!prepareSeries(seriesIndex))
        return;
    PlotSeries &s = m_series[seriesIndex];
    const double x = s.nextX;
    if (!appendToSeries(seriesIndex, x, y, true))
        return;
    // The number advances only for an accepted sample, so a rejected y leaves no gap in x.
    s.nextX = x + 1;
    scheduleRepaint();
    Q_EMIT samplesChanged();
}

void RealtimePlotWidget::appendSamples(const QList<qreal> &samples)
{
    appendSamples(0, samples);
}

// Appends with sample-number x, bumping the series once; the number accepted.
int RealtimePlotWidget::appendValues(int seriesIndex, const QList<qreal> &values)
{
    // Does not check the index; callers make sure that the series exists.
    PlotSeries &s = m_series[seriesIndex];
    if (m_capacity == 0)
        s.chunks.reserve((s.count + int(values.size()) + plotstore::ChunkSize - 1) / plotstore::ChunkSize);
    int accepted = 0;
    // Values 1, NaN, 2 in an empty series end up at x 0 and 1: the rejected one uses up no number.
    for (qreal y : values) {
        const double x = s.nextX;
        if (appendToSeries(seriesIndex, x, y, false)) {
            s.nextX = x + 1;
            ++accepted;
        }
    }
    if (accepted > 0)
        plotstore::invalidatePath(s);
    return accepted;
}

void RealtimePlotWidget::appendSamples(int seriesIndex, const QList<qreal> &samples)
{
    if (!prepareSeries(seriesIndex))
        return;
    if (appendValues(seriesIndex, samples) > 0) {
        scheduleRepaint();
        Q_EMIT samplesChanged();
    }
}

void RealtimePlotWidget::appendSamples(const QList<QList<qreal>> &seriesSamples)
{
    if (seriesSamples.isEmpty())
        return;
    // Entry i goes to series i, so missing series are added first. Series beyond the list are left
    // as they are.
    while (seriesCount() < seriesSamples.size())
        addSeries(numberedName(seriesCount() + 1), QColor());
    int accepted = 0;
    for (int i = 0; i < seriesSamples.size(); ++i)
        accepted += appendValues(i, seriesSamples[i]);
    // One repaint and one signal serve the whole batch, and neither happens if no value was
    // accepted.
    if (accepted > 0) {
        scheduleRepaint();
        Q_EMIT samplesChanged();
    }
}

void RealtimePlotWidget::appendPoint(double x, double y)
{
    appendPoint(0, x, y);
}

void RealtimePlotWidget::appendPoint(int seriesIndex, double x, double y)
{
    if (!prepareSeries(seriesIndex))
        return;
    if (!appendToSeries(seriesIndex, x, y, true))
        return;
    PlotSeries &s = m_series[seriesIndex];
    // nextX only moves forward: a point at x = 10 sets it to 11, and a later one at x = 4 leaves
    // it there, so numbered samples continue after the furthest point.
    if (x >= s.nextX)
        s.nextX = x + 1;
    scheduleRepaint();
    Q_EMIT samplesChanged();
}

void RealtimePlotWidget::setSamples(const QList<qreal> &samples)
{
    setSamples(0, samples);
}

// Replaces the samples and numbers them by position, so unlike appendValues a rejected value
// leaves a gap: 1, NaN, 2 land at x 0 and 2, with nextX 3. When the list exceeds a non-zero
// capacity, only its tail remains.
void RealtimePlotWidget::setSamples(int seriesIndex, const QList<qreal> &samples)
{
    if (!prepareSeries(seriesIndex))
        return;
    PlotSeries &s = m_series[seriesIndex];
    plotstore::resetStorage(s, m_capacity, int(samples.size()));
    for (int i = 0; i < samples.size(); ++i)
        appendToSeries(seriesIndex, double(i), samples[i], false);
    s.nextX = double(samples.size());
    plotstore::invalidatePath(s);
    scheduleRepaint();
    Q_EMIT samplesChanged();
}

void RealtimePlotWidget::clear()
{
    bool held = false;
    for (PlotSeries &s : m_series) {
        // Whether samples were held must be noted before resetStorage sets the count to 0.
        held = held || s.count > 0;
        plotstore::resetStorage(s, m_capacity, 0);
        s.nextX = 0;
        plotstore::invalidatePath(s);
    }
    // The numbering has restarted at 0 even for empty series, but without samples there is nothing
    // to repaint or announce.
    if (!held)
        return;
    m_crosshairActive = false;
    scheduleRepaint();
    Q_EMIT samplesChanged();
}

// Returns both axes to automatic. Samples, the visible span and the stored fixed ranges are kept.
void RealtimePlotWidget::resetView()
{
    m_autoScroll = true;
    m_autoYRange = true;
    update();
    Q_EMIT interactionChanged();
    Q_EMIT rangeChanged();
}

} // namespace SableQt
