// Receive parser of mode "hex_group" over arbitrary settings and bytes.
#include "fuzz/streamparser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vtl::fuzz::runStreamParser(vtl::LinkParser::kModeHexGroup, data, size);
    return 0;
}
