// The Studio at scale: a project of many copies of the device-free demo's widgets (made by
// make_scale_page.py beside this file, checked with the Runtime's --check), opened the way a
// user opens it, each figure in a fresh process, rounds interleaved with the Runtime showing
// the same page and a plain Qt window of as many plain widgets:
//   - the time from the process start until the shown window holds the whole project, and the
//     memory then held; the same for the Runtime and for the plain window;
//   - the share of a core the Studio takes while idle with the project open;
//   - in one more Studio process: the project opened again over itself (and the longest the
//     window did not turn meanwhile), selecting a widget until its panel is built, undo and redo
//     of one property edit, the memory growth over 20 undo/redo rounds, one mouse move of a
//     drag of 200 selected widgets with its repaint, pasting 1,000 widgets, emptying the canvas.
// Ends with one "name: value unit" line per figure.
//   bench_studioscale [widgets, default 1000] [rounds, default 3] [idle seconds, default 10]
//                     [--paste N: also paste N generated widgets, then undo and redo that paste]
#include "bench/benchutil.h"
#include "bench/firstshown.h"

#include "core/project/project.h"
#include "runtime/hmi/hmiwidget.h"
#include "runtime/hmi/widgetregistry.h"
#include "runtime_app/startup.h"
#include "studio/app/mainwindow.h"
#include "studio/app/startup.h"
#include "studio/designer/canvasitem.h"
#include "studio/designer/designerpage.h"
#include "studio/designer/designscene.h"
#include "studio/designer/designview.h"
#include "studio/designer/widgetclipboard.h"
#include "studio/property/propertyeditor.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDial>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFormLayout>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMimeData>
#include <QMouseEvent>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>


#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

namespace {

constexpr int kSettleMs = 2000;

void say(const QByteArray &line)
{
    std::printf("%s\n", line.constData());
    std::fflush(stdout);
}

// A line of detail, shown by the parent as it comes.
template<typename... Args>
void detail(const char *format, Args... args)
{
    std::printf(format, args...);
    std::fflush(stdout);
}

// What the event loop does once a handler returns. The operations run inside one handler,
// where processEvents alone would leave every deleteLater of theirs waiting to the end.
void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Waits in an event loop that sleeps while nothing happens, as the application's does.
void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// --- the children ---------------------------------------------------------------------

// After the first shown window: its time and memory, the memory once settled, the idle share.
void reportShownAndIdle(double shownMs, int idleSeconds)
{
    say(QByteArray("shown ") + QByteArray::number(shownMs) + ' ' + QByteArray::number(bench::statusKb("VmRSS:")));
    spin(kSettleMs);
    say(QByteArray("settled ") + QByteArray::number(bench::statusKb("VmRSS:")));
    if (idleSeconds > 0) {
        const double cpu = bench::processSeconds();
        QElapsedTimer wall;
        wall.start();
        spin(idleSeconds * 1000);
        say(QByteArray("idle ") + QByteArray::number(100.0 * (bench::processSeconds() - cpu) / (wall.nsecsElapsed() / 1e9)));
    }
    QCoreApplication::exit(0);
}

// The call once the Studio's window shows its project whole: a long open shows the window
// and lets it turn while the canvas is made, so the first exposure comes before its end.
std::function<void(QWidget *)> whenOpen(std::function<void(QWidget *)> call)
{
    return [call = std::move(call)](QWidget *top) {
        auto *poll = new QTimer(top);
        poll->setInterval(5);
        QObject::connect(poll, &QTimer::timeout, top, [poll, call, top] {
            if (static_cast<vtl::MainWindow *>(top)->designerPage()->isBusy())
                return;
            poll->stop();
            poll->deleteLater();
            call(top);
        });
        poll->start();
    };
}

int runStudioChild(int argc, char **argv, const QString &path, int idleSeconds, QElapsedTimer &sinceMain)
{
    QApplication app(argc, argv);
    bench::FirstShown watcher("vtl::MainWindow", whenOpen([&](QWidget *top) {
        const double ms = sinceMain.nsecsElapsed() / 1e6;
        const auto *window = static_cast<vtl::MainWindow *>(top);
        say(QByteArray("items ") + QByteArray::number(window->designerPage()->scene()->allItems().size()));
        reportShownAndIdle(ms, idleSeconds);
    }));
    app.installEventFilter(&watcher);
    return vtl::runStudio(app, {QCoreApplication::applicationFilePath(), path});
}

// The call once the Runtime's window shows its page: the window shows first and builds the page
// under a box in turns of its own, and only then does the program's event loop run.
std::function<void(QWidget *)> whenPageBuilt(std::function<void(QWidget *)> call)
{
    return [call = std::move(call)](QWidget *top) {
        auto *poll = new QTimer(top);
        poll->setInterval(5);
        QObject::connect(poll, &QTimer::timeout, top, [poll, call, top] {
            if (QThread::currentThread()->loopLevel() != 1)
                return;
            poll->stop();
            poll->deleteLater();
            call(top);
        });
        poll->start();
    };
}

int runRuntimeChild(int argc, char **argv, const QString &path, QElapsedTimer &sinceMain)
{
    QApplication app(argc, argv);
    bench::FirstShown watcher("vtl::PlayerWindow", whenPageBuilt([&](QWidget *) {
        reportShownAndIdle(sinceMain.nsecsElapsed() / 1e6, 0);
    }));
    app.installEventFilter(&watcher);
    return vtl::runRuntime(app, {QCoreApplication::applicationFilePath(), path});
}

// The plain Qt widget nearest to each kind of the demo.
QWidget *plainWidget(const QString &type, QWidget *canvas)
{
    if (type == QLatin1String("GaugeMeter"))
        return new QDial(canvas);
    if (type == QLatin1String("LEDIndicator"))
        return new QRadioButton(QStringLiteral("LED"), canvas);
    if (type == QLatin1String("ProgressBar")) {
        auto *bar = new QProgressBar(canvas);
        bar->setValue(40);
        return bar;
    }
    if (type == QLatin1String("AlarmList")) {
        auto *table = new QTableWidget(4, 4, canvas);
        table->setHorizontalHeaderLabels({"Time", "Point", "Message", "State"});
        return table;
    }
    if (type.endsWith(QLatin1String("ConfigCard"))) {
        auto *box = new QGroupBox(QStringLiteral("TCP"), canvas);
        auto *form = new QFormLayout(box);
        form->addRow(QStringLiteral("Host"), new QLineEdit(QStringLiteral("127.0.0.1"), box));
        form->addRow(QStringLiteral("Port"), new QLineEdit(QStringLiteral("502"), box));
        form->addRow(new QPushButton(QStringLiteral("Connect"), box));
        return box;
    }
    if (type == QLatin1String("RealtimeChart")) {
        auto *frame = new QFrame(canvas);
        frame->setFrameShape(QFrame::Box);
        return frame;
    }
    return new QLabel(type, canvas);
}

// The same page as plain widgets in a view scaled to fit, an outline of every widget and a
// form of thirty rows, in a main window.
int runPlainChild(int argc, char **argv, const QString &path, QElapsedTimer &sinceMain)
{
    QApplication app(argc, argv);
    bench::FirstShown watcher("QMainWindow", bench::afterThisTurn([&](QWidget *) {
        reportShownAndIdle(sinceMain.nsecsElapsed() / 1e6, 0);
    }));
    app.installEventFilter(&watcher);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const QJsonObject project = QJsonDocument::fromJson(file.readAll()).object();
    const QJsonObject canvasSize = project.value("canvas").toObject();
    QMainWindow window;
    auto *view = new QGraphicsView;
    auto *scene = new QGraphicsScene(view);
    view->setScene(scene);
    auto *canvas = new QWidget;
    canvas->resize(canvasSize.value("width").toInt(1200), canvasSize.value("height").toInt(800));
    auto *tree = new QTreeWidget;
    for (const QJsonValue &value : project.value("widgets").toArray()) {
        const QJsonObject widget = value.toObject();
        const QJsonObject g = widget.value("geometry").toObject();
        QWidget *shown = plainWidget(widget.value("type").toString(), canvas);
        shown->setGeometry(g.value("x").toInt(), g.value("y").toInt(), g.value("w").toInt(), g.value("h").toInt());
        new QTreeWidgetItem(tree, {widget.value("id").toString()});
    }
    scene->addWidget(canvas);
    window.setCentralWidget(view);
    auto *outline = new QDockWidget(QStringLiteral("Outline"), &window);
    outline->setWidget(tree);
    window.addDockWidget(Qt::LeftDockWidgetArea, outline);
    auto *form = new QWidget;
    auto *rows = new QFormLayout(form);
    for (int i = 0; i < 30; ++i)
        rows->addRow(QStringLiteral("Property %1").arg(i), new QLineEdit(QStringLiteral("value")));
    auto *properties = new QDockWidget(QStringLiteral("Properties"), &window);
    properties->setWidget(form);
    window.addDockWidget(Qt::RightDockWidgetArea, properties);
    window.resize(1440, 900);
    const qreal scale = std::min(1000.0 / canvas->width(), 800.0 / canvas->height());
    view->setTransform(QTransform::fromScale(scale, scale));
    window.show();
    return app.exec();
}

// --- the operations on an open project --------------------------------------------------

void click(vtl::DesignView *view, const QPoint &at, Qt::KeyboardModifiers keys = Qt::NoModifier)
{
    QWidget *viewport = view->viewport();
    QMouseEvent press(QEvent::MouseButtonPress, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, keys);
    QCoreApplication::sendEvent(viewport, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, keys);
    QCoreApplication::sendEvent(viewport, &release);
}

// One step of the user's with everything it posts, in milliseconds of wall time.
double timed(const std::function<void()> &step)
{
    QElapsedTimer timer;
    timer.start();
    step();
    settle();
    return timer.nsecsElapsed() / 1e6;
}

// The longest time the event loop did not turn while a step ran.
class StallMeter : public QObject
{
public:
    StallMeter()
    {
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            m_longest = std::max(m_longest, m_since.nsecsElapsed() / 1e6);
            m_since.start();
            ++m_turns;
        });
    }
    void start()
    {
        m_longest = 0;
        m_turns = 0;
        m_since.start();
        m_timer.start();
    }
    double stop()
    {
        m_timer.stop();
        return std::max(m_longest, m_since.nsecsElapsed() / 1e6);
    }
    int turns() const { return m_turns; }

private:
    QTimer m_timer;
    QElapsedTimer m_since;
    double m_longest = 0;
    int m_turns = 0;
};

// Pastes what the clipboard holds onto the canvas and waits until the page has recorded it.
double pasteAll(vtl::DesignerPage *page, int *recorded, double *stall)
{
    page->scene()->clearSelection();
    settle();
    const int before = *recorded;
    StallMeter meter;
    meter.start();
    QElapsedTimer timer;
    timer.start();
    page->pasteWidgets();
    while (*recorded == before && timer.elapsed() < 600000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    settle();
    const double ms = timer.nsecsElapsed() / 1e6;
    *stall = meter.stop();
    return ms;
}

void runOperations(vtl::MainWindow *window, const QString &path, const QString &largePaste)
{
    vtl::DesignerPage *page = window->designerPage();
    vtl::DesignScene *scene = page->scene();
    vtl::DesignView *view = page->view();
    // For profiling one of them: BENCH_PHASES=select,undo,drag,paste (all when unset).
    const QStringList phases = qEnvironmentVariable("BENCH_PHASES").split(QLatin1Char(','), Qt::SkipEmptyParts);
    const auto runs = [&phases](const char *phase) { return phases.isEmpty() || phases.contains(QLatin1String(phase)); };
    int recorded = 0;
    QObject::connect(page, &vtl::DesignerPage::projectChanged, page, [&recorded] { ++recorded; });
    spin(kSettleMs);

    if (runs("reopen")) {
        // The same project opened again over itself: the canvas's items go, the new ones are
        // made, while a timer tells how long the window did not turn.
        StallMeter meter;
        meter.start();
        QElapsedTimer timer;
        timer.start();
        const bool opened = page->openProject(path);
        settle();
        const double ms = timer.nsecsElapsed() / 1e6;
        const double stall = meter.stop();
        detail("  open again            %8.1f ms, the window stalled at most %.1f ms%s\n", ms, stall,
               opened ? "" : " (not opened)");
        say(QByteArray("reopen ") + QByteArray::number(ms) + ' ' + QByteArray::number(stall));
        spin(kSettleMs);
    }

    if (runs("json")) {
        // What many handlers ask of the whole canvas.
        const bench::Figure json = bench::timeMs(20, [&] { scene->widgetsJson(); });
        const bench::Figure tops = bench::timeMs(20, [&] { scene->topLevelItems(); });
        const bench::Figure project = bench::timeMs(20, [&] { page->currentProject().toJson(); });
        detail("  widgets JSON %.1f ms, of it top-level items %.1f ms; project JSON %.1f ms\n", json.cpuMs,
               tops.cpuMs, project.cpuMs);
    }

    if (runs("floor")) {
        // Where an open's time goes: the live widgets alone, then the canvas items that hold
        // them (with their proxies), then one paint of the fitted view.
        const QJsonArray widgets = page->currentProject().widgets;
        QElapsedTimer timer;
        timer.start();
        {
            QList<vtl::HmiWidget *> made;
            for (const QJsonValue &value : widgets) {
                const QJsonObject widget = value.toObject();
                made.append(vtl::createWidget(widget.value("type").toString(),
                                              widget.value("properties").toObject(), nullptr, QString()));
            }
            const double built = timer.nsecsElapsed() / 1e6;
            qDeleteAll(made);
            detail("  the %lld live widgets alone %.0f ms\n", qlonglong(widgets.size()), built);
        }
        settle();
        timer.restart();
        {
            vtl::DesignScene items;
            items.loadProject(widgets);
            detail("  the canvas items %.0f ms\n", timer.nsecsElapsed() / 1e6);
        }
        settle();
        timer.restart();
        view->viewport()->repaint();
        detail("  one paint of the fitted view %.0f ms\n", timer.nsecsElapsed() / 1e6);
    }

    // Selecting: a click on the widget, the panel built for it.
    // Undo and redo may build items anew: the list is taken again after them.
    QList<vtl::CanvasItem *> tops = scene->topLevelItems();
    std::map<QString, std::vector<double>> selectByType;
    std::map<QString, int> formWidgets;
    std::vector<double> select;
    int clicked = 0;
    for (int i = 0; runs("select") && i < tops.size() && clicked < 26; i += std::max<int>(1, int(tops.size()) / 40)) {
        vtl::CanvasItem *item = tops.at(i);
        const QPoint at = view->mapFromScene(item->mapToScene(QRectF(QPointF(0, 0), item->size()).center()));
        if (!view->viewport()->rect().contains(at))
            continue;
        const double ms = timed([&] { click(view, at); });
        const QList<vtl::CanvasItem *> selected = scene->selectedCanvasItems();
        if (selected.size() != 1)
            continue;
        select.push_back(ms);
        selectByType[selected.constFirst()->typeName()].push_back(ms);
        formWidgets[selected.constFirst()->typeName()] = int(page->propertyEditor()->form->findChildren<QWidget *>().size());
        ++clicked;
    }
    for (const auto &[type, times] : selectByType)
        detail("  select %-16s %8.1f ms median of %zu, %d widgets in the form\n", qPrintable(type), bench::median(times),
               times.size(), formWidgets[type]);

    // Undo and redo of one property edit of a label, and the memory over 20 rounds.
    vtl::CanvasItem *label = nullptr;
    for (vtl::CanvasItem *item : tops) {
        if (item->typeName() == QLatin1String("Label")) {
            label = item;
            break;
        }
    }
    std::vector<double> undo;
    std::vector<double> redo;
    double firstRoundMb = 0;
    double lastRoundMb = 0;
    if (label && runs("undo")) {
        scene->clearSelection();
        label->setSelected(true);
        settle();
        page->propertyEditor()->applyProperty(QStringLiteral("text"), QStringLiteral("Edited"), QString());
        settle();
        for (int round = 0; round < 20; ++round) {
            undo.push_back(timed([&] { page->undoAction()->trigger(); }));
            redo.push_back(timed([&] { page->redoAction()->trigger(); }));
            if (round == 0)
                firstRoundMb = bench::residentMegabytes();
            detail("  undo round %2d        %8.1f / %.1f ms, %.0f MB\n", round + 1, undo.back(), redo.back(),
                   bench::residentMegabytes());
        }
        spin(500);
        lastRoundMb = bench::residentMegabytes();
    }

    // A drag of 200 selected widgets: one mouse move with its repaint.
    std::vector<double> moves;
    tops = scene->topLevelItems();
    if (runs("drag")) {
        scene->clearSelection();
        const int count = std::min<int>(200, int(tops.size()));
        QList<vtl::CanvasItem *> chosen;
        for (int i = 0; i < count; ++i)
            chosen.append(tops.at(i * int(tops.size()) / count));
        scene->selectItems(chosen);
        settle();
        vtl::CanvasItem *grabbed = chosen.first();
        QPoint at = view->mapFromScene(grabbed->mapToScene(QRectF(QPointF(0, 0), grabbed->size()).center()));
        QWidget *viewport = view->viewport();
        QMouseEvent press(QEvent::MouseButtonPress, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &press);
        for (int step = 0; step < 60; ++step) {
            at += QPoint(step % 2 ? 3 : -2, step % 3 ? 1 : -1);
            QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QElapsedTimer timer;
            timer.start();
            QCoreApplication::sendEvent(viewport, &move);
            viewport->repaint();
            moves.push_back(timer.nsecsElapsed() / 1e6);
        }
        QMouseEvent release(QEvent::MouseButtonRelease, at, viewport->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        const double released = timed([&] { QCoreApplication::sendEvent(viewport, &release); });
        detail("  drag release          %8.1f ms\n", released);
    }

    // Pasting 1,000 widgets (all of them when the page has fewer) onto the canvas.
    double paste = 0;
    tops = scene->topLevelItems();
    if (runs("paste")) {
        scene->clearSelection();
        const int count = std::min<int>(1000, int(tops.size()));
        // As a rubber band or select-all would: one change of the selection.
        scene->selectItems(tops.mid(0, count));
        page->copySelection();
        double stall = 0;
        paste = pasteAll(page, &recorded, &stall);
        detail("  paste %d               %8.1f ms, the window stalled at most %.1f ms\n", count, paste, stall);
        const double undone = timed([&] { page->undoAction()->trigger(); });
        const double redone = timed([&] { page->redoAction()->trigger(); });
        detail("  undo / redo the paste %8.1f / %.1f ms\n", undone, redone);
        page->undoAction()->trigger();
    }

    if (!largePaste.isEmpty()) {
        QFile file(largePaste);
        if (file.open(QIODevice::ReadOnly)) {
            const QJsonArray widgets = QJsonDocument::fromJson(file.readAll()).object().value("widgets").toArray();
            const QByteArray bytes = QJsonDocument(QJsonObject{{"version", "1.5"}, {"widgets", widgets}})
                                         .toJson(QJsonDocument::Compact);
            auto *data = new QMimeData;
            data->setData(vtl::kWidgetsMimeType, bytes);
            QGuiApplication::clipboard()->setMimeData(data);
            double stall = 0;
            const double ms = pasteAll(page, &recorded, &stall);
            detail("  paste %lld              %8.1f ms, the window stalled at most %.1f ms, %lld items now\n",
                        qlonglong(widgets.size()), ms, stall, qlonglong(scene->allItems().size()));
            // Undo and redo of that paste: how long each took and the longest the window did
            // not turn meanwhile.
            const auto step = [](QAction *action, double *stalled) {
                StallMeter meter;
                meter.start();
                const double took = timed([action] { action->trigger(); });
                *stalled = meter.stop();
                return took;
            };
            double undoStall = 0;
            double redoStall = 0;
            const double undone = step(page->undoAction(), &undoStall);
            const double redone = step(page->redoAction(), &redoStall);
            detail("  undo / redo the paste %8.1f / %.1f ms, the window stalled at most %.1f / %.1f ms\n", undone,
                   redone, undoStall, redoStall);
            say(QByteArray("pastelarge ") + QByteArray::number(widgets.size()) + ' ' + QByteArray::number(ms) + ' '
                + QByteArray::number(stall) + ' ' + QByteArray::number(undone) + ' ' + QByteArray::number(undoStall)
                + ' ' + QByteArray::number(redone) + ' ' + QByteArray::number(redoStall));
        }
    }

    if (runs("clear")) {
        // Every item off the canvas at once, as a New over the open project does.
        const qsizetype items = scene->allItems().size();
        const double ms = timed([&] { scene->loadProject(QJsonArray()); });
        detail("  clear %lld items       %8.1f ms\n", qlonglong(items), ms);
        say(QByteArray("clear ") + QByteArray::number(ms));
    }

    say(QByteArray("select ") + QByteArray::number(bench::median(select)));
    say(QByteArray("undo ") + QByteArray::number(bench::median(undo)));
    say(QByteArray("redo ") + QByteArray::number(bench::median(redo)));
    say(QByteArray("growth ") + QByteArray::number(lastRoundMb - firstRoundMb));
    say(QByteArray("drag ") + QByteArray::number(bench::median(moves)));
    say(QByteArray("paste ") + QByteArray::number(paste));
    std::fflush(stdout);
    QCoreApplication::exit(0);
}

int runOperationsChild(int argc, char **argv, const QString &path, const QString &largePaste)
{
    QApplication app(argc, argv);
    bench::FirstShown watcher("vtl::MainWindow", whenOpen([&](QWidget *top) {
        runOperations(static_cast<vtl::MainWindow *>(top), path, largePaste);
    }));
    app.installEventFilter(&watcher);
    return vtl::runStudio(app, {QCoreApplication::applicationFilePath(), path});
}

// --- the parent -------------------------------------------------------------------------

// The words of every line a child printed, by their first word.
using Lines = QHash<QByteArray, QList<QByteArray>>;

bool runChild(const QStringList &args, const QString &configHome, Lines *lines, int timeoutMs = 600000)
{
    QProcess process;
    bench::prepareStudioChild(process, configHome);
    process.start(QCoreApplication::applicationFilePath(), args);
    if (!process.waitForStarted(10000))
        return false;
    QElapsedTimer timer;
    timer.start();
    while (process.state() != QProcess::NotRunning || process.canReadLine()) {
        if (timer.elapsed() > timeoutMs) {
            process.kill();
            process.waitForFinished(5000);
            return false;
        }
        if (!process.canReadLine() && !process.waitForReadyRead(1000))
            continue;
        while (process.canReadLine()) {
            const QByteArray raw = process.readLine();
            const QByteArray line = raw.trimmed();
            const QList<QByteArray> words = line.split(' ');
            // Indented lines are details to show; the others are figures.
            if (raw.startsWith(' ') || words.size() < 2) {
                std::printf("%s\n", line.constData());
                std::fflush(stdout);
            } else {
                lines->insert(words.first(), words.mid(1));
            }
        }
    }
    process.waitForFinished(10000);
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

double word(const Lines &lines, const char *key, int index = 0)
{
    return lines.value(key).value(index).toDouble();
}

} // namespace

int main(int argc, char **argv)
{
    QElapsedTimer sinceMain;
    sinceMain.start();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc >= 4 && qstrcmp(argv[1], "--child") == 0) {
        const QString path = QString::fromLocal8Bit(argv[3]);
        const QByteArray mode = argv[2];
        if (mode == "studio")
            return runStudioChild(1, argv, path, argc > 4 ? atoi(argv[4]) : 0, sinceMain);
        if (mode == "runtime")
            return runRuntimeChild(1, argv, path, sinceMain);
        if (mode == "plain")
            return runPlainChild(1, argv, path, sinceMain);
        if (mode == "operations")
            return runOperationsChild(1, argv, path, argc > 4 ? QString::fromLocal8Bit(argv[4]) : QString());
        return 2;
    }

    QCoreApplication app(argc, argv);
    QStringList positional;
    int largePaste = 0;
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--paste") == 0 && i + 1 < argc)
            largePaste = atoi(argv[++i]);
        else
            positional << QString::fromLocal8Bit(argv[i]);
    }
    const int count = std::max(1, positional.value(0, QStringLiteral("1000")).toInt());
    const int rounds = std::max(1, positional.value(1, QStringLiteral("3")).toInt());
    const int idleSeconds = std::max(1, positional.value(2, QStringLiteral("10")).toInt());

    QTemporaryDir dir;
    QTemporaryDir configHome;
    const auto makePage = [&dir](int widgets, const QString &name) -> QString {
        const QString path = dir.filePath(name);
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral(VTL_SOURCE_DIR "/bench/make_scale_page.py"), QStringLiteral("--count"),
                      QString::number(widgets), QStringLiteral("--out"), path});
        if (!python.waitForFinished(120000) || python.exitCode() != 0) {
            std::fprintf(stderr, "make_scale_page.py failed: %s\n", python.readAllStandardError().constData());
            return QString();
        }
#ifdef VTL_RUNTIME_PROGRAM
        QProcess check;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        check.setProcessEnvironment(env);
        check.start(QStringLiteral(VTL_RUNTIME_PROGRAM), {QStringLiteral("--check"), path});
        if (!check.waitForFinished(300000) || check.exitCode() != 0) {
            std::fprintf(stderr, "the generated page fails the Runtime's check: %s%s\n",
                         check.readAllStandardOutput().constData(), check.readAllStandardError().constData());
            return QString();
        }
#endif
        return path;
    };
    const QString path = makePage(count, QStringLiteral("scale.orvp"));
    if (path.isEmpty())
        return 1;
    const QString largePath = largePaste > 0 ? makePage(largePaste, QStringLiteral("paste.orvp")) : QString();
    if (largePaste > 0 && largePath.isEmpty())
        return 1;

    std::vector<double> studioMs, studioMb, idle, runtimeMs, runtimeMb, plainMs, plainMb;
    // One warm-up of each (file cache, fonts), then alternate rounds.
    for (int i = -1; i < rounds; ++i) {
        Lines studio;
        Lines runtime;
        Lines plain;
        if (!runChild({"--child", "studio", path, QString::number(i < 0 ? 0 : idleSeconds)}, configHome.path(), &studio)
            || !runChild({"--child", "runtime", path}, configHome.path(), &runtime)
            || !runChild({"--child", "plain", path}, configHome.path(), &plain)) {
            std::fprintf(stderr, "a child did not finish\n");
            return 1;
        }
        if (word(studio, "items") < count) {
            std::fprintf(stderr, "the Studio shows %g widgets, not %d\n", word(studio, "items"), count);
            return 1;
        }
        if (i < 0)
            continue;
        studioMs.push_back(word(studio, "shown"));
        studioMb.push_back(std::max(word(studio, "shown", 1), word(studio, "settled")) / 1024);
        idle.push_back(word(studio, "idle"));
        runtimeMs.push_back(word(runtime, "shown"));
        runtimeMb.push_back(std::max(word(runtime, "shown", 1), word(runtime, "settled")) / 1024);
        plainMs.push_back(word(plain, "shown"));
        plainMb.push_back(std::max(word(plain, "shown", 1), word(plain, "settled")) / 1024);
        std::printf("  round %d: studio %.0f ms %.0f MB, idle %.1f %%; runtime %.0f ms %.0f MB; plain %.0f ms %.0f MB\n",
                    i + 1, studioMs.back(), studioMb.back(), idle.back(), runtimeMs.back(), runtimeMb.back(),
                    plainMs.back(), plainMb.back());
        std::fflush(stdout);
    }

    Lines operations;
    if (!runChild({"--child", "operations", path, largePath}, configHome.path(), &operations)) {
        std::fprintf(stderr, "the operations child did not finish\n");
        return 1;
    }

    std::printf("studio at scale: %d widgets, medians of %d rounds (platform %s), plain Qt %.0f MB\n", count, rounds,
                qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ? "xcb" : qPrintable(qEnvironmentVariable("QT_QPA_PLATFORM")),
                bench::median(plainMb));
    if (largePaste > 0)
        std::printf("paste %d ms: %.0f ms\npaste %d longest stall ms: %.0f ms\n"
                    "undo paste %d ms: %.0f ms\nundo paste %d longest stall ms: %.0f ms\n"
                    "redo paste %d ms: %.0f ms\nredo paste %d longest stall ms: %.0f ms\n",
                    largePaste, word(operations, "pastelarge", 1), largePaste, word(operations, "pastelarge", 2),
                    largePaste, word(operations, "pastelarge", 3), largePaste, word(operations, "pastelarge", 4),
                    largePaste, word(operations, "pastelarge", 5), largePaste, word(operations, "pastelarge", 6));
    std::printf("studio open again ms: %.0f ms\n", word(operations, "reopen"));
    std::printf("studio open again longest stall ms: %.0f ms\n", word(operations, "reopen", 1));
    std::printf("studio clear canvas ms: %.0f ms\n", word(operations, "clear"));
    std::printf("studio shown ms: %.0f ms\n", bench::median(studioMs));
    std::printf("studio resident MB: %.0f MB\n", bench::median(studioMb));
    std::printf("runtime shown ms: %.0f ms\n", bench::median(runtimeMs));
    std::printf("runtime resident MB: %.0f MB\n", bench::median(runtimeMb));
    std::printf("plain shown ms: %.0f ms\n", bench::median(plainMs));
    std::printf("studio idle cpu %%: %.1f %%\n", bench::median(idle));
    std::printf("select ms: %.1f ms\n", word(operations, "select"));
    std::printf("undo ms: %.1f ms\n", word(operations, "undo"));
    std::printf("redo ms: %.1f ms\n", word(operations, "redo"));
    std::printf("undo rounds growth MB: %.1f MB\n", word(operations, "growth"));
    std::printf("drag move ms: %.1f ms\n", word(operations, "drag"));
    std::printf("paste 1000 ms: %.0f ms\n", word(operations, "paste"));
    return 0;
}
