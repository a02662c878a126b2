#include "comm/modbus/modbusmaster.h"

#include "core/command/commandencoder.h"

#include "comm/link/link.h"
#include "core/i18n/translator.h"
#include "core/parsing/modbusframing.h"
#include "core/parsing/modbusrequests.h"
#include "core/parsing/parser.h"

#include <algorithm>
#include <limits>

namespace vtl {

namespace {

QString timeoutText(int timeoutMs)
{
    return translateText("无响应（%1 ms 超时）").arg(timeoutMs);
}

// A reply's whole-number field. The parsers store them as 64-bit integers, which
// QVariant::toInt would take through the meta-type conversion on every reply.
int replyInt(const QVariant &value, bool *ok = nullptr)
{
    if (value.typeId() == QMetaType::LongLong) {
        const qlonglong n = value.toLongLong();
        if (n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max()) {
            if (ok)
                *ok = true;
            return int(n);
        }
    }
    return value.toInt(ok);
}

ModbusResult failure(const QString &error, bool timedOut = false, bool aborted = false)
{
    ModbusResult result;
    result.error = error;
    result.timedOut = timedOut;
    result.aborted = aborted;
    return result;
}

} // namespace

ModbusMaster::ModbusMaster(Link *link, const QString &endpoint)
    : QObject(link), m_link(link), m_endpoint(endpoint)
{
    m_responseTimer.setSingleShot(true);
    connect(&m_responseTimer, &QTimer::timeout, this, &ModbusMaster::onTimeout);
    connect(link, &Link::messageReceived, this, &ModbusMaster::onReply);
    connect(link, &Link::streamClosed, this, [this](const DataSource &source) {
        if (source.subchannel == m_endpoint)
            abortAll();
    });
    connect(link, &Link::connectedChanged, this, [this](bool connected) {
        if (!connected)
            abortAll();
    });
}

QByteArray ModbusMaster::frameRequest(const ModbusRequest &r, const QString &mode) const
{
    // One transaction counter for the whole process, shared with the command encoder, so two
    // masters on one TCP connection never reuse each other's numbers.
    if (mode == LinkParser::kModeModbusTcp)
        return CommandEncoder::modbusTcpFrame(r, CommandEncoder::nextModbusTransactionId());
    if (mode == LinkParser::kModeModbusAscii)
        return CommandEncoder::modbusAsciiFrame(r);
    return CommandEncoder::modbusRtuFrame(r);
}

QByteArray ModbusMaster::send(const ModbusRequest &request, int timeoutMs, bool poll, Callback callback,
                              const QString &endpoint)
{
    const QString target = endpoint.isEmpty() ? m_endpoint : endpoint;
    if (!m_link->canSendTo(target))
        return {};

    Pending entry;
    entry.request = request;
    if (request.function == 6 && request.bit >= 0 && request.bit <= 15) {
        entry.deferredBitWrite = request;
        ModbusRequest read;
        read.slave = request.slave;
        read.function = 3;
        read.address = request.address;
        read.count = 1;
        entry.request = read;
    }
    entry.frameMode = m_link->parseMode();
    entry.frame = frameRequest(entry.request, entry.frameMode);
    entry.timeoutMs = std::max(timeoutMs, 1);
    entry.poll = poll;
    entry.callback = std::move(callback);
    entry.endpoint = target;
    const QByteArray frame = entry.frame;

    if (m_inFlight || !m_queue.isEmpty() || m_sending) {
        if (m_queue.size() >= kMaxQueue) {
            if (poll)
                return {};
            qsizetype newestPoll = -1;
            for (qsizetype i = m_queue.size() - 1; i >= 0; --i) {
                if (m_queue.at(i).poll) {
                    newestPoll = i;
                    break;
                }
            }
            if (newestPoll < 0)
                return {};
            m_queue.removeAt(newestPoll);
        }
        if (poll) {
            m_queue.append(std::move(entry));
        } else {
            const auto firstPoll = std::find_if(m_queue.begin(), m_queue.end(),
                                                [](const Pending &p) { return p.poll; });
            m_queue.insert(firstPoll, std::move(entry));
        }
        sendNext();
        return frame;
    }

    // Whatever the write sets off (a receiver of the link's error signal that closes
    // the link, a reply) may finish the request before send() knows whether it was
    // accepted. Its callback therefore stays here until then: a refused request never
    // hears back, an accepted one exactly once.
    // A send() made from inside that write (after the request ended there) holds its own
    // and restores this one's.
    Callback held = std::move(entry.callback);
    startFlight(std::move(entry));
    const quint64 flight = m_flight;
    const quint64 outerHeld = std::exchange(m_heldFlight, flight);
    std::optional<ModbusResult> outerResult = std::exchange(m_heldResult, std::nullopt);
    const QPointer<ModbusMaster> self(this);
    const bool sent = m_link->send(frame, target);
    if (!self)
        return {};
    m_heldFlight = outerHeld;
    const std::optional<ModbusResult> early = std::exchange(m_heldResult, std::move(outerResult));
    const bool stillInFlight = m_inFlight && m_flight == flight;
    if (!sent) {
        if (stillInFlight)
            m_inFlight.reset();
        return {};
    }
    if (stillInFlight)
        m_inFlight->callback = std::move(held);
    else if (early && held)
        held(*early);
    return frame;
}

void ModbusMaster::startFlight(Pending &&entry)
{
    m_inFlight = std::move(entry);
    ++m_flight;
    armResponseTimer(m_inFlight->timeoutMs);
}

void ModbusMaster::armResponseTimer(int timeoutMs)
{
    // Restarting a timer per request costs more than the rest of a round trip on a
    // fast link; a timer due no later than the new deadline is left running.
    m_deadline = QDeadlineTimer(timeoutMs, Qt::PreciseTimer);
    m_deadlineSeen = false;
    if (!m_responseTimer.isActive() || m_deadline < m_timerDue) {
        m_responseTimer.start(timeoutMs);
        m_timerDue = m_deadline;
    }
}

void ModbusMaster::sendNext()
{
    if (m_sending)
        return;
    m_sending = true;
    const QPointer<ModbusMaster> self(this);
    while (true) {
        if (m_inFlight || m_queue.isEmpty()) {
            m_sending = false;
            if (!m_inFlight)
                Q_EMIT queueIdle();
            return;
        }
        Pending entry = m_queue.takeFirst();
        const QString mode = m_link->parseMode();
        if (mode != entry.frameMode) {
            entry.frame = frameRequest(entry.request, mode);
            entry.frameMode = mode;
        }
        const QByteArray frame = entry.frame;
        const QString target = entry.endpoint;
        startFlight(std::move(entry));
        const quint64 flight = m_flight;
        const bool sent = m_link->send(frame, target);
        if (!self)
            return;
        // Also done when the write set off the end of the request (an abort on a
        // closing link): its callback has been called then.
        if (sent || !m_inFlight || m_flight != flight)
            continue;
        Pending failed = std::move(*m_inFlight);
        m_inFlight.reset();
        if (failed.callback) {
            ModbusResult result = failure(translateText("发送失败"));
            result.master = this;
            failed.callback(result);
            if (!self)
                return;
        }
    }
}

void ModbusMaster::onReply(const Message &message, const DataSource &source)
{
    if (!m_inFlight || (!m_endpoint.isEmpty() && source.subchannel != m_endpoint))
        return;
    const ModbusRequest &request = m_inFlight->request;
    if (!message.contains(QStringLiteral("slave")))
        return;
    bool ok = false;
    const int slave = replyInt(message.value(QStringLiteral("slave")), &ok);
    if (!ok || slave != request.slave)
        return;
    const int function = replyInt(message.value(QStringLiteral("fc")));
    if (function != request.function && function != (request.function | 0x80))
        return;
    QVariant start = message.value(QStringLiteral("start"));
    if (!message.contains(QStringLiteral("start")))
        start = message.value(QStringLiteral("address"));
    if (start.isValid()) {
        bool startOk = false;
        const int address = replyInt(start, &startOk);
        if (!startOk || address != request.address)
            return;
    } else if (function < 0x80) {
        return;
    }

    ModbusResult result;
    result.message = message;
    result.source = source;
    const QString text = modbusResultText(message);
    result.ok = text.isEmpty();
    if (!result.ok)
        result.error = translateText("设备返回%1").arg(text);
    if (m_inFlight->deferredBitWrite && result.ok) {
        continueBitWrite(result);
        return;
    }
    finish(result);
}

void ModbusMaster::continueBitWrite(const ModbusResult &readResult)
{
    const ModbusRequest deferred = *m_inFlight->deferredBitWrite;
    const QVariant read = readResult.message.value(QStringLiteral("hr") + QString::number(deferred.address));
    bool ok = false;
    const qlonglong value = read.isValid() ? read.toLongLong(&ok) : 0;
    if (!ok || value < 0 || value > 65535) {
        ModbusResult result = failure(translateText("读取保持寄存器 %1 失败").arg(deferred.address));
        result.message = readResult.message;
        result.source = readResult.source;
        finish(result);
        return;
    }
    const quint16 next = applyBitAction(quint16(value), deferred.bit, deferred.bitAction);
    ModbusRequest write;
    write.slave = deferred.slave;
    write.function = 6;
    write.address = deferred.address;
    write.count = next;
    const QString mode = m_link->parseMode();
    m_inFlight->request = write;
    m_inFlight->frame = frameRequest(write, mode);
    m_inFlight->frameMode = mode;
    m_inFlight->deferredBitWrite.reset();
    armResponseTimer(m_inFlight->timeoutMs);
    const quint64 flight = m_flight;
    const QPointer<ModbusMaster> self(this);
    const bool sent = m_link->send(m_inFlight->frame, m_inFlight->endpoint);
    if (!self)
        return;
    if (!sent && m_inFlight && m_flight == flight)
        finish(failure(translateText("发送失败")));
}

void ModbusMaster::finish(ModbusResult result)
{
    if (!m_inFlight)
        return;
    const bool held = m_heldFlight == m_flight;
    Pending entry = std::move(*m_inFlight);
    m_inFlight.reset();
    if (result.timedOut) {
        // A late reply must not be paired with a later read of the same registers.
        m_link->modbusRequestsFor(entry.endpoint)->forgetRequest(entry.frame, entry.frameMode);
    }
    result.master = this;
    if (held)
        m_heldResult = result;
    const QPointer<ModbusMaster> self(this);
    if (entry.callback)
        entry.callback(result);
    if (self)
        sendNext();
}

void ModbusMaster::onTimeout()
{
    if (!m_inFlight)
        return;
    if (!m_deadline.hasExpired()) {
        m_responseTimer.start(int(std::max<qint64>(m_deadline.remainingTime(), 1)));
        m_timerDue = m_deadline;
        return;
    }
    // A turn of the event loop that ran past the deadline (a long paint, the replies of many
    // other links) ends with the timers due by then, before the sockets are looked at again:
    // a reply that came in time would wait unread while its read is failed, and a busy page
    // would fail more reads the busier it gets. The sockets are read at the start of the
    // next turn, before its timers: only a request still without its reply then times out.
    if (!m_deadlineSeen) {
        m_deadlineSeen = true;
        m_responseTimer.start(0);
        m_timerDue = QDeadlineTimer(0);
        return;
    }
    finish(failure(timeoutText(m_inFlight->timeoutMs), true));
}

void ModbusMaster::abortAll()
{
    QList<Pending> entries;
    if (m_inFlight) {
        if (m_heldFlight == m_flight) {
            ModbusResult result = failure(timeoutText(m_inFlight->timeoutMs), true, true);
            result.master = this;
            m_heldResult = result;
        }
        entries.append(std::move(*m_inFlight));
    }
    m_inFlight.reset();
    entries += std::exchange(m_queue, {});
    m_responseTimer.stop();
    const QPointer<ModbusMaster> self(this);
    for (const Pending &entry : std::as_const(entries)) {
        if (!entry.callback)
            continue;
        ModbusResult result = failure(timeoutText(entry.timeoutMs), true, true);
        result.master = this;
        entry.callback(result);
        if (!self)
            return;
    }
}

bool ModbusMaster::hasPendingWrites() const
{
    if (m_inFlight && m_inFlight->deferredBitWrite)
        return true;
    return std::any_of(m_queue.cbegin(), m_queue.cend(), [](const Pending &p) { return !p.poll; });
}

bool ModbusMaster::isIdle() const
{
    return !m_inFlight && m_queue.isEmpty() && !m_sending;
}

QString modbusResultText(const Message &reply)
{
    if (!reply.contains(QStringLiteral("error")))
        return QString();
    const int code = reply.value(QStringLiteral("error")).toInt();
    const char *name = nullptr;
    switch (code) {
    case 1: name = QT_TRANSLATE_NOOP("vtl", "非法功能码"); break;
    case 2: name = QT_TRANSLATE_NOOP("vtl", "非法数据地址"); break;
    case 3: name = QT_TRANSLATE_NOOP("vtl", "非法数据值"); break;
    case 4: name = QT_TRANSLATE_NOOP("vtl", "从站设备故障"); break;
    case 5: name = QT_TRANSLATE_NOOP("vtl", "已确认，处理中"); break;
    case 6: name = QT_TRANSLATE_NOOP("vtl", "从站忙"); break;
    case 10: name = QT_TRANSLATE_NOOP("vtl", "网关路径不可用"); break;
    case 11: name = QT_TRANSLATE_NOOP("vtl", "网关目标设备无响应"); break;
    default: break;
    }
    const QString hex = QStringLiteral("%1").arg(code, 2, 16, QLatin1Char('0')).toUpper();
    return translateText("异常 %1 %2").arg(hex, name ? translateText(name) : QString()).trimmed();
}

} // namespace vtl
