/*
 * Builds the main window around four pages and passes signals between them, so that a change in
 * the designer reaches the preview and what a running preview observes goes back to the designer.
 * Two flows need care: the export, which asks its questions in nested event loops, works on
 * another thread and reports back through a queued call, and the close, which can be refused at
 * several stages. Both flows share state flags, so a second export cannot start and the window
 * does not close while one is running. A dragged project file is looked up once on entry, kept in
 * members and used at the drop. Code that runs after a nested loop checks a guarded pointer before
 * it touches the window again.
 */
#include "studio/app/mainwindow.h"

#include "core/common/pathtext.h"
#include "core/project/project.h"
#include "gui/levelinfobar.h"
#include "gui/sharedkeys.h"
#include "gui/userguide.h"
#include "kit/common/sableconfig.h"
#include "kit/common/sableicon.h"
#include "kit/components/basic/label.h"
#include "kit/components/basic/progress.h"
#include "kit/components/buttons/button.h"
#include "kit/components/dialogs/messagebox.h"
#include "kit/components/dialogs/messageboxbase.h"
#include "services/export/appexport.h"
#include "studio/designer/designerpage.h"
#include "studio/app/previewpage.h"
#include "studio/studioshared.h"
#include "studio/workspace/projectdatapage.h"
#include "studio/app/settingspage.h"
#include "studio/app/updatecontrol.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMimeData>
#include <QPointer>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <cmath>
#include <utility>

namespace vtl {

namespace {

constexpr int kPreferredWidth = 1440;
constexpr int kPreferredHeight = 900;
constexpr double kScreenShare = 0.92;
constexpr int kMinimumWidth = 1000;
constexpr int kMinimumHeight = 640;
constexpr int kStartupTasksDelayMs = 1500;

// Shown while an export runs; it goes away only when the export is done.
class ExportProgressDialog : public SableQt::MessageBoxBase
{
public:
    ExportProgressDialog(const QString &appName, QWidget *parent)
        : SableQt::MessageBoxBase(parent)
    {
        setObjectName(QStringLiteral("exportProgressDialog"));
        auto *title = new SableQt::SubtitleLabel(MainWindow::tr("正在导出应用"), this);
        auto *body = new SableQt::BodyLabel(MainWindow::tr("正在打包“%1”，请稍候…").arg(appName), this);
        body->setWordWrap(true);
        body->setObjectName(QStringLiteral("exportProgressText"));
        auto *bar = new SableQt::IndeterminateProgressBar(this, true);
        bar->setMinimumWidth(360);
        viewLayout()->addWidget(title);
        viewLayout()->addWidget(body);
        viewLayout()->addWidget(bar);
        buttonGroup()->hide();
        // With the buttons hidden and clicks on the mask ignored, Escape and a close event remain
        // as ways out; the two handlers below block them.
        setClosableOnMaskClicked(false);
    }

    // Must be set before accept() is called from the export's answer; until then Escape and close
    // events are swallowed.
    bool closeAllowed = false;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // QDialog answers Escape with reject(), which would end exec() while the worker is still
        // exporting, so the key is consumed here and never reaches the base class.
        if (!closeAllowed && event->key() == Qt::Key_Escape) {
            event->accept();
            return;
        }
        SableQt::MessageBoxBase::keyPressEvent(event);
    }

    void closeEvent(QCloseEvent *event) override
    {
        if (closeAllowed)
            SableQt::MessageBoxBase::closeEvent(event);
        else
            event->ignore();
    }
};

} // namespace

MainWindow::MainWindow(const StudioParts &parts, QWidget *parent)
    : SableQt::SableWindow(parent)
    , openExternal([](const QUrl &url) { QDesktopServices::openUrl(url); })
    , m_parts(completedParts(parts))
{
    setWindowIcon(QIcon(QStringLiteral(":/vantelo/logo.png")));
    setAcceptDrops(true);

    // The designer comes first because the data page is built on it. All four pages must exist
    // before addNavigation() and connectPages(), which use the pointers without checking them.
    m_designer = m_parts.createDesignerPage(this);
    m_data = m_parts.createDataPage(m_designer, this);
    m_preview = new PreviewPage(this);
    m_settings = new SettingsPage(this);

    addNavigation();

    SableQt::SableConfig *config = SableQt::SableConfig::instance();
    // The signal reports later changes only, so the current value is applied once by hand.
    setMicaEffectEnabled(config->micaEnabled());
    connect(config, &SableQt::SableConfig::micaEnabledChanged, this, &SableQt::SableWindow::setMicaEffectEnabled);
    connectPages();

    m_update = m_parts.createUpdateControl(this);
    connect(m_settings, &SettingsPage::checkUpdateRequested, m_update, [this] { m_update->checkNow(true); });
    connect(m_settings, &SettingsPage::cancelUpdateCheckRequested, m_update, [this] { m_update->cancelCheck(); });
    connect(m_update, &UpdateControl::checkingChanged, m_settings, &SettingsPage::setUpdateChecking);
    m_settings->setUpdateControl(m_update);
    // The flag must be set before close(), because closeEvent() reads it to tell a restart for an
    // update from an ordinary close.
    connect(m_update, &UpdateControl::restartRequested, this, [this] {
        m_relaunchAfterUpdate = true;
        close();
    });
    // With m_update as the context object, the timer's call is dropped if the update control is
    // destroyed before the delay is over.
    QTimer::singleShot(kStartupTasksDelayMs, m_update, [this] { m_update->startupTasks(); });

    m_exportAction = new QAction(this);
    m_exportAction->setObjectName(QStringLiteral("exportAction"));
    m_exportAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
    connect(m_exportAction, &QAction::triggered, this, &MainWindow::exportApplication);
    addAction(m_exportAction);
    // The navigation entry was added before the action existed, so its tooltip is set here, where
    // the shortcut text can be read from the action. The key "export" must match the one in
    // addNavigation().
    if (QWidget *entry = navigationInterface()->widget(QStringLiteral("export"))) {
        entry->setToolTip(QStringLiteral("%1 (%2)").arg(
            tr("导出应用"), m_exportAction->shortcut().toString(QKeySequence::NativeText)));
    }

    if (QScreen *screen = QGuiApplication::primaryScreen())
        fitToScreen(screen->availableGeometry());
    else
        setMinimumSize(QSize(kMinimumWidth, kMinimumHeight).boundedTo(size()));

    // Nothing the designer emitted before connectPages() reached the preview or the title, so both
    // get their first state directly.
    m_preview->setProject(m_designer->currentProject());
    updateWindowTitle();
}

MainWindow::~MainWindow()
{
    // The pages outlive this body; nothing they still emit may reach a half-destroyed window.
    disconnect(m_designer, nullptr, this, nullptr);
    disconnect(m_data, nullptr, this, nullptr);
    // Docking follows the disconnects, so signals the data page emits meanwhile no longer run this
    // window's handlers. It also covers a window destroyed without an accepted close.
    m_data->dockLogicWindow();
}

void MainWindow::addNavigation()
{
    SableQt::NavigationInterface *navigation = navigationInterface();
    addSubInterface(m_designer, iconOf(SableQt::SableIcon::Edit), tr("界面设计"), QStringLiteral("design"),
                    SableQt::Top, false);
    addSubInterface(m_data, iconOf(SableQt::SableIcon::BookShelf), tr("工程数据"), QStringLiteral("data"),
                    SableQt::Top, false);
    connect(m_data, &ProjectDataPage::showDesignRequested, this, [this] { switchTo(QStringLiteral("design")); });
    connect(m_data, &ProjectDataPage::showDataRequested, this, [this] { switchTo(QStringLiteral("data")); });
    addSubInterface(m_preview, iconOf(SableQt::SableIcon::Play), tr("预览运行"), QStringLiteral("preview"),
                    SableQt::Top, false);

    SableQt::NavigationTreeWidget *recent = navigation->addItem(
        QStringLiteral("recent"), iconOf(SableQt::SableIcon::History), tr("最近打开"), SableQt::Bottom, QString(), false);
    recent->setToolTip(tr("最近打开"));
    connect(recent, &SableQt::NavigationWidget::clicked, this, [this, recent] {
        // The menu opens level with the top of the entry, 4 pixels to the right of its edge.
        m_designer->showRecentProjectsMenu(recent->mapToGlobal(QPoint(recent->width() + 4, 0)));
    });

    SableQt::NavigationTreeWidget *exportEntry =
        navigation->addItem(QStringLiteral("export"), iconOf(SableQt::SableIcon::Application), tr("导出应用"),
                            SableQt::Bottom, QString(), false);
    connect(exportEntry, &SableQt::NavigationWidget::clicked, this, &MainWindow::exportApplication);

    m_helpAction = new QAction(tr("使用帮助"), this);
    m_helpAction->setObjectName(QStringLiteral("helpAction"));
    m_helpAction->setShortcut(QKeySequence(Qt::Key_F1));
    addAction(m_helpAction);
    connect(m_helpAction, &QAction::triggered, this, [this] {
        // The guide gets a callback that may run later, so it holds a guarded pointer to the
        // designer instead of relying on the window's member.
        const QPointer<DesignerPage> designer(m_designer);
        showUserGuide(this, [designer](const QString &path) {
            if (designer)
                designer->openProject(path);
        });
    });
    SableQt::NavigationTreeWidget *help = navigation->addItem(
        QStringLiteral("help"), iconOf(SableQt::SableIcon::Question), m_helpAction->text(), SableQt::Bottom,
        QString(), false);
    help->setToolTip(QStringLiteral("%1 (F1)").arg(m_helpAction->text()));
    help->setAccessibleName(m_helpAction->text());
    // The click triggers the action instead of calling the guide itself, so F1 and the entry share
    // one handler.
    connect(help, &SableQt::NavigationWidget::clicked, m_helpAction, &QAction::trigger);

    addSubInterface(m_settings, iconOf(SableQt::SableIcon::Setting), tr("设置"), QStringLiteral("settings"),
                    SableQt::Bottom, false);
}

void MainWindow::connectPages()
{
    connect(m_designer, &DesignerPage::workspaceRequested, m_data, &ProjectDataPage::showLogic);
    connect(m_designer, &DesignerPage::projectChanged, this, [this](bool keepPreview) {
        // The stop comes before setProject(), which resizes the preview surface only when nothing
        // runs. With keepPreview the running page stays as it was built, and the new project is
        // stored for the next start.
        if (!keepPreview)
            m_preview->stopForDesignChange();
        m_preview->setProject(m_designer->currentProject());
    });
    connect(m_designer, &DesignerPage::titleChanged, this, [this] { updateWindowTitle(); });
    connect(m_designer, &DesignerPage::notify, this, [this](const QString &title, const QString &content, bool error) {
        if (error)
            showLevelInfoBar(this, title, content, kLevelError, 4000);
        else
            showLevelInfoBar(this, title, content, kLevelSuccess, 1500);
    });
    connect(m_designer, &DesignerPage::warning, this, [this](const QString &title, const QString &content) {
        showLevelInfoBar(this, title, content, kLevelWarning, 3000);
    });

    connect(m_preview, &PreviewPage::exportRequested, this, &MainWindow::exportApplication);
    // Here the flow turns round: what a live run sees on its links is recorded in the design.
    connect(m_preview, &PreviewPage::endpointObserved, m_designer, &DesignerPage::recordObservedEndpoint);
    connect(m_preview, &PreviewPage::textSampleObserved, m_designer, &DesignerPage::recordTextSample);
    // The designer acts on it from the event loop, once the emitting dialog has returned.
    connect(m_preview, &PreviewPage::receivePointRequested, m_designer, &DesignerPage::createReceivePoint,
            Qt::QueuedConnection);
}

bool MainWindow::openProject(const QString &path)
{
    return m_designer->openProject(path);
}

void MainWindow::updateWindowTitle()
{
    setWindowTitle(QStringLiteral("%1 — Vantelo Studio").arg(m_designer->documentTitle()));
}

void MainWindow::fitToScreen(const QRect &available)
{
    // Example: an available area of 1366 x 728 gives 1257 x 670, both under the preferred size. An
    // area of 1920 x 1040 gives 1766 x 957, which is cut to 1440 x 900.
    const auto share = [](int length) { return int(std::lround(length * kScreenShare)); };
    const QSize size(std::min(kPreferredWidth, share(available.width())),
                     std::min(kPreferredHeight, share(available.height())));
    // The kit's own minimum would keep a small screen's window larger than the screen.
    setMinimumSize(0, 0);
    resize(size);
    QRect frame(QPoint(0, 0), size);
    // The centre is taken from the rectangle itself, not from half its size, because the available
    // area need not start at 0,0 when a taskbar or another screen lies beside it.
    frame.moveCenter(available.center());
    move(frame.topLeft());
    // Done after resize(), since the bound is the size actually taken. An area of 1024 x 600 gives
    // a window of 942 x 552, and that also becomes its minimum.
    setMinimumSize(QSize(kMinimumWidth, kMinimumHeight).boundedTo(this->size()));
}

// Reached from the navigation entry, the shortcut and the preview page. m_askingExport covers the
// questions and m_exporting the work, so a call that arrives through a nested event loop returns
// at once. Each early exit after the first flag is set must go through doneAsking(), or no further
// export could start.
void MainWindow::exportApplication()
{
    if (m_exporting || m_askingExport)
        return;
    // The dialogs below run nested event loops in which the window can be destroyed. After each of
    // them self is tested before any member is used.
    const QPointer<MainWindow> self(this);
    m_askingExport = true;
    const auto doneAsking = [self] {
        if (self)
            self->m_askingExport = false;
    };

    // A local copy: the questions and the worker all deal with the project as it was when the
    // export was asked for.
    const Project project = m_designer->currentProject();
    QSettings settings;
    QString start = settings.value(kLastExportDirKey).toString();
    // The start folder is the last one used if it still exists, then the project's own folder,
    // then the desktop for a project that was never saved.
    if (start.isEmpty() || !QFileInfo(start).isDir()) {
        start = project.filePath.isEmpty()
                    ? standardFolder(QStandardPaths::DesktopLocation, nullptr)
                    : QFileInfo(project.filePath).absolutePath();
    }
    const QString folder =
        QFileDialog::getExistingDirectory(this, tr("选择导出目录"), start, QFileDialog::ShowDirsOnly);
    if (!self || folder.isEmpty()) {
        doneAsking();
        return;
    }
    // The dialog shows a name that is not valid UTF-8 as its twin's text: neither is taken.
    QString refusal;
    if (!checkPathText(folder, &refusal)) {
        showLevelInfoBar(this, tr("导出失败"), refusal, kLevelError, 5000);
        doneAsking();
        return;
    }
    // Remembered even when the export goes no further.
    settings.setValue(kLastExportDirKey, folder);

    // Becomes true only after the user agrees to replace the target. If nothing was there, the
    // exporter is told false, so it has no consent to overwrite something that appears in the
    // meantime.
    bool overwrite = false;
    const QString target = m_parts.exportPath(project, folder);
    // A link whose target is gone is in the way all the same.
    // Paths and file names are shown as they are, never as markup.
    const auto ask = [this](const QString &title, const QString &text, const QString &name, const QString &yes) {
        // The box is a child of the window and dies with it if the window goes during exec(). The
        // guarded pointer is then null and the delete does nothing, where a plain pointer would be
        // deleted twice.
        QPointer<SableQt::MessageBox> box = new SableQt::MessageBox(title, text, this);
        box->setObjectName(name);
        box->contentLabel()->setTextFormat(Qt::PlainText);
        box->yesButton()->setText(yes);
        box->cancelButton()->setText(tr("取消"));
        const int answer = box->exec();
        delete box;
        return answer == QDialog::Accepted;
    };
    if (!target.isEmpty() && exportTargetExists(target)) {
        const bool yes = ask(tr("覆盖已有应用？"), tr("“%1”已存在，是否覆盖？").arg(QDir::toNativeSeparators(target)),
                             QStringLiteral("overwriteQuestion"), tr("覆盖"));
        if (!self || !yes) {
            doneAsking();
            return;
        }
        overwrite = true;
    }
    // A project can come from someone else, and the export is handed on: files from outside
    // the project's folder go into it only when the user has seen them.
    const QStringList outside = filesFromOutsideProject(project);
    if (!outside.isEmpty()) {
        constexpr int kListed = 10;
        QStringList lines;
        for (const QString &path : outside.mid(0, kListed))
            lines << QDir::toNativeSeparators(path);
        // With 12 files, ten are listed and this line speaks of 2 more; with exactly ten it is
        // left out.
        if (outside.size() > kListed)
            lines << tr("……以及另外 %1 个文件").arg(outside.size() - kListed);
        const bool yes = ask(tr("导出项目文件夹之外的文件？"),
                             tr("项目引用了项目文件夹之外的文件，导出会把它们复制到应用中：\n%1").arg(lines.join(u'\n')),
                             QStringLiteral("outsideFilesQuestion"), tr("导出"));
        if (!self || !yes) {
            doneAsking();
            return;
        }
    }
    // No event loop runs between clearing this flag and setting the next one, so no second export
    // can slip in between.
    m_askingExport = false;

    m_exporting = true;
    // Read here on the GUI thread and handed to the worker by value.
    const ExportAppearance appearance = readAppearance();
    auto *dialog = new ExportProgressDialog(project.appName, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);

    // The worker owns copies of all it needs and touches no widget; the answer goes back to
    // the GUI thread, which looks there whether window and dialog still exist.
    const QPointer<ExportProgressDialog> progress(dialog);
    const ExportFunction exporter = m_parts.exportApplication;
    QThread *worker = QThread::create([self, progress, exporter, project, folder, overwrite, appearance] {
        QString error;
        const QString path = exporter(project, folder, &error, overwrite, appearance);
        // Posted to the application object, not the window, because the window may be gone by the
        // time the worker ends. The guarded pointers are only carried by the worker; they are
        // tested and used on the GUI thread, where the widgets are destroyed.
        QMetaObject::invokeMethod(
            qApp,
            [self, progress, folder, path, error] {
                if (progress) {
                    progress->closeAllowed = true;
                    progress->accept();
                }
                // accept() only asks the dialog's loop to end, so finishExport() runs before
                // exec() returns in exportApplication().
                if (self)
                    self->finishExport(folder, path, error);
            },
            Qt::QueuedConnection);
    });
    // The thread has no parent, so destroying the window does not destroy a running thread; it is
    // deleted once it has finished.
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
    // Blocks this function but keeps events flowing, which is how the worker's queued answer gets
    // delivered.
    dialog->exec();
}

// The path decides the outcome: empty means failure, with the reason in error. A path together
// with a text in error is a success with a remark, shown as a warning for longer.
void MainWindow::finishExport(const QString &folder, const QString &path, const QString &error)
{
    // Cleared before anything else, so that after a failure as well the window can close and a new
    // export can start.
    m_exporting = false;
    if (path.isEmpty()) {
        showLevelInfoBar(this, tr("导出失败"), error, kLevelError, 5000);
        return;
    }
    // What the export found beside the application and left alone is named with it.
    if (error.isEmpty())
        showLevelInfoBar(this, tr("导出完成"), QDir::toNativeSeparators(path), kLevelSuccess, 4000);
    else
        showLevelInfoBar(this, tr("导出完成"), QDir::toNativeSeparators(path) + u'\n' + error, kLevelWarning, 8000);
    // An empty std::function would throw when called, so clearing openExternal is a valid way to
    // open nothing. It gets the chosen folder, not the exported path.
    if (openExternal)
        openExternal(QUrl::fromLocalFile(folder));
}

// The checks that can refuse come first and the steps that end the session last: a running export,
// then unsaved work, then the update. A refused close therefore leaves the preview running.
void MainWindow::closeEvent(QCloseEvent *event)
{
    if (m_exporting) {
        event->ignore();
        return;
    }
    if (!m_designer->maybeSave()) {
        // The user chose to stay, so the wish to restart is dropped; otherwise a later ordinary
        // close would still be handled as an update restart.
        m_relaunchAfterUpdate = false;
        event->ignore();
        return;
    }
    QString error;
    // Called only once saving is settled, so the update is not begun for a window that then stays
    // open over unsaved work.
    if (!m_update->finishOnExit(m_relaunchAfterUpdate, &error)) {
        if (m_relaunchAfterUpdate) {
            m_relaunchAfterUpdate = false;
            showLevelInfoBar(this, tr("无法安装更新"), error, kLevelError, 6000);
            event->ignore();
            return;
        }
        // An ordinary close goes on; the next start tells the user the update did not happen.
        m_update->recordUnstartedUpdate(error);
    }
    m_preview->stopForDesignChange();
    SableQt::SableWindow::closeEvent(event);
    // The base class may still refuse the close; the logic window is docked only if the main
    // window really goes.
    if (event->isAccepted())
        m_data->dockLogicWindow();
}

void MainWindow::dragEnterEvent(QDragEnterEvent *event)
{
    m_dragRefusal.clear();
    m_draggedProject = projectFileFromMimeData(event->mimeData(), &m_dragRefusal);
    // A project file that cannot be taken is accepted as a drag too, because only then does the
    // drop arrive where its reason is shown. Everything else goes to the base class.
    if (m_draggedProject.isEmpty() && m_dragRefusal.isEmpty()) {
        SableQt::SableWindow::dragEnterEvent(event);
        return;
    }
    event->setDropAction(event->proposedAction());
    event->accept();
}

void MainWindow::dragLeaveEvent(QDragLeaveEvent *event)
{
    m_draggedProject.clear();
    m_dragRefusal.clear();
    SableQt::SableWindow::dragLeaveEvent(event);
}

void MainWindow::dropEvent(QDropEvent *event)
{
    // Taking the values out leaves both members empty, so a later drop cannot reuse them. The
    // drop's own data is not read again.
    const QString path = std::exchange(m_draggedProject, QString());
    const QString refusal = std::exchange(m_dragRefusal, QString());
    if (path.isEmpty() && refusal.isEmpty()) {
        SableQt::SableWindow::dropEvent(event);
        return;
    }
    event->acceptProposedAction();
    if (!refusal.isEmpty()) {
        // The text is looked up in the designer page's translation context, so it shares that
        // page's translation; with tr() it would be searched under this class.
        showLevelInfoBar(this, QCoreApplication::translate("vtl::DesignerPage", "无法打开工程"), refusal, kLevelError,
                         4000);
        return;
    }
    m_designer->openProject(path);
}

QString projectFileFromMimeData(const QMimeData *data, QString *refusal)
{
    if (!data || !data->hasUrls())
        return QString();
    for (const QUrl &url : data->urls()) {
        QString why;
        const QString path = localFileOfUrl(url, &why);
        // The suffix is tested on the URL, so the check does not depend on what path holds after a
        // refusal. A refused project file ends the search, even if a usable one follows; refused
        // files of other kinds do not set the reason.
        if (!why.isEmpty() && url.path().endsWith(QLatin1String(".orvp"), Qt::CaseInsensitive)) {
            if (refusal)
                *refusal = why;
            return QString();
        }
        // Given notes.txt, a folder old.orvp and a file Plant.ORVP, the first fails the suffix
        // test, the second the file test, and the third is returned.
        if (path.endsWith(QLatin1String(".orvp"), Qt::CaseInsensitive) && QFileInfo(path).isFile())
            return path;
    }
    return QString();
}

} // namespace vtl
