// The composed layer of decimated curves against Qt drawing the same fills and lines itself:
// the gradient fill polygon without antialiasing, then the cosmetic one-pixel polyline.
#include "kit/plot/curvelayer.h"
#include "kit/plot/smoothcurvelayer.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <cmath>

using namespace SableQt;

namespace {

const QColor SeriesColors[] = {QColor(0, 120, 212), QColor(22, 163, 74), QColor(234, 88, 12), QColor(147, 51, 234),
                               QColor(220, 38, 38)};

struct Scene
{
    QRectF plot;
    QColor background;
    QList<QList<QPointF>> paths;
    bool fill = true;
    int lineAlpha = 255;
};

QColor seriesColor(const Scene &scene, int i)
{
    QColor c = SeriesColors[i % 5];
    c.setAlpha(scene.lineAlpha);
    return c;
}

// Decimated-looking paths: a few points per column, x never going back.
QList<QPointF> makePath(QRandomGenerator &rng, const QRectF &plot, double amplitude, double noise, double spikes,
                        double outside, double from = 0, double to = 1)
{
    const double x0 = plot.left() + from * plot.width();
    const double x1 = plot.left() + to * plot.width();
    const double phase = rng.bounded(6.0);
    QList<QPointF> path{QPointF(x0 - 0.4 - outside, plot.center().y())};
    for (double x = x0 + rng.bounded(0.5); x < x1; x += rng.bounded(0.4)) {
        double y = plot.center().y() + amplitude * std::sin(x * 0.02 + phase) + noise * (rng.bounded(1.0) - 0.5);
        if (spikes > 0 && rng.bounded(40) == 0)
            y += spikes * (rng.bounded(2.0) - 1);
        path.append(QPointF(x, y));
    }
    path.append(QPointF(x1 + 0.3 + outside, plot.top() + 30));
    return path;
}

QImage background(const Scene &scene)
{
    QImage image(int(scene.plot.right()) + 20, int(scene.plot.bottom()) + 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(scene.background);
    return image;
}

QImage drawnByQt(const Scene &scene, bool lines = true)
{
    QImage image = background(scene);
    QPainter painter(&image);
    painter.setClipRect(scene.plot.adjusted(1, 1, -1, -1));
    for (int i = 0; i < scene.paths.size(); ++i) {
        const QList<QPointF> &path = scene.paths[i];
        const QColor color = seriesColor(scene, i);
        if (scene.fill) {
            QList<QPointF> fill{QPointF(path.first().x(), scene.plot.bottom())};
            fill.append(path);
            fill.append(QPointF(path.last().x(), scene.plot.bottom()));
            QLinearGradient gradient(scene.plot.topLeft(), scene.plot.bottomLeft());
            QColor top = color;
            top.setAlpha(34);
            QColor bottom = color;
            bottom.setAlpha(0);
            gradient.setColorAt(0, top);
            gradient.setColorAt(1, bottom);
            painter.setPen(Qt::NoPen);
            painter.setBrush(gradient);
            painter.drawPolygon(fill.constData(), int(fill.size()), Qt::OddEvenFill);
        }
        if (lines) {
            QPen pen(color, 1.0);
            pen.setCosmetic(true);
            pen.setCapStyle(Qt::FlatCap);
            pen.setJoinStyle(Qt::MiterJoin);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawPolyline(path.constData(), int(path.size()));
        }
    }
    return image;
}

QImage drawnByLayer(const Scene &scene, CurveLayer &layer)
{
    QImage image = background(scene);
    const QRectF clip = scene.plot.adjusted(1, 1, -1, -1);
    layer.begin(clip.toRect(), scene.plot.top(), scene.plot.bottom());
    for (int i = 0; i < scene.paths.size(); ++i)
        layer.addCurve(scene.paths[i], seriesColor(scene, i), scene.fill ? 34 : 0);
    QPainter painter(&image);
    painter.drawImage(clip.topLeft(), layer.compose());
    return image;
}

int channelDistance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b)),
                     std::abs(qAlpha(a) - qAlpha(b))});
}

// The pixels a line changed on a plain background.
QImage lineMask(const QImage &drawn, const QColor &plain)
{
    QImage mask(drawn.size(), QImage::Format_Grayscale8);
    mask.fill(0);
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            if (drawn.pixel(x, y) != plain.rgba())
                mask.setPixel(x, y, qRgb(255, 255, 255));
    return mask;
}

bool near(const QImage &mask, int x, int y, int reach = 1)
{
    for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx) {
            const QPoint p(x + dx, y + dy);
            if (mask.rect().contains(p) && qGray(mask.pixel(p)) != 0)
                return true;
        }
    return false;
}

// Sample-by-sample curves as Qt draws them: antialiased gradient fill (alpha 48), then the
// antialiased two-pixel line with round caps and joins.
QImage smoothByQt(const Scene &scene)
{
    QImage image = background(scene);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(scene.plot.adjusted(1, 1, -1, -1));
    for (int i = 0; i < scene.paths.size(); ++i) {
        const QList<QPointF> &path = scene.paths[i];
        const QColor color = SeriesColors[i % 5];
        if (scene.fill) {
            QList<QPointF> fill{QPointF(path.first().x(), scene.plot.bottom())};
            fill.append(path);
            fill.append(QPointF(path.last().x(), scene.plot.bottom()));
            QLinearGradient gradient(scene.plot.topLeft(), scene.plot.bottomLeft());
            QColor top = color;
            top.setAlpha(48);
            QColor bottom = color;
            bottom.setAlpha(0);
            gradient.setColorAt(0, top);
            gradient.setColorAt(1, bottom);
            painter.setPen(Qt::NoPen);
            painter.setBrush(gradient);
            painter.drawPolygon(fill.constData(), int(fill.size()), Qt::OddEvenFill);
        }
        QPen pen(color, 2.0);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPolyline(path.constData(), int(path.size()));
    }
    return image;
}

QImage smoothByLayer(const Scene &scene, SmoothCurveLayer &layer)
{
    QImage image = background(scene);
    const QRectF clip = scene.plot.adjusted(1, 1, -1, -1);
    layer.begin(clip.toRect(), scene.plot.top(), scene.plot.bottom());
    for (int i = 0; i < scene.paths.size(); ++i)
        layer.addCurve(scene.paths[i], SeriesColors[i % 5], scene.fill ? 48 : 0, 2.0);
    QPainter painter(&image);
    const QRect part = layer.touched();
    if (!part.isEmpty())
        painter.drawImage(clip.topLeft() + QPointF(part.topLeft()), layer.image(), part);
    return image;
}

// A sample-by-sample window: one point every 0.1 to 0.6 pixels.
QList<QPointF> makeDensePath(QRandomGenerator &rng, const QRectF &plot, double amplitude, double noise, double from,
                             double to)
{
    QList<QPointF> path;
    const double phase = rng.bounded(6.0);
    for (double x = plot.left() + from * plot.width(); x < plot.left() + to * plot.width(); x += 0.1 + rng.bounded(0.5))
        path.append(QPointF(x, plot.center().y() + amplitude * std::sin(x * 0.03 + phase) + noise * (rng.bounded(1.0) - 0.5)));
    return path;
}

} // namespace

class TestCurveLayer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void matchesQtsDrawing_data()
    {
        QTest::addColumn<int>("curves");
        QTest::addColumn<double>("noise");
        QTest::addColumn<double>("spikes");
        QTest::addColumn<double>("outside");
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::addColumn<bool>("fill");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("lineAlpha");
        QTest::newRow("smooth") << 1 << 0.0 << 0.0 << 0.0 << 0.0 << 1.0 << true << false << 255;
        QTest::newRow("noisy") << 1 << 60.0 << 0.0 << 0.0 << 0.0 << 1.0 << true << false << 255;
        QTest::newRow("spiky") << 1 << 8.0 << 200.0 << 0.0 << 0.0 << 1.0 << true << false << 255;
        QTest::newRow("ends far outside") << 1 << 20.0 << 0.0 << 1e7 << 0.0 << 1.0 << true << false << 255;
        QTest::newRow("one column") << 1 << 30.0 << 0.0 << 0.0 << 0.5 << 0.502 << true << false << 255;
        QTest::newRow("part of the width") << 1 << 30.0 << 0.0 << 0.0 << 0.3 << 0.55 << true << true << 255;
        QTest::newRow("fill off") << 3 << 30.0 << 0.0 << 0.0 << 0.0 << 1.0 << false << false << 255;
        QTest::newRow("dark theme") << 1 << 30.0 << 0.0 << 0.0 << 0.0 << 1.0 << true << true << 255;
        QTest::newRow("several overlapping") << 5 << 20.0 << 60.0 << 0.0 << 0.0 << 1.0 << true << false << 255;
        QTest::newRow("several overlapping, dark") << 5 << 20.0 << 60.0 << 0.0 << 0.0 << 1.0 << true << true << 255;
        QTest::newRow("translucent lines over several fills") << 5 << 20.0 << 60.0 << 0.0 << 0.0 << 1.0 << true << false << 150;
        QTest::newRow("thirty-two") << 32 << 10.0 << 0.0 << 0.0 << 0.0 << 1.0 << true << true << 255;
    }

    void matchesQtsDrawing()
    {
        QFETCH(int, curves);
        QFETCH(double, noise);
        QFETCH(double, spikes);
        QFETCH(double, outside);
        QFETCH(double, from);
        QFETCH(double, to);
        QFETCH(bool, fill);
        QFETCH(bool, dark);
        QFETCH(int, lineAlpha);
        QRandomGenerator rng(7);
        Scene scene{QRectF(58, 18, 500, 260), dark ? QColor(18, 18, 18) : QColor(248, 250, 252), {}, fill, lineAlpha};
        for (int i = 0; i < curves; ++i)
            scene.paths.append(makePath(rng, scene.plot, 30 + 2.5 * i, noise, spikes, outside, from, to));
        CurveLayer layer;
        const QImage expected = drawnByQt(scene);
        const QImage drawn = drawnByLayer(scene, layer);

        // Where the lines are, each one-pixel line must have the other one beside it. Qt's line
        // lights row centres on steep segments and column centres on shallow ones, leaving
        // columns empty where the layer keeps one pixel per column: a few percent differ
        // (a sixth on a smooth shallow curve), never more than two pixels away.
        Scene linesOnly = scene;
        linesOnly.fill = false;
        const QImage qtLines = lineMask(drawnByQt(linesOnly), scene.background);
        const QImage layerLines = lineMask(drawnByLayer(linesOnly, layer), scene.background);
        int linePixels = 0;
        int lineMismatch = 0;
        for (int y = 0; y < qtLines.height(); ++y)
            for (int x = 0; x < qtLines.width(); ++x) {
                const bool q = qGray(qtLines.pixel(x, y)) != 0;
                const bool l = qGray(layerLines.pixel(x, y)) != 0;
                linePixels += q;
                if (q != l) {
                    ++lineMismatch;
                    QVERIFY2(q ? near(layerLines, x, y, 2) : near(qtLines, x, y, 2),
                             qPrintable(QStringLiteral("line pixel %1,%2 far from the other").arg(x).arg(y)));
                }
            }
        QVERIFY(linePixels > 0);
        QVERIFY2(lineMismatch * 5 <= linePixels,
                 qPrintable(QStringLiteral("%1 of %2 line pixels differ").arg(lineMismatch).arg(linePixels)));

        // Away from the lines the fills agree to within rounding.
        int worst = 0;
        int filled = 0;
        for (int y = 0; y < expected.height(); ++y)
            for (int x = 0; x < expected.width(); ++x) {
                if (near(qtLines, x, y) || near(layerLines, x, y))
                    continue;
                worst = std::max(worst, channelDistance(expected.pixel(x, y), drawn.pixel(x, y)));
                filled += expected.pixel(x, y) != scene.background.rgba();
            }
        // The raster engine rounds each fill's blend to 8 bits and the layer rounds once, so
        // with many fills over one another Qt drifts: about half a level per fill (15 for 32).
        const int tolerance = 2 + curves / 2;
        QVERIFY2(worst <= tolerance, qPrintable(QStringLiteral("channel off by %1").arg(worst)));
        QCOMPARE(filled > 0, fill);

        // Low in the plot every fill covers the pixel: there the layer is within 4 of the
        // composition worked out in doubles from the fills' 8-bit colours (32 blends rounded
        // to 8 bits drift), and never farther from it than Qt's drawing.
        if (fill && from == 0 && to == 1) {
            const QRectF &p = scene.plot;
            for (int y = int(p.bottom()) - 12; y < int(p.bottom()) - 2; ++y) {
                const int alpha = int(34 * (1 - (y + 0.5 - p.top()) / p.height()) + 0.5);
                double rgb[3] = {double(scene.background.red()), double(scene.background.green()),
                                 double(scene.background.blue())};
                for (int i = 0; i < curves; ++i) {
                    const QColor c = SeriesColors[i % 5];
                    const int src[3] = {c.red(), c.green(), c.blue()};
                    for (int ch = 0; ch < 3; ++ch)
                        rgb[ch] = std::round(src[ch] * alpha / 255.0) + rgb[ch] * (1 - alpha / 255.0);
                }
                const QRgb exact = qRgb(int(rgb[0] + 0.5), int(rgb[1] + 0.5), int(rgb[2] + 0.5));
                const int x = int(p.center().x());
                QVERIFY(channelDistance(drawn.pixel(x, y), exact) <= channelDistance(expected.pixel(x, y), exact));
                QVERIFY2(channelDistance(drawn.pixel(x, y), exact) <= 4,
                         qPrintable(QStringLiteral("row %1: %2 for %3").arg(y).arg(drawn.pixel(x, y), 0, 16).arg(exact, 0, 16)));
            }
        }
    }

    // A run of opaque line pixels in the middle of a column's span, and nothing outside the clip.
    void verticalRunsAndClip()
    {
        const QRectF plot(10, 10, 40, 40);
        const QRect clip = plot.adjusted(1, 1, -1, -1).toRect();
        CurveLayer layer;
        layer.begin(clip, plot.top(), plot.bottom());
        // Up and down within column 25, then off far below and above the clip.
        layer.addCurve({QPointF(20.2, 30), QPointF(25.5, 15.2), QPointF(25.6, 40.7), QPointF(30.1, 1e9),
                        QPointF(35.3, -1e9), QPointF(44.9, 20)},
                       QColor(255, 0, 0), 0);
        const QImage image = layer.compose();
        QCOMPARE(image.size(), clip.size());
        const int column = 25 - clip.left();
        for (int y = 16; y <= 39; ++y)
            QCOMPARE(image.pixel(column, y - clip.top()), qRgb(255, 0, 0));
        // The steep plunges cover their columns from edge to edge.
        for (int y = 0; y < clip.height(); ++y)
            QCOMPARE(image.pixel(32 - clip.left(), y), qRgb(255, 0, 0));
        // Left of the path and right of it: transparent.
        QCOMPARE(image.pixel(0, 10), 0u);
        QCOMPARE(image.pixel(clip.width() - 1, 10), 0u);
    }

    void emptyAndDegenerate()
    {
        CurveLayer layer;
        layer.begin(QRect(0, 0, 20, 10), 0, 10);
        QVERIFY(layer.isEmpty());
        layer.addCurve({QPointF(3, 3)}, QColor(0, 0, 255), 34); // a single point draws nothing
        QVERIFY(!layer.isEmpty());
        QImage image = layer.compose();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                QCOMPARE(image.pixel(x, y), 0u);
        layer.begin(QRect(0, 0, 0, 10), 0, 10);
        layer.addCurve({QPointF(0, 3), QPointF(5, 4)}, QColor(0, 0, 255), 34);
        QVERIFY(layer.compose().isNull());
    }

    void smoothCurvesLookLikeQts_data()
    {
        QTest::addColumn<int>("curves");
        QTest::addColumn<double>("noise");
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::addColumn<bool>("fill");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<double>("meanLimit");
        QTest::addColumn<int>("worstLimit");
        // A smooth line is within a few levels of Qt's everywhere.
        QTest::newRow("smooth") << 1 << 0.0 << 0.0 << 1.0 << true << false << 1.0 << 24;
        QTest::newRow("smooth, fill off") << 1 << 0.0 << 0.0 << 1.0 << false << false << 8.0 << 24;
        // Its fill starts and ends on quarter-pixel sample columns.
        QTest::newRow("smooth, part of the width") << 1 << 0.0 << 0.2 << 0.45 << true << false << 1.0 << 40;
        QTest::newRow("smooth, dark") << 1 << 0.0 << 0.0 << 1.0 << true << true << 1.0 << 24;
        QTest::newRow("smooth, several overlapping") << 5 << 0.0 << 0.0 << 0.6 << true << false << 2.0 << 24;
        // A line zigzagging within a pixel or two: the largest coverage of one segment counts
        // less than the union of several, so its edges are lighter than Qt's.
        QTest::newRow("noisy") << 1 << 1.0 << 0.0 << 1.0 << true << false << 2.0 << 200;
        QTest::newRow("noisy, dark") << 1 << 6.0 << 0.0 << 1.0 << true << true << 2.0 << 200;
    }

    // The layer's antialiasing is its own, so pixels on the line's edges differ from Qt's
    // a little; on average the pictures are nearly the same and the line has no gaps.
    void smoothCurvesLookLikeQts()
    {
        QFETCH(int, curves);
        QFETCH(double, noise);
        QFETCH(double, from);
        QFETCH(double, to);
        QFETCH(bool, fill);
        QFETCH(bool, dark);
        QFETCH(double, meanLimit);
        QFETCH(int, worstLimit);
        QRandomGenerator rng(11);
        Scene scene{QRectF(58, 18, 500, 260), dark ? QColor(18, 18, 18) : QColor(248, 250, 252), {}, fill};
        for (int i = 0; i < curves; ++i)
            scene.paths.append(makeDensePath(rng, scene.plot, 40 + 10 * i, noise, from, to));
        SmoothCurveLayer layer;
        const QImage expected = smoothByQt(scene);
        const QImage drawn = smoothByLayer(scene, layer);
        double total = 0;
        int worst = 0;
        int changed = 0;
        for (int y = 0; y < expected.height(); ++y)
            for (int x = 0; x < expected.width(); ++x) {
                const int d = channelDistance(expected.pixel(x, y), drawn.pixel(x, y));
                total += d;
                worst = std::max(worst, d);
                changed += expected.pixel(x, y) != scene.background.rgba();
            }
        const double mean = total / changed;
        qInfo("mean %.3f, worst %d over %d painted pixels", mean, worst, changed);
        QVERIFY2(mean <= meanLimit, qPrintable(QString::number(mean)));
        QVERIFY2(worst <= worstLimit, qPrintable(QString::number(worst)));
        // Along the first curve the line's core is in the curve's own colour: no seams.
        const QList<QPointF> &path = scene.paths.constLast();
        const QColor color = SeriesColors[(curves - 1) % 5];
        for (qsizetype k = 0; k < path.size(); k += 7) {
            const QPoint p = path[k].toPoint();
            if (!scene.plot.adjusted(3, 3, -3, -3).contains(p))
                continue;
            const QColor seen = drawn.pixelColor(QPoint(int(std::floor(path[k].x())), int(std::floor(path[k].y()))));
            QVERIFY2(channelDistance(seen.rgba(), color.rgba()) <= 40,
                     qPrintable(QStringLiteral("%1,%2").arg(path[k].x()).arg(path[k].y())));
        }
    }

    void smoothLayerStartsClearEachTime()
    {
        SmoothCurveLayer layer;
        layer.begin(QRect(0, 0, 40, 30), 0, 30);
        layer.addCurve({QPointF(2, 5), QPointF(20, 25), QPointF(38, 5)}, QColor(0, 0, 255), 48, 2.0);
        QVERIFY(!layer.isEmpty());
        QVERIFY(qAlpha(layer.image().pixel(20, 24)) > 200);
        layer.begin(QRect(0, 0, 40, 30), 0, 30);
        QVERIFY(layer.isEmpty());
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                QCOMPARE(layer.image().pixel(x, y), 0u);
        // Points far beyond the range and a single point: no line from nowhere, the fill under
        // the steep plunge still there, nothing drawn past the path's end.
        layer.addCurve({QPointF(2, 5), QPointF(3, 1e300), QPointF(4, -1e300), QPointF(30, 6)}, QColor(0, 0, 255), 48,
                       2.0);
        layer.addCurve({QPointF(5, 5)}, QColor(0, 0, 255), 48, 2.0);
        QVERIFY(qAlpha(layer.image().pixel(20, 20)) > 0);
        QCOMPARE(layer.image().pixel(36, 20), 0u);
    }
};

QTEST_MAIN(TestCurveLayer)
#include "tst_curvelayer.moc"
