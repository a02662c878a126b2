#include "core/can/canadaptercaps.h"

#include "core/can/zlgmodel.h"

#include <QJsonValue>

namespace vtl {

namespace {

QStringList ascendingTexts(const QList<quint32> &rates)
{
    QStringList out;
    for (auto it = rates.crbegin(); it != rates.crend(); ++it)
        out.append(bitrateText(*it));
    return out;
}

QString cardText(const QJsonObject &card, const char *key, const QString &fallback)
{
    const QJsonValue v = card.value(QLatin1String(key));
    return v.isString() ? v.toString() : fallback;
}

} // namespace

QString bitrateText(quint32 bitrate)
{
    if (bitrate >= 1000000 && bitrate % 100000 == 0)
        return QString::number(bitrate / 1e6, 'g', 6) + QLatin1Char('M');
    if (bitrate >= 1000)
        return QString::number(bitrate / 1e3, 'g', 6) + QLatin1Char('k');
    return QString::number(bitrate);
}

const QStringList &canBitrateList()
{
    static const QStringList list = {QStringLiteral("10k"),  QStringLiteral("20k"),  QStringLiteral("50k"),
                                     QStringLiteral("100k"), QStringLiteral("125k"), QStringLiteral("250k"),
                                     QStringLiteral("500k"), QStringLiteral("800k"), QStringLiteral("1M")};
    return list;
}

const QStringList &canFdDataBitrateList()
{
    static const QStringList list = {QStringLiteral("1M"), QStringLiteral("2M"), QStringLiteral("4M"),
                                     QStringLiteral("5M"), QStringLiteral("8M")};
    return list;
}

CanAdapterCaps zlgAdapterCaps(const QString &zlgModel)
{
    CanAdapterCaps caps;
    caps.autoRecover = true;
    caps.available = true;
    caps.bitrateSettable = true;
    caps.listenOnly = true;
    const ZlgModel *model = findZlgModel(zlgModel);
    if (!model) {
        caps.canFd = true;
        return caps;
    }
    const auto kind = ZlgTimingKind(model->timingKind);
    caps.samplePointSettable = kind == ZlgTimingKind::Btr;
    caps.canFd = kind == ZlgTimingKind::Fd;
    caps.termination = model->termination != 0;
    caps.customTiming = true;
    caps.channelCount = model->channelCount;
    if (kind == ZlgTimingKind::Fd) {
        caps.bitrates = ascendingTexts(zlgFdBitrates());
        caps.dataBitrates = ascendingTexts(zlgFdDataBitrates());
    } else {
        caps.bitrates = ascendingTexts(zlgRateBitrates());
    }
    return caps;
}

CanAdapterCaps canAdapterCaps(const QString &adapter, const QString &zlgModel)
{
    CanAdapterCaps caps;
    if (adapter == kAdapterPcan) {
        caps.autoRecover = caps.available = caps.namedDevices = caps.bitrateSettable = true;
        caps.samplePointSettable = caps.canFd = caps.dataSamplePointSettable = true;
        caps.listenOnly = caps.customTiming = true;
    } else if (adapter == kAdapterZlg) {
        caps = zlgAdapterCaps(zlgModel);
    } else if (adapter == kAdapterSocketCan) {
        caps.autoRecover = caps.namedDevices = caps.canFd = true;
    } else if (adapter == kAdapterVirtual) {
        caps.available = caps.canFd = true;
    } else {
        caps.available = caps.namedDevices = caps.bitrateSettable = caps.listenOnly = true;
    }
    return caps;
}

CanAdapterCaps cardAdapterCaps(const QJsonObject &card)
{
    return canAdapterCaps(cardText(card, "defaultAdapter", kAdapterPcan),
                          cardText(card, "zlgModel", QStringLiteral("USBCANFD-200U")));
}

} // namespace vtl
