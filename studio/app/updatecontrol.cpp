/*
 * Forwards each request of the update interface to an UpdateController, and passes that
 * controller's signals on as the interface's own.
 */
#include "studio/app/updatecontrol.h"

#include "services/update/updatecontroller.h"
#include "services/update/updatedialog.h"

#include <QWidget>

namespace vtl {

UpdateControl::UpdateControl(QObject *parent)
    : QObject(parent)
{
}

UpdateControl::~UpdateControl() = default;

// The host serves as parent of both this object and, at first, the controller, which therefore
// gets the window while it is being constructed.
ReleaseUpdateControl::ReleaseUpdateControl(QWidget *host)
    : UpdateControl(host)
    , m_controller(new UpdateController(host))
{
    // The controller is the host's child too; it goes with this object.
    m_controller->setParent(this);
    // Signal to signal: whoever holds the plain UpdateControl hears the controller without knowing
    // its type.
    connect(m_controller, &UpdateController::checkingChanged, this, &UpdateControl::checkingChanged);
    connect(m_controller, &UpdateController::restartRequested, this, &UpdateControl::restartRequested);
}

ReleaseUpdateControl::~ReleaseUpdateControl() = default;

void ReleaseUpdateControl::checkNow(bool userAsked)
{
    m_controller->check(userAsked);
}

void ReleaseUpdateControl::cancelCheck()
{
    m_controller->cancelCheck();
}

void ReleaseUpdateControl::startupTasks()
{
    m_controller->startupCheck();
}

bool ReleaseUpdateControl::checkAtStartup() const
{
    return m_controller->checkAtStartup();
}

void ReleaseUpdateControl::setCheckAtStartup(bool enabled)
{
    m_controller->setCheckAtStartup(enabled);
}

// The controller's answer and reason go back unchanged, so the caller can hand the reason to
// recordUnstartedUpdate.
bool ReleaseUpdateControl::finishOnExit(bool relaunch, QString *error)
{
    return m_controller->finishOnExit(relaunch, error);
}

void ReleaseUpdateControl::recordUnstartedUpdate(const QString &reason)
{
    m_controller->recordUnstartedUpdate(reason);
}

} // namespace vtl
