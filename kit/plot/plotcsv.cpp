#include "kit/plot/plotcsv.h"

#include "kit/common/kitfile.h"

#include <QMap>
#include <QTextStream>

#include <algorithm>

namespace SableQt {

using plotstore::sampleAt;

QString csvField(const QString &text)
{
    if (!text.contains(u';') && !text.contains(u'"') && !text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    QString quoted = text;
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

namespace {

QString number(double v)
{
    return QString::number(v, 'g', 16);
}

// Every series sorted: one pass merging the series by x, equal x sharing a row.
void writeMerged(QTextStream &out, const QList<PlotSeries> &series, int capacity)
{
    QList<int> cursor(series.size(), 0);
    for (;;) {
        bool any = false;
        double x = 0;
        for (int i = 0; i < series.size(); ++i) {
            if (cursor[i] >= series[i].count)
                continue;
            const double xi = sampleAt(series[i], capacity, cursor[i]).x();
            if (!any || xi < x)
                x = xi;
            any = true;
        }
        if (!any)
            return;
        out << number(x);
        for (int i = 0; i < series.size(); ++i) {
            out << ';';
            if (cursor[i] < series[i].count) {
                const QPointF p = sampleAt(series[i], capacity, cursor[i]);
                if (p.x() == x) {
                    out << number(p.y());
                    ++cursor[i];
                }
            }
        }
        out << '\n';
    }
}

// Some series unsorted: samples grouped by exact x, each group as many rows as its longest list.
void writeGrouped(QTextStream &out, const QList<PlotSeries> &series, int capacity)
{
    QMap<double, QList<QList<double>>> groups;
    for (int i = 0; i < series.size(); ++i) {
        for (int k = 0; k < series[i].count; ++k) {
            const QPointF p = sampleAt(series[i], capacity, k);
            QList<QList<double>> &group = groups[p.x()];
            if (group.isEmpty())
                group.resize(series.size());
            group[i].append(p.y());
        }
    }
    for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
        int rows = 0;
        for (const QList<double> &ys : it.value())
            rows = std::max(rows, int(ys.size()));
        for (int r = 0; r < rows; ++r) {
            out << number(it.key());
            for (const QList<double> &ys : it.value()) {
                out << ';';
                if (r < ys.size())
                    out << number(ys[r]);
            }
            out << '\n';
        }
    }
}

} // namespace

bool writePlotCsv(const QString &path, const QList<PlotSeries> &series, int capacity)
{
    // Through a temporary file: a failure or a kill half way leaves the old file whole.
    return writeKitFileAtomically(path, [&series, capacity](QIODevice &file) {
        QTextStream out(&file);
        out.setEncoding(QStringConverter::Utf8);
        out.setGenerateByteOrderMark(false);
        out << "x";
        for (const PlotSeries &s : series)
            out << ';' << csvField(s.name);
        out << '\n';
        const bool sorted =
            std::all_of(series.cbegin(), series.cend(), [](const PlotSeries &s) { return s.xSorted; });
        if (sorted)
            writeMerged(out, series, capacity);
        else
            writeGrouped(out, series, capacity);
        out.flush();
        return out.status() == QTextStream::Ok;
    }, true);
}

} // namespace SableQt
