#include "comm/can/canbackendfactory.h"

#include "comm/can/canbackend.h"
#include "comm/can/canbittiming.h"
#include "comm/can/pcan/pcanbackend.h"
#include "comm/can/slcan/slcanbackend.h"
#include "comm/can/slcan/slcanports.h"
#include "comm/can/zlg/zlgbackend.h"
#include "core/can/canadaptercaps.h"
#include "core/i18n/translator.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QRegularExpression>
#include <atomic>

namespace vtl {

namespace {

class VirtualCanBackend;

// Members of every named virtual bus of the process, each with the generation it joined
// with. Never destroyed: a session thread that outlives the application's shutdown wait may
// still leave its bus while static objects are torn down.
struct VirtualBusRegistry
{
    QMutex mutex;
    QHash<QString, QHash<VirtualCanBackend *, quint64>> buses;
};

VirtualBusRegistry &virtualBusRegistry()
{
    static VirtualBusRegistry *registry = new VirtualBusRegistry;
    return *registry;
}

// The in-process bus: loopback for an empty device or "loopback", otherwise every backend
// that opened the same (case-folded) name, in whatever thread, shares one bus.
class VirtualCanBackend final : public CanBackend
{
public:
    ~VirtualCanBackend() override { close(); }

    bool open(const CanSettings &settings, QString *error) override
    {
        Q_UNUSED(error)
        close();
        m_busName = settings.device.trimmed().toCaseFolded();
        if (m_busName == QLatin1String("loopback"))
            m_busName.clear();
        // Every open, loopback included, starts a new generation: a frame posted to an
        // earlier bus membership must not turn up after a reopen in loopback mode either.
        const quint64 generation = m_generation.fetch_add(1) + 1;
        m_open.store(true);
        if (!m_busName.isEmpty()) {
            VirtualBusRegistry &registry = virtualBusRegistry();
            QMutexLocker lock(&registry.mutex);
            registry.buses[m_busName].insert(this, generation);
        }
        return true;
    }

    void close() override
    {
        m_open.store(false);
        if (m_busName.isEmpty())
            return;
        VirtualBusRegistry &registry = virtualBusRegistry();
        QMutexLocker lock(&registry.mutex);
        auto bus = registry.buses.find(m_busName);
        if (bus != registry.buses.end()) {
            bus->remove(this);
            if (bus->isEmpty())
                registry.buses.erase(bus);
        }
        m_busName.clear();
    }

    bool isOpen() const override { return m_open.load(); }

    bool send(const CanFrame &frame, QString *error) override
    {
        if (!m_open.load()) {
            if (error)
                *error = QCoreApplication::translate("VirtualCanBackend", "CAN 未连接");
            return false;
        }
        CanFrame confirmed = frame;
        confirmed.timestampMs = QDateTime::currentMSecsSinceEpoch();
        confirmed.monotonicMs = monotonicMillis();
        CanFrame received = confirmed;
        received.txSequence = 0;
        received.transferId = 0;

        const bool loopback = m_busName.isEmpty();
        const quint64 generation = m_generation.load();
        const QPointer<VirtualCanBackend> self(this);
        Q_EMIT framesSent({confirmed});
        if (!self || !m_open.load())
            return true;
        if (loopback)
            Q_EMIT framesReceived({received});
        else if (m_generation.load() == generation)
            deliverToBus(received);
        return true;
    }

    QString description() const override
    {
        if (m_busName.isEmpty())
            return QCoreApplication::translate("VirtualCanBackend", "虚拟 CAN 回环");
        return QCoreApplication::translate("VirtualCanBackend", "虚拟 CAN %1").arg(m_busName);
    }

private:
    void deliverToBus(const CanFrame &frame)
    {
        VirtualBusRegistry &registry = virtualBusRegistry();
        // Posting under the lock keeps every member alive while it is posted to (a member
        // leaves the bus under this lock before it is destroyed) and gives all receivers
        // the frames of several senders in one order.
        QMutexLocker lock(&registry.mutex);
        const auto bus = registry.buses.constFind(m_busName);
        if (bus == registry.buses.cend())
            return;
        for (auto it = bus->cbegin(); it != bus->cend(); ++it) {
            VirtualCanBackend *member = it.key();
            if (member == this)
                continue;
            const quint64 generation = it.value();
            QMetaObject::invokeMethod(
                member, [member, frame, generation] { member->receive(frame, generation); },
                Qt::QueuedConnection);
        }
    }

    void receive(const CanFrame &frame, quint64 generation)
    {
        // A frame posted to an earlier membership, or arriving while the channel closes, is
        // dropped.
        if (m_open.load() && m_generation.load() == generation && !transmitState()->closing.load())
            Q_EMIT framesReceived({frame});
    }

    QString m_busName;
    std::atomic<quint64> m_generation{0};
    std::atomic<bool> m_open{false};
};

} // namespace

CanBackend *createCanBackend(const QString &adapter, QString *error)
{
    if (adapter == kAdapterPcan)
        return new PcanBackend;
    if (adapter == kAdapterZlg)
        return new ZlgBackend;
    if (adapter == kAdapterSlcan)
        return new SlcanBackend;
    if (adapter == kAdapterVirtual)
        return new VirtualCanBackend;
    const QString message = adapter == kAdapterSocketCan
                                ? translateText("SocketCAN 只在 Linux 上可用")
                                : translateText("未知的 CAN 适配器: %1").arg(adapter);
    if (error)
        *error = message;
    return nullptr;
}

QList<CanDeviceChoice> canAdapterDevices(const QString &adapter, QString *error)
{
    if (adapter == kAdapterPcan)
        return pcanChannels(error);
    if (adapter == kAdapterSlcan)
        return slcanSerialPorts();
    return {};
}

QString socketCanSetupCommand(const QString &interfaceName, const CanSettings &settings)
{
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z0-9_.:-]{1,15}$"));
    const QString name = interfaceName.isEmpty() ? QStringLiteral("can0") : interfaceName;
    if (!plainName.match(name).hasMatch())
        return {};
    const auto shortest = [](double value) {
        return QString::number(value, 'g', QLocale::FloatingPointShortest);
    };
    QString command = QStringLiteral("sudo ip link set %1 up type can bitrate %2 sample-point %3")
                          .arg(name, QString::number(settings.bitrate), shortest(settings.samplePoint));
    if (settings.canFd)
        command += QStringLiteral(" dbitrate %1 dsample-point %2 fd on")
                       .arg(QString::number(settings.dataBitrate), shortest(settings.dataSamplePoint));
    if (settings.autoRecover)
        command += QStringLiteral(" restart-ms 1000");
    return command;
}

CustomTimingUse checkAdapterCustomTiming(const QString &adapter, const QString &customTiming)
{
    if (customTiming.trimmed().isEmpty())
        return {};
    if (adapter == kAdapterZlg)
        return {true, true};
    if (adapter == kAdapterPcan) {
        bool ok = false;
        const CustomBitTiming timing = parseCustomBitTiming(customTiming, &ok);
        return {true, ok && timing.hasData};
    }
    return {};
}

} // namespace vtl
