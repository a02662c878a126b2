// Chart JSON reader and the curve reader behind it over arbitrary bytes.
#include "fuzz/fuzzinput.h"

#include "runtime/charts/chartjson.h"
#include "runtime/charts/curvefile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace vtl;
    const QByteArray bytes = fuzz::bytesOf(data, size);
    ChartJsonValue root;
    QString error;
    parseChartJson(QString::fromUtf8(bytes), &root, &error);
    QStringList names;
    QList<QList<double>> series;
    readCurveFile(bytes, true, &names, &series, &error);
    return 0;
}
