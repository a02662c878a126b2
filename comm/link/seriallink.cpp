/*
 * Runs a connection over a system serial port or over one end of an in-process virtual pair; the
 * port name given to open() decides which. A virtual end enters itself in the shared pair and
 * finds its partner there. Received port bytes go straight into the link's receive path, while
 * bytes written to a virtual end are queued on the event loop for the partner's. Opening and
 * closing reset the default source before announcing the change, and a token derived from both
 * ends tells queued bytes whether the connection is still the one they were written to.
 */
#include "comm/link/seriallink.h"

#include "core/common/errortext.h"
#include "core/i18n/translator.h"

#include <QMetaObject>
#include <QSerialPortInfo>

#ifdef Q_OS_UNIX
#include <poll.h>
#endif

namespace vtl {

namespace {

const QString kVirtualA = QStringLiteral("virtual:A");
const QString kVirtualB = QStringLiteral("virtual:B");

// The result is also the slot in the pair's ends, so the opposite end is 1 minus it; -1 means a
// system port.
int virtualIndex(const QString &name)
{
    return name == kVirtualA ? 0 : name == kVirtualB ? 1 : -1;
}

QSerialPort::DataBits dataBitsFrom(const QString &text)
{
    if (text == QLatin1String("5"))
        return QSerialPort::Data5;
    if (text == QLatin1String("6"))
        return QSerialPort::Data6;
    if (text == QLatin1String("7"))
        return QSerialPort::Data7;
    // Unmatched text, "8" included, ends here rather than failing the open.
    return QSerialPort::Data8;
}

// The match is exact and case-sensitive: "Even" gives even parity, "even" gives none.
QSerialPort::Parity parityFrom(const QString &text)
{
    if (text == QLatin1String("Even"))
        return QSerialPort::EvenParity;
    if (text == QLatin1String("Odd"))
        return QSerialPort::OddParity;
    if (text == QLatin1String("Mark"))
        return QSerialPort::MarkParity;
    if (text == QLatin1String("Space"))
        return QSerialPort::SpaceParity;
    return QSerialPort::NoParity;
}

QSerialPort::StopBits stopBitsFrom(const QString &text)
{
    if (text == QLatin1String("1.5"))
        return QSerialPort::OneAndHalfStop;
    if (text == QLatin1String("2"))
        return QSerialPort::TwoStop;
    return QSerialPort::OneStop;
}

QSerialPort::FlowControl flowFrom(const QString &text)
{
    if (text == QLatin1String("RTS/CTS"))
        return QSerialPort::HardwareControl;
    if (text == QLatin1String("XON/XOFF"))
        return QSerialPort::SoftwareControl;
    return QSerialPort::NoFlowControl; // "DTR/DSR" is DTR held on, see open()
}

// The device behind the open port has gone (an unplugged adapter, the far end of a
// pseudo-terminal closed). The port then reports read errors on every notification
// instead of a resource error; without this test the link would spin on them.
bool portHungUp(const QSerialPort &port)
{
#ifdef Q_OS_UNIX
    if (!port.isOpen() || port.handle() < 0)
        return false;
    pollfd p{int(port.handle()), POLLIN, 0};
    // The zero timeout makes this a query that never blocks. Waiting input alone also gives a
    // positive result, so revents must be tested; poll reports the three error flags although only
    // POLLIN was requested.
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL));
#else
    Q_UNUSED(port);
    return false;
#endif
}

} // namespace

QString serialPortLabel(const QString &name)
{
    const int i = virtualIndex(name);
    if (i < 0)
        return name;
    return translateText("虚拟串口 %1").arg(i == 0 ? QStringLiteral("A") : QStringLiteral("B"));
}

bool isVirtualSerialPort(const QString &name)
{
    return virtualIndex(name) >= 0;
}

SerialLink::SerialLink(QObject *parent, VirtualSerialPair *pair)
    : Link(parent), m_pair(pair)
{
    connect(&m_port, &QSerialPort::readyRead, this, &SerialLink::readPort);
    connect(&m_port, &QSerialPort::errorOccurred, this, &SerialLink::onPortError);
}

SerialLink::~SerialLink()
{
    // Cut first, so that closing the port below cannot call back into a link being destroyed.
    m_port.disconnect(this);
    // Not close(), which would emit connectedChanged from the destructor.
    releaseVirtualEnd();
    if (m_port.isOpen())
        m_port.close();
}

QStringList SerialLink::systemPorts()
{
    QStringList names;
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : ports)
        names << info.portName();
    return names;
}

QStringList SerialLink::availablePorts()
{
    return systemPorts() << kVirtualA << kVirtualB;
}

bool SerialLink::holdsVirtualEnd() const
{
    return m_virtualIndex >= 0 && m_pair;
}

SerialLink *SerialLink::partner() const
{
    if (!holdsVirtualEnd())
        return nullptr;
    return m_pair->ends[1 - m_virtualIndex].data();
}

bool SerialLink::open(const SerialSettings &settings, QString *error)
{
    // Also frees a virtual end this link holds itself; otherwise reopening the same name would
    // find its slot taken below.
    close();
    m_settings = settings;
    auto fail = [error](const QString &text) { return setError(error, text); };

    const int index = virtualIndex(settings.portName);
    if (index < 0) {
        // close() returns early on an unconnected link and can leave an old index behind.
        m_virtualIndex = -1;
        m_port.setPortName(settings.portName);
        // The chain stops at the first refused setting, so errorString() below belongs to that
        // one.
        const bool configured = m_port.setBaudRate(settings.baudRate)
            && m_port.setDataBits(dataBitsFrom(settings.dataBits))
            && m_port.setParity(parityFrom(settings.parity))
            && m_port.setStopBits(stopBitsFrom(settings.stopBits))
            && m_port.setFlowControl(flowFrom(settings.flowControl));
        if (!configured) {
            const QString reason = m_port.errorString();
            return fail(reason.isEmpty() ? tr("串口参数不受支持")
                                         : tr("串口参数配置失败: %1").arg(reason));
        }
        if (!m_port.open(QIODevice::ReadWrite))
            return fail(m_port.errorString());
        if (settings.flowControl == QLatin1String("DTR/DSR")) {
            // DTR can only be set on an open port, hence after open().
            m_port.setDataTerminalReady(true);
            Q_EMIT infoMessage(tr("DTR/DSR 流控以常开 DTR 方式提供"));
            // A receiver closed the port again (and reported that); the open itself succeeded.
            if (!m_port.isOpen())
                return true;
        }
        resetDefaultSource();
        Q_EMIT connectedChanged(true);
        return true;
    }

    if (!m_pair)
        return fail(tr("虚拟串口需要工程内的连接卡片"));
    if (m_pair->ends[index])
        return fail(tr("%1 已由另一张连接卡片打开").arg(serialPortLabel(settings.portName)));
    m_virtualIndex = index;
    // Entered before any signal, so receivers already see this end as connected and, with a
    // partner present, able to send.
    m_pair->ends[index] = this;
    resetDefaultSource();
    Q_EMIT connectedChanged(true);
    // Looked up after the emission, since a receiver may have closed either end; the partner could
    // not send until now.
    if (SerialLink *other = partner())
        Q_EMIT other->canSendChanged();
    return true;
}

void SerialLink::close()
{
    if (!isConnected())
        return;
    if (holdsVirtualEnd())
        releaseVirtualEnd();
    else
        m_port.close();
    resetDefaultSource();
    Q_EMIT connectedChanged(false);
}

void SerialLink::releaseVirtualEnd()
{
    if (!holdsVirtualEnd())
        return;
    // Must be fetched before the index is cleared, after which partner() returns null. The guarded
    // pointer notices a deletion during the calls below.
    const QPointer<SerialLink> other = partner();
    m_pair->ends[m_virtualIndex] = nullptr;
    m_virtualIndex = -1;
    if (other) {
        // The partner stays connected, but its incoming stream has ended.
        other->resetDefaultSource();
        // A receiver of the partner's stream end may have closed or deleted it.
        if (other && other->isConnected())
            Q_EMIT other->canSendChanged();
    }
}

QString SerialLink::description() const
{
    if (isVirtualSerialPort(m_settings.portName))
        return serialPortLabel(m_settings.portName);
    return QStringLiteral("%1 @ %2").arg(m_settings.portName, QString::number(m_settings.baudRate));
}

bool SerialLink::isConnected() const
{
    return holdsVirtualEnd() || m_port.isOpen();
}

bool SerialLink::canSend() const
{
    // A virtual end can be connected yet unable to send while the other end is closed.
    if (holdsVirtualEnd())
        return partner() != nullptr;
    return m_port.isOpen();
}

quint64 SerialLink::sendToken(const QString &endpoint) const
{
    if (!holdsVirtualEnd())
        return Link::sendToken(endpoint);
    const SerialLink *other = partner();
    if (!endpoint.isEmpty() || !other)
        return 0;
    // Taking the larger makes both ends agree: with 4 and 7, each computes 7. The qualified call
    // is essential, as the virtual one would re-enter this override on the partner and recurse
    // without end.
    return std::max(Link::sendToken(QString()), other->Link::sendToken(QString()));
}

bool SerialLink::isBusy(const QString &) const
{
    // A virtual end leaves the port closed with nothing to write, so it is never busy.
    return m_port.bytesToWrite() > 0;
}

qint64 SerialLink::writeRaw(const QByteArray &bytes)
{
    if (!holdsVirtualEnd())
        return m_port.write(bytes);
    SerialLink *other = partner();
    if (!other)
        return -1;
    // Delivered on the next turn of the event loop, and only while neither end has
    // reopened or closed since: both ends compute the same token.
    const quint64 token = sendToken(QString());
    // The sender may be deleted before the queued call runs. The receiver needs no such guard: it
    // is the context object, and Qt discards its queued calls on destruction.
    const QPointer<SerialLink> sender(this);
    QMetaObject::invokeMethod(
        other,
        [other, token, sender, bytes] {
            if (!sender || sender->sendToken(QString()) != token
                || other->sendToken(QString()) != token)
                return;
            other->receiveBytes(other->parser(), bytes, 0);
        },
        Qt::QueuedConnection);
    // Counts as written at once; a later drop is not reported to the writer.
    return bytes.size();
}

void SerialLink::readPort()
{
    // Tested again for every chunk, because a receiver may close the port. With 20000 bytes
    // waiting, the chunks are at most 8192, 8192 and 3616.
    while (m_port.isOpen() && m_port.bytesAvailable() > 0)
        receiveBytes(parser(), readChunk(m_port), 0);
}

void SerialLink::onPortError(QSerialPort::SerialPortError error)
{
    // QSerialPort also emits this signal when its error is cleared.
    if (error == QSerialPort::NoError)
        return;
    // Emitted before closing, so receivers learn the reason before the disconnect. Errors outside
    // the test below leave the port open.
    Q_EMIT errorOccurred(m_port.errorString());
    if (error == QSerialPort::PermissionError || error == QSerialPort::ResourceError
        || portHungUp(m_port))
        close();
}

} // namespace vtl
