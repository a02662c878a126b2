#pragma once

// Answering a file dialog the code under test opened.
#include <QFileDialog>
#include <QMetaObject>
#include <QString>
#include <QStringList>

namespace vtltest {

// Chooses path in the open dialog and accepts it; returns what the dialog had selected. The
// dialog leaves its name field as it is while the field has the focus, which it gets once its
// window is active (a loaded machine gets there first): the focus goes before the choice. A
// dialog that does not take the answer is rejected, never left open to hold the test.
inline QStringList chooseInFileDialog(QFileDialog *dialog, const QString &path)
{
    if (QWidget *focused = dialog->focusWidget())
        focused->clearFocus();
    dialog->selectFile(path);
    const QStringList selected = dialog->selectedFiles();
    QMetaObject::invokeMethod(dialog, "accept");
    if (dialog->isVisible())
        dialog->reject();
    return selected;
}

} // namespace vtltest
