#pragma once

#include <QJsonObject>
#include <QString>

namespace vtl {

// Curve slots a chart type stores bindings for: 8 for a real-time chart, 32 for a
// digital timing chart, 0 otherwise. Scans visit all of them, whatever "curveCount" says.
int chartCurveSlots(const QString &type);

// The binding object of one chart curve, assembled from the "_curve_<i>_" properties.
QJsonObject curveBinding(const QJsonObject &properties, int curveIndex);

// Why a "CAN信号" binding's "canPrefix" cannot be read; empty when it can.
QString canPrefixError(const QJsonObject &binding);

} // namespace vtl
