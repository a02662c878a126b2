#pragma once

// The project held by a test, edited as the designer would: an edit that changes nothing
// records nothing; a recorded one keeps its merge key, then `changed` runs (where a test
// shows the result to its page, as the workspace does).
#include "core/project/project.h"
#include "studio/designer/projectedits.h"

#include <QStringList>
#include <functional>
#include <utility>

namespace countededits {

struct Store
{
    explicit Store(vtl::Project start = {})
        : project(std::move(start))
    {
    }

    vtl::Project project;
    QStringList keys;
    std::function<void()> changed;

    vtl::ProjectEdits edits()
    {
        vtl::ProjectEdits e;
        e.current = [this] { return project; };
        e.edit = [this](const vtl::ProjectEdits::EditFunction &fn, const QString &key) {
            vtl::Project copy = project;
            fn(copy);
            if (copy.toJson() == project.toJson())
                return;
            project = copy;
            keys << key;
            if (changed)
                changed();
        };
        return e;
    }
};

} // namespace countededits
