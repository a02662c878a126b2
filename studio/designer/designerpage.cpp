// The design page: its panels, command bar and connections, the application-wide key
// filter for Save, Undo and Redo, the scene settings, the view commands and the clipboard.
#include "studio/designer/designerpage.h"

#include "kit/components/buttons/button.h"
#include "kit/components/commandbar/commandbar.h"
#include "kit/components/menu/roundmenu.h"
#include "kit/components/navigation/pivot.h"
#include "runtime/hmi/widgets/widgeticons.h"
#include "studio/workspace/projectdatapage.h"
#include "studio/assistant/aiassistantpanel.h"
#include "studio/designer/canvascontextmenu.h"
#include "studio/designer/canvasitem.h"
#include "studio/designer/designscene.h"
#include "studio/designer/designview.h"
#include "studio/designer/widgetoutline.h"
#include "studio/designer/widgetpalette.h"
#include "studio/property/propertyeditor.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace vtl {

namespace {

// Scale factors handed to zoomBy(): above 1 enlarges, below 1 shrinks.
constexpr double kZoomStep = 1.15;
// 1 / 1.15, so that one step out multiplied by one step in gives 1 again. Change both constants
// together.
constexpr double kZoomOutStep = 0.8695652173913044;
// How far, in scene units, a widget inserted from the palette stays from the right and bottom
// canvas edges.
constexpr int kInsertMargin = 40;

// The key combination of a key event as a sequence, without the keypad flag.
QKeySequence sequenceOf(const QKeyEvent *event)
{
    // QKeySequence compares modifier bits too, so a press that carried the keypad flag would not
    // equal a shortcut stored without it.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    return QKeySequence(QKeyCombination(modifiers, Qt::Key(event->key())));
}

} // namespace

// buildUi() has to run before loadProject(), so that the scene, the view and the panels exist when
// the first project arrives.
DesignerPage::DesignerPage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("designerPage"));
    buildUi();
    Project first;
    first.appName = tr("上位机");
    loadProject(first);
}

// Sets only the object name: no panels, no connections and no event filter. The destructor
// therefore asks m_filterInstalled before it removes the filter.
DesignerPage::DesignerPage(Unbuilt, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("designerPage"));
}

DesignerPage::~DesignerPage()
{
    // No key or focus event may reach a page whose members are going.
    if (m_filterInstalled)
        qApp->removeEventFilter(this);
    disconnect(qApp, nullptr, this, nullptr);
    if (m_dataWindow) {
        // Deleted in the destructor's body, while the page's members still exist; child widgets
        // left to QWidget's own destructor would go only after those members.
        m_dataWindow->dockLogicWindow();
        delete m_dataWindow.data();
    }
}

// The scene comes first because the outline, the property editor and the view are handed its
// pointer. connectParts() needs every panel, and the application filter goes in last, since
// eventFilter() uses the view and the three key actions created here.
void DesignerPage::buildUi()
{
    m_scene = new DesignScene(this);
    m_palette = new WidgetPalette(this);
    m_outline = new WidgetOutline(this);
    m_outline->setScene(m_scene);

    m_propertyEditor = new PropertyEditor(this);
    m_propertyEditor->scene = m_scene;
    // The property editor reads and changes the project through these two callbacks. An edit goes
    // through updateProject() along with its key, so the page stays the one place that applies it.
    m_propertyEditor->projectEdits.current = [this] { return currentProject(); };
    m_propertyEditor->projectEdits.edit = [this](const ProjectEdits::EditFunction &fn, const QString &key) {
        updateProject(fn, key);
    };

    m_aiPanel = new AiAssistantPanel(this);
    m_aiPanel->setProjectProvider([this] { return currentProject(); });

    QWidget *right = buildSidePanel(QStringLiteral("designerRightPanel"), QStringLiteral("rightPanelTabs"),
                                    QMargins(4, 0, 8, 0), QStringLiteral("properties"), tr("属性"),
                                    QStringLiteral("ai"), tr("AI 助手"), m_propertyEditor, m_aiPanel);
    QWidget *left = buildSidePanel(QStringLiteral("designerLeftPanel"), QStringLiteral("leftPanelTabs"),
                                   QMargins(8, 0, 4, 0), QStringLiteral("palette"), tr("控件库"),
                                   QStringLiteral("outline"), tr("层级"), m_palette, m_outline);

    auto *centre = new QWidget(this);
    m_view = new DesignView(m_scene, centre);
    setUpDesignView(m_view);
    m_view->setContextMenuHandler([this](const QPoint &globalPos, const QPointF &scenePos, bool fromKeyboard) {
        if (fromKeyboard) {
            showContextMenu(nullptr, keyboardMenuPoint(globalPos));
            return;
        }
        // A mouse request looks for the topmost canvas item under the pointer: items() lists front
        // to back, so the first match wins. The type test skips other graphics items and is what
        // makes the static_cast valid. Without a match the menu opens with a null item.
        CanvasItem *hit = nullptr;
        for (QGraphicsItem *candidate :
             m_scene->items(scenePos, Qt::IntersectsItemShape, Qt::DescendingOrder, m_view->transform())) {
            if (candidate->type() == CanvasItem::Type && candidate->isVisible()) {
                hit = static_cast<CanvasItem *>(candidate);
                break;
            }
        }
        // An unselected item becomes the selection before the menu opens. One that is already
        // selected leaves the selection alone, so a right click within several selected items does
        // not reduce them to one.
        if (hit && !hit->isSelected())
            m_scene->selectItems({hit});
        showContextMenu(hit, globalPos);
    });

    m_commandBar = new SableQt::CommandBar(centre);
    m_commandBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_commandBar->setButtonTight(true);

    addPanelToggle(tr("控件库"), QStringLiteral("panel_left"), left);
    m_commandBar->addSeparator();
    addCommand(SableQt::SableIcon::Add, tr("新建"), QKeySequence(QKeySequence::New), [this] { newProject(); });
    addCommand(SableQt::SableIcon::Folder, tr("打开"), QKeySequence(QKeySequence::Open),
               [this] { openProject(QString()); });
    // The signal goes out before the path is read, so directly connected listeners have run by the
    // time the project is written. A project without a file path is sent to saveAs().
    m_saveAction = addCommand(SableQt::SableIcon::Save, tr("保存"), QKeySequence(QKeySequence::Save), [this] {
        Q_EMIT finishProjectField();
        if (m_project.filePath.isEmpty())
            saveAs();
        else
            saveTo(m_project.filePath);
    });
    m_saveAction->setObjectName(QStringLiteral("projectSave"));
    // Some platforms (X11 without a desktop theme) name no Save As key: the usual one then.
    addCommand(SableQt::SableIcon::SaveAs, tr("另存为"),
               QKeySequence(QKeySequence::SaveAs).isEmpty() ? QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)
                                                            : QKeySequence(QKeySequence::SaveAs),
               [this] { saveAs(); });
    auto *dataButton = new SableQt::TransparentPushButton(tr("数据与报警"), m_commandBar);
    dataButton->setObjectName(QStringLiteral("projectLogicButton"));
    connect(dataButton, &QPushButton::clicked, m_propertyEditor, &PropertyEditor::openProjectData);
    m_commandBar->addWidget(dataButton);
    m_commandBar->addSeparator();
    // Undo and Redo are kept as members because eventFilter() looks up their shortcuts and
    // triggers them itself.
    m_undoAction = addCommand(SableQt::SableIcon::Cancel, tr("撤销"), QKeySequence(QKeySequence::Undo),
                              [this] { undo(); });
    m_undoAction->setObjectName(QStringLiteral("projectUndo"));
    m_redoAction = addCommand(SableQt::SableIcon::Cancel, tr("重做"), QKeySequence(QKeySequence::Redo),
                              [this] { redo(); });
    m_redoAction->setObjectName(QStringLiteral("projectRedo"));
    // Redo shows the undo icon mirrored, so the undo action has to exist with its icon by now. The
    // QIcon takes ownership of the engine.
    m_redoAction->setIcon(QIcon(new MirroredIconEngine(m_undoAction->icon())));
    // The platform's own redo keys come first, then Ctrl+Y and Ctrl+Shift+Z where they are not yet
    // listed. With bindings of just Ctrl+Shift+Z, for instance, only Ctrl+Y is appended.
    QList<QKeySequence> redoKeys = QKeySequence::keyBindings(QKeySequence::Redo);
    const QKeySequence ctrlY(Qt::CTRL | Qt::Key_Y);
    const QKeySequence ctrlShiftZ(Qt::CTRL | Qt::SHIFT | Qt::Key_Z);
    for (const QKeySequence &extra : {ctrlY, ctrlShiftZ}) {
        if (!redoKeys.contains(extra))
            redoKeys.append(extra);
    }
    // This replaces the single shortcut that addCommand() set.
    m_redoAction->setShortcuts(redoKeys);
    m_redoAction->setShortcutContext(Qt::WindowShortcut);
    // addCommand() adds an action to the page only if it was given a key. On a platform that names
    // no redo key the action is still absent here, and its shortcuts would not work from the page.
    if (!actions().contains(m_redoAction))
        addAction(m_redoAction);
    m_commandBar->addSeparator();
    m_copyAction = addCommand(SableQt::SableIcon::Copy, tr("复制"), QKeySequence(QKeySequence::Copy),
                              [this] { copySelection(); });
    m_pasteAction =
        addCommand(SableQt::SableIcon::Paste, tr("粘贴"), QKeySequence(QKeySequence::Paste), [this] { pasteWidgets(); });
    addCommand(SableQt::SableIcon::Delete, tr("删除"), QKeySequence(), [this] { m_scene->deleteSelection(); });
    m_commandBar->addSeparator();

    m_alignMenu = new SableQt::RoundMenu(this);
    // In the order of the scene's alignment modes 0 to 7.
    const QStringList alignTexts{tr("左对齐"),   tr("右对齐"),   tr("顶对齐"),   tr("底对齐"),
                                 tr("水平居中"), tr("垂直居中"), tr("横向等距分布"),
                                 tr("纵向等距分布")};
    for (int mode = 0; mode < alignTexts.size(); ++mode) {
        // The loop index is the mode passed to alignSelection(), so the fifth text (index 4) runs
        // mode 4. Reordering the texts without the scene's modes would make entries do something
        // else.
        QAction *action = m_alignMenu->addAction(alignTexts.at(mode));
        connect(action, &QAction::triggered, m_scene, [this, mode] { m_scene->alignSelection(mode); });
    }
    addCommand(SableQt::SableIcon::Alignment, tr("对齐"), QKeySequence(), [this] {
        m_alignMenu->exec(QCursor::pos(), true, SableQt::MenuAnimationType::DropDown);
    });
    m_commandBar->addSeparator();
    // No handler is passed: a click flips the checkable action, and toggled carries the new state
    // to the scene.
    QAction *grid = addCommand(SableQt::SableIcon::Tiles, tr("网格"), QKeySequence(), nullptr);
    grid->setObjectName(QStringLiteral("gridAction"));
    grid->setCheckable(true);
    grid->setChecked(true);
    // Connected after setChecked(true), so that first change is not sent to the scene; the scene's
    // own starting state has to agree with the checked button.
    connect(grid, &QAction::toggled, m_scene, &DesignScene::setGridVisible);
    addCommand(SableQt::SableIcon::ZoomIn, tr("放大"), QKeySequence(QKeySequence::ZoomIn),
               [this] { zoomBy(kZoomStep); });
    addCommand(SableQt::SableIcon::ZoomOut, tr("缩小"), QKeySequence(QKeySequence::ZoomOut),
               [this] { zoomBy(kZoomOutStep); });
    addCommand(SableQt::SableIcon::FitPage, tr("适应窗口"), QKeySequence(Qt::CTRL | Qt::Key_0),
               [this] { fitToWindow(); });
    // This changes the scale without touching m_fittedScale, so a pending automatic fit ends at
    // the next resize unless the fitted scale was already 1.
    addCommand(SableQt::SableIcon::Zoom, tr("实际大小"), QKeySequence(), [this] { m_view->resetTransform(); });
    m_commandBar->addSeparator();
    addPanelToggle(tr("属性"), QStringLiteral("panel_right"), right);

    auto *centreLayout = new QVBoxLayout(centre);
    centreLayout->setContentsMargins(0, 4, 0, 0);
    centreLayout->setSpacing(4);
    centreLayout->addWidget(m_commandBar, 0);
    centreLayout->addWidget(m_view, 1);

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("designerSplitter"));
    splitter->addWidget(left);
    splitter->addWidget(centre);
    splitter->addWidget(right);
    // Index 1 is the centre, the only pane with a stretch factor, so it takes up the width when
    // the window grows.
    splitter->setStretchFactor(1, 1);
    // Starting widths for left, centre and right, 1300 in total; the splitter scales them to the
    // width it really has. As panes cannot collapse, dragging stops at the minimum widths below,
    // and only the toggle actions hide a side panel.
    splitter->setSizes({216, 754, 330});
    splitter->setChildrenCollapsible(false);
    left->setMinimumWidth(180);
    right->setMinimumWidth(280);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 0, 8, 8);
    layout->addWidget(splitter);

    connectParts();

    qApp->installEventFilter(this);
    m_filterInstalled = true;
}

// Builds a tab header over a two-page stack. The pages are reparented into the stack, which then
// owns them.
QWidget *DesignerPage::buildSidePanel(const QString &objectName, const QString &tabsName,
                                      const QMargins &headerMargins, const QString &firstKey,
                                      const QString &firstText, const QString &secondKey, const QString &secondText,
                                      QWidget *firstPage, QWidget *secondPage)
{
    auto *panel = new QWidget(this);
    panel->setObjectName(objectName);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 6, 0, 0);
    layout->setSpacing(4);
    auto *header = new QHBoxLayout();
    header->setContentsMargins(headerMargins);
    auto *tabs = new SableQt::SegmentedWidget(panel);
    tabs->setObjectName(tabsName);
    tabs->addItem(firstKey, firstText);
    tabs->addItem(secondKey, secondText);
    header->addWidget(tabs);
    layout->addLayout(header);
    auto *stack = new QStackedWidget(panel);
    stack->addWidget(firstPage);
    stack->addWidget(secondPage);
    layout->addWidget(stack, 1);
    // Only secondKey leads to page 1; any other key falls back to page 0.
    connect(tabs, &SableQt::Pivot::currentItemChanged, stack,
            [stack, secondKey](const QString &key) { stack->setCurrentIndex(key == secondKey ? 1 : 0); });
    // Selected after the connection is made, so the stack follows this first choice as well.
    tabs->setCurrentItem(firstKey);
    return panel;
}

// Creates a command bar action and, if it has a key, adds it to the page too, so that the shortcut
// belongs to the page's window and not just to the bar. Without a key the tooltip is the bare
// text. An empty handler leaves triggered unconnected, for callers that listen to another signal.
QAction *DesignerPage::addCommand(SableQt::SableIcon icon, const QString &text, const QKeySequence &keys,
                                  std::function<void()> handler)
{
    QAction *action = m_commandBar->addSableIconAction(icon, text);
    if (keys.isEmpty()) {
        action->setToolTip(text);
    } else {
        action->setToolTip(QStringLiteral("%1 (%2)").arg(text, keys.toString(QKeySequence::NativeText)));
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
    }
    if (handler)
        connect(action, &QAction::triggered, this, [handler = std::move(handler)] { handler(); });
    return action;
}

// The text names what the next click will do, while the icon shows the present state: "_on" stands
// for a visible panel. The initial values assume that the panel starts out shown.
QAction *DesignerPage::addPanelToggle(const QString &label, const QString &iconKey, QWidget *panel)
{
    const QString shown = tr("隐藏%1").arg(label);
    QAction *action = m_commandBar->addAction(widgetIcon(iconKey + QStringLiteral("_on")), shown);
    action->setObjectName(iconKey + QStringLiteral("Toggle"));
    action->setToolTip(shown);
    connect(action, &QAction::triggered, panel, [action, label, iconKey, panel] {
        // isHidden() tells whether the panel itself was hidden. isVisible() would also be false
        // while a parent is not on screen, and the toggle would then go the wrong way.
        const bool wasHidden = panel->isHidden();
        panel->setVisible(wasHidden);
        action->setIcon(widgetIcon(wasHidden ? iconKey + QStringLiteral("_on") : iconKey));
        const QString text = (wasHidden ? tr("隐藏%1") : tr("显示%1")).arg(label);
        action->setText(text);
        action->setToolTip(text);
    });
    return action;
}

void DesignerPage::connectParts()
{
    connect(m_palette, &WidgetPalette::widgetActivated, this, &DesignerPage::insertFromPalette);
    connect(m_scene, &QGraphicsScene::selectionChanged, this, &DesignerPage::handleSelectionChanged);
    connect(m_scene, &DesignScene::modified, this, &DesignerPage::recordHistory);
    // The previews are refreshed before the step is recorded. The merge key is passed on
    // unchanged, unlike the one for project settings below.
    connect(m_propertyEditor, &PropertyEditor::modified, this, [this](const QString &mergeKey) {
        m_scene->refreshSlaveTablePreviews();
        recordHistory(mergeKey);
    });
    // The prefix keeps project keys apart from widget property keys of the same name: "width"
    // becomes "project:width". An empty key stays empty, since a bare "project:" would give
    // unrelated edits one common key.
    connect(m_propertyEditor, &PropertyEditor::projectSettingsChanged, this, [this](const QString &mergeKey) {
        applySceneSettings();
        recordHistory(mergeKey.isEmpty() ? QString() : QStringLiteral("project:") + mergeKey);
    });
    // Changes to items other than the one in the property editor are ignored here, as its geometry
    // fields do not show them.
    connect(m_scene, &DesignScene::itemPropertiesChanged, this, [this](CanvasItem *item) {
        if (item == m_propertyEditor->item.data())
            m_propertyEditor->updateGeometryFields();
    });
    // The page shown in a tab container is stored in the history under the item's id, without
    // going through recordHistory().
    connect(m_scene, &DesignScene::editorPageChanged, this,
            [this](CanvasItem *item) { m_history.setTabPage(item->id(), item->editorPage()); });
    connect(m_scene, &DesignScene::connectionRenamed, this, &DesignerPage::handleConnectionRenamed);
    connect(m_scene, &DesignScene::refused, this, &DesignerPage::warning);
    connect(m_propertyEditor, &PropertyEditor::workspaceRequested, this, &DesignerPage::handleWorkspaceRequest);
    connect(m_propertyEditor, &PropertyEditor::message, this, &DesignerPage::notify);
    connect(m_aiPanel, &AiAssistantPanel::applyProjectRequested, this, &DesignerPage::applyAiProject);
    connect(m_aiPanel, &AiAssistantPanel::applyPatchRequested, this, &DesignerPage::applyAiPatch);
    connect(m_aiPanel, &AiAssistantPanel::notify, this, &DesignerPage::notify);
    connect(m_outline, &WidgetOutline::itemContextMenuRequested, this, &DesignerPage::showContextMenu);
    connect(this, &DesignerPage::projectChanged, this, &DesignerPage::projectRevised);
    // The old widget is null when focus arrives from outside the application; qobject_cast then
    // gives null and nothing happens.
    m_focusConnection = connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *) {
        // Leaving a text or number field ends the merging of its keystrokes.
        if (qobject_cast<QLineEdit *>(old) || qobject_cast<QAbstractSpinBox *>(old))
            m_history.clearMergeKey();
    });
}

// Installed on the application, so it sees events for objects outside this page as well. Resizes
// of the view's viewport may refit the canvas. Key events go on only if they hold Ctrl, belong to
// this page and match Save, Undo or Redo; everything else is passed on unconsumed.
bool DesignerPage::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::Resize && m_fitPending && m_view && watched == m_view->viewport()) {
        // A zoom of the user's own ends the fitting.
        if (m_view->transform().m11() == m_fittedScale)
            fitToWindow();
        else
            m_fitPending = false;
    }
    // An active modal window keeps all its keys. The widget test matters because key events also
    // pass through non-widget objects such as the native window, and the static_cast further down
    // needs a QWidget.
    if ((type != QEvent::ShortcutOverride && type != QEvent::KeyPress && type != QEvent::KeyRelease)
        || QApplication::activeModalWidget() || !watched->isWidgetType())
        return QWidget::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    // Bindings without Ctrl are not handled here and are left to Qt's ordinary shortcut handling.
    if (!(key->modifiers() & Qt::ControlModifier) || !m_saveAction)
        return QWidget::eventFilter(watched, event);
    // The release is only noted, for telling repeats apart further down, and then goes on to its
    // receiver.
    if (type == QEvent::KeyRelease) {
        m_lastRelease = {key->key(), key->timestamp()};
        return QWidget::eventFilter(watched, event);
    }

    bool owned = false;
    // Walks from the receiver up through its parents. The page itself, or any widget that carries
    // the save action, claims the key; a dialog met first refuses it. The window test comes last,
    // so a top-level window carrying the save action still counts, but the walk never passes on to
    // that window's owner.
    for (QWidget *widget = static_cast<QWidget *>(watched); widget; widget = widget->parentWidget()) {
        if (qobject_cast<QDialog *>(widget))
            break;
        if (widget == this || widget->actions().contains(m_saveAction)) {
            owned = true;
            break;
        }
        if (widget->isWindow())
            break;
    }
    if (!owned)
        return QWidget::eventFilter(watched, event);

    const QKeySequence pressed = sequenceOf(key);
    // Both ShortcutOverride and KeyPress are consumed on a match. Accepting the override makes Qt
    // deliver the combination as a key press instead of activating the shortcut, so the action is
    // triggered once, below. It also means that Ctrl+Z in a text field undoes a project step, not
    // the field's own typing.
    for (QAction *action : {m_saveAction, m_undoAction, m_redoAction}) {
        if (!action->shortcuts().contains(pressed))
            continue;
        event->accept();
        // A held key repeats its presses: one step per press the user made. The X11 platform
        // does not flag every repeat; a press at the very time of the release before it is one.
        const bool repeated = key->isAutoRepeat()
                              || (key->timestamp() != 0 && m_lastRelease.key == key->key()
                                  && m_lastRelease.timestamp == key->timestamp());
        // Repeats are swallowed without triggering. A release of Z at time 5000 followed by a
        // press of Z at 5000 is a repeat; a press at 5030 is a new one unless it is flagged as
        // auto-repeat. A timestamp of 0 says nothing, so then only the flag counts.
        if (type == QEvent::KeyPress && !repeated)
            action->trigger();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void DesignerPage::newProject()
{
    // A false result abandons the command and leaves the current project loaded.
    if (!maybeSave())
        return;
    Project fresh;
    fresh.appName = tr("上位机");
    loadProject(fresh);
}

// The index is read only after finishProjectField, because a listener finishing an edit may record
// a further step. Index 0 is the oldest state, so nothing happens there; from index 3 the state at
// 2 is restored.
void DesignerPage::undo()
{
    Q_EMIT finishProjectField();
    if (m_history.index() > 0)
        restoreHistory(m_history.index() - 1);
}

void DesignerPage::redo()
{
    Q_EMIT finishProjectField();
    // With 4 states, index 3 is the newest and there is nothing to redo; from index 2 the state at
    // 3 is restored.
    if (m_history.index() + 1 < m_history.size())
        restoreHistory(m_history.index() + 1);
}

void DesignerPage::insertFromPalette(const QString &typeName)
{
    // The widget goes to the middle of what the view shows, held inside the canvas. On a canvas
    // 800 wide, x = 1000 becomes 760 and x = -50 becomes 0. On one narrower than the margin the
    // upper bound is negative, and the outer max still gives 0.
    QPointF point = m_view->mapToScene(m_view->viewport()->rect().center());
    point.setX(std::max(0.0, std::min(point.x(), double(m_project.canvasWidth - kInsertMargin))));
    point.setY(std::max(0.0, std::min(point.y(), double(m_project.canvasHeight - kInsertMargin))));
    m_scene->addWidget(typeName, point);
}

void DesignerPage::handleSelectionChanged()
{
    showSelection(false);
}

// Brings the property editor, the assistant's label, the outline and the edit actions in line with
// the scene's selection. With rebuildPanel the editor lets go of its item first and setItem() is
// called in any case, even if the same item is still selected.
void DesignerPage::showSelection(bool rebuildPanel)
{
    const QList<CanvasItem *> selected = m_scene->selectedCanvasItems();
    CanvasItem *single = selected.size() == 1 ? selected.constFirst() : nullptr;
    // Any selection but one item shows the project form: from two items to three is no change.
    if (rebuildPanel)
        m_propertyEditor->releaseItem();
    if (rebuildPanel || single || m_propertyEditor->item)
        m_propertyEditor->setItem(single);
    m_aiPanel->updateContextLabel(selected);
    m_outline->syncSelection();
    updateEditActions();
}

// Hands the project's settings to the scene. On a settings change this runs before the history
// step is recorded, so the scene is already up to date by then.
void DesignerPage::applySceneSettings()
{
    m_scene->setCanvasSize(QSize(m_project.canvasWidth, m_project.canvasHeight));
    m_scene->setDefaultParseMode(m_project.serialParseMode());
    m_scene->setBitProfiles(m_project.bitProfiles);
    m_scene->setEnumTables(m_project.enumTables);
    m_scene->setGridSize(m_project.gridSize);
}

void DesignerPage::copySelection()
{
    // Copy and paste share m_busy, so neither starts while the other is running.
    if (m_busy)
        return;
    // Events can be handled while the task runs, and the page may be destroyed meanwhile. After
    // the task no member may be touched until this pointer has been checked.
    const QPointer<DesignerPage> self(this);
    m_busy = true;
    m_copying = true;
    // Clears a request left from before, so that only a paste asked for during this copy follows
    // it.
    m_pasteAfterCopy = false;
    bool pasteAsked = false;
    bool cancelled = false;
    {
        LongTask task(this, tr("正在复制控件"), m_progressDelayMs);
        task.setStep(tr("正在写入剪贴板…"));
        // A paste right after the copy waits for it: it is to paste what is copied.
        task.holdAction(m_pasteAction);
        m_clipboard.copySelection(m_project, *m_scene,
                                  [&task](std::function<void()> job) { return task.runOnWorker(std::move(job)); });
        // Read inside the block, because the task is gone after it.
        pasteAsked = task.heldActionAsked();
        cancelled = task.isCancelled();
    }
    if (!self)
        return;
    // Must be cleared before pasteWidgets() is called below, which would otherwise return at once.
    m_busy = false;
    m_copying = false;
    // A paste can be asked for in two ways during a copy: through the held action, or through a
    // direct call such as the context menu's, which sets m_pasteAfterCopy. Either one is enough,
    // and both together still paste once.
    pasteAsked = pasteAsked || m_pasteAfterCopy;
    m_pasteAfterCopy = false;
    if (!pasteAsked)
        return;
    if (cancelled)
        Q_EMIT warning(tr("未粘贴控件"), tr("粘贴要等复制完成，而复制已取消：剪贴板仍是复制之前的内容。"));
    else
        pasteWidgets();
}

void DesignerPage::pasteWidgets()
{
    if (m_busy) {
        // During a copy the request is remembered and carried out by copySelection(). During
        // another paste it is dropped.
        if (m_copying)
            m_pasteAfterCopy = true;
        return;
    }
    const QPointer<DesignerPage> self(this);
    QString title;
    QString content;
    bool pasted = false;
    m_busy = true;
    {
        LongTask task(this, tr("正在粘贴控件"), m_progressDelayMs);
        task.setCountedStep(tr("正在创建控件（%1 / %2）"));
        const auto pace = task.pacer();
        // Reading the clipboard runs on the worker under its own step text; afterwards the counted
        // text returns for the creation of the widgets. The result of runOnWorker() is handed back
        // to the clipboard code.
        const auto read = [&task](std::function<void()> job) {
            task.setStep(tr("正在读取剪贴板…"));
            const bool done = task.runOnWorker(std::move(job));
            task.setCountedStep(tr("正在创建控件（%1 / %2）"));
            return done;
        };
        // Points to a local object, so it is valid only within this block and is reset before the
        // task is destroyed. If the page itself has gone, the member must not be written.
        m_pasteTask = &task;
        pasted = m_clipboard.pasteWidgets(m_project, *m_scene, &title, &content, pace, read);
        if (self)
            m_pasteTask = nullptr;
    }
    if (!self)
        return;
    m_busy = false;
    // The title and text are passed to the clipboard code by pointer and are used only when it
    // reports failure.
    if (!pasted)
        Q_EMIT warning(title, content);
}

void DesignerPage::zoomBy(double factor)
{
    zoomDesignView(m_view, factor);
}

void DesignerPage::fitToWindow()
{
    fitDesignView(m_view, QSize(m_project.canvasWidth, m_project.canvasHeight));
    // Taken after the fit, since eventFilter() compares the view's scale with it to decide whether
    // to fit again.
    m_fittedScale = m_view->transform().m11();
}

// Gives a screen position for a menu opened from the keyboard: the centre of the visible part of
// the first selected item, or the fallback when nothing is selected or visible.
QPoint DesignerPage::keyboardMenuPoint(const QPoint &fallback)
{
    const QList<CanvasItem *> selected = m_scene->selectedCanvasItems();
    if (selected.isEmpty())
        return fallback;
    CanvasItem *item = selected.first();
    // Scrolling comes first, because mapFromScene() depends on the scroll position.
    m_view->ensureVisible(item, 16, 16);
    // Cut to the viewport so that the menu opens over something visible: in a viewport 800 wide,
    // an item reaching from 300 to 1500 gives a centre near 550 instead of 900.
    const QRect shown = m_view->mapFromScene(item->sceneBoundingRect()).boundingRect() & m_view->viewport()->rect();
    return shown.isEmpty() ? fallback : m_view->viewport()->mapToGlobal(shown.center());
}

// The item is null for keyboard requests and for clicks on empty canvas. Copy and paste go through
// the page's own methods, so the m_busy rules apply to the menu as well.
void DesignerPage::showContextMenu(CanvasItem *item, const QPoint &globalPos)
{
    CanvasMenuCommands commands;
    commands.copy = [this] { copySelection(); };
    commands.paste = [this] { pasteWidgets(); };
    showCanvasContextMenu(m_scene, item, globalPos, this, commands);
}

} // namespace vtl
