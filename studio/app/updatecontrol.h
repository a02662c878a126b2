#pragma once

#include <QObject>
#include <QString>

class QWidget;

namespace vtl {

class UpdateController;

// What the main window and the settings page ask of the self-update: checks, the start-up
// step, the start-up check switch and the installation of a prepared update when the Studio
// closes. An interface, so that the shell tests can stand a recording one in.
class UpdateControl : public QObject
{
    Q_OBJECT

public:
    explicit UpdateControl(QObject *parent = nullptr);
    ~UpdateControl() override;

    // userAsked: the user pressed the button (a check at start-up does not).
    virtual void checkNow(bool userAsked) = 0;
    // Stops the running check (the user pressed the button again).
    virtual void cancelCheck() = 0;
    // Notices the last update left, then the automatic check.
    virtual void startupTasks() = 0;
    virtual bool checkAtStartup() const = 0;
    virtual void setCheckAtStartup(bool enabled) = 0;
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

// The Studio's self-update from its release feed, with the host window as the parent of its
// dialog, info bars and message boxes.
class ReleaseUpdateControl : public UpdateControl
{
    Q_OBJECT

public:
    explicit ReleaseUpdateControl(QWidget *host);
    ~ReleaseUpdateControl() override;

    void checkNow(bool userAsked) override;
    void cancelCheck() override;
    void startupTasks() override;
    bool checkAtStartup() const override;
    void setCheckAtStartup(bool enabled) override;
    bool finishOnExit(bool relaunch, QString *error) override;
    void recordUnstartedUpdate(const QString &reason) override;

    UpdateController *controller() const { return m_controller; }

private:
    UpdateController *m_controller;
};

} // namespace vtl
