// The preview's start on a page of many widgets: the page is made in slices, so the window
// keeps turning; the progress shows once the start has lasted the delay, and its Cancel (or
// Escape) leaves the preview stopped with nothing of the page left; a page estimated to need
// more memory than is left is not built at all, and the window says why with both figures.
#include "studio/app/previewpage.h"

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
        setAvailableMemoryOverride(-1);
    }

    // Made in one piece, the labels held the window for their whole making and no box showed.
    void aLargePageStartsInSlicesWithItsProgress()
    {
        PreviewPage page;
        page.resize(1200, 900);
        page.setProgressDelay(kDelayMs);
        page.setProject(labelsProject(kLabels));
        page.show();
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
        PreviewPage page;
        page.resize(1200, 900);
        page.setProgressDelay(0);
        page.setProject(labelsProject(kLabels));
        page.show();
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
        const QString wrong = notStopped(page);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        QCOMPARE(page.surface()->size(), QSize(1000, 800));

        // The next start goes through.
        page.setProgressDelay(60000);
        page.startPreview();
        QVERIFY(page.isRunning());
        QCOMPARE(liveWidgets(*page.surface()), kLabels);
    }

    // Built, such a page ended the Studio with bad_alloc and the user's unsaved design.
    void aPageBeyondTheMemoryLeftIsNotBuilt()
    {
        PreviewPage page;
        page.resize(1200, 900);
        const Project project = labelsProject(kLabels);
        page.setProject(project);
        page.show();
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
