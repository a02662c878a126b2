#pragma once

namespace vtl {

// Puts the CAN mapping, enum mapping and Modbus point-map dialogs behind the property
// panel's and the data points page's seams. GUI thread, once at start-up.
void installMapDialogs();

} // namespace vtl
