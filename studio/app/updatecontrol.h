#pragma once

#include <QObject>
#include <QString>

namespace vtl {

// What the main window and the settings page ask of the self-update: checks, the start-up
// step and the installation of a prepared update when the Studio closes. The update service
// fills it in; until then StandInUpdateControl, which never has anything to install.
class UpdateControl : public QObject
{
    Q_OBJECT

public:
    explicit UpdateControl(QObject *parent = nullptr);
    ~UpdateControl() override;

    // userAsked: the user pressed the button (a check at start-up does not).
    virtual void checkNow(bool userAsked) = 0;
    // Notices the last update left, then the automatic check.
    virtual void startupTasks() = 0;
    // True when nothing is prepared; otherwise whether the installation of the prepared
    // update could be started (relaunch: start the Studio again after it), with the reason.
    virtual bool finishOnExit(bool relaunch, QString *error) = 0;
    // A prepared update that could not be started as the Studio closed: kept as a notice for
    // the start-up step of the next start.
    virtual void recordUnstartedUpdate(const QString &reason) = 0;

Q_SIGNALS:
    void checkingChanged(bool checking);
    void restartRequested();
};

class StandInUpdateControl : public UpdateControl
{
    Q_OBJECT

public:
    using UpdateControl::UpdateControl;

    void checkNow(bool) override {}
    void startupTasks() override {}
    bool finishOnExit(bool, QString *) override { return true; }
    void recordUnstartedUpdate(const QString &) override {}
};

} // namespace vtl
