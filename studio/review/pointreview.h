#pragma once

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// The review of the logic entries other than rules: data points, the reference cycles
// of calculated points and alarms, with the small checks the other review steps reuse.
namespace vtl {

class ProjectReview;

enum class ParameterKind { Boolean = 0, Period = 1 };

void reviewPoints(ProjectReview &review, const QJsonObject &point);
void reviewPointCycles(ProjectReview &review, const QJsonArray &points);
void reviewAlarm(ProjectReview &review, const QJsonObject &alarm);

// Reports syntax and `value` problems and visits the references; the referenced names
// when the expression is usable for the cycle search, else an empty list.
QStringList reviewExpression(ProjectReview &review, const QString &field, const QString &expression,
                             const QString &label);
void reviewConversion(ProjectReview &review, const QJsonObject &binding, const QString &field);
void reviewPollParameters(ProjectReview &review, const QJsonObject &binding, const QString &field,
                          const QString &label);
void checkControlParameter(ProjectReview &review, const QString &field, const QString &name, const QString &label,
                           ParameterKind kind);

// The strongly connected components of the graph whose nodes are the keys of edges and
// whose edges go from a node to every listed name that is itself a node. Searched from
// the nodes in the given order, without recursion; each component lists its members in
// the order they leave the search stack.
QList<QStringList> stronglyConnectedComponents(const QStringList &nodes, const QHash<QString, QStringList> &edges);

} // namespace vtl
