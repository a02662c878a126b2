#pragma once

// Runs an action that opens a modal dialog and answers the dialog from a timer; the kit's
// masked dialogs live inside the window they cover, so the first visible dialog counts.
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace modaltest {

// The first visible dialog, the active modal widget preferred; null when none is open.
inline QDialog *openDialog(const QString &objectName = QString())
{
    if (auto *modal = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
        if (objectName.isEmpty() || modal->objectName() == objectName)
            return modal;
    }
    for (QWidget *widget : QApplication::allWidgets()) {
        auto *dialog = qobject_cast<QDialog *>(widget);
        if (dialog && dialog->isVisible() && (objectName.isEmpty() || dialog->objectName() == objectName))
            return dialog;
    }
    return nullptr;
}

// onModal runs once, as soon as a dialog of that name (any, when empty) is open.
inline void withModal(const std::function<void()> &action, const std::function<void(QDialog *)> &onModal,
                      const QString &objectName = QString())
{
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (QDialog *dialog = openDialog(objectName)) {
            poll.stop();
            onModal(dialog);
        }
    });
    poll.start();
    action();
}

} // namespace modaltest
