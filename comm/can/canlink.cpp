/*
 * Connects a CAN adapter backend to the application: checks the settings, opens and closes the
 * backend, and turns its frames into decoded messages and signals. Outgoing frames pass through
 * sendTracked, which picks ISO-TP, J1939 or a direct send, and come back through onFramesSent,
 * onFrameSendFailed or onTransportFinished to free their slot. Received frames first feed the
 * transports and then pass the filter, the signal decoding and the listeners. Receivers of a
 * signal may close, reopen or delete the link, so code that goes on after an emit checks a
 * QPointer, and often m_generation, which close() changes. A CanSession opens and closes
 * asynchronously; m_opening and m_closing cover those phases.
 */
#include "comm/can/canlink.h"

#include "comm/can/canbackendfactory.h"
#include "comm/can/canbittiming.h"
#include "comm/can/cansession.h"
#include "comm/can/isotptransport.h"
#include "comm/can/j1939transport.h"
#include "comm/can/zlgtiming.h"
#include "core/can/canadaptercaps.h"
#include "core/can/candatabase.h"
#include "core/can/cansignalset.h"
#include "core/can/j1939.h"
#include "core/can/nodeaddress.h"
#include "core/can/zlgmodel.h"

#include <QDateTime>
#include <QPointer>
#include <QTimer>

namespace vtl {

namespace {

constexpr int kMaxPacketIntervalMs = 200;
constexpr int kMaxFeedbackAgeMs = 60000;
constexpr double kPcanClassicClockHz = 8000000;
constexpr double kPcanFdClockHz = 80000000;
constexpr quint32 kTpConnectionManagementPgn = 0xEC00;
constexpr quint32 kTpDataTransferPgn = 0xEB00;

const QString kTransportIsoTp = QStringLiteral("ISO-TP");
const QString kTransportJ1939 = QStringLiteral("J1939");
const QString kTransportGbt = QStringLiteral("GB/T 27930");

// Bit rate produced by a timing, or 0 when there is none. At 8 MHz, brp 1, tseg1 13 and tseg2 2
// make 16 quanta per bit and 500000 bit/s; the added 1 is the synchronisation quantum.
double timingRate(double clockHz, const CanBitTiming &timing)
{
    if (timing.brp <= 0)
        return 0;
    return clockHz / (double(timing.brp) * (timing.tseg1 + timing.tseg2 + 1));
}

} // namespace

QString canBusStateText(CanBusState state)
{
    switch (state) {
    case CanBusState::Normal:
        return CanLink::tr("正常");
    case CanBusState::ErrorWarning:
        return CanLink::tr("错误警告");
    case CanBusState::ErrorPassive:
        return CanLink::tr("错误被动");
    case CanBusState::BusOff:
        return CanLink::tr("总线关闭");
    }
    return QString();
}

CanLink::CanLink(QObject *parent, const QString &channelId)
    : Link(parent)
    , m_channelId(channelId)
{
    // Lets periodicResult carry SendStatus over queued connections.
    qRegisterMetaType<SendStatus>();
    // The transports send their segments through transportSend, not sendTracked, since the slot
    // belongs to the whole message and a segment must not take it over.
    auto send = [this](const CanFrame &frame, QString *error) { return transportSend(frame, error); };
    auto compose = [this](quint8 priority, quint32 pgn, quint8 destination, quint8 source) {
        // Looked up at call time, because open() replaces the signal set after the transports have
        // been built.
        if (m_signalSet)
            return m_signalSet->composeJ1939Id(priority, pgn, destination, source);
        return j1939ComposeId(priority, pgn, destination, source);
    };
    m_j1939 = new J1939Transport(send, compose, &monotonicMillis, this);
    m_isoTp = new IsoTpTransport(send, &monotonicMillis, this);
    connect(m_j1939, &J1939Transport::transmitFinished, this, &CanLink::onTransportFinished);
    connect(m_isoTp, &IsoTpTransport::transmitFinished, this, &CanLink::onTransportFinished);
    connect(m_j1939, &J1939Transport::responseFailed, this, &CanLink::reportError);
    connect(m_isoTp, &IsoTpTransport::responseFailed, this, &CanLink::reportError);
}

CanLink::~CanLink()
{
    if (m_backend) {
        // Disconnected first, so that closing the backend cannot call back into an object being
        // destroyed.
        disconnect(m_backend, nullptr, this, nullptr);
        m_backend->close();
    }
    resetTransmitState();
}

QString CanLink::description() const
{
    return m_backend ? m_backend->description() : tr("CAN 未连接");
}

bool CanLink::isConnected() const
{
    // False while opening or closing, whatever the backend says, so frames arriving in those
    // phases are ignored and sends are refused.
    return m_backend && !m_opening && !m_closing && m_backend->isOpen();
}

bool CanLink::isCanLink() const
{
    return true;
}

QStringList CanLink::subchannels() const
{
    return {m_channelId};
}

qint64 CanLink::writeRaw(const QByteArray &)
{
    // Bare bytes name no CAN identifier to send them under, so nothing is written.
    return -2;
}

QString CanLink::defaultSubchannel() const
{
    return m_channelId;
}

CanBackend *CanLink::createBackend(const QString &adapter, QString *error)
{
    return createCanBackend(adapter, error);
}

// With a session, true means that opening has begun; connectedChanged(true) or errorOccurred tells
// how it ended.
bool CanLink::open(const CanSettings &settings, const QString &dbcPath, const QString &signalText,
                   const QString &filterText, QString *error)
{
    QString message;
    QPointer<CanLink> self(this);
    if (openImpl(settings, dbcPath, signalText, filterText, &message, true))
        return true;
    if (error)
        *error = message;
    if (self)
        Q_EMIT errorOccurred(message, QString());
    return false;
}

// Closes the present connection, checks the settings and then creates and opens a backend. The
// close comes first, so a rejected setting leaves the link disconnected.
bool CanLink::openImpl(const CanSettings &settings, const QString &dbcPath,
                       const QString &signalText, const QString &filterText, QString *error,
                       bool threaded)
{
    QString message;
    auto fail = [&](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    if (m_opening || m_closing)
        return fail(tr("CAN 连接操作正在进行中"));
    QPointer<CanLink> self(this);
    close();
    if (!self)
        return false;
    // A session closes asynchronously, so an open() on a connected link can end here having just
    // started the disconnect. The caller tries again after lifecycleChanged.
    if (m_closing)
        return fail(tr("请等待 CAN 通道断开后再连接"));
    // ISO-TP does not use the local node address, so a leftover value there does not block
    // opening.
    if (settings.transport != kTransportIsoTp && !settings.localAddress.trimmed().isEmpty()
        && !parseLocalNodeAddress(settings.localAddress, &message))
        return fail(message);
    if (settings.effectiveTpIntervalMs() > kMaxPacketIntervalMs)
        return fail(tr("多帧包间隔须为 0–200 ms"));
    if (!m_isoTp->configure(settings, &message))
        return fail(message);
    QSharedPointer<const CanDatabase> database;
    if (!dbcPath.isEmpty()) {
        auto read = readDbcFile(dbcPath, &message);
        if (!read)
            return fail(message);
        database = QSharedPointer<const CanDatabase>::create(std::move(*read));
    }
    auto signalSet = buildCanSignalSet(database, signalText, &message);
    if (!signalSet)
        return fail(message);
    auto filter = parseCanReceiveFilter(filterText, &message);
    if (!filter)
        return fail(message);
    auto mapping = parseCanInitialMapping(*signalSet, settings.txInitialState, &message);
    if (!mapping)
        return fail(message);
    // onFramesReceived records feedback just for frames that pass the filter, so a source the
    // filter hides could never supply an initial value.
    if (!canInitialSourceAllowed(*mapping, *filter, &message))
        return fail(message);
    if (settings.txInitialMaxAgeMs < 1 || settings.txInitialMaxAgeMs > kMaxFeedbackAgeMs)
        return fail(tr("发送初值反馈最大间隔须为 1–60000 ms"));

    CanBackend *backend = threaded ? new CanSession(&createCanBackend)
                                   : createBackend(settings.adapter, &message);
    if (!backend)
        return fail(message);
    // A session made by createBackend runs its adapter on its own thread too.
    auto *session = qobject_cast<CanSession *>(backend);
    // Connected before open() so that no early report is lost. The frame handlers still ignore
    // what arrives before isConnected() is true.
    connect(backend, &CanBackend::framesReceived, this, &CanLink::onFramesReceived);
    connect(backend, &CanBackend::framesSent, this, &CanLink::onFramesSent);
    connect(backend, &CanBackend::busStateChanged, this, &CanLink::onBusStateChanged);
    connect(backend, &CanBackend::frameSendFailed, this, &CanLink::onFrameSendFailed);
    connect(backend, &CanBackend::sendFailed, this, &CanLink::reportError);
    // close() emits signals whose receivers may delete the link, hence the check before the error
    // is passed on.
    connect(backend, &CanBackend::failed, this, [this](const QString &text) {
        QPointer<CanLink> self(this);
        close();
        if (self)
            Q_EMIT errorOccurred(text, QString());
    });
    m_initialMapping = std::move(*mapping);
    m_filter = std::move(*filter);
    if (session) {
        // Second half of an asynchronous open. On failure the session is still closed in the
        // regular way, and its closed signal removes it.
        connect(session, &CanSession::opened, this, [this](bool success, const QString &text) {
            m_opening = false;
            if (success) {
                finishOpen();
                return;
            }
            QPointer<CanLink> self(this);
            close();
            if (self)
                Q_EMIT errorOccurred(text, QString());
        });
        connect(session, &CanSession::closed, this, [this, session] {
            // The pointer is released here rather than in close(), because the session is needed
            // until it has finished closing.
            if (m_backend == session)
                m_backend = nullptr;
            m_opening = false;
            m_closing = false;
            disconnect(session, nullptr, this, nullptr);
            // Deleted later because this runs in response to the session's own signal.
            session->deleteLater();
            Q_EMIT lifecycleChanged();
        });
    }
    if (!backend->open(settings, &message)) {
        // m_backend has not been set yet, so nothing else refers to this backend and it can be
        // deleted directly.
        delete backend;
        return fail(message);
    }
    backend->setParent(this);
    m_backend = backend;
    // Shared, so that onFramesReceived can go on using its set while a receiver reopens the link
    // with another one.
    m_signalSet = std::make_shared<const CanSignalSet>(std::move(*signalSet));
    m_settings = settings;
    m_j1939->configure(settings);
    setBitRates();
    // Empty until the first measuring window closes, so that an unmeasured load is not shown as 0
    // %.
    m_busLoad.reset();
    m_busySeconds = 0;
    m_receivedFrames = 0;
    m_sentFrames = 0;
    m_busState = CanBusState::Normal;
    m_lastErrorText.clear();
    if (!session) {
        finishOpen();
        return true;
    }
    // The counters and settings above are ready before the session reports back; until then
    // isConnected() stays false.
    m_opening = true;
    Q_EMIT lifecycleChanged();
    return true;
}

// Works out the bit rates used for the bus load. A nominal rate of 0 means unknown and turns the
// load measurement off.
void CanLink::setBitRates()
{
    const CanSettings &s = m_settings;
    m_dataBitrate = s.dataBitrate;
    m_nominalBitrate = canAdapterCaps(s.adapter, s.model).bitrateSettable ? s.bitrate : 0;
    if (s.customTiming.trimmed().isEmpty())
        return;
    // Custom timing overrides the configured rate. If it cannot be worked out, the rate stays
    // unknown rather than showing a load for the wrong one.
    m_nominalBitrate = 0;
    if (s.adapter == kAdapterPcan) {
        bool ok = false;
        const CustomBitTiming timing = parseCustomBitTiming(s.customTiming, &ok);
        if (!ok)
            return;
        // The same brp, tseg1 and tseg2 give another rate in FD mode, because the controller clock
        // they divide is 80 MHz there instead of 8 MHz.
        m_nominalBitrate = timingRate(s.canFd ? kPcanFdClockHz : kPcanClassicClockHz, timing.nominal);
        if (timing.hasData)
            m_dataBitrate = timingRate(kPcanFdClockHz, timing.data);
    } else if (s.adapter == kAdapterZlg) {
        // Only the register models give a rate here; the others take ZCANPRO text.
        const ZlgModel *model = findZlgModel(s.model);
        if (!model)
            return;
        const ZlgTimingResult resolved = ZlgTiming::resolve(*model, s, nullptr);
        if (resolved.ok && resolved.hasBtr)
            m_nominalBitrate = timingRate(kZlgBtrClockHz, canBitTimingFromBtr(resolved.btr));
    }
}

// Announces a finished open. A receiver of lifecycleChanged may close the link again, and then
// connectedChanged(true) must not follow.
void CanLink::finishOpen()
{
    m_busLoadClock.start();
    const quint64 generation = m_generation;
    QPointer<CanLink> self(this);
    Q_EMIT lifecycleChanged();
    if (!self || generation != m_generation)
        return;
    Q_EMIT connectedChanged(true);
}

// Safe to call repeatedly: the transmit state is reset each time, but a missing backend or a
// session already closing ends the call.
void CanLink::close()
{
    resetTransmitState();
    if (!m_backend)
        return;
    QPointer<CanLink> self(this);
    if (auto *session = qobject_cast<CanSession *>(m_backend)) {
        if (m_closing)
            return;
        // Read before m_closing is set, as that makes isConnected() false. An open that was
        // cancelled halfway thus emits no connectedChanged(false).
        const bool wasConnected = isConnected();
        m_opening = false;
        m_closing = true;
        session->close();
        if (wasConnected)
            Q_EMIT connectedChanged(false);
        if (self)
            Q_EMIT lifecycleChanged();
        return;
    }
    dropBackend();
    Q_EMIT connectedChanged(false);
}

// Clears m_backend first, so the link already counts as disconnected while the backend closes.
// deleteLater is needed because the backend's own failed signal can lead here.
void CanLink::dropBackend()
{
    CanBackend *backend = m_backend;
    m_backend = nullptr;
    disconnect(backend, nullptr, this, nullptr);
    backend->close();
    backend->deleteLater();
}

bool CanLink::usesIsoTp() const
{
    return m_settings.transport == kTransportIsoTp;
}

bool CanLink::usesJ1939Ids() const
{
    return m_settings.transport == kTransportJ1939 || m_settings.transport == kTransportGbt;
}

// Reads the backend's shared flag as well as the last reported state, so sending stops even if
// onBusStateChanged has not run yet.
bool CanLink::isBusOff() const
{
    if (m_busState == CanBusState::BusOff)
        return true;
    return m_backend && m_backend->transmitState() && m_backend->transmitState()->busOff.load();
}

// sendCopy stores this value with a queued frame and transmitNext compares it, which also reveals
// a bus-off that has since recovered.
quint64 CanLink::busOffEpoch() const
{
    if (!m_backend || !m_backend->transmitState())
        return 0;
    return m_backend->transmitState()->busOffEpoch.load();
}

// Common gate for sending: connected, not closing and not bus-off. The reason goes into error when
// the pointer is given.
bool CanLink::sendAllowed(QString *error) const
{
    const bool closing = m_backend && m_backend->transmitState()
        && m_backend->transmitState()->closing.load();
    if (!isConnected() || closing) {
        if (error)
            *error = tr("CAN 未连接");
        return false;
    }
    if (isBusOff()) {
        if (error)
            *error = canBusOffText();
        return false;
    }
    return true;
}

// Checks again for each segment, since a multi-packet transfer runs on long after its message was
// accepted and the bus may have gone off.
bool CanLink::transportSend(const CanFrame &frame, QString *error)
{
    if (!sendAllowed(error))
        return false;
    return m_backend->send(frame, error);
}

// Takes the identifier's slot and sends the frame. Callers make sure that nothing is in flight
// there, as the slot's in-flight fields are overwritten. The cycle and task values are handed back
// by the slot in onTransmitCompleted.
bool CanLink::sendTracked(CanFrame frame, std::optional<quint32> inFlightCycle, QString *error,
                          quint64 task)
{
    frame.transportFrames = 0;
    frame.transferId = 0;
    frame.isoTp = false;
    frame.txSequence = ++m_txCounter;
    const quint64 key = canIdKey(frame.id, frame.extended);
    CanTxSlot &slot = m_slots[key];
    slot.key = key;
    // Recorded before the send, because a completion arriving during the call must already find
    // its sequence number.
    slot.inFlightSequence = frame.txSequence;
    slot.inFlightCycle = inFlightCycle;
    slot.inFlightTask = task;

    QPointer<CanLink> self(this);
    QString message;
    bool sent = false;
    // From here on the slot reference must not be used: sending may run handlers that remove the
    // slot.
    if (m_isoTp->isChannelId(frame))
        sent = m_isoTp->send(frame, &message);
    else if (frame.fd || frame.data.size() <= 8)
        sent = transportSend(frame, &message);
    else
        sent = m_j1939->send(frame, &message);
    if (!sent) {
        if (error)
            *error = message;
        // Frees the slot and ends a task that was sending. If the send was already completed on
        // the way, the sequence check there ignores this second report.
        if (self)
            onTransmitCompleted(frame, false, message);
    }
    return sent;
}

// Works in two passes: the first updates transports, feedback and counters for the batch, the
// second emits. Frames that a transport reassembles are added right after their last segment.
void CanLink::onFramesReceived(const QList<CanFrame> &frames)
{
    if (!isConnected())
        return;
    accountBusLoad(frames);
    const quint64 generation = m_generation;
    const std::shared_ptr<const CanSignalSet> signalSet = m_signalSet;
    QPointer<CanLink> self(this);
    QList<CanFrame> output;
    output.reserve(frames.size());
    for (const CanFrame &frame : frames) {
        if (frame.error)
            continue;
        const bool isoTpFrame = m_isoTp->isChannelFrame(frame);
        // The transports see frames before the filter does, since a filter that hides the segments
        // must not prevent reassembly.
        const std::optional<CanFrame> completed =
            isoTpFrame ? m_isoTp->receiveFrame(frame) : m_j1939->receiveFrame(frame);
        if (!self || generation != m_generation)
            return;
        if (m_filter.accepts(frame.id, frame.extended)) {
            output.append(frame);
            if (isoTpFrame)
                output.last().isoTp = true;
            else
                recordCanInitialFeedback(m_initialMapping, frame, frame.monotonicMs);
            if (frame.transportFrames == 0)
                ++m_receivedFrames;
        }
        // A reassembled message is filtered by its own identifier and is not added to
        // m_receivedFrames, whose segments have been counted already.
        if (completed && m_filter.accepts(completed->id, completed->extended)) {
            recordCanInitialFeedback(m_initialMapping, *completed, completed->monotonicMs);
            output.append(*completed);
        }
    }
    if (output.isEmpty())
        return;
    Q_EMIT canFrames(output, false);
    const DataSource source;
    for (const CanFrame &frame : std::as_const(output)) {
        if (!self || generation != m_generation)
            return;
        // ISO-TP segments appear in canFrames but are not decoded; their complete message follows
        // as an entry with transportFrames set.
        if (frame.isoTp && frame.transportFrames == 0)
            continue;
        const Message message = signalSet ? signalSet->decode(frame) : Message();
        Q_EMIT frameDecoded(frame, message);
        if (!self || generation != m_generation)
            return;
        Q_EMIT rawReceived(canFrameText(frame).toUtf8(), source);
        if (!self || generation != m_generation)
            return;
        if (!message.isEmpty())
            Q_EMIT messageReceived(message, source);
    }
}

void CanLink::onFramesSent(const QList<CanFrame> &frames)
{
    if (!isConnected())
        return;
    accountBusLoad(frames);
    m_sentFrames += quint64(frames.size());
    const quint64 generation = m_generation;
    QPointer<CanLink> self(this);
    auto gone = [&] { return !self || generation != m_generation; };
    for (const CanFrame &frame : frames) {
        // Slots are completed before listeners hear of the frames, so a listener that sends again
        // finds the identifier free.
        onTransmitCompleted(frame, true, QString());
        if (gone())
            return;
    }
    Q_EMIT canFrames(frames, true);
    const DataSource source;
    for (const CanFrame &frame : frames) {
        if (gone())
            return;
        Q_EMIT bytesSent(canFrameText(frame).toUtf8(), source);
    }
    // The transports are told last, because that may send the next segment or finish the message;
    // the frames of this batch are then already reported.
    for (const CanFrame &frame : frames) {
        if (gone())
            return;
        if (frame.transferId == 0)
            continue;
        if (usesIsoTp())
            m_isoTp->onFrameSent(frame);
        else
            m_j1939->onFrameSent(frame);
    }
}

void CanLink::onFrameSendFailed(const CanFrame &frame, const QString &message)
{
    if (!isConnected())
        return;
    if (frame.transferId != 0) {
        const bool handled = usesIsoTp() ? m_isoTp->onFrameFailed(frame, message)
                                         : m_j1939->onFrameFailed(frame, message);
        // A transport that takes the failure reports it through its own transmitFinished signal,
        // so reporting it here as well would repeat the error.
        if (handled)
            return;
    }
    const quint64 generation = m_generation;
    QPointer<CanLink> self(this);
    onTransmitCompleted(frame, false, message);
    if (self && generation == m_generation)
        reportError(message);
}

// Ends a multi-packet message. An empty error means success, and the whole message is then
// reported as one sent frame after its segments.
void CanLink::onTransportFinished(const CanFrame &frame, const QString &error)
{
    const quint64 generation = m_generation;
    QPointer<CanLink> self(this);
    if (!error.isEmpty()) {
        onTransmitCompleted(frame, false, error);
        if (self && generation == m_generation)
            reportError(error);
        return;
    }
    CanFrame copy = frame;
    copy.timestampMs = QDateTime::currentMSecsSinceEpoch();
    // Shows the source address that was really used: with source 56, identifier 18EF12FE becomes
    // 18EF1256 (hex).
    if (usesJ1939Ids())
        copy.id = (copy.id & ~quint32(0xFF)) | m_j1939->effectiveSource(copy.id);
    Q_EMIT canFrames({copy}, true);
    if (!self || generation != m_generation)
        return;
    Q_EMIT bytesSent(canFrameText(copy).toUtf8(), DataSource());
    if (!self || generation != m_generation)
        return;
    // Uses the original frame, not the copy: the slot is keyed by the identifier before the source
    // was replaced, and the changed one could miss it.
    onTransmitCompleted(frame, true, QString());
}

void CanLink::onBusStateChanged(CanBusState state)
{
    if (!isConnected() || state == m_busState)
        return;
    // Stored before the signals go out, so a receiver that tries to send sees the new state.
    m_busState = state;
    const QString text = tr("CAN 总线状态: %1（%2）").arg(description(), canBusStateText(state));
    const quint64 generation = m_generation;
    QPointer<CanLink> self(this);
    auto gone = [&] { return !self || generation != m_generation; };
    // Multi-packet transfers under way are failed at once. Frames waiting in slot queues are
    // dropped later by transmitNext, which sees the changed epoch.
    if (state == CanBusState::BusOff) {
        if (usesIsoTp())
            m_isoTp->failPending(canBusOffText());
        else
            m_j1939->failPending(canBusOffText());
        if (gone())
            return;
        if (m_settings.autoRecover)
            Q_EMIT warningMessage(text + tr("，自动恢复已启用"), QString());
        else
            Q_EMIT errorOccurred(text + tr("，断开后重新连接可恢复"), QString());
    } else if (state == CanBusState::Normal) {
        Q_EMIT infoMessage(text, QString());
    } else {
        Q_EMIT warningMessage(text, QString());
    }
    if (!gone())
        Q_EMIT busStateChanged(state);
}

// Holds back the same text repeated within kErrorRepeatMs. A held-back repeat does not restart the
// time, so a lasting fault is reported again at intervals; a different text passes at once.
bool CanLink::takeErrorReport(const QString &message)
{
    const qint64 now = monotonicMillis();
    if (message == m_lastErrorText && now - m_lastErrorMs < kErrorRepeatMs)
        return false;
    m_lastErrorText = message;
    m_lastErrorMs = now;
    return true;
}

void CanLink::reportError(const QString &message)
{
    if (takeErrorReport(message))
        Q_EMIT errorOccurred(message, QString());
}

// Turns the busy time gathered over at least a second into a percentage and starts a new window.
void CanLink::closeBusLoadWindow()
{
    if (!isConnected() || m_nominalBitrate <= 0 || !m_busLoadClock.isValid())
        return;
    const qint64 elapsed = m_busLoadClock.elapsed();
    if (elapsed <= 999)
        return;
    // The elapsed time is in milliseconds: 0.25 s busy within 1000 ms gives 25 %. The limit to 100
    // is needed because a batch is counted when it is reported, which can be after the window in
    // which it was on the bus.
    m_busLoad = qBound(0.0, m_busySeconds * 100000.0 / double(elapsed), 100.0);
    m_busySeconds = 0;
    m_busLoadClock.restart();
}

void CanLink::accountBusLoad(const QList<CanFrame> &frames)
{
    // The old window closes first, so these frames count towards the new one.
    closeBusLoadWindow();
    if (m_nominalBitrate <= 0)
        return;
    for (const CanFrame &frame : frames)
        m_busySeconds += canFrameBusSeconds(frame, m_nominalBitrate, m_dataBitrate);
}

// Closes a due window itself, so the load falls to 0 on a silent bus where no frames arrive to do
// it. Empty when disconnected, when the bit rate is unknown, or before the first window ends.
std::optional<double> CanLink::busLoad()
{
    closeBusLoadWindow();
    if (!isConnected() || m_nominalBitrate <= 0)
        return std::nullopt;
    return m_busLoad;
}

bool CanLink::isTransportSegment(const CanFrame &frame) const
{
    // A set transportFrames marks the reassembled message, not one of its parts.
    if (frame.transportFrames > 0)
        return false;
    if (frame.isoTp || m_isoTp->isChannelFrame(frame))
        return true;
    if (!frame.extended)
        return false;
    // The J1939 check goes by identifier alone, whichever transport is selected: 18ECFF21 (hex)
    // has PGN EC00 and counts as a segment.
    const quint32 pgn = j1939DecomposeId(frame.id).pgn;
    return pgn == kTpConnectionManagementPgn || pgn == kTpDataTransferPgn;
}

// The first value tells whether the response belongs to the request, the second whether the pair
// map could decide at all. Outside ISO-TP both are false.
QPair<bool, bool> CanLink::isoTpResponseMatch(const CanId &request, const CanId &response) const
{
    if (!usesIsoTp())
        return {false, false};
    const std::optional<bool> match = m_isoTp->pairMap().matchesResponse(request, response);
    return {match.value_or(false), match.has_value()};
}

} // namespace vtl
