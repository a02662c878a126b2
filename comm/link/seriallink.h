/*
 * Declares a Link whose bytes can travel through a QSerialPort it holds itself or through a
 * VirtualSerialPair handed to the constructor. Both routes sit behind the same Link overrides, so
 * a caller sends, polls and closes without knowing which is in use.
 */
#pragma once

#include "comm/link/link.h"
#include "comm/link/serialsettings.h"
#include "comm/link/virtualserialpair.h"

#include <QPointer>
#include <QSerialPort>

namespace vtl {

// A serial port, or one end of the in-process virtual pair.
class SerialLink : public Link
{
    Q_OBJECT
public:
    explicit SerialLink(QObject *parent = nullptr, VirtualSerialPair *pair = nullptr);
    ~SerialLink() override;

    bool open(const SerialSettings &settings, QString *error = nullptr);
    static QStringList availablePorts();
    static QStringList systemPorts();

    QString description() const override;
    bool isConnected() const override;
    bool canSend() const override;
    void close() override;
    quint64 sendToken(const QString &endpoint) const override;
    bool isBusy(const QString &endpoint) const override;
    qint64 writeRaw(const QByteArray &bytes) override;

    SerialLink *partner() const;
    // The reference points into this link, so copy it if it must outlive the link.
    const SerialSettings &settings() const { return m_settings; }

private:
    bool holdsVirtualEnd() const;
    void releaseVirtualEnd();
    void readPort();
    void onPortError(QSerialPort::SerialPortError error);

    QSerialPort m_port;
    SerialSettings m_settings;
    // Not owned: QPointer turns null by itself once the pair is destroyed.
    QPointer<VirtualSerialPair> m_pair;
    int m_virtualIndex = -1;
};

// "虚拟串口 A" / "虚拟串口 B" for the virtual ports, else the name itself.
QString serialPortLabel(const QString &name);
bool isVirtualSerialPort(const QString &name);

} // namespace vtl
