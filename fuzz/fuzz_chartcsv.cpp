// Chart CSV reading: the record reader, the curve reader and the timing reader.
#include "fuzz/fuzzinput.h"

#include "runtime/charts/chartdatatext.h"
#include "runtime/charts/curvefile.h"
#include "runtime/charts/timingdata.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace vtl;
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const QString text = QString::fromUtf8(bytes);
    const QList<QStringList> records = parseCsvRecords(text);
    // What is written reads back as the same records.
    QString written;
    for (const QStringList &record : records)
        written += csvRecordLine(record);
    if (parseCsvRecords(written) != records)
        std::abort();
    splitCsvRows(text);
    QStringList names;
    QList<QList<double>> series;
    QString error;
    readCurveFile(bytes, false, &names, &series, &error);
    readTimingFile(bytes, false, &error);
    readTimingFile(bytes, true, &error);
    return 0;
}
