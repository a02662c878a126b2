// The Runtime over a long spell: a page run in the Runtime's window with its logic and its
// connection cards working, its resident memory and heap in use read at a fixed interval.
// An operator panel runs for months, so what matters is the growth once the charts' histories
// are full: the slope over the last half of the run is the figure to read.
//
//   bench_soak page.orvp [--minutes 60] [--sample 60] [--speed 1] [--peer slave|closed|page]
//                                [--trim-minutes M] [--keep 1]
//
// --peer slave   a pymodbus slave on 127.0.0.1 serves the page's Modbus master cards (the page's
//                own slave cards are left out)
// --peer closed  the master cards poll a closed port on 127.0.0.1 (the peer unreachable)
// --peer page    the page as it stands (the demo serves itself through its own slave card)
// --speed K      the page's rule periods and Modbus poll periods divided by K (not below 10 ms),
//                so that the histories fill K times sooner; --sample is in seconds.
// --trim-minutes M  how often the window hands freed memory back (0: never; default its own 5)
// --keep 1       ends with the window and its page alive, so that a heap profiler attached
//                halfway reports what the page allocated since and still holds as left over
// The demo (examples/local_demo.orvp) or a page of make_scale_page.py is the usual input.
// Once the page is up, Connect is pressed as a user would on every TCP card that listens or
// talks to this machine (the page's own servers first); each sample gives how many of them
// are connected.
#include "bench/benchutil.h"
#include "bench/pollingpage.h"
#include "bench/runtimepage.h"

#include "core/common/atomicfile.h"
#include "core/common/heaptrim.h"
#include "core/project/project.h"
#include "runtime_app/playerwindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <vector>

namespace {

struct Sample
{
    double minutes = 0;
    double residentMb = 0;
    double heapMb = 0;
    double anonymousMb = 0;
    double arenaMb = 0; // the main heap's size, and what of it is free: the rest of resident
    double freeMb = 0;  // memory beside what is in use
    qsizetype widgets = 0;
    int connected = 0;  // of the cards Connect was pressed on
    double stallMs = 0; // the longest the window went without a turn since the last sample
};

double heapInUseMb()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

// Least-squares slope of value over minutes, in units an hour.
double slopePerHour(const std::vector<Sample> &samples, double Sample::*value)
{
    const double n = double(samples.size());
    if (n < 2)
        return 0;
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const Sample &s : samples) {
        sx += s.minutes;
        sy += s.*value;
        sxx += s.minutes * s.minutes;
        sxy += s.minutes * (s.*value);
    }
    const double d = n * sxx - sx * sx;
    return d == 0 ? 0 : 60.0 * (n * sxy - sx * sy) / d;
}

// The anonymous memory of each mapping, by its start: where resident memory grows when the heap's
// own figures stand still (a buffer touched bit by bit, a thread's arena, a stack).
struct Mapping
{
    QByteArray name;
    long sizeKb = 0;
    long anonymousKb = 0;
};

std::map<quint64, Mapping> anonymousMappings()
{
    std::map<quint64, Mapping> maps;
    QFile file(QStringLiteral("/proc/self/smaps"));
    if (!file.open(QIODevice::ReadOnly))
        return maps;
    Mapping *current = nullptr;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.isEmpty() || parts.first().isEmpty())
            continue;
        if (parts.first().contains('-') && !parts.first().endsWith(':')) {
            const QList<QByteArray> range = parts.first().split('-');
            bool ok = false;
            const quint64 start = range.value(0).toULongLong(&ok, 16);
            current = ok ? &maps[start] : nullptr;
            if (current)
                current->name = parts.size() > 5 ? parts.at(5) : QByteArray("[anonymous]");
        } else if (current && parts.first() == "Size:") {
            current->sizeKb = parts.value(1).toLong();
        } else if (current && parts.first() == "Anonymous:") {
            current->anonymousKb = parts.value(1).toLong();
        }
    }
    return maps;
}

void printGrownMappings(const std::map<quint64, Mapping> &before, const std::map<quint64, Mapping> &after)
{
    long heapBefore = 0, heapAfter = 0, otherBefore = 0, otherAfter = 0;
    for (const auto &[start, m] : before)
        (m.name == "[heap]" ? heapBefore : otherBefore) += m.anonymousKb;
    std::vector<std::pair<long, quint64>> grown;
    for (const auto &[start, m] : after) {
        (m.name == "[heap]" ? heapAfter : otherAfter) += m.anonymousKb;
        const auto was = before.find(start);
        const long delta = m.anonymousKb - (was == before.end() ? 0 : was->second.anonymousKb);
        if (delta >= 64)
            grown.emplace_back(delta, start);
    }
    std::printf("soak anonymous in the main heap, last half: %.1f -> %.1f MB\n", heapBefore / 1024.0, heapAfter / 1024.0);
    std::printf("soak anonymous elsewhere, last half: %.1f -> %.1f MB\n", otherBefore / 1024.0, otherAfter / 1024.0);
    std::sort(grown.rbegin(), grown.rend());
    for (size_t i = 0; i < grown.size() && i < 12; ++i) {
        const Mapping &m = after.at(grown[i].second);
        std::printf("soak grown mapping: %llx %s, %.1f MB mapped, anonymous +%.1f MB\n",
                    static_cast<unsigned long long>(grown[i].second), m.name.constData(), m.sizeKb / 1024.0,
                    grown[i].first / 1024.0);
    }
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: bench_soak page.orvp [--minutes 60] [--sample 60] [--speed 1] "
                             "[--peer slave|closed|page] [--trim-minutes M] [--keep 1]\n");
        return 2;
    }
    double minutes = 60;
    double sampleSeconds = 60;
    int speed = 1;
    QString peer = QStringLiteral("page");
    bool keep = false;
    for (int i = 2; i + 1 < args.size(); i += 2) {
        if (args.at(i) == QStringLiteral("--minutes"))
            minutes = std::max(0.1, args.at(i + 1).toDouble());
        else if (args.at(i) == QStringLiteral("--sample"))
            sampleSeconds = std::max(0.1, args.at(i + 1).toDouble());
        else if (args.at(i) == QStringLiteral("--speed"))
            speed = std::max(1, args.at(i + 1).toInt());
        else if (args.at(i) == QStringLiteral("--peer"))
            peer = args.at(i + 1);
        else if (args.at(i) == QStringLiteral("--keep"))
            keep = args.at(i + 1) == QStringLiteral("1");
        else if (args.at(i) == QStringLiteral("--trim-minutes")) {
            const double trimMinutes = std::max(0.0, args.at(i + 1).toDouble());
            vtl::PlayerWindow::setHeapTrimIntervalMsForTests(
                trimMinutes == 0 ? std::numeric_limits<int>::max() : int(std::min(trimMinutes * 60000, 2e9)));
        }
    }

    QProcess slave;
    int port = 0;
    if (peer == QStringLiteral("slave")) {
        port = bench::startModbusSlave(slave, minutes * 60 + 120);
        if (port == 0)
            return 1;
    } else if (peer == QStringLiteral("closed")) {
        // A port that was free a moment ago and that nobody listens on now.
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0))
            return 1;
        port = probe.serverPort();
        probe.close();
    }

    QFile in(args.at(1));
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(args.at(1)));
        return 1;
    }
    QJsonObject root = QJsonDocument::fromJson(in.readAll()).object();
    bench::CardsToConnect toConnect;
    const int masters = bench::rewritePage(root, speed, port, &toConnect);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("soak.orvp"));
    if (!vtl::writeFileAtomically(path, QJsonDocument(root).toJson()))
        return 1;

    bench::RuntimePageTimes times;
    vtl::PlayerWindow *window = bench::showRuntimePage(path, &times);
    if (!window)
        return 1;
    const QList<vtl::TcpConfigCardWidget *> pressed = bench::pressConnect(window, toConnect);
    const auto connectedCount = [&pressed] { return bench::connectedCount(pressed); };
    std::printf("soak: %s, %lld widgets, peer %s (port %d, %d master cards), Connect pressed on %lld TCP cards,"
                " speed %d, %.1f min, a sample each %.1f s\n",
                qPrintable(args.at(1)), qlonglong(times.widgets), qPrintable(peer), port, masters,
                qlonglong(pressed.size()), speed, minutes, sampleSeconds);
    // The widgets alive: what a page adds while it runs (notifications, rows) shows here first.
    std::printf("%9s %12s %12s %12s %9s %9s %9s %9s %9s\n", "minutes", "resident MB", "heap MB", "anonymous MB",
                "arena MB", "free MB", "widgets", "connected", "stall ms");
    std::fflush(stdout);

    std::vector<Sample> samples;
    std::map<quint64, Mapping> halfwayMappings;
    QElapsedTimer clock;
    clock.start();
    // A heartbeat in the window's thread: the longest gap between its beats is the longest
    // the window could not have answered input.
    qint64 lastBeat = 0;
    double longestGapMs = 0;
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    heartbeat.setInterval(10);
    QObject::connect(&heartbeat, &QTimer::timeout, &heartbeat, [&] {
        const qint64 now = clock.nsecsElapsed();
        longestGapMs = std::max(longestGapMs, (now - lastBeat) / 1e6);
        lastBeat = now;
    });
    auto take = [&] {
        Sample s;
        s.minutes = clock.nsecsElapsed() / 6e10;
        s.residentMb = bench::statusKb("VmRSS:") / 1024.0;
        s.anonymousMb = bench::statusKb("RssAnon:") / 1024.0;
        s.heapMb = heapInUseMb();
        const struct mallinfo2 info = mallinfo2();
        s.arenaMb = double(info.arena) / (1024.0 * 1024.0);
        s.freeMb = double(info.fordblks) / (1024.0 * 1024.0);
        s.widgets = QApplication::allWidgets().size();
        s.connected = connectedCount();
        s.stallMs = longestGapMs;
        longestGapMs = 0;
        samples.push_back(s);
        if (halfwayMappings.empty() && s.minutes >= minutes / 2)
            halfwayMappings = anonymousMappings();
        std::printf("%9.2f %12.1f %12.1f %12.1f %9.1f %9.1f %9lld %9d %9.0f\n", s.minutes, s.residentMb, s.heapMb,
                    s.anonymousMb, s.arenaMb, s.freeMb, qlonglong(s.widgets), s.connected, s.stallMs);
        std::fflush(stdout);
    };
    take();
    lastBeat = clock.nsecsElapsed();
    heartbeat.start();
    QTimer sampler;
    sampler.setInterval(int(sampleSeconds * 1000));
    QObject::connect(&sampler, &QTimer::timeout, &sampler, take);
    sampler.start();
    QEventLoop loop;
    QTimer::singleShot(int(minutes * 60000), &loop, &QEventLoop::quit);
    loop.exec();
    take();

    const std::vector<Sample> lastHalf(samples.begin() + qsizetype(samples.size() / 2), samples.end());
    std::printf("soak resident start: %.1f MB\n", samples.front().residentMb);
    std::printf("soak resident end: %.1f MB\n", samples.back().residentMb);
    std::printf("soak heap start: %.1f MB\n", samples.front().heapMb);
    std::printf("soak heap end: %.1f MB\n", samples.back().heapMb);
    std::printf("soak resident growth, last half: %.2f MB/h\n", slopePerHour(lastHalf, &Sample::residentMb));
    std::printf("soak heap growth, last half: %.2f MB/h\n", slopePerHour(lastHalf, &Sample::heapMb));
    printGrownMappings(halfwayMappings, anonymousMappings());
    double longestStall = 0;
    for (const Sample &s : samples)
        longestStall = std::max(longestStall, s.stallMs);
    std::printf("soak longest stall: %.0f ms\n", longestStall);
    std::printf("soak connected at the end: %d of %lld\n", samples.back().connected, qlonglong(pressed.size()));
    // What one trim of the window's costs after the whole run, and what it hands back.
    QElapsedTimer trim;
    trim.start();
    vtl::releaseFreedMemory(0);
    const double trimMs = trim.nsecsElapsed() / 1e6;
    std::printf("soak heap trim: %.1f ms\n", trimMs);
    std::printf("soak resident after a trim: %.1f MB\n", bench::statusKb("VmRSS:") / 1024.0);
    if (slave.state() != QProcess::NotRunning) {
        slave.closeWriteChannel();
        slave.waitForFinished(3000);
    }
    if (keep) {
        std::fflush(stdout);
        std::exit(0); // the page's objects stay where they are
    }
    delete window;
    return 0;
}
