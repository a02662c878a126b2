/*
 * Runs a Modbus master against an in-memory link and checks which frames it writes, in what order
 * requests end and what each callback receives. A test sends requests through a harness, feeds
 * back reply bodies by hand or lets the deadline pass, then compares the recorded names and
 * results. Writing, replying and closing all run synchronously, so most checks follow directly on
 * the call; only time-outs need the event loop. The central rule under test is that a refused
 * request returns an empty frame and never hears back, while an accepted one gets its callback
 * once, unless it is evicted from a full queue or its master is deleted.
 */
#include "comm/link/link.h"
#include "comm/modbus/modbusmaster.h"
#include "core/parsing/modbusframing.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QtTest>

using namespace vtl;

namespace {

// A link whose device is a list: what the master writes is kept, replies are handed in.
class FakeLink : public Link
{
public:
    using Link::parser;
    using Link::receiveBytes;

    bool open = true;
    // Makes writeRaw() report -1 while isConnected() stays true, so a failed write can be tested
    // apart from a closed link.
    bool failWrites = false;
    QByteArrayList written;

    QString description() const override { return QStringLiteral("fake"); }
    bool isConnected() const override { return open; }
    void close() override
    {
        // Cleared before the signal, so a receiver of connectedChanged that asks isConnected()
        // already gets false.
        open = false;
        resetDefaultSource();
        Q_EMIT connectedChanged(false);
    }
    qint64 writeRaw(const QByteArray &bytes) override
    {
        // A failed write is not recorded, so the size of written counts successful writes only.
        if (failWrites)
            return -1;
        written << bytes;
        return bytes.size();
    }
    // Appends the CRC, so the hex bodies in the tests leave it out. The bytes are handled inside
    // this call: callbacks, and the write of the next queued request, have happened when it
    // returns.
    void reply(const QByteArray &body) { receiveBytes(parser(), body + crc16Modbus(body), 0); }
};

// Builds a function 3 request by default. The bit tests start from it too, then switch the
// function to 6 and set the bit fields.
ModbusRequest read(int slave, int address, int count = 1, int function = 3)
{
    ModbusRequest r;
    r.slave = slave;
    r.function = function;
    r.address = address;
    r.count = count;
    return r;
}

struct Harness
{
    FakeLink link;
    QStringList order;
    QList<ModbusResult> results;

    // The RTU mode has to be set before a test sends or replies, because reply() produces RTU
    // bodies with a CRC.
    Harness() { link.setParseMode(QStringLiteral("modbus"), {}); }
    ModbusMaster *master() { return link.modbusMaster(); }
    // The callback captures this, so the harness must stay in place while requests are pending.
    // Both lists grow together: order.at(i) names the request that results.at(i) belongs to.
    ModbusMaster::Callback note(const QString &name)
    {
        return [this, name](const ModbusResult &r) {
            order << name;
            results << r;
        };
    }
};

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name. Every test that needs a link builds its own Harness, so no queue or timer
// state carries over.
class TestModbusMaster : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readMatchesReply();
    void exceptionReplyWithoutStart();
    void otherSlaveIgnoredThenTimeout();
    void timeoutFloorIsOneMs();
    void commandsGoAheadOfQueuedPolls();
    void fullQueueEvictsNewestPoll();
    void bitToggleIsReadThenWrite();
    void bitWriteFailsWithoutRegisterValue();
    void disconnectAbortsInOrder();
    void refusedWhenLinkCannotSend();
    void queuedWriteFailureReported();
    void modeChangeReframesQueued();
    void callbackMayDeleteMaster();
    void linkClosedDuringWrite_data();
    void linkClosedDuringWrite();
    void sendFromInsideAnEndedWrite();
    void lateDeadlineKeepsTimer();
    void resultTexts_data();
    void resultTexts();
};

void TestModbusMaster::readMatchesReply()
{
    Harness h;
    QSignalSpy idle(h.master(), &ModbusMaster::queueIdle);
    // With nothing in flight, send() writes at once and returns the same bytes that reached the
    // link.
    const QByteArray frame = h.master()->send(read(1, 100, 2), 1000, false, h.note("r"));
    QCOMPARE(h.link.written, QByteArrayList{frame});
    h.link.reply(QByteArray::fromHex("0103040001 0002"));
    QCOMPARE(h.order, QStringList{"r"});
    const ModbusResult &r = h.results.first();
    QVERIFY(r.ok);
    QCOMPARE(r.error, QString());
    // The reply carries no address, so the key comes from the request: it starts at 100, and the
    // second register, value 2, becomes hr101.
    QCOMPARE(r.message.value(QStringLiteral("hr101")).toInt(), 2);
    QCOMPARE(r.master.data(), h.master());
    QCOMPARE(idle.count(), 1);
}

void TestModbusMaster::exceptionReplyWithoutStart()
{
    Harness h;
    h.master()->send(read(1, 100), 1000, false, h.note("r"));
    // 0x83 is function 3 with the high bit set, and 02 is the exception code. The request ends as
    // failed but not as timed out, since the device did answer.
    h.link.reply(QByteArray::fromHex("018302"));
    QCOMPARE(h.results.size(), 1);
    QVERIFY(!h.results.first().ok);
    QVERIFY(!h.results.first().timedOut);
    QCOMPARE(h.results.first().error, QStringLiteral("设备返回异常 02 非法数据地址"));
}

void TestModbusMaster::otherSlaveIgnoredThenTimeout()
{
    Harness h;
    h.master()->send(read(1, 0), 40, false, h.note("r"));
    // The reply has a valid CRC but comes from slave 2 while slave 1 was asked, so the request
    // stays in flight until its 40 ms are over.
    h.link.reply(QByteArray::fromHex("0203020007"));
    QVERIFY(h.results.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(h.results.size(), 1, 2000);
    QCOMPARE(h.results.first().error, QStringLiteral("无响应（40 ms 超时）"));
    QVERIFY(h.results.first().timedOut);
    // A real time-out leaves aborted false; this is what tells it from a request ended by a
    // disconnect, which sets both flags.
    QVERIFY(!h.results.first().aborted);
}

void TestModbusMaster::timeoutFloorIsOneMs()
{
    Harness h;
    // Both values are raised to 1 ms, and the error text shows the raised value. The second
    // request waits in the queue until the first has timed out.
    for (int timeout : {0, -5}) {
        h.master()->send(read(1, 0), timeout, false, h.note(QString::number(timeout)));
    }
    QTRY_COMPARE_WITH_TIMEOUT(h.results.size(), 2, 2000);
    QCOMPARE(h.results.at(0).error, QStringLiteral("无响应（1 ms 超时）"));
    QCOMPARE(h.results.at(1).error, QStringLiteral("无响应（1 ms 超时）"));
}

void TestModbusMaster::commandsGoAheadOfQueuedPolls()
{
    Harness h;
    ModbusMaster *m = h.master();
    m->send(read(1, 0), 1000, true, h.note("poll0"));
    m->send(read(1, 1), 1000, true, h.note("poll1"));
    m->send(read(1, 2), 1000, true, h.note("poll2"));
    m->send(read(1, 3), 1000, false, h.note("cmd3"));
    m->send(read(1, 4), 1000, false, h.note("cmd4"));
    // All five requests are function 3 reads, so this does not go by the Modbus function code: it
    // is true while frames still wait to go out.
    QVERIFY(m->hasPendingWrites());
    // The addresses are listed in the expected sending order: poll0 is already in flight and
    // cannot be overtaken, then come the two commands in their own order, then the remaining
    // polls.
    for (int address : {0, 3, 4, 1, 2}) {
        QByteArray body = QByteArray::fromHex("010302");
        body.append(char(0)).append(char(address));
        h.link.reply(body);
    }
    QCOMPARE(h.order, (QStringList{"poll0", "cmd3", "cmd4", "poll1", "poll2"}));
    QCOMPARE(h.link.written.size(), 5);
    QVERIFY(!m->hasPendingWrites());
}

void TestModbusMaster::fullQueueEvictsNewestPoll()
{
    Harness h;
    ModbusMaster *m = h.master();
    // This one goes straight into flight and takes no queue place, so the loop below can add the
    // full kMaxQueue entries.
    m->send(read(1, 9999), 1000, false, h.note("flight"));
    // 256 queued: commands except entry 200, the last poll.
    for (int i = 0; i < ModbusMaster::kMaxQueue; ++i)
        QVERIFY(!m->send(read(1, i), 1000, i == 200 || i < 10, h.note(QString::number(i))).isEmpty());
    // A poll evicts nothing: with the queue full it is refused, whereas the command on the next
    // line is let in at the cost of a poll.
    QVERIFY(m->send(read(1, 5000), 1000, true, h.note("late poll")).isEmpty());
    QVERIFY(!m->send(read(1, 6000), 1000, false, h.note("cmd")).isEmpty());
    h.link.close(); // aborts all: the order is the queue order
    QCOMPARE(h.order.size(), 1 + ModbusMaster::kMaxQueue);
    QCOMPARE(h.order.at(0), QStringLiteral("flight"));
    // The commands 10-255 went ahead of the polls 0-9 and 200; the new command evicted
    // poll 200 and went after the other commands, ahead of the remaining polls.
    QCOMPARE(h.order.at(1), QStringLiteral("10"));
    // The flight entry is at index 0 and the 245 commands at 1 to 245, so cmd lands at 246 and the
    // ten polls at 247 to 256, which makes 257 callbacks in total. The evicted poll 200 gets none.
    const qsizetype cmd = h.order.indexOf(QStringLiteral("cmd"));
    QCOMPARE(h.order.at(cmd - 1), QStringLiteral("255"));
    QCOMPARE(h.order.mid(cmd + 1), (QStringList{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}));
    QVERIFY(!h.order.contains(QStringLiteral("200")));
    QVERIFY(!h.order.contains(QStringLiteral("late poll")));

    // With no poll queued, a command is refused when the queue is full.
    Harness full;
    full.master()->send(read(1, 0), 1000, false, {});
    for (int i = 0; i < ModbusMaster::kMaxQueue; ++i)
        full.master()->send(read(1, i), 1000, false, {});
    QVERIFY(full.master()->send(read(1, 1), 1000, false, full.note("x")).isEmpty());
}

void TestModbusMaster::bitToggleIsReadThenWrite()
{
    Harness h;
    ModbusRequest toggle = read(1, 7);
    toggle.function = 6;
    toggle.bit = 3;
    toggle.bitAction = 2;
    // One request becomes two frames: a read of register 7, then a write of the changed value. The
    // read returns 9 (binary 1001); toggling bit 3 clears the 8 and leaves 1 to be written.
    h.master()->send(toggle, 1000, false, h.note("bit"));
    QVERIFY(h.master()->hasPendingWrites());
    QCOMPARE(h.link.written, QByteArrayList{buildModbusRtuRequest(1, 3, 7, 1, 1, {})});
    h.link.reply(QByteArray::fromHex("0103020009"));
    // The read step's reply must not reach the caller, who gets a single result once the write has
    // been answered.
    QVERIFY(h.order.isEmpty());
    // False as soon as the write frame is out, even though its reply has not arrived yet.
    QVERIFY(!h.master()->hasPendingWrites());
    QCOMPARE(h.link.written.last(), buildModbusRtuRequest(1, 6, 7, 1, 1, {}));
    h.link.reply(QByteArray::fromHex("0106000700 01"));
    QCOMPARE(h.order, QStringList{"bit"});
    QVERIFY(h.results.first().ok);
    QCOMPARE(h.results.first().message.value(QStringLiteral("fc")).toInt(), 6);
}

void TestModbusMaster::bitWriteFailsWithoutRegisterValue()
{
    Harness h;
    ModbusRequest set = read(1, 7);
    set.function = 6;
    set.bit = 0;
    h.master()->send(set, 1000, false, h.note("bit"));
    // The read step fails, so the other bits of the register are unknown and no write may follow:
    // the exception becomes the result and written stays at one frame.
    h.link.reply(QByteArray::fromHex("018302"));
    QCOMPARE(h.results.first().error, QStringLiteral("设备返回异常 02 非法数据地址"));
    QCOMPARE(h.link.written.size(), 1);
}

void TestModbusMaster::disconnectAbortsInOrder()
{
    Harness h;
    // Different time-outs let the loop below prove that each aborted request reports its own
    // value, although none of them has actually elapsed.
    const int timeouts[] = {100, 200, 300, 400};
    for (int i = 0; i < 4; ++i)
        h.master()->send(read(1, i), timeouts[i], i > 0, h.note(QString::number(i)));
    QSignalSpy idle(h.master(), &ModbusMaster::queueIdle);
    h.link.close();
    QCOMPARE(h.order, (QStringList{"0", "1", "2", "3"}));
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(h.results.at(i).error, QStringLiteral("无响应（%1 ms 超时）").arg(timeouts[i]));
        QVERIFY(h.results.at(i).aborted && h.results.at(i).timedOut);
    }
    // Ending requests by a disconnect does not announce an idle queue, unlike a queue that empties
    // through replies.
    QCOMPARE(idle.count(), 0);
}

void TestModbusMaster::refusedWhenLinkCannotSend()
{
    Harness h;
    h.link.open = false;
    QVERIFY(h.master()->send(read(1, 0), 1000, false, h.note("x")).isEmpty());
    h.link.open = true;
    h.link.failWrites = true;
    QVERIFY(h.master()->send(read(1, 0), 1000, false, h.note("x")).isEmpty());
    // Both refusals are told by the empty return value alone. The callback stays silent, and the
    // master is left idle, not waiting for a frame that never went out.
    QVERIFY(h.order.isEmpty());
    QVERIFY(h.master()->isIdle());
}

void TestModbusMaster::queuedWriteFailureReported()
{
    Harness h;
    h.master()->send(read(1, 0), 1000, false, h.note("a"));
    h.master()->send(read(1, 1), 1000, false, h.note("b"));
    h.master()->send(read(1, 2), 1000, false, h.note("c"));
    h.link.failWrites = true;
    // The reply to "a" makes the master try "b", then "c", and both writes fail within this call.
    // They were accepted earlier, so the failure can only be told through their callbacks.
    h.link.reply(QByteArray::fromHex("0103020000"));
    QCOMPARE(h.order, (QStringList{"a", "b", "c"}));
    QCOMPARE(h.results.at(1).error, QStringLiteral("发送失败"));
    QVERIFY(!h.results.at(1).timedOut);
    QVERIFY(h.master()->isIdle());
}

void TestModbusMaster::modeChangeReframesQueued()
{
    Harness h;
    h.master()->send(read(1, 0), 1000, false, h.note("a"));
    h.master()->send(read(1, 1), 1000, false, h.note("b"));
    h.link.reply(QByteArray::fromHex("0103020000"));
    QCOMPARE(h.link.written.size(), 2);
    QVERIFY(h.link.setParseMode(QStringLiteral("modbus_tcp"), {}));
    h.master()->send(read(1, 2), 1000, false, h.note("c"));
    QTRY_COMPARE_WITH_TIMEOUT(h.order.size(), 2, 2000); // b times out
    // The first two bytes, the transaction identifier, are skipped. The rest is protocol 0000,
    // length 0006, unit 01, function 03, address 0002 and count 0001, with no CRC.
    const QByteArray tcp = h.link.written.last();
    QCOMPARE(tcp.mid(2), QByteArray::fromHex("000000060103000200 01"));
}

void TestModbusMaster::callbackMayDeleteMaster()
{
    Harness h;
    QPointer<ModbusMaster> m = new ModbusMaster(&h.link, QString());
    int calls = 0;
    // Deleted by the first callback of an abort; the rest are never called.
    for (int i = 0; i < 3; ++i)
        m->send(read(1, i), 1000, false, [&](const ModbusResult &) {
            ++calls;
            delete m.data();
        });
    // The first callback deletes the master while abortAll() is still working through its
    // requests, so nothing of the master may be touched once a callback has returned without
    // checking that it still exists.
    m->abortAll();
    QVERIFY(m.isNull());
    QCOMPARE(calls, 1);

    // Deleted by the callback of a reply while more wait in the queue.
    QPointer<ModbusMaster> d = new ModbusMaster(&h.link, QString());
    d->send(read(1, 0), 1000, false, [&](const ModbusResult &) { delete d.data(); });
    d->send(read(1, 1), 1000, false, [&](const ModbusResult &) { ++calls; });
    h.link.reply(QByteArray::fromHex("0103020000"));
    QVERIFY(d.isNull());
    // Still 1 from the first half: the queued request of the second master would have raised it
    // had its callback run.
    QCOMPARE(calls, 1);
    QCOMPARE(h.link.written.size(), 2); // one of each master; nothing after the deletion
}

// A receiver closes the link inside the write of a request: on a failed write from the
// link's error signal, on a good one from its bytesSent. A request that send() refused
// never hears back; every accepted one hears back exactly once.
void TestModbusMaster::linkClosedDuringWrite_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("writeFails");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QStringList>("order");
    // immediate: the request goes out from send() itself; queued: from the send loop
    // after the reply of "a"; bit: the write step of a bit write.
    QTest::newRow("immediate, write fails") << "immediate" << true << false << QStringList{};
    QTest::newRow("immediate, written") << "immediate" << false << true << QStringList{"r"};
    // "a" was answered before the close and ends normally; "r" and the still queued poll "c" are
    // ended by it, in that order.
    QTest::newRow("queued, write fails") << "queued" << true << true << QStringList{"a", "r", "c"};
    QTest::newRow("queued, written") << "queued" << false << true << QStringList{"a", "r", "c"};
    QTest::newRow("bit write step fails") << "bit" << true << true << QStringList{"r"};
}

void TestModbusMaster::linkClosedDuringWrite()
{
    QFETCH(QString, path);
    QFETCH(bool, writeFails);
    QFETCH(bool, accepted);
    QFETCH(QStringList, order);

    Harness h;
    ModbusMaster *m = h.master();
    // Stays false while a case is set up, so the earlier writes of the queued and bit cases do not
    // close the link too soon.
    bool armed = false;
    const auto closeIfArmed = [&] {
        if (armed)
            h.link.close();
    };
    QObject::connect(&h.link, &Link::errorOccurred, &h.link, closeIfArmed);
    QObject::connect(&h.link, &Link::bytesSent, &h.link, closeIfArmed);

    QByteArray frame;
    if (path == QLatin1String("immediate")) {
        armed = true;
        h.link.failWrites = writeFails;
        frame = m->send(read(1, 5), 1000, false, h.note("r"));
    } else if (path == QLatin1String("queued")) {
        m->send(read(1, 0), 1000, false, h.note("a"));
        frame = m->send(read(1, 5), 1000, false, h.note("r"));
        m->send(read(1, 6), 1000, true, h.note("c"));
        armed = true;
        h.link.failWrites = writeFails;
        // Answering "a" triggers the write of "r" inside this call, and with it the close.
        h.link.reply(QByteArray::fromHex("0103020000"));
    } else {
        ModbusRequest set = read(1, 5);
        set.function = 6;
        set.bit = 2;
        frame = m->send(set, 1000, false, h.note("r"));
        armed = true;
        h.link.failWrites = writeFails;
        h.link.reply(QByteArray::fromHex("0103020000"));
    }
    QCOMPARE(!frame.isEmpty(), accepted);
    QCOMPARE(h.order, order);
    for (qsizetype i = 0; i < h.order.size(); ++i) {
        if (h.order.at(i) == QLatin1String("a"))
            continue;
        // A failed write also ends as aborted here, not as a send failure, because the link closes
        // from its error signal before the failure is reported.
        QVERIFY(h.results.at(i).aborted && h.results.at(i).timedOut);
        QCOMPARE(h.results.at(i).master.data(), m);
    }
    QVERIFY(!h.link.isConnected());
    QVERIFY(m->isIdle());
}

// A receiver of the write ends the request there and sends another: the first still
// hears back once (as aborted), the second gets its reply.
void TestModbusMaster::sendFromInsideAnEndedWrite()
{
    Harness h;
    ModbusMaster *m = h.master();
    bool first = true;
    QByteArray inner;
    QObject::connect(&h.link, &Link::bytesSent, &h.link, [&] {
        if (!first)
            return;
        // Cleared before the inner send(), whose own write emits bytesSent again and would
        // otherwise abort and resend without end.
        first = false;
        m->abortAll();
        inner = m->send(read(1, 9, 2), 1000, false, h.note("inner"));
    });
    // The outer send() still returns its frame, although its request was ended before the call
    // came back. Its remaining steps must not disturb the inner request, which is in flight by
    // then.
    QVERIFY(!m->send(read(1, 5), 1000, false, h.note("outer")).isEmpty());
    QVERIFY(!inner.isEmpty());
    QCOMPARE(h.order, QStringList{"outer"});
    QVERIFY(h.results.at(0).aborted);
    h.link.reply(QByteArray::fromHex("01030400000007"));
    QCOMPARE(h.order, (QStringList{"outer", "inner"}));
    QVERIFY(h.results.at(1).ok);
    QVERIFY(m->isIdle());
}

// Requests that end well before the time-out leave the response timer as it runs; a
// request with a shorter time-out than the timer's still times out on its own.
void TestModbusMaster::lateDeadlineKeepsTimer()
{
    Harness h;
    ModbusMaster *m = h.master();
    m->send(read(1, 0), 5000, false, h.note("long"));
    h.link.reply(QByteArray::fromHex("0103020000"));
    // The timer may still be running for the 5000 ms of the answered request. The 2000 ms limit
    // below would be exceeded if the new request had to wait for it.
    m->send(read(1, 1), 30, false, h.note("short"));
    QElapsedTimer clock;
    clock.start();
    QTRY_COMPARE_WITH_TIMEOUT(h.results.size(), 2, 2000);
    // The clock starts just after send(), so one millisecond of slack is allowed against the 30 ms
    // time-out.
    QVERIFY(clock.elapsed() >= 29);
    QCOMPARE(h.results.at(1).error, QStringLiteral("无响应（30 ms 超时）"));

    // A timer already due earlier than the new request's deadline fires, finds the
    // request still inside its time, and waits for the rest.
    m->send(read(1, 2), 40, false, h.note("first"));
    h.link.reply(QByteArray::fromHex("0103020000"));
    QTest::qWait(20);
    // The timer started for "first" has about 20 ms left here, while "second" is due after 60 ms.
    // Ending "second" when that timer fires would show up as roughly 20 ms instead of at least 59.
    clock.restart();
    m->send(read(1, 3), 60, false, h.note("second"));
    QTRY_COMPARE_WITH_TIMEOUT(h.results.size(), 4, 2000);
    QVERIFY2(clock.elapsed() >= 59, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(h.order.last(), QStringLiteral("second"));
    QVERIFY(h.results.last().timedOut && !h.results.last().aborted);
}

void TestModbusMaster::resultTexts_data()
{
    // A QVariant column lets a row stand for a reply without any error: an invalid value leaves
    // the field unset, and the expected text is empty.
    QTest::addColumn<QVariant>("error");
    QTest::addColumn<QString>("text");
    QTest::newRow("none") << QVariant() << QString();
    QTest::newRow("2") << QVariant(2) << QStringLiteral("异常 02 非法数据地址");
    QTest::newRow("10") << QVariant(10) << QStringLiteral("异常 0A 网关路径不可用");
    // The code is shown as two hex digits, so 12 becomes 0C. It has no description, and the text
    // then ends after the number.
    QTest::newRow("12") << QVariant(12) << QStringLiteral("异常 0C");
}

void TestModbusMaster::resultTexts()
{
    QFETCH(QVariant, error);
    Message reply;
    if (error.isValid())
        reply.set(QStringLiteral("error"), error);
    QTEST(modbusResultText(reply), "text");
}

// Starts the tests with a QCoreApplication, which gives the time-out tests their event loop
// without needing a display.
QTEST_GUILESS_MAIN(TestModbusMaster)
#include "tst_modbusmaster.moc"
