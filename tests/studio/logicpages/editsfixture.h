#pragma once

// A designer stand-in for the workspace pages: a project, its undo steps and the refresh
// that follows each recorded edit, with the merge rule of the designer's history (the same
// non-empty key in a row replaces the newest step; an edit that changes nothing records
// nothing). And the fixtures' JSON arrays, written as text.
#include "core/project/project.h"
#include "studio/designer/projectedits.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QList>
#include <QString>
#include <functional>

namespace editsfixture {

inline QJsonArray arr(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).array();
}

struct Designer
{
    vtl::Project project;
    QList<vtl::Project> steps;
    QString lastKey;
    int edits = 0;
    std::function<void()> revised;

    explicit Designer(const vtl::Project &start)
        : project(start)
    {
        steps.append(start);
    }

    vtl::ProjectEdits edits_()
    {
        vtl::ProjectEdits e;
        e.current = [this] { return project; };
        e.edit = [this](const vtl::ProjectEdits::EditFunction &fn, const QString &key) {
            ++edits;
            vtl::Project copy = project;
            fn(copy);
            if (copy.widgets == project.widgets && copy.logic == project.logic
                && copy.frameTemplates == project.frameTemplates && copy.serial == project.serial)
                return;
            project = copy;
            if (!key.isEmpty() && key == lastKey && steps.size() > 1)
                steps.last() = copy;
            else
                steps.append(copy);
            lastKey = key;
            if (revised)
                revised();
        };
        return e;
    }

    int undoSteps() const { return int(steps.size()) - 1; }

    void undo()
    {
        if (steps.size() < 2)
            return;
        steps.removeLast();
        project = steps.last();
        lastKey.clear();
        if (revised)
            revised();
    }
};

} // namespace editsfixture
