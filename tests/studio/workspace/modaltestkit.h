#pragma once

// Driving the application's modal dialogs from a test: the call that runs the dialog is
// made while a timer waits for the dialog to show and then hands it to the test's steps. A
// dialog still open a while after the steps is rejected, so a failed step never hangs.
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

namespace modaltest {

inline QDialog *findDialog(const QString &name, bool visibleOnly)
{
    const QList<QWidget *> widgets = QApplication::allWidgets();
    for (QWidget *widget : widgets) {
        auto *dialog = qobject_cast<QDialog *>(widget);
        if (dialog && dialog->objectName() == name && (!visibleOnly || dialog->isVisible()))
            return dialog;
    }
    return nullptr;
}

// Calls steps with the dialog named name once it shows; returns whether it was seen.
template <typename Run>
bool withDialog(const QString &name, const std::function<void(QDialog *)> &steps, Run run)
{
    auto seen = std::make_shared<bool>(false);
    auto waited = std::make_shared<int>(0);
    auto *poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, poll, [=] {
        QDialog *dialog = findDialog(name, true);
        // One that never shows (a hidden parent) must not hang the run either.
        if (!dialog && ++*waited > 2000) {
            if (QDialog *hidden = findDialog(name, false)) {
                qWarning("dialog %s never showed", qPrintable(name));
                hidden->reject();
            }
            return;
        }
        if (!dialog)
            return;
        poll->stop();
        *seen = true;
        QPointer<QDialog> guard = dialog;
        steps(dialog);
        QTimer::singleShot(1500, [guard] {
            if (guard && guard->isVisible())
                guard->reject();
        });
    });
    poll->start();
    run();
    delete poll;
    return *seen;
}

template <typename T>
T *child(QWidget *parent, const char *name)
{
    T *widget = parent->findChild<T *>(QLatin1String(name));
    if (!widget)
        qFatal("no child %s", name);
    return widget;
}

} // namespace modaltest
