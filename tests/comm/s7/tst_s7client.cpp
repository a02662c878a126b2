// The S7 client with its worker threads against Snap7's own server: registration, cyclic
// reads, writes and their outcomes, lives and epochs, and shutting down while a connect
// attempt blocks.
#include "comm/link/linktestkit.h"
#include "comm/s7/s7client.h"
#include "s7testitems.h"
#include "s7testpeer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QPointer>
#include <QTest>
#include <QThread>

using namespace vtl;
using namespace vtltest;

namespace {

const QString kCard = QStringLiteral("plc");

struct Status
{
    qint64 at;
    QString id;
    bool connected;
    QString text;
};

struct Outcome
{
    QString id;
    bool success;
    QString error;
};

// Everything a client says, in order, with the moment it was said.
class Recorder
{
public:
    explicit Recorder(S7Client *client)
    {
        clock.start();
        QObject::connect(client, &S7Client::statusChanged, client, [this](const QString &id, bool connected, const QString &text) {
            statuses.append({clock.elapsed(), id, connected, text});
            lastAt = clock.elapsed();
        });
        QObject::connect(client, &S7Client::errorOccurred, client, [this](const QString &id, const QString &message) {
            errors.append(id + u'|' + message);
            lastAt = clock.elapsed();
        });
        QObject::connect(client, &S7Client::sampleReceived, client, [this](const S7::Sample &s) {
            samples.append(s);
            lastAt = clock.elapsed();
        });
        QObject::connect(client, &S7Client::writeFinished, client, [this](const QString &id, bool success, const QString &error) {
            outcomes.append({id, success, error});
            lastAt = clock.elapsed();
        });
        QObject::connect(client, &S7Client::logMessage, client, [this](const QString &m) { logs.append(m); });
    }

    bool connected() const { return !statuses.isEmpty() && statuses.constLast().connected; }
    QList<S7::Sample> samplesWith(const QString &quality) const
    {
        QList<S7::Sample> out;
        for (const S7::Sample &s : samples)
            if (s.quality == quality)
                out.append(s);
        return out;
    }
    int count() const { return int(statuses.size() + errors.size() + samples.size() + outcomes.size()); }

    QElapsedTimer clock;
    QList<Status> statuses;
    QStringList errors;
    QList<S7::Sample> samples;
    QList<Outcome> outcomes;
    QStringList logs;
    qint64 lastAt = -1;
};

QJsonObject cardProperties(quint16 port, bool autoConnect = true, int timeout = 1000)
{
    return QJsonObject{{QStringLiteral("host"), QStringLiteral("127.0.0.1")},
                       {QStringLiteral("port"), port},
                       {QStringLiteral("period"), 100},
                       {QStringLiteral("timeout"), timeout},
                       {QStringLiteral("reconnectInterval"), 1000},
                       {QStringLiteral("autoConnect"), autoConnect}};
}

S7::ReadItem readItem(const QString &card, const QString &address, const QString &type, int period = 0)
{
    return S7::ReadItem{card, s7Item(address, type, period)};
}

// Threads of this process, as the kernel lists them.
int threadCount()
{
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// Counts the read lists the client hands to its workers (its "vtl.s7" diagnostics).
int g_listsQueued = 0;
QtMessageHandler g_previousHandler = nullptr;
void countQueuedLists(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (context.category && qstrcmp(context.category, "vtl.s7") == 0 && message.startsWith(QLatin1String("read list of"))) {
        ++g_listsQueued;
        return;
    }
    g_previousHandler(type, context, message);
}

} // namespace

class TestS7Client : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_server.start(), "Snap7 test server did not start (run scripts/setup.sh)");
    }
    void init()
    {
        // Threads of earlier cases (Qt's own helpers included) have settled.
        QTest::qWait(20);
        m_baseThreads = threadCount();
    }

    void invalidSettingsRegisterNothing()
    {
        S7Client client;
        Recorder r(&client);
        QJsonObject properties = cardProperties(m_server.port);
        properties.insert(QStringLiteral("host"), QStringLiteral("plc.local"));
        client.connectCard(kCard, properties);
        const QString text = QStringLiteral("S7 连接参数无效，请检查 IPv4 地址、机架、插槽、端口与周期");
        QCOMPARE(r.statuses.size(), 1);
        QCOMPARE(r.statuses.at(0).text, text);
        QVERIFY(!r.statuses.at(0).connected);
        QCOMPARE(r.errors, QStringList{kCard + u'|' + text});
        QCOMPARE(client.cardState(kCard), quint64(0));
        QString error;
        QVERIFY(!client.write(s7Write(kCard, QStringLiteral("DB1.DBW0"), QStringLiteral("WORD"), 1), &error));
        QCOMPARE(error, QStringLiteral("S7 未连接，写入未发送"));
        client.stopAll();
        client.stopAll(); // nothing left: does nothing
    }

    // Connects by itself, reads at the item's period, stamps samples with the connection's epoch.
    void connectsAndReadsCyclically()
    {
        QVERIFY(m_server.set(QStringLiteral("DB1"), 100, QByteArray("\x41\x20\x00\x00", 4)));
        S7Client client;
        Recorder r(&client);
        // When each sample arrives, on a clock started before the first read can start.
        QElapsedTimer sinceStart;
        sinceStart.start();
        QList<qint64> arrivedAt;
        connect(&client, &S7Client::sampleReceived, &client, [&](const S7::Sample &) { arrivedAt << sinceStart.elapsed(); });
        client.connectCard(kCard, cardProperties(m_server.port));
        client.setReadItems({readItem(kCard, QStringLiteral("DB1.DBD100"), QStringLiteral("REAL"), 200),
                             readItem(QStringLiteral("elsewhere"), QStringLiteral("DB1.DBD0"), QStringLiteral("REAL"))});
        QTRY_VERIFY_WITH_TIMEOUT(r.connected(), 5000);
        QCOMPARE(r.statuses.constFirst().text, QStringLiteral("正在连接 S7…"));
        QCOMPARE(r.statuses.constLast().text, QStringLiteral("S7 已连接"));
        QCOMPARE(r.logs.constLast(), QStringLiteral("plc: S7 已连接"));
        const quint64 epoch = client.cardState(kCard);
        QVERIFY(epoch > (quint64(1) << 32));
        QTRY_VERIFY_WITH_TIMEOUT(r.samples.size() >= 5, 5000);
        for (int i = 0; i < r.samples.size(); ++i) {
            const S7::Sample &s = r.samples.at(i);
            QCOMPARE(s.cardId, kCard);
            QCOMPARE(s.address, QStringLiteral("DB1.DBD100"));
            QCOMPARE(s.quality, QStringLiteral("good"));
            QCOMPARE(s.value.toDouble(), 10.0);
            QCOMPARE(s.epoch, epoch);
            // Each read starts a period after the one before; a sample cannot arrive before its
            // read started. (The gaps between arrivals, or between the worker's stamps taken
            // after each read, shrink when one read or its delivery is slow on a busy machine.)
            // The worker counts whole milliseconds: up to one is lost per period.
            QVERIFY2(arrivedAt.at(i) >= 199 * i, qPrintable(QStringLiteral("sample %1 at %2 ms").arg(i).arg(arrivedAt.at(i))));
        }
    }

    void identicalReadListIsQueuedOnce()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("vtl.s7.debug=true"));
        g_listsQueued = 0;
        g_previousHandler = qInstallMessageHandler(countQueuedLists);
        {
            S7Client client;
            client.connectCard(kCard, cardProperties(m_server.port, false));
            const QList<S7::ReadItem> items{readItem(kCard, QStringLiteral("DB1.DBW0"), QStringLiteral("WORD"), 200),
                                            readItem(kCard, QStringLiteral("M0.0"), QStringLiteral("BOOL"))};
            for (int i = 0; i < 5; ++i)
                client.setReadItems(items);
            const int once = g_listsQueued;
            QList<S7::ReadItem> slower = items;
            slower[0].address.period = 300;
            client.setReadItems(slower);
            client.setReadItems(slower);
            const int afterPeriodChange = g_listsQueued;
            client.setReadItems({});
            client.setReadItems({});
            const int afterEmpty = g_listsQueued;
            qInstallMessageHandler(g_previousHandler);
            QLoggingCategory::setFilterRules(QString());
            QCOMPARE(once, 1);
            QCOMPARE(afterPeriodChange, 2);
            QCOMPARE(afterEmpty, 3);
        }
    }

    // A bit write lands in the server's memory; the count of writes in flight follows it.
    void writeReachesServerAndIsCounted()
    {
        QVERIFY(m_server.set(QStringLiteral("M"), 10, QByteArray("\x01", 1)));
        S7Client client;
        Recorder r(&client);
        client.connectCard(kCard, cardProperties(m_server.port));
        QTRY_VERIFY_WITH_TIMEOUT(r.connected(), 5000);
        const quint64 epoch = client.cardState(kCard);
        QString error;
        QVERIFY(client.write(s7Write(kCard, QStringLiteral("M10.3"), QStringLiteral("BOOL"), true), &error));
        QVERIFY(client.write(s7Write(kCard, QStringLiteral("DB1.DBD200"), QStringLiteral("REAL"), -1.5), &error));
        QVERIFY(client.write(s7Write(kCard, QStringLiteral("DB1.DBD204"), QStringLiteral("DINT"), -100000), &error));
        QVERIFY(client.hasPendingWrites(kCard, epoch));
        QVERIFY(!client.hasPendingWrites(kCard, epoch + 1));
        QTRY_COMPARE_WITH_TIMEOUT(r.outcomes.size(), 3, 5000);
        for (const Outcome &o : std::as_const(r.outcomes))
            QVERIFY2(o.success && o.id == kCard, qPrintable(o.error));
        QVERIFY(!client.hasPendingWrites(kCard, epoch));
        QCOMPARE(m_server.get(QStringLiteral("M"), 10, 1).toHex(), QByteArray("09"));
        QCOMPARE(m_server.get(QStringLiteral("DB1"), 200, 8).toHex(), QByteArray("bfc00000fffe7960"));

        client.setReadItems({readItem(kCard, QStringLiteral("DB1.DBD200"), QStringLiteral("REAL")),
                             readItem(kCard, QStringLiteral("DB1.DBD204"), QStringLiteral("DINT"))});
        QTRY_VERIFY_WITH_TIMEOUT(r.samplesWith(QStringLiteral("good")).size() >= 2, 5000);
        for (const S7::Sample &s : r.samplesWith(QStringLiteral("good")))
            QCOMPARE(s.value.toDouble(), s.dataType == QLatin1String("REAL") ? -1.5 : -100000.0);
    }

    // Each write's own answer follows its outcome, in the order of the writes; one whose
    // outcome can no longer arrive (the card is registered anew) is dropped uncalled.
    void writeAnswersFollowTheirWrites()
    {
        S7Client client;
        Recorder r(&client);
        client.connectCard(kCard, cardProperties(m_server.port, true, 10000));
        QTRY_VERIFY_WITH_TIMEOUT(r.connected(), 5000);
        QStringList answers;
        const auto answer = [&](const QString &name) {
            return [&answers, &r, name](bool success, const QString &error) {
                // Told after the card's own report of the same write.
                answers << QStringLiteral("%1 %2 %3").arg(name, success ? QStringLiteral("ok") : error).arg(r.outcomes.size());
            };
        };
        QVERIFY(client.write(s7Write(kCard, QStringLiteral("DB1.DBW40"), QStringLiteral("WORD"), 1), nullptr, answer("a")));
        QVERIFY(client.write(s7Write(kCard, QStringLiteral("DB9.DBW0"), QStringLiteral("WORD"), 2), nullptr, answer("b")));
        QVERIFY(client.write(s7Write(kCard, QStringLiteral("DB1.DBW42"), QStringLiteral("WORD"), 3), nullptr));
        QVERIFY(client.write(s7Write(kCard, QStringLiteral("DB1.DBW44"), QStringLiteral("WORD"), 4), nullptr, answer("d")));
        QTRY_COMPARE_WITH_TIMEOUT(r.outcomes.size(), 4, 5000);
        QCOMPARE(answers.size(), 3);
        QCOMPARE(answers.at(0), QStringLiteral("a ok 1"));
        QVERIFY2(answers.at(1).startsWith(QStringLiteral("b S7 写入失败")) && answers.at(1).endsWith(QStringLiteral(" 2")),
                 qPrintable(answers.at(1)));
        QCOMPARE(answers.at(2), QStringLiteral("d ok 4"));
        QString refused;
        QVERIFY(!client.write(s7Write(kCard, QStringLiteral("IB0"), QStringLiteral("BYTE"), 1), &refused, answer("e")));
        QTest::qWait(50);
        QCOMPARE(answers.size(), 3); // a refused write has no answer

        // Held by the PLC, then the card is registered anew: that write's answer never comes.
        const auto held = std::make_shared<int>(0);
        const std::weak_ptr<int> watch = held;
        QVERIFY(m_server.lock(QStringLiteral("DB1")));
        QVERIFY(client.write(s7Write(kCard, QStringLiteral("DB1.DBW46"), QStringLiteral("WORD"), 5), nullptr,
                             [held, &answers](bool, const QString &) { answers << QStringLiteral("held"); }));
        client.connectCard(kCard, cardProperties(m_server.port, false));
        QVERIFY(m_server.unlock(QStringLiteral("DB1")));
        QTest::qWait(200);
        QCOMPARE(answers.size(), 3);
        // Only this test's own reference is left: the client let the answer go.
        QCOMPARE(watch.use_count(), 1);
    }

    void writeIsRefused_data()
    {
        QTest::addColumn<bool>("registered");
        QTest::addColumn<bool>("connect");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");
        const QString readOnly = QStringLiteral("S7 输入区 I 只读，请选择 DB、M 或 Q 写入");
        const QString notConnected = QStringLiteral("S7 未连接，写入未发送");
        const QString mismatch = QStringLiteral("S7 写入数据与数据类型不符");
        QTest::newRow("input area, unknown card") << false << false << "IB0" << "BYTE" << QByteArray(1, '\1') << readOnly;
        QTest::newRow("input area, connected card") << true << true << "I0.1" << "BOOL" << QByteArray(1, '\1') << readOnly;
        QTest::newRow("unknown card") << false << false << "DB1.DBW0" << "WORD" << QByteArray(2, '\1') << notConnected;
        QTest::newRow("registered, not connected") << true << false << "DB1.DBW0" << "WORD" << QByteArray(2, '\1') << notConnected;
        QTest::newRow("too few bytes") << true << true << "DB1.DBD0" << "REAL" << QByteArray(2, '\1') << mismatch;
        QTest::newRow("too many bytes") << true << true << "M1.0" << "BOOL" << QByteArray(2, '\1') << mismatch;
    }
    void writeIsRefused()
    {
        QFETCH(bool, registered);
        QFETCH(bool, connect);
        QFETCH(QString, address);
        QFETCH(QString, type);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        S7Client client;
        Recorder r(&client);
        if (registered)
            client.connectCard(kCard, cardProperties(m_server.port, connect));
        if (connect)
            QTRY_VERIFY_WITH_TIMEOUT(r.connected(), 5000);
        S7::WriteRequest request{kCard, s7Item(address, type), bytes};
        QString text;
        QVERIFY(!client.write(request, &text));
        QCOMPARE(text, error);
        QVERIFY(!client.write(request, nullptr));
        QVERIFY(!client.hasPendingWrites(kCard, client.cardState(kCard)));
        QTest::qWait(50);
        QVERIFY(r.outcomes.isEmpty());
    }

    // Disconnecting marks every item at once; results of the old life never show later.
    void disconnectMarksItemsAndDropsOldResults()
    {
        S7Client client;
        Recorder r(&client);
        client.connectCard(kCard, cardProperties(m_server.port));
        client.setReadItems({readItem(kCard, QStringLiteral("DB1.DBW0"), QStringLiteral("WORD"), 1),
                             readItem(kCard, QStringLiteral("M0.0"), QStringLiteral("BOOL"), 1)});
        QTRY_VERIFY_WITH_TIMEOUT(r.samples.size() >= 10, 5000);
        const int before = int(r.samples.size());
        client.disconnectCard(kCard);
        QCOMPARE(r.samples.size(), before + 2);
        for (int i = before; i < before + 2; ++i) {
            QCOMPARE(r.samples.at(i).quality, QStringLiteral("disconnected"));
            QVERIFY(!r.samples.at(i).value.isValid());
        }
        QCOMPARE(r.samples.at(before).address, QStringLiteral("DB1.DBW0"));
        QCOMPARE(r.samples.at(before + 1).address, QStringLiteral("M0.0"));
        QCOMPARE(r.statuses.constLast().text, QStringLiteral("S7 未连接"));
        QVERIFY(!r.statuses.constLast().connected);
        QCOMPARE(client.cardState(kCard), quint64(0));
        const int total = r.count();
        QTest::qWait(300);
        QCOMPARE(r.count(), total);

        // A new life connects again with an epoch of its own.
        client.startCard(kCard);
        QTRY_VERIFY_WITH_TIMEOUT(r.connected(), 5000);
        QVERIFY(client.cardState(kCard) > r.samples.at(before).epoch);
        QTRY_VERIFY_WITH_TIMEOUT(r.samples.constLast().quality == QLatin1String("good"), 2000);
    }

    // Registering an id again builds a fresh worker; whatever the first one still had in
    // flight (samples, write outcomes) never reaches the page, and its thread ends.
    void reRegisteringDropsTheFirstWorkersResults()
    {
        S7Client client;
        Recorder r(&client);
        client.connectCard(kCard, cardProperties(m_server.port));
        client.setReadItems({readItem(kCard, QStringLiteral("DB1.DBW0"), QStringLiteral("WORD"), 1)});
        QTRY_VERIFY_WITH_TIMEOUT(r.samples.size() >= 5, 5000);
        for (int i = 0; i < 5; ++i)
            QVERIFY(client.write(s7Write(kCard, QStringLiteral("DB1.DBW400"), QStringLiteral("WORD"), i), nullptr));
        client.connectCard(kCard, cardProperties(m_server.port, false));
        const int total = r.count();
        QTest::qWait(300);
        QCOMPARE(r.count(), total);
        QTRY_COMPARE_WITH_TIMEOUT(threadCount(), m_baseThreads + 1, 2000);
        QCOMPARE(client.cardState(kCard), quint64(0));

        // The new registration has no read list yet and starts cleanly.
        client.startCard(kCard);
        QTRY_VERIFY_WITH_TIMEOUT(r.connected(), 5000);
    }

    // Writes a disconnect or a restart overtakes are answered as failed, each of them; those
    // the worker put out before it heard of the stop are answered as written. (The worker's
    // own test holds exact queues.) The PLC holds the area while the stop is given, so the
    // worker cannot put the whole queue out first however the threads are scheduled.
    void overtakenWritesAreReportedFailed_data()
    {
        QTest::addColumn<bool>("restart");
        QTest::newRow("disconnect") << false;
        QTest::newRow("restart") << true;
    }
    void overtakenWritesAreReportedFailed()
    {
        QFETCH(bool, restart);
        const int count = 10;
        S7Client client;
        Recorder r(&client);
        // A time-out the held write cannot reach before the area is released.
        client.connectCard(kCard, cardProperties(m_server.port, true, 10000));
        QTRY_VERIFY_WITH_TIMEOUT(r.connected(), 5000);
        QVERIFY(m_server.set(QStringLiteral("DB1"), 300, QByteArray(2 * count, '\0')));
        QVERIFY(m_server.lock(QStringLiteral("DB1")));
        for (int i = 0; i < count; ++i)
            QVERIFY(client.write(s7Write(kCard, QStringLiteral("DB1.DBW%1").arg(300 + 2 * i), QStringLiteral("WORD"), 0x1111), nullptr));
        if (restart)
            client.startCard(kCard);
        else
            client.disconnectCard(kCard);
        QVERIFY(m_server.unlock(QStringLiteral("DB1")));
        QTRY_COMPARE_WITH_TIMEOUT(r.outcomes.size(), count, 5000);
        int failed = 0;
        for (const Outcome &o : std::as_const(r.outcomes)) {
            if (!o.success) {
                ++failed;
                QCOMPARE(o.error, QStringLiteral("S7 未连接，写入未发送"));
            }
        }
        // At most the write the PLC held was out when the stop came.
        QVERIFY2(failed >= count - 1, qPrintable(QString::number(failed)));
        const QByteArray memory = m_server.get(QStringLiteral("DB1"), 300, 2 * count);
        QCOMPARE(int(memory.count(QByteArray("\x11\x11"))), count - failed);
        QTest::qWait(100);
        QCOMPARE(r.outcomes.size(), count);
    }

    // The server goes away and comes back: the loss text, markers, attempts a second apart,
    // and a new epoch whose samples pass while the old epoch's do not.
    void serverLossAndReturn()
    {
        S7Client client;
        Recorder r(&client);
        client.connectCard(kCard, cardProperties(m_server.port));
        client.setReadItems({readItem(kCard, QStringLiteral("DB1.DBW0"), QStringLiteral("WORD"), 100)});
        QTRY_VERIFY_WITH_TIMEOUT(r.connected() && !r.samples.isEmpty(), 5000);
        const quint64 epoch = client.cardState(kCard);
        QVERIFY(client.write(s7Write(kCard, QStringLiteral("DB1.DBW2"), QStringLiteral("WORD"), 5), nullptr));
        QTRY_COMPARE_WITH_TIMEOUT(r.outcomes.size(), 1, 5000);

        QVERIFY(m_server.pause());
        QTRY_VERIFY_WITH_TIMEOUT(!r.connected(), 5000);
        const Status lost = r.statuses.constLast();
        QVERIFY2(lost.text.startsWith(QStringLiteral("S7 连接断开：")), qPrintable(lost.text));
        QCOMPARE(r.errors.constLast(), kCard + u'|' + lost.text);
        QCOMPARE(client.cardState(kCard), quint64(0));
        QVERIFY(!client.hasPendingWrites(kCard, epoch));
        QTRY_VERIFY_WITH_TIMEOUT(!r.samplesWith(QStringLiteral("disconnected")).isEmpty(), 2000);
        QCOMPARE(r.samplesWith(QStringLiteral("disconnected")).constFirst().epoch, epoch);

        const auto attemptsSinceLoss = [&] {
            QList<qint64> out;
            for (const Status &s : std::as_const(r.statuses))
                if (s.at > lost.at && s.text == QStringLiteral("正在连接 S7…"))
                    out.append(s.at);
            return out;
        };
        // Two attempts about a second apart; waited for rather than counted after a fixed time.
        QTRY_VERIFY_WITH_TIMEOUT(attemptsSinceLoss().size() >= 2, 6000);
        const QList<qint64> attempts = attemptsSinceLoss();
        // Seen here on arrival, after the worker's emission: on a loaded machine one status
        // may wait in the queue longer than the next, so only "about a second" is checked
        // here. The worker's own test holds the exact 1000 ms.
        QVERIFY2(attempts.at(0) - lost.at >= 600, qPrintable(QString::number(attempts.at(0) - lost.at)));
        for (int i = 1; i < attempts.size(); ++i)
            QVERIFY(attempts.at(i) - attempts.at(i - 1) >= 600);

        QVERIFY(m_server.resume());
        QTRY_VERIFY_WITH_TIMEOUT(r.connected(), 5000);
        QCOMPARE(client.cardState(kCard), epoch + 1);
        QTRY_VERIFY_WITH_TIMEOUT(r.samples.constLast().epoch == epoch + 1, 2000);
        QCOMPARE(r.samples.constLast().quality, QStringLiteral("good"));
    }

    // A connect attempt that hangs is abandoned silently when the card is disconnected
    // meanwhile: whether the TCP connect itself hangs or the PLC never answers the ISO
    // connection request.
    void disconnectDuringBlockedConnectEmitsNothingLater_data()
    {
        QTest::addColumn<bool>("tcpHangs");
        QTest::newRow("TCP connect hangs") << true;
        QTest::newRow("ISO request unanswered") << false;
    }
    void disconnectDuringBlockedConnectEmitsNothingLater()
    {
        QFETCH(bool, tcpHangs);
        linktest::HangingPort hanging;
        SilentListener silent;
        const quint16 port = tcpHangs ? hanging.open() : (silent.start() ? silent.port() : 0);
        QVERIFY(port != 0);
        S7Client client;
        Recorder r(&client);
        client.connectCard(kCard, cardProperties(port, true, 800));
        client.setReadItems({readItem(kCard, QStringLiteral("DB1.DBW0"), QStringLiteral("WORD"))});
        QTRY_COMPARE_WITH_TIMEOUT(r.statuses.size(), 1, 2000);
        QCOMPARE(r.statuses.at(0).text, QStringLiteral("正在连接 S7…"));
        QTest::qWait(100);
        client.disconnectCard(kCard);
        const int total = r.count();
        QCOMPARE(r.statuses.constLast().text, QStringLiteral("S7 未连接"));
        // Well past the attempt's time-outs and a reconnect interval.
        QTest::qWait(3500);
        QCOMPARE(r.count(), total);
    }

    // Destroying the client (a page stopping) does not wait for a hanging connect; the
    // worker's thread ends by itself once the call gives up.
    void destroyingDuringBlockedConnectReturnsAtOnce()
    {
        SilentListener silent;
        QVERIFY(silent.start());
        auto *client = new S7Client;
        Recorder r(client);
        client->connectCard(kCard, cardProperties(silent.port(), true, 3000));
        QTRY_COMPARE_WITH_TIMEOUT(r.statuses.size(), 1, 2000);
        QTest::qWait(100);
        QCOMPARE(threadCount(), m_baseThreads + 1);
        QElapsedTimer t;
        t.start();
        delete client;
        // Well below the attempt's own 3000 ms, with room for a loaded machine.
        QVERIFY2(t.elapsed() < 2000, qPrintable(QString::number(t.elapsed())));
        QTRY_COMPARE_WITH_TIMEOUT(threadCount(), m_baseThreads, 15000);
    }

    // At application quit the client joins its threads: bounded by the card's time-outs.
    void quitDuringBlockedConnectIsBounded()
    {
        SilentListener silent;
        QVERIFY(silent.start());
        S7Client client;
        Recorder r(&client);
        client.connectCard(kCard, cardProperties(silent.port(), true, 800));
        QTRY_COMPARE_WITH_TIMEOUT(r.statuses.size(), 1, 2000);
        QCOMPARE(threadCount(), m_baseThreads + 1);
        QElapsedTimer t;
        t.start();
        QVERIFY(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
        const qint64 took = t.elapsed();
        QTRY_COMPARE_WITH_TIMEOUT(threadCount(), m_baseThreads, 1000); // joined, then the OS lets it go
        // Connect, ISO handshake and PDU negotiation each wait at most the time-out.
        QVERIFY2(took < 3 * 800 + 1000, qPrintable(QString::number(took)));
        const int total = r.count();
        QTest::qWait(200);
        QCOMPARE(r.count(), total);
    }

private:
    S7TestServer m_server;
    int m_baseThreads = 0;
};

QTEST_MAIN(TestS7Client)
#include "tst_s7client.moc"
