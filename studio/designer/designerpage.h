#pragma once

#include "core/common/message.h"
#include "core/project/project.h"
#include "gui/longtask.h"
#include "kit/common/sableicon.h"
#include "studio/designer/designhistory.h"
#include "studio/designer/projectedits.h"
#include "studio/designer/widgetclipboard.h"
#include "studio/workspace/projectdatapage.h"

#include <QHash>
#include <QKeySequence>
#include <QJsonObject>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QAction;
class QPoint;

namespace SableQt {
class CommandBar;
class RoundMenu;
} // namespace SableQt

namespace vtl {

class AiAssistantPanel;
class CanvasItem;
class DesignScene;
class DesignView;
class PropertyEditor;
class WidgetOutline;
class WidgetPalette;

// The Studio's design page: the open project with its one undo history, the palette and
// outline on the left, the canvas with its command bar in the centre, the property panel
// and the assistant on the right. Every change of the project, wherever it is made, ends in
// recordHistory, which alone decides whether the document is modified. While the page
// lives it watches the application's key presses, so that Save, Undo and Redo act on the
// project also while a text field of the page has the focus.
class DesignerPage : public QWidget
{
    Q_OBJECT

public:
    explicit DesignerPage(QWidget *parent = nullptr);
    ~DesignerPage() override;

    // --- what the main window asks (virtual, so that its tests can stand a lighter page in)
    // A copy of the open project whose widgets are the canvas's.
    virtual Project currentProject() const;
    // The save question when the document is modified; false when the caller must stop.
    virtual bool maybeSave();
    // An empty path asks for a file. False when cancelled or refused (reported).
    virtual bool openProject(const QString &path);
    // The file name or "未命名", after "● " while modified.
    virtual QString documentTitle() const;
    virtual void showRecentProjectsMenu(const QPoint &globalPos);

    // --- files
    bool save();
    bool saveAs();
    bool saveTo(const QString &path);
    // At most 10 cleaned paths of existing files, most recent first; stale ones are dropped
    // from the settings as well.
    static QStringList recentProjects();
    static void addRecentProject(const QString &path);

    // --- history
    // Takes a whole project and starts a new history; false (reported) when the canvas
    // cannot build its widgets, and then nothing changes.
    bool loadProject(const Project &project);
    // An open, a paste, an undo, a redo or an apply that has lasted this long shows its
    // progress and can be cancelled.
    void setProgressDelay(int ms) { m_progressDelayMs = ms; }
    int progressDelay() const { return m_progressDelayMs; }
    // While an open, a paste, a copy, an undo, a redo or an apply of the assistant runs; the
    // page then starts no other one, but a paste asked for during a copy follows it.
    bool isBusy() const { return m_busy; }
    void recordHistory(const QString &mergeKey);
    // The same inside a task that can no longer be cancelled: the page is written out in its
    // paced steps.
    void recordHistoryInTurns(const QString &mergeKey, LongTask &task);
    // The next recorded change starts a step of its own whatever its merge key.
    void clearMergeKey() { m_history.clearMergeKey(); }
    void restoreHistory(int index);
    void updateEditActions();
    QHash<QString, int> tabPages() const;
    const DesignHistory &history() const { return m_history; }
    bool isModified() const { return m_history.isModified(); }

    // --- hand-over from editors, the workspace and the assistant
    // The edit callback of ProjectEdits: runs fn on a copy of the current project and takes
    // over logic, serial, widgets (bindings and properties of existing items), frame
    // templates and enum tables; the text is the merge key.
    void updateProject(const ProjectEdits::EditFunction &fn, const QString &text);
    void selectWidget(const QString &id);
    // The target and its descendants count as part of the page for Save, Undo and Redo.
    void addEditActions(QWidget *target);
    void applySceneSettings();

    // --- clipboard and view
    void copySelection();
    void pasteWidgets();
    void zoomBy(double factor);
    void fitToWindow();
    void showContextMenu(vtl::CanvasItem *item, const QPoint &globalPos);
    // Where a menu asked from the keyboard opens: on the (first) selected widget, brought into
    // view; the fallback when nothing is selected.
    QPoint keyboardMenuPoint(const QPoint &fallback);

    DesignScene *scene() const { return m_scene; }
    DesignView *view() const { return m_view; }
    WidgetPalette *palette() const { return m_palette; }
    WidgetOutline *outline() const { return m_outline; }
    PropertyEditor *propertyEditor() const { return m_propertyEditor; }
    AiAssistantPanel *aiPanel() const { return m_aiPanel; }
    SableQt::CommandBar *commandBar() const { return m_commandBar; }
    QAction *saveAction() const { return m_saveAction; }
    QAction *undoAction() const { return m_undoAction; }
    QAction *redoAction() const { return m_redoAction; }
    QAction *copyAction() const { return m_copyAction; }
    QAction *pasteAction() const { return m_pasteAction; }
    ProjectDataPage *fallbackDataWindow() const { return m_dataWindow; }

public Q_SLOTS:
    // A sub-channel a live connection showed in the preview; at most 16 kept per connection.
    virtual void recordObservedEndpoint(const QString &connectionId, const QString &endpoint);
    // The latest text message a connection received in the preview.
    virtual void recordTextSample(const QString &connectionId, const vtl::Message &message);
    // A data point for a binding the preview asks for; the change keeps the preview running.
    virtual void createReceivePoint(const QJsonObject &binding, const QString &name);
    void applyAiProject(const vtl::Project &patchedProject, const QStringList &selectIds);
    // The assistant's proposal applied to the current project, all of it under the long task.
    void applyAiPatch(const QJsonObject &patch, const vtl::Project &snapshot);

Q_SIGNALS:
    void projectChanged(bool keepPreview = false);
    void projectRevised();
    // Editors elsewhere commit what is still being typed before a save, undo or redo.
    void finishProjectField();
    void workspaceRequested(const QString &tab, const QString &key);
    void titleChanged(const QString &title);
    void notify(const QString &title, const QString &content, bool error);
    void warning(const QString &title, const QString &content);

protected:
    // Builds nothing: the main window's tests derive stand-ins from this.
    struct Unbuilt
    {
    };
    DesignerPage(Unbuilt, QWidget *parent);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class LoadOutcome { Loaded, Refused, Cancelled };
    // restoreHistory, its new widgets made in slices under the task.
    void restoreHistoryStep(int index, LongTask &task);
    // loadProject, its widgets made in slices under the task when there is one.
    LoadOutcome takeProject(const Project &project, LongTask *task);
    // What a long task's new page calls once it is all on the canvas: no Cancel from there, and
    // the canvas is painted once the hand-over is done (setCanvasFrozen(false)), not in each
    // of its turns, which would paint the old page and the new one together.
    std::function<void()> commitTo(LongTask &task);
    // The assistant's apply: `prepare` makes the patched project under the task (false: refused
    // with the error, or cancelled), then its widgets go onto the canvas.
    void runAiApply(
        const std::function<bool(LongTask &task, vtl::Project *patched, QStringList *selectIds, QString *error)> &prepare);
    void setCanvasFrozen(bool frozen);
    // After a step recorded or restored: the outline, the title, the edit actions and
    // projectChanged while the document is modified; `restored` also announces the return
    // to the saved state.
    void announceHistoryStep(bool restored);
    void buildUi();
    QWidget *buildSidePanel(const QString &objectName, const QString &tabsName, const QMargins &headerMargins,
                            const QString &firstKey, const QString &firstText, const QString &secondKey,
                            const QString &secondText, QWidget *firstPage, QWidget *secondPage);
    QAction *addCommand(SableQt::SableIcon icon, const QString &text, const QKeySequence &keys,
                        std::function<void()> handler);
    QAction *addPanelToggle(const QString &label, const QString &iconKey, QWidget *panel);
    void connectParts();
    void newProject();
    void undo();
    void redo();
    void insertFromPalette(const QString &typeName);
    void handleSelectionChanged();
    // The property panel, the assistant's context, the outline's rows and the edit actions
    // for the scene's selection; the panel is rebuilt only when what it shows changes, or
    // always with rebuildPanel.
    void showSelection(bool rebuildPanel);
    void handleConnectionRenamed(const QString &previous, const QString &current);
    void handleWorkspaceRequest(const QString &tab, const QString &id);

    Project m_project;
    bool m_keepPreview = false;
    bool m_busy = false;
    // The paste's task while it runs: the history entry its change asks for is written in its turns.
    LongTask *m_pasteTask = nullptr;
    // While a copy runs, and whether a paste was asked for meanwhile: it follows the copy.
    bool m_copying = false;
    bool m_pasteAfterCopy = false;
    int m_progressDelayMs = LongTask::kShowDelayMs;
    // The view is fitted to the canvas as it is resized, until the user zooms.
    bool m_fitPending = false;
    double m_fittedScale = 1.0;
    DesignHistory m_history;
    WidgetClipboard m_clipboard;
    QPointer<ProjectDataPage> m_dataWindow;
    QAction *m_saveAction = nullptr;
    QAction *m_undoAction = nullptr;
    QAction *m_redoAction = nullptr;
    QAction *m_copyAction = nullptr;
    QAction *m_pasteAction = nullptr;
    DesignScene *m_scene = nullptr;
    DesignView *m_view = nullptr;
    WidgetPalette *m_palette = nullptr;
    WidgetOutline *m_outline = nullptr;
    PropertyEditor *m_propertyEditor = nullptr;
    AiAssistantPanel *m_aiPanel = nullptr;
    SableQt::CommandBar *m_commandBar = nullptr;
    SableQt::RoundMenu *m_alignMenu = nullptr;
    QMetaObject::Connection m_focusConnection;
    bool m_filterInstalled = false;
    // The last key released with Control held, to tell auto-repeated presses.
    struct
    {
        int key = 0;
        quint64 timestamp = 0;
    } m_lastRelease;
};

// Pops up the recent projects at the point (at the mouse cursor for the null point).
void showRecentProjectsMenu(vtl::DesignerPage *page, const QPoint &globalPos);

} // namespace vtl
