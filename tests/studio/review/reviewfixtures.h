/*
 * Builds a small Project from JSON byte strings and turns what a review finds into plain text
 * lines, so that a test can state a whole result as a list of strings. Fixture text passes through
 * json() into the project's logic and widgets; reviewLines() then runs the review and hands one of
 * its two result lists to describe(). REVIEW_COMPARE takes the lines from there. The helpers share
 * no state, and the functions are inline so that several test sources can include them.
 */
#pragma once

#include "core/project/project.h"
#include "core/project/projectissue.h"
#include "studio/review/projectreview.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>

// Small projects written as JSON text, and one-line forms of issues and references that
// a table of cases can list in full.
namespace reviewtest {

// Empty text gives a null value. Text that doesn't parse aborts the run through qFatal, since then
// the fixture is wrong and not the code under test.
inline QJsonValue json(const QByteArray &text)
{
    if (text.isEmpty())
        return QJsonValue();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("fixture JSON does not parse: %s in %s", qPrintable(error.errorString()), text.constData());
    return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

// Sections without text are left out of logic altogether, not stored as null. Empty widget text
// becomes an empty array.
inline vtl::Project project(const QByteArray &points, const QByteArray &alarms = QByteArray(),
                            const QByteArray &widgets = QByteArray(), const QByteArray &rules = QByteArray())
{
    vtl::Project p;
    QJsonObject logic;
    if (!points.isEmpty())
        logic.insert(QStringLiteral("points"), json(points));
    if (!alarms.isEmpty())
        logic.insert(QStringLiteral("alarms"), json(alarms));
    if (!rules.isEmpty())
        logic.insert(QStringLiteral("rules"), json(rules));
    p.logic = logic;
    p.widgets = json(widgets).toArray();
    return p;
}

// "code kind subject field value | message"
inline QString describe(const vtl::ProjectIssue &issue)
{
    // All six values go into a single arg() call, so a percent sign inside a message is not taken
    // for a placeholder.
    return QStringLiteral("%1 %2 %3 %4 %5 | %6")
        .arg(issue.code, QString::number(issue.subjectKind), issue.subject, issue.field, issue.value, issue.message);
}

inline QStringList describe(const vtl::ProjectIssues &issues)
{
    QStringList out;
    for (const vtl::ProjectIssue &issue : issues)
        out.append(describe(issue));
    return out;
}

// "kind owner field point | label"
inline QString describe(const vtl::PointReference &reference)
{
    return QStringLiteral("%1 %2 %3 %4 | %5")
        .arg(QString::number(reference.ownerKind), reference.owner, reference.field, reference.point,
             reference.label);
}

inline QStringList describe(const QList<vtl::PointReference> &references)
{
    QStringList out;
    for (const vtl::PointReference &reference : references)
        out.append(describe(reference));
    return out;
}

// The issues or the references of a review, whichever its mode collects.
inline QStringList reviewLines(const vtl::Project &p, bool issueMode)
{
    // The same flag chooses what the review collects and which list is read, so the two cannot
    // disagree.
    const vtl::ProjectReview review = vtl::reviewProject(p, issueMode, QString());
    return issueMode ? describe(review.issues) : describe(review.references);
}

// Compares line lists and shows both in full when they differ.
#define REVIEW_COMPARE(actual, expected)                                                                   \
    do {                                                                                                   \
        const QStringList a_ = (actual);                                                                   \
        const QStringList e_ = (expected);                                                                 \
        if (a_ != e_)                                                                                      \
            qWarning().noquote() << "actual:\n  " + a_.join(QStringLiteral("\n  ")) + "\nexpected:\n  "     \
                    + e_.join(QStringLiteral("\n  "));                                                     \
        QCOMPARE(a_, e_);                                                                                  \
    } while (false)

} // namespace reviewtest
