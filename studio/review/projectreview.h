#pragma once

#include "core/project/project.h"
#include "core/project/projectissue.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

// The whole-project review: every configuration problem of a project as issues with
// stable codes, or every place that names a data point. Pure and synchronous; nothing
// is kept between calls.
namespace vtl {

// The kind of object an issue or reference belongs to: the subject kinds of ProjectIssue.
using ProjectOwnerKind = ProjectIssue::SubjectKind;

// One place in the project that names a data point.
struct PointReference
{
    int ownerKind = ProjectIssue::DataPoint;
    QString owner;
    QString field;
    QString point;
    QString label;

    bool operator==(const PointReference &o) const
    {
        return ownerKind == o.ownerKind && owner == o.owner && field == o.field && point == o.point
            && label == o.label;
    }
};

// The collector of one review run. Checkers set the current owner before they report.
class ProjectReview
{
public:
    bool issueMode = true;
    Project project;
    QString pointFilter;
    QString serialParseMode;
    int currentOwnerKind = ProjectIssue::DataPoint;
    QString currentOwner;
    // The type of the widget under review, for the bindings of its curves and channels.
    QString currentWidgetType;
    QHash<QString, QJsonObject> pointsByName;
    QHash<QString, QJsonObject> widgetsById;
    // Issue mode only: a calculated point's name to the names its expression references.
    QHash<QString, QStringList> dependencies;
    QSet<QStringList> seenIssueKeys;
    ProjectIssues issues;
    QList<PointReference> references;

    // Taken once per run so that route checks do not walk the whole tree each time.
    QJsonArray routeCards;
    // Every id a "LineEdit" carries, wherever it sits in the tree.
    QSet<QString> lineEditIds;
    // Route answers by what decides them (mode, card, endpoint and use): many points and
    // widgets share a few routes.
    QHash<QString, QPair<QString, QString>> pointSourceChecks;
    QHash<QString, QString> connectionChecks;

    // Reports one issue of the current owner. Nothing in references mode or for an
    // empty message; the first report of an identity wins. Unless complete, the
    // message is shown behind the owner and " · ".
    void addIssue(const QString &code, const QString &field, const QString &reference, const QString &message,
                  bool complete);
    // The one place a point reference is handled: a missing point in issue mode, a
    // recorded reference (existing or not) in references mode.
    void visitPointReference(const QString &field, const QString &name, const QString &label,
                             const QString &message);

    bool hasPoint(const QString &name) const { return pointsByName.contains(name); }
    QJsonObject widget(const QString &id) const { return widgetsById.value(id); }
};

ProjectReview reviewProject(const Project &project, bool issueMode, const QString &pointFilter);
QList<PointReference> collectPointReferences(const Project &project, const QString &pointFilter);
ProjectIssues reviewProjectForSave(const Project &project);

} // namespace vtl
