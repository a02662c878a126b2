/*
 * Checks how canChannelSettings combines a card's settings, the card's raw JSON, one channel row,
 * the row's index and the list of found devices into the settings for that row. A value set on the
 * channel goes before the card's, and an unset one falls back to the card, the row index or a
 * default of the transport. Limits of the adapter or model come last and can switch CAN FD off
 * again. The tests share no state: each builds its input with the small helpers and compares the
 * returned CanSettings.
 */
#include "comm/can/cansettings.h"
#include "common/jsonfixture.h"

#include <QJsonDocument>
#include <QTest>

using namespace vtl;

namespace {

QJsonObject json(const char *text)
{
    return vtltest::value(text).toObject();
}

// Without an argument canTransport stays a null string, which stands for "use the card's
// transport", not for "关闭".
CanChannel channel(const QString &transport = QString())
{
    CanChannel c;
    c.canTransport = transport;
    return c;
}

// The card's own settings as the card builds them: the interval is always set.
CanSettings cardSettings(const QString &adapter, const QString &transport, int interval)
{
    CanSettings s;
    s.adapter = adapter;
    s.transport = transport;
    s.tpIntervalMs = interval;
    return s;
}

} // namespace

class TestCanSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void hasDefaults()
    {
        const CanSettings s;
        QCOMPARE(s.bitrate, 500000u);
        QCOMPARE(s.dataBitrate, 2000000u);
        QCOMPARE(s.samplePoint, 0.875);
        QCOMPARE(s.dataSamplePoint, 0.75);
        QVERIFY(s.brs);
        QCOMPARE(s.txInitialMaxAgeMs, 2000);
        QCOMPARE(s.isoTpPairs, QStringLiteral("7E0:7E8\n7DF:7E8-7EF\n18DA"));
        QCOMPARE(s.isoTpRole, QStringLiteral("诊断仪 (Tester)"));
        QCOMPARE(s.isoTpPadding, QStringLiteral("0xCC"));
        // The interval is optional. While it is unset, effectiveTpIntervalMs() derives it from the
        // transport: 10 for GB/T 27930, 0 for ISO-TP and 50 otherwise.
        QVERIFY(!s.tpIntervalMs);
        QVERIFY(!s.hasTransport());
        QCOMPARE(s.effectiveTpIntervalMs(), 50);
        CanSettings gbt;
        gbt.transport = QStringLiteral("GB/T 27930");
        QCOMPARE(gbt.effectiveTpIntervalMs(), 10);
        gbt.transport = QStringLiteral("ISO-TP");
        QCOMPARE(gbt.effectiveTpIntervalMs(), 0);
        QVERIFY(gbt.hasTransport());
        // Transport names are compared with their case, so this spelling counts as no transport at
        // all.
        gbt.transport = QStringLiteral("iso-tp");
        QVERIFY(!gbt.hasTransport());
        // A set interval goes before the derived one, even with a transport name that is not
        // recognised.
        gbt.tpIntervalMs = 7;
        QCOMPARE(gbt.effectiveTpIntervalMs(), 7);
        QCOMPARE(defaultCanTpIntervalMs(QStringLiteral("关闭")), 50);
    }

    void picksDevicesPerRow()
    {
        const CanSettings socketCard = cardSettings(QStringLiteral("SocketCAN"), QStringLiteral("关闭"), 50);
        // An unnamed SocketCAN row takes its name from its index: row 2 becomes can2. A typed name
        // wins and is trimmed.
        QCOMPARE(canChannelSettings(socketCard, QJsonObject(), channel(), 2, {}).device, QStringLiteral("can2"));
        CanChannel named;
        named.channel = QStringLiteral(" vcan5 ");
        QCOMPARE(canChannelSettings(socketCard, QJsonObject(), named, 2, {}).device, QStringLiteral("vcan5"));

        const CanSettings pcanCard = cardSettings(QStringLiteral("PCAN"), QStringLiteral("关闭"), 50);
        const QList<CanDeviceChoice> devices = {{QStringLiteral("PCAN_USBBUS1"), QStringLiteral("USB 1")},
                                                {QStringLiteral("PCAN_USBBUS2"), QStringLiteral("USB 2")}};
        // The row index picks from the found devices, so row 1 gets the second one.
        QCOMPARE(canChannelSettings(pcanCard, QJsonObject(), channel(), 1, devices).device,
                 QStringLiteral("PCAN_USBBUS2"));
        // With a single device left, row 1 has none. The device stays empty instead of falling
        // back to the first, which would put two rows on one device.
        QCOMPARE(canChannelSettings(pcanCard, QJsonObject(), channel(), 1, devices.mid(0, 1)).device, QString());

        CanSettings zlgCard = cardSettings(QStringLiteral("ZLG"), QStringLiteral("关闭"), 50);
        zlgCard.model = QStringLiteral("USBCAN-II");
        zlgCard.canFd = true;
        QCOMPARE(canChannelSettings(zlgCard, QJsonObject(), channel(), 1, {}).channelIndex, 1);
        CanChannel explicitIndex;
        // Zero is a set value here, distinct from unset: it must win over row index 1.
        explicitIndex.zlgChannel = 0;
        explicitIndex.canFd = true;
        const CanSettings z = canChannelSettings(zlgCard, QJsonObject(), explicitIndex, 1, {});
        QCOMPARE(z.channelIndex, 0);
        QVERIFY(!z.canFd); // the model has no CAN FD
    }

    void takesRatesAndFd()
    {
        CanSettings card = cardSettings(QStringLiteral("PCAN"), QStringLiteral("关闭"), 50);
        CanChannel c;
        c.bitrate = QStringLiteral("1M");
        c.dataBitrate = QStringLiteral("5M");
        c.canFd = true;
        const CanSettings s = canChannelSettings(card, QJsonObject(), c, 0, {});
        QCOMPARE(s.bitrate, 1000000u);
        QCOMPARE(s.dataBitrate, 5000000u);
        QVERIFY(s.canFd);
        // CAN FD has three states on a channel: unset follows the card, while true and false both
        // override it.
        card.canFd = true;
        QVERIFY(canChannelSettings(card, QJsonObject(), channel(), 0, {}).canFd);
        CanChannel off;
        off.canFd = false;
        QVERIFY(!canChannelSettings(card, QJsonObject(), off, 0, {}).canFd);
        // An adapter without CAN FD drops it even though the card asks for it.
        card.adapter = QStringLiteral("slcan");
        QVERIFY(!canChannelSettings(card, QJsonObject(), channel(), 0, {}).canFd);
    }

    void derivesTransportIntervals_data()
    {
        QTest::addColumn<QString>("cardTransport");
        QTest::addColumn<QByteArray>("card");
        QTest::addColumn<int>("cardInterval");
        QTest::addColumn<QString>("channelTransport");
        QTest::addColumn<QString>("transport");
        QTest::addColumn<int>("interval");
        // The card's settings hold an interval of 50 in this row and in others without the JSON
        // key, so only the JSON tells whether it was set on purpose. With no canTpIntervalMs key,
        // moving from J1939 to GB/T 27930 changes 50 to 10; with the key, as in the next row, 80
        // is kept.
        QTest::newRow("default interval follows the transport")
            << "J1939" << QByteArray(R"({"canTransport":"J1939"})") << 50 << "GB/T 27930" << "GB/T 27930" << 10;
        QTest::newRow("card interval kept")
            << "J1939" << QByteArray(R"({"canTransport":"J1939","canTpIntervalMs":80})") << 80 << "GB/T 27930"
            << "GB/T 27930" << 80;
        QTest::newRow("same transport unchanged")
            << "ISO-TP" << QByteArray(R"({"canTransport":"ISO-TP","canTpIntervalMs":5})") << 5 << "ISO-TP" << "ISO-TP" << 5;
        QTest::newRow("iso-tp default") << "关闭" << QByteArray("{}") << 50 << "ISO-TP" << "ISO-TP" << 0;
        // An empty channel transport keeps the card's J1939 together with its interval.
        QTest::newRow("no channel transport") << "J1939" << QByteArray(R"({"canTransport":"J1939"})") << 50 << ""
                                              << "J1939" << 50;
    }
    void derivesTransportIntervals()
    {
        QFETCH(QString, cardTransport);
        QFETCH(QByteArray, card);
        QFETCH(int, cardInterval);
        QFETCH(QString, channelTransport);
        const CanSettings s = canChannelSettings(cardSettings(QStringLiteral("PCAN"), cardTransport, cardInterval),
                                                 json(card.constData()), channel(channelTransport), 0, {});
        QTEST(s.transport, "transport");
        QTEST(s.effectiveTpIntervalMs(), "interval");
    }

    void derivesLocalAddresses()
    {
        CanSettings iso = cardSettings(QStringLiteral("PCAN"), QStringLiteral("ISO-TP"), 0);
        iso.localAddress = QStringLiteral("F1");
        // The card's address belongs to the card's transport, so a channel that turns the
        // transport off must not inherit F1.
        QCOMPARE(canChannelSettings(iso, QJsonObject(), channel(QStringLiteral("关闭")), 0, {}).localAddress, QString());
        QCOMPARE(canChannelSettings(iso, QJsonObject(), channel(), 0, {}).localAddress, QStringLiteral("F1"));
        CanChannel own = channel(QStringLiteral("J1939"));
        own.canLocalAddress = QStringLiteral("20");
        QCOMPARE(canChannelSettings(iso, QJsonObject(), own, 0, {}).localAddress, QStringLiteral("20"));
        // a card without a transport of its own lends its typed address to a channel that has one
        const CanSettings plain = cardSettings(QStringLiteral("PCAN"), QStringLiteral("关闭"), 50);
        // The address comes from the raw JSON alone, as plain.localAddress is empty, and its
        // blanks are trimmed.
        QCOMPARE(canChannelSettings(plain, json(R"({"canLocalAddress":" 3A "})"), channel(QStringLiteral("ISO-TP")), 0, {})
                     .localAddress,
                 QStringLiteral("3A"));
        CanChannel role = channel();
        role.canIsoTpRole = QStringLiteral("仅监听");
        QCOMPARE(canChannelSettings(plain, QJsonObject(), role, 0, {}).isoTpRole, QStringLiteral("仅监听"));
    }
};

QTEST_GUILESS_MAIN(TestCanSettings)
#include "tst_cansettings.moc"
