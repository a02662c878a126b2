/*
 * Converts named curves between sample lists and JSON or CSV text. Writing pulls samples one at a
 * time from the caller's readers into a chunked writer, so no curve is held whole here. Reading
 * turns bytes into text, then gathers names and samples in locals and hands them to the outputs
 * only after the last sample has passed. JSON strings and CSV cells share parseCurveSample, so
 * text samples obey one rule in both formats.
 */
#include "runtime/charts/curvefile.h"

#include "core/common/errortext.h"
#include "core/parsing/textcodec.h"
#include "runtime/charts/chartdatatext.h"
#include "runtime/charts/chartjson.h"

#include <QCoreApplication>
#include <QIODevice>
#include <QSet>

#include <cmath>

namespace vtl {

namespace {

QString finiteMessage()
{
    return QCoreApplication::translate("vtl", "曲线样本必须是有限数");
}

// The blanks a CSV cell may consist of to count as empty.
bool isCellBlank(const QString &text)
{
    const QList<uint> codePoints = text.toUcs4();
    for (const uint cp : codePoints) {
        // Code points below 128 are listed by hand and those from 128 up are left to Qt, so a
        // no-break space (160) is blank. Empty text has no code point to fail the test and is
        // blank too.
        const bool blank = cp == 32 || (cp >= 9 && cp <= 13) || (cp >= 28 && cp <= 31)
                           || (cp >= 128 && QChar::isSpace(char32_t(cp)));
        if (!blank)
            return false;
    }
    return true;
}

// Adds at most one sample for a node. Null adds none and leaves no gap, so [1,null,3] gives two
// samples and the 3 moves to index 1; booleans become 1 or 0.
bool readJsonSample(const ChartJsonValue &node, QList<double> *samples, QString *error)
{
    double value = 0.0;
    switch (node.kind) {
    case ChartJsonValue::Null:
        return true;
    case ChartJsonValue::Bool:
        value = node.boolValue ? 1.0 : 0.0;
        break;
    case ChartJsonValue::Integer:
        // Tested ahead of the general check below, so that an oversized integer gets its own
        // message.
        if (!std::isfinite(node.number))
            return setError(error, QCoreApplication::translate("vtl", "整数太大，无法转换为浮点数"));
        value = node.number;
        break;
    case ChartJsonValue::Real:
        value = node.number;
        break;
    case ChartJsonValue::String:
        if (!parseCurveSample(node.text, &value, error))
            return false;
        break;
    case ChartJsonValue::Array:
    case ChartJsonValue::Object:
        return setError(error, QCoreApplication::translate("vtl", "曲线样本必须是数字"));
    }
    if (!std::isfinite(value))
        return setError(error, finiteMessage());
    samples->append(value);
    return true;
}

} // namespace

bool writeCurves(QIODevice *output, bool json, const QStringList &names, const QList<ChartSampleReader> &readers,
                 QString *error)
{
    ChunkedWriter writer(output);
    // Null for a curve past the end of readers or with an empty function. The pointer leads into
    // the caller's list, which must stay unchanged during the write.
    auto readerOf = [&](qsizetype i) -> const ChartSampleReader * {
        return i < readers.size() && readers.at(i) ? &readers.at(i) : nullptr;
    };

    if (json) {
        // Repeated names would give an object equal keys, so names a, b make {"a":[..],"b":[..]}
        // while a, a make two channel objects in an array. No names at all make {}.
        const bool objectForm = QSet<QString>(names.cbegin(), names.cend()).size() == names.size();
        writer.append(objectForm ? "{" : "[");
        for (qsizetype i = 0; i < names.size(); ++i) {
            if (i > 0)
                writer.append(",");
            if (objectForm)
                writer.append(quoteJsonString(names.at(i)).toUtf8() + ":[");
            else
                writer.append("{\"name\":" + quoteJsonString(names.at(i)).toUtf8() + ",\"values\":[");
            if (const ChartSampleReader *reader = readerOf(i)) {
                double sample = 0.0;
                bool first = true;
                while ((*reader)(&sample)) {
                    if (!first)
                        writer.append(",");
                    first = false;
                    writer.append(formatShortestNumber(sample).toLatin1());
                }
            }
            writer.append(objectForm ? "]" : "]}");
        }
        writer.append(objectForm ? "}" : "]");
    } else {
        writer.append(csvRecordLine(names).toUtf8());
        QList<bool> ended(names.size(), false);
        for (qsizetype k = 0; k < names.size(); ++k)
            ended[k] = readerOf(k) == nullptr;
        for (;;) {
            QStringList fields;
            bool any = false;
            for (qsizetype k = 0; k < names.size(); ++k) {
                double sample = 0.0;
                // The ended flag stands first because it keeps a missing reader from being
                // dereferenced and a finished one from being called again.
                if (!ended.at(k) && (*readerOf(k))(&sample)) {
                    fields.append(formatShortestNumber(sample));
                    any = true;
                } else {
                    ended[k] = true;
                    // An empty field holds the column: curves [1,2] and [5] give the record 1,5
                    // and then 2 with an empty second field.
                    fields.append(QString());
                }
            }
            if (!any)
                break;
            writer.append(csvRecordLine(fields).toUtf8());
        }
    }
    if (!writer.flush())
        return setError(error, output ? output->errorString() : QString());
    return true;
}

bool readCurveFile(const QByteArray &bytes, bool json, QStringList *names, QList<QList<double>> *series,
                   QString *error)
{
    bool valid = false;
    const QString text = decodeUtf8(bytes, &valid);
    if (!valid)
        return setError(error, QCoreApplication::translate("vtl", "文件不是 UTF-8 文本"));
    return json ? readCurveJson(text, names, series, error) : readCurveCsv(text, names, series, error);
}

bool readCurveJson(const QString &text, QStringList *names, QList<QList<double>> *series, QString *error)
{
    ChartJsonValue root;
    if (!parseChartJson(text, &root, error))
        return false;

    QStringList curveNames;
    // Parallel lists with one entry per curve, pointing into root. A null name marks the object
    // form, whose names are already in curveNames.
    std::vector<const ChartJsonValue *> nameNodes;
    std::vector<const ChartJsonValue *> sampleNodes;
    if (root.kind == ChartJsonValue::Object) {
        for (qsizetype i = 0; i < root.memberNames.size(); ++i) {
            curveNames.append(root.memberNames.at(i));
            nameNodes.push_back(nullptr);
            sampleNodes.push_back(&root.children.at(size_t(i)));
        }
    } else if (root.kind == ChartJsonValue::Array) {
        for (const ChartJsonValue &element : root.children) {
            const ChartJsonValue *name = nullptr;
            const ChartJsonValue *values = nullptr;
            bool wellFormed = element.kind == ChartJsonValue::Object && !element.memberNames.isEmpty();
            // Any member besides name and values refuses the channel. Of a repeated member the
            // last one wins, as its pointer replaces the earlier one.
            for (qsizetype m = 0; wellFormed && m < element.memberNames.size(); ++m) {
                const QString &member = element.memberNames.at(m);
                if (member == QLatin1String("name"))
                    name = &element.children.at(size_t(m));
                else if (member == QLatin1String("values"))
                    values = &element.children.at(size_t(m));
                else
                    wellFormed = false;
            }
            if (!wellFormed || !name || !values)
                return setError(error, QCoreApplication::translate("vtl", "曲线 JSON 通道必须包含 name 和 values"));
            nameNodes.push_back(name);
            sampleNodes.push_back(values);
        }
    } else {
        return setError(error, QCoreApplication::translate("vtl", "曲线 JSON 必须是对象或通道数组"));
    }

    // The shape of every curve is checked before a sample is converted, so a bad name in the last
    // channel is reported ahead of a bad number in the first.
    for (size_t i = 0; i < sampleNodes.size(); ++i) {
        const bool nameIsText = !nameNodes[i] || nameNodes[i]->kind == ChartJsonValue::String;
        if (!nameIsText || sampleNodes[i]->kind != ChartJsonValue::Array)
            return setError(error,
                            QCoreApplication::translate("vtl", "曲线 JSON 通道名称必须是文本，样本必须是数组"));
        if (nameNodes[i])
            curveNames.append(nameNodes[i]->text);
    }

    QList<QList<double>> curves;
    curves.reserve(qsizetype(sampleNodes.size()));
    for (const ChartJsonValue *samples : sampleNodes) {
        QList<double> values;
        values.reserve(qsizetype(samples->children.size()));
        for (const ChartJsonValue &node : samples->children) {
            if (!readJsonSample(node, &values, error))
                return false;
        }
        curves.append(std::move(values));
    }
    if (names)
        *names = curveNames;
    if (series)
        *series = std::move(curves);
    return true;
}

// Blank cells are skipped, not kept as gaps, which drops the padding writeCurves puts after a
// shorter curve. A text without records succeeds with no curves.
bool readCurveCsv(const QString &text, QStringList *names, QList<QList<double>> *series, QString *error)
{
    const QList<QStringList> records = splitCsvRows(text);
    QStringList curveNames;
    QList<QList<double>> curves;
    if (!records.isEmpty()) {
        curveNames = records.first();
        curves = QList<QList<double>>(curveNames.size());
        for (qsizetype r = 1; r < records.size(); ++r) {
            const QStringList &record = records.at(r);
            // Fields beyond the header are ignored, even if they hold no number, and a short
            // record gives its missing columns no sample.
            const qsizetype fields = std::min(record.size(), curveNames.size());
            for (qsizetype k = 0; k < fields; ++k) {
                const QString &cell = record.at(k);
                if (isCellBlank(cell))
                    continue;
                double value = 0.0;
                if (!parseCurveSample(cell, &value, error))
                    return false;
                curves[k].append(value);
            }
        }
    }
    if (names)
        *names = curveNames;
    if (series)
        *series = std::move(curves);
    return true;
}

// Parses into a local, so value changes only on success; a null value just checks the text.
bool parseCurveSample(const QString &text, double *value, QString *error)
{
    double parsed = 0.0;
    if (!parseNumberText(text, &parsed))
        return setError(error, QCoreApplication::translate("vtl", "不是数字: '%1'").arg(text));
    if (!std::isfinite(parsed))
        return setError(error, finiteMessage());
    if (value)
        *value = parsed;
    return true;
}

} // namespace vtl
