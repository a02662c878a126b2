/*
 * Drives the Modbus poller against an in-memory link and checks which read requests go out, when
 * they go, and what status text results. Time is a number that most tests set by hand, and a pass
 * starts from poll(), from a reply handed in by answer(), from activation or from a parameter
 * change. The link keeps requests as raw RTU frames, so tests read addresses and counts straight
 * from the bytes. The usual order is points first, then setActive(true), then replies and clock
 * steps. One case instead polls a real TCP slave on a real clock.
 */
#include "comm/link/link.h"
#include "comm/link/tcpclientlink.h"
#include "comm/modbus/modbusmaster.h"
#include "comm/modbus/modbusslave.h"
#include "common/peers.h"
#include "core/catalog/inputrule.h"
#include "core/parsing/modbusframing.h"
#include "runtime/commhub.h"
#include "runtime/modbuspoller.h"
#include "runtime/projectdata.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

#include <memory>
#include <vector>

using namespace vtl;

namespace {

// A Modbus RTU device on a list: requests are kept, replies handed in by the test.
class DeviceLink : public Link
{
public:
    using Link::parser;
    using Link::receiveBytes;

    // Starts true, so the link counts as connected as soon as the hub has it; close() clears it.
    bool open = true;
    // With several names the sub-channels are separate devices.
    QStringList channels{QString()};
    // Requests in the order sent, across the sub-channels. Tests compare its size to see whether a
    // pass sent something.
    QByteArrayList written;

    QString description() const override { return QStringLiteral("device"); }
    bool isConnected() const override { return open; }
    QStringList subchannels() const override { return channels; }
    // A single name, even the empty default one, means one device. With two or more, the poller
    // keeps a channel and a status line per name.
    bool subchannelsAreDevices() const override { return channels.size() > 1; }
    bool canSendTo(const QString &endpoint) const override
    {
        // An empty endpoint stands for the link as a whole; a name has to be one of the channels.
        // Either way a closed link refuses.
        return open && (endpoint.isEmpty() || channels.contains(endpoint));
    }
    void close() override
    {
        // Cleared before the signal, so a slot that asks isConnected() during connectedChanged
        // already gets false.
        open = false;
        resetDefaultSource();
        Q_EMIT connectedChanged(false);
    }
    qint64 writeRaw(const QByteArray &bytes) override
    {
        written << bytes;
        // Reporting the full length makes the write count as complete at once; the reply has to
        // come from answer().
        return bytes.size();
    }
    qint64 write(const QByteArray &bytes, const QString &) override { return writeRaw(bytes); }

    // Start address of the last read written.
    int lastStart() const
    {
        // An RTU read request is slave, function, start high, start low, count high, count low and
        // CRC. Start 200 arrives as 0x00 0xC8, and the quint8 cast keeps 0xC8 from being
        // sign-extended to a negative number. At least one request must have been written.
        const QByteArray &f = written.last();
        return (quint8(f.at(2)) << 8) | quint8(f.at(3));
    }
    // Answers the last read with zeros.
    void answer()
    {
        // A reference into written. Handing in the reply can lead to the next write, which may
        // move the list's storage, so the request is not used after that call.
        const QByteArray &f = written.last();
        const int count = (quint8(f.at(4)) << 8) | quint8(f.at(5));
        QByteArray body;
        // The reply echoes slave and function, then has a byte count and two zero bytes per
        // register. One register gives a byte count of 2 and, with the CRC, 7 bytes. The byte
        // count is a single byte, so more than 127 registers would not fit.
        body.append(f.at(0)).append(f.at(1)).append(char(count * 2)).append(QByteArray(count * 2, '\0'));
        // Works synchronously: the read ends and the poller makes its next pass inside this call,
        // so a follow-up request is already in written when answer() returns.
        receiveBytes(parser(), body + crc16Modbus(body), 0);
    }
};

// A period of 0 leaves the rate to the link's options, 500 ms by default, and an empty card is
// accepted by the link on "plc". Slave and count keep their defaults, which show up below as slave
// 1 and one register.
ModbusReadPoint hr(int address, int period = 0, const QString &card = QString())
{
    ModbusReadPoint p;
    p.id = QStringLiteral("w%1").arg(address);
    p.area = QStringLiteral("hr");
    p.address = address;
    p.periodMs = period;
    p.sourceCardId = card;
    return p;
}

// Malformed text gives an empty object, not an error, so a typo in a test shows up as a missing
// parameter.
QJsonObject logicObject(const char *json) { return QJsonDocument::fromJson(json).object(); }

// One call of the poller's failure hook, kept so that a test can check which block timed out and
// for which slave.
struct Failure
{
    QString endpoint;
    ModbusReadBlock block;
    int slave;
};

// A hub with one device link on card "plc", the project data and a poller on a hand-set clock.
struct Page
{
    CommHub hub;
    ProjectData data;
    DeviceLink link;
    // Read through the clock hook. Assigning it moves the poller's time but starts no pass.
    qint64 now = 0;
    // The hook returns the current list, so a change here takes effect when the poller next asks
    // for it.
    QList<ModbusReadPoint> points;
    QList<Failure> failures;
    // Declared last because its hooks use the members above: they exist before the poller is built
    // and, as members are destroyed in reverse order, outlive it.
    ModbusPoller poller{&hub, &data,
                        ModbusPollerHooks{[this] { return points; }, [this] { return now; },
                                          [this](Link &, const QString &endpoint, const ModbusReadBlock &block,
                                                 int slave) { failures.append({endpoint, block, slave}); }}};

    // The time-out runs in real time, not on the hand-set clock, so a test that waits for it needs
    // the event loop and a small value.
    explicit Page(int timeoutMs = 1000)
    {
        link.setParseMode(QStringLiteral("modbus"), {});
        // This id is what a point's sourceCardId is matched against.
        hub.addLink(&link, QStringLiteral("plc"));
        ModbusPollOptions options;
        options.timeoutMs = timeoutMs;
        poller.setLinkOptions(&link, &link, options);
    }
    // Stops polling while the hub, the data and the link still exist.
    ~Page() { poller.clear(); }
};

} // namespace

// A slot with a _data partner runs once per row, and builds a new Page each time, so no plan,
// clock or request carries over between rows.
class TestModbusPoller : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void earlyTolerance_data()
    {
        QTest::addColumn<int>("period");
        QTest::addColumn<int>("later");
        QTest::addColumn<bool>("sent");
        // Due 8 ms ahead: a 100 ms block may go (tolerance 10), a 20 ms block waits (5).
        QTest::newRow("period 100, 8 ms ahead") << 100 << 92 << true;
        QTest::newRow("period 20, 8 ms ahead") << 20 << 12 << false;
        // Exactly at the limit counts as due: 20 - 15 = 5.
        QTest::newRow("period 20, 5 ms ahead") << 20 << 15 << true;
        // The tolerance does not grow beyond 10 ms with a long period: 1000 - 989 = 11 is too
        // early.
        QTest::newRow("period 1000, 11 ms ahead") << 1000 << 989 << false;
    }
    void earlyTolerance()
    {
        QFETCH(int, period);
        QFETCH(int, later);
        QFETCH(bool, sent);
        Page page;
        page.points = {hr(0, period)};
        page.poller.setActive(true);
        QCOMPARE(page.link.written.size(), 1); // due at once
        page.link.answer();                    // idle again: a pass that finds nothing due
        QCOMPARE(page.link.written.size(), 1);
        // The first read went out at 0, so the next is due at the period itself; with a period of
        // 100, 92 is 8 ms ahead.
        page.now = later;
        page.poller.poll();
        QCOMPARE(page.link.written.size(), sent ? 2 : 1);
    }

    // The points come as 200, 100, 0 but are read as 0, 100, 200, so blocks are ordered by
    // address. At time 0 the three are equally due and the lower index decides. The addresses lie
    // too far apart to share a block, hence three requests.
    void lowerIndexFirstOnTies()
    {
        Page page;
        page.points = {hr(200), hr(100), hr(0)};
        page.poller.setActive(true);
        QCOMPARE(page.link.lastStart(), 0);
        page.link.answer();
        QCOMPARE(page.link.lastStart(), 100);
        page.link.answer();
        QCOMPARE(page.link.lastStart(), 200);
        page.link.answer();
        // The clock still stands at 0 and the next reads are due at 500, so the third reply sends
        // nothing more and the status settles on normal.
        QCOMPARE(page.link.written.size(), 3);
        QCOMPARE(page.poller.linkStatusText(&page.link), QStringLiteral("3 块 · 正常"));
        QCOMPARE(page.poller.linkBlockText(&page.link),
                 QStringLiteral("从站 1 · 功能码 3 · 地址 0–0 · 周期 500 ms\n"
                                "从站 1 · 功能码 3 · 地址 100–100 · 周期 500 ms\n"
                                "从站 1 · 功能码 3 · 地址 200–200 · 周期 500 ms"));
    }

    // The due time stays tied to the last read: 0 + 1000 becomes 0 + 500, not 300 + 500 = 800.
    // Counting from the moment of the change would let repeated edits keep pushing a read back.
    void shorterPeriodKeepsThePhase()
    {
        Page page;
        page.points = {hr(0, 1000)};
        page.poller.setActive(true);
        page.link.answer(); // next due at 1000
        page.now = 300;
        page.points = {hr(0, 500)};
        page.poller.poll(); // next due moves 500 earlier: 500
        QCOMPARE(page.link.written.size(), 1);
        // 489 is 11 ms before 500, one more than the tolerance allows.
        page.now = 489;
        page.poller.poll();
        QCOMPARE(page.link.written.size(), 1);
        page.now = 490; // within the 10 ms tolerance
        page.poller.poll();
        QCOMPARE(page.link.written.size(), 2);
    }

    // An enable parameter has to be the boolean true; the number 1, false or a missing parameter
    // pauses the point. A period parameter has to be a whole number, where 0 means the point's own
    // period. A fraction, a text or 60001 pauses the point instead of being rounded, converted or
    // clamped.
    void parameters_data()
    {
        QTest::addColumn<QByteArray>("points");
        QTest::addColumn<bool>("enableParameter");
        QTest::addColumn<int>("period"); // 0: paused
        QTest::newRow("enable true") << QByteArray(R"([{"name":"p","initialValue":true}])") << true << 500;
        QTest::newRow("enable number 1 pauses") << QByteArray(R"([{"name":"p","initialValue":1}])") << true << 0;
        QTest::newRow("enable false") << QByteArray(R"([{"name":"p","initialValue":false}])") << true << 0;
        QTest::newRow("no such parameter") << QByteArray("[]") << true << 0;
        QTest::newRow("period 250") << QByteArray(R"([{"name":"p","initialValue":250}])") << false << 250;
        QTest::newRow("period 0 keeps the binding's") << QByteArray(R"([{"name":"p","initialValue":0}])")
                                                      << false << 700;
        QTest::newRow("period 60001 pauses") << QByteArray(R"([{"name":"p","initialValue":60001}])") << false
                                             << 0;
        QTest::newRow("period 2.5 pauses") << QByteArray(R"([{"name":"p","initialValue":2.5}])") << false << 0;
        QTest::newRow("period as text pauses") << QByteArray(R"([{"name":"p","initialValue":"250"}])") << false
                                               << 0;
    }
    void parameters()
    {
        QFETCH(QByteArray, points);
        QFETCH(bool, enableParameter);
        QFETCH(int, period);
        Page page;
        page.data.load(logicObject(QByteArray(R"({"points":)" + points + "}").constData()), QString());
        page.data.recalculate();
        // The enable row that polls falls back to the default of 500 ms. The period rows start
        // from 700, so 250 shows that the parameter won and 700 that it was passed over.
        ModbusReadPoint p = hr(0, enableParameter ? 0 : 700);
        (enableParameter ? p.enableParameter : p.periodParameter) = QStringLiteral("p");
        page.points = {p};
        page.poller.setActive(true);
        if (period == 0) {
            QVERIFY(page.link.written.isEmpty());
            // Paused has its own text, distinct from that of a link without bindings.
            QCOMPARE(page.poller.linkStatusText(&page.link), QStringLiteral("自动读取已暂停"));
            return;
        }
        QCOMPARE(page.link.written.size(), 1);
        QVERIFY2(page.poller.linkBlockText(&page.link).endsWith(QStringLiteral("周期 %1 ms").arg(period)),
                 qPrintable(page.poller.linkBlockText(&page.link)));
    }

    void parameterChangeReplans()
    {
        Page page;
        page.data.load(logicObject(R"({"points":[{"name":"p","initialValue":false}]})"), QString());
        page.data.recalculate();
        ModbusReadPoint p = hr(0);
        p.enableParameter = QStringLiteral("p");
        page.points = {p};
        page.poller.setActive(true);
        QVERIFY(page.link.written.isEmpty());
        // No poll() follows: the change itself makes the poller plan and send before
        // setParameter() returns. The text "true" has to end up as a boolean, since another type
        // would leave the point paused.
        QVERIFY(page.data.setParameter(QStringLiteral("p"), QStringLiteral("true"), true, std::nullopt));
        QCOMPARE(page.link.written.size(), 1);
    }

    // Twenty cards of five registers each, polled cycle after cycle: a card's points are planned
    // once, over its own points only, and planned again (each point once) only when the page's
    // points change; a reply or an idle master neither reads the page's points again nor plans.
    void pollWorkFollowsWhatItsCardPolls()
    {
        CommHub hub;
        ProjectData data;
        qint64 now = 0;
        // Counts how often the poller asks for the page's points, which the planned-points counter
        // alone would not reveal.
        int reads = 0;
        QList<ModbusReadPoint> points;
        // The hooks capture by reference, so points appended after construction are seen once
        // polling starts. The failure hook is left empty.
        ModbusPoller poller(&hub, &data,
                            ModbusPollerHooks{[&] {
                                                  ++reads;
                                                  return points;
                                              },
                                              [&] { return now; }, {}});
        constexpr int cards = 20;
        constexpr int perCard = 5;
        // Held by pointer because the hub and the poller are given each link's address, which has
        // to stay the same while the vector grows.
        std::vector<std::unique_ptr<DeviceLink>> links;
        for (int c = 0; c < cards; ++c) {
            links.push_back(std::make_unique<DeviceLink>());
            DeviceLink &link = *links.back();
            link.setParseMode(QStringLiteral("modbus"), {});
            hub.addLink(&link, QStringLiteral("plc%1").arg(c));
            poller.setLinkOptions(&link, &link, ModbusPollOptions());
            for (int r = 0; r < perCard; ++r)
                points.append(hr(r, 0, QStringLiteral("plc%1").arg(c)));
        }
        poller.setActive(true);
        // 20 cards of 5 points make 100. Going through the whole list for each card would make 20
        // * 100 = 2000.
        QCOMPARE(poller.plannedPoints(), qint64(cards * perCard));
        const int readsAtStart = reads;

        constexpr int cycles = 10;
        for (int cycle = 0; cycle < cycles; ++cycle) {
            // Each reply's own pass sends the read that is due next; the repeating timer's pass
            // finds the masters busy.
            now += 500;
            poller.poll();
            for (const auto &link : links)
                link->answer();
        }
        // One read at activation and one per cycle make 11 requests per link.
        for (const auto &link : links)
            QCOMPARE(link->written.size(), cycles + 1);
        QCOMPARE(poller.plannedPoints(), qint64(cards * perCard));
        // The ten poll() calls explain ten readings; the 200 replies in between add none.
        QCOMPARE(reads, readsAtStart + cycles);
        QCOMPARE(poller.linkStatusText(links.front().get()), QStringLiteral("1 块 · 正常"));

        // One card's last register is no longer read (its widget hidden): every channel is
        // planned again, each point looked at once, and that card reads one register less.
        points[perCard - 1].enabled = false;
        // Index 4 is register 4 of the first card, at the end of its block, so that card's read
        // shrinks from 0–4 to 0–3.
        poller.readPointsChanged();
        now += 500;
        poller.poll();
        // The first 100 plus 100 for the new plan. The disabled point is still looked at, so the
        // sum is 200 and not 199.
        QCOMPARE(poller.plannedPoints(), qint64(2 * cards * perCard));
        for (const auto &link : links)
            link->answer(); // each reply's pass sends the next read, of the new plan
        const auto count = [](const QByteArray &request) { return (quint8(request.at(4)) << 8) | quint8(request.at(5)); };
        QCOMPARE(count(links.front()->written.last()), perCard - 1);
        QCOMPARE(count(links.back()->written.last()), perCard);
        QCOMPARE(poller.plannedPoints(), qint64(2 * cards * perCard));
        // The change and the poll() after it cost one reading together.
        QCOMPARE(reads, readsAtStart + cycles + 1);
    }

    // A point shown or hidden is noticed by the next pass of any kind, not only by the
    // repeating timer's.
    void readPointsChangedReachesTheNextPass()
    {
        Page page;
        // Neighbouring registers share a block, so the first request asks for two.
        page.points = {hr(0), hr(1)};
        page.poller.setActive(true);
        QCOMPARE(page.link.written.size(), 1);
        page.points[1].enabled = false;
        page.poller.readPointsChanged();
        page.now = 500;
        page.link.answer(); // the reply's pass sends the next read
        QCOMPARE(page.link.written.size(), 2);
        // Low byte of the register count; under the old plan it would still be 2.
        QCOMPARE(int(page.link.written.last().at(5)), 1);
    }

    // A slave id that a local slave serves on the same card is left out of polling there, while
    // other ids on that card are still read from the device.
    void localSlaveAnswersItself()
    {
        Page page;
        ModbusSlaveSettings settings;
        settings.slave = 3;
        ModbusSlave local{settings, ModbusRegisterImage()};
        page.hub.addSlave(&local, QStringLiteral("plc"));
        ModbusReadPoint three = hr(0, 0, QStringLiteral("plc"));
        three.slave = 3;
        ModbusReadPoint four = hr(10, 0, QStringLiteral("plc"));
        four.slave = 4;
        page.points = {three};
        page.poller.setActive(true);
        QVERIFY(page.link.written.isEmpty());
        // Slave 3 is the sole target, so the plan ends up empty and the link reads as having no
        // Modbus binding.
        QCOMPARE(page.poller.linkStatusText(&page.link), QStringLiteral("没有 Modbus 绑定"));
        page.points = {three, four};
        page.poller.poll();
        QCOMPARE(page.link.written.size(), 1);
        QCOMPARE(int(page.link.written.last().at(0)), 4);
    }

    // Slave 0 stands for the default and 247 is the highest Modbus device address. Address plus
    // count may reach 65536 at most: 65535 + 1 fits, 65535 + 2 does not. A point left out causes
    // no request and no error.
    void invalidPointsLeftOut_data()
    {
        QTest::addColumn<int>("slave");
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("card");
        QTest::addColumn<bool>("polled");
        QTest::newRow("fine") << 1 << 0 << 1 << "" << true;
        QTest::newRow("default slave") << 0 << 0 << 1 << "" << true;
        QTest::newRow("slave 248") << 248 << 0 << 1 << "" << false;
        QTest::newRow("negative address") << 1 << -1 << 1 << "" << false;
        QTest::newRow("count 0") << 1 << 0 << 0 << "" << false;
        QTest::newRow("last register") << 1 << 65535 << 1 << "" << true;
        QTest::newRow("beyond 65535") << 1 << 65535 << 2 << "" << false;
        QTest::newRow("@all card") << 1 << 0 << 1 << "@all" << true;
        QTest::newRow("other card") << 1 << 0 << 1 << "tcp9" << false;
    }
    void invalidPointsLeftOut()
    {
        QFETCH(int, slave);
        QFETCH(int, address);
        QFETCH(int, count);
        QFETCH(QString, card);
        QFETCH(bool, polled);
        Page page;
        ModbusReadPoint p = hr(address, 0, card);
        p.slave = slave;
        p.count = count;
        page.points = {p};
        page.poller.setActive(true);
        QCOMPARE(page.link.written.size(), polled ? 1 : 0);
    }

    void blockWithoutReplyIsNamed()
    {
        Page page(30);
        page.points = {hr(0), hr(100), hr(200)};
        page.poller.setActive(true);
        page.link.answer();
        QCOMPARE(page.link.lastStart(), 100);
        // Block 2 gets no reply; its time-out moves on to block 3.
        QTRY_COMPARE_WITH_TIMEOUT(page.link.written.size(), 3, 2000);
        QCOMPARE(page.failures.size(), 1);
        QCOMPARE(page.failures.first().block.start, 100);
        QCOMPARE(page.failures.first().slave, 1);
        // Block 3 is still open, so the cycle is not over and the status keeps saying polling. The
        // failed block is named once the last one has ended; block numbers in the text start at 1,
        // so address 100 is block 2.
        QCOMPARE(page.poller.linkStatusText(&page.link), QStringLiteral("3 块 · 轮询中"));
        page.link.answer();
        QCOMPARE(page.poller.linkStatusText(&page.link),
                 QStringLiteral("第 2 块无响应（从站 1 功能码 3 地址 100）"));
    }

    void statusLines()
    {
        Page page;
        QSignalSpy status(&page.poller, &ModbusPoller::statusChanged);
        DeviceLink second;
        second.channels = {QStringLiteral("a"), QStringLiteral("b")};
        second.setParseMode(QStringLiteral("modbus"), {});
        // This link gets no setLinkOptions(), and its points are polled with the default options.
        page.hub.addLink(&second, QStringLiteral("rtu2"));
        ModbusReadPoint onA = hr(0, 0, QStringLiteral("rtu2"));
        onA.sourceEndpoint = QStringLiteral("a");
        ModbusReadPoint onB = hr(5, 0, QStringLiteral("rtu2"));
        onB.sourceEndpoint = QStringLiteral("b");
        page.points = {hr(0, 0, QStringLiteral("plc")), onA, onB};
        page.poller.setActive(true);
        // One line per channel, endpoint-prefixed only on a link with several.
        QCOMPARE(page.poller.linkStatusText(&page.link), QStringLiteral("1 块 · 轮询中"));
        QCOMPARE(page.poller.linkStatusText(&second), QStringLiteral("a: 1 块 · 轮询中\nb: 1 块 · 轮询中"));
        // A null link asks for the whole hub: lines then start with the card id, followed by the
        // endpoint where the link has several channels.
        QCOMPARE(page.poller.linkStatusText(nullptr),
                 QStringLiteral("plc: 1 块 · 轮询中\nrtu2/a: 1 块 · 轮询中\nrtu2/b: 1 块 · 轮询中"));
        QVERIFY(!status.isEmpty());
        // The signal carries the text for the whole hub, not that of one link.
        QCOMPARE(status.last().at(0).toString(), page.poller.linkStatusText(nullptr));
    }

    void waitsForAConnection()
    {
        Page page;
        page.link.close();
        QSignalSpy status(&page.poller, &ModbusPoller::statusChanged);
        page.points = {hr(0)};
        page.poller.setActive(true);
        QCOMPARE(page.poller.linkStatusText(nullptr), QStringLiteral("等待连接"));
        // Waiting is announced once, not again for the same text.
        QCOMPARE(status.size(), 1);
        QVERIFY(page.link.written.isEmpty());
        // Nothing to wake up for: only the repeating timer runs.
        const QList<QTimer *> timers = page.poller.findChildren<QTimer *>();
        QVERIFY(std::none_of(timers.cbegin(), timers.cend(),
                             [](QTimer *t) { return t->isSingleShot() && t->isActive(); }));
    }

    void inactiveIgnoresResults()
    {
        Page page;
        page.points = {hr(0)};
        page.poller.setActive(true);
        // The request is still open when polling stops; its late reply must lead neither to
        // another write nor to a reported failure.
        page.poller.setActive(false);
        page.link.answer();
        QCOMPARE(page.link.written.size(), 1);
        QVERIFY(page.failures.isEmpty());
    }

    // Five blocks of ten registers each against a pymodbus slave; slave 1 answers, so every
    // cycle ends OK and every register reaches the hub.
    void pollsARealSlave()
    {
        vtltest::ModbusSlaveScript peer;
        QString error;
        QVERIFY2(peer.start({QStringLiteral("tcp")}, &error), qPrintable(error));
        CommHub hub;
        ProjectData data;
        TcpClientLink link;
        QVERIFY(link.setParseMode(QStringLiteral("modbus_tcp"), {}));
        hub.addLink(&link, QStringLiteral("plc"));
        QList<ModbusReadPoint> points;
        // Starts at 0, 100, 200, 300 and 400 with ten consecutive registers each, so 50 points
        // merge into five blocks.
        for (int block = 0; block < 5; ++block) {
            for (int i = 0; i < 10; ++i)
                points.append(hr(block * 100 + i, 100));
        }
        QElapsedTimer clock;
        clock.start();
        ModbusPoller poller(&hub, &data, ModbusPollerHooks{[&] { return points; }, [&] { return clock.elapsed(); }, {}});
        ModbusPollOptions options;
        options.periodMs = 100;
        poller.setLinkOptions(&link, &link, options);
        QHash<QString, QVariant> seen;
        connect(&hub, &CommHub::unitReceived, this,
                [&](const QByteArray &, const Message &m, const DataSource &) {
                    for (const auto &e : m.entries())
                        seen.insert(e.first, e.second);
                });
        poller.setActive(true);
        // Polling is switched on before there is a connection; connecting afterwards is enough to
        // get it going.
        QCOMPARE(poller.linkStatusText(nullptr), QStringLiteral("等待连接"));
        link.connectToHost(QStringLiteral("127.0.0.1"), peer.port);
        QTRY_COMPARE_WITH_TIMEOUT(poller.linkStatusText(&link), QStringLiteral("5 块 · 正常"), 5000);
        // The slave's values here are 1000 plus the address, so hr409, the last register of the
        // last block, reads 1409.
        QTRY_COMPARE_WITH_TIMEOUT(seen.value(QStringLiteral("hr409")).toInt(), 1409, 5000);
        QCOMPARE(seen.value(QStringLiteral("hr0")).toInt(), 1000);
        poller.clear();
    }
};

// Runs without a GUI but with the event loop that timers and sockets need. The .moc include below
// is required because the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestModbusPoller)
#include "tst_modbuspoller.moc"
