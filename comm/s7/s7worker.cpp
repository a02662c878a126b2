/*
 * Drives one Snap7 client from a single-shot timer in the worker's thread. A tick connects if
 * needed, then performs one write or, with none queued, at most one due read, and arms the timer
 * again; between these blocking calls the event loop can take posted stops, writes and read lists.
 * After a blocking connect or read, isCurrent decides whether the result is still wanted, whereas
 * a write's outcome is reported regardless. Transport errors close the client and answer the
 * queued writes, and a new attempt follows only with autoReconnect; other read or write errors
 * leave the connection up.
 */
#include "comm/s7/s7worker.h"

#include <QThread>
#include <QTimer>

#include <snap7.h>

#include <cstring>

namespace vtl {

namespace {

constexpr int kErrorTextSize = 512;
// Longest sleep while connected, used when no read falls due sooner.
constexpr int kIdleWakeMs = 500;

int snap7Area(S7Area area)
{
    switch (area) {
    case S7Area::DB: return S7AreaDB;
    case S7Area::M: return S7AreaMK;
    case S7Area::I: return S7AreaPE;
    case S7Area::Q: return S7AreaPA;
    }
    return S7AreaDB;
}

// Snap7 keeps TCP and ISO transport errors in the 20 low-order bits; the bits above are
// the client's and the PLC's own refusals, after which the connection is still usable.
bool isTransportError(int error)
{
    // For example, 0x00010000 counts as a transport error and 0x00300000 does not.
    return (unsigned(error) & 0x000FFFFFu) != 0;
}

} // namespace

// The timer is a child of the worker, so moveToThread takes it along and its ticks run in the
// worker's thread.
S7Worker::S7Worker(const S7Settings &settings, LifeToken lifeToken)
    : m_settings(settings), m_timer(new QTimer(this)), m_lifeToken(std::move(lifeToken))
{
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &S7Worker::tick);
    // dueAt and m_nextAttemptAt are readings of this clock in milliseconds, so they compare
    // directly with elapsed().
    m_clock.start();
}

S7Worker::~S7Worker()
{
    // Only reached after stop or quit; nobody listens any more.
    m_running = false;
    m_writes.clear();
    closeClient();
}

void S7Worker::start(const QString &cardId, const S7Settings &settings, quint64 life)
{
    // Must come before the new life and epoch are set: writes still queued are answered under the
    // numbers they were accepted with.
    stop();
    m_cardId = cardId;
    m_settings = settings;
    m_life = life;
    // The low 32 bits count connections within the life: life 2 starts at 8589934592 and its first
    // connection gets 8589934593.
    m_epoch = life << 32;
    m_running = true;
    // Allows one attempt per start even when autoReconnect is off.
    m_attempted = false;
    m_nextAttemptAt = 0;
    m_timer->start(0);
}

void S7Worker::stop()
{
    m_running = false;
    m_timer->stop();
    failQueuedWrites();
    closeClient();
}

void S7Worker::stopAndQuit()
{
    stop();
    // Ends the event loop once this call returns; the thread's finished signal then triggers the
    // deletion of worker and thread.
    thread()->quit();
}

void S7Worker::setReadItems(const QList<S7::Address> &items)
{
    QHash<QString, ReadEntry> next;
    next.reserve(items.size());
    for (const S7::Address &item : items) {
        // The type is part of the key, so one address bound as two types is read twice.
        const QString key = item.address.text + u':' + item.type.name;
        const int period = item.period > 0 ? item.period : m_settings.period;
        auto found = next.find(key);
        if (found != next.end()) {
            // The same value bound several times is read once, at the fastest period.
            found->item.period = qMin(found->item.period, period);
            continue;
        }
        ReadEntry entry;
        entry.item = item;
        entry.item.period = period;
        // An item that stays in the list keeps its schedule and last error, so a new list neither
        // brings its read forward nor repeats a problem already reported. A changed period takes
        // effect after its next read.
        const auto old = m_items.constFind(key);
        if (old != m_items.constEnd()) {
            entry.dueAt = old->dueAt;
            entry.lastError = old->lastError;
        }
        next.insert(key, entry);
    }
    m_items = std::move(next);
    // Cuts the current sleep short for newly due items. While disconnected this does not hurry a
    // reconnect, because tick checks m_nextAttemptAt again.
    if (m_running)
        m_timer->start(0);
}

void S7Worker::enqueueWrite(const S7::WriteRequest &request, quint64 life, quint64 epoch)
{
    // A write belongs to the connection it was issued for and never moves to the next one.
    if (life == m_life && epoch == m_epoch && m_connected && isCurrent()) {
        m_writes.append(request);
        m_timer->start(0);
        return;
    }
    // Echoes the request's own life and epoch, not the worker's, so the client can tell which
    // connection's count the write belongs to.
    Q_EMIT written(life, epoch, false, tr("S7 未连接，写入未发送"));
}

void S7Worker::tick()
{
    if (!m_running || !isCurrent())
        return;
    if (!m_connected) {
        if (m_attempted && !m_settings.autoReconnect)
            return;
        const qint64 now = m_clock.elapsed();
        if (m_nextAttemptAt > now) {
            m_timer->start(int(m_nextAttemptAt - now));
            return;
        }
        m_attempted = true;
        Q_EMIT state(m_life, m_epoch, false, tr("正在连接 S7…"), false);

        S7Object client = Cli_Create();
        // Stored before the connect call so that closeClient can release the handle on every way
        // out.
        m_client = client;
        quint16 port = quint16(m_settings.port);
        qint32 timeout = m_settings.timeout;
        Cli_SetParam(client, p_u16_RemotePort, &port);
        Cli_SetParam(client, p_i32_PingTimeout, &timeout);
        Cli_SetParam(client, p_i32_SendTimeout, &timeout);
        Cli_SetParam(client, p_i32_RecvTimeout, &timeout);
        Cli_SetConnectionType(client, word(m_settings.connectionType));
        const int result = Cli_ConnectTo(client, m_settings.host.toLatin1().constData(), m_settings.rack,
                                         m_settings.slot);
        if (!isCurrent()) {
            // Disconnected, restarted or removed while the call blocked: say nothing.
            closeClient();
            return;
        }
        if (result != 0) {
            failConnection(result);
            // The return below skips reschedule, so the retry is armed here.
            if (m_settings.autoReconnect)
                m_timer->start(m_settings.reconnectInterval);
            return;
        }
        m_connected = true;
        // Each successful connection gets its own epoch, which separates its samples and writes
        // from those before a reconnect.
        ++m_epoch;
        // A due time of 0 makes every item due at once after connecting, and a cleared error lets
        // a persisting problem be reported again for this connection.
        for (ReadEntry &entry : m_items) {
            entry.dueAt = 0;
            entry.lastError = 0;
        }
        Q_EMIT state(m_life, m_epoch, true, tr("S7 已连接"), false);
    }

    // Writes go first, one per tick, so reads wait until the queue is empty.
    if (!m_writes.isEmpty())
        writeNext();
    else
        readNext();
    reschedule();
}

void S7Worker::writeNext()
{
    // Taken off the queue before the call; otherwise failConnection would answer the same write a
    // second time.
    const S7::WriteRequest request = m_writes.takeFirst();
    const S7::Address &target = request.address;
    const bool isBit = target.type.kind == S7DataKind::Bool;
    // Snap7 counts the start in bits for bit access: byte 10, bit 3 becomes 83.
    const int start = isBit ? target.address.byteOffset * 8 + target.address.bit : target.address.byteOffset;
    const int amount = isBit ? 1 : target.type.width;
    // The client hands over only requests whose bytes fit the type; never read past them.
    char bytes[4] = {0, 0, 0, 0};
    std::memcpy(bytes, request.bytes.constData(), size_t(qBound(0, int(request.bytes.size()), amount)));
    const int result = Cli_WriteArea(m_client, snap7Area(target.address.area), target.address.dbNumber, start,
                                     amount, isBit ? S7WLBit : S7WLByte, bytes);
    const quint64 life = m_life;
    const quint64 epoch = m_epoch;
    // No isCurrent check here: the write may have reached the PLC, and the client still passes on
    // outcomes from a life that has since ended.
    if (result == 0) {
        Q_EMIT written(life, epoch, true, QString());
    } else if (isTransportError(result)) {
        Q_EMIT written(life, epoch, false, tr("S7 写入结果未知，未自动重发：%1").arg(s7ErrorText(result)));
        // The connection is dropped here only while it is still wanted; otherwise the
        // stop, restart or removal already on its way closes it.
        if (isCurrent())
            failConnection(result);
    } else {
        Q_EMIT written(life, epoch, false, tr("S7 写入失败：%1").arg(s7ErrorText(result)));
    }
}

void S7Worker::readNext()
{
    auto next = m_items.end();
    // Finds the item that has been due longest, so slow reads cannot let one item starve the
    // others.
    for (auto it = m_items.begin(); it != m_items.end(); ++it) {
        if (next == m_items.end() || it->dueAt < next->dueAt)
            next = it;
    }
    const qint64 now = m_clock.elapsed();
    if (next == m_items.end() || next->dueAt > now)
        return;

    ReadEntry &entry = *next;
    // Counted from now, not from the missed due time, so delays cause no burst of catching up: due
    // at 1000 with period 500 but read at 1700, the item is next due at 2200.
    entry.dueAt = now + entry.item.period;
    const S7Address &address = entry.item.address;
    const int width = entry.item.type.width;
    char buffer[4] = {0, 0, 0, 0};
    // A BOOL is read in whole bytes as well; decodeS7Value is given the bit to pick out.
    const int result = Cli_ReadArea(m_client, snap7Area(address.area), address.dbNumber, address.byteOffset,
                                    width, S7WLByte, buffer);
    if (!isCurrent())
        return;
    QVariant value;
    QString quality;
    if (result == 0) {
        entry.lastError = 0;
        value = decodeS7Value(buffer, width, entry.item.type,
                              entry.item.type.kind == S7DataKind::Bool ? address.bit : 0);
        quality = QStringLiteral("good");
    } else {
        // A refusal that repeats is reported once; every failed read still gives a sample.
        if (result != entry.lastError) {
            entry.lastError = result;
            Q_EMIT readProblem(m_life, tr("S7 读取 %1 失败：%2").arg(address.text, s7ErrorText(result)));
        }
        quality = QStringLiteral("bad");
    }
    // Goes out before the connection is failed, so a transport error yields a "bad" sample first
    // and the "disconnected" ones after it.
    publishSample(entry, value, quality);
    if (result != 0 && isTransportError(result))
        failConnection(result);
}

void S7Worker::reschedule()
{
    if (!m_running || !isCurrent())
        return;
    int delay = kIdleWakeMs;
    if (!m_connected) {
        // With autoReconnect off, the tick this leads to returns at once and the timer stays idle.
        delay = m_settings.reconnectInterval;
    } else if (!m_writes.isEmpty()) {
        delay = 1;
    } else {
        const qint64 now = m_clock.elapsed();
        for (const ReadEntry &entry : std::as_const(m_items)) {
            const qint64 wait = entry.dueAt - now;
            // The nearest due time wins, within 1 and 500: a read due in 120 ms gives 120, an
            // overdue one 1, and one due in 900 leaves 500.
            delay = int(qMin<qint64>(delay, wait < 2 ? 1 : wait));
        }
    }
    m_timer->start(delay);
}

void S7Worker::failConnection(int error)
{
    closeClient();
    // Runs before the state report, so the client receives these outcomes while its count for this
    // epoch still stands.
    failQueuedWrites();
    // Holds the next attempt back even if a new read list wakes the timer earlier.
    m_nextAttemptAt = m_clock.elapsed() + m_settings.reconnectInterval;
    if (!isCurrent())
        return;
    Q_EMIT state(m_life, m_epoch, false, tr("S7 连接断开：%1").arg(s7ErrorText(error)), true);
    for (const ReadEntry &entry : std::as_const(m_items)) {
        // Checked on every round, since the card can be disconnected or removed from the other
        // thread during the loop.
        if (!isCurrent())
            break;
        publishSample(entry, QVariant(), QStringLiteral("disconnected"));
    }
}

void S7Worker::failQueuedWrites()
{
    // Each write the connection can no longer carry gets its answer: none goes missing.
    const QList<S7::WriteRequest> dropped = std::exchange(m_writes, {});
    // One signal per write matters: the client pairs each with the oldest waiting answer.
    for (qsizetype i = 0; i < dropped.size(); ++i)
        Q_EMIT written(m_life, m_epoch, false, tr("S7 未连接，写入未发送"));
}

// Does no harm when there is no client, so stop, a failed connection and the destructor can all
// call it in any order.
void S7Worker::closeClient()
{
    if (m_client != 0) {
        S7Object client = m_client;
        Cli_Disconnect(client);
        Cli_Destroy(&client);
        m_client = 0;
    }
    m_connected = false;
}

void S7Worker::publishSample(const ReadEntry &entry, const QVariant &value, const QString &quality)
{
    if (!isCurrent())
        return;
    S7::Sample out;
    out.cardId = m_cardId;
    out.address = entry.item.address.text;
    out.dataType = entry.item.type.name;
    out.value = value;
    out.quality = quality;
    out.timestamp = QDateTime::currentDateTimeUtc();
    out.epoch = m_epoch;
    Q_EMIT sample(m_life, out);
}

QString S7Worker::s7ErrorText(int error)
{
    char text[kErrorTextSize];
    std::memset(text, 0, sizeof text);
    // The buffer is zeroed and its last byte withheld from Snap7, so the text stays terminated
    // even when it fills the space.
    Cli_ErrorText(error, text, kErrorTextSize - 1);
    return QString::fromLocal8Bit(text, int(qstrnlen(text, sizeof text)));
}

} // namespace vtl
