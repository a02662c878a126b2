/*
 * Compares the mode with the link's mode constants and builds the matching request framer; the
 * caller owns it and must be ready for null.
 */
#include "core/parsing/modbusrequestframer.h"

#include "core/parsing/modbusrturequestframer.h"
#include "core/parsing/modbustcprequestframer.h"

namespace vtl {

std::unique_ptr<Parser> createModbusRequestFramer(const QString &parseMode)
{
    if (parseMode == LinkParser::kModeModbus)
        return std::make_unique<ModbusRtuRequestFramer>();
    if (parseMode == LinkParser::kModeModbusTcp)
        return std::make_unique<ModbusTcpRequestFramer>();
    return nullptr;
}

} // namespace vtl
