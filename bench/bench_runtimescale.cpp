// The Runtime at scale: a page of many copies of the device-free demo's widgets (made by
// make_scale_page.py beside this file) started as the Runtime starts it, with its logic running,
// in a window of 1600 x 1000 that the page is fitted to. Measures the time until the window is
// shown, the memory then held, and over an idle spell the share of a core the process takes, the
// paint events it handles and how often the demo's 500 ms rule really moves its tank level. The
// same page of plain Qt widgets, shown by a second process in the same run in a window of the
// same size, is the reference (--no-plain leaves it out).
// With --poll constant or --poll changing, the page's rules are left out and its Modbus master
// cards poll the tests' pymodbus slave on 127.0.0.1, Connect pressed on each; each copy's
// widgets and chart curves that show a point show a holding register of the copy's own master
// card instead. The registers stay as they are, or go up every poll period. The plain page then
// polls the same slave the same way over plain sockets, one per master card, and shows the
// registers in its widgets. Both are measured from Connect on, in two stretches printed apart:
// the start-up, until every poll planned is answered (at least 95 % of them each second, no read
// failed, three seconds in a row), and the settled spell of the idle seconds after it. The
// poller's planning, in read points looked at a second, shows whether a poll's work follows what
// its own card reads (none while the page's bindings stay) or the whole page.
// The plain page holds each widget as an item of its own in its view's scene, so that a change
// repaints its own widget. It is checked to be idle where nothing changes: it polls a slave whose
// registers stay as they are (with --poll changing, a second one) until its start-up ends and for
// three seconds more, and must paint nothing then; and in its settled spell its widgets must be
// painted about once for each value that changed. Where it does more, or where its own polls are
// not all answered in its settled spell, no ratio is printed against it.
// With --cpu one, both pages run on one core; with --cpu third, on a third of one (a control
// group of its own under the cgroup file system, made and removed by the bench: run as root).
// Under Xvfb with the xcb platform, as a user's window is painted:
//   python3 bench/make_scale_page.py --count 2000 --out /tmp/scale.orvp
//   export QT_QPA_PLATFORM=xcb; xvfb-run -a -s '-screen 0 1920x1200x24' bench_runtimescale
//       /tmp/scale.orvp [idle seconds, default 10] [--no-plain] [--poll constant|changing]
//       [--cpu one|third]
#include "bench/benchutil.h"
#include "bench/plainpage.h"
#include "bench/pollingpage.h"
#include "bench/runtimepage.h"

#include "core/common/atomicfile.h"
#include "core/project/project.h"
#include "runtime/commhub.h"
#include "runtime/projectdata.h"
#include "runtime/hmi/runtimecontext.h"
#include "runtime/modbuspoller.h"
#include "runtime/hmi/runtimesurface.h"
#include "runtime_app/playerwindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDial>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLabel>
#include <QProgressBar>
#include <QSet>
#include <QJsonDocument>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QPaintEvent>
#include <QRegion>
#include <QTimer>
#include <QWindow>

#include <cxxabi.h>
#include <sched.h>
#include <sys/stat.h>
#include <typeinfo>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr double kShownGoalMs = 3000.0;
constexpr double kMemoryGoalMb = 600.0;
constexpr double kIdleGoalPercent = 25.0;
constexpr double kRulePeriodMs = 500.0;
const QSize kWindowSize(1600, 1000);
// The start-up ends once this share of the planned polls is answered each second, with no read
// failed, for this many seconds in a row; it is given up on after the limit.
constexpr double kSettledShare = 0.95;
constexpr int kSettledSeconds = 3;
constexpr int kStartupLimitSeconds = 120;
// The plain page's check that it paints nothing where nothing changes.
constexpr int kIdleCheckSeconds = 3;
// And that where values change it paints the widgets that show them, about once a change.
constexpr double kPaintsPerChange = 1.25;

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

// Counts the paint events of the given widgets alone.
class WidgetPaintCounter : public QObject
{
public:
    explicit WidgetPaintCounter(const QList<QWidget *> &widgets)
        : m_widgets(widgets.cbegin(), widgets.cend())
    {
    }
    qint64 paints = 0;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && m_widgets.contains(watched))
            ++paints;
        return false;
    }

private:
    QSet<QObject *> m_widgets;
};

// Runs the event loop for the time given.
void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

const QHash<QString, int> &demoRegisters()
{
    static const QHash<QString, int> registers{{QStringLiteral("Level"), 0}, {QStringLiteral("Temp"), 1},
                                               {QStringLiteral("Flow"), 2}, {QStringLiteral("PumpOn"), 3},
                                               {QStringLiteral("LevelHigh"), 4}};
    return registers;
}

// Each copy's widgets that show one of the demo's points, and each copy's chart curves, show a
// register of the copy's own master card (the copies' ids end in _N, the first copy's in
// nothing); the number of widgets rebound.
int bindToOwnMasters(QJsonObject &root)
{
    const QHash<QString, int> &registers = demoRegisters();
    const QString pointMode = QStringLiteral("工程数据点");
    int bound = 0;
    QSet<QString> ids;
    for (const QJsonValue &value : root.value(QStringLiteral("widgets")).toArray())
        ids.insert(value.toObject().value(QStringLiteral("id")).toString());
    QJsonArray widgets;
    for (const QJsonValue &value : root.value(QStringLiteral("widgets")).toArray()) {
        QJsonObject widget = value.toObject();
        const QString id = widget.value(QStringLiteral("id")).toString();
        const qsizetype underscore = id.lastIndexOf(QLatin1Char('_'));
        const QString master = QStringLiteral("master") + (underscore > 0 ? id.mid(underscore) : QString());
        if (!ids.contains(master)) {
            widgets.append(widget);
            continue;
        }
        const QJsonObject binding = widget.value(QStringLiteral("binding")).toObject();
        const QString key = binding.value(QStringLiteral("key")).toString();
        if (binding.value(QStringLiteral("parseMode")).toString() == pointMode && registers.contains(key)) {
            QJsonObject own;
            own.insert(QStringLiteral("parseMode"), QStringLiteral("Modbus"));
            own.insert(QStringLiteral("mbArea"), QStringLiteral("保持寄存器"));
            own.insert(QStringLiteral("mbRegIndex"), registers.value(key));
            own.insert(QStringLiteral("sourceCardId"), master);
            widget.insert(QStringLiteral("binding"), own);
            ++bound;
        }
        QJsonObject props = widget.value(QStringLiteral("properties")).toObject();
        bool curves = false;
        for (int i = 0; i < props.value(QStringLiteral("curveCount")).toInt(); ++i) {
            const QString prefix = QStringLiteral("_curve_%1_").arg(i);
            const QString curveKey = props.value(prefix + QStringLiteral("key")).toString();
            if (props.value(prefix + QStringLiteral("parseMode")).toString() != pointMode
                || !registers.contains(curveKey))
                continue;
            props.insert(prefix + QStringLiteral("parseMode"), QStringLiteral("Modbus"));
            props.insert(prefix + QStringLiteral("mbArea"), QStringLiteral("保持寄存器"));
            props.insert(prefix + QStringLiteral("mbRegIndex"), registers.value(curveKey));
            props.insert(prefix + QStringLiteral("sourceCardId"), master);
            props.remove(prefix + QStringLiteral("key"));
            curves = true;
        }
        if (curves) {
            widget.insert(QStringLiteral("properties"), props);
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

// The polls planned a second: each master card's period.
double plannedPollsPerSecond(const QJsonArray &widgets)
{
    double planned = 0;
    for (const QJsonValue &value : widgets) {
        const QJsonObject widget = value.toObject();
        const QJsonObject props = widget.value(QStringLiteral("properties")).toObject();
        if (widget.value(QStringLiteral("type")).toString() == QStringLiteral("TcpConfigCard")
            && props.value(QStringLiteral("modbusRole")).toString() == QStringLiteral("主站"))
            planned += 1000.0 / std::max(1, props.value(QStringLiteral("modbusPeriod")).toInt(500));
    }
    return planned;
}

// What the process has spent and its polls have done so far.
struct Sample
{
    double wall = 0; // seconds since the timeline started
    double cpu = 0;  // process seconds
    qint64 sent = 0;
    qint64 answered = 0;
    qint64 failed = 0;
    qint64 paints = 0;
    qint64 changed = 0; // values that differ from the ones shown before
};

// A stretch between two samples.
struct Stretch
{
    double seconds = 0;
    double cpuPercent = 0;
    double sentPerSecond = 0;
    double answeredPerSecond = 0;
    qint64 failed = 0;
    double paintsPerSecond = 0;
    double changedPerSecond = 0;
};

Stretch between(const Sample &a, const Sample &b)
{
    Stretch s;
    s.seconds = b.wall - a.wall;
    if (s.seconds <= 0)
        return s;
    s.cpuPercent = 100.0 * (b.cpu - a.cpu) / s.seconds;
    s.sentPerSecond = double(b.sent - a.sent) / s.seconds;
    s.answeredPerSecond = double(b.answered - a.answered) / s.seconds;
    s.failed = b.failed - a.failed;
    s.paintsPerSecond = double(b.paints - a.paints) / s.seconds;
    s.changedPerSecond = double(b.changed - a.changed) / s.seconds;
    return s;
}

// The counters of a polled page, read as one sample.
struct PollCounters
{
    qint64 sent = 0;
    qint64 answered = 0;
    qint64 failed = 0;
    qint64 changed = 0;
    PaintCounter paints;
    QElapsedTimer clock;
    Sample now() const
    {
        return Sample{clock.nsecsElapsed() / 1e9, bench::processSeconds(), sent, answered, failed, paints.paints,
                      changed};
    }
};

// The start-up: from the Connect (its first sample) until every poll planned is answered.
struct Startup
{
    Sample start;
    Sample end; // the last sample when the limit came first
    bool settled = false;
};

Startup runStartup(const PollCounters &counters, double planned)
{
    std::vector<Sample> samples{counters.now()};
    int good = 0;
    while (samples.back().wall - samples.front().wall < kStartupLimitSeconds) {
        runFor(1000);
        samples.push_back(counters.now());
        const Stretch second = between(samples[samples.size() - 2], samples.back());
        good = second.answeredPerSecond >= kSettledShare * planned && second.failed == 0 ? good + 1 : 0;
        if (good == kSettledSeconds)
            return Startup{samples.front(), samples[samples.size() - 1 - kSettledSeconds], true};
    }
    return Startup{samples.front(), samples.back(), false};
}

QByteArray demangled(const QByteArray &name)
{
    int status = 0;
    char *plain = abi::__cxa_demangle(name.constData(), nullptr, nullptr, &status);
    const QByteArray out = status == 0 && plain ? QByteArray(plain) : name;
    std::free(plain);
    return out;
}

// The paint events of each widget class a second, the most painted first, each line
// "<prefix><class>: <n> a second (<p> % partial)".
void printPaintClasses(const char *prefix, const PaintCounter &paints, double seconds)
{
    QList<QPair<qint64, QByteArray>> classes;
    for (auto it = paints.byClass.cbegin(); it != paints.byClass.cend(); ++it)
        classes.append({it.value(), it.key()});
    std::sort(classes.begin(), classes.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    for (int i = 0; i < std::min<int>(14, int(classes.size())); ++i) {
        const QByteArray &name = classes.at(i).second;
        std::printf("%s%s: %.0f a second (%.0f %% partial)\n", prefix, demangled(name).constData(),
                    double(classes.at(i).first) / std::max(seconds, 1e-9),
                    100.0 * double(paints.partialByClass.value(name)) / double(classes.at(i).first));
    }
}

// The start-up and settled figures, each line "name: value unit", the names after the prefix.
void printPolled(const char *prefix, double planned, const Stretch &startup, bool settled, const Stretch &spell,
                 const PaintCounter &paints)
{
    std::printf("%sstartup seconds: %.1f s%s\n", prefix, startup.seconds,
                settled ? "" : " (not settled within the limit)");
    std::printf("%sstartup cpu: %.1f %% of a core\n", prefix, startup.cpuPercent);
    std::printf("%sstartup polls answered: %.0f %% of planned\n", prefix,
                planned > 0 ? 100.0 * startup.answeredPerSecond / planned : 0.0);
    std::printf("%sstartup reads failed: %lld reads\n", prefix, qlonglong(startup.failed));
    std::printf("%sstartup paint events: %.0f a second\n", prefix, startup.paintsPerSecond);
    std::printf("%ssettled seconds: %.1f s\n", prefix, spell.seconds);
    std::printf("%ssettled cpu: %.1f %% of a core\n", prefix, spell.cpuPercent);
    std::printf("%ssettled polls answered: %.0f %% of planned\n", prefix,
                planned > 0 ? 100.0 * spell.answeredPerSecond / planned : 0.0);
    std::printf("%ssettled reads failed: %lld reads\n", prefix, qlonglong(spell.failed));
    std::printf("%ssettled paint events: %.0f a second\n", prefix, spell.paintsPerSecond);
    const QByteArray classPrefix = QByteArray(prefix) + QByteArray("settled paint events ");
    printPaintClasses(classPrefix.constData(), paints, spell.seconds);
}

// A plain Modbus TCP master for the plain page: one socket, one read of the registers its
// widgets show each period, the values set into those widgets as Qt's own setters take them.
class PlainMaster : public QObject
{
public:
    struct Shown
    {
        QWidget *widget;
        int address;
    };

    PlainMaster(quint16 port, int periodMs, QList<Shown> shown, PollCounters *counters)
        : m_shown(std::move(shown))
        , m_counters(counters)
    {
        for (const Shown &s : m_shown) {
            m_first = std::min(m_first, s.address);
            m_last = std::max(m_last, s.address);
        }
        connect(&m_socket, &QTcpSocket::readyRead, this, [this] { onReadyRead(); });
        connect(&m_socket, &QTcpSocket::connected, this, [this] {
            m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
            m_timer.start();
            poll();
        });
        m_timer.setInterval(periodMs);
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
        m_socket.connectToHost(QHostAddress::LocalHost, port);
    }

    bool isConnected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }

private:
    void poll()
    {
        if (m_shown.isEmpty())
            return;
        if (m_inFlight.isValid()) {
            if (m_inFlight.elapsed() < 1000)
                return;
            ++m_counters->failed;
        }
        ++m_transaction;
        const int count = m_last - m_first + 1;
        QByteArray request;
        for (int v : {m_transaction >> 8, m_transaction & 0xFF, 0, 0, 0, 6, 1, 3, m_first >> 8, m_first & 0xFF,
                      count >> 8, count & 0xFF})
            request.append(char(v));
        m_socket.write(request);
        m_inFlight.start();
        ++m_counters->sent;
    }

    void onReadyRead()
    {
        m_buffer += m_socket.readAll();
        while (m_buffer.size() >= 6) {
            const int length = (quint8(m_buffer[4]) << 8) | quint8(m_buffer[5]);
            if (m_buffer.size() < 6 + length)
                return;
            const QByteArray frame = m_buffer.left(6 + length);
            m_buffer.remove(0, 6 + length);
            const int transaction = (quint8(frame[0]) << 8) | quint8(frame[1]);
            if (transaction != (m_transaction & 0xFFFF) || frame.size() < 9 || frame[7] != char(3))
                continue;
            m_inFlight.invalidate();
            ++m_counters->answered;
            for (const Shown &s : std::as_const(m_shown)) {
                const int at = 9 + 2 * (s.address - m_first);
                if (at + 1 < frame.size() && show(s.widget, (quint8(frame[at]) << 8) | quint8(frame[at + 1])))
                    ++m_counters->changed;
            }
        }
    }

    // Whether the widget shows something else now.
    static bool show(QWidget *widget, int value)
    {
        if (auto *label = qobject_cast<QLabel *>(widget)) {
            const QString text = QString::number(value / 10.0, 'f', 1);
            const bool changed = label->text() != text;
            label->setText(text);
            return changed;
        }
        if (auto *bar = qobject_cast<QProgressBar *>(widget)) {
            const bool changed = bar->value() != value % 101;
            bar->setValue(value % 101);
            return changed;
        }
        if (auto *dial = qobject_cast<QDial *>(widget)) {
            const bool changed = dial->value() != value % 100;
            dial->setValue(value % 100);
            return changed;
        }
        if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
            const bool changed = button->isChecked() != bool(value % 2);
            button->setChecked(value % 2);
            return changed;
        }
        return false;
    }

    QTcpSocket m_socket;
    QTimer m_timer;
    QList<Shown> m_shown;
    PollCounters *m_counters;
    int m_first = 65535;
    int m_last = 0;
    int m_transaction = 0;
    QElapsedTimer m_inFlight;
    QByteArray m_buffer;
};

// The plain page's masters: one per master card of the page, each reading the registers that
// the widgets of its copy show.
std::vector<std::unique_ptr<PlainMaster>> plainMasters(const QJsonArray &widgets, const QList<QWidget *> &made,
                                                       const QHash<int, int> &portOf, PollCounters *counters)
{
    QHash<QString, QList<PlainMaster::Shown>> shownOf;
    QHash<QString, int> periodOf;
    QHash<QString, int> cardPortOf;
    for (int i = 0; i < widgets.size() && i < made.size(); ++i) {
        const QJsonObject widget = widgets.at(i).toObject();
        const QJsonObject props = widget.value(QStringLiteral("properties")).toObject();
        if (props.value(QStringLiteral("modbusRole")).toString() == QStringLiteral("主站")) {
            const QString id = widget.value(QStringLiteral("id")).toString();
            periodOf.insert(id, props.value(QStringLiteral("modbusPeriod")).toInt(500));
            cardPortOf.insert(id, portOf.value(props.value(QStringLiteral("defaultPort")).toInt()));
        }
        const QJsonObject binding = widget.value(QStringLiteral("binding")).toObject();
        if (binding.value(QStringLiteral("parseMode")).toString() == QStringLiteral("Modbus"))
            shownOf[binding.value(QStringLiteral("sourceCardId")).toString()].append(
                {made.at(i), binding.value(QStringLiteral("mbRegIndex")).toInt()});
    }
    std::vector<std::unique_ptr<PlainMaster>> masters;
    for (auto it = periodOf.cbegin(); it != periodOf.cend(); ++it)
        masters.push_back(std::make_unique<PlainMaster>(quint16(cardPortOf.value(it.key())), it.value(),
                                                        shownOf.value(it.key()), counters));
    return masters;
}

// Ports given as a list, "5020,5021".
QList<int> portList(const QByteArray &text)
{
    QList<int> ports;
    for (const QByteArray &part : text.split(','))
        if (part.toInt() > 0)
            ports << part.toInt();
    return ports;
}

QString portText(const QList<int> &ports)
{
    QStringList parts;
    for (int port : ports)
        parts << QString::number(port);
    return parts.join(QLatin1Char(','));
}

// The reference: the same page of plain Qt widgets, shown by this program started again on its
// own, so that neither page finds the other's memory or caches; with ports, polling them (each
// card the slave its page names, or in the idle check the one in its place in checkPorts).
int runPlain(const QString &path, int idleSeconds, const QList<int> &ports, const QList<int> &checkPorts)
{
    QHash<int, int> own;
    QHash<int, int> checked;
    for (int i = 0; i < ports.size(); ++i) {
        own.insert(ports.at(i), ports.at(i));
        checked.insert(ports.at(i), checkPorts.value(i, ports.at(i)));
    }
    vtl::Project project;
    QString error;
    if (!vtl::loadProjectFile(path, project, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    QElapsedTimer plainTimer;
    plainTimer.start();
    QList<QWidget *> made;
    // Each widget an item of its own: a change repaints its widget and nothing else.
    QWidget *plain = bench::plainPageWindow(project.widgets, QSize(project.canvasWidth, project.canvasHeight),
                                            kWindowSize, &made, bench::PlainItems::EachWidget);
    bench::showUntilExposed(plain);
    std::printf("plain shown ms: %.1f\n", plainTimer.nsecsElapsed() / 1e6);
    std::printf("plain resident MB: %.1f\n", bench::statusKb("VmRSS:") / 1024.0);
    runFor(1000);
    if (ports.isEmpty()) {
        const double cpuStart = bench::processSeconds();
        QElapsedTimer idle;
        idle.start();
        runFor(idleSeconds * 1000);
        std::printf("plain idle: %.1f %% of a core\n",
                    100.0 * (bench::processSeconds() - cpuStart) / (idle.nsecsElapsed() / 1e9));
        delete plain;
        return 0;
    }
    const double planned = plannedPollsPerSecond(project.widgets);
    if (!checkPorts.isEmpty()) {
        // Registers that stay as they are: once every value is in, nothing is to be painted.
        PollCounters idleCounters;
        idleCounters.clock.start();
        {
            const auto idleMasters = plainMasters(project.widgets, made, checked, &idleCounters);
            runStartup(idleCounters, planned);
            PaintCounter idlePaints;
            qApp->installEventFilter(&idlePaints);
            runFor(kIdleCheckSeconds * 1000);
            qApp->removeEventFilter(&idlePaints);
            std::printf("plain constant-register paint events: %.1f a second\n",
                        double(idlePaints.paints) / kIdleCheckSeconds);
        }
        runFor(500);
    }
    PollCounters counters;
    qApp->installEventFilter(&counters.paints);
    counters.clock.start();
    const auto masters = plainMasters(project.widgets, made, own, &counters);
    const Startup startup = runStartup(counters, planned);
    PaintCounter settledPaints;
    WidgetPaintCounter widgetPaints(made);
    qApp->installEventFilter(&settledPaints);
    qApp->installEventFilter(&widgetPaints);
    const Sample spellStart = counters.now();
    runFor(idleSeconds * 1000);
    const Sample spellEnd = counters.now();
    qApp->removeEventFilter(&widgetPaints);
    qApp->removeEventFilter(&settledPaints);
    qApp->removeEventFilter(&counters.paints);
    const Stretch spell = between(spellStart, spellEnd);
    // A plain program paints a widget whose value changed and no other: about one paint a change.
    std::printf("plain settled changed values: %.0f a second\n", spell.changedPerSecond);
    std::printf("plain settled widget paint events: %.0f a second\n", widgetPaints.paints / std::max(spell.seconds, 1e-9));
    printPolled("plain ", planned, between(startup.start, startup.end), startup.settled, between(spellStart, spellEnd),
                settledPaints);
    delete plain;
    return 0;
}

// A control group of the cgroup file system, made for this run and removed at its end.
class CpuShare
{
public:
    ~CpuShare()
    {
        if (m_group.isEmpty())
            return;
        // Back into the group this process came from, so that the one made empties and can go.
        writeControl(m_root + QStringLiteral("/cgroup.procs"), QByteArray::number(qint64(getpid())));
        rmdir(QFile::encodeName(m_group).constData());
    }

    // Every process of this run from now on gets share of one core (0 < share < 1).
    bool limit(double share, QString *why)
    {
        const bool v1 = QFileInfo(QStringLiteral("/sys/fs/cgroup/cpu/cpu.cfs_quota_us")).exists();
        m_root = v1 ? QStringLiteral("/sys/fs/cgroup/cpu") : QStringLiteral("/sys/fs/cgroup");
        const QString group = m_root + QStringLiteral("/vantelo-bench-%1").arg(qint64(getpid()));
        if (mkdir(QFile::encodeName(group).constData(), 0755) != 0) {
            *why = QStringLiteral("cannot make the control group %1 (run as root)").arg(group);
            return false;
        }
        m_group = group;
        const qint64 period = 100000;
        const QByteArray quota = QByteArray::number(qint64(period * share));
        const bool set = v1 ? writeControl(group + QStringLiteral("/cpu.cfs_period_us"), QByteArray::number(period))
                && writeControl(group + QStringLiteral("/cpu.cfs_quota_us"), quota)
                            : writeControl(group + QStringLiteral("/cpu.max"), quota + ' ' + QByteArray::number(period));
        if (!set || !writeControl(group + QStringLiteral("/cgroup.procs"), QByteArray::number(qint64(getpid())))) {
            *why = QStringLiteral("cannot set the share of the control group %1").arg(group);
            return false;
        }
        return true;
    }

private:
    // A control file of the kernel's: no file to replace, only a value to hand over.
    static bool writeControl(const QString &path, const QByteArray &value)
    {
        QFile control(path);
        return control.open(QIODevice::WriteOnly) && control.write(value) == value.size() && control.flush();
    }

    QString m_root;
    QString m_group;
};

// This process and the ones it starts from now on run on the core it runs on now.
bool pinToOneCore(QString *why)
{
    const int cpu = sched_getcpu();
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu < 0 ? 0 : cpu, &set);
    if (sched_setaffinity(0, sizeof(set), &set) != 0) {
        *why = QStringLiteral("cannot pin to one core");
        return false;
    }
    return true;
}

// The number of the line of the plain page's figures that begins with the name, -1 when none.
double plainFigure(const QByteArray &figures, const QByteArray &name)
{
    for (const QByteArray &line : figures.split('\n')) {
        if (line.startsWith(QByteArray(name + ": ")))
            return line.mid(name.size() + 2).split(' ').value(0).toDouble();
    }
    return -1;
}

const char kUsage[] = "usage: bench_runtimescale page.orvp [idle seconds] [--no-plain] [--poll constant|changing]"
                       " [--cpu one|third]";

struct Arguments
{
    QString path;
    int idleSeconds = 10;
    QByteArray mode;
    QByteArray poll;
    QByteArray cpu;
    QList<int> plainPorts;
    QList<int> checkPorts;
    QString error;
};

// The page first, then the idle seconds if a number follows it, then options in any order.
// Anything else is refused: a misread argument would run a spell other than the one asked for
// and print its figures as if it were.
Arguments readArguments(int argc, char **argv)
{
    Arguments args;
    if (argc < 2 || QByteArray(argv[1]).startsWith("--")) {
        args.error = QStringLiteral("the page comes first");
        return args;
    }
    args.path = QString::fromLocal8Bit(argv[1]);
    int i = 2;
    if (i < argc && !QByteArray(argv[i]).startsWith("--")) {
        bool ok = false;
        args.idleSeconds = QByteArray(argv[i]).toInt(&ok);
        if (!ok || args.idleSeconds < 1 || args.idleSeconds > 3600) {
            args.error = QStringLiteral("the idle seconds are a whole number from 1 to 3600, not \"%1\"")
                             .arg(QString::fromLocal8Bit(argv[i]));
            return args;
        }
        ++i;
    }
    const auto valueOf = [&](const QByteArray &option, QByteArray *value) {
        if (i + 1 >= argc || QByteArray(argv[i + 1]).startsWith("--")) {
            args.error = QStringLiteral("%1 takes a value").arg(QString::fromLatin1(option));
            return false;
        }
        *value = argv[++i];
        return true;
    };
    for (; i < argc && args.error.isEmpty(); ++i) {
        const QByteArray arg(argv[i]);
        QByteArray value;
        if (arg == "--poll") {
            if (valueOf(arg, &value) && value != "constant" && value != "changing")
                args.error = QStringLiteral("--poll takes constant or changing");
            args.poll = value;
        } else if (arg == "--cpu") {
            if (valueOf(arg, &value) && value != "one" && value != "third")
                args.error = QStringLiteral("--cpu takes one or third");
            args.cpu = value;
        } else if (arg == "--port" || arg == "--check-port") {
            if (valueOf(arg, &value)) {
                const QList<int> ports = portList(value);
                if (ports.isEmpty())
                    args.error = QStringLiteral("%1 takes ports joined by commas").arg(QString::fromLatin1(arg));
                (arg == "--port" ? args.plainPorts : args.checkPorts) = ports;
            }
        } else if ((arg == "--no-plain" || arg == "--plain-child") && args.mode.isEmpty()) {
            args.mode = arg;
        } else {
            args.error = QStringLiteral("unknown or repeated argument \"%1\"").arg(QString::fromLocal8Bit(argv[i]));
        }
    }
    return args;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const Arguments args = readArguments(argc, argv);
    if (!args.error.isEmpty()) {
        std::fprintf(stderr, "%s\n%s\n", qPrintable(args.error), kUsage);
        return 2;
    }
    const QString path = args.path;
    const int idleSeconds = args.idleSeconds;
    const QByteArray mode = args.mode;
    const QByteArray poll = args.poll;
    const QByteArray cpu = args.cpu;
    const QList<int> plainPorts = args.plainPorts;
    const QList<int> checkPorts = args.checkPorts;
    if (mode == "--plain-child")
        return runPlain(path, idleSeconds, plainPorts, checkPorts);

    // The polled page: its rules out, its master cards pointed at the slaves, as many as the
    // cards need (one slave serves only so many connections at their pace).
    std::vector<std::unique_ptr<QProcess>> slaves;
    QTemporaryDir pollDir;
    QString shownPath = path;
    bench::CardsToConnect toConnect;
    int masters = 0;
    int rebound = 0;
    QList<int> ports;
    double planned = 0;
    std::vector<std::unique_ptr<QProcess>> constantSlaves;
    QList<int> constantPorts;
    if (!poll.isEmpty()) {
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s: %s\n", qPrintable(path), qPrintable(in.errorString()));
            return 1;
        }
        QJsonObject root = QJsonDocument::fromJson(in.readAll()).object();
        const int cards = bench::masterCardCount(root.value(QStringLiteral("widgets")).toArray());
        const double slaveSeconds = 2 * (kStartupLimitSeconds + idleSeconds) + 600;
        ports = bench::startModbusSlaves(slaves, cards, slaveSeconds, poll == "changing" ? 500 : 0);
        constantPorts = poll == "changing" && mode != "--no-plain"
            ? bench::startModbusSlaves(constantSlaves, cards, slaveSeconds)
            : ports;
        if (ports.isEmpty() || constantPorts.isEmpty())
            return 1;
        masters = bench::rewritePage(root, 1, ports, &toConnect);
        rebound = bindToOwnMasters(root);
        QJsonObject logic = root.value(QStringLiteral("logic")).toObject();
        logic.remove(QStringLiteral("rules"));
        root.insert(QStringLiteral("logic"), logic);
        planned = plannedPollsPerSecond(root.value(QStringLiteral("widgets")).toArray());
        shownPath = pollDir.filePath(QStringLiteral("polled.orvp"));
        if (!vtl::writeFileAtomically(shownPath, QJsonDocument(root).toJson()))
            return 1;
    }

    // The slaves are started: from here on the share of a core asked for holds for both pages.
    CpuShare share;
    if (!cpu.isEmpty()) {
        QString why;
        if (!pinToOneCore(&why) || (cpu == "third" && !share.limit(1.0 / 3, &why))) {
            std::fprintf(stderr, "%s\n", qPrintable(why));
            return 1;
        }
    }

    // The plain reference first, on the same page and, when polled, the same slave.
    QByteArray plainFigures;
    if (mode != "--no-plain") {
        QProcess child;
        QStringList args{shownPath, QString::number(idleSeconds), QStringLiteral("--plain-child")};
        if (!ports.isEmpty())
            args << QStringLiteral("--port") << portText(ports) << QStringLiteral("--check-port")
                 << portText(constantPorts);
        child.start(QCoreApplication::applicationFilePath(), args);
        if (!child.waitForFinished(600000) || child.exitCode() != 0) {
            std::fprintf(stderr, "the plain reference failed\n");
            return 1;
        }
        plainFigures = child.readAllStandardOutput();
    }

    const long baseKb = bench::statusKb("VmRSS:");
    bench::RuntimePageTimes times;
    vtl::PlayerWindow *window = bench::showRuntimePage(shownPath, &times);
    if (!window)
        return 1;
    // The page fitted to the window the figures are for.
    window->resize(kWindowSize);
    const double loadMs = times.loaded;
    const double builtMs = times.built;
    const double shownMs = times.shown;
    const long shownKb = bench::statusKb("VmRSS:");

    // Each time the rule moves the level, the data set says so.
    std::vector<double> levelTimes;
    QElapsedTimer clock;
    clock.start();
    vtl::RuntimeContext *context = window->surface()->context();
    vtl::ProjectData *data = context->projectData();
    QObject::connect(data, &vtl::ProjectData::valuesChanged, data, [&](const vtl::Message &values) {
        if (values.contains(QStringLiteral("Level")))
            levelTimes.push_back(clock.nsecsElapsed() / 1e6);
    });

    // Settle for a second (first paints, timers starting).
    runFor(1000);
    levelTimes.clear();
    vtl::ModbusPoller *poller = context->modbusPoller();

    // Polled: from the Connect on, the start-up and then the settled spell.
    PollCounters counters;
    counters.clock.start();
    QList<vtl::TcpConfigCardWidget *> pressed;
    Startup startup;
    if (!poll.isEmpty()) {
        QObject::connect(context->commHub(), &vtl::CommHub::bytesSent, [&counters] { ++counters.sent; });
        QObject::connect(context->commHub(), &vtl::CommHub::unitReceived, [&counters] { ++counters.answered; });
        QObject::connect(context, &vtl::RuntimeContext::modbusReadUnavailable, [&counters] { ++counters.failed; });
        app.installEventFilter(&counters.paints);
        pressed = bench::pressConnect(window, toConnect);
        startup = runStartup(counters, planned);
    }

    PaintCounter counter;
    app.installEventFilter(&counter);
    const qint64 plannedStart = poller->plannedPoints();
    const Sample spellStart = counters.now();
    const double cpuStart = bench::processSeconds();
    QElapsedTimer idle;
    idle.start();
    runFor(idleSeconds * 1000);
    const double idleWall = idle.nsecsElapsed() / 1e9;
    const double idlePercent = 100.0 * (bench::processSeconds() - cpuStart) / idleWall;
    const Sample spellEnd = counters.now();
    const double plannedPerSecond = double(poller->plannedPoints() - plannedStart) / idleWall;
    app.removeEventFilter(&counter);
    app.removeEventFilter(&counters.paints);
    const long idleKb = bench::statusKb("VmRSS:");

    std::vector<double> periods;
    for (size_t i = 1; i < levelTimes.size(); ++i)
        periods.push_back(levelTimes[i] - levelTimes[i - 1]);
    const double period = median(periods);
    const double worst = periods.empty() ? 0 : *std::max_element(periods.begin(), periods.end());
    const double mean = periods.empty() ? 0 : (levelTimes.back() - levelTimes.front()) / double(periods.size());

    std::printf("runtime at scale: %s, %lld widgets (platform %s), window %dx%d\n", qPrintable(path),
                qlonglong(times.widgets), qPrintable(QGuiApplication::platformName()), window->width(),
                window->height());
    if (!cpu.isEmpty())
        std::printf("  cpu                 %s\n", cpu == "one" ? "one core" : "a third of one core");
    if (!poll.isEmpty())
        std::printf("  polls               %s registers, %d master cards, %d of the %lld pressed connected, %d widgets"
                    " showing their registers, no rules, %.0f polls planned a second\n",
                    poll.constData(), masters, bench::connectedCount(pressed), qlonglong(pressed.size()), rebound,
                    planned);
    std::printf("  load project        %8.1f ms\n", loadMs);
    std::printf("  window built        %8.1f ms\n", builtMs);
    std::printf("  window shown        %8.1f ms   (goal %.0f ms: %s)\n", shownMs, kShownGoalMs,
                shownMs <= kShownGoalMs ? "within" : "OVER");
    std::printf("  memory              %8.1f MB resident when shown, %.1f MB at the end (%.1f MB before the page)"
                "   (goal %.0f MB: %s)\n",
                shownKb / 1024.0, idleKb / 1024.0, baseKb / 1024.0, kMemoryGoalMb,
                std::max(shownKb, idleKb) / 1024.0 <= kMemoryGoalMb ? "within" : "OVER");
    if (poll.isEmpty()) {
        std::printf("  idle                %8.1f %% of a core over %.1f s, %.0f paint events a second   (goal %.0f %%: %s)\n",
                    idlePercent, idleWall, counter.paints / idleWall, kIdleGoalPercent,
                    idlePercent <= kIdleGoalPercent ? "within" : "OVER");
        printPaintClasses("  idle paint events ", counter, idleWall);
        std::printf("  500 ms rule         %8.1f ms median period, %.1f ms mean, %.1f ms worst, %zu steps   (goal within 10 %%: %s)\n",
                    period, mean, worst, periods.size(),
                    !periods.empty() && std::abs(mean - kRulePeriodMs) <= 0.1 * kRulePeriodMs ? "within" : "OVER");
        std::printf("runtime shown ms: %.1f\n", shownMs);
        std::printf("runtime resident MB: %.1f\n", shownKb / 1024.0);
        std::printf("runtime idle: %.1f %% of a core\n", idlePercent);
    } else {
        std::printf("runtime shown ms: %.1f\n", shownMs);
        std::printf("runtime resident MB: %.1f\n", shownKb / 1024.0);
        printPolled("runtime ", planned, between(startup.start, startup.end), startup.settled,
                    between(spellStart, spellEnd), counter);
        std::printf("runtime settled poll planning: %.0f read points looked at a second (the page holds %d)\n",
                    plannedPerSecond, rebound);
    }
    std::fputs(plainFigures.constData(), stdout);
    if (!poll.isEmpty() && !plainFigures.isEmpty()) {
        // A reference that paints where nothing changes is no plain program's cost.
        const double idlePaints = plainFigure(plainFigures, "plain constant-register paint events");
        const Stretch runtimeSpell = between(spellStart, spellEnd);
        const double plainCpu = plainFigure(plainFigures, "plain settled cpu");
        const double plainAnswered = plainFigure(plainFigures, "plain settled polls answered");
        const double changed = plainFigure(plainFigures, "plain settled changed values");
        const double widgetPaints = plainFigure(plainFigures, "plain settled widget paint events");
        if (idlePaints != 0)
            std::printf("runtime over plain settled cpu: refused (the plain page painted %.1f times a second with"
                        " constant registers)\n",
                        idlePaints);
        else if (widgetPaints > kPaintsPerChange * changed + 10)
            // Widgets painted that show nothing new: a reference that does more than it must.
            std::printf("runtime over plain settled cpu: refused (the plain page's widgets painted %.0f times a second"
                        " for %.0f changed values)\n",
                        widgetPaints, changed);
        else if (plainAnswered < 100 * kSettledShare)
            // A reference whose polls go unanswered (a slave that cannot serve so many) does less.
            std::printf("runtime over plain settled cpu: refused (the plain page had %.0f %% of its polls answered)\n",
                        plainAnswered);
        else if (plainCpu > 0)
            std::printf("runtime over plain settled cpu: %.2f times (%.1f %% against %.1f %% of a core)\n",
                        runtimeSpell.cpuPercent / plainCpu, runtimeSpell.cpuPercent, plainCpu);
    }
    delete window;
    return 0;
}
