#pragma once

#include "core/project/project.h"
#include "studio/designer/projectedits.h"
#include "studio/review/projectreview.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

// The pages of the project data workspace, as far as the workspace host drives them (the
// frame template library lives with the template editors).
// Until each page is built they show a short note; what the host hands them is kept as
// each page's own snapshot of the project.
namespace vtl {

class WorkspacePage : public QWidget
{
    Q_OBJECT

public:
    WorkspacePage(const ProjectEdits &edits, QWidget *parent);

    // The project as the page last took it.
    const Project &snapshot() const { return m_snapshot; }
    // What the page was last asked to show: the item and the field or slot.
    const QStringList &lastRequest() const { return m_lastRequest; }

protected:
    ProjectEdits m_edits;
    Project m_snapshot;
    QStringList m_lastRequest;
};

class AlarmsPage : public WorkspacePage
{
    Q_OBJECT

public:
    AlarmsPage(const ProjectEdits &edits, QWidget *parent);

    void refresh(const Project &project, const ProjectIssues &issues);
    void selectAlarm(const QString &id, const QString &slot);

Q_SIGNALS:
    void pointRequested(const QString &key);
};

class AutomationRulesPage : public WorkspacePage
{
    Q_OBJECT

public:
    AutomationRulesPage(const ProjectEdits &edits, QWidget *parent);

    // Takes the current project.
    void refresh();
    void showRule(const QString &key, const QString &issueField);
};

} // namespace vtl
