#pragma once

// A project shown in the Runtime's window, timed the way the start-up benchmarks report it.
#include "core/project/project.h"
#include "runtime_app/playerwindow.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QWidget>
#include <QWindow>
#include <cstdio>

namespace bench {

// Shows the widget and returns once its window is on the screen and the first events ran.
inline void showUntilExposed(QWidget *widget)
{
    widget->show();
    while (!widget->windowHandle() || !widget->windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::processEvents();
}

// What showing the page took, in milliseconds from the start of loading, and its size.
struct RuntimePageTimes
{
    double loaded = 0;
    double built = 0;
    double shown = 0;
    qsizetype widgets = 0; // top level
};

// Loads the project file and shows it in a Runtime window; null, with the error printed,
// when the file does not load.
inline vtl::PlayerWindow *showRuntimePage(const QString &path, RuntimePageTimes *times)
{
    QElapsedTimer timer;
    timer.start();
    vtl::Project project;
    QString error;
    if (!vtl::loadProjectFile(path, project, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return nullptr;
    }
    times->loaded = timer.nsecsElapsed() / 1e6;
    times->widgets = project.widgets.size();
    auto *window = new vtl::PlayerWindow(project);
    times->built = timer.nsecsElapsed() / 1e6;
    showUntilExposed(window);
    times->shown = timer.nsecsElapsed() / 1e6;
    return window;
}

} // namespace bench
