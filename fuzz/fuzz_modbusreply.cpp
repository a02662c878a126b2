// Modbus reply parsers (RTU, TCP, ASCII) over arbitrary settings, request logs and bytes;
// the first byte of the input picks the parser.
#include "fuzz/streamparser.h"

#include "core/parsing/modbusreplyparser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    static const QString modes[] = {vtl::LinkParser::kModeModbus, vtl::LinkParser::kModeModbusTcp,
                                    vtl::LinkParser::kModeModbusAscii};
    vtl::fuzz::runStreamParser(modes[data[0] % 3], data + 1, size - 1);

    // The length rules on their own, at every position of the bytes.
    const QByteArrayView bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    for (qsizetype at = 0; at < bytes.size(); ++at) {
        vtl::rtuReplyLength(bytes, at);
        if (at + 2 <= bytes.size())
            vtl::modbusReplyPduLength(bytes.sliced(at));
    }
    return 0;
}
