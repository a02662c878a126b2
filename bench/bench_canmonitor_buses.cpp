// Eight CAN FD virtual buses at full rate into one CAN monitor on a shown page: each bus
// has a sender on a thread of its own paced to the frame rate of a 1 Mbit/s / 5 Mbit/s
// CAN FD bus (8-byte frames with bit-rate switch, worst-case stuffing), and a CAN link of
// one card that receives it. The monitor must take every frame into its model while its
// table is repainted at 30 frames/s. Prints frames sent and taken, the repaint rate and
// the longest gap between two repaints, for both display modes.
#include "bench/benchutil.h"
#include "comm/can/canbackend.h"
#include "comm/can/canbackendfactory.h"
#include "comm/can/canlink.h"
#include "core/can/canadaptercaps.h"
#include "core/catalog/widgetmeta.h"
#include "kit/components/view/itemviews.h"
#include "runtime/commhub.h"
#include "runtime/hmi/can/canmonitormodel.h"
#include "runtime/hmi/can/canmonitorwidget.h"
#include "runtime/hmi/runtimecontext.h"
#include "runtime/hmi/widgetregistry.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <vector>

using namespace vtl;

namespace {

constexpr int kBuses = 8;
constexpr int kRunMs = 5000;
constexpr int kRepaintMs = 33;

CanFrame busFrame(int bus, qint64 n)
{
    CanFrame f;
    f.id = quint32(0x100 + bus * 0x40 + (n & 0x3F));
    f.fd = true;
    f.brs = true;
    f.data = QByteArray(8, char(n));
    return f;
}

// Counts real paints of the table's viewport and the longest pause between two.
class PaintMeter : public QObject
{
public:
    int paints = 0;
    qint64 longestGapMs = 0;
    QElapsedTimer clock;
    qint64 last = -1;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            const qint64 now = clock.elapsed();
            if (last >= 0)
                longestGapMs = std::max(longestGapMs, now - last);
            last = now;
            ++paints;
        }
        return false;
    }
};

// A shown monitor of card "can" keeping 50 000 rows in the display mode, attached to context.
std::unique_ptr<HmiWidget> shownMonitor(RuntimeContext &context, const QString &mode)
{
    const QJsonObject properties{{QStringLiteral("sourceCardId"), QStringLiteral("can")},
                                 {QStringLiteral("displayMode"), mode},
                                 {QStringLiteral("maxMessages"), 50000}};
    std::unique_ptr<HmiWidget> made(createWidget(QStringLiteral("CanMonitor"), properties, nullptr, QString()));
    made->resize(900, 600);
    made->show();
    made->attachRuntime(&context);
    return made;
}

void run(const char *mode, double rate)
{
    RuntimeContext context;
    CommHub *hub = context.commHub();
    std::unique_ptr<HmiWidget> made = shownMonitor(context, QString::fromUtf8(mode));
    auto *monitor = static_cast<CanMonitorWidget *>(made.get());

    std::vector<std::unique_ptr<CanLink>> links;
    std::vector<std::unique_ptr<QThread>> threads;
    std::vector<CanBackend *> senders;
    for (int i = 0; i < kBuses; ++i) {
        CanSettings settings;
        settings.adapter = kAdapterVirtual;
        settings.device = QStringLiteral("monitorbench%1").arg(i);
        settings.canFd = true;
        settings.bitrate = 1000000;
        settings.dataBitrate = 5000000;
        auto link = std::make_unique<CanLink>(nullptr, QStringLiteral("CAN%1").arg(i));
        hub->addLink(link.get(), QStringLiteral("can"));
        QString error;
        if (!link->open(settings, QString(), QString(), QString(), &error)) {
            std::printf("open failed: %s\n", qPrintable(error));
            return;
        }
        links.push_back(std::move(link));
        threads.push_back(std::make_unique<QThread>());
        threads.back()->start();
        CanBackend *sender = createCanBackend(settings.adapter, nullptr);
        sender->moveToThread(threads.back().get());
        QMetaObject::invokeMethod(sender, [sender, settings] { sender->open(settings, nullptr); },
                                  Qt::BlockingQueuedConnection);
        senders.push_back(sender);
    }
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < 5000
           && !std::all_of(links.begin(), links.end(), [](const auto &l) { return l->isConnected(); }))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);

    PaintMeter meter;
    monitor->table()->viewport()->installEventFilter(&meter);
    QTimer repaint;
    QObject::connect(&repaint, &QTimer::timeout, monitor, [monitor] { monitor->table()->viewport()->update(); });

    std::atomic<qint64> sent{0};
    std::atomic<int> running{kBuses};
    for (int i = 0; i < kBuses; ++i) {
        CanBackend *sender = senders[size_t(i)];
        QMetaObject::invokeMethod(
            sender,
            [sender, i, rate, &sent, &running] {
                QElapsedTimer t;
                t.start();
                qint64 n = 0;
                while (t.elapsed() < kRunMs) {
                    const qint64 due = qint64(rate * double(t.nsecsElapsed()) / 1e9);
                    for (; n < due; ++n)
                        sender->send(busFrame(i, n), nullptr);
                    QThread::usleep(500);
                }
                sent += n;
                --running;
            },
            Qt::QueuedConnection);
    }
    meter.clock.start();
    repaint.start(kRepaintMs);
    QElapsedTimer total;
    total.start();
    const double cpuStart = bench::threadSeconds();
    while (running.load() > 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const qint64 sendMs = total.elapsed();
    const double guiBusy = (bench::threadSeconds() - cpuStart) * 1000.0 / double(sendMs);
    const int paintsWhileSending = meter.paints;
    const qint64 gapWhileSending = meter.longestGapMs;
    // Let the queues drain: the model must end up with every frame.
    QElapsedTimer drain;
    drain.start();
    while (drain.elapsed() < 5000 && monitor->liveModel()->lastSequence() < quint64(sent.load()))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const qint64 drainMs = drain.elapsed();
    repaint.stop();
    const quint64 taken = monitor->liveModel()->lastSequence();
    std::printf("%-10s rate per bus %6.0f frames/s  sent %9lld  in the model %9llu  lost %lld  "
                "repaints %.1f/s (limit 30)  longest gap %lld ms  drained in %lld ms  GUI thread on the CPU %.0f%%\n",
                mode, rate, qlonglong(sent.load()), qulonglong(taken), qlonglong(sent.load()) - qlonglong(taken),
                1000.0 * paintsWhileSending / double(sendMs), qlonglong(gapWhileSending), qlonglong(drainMs),
                100.0 * guiBusy);

    for (CanBackend *sender : senders)
        QMetaObject::invokeMethod(sender, [sender] { sender->close(); delete sender; }, Qt::BlockingQueuedConnection);
    for (auto &thread : threads) {
        thread->quit();
        thread->wait();
    }
    monitor->detachRuntime();
    for (auto &link : links)
        link->close();
    QElapsedTimer closing;
    closing.start();
    while (closing.elapsed() < 3000
           && std::any_of(links.begin(), links.end(), [](const auto &l) { return l->isClosing(); }))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// One refresh step of a full scrolling-log table that follows: 14 000 new frames (100 ms
// of the eight buses) into 50 000 rows, through the proxy, the view and its layout pass.
void handOver()
{
    RuntimeContext context;
    std::unique_ptr<HmiWidget> made = shownMonitor(context, QStringLiteral("滚动日志"));
    auto *monitor = static_cast<CanMonitorWidget *>(made.get());
    DataSource source;
    source.cardId = QStringLiteral("can");
    source.token = 1;
    source.fromCan = true;
    std::vector<double> steps;
    qint64 n = 0;
    const int stepCount = qEnvironmentVariableIsSet("VTL_BENCH_HANDOVER_ONLY") ? 60 : 12;
    for (int step = 0; step < stepCount; ++step) {
        QList<CanFrame> batch;
        for (int i = 0; i < 14000; ++i)
            batch << busFrame(int(n % kBuses), n), ++n;
        Q_EMIT context.commHub()->canFrames(nullptr, batch, false, source);
        QElapsedTimer t;
        t.start();
        monitor->refreshRows();
        QCoreApplication::processEvents();
        if (step >= 4)
            steps.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(steps.begin(), steps.end());
    std::printf("scrolling log, 14 000 frames into a full 50 000-row table: hand-over and layout %.1f ms "
                "(median of %zu steps; one repaint period is %d ms)\n",
                steps[steps.size() / 2], steps.size(), kRepaintMs);
    monitor->detachRuntime();
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Full rate: back-to-back 8-byte CAN FD frames with bit-rate switch at 1 / 5 Mbit/s.
    const double rate = 1.0 / canFrameBusSeconds(busFrame(0, 0), 1000000, 5000000);
    std::printf("%d CAN FD virtual buses into one monitor for %d s, table repainted every %d ms, on %d cores\n",
                kBuses, kRunMs / 1000, kRepaintMs, QThread::idealThreadCount());
    handOver();
    if (qEnvironmentVariableIsSet("VTL_BENCH_HANDOVER_ONLY"))
        return 0;
    run("按 ID 汇总", rate);
    run("滚动日志", rate);
    return 0;
}
