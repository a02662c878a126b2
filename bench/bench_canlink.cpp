// Received frames per second through adapter backend -> session thread -> CanLink -> decode
// with a 200-signal set, on the link's (main) thread. Two feeds: a backend that hands over
// batches of 64 frames as the polling adapters do, and the virtual bus (one frame per
// delivery) from a sender on a thread of its own. Beside them, in the same run, the decode
// and frame text alone on one thread: the ceiling for the link's own work. Goal: 100,000
// frames/s per link on one core. Run by hand: build with -DVTL_BUILD_BENCH=ON, then
// build/bench/bench_canlink [frames].

#include "benchutil.h"

#include "comm/can/canbackendfactory.h"
#include "comm/can/canlink.h"
#include "comm/can/cansession.h"
#include "core/can/canadaptercaps.h"
#include "core/can/cansignalset.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <cstdio>

using namespace vtl;

namespace {

constexpr int kMessages = 25;
constexpr int kSignalsPerMessage = 8; // 200 signals
constexpr int kBatch = 64;
constexpr qint64 kWindow = 8192;

std::atomic<qint64> g_consumed{0};
// Set once the link is connected: frames before that are not the link's to take.
std::atomic<bool> g_ready{false};
qint64 g_total = 0;

QString signalText()
{
    QString text;
    for (int m = 0; m < kMessages; ++m)
        for (int s = 0; s < kSignalsPerMessage; ++s)
            text += QStringLiteral("0x%1 S%2_%3 : %4|8@1+ (0.5,1) [0|0] \"V\"\n")
                        .arg(QString::number(0x100 + m, 16), QString::number(m), QString::number(s),
                             QString::number(s * 8));
    return text;
}

CanFrame makeFrame(qint64 i)
{
    CanFrame frame;
    frame.id = quint32(0x100 + i % kMessages);
    frame.data = QByteArray(8, char(i));
    frame.monotonicMs = 1;
    return frame;
}

// Hands the session thread `g_total` frames in batches, never more than a window ahead.
class BurstBackend : public CanBackend
{
public:
    bool open(const CanSettings &, QString *) override
    {
        m_open = true;
        QMetaObject::invokeMethod(this, [this] { pump(); }, Qt::QueuedConnection);
        return true;
    }
    void close() override { m_open = false; }
    bool isOpen() const override { return m_open; }
    bool send(const CanFrame &, QString *) override { return false; }
    QString description() const override { return QStringLiteral("burst"); }

private:
    void pump()
    {
        while (!g_ready.load())
            QThread::usleep(100);
        QList<CanFrame> batch;
        for (qint64 n = 0; n < g_total && m_open; n += kBatch) {
            while (n - g_consumed.load(std::memory_order_relaxed) > kWindow)
                QThread::yieldCurrentThread();
            batch.clear();
            for (qint64 i = n; i < qMin(g_total, n + kBatch); ++i)
                batch.append(makeFrame(i));
            Q_EMIT framesReceived(batch);
        }
    }
    bool m_open = false;
};

class BurstLink : public CanLink
{
protected:
    CanBackend *createBackend(const QString &, QString *) override
    {
        return new CanSession([](const QString &, QString *) -> CanBackend * { return new BurstBackend; });
    }
};

struct Result
{
    double wallSeconds = 0;
    double cpuSeconds = 0; // of the link's thread
};

// Counts what the link delivers; every frame goes through decode and frame text.
Result receiveAll(CanLink &link)
{
    qint64 messages = 0;
    QObject::connect(&link, &CanLink::canFrames, &link, [](const QList<CanFrame> &frames, bool sent) {
        if (!sent)
            g_consumed.fetch_add(frames.size(), std::memory_order_relaxed);
    });
    QObject::connect(&link, &Link::messageReceived, &link, [&messages] { ++messages; });
    QElapsedTimer timer;
    timer.start();
    const double cpu = bench::threadSeconds();
    while (g_consumed.load() < g_total)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    Result r{double(timer.nsecsElapsed()) / 1e9, bench::threadSeconds() - cpu};
    if (messages != g_total)
        std::printf("warning: %lld messages for %lld frames\n", static_cast<long long>(messages),
                    static_cast<long long>(g_total));
    return r;
}

bool waitConnected(CanLink &link)
{
    QElapsedTimer t;
    t.start();
    while (!link.isConnected() && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return link.isConnected();
}

Result runBurst()
{
    g_consumed = 0;
    g_ready = false;
    BurstLink link;
    CanSettings settings;
    settings.adapter = kAdapterVirtual;
    QString error;
    if (!link.openImpl(settings, QString(), signalText(), QString(), &error, false) || !waitConnected(link))
        qFatal("burst link does not open: %s", qPrintable(error));
    g_ready = true;
    const Result r = receiveAll(link);
    link.close();
    return r;
}

Result runVirtualBus()
{
    g_consumed = 0;
    CanSettings settings;
    settings.adapter = kAdapterVirtual;
    settings.device = QStringLiteral("benchlink");
    CanLink link;
    QString error;
    if (!link.open(settings, QString(), signalText(), QString(), &error) || !waitConnected(link))
        qFatal("link does not open: %s", qPrintable(error));
    QThread senderThread;
    senderThread.start();
    CanBackend *sender = createCanBackend(settings.adapter, nullptr);
    sender->moveToThread(&senderThread);
    QMetaObject::invokeMethod(sender, [sender, &settings] { sender->open(settings, nullptr); },
                              Qt::BlockingQueuedConnection);
    QMetaObject::invokeMethod(
        sender,
        [sender] {
            for (qint64 n = 0; n < g_total; ++n) {
                while (n - g_consumed.load(std::memory_order_relaxed) > kWindow)
                    QThread::yieldCurrentThread();
                sender->send(makeFrame(n), nullptr);
            }
        },
        Qt::QueuedConnection);
    const Result r = receiveAll(link);
    QMetaObject::invokeMethod(sender, [sender] { delete sender; }, Qt::BlockingQueuedConnection);
    senderThread.quit();
    senderThread.wait();
    link.close();
    return r;
}

// The link's own per-frame work without any thread or signal: decode and frame text.
double runDecodeOnly()
{
    const CanSignalSet set = *buildCanSignalSet({}, signalText());
    QList<CanFrame> frames;
    for (qint64 i = 0; i < 4096; ++i)
        frames.append(makeFrame(i));
    qint64 sink = 0;
    const bench::Timing t = bench::timeRounds(1.0, [&] {
        for (const CanFrame &f : frames) {
            sink += set.decode(f).size();
            sink += canFrameText(f).toUtf8().size();
        }
    });
    if (sink == 42)
        std::printf(" ");
    return double(t.rounds) * frames.size() / t.seconds;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    g_total = argc > 1 ? QByteArray(argv[1]).toLongLong() : 500000;
    std::printf("%lld frames, %d signals in %d messages (best of 3)\n", static_cast<long long>(g_total),
                kMessages * kSignalsPerMessage, kMessages);
    std::printf("%-34s %14s %20s\n", "feed", "frames/s", "frames/link-cpu-s");
    auto report = [](const char *name, Result (*run)()) {
        Result best{1e9, 1e9};
        for (int round = 0; round < 3; ++round) {
            const Result r = run();
            best.wallSeconds = qMin(best.wallSeconds, r.wallSeconds);
            best.cpuSeconds = qMin(best.cpuSeconds, r.cpuSeconds);
        }
        std::printf("%-34s %14.0f %20.0f\n", name, double(g_total) / best.wallSeconds,
                    double(g_total) / best.cpuSeconds);
    };
    report("batches of 64 -> session -> link", runBurst);
    report("virtual bus -> session -> link", runVirtualBus);
    std::printf("%-34s %14.0f %20s\n", "reference: decode + text only", runDecodeOnly(), "-");
    std::printf("%-34s %14d\n", "goal per link", 100000);
    return 0;
}
