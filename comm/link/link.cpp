/*
 * Carries received bytes through a parser per stream to signals for frames, messages and units,
 * and sends bytes out while noting them for Modbus. Each open stream has an entry in m_sources,
 * keyed by its parser and holding a token that is new for each opening. Signal receivers may close
 * a stream or delete the link, so the code compares the token, or a guarded pointer, before it
 * goes on. With a Modbus slave attached, requests are answered from a queue served by one timer.
 * Losing the connection closes the streams, while the default parser and default master live on.
 */
#include "comm/link/link.h"

#include "comm/modbus/modbusmaster.h"
#include "comm/modbus/modbusslave.h"
#include "core/parsing/modbusrequestframer.h"
#include "core/common/sequence.h"
#include "core/i18n/translator.h"
#include "core/parsing/modbusrequests.h"
#include "core/parsing/parserfactory.h"
#include "core/parsing/textcodec.h"

#include <QIODevice>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <utility>

namespace vtl {

namespace {

// Slave replies are due on a monotonic clock: a wall-clock step must not hold them back.
qint64 monotonicMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

Link::Link(QObject *parent)
    : QObject(parent)
    , m_parseMode(LinkParser::kModeLine)
    , m_parserConfig{{QStringLiteral("separator"), QStringLiteral(",")}}
    , m_modbusRequests(std::make_shared<ModbusRequests>())
{
    // The default parser is handed the same ModbusRequests object in which send() notes outgoing
    // requests.
    m_parser = createParser(m_parseMode, m_parserConfig, nullptr, m_modbusRequests);
    cacheReceiveSettings();
    m_connectionToken = nextToken();
    // Connected before the default master exists, so it runs ahead of the master's handlers.
    connect(this, &Link::connectedChanged, this, &Link::onConnectedChanged);
    m_defaultMaster = new ModbusMaster(this, QString());
}

Link::~Link()
{
    // Timers and masters are children; the parsers they point at go after them.
    qDeleteAll(m_idleTimers);
    // qDeleteAll leaves the dead pointers in the hash, so they are removed as well.
    m_idleTimers.clear();
}

bool Link::canSend() const
{
    return isConnected();
}

bool Link::isCanLink() const
{
    return false;
}

QStringList Link::subchannels() const
{
    // One empty name rather than an empty list, so that a send() to the whole link still has one
    // target to report.
    return {QString()};
}

bool Link::canSendTo(const QString &endpoint) const
{
    // An empty endpoint stands for the whole link and needs no entry among the subchannels.
    return isConnected() && canSend() && (endpoint.isEmpty() || subchannels().contains(endpoint));
}

quint64 Link::sendToken(const QString &endpoint) const
{
    // 0 means that sending is not possible now. A kept token stops matching after the next connect
    // or disconnect, as onConnectedChanged() renews it.
    return canSendTo(endpoint) ? m_connectionToken : 0;
}

bool Link::isBusy(const QString &) const
{
    return false;
}

bool Link::subchannelsAreDevices() const
{
    // With true, each named subchannel other than the default gets its own Modbus master and
    // request record; see servesAsDevice().
    return true;
}

bool Link::requiresSubchannel() const
{
    return false;
}

QString Link::peerText() const
{
    return QString();
}

qint64 Link::write(const QByteArray &bytes, const QString &endpoint)
{
    if (!endpoint.isEmpty() && endpoint != defaultSubchannel()) {
        Q_EMIT errorOccurred(tr("此连接没有可指定的子通道"), endpoint);
        // -2 tells send() that the error has been reported here, so it fails without a second
        // message.
        return -2;
    }
    return writeRaw(bytes);
}

QString Link::defaultSubchannel() const
{
    return QString();
}

void Link::adjustMessage(ParsedUnit &, const DataSource &)
{
}

qint64 Link::replyTo(Parser *, const QByteArray &bytes)
{
    return writeRaw(bytes);
}

QHash<QString, qint64> Link::takeIncompleteWrites()
{
    // Maps a subchannel to the bytes it took, for targets that got less than the whole frame.
    // send() leaves these out of its bytesSent reports.
    return {};
}

// ---- parsers and sources ----

std::unique_ptr<Parser> Link::makeParser(const QString &mode, const QJsonObject &config,
                                         QString *error,
                                         const std::shared_ptr<ModbusRequests> &requests) const
{
    // A slave receives requests rather than replies, which need a framer of their own. In other
    // modes an attached slave makes no difference.
    if (m_slave && (mode == LinkParser::kModeModbus || mode == LinkParser::kModeModbusTcp))
        return createModbusRequestFramer(mode);
    return createParser(mode, config, error, requests);
}

std::unique_ptr<Parser> Link::makeParserFor(const QString &endpoint)
{
    // A subchannel that serves as a device gets its own request record, so its parser does not
    // share one with another device.
    return makeParser(m_parseMode, m_parserConfig, nullptr, modbusRequestsFor(endpoint));
}

bool Link::setParseMode(const QString &mode, const QJsonObject &config, QString *error)
{
    // Built before anything is changed, so a bad mode or config leaves the running parser and its
    // settings as they were.
    std::unique_ptr<Parser> next = makeParser(mode, config, error, m_modbusRequests);
    if (!next)
        return false;
    m_parseMode = mode;
    m_parserConfig = config;
    cacheReceiveSettings();
    // After the mode changed, so the closing source reports the new encoding and flag.
    endSource(m_parser.get());
    // The old parser is destroyed here. Its source, idle timer and queued answers are keyed by its
    // address, so endSource() has to run first.
    m_parser = std::move(next);
    return true;
}

void Link::setModbusSlave(ModbusSlave *slave)
{
    // The running parser is not rebuilt. makeParser() looks at m_slave, so set the slave before
    // setParseMode() for the request framer to be chosen.
    m_slave = slave;
}

ModbusSlave *Link::modbusSlave() const
{
    return m_slave.data();
}

bool Link::isModbusSlave() const
{
    return modbusSlave()
        && (m_parseMode == LinkParser::kModeModbus || m_parseMode == LinkParser::kModeModbusTcp);
}

bool isModbusMasterLink(const Link &link)
{
    // Decides whether sources are marked as coming from a master and whether send() notes
    // requests, so it turns false as soon as a slave is attached.
    return isModbusMode(link.parseMode()) && !link.isModbusSlave();
}

// Has to run after every change of m_parseMode or m_parserConfig. Modes other than line report
// utf-8 and have no terminator, so deliverFrames() appends nothing for them.
void Link::cacheReceiveSettings()
{
    const bool line = m_parseMode == LinkParser::kModeLine;
    m_textEncoding = line ? m_parserConfig.value(QStringLiteral("encoding")).toString(QStringLiteral("utf-8")).toLower()
                          : QStringLiteral("utf-8");
    m_lineTerminator = line ? lineTerminatorBytes(m_parserConfig) : QByteArray();
}

QString Link::textEncoding() const
{
    return m_textEncoding;
}

DataSource Link::sourceFromEntry(const SourceEntry &entry) const
{
    DataSource source;
    source.cardId = m_cardId;
    source.token = entry.token;
    source.subchannel = entry.endpoint;
    source.encoding = textEncoding();
    source.fromCan = isCanLink();
    source.fromLocalSlave = false;
    source.peer = entry.peerText;
    source.fromModbusMaster = isModbusMasterLink(*this);
    return source;
}

DataSource Link::sourceFor(Parser *peer)
{
    // A null peer stands for the default parser. Asking for an unknown stream opens it with a new
    // token, so a check for existence has to use isLive() instead.
    Parser *key = peer ? peer : m_parser.get();
    auto it = m_sources.constFind(key);
    if (it == m_sources.constEnd())
        it = m_sources.insert(key, SourceEntry{nextToken(), defaultSubchannel(), peerText()});
    return sourceFromEntry(*it);
}

DataSource Link::sourceForEndpoint(const QString &endpoint) const
{
    const QString name = endpoint.isEmpty() ? defaultSubchannel() : endpoint;
    DataSource source;
    source.cardId = m_cardId;
    // Unlike sourceFor() this opens no stream, and the token stays 0 even when the endpoint has
    // one.
    source.token = 0;
    source.subchannel = name;
    source.encoding = textEncoding();
    source.fromCan = isCanLink();
    if (const SourceEntry *entry = entryForEndpoint(name)) {
        source.peer = entry->peerText;
        source.fromModbusMaster = isModbusMasterLink(*this);
    }
    return source;
}

// The result points into m_sources and holds until that table changes, so copy what is needed
// before emitting a signal.
const Link::SourceEntry *Link::entryForEndpoint(const QString &endpoint) const
{
    // A link with one stream holds only its default source: found by its key, as a walk
    // through the table visits every slot of it for the one entry.
    if (m_sources.size() == 1) {
        const auto it = m_sources.constFind(m_parser.get());
        // When the single entry belongs to another parser, the search falls through to the walk.
        if (it != m_sources.constEnd())
            return it->endpoint == endpoint ? &*it : nullptr;
    }
    for (const SourceEntry &entry : m_sources) {
        if (entry.endpoint == endpoint)
            return &entry;
    }
    return nullptr;
}

bool Link::matchesEndpoint(quint64 token, const QString &endpoint) const
{
    for (const SourceEntry &entry : m_sources) {
        if (entry.token == token && (endpoint.isEmpty() || entry.endpoint == endpoint))
            return true;
    }
    return false;
}

// The peer is used as a key and not dereferenced, so this may be asked after a receiver has
// deleted the parser. A new parser at the same address is told apart by its token.
bool Link::isLive(Parser *peer, quint64 token) const
{
    const auto it = m_sources.constFind(peer ? peer : m_parser.get());
    return it != m_sources.constEnd() && it->token == token;
}

quint64 Link::sourceToken(const QString &endpoint) const
{
    const SourceEntry *entry = entryForEndpoint(endpoint);
    return entry ? entry->token : 0;
}

void Link::registerSource(Parser *peer, const QString &endpoint, const QString &peerText)
{
    // A peer registered again first has its old stream closed and then gets a new token.
    endSource(peer);
    m_sources.insert(peer, SourceEntry{nextToken(), endpoint, peerText});
}

void Link::endSource(Parser *peer)
{
    const auto it = m_sources.find(peer);
    if (it != m_sources.end()) {
        // Source and endpoint are copied and the entry erased before the signal, so receivers find
        // the stream gone and may change m_sources without harming the iterator.
        const DataSource source = sourceFromEntry(*it);
        const QString endpoint = it->endpoint;
        m_sources.erase(it);
        Q_EMIT streamClosed(source);
        if (!endpoint.isEmpty()) {
            m_endpointRequests.remove(endpoint);
            // Taken out of the table at once but deleted later, so that a call of the master still
            // on the stack can finish.
            const QPointer<ModbusMaster> master = m_endpointMasters.take(endpoint);
            if (master)
                master->deleteLater();
        }
    }
    // Done even without a source entry: the timer's handler holds the bare peer pointer and must
    // not fire once the parser is gone.
    if (QTimer *timer = m_idleTimers.take(peer)) {
        timer->stop();
        timer->deleteLater();
    }
    bool removed = false;
    // Walking backwards keeps the indexes still to be visited valid after removeAt().
    for (qsizetype i = m_pendingAnswers.size() - 1; i >= 0; --i) {
        if (m_pendingAnswers.at(i).peer == peer) {
            m_pendingAnswers.removeAt(i);
            removed = true;
        }
    }
    // With answers of other peers left the timer runs on. Should it fire before the next one is
    // due, sendNextSlaveAnswer() schedules again.
    if (removed && m_pendingAnswers.isEmpty() && m_answerTimer)
        m_answerTimer->stop();
}

void Link::resetDefaultSource()
{
    // The next bytes reopen the stream under a new token through sourceFor(), and reset() keeps
    // half a frame from leaking into it.
    endSource(m_parser.get());
    m_parser->reset();
}

void Link::onConnectedChanged(bool connected)
{
    // Renewed on connect and disconnect alike, so a token from sendToken() does not outlive either
    // change.
    m_connectionToken = nextToken();
    if (connected)
        return;
    for (QTimer *timer : std::as_const(m_idleTimers))
        timer->stop();
    // The table is emptied before the first signal, so receivers see every stream closed and can
    // open new ones without disturbing this loop.
    const QHash<Parser *, SourceEntry> sources = std::exchange(m_sources, {});
    for (const SourceEntry &entry : sources)
        Q_EMIT streamClosed(sourceFromEntry(entry));
    m_endpointRequests.clear();
    const QHash<QString, QPointer<ModbusMaster>> masters = std::exchange(m_endpointMasters, {});
    for (const QPointer<ModbusMaster> &master : masters) {
        if (master)
            master->deleteLater();
    }
    // In place: the default parser and the default master keep this very object.
    *m_modbusRequests = ModbusRequests();
    m_parser->reset();
}

// ---- receive path ----

PendingFrame Link::pendingFrameState(quint64 token) const
{
    for (auto it = m_sources.constBegin(); it != m_sources.constEnd(); ++it) {
        // The key is dereferenced here, so a parser has to stay alive while its entry is in
        // m_sources; call endSource() before deleting one.
        if (it.value().token == token)
            return it.key()->pending();
    }
    return {};
}

QByteArray Link::readChunk(QIODevice &device)
{
    // Asks for at least one byte even if the device reports none, and for no more than
    // kReadChunkBytes at a time.
    return device.read(std::clamp<qint64>(device.bytesAvailable(), 1, kReadChunkBytes));
}

void Link::receiveBytes(Parser *peer, const QByteArray &bytes, int mode)
{
    if (bytes.isEmpty())
        return;
    const DataSource source = sourceFor(peer);
    // Without a parser the chunk is passed on as one undecoded frame of the default source.
    if (!peer) {
        Q_EMIT wireReceived(bytes, source);
        emitFrame(nullptr, bytes, {}, source);
        return;
    }
    // Fed before wireReceived goes out, so what a receiver does cannot change how this chunk is
    // split into frames.
    QList<QByteArray> frames = peer->feed(bytes);
    // Mode 1 takes the end of the chunk as the end of the message, so a parser that ends frames on
    // idle gives up its rest at once.
    if (mode == 1 && peer->endsOnIdle())
        frames += peer->flush();
    Q_EMIT wireReceived(bytes, source);
    if (!isLive(peer, source.token))
        return;
    updateIdleFlush(peer, source);
    // Checked again because updateIdleFlush() may emit frameRejected, whose receiver can close the
    // stream too.
    if (!isLive(peer, source.token))
        return;
    deliverFrames(peer, frames, mode);
}

void Link::updateIdleFlush(Parser *peer, const DataSource &source)
{
    const int wait = peer->idleWaitMs();
    if (wait > 0) {
        // A reference into the hash, so the new timer is stored for later chunks to reuse; nothing
        // is emitted while it is in use.
        QTimer *&timer = m_idleTimers[peer];
        if (!timer) {
            timer = new QTimer(this);
            timer->setSingleShot(true);
            connect(timer, &QTimer::timeout, this, [this, peer] { onIdleTimeout(peer); });
        }
        // Restarts on each chunk, so the flush comes once the line has been quiet for the full
        // wait.
        timer->start(wait);
    } else if (QTimer *timer = m_idleTimers.value(peer)) {
        timer->stop();
    }
    // Kept last, as a receiver of the notice may close the stream and with it the timer.
    if (const std::optional<FrameNotice> notice = peer->takeNotice())
        Q_EMIT frameRejected(*notice, source);
}

void Link::onIdleTimeout(Parser *peer)
{
    const DataSource source = sourceFor(peer);
    const QList<QByteArray> frames = peer->flush();
    // After the flush, so the timer is set again if the parser still asks for a wait. The frames
    // go out with mode 0 and get no terminator added.
    updateIdleFlush(peer, source);
    if (isLive(peer, source.token))
        deliverFrames(peer, frames, 0);
}

void Link::deliverFrames(Parser *peer, const QList<QByteArray> &frames, int mode)
{
    if (frames.isEmpty())
        return;
    const DataSource source = sourceFor(peer);
    // Requests are handled before any frame is announced, so their answers are queued with due
    // times that do not depend on how long the receivers take. The frames themselves go out
    // undecoded.
    if (isModbusSlave()) {
        for (const QByteArray &frame : frames)
            handleSlaveRequest(peer, frame);
        for (const QByteArray &frame : frames) {
            if (!isLive(peer, source.token))
                return;
            emitFrame(peer, frame, {}, source);
        }
        scheduleSlaveAnswers();
        return;
    }

    // In mode 1 a line cut off by the end of the chunk gets its terminator for decoding alone:
    // with a line feed as terminator, "1,2" is decoded as if complete, while receivers still see
    // the three bytes that arrived.
    const QByteArray terminator = mode == 1 ? m_lineTerminator : QByteArray();
    const auto decode = [&](const QByteArray &frame) {
        QList<ParsedUnit> units = !terminator.isEmpty() && !frame.endsWith(terminator)
            ? peer->decode(frame + terminator)
            : peer->decode(frame);
        for (ParsedUnit &unit : units)
            adjustMessage(unit, source);
        return units;
    };
    // A reply mostly comes as one frame: it needs no list of the frames' units.
    if (frames.size() == 1) {
        const QList<ParsedUnit> units = decode(frames.constFirst());
        if (isLive(peer, source.token))
            emitFrame(peer, frames.constFirst(), units, source);
        return;
    }
    // Every frame of the chunk is decoded before the first is announced, as a listener may
    // send again and change what the parser expects next.
    QList<QList<ParsedUnit>> decoded;
    decoded.reserve(frames.size());
    for (const QByteArray &frame : frames)
        decoded.append(decode(frame));
    for (qsizetype i = 0; i < frames.size(); ++i) {
        // Checked per frame: once a receiver closes the stream, the remaining frames are dropped.
        if (!isLive(peer, source.token))
            return;
        emitFrame(peer, frames.at(i), decoded.at(i), source);
    }
}

void Link::emitFrame(Parser *peer, const QByteArray &raw, const QList<ParsedUnit> &units,
                     const DataSource &source)
{
    // For a master each unit's own bytes are reported as raw data in place of the whole frame.
    const bool master = source.fromModbusMaster;
    if (!master)
        Q_EMIT rawReceived(raw, source);
    qint64 position = 0;
    for (const ParsedUnit &unit : units) {
        if (!isLive(peer, source.token))
            return;
        if (master) {
            Q_EMIT rawReceived(unit.raw, source);
            if (!isLive(peer, source.token))
                return;
        }
        Q_EMIT messageReceived(unit.message, source);
        if (!isLive(peer, source.token))
            return;
        // The end may lie beyond raw when deliverFrames() appended a terminator: with 3 bytes
        // received and an end of 4, it is held at 3.
        const qint64 end = std::min<qint64>(raw.size(), unit.end);
        const QByteArray bytes =
            !unit.raw.isEmpty() ? unit.raw : raw.mid(position, std::max<qint64>(0, end - position));
        Q_EMIT unitReceived(bytes, unit.message, source);
        // The position moves forward only, so a unit with an earlier end does not cause bytes to
        // be reported twice.
        position = std::max(position, end);
    }
    // Bytes after the last unit go out with an empty message: of 10 bytes with the last end at 7,
    // the final 3. A frame without units is reported whole this way.
    if (!master && position < raw.size() && isLive(peer, source.token))
        Q_EMIT unitReceived(raw.mid(position), Message(), source);
}

void Link::handleSlaveRequest(Parser *peer, const QByteArray &frame)
{
    const bool tcp = m_parseMode == LinkParser::kModeModbusTcp;
    const DataSource source = sourceFor(peer);
    ModbusSlave *slave = modbusSlave();
    if (!slave)
        return;
    const int delay = slave->settings().replyDelayMs;
    auto answer = std::make_shared<ModbusSlaveAnswer>(
        slave->handleRequest(tcp, frame, source.subchannel));
    // An empty response means that the request gets no answer.
    if (answer->response.isEmpty())
        return;
    // The request has been carried out already and just the reply waits. The answer object travels
    // along for noteAnswerSent() after the write.
    m_pendingAnswers.append(
        PendingSlaveAnswer{peer, answer->response, answer, monotonicMs() + delay});
}

void Link::scheduleSlaveAnswers()
{
    // A running timer is left alone, since sendNextSlaveAnswer() schedules the next entry. Answers
    // leave in queue order: one with a shorter delay still waits for those ahead of it.
    if (m_pendingAnswers.isEmpty() || (m_answerTimer && m_answerTimer->isActive()))
        return;
    if (!m_answerTimer) {
        m_answerTimer = new QTimer(this);
        m_answerTimer->setSingleShot(true);
        connect(m_answerTimer, &QTimer::timeout, this, &Link::sendNextSlaveAnswer);
    }
    const qint64 wait = m_pendingAnswers.first().dueMs - monotonicMs();
    // Long waits are taken in steps of at most a minute: for 90000 ms the timer fires after 60000,
    // finds the answer not yet due and sets the remaining 30000.
    m_answerTimer->start(wait < 1 ? 0 : int(std::min<qint64>(wait, 60000)));
}

void Link::sendNextSlaveAnswer()
{
    if (m_pendingAnswers.isEmpty())
        return;
    // The timer may fire a hair early on coarse timers; never answer before the due time.
    if (m_pendingAnswers.first().dueMs > monotonicMs()) {
        scheduleSlaveAnswers();
        return;
    }
    // Removed before the write, so whatever the write sets off finds the queue without this entry.
    const PendingSlaveAnswer entry = m_pendingAnswers.takeFirst();
    const qint64 written = replyTo(entry.peer, entry.bytes);
    if (written == entry.bytes.size()) {
        const DataSource source = sourceFor(entry.peer);
        // Taken before the report: a receiver may delete this link, and the answer did go out.
        const QPointer<ModbusSlave> slave = m_slave;
        const QPointer<Link> self(this);
        Q_EMIT bytesSent(entry.bytes, source);
        // entry and source are local copies and stay valid even if the link was deleted by the
        // signal above.
        if (slave)
            slave->noteAnswerSent(*entry.answer, source.subchannel);
        if (!self)
            return;
    }
    scheduleSlaveAnswers();
}

// ---- write path ----

bool Link::servesAsDevice(const QString &endpoint) const
{
    // The default subchannel and the empty name share the link's own master and request record.
    return !endpoint.isEmpty() && endpoint != defaultSubchannel() && subchannelsAreDevices();
}

bool Link::send(const QByteArray &bytes, const QString &endpoint)
{
    if (!isConnected() || bytes.isEmpty())
        return false;
    // Listed before the write, so the reports name the subchannels as they were when the bytes
    // went out.
    QStringList targets = endpoint.isEmpty() ? subchannels() : QStringList{endpoint};
    const qint64 count = write(bytes, endpoint);
    // Collected ahead of the checks below, so that a failed write leaves nothing behind for the
    // next send().
    const QHash<QString, qint64> incomplete = takeIncompleteWrites();
    if (count == -2)
        return false;
    auto failureText = [&bytes](qint64 written) {
        return written < 0 ? tr("写入失败")
                           : tr("只写入了 %1/%2 字节").arg(written).arg(bytes.size());
    };
    if (count != bytes.size()) {
        Q_EMIT errorOccurred(failureText(count), endpoint);
        return false;
    }
    // Targets that took part of the frame are not reported as sent; they get an error at the end.
    for (auto it = incomplete.constBegin(); it != incomplete.constEnd(); ++it)
        targets.removeAll(it.key());
    if (isModbusMasterLink(*this)) {
        // Noted before bytesSent, as a receiver of that signal may already bring in the reply.
        for (const QString &target : std::as_const(targets))
            modbusRequestsFor(target)->noteRequest(bytes, m_parseMode);
    }
    // A receiver of any report below may delete this link: the send ends there, and it did
    // go out.
    const QPointer<Link> self(this);
    for (const QString &target : std::as_const(targets)) {
        // Fallback for a target without a stream of its own: the default source under the target's
        // name.
        DataSource source = sourceFor(nullptr);
        source.subchannel = target;
        // Looked up per target: a receiver of an earlier signal may have ended a stream.
        if (const SourceEntry *entry = entryForEndpoint(target))
            source = sourceFromEntry(*entry);
        Q_EMIT bytesSent(bytes, source);
        if (!self)
            return true;
    }
    // Peers that did not take the whole frame, so the caller can tell them apart.
    for (auto it = incomplete.constBegin(); it != incomplete.constEnd(); ++it) {
        Q_EMIT errorOccurred(failureText(it.value()), it.key());
        if (!self)
            return true;
    }
    return true;
}

// Returns 0 when sent, 1 when the endpoint is busy and worth another try, 2 when it cannot be sent
// to or the write failed.
int Link::sendIfIdle(const QByteArray &bytes, const QString &endpoint)
{
    if (!canSendTo(endpoint))
        return 2;
    if (isBusy(endpoint))
        return 1;
    return send(bytes, endpoint) ? 0 : 2;
}

ModbusMaster *Link::modbusMaster(const QString &endpoint)
{
    if (!servesAsDevice(endpoint))
        return m_defaultMaster;
    QPointer<ModbusMaster> &master = m_endpointMasters[endpoint];
    // Created on first use, and again if the former master was deleted, which the guarded pointer
    // shows as null.
    if (!master)
        master = new ModbusMaster(this, endpoint);
    return master.data();
}

std::shared_ptr<ModbusRequests> Link::modbusRequestsFor(const QString &endpoint)
{
    if (!servesAsDevice(endpoint))
        return m_modbusRequests;
    // Shared ownership lets a parser from makeParserFor() go on using its record after endSource()
    // has dropped it from this table.
    std::shared_ptr<ModbusRequests> &requests = m_endpointRequests[endpoint];
    if (!requests)
        requests = std::make_shared<ModbusRequests>();
    return requests;
}

} // namespace vtl
