// Intake of the CAN monitor model: frames/s of addFrames (with the hand-over every
// 10 000 frames, as the 100 ms refresh step would at 100 000 frames/s), beside a plain
// QList append of the same frames, measured alternately in the same run.
#include "bench/benchutil.h"
#include "core/can/canframe.h"
#include "core/common/datasource.h"
#include "runtime/hmi/can/canmonitormodel.h"

#include <QCoreApplication>
#include <QList>
#include <QRandomGenerator>
#include <cstdio>

using namespace vtl;

namespace {

constexpr int kFrames = 100000;
constexpr int kBatch = 64;
constexpr int kFramesPerStep = 10000;

// Builds the frames ahead of the timing, in batches of kBatch. The flood draws random extended
// ids; otherwise the ids go round through distinctIds values from 0x100.
QList<QList<CanFrame>> makeBatches(int distinctIds, bool extendedFlood)
{
    // The fixed seed gives the same ids on every run, so that runs can be compared.
    QRandomGenerator rng(42);
    QList<QList<CanFrame>> batches;
    QList<CanFrame> batch;
    for (int i = 0; i < kFrames; ++i) {
        CanFrame f;
        f.extended = extendedFlood;
        // distinctIds is not used for the flood, so the 0 passed for it never reaches the
        // remainder.
        f.id = extendedFlood ? rng.bounded(0x1FFFFFFFu) : quint32(0x100 + i % distinctIds);
        f.fd = (i % 3) == 0;
        f.data = QByteArray(f.fd ? 64 : 8, char(i));
        f.timestampMs = 1765950000000LL + i / 10;
        batch << f;
        if (batch.size() == kBatch) {
            batches << batch;
            batch.clear();
        }
    }
    // 100,000 frames fill 1,562 batches and leave 32 frames for this last one.
    if (!batch.isEmpty())
        batches << batch;
    return batches;
}

void run(const char *name, const QList<QList<CanFrame>> &batches, bool scrolling, int limit)
{
    DataSource source;
    source.cardId = QStringLiteral("can");
    source.token = 1;
    source.fromCan = true;
    // A new model each round, so no round starts with the rows of the one before; building and
    // destroying it is part of the time.
    auto ours = [&] {
        CanMonitorModel model;
        model.setScrollingLog(scrolling);
        model.setRowLimit(limit);
        int sinceStep = 0;
        for (const QList<CanFrame> &b : batches) {
            model.addFrames(nullptr, b, false, source);
            sinceStep += int(b.size());
            // Checked after whole batches, so a step comes at 157 batches, 10,048 frames. That
            // makes nine steps in a round.
            if (sinceStep >= kFramesPerStep) {
                model.refresh();
                sinceStep = 0;
            }
        }
        // Hands over the 9,568 frames that came after the last full step.
        model.refresh();
    };
    auto peer = [&] {
        QList<CanFrame> all;
        for (const QList<CanFrame> &b : batches)
            all.append(b);
        // The volatile store keeps the list from being dropped as unused.
        volatile qsizetype n = all.size();
        (void)n;
    };
    const bench::Paired p = bench::timePaired(3.0, ours, peer);
    std::printf("%-34s model %10.0f frames/s   QList append %10.0f frames/s   ratio %.2f (%lld rounds)\n",
                name, kFrames / p.oursCpu, kFrames / p.peerCpu, p.ratio(), qlonglong(p.rounds));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const auto few = makeBatches(200, false);
    const auto flood = makeBatches(0, true);
    run("summary, 200 ids, limit 1000", few, false, 1000);
    run("summary, new ids, limit 1000", flood, false, 1000);
    run("summary, new ids, limit 50000", flood, false, 50000);
    run("scrolling log, limit 1000", few, true, 1000);
    run("scrolling log, limit 50000", few, true, 50000);
    CanFrame shortest;
    shortest.fd = shortest.brs = true;
    shortest.data = QByteArray(8, 0);
    // The time one frame takes on the bus, turned into frames per second for one bus; the printout
    // multiplies it by eight.
    const double busRate = 1.0 / canFrameBusSeconds(shortest, 1000000, 5000000);
    std::printf("limit: 8 CAN FD buses at full rate (8-byte frames, 1 / 5 Mbit/s) give %.0f frames/s\n",
                8 * busRate);
    return 0;
}
