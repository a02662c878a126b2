#pragma once

// The records zlgcan.dll reads and fills, as the ZLG backend passes them (little-endian).
#include <QtGlobal>
#include <cstddef>

namespace vtl {

// Identifier word of every frame record.
constexpr quint32 kZlgIdMask = 0x1FFFFFFF;
constexpr quint32 kZlgErrorFlag = 1u << 29;
constexpr quint32 kZlgRemoteFlag = 1u << 30;
constexpr quint32 kZlgExtendedFlag = 1u << 31;

struct ZlgInitConfig
{
    quint32 canType;      // 0 classic, 1 CAN FD
    quint32 accCode;      // classic: acceptance code
    quint32 accMask;      // classic: 0xFFFFFFFF lets every identifier pass
    quint32 reserved;
    quint8 filter;
    quint8 timing0;       // BTR0
    quint8 timing1;       // BTR1
    quint8 classicMode;   // classic: 1 listen-only
    quint8 fdReserved[5];
    quint8 fdMode;        // CAN FD: 1 listen-only
    quint8 tail[6];
};
static_assert(sizeof(ZlgInitConfig) == 32);
static_assert(offsetof(ZlgInitConfig, accMask) == 8);
static_assert(offsetof(ZlgInitConfig, timing0) == 17);
static_assert(offsetof(ZlgInitConfig, timing1) == 18);
static_assert(offsetof(ZlgInitConfig, classicMode) == 19);
static_assert(offsetof(ZlgInitConfig, fdMode) == 25);

struct ZlgErrInfo
{
    quint32 errorCode; // 0x20 bus off, 0x04 error passive, 0x02 error warning
    quint8 unread[4];
};
static_assert(sizeof(ZlgErrInfo) == 8);

struct ZlgChannelStatus
{
    quint8 unread[6];
    quint8 rxErrors;
    quint8 txErrors;
    quint8 unreadTail[4];
};
static_assert(sizeof(ZlgChannelStatus) == 12);
static_assert(offsetof(ZlgChannelStatus, rxErrors) == 6);
static_assert(offsetof(ZlgChannelStatus, txErrors) == 7);

struct ZlgRxFrame
{
    quint32 id;
    quint8 length;
    quint8 unread[3];
    quint8 data[8];
    quint8 timestamp[8]; // uint64, not read; bytes keep the record free of padding
};
static_assert(sizeof(ZlgRxFrame) == 24);
static_assert(offsetof(ZlgRxFrame, length) == 4);
static_assert(offsetof(ZlgRxFrame, data) == 8);

struct ZlgRxFdFrame
{
    quint32 id;
    quint8 length;
    quint8 flags; // bit 0: bit-rate switch
    quint8 unread[2];
    quint8 data[64];
    quint8 timestamp[8];
};
static_assert(sizeof(ZlgRxFdFrame) == 80);
static_assert(offsetof(ZlgRxFdFrame, flags) == 5);
static_assert(offsetof(ZlgRxFdFrame, data) == 8);

struct ZlgTxFrame
{
    quint32 id;
    quint8 length;
    quint8 reserved[3];
    quint8 data[8];
    quint32 transmitType;
};
static_assert(sizeof(ZlgTxFrame) == 20);
static_assert(offsetof(ZlgTxFrame, data) == 8);
static_assert(offsetof(ZlgTxFrame, transmitType) == 16);

struct ZlgTxFdFrame
{
    quint32 id;
    quint8 length;
    quint8 flags;
    quint8 reserved[2];
    quint8 data[64];
    quint32 transmitType;
};
static_assert(sizeof(ZlgTxFdFrame) == 76);
static_assert(offsetof(ZlgTxFdFrame, flags) == 5);
static_assert(offsetof(ZlgTxFdFrame, transmitType) == 72);

} // namespace vtl
