// The S7 worker against Snap7's own server: reads, writes, refusals, connection loss and
// what happens to writes the connection can no longer carry. The worker runs in the
// test's thread here, so its Snap7 calls block the test between events.
#include "comm/link/linktestkit.h"
#include "comm/s7/s7worker.h"
#include "s7testitems.h"
#include "s7testpeer.h"

#include <QElapsedTimer>
#include <QTest>

using namespace vtl;
using namespace vtltest;

namespace {

// One state signal as it arrived. The tests find these by position: index 0 is the connecting
// report, index 1 the connected or failed one, and index 2, where it exists, the loss.
struct StateEvent
{
    // Milliseconds on the recorder's own clock, the same clock that fills sampleTimes, so the two
    // can be subtracted.
    qint64 at;
    quint64 life;
    quint64 epoch;
    bool connected;
    QString message;
    bool error;
    int order; // position among all recorded events
};

// One answer to an enqueued write. life and epoch are what the answer carried, which may differ
// from the worker's current ones.
struct WrittenEvent
{
    quint64 life;
    quint64 epoch;
    bool success;
    QString error;
    int order; // position among all recorded events
};

// Everything a worker says, in order, with the moment it was said.
class WorkerRecorder
{
public:
    // Must be constructed before the worker is started, or the first connecting report is missed
    // and the index-based checks on states no longer line up.
    explicit WorkerRecorder(S7Worker *worker)
    {
        clock.start();
        QObject::connect(worker, &S7Worker::state, worker,
                         [this](quint64 life, quint64 epoch, bool connected, const QString &message, bool error) {
                             // The events counter is shared by all four handlers, so order values
                             // taken from states and from written can be compared with each other
                             // even when both fall in the same millisecond.
                             states.append({clock.elapsed(), life, epoch, connected, message, error, events++});
                         });
        QObject::connect(worker, &S7Worker::sample, worker, [this](quint64, const S7::Sample &s) {
            samples.append(s);
            // sampleTimes runs parallel to samples: index i in one belongs to index i in the
            // other, so the two must be appended together.
            sampleTimes.append(clock.elapsed());
            ++events;
        });
        QObject::connect(worker, &S7Worker::written, worker,
                         [this](quint64 life, quint64 epoch, bool success, const QString &error) {
                             written.append({life, epoch, success, error, events++});
                         });
        QObject::connect(worker, &S7Worker::readProblem, worker, [this](quint64, const QString &message) {
            problems.append(message);
            ++events;
        });
    }

    // Matches address, type and quality exactly, since the same address read as two types counts
    // as two items. Gives copies, so the result stays valid while further samples arrive.
    QList<S7::Sample> samplesOf(const QString &address, const QString &type, const QString &quality) const
    {
        QList<S7::Sample> out;
        for (const S7::Sample &s : samples)
            if (s.address == address && s.dataType == type && s.quality == quality)
                out.append(s);
        return out;
    }
    // The latest state alone decides, so a connecting or lost report after a good connection turns
    // this false again.
    bool connected() const { return !states.isEmpty() && states.constLast().connected; }

    QElapsedTimer clock;
    QList<StateEvent> states;
    QList<S7::Sample> samples;
    QList<qint64> sampleTimes;
    QList<WrittenEvent> written;
    QStringList problems;
    int events = 0;
};

// One worker of life 1 on the shared server, started and connected.
struct Fixture
{
    // The token starts at 1 to match the life passed to start() below. The port argument replaces
    // whatever port base holds, so a test that needs another port passes it here and not in the
    // settings.
    explicit Fixture(quint16 port, const S7Settings &base = S7Settings())
        : token(std::make_shared<std::atomic<quint64>>(1)), settings(base)
    {
        settings.port = port;
        worker = std::make_unique<S7Worker>(settings, token);
        // Attached before start(), so that even a report sent from inside that call is recorded.
        recorder = std::make_unique<WorkerRecorder>(worker.get());
        worker->start(QStringLiteral("plc"), settings, 1);
    }
    // Runs the event loop in 10 ms slices for up to 5 s, because the worker lives in this thread
    // and makes no progress while the test blocks. Returns false on timeout and leaves the failing
    // to the caller's QVERIFY.
    bool waitConnected() const
    {
        QElapsedTimer t;
        t.start();
        while (!recorder->connected() && t.elapsed() < 5000)
            QTest::qWait(10);
        return recorder->connected();
    }
    // Epoch of the latest state report. Needs at least one recorded state, so call it after
    // waitConnected() has succeeded.
    quint64 epoch() const { return recorder->states.constLast().epoch; }

    // Shared with the worker. A test stores 2 here to make life 1 outdated while the worker still
    // holds writes from it.
    S7Worker::LifeToken token;
    S7Settings settings;
    std::unique_ptr<S7Worker> worker;
    std::unique_ptr<WorkerRecorder> recorder;
};

} // namespace

// The tests share one server and its memory, while each test that needs a worker builds its own
// Fixture, so epochs start afresh. Tests that check memory use their own offsets in DB1; keep that
// up when adding one.
class TestS7Worker : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the tests. If the server does not start, Qt Test skips the rest instead of
    // letting them run into timeouts one by one.
    void initTestCase()
    {
        qRegisterMetaType<S7::Sample>();
        QVERIFY2(m_server.start(), "Snap7 test server did not start (run scripts/setup.sh)");
    }

    void readsEachDataTypeFromServerMemory_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("area");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QByteArray>("memory");
        QTest::addColumn<QVariant>("expected");
        // 0x08 is 0000 1000 in binary, so bit 3 reads true and bit 2, in the next row, reads false
        // from the same byte.
        QTest::newRow("BOOL bit 3 of a DB byte") << "DB1.DBX20.3" << "BOOL" << "DB1" << 20 << QByteArray("\x08", 1) << QVariant(true);
        QTest::newRow("BOOL clear bit") << "DB1.DBX20.2" << "BOOL" << "DB1" << 20 << QByteArray("\x08", 1) << QVariant(false);
        QTest::newRow("BYTE") << "DB1.DBB21" << "BYTE" << "DB1" << 21 << QByteArray("\xFE", 1) << QVariant(254);
        QTest::newRow("SINT negative") << "DB1.DBB22" << "SINT" << "DB1" << 22 << QByteArray("\x80", 1) << QVariant(-128);
        QTest::newRow("WORD") << "DB1.DBW24" << "WORD" << "DB1" << 24 << QByteArray("\xFF\xFE", 2) << QVariant(65534);
        // Same bytes as the WORD row: 0xFFFE is 65534 unsigned, but 65534 - 65536 = -2 as a signed
        // 16-bit value.
        QTest::newRow("INT negative") << "DB1.DBW26" << "INT" << "DB1" << 26 << QByteArray("\xFF\xFE", 2) << QVariant(-2);
        // 4294967295 does not fit a signed 32-bit int, so the expectation is a double, which holds
        // it exactly.
        QTest::newRow("DWORD max") << "DB1.DBD28" << "DWORD" << "DB1" << 28 << QByteArray("\xFF\xFF\xFF\xFF", 4) << QVariant(4294967295.0);
        QTest::newRow("DINT big-endian") << "DB1.DBD32" << "DINT" << "DB1" << 32 << QByteArray("\x12\x34\x56\x78", 4) << QVariant(0x12345678);
        // The explicit length matters: without it the byte array would end at the first zero byte.
        // 0x41200000 has exponent 130 - 127 = 3 and fraction 1.25, giving 1.25 * 8 = 10.
        QTest::newRow("REAL") << "DB1.DBD36" << "REAL" << "DB1" << 36 << QByteArray("\x41\x20\x00\x00", 4) << QVariant(10.0);
        // The expected number is the 32-bit float nearest to -pi, widened to double. Pi with full
        // double precision would differ by about 9e-8, too much for QCOMPARE's tolerance on
        // doubles.
        QTest::newRow("REAL in DB2") << "DB2.DBD0" << "REAL" << "DB2" << 0 << QByteArray("\xC0\x49\x0F\xDB", 4) << QVariant(double(-3.14159274101257324));
        QTest::newRow("BOOL in M") << "M5.1" << "BOOL" << "M" << 5 << QByteArray("\x02", 1) << QVariant(true);
        QTest::newRow("BYTE in I") << "IB3" << "BYTE" << "I" << 3 << QByteArray("\x7F", 1) << QVariant(127);
        QTest::newRow("WORD in Q") << "QW2" << "WORD" << "Q" << 2 << QByteArray("\x12\x34", 2) << QVariant(0x1234);
    }
    void readsEachDataTypeFromServerMemory()
    {
        QFETCH(QString, address);
        QFETCH(QString, type);
        QFETCH(QString, area);
        QFETCH(int, offset);
        QFETCH(QByteArray, memory);
        QFETCH(QVariant, expected);
        // Memory is filled before the worker exists, so the first good sample must already carry
        // the expected value.
        QVERIFY(m_server.set(area, offset, memory));

        Fixture f(m_server.port);
        f.worker->setReadItems({s7Item(address, type)});
        QVERIFY(f.waitConnected());
        QTRY_VERIFY_WITH_TIMEOUT(!f.recorder->samplesOf(address, type, QStringLiteral("good")).isEmpty(), 5000);
        const S7::Sample s = f.recorder->samplesOf(address, type, QStringLiteral("good")).constFirst();
        QCOMPARE(s.cardId, QStringLiteral("plc"));
        // Life 1 in the upper 32 bits plus 1 for the first connection: 4294967296 + 1 =
        // 4294967297.
        QCOMPARE(s.epoch, (quint64(1) << 32) + 1);
        QCOMPARE(s.timestamp.timeSpec(), Qt::UTC);
        // Every numeric type in the table is at most 32 bits wide, so comparing as double loses
        // nothing.
        if (type == QLatin1String("BOOL"))
            QCOMPARE(s.value.toBool(), expected.toBool());
        else
            QCOMPARE(s.value.toDouble(), expected.toDouble());
    }

    // Two bindings of DB1.DBD4 as REAL (1000 ms and 200 ms) are one item read every 200 ms;
    // the same address as DINT is an item of its own at the card's period.
    void mergesIdenticalItemsAtTheFastestPeriod()
    {
        S7Settings settings;
        // The DINT item names no period of its own and falls back to this one.
        settings.period = 500;
        Fixture f(m_server.port, settings);
        f.worker->setReadItems({s7Item(QStringLiteral("DB1.DBD4"), QStringLiteral("REAL"), 1000),
                                s7Item(QStringLiteral("DB1.DBD4"), QStringLiteral("REAL"), 200),
                                s7Item(QStringLiteral("DB1.DBD4"), QStringLiteral("DINT"))});
        QVERIFY(f.waitConnected());
        // Long enough for REAL reads at about 0, 200, 400, 600, 800 and 1000 ms, six in all, and
        // DINT reads at about 0, 500 and 1000 ms, three in all. The ranges below allow for timer
        // drift.
        QTest::qWait(1100);
        QList<qint64> realTimes;
        int dints = 0;
        for (int i = 0; i < f.recorder->samples.size(); ++i) {
            const S7::Sample &s = f.recorder->samples.at(i);
            QCOMPARE(s.quality, QStringLiteral("good"));
            if (s.dataType == QLatin1String("REAL"))
                realTimes.append(f.recorder->sampleTimes.at(i));
            else
                ++dints;
        }
        QVERIFY2(realTimes.size() >= 5 && realTimes.size() <= 7, qPrintable(QString::number(realTimes.size())));
        // Counts alone could hide a duplicate read. An unmerged 1000 ms binding would put two REAL
        // samples almost on top of each other; 180 leaves 20 ms of slack under the 200 ms period.
        for (int i = 1; i < realTimes.size(); ++i)
            QVERIFY2(realTimes.at(i) - realTimes.at(i - 1) >= 180, qPrintable(QString::number(realTimes.at(i) - realTimes.at(i - 1))));
        QVERIFY2(dints >= 2 && dints <= 3, qPrintable(QString::number(dints)));
    }

    // A DB the PLC does not have: a bad sample at every period, one problem report, and the
    // connection and the other items carry on.
    void refusedReadGivesBadSamplesAndOneReport()
    {
        Fixture f(m_server.port);
        f.worker->setReadItems({s7Item(QStringLiteral("DB99.DBW0"), QStringLiteral("WORD"), 100),
                                s7Item(QStringLiteral("DB1.DBW0"), QStringLiteral("WORD"), 100)});
        QVERIFY(f.waitConnected());
        // Room for about seven reads at 100 ms; the checks ask for five to tolerate a slow
        // machine.
        QTest::qWait(700);
        const auto bad = f.recorder->samplesOf(QStringLiteral("DB99.DBW0"), QStringLiteral("WORD"), QStringLiteral("bad"));
        QVERIFY2(bad.size() >= 5, qPrintable(QString::number(bad.size())));
        // A bad sample carries an invalid QVariant, so a failed read cannot be taken for a real
        // zero or for the last good value.
        for (const S7::Sample &s : bad)
            QVERIFY(!s.value.isValid());
        // At least five failed reads but a single report: a repeated failure of the same item must
        // not repeat the message.
        QCOMPARE(f.recorder->problems.size(), 1);
        QVERIFY2(f.recorder->problems.constFirst().startsWith(QStringLiteral("S7 读取 DB99.DBW0 失败：")),
                 qPrintable(f.recorder->problems.constFirst()));
        QVERIFY(f.recorder->samplesOf(QStringLiteral("DB1.DBW0"), QStringLiteral("WORD"), QStringLiteral("good")).size() >= 5);
        QCOMPARE(f.recorder->states.size(), 2); // connecting, connected: never lost
    }

    void writesReachServerMemory_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("area");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        // Bit 3 is 0x08: 0x81 | 0x08 = 0x89. The other set bits in the byte have to survive, so a
        // write of the whole byte as 1 would fail here.
        QTest::newRow("BOOL M10.3 sets one bit") << "M10.3" << "BOOL" << QVariant(true) << "M" << 10 << QByteArray("\x81", 1) << QByteArray("\x89", 1);
        // The reverse case: 0xFF with 0x08 cleared is 0xF7.
        QTest::newRow("BOOL M10.3 clears one bit") << "M10.3" << "BOOL" << QVariant(false) << "M" << 10 << QByteArray("\xFF", 1) << QByteArray("\xF7", 1);
        // Four bytes are compared for a two-byte write, which shows that the bytes behind the word
        // stay untouched.
        QTest::newRow("WORD DB1.DBW2") << "DB1.DBW2" << "WORD" << QVariant(0x1234) << "DB1" << 2 << QByteArray("\0\0\0\0", 4) << QByteArray("\x12\x34\0\0", 4);
        QTest::newRow("REAL big-endian") << "DB1.DBD8" << "REAL" << QVariant(2.5) << "DB1" << 8 << QByteArray(4, '\0') << QByteArray("\x40\x20\x00\x00", 4);
        QTest::newRow("DINT big-endian") << "DB1.DBD12" << "DINT" << QVariant(-2) << "DB1" << 12 << QByteArray(4, '\0') << QByteArray("\xFF\xFF\xFF\xFE", 4);
        QTest::newRow("BYTE in Q") << "QB1" << "BYTE" << QVariant(200) << "Q" << 1 << QByteArray(1, '\0') << QByteArray("\xC8", 1);
    }
    // Written, then read back through the worker: the value comes back as it went out.
    void writesReachServerMemory()
    {
        QFETCH(QString, address);
        QFETCH(QString, type);
        QFETCH(QVariant, value);
        QFETCH(QString, area);
        QFETCH(int, offset);
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QVERIFY(m_server.set(area, offset, before));

        Fixture f(m_server.port);
        QVERIFY(f.waitConnected());
        // Life and epoch must be those of the live connection, which is why the epoch is read only
        // after waitConnected(); a mismatch is refused without sending.
        f.worker->enqueueWrite(s7Write(QStringLiteral("plc"), address, type, value), 1, f.epoch());
        QTRY_COMPARE_WITH_TIMEOUT(f.recorder->written.size(), 1, 5000);
        QVERIFY2(f.recorder->written.constFirst().success, qPrintable(f.recorder->written.constFirst().error));
        QCOMPARE(m_server.get(area, offset, int(after.size())).toHex(), after.toHex());

        // Reading starts only after the write is confirmed, so the first good sample cannot hold
        // the value from before it.
        f.worker->setReadItems({s7Item(address, type)});
        QTRY_VERIFY_WITH_TIMEOUT(!f.recorder->samplesOf(address, type, QStringLiteral("good")).isEmpty(), 5000);
        const QVariant back = f.recorder->samplesOf(address, type, QStringLiteral("good")).constFirst().value;
        if (type == QLatin1String("BOOL"))
            QCOMPARE(back.toBool(), value.toBool());
        else
            QCOMPARE(back.toDouble(), value.toDouble());
    }

    void refusedWriteKeepsTheConnection()
    {
        Fixture f(m_server.port);
        QVERIFY(f.waitConnected());
        // The first write is refused for its missing DB, the second is valid. Answers come in
        // queue order, so index 0 below is the refusal and index 1 the success.
        f.worker->enqueueWrite(s7Write(QStringLiteral("plc"), QStringLiteral("DB99.DBW0"), QStringLiteral("WORD"), 1), 1, f.epoch());
        f.worker->enqueueWrite(s7Write(QStringLiteral("plc"), QStringLiteral("DB1.DBW40"), QStringLiteral("WORD"), 7), 1, f.epoch());
        QTRY_COMPARE_WITH_TIMEOUT(f.recorder->written.size(), 2, 5000);
        QVERIFY(!f.recorder->written.at(0).success);
        QVERIFY2(f.recorder->written.at(0).error.startsWith(QStringLiteral("S7 写入失败：")), qPrintable(f.recorder->written.at(0).error));
        QVERIFY(f.recorder->written.at(1).success);
        QVERIFY(f.recorder->connected());
        QCOMPARE(m_server.get(QStringLiteral("DB1"), 40, 2).toHex(), QByteArray("0007"));
    }

    // Each row gets one thing wrong: the first an old life with the current epoch, the second the
    // current life with an epoch one too low.
    void writeForAnotherConnectionIsRefused_data()
    {
        QTest::addColumn<quint64>("life");
        QTest::addColumn<quint64>("epochOffset");
        QTest::newRow("earlier life") << quint64(0) << quint64(0);
        QTest::newRow("earlier epoch") << quint64(1) << quint64(1);
    }
    void writeForAnotherConnectionIsRefused()
    {
        QFETCH(quint64, life);
        QFETCH(quint64, epochOffset);
        Fixture f(m_server.port);
        QVERIFY(f.waitConnected());
        const quint64 epoch = f.epoch() - epochOffset;
        f.worker->enqueueWrite(s7Write(QStringLiteral("plc"), QStringLiteral("DB1.DBW44"), QStringLiteral("WORD"), 9), life, epoch);
        // Compared at once, without running the event loop: the refusal must be answered inside
        // enqueueWrite() itself.
        QCOMPARE(f.recorder->written.size(), 1);
        // The answer repeats the life and epoch the caller passed, not the worker's current ones,
        // so the caller can tell which write it belongs to.
        QCOMPARE(f.recorder->written.at(0).life, life);
        QCOMPARE(f.recorder->written.at(0).epoch, epoch);
        QVERIFY(!f.recorder->written.at(0).success);
        QCOMPARE(f.recorder->written.at(0).error, QStringLiteral("S7 未连接，写入未发送"));
    }

    // Refused without automatic reconnection: one attempt, one report, one marker per item.
    void refusedConnectionWithoutReconnectTriesOnce()
    {
        S7Settings settings;
        settings.autoReconnect = false;
        Fixture f(linktest::closedPort(), settings);
        f.worker->setReadItems({s7Item(QStringLiteral("DB1.DBW0"), QStringLiteral("WORD")),
                                s7Item(QStringLiteral("M0.0"), QStringLiteral("BOOL"))});
        // Retries come 1000 ms apart when enabled, so 2500 ms would expose at least one unwanted
        // attempt as extra states.
        QTest::qWait(2500);
        QCOMPARE(f.recorder->states.size(), 2);
        QCOMPARE(f.recorder->states.at(0).message, QStringLiteral("正在连接 S7…"));
        QVERIFY(!f.recorder->states.at(0).error);
        QVERIFY2(f.recorder->states.at(1).message.startsWith(QStringLiteral("S7 连接断开：")), qPrintable(f.recorder->states.at(1).message));
        QVERIFY(f.recorder->states.at(1).error);
        QCOMPARE(f.recorder->samples.size(), 2);
        for (const S7::Sample &s : f.recorder->samples) {
            QCOMPARE(s.quality, QStringLiteral("disconnected"));
            QVERIFY(!s.value.isValid());
        }
    }

    // The server goes away: the loss is reported with its text, every item is marked
    // disconnected, attempts follow 1000 ms apart, and the return is a new epoch whose
    // first samples come at once.
    void serverLossReconnectsWithNewEpoch()
    {
        Fixture f(m_server.port);
        // The long period keeps scheduled reads out of the way: one sample comes on connecting,
        // and the next is not due for 5 s.
        f.worker->setReadItems({s7Item(QStringLiteral("DB1.DBW0"), QStringLiteral("WORD"), 5000)});
        QVERIFY(f.waitConnected());
        const quint64 firstEpoch = f.epoch();
        QTRY_COMPARE_WITH_TIMEOUT(f.recorder->samples.size(), 1, 5000);

        QVERIFY(m_server.pause());
        // The lost connection shows at the next request: make one due now.
        f.worker->enqueueWrite(s7Write(QStringLiteral("plc"), QStringLiteral("DB1.DBW50"), QStringLiteral("WORD"), 1), 1, firstEpoch);
        QTRY_VERIFY_WITH_TIMEOUT(!f.recorder->connected() && f.recorder->states.size() >= 3, 5000);
        // Index 2 is the first report after connecting and connected, hence the loss itself and
        // not a later attempt.
        const StateEvent lost = f.recorder->states.at(2);
        QVERIFY(lost.error);
        QVERIFY2(lost.message.startsWith(QStringLiteral("S7 连接断开：")), qPrintable(lost.message));
        QTRY_VERIFY_WITH_TIMEOUT(!f.recorder->samplesOf(QStringLiteral("DB1.DBW0"), QStringLiteral("WORD"), QStringLiteral("disconnected")).isEmpty(), 2000);

        // Time for attempts at about 1000 and 2000 ms after the loss.
        QTest::qWait(2600);
        QList<qint64> attempts;
        for (const StateEvent &s : std::as_const(f.recorder->states))
            if (s.message == QStringLiteral("正在连接 S7…") && s.at > lost.at)
                attempts.append(s.at);
        QVERIFY2(attempts.size() >= 2, qPrintable(QString::number(attempts.size())));
        // The first attempt also waits the full interval instead of following the loss directly.
        // 990 allows 10 ms for rounding and timer tolerance.
        QVERIFY(attempts.constFirst() - lost.at >= 990);
        for (int i = 1; i < attempts.size(); ++i)
            QVERIFY2(attempts.at(i) - attempts.at(i - 1) >= 990, qPrintable(QString::number(attempts.at(i) - attempts.at(i - 1))));

        QVERIFY(m_server.resume());
        QTRY_VERIFY_WITH_TIMEOUT(f.recorder->connected(), 5000);
        // Several attempts failed in between, yet the epoch rises by just one: only a connection
        // that comes up takes a new number.
        QCOMPARE(f.epoch(), firstEpoch + 1);
        // The item's 5000 ms schedule starts again at once on the new connection.
        const qint64 back = f.recorder->states.constLast().at;
        // If the old 5000 ms schedule were simply continued, no sample would be certain within
        // this second, and the last one would still be the disconnected marker.
        QTRY_VERIFY_WITH_TIMEOUT(f.recorder->samples.constLast().epoch == firstEpoch + 1, 1000);
        QCOMPARE(f.recorder->samples.constLast().quality, QStringLiteral("good"));
        QVERIFY(f.recorder->sampleTimes.constLast() - back < 500);
    }

    // Writes the connection can no longer carry each get a failed answer, before the loss
    // is reported; the one on the wire is reported as of unknown outcome.
    void queuedWritesFailWhenTheConnectionDrops()
    {
        Fixture f(m_server.port);
        QVERIFY(f.waitConnected());
        QVERIFY(m_server.pause());
        // The three calls run without returning to the event loop, so all of them are queued
        // before the worker meets the dead connection.
        for (int i = 0; i < 3; ++i)
            f.worker->enqueueWrite(s7Write(QStringLiteral("plc"), QStringLiteral("DB1.DBW60"), QStringLiteral("WORD"), i), 1, f.epoch());
        QTRY_VERIFY_WITH_TIMEOUT(!f.recorder->connected(), 5000);
        // Resumed before the checks, because a failing check returns from the test at once and
        // would leave the shared server paused for the tests after it.
        QVERIFY(m_server.resume());
        QCOMPARE(f.recorder->written.size(), 3);
        // The first write was already being sent, so the PLC may or may not have carried it out.
        // It is neither called unsent nor repeated; the two behind it never left the queue and get
        // the definite text.
        QVERIFY2(f.recorder->written.at(0).error.startsWith(QStringLiteral("S7 写入结果未知，未自动重发：")), qPrintable(f.recorder->written.at(0).error));
        for (int i = 1; i < 3; ++i)
            QCOMPARE(f.recorder->written.at(i).error, QStringLiteral("S7 未连接，写入未发送"));
        for (const WrittenEvent &w : std::as_const(f.recorder->written))
            QVERIFY(!w.success);
        // All three answers precede the state that reports the loss.
        const StateEvent lost = f.recorder->states.at(2);
        QVERIFY(!lost.connected && lost.error);
        QVERIFY(f.recorder->written.at(2).order < lost.order);
    }

    void queuedWritesFailOnStopAndRestart_data()
    {
        QTest::addColumn<bool>("restart");
        QTest::newRow("stop") << false;
        QTest::newRow("restart") << true;
    }
    void queuedWritesFailOnStopAndRestart()
    {
        QFETCH(bool, restart);
        Fixture f(m_server.port);
        QVERIFY(f.waitConnected());
        const quint64 epoch = f.epoch();
        // enqueueWrite() only queues a valid write; sending needs the event loop. Any wait between
        // here and the stop or restart would let the writes go out and break the test.
        f.worker->enqueueWrite(s7Write(QStringLiteral("plc"), QStringLiteral("DB1.DBW70"), QStringLiteral("WORD"), 1), 1, epoch);
        f.worker->enqueueWrite(s7Write(QStringLiteral("plc"), QStringLiteral("DB1.DBW72"), QStringLiteral("WORD"), 2), 1, epoch);
        if (restart) {
            // The token moves on before the worker is told, so the worker has to answer the old
            // writes at a moment when their life is already outdated.
            f.token->store(2);
            f.worker->start(QStringLiteral("plc"), f.settings, 2);
        } else {
            f.token->store(2);
            f.worker->stop();
        }
        // No event loop has run since the writes were queued, so both answers must come from
        // within start() or stop().
        QCOMPARE(f.recorder->written.size(), 2);
        for (const WrittenEvent &w : std::as_const(f.recorder->written)) {
            // The token says 2 by now, but the answers keep life 1 and the old epoch, those of the
            // writes they belong to.
            QCOMPARE(w.life, quint64(1));
            QCOMPARE(w.epoch, epoch);
            QVERIFY(!w.success);
            QCOMPARE(w.error, QStringLiteral("S7 未连接，写入未发送"));
        }
        // Covers DBW70 and DBW72 together. No other test writes these bytes, so any value but zero
        // means a dropped write reached the server.
        QCOMPARE(m_server.get(QStringLiteral("DB1"), 70, 4).toHex(), QByteArray("00000000"));
    }

private:
    // One server for the whole run. A test that pauses it has to resume it, since the following
    // tests connect to the same port.
    S7TestServer m_server;
};

// Creates the application object that the timers and event loop rely on. The moc include after it
// is needed because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestS7Worker)
#include "tst_s7worker.moc"
