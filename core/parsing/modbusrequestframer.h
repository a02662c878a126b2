#pragma once

#include "core/parsing/parser.h"

#include <QString>
#include <memory>

namespace vtl {

// Request framer of the Modbus slave role: "modbus" (RTU) or "modbus_tcp"; null for
// every other mode (there is no ASCII slave).
std::unique_ptr<Parser> createModbusRequestFramer(const QString &parseMode);

} // namespace vtl
