// The project data monitor under load: 10,000 device points, every one updated at 10 Hz
// for a few seconds, as a fast poller would deliver them. The same updates run once with
// the monitor closed (the floor: what the engine costs on its own) and once with it open
// and visible, in one process; the difference is what the monitor costs. Paint time is the
// time spent in paint events of the monitor's table. Run under the offscreen platform:
//   QT_QPA_PLATFORM=offscreen bench_datamonitor [seconds]
#include "bench/benchutil.h"
#include "runtime/hmi/panels/projectdatamonitor.h"
#include "runtime/projectdata.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QJsonArray>
#include <QJsonObject>
#include <QTableWidget>
#include <QTimer>
#include <cstdio>

using namespace vtl;

namespace {

constexpr int kPoints = 10000;
constexpr int kTickMs = 100; // 10 Hz

// Sums the wall time of the paint events of one widget.
class PaintClock : public QObject
{
public:
    double seconds = 0;
    qint64 paints = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        QElapsedTimer timer;
        timer.start();
        // Deliver now to time it, then swallow the original.
        watched->removeEventFilter(this);
        QCoreApplication::sendEvent(watched, event);
        watched->installEventFilter(this);
        seconds += timer.nsecsElapsed() / 1e9;
        ++paints;
        return true;
    }
};

struct RunResult
{
    double cpu = 0;
    double wall = 0;
    qint64 ticks = 0;
    double worstTickMs = 0; // the longest update round, as the event loop saw it
};

RunResult runUpdates(ProjectData &data, const QStringList &names, double seconds)
{
    RunResult result;
    int round = 0;
    QEventLoop loop;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QElapsedTimer wall;
    qint64 lastTick = -1;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = wall.nsecsElapsed();
        if (lastTick >= 0)
            result.worstTickMs = std::max(result.worstTickMs, (now - lastTick) / 1e6 - kTickMs);
        lastTick = now;
        ++round;
        const QDateTime time = QDateTime::currentDateTimeUtc();
        DataSource source;
        source.cardId = QStringLiteral("poller");
        source.token = 1;
        for (int i = 0; i < names.size(); ++i)
            data.setPointValue(names.at(i), double(round * 7 + i % 1000) / 10.0, source, ProjectData::Valid, time,
                               QString());
        data.recalculate();
        ++result.ticks;
        if (wall.elapsed() >= seconds * 1000)
            loop.quit();
    });
    const double cpuStart = bench::threadSeconds();
    wall.start();
    ticker.start(kTickMs);
    loop.exec();
    // Let the last coalesced refresh and paints happen inside the measurement.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    result.cpu = bench::threadSeconds() - cpuStart;
    result.wall = wall.elapsed() / 1000.0;
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const double seconds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toDouble() : 5.0;

    QJsonArray points;
    QStringList names;
    for (int i = 0; i < kPoints; ++i) {
        names.append(QStringLiteral("p%1").arg(i, 5, 10, QLatin1Char('0')));
        points.append(QJsonObject{{QStringLiteral("name"), names.last()},
                                  {QStringLiteral("unit"), QStringLiteral("bar")},
                                  {QStringLiteral("group"), QStringLiteral("Line %1").arg(i / 1000)},
                                  {QStringLiteral("binding"), QJsonObject{{QStringLiteral("parseMode"), QStringLiteral("键值匹配")},
                                                                          {QStringLiteral("key"), names.last()}}}});
    }
    const QJsonObject logic{{QStringLiteral("points"), points}};
    ProjectData data;
    data.load(logic, QString());
    data.recalculate();

    const RunResult closed = runUpdates(data, names, seconds);

    QElapsedTimer openTimer;
    openTimer.start();
    const double openCpuStart = bench::threadSeconds();
    openProjectDataMonitor(logic, &data, nullptr);
    QCoreApplication::processEvents();
    const double openCpu = bench::threadSeconds() - openCpuStart;
    const double openWall = openTimer.elapsed() / 1000.0;
    QWidget *monitor = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QLatin1String("projectDataMonitor"))
            monitor = widget;
    if (!monitor) {
        std::fprintf(stderr, "the monitor did not open\n");
        return 1;
    }
    auto *table = monitor->findChild<QTableWidget *>(QStringLiteral("projectDataReadings"));
    PaintClock paints;
    table->viewport()->installEventFilter(&paints);

    const RunResult open = runUpdates(data, names, seconds);
    monitor->close();

    const auto line = [](const char *what, const RunResult &r) {
        std::printf("%-16s %6lld ticks  cpu %7.3f s  (%5.1f %% of one core)  worst tick lateness %7.1f ms\n", what,
                    static_cast<long long>(r.ticks), r.cpu, 100.0 * r.cpu / r.wall, r.worstTickMs);
    };
    std::printf("bench_datamonitor: %d points, all updated at %d Hz for %.1f s (offscreen)\n", kPoints, 1000 / kTickMs,
                seconds);
    line("monitor closed", closed);
    line("monitor open", open);
    std::printf("opening the monitor: cpu %.3f s, wall %.3f s\n", openCpu, openWall);
    std::printf("table paints: %lld, %.3f s in total, %.2f ms each\n", static_cast<long long>(paints.paints),
                paints.seconds, paints.paints ? 1000.0 * paints.seconds / paints.paints : 0.0);
    std::printf("monitor cost: %.1f %% of one core over the closed run (%.2fx its cpu)\n",
                100.0 * (open.cpu / open.wall - closed.cpu / closed.wall), closed.cpu > 0 ? open.cpu / closed.cpu : 0.0);
    return 0;
}
