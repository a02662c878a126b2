// Every menu of the Runtime's page widgets on a real X server, in the Runtime's window with
// its scaled page and the dialogs over it: each opens as the user opens it (a right click on
// the CAN monitor's table or on a dialog's text, a click on a widget's button), closes by
// Escape, by a click elsewhere or by one of its items, and then a dialog over the window (as
// the page's widgets open theirs) is drawn on the screen and takes a key. Run under xvfb-run;
// on any other platform it skips.
#include "runtime_app/playerwindow.h"

#include "core/command/encodedcommand.h"
#include "core/project/project.h"
#include "kit/common/thememanager.h"
#include "kit/components/buttons/button.h"
#include "kit/components/dialogs/messagebox.h"
#include "kit/kittest.h"
#include "kit/menuroundtrip.h"
#include "runtime/hmi/charts/digitaltimingchartwidget.h"
#include "runtime/hmi/panels/periodictaskspanel.h"
#include "runtime/hmi/runtimecontext.h"
#include "runtime/hmi/runtimesurface.h"
#include "runtime/hubtestkit.h"
#include "runtime/periodicsender.h"

#include <QDesktopServices>
#include <QGraphicsView>
#include <QJsonArray>
#include <QPlainTextEdit>
#include <QStyleFactory>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace runtimemenus {

using menutrip::Steps;
using menutrip::Trip;

// Where a widget of the page would open a folder: the test keeps the desktop out of it.
class FolderOpener : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;

public Q_SLOTS:
    void open(const QUrl &url) { opened.append(url); }
};

// A page of a CAN monitor saving into a folder and a digital timing chart, both away from the
// page's top-left corner, which takes the clicks beside the menus.
vtl::Project menuPage(const QString &folder)
{
    vtl::Project p;
    p.appName = QStringLiteral("Menus");
    p.canvasWidth = 1000;
    p.canvasHeight = 700;
    const QJsonObject monitor{{"id", "monitor"},
                              {"type", "CanMonitor"},
                              {"geometry", QJsonObject{{"x", 380}, {"y", 40}, {"w", 600}, {"h", 300}}},
                              {"properties", QJsonObject{{"autoSave", true}, {"autoSaveDirectory", folder}}}};
    const QJsonObject timing{{"id", "timing"},
                             {"type", "DigitalTimingChart"},
                             {"geometry", QJsonObject{{"x", 380}, {"y", 380}, {"w", 600}, {"h", 300}}}};
    p.widgets = QJsonArray{monitor, timing};
    return p;
}

template<class W>
W *childNamed(QWidget *parent, const char *name)
{
    return parent->findChild<W *>(QString::fromLatin1(name));
}

QString monitorText(const char *text)
{
    return QCoreApplication::translate("vtl::CanMonitorWidget", text);
}

QString timingText(const char *text)
{
    return QCoreApplication::translate("vtl::DigitalTimingChartWidget", text);
}

// The page's timing chart (a class without meta data of its own: found by its type).
vtl::DigitalTimingChartWidget *timingChart(vtl::PlayerWindow &window)
{
    for (const QPointer<vtl::HmiWidget> &widget : window.surface()->widgets()) {
        if (auto *timing = dynamic_cast<vtl::DigitalTimingChartWidget *>(widget.data()))
            return timing;
    }
    return nullptr;
}

QWidget *timingChannelsButton(vtl::PlayerWindow &window)
{
    vtl::DigitalTimingChartWidget *timing = timingChart(window);
    for (auto *button : timing ? timing->findChildren<SableQt::PushButton *>() : QList<SableQt::PushButton *>()) {
        if (button->text() == timingText("通道"))
            return button;
    }
    return nullptr;
}

Trip clickTrip(std::function<QWidget *()> widget, const QString &item, int button = 1)
{
    Trip trip;
    trip.open = [widget, button](Steps &steps) {
        steps.add(QStringLiteral("the widget shows"), [widget] {
            QWidget *w = widget();
            return w && w->isVisible();
        });
        steps.act(QStringLiteral("a click on the widget"),
                  [widget, button] { menutrip::clickAt(menutrip::centreOf(widget()), button); });
    };
    trip.item = item;
    return trip;
}

// The dialog the window opens after the menu: a message over the Runtime's window.
const QString kAfterMenu = QStringLiteral("afterMenu");

void openMessage(vtl::PlayerWindow &window)
{
    auto *box = new SableQt::MessageBox(QStringLiteral("Sent"), QStringLiteral("The dialog after the menu."), &window);
    box->setObjectName(kAfterMenu);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

QDialog *periodicTasks(vtl::PlayerWindow &window)
{
    return window.findChild<QDialog *>(QStringLiteral("periodicTasksDialog"));
}

// A task sending two bytes every second over a connection without a device, for the periodic
// tasks to show its framed content.
void startPeriodicTask(vtl::PlayerWindow &window)
{
    vtl::RuntimeContext *context = window.surface()->context();
    auto *link = new hubtest::FakeLink(context->commHub());
    context->commHub()->addLink(link, QStringLiteral("c1"));
    link->connectNow();
    vtl::EncodedCommand command;
    command.kind = vtl::EncodedCommand::Bytes;
    command.bytes = QByteArrayLiteral("\xAA\x01");
    command.targetId = QStringLiteral("c1");
    QString error;
    context->periodicSender()->start(QStringLiteral("pulse"), QStringLiteral("Pulse"), command, QStringLiteral("HEX"),
                                            context->commHub()->targetsFor(command), 1000, {}, &error, {});
}

using Build = std::function<Trip(vtl::PlayerWindow &)>;

// The row of each place in scripts/menus_listed.txt and how its menu opens.
QMap<QString, Build> builds()
{
    QMap<QString, Build> b;
    b.insert(QStringLiteral("CAN monitor table"), [](vtl::PlayerWindow &w) {
        return clickTrip([&w] { return childNamed<QTableView>(w.surface(), "canMessages")->viewport(); },
                         monitorText("清空"), 3);
    });
    b.insert(QStringLiteral("CAN monitor folder"), [](vtl::PlayerWindow &w) {
        return clickTrip([&w] { return childNamed<QWidget>(w.surface(), "canCaptureFolder"); },
                         monitorText("打开保存目录"));
    });
    b.insert(QStringLiteral("timing chart channels"), [](vtl::PlayerWindow &w) {
        return clickTrip([&w] { return timingChannelsButton(w); }, timingText("全部显示"));
    });
    b.insert(QStringLiteral("timing chart export"), [](vtl::PlayerWindow &w) {
        return clickTrip([&w] { return childNamed<QWidget>(w.surface(), "timingExport"); }, timingText("自动导出 CSV"));
    });
    // A text field of a dialog over the Runtime's window, not of the page: the periodic tasks'
    // framed content, which the title bar's button shows.
    b.insert(QStringLiteral("periodic tasks text"), [](vtl::PlayerWindow &w) {
        Trip trip;
        trip.open = [&w](Steps &steps) {
            steps.act(QStringLiteral("a periodic task started"), [&w] { startPeriodicTask(w); });
            steps.add(QStringLiteral("the task runs"),
                      [&w] { return w.surface()->context()->periodicSender()->taskCount() > 0; });
            steps.act(QStringLiteral("the periodic tasks opened"), [&w] {
                vtl::showPeriodicTasksDialog(w.surface()->context()->periodicSender(), &w);
            });
            steps.add(QStringLiteral("the task's framed content shows"), [] {
                QDialog *tasks = menutrip::shownDialog(QStringLiteral("periodicTasksDialog"));
                auto *content = tasks ? tasks->findChild<QPlainTextEdit *>(QStringLiteral("periodicTaskContent")) : nullptr;
                return content && content->isVisible() && !content->toPlainText().isEmpty();
            });
            steps.act(QStringLiteral("a right click on the framed content"), [&w] {
                auto *content = periodicTasks(w)->findChild<QPlainTextEdit *>(QStringLiteral("periodicTaskContent"));
                menutrip::clickAt(menutrip::centreOf(content->viewport()), 3);
            });
        };
        trip.item = QStringLiteral("Select all");
        // The periodic tasks close, and then the next dialog opens over the window.
        trip.openDialog = [&w] {
            if (QDialog *tasks = periodicTasks(w))
                tasks->reject();
            openMessage(w);
        };
        return trip;
    });
    return b;
}

} // namespace runtimemenus

class TestRuntimeMenusXcb : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    runtimemenus::FolderOpener m_opener;

private Q_SLOTS:
    void initTestCase()
    {
        if (const QString why = menutrip::unrunnableHere(); !why.isEmpty())
            QSKIP(qPrintable(why));
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
        QCoreApplication::setOrganizationName(QStringLiteral("Vantelo"));
        QCoreApplication::setApplicationName(QStringLiteral("Vantelo Runtime menus test"));
        QVERIFY(m_dir.isValid());
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_opener, "open");
        SableQt::ThemeManager::instance()->setTheme(SableQt::Theme::Light);
    }

    void cleanupTestCase() { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

    void everyPlaceThatMakesAMenuIsListed()
    {
        const std::optional<QString> problems = menutrip::menuListProblems();
        if (!problems)
            QSKIP("needs python3 to read the sources");
        QVERIFY2(problems->isEmpty(), qPrintable(*problems));
    }

    void everyListedMenuHasItsRow()
    {
        QCOMPARE(menutrip::sortedRows(QStringLiteral("runtime_app_tst_menusxcb")), runtimemenus::builds().keys());
    }

    // After the menu closes, the next dialog over its window is drawn and takes a key.
    void aDialogAfterAMenuClosedByEscape_data() { menutrip::addMenuRows(QStringLiteral("runtime_app_tst_menusxcb")); }
    void aDialogAfterAMenuClosedByEscape() { roundTrip(menutrip::Close::Escape); }
    void aDialogAfterAMenuClosedByAClickElsewhere_data() { menutrip::addMenuRows(QStringLiteral("runtime_app_tst_menusxcb")); }
    void aDialogAfterAMenuClosedByAClickElsewhere() { roundTrip(menutrip::Close::ClickElsewhere); }
    void aDialogAfterAMenuClosedByAnItem_data() { menutrip::addMenuRows(QStringLiteral("runtime_app_tst_menusxcb")); }
    void aDialogAfterAMenuClosedByAnItem() { roundTrip(menutrip::Close::Item); }

private:
    // The row's menu opened, closed that way, and a dialog after it.
    void roundTrip(menutrip::Close close)
    {
        QFETCH(QString, menu);
        const runtimemenus::Build build = runtimemenus::builds().value(menu);
        QVERIFY2(build, "the row opens no menu");
        // Running, as the user has it: the timing chart exports only then. The page has no
        // connection, so nothing goes out.
        vtl::PlayerWindow window(runtimemenus::menuPage(m_dir.path()), nullptr, true);
        // Its export menu offers to switch off an automatic export that is on.
        vtl::DigitalTimingChartWidget *timing = runtimemenus::timingChart(window);
        QVERIFY(timing);
        timing->setAutoExportFolder(m_dir.path());
        QVERIFY(menutrip::shownActive(&window));

        menutrip::Trip trip = build(window);
        auto *view = window.findChild<QGraphicsView *>(QStringLiteral("canvasView"));
        QVERIFY(view);
        // The page's empty top-left part, as the view scales it.
        trip.elsewhere = [view] {
            const QRect part = view->mapFromScene(QRectF(0, 0, 360, 360)).boundingRect();
            return QRect(view->viewport()->mapToGlobal(part.topLeft()), part.size());
        };
        if (!trip.openDialog)
            trip.openDialog = [&window] { runtimemenus::openMessage(window); };
        trip.dialogName = runtimemenus::kAfterMenu;
        const QString failure = menutrip::roundTripFailure(trip, close);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }
};

QTEST_MAIN(TestRuntimeMenusXcb)
#include "tst_menusxcb.moc"
