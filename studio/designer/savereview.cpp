/*
 * Runs the project review on a saved project and hands back the message of each issue found.
 */
#include "studio/designer/savereview.h"

#include "core/project/project.h"
#include "studio/review/projectreview.h"

namespace vtl {

QStringList reviewMessagesAfterSave(const Project &project)
{
    QStringList messages;
    for (const ProjectIssue &issue : reviewProjectForSave(project))
        messages << issue.message;
    return messages;
}

} // namespace vtl
