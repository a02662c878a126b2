#pragma once

#include "core/parsing/parser.h"
#include "core/project/project.h"
#include "studio/designer/projectedits.h"
#include "studio/review/projectreview.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

// The pages of the project data workspace not built yet, as far as the workspace host drives
// them. They show a short note; what the host hands them is kept as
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

class FrameTemplateLibrary : public WorkspacePage
{
    Q_OBJECT

public:
    FrameTemplateLibrary(const ProjectEdits &edits, QWidget *parent, const LinkParser::Format &defaultFormat);

    // Takes the current project and selects the template with that id; an empty id keeps
    // the selection.
    void reload(const QString &templateId);

private:
    LinkParser::Format m_defaultFormat;
};

} // namespace vtl
