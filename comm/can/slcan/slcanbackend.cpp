/*
 * Talks to a serial CAN adapter in the slcan text protocol. Opening is a blocking handshake, and
 * its answers decide how sending works later: an adapter that acknowledges gets one command at a
 * time from a queue, with a reply time-out and regular status requests, while a silent one gets
 * frames written straight to the port. Incoming bytes are collected into lines that are either
 * received frames or the answer to the command in flight. Closing advances a generation number, by
 * which the receive path notices that a slot has ended the session it was reporting on.
 */
#include "comm/can/slcan/slcanbackend.h"

#include "comm/can/cansettings.h"
#include "comm/can/slcan/slcancodec.h"
#include "core/can/canadaptercaps.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QPointer>
#include <QTimer>

namespace vtl {

namespace {

constexpr char kBel = 7;
constexpr int kFlushMs = 100;
constexpr quint8 kFlagErrorWarning = 0x04;
constexpr quint8 kFlagErrorPassive = 0x20;

} // namespace

SlcanBackend::SlcanBackend()
    : m_port(this) // a child, so that it follows the backend to the session thread
    , m_statusTimer(new QTimer(this))
    , m_replyTimer(new QTimer(this))
{
    m_statusTimer->setInterval(kStatusMs);
    // Single shot because it times one command; sendNext starts it anew for the next.
    m_replyTimer->setSingleShot(true);
    connect(m_statusTimer, &QTimer::timeout, this, &SlcanBackend::onStatusTick);
    connect(m_replyTimer, &QTimer::timeout, this, &SlcanBackend::onReplyTimeout);
    connect(&m_port, &QSerialPort::readyRead, this, &SlcanBackend::readIncoming);
    connect(&m_port, &QSerialPort::errorOccurred, this, &SlcanBackend::onPortError);
}

SlcanBackend::~SlcanBackend()
{
    close();
}

// Serves failures during open, when m_open is still false: it closes the port without the farewell
// command that close sends to an open channel.
bool SlcanBackend::failOpen(const QString &message, QString *error)
{
    if (m_port.isOpen())
        m_port.close();
    if (error)
        *error = message;
    return false;
}

bool SlcanBackend::open(const CanSettings &settings, QString *error)
{
    close();
    if (settings.canFd)
        return failOpen(tr("slcan 不支持 CAN FD"), error);
    const int code = slcanBitrateCode(settings.bitrate);
    if (code < 0)
        return failOpen(tr("slcan 只能设置 10k、20k、50k、100k、125k、250k、500k、800k、1M"), error);
    const QString portName = settings.device.trimmed();
    if (portName.isEmpty())
        return failOpen(tr("请先选择串口"), error);

    m_port.setPortName(portName);
    m_port.setBaudRate(115200);
    m_port.setDataBits(QSerialPort::Data8);
    m_port.setParity(QSerialPort::NoParity);
    m_port.setStopBits(QSerialPort::OneStop);
    m_port.setFlowControl(QSerialPort::NoFlowControl);
    // m_open stays false through the handshake, so readIncoming ignores the port's signals and
    // leaves the bytes for exchange to read.
    if (!m_port.open(QIODevice::ReadWrite))
        return failOpen(tr("无法打开串口 %1: %2").arg(settings.device, m_port.errorString()), error);

    // The carriage returns end any half-written command, so that the close command after them is
    // read as a line of its own. The channel has to be closed because adapters accept a bit rate
    // on a closed channel.
    flushAdapter(QByteArrayLiteral("\r\r\r"));
    flushAdapter(QByteArrayLiteral("C\r"));

    // The code becomes a single digit, so 6 is sent as "S6". A missing answer is not treated as an
    // error, since some adapters never reply.
    const Outcome bitrate = exchange(QByteArray("S") + char('0' + code) + '\r');
    if (bitrate == Outcome::WriteFailed)
        return failOpen(writeFailedText(), error);
    if (bitrate == Outcome::Refused)
        return failOpen(tr("slcan 适配器拒绝了波特率设置"), error);

    const Outcome channel = exchange(settings.listenOnly ? QByteArrayLiteral("L\r") : QByteArrayLiteral("O\r"));
    if (channel == Outcome::WriteFailed)
        return failOpen(writeFailedText(), error);
    if (channel == Outcome::Refused)
        return failOpen(settings.listenOnly ? tr("slcan 适配器不支持只听模式（L 命令）")
                                            : tr("slcan 适配器无法打开 CAN 通道"),
                        error);

    // One acceptance out of the two is enough to expect answers from now on. A silent adapter must
    // not get status requests, because the first one would run into the reply time-out and close
    // the channel.
    m_acknowledging = bitrate == Outcome::Accepted || channel == Outcome::Accepted;
    m_busState = CanBusState::Normal;
    m_open = true;
    m_description = tr("slcan %1 @ %2").arg(portName, bitrateText(settings.bitrate));
    if (settings.listenOnly)
        m_description += tr(" 只听");
    if (m_acknowledging)
        m_statusTimer->start();
    return true;
}

// Clears whatever a previous user left in the adapter; the answers do not matter.
void SlcanBackend::flushAdapter(const QByteArray &bytes)
{
    m_port.write(bytes);
    if (m_port.bytesToWrite() > 0)
        m_port.waitForBytesWritten(kFlushMs);
    // Keeps discarding input until 100 ms have passed, so late answers are not mistaken for the
    // reply to the next command.
    const QDeadlineTimer deadline(kFlushMs);
    while (!deadline.hasExpired()) {
        m_port.readAll();
        if (!m_port.waitForReadyRead(int(deadline.remainingTime())))
            break;
    }
    m_port.readAll();
}

// Sends one command and waits for its verdict: BEL refuses, an empty line accepts. A carriage
// return after text ends some other line, such as a frame still arriving, and is skipped: in
// "t1230\r\r" the second return is the acceptance.
SlcanBackend::Outcome SlcanBackend::exchange(const QByteArray &command)
{
    if (m_port.write(command) != command.size())
        return Outcome::WriteFailed;
    if (m_port.bytesToWrite() > 0 && !m_port.waitForBytesWritten(kReplyMs))
        return Outcome::WriteFailed;
    const QDeadlineTimer deadline(kReplyMs);
    bool lineHasText = false;
    while (!deadline.hasExpired()) {
        const QByteArray bytes = m_port.readAll();
        for (const char byte : bytes) {
            if (byte == kBel)
                return Outcome::Refused;
            if (byte == '\r') {
                if (!lineHasText)
                    return Outcome::Accepted;
                lineHasText = false;
            } else if (byte != '\n') {
                lineHasText = true;
            }
        }
        // Waits when nothing was left to read; otherwise the loop reads again first.
        if (bytes.isEmpty() && !m_port.waitForReadyRead(int(deadline.remainingTime())))
            break;
    }
    return Outcome::Unanswered;
}

void SlcanBackend::close()
{
    const bool wasOpen = m_open;
    // Advanced even if nothing was open, so any close during a slot is visible to readIncoming.
    ++m_generation;
    // Cleared before the port is written to or closed, so that an error raised by those steps is
    // ignored by onPortError and cannot lead back in here.
    m_open = false;
    m_statusTimer->stop();
    m_replyTimer->stop();
    m_inFlight.reset();
    // Frames still queued or in flight are dropped without a signal for each.
    m_queue.clear();
    m_statusDue = false;
    m_line.clear();
    if (m_port.isOpen()) {
        if (wasOpen) {
            m_port.write(QByteArrayLiteral("C\r"));
            m_port.waitForBytesWritten(kFlushMs);
        }
        m_port.close();
    }
}

QString SlcanBackend::writeFailedText() const
{
    return tr("slcan 写入失败: %1").arg(m_port.errorString());
}

// With an acknowledging adapter true means queued, and framesSent follows when the adapter
// confirms. Without acknowledgement framesSent is emitted here, and it says no more than that the
// port took the bytes.
bool SlcanBackend::send(const CanFrame &frame, QString *error)
{
    const auto fail = [error](const QString &message) {
        if (error)
            *error = message;
        return false;
    };
    const std::optional<QByteArray> line = slcanFrameLine(frame);
    if (!line)
        return fail(frame.fd ? tr("slcan 不支持 CAN FD") : tr("slcan 无法发送此报文"));
    if (!m_open || transmitState()->closing.load())
        return fail(tr("CAN 通道未打开"));

    if (m_acknowledging) {
        if (m_queue.size() >= size_t(kQueueLimit))
            return fail(tr("CAN 发送队列已满"));
        m_queue.push_back({*line, frame});
        sendNext();
        return true;
    }

    if (frame.initialStateMapped)
        return fail(tr("slcan 发送初值映射需要能应答的适配器"));
    if (m_port.write(*line) != line->size())
        return fail(writeFailedText());
    CanFrame sent = frame;
    sent.timestampMs = QDateTime::currentMSecsSinceEpoch();
    Q_EMIT framesSent({sent});
    return true;
}

// One command in flight at a time; a due status request goes before the queued frames.
void SlcanBackend::sendNext()
{
    if (!m_open || m_inFlight || transmitState()->closing.load())
        return;
    if (m_statusDue) {
        m_statusDue = false;
        // A pending command without a frame marks a status request; readIncoming relies on this to
        // tell the two kinds of answer apart.
        m_inFlight = SlcanPendingCommand{QByteArrayLiteral("F\r"), std::nullopt};
    } else if (m_queue.empty()) {
        return;
    } else {
        m_inFlight = std::move(m_queue.front());
        m_queue.pop_front();
    }
    // Copied, because an error raised during the write can close the backend and reset m_inFlight.
    const QByteArray line = m_inFlight->line;
    const bool written = m_port.write(line) == line.size();
    // The port can report an error from within write, in which case onPortError has already closed
    // the backend and announced the failure.
    if (!m_open)
        return;
    if (written)
        m_replyTimer->start(kReplyMs);
    else
        closeWithFailure(writeFailedText());
}

void SlcanBackend::onStatusTick()
{
    // A flag rather than a queue entry, so ticks that pass while a command is in flight merge into
    // one request.
    m_statusDue = true;
    sendNext();
}

void SlcanBackend::onReplyTimeout()
{
    // Answers carry no reference to their command, so after a lost one a late reply could be
    // credited to the wrong frame. Ending the session avoids that.
    closeWithFailure(tr("slcan 适配器应答超时，请重新连接"));
}

void SlcanBackend::onPortError(QSerialPort::SerialPortError error)
{
    // A vanished device shows as a resource error; anything else is left to the time-outs.
    if (!m_open || (error != QSerialPort::PermissionError && error != QSerialPort::ResourceError))
        return;
    closeWithFailure(tr("slcan 串口出错: %1").arg(m_port.errorString()));
}

void SlcanBackend::closeWithFailure(const QString &message)
{
    // Closes before the signal, so a slot finds the backend closed and may open it again.
    close();
    Q_EMIT failed(message);
}

// Parses the whole batch into local results first and emits signals afterwards, so no slot can
// change the state in the middle of a line. At most one command completes per call, because the
// next is sent after the loop.
void SlcanBackend::readIncoming()
{
    if (!m_open)
        return;
    const QByteArray bytes = m_port.readAll();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();

    std::optional<CanFrame> confirmed;
    std::optional<CanFrame> refused;
    QList<CanFrame> received;
    bool unexpectedRefusal = false;
    std::optional<CanBusState> reportedState;
    const auto complete = [this] {
        m_replyTimer->stop();
        m_inFlight.reset();
    };

    for (const char byte : bytes) {
        // A refusal also ends whatever partial line came before it.
        if (byte == kBel) {
            m_line.clear();
            if (m_inFlight) {
                if (m_inFlight->frame) {
                    refused = m_inFlight->frame;
                } else {
                    // The adapter has no status command: polling ends until the next open.
                    m_statusTimer->stop();
                    m_statusDue = false;
                }
                complete();
            } else if (!m_acknowledging) {
                unexpectedRefusal = true;
            }
        } else if (byte == '\r' || byte == '\n') {
            const QByteArray line = m_line;
            m_line.clear();
            // Tried first, because received frames can arrive between a command and its answer.
            if (std::optional<CanFrame> frame = slcanParseLine(line)) {
                frame->timestampMs = now;
                frame->monotonicMs = monotonicMillis();
                received.append(*frame);
            } else if (m_inFlight && m_inFlight->frame && byte == '\r'
                       && (line.isEmpty() || line == (m_inFlight->frame->extended ? "Z" : "z"))) {
                confirmed = m_inFlight->frame;
                confirmed->timestampMs = now;
                complete();
            } else if (m_inFlight && !m_inFlight->frame) {
                // A line that is no status reply leaves the request in flight until the right
                // answer or the time-out.
                if (const std::optional<quint8> flags = slcanStatusReply(line)) {
                    // The passive bit outranks the warning bit, so flags of 0x24 give
                    // ErrorPassive.
                    if (*flags & kFlagErrorPassive)
                        reportedState = CanBusState::ErrorPassive;
                    else if (*flags & kFlagErrorWarning)
                        reportedState = CanBusState::ErrorWarning;
                    else
                        reportedState = CanBusState::Normal;
                    complete();
                }
            }
        } else if (m_line.size() < kLineLimit) {
            m_line.append(byte);
        }
    }

    // A slot may close (or reopen) the backend or delete it; what was read before belongs
    // to that older session and is not reported.
    const QPointer<SlcanBackend> self(this);
    const quint64 generation = m_generation;
    // The guarded pointer is tested first, as reading m_generation of a deleted object would be
    // invalid.
    const auto current = [&] { return self && m_generation == generation; };
    if (confirmed)
        Q_EMIT framesSent({*confirmed});
    if (refused && current())
        Q_EMIT frameSendFailed(*refused, tr("slcan 适配器拒绝发送报文"));
    if (!received.isEmpty() && current())
        Q_EMIT framesReceived(received);
    if (unexpectedRefusal && current())
        Q_EMIT sendFailed(tr("slcan 适配器拒绝发送报文"));
    // Each poll yields a state, but a signal is emitted for a change alone.
    if (reportedState && current() && *reportedState != m_busState) {
        m_busState = *reportedState;
        Q_EMIT busStateChanged(*reportedState);
    }
    // The command slot may just have become free, so the next queued frame or due status request
    // goes out now.
    if (current())
        sendNext();
}

} // namespace vtl
