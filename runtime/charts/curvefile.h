#pragma once

#include "runtime/charts/charthistory.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class QIODevice;

namespace vtl {

// Curve files: JSON (an object from name to samples when all names differ, else an
// array of {"name","values"} objects) or CSV (a header of names, one record per sample
// index). The format follows the file name (isJsonPath).

// Streams every curve from its reader to the open device; curve i reads from readers[i],
// a curve without a reader has no samples. False only when writing failed, with the
// device's error text.
bool writeCurves(QIODevice *output, bool json, const QStringList &names,
                 const QList<ChartSampleReader> &readers, QString *error = nullptr);

// All or nothing: on failure the outputs are untouched and the error holds the reason.
bool readCurveFile(const QByteArray &bytes, bool json, QStringList *names, QList<QList<double>> *series,
                   QString *error = nullptr);
bool readCurveJson(const QString &text, QStringList *names, QList<QList<double>> *series,
                   QString *error = nullptr);
bool readCurveCsv(const QString &text, QStringList *names, QList<QList<double>> *series,
                  QString *error = nullptr);
// One sample written as text; refuses what is no number and what is not finite.
bool parseCurveSample(const QString &text, double *value, QString *error = nullptr);

} // namespace vtl
