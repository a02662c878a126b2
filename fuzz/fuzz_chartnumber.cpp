// The lenient number reader; whatever finite value it reads must survive the shortest
// formatting and read back to the same bits.
#include "fuzz/fuzzinput.h"

#include "runtime/charts/chartdatatext.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace vtl;
    double value = 0.0;
    if (!parseNumberText(QString::fromUtf8(fuzz::bytesOf(data, size)), &value) || !std::isfinite(value))
        return 0;
    double back = 0.0;
    if (!parseNumberText(formatShortestNumber(value), &back) || std::memcmp(&value, &back, sizeof value) != 0)
        std::abort();
    return 0;
}
