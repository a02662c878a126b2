// Receive parser of mode "line" over arbitrary settings and bytes.
#include "fuzz/streamparser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vtl::fuzz::runStreamParser(vtl::LinkParser::kModeLine, data, size);
    return 0;
}
