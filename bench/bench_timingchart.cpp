// Timing chart under a full load, in real time: 32 data-point channels that change at up to
// 1 kHz reach a per-channel timing chart through the page's project data, while its plot is
// painted at 30 frames a second under the offscreen platform. The figure is the GUI thread's
// CPU time over the wall time; the limit is a quarter of one core. The reference, measured in
// the same run, is the kit's realtime plot fed 32 series at 1 kHz and painted at 30 fps.
#include "bench/benchutil.h"
#include "core/common/message.h"
#include "core/project/project.h"
#include "kit/plot/realtimeplotwidget.h"
#include "runtime/hmi/charts/digitaltimingchartwidget.h"
#include "runtime/hmi/charts/digitaltimingplot.h"
#include "runtime/hmi/runtimecontext.h"
#include "runtime/hmi/widgetregistry.h"
#include "runtime/projectdata.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <functional>

using namespace vtl;

namespace {

constexpr int Channels = 32;
constexpr int RateHz = 1000;
constexpr int Fps = 30;
constexpr double Seconds = 12.0; // past the 10 s window, so frames draw a full window

struct Load
{
    double cpuShare = 0;  // CPU seconds per wall second
    double frameMs = 0;   // median paint time
    double feedShare = 0; // of cpuShare: taking the inputs in
    qint64 samples = 0;   // input updates fed
};

// Feeds `feed(n)` for every millisecond of wall time and `paint()` every 1/30 s, for Seconds.
Load runRealTime(const std::function<void(qint64)> &feed, const std::function<double()> &paint)
{
    Load load;
    std::vector<double> frames;
    QElapsedTimer wall;
    wall.start();
    const double cpu0 = bench::threadSeconds();
    qint64 fed = 0;
    double feedSeconds = 0;
    QTimer feeder;
    feeder.setTimerType(Qt::PreciseTimer);
    feeder.setInterval(1);
    QObject::connect(&feeder, &QTimer::timeout, [&] {
        const qint64 due = wall.nsecsElapsed() * RateHz / 1000000000;
        const double f0 = bench::threadSeconds();
        for (; fed < due; ++fed)
            feed(fed);
        feedSeconds += bench::threadSeconds() - f0;
    });
    QTimer painter;
    painter.setTimerType(Qt::PreciseTimer);
    painter.setInterval(1000 / Fps);
    QObject::connect(&painter, &QTimer::timeout, [&] { frames.push_back(paint()); });
    QTimer stop;
    stop.setSingleShot(true);
    QEventLoop loop;
    QObject::connect(&stop, &QTimer::timeout, &loop, &QEventLoop::quit);
    feeder.start();
    painter.start();
    stop.start(int(Seconds * 1000));
    loop.exec();
    load.cpuShare = (bench::threadSeconds() - cpu0) / (double(wall.nsecsElapsed()) / 1e9);
    load.frameMs = bench::median(frames) * 1000;
    load.feedShare = feedSeconds / (double(wall.nsecsElapsed()) / 1e9);
    load.samples = fed;
    return load;
}

QJsonObject chartProperties()
{
    QJsonObject props;
    props.insert(QStringLiteral("timingSource"), QStringLiteral("逐路绑定"));
    props.insert(QStringLiteral("curveCount"), Channels);
    props.insert(QStringLiteral("showValue"), true);
    for (int i = 0; i < Channels; ++i) {
        props.insert(QStringLiteral("_curve_%1_parseMode").arg(i), QStringLiteral("工程数据点"));
        props.insert(QStringLiteral("_curve_%1_key").arg(i), QStringLiteral("p%1").arg(i));
    }
    return props;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    RuntimeContext context;
    Project project;
    QJsonArray points;
    for (int i = 0; i < Channels; ++i) {
        QJsonObject point;
        point.insert(QStringLiteral("name"), QStringLiteral("p%1").arg(i));
        points.append(point);
    }
    QJsonObject logic;
    logic.insert(QStringLiteral("points"), points);
    project.logic = logic;
    context.loadProject(project);
    HmiWidget *made = createWidget(QStringLiteral("DigitalTimingChart"), chartProperties(), nullptr, QString());
    auto *chart = dynamic_cast<DigitalTimingChartWidget *>(made);
    if (!chart) {
        std::fprintf(stderr, "no timing chart\n");
        return 1;
    }
    // Not shown: the frames below are the only painting, one per 1/30 s, each after the clock
    // step the chart's tick would make.
    chart->resize(1200, 640);
    chart->attachRuntime(&context);
    context.setActive(true);

    // Channel i toggles every i + 1 ms: channel 0 changes at 1 kHz, so every millisecond
    // brings one change of the recording.
    Message values;
    for (int i = 0; i < Channels; ++i)
        values.set(QStringLiteral("p%1").arg(i), 0);
    QImage frame(chart->plot()->size(), QImage::Format_ARGB32_Premultiplied);
    const Load ours = runRealTime(
        [&](qint64 n) {
            for (int i = 0; i < Channels; ++i)
                values.setValueAt(i, int((n / (i + 1)) % 2));
            Q_EMIT context.projectData()->valuesChanged(values);
        },
        [&] {
            const double t0 = bench::threadSeconds();
            chart->plot()->setNow(chart->clockSeconds());
            chart->plot()->render(&frame);
            return bench::threadSeconds() - t0;
        });
    const qint64 recorded = chart->history().count();
    chart->detachRuntime();
    delete chart;

    SableQt::RealtimePlotWidget plot;
    plot.resize(1200, 640);
    for (int s = 0; s < Channels; ++s)
        plot.addSeries(QStringLiteral("s%1").arg(s), QColor::fromHsv(s * 11, 200, 200));
    plot.setCapacity(10 * RateHz);
    QImage peerFrame(plot.size(), QImage::Format_ARGB32_Premultiplied);
    const Load peer = runRealTime(
        [&](qint64 n) {
            for (int s = 0; s < Channels; ++s)
                plot.appendSample(s, double((n / (s + 1)) % 2) + s * 1.5);
        },
        [&] {
            const double t0 = bench::threadSeconds();
            plot.render(&peerFrame);
            return bench::threadSeconds() - t0;
        });

    std::printf("timing chart, %d channels at %d Hz through project data, painted at %d fps for %.0f s\n",
                Channels, RateHz, Fps, Seconds);
    std::printf("  ours: %5.1f %% of one core (limit 25.0 %%; input %.1f %%), median frame %.2f ms, %lld updates, %lld changes recorded\n",
                ours.cpuShare * 100, ours.feedShare * 100, ours.frameMs, static_cast<long long>(ours.samples),
                static_cast<long long>(recorded));
    std::printf("  peer: %5.1f %% of one core (input %.1f %%), median frame %.2f ms (kit realtime plot, 32 series at 1 kHz)\n",
                peer.cpuShare * 100, peer.feedShare * 100, peer.frameMs);
    return ours.cpuShare < 0.25 ? 0 : 2;
}
