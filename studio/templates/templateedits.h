#pragma once

#include "core/parsing/parser.h"
#include "core/project/project.h"
#include "studio/templates/receiveframeeditor.h"

#include <QString>
#include <optional>

class QWidget;

namespace vtl {

// The template library in a modal dialog on a working copy of the project; true when it
// was accepted and the copy differs, which then replaces the project.
bool editFrameTemplateLibrary(Project *project, QWidget *parent, const LinkParser::Format &defaultFormat,
                              const QString &selectId);

// Edits (or, for an id the project lacks, creates from format) one template in the receive
// format editor, with the impact review before saving. On save the template and the review's
// reference updates are in the project and the editor's result is returned; none when cancelled.
std::optional<ReceiveFrameEdit> editProjectFrameTemplate(Project &project, const QString &templateId,
                                                         LinkParser::Format format, const QString &note,
                                                         const std::optional<ReceiveValueSettings> &settings,
                                                         QWidget *parent);

// "帧模板 %1" with the first number from 1 whose name is not taken.
QString newFrameTemplateName(const QStringList &takenNames);

} // namespace vtl
