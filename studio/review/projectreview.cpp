/*
 * Fills one ProjectReview from a project and passes it through the checkers for points, cycles,
 * alarms, rules and widgets, in that order. The point and widget indexes are complete before the
 * first checker runs, so a rule can look up a widget that is reviewed after it. The checkers share
 * the object's current owner and report through addIssue or visitPointReference; issueMode decides
 * whether the issues or the references list grows.
 */
#include "studio/review/projectreview.h"

#include "core/i18n/translator.h"
#include "core/project/connectionrouting.h"
#include "core/project/jsonread.h"
#include "core/project/widgetwalk.h"
#include "studio/review/canvaswidgetreview.h"
#include "studio/review/pointreview.h"
#include "studio/review/rulereview.h"

#include <QJsonValue>

namespace vtl {

using jsonread::k;

void ProjectReview::addIssue(const QString &code, const QString &field, const QString &reference,
                             const QString &message, bool complete)
{
    if (!issueMode || message.isEmpty())
        return;
    // The message is not part of the identity, so the same code on the same field and value stays
    // one issue even when the texts differ. The owner kind is part of it, which keeps a rule and a
    // point of the same name apart.
    const QStringList identity{QString::number(currentOwnerKind), currentOwner, field, reference, code};
    if (seenIssueKeys.contains(identity))
        return;
    seenIssueKeys.insert(identity);
    ProjectIssue issue;
    issue.code = code;
    issue.subjectKind = currentOwnerKind;
    issue.subject = currentOwner;
    issue.field = field;
    issue.value = reference;
    // The two-argument arg() fills both places in one pass; chained calls would replace a "%2"
    // that happens to stand in the owner's name.
    issue.message = complete ? message : translateText("%1 · %2").arg(currentOwner, message);
    issues.append(issue);
}

void ProjectReview::visitPointReference(const QString &field, const QString &name, const QString &label,
                                        const QString &message)
{
    if (name.isEmpty())
        return;
    if (issueMode) {
        if (pointsByName.contains(name))
            return;
        addIssue(QStringLiteral("point.missing"), field, name,
                 message.isEmpty() ? translateText("%1 引用的数据点不存在：%2").arg(label, name) : message, true);
        return;
    }
    // An empty filter takes every name. Existence is not tested and repeats are kept, one entry
    // per visit.
    if (pointFilter.isEmpty() || pointFilter == name)
        references.append(PointReference{currentOwnerKind, currentOwner, field, name, label});
}

ProjectReview reviewProject(const Project &project, bool issueMode, const QString &pointFilter)
{
    ProjectReview review;
    review.issueMode = issueMode;
    review.project = project;
    review.pointFilter = pointFilter;
    review.serialParseMode = project.serialParseMode();
    review.currentOwnerKind = ProjectIssue::DataPoint;
    review.currentOwner.clear();

    const QJsonArray points = project.logic.value(k("points")).toArray();
    review.pointsByName.reserve(points.size());
    review.widgetsById.reserve(project.widgets.size());
    for (const QJsonValue &value : points) {
        const QJsonObject point = value.toObject();
        // A repeated name keeps the last point, and a point without a name is stored under the
        // empty string.
        review.pointsByName.insert(jsonread::text(point, k("name")), point);
    }
    forEachWidget(project.widgets, [&](const QJsonObject &widget) {
        const QString id = jsonread::text(widget, k("id"));
        review.widgetsById.insert(id, widget);
        if (jsonread::text(widget, k("type")) == k("LineEdit"))
            review.lineEditIds.insert(id);
        return true;
    });
    // In references mode routeCards stays empty, so a checker must leave before it resolves a
    // route, as the rule review does.
    if (issueMode)
        review.routeCards = connectionCardsOnly(project.widgets);

    for (const QJsonValue &value : points)
        reviewPoints(review, value.toObject());
    if (issueMode)
        reviewPointCycles(review, points);
    for (const QJsonValue &value : project.logic.value(k("alarms")).toArray())
        reviewAlarm(review, value.toObject());
    for (const QJsonValue &value : project.logic.value(k("rules")).toArray())
        reviewRules(review, value.toObject());
    forEachWidget(project.widgets, [&](const QJsonObject &widget) {
        reviewCanvasWidget(review, widget);
        return true;
    });
    return review;
}

QList<PointReference> collectPointReferences(const Project &project, const QString &pointFilter)
{
    return reviewProject(project, false, pointFilter).references;
}

ProjectIssues reviewProjectForSave(const Project &project)
{
    return reviewProject(project, true, QString()).issues;
}

} // namespace vtl
