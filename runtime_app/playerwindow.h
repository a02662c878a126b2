#pragma once

#include "kit/components/window/framelesswindow.h"

namespace vtl {

class Project;
class RuntimeSurface;

// The Runtime's one window: the project's page scaled to fit below the kit title bar, the
// data monitor and periodic-task buttons in the title bar, notifications as info bars.
class PlayerWindow : public SableQt::SableWidget
{
    Q_OBJECT

public:
    // The project is read here only; startCommunication false builds the page without
    // attaching or starting anything (the check mode).
    PlayerWindow(const Project &project, QWidget *parent = nullptr, bool startCommunication = true);
    ~PlayerWindow() override;

    RuntimeSurface *surface() const { return m_surface; }

    // How often a window hands the memory its page freed back to the system (five minutes);
    // tests make it short. Takes effect for windows made afterwards.
    static void setHeapTrimIntervalMsForTests(int ms);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void onNotificationRequested(const QString &title, const QString &content, const QString &type,
                                 int durationMs);

    RuntimeSurface *m_surface = nullptr;
};

} // namespace vtl
