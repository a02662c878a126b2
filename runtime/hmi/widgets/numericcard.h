#pragma once

// Pieces of the numeric display that the gauge and the card container share.
#include "core/catalog/colorrange.h"

#include <QColor>
#include <QList>
#include <QString>

class QWidget;

namespace vtl {

// The card behind a numeric display or card container: "透明" draws nothing, "描边" only
// the outline, anything else ("标准") a filled rounded card. Call from the widget's paintEvent.
void paintCardBackground(QWidget *widget, const QString &style);

// The shown text of x, unless rounding it moved it into another colour band: then x's
// shortest exact text, so 7.99 with one decimal and a band from 8 reads 7.99, not 8.0.
QString valueTextForRanges(const QList<ColorRange> &ranges, double x, const QString &text);

// Per channel round(b·(1 − t) + a·t), opaque.
QColor blendColor(const QColor &a, const QColor &b, double t);

} // namespace vtl
