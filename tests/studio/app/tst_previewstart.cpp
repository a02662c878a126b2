// The preview's start on a page of many widgets: the page is made and started in slices, so
// the window keeps turning; the progress shows once the start has lasted the delay, and its
// Cancel (or Escape) leaves the preview stopped with nothing of the page left; a page estimated
// to need more memory than is left is not built at all, and the window says why with both
// figures. Its stop counts at once and takes the widgets away in slices.
#include "studio/app/previewpage.h"

#include "core/binding/bindingspec.h"
#include "gui/longtask.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/infobar/infobar.h"
#include "runtime/hmi/hmiwidget.h"
#include "runtime/hmi/pagememory.h"
#include "runtime/hmi/runtimecontext.h"
#include "runtime/hmi/runtimesurface.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>

#include "kit/kittest.h"
#include "tests/common/sanitized.h"
#include "tests/common/longtaskwatch.h"

using namespace vtl;

// Named: the test files of this folder are compiled together.
namespace previewstart {

// Short for tests; the page's own is a second.
constexpr int kDelayMs = 250;
// Each step between two paces lasts at least this long, and each widget made costs this much
// of the CPU: the labels outlast the delay, and made in one turn they hold the window for
// seconds, on any machine.
constexpr int kStepMs = 1;
constexpr int kWidgetCostMs = 4;
constexpr int kLabels = 600;
// Each received message offered to a binding costs this many microseconds where a test asks: a
// local slave's four tables offered to each of the labels hold the window for seconds.
constexpr int kOfferCostUs = 1000;
// The longest the window may go without turning, in the GUI thread's own time (the slices are
// 50 ms; the rest is room for a busy machine); the turn that starts the page once it is made
// may take up to a second. A sanitizer slows every turn about tenfold.
constexpr qint64 kTurnBoundMs = 400;
constexpr qint64 kStartBoundMs = 1000;

Project labelsProject(int count)
{
    Project project;
    project.appName = QStringLiteral("Many");
    project.canvasWidth = 1000;
    project.canvasHeight = 800;
    for (int i = 0; i < count; ++i) {
        project.widgets.append(QJsonObject{{"id", QStringLiteral("label%1").arg(i)},
                                           {"type", "Label"},
                                           {"geometry", QJsonObject{{"x", 10 + 9 * (i % 100)}, {"y", 10 + 9 * (i / 100)},
                                                                    {"w", 60}, {"h", 20}}},
                                           {"properties", QJsonObject{{"text", QStringLiteral("L%1").arg(i)}}}});
    }
    return project;
}

// The labels shown from a data point, beside a Modbus slave card: the engine's start hands the
// slave's tables to what can take them.
Project slaveAndPointLabelsProject(int count)
{
    Project project = labelsProject(count);
    for (int i = 0; i < count; ++i) {
        QJsonObject label = project.widgets.at(i).toObject();
        label.insert(QStringLiteral("binding"), QJsonObject{{"parseMode", "工程数据点"}, {"key", "Level"}});
        project.widgets.replace(i, label);
    }
    project.widgets.append(QJsonObject{{"id", "slave"},
                                       {"type", "TcpConfigCard"},
                                       {"geometry", QJsonObject{{"x", 600}, {"y", 500}, {"w", 380}, {"h", 200}}},
                                       {"properties", QJsonObject{{"defaultMode", "服务端"},
                                                                  {"defaultHost", "127.0.0.1"},
                                                                  {"defaultPort", 15020},
                                                                  {"defaultParser", "modbus_tcp"},
                                                                  {"modbusRole", "从站"},
                                                                  {"slaveInit", "hr0=125"}}}});
    return project;
}

// Whether the window shows this widget as a paint of the window now gives it: a change it
// missed shows on the screen, not in a fresh grab.
bool showsAsPaintedNow(const QWidget *widget)
{
    QWidget *window = widget->window();
    const QRect shown(widget->mapTo(window, QPoint(0, 0)), widget->size());
    const QImage painted = window->grab(shown).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage onScreen = window->screen()
                                ->grabWindow(window->winId(), shown.x(), shown.y(), shown.width(), shown.height())
                                .toImage()
                                .convertToFormat(QImage::Format_RGB32);
    return painted == onScreen;
}

// A preview page of the project, shown, whose box shows after the delay.
struct ShownPreview
{
    ShownPreview(const Project &project, int delayMs)
    {
        page.resize(1200, 900);
        page.setProgressDelay(delayMs);
        page.setProject(project);
        page.show();
    }
    PreviewPage page;
};

// A change posted to a widget that costs its receiver kChangeCostMs of CPU to take, and
// whether the long task's box showed as it was taken.
constexpr int kChangeCostMs = 1;
struct CostlyChange : QObject
{
    static constexpr QEvent::Type kType = QEvent::Type(QEvent::User + 118);
    explicit CostlyChange(std::function<bool()> boxShown)
        : m_boxShown(std::move(boxShown))
    {
        qApp->installEventFilter(this);
    }
    ~CostlyChange() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != kType)
            return false;
        ++taken;
        if (!m_boxShown())
            ++takenWithoutBox;
        const qint64 until = vtltest::threadCpuMs() + kChangeCostMs;
        while (vtltest::threadCpuMs() < until) {
        }
        return true;
    }
    int taken = 0;
    int takenWithoutBox = 0;

private:
    std::function<bool()> m_boxShown;
};

struct MemoryLeft
{
    explicit MemoryLeft(qint64 bytes) { setAvailableMemoryOverride(bytes); }
    ~MemoryLeft() { setAvailableMemoryOverride(-1); }
};

int liveWidgets(const RuntimeSurface &surface)
{
    return int(std::count_if(surface.widgets().cbegin(), surface.widgets().cend(),
                             [](const QPointer<HmiWidget> &widget) { return !widget.isNull(); }));
}

// The page as a stopped preview shows it: nothing built, the engine idle, "运行预览".
QString notStopped(const PreviewPage &page)
{
    if (page.isRunning())
        return QStringLiteral("running");
    if (liveWidgets(*page.surface()) != 0 || !page.surface()->findChildren<HmiWidget *>().isEmpty())
        return QStringLiteral("%1 widgets left").arg(page.surface()->findChildren<HmiWidget *>().size());
    if (page.surface()->context()->isActive())
        return QStringLiteral("the engine runs");
    if (page.runButton()->text() != QStringLiteral("运行预览") || page.statusLabel()->text() != QStringLiteral("已停止"))
        return page.runButton()->text() + QLatin1Char('|') + page.statusLabel()->text();
    return QString();
}

} // namespace previewstart

using namespace previewstart;

class TestPreviewStart : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
    }

    void init() { LongTask::setMinimumStepMsForTests(kStepMs); }

    void cleanup()
    {
        LongTask::setMinimumStepMsForTests(0);
        LongTask::setWorkCostForTests(0);
        LongTask::setRunCostForTests(0);
        setAvailableMemoryOverride(-1);
    }

    // Made in one piece, the labels held the window for their whole making and no box showed.
    void aLargePageStartsInSlicesWithItsProgress()
    {
        ShownPreview shown(labelsProject(kLabels), kDelayMs);
        PreviewPage &page = shown.page;
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        LongTask::setWorkCostForTests(kWidgetCostMs);

        vtltest::LongTaskWatch heart([&page] { return &page; });
        QElapsedTimer took;
        took.start();
        heart.start();
        page.startPreview();
        heart.stop();
        LongTask::setWorkCostForTests(0);

        QVERIFY(page.isRunning());
        QCOMPARE(liveWidgets(*page.surface()), kLabels);
        QVERIFY(page.surface()->context()->isActive());
        QCOMPARE(page.runButton()->text(), QStringLiteral("停止预览"));
        QVERIFY(!vtltest::longTaskBoxOver(&page));
        const qint64 scale = vtltest::kSanitized ? 10 : 1;
        QVERIFY2(heart.longestMs <= scale * kStartBoundMs && heart.secondMs <= scale * kTurnBoundMs,
                 qPrintable(QStringLiteral("the window did not turn for %1 ms and %2 ms").arg(heart.longestMs).arg(heart.secondMs)));
        // The stretched steps make the start long; this only guards that they still do.
        QVERIFY2(took.elapsed() > 2 * kDelayMs, qPrintable(QString::number(took.elapsed())));
        QVERIFY2(heart.firstSeenMs >= kDelayMs, qPrintable(QString::number(heart.firstSeenMs)));
        QCOMPARE(heart.title, QStringLiteral("正在启动预览"));
        const QString step = heart.steps.value(heart.steps.size() - 1);
        QVERIFY2(step.startsWith(QStringLiteral("正在创建控件（")) && step.endsWith(QStringLiteral(" / %1）").arg(kLabels)),
                 qPrintable(step));
    }

    void aCancelledStartLeavesThePreviewStopped_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Cancel") << false;
        QTest::newRow("Escape") << true;
    }
    void aCancelledStartLeavesThePreviewStopped()
    {
        QFETCH(bool, escape);
        ShownPreview shown(labelsProject(kLabels), 0);
        PreviewPage &page = shown.page;
        QVERIFY(QTest::qWaitForWindowExposed(&page));

        vtltest::LongTaskWatch heart([&page] { return &page; });
        bool cancelled = false;
        int builtAtCancel = 0;
        heart.onBeat = [&](QDialog *progress, qint64) {
            if (!progress || cancelled || liveWidgets(*page.surface()) < 10)
                return;
            cancelled = true;
            builtAtCancel = liveWidgets(*page.surface());
            if (escape) {
                QTest::keyClick(progress, Qt::Key_Escape);
                return;
            }
            auto *button = progress->findChild<QPushButton *>(QStringLiteral("longTaskCancel"));
            QVERIFY(button && button->isEnabled());
            QTest::mouseClick(button, Qt::LeftButton);
        };
        heart.start();
        page.startPreview();
        heart.stop();
        QVERIFY(cancelled);
        QVERIFY2(builtAtCancel < kLabels, qPrintable(QString::number(builtAtCancel)));
        QVERIFY(!vtltest::longTaskBoxOver(&page));
        QVERIFY(!page.isRunning() && !page.surface()->context()->isActive());
        // What was made goes over the next turns, as a stop's widgets do.
        QTRY_VERIFY(page.surface()->findChildren<HmiWidget *>().isEmpty());
        const QString wrong = notStopped(page);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        QCOMPARE(page.surface()->size(), QSize(1000, 800));

        // The next start goes through.
        page.setProgressDelay(60000);
        page.startPreview();
        QVERIFY(page.isRunning());
        QCOMPARE(liveWidgets(*page.surface()), kLabels);
    }

    // Once made, the widgets are attached to the run and the engine starts: attached in one
    // turn, or with a local slave's tables offered to every label of the page, the start held
    // the window for seconds after its last slice.
    void theStartAfterTheMakingTakesTurnsToo_data()
    {
        QTest::addColumn<bool>("slave");
        QTest::newRow("widgets attached") << false;
        QTest::newRow("a slave's tables handed out") << true;
    }
    void theStartAfterTheMakingTakesTurnsToo()
    {
        QFETCH(bool, slave);
        ShownPreview shown(slave ? slaveAndPointLabelsProject(kLabels) : labelsProject(kLabels), kDelayMs);
        PreviewPage &page = shown.page;
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        if (slave)
            LongTask::setRunCostForTests(0, 0, kOfferCostUs);
        else
            LongTask::setRunCostForTests(kWidgetCostMs);

        vtltest::LongTaskWatch heart([&page] { return &page; });
        heart.start();
        page.startPreview();
        heart.stop();
        LongTask::setRunCostForTests(0);

        QVERIFY(page.isRunning());
        QVERIFY(page.surface()->context()->isActive());
        QCOMPARE(liveWidgets(*page.surface()), slave ? kLabels + 1 : kLabels);
        const qint64 scale = vtltest::kSanitized ? 10 : 1;
        QVERIFY2(heart.longestMs <= scale * kStartBoundMs && heart.secondMs <= scale * kTurnBoundMs,
                 qPrintable(QStringLiteral("the window did not turn for %1 ms and %2 ms").arg(heart.longestMs).arg(heart.secondMs)));
        if (!slave) {
            // The attaching counts as a part of the start the box shows.
            QCOMPARE(heart.title, QStringLiteral("正在启动预览"));
            QCOMPARE(heart.steps.value(heart.steps.size() - 1), QStringLiteral("正在创建控件（%1 / %1）").arg(kLabels));
        }
    }

    // The start hands the widgets their first values and each posts its changes (a layout, a
    // list to refill): left to the first turn after the start, a page's worth held the window
    // before its first paint with no box. Here each label posts one costly change as the run
    // starts; they are taken inside the start, under its box.
    void whatTheStartPostsIsTakenUnderItsBox()
    {
        ShownPreview shown(labelsProject(kLabels), kDelayMs);
        PreviewPage &page = shown.page;
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        CostlyChange costly([&page] { return vtltest::longTaskBoxOver(&page) != nullptr; });
        RuntimeContext *context = page.surface()->context();
        connect(context, &RuntimeContext::activeChanged, &costly, [&page](bool active) {
            if (!active)
                return;
            for (const QPointer<HmiWidget> &widget : page.surface()->widgets())
                QCoreApplication::postEvent(widget.data(), new QEvent(CostlyChange::kType));
        });

        vtltest::LongTaskWatch heart([&page] { return &page; });
        heart.start();
        page.startPreview();
        const int takenInTheStart = costly.taken;
        heart.stop();
        vtltest::LongTaskWatch after([&page] { return &page; });
        after.start();
        QTest::qWait(300);
        after.stop();

        QVERIFY(page.isRunning());
        const qint64 scale = vtltest::kSanitized ? 10 : 1;
        QVERIFY2(after.longestMs <= scale * kTurnBoundMs,
                 qPrintable(QStringLiteral("after the start the window did not turn for %1 ms").arg(after.longestMs)));
        QVERIFY2(heart.longestMs <= scale * kStartBoundMs,
                 qPrintable(QStringLiteral("the window did not turn for %1 ms").arg(heart.longestMs)));
        QCOMPARE(takenInTheStart, kLabels);
        QCOMPARE(costly.taken, kLabels);
        QCOMPARE(costly.takenWithoutBox, 0);
    }

    // The stop counts at once: nothing of the page runs from its first turn on. Its widgets,
    // detached from the run or freed in one turn, held the window for seconds; they go in
    // slices under the box, none freed while one is still attached, and a cancel of the box
    // leaves the rest to go over the turns that follow (each detached all the same).
    void aStopTakesALargePageAwayInSlices_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<bool>("detaching");
        QTest::newRow("to its end") << false << false;
        QTest::newRow("Cancel") << true << false;
        QTest::newRow("detached, to its end") << false << true;
        QTest::newRow("detached, Cancel") << true << true;
    }
    void aStopTakesALargePageAwayInSlices()
    {
        QFETCH(bool, cancel);
        QFETCH(bool, detaching);
        ShownPreview shown(labelsProject(kLabels), kDelayMs);
        PreviewPage &page = shown.page;
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        {
            page.setProgressDelay(60000);
            page.startPreview();
            page.setProgressDelay(kDelayMs);
        }
        QVERIFY(page.isRunning());
        if (detaching)
            LongTask::setRunCostForTests(0, 0, 0, kWidgetCostMs);
        else
            LongTask::setRunCostForTests(0, kWidgetCostMs);

        vtltest::LongTaskWatch heart([&page] { return &page; });
        QString firstBeat;
        bool cancelled = false;
        int leftAtCancel = 0;
        int attachedWhileFreed = 0;
        heart.onBeat = [&](QDialog *progress, qint64) {
            const QList<HmiWidget *> left = page.surface()->findChildren<HmiWidget *>();
            if (left.size() < kLabels) {
                attachedWhileFreed = std::max(attachedWhileFreed, int(std::count_if(left.cbegin(), left.cend(),
                                                                   [](const HmiWidget *widget) { return widget->isAttached(); })));
            }
            if (firstBeat.isEmpty()) {
                firstBeat = QStringLiteral("%1 %2 %3")
                                .arg(page.isRunning() ? "running" : "stopped",
                                     page.surface()->context()->isActive() ? "active" : "idle",
                                     page.statusLabel()->text());
            }
            if (!cancel || !progress || cancelled)
                return;
            auto *button = progress->findChild<QPushButton *>(QStringLiteral("longTaskCancel"));
            if (!button || !button->isVisible() || !button->isEnabled())
                return;
            cancelled = true;
            leftAtCancel = int(page.surface()->findChildren<HmiWidget *>().size());
            QTest::mouseClick(progress->findChild<QPushButton *>(QStringLiteral("longTaskCancel")), Qt::LeftButton);
        };
        heart.start();
        page.stopPreview();
        if (cancel) {
            // What is left goes a share per turn, which holds the window no longer.
            QTRY_VERIFY_WITH_TIMEOUT(page.surface()->findChildren<HmiWidget *>().isEmpty(), 30000);
        }
        heart.stop();
        LongTask::setRunCostForTests(0);

        QCOMPARE(firstBeat, QStringLiteral("stopped idle 已停止"));
        QCOMPARE(attachedWhileFreed, 0);
        const QString wrong = notStopped(page);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        QVERIFY(!vtltest::longTaskBoxOver(&page));
        const qint64 scale = vtltest::kSanitized ? 10 : 1;
        QVERIFY2(heart.longestMs <= scale * kTurnBoundMs,
                 qPrintable(QStringLiteral("the window did not turn for %1 ms").arg(heart.longestMs)));
        QVERIFY2(heart.firstSeenMs >= kDelayMs, qPrintable(QString::number(heart.firstSeenMs)));
        QCOMPARE(heart.title, QStringLiteral("正在停止预览"));
        if (cancel) {
            QVERIFY(cancelled);
            QVERIFY2(leftAtCancel > 0, qPrintable(QString::number(leftAtCancel)));
            return;
        }
        const QRegularExpression counted(QStringLiteral("^正在移除控件（\\d+ / %1）$").arg(kLabels));
        QVERIFY2(!heart.steps.filter(counted).isEmpty(), qPrintable(heart.steps.join(QLatin1Char('\n'))));
        if (detaching) {
            // The box counts the detaching as it goes: it stood at "0 of all" for all of it.
            const QRegularExpression detached(QStringLiteral("^正在断开控件（([1-9]\\d*) / %1）$").arg(kLabels));
            QVERIFY2(!heart.steps.filter(detached).isEmpty(), qPrintable(heart.steps.join(QLatin1Char('\n'))));
        }

        // The next start goes through.
        page.setProgressDelay(60000);
        page.startPreview();
        QVERIFY(page.isRunning());
        QCOMPARE(liveWidgets(*page.surface()), kLabels);
    }

    // The widgets of a large page that lie out of view are not painted as they change; each
    // shows as it stands once scrolled to, and every change of it from then on shows.
    void aWidgetOutOfViewShowsItsChangesOnceScrolledTo()
    {
        Project project = labelsProject(0);
        project.canvasHeight = 4000;
        for (const auto &[id, y] : {std::pair{"near", 20}, std::pair{"far", 3600}}) {
            project.widgets.append(QJsonObject{{"id", id},
                                               {"type", "Label"},
                                               {"geometry", QJsonObject{{"x", 20}, {"y", y}, {"w", 300}, {"h", 40}}},
                                               {"properties", QJsonObject{{"text", id}}}});
        }
        ShownPreview shown(project, 60000);
        PreviewPage &page = shown.page;
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        page.startPreview();
        QVERIFY(page.isRunning());
        HmiWidget *near = page.surface()->context()->widget(QStringLiteral("near"));
        HmiWidget *far = page.surface()->context()->widget(QStringLiteral("far"));
        QVERIFY(near && far);
        auto *scroll = page.findChild<QScrollArea *>();
        QVERIFY(scroll);
        QTRY_VERIFY(showsAsPaintedNow(near));

        far->setValue(QStringLiteral("far, changed out of view"), BindingSpec());
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        QTRY_VERIFY(far->visibleRegion().boundingRect() == far->rect());
        QTRY_VERIFY(showsAsPaintedNow(far));
        near->setValue(QStringLiteral("near, changed out of view"), BindingSpec());
        far->setValue(QStringLiteral("far, changed in view"), BindingSpec());
        // Until the window's next paint the screen shows the old text: the check sees that.
        QVERIFY(!showsAsPaintedNow(far));
        QTRY_VERIFY(showsAsPaintedNow(far));

        scroll->verticalScrollBar()->setValue(0);
        QTRY_VERIFY(showsAsPaintedNow(near));
        near->setValue(QStringLiteral("near, changed in view"), BindingSpec());
        QTRY_VERIFY(showsAsPaintedNow(near));
    }

    // Built, such a page ended the Studio with bad_alloc and the user's unsaved design.
    void aPageBeyondTheMemoryLeftIsNotBuilt()
    {
        const Project project = labelsProject(kLabels);
        ShownPreview shown(project, LongTask::kShowDelayMs);
        PreviewPage &page = shown.page;
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        const qint64 mb = 1024 * 1024;
        const qint64 needed = estimatePageMemory(project.widgets, PageBuilder::Runtime, QSize(1000, 800));
        QVERIFY2(needed > 40 * mb, qPrintable(QString::number(needed)));
        {
            const MemoryLeft memory(20 * mb);
            page.startPreview();
        }
        const QString wrong = notStopped(page);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        const QList<SableQt::InfoBar *> bars = page.findChildren<SableQt::InfoBar *>();
        QCOMPARE(bars.size(), 1);
        QCOMPARE(bars.constFirst()->kind(), SableQt::InfoBarIcon::Error);
        QCOMPARE(bars.constFirst()->title(), QStringLiteral("无法运行预览"));
        const QString content = bars.constFirst()->content();
        QVERIFY2(content.contains(QStringLiteral("需要 %1 MB").arg((needed + mb - 1) / mb)) && content.contains(QStringLiteral("只有 20 MB")),
                 qPrintable(content));

        // With the memory there, the same page runs.
        page.startPreview();
        QVERIFY(page.isRunning());
        QCOMPARE(liveWidgets(*page.surface()), kLabels);
    }
};

QTEST_MAIN(TestPreviewStart)
#include "tst_previewstart.moc"
