// Signal commands between two CAN links on one named virtual bus, each on its session thread.
#include "controlledcanbackend.h"

#include "comm/can/canlink.h"
#include "core/can/canadaptercaps.h"
#include "core/command/encodedcommand.h"

#include <QSignalSpy>
#include <QtTest>

using namespace vtl;
using vtltest::openThreaded;

namespace {

// Describes one end of the connection. An empty `role` keeps the default of the settings.
struct Side
{
    QString transport;
    QString role;
    QString localAddress;
};

CanSettings settingsFor(const Side &side)
{
    CanSettings settings;
    settings.adapter = kAdapterVirtual;
    settings.device = QStringLiteral("Bus1");
    settings.transport = side.transport;
    if (!side.role.isEmpty())
        settings.isoTpRole = side.role;
    settings.localAddress = side.localAddress;
    // No pause between the segments of a long message.
    settings.tpIntervalMs = 0;
    return settings;
}

} // namespace

// Lets `QVariant` hold a `Side`, which the test columns and `QFETCH` need. The macro has to stand
// outside any namespace.
Q_DECLARE_METATYPE(Side)

class TestCanLinkBus : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void longSignalCommandCrossesTheBus_data()
    {
        QTest::addColumn<Side>("sender");
        QTest::addColumn<Side>("receiver");
        QTest::addColumn<QString>("id");
        QTest::newRow("ISO-TP") << Side{"ISO-TP", kIsoTpRoleTester, {}}
                                << Side{"ISO-TP", kIsoTpRoleEcu, {}} << QStringLiteral("0x7E0");
        // The identifier ends in the receiver's address followed by the sender's: 30 and 20 here,
        // F4 and 56 in the next row. The local addresses have to match it.
        QTest::newRow("J1939") << Side{"J1939", {}, "0x20"} << Side{"J1939", {}, "0x30"}
                               << QStringLiteral("0x18EF3020");
        QTest::newRow("GB/T 27930") << Side{"GB/T 27930", {}, "0x56"} << Side{"GB/T 27930", {}, "0xF4"}
                                    << QStringLiteral("0x1811F456");
    }

    void longSignalCommandCrossesTheBus()
    {
        QFETCH(Side, sender);
        QFETCH(Side, receiver);
        QFETCH(QString, id);
        // Tail starts at bit 152, which is byte 19, so the message is 20 bytes long. That exceeds
        // a classic frame and forces a multi-frame transfer.
        const QString signalText = QStringLiteral("%1 Head : 0|16@1+\n%1 Tail : 152|8@1+").arg(id);
        CanLink a;
        CanLink b;
        QVERIFY(openThreaded(a, settingsFor(sender), signalText));
        QVERIFY(openThreaded(b, settingsFor(receiver), signalText));
        QSignalSpy messages(&b, &Link::messageReceived);
        QSignalSpy sent(&a, &CanLink::canFrames);
        QSignalSpy errors(&a, &Link::errorOccurred);
        CanMessageCommand command;
        command.message = id;
        // 4660 is 0x1234 and fills the first two bytes; 171 is the very last byte. Getting both
        // back shows that the transfer arrived complete from end to end.
        command.signalText = QStringLiteral("Head=4660, Tail=171");
        QString error;
        const auto prepared = a.prepareMessage(command, &error);
        QVERIFY2(prepared, qPrintable(error));
        QCOMPARE(prepared->frame.data.size(), 20);
        QVERIFY2(a.sendCopy(*prepared, &error), qPrintable(error));
        QVERIFY(a.isBusy());
        QTRY_VERIFY_WITH_TIMEOUT(!messages.isEmpty(), 5000);
        const Message m = messages.first().first().value<Message>();
        QCOMPARE(m.value("Head"), QVariant(qint64(0x1234)));
        QCOMPARE(m.value("Tail"), QVariant(qint64(171)));
        // The sender reports the whole payload as sent once the transfer finished.
        QTRY_VERIFY_WITH_TIMEOUT(!a.isBusy(), 5000);
        // Looks through all batches of the sender for a 20-byte frame flagged as sent. Other
        // batches may hold single segments or frames from the other side, so neither position nor
        // count is relied on.
        bool payloadSent = false;
        for (const auto &args : sent) {
            for (const CanFrame &f : args[0].value<QList<CanFrame>>())
                payloadSent = payloadSent || (args[1].toBool() && f.data.size() == 20);
        }
        QVERIFY(payloadSent);
        QVERIFY(errors.isEmpty());
    }
};

QTEST_MAIN(TestCanLinkBus)
#include "tst_canlinkbus.moc"
