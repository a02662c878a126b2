// The main window with its real pages and services: a design change made in the designer
// stops the running preview, the interactive export runs the real export on its worker
// thread and opens the chosen folder, and an update prepared from a release feed on
// 127.0.0.1 is installed when the window closes: a restart relaunches the Studio (in a child
// process, since the swap waits for the Studio's process to end), an installation that
// cannot start keeps the window with the reason, and an ordinary close leaves the reason for
// the next start.
#include "studio/app/mainwindow.h"

#include "common/testpaths.h"
#include "gui/sharedkeys.h"
#include "kit/common/sableconfig.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/buttons/buttonvariants.h"
#include "kit/components/infobar/infobar.h"
#include "runtime/hmi/runtimesurface.h"
#include "services/export/appexport.h"
#include "services/update/updatecontroller.h"
#include "services/update/updatedialog.h"
#include "services/update/updatefixtures.h"
#include "services/update/updateinstaller.h"
#include "studio/app/previewpage.h"
#include "studio/app/settingspage.h"
#include "studio/app/updatecontrol.h"
#include "studio/designer/designerpage.h"
#include "studio/designer/designview.h"
#include "studio/designer/widgetpalette.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGraphicsView>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include "kit/kittest.h"
#include "studio/app/shellfakes.h"

using namespace vtl;
using shelltest::barsOf;
using vtltest::ReleaseServer;

namespace {

// A closed port of this machine.
const QByteArray kNoFeed = "http://127.0.0.1:9/feed";

SableQt::InfoBar *barTitled(const QWidget &window, const QString &title)
{
    for (SableQt::InfoBar *bar : barsOf(window)) {
        if (bar->title() == title)
            return bar;
    }
    return nullptr;
}

UpdateController *controllerOf(MainWindow &window)
{
    auto *control = qobject_cast<ReleaseUpdateControl *>(window.updateControl());
    return control ? control->controller() : nullptr;
}

// Clicks through the update dialog once it shows: "立即更新", then, once the update is
// ready, the primary button (restart) or the cancel button (later), after atReady.
void driveUpdateDialog(MainWindow &window, bool restart, bool *reachedReady,
                       std::function<void()> atReady = std::function<void()>())
{
    auto *timer = new QTimer(&window);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, &window, restart, reachedReady, atReady] {
        UpdateController *controller = controllerOf(window);
        UpdateDialog *dialog = controller ? controller->dialog() : nullptr;
        if (!dialog || !dialog->isVisible())
            return;
        if (dialog->state() == UpdateDialog::Offer) {
            QTest::mouseClick(dialog->yesButton(), Qt::LeftButton);
            return;
        }
        if (dialog->state() == UpdateDialog::Failed) {
            timer->stop();
            dialog->reject();
            return;
        }
        if (dialog->state() != UpdateDialog::Ready)
            return;
        timer->stop();
        timer->deleteLater();
        if (reachedReady)
            *reachedReady = true;
        if (atReady)
            atReady();
        QAbstractButton *button = restart ? static_cast<QAbstractButton *>(dialog->yesButton())
                                          : static_cast<QAbstractButton *>(dialog->cancelButton());
        QTest::mouseClick(button, Qt::LeftButton);
    });
    timer->start();
}

// Asks for the check through the settings page's button, as the user does.
bool checkForUpdates(MainWindow &window)
{
    auto *button = window.settingsPage()->findChild<QPushButton *>(QStringLiteral("checkUpdateButton"));
    if (!button)
        return false;
    button->click();
    return true;
}

// The child process's part of the restart: the window, with the real update control, checks
// the feed, prepares the update and asks for the restart; the process then ends as the
// Studio's would. Exit code 0 once the window has closed.
int runRestartChild(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Vantelo"));
    QCoreApplication::setApplicationName(QStringLiteral("Vantelo Studio"));
    overrideInstallRoot(QString::fromLocal8Bit(argv[2]));
    SableQt::SableConfig::instance()->setFileName(QString::fromLocal8Bit(argv[3]));
    QSettings().setValue(kCheckAtStartupKey, false);
    MainWindow window;
    window.show();
    bool ready = false;
    driveUpdateDialog(window, true, &ready);
    QTimer::singleShot(100, &window, [&window] { checkForUpdates(window); });
    // Never longer than a minute, whatever happens.
    QTimer::singleShot(60000, &app, [] { QCoreApplication::exit(3); });
    const int code = app.exec();
    if (code != 0)
        return code;
    return ready && !window.isVisible() ? 0 : 4;
}

} // namespace

class TestStudioWindow : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString apps() const { return m_dir.filePath(QStringLiteral("apps")); }
    QString root() const { return apps() + QStringLiteral("/Vantelo Studio"); }
    QString staging() const { return apps() + QStringLiteral("/.vantelo-update"); }

    // A temporary installation that the update replaces.
    bool makeInstallation()
    {
        QDir(apps()).removeRecursively();
        return vtltest::writeTree(root(), {{studioExecutableName(), "#!/bin/sh\nexit 0\n"},
                                           {QStringLiteral("runtime-files.txt"), "VanteloRuntime\n"},
                                           {QStringLiteral("package-files.txt"),
                                            "VanteloStudio\nVanteloRuntime\nruntime-files.txt\n"},
                                           {QStringLiteral("VanteloRuntime"), "#!/bin/sh\nexit 0\n"},
                                           {QStringLiteral("projects/mine.orvp"), "{}"}});
    }

private Q_SLOTS:
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
        QCoreApplication::setOrganizationName(QStringLiteral("Vantelo"));
        QCoreApplication::setApplicationName(QStringLiteral("Vantelo Studio"));
        QVERIFY(m_dir.isValid());
        SableQt::SableConfig::instance()->setFileName(m_dir.filePath(QStringLiteral("sable.json")));
        QSettings().setValue(kCheckAtStartupKey, false);
        // Whatever asks for the release feed stays on this machine.
        qputenv("VTL_UPDATE_URL", kNoFeed);
    }

    void cleanup() { overrideInstallRoot(QString()); }

    // A widget added from the palette is a design change: the running preview stops and
    // runs the new design at its next start.
    void designChangeStopsThePreview()
    {
        MainWindow window;
        window.show();
        QVERIFY(qobject_cast<ReleaseUpdateControl *>(window.updateControl()));
        DesignerPage *designer = window.designerPage();
        PreviewPage *preview = window.previewPage();
        preview->startPreview();
        QVERIFY(preview->isRunning());
        const int before = designer->currentProject().widgets.size();

        Q_EMIT designer->palette()->widgetActivated(QStringLiteral("Label"));
        QCOMPARE(designer->currentProject().widgets.size(), before + 1);
        QVERIFY(!preview->isRunning());
        QCOMPARE(preview->statusLabel()->text(), QStringLiteral("设计已修改，预览已停止"));
        preview->startPreview();
        QCOMPARE(preview->surface()->widgets().size(), before + 1);
        preview->stopPreview();

        // The window's title follows the modified document.
        QVERIFY(window.windowTitle().startsWith(QStringLiteral("● ")));
        QVERIFY(window.windowTitle().endsWith(QStringLiteral(" — Vantelo Studio")));
    }

    // The untitled project's canvas fills the design view once the window is laid out, and
    // follows the window's size until the user zooms.
    void canvasFitsTheShownWindow()
    {
        MainWindow window;
        window.resize(1440, 900);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        DesignerPage *designer = window.designerPage();
        QGraphicsView *view = designer->view();
        const auto fitted = [view, designer] {
            const Project project = designer->currentProject();
            const QSize port = view->viewport()->size();
            return std::min({1.0, port.width() / (project.canvasWidth + 32.0),
                             port.height() / (project.canvasHeight + 32.0)});
        };
        QTRY_VERIFY(qFuzzyCompare(view->transform().m11(), fitted()));
        QVERIFY(view->transform().m11() > 0.4);

        window.resize(1100, 700);
        QTRY_VERIFY(qFuzzyCompare(view->transform().m11(), fitted()));
        const double small = view->transform().m11();
        designer->zoomBy(1.25);
        const double zoomed = view->transform().m11();
        QVERIFY(zoomed > small);
        window.resize(1400, 880);
        QTest::qWait(100);
        QCOMPARE(view->transform().m11(), zoomed);
    }

    // The real export of the designer's project on the worker thread, the bar and the
    // chosen folder opened.
    void interactiveExportRunsOnTheWorker()
    {
        const QString runtimeFolder = QFileInfo(vtltest::programPath("VanteloRuntime")).absolutePath();
        Qt::HANDLE exportThread = nullptr;
        StudioParts parts;
        parts.exportApplication = [runtimeFolder, &exportThread](const Project &project, const QString &folder,
                                                                 QString *error, bool overwrite,
                                                                 const std::optional<ExportAppearance> &appearance) {
            exportThread = QThread::currentThreadId();
            ExportEnvironment environment;
            environment.programFolder = runtimeFolder;
            return exportStandaloneApplication(project, folder, error, overwrite, appearance, environment);
        };
        MainWindow window(parts);
        QList<QUrl> opened;
        window.openExternal = [&opened](const QUrl &url) { opened << url; };
        window.show();
        Q_EMIT window.designerPage()->palette()->widgetActivated(QStringLiteral("Label"));

        const QString out = m_dir.filePath(QStringLiteral("export-out"));
        QVERIFY(QDir().mkpath(out));
        shelltest::ModalDriver driver;
        driver.add(shelltest::chooseFolder(out));
        window.exportApplication();
        QVERIFY(driver.idle());
        QTRY_VERIFY_WITH_TIMEOUT(!window.isExporting(), 60000);

        QVERIFY(exportThread);
        QVERIFY(exportThread != QThread::currentThreadId());
        const QString target = defaultExportPath(window.designerPage()->currentProject().appName, out);
        SableQt::InfoBar *bar = barTitled(window, QStringLiteral("导出完成"));
        QVERIFY2(bar, barsOf(window).isEmpty() ? "no bar" : qPrintable(barsOf(window).constFirst()->content()));
        QCOMPARE(bar->content(), QDir::toNativeSeparators(target));
        QCOMPARE(bar->kind(), SableQt::InfoBarIcon::Success);
        QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(out)});
        QVERIFY(QFileInfo(target + QStringLiteral("/project.orvp")).isFile());
        QVERIFY(QFileInfo(target + QStringLiteral("/appearance.json")).isFile());
        const QString program = target + QLatin1Char('/') + QFileInfo(target).fileName();
        QVERIFY2(QFileInfo(program).isExecutable(), qPrintable(program));
        QCOMPARE(QSettings().value(kLastExportDirKey).toString(), out);
    }

    // An update that cannot start on a restart keeps the window with the reason; the
    // ordinary close that follows goes on, and the next start tells why the update did not
    // happen.
    void updateThatCannotStart()
    {
        QVERIFY(makeInstallation());
        overrideInstallRoot(root());
        ReleaseServer server;
        QVERIFY(server.start());
        qputenv("VTL_UPDATE_URL", server.feedUrl().toEncoded());
        auto *window = new MainWindow;
        qputenv("VTL_UPDATE_URL", kNoFeed);
        QPointer<MainWindow> guard(window);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
        QSignalSpy restart(window->updateControl(), &UpdateControl::restartRequested);

        // Once the update is ready, the swap script cannot be written where it goes.
        bool ready = false;
        bool blocked = false;
        driveUpdateDialog(*window, true, &ready,
                          [this, &blocked] { blocked = QDir().mkpath(staging() + QStringLiteral("/swap.sh/blocked")); });
        QVERIFY(checkForUpdates(*window));
        QTRY_COMPARE_WITH_TIMEOUT(restart.size(), 1, 30000);
        QVERIFY(ready);
        QVERIFY(blocked);
        QVERIFY(guard && window->isVisible());
        SableQt::InfoBar *bar = barTitled(*window, QStringLiteral("无法安装更新"));
        QVERIFY(bar);
        const QString reason = QStringLiteral("无法写入 %1").arg(staging() + QStringLiteral("/swap.sh"));
        QCOMPARE(bar->content(), reason);
        QCOMPARE(bar->kind(), SableQt::InfoBarIcon::Error);
        QCOMPARE(bar->duration(), 6000);
        QVERIFY(!QFileInfo::exists(staging() + QStringLiteral("/update-failed.txt")));

        // An ordinary close: the window goes, the installation stays as it was.
        QVERIFY(window->close());
        QTRY_VERIFY(!guard);
        QCOMPARE(vtltest::readBytes(root() + QStringLiteral("/projects/mine.orvp")), QByteArray("{}"));
        QVERIFY(QFileInfo::exists(staging() + QStringLiteral("/update-failed.txt")));
        QDir(staging() + QStringLiteral("/swap.sh")).removeRecursively();

        // The next start shows the reason once the start-up step has run.
        MainWindow next;
        next.show();
        QTRY_VERIFY_WITH_TIMEOUT(barTitled(next, QStringLiteral("上次更新没有完成，仍在使用原来的版本")), 5000);
        QCOMPARE(barTitled(next, QStringLiteral("上次更新没有完成，仍在使用原来的版本"))->content(), reason);
        QVERIFY(!QFileInfo::exists(staging() + QStringLiteral("/update-failed.txt")));
    }

    // A restart after an update prepared from the feed closes the window; once the Studio's
    // process has ended the swap puts the new version in place and starts it.
    void restartRelaunchesTheStudio()
    {
        QVERIFY(makeInstallation());
        const QString marker = m_dir.filePath(QStringLiteral("relaunched.txt"));
        QFile::remove(marker);
        ReleaseServer server;
        QVERIFY(server.start());
        QVERIFY(server.setPackage(
            {{QStringLiteral("Vantelo-Studio-0.11.0/") + studioExecutableName(), vtltest::stubStudio(marker)},
             {QStringLiteral("Vantelo-Studio-0.11.0/runtime-files.txt"), "VanteloRuntime\n"},
             {QStringLiteral("Vantelo-Studio-0.11.0/package-files.txt"),
              "VanteloStudio\nVanteloRuntime\nruntime-files.txt\n"},
             {QStringLiteral("Vantelo-Studio-0.11.0/VanteloRuntime"), "#!/bin/sh\necho new runtime\n"}}));
        server.serve(QStringLiteral("v0.11.0"));

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("VTL_UPDATE_URL"), QString::fromUtf8(server.feedUrl().toEncoded()));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("child-config")));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The feed is served by this process: its event loop runs while the child does.
        QSignalSpy finished(&child, &QProcess::finished);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--restart-child"), root(), m_dir.filePath(QStringLiteral("child-sable.json"))});
        QVERIFY(child.waitForStarted(10000));
        QVERIFY(finished.wait(90000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);

        // The new Studio was tried with --version from the prepared folder before the swap; the
        // relaunch after it starts it without options.
        QElapsedTimer timer;
        timer.start();
        while ((!QFileInfo::exists(marker) || vtltest::readBytes(marker).contains("--version")) && timer.elapsed() < 60000)
            QTest::qWait(100);
        QTest::qWait(200);
        const QStringList lines = QString::fromUtf8(vtltest::readBytes(marker)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY2(!lines.isEmpty(), "the Studio was not started again");
        // Started from the installation, which now holds the new version and the user's file.
        QCOMPARE(QDir(lines.constFirst()).canonicalPath(), QDir(root()).canonicalPath());
        QCOMPARE(vtltest::readBytes(root() + QStringLiteral("/VanteloRuntime")), QByteArray("#!/bin/sh\necho new runtime\n"));
        QCOMPARE(vtltest::readBytes(root() + QStringLiteral("/projects/mine.orvp")), QByteArray("{}"));
        while (QFileInfo::exists(staging()) && timer.elapsed() < 60000)
            QTest::qWait(100);
        QVERIFY(!QFileInfo::exists(staging()));
    }
};

int main(int argc, char **argv)
{
    if (argc >= 4 && qstrcmp(argv[1], "--restart-child") == 0)
        return runRestartChild(argc, argv);
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestStudioWindow test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_studiowindow.moc"
