// The Runtime's start on a page of many widgets, run in this process as an operator starts
// it: the window shows first and the page is made in slices, so the window keeps turning; the
// progress shows over it once the start has lasted the box's delay, and its Cancel ends the
// program quietly with nothing run.
#include "runtime_app/startup.h"

#include "gui/longtask.h"
#include "runtime/hmi/hmiwidget.h"
#include "runtime/hmi/pagememory.h"
#include "runtime/hmi/runtimecontext.h"
#include "runtime/hmi/runtimesurface.h"
#include "runtime_app/playerwindow.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>

#include "common/files.h"
#include "common/sanitized.h"
#include "common/longtaskwatch.h"
#include "kit/kittest.h"

// Named: the test files of this folder are compiled together.
namespace runtimestart {

// Each step between two paces lasts at least 1 ms: the labels outlast the box's delay of a
// second on any machine. Each label made costs 2 ms of CPU where a row asks: made in one turn
// they hold the window for three seconds.
constexpr int kLabels = 1500;
constexpr int kStepMs = 1;
constexpr int kWidgetCostMs = 2;
// The longest the window may go without a turn, in the GUI thread's own time; the turn that
// starts the page once it is made may take up to a second. A sanitizer slows every turn about
// tenfold.
constexpr qint64 kTurnBoundMs = 400;
constexpr qint64 kStartBoundMs = 1000;

QByteArray labelsPage(int count)
{
    QJsonArray widgets;
    for (int i = 0; i < count; ++i) {
        widgets.append(QJsonObject{{"id", QStringLiteral("label%1").arg(i)},
                                   {"type", "Label"},
                                   {"geometry", QJsonObject{{"x", 10 + 8 * (i % 100)}, {"y", 10 + 8 * (i / 100)},
                                                            {"w", 60}, {"h", 20}}},
                                   {"properties", QJsonObject{{"text", QStringLiteral("L%1").arg(i)}}}});
    }
    const QJsonObject root{{"appName", "Many"},
                           {"version", "1.5"},
                           {"canvas", QJsonObject{{"width", 1000}, {"height", 800}, {"gridSize", 10}}},
                           {"widgets", widgets}};
    return QJsonDocument(root).toJson();
}

vtl::PlayerWindow *playerWindow()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *window = qobject_cast<vtl::PlayerWindow *>(widget))
            return window;
    }
    return nullptr;
}

int builtWidgets(const vtl::PlayerWindow *window)
{
    if (!window)
        return 0;
    const auto &widgets = window->surface()->widgets();
    return int(std::count_if(widgets.cbegin(), widgets.cend(),
                             [](const QPointer<vtl::HmiWidget> &widget) { return !widget.isNull(); }));
}

} // namespace runtimestart

using namespace runtimestart;

class TestRuntimeStart : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_page;

private Q_SLOTS:
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
        QVERIFY(m_dir.isValid());
        m_page = m_dir.filePath(QStringLiteral("many.orvp"));
        QVERIFY(vtltest::writeFileAt(m_page, labelsPage(kLabels)));
    }

    void init() { vtl::LongTask::setMinimumStepMsForTests(kStepMs); }

    void cleanup()
    {
        vtl::LongTask::setMinimumStepMsForTests(0);
        vtl::LongTask::setWorkCostForTests(0);
        vtl::setAvailableMemoryOverride(-1);
    }

    // Made in the window's constructor, before it showed, the page held the program for all
    // its making with nothing on the screen and nothing to cancel.
    void aLargePageStartsInSlicesWithItsProgress_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("to its end") << false;
        QTest::newRow("cancelled") << true;
    }
    void aLargePageStartsInSlicesWithItsProgress()
    {
        QFETCH(bool, cancel);
        if (!cancel)
            vtl::LongTask::setWorkCostForTests(kWidgetCostMs);
        bool ran = false;
        int builtAtCancel = -1;
        QElapsedTimer running;
        running.start();
        vtltest::LongTaskWatch watch([]() -> QWidget * { return playerWindow(); });
        watch.onBeat = [&](QDialog *progress, qint64) {
            // A start that never shows its progress, or never ends, fails instead of hanging.
            if (running.elapsed() > 60000) {
                QApplication::quit();
                return;
            }
            vtl::PlayerWindow *window = playerWindow();
            if (progress) {
                if (cancel && builtAtCancel < 0) {
                    builtAtCancel = builtWidgets(window);
                    QTest::mouseClick(progress->findChild<QPushButton *>(QStringLiteral("longTaskCancel")), Qt::LeftButton);
                }
                return;
            }
            if (!cancel && window && builtWidgets(window) == kLabels && window->surface()->context()->isActive()) {
                ran = true;
                QApplication::quit();
            }
        };
        watch.start();
        const int code = vtl::runRuntime(*qApp, {QStringLiteral("VanteloRuntime"), m_page});
        watch.stop();
        vtl::LongTask::setWorkCostForTests(0);
        QCOMPARE(code, 0);
        QVERIFY(watch.firstSeenMs >= 0);
        // In the language the start installs.
        QVERIFY2(watch.title == QStringLiteral("正在启动") || watch.title == QStringLiteral("Starting"), qPrintable(watch.title));
        QVERIFY(!playerWindow());
        if (cancel) {
            QVERIFY2(builtAtCancel >= 0 && builtAtCancel < kLabels, qPrintable(QString::number(builtAtCancel)));
            return;
        }
        QVERIFY(ran);
        const qint64 scale = vtltest::kSanitized ? 10 : 1;
        QVERIFY2(watch.longestMs <= scale * kStartBoundMs && watch.secondMs <= scale * kTurnBoundMs,
                 qPrintable(QStringLiteral("the window did not turn for %1 ms and %2 ms").arg(watch.longestMs).arg(watch.secondMs)));
    }
};

QTEST_MAIN(TestRuntimeStart)
#include "tst_runtimestart.moc"
