// Frames per second through the in-process virtual CAN bus with 2, 4 and 8 members, each
// member on a thread of its own as in a running project, beside a plain queued-signal relay
// over the same threads (Qt's own cross-thread delivery, no bus logic) and a copy of the
// same frames. Run by hand: build with -DVTL_BUILD_BENCH=ON, then build/bench/bench_canbus
// [frames].

#include "comm/can/canbackend.h"
#include "comm/can/canbackendfactory.h"
#include "comm/can/cansettings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <limits>
#include <memory>
#include <vector>

using namespace vtl;

namespace {

// Senders wait while a receiver lags this far behind, so queues stay bounded.
constexpr qint64 kWindow = 8192;

// The ids cycle through 64 values and the payload repeats the low byte of i: 300 gives id 0x12C
// and eight bytes of 0x2C.
CanFrame makeFrame(quint32 i)
{
    CanFrame frame;
    frame.id = 0x100 + (i & 0x3F);
    frame.data = QByteArray(8, char(i));
    return frame;
}

// One counter per member, raised on that member's thread and read by the sender and the main
// thread, hence the atomics.
struct Receivers
{
    // Sized once, here: atomics can be neither copied nor moved, so the vector could not grow
    // later.
    explicit Receivers(int n) : counts(n) {}
    std::vector<std::atomic<qint64>> counts;
    // The sender is skipped because its own count is not part of the delivery; in the relay it
    // stays 0 and would hold up both waiting loops for good. Relaxed order is enough, as the
    // counts guard no other data.
    qint64 slowest(int skip) const
    {
        qint64 low = std::numeric_limits<qint64>::max();
        for (int i = 0; i < int(counts.size()); ++i)
            if (i != skip)
                low = std::min(low, counts[i].load(std::memory_order_relaxed));
        return low;
    }
};

// Each thread runs its default event loop, which the queued and blocking calls below need in order
// to be carried out.
std::vector<std::unique_ptr<QThread>> startThreads(int n)
{
    std::vector<std::unique_ptr<QThread>> threads;
    for (int i = 0; i < n; ++i) {
        threads.push_back(std::make_unique<QThread>());
        threads.back()->start();
    }
    return threads;
}

// A QThread must not be destroyed while it runs, hence the wait. The objects on these threads have
// to be gone first: a blocking call into a stopped loop would never return.
void stopThreads(std::vector<std::unique_ptr<QThread>> &threads)
{
    for (auto &thread : threads) {
        thread->quit();
        thread->wait();
    }
}

// Member 0 sends `frames` frames; every other member receives them on its own thread.
double runVirtualBus(int members, qint64 frames)
{
    auto threads = startThreads(members);
    std::vector<CanBackend *> backends;
    Receivers received(members);
    CanSettings settings;
    settings.adapter = QStringLiteral("虚拟 CAN");
    settings.device = QStringLiteral("bench");
    for (int i = 0; i < members; ++i) {
        CanBackend *backend = createCanBackend(settings.adapter, nullptr);
        backend->moveToThread(threads[i].get());
        // Direct, so that the count is raised on whichever thread emits, with no second queue in
        // the measured path.
        QObject::connect(backend, &CanBackend::framesReceived, backend,
                         [&received, i](const QList<CanFrame> &f) { received.counts[i] += f.size(); },
                         Qt::DirectConnection);
        // Blocking, so every member has been through open before the first frame is sent, and
        // settings can be captured by reference.
        QMetaObject::invokeMethod(backend, [backend, &settings] { backend->open(settings, nullptr); },
                                  Qt::BlockingQueuedConnection);
        backends.push_back(backend);
    }
    QElapsedTimer timer;
    timer.start();
    // Queued, so the main thread goes on to wait for the receivers. The call refers to locals of
    // this function, which therefore must not return before the sending loop is done.
    QMetaObject::invokeMethod(
        backends[0],
        [&] {
            for (qint64 n = 0; n < frames; ++n) {
                // With n = 10,000 and the slowest receiver at 1,800 the lag is 8,200, so the
                // sender yields until that receiver reaches 1,808.
                while (n - received.slowest(0) > kWindow)
                    QThread::yieldCurrentThread();
                backends[0]->send(makeFrame(quint32(n)), nullptr);
            }
        },
        Qt::QueuedConnection);
    // Ends when the slowest receiver has every frame. The sleep makes the time coarse by about 200
    // us, little beside a long run.
    while (received.slowest(0) < frames)
        QThread::usleep(200);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    // Each backend is deleted on the thread it lives on, while that thread's loop still turns. The
    // time was taken before, so the teardown is not in it.
    for (CanBackend *backend : backends)
        QMetaObject::invokeMethod(backend, [backend] { delete backend; }, Qt::BlockingQueuedConnection);
    stopThreads(threads);
    return seconds;
}

// The same delivery without the bus: one queued signal per frame to every other member.
class Relay : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void frames(const QList<vtl::CanFrame> &frames);
};

double runRelay(int members, qint64 frames)
{
    auto threads = startThreads(members);
    Receivers received(members);
    Relay relay;
    relay.moveToThread(threads[0].get());
    std::vector<std::unique_ptr<QObject>> sinks;
    // Starts at 1: member 0 is the relay itself and gets no sink.
    for (int i = 1; i < members; ++i) {
        auto sink = std::make_unique<QObject>();
        sink->moveToThread(threads[i].get());
        // With no connection type given, Qt queues the signal because the sinks live on other
        // threads than the one that emits, and the lambda runs on the sink's thread.
        QObject::connect(&relay, &Relay::frames, sink.get(),
                         [&received, i](const QList<CanFrame> &f) { received.counts[i] += f.size(); });
        sinks.push_back(std::move(sink));
    }
    QElapsedTimer timer;
    timer.start();
    QMetaObject::invokeMethod(
        &relay,
        [&] {
            for (qint64 n = 0; n < frames; ++n) {
                while (n - received.slowest(0) > kWindow)
                    QThread::yieldCurrentThread();
                Q_EMIT relay.frames({makeFrame(quint32(n))});
            }
        },
        Qt::QueuedConnection);
    while (received.slowest(0) < frames)
        QThread::usleep(200);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    for (auto &sink : sinks)
        QMetaObject::invokeMethod(sink.get(), [&sink] { sink.reset(); }, Qt::BlockingQueuedConnection);
    // The relay is a local of this function, so it goes back to the main thread to be destroyed
    // there. An object can only be pushed away from its own thread, so the move runs on the
    // relay's, before that is stopped.
    QMetaObject::invokeMethod(&relay, [&relay] { relay.moveToThread(QCoreApplication::instance()->thread()); },
                              Qt::BlockingQueuedConnection);
    stopThreads(threads);
    return seconds;
}

// Copying the frames once per receiver, as the bus copies each into every delivery.
double runCopy(int members, qint64 frames)
{
    std::vector<CanFrame> source;
    source.reserve(size_t(frames));
    for (qint64 n = 0; n < frames; ++n)
        source.push_back(makeFrame(quint32(n)));
    // Allocated before the timer starts, so only the copying is timed.
    std::vector<CanFrame> target(static_cast<size_t>(frames));
    QElapsedTimer timer;
    timer.start();
    for (int m = 1; m < members; ++m)
        for (size_t i = 0; i < source.size(); ++i) {
            target[i] = source[i];
            // The assignment merely shares the payload, as QByteArray copies on write; detach
            // makes the real copy.
            target[i].data.detach();
        }
    return double(timer.nsecsElapsed()) / 1e9;
}

// Keeps the fastest of three rounds, since other load on the machine can only add time.
template <typename Run>
double best(Run run, int members, qint64 frames)
{
    double seconds = 1e9;
    for (int round = 0; round < 3; ++round)
        seconds = std::min(seconds, run(members, frames));
    return seconds;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const qint64 frames = argc > 1 ? QByteArray(argv[1]).toLongLong() : 200000;
    std::printf("%lld frames sent by one member, delivered to every other member (best of 3)\n",
                static_cast<long long>(frames));
    std::printf("%-8s %16s %16s %18s %18s\n", "members", "bus frames/s", "bus deliveries/s",
                "relay frames/s", "copy frames/s");
    for (int members : {2, 4, 8}) {
        const double bus = best(runVirtualBus, members, frames);
        const double relay = best(runRelay, members, frames);
        const double copy = best(runCopy, members, frames);
        // Deliveries count each frame once per receiver: 200,000 frames in 0.5 s with 8 members
        // are 400,000 frames/s and 2,800,000 deliveries/s.
        std::printf("%-8d %16.0f %16.0f %18.0f %18.0f\n", members, double(frames) / bus,
                    double(frames) * (members - 1) / bus, double(frames) / relay, double(frames) / copy);
    }
    std::printf("(copy: each frame copied once per receiver, with its payload)\n");
    return 0;
}

#include "bench_canbus.moc"
