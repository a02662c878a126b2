// DBC files: arbitrary bytes read as a CAN database, then looked up as the links do.
#include "fuzz/fuzzinput.h"

#include "core/can/candatabase.h"
#include "core/can/canid.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace vtl;
    QString error;
    const std::optional<CanDatabase> database = parseDbc(fuzz::bytesOf(data, size), &error);
    if (!database)
        return 0;
    for (const CanMessageDef &message : database->messages) {
        database->messageById(CanId{message.id, message.extended});
        database->messageByName(message.name);
    }
    return 0;
}
