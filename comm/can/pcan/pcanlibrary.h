/*
 * Describes the driver's binary interface and the process-wide object through which the rest of
 * the code reaches it. The message and channel structures are passed to the driver as raw memory,
 * so their sizes and offsets are pinned by assertions. Callers run loadPcanLibrary first, then
 * call through the function table, where a status of 0 means success. The system events sit in a
 * table of their own, because a platform may have none.
 */
#pragma once

#include "comm/can/cansettings.h"

#include <QLibrary>
#include <QList>
#include <QRecursiveMutex>
#include <QString>
#include <QtGlobal>
#include <cstddef>

namespace vtl {

#if defined(Q_OS_WIN) && defined(Q_PROCESSOR_X86_32)
// On 32-bit Windows the callee cleans up the stack; calling through a pointer without this
// convention would corrupt it.
#define VTL_PCAN_CALL __stdcall
#else
#define VTL_PCAN_CALL
#endif

// PCAN-Basic values the backend uses.
namespace Pcan {
// Stands in for a channel in queries that concern the whole driver, such as the list of attached
// channels.
constexpr quint16 NoneBus = 0;
constexpr quint8 ReceiveEvent = 3;
constexpr quint8 BusOffAutoReset = 7;
constexpr quint8 ListenOnly = 8;
constexpr quint8 ChannelCondition = 13;
constexpr quint8 HardwareName = 14;
constexpr quint8 AttachedChannelsCount = 42;
constexpr quint8 AttachedChannels = 43;
// The bus and receive values are bits of one status word and may occur together, so they are
// tested with & and not compared.
constexpr quint32 BusLight = 0x4;
constexpr quint32 BusHeavy = 0x8;
constexpr quint32 BusOff = 0x10;
constexpr quint32 ReceiveEmpty = 0x20;
constexpr quint32 BusPassive = 0x40000;
constexpr quint32 ChannelLost = 0x4001E00; // no driver, hardware or net in use, illegal handles, not initialised
constexpr quint8 MessageRtr = 0x01;
constexpr quint8 MessageExtended = 0x02;
constexpr quint8 MessageFd = 0x04;
constexpr quint8 MessageBrs = 0x08;
constexpr quint32 ChannelAvailable = 1;
constexpr quint32 ChannelOccupied = 2;
} // namespace Pcan

// The fields end at byte 14 and the 32-bit id aligns the size to 16; the padding makes those two
// bytes explicit.
struct PcanMsg
{
    quint32 id;
    quint8 type;
    quint8 length;
    quint8 data[8];
    quint8 padding[2];
};
static_assert(sizeof(PcanMsg) == 16);
static_assert(offsetof(PcanMsg, type) == 4 && offsetof(PcanMsg, length) == 5 && offsetof(PcanMsg, data) == 6);

// Here the fields end at byte 70 and are padded to 72. The dlc field holds a code from 0 to 15,
// not a byte count as length does in PcanMsg.
struct PcanMsgFd
{
    quint32 id;
    quint8 type;
    quint8 dlc;
    quint8 data[64];
    quint8 padding[2];
};
static_assert(sizeof(PcanMsgFd) == 72);
static_assert(offsetof(PcanMsgFd, dlc) == 5 && offsetof(PcanMsgFd, data) == 6);

struct PcanTimestamp
{
    quint32 millis;
    quint16 millisOverflow;
    quint16 micros;
};
static_assert(sizeof(PcanTimestamp) == 8);

// An array of these is filled by the driver in one call, so a wrong size would shift each record
// after the first. The 33 name bytes start at 8 and end at 41, and 3 bytes of padding bring
// deviceId to 44.
struct PcanChannelInformation
{
    quint16 channelHandle;
    quint8 deviceType;
    quint8 controllerNumber;
    quint32 deviceFeatures;
    char deviceName[33];
    quint8 padding[3];
    quint32 deviceId;
    quint32 channelCondition;
};
static_assert(sizeof(PcanChannelInformation) == 52);
static_assert(offsetof(PcanChannelInformation, deviceName) == 8);
static_assert(offsetof(PcanChannelInformation, deviceId) == 44);
static_assert(offsetof(PcanChannelInformation, channelCondition) == 48);

// The pointers are null until loading succeeds or usePcanFunctions supplies them. getValue and
// setValue take an untyped buffer, so the length passed must match the variable behind it.
struct PcanFunctions
{
    quint32(VTL_PCAN_CALL *initialize)(quint16 channel, quint16 btr0btr1, quint8 hwType, quint32 ioPort, quint16 interrupt) = nullptr;
    quint32(VTL_PCAN_CALL *initializeFd)(quint16 channel, char *bitrate) = nullptr;
    quint32(VTL_PCAN_CALL *uninitialize)(quint16 channel) = nullptr;
    quint32(VTL_PCAN_CALL *getStatus)(quint16 channel) = nullptr;
    quint32(VTL_PCAN_CALL *read)(quint16 channel, PcanMsg *message, PcanTimestamp *timestamp) = nullptr;
    quint32(VTL_PCAN_CALL *readFd)(quint16 channel, PcanMsgFd *message, quint64 *timestamp) = nullptr;
    quint32(VTL_PCAN_CALL *write)(quint16 channel, PcanMsg *message) = nullptr;
    quint32(VTL_PCAN_CALL *writeFd)(quint16 channel, PcanMsgFd *message) = nullptr;
    quint32(VTL_PCAN_CALL *getValue)(quint16 channel, quint8 parameter, void *buffer, quint32 length) = nullptr;
    quint32(VTL_PCAN_CALL *setValue)(quint16 channel, quint8 parameter, void *buffer, quint32 length) = nullptr;
    quint32(VTL_PCAN_CALL *getErrorText)(quint32 status, quint16 language, char *buffer) = nullptr;
};

// The system's auto-reset events that carry the driver's receive signal and our wake-up.
// All null where the platform has none: the backend then waits on its timer.
using PcanEvent = void *;
struct PcanEvents
{
    PcanEvent (*create)() = nullptr;
    void (*set)(PcanEvent event) = nullptr;
    // Waits until either event is set or `ms` passed.
    void (*waitAny)(PcanEvent first, PcanEvent second, int ms) = nullptr;
    void (*close)(PcanEvent event) = nullptr;
};

// One instance serves the whole process. The functions are valid as long as the library stays
// loaded, and it is not unloaded after a successful load.
struct PcanLibrary
{
    QLibrary library;
    bool loaded = false;
    PcanFunctions functions;
    PcanEvents events;
};

PcanLibrary &pcanLibrary();
// Recursive because PcanBackend takes it in open and again in the close that open performs.
QRecursiveMutex &pcanMutex();
// Returns true at once when already loaded. On failure the reason goes to error, which may be
// null.
bool loadPcanLibrary(QString *error);
// For tests: the calls of a stand-in library and its events.
void usePcanFunctions(const PcanFunctions &functions, const PcanEvents &events);

// error is set when the library cannot be loaded; a driver without channels, or one that refuses
// the list, gives an empty list and no message.
QList<CanDeviceChoice> pcanChannels(QString *error);
// "0x51", "0x509".
QString pcanChannelText(quint16 handle);
QString pcanErrorText(quint32 status);

} // namespace vtl
