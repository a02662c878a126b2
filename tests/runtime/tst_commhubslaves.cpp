/*
 * Drives a CommHub with in-memory Modbus slaves and checks what it signals when a table is
 * written, a log line is emitted, a refresh is asked for or a slave is destroyed. A test builds
 * its slaves with makeSlave, hands the hub raw pointers and keeps ownership, so resetting a
 * unique_ptr is how a card gets closed. Results are read from a HubTranscript or from slots
 * connected to the hub's signals. The source sent along carries the card id and a token that stays
 * with one slave until its stream closes.
 */
#include "hubtestkit.h"

#include "comm/modbus/modbusslave.h"
#include "runtime/commhub.h"
#include "runtime/projectdata.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

using namespace vtl;
using hubtest::HubTranscript;

namespace {

// Holding registers from `start`, and coils when asked.
std::unique_ptr<ModbusSlave> makeSlave(int address, int start, QList<quint16> registers, int coils = 0)
{
    ModbusSlaveSettings settings;
    settings.slave = address;
    ModbusRegisterImage image;
    // Areas are picked by index: 2 comes back as hr under function code 3, and 0 as co under
    // function code 1, as the refresh test expects.
    ModbusSlaveArea &hr = image.areas[2];
    hr.start = start;
    hr.count = int(registers.size());
    hr.values = registers;
    if (coils > 0) {
        image.areas[0].count = coils;
        // Parentheses matter: they give `coils` entries of value 1, where braces would mean a list
        // of two items.
        image.areas[0].values = QList<quint16>(coils, 1);
    }
    return std::make_unique<ModbusSlave>(settings, image);
}

} // namespace

// Each test declares the hub before its slaves, so at scope exit the slaves go first, while the
// hub still exists.
class TestCommHubSlaves : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // One register write must yield two signals, the unit and then its message, both stamped with
    // the same source token.
    void tableChangesArriveAsReceivedData()
    {
        CommHub hub;
        auto slave = makeSlave(3, 0, {0, 0});
        HubTranscript t(&hub);
        hub.addSlave(slave.get(), QStringLiteral("slaveCard"));
        QCOMPARE(t.take(), QStringList{"slavesChanged"});

        QVERIFY(slave->writeRegisters(QStringLiteral("hr"), 1, {77}));
        QCOMPARE(t.names().size(), 2);
        QVERIFY2(t.names().at(0).startsWith(QLatin1String("unit  {")), qPrintable(t.names().at(0)));
        QVERIFY(t.names().at(0).contains(QLatin1String("hr1=77")));
        QVERIFY(t.names().at(1).startsWith(QLatin1String("message {")));
        for (const DataSource &s : std::as_const(t.sources)) {
            QCOMPARE(s.cardId, QStringLiteral("slaveCard"));
            QVERIFY(s.fromLocalSlave);
            QVERIFY(!s.fromModbusMaster);
            QVERIFY(!s.fromCan);
            QVERIFY(s.token != 0);
            QVERIFY(s.subchannel.isEmpty());
            QCOMPARE(s.encoding, QStringLiteral("utf-8"));
        }
        QCOMPARE(t.sources.at(0).token, t.sources.at(1).token);
        const quint64 firstToken = t.sources.at(0).token;

        // A second slave draws a token of its own.
        auto other = makeSlave(4, 0, {1});
        // Both slaves sit on the same card, so a differing token shows that it belongs to the
        // slave and not to the card id.
        hub.addSlave(other.get(), QStringLiteral("slaveCard"));
        // take() also empties the recorded sources; otherwise the count below would be 4 and
        // first() would still be the earlier slave's.
        t.take();
        QVERIFY(other->writeRegisters(QStringLiteral("hr"), 0, {2}));
        QCOMPARE(t.sources.size(), 2);
        QVERIFY(t.sources.first().token != 0);
        QVERIFY(t.sources.first().token != firstToken);
    }

    void logLinesNameTheAskingEndpoint()
    {
        CommHub hub;
        auto slave = makeSlave(1, 0, {5});
        hub.addSlave(slave.get(), QStringLiteral("s"));
        // Attached after addSlave, so no slavesChanged line comes ahead of the log line.
        HubTranscript t(&hub);
        // Emitted by the test itself, with text, level and endpoint. The transcript puts the level
        // before the text and shows the endpoint in the second place inside the brackets.
        Q_EMIT slave->logged(QStringLiteral("读保持寄存器"), QStringLiteral("info"), QStringLiteral("127.0.0.1:5020"));
        QCOMPARE(t.take(), QStringList{"slaveLog info 读保持寄存器 [s|127.0.0.1:5020||utf-8|slave]"});
        // The stored source keeps its empty sub-channel.
        QVERIFY(slave->writeRegisters(QStringLiteral("hr"), 0, {6}));
        QCOMPARE(t.sources.first().subchannel, QString());
        // The endpoint has not become part of the route either: an empty one still finds the
        // slave.
        QCOMPARE(hub.slaves(QStringLiteral("s"), QString()).size(), 1);
    }

    void destroyedSlaveClosesItsStream()
    {
        CommHub hub;
        auto first = makeSlave(1, 0, {1});
        auto second = makeSlave(2, 0, {2});
        hub.addSlave(first.get(), QStringLiteral("a"));
        hub.addSlave(second.get(), QStringLiteral("b"));
        HubTranscript t(&hub);
        QVERIFY(first->writeRegisters(QStringLiteral("hr"), 0, {9}));
        const quint64 token = t.sources.first().token;
        t.take();
        // No remove call is made; the hub has to notice the destruction by itself.
        first.reset();
        // Reads t.lines instead of take(), which would empty the sources needed by the next check.
        // The stream closes before the list is reported as changed.
        QCOMPARE(t.lines, (QStringList{"streamClosed - [a|||utf-8|slave]", "slavesChanged"}));
        QCOMPARE(t.sources.first().token, token);
        QCOMPARE(hub.slaves(QString(), QString()), QList<ModbusSlave *>{second.get()});
    }

    // An empty card id and @all both select every slave, and a card id must match exactly. A
    // non-empty endpoint excludes all slaves, even under @all.
    void routesSelectSlaves_data()
    {
        QTest::addColumn<QString>("cardId");
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QList<int>>("expected"); // slave addresses
        QTest::newRow("everything") << QString() << QString() << QList<int>{1, 2, 3};
        QTest::newRow("@all") << QStringLiteral("@all") << QString() << QList<int>{1, 2, 3};
        QTest::newRow("one card") << QStringLiteral("a") << QString() << QList<int>{1, 3};
        QTest::newRow("case-sensitive card") << QStringLiteral("A") << QString() << QList<int>{};
        QTest::newRow("an endpoint matches no slave") << QStringLiteral("a") << QStringLiteral("COM1")
                                                      << QList<int>{};
        QTest::newRow("@all with an endpoint") << QStringLiteral("@all") << QStringLiteral("x")
                                               << QList<int>{};
    }

    void routesSelectSlaves()
    {
        QFETCH(QString, cardId);
        QFETCH(QString, endpoint);
        QFETCH(QList<int>, expected);
        CommHub hub;
        auto s1 = makeSlave(1, 0, {1});
        auto s2 = makeSlave(2, 0, {1});
        auto gone = makeSlave(9, 0, {1});
        auto s3 = makeSlave(3, 0, {1});
        hub.addSlave(s1.get(), QStringLiteral("a"));
        hub.addSlave(s2.get(), QStringLiteral("b"));
        hub.addSlave(gone.get(), QStringLiteral("a"));
        hub.addSlave(s3.get(), QStringLiteral("a"));
        // Leaves a gap in the middle: card a held 1, 9 and 3, and must now answer 1, 3 in the
        // order they were added.
        gone.reset();
        QList<int> got;
        for (ModbusSlave *s : hub.slaves(cardId, endpoint))
            got << s->settings().slave;
        QCOMPARE(got, expected);
    }

    void refreshPublishesEveryTableInOrder()
    {
        CommHub hub;
        // The start address shows in the names: 100 and 101 come out as hr10 and hr11. The two
        // coils add a table of their own, so this slave sends two messages and the other one.
        auto first = makeSlave(1, 10, {100, 101}, 2);
        auto second = makeSlave(2, 0, {200});
        hub.addSlave(first.get(), QStringLiteral("a"));
        hub.addSlave(second.get(), QStringLiteral("b"));
        QStringList seen;
        connect(&hub, &CommHub::unitReceived, this,
                [&seen](const QByteArray &bytes, const Message &m, const DataSource &s) {
                    // A refresh has no received frame behind it, hence no bytes. QVERIFY returns
                    // from the lambda alone, so a failure here also leaves an entry out of `seen`.
                    QVERIFY(bytes.isEmpty());
                    seen << s.cardId + QLatin1Char(' ') + hubtest::messageText(m);
                });
        QSignalSpy messages(&hub, &CommHub::messageReceived);
        hub.refreshSlaves();
        QCOMPARE(seen, (QStringList{"a {slave=1,fc=1,co0=1,co1=1}", "a {slave=1,fc=3,hr10=100,hr11=101}",
                                    "b {slave=2,fc=3,hr0=200}"}));
        QCOMPARE(messages.size(), 3);
    }

    void refreshSurvivesASlaveReleasedOnTheWay()
    {
        CommHub hub;
        // One coil and one register make two tables, so the release falls between them while
        // `second` still waits its turn.
        auto first = makeSlave(1, 0, {1}, 1);
        auto second = makeSlave(2, 0, {2});
        hub.addSlave(first.get(), QStringLiteral("a"));
        hub.addSlave(second.get(), QStringLiteral("b"));
        QStringList cards;
        connect(&hub, &CommHub::unitReceived, this,
                [&](const QByteArray &, const Message &, const DataSource &s) {
                    // Stored before the resets, which run inside refreshSlaves() while the hub is
                    // still working through its slaves.
                    cards << s.cardId;
                    // The first message of card a closes both cards.
                    first.reset();
                    second.reset();
                });
        hub.refreshSlaves();
        // A single entry covers both cases: no second table from the slave just released, and
        // nothing from the slave that had not been reached.
        QCOMPARE(cards, QStringList{"a"});
        QVERIFY(hub.slaves(QString(), QString()).isEmpty());
    }

    // The page forgets a source when its stream closes: through the hub, a released
    // slave card leaves its values waiting for their source again.
    void closedSlaveStreamReachesProjectData()
    {
        CommHub hub;
        ProjectData data;
        data.load(QJsonDocument::fromJson(R"({"points":[{"name":"p"}]})").object(), QString());
        // Tags point p with the source of the message, so that forgetSource() can later find it by
        // the same token.
        connect(&hub, &CommHub::messageReceived, &data, [&data](const Message &m, const DataSource &s) {
            data.setPointValue(QStringLiteral("p"), m.value(QStringLiteral("hr0")), s, ProjectData::Valid,
                               QDateTime::currentDateTime(), QString());
        });
        connect(&hub, &CommHub::streamClosed, &data,
                [&data](const DataSource &s, Link *) { data.forgetSource(s.token); });
        // Registers only, so the refresh sends a single message and that one holds hr0.
        auto slave = makeSlave(1, 0, {4});
        hub.addSlave(slave.get(), QStringLiteral("tbl"));
        hub.refreshSlaves();
        QCOMPARE(int(data.pointState(QStringLiteral("p")).quality), int(ProjectData::Valid));
        QCOMPARE(data.pointState(QStringLiteral("p")).value.toInt(), 4);
        slave.reset();
        QCOMPARE(int(data.pointState(QStringLiteral("p")).quality), int(ProjectData::Stale));
    }
};

// Needs no display, since it runs on a QCoreApplication. The moc include must follow because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestCommHubSlaves)
#include "tst_commhubslaves.moc"
