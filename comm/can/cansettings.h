#pragma once

#include "core/can/canchannel.h"
#include "core/can/isotppairmap.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

namespace vtl {

// Everything one CAN link needs to open its adapter and set up its transports.
struct CanSettings
{
    QString adapter;
    QString device;
    QString model;
    int deviceIndex = 0;
    int channelIndex = 0;
    quint32 bitrate = 500000;
    double samplePoint = 0.875;
    bool canFd = false;
    quint32 dataBitrate = 2000000;
    double dataSamplePoint = 0.75;
    bool brs = true;
    QString customTiming;
    bool autoRecover = false;
    bool listenOnly = false;
    bool termination = false;
    QString txInitialState;
    int txInitialMaxAgeMs = 2000;
    bool deviceStandardTiming = false;
    QString transport;
    QString localAddress;
    std::optional<int> tpIntervalMs;
    QString isoTpPairs = kDefaultIsoTpPairs;
    QString isoTpRole = kIsoTpRoleTester;
    QString isoTpPadding = QStringLiteral("0xCC");

    int effectiveTpIntervalMs() const;
    // "J1939", "GB/T 27930" or "ISO-TP".
    bool hasTransport() const;
};

// One entry of an adapter's device list.
struct CanDeviceChoice
{
    QString value; // what goes into CanSettings::device
    QString label; // what the list shows
};

// 10 for "GB/T 27930", 0 for "ISO-TP", 50 for anything else.
int defaultCanTpIntervalMs(const QString &transport);

// The settings of one entry of the card's channel list, derived from the card's own.
CanSettings canChannelSettings(const CanSettings &cardSettings, const QJsonObject &card,
                               const CanChannel &channel, int row,
                               const QList<CanDeviceChoice> &detectedDevices);

} // namespace vtl
