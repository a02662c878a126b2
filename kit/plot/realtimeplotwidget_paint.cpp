// Painting of the realtime plot: everything comes from the widget's state and the effective theme.
#include "kit/plot/realtimeplotwidget.h"

#include "kit/common/thememanager.h"
#include "kit/components/kitpaint.h"
#include "kit/plot/curvelayer.h"
#include "kit/plot/smoothcurvelayer.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace SableQt {

using plotstore::relativeEqual;
using plotstore::sampleAt;

namespace {

// One theme's colours. The grid and axis text are translucent and blend with what lies beneath,
// while the plot background has no alpha: drawPlot() can leave the panel out under the plot area
// only because this colour hides whatever is there.
struct PlotColors
{
    QColor panel;
    QColor plotBackground;
    QColor grid;
    QColor axisText;
};

// Built anew on each call, so a changed theme shows at the next paint without any reset. Any theme
// other than Dark gets the light set.
PlotColors plotColors()
{
    if (ThemeManager::instance()->effectiveTheme() == Theme::Dark)
        return {QColor(32, 32, 32), QColor(18, 18, 18), QColor(255, 255, 255, 24), QColor(243, 243, 243, 190)};
    return {QColor(255, 255, 255), QColor(248, 250, 252), QColor(0, 0, 0, 20), QColor(31, 31, 31, 170)};
}

// A relative comparison is of no use against zero, so an edge at exactly 0 is compared by absolute
// distance: 0 and 1e-13 are the same edge, 0 and 0.001 are not.
bool sameEdge(double a, double b)
{
    if (a == 0 || b == 0)
        return std::abs(a - b) <= 1e-12;
    return relativeEqual(a, b);
}

// Tells whether the stored path of a series can be drawn again as it is. Whatever shapes the path
// has to be compared here, or a stale curve stays on screen. Edges may differ by rounding, but the
// ranges must match exactly, so even the smallest pan or zoom leads to a rebuild.
bool cacheFits(const PlotSeries &s, int first, int last, int width, bool decimated, const QRectF &p,
               const PlotRanges &r)
{
    const QRectF &c = s.cachedPlotRect;
    return s.revision == s.cachedRevision && first == s.cachedFirst && last == s.cachedLast && width == s.cachedWidth
           && decimated == s.cachedDecimated && sameEdge(p.left(), c.left()) && sameEdge(p.top(), c.top())
           && sameEdge(p.width(), c.width()) && sameEdge(p.height(), c.height()) && r.xMin == s.cachedXMin
           && r.xMax == s.cachedXMax && r.yMin == s.cachedYMin && r.yMax == s.cachedYMax;
}

// The sample nearest to the crosshair in one series, kept while the curves are drawn and shown
// once they are all in place.
struct CrosshairHit
{
    // Index into m_series, which gives the name and the colour.
    int series;
    // In data coordinates, for the text; the pixel below is the same point in widget coordinates.
    QPointF sample;
    QPointF pixel;
};

// The sample whose value is written beside the plot. Tags are collected inside the series loop but
// drawn after the clip is lifted, as they lie outside the plot area.
struct ValueTag
{
    int series;
    QPointF sample;
    QPointF pixel;
};

} // namespace

QColor RealtimePlotWidget::panelColor() const
{
    return plotColors().panel;
}

void RealtimePlotWidget::paintEvent(QPaintEvent *)
{
    // Outside the canvas: the panel's edges and corners, and whatever reaches there.
    QPainter painter(this);
    drawPlot(painter);
}

bool RealtimePlotWidget::paintReaches(QPainter &painter, const QRectF &box)
{
    // The engine clips a paint to the device pixels of the part painted: a box that touches
    // none of them, a pixel to spare for antialiased edges, shows nothing of what is drawn in it.
    const QPaintEngine *engine = painter.paintEngine();
    const QRegion clip = engine ? engine->systemClip() : QRegion();
    // Whenever the clip can't be compared with the box, the answer is true: drawing too much costs
    // time, skipping too much loses a label. An empty system clip counts as no information, not as
    // nothing to paint.
    if (clip.isEmpty() || painter.hasClipping() || painter.deviceTransform().type() > QTransform::TxScale)
        return true;
    // The system clip is in device pixels, so the box is mapped first. A box from 10.3 to 20.2
    // covers pixels 10 to 20 and is tested as 9 to 21.
    return clip.intersects(painter.deviceTransform().mapRect(box).toAlignedRect().adjusted(-1, -1, 1, 1));
}

// Paints from back to front: panel, plot background, grid with its labels, axes, curves,
// crosshair, value tags, legend. The painter is clipped to the plot area from the curves through
// the crosshair only. Besides painting, it refreshes state kept between frames: the panel image,
// the series paths, the two layers and the label counts.
void RealtimePlotWidget::drawPlot(QPainter &painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    const PlotColors colors = plotColors();
    const QRectF P = plotArea();

    // The half-pixel inset leaves the outermost pixels half covered, which softens the panel's
    // edge.
    const QRectF panel = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QTransform device = painter.deviceTransform();
    // A stored image matches the screen only if its pixels fall on device pixels. A shift of 12
    // qualifies; one of 12.5 or a scale would resample it.
    const bool wholePixels = device.type() <= QTransform::TxTranslate && device.dx() == std::floor(device.dx())
                             && device.dy() == std::floor(device.dy());
    const bool plotShown = areaShown();
    // The plot area must lie on whole pixels too, as the bands are cut along integer edges and
    // would otherwise not meet the background exactly.
    if (wholePixels && plotShown && P == QRectF(P.toRect())) {
        // The antialiased panel is the same every frame: kept as an image, and only the frame
        // around the plot area is drawn, as the plot background covers the rest opaquely.
        if (m_panelImage.size() != size() || m_panelColor != colors.panel) {
            m_panelImage = QImage(size(), QImage::Format_ARGB32_Premultiplied);
            // A new QImage holds undefined pixels, and the corners outside the rounded panel have
            // to stay transparent.
            m_panelImage.fill(Qt::transparent);
            QPainter cache(&m_panelImage);
            cache.setRenderHint(QPainter::Antialiasing);
            cache.setPen(Qt::NoPen);
            cache.setBrush(colors.panel);
            cache.drawRoundedRect(panel, 8, 8);
            m_panelColor = colors.panel;
        }
        const QRect inner = P.toRect();
        // QRect::right() and bottom() name the last pixel inside, hence the + 1 and - 1. With a
        // width of 400 and an inner rect of 300 pixels from 50, right() is 349: the right band
        // starts at 350 and is 400 - 349 - 1 = 50 wide.
        const QRect bands[] = {QRect(0, 0, width(), inner.top()),
                               QRect(0, inner.top(), inner.left(), inner.height()),
                               QRect(inner.right() + 1, inner.top(), width() - inner.right() - 1, inner.height()),
                               QRect(0, inner.bottom() + 1, width(), height() - inner.bottom() - 1)};
        for (const QRect &band : bands)
            if (!band.isEmpty())
                painter.drawImage(band.topLeft(), m_panelImage, band);
    } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colors.panel);
        painter.drawRoundedRect(panel, 8, 8);
    }
    // Without a plot area the panel is all there is to paint; the code below counts on a shown
    // one.
    if (!plotShown)
        return;

    painter.setBrush(colors.plotBackground);
    painter.setPen(QPen(colors.grid, 1));
    painter.drawRect(P);

    // Taken once, so that grid, curves, crosshair and tags all map through the same ranges.
    const PlotRanges r = shownRanges();
    const QFontMetricsF metrics(font());
    const double h = metrics.height();

    if (m_gridVisible) {
        const double xStep = niceTickStep(r.xMax - r.xMin, 6);
        const double yStep = niceTickStep(r.yMax - r.yMin, 5);
        const QList<double> xTicks = tickValues(r.xMin, r.xMax, xStep);
        const QList<double> yTicks = tickValues(r.yMin, r.yMax, yStep);
        painter.save();
        // One pixel inside the border: the grid colour is translucent and would darken the frame
        // where both overlap. The restore() below has to come before the labels, which lie outside
        // this clip.
        painter.setClipRect(P.adjusted(1, 1, -1, -1));
        painter.setPen(QPen(colors.grid, 1));
        for (double x : xTicks) {
            // Only the x of the result is used; r.yMin merely fills the point. The horizontal
            // lines do the same with r.xMin.
            const double px = dataToPixel(P, r, QPointF(x, r.yMin)).x();
            painter.drawLine(QPointF(px, P.top()), QPointF(px, P.bottom()));
        }
        for (double y : yTicks) {
            const double py = dataToPixel(P, r, QPointF(r.xMin, y)).y();
            painter.drawLine(QPointF(P.left(), py), QPointF(P.right(), py));
        }
        painter.restore();
        painter.setPen(withAlpha(colors.axisText, 190));
        // A label where the part painted does not reach, as none for a new sample, would be
        // clipped away whole: it is neither laid out nor drawn. Its glyphs lie within its line
        // and, numbers as they are, each within the line's height across.
        for (double y : yTicks) {
            const double py = dataToPixel(P, r, QPointF(r.xMin, y)).y();
            // Right-aligned against the area; a long one runs out at the widget's left edge.
            if (!paintReaches(painter, QRectF(0, py - h / 2 - 1, P.left() - 4, h + 2)))
                continue;
            // The label ends 6 pixels before the plot area. With P.left() at 60 it spans 4 to 54,
            // while the box tested above spans 0 to 56 and a pixel more above and below, so the
            // test is never narrower than the label box.
            painter.drawText(QRectF(4, py - h / 2, P.left() - 10, h), Qt::AlignRight | Qt::AlignVCenter,
                             formatAxisNumber(y, yStep));
            // Index 1 counts y labels and index 0 x labels. Only labels really drawn are counted,
            // and nothing here sets the counts back.
            ++m_labelsDrawn[1];
        }
        for (double x : xTicks) {
            const double px = dataToPixel(P, r, QPointF(x, r.yMin)).x();
            const QString text = formatAxisNumber(x, xStep);
            // Half the width to test: at least half of the 72-pixel label box, more for long
            // numbers, taking each character as at most one line height wide. At a height of 16,
            // three characters give max(36, 24) + 1 = 37 and six give 48 + 1 = 49.
            const double half = std::max(36.0, text.size() * h / 2) + 1;
            if (!paintReaches(painter, QRectF(px - half, P.bottom() + 6, 2 * half, h + 2)))
                continue;
            painter.drawText(QRectF(px - 36, P.bottom() + 7, 72, h), Qt::AlignCenter, text);
            ++m_labelsDrawn[0];
        }
    }

    painter.setPen(QPen(withAlpha(colors.axisText, 145), 1.2));
    painter.drawLine(P.topLeft(), P.bottomLeft());
    painter.drawLine(P.bottomLeft(), P.bottomRight());

    // Never below 1, even for an area narrower than a pixel. It sets the decimation threshold and
    // is part of the cache key.
    const int W = std::max(1, int(std::floor(P.width())));
    const bool crosshairOn = m_crosshairVisible && m_crosshairActive && P.contains(m_crosshairPos);
    // Computed in any case, but used only while crosshairOn holds.
    const double crossX = pixelToData(P, r, m_crosshairPos).x();
    QList<CrosshairHit> hits;
    QList<ValueTag> tags;
    // Samples in range over all visible series; if it stays 0, the dashed placeholder line is
    // drawn.
    qint64 drawn = 0;

    // The inset keeps curves off the border.
    const QRectF clip = P.adjusted(1, 1, -1, -1);
    painter.setClipRect(clip);
    // Decimated sorted curves go through the layer when the painter only shifts by whole pixels
    // (the layer's pixels are the device's); a scaling painter, as on a high-density screen,
    // keeps Qt's drawing. Runs of such curves share one layer, drawn before anything else
    // comes in between so that the series order holds.
    const QRectF deviceClip = clip.translated(device.dx(), device.dy());
    // The translated clip must equal its rounded self, or the layer's pixel grid would sit between
    // device pixels.
    const bool layerUsable = device.type() <= QTransform::TxTranslate && deviceClip == QRectF(deviceClip.toRect());
    // Both layers are created together, so testing one is enough for both. They are kept for later
    // frames.
    if (layerUsable && !m_curveLayer) {
        m_curveLayer = std::make_unique<CurveLayer>();
        m_smoothLayer = std::make_unique<SmoothCurveLayer>();
    }
    bool layerOpen = false;
    bool smoothOpen = false;
    // Draws what the open layer has collected. It has to run before anything is drawn straight to
    // the painter and once after the loop; otherwise curves come out in the wrong order or not at
    // all.
    auto flushLayer = [&] {
        if (smoothOpen) {
            smoothOpen = false;
            // Only the touched part is drawn, and its position counts from the layer's corner: a
            // part at (30, 12) goes to clip.topLeft() + (30, 12).
            const QRect part = m_smoothLayer->touched();
            if (!part.isEmpty())
                painter.drawImage(clip.topLeft() + QPointF(part.topLeft()), m_smoothLayer->image(), part);
        }
        if (!layerOpen || m_curveLayer->isEmpty())
            return;
        const QImage &image = m_curveLayer->compose();
        painter.drawImage(clip.topLeft(), image);
        layerOpen = false;
    };
    // Series are painted in index order, so a later one covers an earlier one.
    for (int i = 0; i < m_series.size(); ++i) {
        PlotSeries &s = m_series[i];
        if (!s.visible || s.count == 0)
            continue;
        int first = 0;
        int last = 0;
        // The range is half open, [first, last), which makes n the number of samples.
        plotstore::visibleIndexRange(s, m_capacity, r.xMin, r.xMax, &first, &last, true);
        const int n = last - first;
        if (n <= 0)
            continue;
        // Up to 1600 samples, or two per pixel column in a wide plot, a curve is drawn in full. At
        // W = 500 the limit is 1600, at W = 1000 it is 2000, and exactly 2000 samples are still
        // not decimated.
        const bool decimated = n > std::max(1600, 2 * W);
        if (!cacheFits(s, first, last, W, decimated, P, r))
            buildSeriesPath(s, m_capacity, first, last, P, r, W, decimated);
        drawn += n;
        const QColor color = colorForSeries(i);

        const bool layered = layerUsable && decimated && s.xSorted && s.path.size() > 1;
        // Sample-by-sample curves likewise, unless dots go on top of the line.
        const bool smooth = layerUsable && !decimated && s.xSorted && s.path.size() > 1
                            && !(m_pointsVisible && s.path.size() <= 1000);
        const QList<QPointF> *path = &s.path;
        // The layers work in device pixels, the stored path in widget coordinates. The shifted
        // copy goes to a buffer shared by all series, since the stored path must stay as it is for
        // later frames and for the drawing below. Without a shift no copy is needed.
        if ((layered || smooth) && (device.dx() != 0 || device.dy() != 0)) {
            m_devicePath.resize(s.path.size());
            for (qsizetype k = 0; k < s.path.size(); ++k)
                m_devicePath[k] = s.path[k] + QPointF(device.dx(), device.dy());
            path = &m_devicePath;
        }
        if (layered) {
            // A new run starts after a smooth curve, after direct drawing, or when the layer is
            // full. The old run is flushed first, because begin() starts the layer over.
            if (smoothOpen || !layerOpen || m_curveLayer->curveCount() >= CurveLayer::MaxCurves) {
                flushLayer();
                m_curveLayer->begin(deviceClip.toRect(), P.top() + device.dy(), P.bottom() + device.dy());
                layerOpen = true;
            }
            // Alpha 34 here and 48 for smooth curves, the same values as the painter's gradient
            // below, so a fill looks alike by either route.
            m_curveLayer->addCurve(*path, color, m_fillVisible ? 34 : 0);
        } else if (smooth) {
            if (layerOpen || !smoothOpen) {
                flushLayer();
                m_smoothLayer->begin(deviceClip.toRect(), P.top() + device.dy(), P.bottom() + device.dy());
                smoothOpen = true;
            }
            // The line width of 2.0 equals that of the painter's pen for curves that aren't
            // decimated.
            m_smoothLayer->addCurve(*path, color, m_fillVisible ? 48 : 0, 2.0);
        } else if (s.path.size() > 1) {
            // The layers may still hold curves of earlier series, which belong beneath this one.
            flushLayer();
            painter.setRenderHint(QPainter::Antialiasing, !decimated);
            if (m_fillVisible && !s.fillPath.isEmpty()) {
                // The gradient spans the plot area and not the curve: full alpha at the top edge,
                // fading to nothing at the bottom, so low curves get a fainter fill.
                QLinearGradient gradient(P.topLeft(), P.bottomLeft());
                gradient.setColorAt(0, withAlpha(color, decimated ? 34 : 48));
                gradient.setColorAt(1, withAlpha(color, 0));
                painter.setPen(Qt::NoPen);
                painter.setBrush(gradient);
                if (decimated && s.xSorted && device.type() <= QTransform::TxTranslate) {
                    // Without antialiasing only the device column centres count: the same
                    // pixels from one edge per column instead of the zigzag of the decimated path.
                    // (A scaling painter, as on a high-density screen, takes the full polygon.)
                    columnFillOutline(s.path, P.left(), P.right(), P.bottom(), &m_fillOutline, device.dx());
                    painter.drawPolygon(m_fillOutline.constData(), int(m_fillOutline.size()), Qt::OddEvenFill);
                } else {
                    painter.drawPolygon(s.fillPath.constData(), int(s.fillPath.size()), Qt::OddEvenFill);
                }
            }
            // A decimated curve zigzags through every column: a pen wider than one pixel goes
            // through the outline stroker and costs about four times as much per frame, so it
            // is drawn one pixel wide.
            QPen pen(color, decimated ? 1.0 : 2.0);
            // Cosmetic keeps the line one device pixel wide under a scaling painter as well.
            pen.setCosmetic(decimated);
            pen.setCapStyle(decimated ? Qt::FlatCap : Qt::RoundCap);
            pen.setJoinStyle(decimated ? Qt::MiterJoin : Qt::RoundJoin);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawPolyline(s.path.constData(), int(s.path.size()));
        } else if (s.path.size() == 1) {
            flushLayer();
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.setPen(Qt::NoPen);
            painter.setBrush(color);
            painter.drawEllipse(s.path.first(), 2.4, 2.4);
        }
        // No flush is needed here: with these conditions the smooth layer was refused above, so
        // one of the direct branches has already flushed.
        if (m_pointsVisible && !decimated && s.path.size() <= 1000) {
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.setPen(Qt::NoPen);
            painter.setBrush(color);
            for (const QPointF &p : std::as_const(s.path))
                painter.drawEllipse(p, 2.4, 2.4);
        }
        if (crosshairOn) {
            // The search stays within the visible range; a negative index means there is no sample
            // to mark.
            const int k = plotstore::nearestSampleIndex(s, m_capacity, crossX, first, last);
            if (k >= 0) {
                const QPointF sample = sampleAt(s, m_capacity, k);
                hits.append({i, sample, dataToPixel(P, r, sample)});
            }
        }
        // -1 means no tag. For sorted samples the walk goes back from the end to the last one not
        // beyond the right edge: with x values 8, 9, 10, 11 and xMax = 10 it stops at 10. Unsorted
        // samples have no such order, so the last one of the range is taken.
        int tagged = -1;
        if (s.xSorted) {
            for (int k = last - 1; k >= first; --k) {
                if (sampleAt(s, m_capacity, k).x() <= r.xMax) {
                    tagged = k;
                    break;
                }
            }
        } else {
            tagged = last - 1;
        }
        if (tagged >= 0) {
            const QPointF sample = sampleAt(s, m_capacity, tagged);
            tags.append({i, sample, dataToPixel(P, r, sample)});
        }
    }

    // The last run is still waiting in its layer and must reach the painter before the crosshair
    // goes on top.
    flushLayer();

    // A decimated curve may have switched antialiasing off.
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (drawn == 0) {
        QPen pen(withAlpha(colors.axisText, 55), 1.2, Qt::DashLine, Qt::RoundCap);
        painter.setPen(pen);
        painter.drawLine(QPointF(P.left() + 8, P.center().y()), QPointF(P.right() - 8, P.center().y()));
    }

    if (crosshairOn) {
        painter.setPen(QPen(withAlpha(colors.axisText, 120), 1, Qt::DashLine));
        painter.drawLine(QPointF(m_crosshairPos.x(), P.top()), QPointF(m_crosshairPos.x(), P.bottom()));
        painter.drawLine(QPointF(P.left(), m_crosshairPos.y()), QPointF(P.right(), m_crosshairPos.y()));

        // The x line comes first and then one line per hit in the order of hits; the colours below
        // are looked up by that order.
        QStringList lines{QStringLiteral("x=%1").arg(formatAxisNumber(crossX, (r.xMax - r.xMin) / 6))};
        for (const CrosshairHit &hit : std::as_const(hits))
            lines.append(QStringLiteral("%1  %2").arg(m_series[hit.series].name,
                                                      formatAxisNumber(hit.sample.y(), (r.yMax - r.yMin) / 5)));
        // Dots are drawn before the text box, which may cover them. The ring in the background
        // colour sets a dot off from its curve.
        for (const CrosshairHit &hit : std::as_const(hits)) {
            painter.setPen(QPen(colors.plotBackground, 3));
            painter.setBrush(colorForSeries(hit.series));
            painter.drawEllipse(hit.pixel, 4.5, 4.5);
        }
        double widest = 0;
        for (const QString &line : std::as_const(lines))
            widest = std::max(widest, metrics.horizontalAdvance(line));
        const double boxWidth = widest + 18;
        const double boxHeight = h * lines.size() + 12;
        // The box sits above and to the right of the crosshair and flips when it comes near an
        // edge. With the crosshair at x = 380, a box 100 wide and P.right() = 400, its right side
        // at 490 exceeds 396, so it moves to 380 - 100 - 10 = 270.
        QRectF box(m_crosshairPos.x() + 10, m_crosshairPos.y() - boxHeight - 10, boxWidth, boxHeight);
        if (box.right() > P.right() - 4)
            box.moveLeft(m_crosshairPos.x() - boxWidth - 10);
        if (box.top() < P.top() + 4)
            box.moveTop(m_crosshairPos.y() + 10);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(colors.panel, 235));
        painter.drawRoundedRect(box, 5, 5);
        for (int j = 0; j < lines.size(); ++j) {
            painter.setPen(j == 0 ? colors.axisText : colorForSeries(hits[j - 1].series));
            // A point passed to drawText() is the baseline, hence the added ascent.
            painter.drawText(QPointF(box.left() + 9, box.top() + 6 + metrics.ascent() + j * h), lines[j]);
        }
    }
    // Tags stand to the right of the plot area and would be clipped away.
    painter.setClipping(false);

    if (m_valueTagsVisible) {
        const double R = width() - 1;
        for (const ValueTag &tag : std::as_const(tags)) {
            // A value outside the visible y range gets no tag instead of one pinned to the edge.
            if (tag.pixel.y() < P.top() || tag.pixel.y() > P.bottom())
                continue;
            // At most 44 pixels wide and ending at least two before R. With a width of 400 and
            // P.right() = 360, R is 399 and the box is 399 - 360 - 8 = 31 wide, from 366 to 397.
            const QRectF box(P.right() + 6, tag.pixel.y() - h / 2 - 3, std::min(44.0, R - P.right() - 8), h + 6);
            // The text loses 8 pixels to padding, so at 12 or less at most 4 would be left for it.
            if (box.width() <= 12)
                continue;
            const QColor color = colorForSeries(tag.series);
            painter.setPen(Qt::NoPen);
            painter.setBrush(withAlpha(color, 34));
            painter.drawRoundedRect(box, 3, 3);
            const QString text = metrics.elidedText(formatAxisNumber(tag.sample.y(), (r.yMax - r.yMin) / 5),
                                                    Qt::ElideRight, box.width() - 8);
            painter.setPen(color);
            painter.drawText(box.adjusted(4, 0, -4, 0), Qt::AlignCenter, text);
        }
    }

    drawLegend(painter, P);
}

// Lays the entries out in one centred row and stores each one's rectangle in m_legendRects under
// its series index. That list must be at least as long as m_series. The painter keeps the legend
// font afterwards, so this comes last in drawPlot().
void RealtimePlotWidget::drawLegend(QPainter &painter, const QRectF &P)
{
    // Cleared before the early return, so that a hidden legend leaves no rectangles from an
    // earlier paint.
    for (QRectF &r : m_legendRects)
        r = QRectF();
    if (!m_legendVisible || m_series.isEmpty())
        return;
    QFont legendFont = font();
    // The point size is -1 for a font set in pixels, which is then left as it is. Otherwise 10
    // points become 9, and nothing goes below 8.
    if (legendFont.pointSizeF() > 0)
        legendFont.setPointSizeF(std::max(legendFont.pointSizeF() - 1, 8.0));
    painter.setFont(legendFont);
    const QFontMetricsF metrics(legendFont);
    QList<double> widths;
    double total = 0;
    for (const PlotSeries &s : std::as_const(m_series)) {
        // 26 pixels for the swatch before the name and 2 to spare after it; the 16 added below is
        // the gap to the next entry.
        widths.append(metrics.horizontalAdvance(s.name) + 28);
        total += widths.last() + 16;
    }
    const QColor axisText = plotColors().axisText;
    // The gap after the last entry doesn't count. Widths of 80 and 60 give a total of 172, so the
    // row is 156 wide and starts 78 left of the centre. A row too wide starts at the left margin
    // and runs out to the right.
    double x = std::max(P.left() + 8, P.center().x() - std::max(total - 16, 0.0) / 2);
    painter.setRenderHint(QPainter::Antialiasing, true);
    for (int i = 0; i < m_series.size(); ++i) {
        const QRectF entry(x, P.top() + 8, widths[i], metrics.height() + 8);
        m_legendRects[i] = entry;
        // A hidden series keeps its entry and its rectangle, only greyed, so the row doesn't shift
        // when a series is switched.
        const bool shown = m_series[i].visible;
        const QColor swatch = shown ? colorForSeries(i) : withAlpha(axisText, 82);
        const double cy = entry.center().y();
        QPen line(swatch, 2.2);
        line.setCapStyle(Qt::RoundCap);
        painter.setPen(line);
        painter.drawLine(QPointF(entry.left() + 3, cy), QPointF(entry.left() + 19, cy));
        painter.setPen(Qt::NoPen);
        painter.setBrush(swatch);
        painter.drawEllipse(QPointF(entry.left() + 11, cy), 3, 3);
        painter.setPen(shown ? axisText : withAlpha(axisText, 86));
        painter.drawText(QRectF(entry.left() + 26, entry.top(), entry.width() - 26, entry.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, m_series[i].name);
        x += widths[i] + 16;
    }
}

} // namespace SableQt
