#pragma once

#include "services/update/releaseinfo.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

namespace vtl {

class UpdateDialog;
class UpdateInstaller;
class UpdateService;

// The self-update as the main window's user meets it: the notices of the last swap and the
// background check at start, checks on request, the update dialog for a newer release, and
// the swap when the Studio closes. The host window is the parent of its dialog, info bars
// and message boxes.
class UpdateController : public QObject
{
    Q_OBJECT

public:
    explicit UpdateController(QWidget *host);
    ~UpdateController() override;

    void check(bool interactive);
    // Stops a running check without a word; nothing when none runs.
    void cancelCheck();
    void startupCheck();
    bool checkAtStartup() const;
    void setCheckAtStartup(bool enabled);
    // True when nothing is prepared; otherwise whether the swap could be started.
    bool finishOnExit(bool relaunch, QString *message);
    // A prepared update that could not be started as the Studio closed becomes the failure
    // notice of the next start.
    void recordUnstartedUpdate(const QString &reason);

    bool isChecking() const { return m_checking; }
    QString preparedTag() const { return m_preparedTag; }
    UpdateService *service() const { return m_service; }
    UpdateInstaller *installer() const { return m_installer; }
    // The dialog while it is open, else null.
    UpdateDialog *dialog() const { return m_dialog; }

Q_SIGNALS:
    void checkingChanged(bool checking);
    void restartRequested();

private:
    void onChecked(const ReleaseInfo &release);
    void onCheckFailed(const QString &message);
    void startCheck(bool interactive);

    QWidget *m_host;
    UpdateService *m_service;
    UpdateInstaller *m_installer;
    QPointer<UpdateDialog> m_dialog;
    bool m_checking = false;
    bool m_interactive = false;
    QString m_preparedTag;
};

} // namespace vtl
