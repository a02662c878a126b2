// Relay cost of the communication hub: decoded messages and CAN frame batches emitted by
// a link and received from the hub, against the same receiver connected to the link
// directly. A saturated CAN FD bus brings some 20,000 frames a second; the hub's share
// of that must stay small.
// Run by hand: build with -DVTL_BUILD_BENCH=ON, then build/bench/bench_commhub.

#include "comm/can/canlink.h"
#include "runtime/commhub.h"
#include "benchutil.h"

#include <QCoreApplication>
#include <cstdio>

using namespace vtl;

namespace {

struct Sink
{
    quint64 count = 0;
    quint64 tokens = 0;
};

double perSecond(const bench::Timing &t, qint64 itemsPerRound)
{
    return t.seconds > 0 ? double(t.rounds) * double(itemsPerRound) / t.seconds : 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    constexpr int kMessagesPerRound = 10000;
    constexpr int kBatch = 50;
    constexpr int kBatchesPerRound = 1000;

    Message message;
    message.set(QStringLiteral("speed"), 12.5);
    message.set(QStringLiteral("rpm"), 3200);
    DataSource named;
    named.cardId = QStringLiteral("card");
    named.token = 99;
    named.subchannel = QStringLiteral("CAN0");
    QList<CanFrame> frames;
    for (int i = 0; i < kBatch; ++i) {
        CanFrame f;
        f.id = 0x100u + quint32(i);
        f.data = QByteArray(8, char(i));
        frames.append(f);
    }

    // Messages: straight from the link, through the hub with a named source, and through
    // the hub with the default peer standing in for token 0.
    const auto messages = [&](bool viaHub, const DataSource &source) {
        CommHub hub;
        CanLink link(nullptr, QStringLiteral("CAN0"));
        Sink sink;
        const auto receive = [&sink](const Message &, const DataSource &s) {
            ++sink.count;
            sink.tokens += s.token;
        };
        if (viaHub) {
            hub.addLink(&link, QStringLiteral("card"));
            QObject::connect(&hub, &CommHub::messageReceived, &hub, receive);
        } else {
            QObject::connect(&link, &Link::messageReceived, &link, receive);
        }
        const bench::Timing t = bench::timeRounds(1.0, [&] {
            for (int i = 0; i < kMessagesPerRound; ++i)
                Q_EMIT link.messageReceived(message, source);
        });
        return perSecond(t, kMessagesPerRound);
    };

    const auto batches = [&](bool viaHub) {
        CommHub hub;
        CanLink link(nullptr, QStringLiteral("CAN0"));
        Sink sink;
        if (viaHub) {
            hub.addLink(&link, QStringLiteral("card"));
            QObject::connect(&hub, &CommHub::canFrames, &hub,
                             [&sink](CanLink *, const QList<CanFrame> &f, bool, const DataSource &s) {
                                 sink.count += quint64(f.size());
                                 sink.tokens += s.token;
                             });
        } else {
            QObject::connect(&link, &CanLink::canFrames, &link,
                             [&sink](const QList<CanFrame> &f, bool) { sink.count += quint64(f.size()); });
        }
        const bench::Timing t = bench::timeRounds(1.0, [&] {
            for (int i = 0; i < kBatchesPerRound; ++i)
                Q_EMIT link.canFrames(frames, false);
        });
        return perSecond(t, qint64(kBatchesPerRound) * kBatch);
    };

    const double direct = messages(false, named);
    const double hubNamed = messages(true, named);
    const double hubDefault = messages(true, DataSource());
    std::printf("messages/s  direct %.0f  hub (named source) %.0f  hub (token 0) %.0f\n", direct,
                hubNamed, hubDefault);
    const double framesDirect = batches(false);
    const double framesHub = batches(true);
    std::printf("CAN frames/s in batches of %d  direct %.0f  hub %.0f\n", kBatch, framesDirect, framesHub);
    return 0;
}
