#pragma once

#include "comm/can/cansettings.h"

#include <QList>
#include <QString>

namespace vtl {

class CanBackend;

// A new, unopened, parentless backend for the adapter name (exact, case-sensitive), or null
// with the reason in `error` when it is given. The shape the session's backend factory takes.
CanBackend *createCanBackend(const QString &adapter, QString *error);

// The devices a card may offer for the adapter; empty where the adapter lists none here.
QList<CanDeviceChoice> canAdapterDevices(const QString &adapter, QString *error);

// The "ip link" command a user may run to set up a SocketCAN interface with these settings.
// Empty when the interface is not a plain Linux interface name: the text comes from a
// project file and is meant to be pasted into a root shell.
QString socketCanSetupCommand(const QString &interfaceName, const CanSettings &settings);

struct CustomTimingUse
{
    bool applies = false;         // the custom text replaces the bit-rate settings
    bool coversDataPhase = false; // it also fixes the CAN FD data phase
};

CustomTimingUse checkAdapterCustomTiming(const QString &adapter, const QString &customTiming);

} // namespace vtl
