/*
 * Builds two plots side by side: one that a timer keeps feeding, and one filled once with a large
 * fixed set. The live plot gets its first samples from the same function the timer calls later, so
 * its curves go on without a jump.
 */
#include "page_plot.h"

#include "kit/plot/realtimeplotwidget.h"

#include <QHBoxLayout>
#include <QRandomGenerator>
#include <QTimer>

#include <cmath>
#include <memory>

using namespace SableQt;

QWidget *buildPlotSection(QWidget *parent)
{
    auto *section = new QWidget(parent);
    auto *layout = new QHBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);

    // Three signals fed at 50 Hz, two seconds of them kept in view.
    auto *live = new RealtimePlotWidget(section);
    // Series 0 is there from the start; the two added ones make three, matching the three lists in
    // each feed.
    live->setSeriesName(0, QStringLiteral("温度 °C"));
    live->addSeries(QStringLiteral("Pressure"));
    live->addSeries(QStringLiteral("Flow"));
    // At 20 ms a sample, 400 points span 8 seconds.
    live->setMaximumVisiblePoints(400);
    // Shared, because connect() stores a copy of the lambda. After the loop the count is 400, so
    // the timer starts at t = 8.0.
    auto tick = std::make_shared<int>(0);
    auto feed = [live, tick] {
        const double t = (*tick)++ * 0.02;
        live->appendSamples(QList<QList<qreal>>{{20 + 6 * std::sin(t * 1.3)},
                                                 {12 + 4 * std::sin(t * 0.7 + 1) + 0.6 * std::sin(t * 9)},
                                                 {6 + 3 * std::cos(t * 2.1)}});
    };
    for (int i = 0; i < 400; ++i)
        feed();
    // Child of the plot, so the feed ends with it.
    auto *timer = new QTimer(live);
    QObject::connect(timer, &QTimer::timeout, live, feed);
    timer->start(20);
    layout->addWidget(live, 1);

    // 200000 noisy samples with spikes: drawn as per-column extremes.
    auto *dense = new RealtimePlotWidget(section);
    dense->setCapacity(0);
    dense->setSeriesName(0, QStringLiteral("Vibration"));
    dense->setMaximumVisiblePoints(200000);
    // The fixed seed repeats the same samples on every run.
    QRandomGenerator rng(5);
    QList<qreal> values;
    values.reserve(200000);
    // About 6.4 slow waves with noise below 1, and a spike in roughly one of 4000 samples, some 50
    // in all.
    for (int i = 0; i < 200000; ++i)
        values.append(std::sin(i * 0.0002) * 3 + rng.bounded(1.0) + (rng.bounded(4000) == 0 ? rng.bounded(6.0) : 0.0));
    dense->setSamples(values);
    dense->setPointsVisible(true);
    layout->addWidget(dense, 1);
    section->setFixedHeight(260);
    return section;
}
