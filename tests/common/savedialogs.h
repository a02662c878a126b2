#pragma once

// Answering the save dialogs the code under test opens: the name typed into the file dialog,
// then, if the application asks whether to replace the file the name finally names, the
// answer to that question.
#include "gui/appdialog.h"
#include "kit/components/buttons/button.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QTimer>

namespace vtltest {

// Lives around one save: while it does, its timer answers the dialogs from inside their
// event loops. asked and shownPath tell what the replace question showed.
class SaveDialogAnswers : public QObject
{
public:
    SaveDialogAnswers(const QString &typed, bool replace) : m_typed(typed), m_replace(replace)
    {
        connect(&m_timer, &QTimer::timeout, this, [this] { answer(); });
        m_timer.start(20);
    }

    bool typedName() const { return m_typedName; }
    bool asked() const { return m_asked; }
    QString shownPath() const { return m_shownPath; }

private:
    void answer()
    {
        if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            if (!name)
                return;
            name->setText(m_typed);
            m_typedName = true;
            static_cast<QDialog *>(dialog)->accept();
            return;
        }
        for (QWidget *widget : QApplication::allWidgets()) {
            auto *question = qobject_cast<vtl::AppDialog *>(widget);
            if (!question || !question->isVisible() || question->isClosing()
                || question->objectName() != QLatin1String("replaceFileDialog"))
                continue;
            m_asked = true;
            if (auto *path = question->findChild<QLabel *>(QStringLiteral("replaceFilePath")))
                m_shownPath = path->text();
            if (m_replace)
                question->yesButton()->click();
            else
                question->cancelButton()->click();
            return;
        }
    }

    QString m_typed;
    bool m_replace = false;
    bool m_typedName = false;
    bool m_asked = false;
    QString m_shownPath;
    QTimer m_timer;
};

} // namespace vtltest
