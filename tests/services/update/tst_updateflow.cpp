// The update flow as the user meets it, against a release feed on 127.0.0.1 and a temporary
// installation: the dialog's states and buttons, skipping a version, cancelling, a release
// without a package here, a prepared update kept for the exit, and the notices at start.
#include "gui/sharedkeys.h"
#include "kit/components/basic/label.h"
#include "kit/components/basic/progress.h"
#include "kit/components/buttons/button.h"
#include "kit/components/buttons/buttonvariants.h"
#include "kit/components/dialogs/messagebox.h"
#include "kit/components/edit/textedit.h"
#include "kit/components/infobar/infobar.h"
#include "services/update/updatecontroller.h"
#include "services/update/updatedialog.h"
#include "services/update/updateinstaller.h"
#include "services/update/updateservice.h"
#include "updatefixtures.h"

#include <QApplication>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace vtl;
using vtltest::FakeUnpacker;
using vtltest::ReleaseServer;

// Takes the addresses the desktop would open.
class UrlSink : public QObject
{
    Q_OBJECT

public Q_SLOTS:
    // QDesktopServices finds its handler by name through the meta-object system, so this has to
    // stay a slot called "open" that takes a QUrl. A URL whose scheme has this handler ends up in
    // the list instead of on the desktop.
    void open(const QUrl &url) { opened.append(url); }

public:
    QList<QUrl> opened;
};

namespace {

// Runs the action on the controller's dialog once it is open (it runs its own event loop).
void onDialog(UpdateController &controller, std::function<void(UpdateDialog *)> action)
{
    // Call onDialog before the check: the dialog blocks in its own event loop, and this timer
    // still fires inside that loop. As a child of the controller the timer goes away with it, even
    // if no dialog ever opens.
    auto *timer = new QTimer(&controller);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, &controller, action] {
        UpdateDialog *dialog = controller.dialog();
        // Until a dialog is on screen, each tick returns and the next one looks again.
        if (!dialog || !dialog->isVisible())
            return;
        // The timer stops before the action runs, because the action may spin the event loop
        // itself (QTRY_ macros, qWait) and a running timer would then start it a second time on
        // the same dialog. deleteLater() keeps the timer and this lambda alive until the handler
        // has returned.
        timer->stop();
        timer->deleteLater();
        action(dialog);
        // A failed check inside the action must not leave the dialog's loop running.
        if (QTest::currentTestFailed() && controller.dialog())
            controller.dialog()->reject();
    });
    timer->start();
}

// The search covers the whole widget tree below the host, so the count includes bars left by
// earlier steps of the same test.
QList<SableQt::InfoBar *> infoBars(QWidget &host)
{
    return host.findChildren<SableQt::InfoBar *>();
}

// A null content, the default, matches a bar on its title alone. A content that is empty but not
// null would demand an empty text.
bool hasInfoBar(QWidget &host, const QString &title, const QString &content = QString())
{
    for (SableQt::InfoBar *bar : infoBars(host)) {
        if (bar->title() == title && (content.isNull() || bar->content() == content))
            return true;
    }
    return false;
}

// Fills a release by hand from the fake server's values, so the dialog can be tested without
// asking the feed first.
ReleaseInfo releaseOf(const ReleaseServer &server, bool withPackage = true)
{
    ReleaseInfo release;
    release.tag = server.tag;
    // mid(1) drops the leading letter: "v0.11.0" becomes 0.11.0. A tag without that letter would
    // lose its first digit here.
    release.version = QVersionNumber::fromString(server.tag.mid(1));
    // Two languages in one text: dialogNotes() expects just the part before the "## English"
    // heading.
    release.notes = QStringLiteral("修复了若干问题。\n\n## English\nFixes a few problems.");
    release.pageUrl = QUrl(QStringLiteral("https://releases.example.invalid/") + server.tag);
    // Without a package the asset fields keep their defaults, which is the case where the dialog
    // offers the release page instead of an update.
    if (withPackage) {
        release.assetName = server.assetName();
        release.assetUrl = server.stub.url(QStringLiteral("/pkg"));
        release.assetSize = server.package.size();
        release.checksumUrl = server.stub.url(QStringLiteral("/sum"));
    }
    return release;
}

} // namespace

// Each test gets a new installation, server and host window from init(). Services, controllers and
// dialogs are locals of the tests, so they are gone before cleanup() takes down the host and the
// server they use.
class TestUpdateFlow : public QObject
{
    Q_OBJECT

private:
    // One folder for the whole run. It holds the installation, the staging folder and the
    // redirected settings, so init() has to empty these between tests.
    QTemporaryDir m_dir;
    std::unique_ptr<ReleaseServer> m_server;
    std::unique_ptr<QWidget> m_host;

    QString root() const { return m_dir.path() + QStringLiteral("/apps/Vantelo Studio"); }
    // Where the tests expect the installer to work: a folder beside the installation, not inside
    // it. The tests pass in the root alone, so this name has to match the one the installer
    // derives.
    QString staging() const { return m_dir.path() + QStringLiteral("/apps/.vantelo-update"); }

    // The feed address reaches the service through the environment, which is set just for the
    // length of the constructor. m_server must already be running, since its URL is asked for
    // here.
    std::unique_ptr<UpdateService> makeService()
    {
        qputenv("VTL_UPDATE_URL", m_server->feedUrl().toEncoded());
        auto service = std::make_unique<UpdateService>();
        qunsetenv("VTL_UPDATE_URL");
        return service;
    }

    std::unique_ptr<UpdateController> makeController()
    {
        qputenv("VTL_UPDATE_URL", m_server->feedUrl().toEncoded());
        auto controller = std::make_unique<UpdateController>(m_host.get());
        qunsetenv("VTL_UPDATE_URL");
        // The host is handed in as parent, then dropped as owner. Otherwise deleting the host
        // would also delete a controller that the unique_ptr still holds.
        controller->setParent(nullptr); // owned by the test
        return controller;
    }

    // Runs the check and waits until its dialog (if any) has closed again.
    void checkAndWait(UpdateController &controller, bool interactive)
    {
        // The spy has to exist before check(), because the first checkingChanged(true) is emitted
        // during that call. The wait ends when the latest value is false. On a timeout the macro
        // leaves this helper but not its caller, whose next lines still run.
        QSignalSpy checking(&controller, &UpdateController::checkingChanged);
        controller.check(interactive);
        QTRY_VERIFY_WITH_TIMEOUT(!checking.isEmpty() && !checking.constLast().at(0).toBool(), 10000);
    }

private Q_SLOTS:
    // The names and paths must be set before the first QSettings object is made: setPath() does
    // not affect existing objects, and init() already uses one.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QCoreApplication::setOrganizationName(QStringLiteral("Vantelo"));
        QCoreApplication::setApplicationName(QStringLiteral("Vantelo Studio"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path() + QStringLiteral("/config"));
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path() + QStringLiteral("/config"));
    }

    void init()
    {
        // Removes the installation and the staging folder together, as both lie under "apps".
        QDir(m_dir.path() + QStringLiteral("/apps")).removeRecursively();
        // Forgets a skipped version, the start-up choice and a recorded failure, so the tests do
        // not depend on their order.
        QSettings().clear();
        // The files that make the folder count as an installation. The "not installed" row of
        // dialogStates() deletes runtime-files.txt to get the opposite.
        QVERIFY(vtltest::writeTree(root(), {{studioExecutableName(), "#!/bin/sh\n"},
                                            {QStringLiteral("runtime-files.txt"), "VanteloRuntime\n"},
                                            {QStringLiteral("package-files.txt"), "VanteloStudio\nVanteloRuntime\n"}}));
        // The test program runs from its build folder, so the root is pointed at the tree just
        // written.
        overrideInstallRoot(root());
        m_server = std::make_unique<ReleaseServer>();
        QVERIFY(m_server->start());
        m_host = std::make_unique<QWidget>();
        m_host->resize(900, 700);
        // The host has to be really on screen: a child widget counts as visible only while its
        // ancestors are shown, and the polling timers look at isVisible().
        m_host->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
    }

    // QTest also calls this after a failed test. The host goes first and takes along whatever bars
    // or boxes it still owns, while the server is still there.
    void cleanup()
    {
        m_host.reset();
        m_server.reset();
        overrideInstallRoot(QString());
    }

    // The dialog in each state: buttons, progress bar, skip button and status line.
    void dialogStates_data()
    {
        QTest::addColumn<QString>("scenario");
        // The state travels as an int, so the enum needs no registration as a meta type.
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("primary");
        QTest::addColumn<bool>("primaryEnabled");
        QTest::addColumn<QString>("cancel");
        QTest::addColumn<bool>("progressShown");
        QTest::addColumn<bool>("skipShown");
        // An empty status means two things: no text, and a label that is hidden.
        QTest::addColumn<QString>("status");
        QTest::newRow("offer") << "offer" << int(UpdateDialog::Offer) << "立即更新" << true << "以后再说" << false
                               << true << "";
        QTest::newRow("offer, no package here")
            << "no package" << int(UpdateDialog::Offer) << "前往下载" << true << "以后再说" << false << true
            << "无法自动更新：这个版本没有适用于本平台的安装包";
        QTest::newRow("offer, not an installation")
            << "not installed" << int(UpdateDialog::Offer) << "前往下载" << true << "以后再说" << false << true
            << "无法自动更新：当前运行的不是安装包中的 Studio（例如从构建目录运行）";
        QTest::newRow("working") << "working" << int(UpdateDialog::Working) << "正在更新…" << false << "取消" << true
                                 << false << "正在连接…";
        QTest::newRow("unpacking") << "unpacking" << int(UpdateDialog::Working) << "正在更新…" << false << "取消"
                                   << true << false << "校验通过，正在解压…";
        QTest::newRow("ready") << "ready" << int(UpdateDialog::Ready) << "重启并更新" << true << "稍后" << true << false
                               << "新版本已就绪。重启 Studio 即完成更新；也可以稍后，退出时会自动更新。";
        QTest::newRow("download failed") << "download failed" << int(UpdateDialog::Failed) << "重试" << true << "关闭"
                                         << false << false << "下载失败：没有找到已发布的版本";
        QTest::newRow("unpack failed") << "unpack failed" << int(UpdateDialog::Failed) << "重试" << true << "关闭"
                                       << false << false << "安装包里没有找到 Vantelo Studio";
    }

    // Sets the scene for the row, presses the primary button unless the offer itself is wanted,
    // waits for the state to be reached and then compares the whole dialog with the row.
    void dialogStates()
    {
        QFETCH(QString, scenario);
        QFETCH(int, state);
        QFETCH(QString, primary);
        QFETCH(bool, primaryEnabled);
        QFETCH(QString, cancel);
        QFETCH(bool, progressShown);
        QFETCH(bool, skipShown);
        QFETCH(QString, status);

        if (scenario == QLatin1String("not installed"))
            QVERIFY(QFile::remove(root() + QStringLiteral("/runtime-files.txt")));
        if (scenario == QLatin1String("download failed"))
            m_server->stub.route("/sum", vtltest::HttpStub::text(404, "{}"));
        // The package holds a single file, which downloads and unpacks but is not accepted as a
        // Studio, so the failure comes after the unpacking.
        if (scenario == QLatin1String("unpack failed"))
            QVERIFY(m_server->setPackage({{QStringLiteral("VanteloStudio"), "#!/bin/sh\n"}}));
        // The null tag keeps the server's v0.11.0. The last flag is set when the download must
        // still be under way as the test looks, and is off for "unpacking", where it has to
        // complete.
        if (scenario == QLatin1String("working") || scenario == QLatin1String("unpacking"))
            m_server->serve(QString(), true, scenario == QLatin1String("working"));

        // The service and the installer are declared before the dialog, which works with pointers
        // to both, so they are destroyed after it.
        const auto owned = makeService();
        UpdateService &service = *owned;
        UpdateInstaller installer;
        QList<FakeUnpacker *> unpackers;
        // With the fake in place of the real unpacker the dialog rests in the unpacking step,
        // where its texts can be compared.
        if (scenario == QLatin1String("unpacking")) {
            installer.setUnpackerFactory([&unpackers](QObject *parent) {
                unpackers.append(new FakeUnpacker(parent));
                return unpackers.constLast();
            });
        }
        UpdateDialog dialog(releaseOf(*m_server, scenario != QLatin1String("no package")), &service, &installer, true,
                            m_host.get());
        // show() instead of exec(), so the test keeps control and no nested loop runs.
        dialog.show();
        // Connected before the click, so that a fast update cannot finish unnoticed.
        QSignalSpy prepared(&installer, &UpdateInstaller::prepared);
        if (state != UpdateDialog::Offer)
            QTest::mouseClick(dialog.yesButton(), Qt::LeftButton);
        // The factory is called once the download and its checksum are done, so one unpacker in
        // the list marks the start of the unpacking. The plain "working" row has no such wait: it
        // is compared right after the click, while the status still says it is connecting.
        if (scenario == QLatin1String("unpacking"))
            QTRY_COMPARE(unpackers.size(), 1);
        if (state == UpdateDialog::Ready)
            QTRY_COMPARE_WITH_TIMEOUT(prepared.size(), 1, 20000);
        if (state == UpdateDialog::Failed)
            QTRY_COMPARE_WITH_TIMEOUT(int(dialog.state()), int(UpdateDialog::Failed), 20000);

        QCOMPARE(int(dialog.state()), state);
        QCOMPARE(dialog.yesButton()->text(), primary);
        QCOMPARE(dialog.yesButton()->isEnabled(), primaryEnabled);
        QCOMPARE(dialog.cancelButton()->text(), cancel);
        // isVisibleTo() asks whether the widget would show if the dialog did, so the answer does
        // not depend on the state of the window on the desktop.
        QCOMPARE(dialog.progressBar()->isVisibleTo(&dialog), progressShown);
        QVERIFY(!dialog.progressBar()->isError());
        // The dialog was made with the skip option on, so the button exists in every state and is
        // merely hidden outside the offer.
        QVERIFY(dialog.skipButton());
        QCOMPARE(dialog.skipButton()->isVisibleTo(&dialog), skipShown);
        QCOMPARE(dialog.statusLabel()->text(), status);
        QCOMPARE(dialog.statusLabel()->isVisibleTo(&dialog), !status.isEmpty());
        // The bar counts in thousandths, so 1000 is full.
        if (state == UpdateDialog::Ready)
            QCOMPARE(dialog.progressBar()->value(), 1000);
        // The skip button sits between the primary and the Cancel button.
        const int skipAt = dialog.buttonLayout()->indexOf(dialog.skipButton());
        // indexOf() gives -1 for a widget outside the layout, so a skip button that was never
        // added fails here as well.
        QVERIFY(skipAt > dialog.buttonLayout()->indexOf(dialog.yesButton()));
        QVERIFY(skipAt < dialog.buttonLayout()->indexOf(dialog.cancelButton()));
        dialog.reject();
    }

    // The notes for the language, and the placeholder when there are none.
    void dialogNotes()
    {
        // The first dialog keeps the notes it was built with. They are cleared afterwards for the
        // second one alone, and the labels at the end are again those of the first.
        const auto owned = makeService();
        UpdateService &service = *owned;
        UpdateInstaller installer;
        ReleaseInfo release = releaseOf(*m_server);
        UpdateDialog dialog(release, &service, &installer, false, m_host.get());
        QCOMPARE(dialog.notesView()->toPlainText(), QStringLiteral("修复了若干问题。"));
        // With the skip option off there is no button at all, not a hidden one.
        QVERIFY(!dialog.skipButton());
        release.notes.clear();
        UpdateDialog empty(release, &service, &installer, false, m_host.get());
        QCOMPARE(empty.notesView()->toPlainText(), QStringLiteral("（这个版本没有更新说明）"));
        QStringList labels;
        for (const QLabel *label : dialog.findChildren<QLabel *>())
            labels << label->text();
        QVERIFY(labels.contains(QStringLiteral("发现新版本 v0.11.0")));
        // Assumes that the running version is 0.10.6, as the rows of checkOutcomes() do. It has to
        // stay below the feed's 0.11.0, or there would be nothing to offer.
        QVERIFY(labels.contains(QStringLiteral("当前版本 v0.10.6")));
    }

    // The page address and the links of the notes come from the feed: only web pages open.
    void onlyWebPagesOpen_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("opens");
        QTest::newRow("https") << "https://releases.example.invalid/v0.11.0" << true;
        QTest::newRow("http") << "http://releases.example.invalid/v0.11.0" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("share") << "smb://host/share/run.exe" << false;
        // The scheme is a permitted one here but the address names no host, so checking the scheme
        // alone would not pass this row.
        QTest::newRow("no host") << "https:relative" << false;
    }

    void onlyWebPagesOpen()
    {
        QFETCH(QString, url);
        QFETCH(bool, opens);
        UrlSink sink;
        // The refused schemes get a handler too: an address that was opened against the rule would
        // be counted in the sink rather than started on the machine.
        const QStringList schemes{"https", "http", "file", "smb"};
        for (const QString &scheme : schemes)
            QDesktopServices::setUrlHandler(scheme, &sink, "open");
        // Qt keeps a bare pointer to the sink. The guard is declared after the sink and the list,
        // so it runs before they are destroyed, also when a failed comparison returns early.
        auto restore = qScopeGuard([&schemes] {
            for (const QString &scheme : schemes)
                QDesktopServices::unsetUrlHandler(scheme);
        });
        const auto owned = makeService();
        UpdateInstaller installer;
        // Without a package the primary button opens the page, so one dialog covers all three ways
        // to an address: the link in the notes, the page link and the button.
        ReleaseInfo release = releaseOf(*m_server, false);
        release.pageUrl = QUrl(url);
        release.notes = QStringLiteral("[link](%1)").arg(url);
        UpdateDialog dialog(release, owned.get(), &installer, false, m_host.get());
        dialog.show();
        // Emits the view's signal directly, so the test need not find the link's position in the
        // text.
        Q_EMIT dialog.notesView()->anchorClicked(QUrl(url));
        QCOMPARE(sink.opened.size(), opens ? 1 : 0);
        QCOMPARE(dialog.findChild<SableQt::HyperlinkButton *>()->isEnabled(), opens);
        QSignalSpy rejected(&dialog, &QDialog::rejected);
        QTest::mouseClick(dialog.yesButton(), Qt::LeftButton); // "前往下载"
        // The count is a running total: one from the notes, one from the button. The dialog closes
        // after the button in both cases, even if the address was refused.
        QCOMPARE(sink.opened.size(), opens ? 2 : 0);
        QTRY_COMPARE(rejected.size(), 1);
    }

    // Progress: received thousandths of the total and the megabytes, nothing without a total.
    void dialogProgress()
    {
        const auto owned = makeService();
        UpdateService &service = *owned;
        UpdateInstaller installer;
        UpdateDialog dialog(releaseOf(*m_server), &service, &installer, false, m_host.get());
        // The signal is emitted by hand, with no download behind it. 3.5 MB of 10 MB, with 1048576
        // bytes to the MB, is 350 thousandths.
        Q_EMIT service.progress(3 * 1048576 + 524288, 10 * 1048576);
        QCOMPARE(dialog.progressBar()->value(), 350);
        QCOMPARE(dialog.statusLabel()->text(), QStringLiteral("正在下载 3.5 / 10.0 MB"));
        // A total of 0 means unknown. Nothing can be divided by it, so the bar stays at 350 from
        // the step before.
        Q_EMIT service.progress(100, 0);
        QCOMPARE(dialog.progressBar()->value(), 350);
    }

    // "跳过此版本" silences automatic checks for that tag only; asked for, it is offered again,
    // without the skip button.
    void skippedVersionStaysSilentAutomatically()
    {
        auto controller = makeController();
        onDialog(*controller, [](UpdateDialog *dialog) {
            QVERIFY(dialog->skipButton() && dialog->skipButton()->isVisible());
            QTest::mouseClick(dialog->skipButton(), Qt::LeftButton);
        });
        checkAndWait(*controller, false);
        QTRY_VERIFY(!controller->dialog());
        QCOMPARE(QSettings().value(kSkippedVersionKey).toString(), QStringLiteral("v0.11.0"));

        // Automatic: silent.
        int opened = 0;
        // This action is expected not to run, so its timer keeps polling until it is deleted
        // below.
        onDialog(*controller, [&opened](UpdateDialog *dialog) {
            ++opened;
            dialog->reject();
        });
        checkAndWait(*controller, false);
        // 300 ms give the 20 ms poll several chances to catch a dialog that should not be there.
        QTest::qWait(300);
        QCOMPARE(opened, 0);
        // Two requests show that the second check did ask the feed and was silenced by the answer,
        // not left out.
        QCOMPARE(m_server->requestsOf("/feed"), 2);
        // The poll from the silent check is still waiting and would answer the next dialog in
        // place of the action meant for it.
        qDeleteAll(controller->findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly));

        // Asked for: offered, without the skip button.
        bool hadSkip = true;
        onDialog(*controller, [&](UpdateDialog *dialog) {
            hadSkip = dialog->skipButton() != nullptr;
            ++opened;
            dialog->reject();
        });
        checkAndWait(*controller, true);
        QTRY_COMPARE(opened, 1);
        QVERIFY(!hadSkip);

        // A newer tag speaks again automatically.
        m_server->serve(QStringLiteral("v0.12.0"));
        opened = 0;
        onDialog(*controller, [&opened](UpdateDialog *dialog) {
            ++opened;
            dialog->reject();
        });
        checkAndWait(*controller, false);
        QTRY_COMPARE(opened, 1);
    }

    // Cancelling while downloading or unpacking ends the work and clears the staging folder.
    void cancelDuringTheUpdateClearsStaging_data()
    {
        QTest::addColumn<bool>("duringUnpack");
        QTest::newRow("download") << false;
        QTest::newRow("unpack") << true;
    }

    // Drives the update up to the wanted step, presses Cancel there and then looks at what is left
    // on disk and in the controller.
    void cancelDuringTheUpdateClearsStaging()
    {
        QFETCH(bool, duringUnpack);
        m_server->serve(QString(), true, !duringUnpack);
        auto controller = makeController();
        bool killed = false;
        controller->installer()->setUnpackerFactory([&killed](QObject *parent) {
            auto *fake = new FakeUnpacker(parent);
            // The fake reports a kill through a variable of the test, which can still be read
            // after the work is over.
            fake->killedOut = &killed;
            return fake;
        });
        onDialog(*controller, [this, duringUnpack](UpdateDialog *dialog) {
            QTest::mouseClick(dialog->yesButton(), Qt::LeftButton);
            if (duringUnpack) {
                // Waits for the step itself, not for a fixed time: Cancel pressed earlier would
                // test the download instead of the unpacking.
                QTRY_COMPARE(dialog->statusLabel()->text(), QStringLiteral("校验通过，正在解压…"));
                QVERIFY(QFileInfo::exists(staging() + QStringLiteral("/new")));
            } else {
                // The ".part" file proves that the download has begun to write, so there is
                // something for the cancelling to clear.
                QTRY_VERIFY(QFileInfo::exists(staging() + QLatin1Char('/') + m_server->assetName()
                                              + QStringLiteral(".part")));
                QTest::qWait(100);
            }
            QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        });
        checkAndWait(*controller, true);
        QTRY_VERIFY_WITH_TIMEOUT(!controller->dialog(), 10000);
        QVERIFY(!QFileInfo::exists(staging()));
        // The unpacker is killed in the unpack row. In the download row none has been started, so
        // the flag stays false.
        QCOMPARE(killed, duringUnpack);
        QCOMPARE(controller->preparedTag(), QString());
        QVERIFY(controller->finishOnExit(true, nullptr)); // nothing to install
    }

    // A release without a package here offers its page instead.
    void noPackageOffersTheReleasePage()
    {
        // The null tag keeps v0.11.0, and false leaves the package for this platform out of the
        // feed.
        m_server->serve(QString(), false);
        UrlSink sink;
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &sink, "open");
        auto restore = qScopeGuard([] { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); });
        auto controller = makeController();
        QString primary;
        onDialog(*controller, [&primary](UpdateDialog *dialog) {
            primary = dialog->yesButton()->text();
            QTest::mouseClick(dialog->yesButton(), Qt::LeftButton);
        });
        checkAndWait(*controller, true);
        QTRY_VERIFY(!controller->dialog());
        QCOMPARE(primary, QStringLiteral("前往下载"));
        QCOMPARE(sink.opened, QList<QUrl>{QUrl(QStringLiteral("https://releases.example.invalid/v0.11.0"))});
        // Neither the checksum nor the package was asked for, so no update was attempted on the
        // way to the page.
        QCOMPARE(m_server->requestsOf("/sum") + m_server->requestsOf("/pkg"), 0);
    }

    // "稍后" keeps the prepared update for the exit; a further check on request says so
    // without asking the feed; "重启并更新" asks for the restart.
    void preparedUpdateWaitsForTheExit()
    {
        auto controller = makeController();
        QSignalSpy restart(controller.get(), &UpdateController::restartRequested);
        onDialog(*controller, [](UpdateDialog *dialog) {
            QTest::mouseClick(dialog->yesButton(), Qt::LeftButton);
            QTRY_COMPARE_WITH_TIMEOUT(int(dialog->state()), int(UpdateDialog::Ready), 20000);
            // In the Ready state the Cancel button is "稍后": it closes the dialog but keeps the
            // prepared files, whereas during the work it throws them away.
            QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        });
        checkAndWait(*controller, true);
        QTRY_VERIFY_WITH_TIMEOUT(!controller->dialog(), 20000);
        QCOMPARE(controller->preparedTag(), QStringLiteral("v0.11.0"));
        QCOMPARE(restart.size(), 0);
        QVERIFY(hasInfoBar(*m_host, QStringLiteral("新版本 v0.11.0 已就绪"), QStringLiteral("退出 Studio 时会自动完成更新")));
        QVERIFY(QFileInfo(controller->installer()->preparedRoot() + QLatin1Char('/') + studioExecutableName()).isFile());

        // The count so far is the baseline: with an update prepared, none of the following checks
        // may add a request.
        const int feeds = m_server->requestsOf("/feed");
        // A new spy, so that the signals of the first check do not count.
        QSignalSpy checking(controller.get(), &UpdateController::checkingChanged);
        controller->check(true);
        QCOMPARE(checking.size(), 0);
        QVERIFY(hasInfoBar(*m_host, QStringLiteral("新版本 v0.11.0 已下载"), QStringLiteral("退出 Studio 时会自动完成更新")));
        controller->check(false); // an automatic one says nothing
        controller->startupCheck();
        QCOMPARE(checking.size(), 0);
        QCOMPARE(m_server->requestsOf("/feed"), feeds);

        // A swap that cannot start is reported, and told again at the next start.
        QVERIFY(QDir().mkpath(staging() + QStringLiteral("/swap.sh/blocked")));
        QString message;
        QVERIFY(!controller->finishOnExit(false, &message));
        QCOMPARE(message, QStringLiteral("无法写入 %1").arg(staging() + QStringLiteral("/swap.sh")));
        // Stored in the settings, so the message outlives this controller and is there for the
        // next one.
        controller->recordUnstartedUpdate(message);
        QDir(staging() + QStringLiteral("/swap.sh")).removeRecursively();

        controller.reset(); // the Studio has ended, and its update with it
        auto next = makeController();
        // With the check at start-up turned off, the notice has to come from the record alone.
        QSettings().setValue(kCheckAtStartupKey, false);
        next->startupCheck();
        QVERIFY(hasInfoBar(*m_host, QStringLiteral("上次更新没有完成，仍在使用原来的版本"), message));
        QVERIFY(!QFileInfo::exists(staging()));
    }

    // The same button is pressed twice: first as "立即更新", then, once the dialog is Ready, as
    // "重启并更新". The controller merely asks for the restart, and the update stays prepared for the
    // exit.
    void restartIntoThePreparedUpdate()
    {
        auto controller = makeController();
        QSignalSpy restart(controller.get(), &UpdateController::restartRequested);
        onDialog(*controller, [](UpdateDialog *dialog) {
            QTest::mouseClick(dialog->yesButton(), Qt::LeftButton);
            QTRY_COMPARE_WITH_TIMEOUT(int(dialog->state()), int(UpdateDialog::Ready), 20000);
            QTest::mouseClick(dialog->yesButton(), Qt::LeftButton);
        });
        checkAndWait(*controller, true);
        QTRY_COMPARE_WITH_TIMEOUT(restart.size(), 1, 20000);
        QCOMPARE(controller->preparedTag(), QStringLiteral("v0.11.0"));
    }

    // A failed download offers a retry that starts over and can succeed.
    void retryAfterAFailedDownload()
    {
        // The feed still answers and the release is offered. It is the checksum request that
        // fails, after the user has agreed.
        m_server->stub.route("/sum", vtltest::HttpStub::text(500, ""));
        auto controller = makeController();
        onDialog(*controller, [this](UpdateDialog *dialog) {
            QTest::mouseClick(dialog->yesButton(), Qt::LeftButton);
            QTRY_COMPARE(int(dialog->state()), int(UpdateDialog::Failed));
            QCOMPARE(dialog->statusLabel()->text(), QStringLiteral("下载失败：服务器返回 HTTP 500"));
            // Puts the working answers back while the dialog is still open, so the next click, now
            // "重试", goes through the whole download again.
            m_server->serve();
            QTest::mouseClick(dialog->yesButton(), Qt::LeftButton);
            QTRY_COMPARE_WITH_TIMEOUT(int(dialog->state()), int(UpdateDialog::Ready), 20000);
            // Closing a Ready dialog this way counts as "稍后": the tag is still prepared
            // afterwards.
            dialog->reject();
        });
        checkAndWait(*controller, true);
        QTRY_VERIFY_WITH_TIMEOUT(!controller->dialog(), 20000);
        QCOMPARE(controller->preparedTag(), QStringLiteral("v0.11.0"));
    }

    // What a check says: only checks on request speak of failures and of being up to date.
    void checkOutcomes_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<bool>("serverUp");
        QTest::addColumn<bool>("interactive");
        // An empty title means that no bar may appear. An empty content with a title means that
        // just the start of the text is compared.
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("content");
        QTest::newRow("up to date, asked") << "v0.10.6" << true << true << "已是最新版本" << "当前版本 v0.10.6";
        QTest::newRow("up to date, automatic") << "0.10.6" << true << false << "" << "";
        // Versions compare by number, part by part: 9 is below 10, so v0.9 is older than 0.10.6,
        // although as text it would sort after it.
        QTest::newRow("older, asked") << "v0.9" << true << true << "已是最新版本" << "当前版本 v0.10.6";
        QTest::newRow("no server, asked") << "" << false << true << "检查更新失败" << "";
        QTest::newRow("no server, automatic") << "" << false << false << "" << "";
    }

    void checkOutcomes()
    {
        QFETCH(QString, tag);
        QFETCH(bool, serverUp);
        QFETCH(bool, interactive);
        QFETCH(QString, title);
        QFETCH(QString, content);
        if (!tag.isEmpty())
            m_server->serve(tag);
        // The controller is made while the server still exists, because the address comes from it.
        // Removing the server afterwards leaves an address where nobody answers.
        auto controller = makeController();
        if (!serverUp)
            m_server.reset();
        QSignalSpy checking(controller.get(), &UpdateController::checkingChanged);
        controller->check(interactive);
        controller->check(interactive); // a second one while checking does nothing
        // One signal after two calls: the first was emitted at once, the second call was ignored.
        QCOMPARE(checking.size(), 1);
        QVERIFY(controller->isChecking());
        QTRY_COMPARE_WITH_TIMEOUT(checking.size(), 2, 10000);
        QCOMPARE(checking.at(0).at(0).toBool(), true);
        QCOMPARE(checking.at(1).at(0).toBool(), false);
        const QList<SableQt::InfoBar *> bars = infoBars(*m_host);
        if (title.isEmpty()) {
            QCOMPARE(bars.size(), 0);
            return;
        }
        QCOMPARE(bars.size(), 1);
        QCOMPARE(bars.constFirst()->title(), title);
        if (!content.isEmpty())
            QCOMPARE(bars.constFirst()->content(), content);
        else
            QVERIFY(bars.constFirst()->content().startsWith(QStringLiteral("网络错误: ")));
    }

    // A check the feed keeps waiting (a byte now and then) can be stopped: no word, no dialog,
    // and a new check may start.
    void aRunningCheckCanBeCancelled()
    {
        // 600 pieces 100 ms apart last about a minute, far longer than the waits below, so the
        // check cannot end on its own.
        vtltest::HttpStub::Response trickle = vtltest::HttpStub::text(200, QByteArray());
        for (int i = 0; i < 600; ++i)
            trickle.pieces << QByteArray(" ");
        trickle.pieceGapMs = 100;
        m_server->stub.route("/feed", trickle);
        auto controller = makeController();
        QSignalSpy checking(controller.get(), &UpdateController::checkingChanged);
        QSignalSpy failed(controller->service(), &UpdateService::failed);
        controller->check(true);
        // Cancels only after the request has reached the server, so that a running transfer is
        // stopped and not one still to be sent.
        QTRY_VERIFY_WITH_TIMEOUT(!m_server->stub.requests.isEmpty(), 10000);
        controller->cancelCheck();
        QVERIFY(!controller->isChecking());
        // One signal for the start, one for the stop, the latter emitted within cancelCheck()
        // itself.
        QCOMPARE(checking.size(), 2);
        QCOMPARE(checking.at(1).at(0).toBool(), false);
        // Leaves time for a late error from the aborted request, which must not surface as a
        // failure or a bar.
        QTest::qWait(500);
        QCOMPARE(failed.size(), 0);
        QCOMPARE(infoBars(*m_host).size(), 0);
        QVERIFY(!controller->dialog());
        controller->cancelCheck(); // none runs: nothing
        QCOMPARE(checking.size(), 2);

        m_server->serve(QStringLiteral("0.10.6"));
        checkAndWait(*controller, true);
        QVERIFY(hasInfoBar(*m_host, QStringLiteral("已是最新版本"), QStringLiteral("当前版本 v0.10.6")));
    }

    // The start-up step: the notices of the last swap always, the check only when allowed.
    void startupStep_data()
    {
        QTest::addColumn<bool>("checkAtStartup");
        QTest::newRow("check at start-up") << true;
        QTest::newRow("no check at start-up") << false;
    }

    // Lays out what a finished swap leaves behind, runs the start-up step and checks the notice,
    // the cleaning up and whether the feed was asked.
    void startupStep()
    {
        QFETCH(bool, checkAtStartup);
        QVERIFY(vtltest::writeTree(staging(), {{QStringLiteral("restore-notice.txt"),
                                                "Some user files could not be restored automatically.\nx: y\n"},
                                               {QStringLiteral("swap.sh"), "s"}}));
        m_server->serve(QStringLiteral("v0.10.6"));
        auto controller = makeController();
        // init() has cleared the settings, so this is the default.
        QCOMPARE(controller->checkAtStartup(), true);
        controller->setCheckAtStartup(checkAtStartup);
        QCOMPARE(controller->checkAtStartup(), checkAtStartup);

        QString title;
        QString content;
        QString yes;
        // Starts as true, so that a box that never came up fails the test too.
        bool cancelShown = true;
        auto *poll = new QTimer(controller.get());
        poll->setInterval(20);
        // Polls for the box through the host, since it is not the controller's dialog and
        // onDialog() would not see it. The timer pointer is captured by value, as the rest of the
        // locals are by reference.
        connect(poll, &QTimer::timeout, poll, [&, poll] {
            SableQt::MessageBox *box = m_host->findChild<SableQt::MessageBox *>();
            if (!box || !box->isVisible())
                return;
            poll->stop();
            title = box->titleLabel()->text();
            content = box->content();
            yes = box->yesButton()->text();
            cancelShown = box->cancelButton()->isVisible();
            QTest::mouseClick(box->yesButton(), Qt::LeftButton);
        });
        poll->start();
        QSignalSpy checking(controller.get(), &UpdateController::checkingChanged);
        // Returns once the notice has been confirmed, so the poll must be running before this
        // call, and the texts can be compared right after it without waiting.
        controller->startupCheck();
        QCOMPARE(title, QStringLiteral("更新已完成，部分原有文件已保留到备份目录"));
        // The line break at the end of the notice file is trimmed, the one between its lines
        // stays.
        QCOMPARE(content, QStringLiteral("Some user files could not be restored automatically.\nx: y"));
        QCOMPARE(yes, QStringLiteral("确定"));
        QVERIFY(!cancelShown);
        QVERIFY(!QFileInfo::exists(staging()));
        // The start of the check is signalled before startupCheck() returns, so this count needs
        // no wait. Its end comes later and does.
        QCOMPARE(checking.size(), checkAtStartup ? 1 : 0);
        if (checkAtStartup) {
            QTRY_COMPARE(checking.size(), 2);
            QCOMPARE(infoBars(*m_host).size(), 0); // automatic and up to date: silent
        }
        QCOMPARE(m_server->requestsOf("/feed"), checkAtStartup ? 1 : 0);
    }
};

QTEST_MAIN(TestUpdateFlow)
#include "tst_updateflow.moc"
