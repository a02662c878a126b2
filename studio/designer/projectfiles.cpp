// The design page's project files: the save question, opening, saving (with the project's
// relative asset paths moved along when the file changes folder), the review after a save
// and the recent projects in the user settings.
#include "studio/designer/designerpage.h"

#include "gui/savetarget.h"
#include "gui/sharedkeys.h"
#include "kit/components/buttons/button.h"
#include "kit/components/dialogs/messagebox.h"
#include "kit/components/menu/roundmenu.h"
#include "studio/designer/assetpaths.h"
#include "studio/designer/canvasitem.h"
#include "studio/designer/designscene.h"
#include "studio/designer/savereview.h"
#include "studio/property/propertyeditor.h"
#include "studio/studioshared.h"

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPointer>
#include <QSettings>

#include <memory>

namespace vtl {

namespace {

// addRecentProject() cuts the list to this length; recentProjects() itself applies no limit.
constexpr int kRecentLimit = 10;
const QString kProjectSuffix = QStringLiteral(".orvp");

QString projectFilter()
{
    return QCoreApplication::translate("vtl", "Vantelo / Tambrel 工程 (*.orvp)");
}

// The folder an open dialog starts in: the last project folder, or the folder that held it
// once it is gone.
QString openStartFolder()
{
    const QString last = QSettings().value(kLastProjectDirKey).toString();
    if (last.isEmpty())
        return QString();
    if (QFileInfo(last).isDir())
        return last;
    // QFileInfo::absolutePath() takes the last path component for a file name, so this yields the
    // parent: a stored "/work/demo" that no longer exists gives "/work". The path is cleaned first
    // because a trailing slash would make the result the folder itself. Whether the parent exists
    // is not checked.
    return QFileInfo(QDir::cleanPath(QDir(last).absolutePath())).absolutePath();
}

// Applied to the project states the undo history holds when a save changes folder, so that an undo
// does not bring back paths relative to the old one.
QJsonObject rebasedSnapshot(QJsonObject json, const QDir &from, const QDir &to)
{
    json.insert(QStringLiteral("widgets"),
                rebaseWidgetTreeAssets(json.value(QStringLiteral("widgets")).toArray(), from, to));
    const QString icon = rebaseAssetPath(json.value(QStringLiteral("icon")).toString(), from, to);
    // An empty result is not written: the icon entry of the snapshot then stays as it was.
    if (!icon.isEmpty())
        json.insert(QStringLiteral("icon"), icon);
    return json;
}

} // namespace

bool DesignerPage::openProject(const QString &path)
{
    // The busy test comes first, so a call made while another project is loading returns without
    // putting up the save question.
    if (m_busy || !maybeSave())
        return false;
    QString file = path;
    if (file.isEmpty()) {
        file = QFileDialog::getOpenFileName(this, tr("打开工程"), openStartFolder(), projectFilter());
        if (file.isEmpty())
            return false;
    }
    struct Read
    {
        Project project;
        QString error;
        bool ok = false;
    };
    // Shared with the worker's job rather than kept on the stack: a cancelled wait can return
    // while the job is still writing into it.
    const auto read = std::make_shared<Read>();
    // Events can run while the task waits, and the page may be destroyed meanwhile. No member is
    // touched after the task until this pointer has been checked.
    const QPointer<DesignerPage> self(this);
    // Stays Cancelled when the wait does not finish, and a cancel ends without a message. A file
    // that cannot be read turns it into Refused.
    LoadOutcome outcome = LoadOutcome::Cancelled;
    m_busy = true;
    {
        // Reading, checking and migrating touch no widget: they run on a worker, and the
        // widgets are made here in slices. A cancel leaves the open project as it was.
        LongTask task(this, tr("正在打开工程"), m_progressDelayMs);
        task.setStep(tr("正在读取“%1”…").arg(QFileInfo(file).fileName()));
        const bool finished = task.runOnWorker([read, file] {
            read->ok = loadProjectFileForEditing(file, read->project, &read->error);
        });
        if (finished && self && read->ok)
            outcome = takeProject(read->project, &task);
        else if (finished && self)
            outcome = LoadOutcome::Refused;
    }
    if (!self)
        return false;
    m_busy = false;
    // Reports read errors. If the file was read but takeProject() refused it, read->ok is true and
    // nothing is announced here.
    if (outcome == LoadOutcome::Refused && !read->ok)
        Q_EMIT notify(tr("无法打开工程"), read->error, true);
    if (outcome != LoadOutcome::Loaded)
        return false;
    addRecentProject(file);
    Q_EMIT notify(tr("已打开"), QFileInfo(file).fileName(), false);
    return true;
}

// Returns true when the caller may replace the open project: nothing was modified, the changes
// were saved, or the user chose to drop them.
bool DesignerPage::maybeSave()
{
    // Sent before isModified() is asked, so that a change its receivers commit in response is
    // counted.
    Q_EMIT finishProjectField();
    if (!isModified())
        return true;
    QString name = documentTitle();
    if (name.startsWith(kModifiedMark))
        name = name.mid(kModifiedMark.size());
    QPointer<SableQt::MessageBox> box =
        new SableQt::MessageBox(tr("保存更改？"), tr("“%1”有未保存的更改。").arg(name), window());
    box->setObjectName(QStringLiteral("saveQuestion"));
    box->yesButton()->setText(tr("保存"));
    box->cancelButton()->setText(tr("取消"));
    // The extra button and Cancel both end the dialog through reject(), so exec() returns the same
    // answer for both. This flag tells them apart.
    bool discard = false;
    auto *dontSave = new SableQt::PushButton(tr("不保存"), box);
    dontSave->setObjectName(QStringLiteral("dontSaveButton"));
    box->buttonLayout()->insertWidget(1, dontSave, 1, Qt::AlignVCenter);
    connect(dontSave, &QPushButton::clicked, box, [&discard, box] {
        discard = true;
        box->reject();
    });
    const int answer = box->exec();
    // The pointer is null if the dialog was already destroyed along with its parent window, and
    // deleting null does nothing.
    delete box.data();
    // A cancelled file dialog or a failed write makes save() return false, which also stops what
    // the caller was about to do.
    if (answer == QDialog::Accepted)
        return save();
    return discard;
}

bool DesignerPage::save()
{
    Q_EMIT finishProjectField();
    if (m_project.filePath.isEmpty())
        return saveAs();
    return saveTo(m_project.filePath);
}

bool DesignerPage::saveAs()
{
    Q_EMIT finishProjectField();
    QString proposal = m_project.filePath;
    if (proposal.isEmpty()) {
        const QString name = m_project.appName + kProjectSuffix;
        const QString folder = QSettings().value(kLastProjectDirKey).toString();
        // The last project folder is proposed while it still exists; otherwise the bare name
        // leaves the folder to the file dialog.
        proposal = !folder.isEmpty() && QFileInfo(folder).isDir() ? QDir(folder).filePath(name) : name;
    }
    const QString chosen = QFileDialog::getSaveFileName(this, tr("保存工程"), proposal, projectFilter());
    if (chosen.isEmpty())
        return false;
    QString file = chosen;
    // Only a name without a suffix is completed: "demo" becomes "demo.orvp", while "demo.v2"
    // already has the suffix "v2" and is kept.
    if (QFileInfo(file).suffix().isEmpty())
        file += kProjectSuffix;
    // The file dialog asked about overwriting the chosen name, but the completed name can be
    // another file. Both are passed on for that reason.
    if (!confirmFinalSaveTarget(chosen, file, this))
        return false;
    return saveTo(file);
}

// Writes a copy first and changes the open project after the write succeeded. A failed save
// therefore leaves the canvas, the icon, the file path and the undo history as they were.
bool DesignerPage::saveTo(const QString &path)
{
    // Taken before filePath changes below, since the base directory belongs to the file the
    // project was last stored in.
    const QDir from(QDir(m_project.baseDirectory()).absolutePath());
    const QFileInfo target(path);
    const QDir to(target.absolutePath());
    const bool sameFolder = from.absolutePath() == to.absolutePath();

    Project copy = currentProject();
    if (!sameFolder) {
        copy.widgets = rebaseWidgetTreeAssets(copy.widgets, from, to);
        copy.icon = rebaseAssetPath(copy.icon, from, to);
    }
    QString error;
    if (!copy.save(path, &error)) {
        Q_EMIT notify(tr("保存失败"), error, true);
        return false;
    }

    const QString absolutePath = target.absoluteFilePath();
    // Must be compared before the assignment that follows; it decides which signal goes out at the
    // end.
    const bool pathChanged = m_project.filePath != absolutePath;
    m_project.filePath = absolutePath;
    copy.filePath = absolutePath;

    if (!sameFolder) {
        m_project.icon = copy.icon;
        // The items on the canvas still hold paths relative to the old folder. They get the same
        // rebasing as the written copy, and properties whose value stays equal are not set again.
        for (CanvasItem *item : m_scene->allItems()) {
            const QJsonObject current = item->properties();
            const QJsonObject rebased = rebaseWidgetAssets(item->typeName(), current, from, to);
            for (auto it = rebased.constBegin(); it != rebased.constEnd(); ++it) {
                if (current.value(it.key()) != it.value())
                    item->setProperty(it.key(), it.value());
            }
        }
    }
    m_scene->setBaseDirectory(m_project.baseDirectory());
    if (!sameFolder) {
        // The older states in the history move as well, before markSaved() records the new one, so
        // undo steps and the saved state refer to the same folder.
        m_history.rewriteProjects([&from, &to](const QJsonObject &json) { return rebasedSnapshot(json, from, to); });
        // The editor lets go of its item and is given it again, now with the rebased values. With
        // no item or several selected it is left empty.
        m_propertyEditor->setItem(nullptr);
        const QList<CanvasItem *> selected = m_scene->selectedCanvasItems();
        if (selected.size() == 1)
            m_propertyEditor->setItem(selected.constFirst());
    }
    // The saved state is the copy that went to disk, with its rebased paths, not a second reading
    // of the canvas.
    m_history.markSaved(copy.toJson());
    Q_EMIT titleChanged(documentTitle());
    updateEditActions();
    addRecentProject(m_project.filePath);

    if (pathChanged)
        Q_EMIT projectChanged(true);
    else
        Q_EMIT projectRevised();
    Q_EMIT notify(tr("已保存"), target.fileName(), false);

    // Open issues do not make the save fail: the first one is shown with the total count, and the
    // result is still true.
    const QStringList issues = reviewMessagesAfterSave(copy);
    if (!issues.isEmpty())
        Q_EMIT warning(tr("已保存工程，仍有 %1 项配置待完善").arg(issues.size()), issues.constFirst());
    return true;
}

// Reading also tidies the stored list: cleaned paths that name no existing file or repeat an
// earlier entry are dropped. The order of the rest is kept.
QStringList DesignerPage::recentProjects()
{
    QSettings settings;
    const QStringList stored = settings.value(kRecentProjectsKey).toStringList();
    QStringList result;
    for (const QString &entry : stored) {
        const QString cleaned = QDir::cleanPath(entry);
        if (cleaned.isEmpty() || !QFileInfo(cleaned).isFile() || result.contains(cleaned))
            continue;
        result << cleaned;
    }
    // Written back only on a difference, so a plain read does not touch the settings.
    if (result != stored)
        settings.setValue(kRecentProjectsKey, result);
    return result;
}

void DesignerPage::addRecentProject(const QString &path)
{
    const QString cleaned = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (cleaned.isEmpty())
        return;
    QSettings settings;
    settings.setValue(kLastProjectDirKey, QFileInfo(path).absolutePath());
    // Removing the path before prepending it moves a reopened project to the front instead of
    // listing it twice. With ten other entries stored, the new one makes eleven and the oldest is
    // cut.
    QStringList recent = recentProjects();
    recent.removeAll(cleaned);
    recent.prepend(cleaned);
    while (recent.size() > kRecentLimit)
        recent.removeLast();
    settings.setValue(kRecentProjectsKey, recent);
}

void DesignerPage::showRecentProjectsMenu(const QPoint &globalPos)
{
    // The qualifier is needed: inside the class the plain name finds this member function, which
    // takes no page.
    vtl::showRecentProjectsMenu(this, globalPos);
}

void showRecentProjectsMenu(DesignerPage *page, const QPoint &globalPos)
{
    auto *menu = new SableQt::RoundMenu(page);
    menu->setObjectName(QStringLiteral("recentProjectsMenu"));
    // The menu deletes itself when it closes, so nothing here keeps or frees it.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QStringList recent = DesignerPage::recentProjects();
    if (recent.isEmpty()) {
        menu->addAction(DesignerPage::tr("暂无最近打开的工程"))->setEnabled(false);
    } else {
        const QPointer<DesignerPage> guarded(page);
        for (const QString &path : recent) {
            const QFileInfo info(path);
            QAction *action = menu->addAction(
                QStringLiteral("%1  (%2)").arg(info.fileName(), info.absoluteDir().dirName()));
            action->setToolTip(QDir::toNativeSeparators(path));
            QObject::connect(action, &QAction::triggered, page, [guarded, path] {
                if (guarded)
                    guarded->openProject(path);
            });
        }
        menu->addSeparator();
        QAction *clear = menu->addAction(DesignerPage::tr("清空最近列表"));
        QObject::connect(clear, &QAction::triggered, page, [] { QSettings().remove(kRecentProjectsKey); });
    }
    // A null point is (0, 0), which a default QPoint also is; the menu then opens at the cursor.
    const QPoint at = globalPos.isNull() ? QCursor::pos() : globalPos;
    menu->exec(at, true, SableQt::MenuAnimationType::DropDown);
}

} // namespace vtl
