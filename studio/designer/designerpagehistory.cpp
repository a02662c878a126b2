// The design page's undo history: recording changes, undo and redo, loading a project, the
// document title, and what the running preview observes.
#include "studio/designer/designerpage.h"

#include "gui/longtask.h"
#include "studio/assistant/aiassistantpanel.h"
#include "studio/designer/canvasitem.h"
#include "studio/designer/designscene.h"
#include "studio/designer/designview.h"
#include "studio/designer/widgetoutline.h"
#include "studio/property/propertyeditor.h"
#include "studio/studioshared.h"

#include <QAction>
#include <QFileInfo>
#include <QPointer>
#include <QSignalBlocker>
#include <QTimer>

#include <memory>

namespace vtl {

namespace {

// What the project form shows: everything of an entry but its widgets.
QJsonObject projectSettings(QJsonObject entry)
{
    entry.remove(QStringLiteral("widgets"));
    return entry;
}

} // namespace

Project DesignerPage::currentProject() const
{
    Project copy = m_project;
    copy.widgets = m_scene->widgetsJson();
    return copy;
}

QHash<QString, int> DesignerPage::tabPages() const
{
    QHash<QString, int> pages;
    for (const CanvasItem *item : m_scene->allItems()) {
        if (item->typeName() == QLatin1String("TabWidget"))
            pages.insert(item->id(), item->editorPage());
    }
    return pages;
}

QString DesignerPage::documentTitle() const
{
    const QString name = m_project.filePath.isEmpty() ? tr("未命名") : QFileInfo(m_project.filePath).fileName();
    return isModified() ? kModifiedMark + name : name;
}

void DesignerPage::recordHistory(const QString &mergeKey)
{
    if (m_pasteTask) {
        // The paste is made: from here it is recorded, not taken back.
        m_pasteTask->setCancellable(false);
        m_pasteTask->setCountedStep(tr("正在读取控件（%1 / %2）"));
        recordHistoryInTurns(mergeKey, *m_pasteTask);
        return;
    }
    // The canvas JSON is made once for the history and for all who are told of the change.
    const DesignScene::JsonMemo memo(m_scene);
    const QJsonObject json = currentProject().toJson();
    if (!m_history.record(json, [this] { return tabPages(); }, mergeKey))
        return;
    announceHistoryStep(false);
}

void DesignerPage::recordHistoryInTurns(const QString &mergeKey, LongTask &task)
{
    const DesignScene::JsonMemo memo(m_scene);
    Project current = m_project;
    current.widgets = m_scene->widgetsJson(task.pacer());
    const QPointer<DesignerPage> self(this);
    // Made whole on a worker, from a copy of its own.
    const auto json = std::make_shared<QJsonObject>();
    if (!task.runOnWorker([json, current] { *json = current.toJson(); }) || !self)
        return;
    if (!m_history.record(*json, [this] { return tabPages(); }, mergeKey))
        return;
    announceHistoryStep(false);
}

void DesignerPage::restoreHistory(int index)
{
    if (m_busy)
        return;
    const QPointer<DesignerPage> self(this);
    m_busy = true;
    {
        // A step that makes many widgets (the undo of a large delete, the redo of a large
        // paste) runs as an open does: its progress after the delay, no input meanwhile, and
        // a cancel leaves the page at the step it was.
        LongTask task(this, index < m_history.index() ? tr("正在撤销") : tr("正在重做"), m_progressDelayMs);
        task.setCountedStep(tr("正在创建控件（%1 / %2）"));
        restoreHistoryStep(index, task);
    }
    if (self)
        m_busy = false;
}

void DesignerPage::restoreHistoryStep(int index, LongTask &task)
{
    QStringList selectedIds;
    for (const CanvasItem *item : m_scene->selectedCanvasItems())
        selectedIds << item->id();

    // With no single widget selected the panel shows the project form, which an undo of a
    // widget change leaves as it was: rebuilt, it would cost each step a good part of a second.
    const bool settingsChange =
        projectSettings(m_history.current().project) != projectSettings(m_history.at(index).project);

    Project restored = Project::fromJson(m_history.at(index).project);
    restored.filePath = m_project.filePath;
    restored.observedEndpoints = m_project.observedEndpoints;
    restored.observedTextSamples = m_project.observedTextSamples;

    // Only the items that differ from the entry are built anew; the panel lets go of its item
    // meanwhile and is built once, for the selection restored at the end.
    const QPointer<CanvasItem> shown = m_propertyEditor->item;
    const QJsonObject shownBefore = shown ? shown->ownJson() : QJsonObject();
    const bool showedItem = shown;
    m_propertyEditor->releaseItem();
    const QPointer<DesignerPage> self(this);
    QString error;
    DesignScene::RestoreChanges changes;
    // The new widgets go onto the canvas a share per turn beside those they replace: painted in
    // each turn, old and new together, the canvas took a good part of every turn. It is painted
    // once the step is whole (or taken back).
    setCanvasFrozen(true);
    const bool done = m_scene->restoreWidgets(restored.widgets, &error, task.pacer(), &changes, commitTo(task));
    if (!self)
        return;
    setCanvasFrozen(false);
    if (!done && task.isCancelled()) {
        showSelection(true);
        return;
    }
    if (!done) {
        m_propertyEditor->setItem(nullptr);
        Q_EMIT notify(tr("无法撤销"), error, true);
        return;
    }
    m_history.moveTo(index);
    m_project = restored;
    m_propertyEditor->project = &m_project;
    applySceneSettings();

    const QHash<QString, int> &pages = m_history.at(index).tabPages;
    {
        const QSignalBlocker quiet(m_scene);
        for (CanvasItem *item : m_scene->allItems()) {
            const auto page = pages.constFind(item->id());
            if (page != pages.constEnd())
                item->setEditorPage(*page);
        }
        m_scene->selectIds(selectedIds);
    }
    // A step that changed only values of the shown item keeps its form: on a large page
    // building the form again was most of the step.
    const QList<CanvasItem *> selected = m_scene->selectedCanvasItems();
    const bool keepForm = shown && !settingsChange && changes.others == 0 && selected.size() == 1
                          && selected.constFirst() == shown
                          && (changes.updated.isEmpty() || changes.updated == QList<CanvasItem *>{shown.data()})
                          && m_propertyEditor->keepForm(shown, shownBefore);
    if (keepForm) {
        m_aiPanel->updateContextLabel(selected);
        m_outline->syncSelection();
        updateEditActions();
    } else {
        showSelection(settingsChange || showedItem);
    }
    const DesignScene::JsonMemo memo(m_scene);
    announceHistoryStep(true);
}

void DesignerPage::announceHistoryStep(bool restored)
{
    m_outline->rebuildWhenShown();
    Q_EMIT titleChanged(documentTitle());
    if (isModified()) {
        const bool keep = m_keepPreview;
        m_keepPreview = false;
        Q_EMIT projectChanged(keep);
    } else if (restored) {
        Q_EMIT projectChanged(false);
    }
    updateEditActions();
}

void DesignerPage::updateEditActions()
{
    if (!m_undoAction)
        return;
    m_undoAction->setEnabled(m_history.canUndo());
    m_redoAction->setEnabled(m_history.canRedo());
    m_copyAction->setEnabled(!m_scene->selectedCanvasItems().isEmpty());
}

bool DesignerPage::loadProject(const Project &project)
{
    return takeProject(project, nullptr) == LoadOutcome::Loaded;
}

std::function<void()> DesignerPage::commitTo(LongTask &task)
{
    return [this, &task] {
        task.setCancellable(false);
        setCanvasFrozen(true);
    };
}

void DesignerPage::setCanvasFrozen(bool frozen)
{
    m_view->viewport()->setUpdatesEnabled(!frozen);
}

DesignerPage::LoadOutcome DesignerPage::takeProject(const Project &project, LongTask *task)
{
    DesignScene::BuildPacer pace;
    std::function<void()> committed;
    if (task) {
        task->setCountedStep(tr("正在创建控件（%1 / %2）"));
        pace = task->pacer();
        committed = commitTo(*task);
    }
    const QPointer<DesignerPage> self(this);
    QString error;
    if (!m_scene->loadProject(project.widgets, project.baseDirectory(), &error, pace, committed)) {
        if (self)
            setCanvasFrozen(false);
        if (!self || (task && task->isCancelled()))
            return LoadOutcome::Cancelled;
        Q_EMIT notify(tr("无法打开工程"), error, true);
        return LoadOutcome::Refused;
    }
    if (!self)
        return LoadOutcome::Cancelled;
    m_project = project;
    applySceneSettings();
    // The canvas JSON is made once for the project form, the history and all who are told of
    // the load: on a large page each making of it is a good share of this turn.
    const DesignScene::JsonMemo memo(m_scene);
    // The panel lets go of its item and shows the project form once, for the new project.
    m_propertyEditor->releaseItem();
    m_propertyEditor->setProject(&m_project);
    m_aiPanel->clearConversation();
    m_aiPanel->updateContextLabel({});
    m_outline->rebuildWhenShown();
    // Fitted now and again whenever the view takes a new size until the user zooms: a page
    // not laid out yet has a view of some default size.
    m_fitPending = true;
    fitToWindow();

    m_history.reset(HistorySnapshot{currentProject().toJson(), tabPages()});
    setCanvasFrozen(false);
    m_clipboard.reset();
    updateEditActions();
    Q_EMIT titleChanged(documentTitle());
    Q_EMIT projectChanged(false);
    return LoadOutcome::Loaded;
}

void DesignerPage::recordObservedEndpoint(const QString &connectionId, const QString &endpoint)
{
    m_project.addObservedEndpoint(connectionId, endpoint);
}

void DesignerPage::recordTextSample(const QString &connectionId, const Message &message)
{
    m_project.observedTextSamples.insert(connectionId, message);
}

} // namespace vtl
