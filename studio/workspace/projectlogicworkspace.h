#pragma once

#include "core/project/project.h"
#include "studio/designer/projectedits.h"
#include "studio/review/projectreview.h"

#include <QString>
#include <QWidget>

class QStackedWidget;

namespace SableQt {
class PushButton;
class SegmentedWidget;
} // namespace SableQt

namespace vtl {

class AlarmsPage;
class AutomationRulesPage;
class DataPointsPage;
class FrameTemplateLibrary;

// The project data workspace: tabs for data points, alarms, frame templates and automation
// rules over their pages. It keeps the last project it has seen and, after every change of
// the designer's project, reviews it and refreshes only the pages whose inputs changed. While
// the workspace is not on screen that waits until it is shown, or until one of its pages is
// asked for: a step on a large canvas would otherwise review the whole project for nobody.
class ProjectLogicWorkspace : public QWidget
{
    Q_OBJECT

public:
    explicit ProjectLogicWorkspace(const ProjectEdits &edits, QWidget *parent = nullptr);
    ~ProjectLogicWorkspace() override;

    // Selects a tab and, when given, an item on it; an empty tab does nothing.
    void showItem(const QString &tab, const QString &item);
    // Brings the pages up to the designer's project: now when the workspace is shown,
    // otherwise once it is shown or a page is asked for.
    void refresh();
    bool refreshPending() const { return m_refreshPending; }
    void setFloating(bool floating);
    void navigateTo(vtl::ProjectOwnerKind kind, const QString &key, const QString &slot);

    // The project access every page edits through.
    const ProjectEdits &edits() const { return m_edits; }
    SableQt::SegmentedWidget *tabs() const { return m_tabs; }
    QStackedWidget *stack() const { return m_stack; }
    SableQt::PushButton *toggleButton() const { return m_toggle; }
    // The pages, up to date with the designer's project.
    DataPointsPage *pointsPage();
    AlarmsPage *alarmsPage();
    FrameTemplateLibrary *framesPage();
    AutomationRulesPage *rulesPage();

protected:
    void showEvent(QShowEvent *event) override;

Q_SIGNALS:
    void floatRequested();
    void canvasRequested(const QString &id);

private:
    void refreshNow();
    void catchUp();

    ProjectEdits m_edits;
    Project m_snapshot;
    bool m_hasSnapshot = false;
    bool m_refreshPending = false;
    SableQt::SegmentedWidget *m_tabs = nullptr;
    SableQt::PushButton *m_toggle = nullptr;
    QStackedWidget *m_stack = nullptr;
    DataPointsPage *m_points = nullptr;
    AlarmsPage *m_alarms = nullptr;
    FrameTemplateLibrary *m_frames = nullptr;
    AutomationRulesPage *m_rules = nullptr;
};

} // namespace vtl
