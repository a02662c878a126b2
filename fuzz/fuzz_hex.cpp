// Receive parser of mode "hex" over arbitrary settings and bytes.
#include "fuzz/streamparser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vtl::fuzz::runStreamParser(vtl::LinkParser::kModeHex, data, size);
    return 0;
}
