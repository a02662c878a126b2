/*
 * Derives the settings of one channel from its card's settings and its row in the channel list,
 * and supplies the default interval for each transport. The work starts from a copy of the card's
 * settings, so fields a channel leaves blank largely keep the card's values. Transport, interval
 * and address are also looked up in the card's raw JSON, which can differ from the parsed
 * settings. No state is kept between calls.
 */
#include "comm/can/cansettings.h"

#include "comm/can/canbittiming.h"
#include "core/can/canadaptercaps.h"
#include "core/can/cannames.h"

#include <QJsonValue>
#include <cmath>
#include <limits>

namespace vtl {

namespace {

// A transport other than the first name, which turns transports off.
bool isTransportName(const QString &transport)
{
    // An unknown name gives -1 and so counts as off too.
    return canTransportNames().indexOf(transport) > 0;
}

} // namespace

int defaultCanTpIntervalMs(const QString &transport)
{
    if (transport == QLatin1String("GB/T 27930"))
        return 10;
    if (transport == QLatin1String("ISO-TP"))
        return 0;
    return 50;
}

int CanSettings::effectiveTpIntervalMs() const
{
    return tpIntervalMs ? *tpIntervalMs : defaultCanTpIntervalMs(transport);
}

bool CanSettings::hasTransport() const
{
    return isTransportName(transport);
}

CanSettings canChannelSettings(const CanSettings &cardSettings, const QJsonObject &card,
                               const CanChannel &channel, int row,
                               const QList<CanDeviceChoice> &detectedDevices)
{
    CanSettings s = cardSettings;
    s.device = channel.channel.trimmed();
    if (s.adapter == kAdapterZlg) {
        s.channelIndex = channel.zlgChannel.value_or(row);
    } else if (s.device.isEmpty()) {
        // Row 2 becomes can2 on SocketCAN. On PCAN the row picks the detected device at the same
        // position, and a row beyond the list leaves the device empty.
        if (s.adapter == kAdapterSocketCan)
            s.device = QStringLiteral("can%1").arg(row);
        else if (s.adapter == kAdapterPcan && row >= 0 && row < detectedDevices.size())
            s.device = detectedDevices.at(row).value;
    }
    if (!channel.bitrate.isEmpty())
        s.bitrate = quint32(parseBitrateText(channel.bitrate));
    if (!channel.dataBitrate.isEmpty())
        s.dataBitrate = quint32(parseBitrateText(channel.dataBitrate));
    s.canFd = canAdapterCaps(s.adapter, s.model).canFd && channel.canFd.value_or(cardSettings.canFd);

    if (!channel.canTransport.isEmpty()) {
        const QString t = channel.canTransport;
        const QJsonValue cardTransport = card.value(QLatin1String("canTransport"));
        const QString c = cardTransport.isString() ? cardTransport.toString() : cardSettings.transport;
        if (!(t == cardSettings.transport && c == t)) {
            const int w = defaultCanTpIntervalMs(c);
            const QJsonValue interval = card.value(QLatin1String("canTpIntervalMs"));
            const double raw = interval.toDouble();
            // A missing, fractional or too large value falls back to w. The range test has to
            // precede the cast, since converting a double outside the range of int is undefined.
            const bool integral = interval.isDouble() && std::isfinite(raw) && raw == std::floor(raw)
                                  && std::fabs(raw) <= std::numeric_limits<int>::max();
            const int d = integral ? int(raw) : w;
            const int effective = cardSettings.effectiveTpIntervalMs();
            s.transport = t;
            // An interval still at its default follows the new transport: a J1939 card at 50 with
            // an ISO-TP channel gives 0. A custom interval such as 20 is carried over.
            if (d == w && (effective == defaultCanTpIntervalMs(cardSettings.transport) || effective == w))
                s.tpIntervalMs = defaultCanTpIntervalMs(t);
            else if (!cardSettings.tpIntervalMs)
                s.tpIntervalMs = d;
        }
    }

    if (isTransportName(s.transport)) {
        if (!channel.canLocalAddress.isEmpty()) {
            s.localAddress = channel.canLocalAddress;
        } else if (!cardSettings.hasTransport()) {
            // With the card's transport off, the address comes from the JSON; a value that is no
            // string leaves the copied one.
            const QJsonValue v = card.value(QLatin1String("canLocalAddress"));
            s.localAddress = (v.isString() ? v.toString() : s.localAddress).trimmed();
        }
    } else {
        s.localAddress.clear();
    }
    if (!channel.canIsoTpRole.isEmpty())
        s.isoTpRole = channel.canIsoTpRole;
    return s;
}

} // namespace vtl
