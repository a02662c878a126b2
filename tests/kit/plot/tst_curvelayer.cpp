// The composed layer of decimated curves against Qt drawing the same fills and lines itself:
// the gradient fill polygon without antialiasing, then the cosmetic one-pixel polyline.
#include "kit/plot/curvelayer.h"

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
};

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
        const QColor color = SeriesColors[i % 5];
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
        layer.addCurve(scene.paths[i], SeriesColors[i % 5], scene.fill ? 34 : 0);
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
        QTest::newRow("smooth") << 1 << 0.0 << 0.0 << 0.0 << 0.0 << 1.0 << true << false;
        QTest::newRow("noisy") << 1 << 60.0 << 0.0 << 0.0 << 0.0 << 1.0 << true << false;
        QTest::newRow("spiky") << 1 << 8.0 << 200.0 << 0.0 << 0.0 << 1.0 << true << false;
        QTest::newRow("ends far outside") << 1 << 20.0 << 0.0 << 1e7 << 0.0 << 1.0 << true << false;
        QTest::newRow("one column") << 1 << 30.0 << 0.0 << 0.0 << 0.5 << 0.502 << true << false;
        QTest::newRow("part of the width") << 1 << 30.0 << 0.0 << 0.0 << 0.3 << 0.55 << true << true;
        QTest::newRow("fill off") << 3 << 30.0 << 0.0 << 0.0 << 0.0 << 1.0 << false << false;
        QTest::newRow("dark theme") << 1 << 30.0 << 0.0 << 0.0 << 0.0 << 1.0 << true << true;
        QTest::newRow("several overlapping") << 5 << 20.0 << 60.0 << 0.0 << 0.0 << 1.0 << true << false;
        QTest::newRow("several overlapping, dark") << 5 << 20.0 << 60.0 << 0.0 << 0.0 << 1.0 << true << true;
        QTest::newRow("thirty-two") << 32 << 10.0 << 0.0 << 0.0 << 0.0 << 1.0 << true << true;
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
        QRandomGenerator rng(7);
        Scene scene{QRectF(58, 18, 500, 260), dark ? QColor(18, 18, 18) : QColor(248, 250, 252), {}, fill};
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

        // Low in the plot every fill covers the pixel: there the layer is within 2 of the
        // composition worked out in doubles from the fills' 8-bit colours.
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
                QVERIFY2(channelDistance(drawn.pixel(x, y), exact) <= 2,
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
};

QTEST_MAIN(TestCurveLayer)
#include "tst_curvelayer.moc"
