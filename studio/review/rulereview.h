#pragma once

#include <QJsonObject>

namespace vtl {

class ProjectReview;

// Reviews one automation rule: trigger, condition, page scope, interval and actions.
void reviewRules(ProjectReview &review, const QJsonObject &rule);

} // namespace vtl
