#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace vtl {

// What an adapter (and for ZLG, a model) supports; decides which settings a card offers.
struct CanAdapterCaps
{
    bool autoRecover = false;
    bool available = false;
    bool namedDevices = false;
    bool bitrateSettable = false;
    bool samplePointSettable = false;
    bool canFd = false;
    bool dataSamplePointSettable = false;
    bool listenOnly = false;
    bool termination = false;
    bool customTiming = false;
    int channelCount = 0;     // 0: not given, callers offer channels 0..7
    QStringList bitrates;     // empty: the general list
    QStringList dataBitrates; // empty: the general list
};

inline const QString kAdapterPcan = QStringLiteral("PCAN");
inline const QString kAdapterZlg = QStringLiteral("ZLG");
inline const QString kAdapterSocketCan = QStringLiteral("SocketCAN");
inline const QString kAdapterSlcan = QStringLiteral("slcan");
inline const QString kAdapterVirtual = QStringLiteral("虚拟 CAN");

// "500k", "1M", "83.333k", "999".
QString bitrateText(quint32 bitrate);
const QStringList &canBitrateList();
const QStringList &canFdDataBitrateList();

CanAdapterCaps canAdapterCaps(const QString &adapter, const QString &zlgModel);
CanAdapterCaps zlgAdapterCaps(const QString &zlgModel);
// The caps of the card's "defaultAdapter" and "zlgModel".
CanAdapterCaps cardAdapterCaps(const QJsonObject &card);

} // namespace vtl
