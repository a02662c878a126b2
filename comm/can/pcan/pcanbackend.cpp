/*
 * Opens one PCAN channel and moves frames between it and the polling base class. The settings are
 * turned into bit timing for the classic or the FD initialisation, then the optional driver
 * features and wait events are set up, and the worker is started last. The handle, the FD flag and
 * the events are what the polling, sending and waiting methods share, so they are settled before
 * the worker starts and torn down after it stops. Opening and closing hold the recursive PCAN
 * mutex, and opening begins with a close.
 */
#include "comm/can/pcan/pcanbackend.h"

#include "comm/can/canbittiming.h"
#include "core/can/canadaptercaps.h"
#include "core/i18n/translator.h"

#include <algorithm>
#include <cstring>

namespace vtl {

namespace {

const PcanFunctions &pcan()
{
    return pcanLibrary().functions;
}

constexpr quint32 kClassicClock = 8000000;
constexpr quint32 kFdClock = 80000000;
constexpr int kReadsPerPoll = 256;
constexpr int kMinimumEventWaitMs = 50;

const CanBitTimingLimits kClassicLimits{1, 64, 1, 16, 1, 8, 4, 8};
const CanBitTimingLimits kFdNominalLimits{1, 1024, 1, 256, 1, 128, 128, 8};
const CanBitTimingLimits kFdDataLimits{1, 1024, 1, 32, 1, 16, 16, 5};

// Turns a timing back into the bit rate it really gives, for the description. The added 1 is the
// synchronisation segment: at 8 MHz with brp 1, tseg1 13 and tseg2 2 a bit has 16 quanta, which
// makes 500000 bit/s. The caller has to rule out a brp of 0, which would divide by zero.
quint32 pcanTimingRate(quint32 clock, const CanBitTiming &t)
{
    return clock / quint32(t.brp * (1 + t.tseg1 + t.tseg2));
}

// The driver takes a pointer to the value, so the by-value parameter serves as the buffer. Returns
// the driver's status, where 0 means success.
quint32 setFlag(quint16 handle, quint8 parameter, quint32 value)
{
    return pcan().setValue(handle, parameter, &value, sizeof value);
}

} // namespace

PcanBackend::PcanBackend() = default;

PcanBackend::~PcanBackend()
{
    close();
}

bool PcanBackend::open(const CanSettings &settings, QString *error)
{
    QMutexLocker lock(&pcanMutex());
    return openLocked(settings, error);
}

// Runs with pcanMutex already held by open; the nested lock taken by close works because the mutex
// is recursive. Failures before the driver accepts the channel just return, later ones must
// uninitialise it themselves because m_initialized is still false and close would skip it.
bool PcanBackend::openLocked(const CanSettings &settings, QString *error)
{
    close();
    const auto failWith = [error](const QString &message) {
        if (error)
            *error = message;
        return false;
    };
    // Must come before the first pcan() call, as the function pointers are null until the library
    // is loaded.
    if (!loadPcanLibrary(error))
        return false;
    bool ok = false;
    // Base 0 accepts the "0x51" form that pcanChannelText produces as well as plain decimal 81.
    // Zero is excluded because it is NoneBus, not a channel.
    const uint handle = settings.device.trimmed().toUInt(&ok, 0);
    if (!ok || handle < 1 || handle > 0xFFFF)
        return failWith(translateText("请先选择 PCAN 通道"));
    m_handle = quint16(handle);

    const bool custom = !settings.customTiming.trimmed().isEmpty();
    CustomBitTiming customTiming;
    if (custom) {
        QString message;
        customTiming = parseCustomBitTiming(settings.customTiming, &ok, &message);
        if (!ok)
            return failWith(message);
    }
    m_fd = settings.canFd;
    // Asked for before initialisation so that the channel need not come up in normal mode first. A
    // failure here is not final: the same request is repeated on the initialised channel below.
    const quint32 listenStatus = setFlag(m_handle, Pcan::ListenOnly, settings.listenOnly ? 1 : 0);

    QString rateText;
    quint32 status = 0;
    if (!m_fd) {
        const CanBitTiming timing = custom ? customTiming.nominal
                                           : searchCanBitTiming(kClassicClock, settings.bitrate,
                                                                settings.samplePoint, kClassicLimits, 16);
        // A brp of 0 or less marks a timing that cannot be used; stopping here also keeps
        // pcanTimingRate from dividing by zero.
        if (timing.brp <= 0)
            return failWith(translateText("此适配器无法实现波特率 %1").arg(bitrateText(settings.bitrate)));
        QString message;
        // Searched timings were already found within these limits, so the check is for timings
        // typed by the user.
        if (custom && !kClassicLimits.check(timing, &message))
            return failWith(message);
        // The classic call takes the timing packed into the two BTR register bytes; the zeros are
        // hardware type, I/O port and interrupt.
        status = pcan().initialize(m_handle, timing.btr0btr1(), 0, 0, 0);
        rateText = bitrateText(pcanTimingRate(kClassicClock, timing));
    } else {
        const CanBitTiming nominal = custom ? customTiming.nominal
                                            : searchCanBitTiming(kFdClock, settings.bitrate,
                                                                 settings.samplePoint, kFdNominalLimits, 16);
        // A custom text with just a nominal part still gets a data phase, searched from the data
        // rate and sample point in the settings.
        const CanBitTiming data = custom && customTiming.hasData
            ? customTiming.data
            : searchCanBitTiming(kFdClock, settings.dataBitrate, settings.dataSamplePoint,
                                 kFdDataLimits, 8);
        if (nominal.brp <= 0)
            return failWith(translateText("此适配器无法实现波特率 %1").arg(bitrateText(settings.bitrate)));
        if (data.brp <= 0)
            return failWith(translateText("此适配器无法实现数据域波特率 %1").arg(bitrateText(settings.dataBitrate)));
        QString message;
        if (custom && (!kFdNominalLimits.check(nominal, &message) || !kFdDataLimits.check(data, &message)))
            return failWith(message);
        // The clock of 80 in the text must agree with kFdClock, from which the timings and the
        // displayed rate are computed. The arguments go in through one arg call, so digits already
        // inserted are not searched for placeholders. The driver takes a non-const char pointer,
        // hence the separate byte array.
        QByteArray init = QStringLiteral("f_clock_mhz=%1,nom_brp=%2,nom_tseg1=%3,nom_tseg2=%4,nom_sjw=%5,"
                                         "data_brp=%6,data_tseg1=%7,data_tseg2=%8,data_sjw=%9")
                              .arg(QString::number(80), QString::number(nominal.brp),
                                   QString::number(nominal.tseg1), QString::number(nominal.tseg2),
                                   QString::number(nominal.sjw), QString::number(data.brp),
                                   QString::number(data.tseg1), QString::number(data.tseg2),
                                   QString::number(data.sjw))
                              .toLatin1();
        status = pcan().initializeFd(m_handle, init.data());
        rateText = bitrateText(pcanTimingRate(kFdClock, nominal)) + QLatin1Char('/')
            + bitrateText(pcanTimingRate(kFdClock, data));
    }
    if (status != 0)
        return failWith(translateText("PCAN 通道 %1 打开失败: %2").arg(pcanChannelText(m_handle), pcanErrorText(status)));

    // A failure counts when recovery was requested; failing to switch the feature off does not
    // stop the open.
    status = setFlag(m_handle, Pcan::BusOffAutoReset, settings.autoRecover ? 1 : 0);
    if (settings.autoRecover && status != 0) {
        pcan().uninitialize(m_handle);
        return failWith(translateText("PCAN 自动恢复设置失败：%1").arg(pcanErrorText(status)));
    }
    // Opening fails when both the early request and this one were refused, since the channel would
    // otherwise take part in the bus despite the setting.
    if (settings.listenOnly && listenStatus != 0 && setFlag(m_handle, Pcan::ListenOnly, 1) != 0) {
        pcan().uninitialize(m_handle);
        return failWith(translateText("此 PCAN 设备不支持只听模式"));
    }

    const PcanEvents &events = pcanLibrary().events;
    // Events are an improvement, not a condition: the channel opens without them. Both are kept or
    // both dropped, because waitForEvents checks m_receiveEvent alone before it waits on the pair.
    if (events.create && events.close) {
        m_receiveEvent = events.create();
        m_wakeEvent = events.create();
        quint64 eventHandle = quint64(quintptr(m_receiveEvent));
        if (!m_receiveEvent || !m_wakeEvent
            || pcan().setValue(m_handle, Pcan::ReceiveEvent, &eventHandle, sizeof eventHandle) != 0) {
            // Waiting falls back to the timer; an event kept for nothing would only leak.
            closeEvents();
        }
    }

    // The driver is offered 33 of the 34 bytes, so the last one stays zero. If the query fails or
    // the name is empty, the text falls back to "PCAN".
    char name[34] = {};
    QString hardware = QStringLiteral("PCAN");
    if (pcan().getValue(m_handle, Pcan::HardwareName, name, 33) == 0 && name[0])
        hardware = QString::fromLatin1(name, int(qstrnlen(name, 33)));
    m_description = QStringLiteral("%1 %2 @ %3").arg(hardware, pcanChannelText(m_handle), rateText);
    if (settings.listenOnly)
        m_description += translateText(" 只听");
    // From here on close is responsible for uninitialising the channel.
    m_initialized = true;
    startWorker();
    return true;
}

void PcanBackend::close()
{
    // The worker is stopped first because it uses the channel and waits on the events. The events
    // go last, after the driver has let go of the channel and of the receive event registered with
    // it.
    QMutexLocker lock(&pcanMutex());
    stopWorker();
    if (m_initialized) {
        pcan().uninitialize(m_handle);
        m_initialized = false;
    }
    closeEvents();
}

void PcanBackend::closeEvents()
{
    const PcanEvents &events = pcanLibrary().events;
    // Setting each handle to null makes a second call harmless, which matters because close runs
    // again on reopening and on destruction.
    for (PcanEvent *event : {&m_receiveEvent, &m_wakeEvent}) {
        if (*event && events.close)
            events.close(*event);
        *event = nullptr;
    }
}

bool PcanBackend::isOpen() const
{
    return m_initialized;
}

QString PcanBackend::description() const
{
    return m_description;
}

// Reads until the driver's queue is empty, the bus is off or 256 reads are done; the cap returns
// control to the caller even on a busy bus. False is returned for a lost channel alone, and frames
// read before that stay in the list.
bool PcanBackend::pollReceive(QList<CanFrame> &frames, QString &error)
{
    for (int i = 0; i < kReadsPerPoll; ++i) {
        quint32 status = 0;
        quint8 type = 0;
        quint32 id = 0;
        QByteArray data;
        if (m_fd) {
            PcanMsgFd message;
            std::memset(&message, 0, sizeof message);
            quint64 timestamp = 0;
            status = pcan().readFd(m_handle, &message, &timestamp);
            type = message.type;
            id = message.id;
            // In FD mode the driver gives a DLC code instead of a byte count, for example 13 for
            // 32 bytes. The bytes are copied, as the message lives on the stack.
            data = QByteArray(reinterpret_cast<const char *>(message.data),
                              std::min(canDlcToLength(message.dlc & 0x0F), 64));
        } else {
            PcanMsg message;
            std::memset(&message, 0, sizeof message);
            PcanTimestamp timestamp{};
            status = pcan().read(m_handle, &message, &timestamp);
            type = message.type;
            id = message.id;
            data = QByteArray(reinterpret_cast<const char *>(message.data), std::min<int>(message.length, 8));
        }
        // The status is a set of bits, so bus-off is tested before the empty flag: if both were
        // set, the other order would return without reporting it.
        if (status & Pcan::BusOff) {
            reportBusState(3);
            return true;
        }
        if (status & Pcan::ReceiveEmpty)
            return true;
        if (status & Pcan::ChannelLost) {
            error = translateText("PCAN 通道已断开: %1").arg(pcanErrorText(status));
            return false;
        }
        // Any other status, or a type with bits from 0x20 upward, drops this read but not the rest
        // of the poll.
        if (status != 0 || type >= 0x20)
            continue;
        CanFrame frame;
        // Keeps the 29 bits of an extended identifier. As an example of the flags, type 0x0E gives
        // an extended FD frame with bit rate switching that is not remote.
        frame.id = id & 0x1FFFFFFF;
        frame.extended = type & Pcan::MessageExtended;
        frame.fd = type & Pcan::MessageFd;
        frame.brs = type & Pcan::MessageBrs;
        frame.remote = type & Pcan::MessageRtr;
        frame.data = data;
        frames.append(frame);
    }
    return true;
}

bool PcanBackend::transmit(const CanFrame &frame, QString &error)
{
    quint8 type = frame.extended ? Pcan::MessageExtended : 0;
    if (frame.remote)
        type |= Pcan::MessageRtr;
    quint32 status = 0;
    if (m_fd) {
        PcanMsgFd message;
        std::memset(&message, 0, sizeof message);
        message.id = frame.id;
        // A classic frame may go out on an FD channel: it simply lacks the FD flag, and its brs
        // setting is ignored.
        if (frame.fd)
            type |= Pcan::MessageFd | (frame.brs ? Pcan::MessageBrs : 0);
        message.type = type;
        message.dlc = quint8(canLengthToDlc(int(frame.data.size())));
        // A remote frame keeps its DLC but carries no data. Bytes beyond the copied ones stay zero
        // from the memset.
        if (!frame.remote)
            std::memcpy(message.data, frame.data.constData(), std::min<size_t>(frame.data.size(), 64));
        status = pcan().writeFd(m_handle, &message);
    } else {
        if (frame.fd) {
            error = translateText("通道是经典 CAN，不能发送 CAN FD 报文（勾选 CAN FD 后重新连接）");
            return false;
        }
        PcanMsg message;
        std::memset(&message, 0, sizeof message);
        message.id = frame.id;
        message.type = type;
        message.length = quint8(std::min<int>(int(frame.data.size()), 8));
        if (!frame.remote)
            std::memcpy(message.data, frame.data.constData(), message.length);
        status = pcan().write(m_handle, &message);
    }
    if (status == 0)
        return true;
    // The state change is reported right away, in addition to the error that the caller gets.
    if (status & Pcan::BusOff)
        reportBusState(3);
    error = translateText("PCAN 发送失败: %1").arg(pcanErrorText(status));
    return false;
}

// Tests from the worst state down, because several bits may be set together: 0x40008 has the
// passive and the heavy bit and gives 2, not 1.
int PcanBackend::busState()
{
    const quint32 status = pcan().getStatus(m_handle);
    if (status & Pcan::BusOff)
        return 3;
    if (status & Pcan::BusPassive)
        return 2;
    if (status & (Pcan::BusLight | Pcan::BusHeavy))
        return 1;
    return 0;
}

void PcanBackend::waitForEvents(int ms)
{
    const PcanEvents &events = pcanLibrary().events;
    // The wait is stretched to at least 50 ms, so a request for 1 ms waits up to 50; a received
    // frame or wake still ends it early.
    if (m_receiveEvent && events.waitAny)
        events.waitAny(m_receiveEvent, m_wakeEvent, std::max(ms, kMinimumEventWaitMs));
    else
        CanPollingBackend::waitForEvents(ms);
}

void PcanBackend::wake()
{
    const PcanEvents &events = pcanLibrary().events;
    // The event is of the auto-reset kind, so a set that comes before the wait begins is kept and
    // ends that wait at once.
    if (m_wakeEvent && events.set)
        events.set(m_wakeEvent);
}

} // namespace vtl
