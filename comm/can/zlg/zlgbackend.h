#pragma once

#include "comm/can/canpollingbackend.h"
#include "comm/can/zlg/zlglibrary.h"

#include <QHash>
#include <QSet>

namespace vtl {

struct ZlgModel;

// One device of the process, shared by the channels opened on it.
struct ZlgDeviceEntry
{
    ZlgHandle handle = nullptr;
    QSet<int> channels;
};

// Device key (type << 32 | index) to entry; guarded by zlgMutex.
QHash<quint64, ZlgDeviceEntry> &zlgDevices();

// One CAN channel of a ZLG USBCAN / USBCANFD device through zlgcan.dll.
class ZlgBackend : public CanPollingBackend
{
    Q_OBJECT
public:
    ZlgBackend();
    ~ZlgBackend() override;

    bool open(const CanSettings &settings, QString *error) override;
    void close() override;
    bool isOpen() const override;
    QString description() const override;

protected:
    bool pollReceive(QList<CanFrame> &frames, QString &error) override;
    bool transmit(const CanFrame &frame, QString &error) override;
    int busState() override;
    bool recoverBus(QString &error) override;

private:
    bool openLocked(const CanSettings &settings, QString *error);
    void releaseChannel();

    const ZlgModel *m_model = nullptr;
    ZlgHandle m_device = nullptr;
    ZlgHandle m_channel = nullptr;
    int m_deviceIndex = 0;
    int m_channelIndex = 0;
    QString m_description;
};

} // namespace vtl
