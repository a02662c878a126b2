#pragma once

#include "core/project/connectionrouting.h"

#include <QJsonObject>
#include <QString>

// The review of one widget of the tree: its point references (binding, curves, write
// points, parameter inputs, command inputs, record columns) and, for issues, its
// connections, S7 settings and property rules.
namespace vtl {

class ProjectReview;

void reviewCanvasWidget(ProjectReview &review, const QJsonObject &widget);
// curve -1 is the widget's own binding, 0 and up a chart curve or channel.
void reviewBinding(ProjectReview &review, const QJsonObject &binding, int curve);
void reviewConnectionRefs(ProjectReview &review, const QString &code, const QString &field,
                          const RouteRequest &requirement, const QString &cardId, const QString &endpoint,
                          RoutePurpose use);
void reviewCommandInputs(ProjectReview &review, const QJsonObject &properties);
void reviewWidgetInputs(ProjectReview &review, const QString &reference, const QString &field, int row);

} // namespace vtl
