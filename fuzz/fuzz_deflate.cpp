// DEFLATE decoder: input is a size (4 bytes, little endian, taken modulo 1 MiB) followed by
// a stream. The stream is decoded as raw DEFLATE of that size, and as a zlib stream with
// that size as its output limit.
#include "fuzz/fuzzinput.h"

#include "comm/modbus/deflatedecoder.h"

#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 4)
        return 0;
    const qint64 expected = qint64(data[0] | data[1] << 8 | data[2] << 16 | uint32_t(data[3]) << 24) % (1 << 20);
    const QByteArrayView stream(reinterpret_cast<const char *>(data + 4), qsizetype(size - 4));
    const std::optional<QByteArray> out = vtl::inflateRaw(stream, expected);
    check(!out || out->size() == expected);

    // Output within the limit, all of it when the limit is reached; the same stream with
    // a smaller limit gives the first bytes of that output, and with its exact size, all.
    const std::optional<vtl::ZlibInflated> zlib = vtl::inflateZlib(stream, expected);
    if (!zlib)
        return 0;
    const qint64 got = zlib->data.size();
    check(got <= expected && (!zlib->cut || got == expected));
    if (!zlib->cut) {
        const std::optional<vtl::ZlibInflated> exact = vtl::inflateZlib(stream, got);
        check(exact && !exact->cut && exact->data == zlib->data);
    }
    if (got > 0) {
        const std::optional<vtl::ZlibInflated> shorter = vtl::inflateZlib(stream, got - 1);
        check(shorter && shorter->cut && shorter->data == zlib->data.left(got - 1));
    }
    return 0;
}
