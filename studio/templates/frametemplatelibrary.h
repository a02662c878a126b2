#pragma once

#include "core/parsing/parser.h"
#include "studio/designer/projectedits.h"

#include <QString>
#include <QWidget>
#include <functional>

// The project's frame templates as a table with new, edit and delete. The library keeps no
// project data: every fill and action takes a fresh project from the edits, and every change
// goes back through them as one step.
namespace vtl {

class FrameTemplateLibrary : public QWidget
{
public:
    // defaultFormat is what a new template starts from. Both callbacks must be set.
    FrameTemplateLibrary(const ProjectEdits &edits, QWidget *parent, const LinkParser::Format &defaultFormat);
    ~FrameTemplateLibrary() override;

    // Refills from the project. A non-empty id selects that template; an empty one keeps
    // the template that is current now.
    void reload(const QString &templateId);

private:
    std::function<void(const QString &)> m_reload;
};

FrameTemplateLibrary *createFrameTemplateLibrary(const ProjectEdits &edits, QWidget *parent,
                                                 const LinkParser::Format &defaultFormat);

// Whether the project's default receive settings or any widget of the tree name the template.
bool isFrameTemplateInUse(const Project &project, const QString &templateId);

} // namespace vtl
