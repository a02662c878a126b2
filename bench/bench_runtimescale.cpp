// The Runtime at scale: a page of many copies of the device-free demo's widgets (made by
// make_scale_page.py beside this file) started as the Runtime starts it, with its logic running.
// Measures the time until the window is shown, the memory then held, and over an idle spell the
// share of a core the process takes, the paint events it handles and how often the demo's
// 500 ms rule really moves its tank level. The same page of plain Qt widgets, shown by a second
// process in the same run, is the reference (--no-plain leaves it out).
// With --poll constant or --poll changing, the page's rules are left out and its Modbus master
// cards poll the tests' pymodbus slave on 127.0.0.1, Connect pressed on each; each copy's
// widgets that show a point show a holding register of the copy's own master card instead.
// The registers stay as they are, or go up every poll period. What the idle spell then costs
// is what the polls cost; the plain page's idle share of a core, in the same run, is its floor.
// The poller's planning, in read points looked at a second, shows whether a poll's work follows
// what its own card reads (none while the page's bindings stay) or the whole page.
//   python3 bench/make_scale_page.py --count 2000 --out /tmp/scale.orvp
//   bench_runtimescale /tmp/scale.orvp [idle seconds, default 10] [--no-plain] [--poll constant|changing]
#include "bench/benchutil.h"
#include "bench/plainpage.h"
#include "bench/pollingpage.h"
#include "bench/runtimepage.h"

#include "core/common/atomicfile.h"
#include "core/project/project.h"
#include "runtime/projectdata.h"
#include "runtime/hmi/runtimecontext.h"
#include "runtime/modbuspoller.h"
#include "runtime/hmi/runtimesurface.h"
#include "runtime_app/playerwindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QPaintEvent>
#include <QRegion>
#include <QTimer>
#include <QWindow>

#include <cxxabi.h>
#include <typeinfo>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr double kShownGoalMs = 3000.0;
constexpr double kMemoryGoalMb = 600.0;
constexpr double kIdleGoalPercent = 25.0;
constexpr double kRulePeriodMs = 500.0;

// Counts the paint events widgets receive, by class.
class PaintCounter : public QObject
{
public:
    qint64 paints = 0;
    QHash<QByteArray, qint64> byClass;
    // Paint events that leave part of their widget out: the widget was painted because a change
    // nearby reached into it, not because it changed itself.
    QHash<QByteArray, qint64> partialByClass;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            ++paints;
            // The C++ type: widgets without a meta-object of their own report their base's name.
            const QByteArray name(typeid(*watched).name());
            ++byClass[name];
            const QRegion whole(static_cast<QWidget *>(watched)->rect());
            if (!whole.subtracted(static_cast<QPaintEvent *>(event)->region()).isEmpty())
                ++partialByClass[name];
        }
        return false;
    }
};

// Runs the event loop for the time given.
void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Each copy's widgets that show one of the demo's points show a register of the copy's own
// master card (the copies' ids end in _N, the first copy's in nothing); the number rebound.
int bindToOwnMasters(QJsonObject &root)
{
    static const QHash<QString, int> registers{{QStringLiteral("Level"), 0}, {QStringLiteral("Temp"), 1},
                                               {QStringLiteral("Flow"), 2}, {QStringLiteral("PumpOn"), 3},
                                               {QStringLiteral("LevelHigh"), 4}};
    int bound = 0;
    QSet<QString> ids;
    for (const QJsonValue &value : root.value(QStringLiteral("widgets")).toArray())
        ids.insert(value.toObject().value(QStringLiteral("id")).toString());
    QJsonArray widgets;
    for (const QJsonValue &value : root.value(QStringLiteral("widgets")).toArray()) {
        QJsonObject widget = value.toObject();
        const QJsonObject binding = widget.value(QStringLiteral("binding")).toObject();
        const QString key = binding.value(QStringLiteral("key")).toString();
        if (binding.value(QStringLiteral("parseMode")).toString() == QStringLiteral("工程数据点")
            && registers.contains(key)) {
            const QString id = widget.value(QStringLiteral("id")).toString();
            const qsizetype underscore = id.lastIndexOf(QLatin1Char('_'));
            const QString master = QStringLiteral("master") + (underscore > 0 ? id.mid(underscore) : QString());
            if (!ids.contains(master)) {
                widgets.append(widget);
                continue;
            }
            QJsonObject own;
            own.insert(QStringLiteral("parseMode"), QStringLiteral("Modbus"));
            own.insert(QStringLiteral("mbArea"), QStringLiteral("保持寄存器"));
            own.insert(QStringLiteral("mbRegIndex"), registers.value(key));
            own.insert(QStringLiteral("sourceCardId"), master);
            widget.insert(QStringLiteral("binding"), own);
            ++bound;
        }
        widgets.append(widget);
    }
    root.insert(QStringLiteral("widgets"), widgets);
    return bound;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_runtimescale page.orvp [idle seconds]\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const int idleSeconds = argc > 2 ? std::max(1, atoi(argv[2])) : 10;
    QByteArray mode;
    QByteArray poll;
    for (int i = 3; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--poll" && i + 1 < argc)
            poll = argv[++i];
        else
            mode = argv[i];
    }
    if (!poll.isEmpty() && poll != "constant" && poll != "changing") {
        std::fprintf(stderr, "--poll takes constant or changing\n");
        return 2;
    }

    // The reference: the same page of plain Qt widgets, shown by this program started again on
    // its own, so that neither page finds the other's memory or caches.
    if (mode == "--plain-child") {
        vtl::Project project;
        QString error;
        if (!vtl::loadProjectFile(path, project, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        QElapsedTimer plainTimer;
        plainTimer.start();
        QWidget *plain = bench::plainPageWindow(project.widgets, QSize(project.canvasWidth, project.canvasHeight),
                                                QSize(1280, 800));
        bench::showUntilExposed(plain);
        std::printf("plain shown ms: %.1f\n", plainTimer.nsecsElapsed() / 1e6);
        std::printf("plain resident MB: %.1f\n", bench::statusKb("VmRSS:") / 1024.0);
        runFor(1000);
        const double cpuStart = bench::processSeconds();
        QElapsedTimer idle;
        idle.start();
        runFor(idleSeconds * 1000);
        std::printf("plain idle: %.1f %% of a core\n",
                    100.0 * (bench::processSeconds() - cpuStart) / (idle.nsecsElapsed() / 1e9));
        delete plain;
        return 0;
    }
    QByteArray plainFigures;
    if (mode != "--no-plain") {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {path, QString::number(idleSeconds), QStringLiteral("--plain-child")});
        if (!child.waitForFinished(600000) || child.exitCode() != 0) {
            std::fprintf(stderr, "the plain reference failed\n");
            return 1;
        }
        plainFigures = child.readAllStandardOutput();
    }

    // The polled page: its rules out, its master cards pointed at the slave.
    QProcess slave;
    QTemporaryDir pollDir;
    QString shownPath = path;
    bench::CardsToConnect toConnect;
    int masters = 0;
    int rebound = 0;
    if (!poll.isEmpty()) {
        const int port = bench::startModbusSlave(slave, idleSeconds + 600, poll == "changing" ? 500 : 0);
        QFile in(path);
        if (port == 0 || !in.open(QIODevice::ReadOnly))
            return 1;
        QJsonObject root = QJsonDocument::fromJson(in.readAll()).object();
        masters = bench::rewritePage(root, 1, port, &toConnect);
        rebound = bindToOwnMasters(root);
        QJsonObject logic = root.value(QStringLiteral("logic")).toObject();
        logic.remove(QStringLiteral("rules"));
        root.insert(QStringLiteral("logic"), logic);
        shownPath = pollDir.filePath(QStringLiteral("polled.orvp"));
        if (!vtl::writeFileAtomically(shownPath, QJsonDocument(root).toJson()))
            return 1;
    }

    const long baseKb = bench::statusKb("VmRSS:");
    bench::RuntimePageTimes times;
    vtl::PlayerWindow *window = bench::showRuntimePage(shownPath, &times);
    if (!window)
        return 1;
    QList<vtl::TcpConfigCardWidget *> pressed;
    if (!poll.isEmpty()) {
        pressed = bench::pressConnect(window, toConnect);
        QElapsedTimer connecting;
        connecting.start();
        while (bench::connectedCount(pressed) < pressed.size() && connecting.elapsed() < 30000)
            runFor(100);
    }
    const double loadMs = times.loaded;
    const double builtMs = times.built;
    const double shownMs = times.shown;
    const long shownKb = bench::statusKb("VmRSS:");

    // Each time the rule moves the level, the data set says so.
    std::vector<double> levelTimes;
    QElapsedTimer clock;
    clock.start();
    vtl::ProjectData *data = window->surface()->context()->projectData();
    QObject::connect(data, &vtl::ProjectData::valuesChanged, data, [&](const vtl::Message &values) {
        if (values.contains(QStringLiteral("Level")))
            levelTimes.push_back(clock.nsecsElapsed() / 1e6);
    });

    // Settle for a second (first paints, timers starting), then the idle spell.
    QEventLoop settle;
    QTimer::singleShot(1000, &settle, &QEventLoop::quit);
    settle.exec();
    levelTimes.clear();
    PaintCounter counter;
    app.installEventFilter(&counter);
    vtl::ModbusPoller *poller = window->surface()->context()->modbusPoller();
    const qint64 plannedStart = poller->plannedPoints();
    const double cpuStart = bench::processSeconds();
    QElapsedTimer idle;
    idle.start();
    QEventLoop loop;
    QTimer::singleShot(idleSeconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    const double idleWall = idle.nsecsElapsed() / 1e9;
    const double idlePercent = 100.0 * (bench::processSeconds() - cpuStart) / idleWall;
    const double plannedPerSecond = double(poller->plannedPoints() - plannedStart) / idleWall;
    app.removeEventFilter(&counter);
    const long idleKb = bench::statusKb("VmRSS:");

    std::vector<double> periods;
    for (size_t i = 1; i < levelTimes.size(); ++i)
        periods.push_back(levelTimes[i] - levelTimes[i - 1]);
    const double period = median(periods);
    const double worst = periods.empty() ? 0 : *std::max_element(periods.begin(), periods.end());
    const double mean = periods.empty() ? 0 : (levelTimes.back() - levelTimes.front()) / double(periods.size());

    std::printf("runtime at scale: %s, %lld widgets (platform %s)\n", qPrintable(path),
                qlonglong(times.widgets), qPrintable(QGuiApplication::platformName()));
    if (!poll.isEmpty())
        std::printf("  polls               %s registers, %d master cards, %d of the %lld pressed connected, %d widgets"
                    " showing their registers, no rules\n",
                    poll.constData(), masters, bench::connectedCount(pressed), qlonglong(pressed.size()), rebound);
    std::printf("  load project        %8.1f ms\n", loadMs);
    std::printf("  window built        %8.1f ms\n", builtMs);
    std::printf("  window shown        %8.1f ms   (goal %.0f ms: %s)\n", shownMs, kShownGoalMs,
                shownMs <= kShownGoalMs ? "within" : "OVER");
    std::printf("  memory              %8.1f MB resident when shown, %.1f MB after %d s (%.1f MB before the page)"
                "   (goal %.0f MB: %s)\n",
                shownKb / 1024.0, idleKb / 1024.0, idleSeconds, baseKb / 1024.0, kMemoryGoalMb,
                std::max(shownKb, idleKb) / 1024.0 <= kMemoryGoalMb ? "within" : "OVER");
    std::printf("  idle                %8.1f %% of a core over %.1f s, %.0f paint events a second   (goal %.0f %%: %s)\n",
                idlePercent, idleWall, counter.paints / idleWall, kIdleGoalPercent,
                idlePercent <= kIdleGoalPercent ? "within" : "OVER");
    QList<QPair<qint64, QByteArray>> classes;
    for (auto it = counter.byClass.cbegin(); it != counter.byClass.cend(); ++it)
        classes.append({it.value(), it.key()});
    std::sort(classes.begin(), classes.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    for (int i = 0; i < std::min<int>(12, int(classes.size())); ++i)
    {
        int status = 0;
        char *name = abi::__cxa_demangle(classes.at(i).second.constData(), nullptr, nullptr, &status);
        std::printf("                      %8.0f a second (%3.0f %% of them partial): %s\n",
                    classes.at(i).first / idleWall,
                    100.0 * double(counter.partialByClass.value(classes.at(i).second)) / double(classes.at(i).first),
                    status == 0 && name ? name : classes.at(i).second.constData());
        std::free(name);
    }
    if (!poll.isEmpty())
        std::printf("  poll planning       %8.0f read points looked at a second (the page holds %d)\n", plannedPerSecond,
                    rebound);
    std::printf("  500 ms rule         %8.1f ms median period, %.1f ms mean, %.1f ms worst, %zu steps   (goal within 10 %%: %s)\n",
                period, mean, worst, periods.size(),
                !periods.empty() && std::abs(mean - kRulePeriodMs) <= 0.1 * kRulePeriodMs ? "within" : "OVER");
    std::printf("runtime shown ms: %.1f\n", shownMs);
    std::printf("runtime resident MB: %.1f\n", shownKb / 1024.0);
    std::printf("runtime idle: %.1f %% of a core\n", idlePercent);
    std::fputs(plainFigures.constData(), stdout);
    delete window;
    return 0;
}
