/*
 * Leads the user from an update check, through the update dialog, to the swap made when the
 * program exits. A check reports back through the service's signals; a newer release opens the
 * dialog, which shares the service and the installer with this class. Once the installer has a
 * prepared folder, the release's tag is remembered and further checks are not started. Message
 * boxes and the dialog run nested event loops, so code after them must first make sure that the
 * controller still exists.
 */
#include "services/update/updatecontroller.h"

#include "gui/levelinfobar.h"
#include "gui/sharedkeys.h"
#include "kit/components/buttons/button.h"
#include "kit/components/dialogs/messagebox.h"
#include "services/studioversion.h"
#include "services/update/updatedialog.h"
#include "services/update/updateinstaller.h"
#include "services/update/updateservice.h"

#include <QSettings>
#include <QWidget>

namespace vtl {

UpdateController::UpdateController(QWidget *host)
    : QObject(host)
    , m_host(host)
    , m_service(new UpdateService(this))
    , m_installer(new UpdateInstaller(this))
{
    connect(m_service, &UpdateService::checked, this, [this](const ReleaseInfo &release) {
        // A result that arrives after cancelCheck finds the flag cleared and is dropped. The flag
        // is cleared before onChecked because that call can stay in the dialog for a long time.
        if (!m_checking)
            return;
        m_checking = false;
        Q_EMIT checkingChanged(false);
        onChecked(release);
    });
    connect(m_service, &UpdateService::failed, this, &UpdateController::onCheckFailed);
}

UpdateController::~UpdateController() = default;

bool UpdateController::checkAtStartup() const
{
    // Without a stored setting the startup check is on.
    return QSettings().value(kCheckAtStartupKey, true).toBool();
}

void UpdateController::setCheckAtStartup(bool enabled)
{
    QSettings().setValue(kCheckAtStartupKey, enabled);
}

void UpdateController::startCheck(bool interactive)
{
    // Both fields are set before the service is asked, since the result handlers read them:
    // m_checking decides whether an answer counts, m_interactive whether the user hears of a
    // failure or of being up to date.
    m_checking = true;
    m_interactive = interactive;
    Q_EMIT checkingChanged(true);
    m_service->check();
}

void UpdateController::check(bool interactive)
{
    if (m_checking)
        return;
    // With an update already prepared no new check is made; only a user who asked is told that it
    // is waiting.
    if (m_preparedTag.isEmpty()) {
        startCheck(interactive);
        return;
    }
    if (interactive) {
        showLevelInfoBar(m_host, tr("新版本 %1 已下载").arg(m_preparedTag), tr("退出 Studio 时会自动完成更新"),
                         kLevelInfo, 4000);
    }
}

void UpdateController::cancelCheck()
{
    // The service also serves the dialog's download, so without a running check it must not be
    // cancelled from here.
    if (!m_checking)
        return;
    m_service->cancel();
    m_checking = false;
    Q_EMIT checkingChanged(false);
}

void UpdateController::startupCheck()
{
    const QString failure = readUpdateFailure(stagingDirectory());
    if (!failure.isEmpty()) {
        showLevelInfoBar(m_host, tr("上次更新没有完成，仍在使用原来的版本"), failure, kLevelWarning, 8000);
    }
    const QString notice = readRestoreNotice();
    if (!notice.isEmpty()) {
        // While the box is open the window can be closed, taking the box and this controller with
        // it. Both are watched, and self is tested before any member is touched again.
        QPointer<UpdateController> self(this);
        QPointer<SableQt::MessageBox> box =
            new SableQt::MessageBox(tr("更新已完成，部分原有文件已保留到备份目录"), notice, m_host);
        box->yesButton()->setText(tr("确定"));
        box->hideCancelButton();
        box->exec();
        if (box)
            box->deleteLater();
        if (!self)
            return;
    }
    // Tested only now because a check may have been started while the box was open.
    if (checkAtStartup() && !m_checking && m_preparedTag.isEmpty())
        startCheck(false);
}

void UpdateController::onCheckFailed(const QString &message)
{
    // Download failures belong to the dialog.
    if (!m_checking)
        return;
    m_checking = false;
    Q_EMIT checkingChanged(false);
    if (m_interactive)
        showLevelInfoBar(m_host, tr("检查更新失败"), message, kLevelError, 5000);
}

void UpdateController::onChecked(const ReleaseInfo &release)
{
    // An equal version counts as up to date too. A quiet check then ends without a word.
    if (!isNewerRelease(release, kRunningStudioVersion)) {
        if (m_interactive) {
            showLevelInfoBar(m_host, tr("已是最新版本"), tr("当前版本 v%1").arg(kRunningStudioVersion), kLevelSuccess,
                             3000);
        }
        return;
    }
    QSettings settings;
    // Skipping holds for one exact tag and for quiet checks only: after "v1.3.0" is skipped,
    // "v1.3.1" is offered again, and a check the user asks for still shows "v1.3.0".
    if (!m_interactive && settings.value(kSkippedVersionKey).toString() == release.tag)
        return;

    // The dialog runs its own event loop, in which the window may go and this controller
    // with it.
    QPointer<UpdateController> self(this);
    m_dialog = new UpdateDialog(release, m_service, m_installer, !m_interactive, m_host);
    QPointer<UpdateDialog> dialog = m_dialog;
    connect(dialog, &UpdateDialog::skipRequested, this,
            [tag = release.tag] { QSettings().setValue(kSkippedVersionKey, tag); });
    const int result = dialog->exec();
    // dialog is a local pointer, so it can be tested before self; m_dialog is a member and may be
    // touched only after self has proved alive.
    if (dialog)
        dialog->deleteLater();
    if (!self)
        return;
    m_dialog.clear();

    // What counts is whether a new version lies prepared, not how the dialog was closed. If none
    // does, a download still under way is stopped and the installer discards what it has.
    if (m_installer->preparedRoot().isEmpty()) {
        m_service->cancel();
        m_installer->discard();
        return;
    }
    // From here on check() and startupCheck() start no further check. If the dialog was not
    // accepted, the prepared version waits for finishOnExit.
    m_preparedTag = release.tag;
    if (result == QDialog::Accepted) {
        Q_EMIT restartRequested();
        return;
    }
    showLevelInfoBar(m_host, tr("新版本 %1 已就绪").arg(release.tag), tr("退出 Studio 时会自动完成更新"), kLevelInfo,
                     4000);
}

bool UpdateController::finishOnExit(bool relaunch, QString *message)
{
    // Nothing prepared is the ordinary exit and counts as success, with message left as it was.
    if (m_installer->preparedRoot().isEmpty())
        return true;
    return m_installer->launchSwap(relaunch, message);
}

void UpdateController::recordUnstartedUpdate(const QString &reason)
{
    m_installer->recordFailure(reason);
}

} // namespace vtl
