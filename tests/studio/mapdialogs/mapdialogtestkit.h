#pragma once

// What the map dialog tests share: answering modal dialogs from the event loop (nested ones
// too), finding controls by name, and a designer stand-in with undo snapshots.
#include "core/project/project.h"
#include "gui/appdialog.h"
#include "kit/components/buttons/button.h"
#include "studio/designer/projectedits.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace maptest {

template <typename T>
T *child(const QObject *w, const char *name)
{
    T *c = w->findChild<T *>(QLatin1String(name));
    if (!c)
        qFatal("no control %s", name);
    return c;
}

// The first visible dialog of that object name, null when none.
inline vtl::AppDialog *openDialog(const QString &name)
{
    for (QWidget *widget : QApplication::allWidgets()) {
        auto *dialog = qobject_cast<vtl::AppDialog *>(widget);
        if (dialog && dialog->isVisible() && !dialog->isClosing() && dialog->objectName() == name)
            return dialog;
    }
    return nullptr;
}

inline QList<QPointer<QTimer>> &pendingWatchers()
{
    static QList<QPointer<QTimer>> watchers;
    return watchers;
}

// Drops the watchers a test left waiting (their callbacks refer to that test's locals).
inline void dropPendingWatchers()
{
    for (const QPointer<QTimer> &timer : pendingWatchers())
        delete timer.data();
    pendingWatchers().clear();
}

// Runs fn once on the dialog of that name as soon as it shows (from the event loop, so
// inside whatever modal loop is running). Gives up after the time-out.
inline void onDialog(const QString &name, std::function<void(vtl::AppDialog *)> fn, int timeoutMs = 15000)
{
    auto *timer = new QTimer;
    pendingWatchers().append(timer);
    timer->setInterval(10);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(timer, &QTimer::timeout, [=] {
        vtl::AppDialog *dialog = openDialog(name);
        if (!dialog && clock->elapsed() < timeoutMs)
            return;
        timer->stop();
        timer->deleteLater();
        if (dialog)
            fn(dialog);
    });
    timer->start();
}

// Presses the accept button; a dialog that stays open is cancelled so that the test goes on
// (and fails on its result) instead of waiting for ever.
inline bool accept(vtl::AppDialog *dialog)
{
    dialog->yesButton()->click();
    if (dialog->isClosing() || !dialog->isVisible())
        return true;
    qWarning("dialog %s stayed open", qPrintable(dialog->objectName()));
    dialog->cancelButton()->click();
    return false;
}

// Presses accept and leaves the dialog as it is.
inline void tryAccept(vtl::AppDialog *dialog)
{
    dialog->yesButton()->click();
}

inline void cancel(vtl::AppDialog *dialog)
{
    dialog->cancelButton()->click();
}

// The designer's project with its undo steps: every edit that changes the project records the
// project before it, a repeated non-empty merge key replaces nothing (the step stays one).
struct FakeDesigner
{
    vtl::Project project;
    QList<vtl::Project> undo;
    QString lastKey;
    // Runs before the next edit's function sees the project (a change "meanwhile").
    std::function<void(vtl::Project &)> beforeEdit;

    vtl::ProjectEdits edits()
    {
        vtl::ProjectEdits e;
        e.current = [this] { return project; };
        e.edit = [this](const vtl::ProjectEdits::EditFunction &fn, const QString &key) {
            if (beforeEdit) {
                beforeEdit(project);
                beforeEdit = nullptr;
            }
            vtl::Project copy = project;
            fn(copy);
            if (copy.toJson() == project.toJson())
                return;
            if (key.isEmpty() || key != lastKey)
                undo.append(project);
            lastKey = key;
            project = copy;
        };
        return e;
    }
};

} // namespace maptest
