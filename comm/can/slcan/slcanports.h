#pragma once

#include "comm/can/cansettings.h"

#include <QList>

namespace vtl {

// One entry per serial port the system offers, in its order; value and label are the name.
QList<CanDeviceChoice> slcanSerialPorts();

} // namespace vtl
