// What the design page takes over from outside the canvas: project edits of editors and the
// data workspace, assistant proposals, points the preview asks for, renamed connections,
// requests for the workspace, and its Save, Undo and Redo actions lent to other windows.
#include "studio/designer/designerpage.h"

#include "core/project/referencerename.h"
#include "core/project/widgetwalk.h"
#include "gui/dialoghelpers.h"
#include "gui/longtask.h"
#include "studio/assistant/aiassistantpanel.h"
#include "studio/designer/canvasitem.h"
#include "studio/designer/designscene.h"
#include "studio/designer/designview.h"
#include "studio/designer/widgetoutline.h"
#include "studio/property/propertyeditor.h"
#include "studio/studioshared.h"

#include <QAction>
#include <QMetaMethod>
#include <QPointer>
#include <QUuid>

#include <memory>

namespace vtl {

void DesignerPage::updateProject(const ProjectEdits::EditFunction &fn, const QString &text)
{
    const Project current = currentProject();
    Project copy = current;
    if (fn)
        fn(copy);

    const bool logicChanged = copy.logic != current.logic;
    const bool serialChanged = copy.serial != current.serial;
    const bool templatesChanged = copy.frameTemplates != current.frameTemplates;
    const bool widgetsChanged = copy.widgets != current.widgets;
    const bool tablesChanged = copy.enumTables != current.enumTables;
    if (!logicChanged && !serialChanged && !templatesChanged && !widgetsChanged && !tablesChanged)
        return;
    if (logicChanged && !copy.logic.isEmpty() && !copy.logic.contains(QStringLiteral("id")))
        copy.logic.insert(QStringLiteral("id"), QUuid::createUuid().toString(QUuid::WithoutBraces));

    m_propertyEditor->adoptProject(copy);
    m_project.enumTables = copy.enumTables;

    if (tablesChanged || serialChanged || copy.serialParseMode() != current.serialParseMode())
        applySceneSettings();
    const bool pointsChanged = copy.logic.value(kPointsKey) != current.logic.value(kPointsKey);
    if (tablesChanged || widgetsChanged || templatesChanged || pointsChanged)
        m_propertyEditor->refresh();
    recordHistory(text);
}

void DesignerPage::applyAiProject(const Project &patchedProject, const QStringList &selectIds)
{
    runAiApply([&](LongTask &, Project *patched, QStringList *ids, QString *) {
        *patched = patchedProject;
        *ids = selectIds;
        return true;
    });
}

void DesignerPage::applyAiPatch(const QJsonObject &patch, const Project &snapshot)
{
    // Writing out a page of thousands and patching it held the window a second before any
    // box: the widgets are written a paced step each, and the patch is made on a worker.
    runAiApply([&](LongTask &task, Project *patched, QStringList *ids, QString *error) {
        struct Work
        {
            Project current;
            QJsonObject patch;
            Project snapshot;
            Project patched;
            QStringList ids;
            QString error;
            bool ok = false;
        };
        const auto work = std::make_shared<Work>();
        work->current = m_project;
        work->patch = patch;
        work->snapshot = snapshot;
        task.setCountedStep(tr("正在读取控件（%1 / %2）"));
        work->current.widgets = m_scene->widgetsJson(task.pacer());
        if (task.isCancelled())
            return false;
        task.setStep(tr("正在检查 AI 变更…"));
        const bool done = task.runOnWorker([work] {
            work->ok = AiAssistantPanel::patchProject(work->current, work->patch, work->snapshot, &work->patched,
                                                      &work->ids, &work->error);
        });
        if (!done)
            return false;
        if (!work->ok) {
            *error = work->error;
            return false;
        }
        *patched = std::move(work->patched);
        *ids = work->ids;
        return true;
    });
}

void DesignerPage::runAiApply(
    const std::function<bool(LongTask &task, Project *patched, QStringList *selectIds, QString *error)> &prepare)
{
    if (m_busy) {
        m_aiPanel->confirmApply(false);
        return;
    }
    // The panel lets go of its item (the apply may take it away) and shows the project form
    // once, for the new project: built here too, it cost the turn before the box a form made
    // from every widget of the page.
    m_propertyEditor->releaseItem();
    const QPointer<DesignerPage> self(this);
    QString error;
    bool prepared = false;
    bool loaded = false;
    bool cancelled = false;
    m_busy = true;
    {
        // The new widgets are made in slices, as an open makes them, before the old ones go: a
        // cancel leaves the canvas, the project and the history as they were. Once they are all
        // there, the rest of the hand-over takes turns too, with no Cancel left to offer.
        LongTask task(this, tr("正在应用 AI 变更"), m_progressDelayMs);
        Project patchedProject;
        QStringList selectIds;
        prepared = prepare(task, &patchedProject, &selectIds, &error) && self;
        if (prepared) {
            task.setCountedStep(tr("正在创建控件（%1 / %2）"));
            loaded = m_scene->loadProject(patchedProject.widgets, m_scene->baseDirectory(), &error, task.pacer(),
                                          commitTo(task));
        }
        cancelled = task.isCancelled();
        const qsizetype made = countWidgets(patchedProject.widgets);
        if (loaded && self) {
            m_project = patchedProject;
            m_propertyEditor->setProject(&m_project);
            applySceneSettings();
            task.proceed(made, made);
        }
        if (loaded && self) {
            m_scene->selectIds(selectIds);
            m_aiPanel->updateContextLabel(m_scene->selectedCanvasItems());
            task.proceed(made, made);
        }
        if (loaded && self) {
            // The history's entry is the page written out: a widget per paced step under the box,
            // where written after it, it held the window for the whole page.
            task.setCountedStep(tr("正在读取控件（%1 / %2）"));
            recordHistoryInTurns(QString(), task);
        }
    }
    if (!self)
        return;
    setCanvasFrozen(false);
    m_busy = false;
    if (!loaded) {
        m_aiPanel->confirmApply(false);
        // A proposal refused before the canvas changed leaves the selection and its form.
        if (cancelled || !prepared)
            showSelection(true);
        else
            m_propertyEditor->setItem(nullptr);
        if (!cancelled)
            Q_EMIT notify(tr("无法应用 AI 变更"), error, true);
        return;
    }
    m_aiPanel->confirmApply(true);
    Q_EMIT notify(tr("已应用 AI 变更"), tr("可按 Ctrl+Z 撤销此次修改"), false);
}

void DesignerPage::createReceivePoint(const QJsonObject &binding, const QString &name)
{
    // The step this records leaves the running preview alone.
    m_keepPreview = true;
    m_propertyEditor->ensureBindingPoint(binding, name, nullptr);
    m_keepPreview = false;
}

void DesignerPage::handleConnectionRenamed(const QString &previous, const QString &current)
{
    renameRuleWidgetReferences(m_project.logic, previous, current);
    if (m_project.observedEndpoints.contains(previous))
        m_project.observedEndpoints.insert(current, m_project.observedEndpoints.take(previous));
    if (m_project.observedTextSamples.contains(previous))
        m_project.observedTextSamples.insert(current, m_project.observedTextSamples.take(previous));

    QJsonArray points = m_project.logic.value(kPointsKey).toArray();
    for (qsizetype i = 0; i < points.size(); ++i) {
        QJsonObject point = points.at(i).toObject();
        QJsonObject binding = point.value(QStringLiteral("binding")).toObject();
        if (binding.value(QStringLiteral("sourceCardId")).toString() != previous)
            continue;
        binding.insert(QStringLiteral("sourceCardId"), current);
        point.insert(QStringLiteral("binding"), binding);
        points.replace(i, point);
    }
    if (!m_project.logic.isEmpty())
        m_project.logic.insert(kPointsKey, points);
}

void DesignerPage::handleWorkspaceRequest(const QString &tab, const QString &id)
{
    if (isSignalConnected(QMetaMethod::fromSignal(&DesignerPage::workspaceRequested))) {
        Q_EMIT workspaceRequested(tab, id);
        return;
    }
    if (!m_dataWindow) {
        ProjectDataPage *window = new ProjectDataPage(this, this);
        window->setWindowFlag(Qt::Window, true);
        window->setWindowTitle(tr("工程数据"));
        window->resize(1100, 700);
        connect(window, &ProjectDataPage::showDataRequested, window, [window] {
            window->show();
            window->raise();
            activateWindowSafely(window);
        });
        connect(window, &ProjectDataPage::showDesignRequested, window, &QWidget::hide);
        m_dataWindow = window;
    }
    m_dataWindow->showLogic(tab, id);
}

void DesignerPage::selectWidget(const QString &id)
{
    CanvasItem *item = id.isEmpty() ? nullptr : m_scene->itemById(id);
    if (!item)
        return;
    revealCanvasItem(item);
    m_scene->selectIds({id});
    m_view->centerOn(item);
    m_view->setFocus(Qt::OtherFocusReason);
}

void DesignerPage::addEditActions(QWidget *target)
{
    if (!target || !m_saveAction)
        return;
    target->addActions({m_saveAction, m_undoAction, m_redoAction});
}

} // namespace vtl
