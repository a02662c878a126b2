#pragma once

#include <QJsonObject>
#include <QString>

namespace vtl {

// Curve slots a chart type stores bindings for: 8 for a real-time chart, 32 for a
// digital timing chart, 0 otherwise. Scans visit all of them, whatever "curveCount" says.
int chartCurveSlots(const QString &type);

} // namespace vtl
