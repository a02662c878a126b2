// Long opens, pastes, copies, undos and redos of the design page: their progress appears only once
// they have lasted the delay, and a quick one shows none; the window keeps turning meanwhile;
// Cancel (its button or Escape, while the file is read or while the widgets are made) leaves
// the page exactly as it was; other input reaches nothing, while a dialog that appears
// meanwhile can be answered; a finished one gives what a load or paste without progress
// gives; one widget with a huge text holds the window no longer than the delay; and a file
// that fails still says why.
#include "kit/components/buttons/button.h"
#include "kit/components/commandbar/commandbar.h"
#include "kit/components/dialogs/messagebox.h"
#include "runtime/hmi/pagememory.h"
#include "studio/designer/designview.h"
#include "studio/designer/widgetclipboard.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QAbstractButton>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPicture>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <functional>
#include <memory>

#include "tests/common/freedmemory.h"
#include "tests/common/longtaskwatch.h"
#include "tests/common/threadclock.h"
#include "tests/common/sanitized.h"
#include "tests/studio/designer/pagetestkit.h"

using namespace vtl;
using namespace pagetest;

namespace {

// Short for tests; the page's own is a second.
constexpr int kDelayMs = 250;
// The longest the window may go without turning while a long task makes its widgets (the
// slices are 50 ms; the rest is room for a busy machine); the one turn in which the page
// takes what was made (the property panel's form with it) may last up to a second. Counted in
// the GUI thread's own time: a machine that holds the thread back makes no stall of it.
constexpr int kTurnBoundMs = 400;
constexpr int kHandOverBoundMs = 1000;
// Labels whose making outlasts the delay several times over on any machine: each step of a
// task is stretched to at least kStepMs, so how fast the machine makes a label does not count.
constexpr int kManyLabels = 600;
// Freed blocks left for the allocator to sort after a share: a share of labels freed leaves
// thousands when nothing sorts them.
constexpr long long kFewUnsorted = 100;
constexpr int kStepMs = 1;
// The CPU each widget made, or each tree put on the canvas, costs where a test asks: many labels
// made or put there in one turn hold the window beyond any bound on any machine.
constexpr int kWidgetCostMs = 4;
// Each widget put into a container or freed from it: many labels in one turn outlast the
// hand-over's bound.
constexpr int kMovedCostMs = 2;
static_assert(kManyLabels * kMovedCostMs > kHandOverBoundMs);
// A read on the worker that lasts long enough to be cancelled, however fast the machine reads.
constexpr int kLongReadMs = 2000;
// A label text that takes many seconds to lay out whole on any machine; one widget may hold
// the window no longer than the box's delay (the rest is room for a busy machine).
constexpr qsizetype kHugeTextChars = qsizetype(64) << 20;
constexpr int kOneWidgetBoundMs = LongTask::kShowDelayMs + 500;

const QJsonObject kCarriedTemplate{{"name", "Frame A"}, {"parser", "line"}, {"parserConfig", QJsonObject()}};

QJsonArray manyLabels(int count, int top = 200)
{
    QJsonArray widgets;
    for (int i = 0; i < count; ++i) {
        widgets.append(QJsonObject{{"id", QStringLiteral("many%1").arg(i)},
                                   {"type", "Label"},
                                   {"geometry", QJsonObject{{"x", 10 + 8 * (i % 100)}, {"y", top + 8 * (i / 100)},
                                                            {"w", 60}, {"h", 20}}},
                                   {"properties", QJsonObject{{"text", QStringLiteral("L%1").arg(i)}}}});
    }
    return widgets;
}

// The widgets as a proposal that moves each of them hands them over: 3 to the right.
QJsonArray movedRight(const QJsonArray &widgets)
{
    QJsonArray moved;
    for (const QJsonValue &value : widgets) {
        QJsonObject widget = value.toObject();
        QJsonObject geometry = widget.value(QStringLiteral("geometry")).toObject();
        geometry.insert(QStringLiteral("x"), geometry.value(QStringLiteral("x")).toInt() + 3);
        widget.insert(QStringLiteral("geometry"), geometry);
        moved.append(widget);
    }
    return moved;
}

bool writeProjectFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray projectText(const QJsonArray &widgets)
{
    return QJsonDocument(QJsonObject{{"version", "1.5"}, {"appName", "Big"}, {"widgets", widgets}}).toJson();
}

// The clipboard as a copy on the canvas leaves it: many labels, and a display that names an
// enum table and a frame template the envelope carries.
void putManyOnClipboard(int count)
{
    QJsonArray widgets = manyLabels(count, 300);
    widgets.append(QJsonObject{{"id", "shown"},
                               {"type", "NumericDisplay"},
                               {"geometry", QJsonObject{{"x", 900}, {"y", 300}}},
                               {"properties", QJsonObject{{"enumTable", "mode"}, {"receiveFrameTemplateId", "t1"}}}});
    const QJsonObject envelope{{"version", "1.5"},
                               {"widgets", widgets},
                               {"enumTables", QJsonObject{{"mode", "1=运行"}}},
                               {"frameTemplates", QJsonObject{{"t1", kCarriedTemplate}}}};
    auto *data = new QMimeData;
    data->setData(kWidgetsMimeType, QJsonDocument(envelope).toJson(QJsonDocument::Compact));
    QGuiApplication::clipboard()->setMimeData(data);
}

QDialog *progressOf(const DesignerPage &page)
{
    return vtltest::longTaskBoxOver(page.window());
}

QString textOf(const QDialog *dialog, const char *name)
{
    return vtltest::longTaskText(dialog, name);
}

// The page's long task watched beat by beat; an open over unsaved edits is answered that they
// are kept, not saved.
// The page a step of an apply starts from: many labels loaded (`before`, the project then), and
// for its undo the apply of `patched` (each label moved right) done, for its redo done and undone.
bool startOfApplyStep(DesignerPage &page, const QString &step, Project *patched, QJsonObject *before)
{
    page.setProgressDelay(60000);
    Project many = page.currentProject();
    many.widgets = manyLabels(kManyLabels);
    if (!page.loadProject(many))
        return false;
    *before = page.currentProject().toJson();
    *patched = page.currentProject();
    patched->widgets = movedRight(patched->widgets);
    if (step == QLatin1String("undo") || step == QLatin1String("redo"))
        page.applyAiProject(*patched, {QStringLiteral("many7")});
    if (step == QLatin1String("redo"))
        page.undoAction()->trigger();
    return true;
}

class Heartbeat : public vtltest::LongTaskWatch
{
public:
    explicit Heartbeat(const DesignerPage &page)
        : vtltest::LongTaskWatch([&page] { return page.window(); })
    {
        answer = [&page] {
            for (auto *box : page.window()->findChildren<SableQt::MessageBox *>(QStringLiteral("saveQuestion"))) {
                auto *dontSave = box->findChild<QPushButton *>(QStringLiteral("dontSaveButton"));
                if (box->isVisible() && !box->isClosing() && dontSave) {
                    QTest::mouseClick(dontSave, Qt::LeftButton);
                    return true;
                }
            }
            return false;
        };
    }

    // The task kept the window turning: one hand-over turn, the others short. A sanitizer
    // slows every turn about tenfold, so there the bounds only catch a window that never turns.
    QString turnsFailed() const
    {
        const qint64 scale = vtltest::kSanitized ? 10 : 1;
        if (longestMs > scale * kHandOverBoundMs || secondMs > scale * kTurnBoundMs)
            return QStringLiteral("the window did not turn for %1 ms and %2 ms").arg(longestMs).arg(secondMs);
        return QString();
    }
};

// What a cancelled task must leave as it found it.
struct PageState
{
    QJsonObject project;
    QList<QJsonObject> snapshots;
    int index = 0;
    int savedIndex = 0;
    QString filePath;
    bool modified = false;
    QString title;
    QStringList selected;
    QJsonObject sceneTables;
    QStringList recent;

    static PageState of(const DesignerPage &page)
    {
        PageState state;
        const Project project = page.currentProject();
        state.project = project.toJson();
        state.snapshots = pagetest::snapshots(page);
        state.index = page.history().index();
        state.savedIndex = page.history().savedIndex();
        state.filePath = project.filePath;
        state.modified = page.isModified();
        state.title = page.documentTitle();
        for (const CanvasItem *item : page.scene()->selectedCanvasItems())
            state.selected << item->id();
        state.sceneTables = page.scene()->enumTables();
        state.recent = DesignerPage::recentProjects();
        return state;
    }
};

#define COMPARE_STATE(now, before)                                                                                     \
    do {                                                                                                               \
        QCOMPARE((now).project, (before).project);                                                                     \
        QCOMPARE((now).snapshots, (before).snapshots);                                                                 \
        QCOMPARE((now).index, (before).index);                                                                         \
        QCOMPARE((now).savedIndex, (before).savedIndex);                                                               \
        QCOMPARE((now).filePath, (before).filePath);                                                                   \
        QCOMPARE((now).modified, (before).modified);                                                                   \
        QCOMPARE((now).title, (before).title);                                                                         \
        QCOMPARE((now).selected, (before).selected);                                                                   \
        QCOMPARE((now).sceneTables, (before).sceneTables);                                                             \
        QCOMPARE((now).recent, (before).recent);                                                                       \
    } while (false)

// Steps not stretched while it lives: for what a test sets up before the task it watches.
struct Unstretched
{
    Unstretched() { LongTask::setMinimumStepMsForTests(0); }
    ~Unstretched() { LongTask::setMinimumStepMsForTests(kStepMs); }
};

// The most freed blocks found waiting for the allocator to sort them right after each share
// of the designer's disposal, in the share's own turn: left unsorted, they were sorted by
// whichever allocation came next.
struct UnsortedAfterShares
{
    long long most = 0;
    int counted = 0;

    QTimer *disposal = nullptr;

    bool watch(const DesignScene *scene)
    {
        disposal = scene->findChild<QTimer *>(QStringLiteral("disposalTimer"));
        if (!disposal)
            return false;
        // After the scene's own slot: connected later.
        QObject::connect(disposal, &QTimer::timeout, [this] {
            const long long unsorted = vtltest::freedBlocksUnsorted();
            if (unsorted >= 0) {
                most = std::max(most, unsorted);
                ++counted;
            }
        });
        return true;
    }
};

// The memory the machine is said to have left, for the length of a test.
struct MemoryLeft
{
    explicit MemoryLeft(qint64 bytes) { setAvailableMemoryOverride(bytes); }
    ~MemoryLeft() { setAvailableMemoryOverride(-1); }
};

// How far the process's resident memory rose over what it held at start(), whichever thread
// allocated: a whole copy of a text of many megabytes shows in it however fast the machine is.
class MemoryPeak
{
public:
    bool start()
    {
        m_beforeKb = statusKb("VmRSS:");
        // Resets the peak to what is resident now.
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        return m_beforeKb > 0 && clear.open(QIODevice::WriteOnly) && clear.write("5") == 1 && clear.flush();
    }
    qint64 grownBytes() const { return (statusKb("VmHWM:") - m_beforeKb) * 1024; }

private:
    static qint64 statusKb(const char *field)
    {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return 0;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith(field))
                return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
        }
        return 0;
    }

    qint64 m_beforeKb = 0;
};

bool activateWindowOf(QWidget &window)
{
    window.show();
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    return QTest::qWaitForWindowActive(&window);
}

// The Paste button of the page's command bar.
QWidget *pasteButtonOf(const DesignerPage &page)
{
    for (auto *button : page.commandBar()->findChildren<SableQt::CommandButton *>()) {
        if (button->action() == page.pasteAction())
            return button;
    }
    return nullptr;
}

// What a copy of "a" leaves on the edited page when a paste was asked for meanwhile: the copy of
// "a" pasted on the canvas, selected, as one more step; after a cancelled copy the page as it
// was, the clipboard too, and only why nothing was pasted. With no paste asked for, nothing is
// pasted and nothing said.
enum class PasteAfterCopy { Pasted, Refused, NotAsked };
void checkPasteAfterCopy(const DesignerPage &page, const SignalLog &log, int entries, PasteAfterCopy outcome)
{
    if (outcome == PasteAfterCopy::Pasted) {
        QVERIFY2(log.starting(QStringLiteral("warning")).isEmpty(), qPrintable(log.lines.join(QLatin1Char('\n'))));
        const QList<CanvasItem *> items = page.scene()->topLevelItems();
        QCOMPARE(items.size(), 4);
        const QList<CanvasItem *> selected = page.scene()->selectedCanvasItems();
        QCOMPARE(selected.size(), 1);
        QVERIFY(selected.constFirst() == items.constLast());
        QCOMPARE(selected.constFirst()->property(QStringLiteral("text")).toString(), QStringLiteral("A"));
        QCOMPARE(page.history().size(), entries + 1);
        QVERIFY(QGuiApplication::clipboard()->mimeData()->hasFormat(kWidgetsMimeType));
        return;
    }
    const QStringList warned{
        QStringLiteral("warning 未粘贴控件|粘贴要等复制完成，而复制已取消：剪贴板仍是复制之前的内容。")};
    QCOMPARE(log.lines, outcome == PasteAfterCopy::Refused ? warned : QStringList());
    QCOMPARE(page.scene()->topLevelItems().size(), 3);
    QCOMPARE(page.history().size(), entries);
    if (outcome == PasteAfterCopy::Refused)
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
}

} // namespace

class TestLongTasks : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_big;

    // A shown page with the three labels, opened from a.orvp, one edit made, "a" selected,
    // an enum table and no templates: much that a cancel must leave.
    std::unique_ptr<DesignerPage> editedPage()
    {
        const QString file = m_dir.filePath(QStringLiteral("a.orvp"));
        Project project = projectWith(kLabels);
        project.enumTables = QJsonObject{{"mode", "1=停止"}};
        if (!project.save(file, nullptr))
            return nullptr;
        auto page = std::make_unique<DesignerPage>();
        page->resize(1300, 800);
        page->show();
        if (!QTest::qWaitForWindowExposed(page.get()) || !page->openProject(file))
            return nullptr;
        setText(*page, QStringLiteral("b"), QStringLiteral("B1"));
        page->scene()->selectIds({QStringLiteral("a")});
        page->setProgressDelay(kDelayMs);
        return page;
    }

private Q_SLOTS:
    void initTestCase()
    {
        setUpTests(QStringLiteral("Vantelo Studio long task tests"));
        QVERIFY(m_dir.isValid());
        m_big = m_dir.filePath(QStringLiteral("big.orvp"));
        QVERIFY(writeProjectFile(m_big, projectText(manyLabels(kManyLabels))));
    }

    void cleanupTestCase()
    {
        LongTask::setMinimumStepMsForTests(0);
        LongTask::setWorkCostForTests(0);
        LongTask::setRunCostForTests(0);
        LongTask::setHeapTrimCostForTests(0);
    }

    void init()
    {
        QSettings().clear();
        LongTask::setMinimumStepMsForTests(kStepMs);
        LongTask::setWorkCostForTests(0);
        LongTask::setRunCostForTests(0);
    }

    void progressShowsOnlyOnceTheDelayIsOver_data()
    {
        QTest::addColumn<bool>("paste");
        QTest::addColumn<int>("labels");
        QTest::addColumn<int>("delay");
        QTest::addColumn<QString>("title");
        QTest::newRow("long open") << false << kManyLabels << kDelayMs << QStringLiteral("正在打开工程");
        QTest::newRow("long paste") << true << kManyLabels << kDelayMs << QStringLiteral("正在粘贴控件");
        QTest::newRow("quick open") << false << 3 << int(LongTask::kShowDelayMs) << QString();
        QTest::newRow("quick paste") << true << 3 << int(LongTask::kShowDelayMs) << QString();
    }
    void progressShowsOnlyOnceTheDelayIsOver()
    {
        QFETCH(bool, paste);
        QFETCH(int, labels);
        QFETCH(int, delay);
        QFETCH(QString, title);
        auto page = pageWith(projectWith(kLabels));
        QVERIFY(page);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        page->setProgressDelay(delay);
        const QString file = m_dir.filePath(QStringLiteral("sized.orvp"));
        if (paste)
            putManyOnClipboard(labels);
        else
            QVERIFY(writeProjectFile(file, projectText(manyLabels(labels))));

        Heartbeat heart(*page);
        QElapsedTimer took;
        took.start();
        heart.start();
        if (paste)
            page->pasteWidgets();
        else
            QVERIFY(page->openProject(file));
        heart.stop();
        const qint64 ms = took.elapsed();

        QVERIFY(!progressOf(*page));
        QCOMPARE(page->scene()->topLevelItems().size(), paste ? 3 + labels + 1 : labels);
        if (title.isEmpty()) {
            // A machine so loaded that even three labels outlast the delay may rightly show
            // the box, but never before the delay.
            if (ms < delay)
                QCOMPARE(heart.firstSeenMs, -1);
            else
                QVERIFY2(heart.firstSeenMs == -1 || heart.firstSeenMs >= delay, qPrintable(QString::number(heart.firstSeenMs)));
            return;
        }
        QVERIFY2(heart.turnsFailed().isEmpty(), qPrintable(heart.turnsFailed()));
        // Made in slices of 50 ms, a task of over a second turned the window many times, on
        // a fast machine as on a loaded one.
        QVERIFY2(heart.beats >= 10, qPrintable(QStringLiteral("%1 turns in %2 ms").arg(heart.beats).arg(ms)));
        // The stretched steps make the task long; this only guards that they still do.
        QVERIFY2(ms > 2 * delay, qPrintable(QStringLiteral("the task took only %1 ms").arg(ms)));
        QVERIFY2(heart.firstSeenMs >= delay,
                 qPrintable(QStringLiteral("progress seen after %1 ms, the delay is %2").arg(heart.firstSeenMs).arg(delay)));
        QCOMPARE(heart.title, title);
        const QRegularExpression counted(QStringLiteral("^正在创建控件（\\d+ / %1）$").arg(paste ? labels + 1 : labels));
        QVERIFY2(!heart.steps.filter(counted).isEmpty(), qPrintable(heart.steps.join(QLatin1Char('\n'))));
    }

    void cancelLeavesThePageAsItWas_data()
    {
        QTest::addColumn<bool>("paste");
        QTest::addColumn<bool>("escape");
        QTest::addColumn<bool>("whileReading");
        QTest::addColumn<bool>("whilePlacing");
        QTest::newRow("open, Cancel while making widgets") << false << false << false << false;
        QTest::newRow("open, Escape while making widgets") << false << true << false << false;
        QTest::newRow("open, Cancel while reading") << false << false << true << false;
        QTest::newRow("open, Cancel while the widgets go onto the canvas") << false << false << false << true;
        QTest::newRow("paste, Cancel") << true << false << false << false;
        QTest::newRow("paste, Cancel while reading the clipboard") << true << false << true << false;
        QTest::newRow("paste, Cancel while the widgets go onto the canvas") << true << false << false << true;
    }
    void cancelLeavesThePageAsItWas()
    {
        QFETCH(bool, paste);
        QFETCH(bool, escape);
        QFETCH(bool, whileReading);
        QFETCH(bool, whilePlacing);
        auto page = editedPage();
        QVERIFY(page);
        QString file = m_big;
        if (whileReading) {
            // A file (or clipboard) that takes long to read and check: cancelled before it is
            // read. The file's name shows as it stands, whatever it holds.
            file = m_dir.filePath(QStringLiteral("huge %2 %1.orvp"));
            if (!paste)
                QVERIFY(writeProjectFile(file, projectText(manyLabels(60000))));
            page->setProgressDelay(0);
            LongTask::setMinimumStepMsForTests(kStepMs, kLongReadMs);
        }
        if (paste)
            putManyOnClipboard(kManyLabels);
        const PageState before = PageState::of(*page);
        QVERIFY(before.modified);
        QCOMPARE(before.selected, QStringList{"a"});
        // Long enough to be cancelled while they go onto the canvas, on any machine.
        if (whilePlacing)
            LongTask::setWorkCostForTests(0, kWidgetCostMs);
        const qsizetype itemsBefore = page->scene()->topLevelItems().size();

        SignalLog log(page.get());
        Heartbeat heart(*page);
        bool cancelled = false;
        QStringList stepAtCancel;
        heart.onBeat = [&](QDialog *progress, qint64) {
            if (!progress || cancelled)
                return;
            if (whilePlacing && page->scene()->topLevelItems().size() <= itemsBefore)
                return;
            // On a slow machine the box may show while the file is still read: the cancel
            // while making widgets waits for that step.
            if (!whileReading && !textOf(progress, "longTaskText").startsWith(QStringLiteral("正在创建控件")))
                return;
            cancelled = true;
            stepAtCancel << textOf(progress, "longTaskText");
            if (escape) {
                QTest::keyClick(progress, Qt::Key_Escape);
                return;
            }
            auto *button = progress->findChild<QPushButton *>(QStringLiteral("longTaskCancel"));
            QVERIFY(button && button->isEnabled());
            QTest::mouseClick(button, Qt::LeftButton);
        };
        heart.start();
        if (paste)
            page->pasteWidgets();
        else
            QVERIFY(!page->openProject(file));
        heart.stop();
        LongTask::setWorkCostForTests(0);
        QVERIFY(cancelled);
        if (whileReading)
            QCOMPARE(stepAtCancel.constFirst(),
                     paste ? QStringLiteral("正在读取剪贴板…") : QStringLiteral("正在读取“huge %2 %1.orvp”…"));
        else
            QVERIFY2(stepAtCancel.constFirst().startsWith(QStringLiteral("正在创建控件")), qPrintable(stepAtCancel.join("")));
        QVERIFY(!page->isBusy());
        QVERIFY(!progressOf(*page));
        QVERIFY2(log.lines.isEmpty(), qPrintable(log.lines.join(QLatin1Char('\n'))));
        COMPARE_STATE(PageState::of(*page), before);
        // Nothing is handed over: every turn is short (a sanitizer slows every turn about tenfold).
        QVERIFY2(heart.longestMs <= (vtltest::kSanitized ? 10 : 1) * kTurnBoundMs,
                 qPrintable(QStringLiteral("the window did not turn for %1 ms").arg(heart.longestMs)));

        if (paste) {
            // Nor does the next paste count the cancelled one: it lands one grid step off.
            const Unstretched quick;
            page->setProgressDelay(60000);
            page->pasteWidgets();
            const CanvasItem *shown = page->scene()->itemById(QStringLiteral("shown"));
            QVERIFY(shown);
            QCOMPARE(shown->scenePos(), QPointF(900 + 10, 300 + 10));
            QCOMPARE(page->history().size(), before.snapshots.size() + 1);
        }
    }

    void otherInputReachesNothing()
    {
        auto page = editedPage();
        QVERIFY(page);
        QVERIFY(activateWindowOf(*page));
        QWidget *viewport = page->view()->viewport();
        viewport->setFocus();
        putManyOnClipboard(kManyLabels);
        const int entries = page->history().size();
        const QPoint onC =
            page->view()->mapFromScene(page->scene()->itemById(QStringLiteral("c"))->sceneBoundingRect().center());
        Heartbeat heart(*page);
        bool sent = false;
        bool stayed = false;
        QStringList selectedMeanwhile;
        heart.onBeat = [&](QDialog *, qint64 elapsed) {
            if (sent || elapsed < 50)
                return;
            sent = true;
            // Undo would take back the edit of b, Delete would delete a, the click would
            // select c, and the close would end the window under the paste.
            QTest::keyClick(viewport, Qt::Key_Z, Qt::ControlModifier);
            QTest::keyClick(viewport, Qt::Key_Delete);
            QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, onC);
            for (const CanvasItem *item : page->scene()->selectedCanvasItems())
                selectedMeanwhile << item->id();
            // As the window system closes a window: its window hands the close to the widget.
            QCloseEvent close;
            QCoreApplication::sendEvent(page->windowHandle(), &close);
            stayed = page->isVisible();
        };
        heart.start();
        page->pasteWidgets();
        heart.stop();
        QVERIFY(sent);
        QCOMPARE(selectedMeanwhile, QStringList{"a"});
        QVERIFY(stayed);
        QVERIFY(page->isVisible());
        QVERIFY(page->scene()->itemById(QStringLiteral("a")));
        QCOMPARE(pagetest::textOf(*page, QStringLiteral("b")), QStringLiteral("B1"));
        QCOMPARE(page->history().size(), entries + 1);
        QCOMPARE(page->scene()->selectedCanvasItems().size(), kManyLabels + 1);

        // The same input without a task acts: Undo takes the paste back, the click selects c.
        QTest::keyClick(viewport, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(page->history().index(), entries - 1);
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, onC);
        QCOMPARE(designertest::ids(page->scene()->selectedCanvasItems()), QStringList{"c"});
    }

    void aDialogThatAppearsMeanwhileCanBeAnswered()
    {
        auto page = editedPage();
        QVERIFY(page);
        // Unsaved edits would ask first; this open starts from a saved page.
        QVERIFY(page->saveTo(m_dir.filePath(QStringLiteral("saved.orvp"))));
        bool answered = false;
        bool clicked = false;
        QPointer<SableQt::MessageBox> box;
        QTimer::singleShot(kDelayMs + 100, page.get(), [&] {
            // As the update notice that the main window shows 1.5 s after its start.
            box = new SableQt::MessageBox(QStringLiteral("Notice"), QStringLiteral("Something to confirm"), page.get());
            clicked = box->exec() == QDialog::Accepted;
            answered = true;
            delete box.data();
        });
        Heartbeat heart(*page);
        QElapsedTimer waited;
        heart.onBeat = [&](QDialog *, qint64) {
            if (!box || !box->isVisible() || box->isClosing())
                return;
            if (!waited.isValid())
                waited.start();
            if (waited.elapsed() < 100)
                return;
            QTest::mouseClick(box->yesButton(), Qt::LeftButton);
            // A click that never arrives must not hang the test.
            if (box && box->isVisible() && !box->isClosing() && waited.elapsed() > 5000)
                box->reject();
        };
        heart.start();
        const bool opened = page->openProject(m_big);
        heart.stop();
        QVERIFY(answered);
        QVERIFY2(clicked, "the box took no click");
        QVERIFY(opened);
        QCOMPARE(page->scene()->topLevelItems().size(), kManyLabels);
    }

    void aFinishedTaskGivesWhatOneWithoutProgressGives_data()
    {
        QTest::addColumn<bool>("paste");
        QTest::newRow("open") << false;
        QTest::newRow("paste") << true;
    }
    void aFinishedTaskGivesWhatOneWithoutProgressGives()
    {
        QFETCH(bool, paste);
        auto page = pageWith(projectWith(kLabels));
        QVERIFY(page);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        page->setProgressDelay(0);
        Heartbeat heart(*page);
        heart.start();
        if (!paste) {
            QVERIFY(page->openProject(m_big));
            heart.stop();
            QVERIFY(heart.firstSeenMs >= 0);
            Project read;
            QVERIFY(loadProjectFileForEditing(m_big, read, nullptr));
            auto plain = pageWith(read);
            QVERIFY(plain);
            QCOMPARE(page->currentProject().toJson(), plain->currentProject().toJson());
            QCOMPARE(page->history().size(), 1);
            QVERIFY(!page->isModified());
            QCOMPARE(page->documentTitle(), QStringLiteral("big.orvp"));
            QCOMPARE(DesignerPage::recentProjects(), QStringList{QFileInfo(m_big).absoluteFilePath()});
            return;
        }
        putManyOnClipboard(kManyLabels);
        const QJsonObject before = page->currentProject().toJson();
        page->pasteWidgets();
        heart.stop();
        QVERIFY(heart.firstSeenMs >= 0);
        // The same paste without a page: the clipboard onto a scene of the same labels.
        Project project = projectWith(kLabels);
        DesignScene scene;
        QVERIFY(scene.loadProject(project.widgets));
        WidgetClipboard clipboard;
        QVERIFY(clipboard.pasteWidgets(project, scene, nullptr, nullptr));
        const Project pasted = page->currentProject();
        QCOMPARE(pasted.widgets, scene.widgetsJson());
        QCOMPARE(pasted.enumTables, project.enumTables);
        QCOMPARE(pasted.frameTemplates, project.frameTemplates);
        QCOMPARE(page->history().size(), 2);
        QVERIFY(page->isModified());
        const Unstretched quick;
        page->undoAction()->trigger();
        QCOMPARE(page->currentProject().toJson(), before);
        page->redoAction()->trigger();
        QCOMPARE(page->currentProject().toJson(), pasted.toJson());
    }

    // A page that would need more memory than is left is refused before any widget is made,
    // with both figures; the open project stays as it was, and the same page is taken once
    // the memory is there.
    void aPageBeyondTheMemoryLeftIsRefused_data()
    {
        QTest::addColumn<QString>("task");
        QTest::newRow("open") << QStringLiteral("open");
        QTest::newRow("paste") << QStringLiteral("paste");
        // The undo makes the deleted widgets anew.
        QTest::newRow("undo of a delete") << QStringLiteral("undo");
    }
    void aPageBeyondTheMemoryLeftIsRefused()
    {
        QFETCH(QString, task);
        const bool paste = task == QLatin1String("paste");
        const bool undo = task == QLatin1String("undo");
        auto page = editedPage();
        QVERIFY(page);
        page->setProgressDelay(0);
        const QString file = m_dir.filePath(QStringLiteral("beyond.orvp"));
        QVERIFY(writeProjectFile(file, projectText(manyLabels(kManyLabels))));
        if (paste || undo)
            putManyOnClipboard(kManyLabels);
        if (undo) {
            const Unstretched quick;
            page->pasteWidgets();
            page->scene()->deleteSelection();
        }
        const qint64 mb = 1024 * 1024;
        const qint64 left = 32 * mb;
        const qint64 needed = estimatePageMemory(manyLabels(kManyLabels), PageBuilder::Designer);
        QVERIFY2(needed > 2 * left, qPrintable(QString::number(needed)));
        const PageState before = PageState::of(*page);
        SignalLog log(page.get());
        // Answers the question about the unsaved edit.
        Heartbeat heart(*page);
        heart.start();
        {
            const MemoryLeft memory(left);
            if (paste)
                page->pasteWidgets();
            else if (undo)
                page->undoAction()->trigger();
            else
                QVERIFY(!page->openProject(file));
        }
        QCOMPARE(log.lines.size(), 1);
        const QString line = log.lines.constFirst();
        const QString said = paste  ? QStringLiteral("warning 无法粘贴控件|")
                             : undo ? QStringLiteral("notify 无法撤销|")
                                    : QStringLiteral("notify 无法打开工程|");
        QVERIFY2(line.startsWith(said), qPrintable(line));
        QVERIFY2(line.contains(QStringLiteral("需要 %1 MB").arg((needed + mb - 1) / mb))
                     && line.contains(QStringLiteral("只有 32 MB")),
                 qPrintable(line));
        QVERIFY(!page->isBusy());
        COMPARE_STATE(PageState::of(*page), before);

        log.lines.clear();
        if (paste)
            page->pasteWidgets();
        else if (undo)
            page->undoAction()->trigger();
        else
            QVERIFY(page->openProject(file));
        heart.stop();
        QVERIFY(page->scene()->allItems().size() >= kManyLabels);
        QVERIFY2(log.starting(QStringLiteral("notify 无法")).isEmpty() && log.starting(QStringLiteral("warning")).isEmpty(),
                 qPrintable(log.lines.join(QLatin1Char('\n'))));
    }

    // A step of the history that makes many widgets runs as a paste does; one that only takes
    // them away keeps the window turning too. Also a container that takes its children back
    // (or lets them go) does so in turns: each made, put into it or freed in one turn held the
    // window for all of them.
    void largeUndoAndRedoStepsRunAsLongTasks_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("made");
        QTest::newRow("redo of a paste") << QStringLiteral("redo paste") << QStringLiteral("正在重做") << kManyLabels + 1;
        QTest::newRow("undo of a paste") << QStringLiteral("undo paste") << QString() << 0;
        // The container stays; the labels go back to the page they were on.
        QTest::newRow("undo of removing the shown tab page") << QStringLiteral("undo tab page")
                                                             << QStringLiteral("正在撤销") << kManyLabels;
        QTest::newRow("redo of removing the shown tab page") << QStringLiteral("redo tab page") << QString() << 0;
    }
    void largeUndoAndRedoStepsRunAsLongTasks()
    {
        QFETCH(QString, step);
        QFETCH(QString, title);
        QFETCH(int, made);
        Project project = projectWith(kLabels);
        const bool tabPage = step.endsWith(QLatin1String("tab page"));
        if (tabPage) {
            QJsonArray labels = manyLabels(kManyLabels);
            for (qsizetype i = 0; i < labels.size(); ++i) {
                QJsonObject label = labels.at(i).toObject();
                label.insert("tabIndex", 1);
                labels.replace(i, label);
            }
            project.widgets.append(QJsonObject{{"id", "tabs"},
                                               {"type", "TabWidget"},
                                               {"geometry", QJsonObject{{"x", 0}, {"y", 150}, {"w", 900}, {"h", 600}}},
                                               {"properties", QJsonObject{{"tabNames", "One\nTwo"}, {"currentTab", 1}}},
                                               {"children", labels}});
        }
        auto page = pageWith(project);
        QVERIFY(page);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        page->setProgressDelay(60000);
        // Set up without stretched steps: only the step watched is stretched.
        LongTask::setMinimumStepMsForTests(0);
        const QJsonObject beforePaste = page->currentProject().toJson();
        if (tabPage) {
            CanvasItem *tabs = page->scene()->itemById(QStringLiteral("tabs"));
            QVERIFY(tabs);
            QCOMPARE(tabs->editorPage(), 1);
            QVERIFY(tabs->removeTabPage(1));
            Q_EMIT page->scene()->modified(QString());
        } else {
            putManyOnClipboard(kManyLabels);
            page->pasteWidgets();
            QCOMPARE(page->scene()->topLevelItems().size(), 3 + kManyLabels + 1);
        }
        const QJsonObject pasted = page->currentProject().toJson();
        QJsonObject expected;
        if (step == QLatin1String("undo tab page")) {
            expected = beforePaste;
        } else if (step.startsWith(QLatin1String("redo"))) {
            page->undoAction()->trigger();
            QCOMPARE(page->currentProject().toJson(), beforePaste);
            expected = pasted;
        } else {
            expected = beforePaste;
        }
        const int index = page->history().index();
        page->setProgressDelay(kDelayMs);
        LongTask::setMinimumStepMsForTests(kStepMs);
        // Widgets made anywhere but in the slices hold the window; so do those put into their
        // container or freed from it (all of them in one turn: beyond the hand-over's bound).
        LongTask::setWorkCostForTests(kWidgetCostMs, tabPage ? kMovedCostMs : 0);
        LongTask::setRunCostForTests(0, tabPage ? kMovedCostMs : 0);

        Heartbeat heart(*page);
        QElapsedTimer took;
        took.start();
        heart.start();
        if (step.startsWith(QLatin1String("redo")))
            page->redoAction()->trigger();
        else
            page->undoAction()->trigger();
        heart.stop();
        LongTask::setWorkCostForTests(0);
        LongTask::setRunCostForTests(0);
        const qint64 ms = took.elapsed();

        QVERIFY2(heart.turnsFailed().isEmpty(), qPrintable(heart.turnsFailed()));
        QVERIFY(!progressOf(*page));
        QVERIFY(!page->isBusy());
        QCOMPARE(page->history().index(), step.startsWith(QLatin1String("redo")) ? index + 1 : index - 1);
        QCOMPARE(page->currentProject().toJson(), expected);
        if (!title.isEmpty()) {
            // The stretched steps make the step long; this only guards that they still do.
            QVERIFY2(ms > 2 * kDelayMs, qPrintable(QStringLiteral("the step took only %1 ms").arg(ms)));
            QVERIFY2(heart.firstSeenMs >= kDelayMs,
                     qPrintable(QStringLiteral("progress seen after %1 ms, the delay is %2").arg(heart.firstSeenMs).arg(kDelayMs)));
            QCOMPARE(heart.title, title);
            const QRegularExpression counted(QStringLiteral("^正在创建控件（\\d+ / %1）$").arg(made));
            QVERIFY2(!heart.steps.filter(counted).isEmpty(), qPrintable(heart.steps.join(QLatin1Char('\n'))));
        }
        // The widgets taken away are gone in the turns that follow.
        QTRY_COMPARE(page->scene()->items().size(), page->view()->items().size());
    }

    // Also the last step, which puts what was made onto the canvas, lets the window turn: no
    // turn of the task lasts longer than the box's own delay.
    void noTurnOutlastsTheDelayWhileTheWidgetsGoOntoTheCanvas_data()
    {
        QTest::addColumn<QString>("step");
        QTest::newRow("open") << QStringLiteral("open");
        QTest::newRow("paste") << QStringLiteral("paste");
        // An undo of a delete puts its trees on the canvas as this redo does.
        QTest::newRow("redo of a paste") << QStringLiteral("redo");
    }
    void noTurnOutlastsTheDelayWhileTheWidgetsGoOntoTheCanvas()
    {
        QFETCH(QString, step);
        auto page = pageWith(projectWith(kLabels));
        QVERIFY(page);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        putManyOnClipboard(kManyLabels);
        if (step == QLatin1String("redo")) {
            const Unstretched quick;
            page->pasteWidgets();
            QCOMPARE(page->scene()->topLevelItems().size(), 3 + kManyLabels + 1);
            page->undoAction()->trigger();
            QCOMPARE(page->scene()->topLevelItems().size(), 3);
        }
        const qint64 delay = page->progressDelay();
        LongTask::setWorkCostForTests(0, kWidgetCostMs);

        Heartbeat heart(*page);
        heart.start();
        if (step == QLatin1String("open"))
            QVERIFY(page->openProject(m_big));
        else if (step == QLatin1String("paste"))
            page->pasteWidgets();
        else
            page->redoAction()->trigger();
        heart.stop();
        LongTask::setWorkCostForTests(0);

        QCOMPARE(page->scene()->topLevelItems().size(), step == QLatin1String("open") ? kManyLabels : 3 + kManyLabels + 1);
        // A sanitizer slows every turn about tenfold.
        const qint64 bound = (vtltest::kSanitized ? 10 : 1) * delay;
        QVERIFY2(heart.longestMs <= bound, qPrintable(QStringLiteral("the window did not turn for %1 ms, the delay is %2 ms")
                                                          .arg(heart.longestMs)
                                                          .arg(delay)));
    }

    // A copy whose writing lasts shows its progress after the delay while the window turns;
    // cancelled, it leaves the clipboard as it was.
    void aLongCopyRunsAsALongTask_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("to its end") << false;
        QTest::newRow("cancelled") << true;
    }
    void aLongCopyRunsAsALongTask()
    {
        QFETCH(bool, cancel);
        auto page = editedPage();
        QVERIFY(page);
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        LongTask::setMinimumStepMsForTests(kStepMs, kLongReadMs);
        SignalLog log(page.get());
        Heartbeat heart(*page);
        bool cancelled = false;
        heart.onBeat = [&](QDialog *progress, qint64) {
            if (!cancel || !progress || cancelled)
                return;
            cancelled = true;
            QTest::mouseClick(progress->findChild<QPushButton *>(QStringLiteral("longTaskCancel")), Qt::LeftButton);
        };
        heart.start();
        page->copySelection();
        heart.stop();
        QVERIFY2(heart.turnsFailed().isEmpty(), qPrintable(heart.turnsFailed()));
        QVERIFY2(heart.firstSeenMs >= kDelayMs, qPrintable(QString::number(heart.firstSeenMs)));
        QCOMPARE(heart.title, QStringLiteral("正在复制控件"));
        QCOMPARE(heart.steps.value(0), QStringLiteral("正在写入剪贴板…"));
        QVERIFY(!progressOf(*page));
        QVERIFY(!page->isBusy());
        QVERIFY2(log.lines.isEmpty(), qPrintable(log.lines.join(QLatin1Char('\n'))));
        const QMimeData *data = QGuiApplication::clipboard()->mimeData();
        QVERIFY(data);
        if (cancel) {
            QVERIFY(cancelled);
            QVERIFY(!data->hasFormat(kWidgetsMimeType));
            QCOMPARE(data->text(), QStringLiteral("before"));
            return;
        }
        const QJsonArray copied =
            QJsonDocument::fromJson(data->data(kWidgetsMimeType)).object().value("widgets").toArray();
        QCOMPARE(copied.size(), 1);
        QCOMPARE(copied.at(0).toObject().value("id").toString(), QStringLiteral("a"));
        QCOMPARE(data->text().toUtf8(), data->data(kWidgetsMimeType));
    }

    // Ctrl+V or the Paste button right after a copy of a long writing waits for the copy and
    // then pastes what it copied; after a cancelled copy it says why nothing was pasted. The
    // window turns all the while.
    void aPasteDuringACopyWaitsForIt_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("cancel");
        QTest::newRow("Ctrl+V") << QStringLiteral("key") << false;
        QTest::newRow("the Paste button") << QStringLiteral("button") << false;
        QTest::newRow("Ctrl+V, then the copy cancelled") << QStringLiteral("key") << true;
    }
    void aPasteDuringACopyWaitsForIt()
    {
        QFETCH(QString, how);
        QFETCH(bool, cancel);
        auto page = editedPage();
        QVERIFY(page);
        QVERIFY(activateWindowOf(*page));
        QWidget *viewport = page->view()->viewport();
        viewport->setFocus();
        QWidget *pasteButton = pasteButtonOf(*page);
        QVERIFY(pasteButton);
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        const int entries = page->history().size();
        LongTask::setMinimumStepMsForTests(kStepMs, kLongReadMs);

        SignalLog log(page.get());
        Heartbeat heart(*page);
        bool asked = false;
        bool cancelled = false;
        heart.onBeat = [&](QDialog *progress, qint64 elapsed) {
            // Before the box shows: the user sees nothing of the copy yet.
            if (!asked && elapsed >= 50 && !progress) {
                asked = true;
                if (how == QLatin1String("key"))
                    QTest::keyClick(viewport, Qt::Key_V, Qt::ControlModifier);
                else
                    QTest::mouseClick(pasteButton, Qt::LeftButton);
                return;
            }
            if (cancel && asked && progress && !cancelled
                && textOf(progress, "longTaskTitle") == QStringLiteral("正在复制控件")) {
                cancelled = true;
                QTest::mouseClick(progress->findChild<QPushButton *>(QStringLiteral("longTaskCancel")), Qt::LeftButton);
            }
        };
        heart.start();
        page->copySelection();
        heart.stop();
        LongTask::setMinimumStepMsForTests(kStepMs);
        QVERIFY(asked);
        QVERIFY2(heart.turnsFailed().isEmpty(), qPrintable(heart.turnsFailed()));
        QVERIFY(!page->isBusy());
        QVERIFY(!progressOf(*page));
        QCOMPARE(cancelled, cancel);
        checkPasteAfterCopy(*page, log, entries, cancel ? PasteAfterCopy::Refused : PasteAfterCopy::Pasted);
    }

    // Once the copy's box covers the window, a click where the Paste button shows under the box's
    // mask is honoured as Ctrl+V is: the paste waits for the copy and then pastes what it copied;
    // after a cancelled copy it says why nothing was pasted. A click elsewhere on the mask pastes
    // nothing. The input goes through the window, to whatever lies at the point, as a user's does.
    void aPasteAskedWhileTheCopysBoxShowsWaitsForIt_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("cancel");
        QTest::newRow("the Paste button") << QStringLiteral("button") << false;
        QTest::newRow("Ctrl+V") << QStringLiteral("key") << false;
        QTest::newRow("the Paste button, then the copy cancelled") << QStringLiteral("button") << true;
        QTest::newRow("the mask below the Paste button") << QStringLiteral("below") << false;
    }
    void aPasteAskedWhileTheCopysBoxShowsWaitsForIt()
    {
        QFETCH(QString, how);
        QFETCH(bool, cancel);
        auto page = editedPage();
        QVERIFY(page);
        QVERIFY(activateWindowOf(*page));
        page->view()->viewport()->setFocus();
        QWidget *pasteButton = pasteButtonOf(*page);
        QVERIFY(pasteButton);
        QWidget *window = page->window();
        QPoint at = pasteButton->mapTo(window, pasteButton->rect().center());
        if (how == QLatin1String("below"))
            at.ry() += 3 * pasteButton->height();
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        const int entries = page->history().size();
        LongTask::setMinimumStepMsForTests(kStepMs, kLongReadMs);

        SignalLog log(page.get());
        Heartbeat heart(*page);
        QString clickedOn;
        bool asked = false;
        bool cancelled = false;
        heart.onBeat = [&](QDialog *progress, qint64) {
            if (!progress || textOf(progress, "longTaskTitle") != QStringLiteral("正在复制控件"))
                return;
            if (!asked) {
                asked = true;
                if (how == QLatin1String("key")) {
                    QTest::keyClick(window->windowHandle(), Qt::Key_V, Qt::ControlModifier);
                } else {
                    const QWidget *under = window->childAt(at);
                    clickedOn = under ? under->objectName() : QString();
                    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, at);
                }
                return;
            }
            if (cancel && !cancelled) {
                cancelled = true;
                QTest::mouseClick(progress->findChild<QPushButton *>(QStringLiteral("longTaskCancel")), Qt::LeftButton);
            }
        };
        heart.start();
        page->copySelection();
        heart.stop();
        LongTask::setMinimumStepMsForTests(kStepMs);
        QVERIFY(asked);
        // The box's mask, not the button, is what lies at the point.
        if (how != QLatin1String("key"))
            QCOMPARE(clickedOn, QStringLiteral("windowMask"));
        QVERIFY2(heart.turnsFailed().isEmpty(), qPrintable(heart.turnsFailed()));
        QVERIFY(!page->isBusy());
        QVERIFY(!progressOf(*page));
        QCOMPARE(cancelled, cancel);
        checkPasteAfterCopy(*page, log, entries,
                            cancel                            ? PasteAfterCopy::Refused
                            : how == QLatin1String("below") ? PasteAfterCopy::NotAsked
                                                              : PasteAfterCopy::Pasted);
    }

    // A cancelled redo leaves the page at the step it was, also once its new widgets have begun
    // to go onto the canvas; the next one goes through.
    void aCancelledRedoLeavesThePageAsItWas_data()
    {
        QTest::addColumn<bool>("whilePlacing");
        QTest::newRow("while making widgets") << false;
        QTest::newRow("while the widgets go onto the canvas") << true;
    }
    void aCancelledRedoLeavesThePageAsItWas()
    {
        QFETCH(bool, whilePlacing);
        auto page = editedPage();
        QVERIFY(page);
        page->setProgressDelay(60000);
        putManyOnClipboard(kManyLabels);
        QJsonObject pasted;
        {
            const Unstretched quick;
            page->pasteWidgets();
            pasted = page->currentProject().toJson();
            page->undoAction()->trigger();
        }
        page->scene()->selectIds({QStringLiteral("a")});
        const PageState before = PageState::of(*page);
        page->setProgressDelay(0);
        if (whilePlacing)
            LongTask::setWorkCostForTests(0, kWidgetCostMs);
        const qsizetype itemsBefore = page->scene()->topLevelItems().size();

        SignalLog log(page.get());
        Heartbeat heart(*page);
        bool cancelled = false;
        heart.onBeat = [&](QDialog *progress, qint64) {
            if (!progress || cancelled)
                return;
            if (whilePlacing && page->scene()->topLevelItems().size() <= itemsBefore)
                return;
            cancelled = true;
            auto *button = progress->findChild<QPushButton *>(QStringLiteral("longTaskCancel"));
            QVERIFY(button && button->isEnabled());
            QTest::mouseClick(button, Qt::LeftButton);
        };
        heart.start();
        page->redoAction()->trigger();
        heart.stop();
        LongTask::setWorkCostForTests(0);
        QVERIFY(cancelled);
        QVERIFY(!progressOf(*page));
        QVERIFY(!page->isBusy());
        QVERIFY2(log.lines.isEmpty(), qPrintable(log.lines.join(QLatin1Char('\n'))));
        COMPARE_STATE(PageState::of(*page), before);
        QVERIFY2(heart.longestMs <= kTurnBoundMs,
                 qPrintable(QStringLiteral("the window did not turn for %1 ms").arg(heart.longestMs)));

        page->setProgressDelay(60000);
        const Unstretched quick;
        page->redoAction()->trigger();
        QCOMPARE(page->currentProject().toJson(), pasted);
    }

    // The assistant's apply of a proposal that changes many widgets makes them as a paste
    // does: the window turns, the progress shows after the delay, and a cancel leaves the
    // project, the canvas, the selection and the history as they were. Made in one turn, the
    // widgets held the window for all their making, with nothing to cancel.
    void anApplyOfManyChangesRunsAsALongTask_data()
    {
        QTest::addColumn<QString>("cancel");
        QTest::newRow("to its end") << QString();
        QTest::newRow("Cancel") << QStringLiteral("button");
    }
    void anApplyOfManyChangesRunsAsALongTask()
    {
        QFETCH(QString, cancel);
        auto page = editedPage();
        QVERIFY(page);
        // The proposal as the assistant hands it over: the project with every label changed.
        Project patched = page->currentProject();
        patched.widgets = manyLabels(kManyLabels);
        patched.enumTables.insert(QStringLiteral("extra"), QStringLiteral("1=开"));
        const QStringList touched{QStringLiteral("many7"), QStringLiteral("many8")};
        const PageState before = PageState::of(*page);
        if (cancel.isEmpty())
            LongTask::setWorkCostForTests(kWidgetCostMs);

        SignalLog log(page.get());
        Heartbeat heart(*page);
        bool cancelled = false;
        heart.onBeat = [&](QDialog *progress, qint64) {
            if (cancel.isEmpty() || !progress || cancelled)
                return;
            cancelled = true;
            if (cancel == QLatin1String("key")) {
                QTest::keyClick(progress, Qt::Key_Escape);
                return;
            }
            QTest::mouseClick(progress->findChild<QPushButton *>(QStringLiteral("longTaskCancel")), Qt::LeftButton);
        };
        heart.start();
        page->applyAiProject(patched, touched);
        heart.stop();
        LongTask::setWorkCostForTests(0);
        QVERIFY(!progressOf(*page));
        QVERIFY(!page->isBusy());
        QVERIFY2(heart.firstSeenMs >= kDelayMs, qPrintable(QString::number(heart.firstSeenMs)));
        QCOMPARE(heart.title, QStringLiteral("正在应用 AI 变更"));
        if (!cancel.isEmpty()) {
            QVERIFY(cancelled);
            QVERIFY2(log.lines.isEmpty(), qPrintable(log.lines.join(QLatin1Char('\n'))));
            COMPARE_STATE(PageState::of(*page), before);
            QVERIFY2(heart.longestMs <= (vtltest::kSanitized ? 10 : 1) * kTurnBoundMs,
                     qPrintable(QStringLiteral("the window did not turn for %1 ms").arg(heart.longestMs)));
            return;
        }
        QVERIFY2(heart.turnsFailed().isEmpty(), qPrintable(heart.turnsFailed()));
        const QRegularExpression counted(QStringLiteral("^正在创建控件（\\d+ / %1）$").arg(kManyLabels));
        QVERIFY2(!heart.steps.filter(counted).isEmpty(), qPrintable(heart.steps.join(QLatin1Char('\n'))));
        QCOMPARE(page->currentProject().widgets, patched.widgets);
        QCOMPARE(page->currentProject().enumTables, patched.enumTables);
        QStringList selected = designertest::ids(page->scene()->selectedCanvasItems());
        selected.sort();
        QCOMPARE(selected, touched);
        QCOMPARE(page->history().size(), before.snapshots.size() + 1);
        QCOMPARE(log.starting(QStringLiteral("notify")), QStringList{QStringLiteral("notify 已应用 AI 变更|可按 Ctrl+Z 撤销此次修改|ok")});
        // One step of its own: the undo brings the page back.
        page->setProgressDelay(60000);
        const Unstretched quick;
        page->undoAction()->trigger();
        QCOMPARE(page->currentProject().toJson(), before.project);
    }

    // The first turn of a long step comes within a slice, before any box could show: an apply
    // that changes every widget, and its undo and redo, each writing many widgets out as project
    // entries (planted: each costs a millisecond). The apply built the project form from every
    // widget before its task began; the undo and redo compared every widget with its entry
    // before their first slice. Each still ends as it did. The undo and redo put the new widgets
    // on the canvas while they run, a share per turn, and the canvas is painted once the step is
    // whole, not in each of their turns (each such paint was a good part of every turn).
    void theFirstTurnOfALongStepComesWithinASlice_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<bool>("cancel");
        QTest::newRow("apply of many changes") << QStringLiteral("apply") << false;
        QTest::newRow("undo of the apply") << QStringLiteral("undo") << false;
        QTest::newRow("redo of the apply") << QStringLiteral("redo") << false;
        // Cancelled as soon as the box shows, while the widgets are still being compared.
        QTest::newRow("undo of the apply, Cancel") << QStringLiteral("undo") << true;
    }
    void theFirstTurnOfALongStepComesWithinASlice()
    {
        QFETCH(QString, step);
        QFETCH(bool, cancel);
        auto page = pageWith(projectWith(kLabels));
        QVERIFY(page);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        Project patched;
        QJsonObject before;
        {
            const Unstretched quick;
            QVERIFY(startOfApplyStep(*page, step, &patched, &before));
            QTRY_COMPARE(page->scene()->items().size(), page->view()->items().size());
            page->setProgressDelay(kDelayMs);
        }
        LongTask::setWorkCostForTests(0, 0, 0, 1);

        Heartbeat heart(*page);
        PaintCounter canvasPaints(page->view()->viewport());
        int paintsWhileRunning = 0;
        qint64 firstTurnMs = -1;
        qint64 cpuAtStart = 0;
        QStringList stepsAtCancel;
        heart.onBeat = [&](QDialog *box, qint64) {
            if (page->isBusy())
                paintsWhileRunning = canvasPaints.paints;
            if (firstTurnMs < 0)
                firstTurnMs = vtltest::threadCpuMs() - cpuAtStart;
            if (cancel && box && stepsAtCancel.isEmpty()) {
                stepsAtCancel = heart.steps;
                QTest::mouseClick(box->findChild<QPushButton *>(QStringLiteral("longTaskCancel")), Qt::LeftButton);
            }
        };
        cpuAtStart = vtltest::threadCpuMs();
        heart.start();
        if (step == QLatin1String("apply"))
            page->applyAiProject(patched, {QStringLiteral("many7")});
        else if (step == QLatin1String("undo"))
            page->undoAction()->trigger();
        else
            page->redoAction()->trigger();
        heart.stop();
        LongTask::setWorkCostForTests(0);

        const qint64 scale = vtltest::kSanitized ? 10 : 1;
        QVERIFY2(firstTurnMs >= 0 && firstTurnMs <= scale * kTurnBoundMs,
                 qPrintable(QStringLiteral("the first turn came after %1 ms").arg(firstTurnMs)));
        QVERIFY2(heart.firstSeenMs >= kDelayMs, qPrintable(QString::number(heart.firstSeenMs)));
        QVERIFY(!progressOf(*page));
        QVERIFY(!page->isBusy());
        QCOMPARE(page->history().size(), 2);
        if (cancel) {
            // Nothing was made yet: the page stays at the apply.
            QCOMPARE(stepsAtCancel, QStringList{QStringLiteral("正在创建控件（0 / %1）").arg(kManyLabels)});
            QCOMPARE(page->currentProject().widgets, patched.widgets);
            QCOMPARE(page->history().index(), 1);
            QTRY_COMPARE(page->scene()->items().size(), page->view()->items().size());
            return;
        }
        QCOMPARE(page->currentProject().widgets, step == QLatin1String("undo") ? before.value("widgets").toArray()
                                                                              : patched.widgets);
        QCOMPARE(page->history().index(), step == QLatin1String("undo") ? 0 : 1);
        if (step == QLatin1String("apply"))
            return;
        QVERIFY2(heart.beats > 5, qPrintable(QString::number(heart.beats)));
        QCOMPARE(paintsWhileRunning, 0);
        const int paintsAtEnd = canvasPaints.paints;
        QTRY_VERIFY(canvasPaints.paints > paintsAtEnd);
    }

    // The last turns of a long step come within a slice too, under its box: an apply that moves
    // every widget and selects them all (as a proposal that touched them all does), its undo and
    // redo, each widget written out as a project entry costing a millisecond (planted). The
    // step's end wrote the whole page out for the history, and selected every widget, in one
    // turn after its last slice.
    void theLastTurnsOfALongStepComeWithinASlice_data()
    {
        QTest::addColumn<QString>("step");
        QTest::newRow("apply") << QStringLiteral("apply");
        QTest::newRow("apply of a patch") << QStringLiteral("patch");
        QTest::newRow("undo of the apply") << QStringLiteral("undo");
        QTest::newRow("redo of the apply") << QStringLiteral("redo");
        QTest::newRow("paste") << QStringLiteral("paste");
        // The labels pasted go; the page's own stay, each compared with its entry once more as
        // the canvas is matched to the entry.
        QTest::newRow("undo of a paste") << QStringLiteral("undo paste");
    }
    void theLastTurnsOfALongStepComeWithinASlice()
    {
        QFETCH(QString, step);
        auto page = pageWith(projectWith(kLabels));
        QVERIFY(page);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        Project patched;
        QJsonObject before;
        QStringList all;
        {
            const Unstretched quick;
            const bool applyLike = step == QLatin1String("patch") || step.contains(QLatin1String("paste"));
            QVERIFY(startOfApplyStep(*page, applyLike ? QStringLiteral("apply") : step, &patched, &before));
            if (step.contains(QLatin1String("paste")))
                putManyOnClipboard(kManyLabels);
            if (step == QLatin1String("undo paste")) {
                page->pasteWidgets();
                QCOMPARE(page->currentProject().widgets.size(), patched.widgets.size() + kManyLabels + 1);
            }
            for (const QJsonValue &widget : std::as_const(patched.widgets))
                all << widget.toObject().value(QStringLiteral("id")).toString();
            // The step keeps the selection it starts with: all of them, as the apply left it.
            if (step == QLatin1String("undo") || step == QLatin1String("redo"))
                page->scene()->selectIds(all);
            QTRY_COMPARE(page->scene()->items().size(), page->view()->items().size());
            page->setProgressDelay(kDelayMs);
        }
        QJsonObject patch;
        if (step == QLatin1String("patch")) {
            QJsonArray moved;
            for (const QJsonValue &widget : std::as_const(patched.widgets)) {
                const QJsonObject object = widget.toObject();
                moved.append(QJsonObject{{"id", object.value("id")}, {"geometry", object.value("geometry")}});
            }
            patch.insert(QStringLiteral("upsertWidgets"), moved);
        }
        const Project snapshot = page->currentProject();
        LongTask::setWorkCostForTests(0, 0, 0, 1);

        Heartbeat heart(*page);
        heart.start();
        if (step == QLatin1String("apply"))
            page->applyAiProject(patched, all);
        else if (step == QLatin1String("patch"))
            page->applyAiPatch(patch, snapshot);
        else if (step == QLatin1String("undo") || step == QLatin1String("undo paste"))
            page->undoAction()->trigger();
        else if (step == QLatin1String("redo"))
            page->redoAction()->trigger();
        else
            page->pasteWidgets();
        heart.stop();
        LongTask::setWorkCostForTests(0);

        const qint64 scale = vtltest::kSanitized ? 10 : 1;
        QVERIFY2(heart.longestMs <= scale * kTurnBoundMs,
                 qPrintable(QStringLiteral("the window did not turn for %1 ms").arg(heart.longestMs)));
        QVERIFY2(heart.firstSeenMs >= kDelayMs, qPrintable(QString::number(heart.firstSeenMs)));
        QVERIFY(!progressOf(*page));
        QVERIFY(!page->isBusy());
        if (step == QLatin1String("undo paste")) {
            QCOMPARE(page->currentProject().widgets, before.value("widgets").toArray());
            QCOMPARE(page->currentProject().toJson(), page->history().current().project);
            QCOMPARE(page->history().index(), 0);
            QVERIFY(page->redoAction()->isEnabled());
            QVERIFY(page->view()->viewport()->updatesEnabled());
            // The pasted labels are gone from the canvas in the turns after.
            QTRY_COMPARE(page->scene()->items().size(), page->view()->items().size());
            return;
        }
        if (step == QLatin1String("paste")) {
            QCOMPARE(page->currentProject().widgets.size(), snapshot.widgets.size() + kManyLabels + 1);
            QCOMPARE(page->currentProject().toJson(), page->history().current().project);
            QCOMPARE(page->history().size(), 2);
            QVERIFY(page->undoAction()->isEnabled());
            // The entry is the step's own: the undo takes the paste away.
            const Unstretched quick;
            page->undoAction()->trigger();
            QCOMPARE(page->currentProject().widgets, snapshot.widgets);
            return;
        }
        const bool undone = step == QLatin1String("undo");
        QCOMPARE(page->currentProject().widgets, undone ? before.value("widgets").toArray() : patched.widgets);
        QCOMPARE(page->currentProject().toJson(), page->history().current().project);
        QCOMPARE(page->history().index(), undone ? 0 : 1);
        QCOMPARE(page->history().size(), 2);
        QCOMPARE(page->scene()->selectedCanvasItems().size(), all.size());
        QCOMPARE(page->undoAction()->isEnabled(), !undone);
        QCOMPARE(page->redoAction()->isEnabled(), undone);
        QVERIFY(page->view()->viewport()->updatesEnabled());
    }

    // A page of many widgets freed a share per turn. glibc leaves each freed block on one list
    // until a request sorts the list's blocks into lists by size, each sort walking the sizes
    // its list holds; the blocks a share freed were sorted by whichever allocation came next, and
    // on a page of 10,000 a single widget's style change took up to seconds doing it.
    void aFreedPageLeavesNothingToSort_data()
    {
        QTest::addColumn<QString>("step");
        QTest::newRow("another page opened") << QStringLiteral("open");
        QTest::newRow("undo of an apply") << QStringLiteral("undo");
        QTest::newRow("redo of an apply") << QStringLiteral("redo");
    }
    void aFreedPageLeavesNothingToSort()
    {
#if !defined(__GLIBC__)
        QSKIP("only glibc's allocator can be asked");
#endif
        if (vtltest::kSanitized)
            QSKIP("a sanitizer's allocator keeps freed memory aside");
        QFETCH(QString, step);
        auto page = pageWith(projectWith(kLabels));
        QVERIFY(page);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        const Unstretched quick;
        Project patched;
        QJsonObject before;
        QVERIFY(startOfApplyStep(*page, step == QLatin1String("open") ? QStringLiteral("apply") : step, &patched,
                                 &before));
        UnsortedAfterShares unsorted;
        QVERIFY(unsorted.watch(page->scene()));
        // What the steps before freed goes first.
        QTRY_VERIFY_WITH_TIMEOUT(!unsorted.disposal->isActive(), 60000);
        unsorted.most = 0;
        unsorted.counted = 0;
        if (step == QLatin1String("open")) {
            Project other = page->currentProject();
            other.widgets = manyLabels(3);
            QVERIFY(page->loadProject(other));
        } else if (step == QLatin1String("undo")) {
            page->undoAction()->trigger();
        } else {
            page->redoAction()->trigger();
        }
        QTRY_VERIFY_WITH_TIMEOUT(unsorted.counted > 0 && !unsorted.disposal->isActive(), 60000);

        QVERIFY2(unsorted.most <= kFewUnsorted, qPrintable(QString::number(unsorted.most)));
    }

    // An undo or redo that moves one widget of a large page frees that one widget: handing
    // freed memory back to the system walks the whole heap (planted: 600 ms), which after a
    // step that freed so little held the window in the turns after it for nothing.
    void aSmallStepOnALargePageHandsNoMemoryBack_data()
    {
        QTest::addColumn<bool>("redo");
        QTest::newRow("undo") << false;
        QTest::newRow("redo") << true;
    }
    void aSmallStepOnALargePageHandsNoMemoryBack()
    {
        QFETCH(bool, redo);
        auto page = pageWith(projectWith(kLabels));
        QVERIFY(page);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        {
            const Unstretched quick;
            Project many = page->currentProject();
            many.widgets = manyLabels(kManyLabels);
            QVERIFY(page->loadProject(many));
            // The old page's widgets go: that hand-back is the open's.
            QTest::qWait(500);
            // A label dragged a little: the step builds it anew and frees the one it replaces.
            CanvasItem *moved = page->scene()->itemById(QStringLiteral("many7"));
            moved->setPos(moved->pos() + QPointF(16, 8));
            Q_EMIT page->scene()->modified(QString());
            if (redo)
                page->undoAction()->trigger();
            QTest::qWait(300);
        }
        const QJsonArray expected = page->history().at(redo ? 1 : 0).project.value("widgets").toArray();
        LongTask::setHeapTrimCostForTests(600);
        Heartbeat heart(*page);
        heart.start();
        if (redo)
            page->redoAction()->trigger();
        else
            page->undoAction()->trigger();
        // The replaced widget is freed in the turns after the step.
        QTest::qWait(300);
        heart.stop();
        LongTask::setHeapTrimCostForTests(0);

        QVERIFY2(heart.longestMs <= kTurnBoundMs, qPrintable(QString::number(heart.longestMs)));
        QCOMPARE(page->currentProject().widgets, expected);
    }

    // The memory estimate of what a step makes walks every widget before any is made: on a page
    // of thousands it held the window in one turn. A planted cost per widget estimated.
    void theMemoryEstimateOfAStepTurns_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<bool>("cancel");
        QTest::newRow("apply") << QStringLiteral("apply") << false;
        QTest::newRow("undo of the apply") << QStringLiteral("undo") << false;
        QTest::newRow("redo of the apply") << QStringLiteral("redo") << false;
        QTest::newRow("paste") << QStringLiteral("paste") << false;
        // Cancelled as soon as the box shows, while the estimate runs: nothing changes, and no
        // refusal is told.
        QTest::newRow("apply, Cancel") << QStringLiteral("apply") << true;
        QTest::newRow("paste, Cancel") << QStringLiteral("paste") << true;
    }
    void theMemoryEstimateOfAStepTurns()
    {
        QFETCH(QString, step);
        QFETCH(bool, cancel);
        auto page = pageWith(projectWith(kLabels));
        QVERIFY(page);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        const MemoryLeft plenty(qint64(1) << 40);
        const Unstretched quick;
        Project patched;
        QJsonObject beforeProject;
        QVERIFY(startOfApplyStep(*page, step, &patched, &beforeProject));
        const QJsonArray before = beforeProject.value("widgets").toArray();
        if (step == QLatin1String("paste"))
            putManyOnClipboard(kManyLabels);
        QTRY_COMPARE(page->scene()->items().size(), page->view()->items().size());
        const QJsonArray shown = page->currentProject().widgets;
        const int historyIndex = page->history().index();
        page->setProgressDelay(kDelayMs);

        // 2 ms a widget: 1.2 s for the page's estimate.
        setEstimateCostForTests(2000);
        Heartbeat heart(*page);
        QSignalSpy notices(page.get(), &DesignerPage::notify);
        bool clicked = false;
        heart.onBeat = [&](QDialog *box, qint64) {
            if (cancel && box && !clicked) {
                clicked = true;
                QTest::mouseClick(box->findChild<QPushButton *>(QStringLiteral("longTaskCancel")), Qt::LeftButton);
            }
        };
        heart.start();
        if (step == QLatin1String("apply"))
            page->applyAiProject(patched, {QStringLiteral("many7")});
        else if (step == QLatin1String("undo"))
            page->undoAction()->trigger();
        else if (step == QLatin1String("redo"))
            page->redoAction()->trigger();
        else
            page->pasteAction()->trigger();
        heart.stop();
        setEstimateCostForTests(0);

        const qint64 scale = vtltest::kSanitized ? 10 : 1;
        QVERIFY2(heart.longestMs <= scale * kTurnBoundMs, qPrintable(QString::number(heart.longestMs)));
        QVERIFY2(heart.firstSeenMs >= kDelayMs, qPrintable(QString::number(heart.firstSeenMs)));
        QVERIFY(!page->isBusy());
        if (cancel) {
            QVERIFY(clicked);
            QCOMPARE(page->currentProject().widgets, shown);
            QCOMPARE(page->history().index(), historyIndex);
            QCOMPARE(notices.count(), 0);
            QTRY_COMPARE(page->scene()->items().size(), page->view()->items().size());
            return;
        }
        if (step == QLatin1String("paste")) {
            QCOMPARE(page->currentProject().widgets.size(), shown.size() + kManyLabels + 1);
            QCOMPARE(page->history().index(), historyIndex + 1);
            return;
        }
        QCOMPARE(page->currentProject().widgets, step == QLatin1String("undo") ? before : patched.widgets);
        QCOMPARE(page->history().index(), step == QLatin1String("undo") ? 0 : 1);
    }

    // The old widgets of an apply leave the canvas in turns once the new ones are there: taken
    // off in one turn, each of many held the window for all of them. The canvas is drawn once
    // the apply is whole, and what it shows then is the proposal's page.
    void anApplyTakesTheOldWidgetsAwayInTurns()
    {
        auto page = pageWith(projectWith(kLabels));
        QVERIFY(page);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        {
            const Unstretched quick;
            Project many = page->currentProject();
            many.widgets = manyLabels(kManyLabels);
            QVERIFY(page->loadProject(many));
        }
        Project patched = page->currentProject();
        patched.widgets = movedRight(patched.widgets);
        const QStringList touched{QStringLiteral("many7"), QStringLiteral("many8")};
        const int entries = page->history().size();
        LongTask::setWorkCostForTests(0, 0, kWidgetCostMs);

        Heartbeat heart(*page);
        heart.start();
        page->applyAiProject(patched, touched);
        heart.stop();
        LongTask::setWorkCostForTests(0);

        QVERIFY2(heart.turnsFailed().isEmpty(), qPrintable(heart.turnsFailed()));
        QCOMPARE(heart.title, QStringLiteral("正在应用 AI 变更"));
        QVERIFY(!progressOf(*page));
        QVERIFY(!page->isBusy());
        QCOMPARE(page->currentProject().widgets, patched.widgets);
        QCOMPARE(page->scene()->topLevelItems().size(), kManyLabels);
        QCOMPARE(page->scene()->itemById(QStringLiteral("many7"))->pos().x(),
                 patched.widgets.at(7).toObject().value(QStringLiteral("geometry")).toObject().value(QStringLiteral("x")).toDouble());
        QStringList selected = designertest::ids(page->scene()->selectedCanvasItems());
        selected.sort();
        QCOMPARE(selected, touched);
        QCOMPARE(page->history().size(), entries + 1);
        QVERIFY(page->view()->viewport()->updatesEnabled());
        QTRY_COMPARE(page->scene()->items().size(), page->view()->items().size());
    }

    // The undo of a large paste takes the pasted widgets off the canvas in turns: taken off in
    // one, each of many held the window for all of them, before any box could show.
    void anUndoTakesThePastedWidgetsAwayInTurns()
    {
        auto page = pageWith(projectWith(kLabels));
        QVERIFY(page);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        const QJsonObject beforePaste = page->currentProject().toJson();
        {
            const Unstretched quick;
            putManyOnClipboard(kManyLabels);
            page->pasteWidgets();
            QCOMPARE(page->scene()->topLevelItems().size(), 3 + kManyLabels + 1);
        }
        const int index = page->history().index();
        LongTask::setWorkCostForTests(0, 0, kWidgetCostMs);

        Heartbeat heart(*page);
        heart.start();
        page->undoAction()->trigger();
        heart.stop();
        LongTask::setWorkCostForTests(0);

        QVERIFY2(heart.turnsFailed().isEmpty(), qPrintable(heart.turnsFailed()));
        QCOMPARE(heart.title, QStringLiteral("正在撤销"));
        QVERIFY(!progressOf(*page));
        QVERIFY(!page->isBusy());
        QCOMPARE(page->history().index(), index - 1);
        QCOMPARE(page->currentProject().toJson(), beforePaste);
        QCOMPARE(page->scene()->topLevelItems().size(), 3);
        QVERIFY(page->view()->viewport()->updatesEnabled());
        QTRY_COMPARE(page->scene()->items().size(), page->view()->items().size());
        // The step is whole: a redo brings the paste back.
        const Unstretched quick;
        page->redoAction()->trigger();
        QCOMPARE(page->scene()->topLevelItems().size(), 3 + kManyLabels + 1);
    }

    // Zoomed out over a page of many widgets, all of them selected (an apply that changed
    // them all), a repaint draws each one's frame but not its eight handles, which at that
    // scale are specks: drawn, they were most of every repaint. Closer in, they are drawn.
    void selectedWidgetsFarAwayPaintNoHandles()
    {
        const Unstretched quick;
        auto page = pageWith(projectWith(kLabels));
        QVERIFY(page);
        page->setProgressDelay(60000);
        putManyOnClipboard(kManyLabels);
        page->pasteWidgets();
        QCOMPARE(page->scene()->selectedCanvasItems().size(), kManyLabels + 1);
        const QRectF area(0, 0, 1200, 800);
        // What a paint of the whole canvas at the scale records, with the pasted widgets
        // selected and without.
        const auto recorded = [&](double scale, bool selected) {
            page->scene()->clearSelection();
            if (selected) {
                QStringList ids;
                for (int i = 0; i < kManyLabels; ++i)
                    ids << QStringLiteral("many%1").arg(i);
                page->scene()->selectIds(ids);
            }
            QPicture picture;
            QPainter painter(&picture);
            page->scene()->render(&painter, QRectF(0, 0, area.width() * scale, area.height() * scale), area);
            painter.end();
            return qint64(picture.size());
        };
        const qint64 near = recorded(1.0, true) - recorded(1.0, false);
        const qint64 far = recorded(0.1, true) - recorded(0.1, false);
        QVERIFY2(near > 0 && far > 0, qPrintable(QStringLiteral("%1 and %2 bytes").arg(near).arg(far)));
        // Nine squares near, the frame alone far away.
        QVERIFY2(far * 3 < near, qPrintable(QStringLiteral("%1 bytes far away, %2 near").arg(far).arg(near)));
    }

    // The label keeps its whole text in the project, in the history and in the file saved;
    // the canvas, the outline and the property panel read only what they show of it. What
    // the window does with such labels makes no whole copy of a text: only reading the file
    // (its bytes and what the reader makes of them) or the clipboard does, on the worker. The
    // undo and the redo run on a page that holds one more of them, from a file.
    void oneHugeTextHoldsTheWindowNoLongerThanTheDelay_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<int>("copies");
        QTest::addColumn<int>("labels");
        QTest::newRow("open") << QStringLiteral("open") << 2 << 1;
        QTest::newRow("paste") << QStringLiteral("paste") << 1 << 1;
        QTest::newRow("undo of a paste") << QStringLiteral("undo") << 0 << 1;
        QTest::newRow("redo of a paste") << QStringLiteral("redo") << 0 << 2;
    }
    void oneHugeTextHoldsTheWindowNoLongerThanTheDelay()
    {
        QFETCH(QString, step);
        QFETCH(int, copies);
        QFETCH(int, labels);
        QString text(kHugeTextChars, QLatin1Char('x'));
        text.replace(0, 5, QStringLiteral("Start"));
        const QJsonArray widgets{QJsonObject{{"id", "huge"},
                                             {"type", "Label"},
                                             {"geometry", QJsonObject{{"x", 300}, {"y", 300}, {"w", 200}, {"h", 40}}},
                                             {"properties", QJsonObject{{"text", text}}}}};
        auto page = pageWith(projectWith(kLabels));
        QVERIFY(page);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        const QString file = m_dir.filePath(QStringLiteral("huge text.orvp"));
        if (step != QLatin1String("paste"))
            QVERIFY(writeProjectFile(file, projectText(widgets)));
        if (step != QLatin1String("open")) {
            auto *data = new QMimeData;
            data->setData(kWidgetsMimeType,
                          QJsonDocument(QJsonObject{{"version", "1.5"}, {"widgets", widgets}}).toJson(QJsonDocument::Compact));
            QGuiApplication::clipboard()->setMimeData(data);
        }
        if (step == QLatin1String("undo") || step == QLatin1String("redo")) {
            QVERIFY(page->openProject(file));
            page->pasteWidgets();
            QCOMPARE(page->scene()->topLevelItems().size(), 2);
        }
        if (step == QLatin1String("redo")) {
            page->undoAction()->trigger();
            QCOMPARE(page->scene()->topLevelItems().size(), 1);
        }
        QCoreApplication::processEvents();

        Heartbeat heart(*page);
        MemoryPeak memory;
        heart.start();
        QVERIFY(memory.start());
        if (step == QLatin1String("open"))
            QVERIFY(page->openProject(file));
        else if (step == QLatin1String("paste"))
            page->pasteWidgets();
        else if (step == QLatin1String("undo"))
            page->undoAction()->trigger();
        else
            page->redoAction()->trigger();
        // The first paint of the canvas with the labels.
        page->view()->viewport()->grab();
        const qint64 grown = memory.grownBytes();
        heart.stop();
        QVERIFY2(heart.longestMs <= kOneWidgetBoundMs,
                 qPrintable(QStringLiteral("the window did not turn for %1 ms").arg(heart.longestMs)));
        // A sanitizer keeps freed memory aside, so the copies show only in a plain build.
        const qint64 allowed = copies * kHugeTextChars + kHugeTextChars / 2;
        if (!vtltest::kSanitized)
            QVERIFY2(grown <= allowed, qPrintable(QStringLiteral("the memory rose by %1 MB, %2 MB allowed")
                                                      .arg(grown >> 20)
                                                      .arg(allowed >> 20)));

        const auto wholeTexts = [&text](const QJsonArray &tree) {
            return std::count_if(tree.cbegin(), tree.cend(), [&text](const QJsonValue &widget) {
                return widget.toObject().value("properties").toObject().value("text") == text;
            });
        };
        QCOMPARE(wholeTexts(page->scene()->widgetsJson()), labels);
        const QString saved = m_dir.filePath(QStringLiteral("saved huge text.orvp"));
        QVERIFY(page->saveTo(saved));
        Project read;
        QVERIFY(loadProjectFileForEditing(saved, read, nullptr));
        QCOMPARE(wholeTexts(read.widgets), labels);
    }

    void aFailingFileStillSaysWhy_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        QByteArray broken = projectText(manyLabels(kManyLabels));
        broken.chop(3);
        QJsonArray unknown = manyLabels(kManyLabels);
        unknown.append(QJsonObject{{"id", "odd"}, {"type", "Gizmo"}});
        QTest::newRow("not JSON") << broken << QStringLiteral("JSON 格式错误");
        QTest::newRow("no object") << QByteArray("[1, 2]") << QStringLiteral("项目根节点必须是对象");
        QTest::newRow("no such file") << QByteArray() << QStringLiteral("无法读取");
        QTest::newRow("an unknown widget type") << projectText(unknown) << QStringLiteral("未知控件类型: Gizmo");
    }
    void aFailingFileStillSaysWhy()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        auto page = editedPage();
        QVERIFY(page);
        page->setProgressDelay(0);
        const QString file = m_dir.filePath(QStringLiteral("failing.orvp"));
        QFile::remove(file);
        if (!bytes.isEmpty())
            QVERIFY(writeProjectFile(file, bytes));
        const PageState before = PageState::of(*page);
        SignalLog log(page.get());
        Heartbeat heart(*page);
        heart.start();
        QVERIFY(!page->openProject(file));
        heart.stop();
        QCOMPARE(log.lines.size(), 1);
        QVERIFY2(log.lines.constFirst().startsWith(QStringLiteral("notify 无法打开工程|"))
                     && log.lines.constFirst().contains(reason) && log.lines.constFirst().endsWith(QStringLiteral("|error")),
                 qPrintable(log.lines.constFirst()));
        QVERIFY(!progressOf(*page));
        QVERIFY(!page->isBusy());
        COMPARE_STATE(PageState::of(*page), before);
    }
};

QTEST_MAIN(TestLongTasks)
#include "tst_longtasks.moc"
