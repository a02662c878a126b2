/*
 * Wraps the port names SerialLink reports as CAN device choices; no ports gives an empty list.
 */
#include "comm/can/slcan/slcanports.h"

#include "comm/link/seriallink.h"

namespace vtl {

QList<CanDeviceChoice> slcanSerialPorts()
{
    QList<CanDeviceChoice> choices;
    const QStringList names = SerialLink::systemPorts();
    for (const QString &name : names)
        choices.append({name, name});
    return choices;
}

} // namespace vtl
