/*
 * Settles the path a save finally writes: one function completes the suffix, the other gets the
 * user's consent when the completed path differs from the chosen one and is taken.
 */
#include "gui/savetarget.h"

#include "core/i18n/translator.h"
#include "gui/appdialog.h"
#include "gui/dialoghelpers.h"
#include "kit/components/basic/label.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QVBoxLayout>

namespace vtl {

bool confirmFinalSaveTarget(const QString &chosen, const QString &finalPath, QWidget *parent)
{
    const QFileInfo target(finalPath);
    // Both sides are cleaned, so "out/./demo" equals "out/demo". exists() follows links and is
    // false for a dangling one, hence isSymLink().
    if (QDir::cleanPath(chosen) == QDir::cleanPath(finalPath) || !(target.exists() || target.isSymLink()))
        return true;
    QPointer<AppDialog> dialog = new AppDialog(translateText("覆盖现有文件？"), dialogParentWindow(parent));
    dialog->setObjectName(QStringLiteral("replaceFileDialog"));
    dialog->setContentSize(QSize(480, 240));
    auto *label = new SableQt::BodyLabel(dialog->widget());
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setObjectName(QStringLiteral("replaceFilePath"));
    label->setText(QDir::toNativeSeparators(finalPath));
    dialog->viewLayout()->addWidget(label);
    dialog->viewLayout()->addStretch(1);
    // exec() runs its own event loop, in which the parent may be destroyed and the dialog with it;
    // the QPointer is then null, which counts as a refusal.
    const bool accepted = dialog->exec() == QDialog::Accepted && dialog;
    delete dialog;
    return accepted;
}

QString withFileSuffix(const QString &path, const QString &suffix)
{
    // With ".csv", "demo.CSV" stays as it is and "demo.txt" becomes "demo.txt.csv".
    return path.endsWith(suffix, Qt::CaseInsensitive) ? path : path + suffix;
}

} // namespace vtl
