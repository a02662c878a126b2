// Raw DEFLATE decoder: input is the expected decoded size (4 bytes, little endian, taken
// modulo 1 MiB) followed by the compressed stream.
#include "fuzz/fuzzinput.h"

#include "comm/modbus/deflatedecoder.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 4)
        return 0;
    const qint64 expected = qint64(data[0] | data[1] << 8 | data[2] << 16 | uint32_t(data[3]) << 24) % (1 << 20);
    const std::optional<QByteArray> out =
        vtl::inflateRaw(QByteArrayView(reinterpret_cast<const char *>(data + 4), qsizetype(size - 4)), expected);
    if (out && out->size() != expected)
        std::abort();
    return 0;
}
