#pragma once

#include "kit/components/window/framelesswindow.h"

#include <functional>
#include <memory>

namespace vtl {

class Project;
class RuntimeSurface;

// The Runtime's one window: the project's page scaled to fit below the kit title bar, the
// data monitor and periodic-task buttons in the title bar, notifications as info bars.
class PlayerWindow : public SableQt::SableWidget
{
    Q_OBJECT

public:
    // When the page is built: in the constructor, or by startPage once the window shows.
    enum class PageStart { Now, Later };
    // The project is read here only (kept for startPage when the page comes later);
    // startCommunication false builds the page without attaching or starting anything (the
    // check mode).
    PlayerWindow(const Project &project, QWidget *parent = nullptr, bool startCommunication = true,
                 PageStart when = PageStart::Now);
    ~PlayerWindow() override;

    // Builds the page of a window made to build it later, once the window shows: in slices,
    // its progress over the window once it has lasted the delay, with Cancel. False when
    // cancelled (the page stays empty, the error empty) or refused (why, in the error).
    bool startPage(QString *error = nullptr);
    // A start that has lasted this long shows its progress; tests make it short.
    void setProgressDelay(int ms) { m_progressDelayMs = ms; }

    RuntimeSurface *surface() const { return m_surface; }

    // How often a window hands the memory its page freed back to the system (five minutes);
    // tests make it short. Takes effect for windows made afterwards.
    static void setHeapTrimIntervalMsForTests(int ms);
    // Spent in each paint of a widget of the page (tests make painting slow); empty: none.
    static void setPagePaintCostForTests(std::function<void()> cost);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void onNotificationRequested(const QString &title, const QString &content, const QString &type,
                                 int durationMs);

    RuntimeSurface *m_surface = nullptr;
    // The project whose page startPage builds.
    std::unique_ptr<Project> m_pending;
    bool m_startCommunication = true;
    int m_progressDelayMs = 1000;
};

} // namespace vtl
