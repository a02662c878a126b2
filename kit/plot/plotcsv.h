#pragma once

// The plot's data as a semicolon-separated file: a header of "x" and the series names, then
// one row per x, merged across series.
#include "kit/plot/plotseries.h"

#include <QList>
#include <QString>

namespace SableQt {

// Quoted (inner quotes doubled) when the text holds ';', '"', LF or CR.
QString csvField(const QString &text);
// False when the file cannot be opened or written.
bool writePlotCsv(const QString &path, const QList<PlotSeries> &series, int capacity);

} // namespace SableQt
