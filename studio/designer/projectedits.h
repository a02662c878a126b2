#pragma once

#include "core/project/project.h"

#include <QString>
#include <functional>

namespace vtl {

// The designer's project as editors and dialogs get it: current() is a copy of the open
// project with its widgets taken from the canvas; edit(fn, mergeKey) runs fn on such a copy
// and hands the result back as one undo step. Consecutive edits with the same non-empty
// key merge into one step; an empty key never merges. An edit that changes nothing the
// designer takes over records nothing. Either callback may be empty (no designer).
struct ProjectEdits
{
    using EditFunction = std::function<void(Project &)>;

    std::function<Project()> current;
    std::function<void(const EditFunction &fn, const QString &mergeKey)> edit;
};

} // namespace vtl
