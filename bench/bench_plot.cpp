// Realtime plot under a full load: 32 series fed at 1 kHz each while the plot is painted at
// 30 frames a second under the offscreen platform, over the first 60 s of data and over 60 s
// after the 120000-sample rings have wrapped. The reference is the same windows drawn the
// plain way, every visible sample as one polyline, measured in the same run.
#include "bench/benchutil.h"
#include "kit/plot/realtimeplotwidget.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace SableQt;

namespace {

constexpr int SeriesCount = 32;
constexpr int RateHz = 1000;
constexpr int Fps = 30;

struct Phase
{
    double appendSeconds = 0;
    double paintSeconds = 0;
    std::vector<double> frames;
};

// Feeds `seconds` of data from `sample` on; with `paint`, a frame every 1/30 s of data time.
Phase run(RealtimePlotWidget &plot, QImage &image, qint64 &sample, double seconds, bool paint)
{
    Phase phase;
    const qint64 end = sample + qint64(seconds * RateHz);
    double nextFrame = double(sample) / RateHz + 1.0 / Fps;
    while (sample < end) {
        const qint64 stop = std::min(end, qint64(std::ceil(nextFrame * RateHz)));
        const double t0 = bench::threadSeconds();
        for (; sample < stop; ++sample) {
            const double t = double(sample) / RateHz;
            for (int s = 0; s < SeriesCount; ++s)
                plot.appendSample(s, std::sin(t * (0.5 + s * 0.1)) * (1 + s) + 0.1 * std::sin(double(sample) * 0.37 * (s + 1)));
        }
        const double t1 = bench::threadSeconds();
        if (paint)
            plot.render(&image);
        const double t2 = bench::threadSeconds();
        if (paint) {
            phase.appendSeconds += t1 - t0;
            phase.paintSeconds += t2 - t1;
            phase.frames.push_back(t2 - t1);
        }
        nextFrame += 1.0 / Fps;
    }
    return phase;
}

void report(const char *name, const Phase &p, double dataSeconds)
{
    std::vector<double> frames = p.frames;
    std::sort(frames.begin(), frames.end());
    const double mean = p.paintSeconds / double(frames.size());
    const double p99 = frames[size_t(double(frames.size() - 1) * 0.99)];
    const double load = (p.appendSeconds + p.paintSeconds) / dataSeconds * 100;
    std::printf("%-28s load %5.1f %% of one core (appends %4.1f %%, paint %4.1f %%); paint per frame: mean %.2f ms, "
                "p99 %.2f ms, max %.2f ms over %zu frames\n",
                name, load, p.appendSeconds / dataSeconds * 100, p.paintSeconds / dataSeconds * 100, mean * 1e3,
                p99 * 1e3, frames.back() * 1e3, frames.size());
}

// The same visible windows as one antialiasing-free polyline per series with every sample.
double plainFrameSeconds(const RealtimePlotWidget &plot, QImage &image)
{
    const QRectF area = plot.plotArea();
    const double xMin = plot.effectiveXMinimum();
    const double xMax = plot.effectiveXMaximum();
    double yMin = 0;
    double yMax = 0;
    plot.effectiveYRange(xMin, xMax, &yMin, &yMax);
    const PlotRanges ranges{xMin, xMax, yMin, yMax};
    const double t0 = bench::threadSeconds();
    QPainter painter(&image);
    painter.fillRect(image.rect(), Qt::white);
    painter.setClipRect(area);
    QPolygonF line;
    for (int s = 0; s < plot.seriesCount(); ++s) {
        const PlotSeries &series = plot.seriesData()[s];
        int first = 0;
        int last = 0;
        plotstore::visibleIndexRange(series, plot.capacity(), xMin, xMax, &first, &last, true);
        line.clear();
        line.reserve(last - first);
        for (int k = first; k < last; ++k)
            line.append(dataToPixel(area, ranges, plotstore::sampleAt(series, plot.capacity(), k)));
        painter.setPen(QPen(plot.colorForSeries(s), 1.35));
        painter.drawPolyline(line);
    }
    painter.end();
    return bench::threadSeconds() - t0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    // A shorter run (seconds of data per phase) for trying things out; the figures use 60.
    const double seconds = argc > 1 ? std::max(1.0, std::atof(argv[1])) : 60.0;
    RealtimePlotWidget plot;
    plot.resize(1200, 600);
    plot.setRefreshRate(Fps);
    for (int s = 1; s < SeriesCount; ++s)
        plot.addSeries(QStringLiteral("Channel %1").arg(s + 1));
    QImage image(plot.size(), QImage::Format_ARGB32_Premultiplied);

    std::printf("%d series at %d Hz, %d fps, plot %dx%d, capacity %d, %d samples per series in view\n", SeriesCount,
                RateHz, Fps, plot.width(), plot.height(), plot.capacity(), plot.maximumVisiblePoints());
    qint64 sample = 0;
    const Phase first = run(plot, image, sample, seconds, true);
    report("first part of the data", first, seconds);
    // On to the point where every ring is full and overwriting.
    const double toWrap = double(plot.capacity()) / RateHz - double(sample) / RateHz;
    if (toWrap > 0)
        run(plot, image, sample, toWrap, false); // fed without painting
    const Phase wrapped = run(plot, image, sample, seconds, true);
    report("after the rings wrap", wrapped, seconds);

    std::vector<double> plain;
    for (int i = 0; i < 60; ++i)
        plain.push_back(plainFrameSeconds(plot, image));
    std::sort(plain.begin(), plain.end());
    std::printf("%-28s paint per frame: median %.2f ms (all %d visible samples drawn)\n", "reference: plain polylines",
                plain[plain.size() / 2] * 1e3, SeriesCount * plot.maximumVisiblePoints());
    std::printf("goal: under 25 %% of one core and under 5 ms per frame\n");
    return 0;
}
