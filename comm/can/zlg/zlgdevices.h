#pragma once

#include <QString>
#include <QStringList>

namespace vtl {

// The names of the connected USB devices (friendly name, then description, as the system
// gives them); false when the system's device list cannot be read.
using UsbDeviceNameSource = bool (*)(QStringList *names);
// For tests; null restores the system's list.
void setUsbDeviceNameSource(UsbDeviceNameSource source);

// The ZLG models plugged in over USB, each once, in the order found.
QStringList listUsbDevices(QString *error);

} // namespace vtl
