#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

namespace vtl {

class Project;

// The parts of a project a proposal can change: "widgets", "logic", "enumTables",
// "frameTemplates" and "canvas" (width, height, grid size). Widgets and logic are taken
// in the form the project reader gives them, so a project read back from a patched root
// compares with the one it was made from.
QJsonObject projectPatchSections(const Project &project);

// Three-way check of a proposal: true when the patched value (P) changes what the user
// changed since the snapshot (S was the snapshot, C is the current value), or holds again
// what the user removed. Widgets, children and alarms are matched by "id", points and
// rules by "name"; other arrays count as one value.
bool patchConflicts(const QJsonValue &snapshot, const QJsonValue &current, const QJsonValue &patched,
                    const QString &name = QString());

// The entries of a list by their identity text (empty for entries without one; a later
// entry wins), and the identities in list order, repeats included.
struct IdentityIndex
{
    QJsonObject entries;
    QStringList order;
};
IdentityIndex indexByIdentity(const QString &identityKey, const QJsonArray &array);

} // namespace vtl
