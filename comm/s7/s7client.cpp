/*
 * Runs each registered S7 card on a thread of its own and talks to its worker through posted calls
 * and queued signals. Every start or disconnect draws a new life number and stores it in a token
 * shared with the worker, so reports from an earlier life can be told apart and dropped. The
 * epoch, learned from state reports, narrows this to a single connection. Write outcomes are
 * filtered more loosely, since an answer is still owed after the life has changed.
 */
#include "comm/s7/s7client.h"

#include "comm/s7/s7worker.h"
#include "core/s7/s7settings.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QPointer>
#include <QThread>

namespace vtl {

struct S7Client::Card
{
    S7Settings settings;
    QList<S7::Address> readItems;
    bool readItemsSent = false;
    int pendingWrites = 0; // handed over in the current epoch, not yet reported
    // One per write handed to this registration's worker, in order: it answers them in order.
    QList<WriteAnswer> answers;
    // Thread and worker are deleted through deleteLater rather than by this record, so both are
    // held as pointers that turn null.
    QPointer<QThread> thread;
    QPointer<S7Worker> worker;
    // Shared ownership keeps the token valid for the worker after this record is gone. Lives start
    // at 1, so zero stands for no life at all.
    S7Worker::LifeToken lifeToken = std::make_shared<std::atomic<quint64>>(0);
    quint64 registeredAfter = 0; // lives of this card's worker are all above it
    quint64 life = 0;
    // Taken from the last accepted state report, or set ahead by disconnectCard.
    quint64 epoch = 0;
    bool connected = false;
};

namespace {

Q_LOGGING_CATEGORY(lcS7, "vtl.s7", QtInfoMsg)

bool sameItems(const QList<S7::Address> &a, const QList<S7::Address> &b)
{
    if (a.size() != b.size())
        return false;
    // Order counts: the same items in another order compare as different and are sent again.
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a.at(i).address.text != b.at(i).address.text || a.at(i).type.name != b.at(i).type.name
            || a.at(i).period != b.at(i).period)
            return false;
    }
    return true;
}

// Posts a call into the worker's thread; it is dropped with the worker if that goes first.
template <typename Call>
void post(S7Worker *worker, Call call)
{
    // Calls to one worker run in the order they were posted, so a stop is handled before a start
    // posted after it.
    QMetaObject::invokeMethod(worker, std::move(call), Qt::QueuedConnection);
}

} // namespace

S7Client::S7Client(QObject *parent) : QObject(parent)
{
    // Samples cross threads as queued signal arguments, for which Qt needs the type registered.
    qRegisterMetaType<S7::Sample>();
}

S7Client::~S7Client()
{
    stopAll();
}

S7Client::Card *S7Client::card(const QString &id) const
{
    const auto found = m_cards.find(id);
    return found == m_cards.end() ? nullptr : found->second.get();
}

// The token changes at once, while the call that goes with it still waits in the worker's queue,
// so a worker blocked in Snap7 need not reach that call to find its life over. Clearing connected
// makes write refuse until the new life reports a connection.
quint64 S7Client::nextLife(Card *card)
{
    card->life = ++m_lifeCounter;
    card->lifeToken->store(card->life);
    card->connected = false;
    return card->life;
}

void S7Client::connectCard(const QString &id, const QJsonObject &properties)
{
    // The old registration goes first, so properties that fail to parse leave the id without a
    // card.
    if (card(id))
        removeCard(id);
    QString error;
    const std::optional<S7Settings> settings = s7SettingsFromCard(properties, &error);
    if (!settings) {
        Q_EMIT statusChanged(id, false, error);
        Q_EMIT errorOccurred(id, error);
        return;
    }

    auto entry = std::make_unique<Card>();
    entry->settings = *settings;
    // If the counter stands at 5 here, this worker's lives begin at 6; a late report with life 5
    // or lower belongs to an earlier registration.
    entry->registeredAfter = m_lifeCounter;
    auto *thread = new QThread;
    auto *worker = new S7Worker(*settings, entry->lifeToken);
    worker->moveToThread(thread);
    entry->thread = thread;
    entry->worker = worker;

    if (QCoreApplication *app = QCoreApplication::instance()) {
        // At quit nothing may outlive the application: the blocked Snap7 call returns
        // within the card's time-outs, and the thread is then joined.
        QPointer<S7Worker> guardedWorker = worker;
        S7Worker::LifeToken token = entry->lifeToken;
        // With the thread as context object, this hook vanishes when the thread object is deleted.
        connect(app, &QCoreApplication::aboutToQuit, thread, [thread, guardedWorker, token] {
            token->store(0);
            if (!thread->isRunning())
                return;
            if (guardedWorker) {
                S7Worker *w = guardedWorker.data();
                post(w, [w] { w->stop(); });
            }
            thread->quit();
            thread->wait();
        });
    }
    // Qt still carries out deferred deletions after finished is emitted, so the worker is
    // destroyed in its own thread and its destructor closes the client there.
    connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);

    // The worker emits from its thread and the receiver lives in this one, so these lambdas arrive
    // as queued calls and the card records need no lock.
    connect(worker, &S7Worker::state, this,
            [this, id](quint64 life, quint64 epoch, bool connected, const QString &message, bool error) {
                onState(id, life, epoch, connected, message, error);
            });
    connect(worker, &S7Worker::sample, this,
            [this, id](quint64 life, const S7::Sample &sample) { onSample(id, life, sample); });
    connect(worker, &S7Worker::written, this,
            [this, id](quint64 life, quint64 epoch, bool success, const QString &error) {
                onWritten(id, life, epoch, success, error);
            });
    connect(worker, &S7Worker::readProblem, this,
            [this, id](quint64 life, const QString &message) { onReadProblem(id, life, message); });

    thread->start(QThread::InheritPriority);
    const bool autoConnect = settings->autoConnect;
    // The card must be in the map before startCard, which looks it up by id.
    m_cards.emplace(id, std::move(entry));
    if (autoConnect)
        startCard(id);
}

void S7Client::startCard(const QString &id)
{
    Card *c = card(id);
    if (!c || !c->worker)
        return;
    const quint64 life = nextLife(c);
    S7Worker *worker = c->worker.data();
    // The call carries copies of the settings and the life, so it does not depend on the card
    // record still existing when it runs.
    post(worker, [worker, id, settings = c->settings, life] { worker->start(id, settings, life); });
}

void S7Client::disconnectCard(const QString &id)
{
    Card *c = card(id);
    if (!c)
        return;
    const quint64 life = nextLife(c);
    // The worker counts epochs upwards from life << 32, so this value lies above those of earlier
    // lives: life 3 gives 12884901888, and a connection in that life would start one higher.
    c->epoch = life << 32;
    if (S7Worker *worker = c->worker.data())
        post(worker, [worker] { worker->stop(); });
    // Copies, because a slot on sampleReceived may call back and change or remove the card during
    // the loop.
    const QList<S7::Address> items = c->readItems;
    const quint64 epoch = c->epoch;
    for (const S7::Address &item : items) {
        S7::Sample sample;
        sample.cardId = id;
        sample.address = item.address.text;
        sample.dataType = item.type.name;
        sample.quality = QStringLiteral("disconnected");
        sample.timestamp = QDateTime::currentDateTimeUtc();
        sample.epoch = epoch;
        Q_EMIT sampleReceived(sample);
    }
    // The worker's stop emits no state, so the change has to be announced from here.
    Q_EMIT statusChanged(id, false, tr("S7 未连接"));
}

void S7Client::removeCard(const QString &id)
{
    const auto found = m_cards.find(id);
    if (found == m_cards.end())
        return;
    std::unique_ptr<Card> entry = std::move(found->second);
    // From here on id must not be used: stopAll passes a reference to the key inside the node
    // being erased.
    m_cards.erase(found);
    // Outcomes of writes still under way no longer have a receiver; their answers are destroyed
    // uncalled with the record.
    if (entry->worker)
        disconnect(entry->worker.data(), nullptr, this, nullptr);
    releaseCard(std::move(entry));
}

void S7Client::releaseCard(std::unique_ptr<Card> entry)
{
    entry->lifeToken->store(0);
    QThread *thread = entry->thread.data();
    S7Worker *worker = entry->worker.data();
    if (thread && thread->isRunning()) {
        // The thread's end deletes the worker and itself.
        if (worker)
            post(worker, [worker] { worker->stopAndQuit(); });
        else
            thread->quit();
    } else if (thread && !thread->isFinished()) {
        if (worker)
            worker->deleteLater();
        thread->deleteLater();
    }
}

void S7Client::stopAll()
{
    // Starts from the beginning each time, since removeCard erases the entry and would invalidate
    // a running iterator.
    while (!m_cards.empty())
        removeCard(m_cards.begin()->first);
}

void S7Client::setReadItems(const QList<S7::ReadItem> &items)
{
    for (auto &[id, c] : m_cards) {
        QList<S7::Address> mine;
        for (const S7::ReadItem &item : items) {
            if (item.cardId == id)
                mine.append(item.address);
        }
        // readItemsSent lets the first list through even if it is empty and so equal to the
        // initial one.
        if (c->readItemsSent && sameItems(mine, c->readItems))
            continue;
        c->readItems = mine;
        c->readItemsSent = true;
        qCDebug(lcS7, "read list of %s: %d items queued", qUtf8Printable(id), int(mine.size()));
        if (S7Worker *worker = c->worker.data())
            post(worker, [worker, mine] { worker->setReadItems(mine); });
    }
}

bool S7Client::write(const S7::WriteRequest &request, QString *error, WriteAnswer answered)
{
    // A refusal shows only in the return value and the error text: writeFinished is not emitted
    // and answered is not called.
    auto refuse = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    const S7::Address &target = request.address;
    if (target.address.area == S7Area::I)
        return refuse(tr("S7 输入区 I 只读，请选择 DB、M 或 Q 写入"));
    // The worker writes exactly the type's width (one bit for BOOL) from these bytes.
    const bool isBit = target.type.kind == S7DataKind::Bool;
    if (request.bytes.size() != target.type.width || (isBit && (target.address.bit < 0 || target.address.bit > 7)))
        return refuse(tr("S7 写入数据与数据类型不符"));
    Card *c = card(request.cardId);
    if (!c || !c->connected || !c->worker)
        return refuse(tr("S7 未连接，写入未发送"));
    ++c->pendingWrites;
    // An empty answer is appended too; skipping it would pair later outcomes with the wrong
    // callbacks.
    c->answers.append(std::move(answered));
    S7Worker *worker = c->worker.data();
    // Life and epoch are fixed at the moment of issue, which lets the worker refuse the write if
    // the connection has changed by the time the call runs.
    post(worker, [worker, request, life = c->life, epoch = c->epoch] { worker->enqueueWrite(request, life, epoch); });
    return true;
}

bool S7Client::hasPendingWrites(const QString &id, quint64 epoch) const
{
    const Card *c = card(id);
    return c && c->connected && c->epoch == epoch && c->pendingWrites > 0;
}

quint64 S7Client::cardState(const QString &id) const
{
    const Card *c = card(id);
    return c && c->connected ? c->epoch : 0;
}

void S7Client::onState(const QString &id, quint64 life, quint64 epoch, bool connected, const QString &message,
                       bool error)
{
    Card *c = card(id);
    if (!c || life != c->life)
        return;
    // The count covers one epoch only. Later outcomes of the old epoch fail the comparison in
    // onWritten and do not lower the new count.
    if (!connected || epoch != c->epoch)
        c->pendingWrites = 0;
    c->epoch = epoch;
    c->connected = connected;
    // The card pointer is not touched after this: a slot may remove the card.
    Q_EMIT statusChanged(id, connected, message);
    Q_EMIT logMessage(id + QStringLiteral(": ") + message);
    if (error)
        Q_EMIT errorOccurred(id, message);
}

void S7Client::onSample(const QString &id, quint64 life, const S7::Sample &sample)
{
    const Card *c = card(id);
    if (!c || life != c->life || sample.epoch != c->epoch)
        return;
    Q_EMIT sampleReceived(sample);
}

void S7Client::onWritten(const QString &id, quint64 life, quint64 epoch, bool success, const QString &error)
{
    // Every write handed to this card's worker gets its outcome, also one that a disconnect
    // or restart overtook: a write is never lost without a word.
    Card *c = card(id);
    // With registeredAfter 5 and a current life of 8, an outcome from life 6 is still passed on,
    // while one from life 5 is dropped.
    if (!c || life <= c->registeredAfter || life > c->life)
        return;
    if (epoch == c->epoch && c->pendingWrites > 0)
        --c->pendingWrites;
    const WriteAnswer answered = c->answers.isEmpty() ? WriteAnswer() : c->answers.takeFirst();
    // A slot on writeFinished may delete this client, so the answer is taken off the list
    // beforehand and called only if the client still exists.
    const QPointer<S7Client> self(this);
    Q_EMIT writeFinished(id, success, error);
    if (self && answered)
        answered(success, error);
}

void S7Client::onReadProblem(const QString &id, quint64 life, const QString &message)
{
    const Card *c = card(id);
    if (!c || life != c->life)
        return;
    Q_EMIT logMessage(id + QStringLiteral(": ") + message);
}

} // namespace vtl
