// Timing of the periodic sender: a 10 ms job on a UDP loopback link, the arrivals stamped
// by a bare socket in a thread of its own, so the figures are what a device would see.
// Run by hand: build with -DVTL_BUILD_BENCH=ON, then build/bench/bench_periodicsender [seconds] [interval ms].

#include "comm/link/udplink.h"
#include "core/command/encodedcommand.h"
#include "runtime/commhub.h"
#include "runtime/periodicsender.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace vtl;

namespace {

// CLOCK_MONOTONIC never jumps when the wall clock is set, so the difference of two stamps is real
// elapsed time. The receiver's thread and the timer's lambda in main() both stamp with it, which
// makes their figures comparable. For example, 12 s and 500,000 ns give 12000.5.
double nowMs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// A bound UDP socket on 127.0.0.1 that stamps every datagram until stopped.
class Receiver
{
public:
    bool open()
    {
        m_fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        // sin_port stays 0 from the initialiser, so the kernel picks a free port at bind();
        // getsockname() then tells which one.
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0)
            return false;
        socklen_t len = sizeof a;
        ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&a), &len);
        port = ntohs(a.sin_port);
        // recv() gives up after 100 ms, so the loop looks at m_stop even when nothing arrives.
        // Without it the join in stop() would wait for a datagram that no one sends any more.
        timeval tv{0, 100000};
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        m_thread = std::thread([this] {
            char buffer[64];
            while (!m_stop.load()) {
                // A timeout returns -1 and is not stamped. A datagram longer than the buffer would
                // be cut but still counted, since only its arrival matters.
                if (::recv(m_fd, buffer, sizeof buffer, 0) > 0)
                    stamps.push_back(nowMs());
            }
        });
        return true;
    }
    // The order matters: the flag ends the loop, the join waits for it (up to about 100 ms), and
    // only then is the descriptor closed, so recv() never runs on a closed one.
    void stop()
    {
        m_stop.store(true);
        if (m_thread.joinable())
            m_thread.join();
        ::close(m_fd);
    }

    quint16 port = 0;
    // Filled by the receiver's thread without a lock, so it may be read only after stop() has
    // joined that thread.
    std::vector<double> stamps;

private:
    int m_fd = -1;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// Nearest-rank percentile; v is a copy because it gets sorted. With 5 values and p = 50 the rank
// is ceil(2.5) = 3, so index 2, the middle one. v must not be empty, or v.size() - 1 wraps around;
// main() checks the counts before it calls.
double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(std::ceil(p / 100.0 * double(v.size())) - 1));
    return v[i];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // atoi() gives 0 for text that is no number, which the lower bound turns into 1.
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    const int intervalMs = argc > 2 ? std::max(1, atoi(argv[2])) : 10;

    Receiver receiver;
    if (!receiver.open()) {
        std::fprintf(stderr, "cannot bind the receiver\n");
        return 1;
    }
    CommHub hub;
    UdpLink link;
    QString error;
    if (!link.configure(0, QStringLiteral("127.0.0.1"), receiver.port, &error)) {
        std::fprintf(stderr, "cannot open the link: %s\n", qPrintable(error));
        return 1;
    }
    hub.addLink(&link, QStringLiteral("udp"));
    PeriodicSender sender(&hub);

    EncodedCommand command;
    command.kind = EncodedCommand::Bytes;
    command.bytes = "tick";
    // The same name the link was added under, by which targetsFor() is to find it.
    command.targetId = QStringLiteral("udp");
    if (!sender.start(QStringLiteral("job"), QStringLiteral("job"), command, QStringLiteral("HEX"),
                      hub.targetsFor(command), intervalMs, {}, &error, {})) {
        std::fprintf(stderr, "cannot start the job: %s\n", qPrintable(error));
        return 1;
    }
    // The limit beside it: a bare precise timer of the same interval in the same event loop.
    QTimer reference;
    reference.setTimerType(Qt::PreciseTimer);
    std::vector<double> ticks;
    // Runs in the main thread, as does the code that reads ticks later, so this vector needs no
    // lock.
    QObject::connect(&reference, &QTimer::timeout, [&] { ticks.push_back(nowMs()); });
    reference.start(intervalMs);
    QTimer::singleShot(seconds * 1000, &app, [&] {
        reference.stop();
        sender.stopAll();
        // The loop runs on for 200 ms so that datagrams already sent still reach the receiver
        // before it is stopped.
        QTimer::singleShot(200, &app, &QCoreApplication::quit);
    });
    app.exec();
    receiver.stop();

    const std::vector<double> &s = receiver.stamps;
    // Three stamps give two gaps, the least that has a spread.
    if (s.size() < 3) {
        std::fprintf(stderr, "only %zu datagrams arrived\n", s.size());
        return 1;
    }
    std::vector<double> gaps;
    for (size_t i = 1; i < s.size(); ++i)
        gaps.push_back(s[i] - s[i - 1]);
    double sum = 0;
    for (double g : gaps)
        sum += g;
    const double mean = sum / double(gaps.size());
    double var = 0;
    std::vector<double> deviation;
    for (double g : gaps) {
        var += (g - mean) * (g - mean);
        // Measured from the interval asked for, while var is measured from the mean. If every gap
        // of a 10 ms job were 10.2 ms, the standard deviation would be 0 but the median deviation
        // 0.2 ms.
        deviation.push_back(std::fabs(g - intervalMs));
    }
    const double expected = double(seconds) * 1000.0 / intervalMs;
    std::printf("periodic sender, %d ms job for %d s on UDP loopback\n", intervalMs, seconds);
    std::printf("  datagrams %zu (expected about %.0f), span %.1f ms\n", s.size(), expected,
                s.back() - s.front());
    std::printf("  interval mean %.3f ms, std dev %.3f ms, min %.3f ms, max %.3f ms\n", mean,
                std::sqrt(var / double(gaps.size())), *std::min_element(gaps.begin(), gaps.end()),
                *std::max_element(gaps.begin(), gaps.end()));
    std::printf("  |interval - %d ms|: median %.3f ms, p99 %.3f ms, p99.9 %.3f ms\n", intervalMs,
                percentile(deviation, 50), percentile(deviation, 99), percentile(deviation, 99.9));
    // The span less the intervals it should hold: 1,000 datagrams over 9,995 ms give 9,995 - 999 *
    // 10 = 5 ms. A lost datagram adds one whole interval to the drift.
    std::printf("  drift over the run %.1f ms\n",
                (s.back() - s.front()) - double(s.size() - 1) * intervalMs);
    std::vector<double> tickDeviation;
    for (size_t i = 1; i < ticks.size(); ++i)
        tickDeviation.push_back(std::fabs(ticks[i] - ticks[i - 1] - intervalMs));
    // Empty when the timer ticked fewer than twice; percentile() could not take that.
    if (!tickDeviation.empty())
        std::printf("limit, a bare precise %d ms QTimer: ticks %zu, |interval - %d ms| median %.3f ms, p99 %.3f ms\n",
                    intervalMs, ticks.size(), intervalMs, percentile(tickDeviation, 50),
                    percentile(tickDeviation, 99));
    return 0;
}
