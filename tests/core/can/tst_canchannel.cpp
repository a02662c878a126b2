/*
 * Checks the CAN channel settings of a connection card: bit-rate texts, the ZLG model table,
 * adapter capabilities, and reading and writing the channel list. Bit rates and channel lists are
 * table-driven, with a _data slot filling rows for the slot of the same name. A channel list
 * starts as JSON text, goes through parseCanChannels and is judged by its message and ids, then is
 * read once more from the whole card with readCanChannels. The slots share no state, so each can
 * run alone. Messages are compared word for word, so rewording one in the parser breaks rows here.
 */
#include "core/can/canadaptercaps.h"
#include "core/can/canchannel.h"
#include "core/can/zlgmodel.h"
#include "common/jsonfixture.h"
#include "cantestkit.h"

#include <QJsonDocument>
#include <QTest>

using namespace vtl;
using cantest::json;

namespace {

// Takes JSON text instead of a built array, so that a row can also hold what is not a list, such
// as null or an object.
QJsonValue channelsOf(const char *arrayText)
{
    return vtltest::value(arrayText);
}

// Builds the expected message for a bad key. Rows count from 1, so field(2, "dbcFile") means the
// entry at index 1. The first arg() fills %1, which leaves %2 for the key.
QString field(int row, const char *key)
{
    return QStringLiteral("第 %1 行的 %2 无效").arg(row).arg(QLatin1String(key));
}

// Compares field by field, so a capability that is not listed here can differ without failing a
// test. Extend it when CanAdapterCaps gains a field.
bool sameCaps(const CanAdapterCaps &a, const CanAdapterCaps &b)
{
    return a.autoRecover == b.autoRecover && a.available == b.available && a.namedDevices == b.namedDevices
           && a.bitrateSettable == b.bitrateSettable && a.samplePointSettable == b.samplePointSettable
           && a.canFd == b.canFd && a.dataSamplePointSettable == b.dataSamplePointSettable
           && a.listenOnly == b.listenOnly && a.termination == b.termination
           && a.customTiming == b.customTiming && a.channelCount == b.channelCount
           && a.bitrates == b.bitrates && a.dataBitrates == b.dataBitrates;
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data is no test itself: it runs
// before its partner and supplies the rows.
class TestCanChannel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void writesBitrates_data()
    {
        QTest::addColumn<uint>("rate");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0u << "0";
        QTest::newRow("999") << 999u << "999";
        QTest::newRow("1000") << 1000u << "1k";
        QTest::newRow("83333") << 83333u << "83.333k";
        QTest::newRow("500000") << 500000u << "500k";
        QTest::newRow("1000000") << 1000000u << "1M";
        // M is used when one decimal is enough: 1200000 gives 1.2M, while 1050000 would need 1.05M
        // and so stays at 1050k.
        QTest::newRow("1200000") << 1200000u << "1.2M";
        QTest::newRow("1050000") << 1050000u << "1050k";
        QTest::newRow("5000000") << 5000000u << "5M";
    }
    void writesBitrates()
    {
        QFETCH(uint, rate);
        // QTEST compares with the "text" column of the current row by itself, which is why only
        // the rate is fetched.
        QTEST(bitrateText(rate), "text");
    }

    void findsZlgModels()
    {
        // Adding or removing a model in the table means changing this count too.
        QCOMPARE(zlgModels().size(), 15);
        const ZlgModel *m = findZlgModel(QStringLiteral("USBCANFD-200U"));
        QVERIFY(m);
        QCOMPARE(m->deviceType, 41);
        QCOMPARE(m->channelCount, 2);
        // The lookup takes the exact name only: other case, a leading blank or a mere prefix of a
        // model name finds nothing.
        QVERIFY(!findZlgModel(QStringLiteral("usbcanfd-200u")));
        QVERIFY(!findZlgModel(QStringLiteral(" USBCANFD-200U")));
        QVERIFY(!findZlgModel(QStringLiteral("USBCANFD-200")));
        // Zero means that the table sets no channel limit, not that the device has no channels.
        // The "zlg mini no limit" row relies on this and accepts eight channels.
        QCOMPARE(findZlgModel(QStringLiteral("USBCANFD-100U-mini"))->channelCount, 0);
    }

    void describesAdapters()
    {
        // These two adapters share one set of capabilities, so a change meant for one of them
        // alone fails here.
        QVERIFY(sameCaps(canAdapterCaps(QStringLiteral("slcan"), QString()),
                         canAdapterCaps(QStringLiteral("Kvaser"), QString())));
        const CanAdapterCaps ii = canAdapterCaps(QStringLiteral("ZLG"), QStringLiteral("USBCAN-II"));
        QVERIFY(ii.samplePointSettable);
        QVERIFY(!ii.canFd);
        QCOMPARE(ii.channelCount, 2);
        QCOMPARE(ii.bitrates, canBitrateList());
        QVERIFY(ii.dataBitrates.isEmpty());
        const CanAdapterCaps fd800 = canAdapterCaps(QStringLiteral("ZLG"), QStringLiteral("USBCANFD-800U"));
        QCOMPARE(fd800.channelCount, 8);
        QVERIFY(fd800.termination);
        QVERIFY(fd800.canFd);
        QCOMPARE(fd800.bitrates, (QStringList{"50k", "100k", "125k", "250k", "500k", "800k", "1M"}));
        QCOMPARE(fd800.dataBitrates, (QStringList{"100k", "125k", "250k", "500k", "800k", "1M", "2M", "4M", "5M"}));
        // An unknown ZLG model still gets a usable answer: CAN FD stays possible, the channel
        // count is 0 for no known limit, and the finer timing options are off.
        const CanAdapterCaps unknownZlg = canAdapterCaps(QStringLiteral("ZLG"), QStringLiteral("USBCAN-X"));
        QVERIFY(unknownZlg.canFd && !unknownZlg.customTiming && !unknownZlg.samplePointSettable);
        QCOMPARE(unknownZlg.channelCount, 0);
        const CanAdapterCaps pcan = canAdapterCaps(QStringLiteral("PCAN"), QString());
        QVERIFY(pcan.dataSamplePointSettable && pcan.customTiming && !pcan.termination);
        const CanAdapterCaps socketcan = canAdapterCaps(QStringLiteral("SocketCAN"), QString());
        QVERIFY(!socketcan.available && socketcan.canFd && !socketcan.bitrateSettable);
        const CanAdapterCaps virt = canAdapterCaps(QStringLiteral("虚拟 CAN"), QString());
        QVERIFY(virt.available && virt.canFd && !virt.autoRecover && !virt.listenOnly);
        // a card without keys is a PCAN card
        QVERIFY(sameCaps(cardAdapterCaps(QJsonObject()), pcan));
        // A ZLG card without a model falls back to one with two channels, unlike the unknown model
        // above, which reports 0.
        QCOMPARE(cardAdapterCaps(json(R"({"defaultAdapter":"ZLG"})")).channelCount, 2);
        // A defaultAdapter that is not text is treated like a missing one, so the PCAN
        // capabilities apply.
        QCOMPARE(cardAdapterCaps(json(R"({"defaultAdapter":5})")).customTiming, true);
    }

    void readsChannelLists_data()
    {
        QTest::addColumn<QByteArray>("card");
        QTest::addColumn<QByteArray>("channels"); // "" = no key
        QTest::addColumn<QString>("error");
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("no key") << QByteArray("{}") << QByteArray() << "" << QStringList();
        QTest::newRow("empty array") << QByteArray("{}") << QByteArray("[]") << "" << QStringList();
        QTest::newRow("not a list") << QByteArray("{}") << QByteArray("{}") << "CAN 通道必须是列表" << QStringList();
        QTest::newRow("null") << QByteArray("{}") << QByteArray("null") << "CAN 通道必须是列表" << QStringList();
        // The entries are numbers, not objects, yet the expected message is about the count: the
        // limit of 8 is checked before any entry is looked at.
        QTest::newRow("nine entries") << QByteArray("{}") << QByteArray("[1,2,3,4,5,6,7,8,9]")
                                      << "每张 CAN 连接卡最多配置 8 个通道" << QStringList();
        QTest::newRow("not an object") << QByteArray("{}") << QByteArray("[{}, 3]")
                                       << "第 2 行必须是 CAN 通道对象" << QStringList();
        // Ids are trimmed and upper-cased before they are checked, so " can3 " becomes CAN3.
        QTest::newRow("lower-case id") << QByteArray("{}") << QByteArray(R"([{"id":" can3 "}])") << ""
                                       << QStringList{"CAN3"};
        QTest::newRow("CAN8") << QByteArray("{}") << QByteArray(R"([{"id":"CAN8"}])") << field(1, "id") << QStringList();
        QTest::newRow("CAN10") << QByteArray("{}") << QByteArray(R"([{"id":"CAN10"}])") << field(1, "id") << QStringList();
        // An entry without an id is named after its position, counted from 0.
        QTest::newRow("implicit ids") << QByteArray("{}") << QByteArray("[{},{}]") << "" << QStringList{"CAN0", "CAN1"};
        // The first entry is implicitly CAN0. The explicit zlgChannel 1 keeps the ZLG indexes
        // apart, so the id is the only clash and the message is certain.
        QTest::newRow("implicit id clashes") << QByteArray("{}") << QByteArray(R"([{},{"id":"CAN0","zlgChannel":1}])")
                                             << "重复的 CAN 子通道 CAN0" << QStringList();
        QTest::newRow("text key null") << QByteArray("{}") << QByteArray(R"([{"name":null}])") << field(1, "name") << QStringList();
        QTest::newRow("text key number") << QByteArray("{}") << QByteArray(R"([{},{"dbcFile":3}])") << field(2, "dbcFile") << QStringList();
        QTest::newRow("zlgChannel fraction") << QByteArray("{}") << QByteArray(R"([{"zlgChannel":2.5}])") << field(1, "zlgChannel") << QStringList();
        QTest::newRow("zlgChannel text") << QByteArray("{}") << QByteArray(R"([{"zlgChannel":"2"}])") << field(1, "zlgChannel") << QStringList();
        QTest::newRow("zlgChannel null") << QByteArray("{}") << QByteArray(R"([{"zlgChannel":null}])") << field(1, "zlgChannel") << QStringList();
        QTest::newRow("zlgChannel 8") << QByteArray("{}") << QByteArray(R"([{"zlgChannel":8}])") << field(1, "zlgChannel") << QStringList();
        // The first entry takes index 0 by default. The card here is not a ZLG card, so the
        // uniqueness of ZLG indexes is enforced for other adapters as well.
        QTest::newRow("zlgChannel clash") << QByteArray("{}") << QByteArray(R"([{},{"zlgChannel":0}])")
                                          << "重复的 ZLG 通道索引 0" << QStringList();
        QTest::newRow("canFd not bool") << QByteArray("{}") << QByteArray(R"([{"canFd":1}])") << field(1, "canFd") << QStringList();
        // The model has two channels, so indexes 0 and 1 are allowed. The third entry defaults to
        // index 2 and is refused.
        QTest::newRow("zlg model limit") << QByteArray(R"({"defaultAdapter":"ZLG","zlgModel":"USBCANFD-200U"})")
                                         << QByteArray("[{},{},{}]") << "CAN2 的 ZLG 通道索引必须在 0–1 之间" << QStringList();
        QTest::newRow("zlg mini no limit") << QByteArray(R"({"defaultAdapter":"ZLG","zlgModel":"USBCANFD-100U-mini"})")
                                           << QByteArray("[{},{},{},{},{},{},{},{}]") << ""
                                           << QStringList{"CAN0", "CAN1", "CAN2", "CAN3", "CAN4", "CAN5", "CAN6", "CAN7"};
        QTest::newRow("limit ignored for pcan") << QByteArray("{}") << QByteArray("[{},{},{}]") << ""
                                                << QStringList{"CAN0", "CAN1", "CAN2"};
        // Bit rates match a fixed list of texts regardless of case. 1m is found as 1M, but 1000k
        // in the next row is refused although it is the same rate.
        QTest::newRow("1m") << QByteArray("{}") << QByteArray(R"([{"bitrate":"1m"}])") << "" << QStringList{"CAN0"};
        QTest::newRow("1000k") << QByteArray("{}") << QByteArray(R"([{"bitrate":"1000k"}])") << field(1, "bitrate") << QStringList();
        QTest::newRow("data 8M 800k 100k") << QByteArray("{}")
                                           << QByteArray(R"([{"dataBitrate":"8M"},{"dataBitrate":"800K"},{"dataBitrate":"100k"}])")
                                           << "" << QStringList{"CAN0", "CAN1", "CAN2"};
        QTest::newRow("data 3M") << QByteArray("{}") << QByteArray(R"([{"dataBitrate":"3M"}])") << field(1, "dataBitrate") << QStringList();
        // Case is not forgiven here as it is for bit rates. A blank value, in the next transport
        // row, counts as not set and passes.
        QTest::newRow("transport case") << QByteArray("{}") << QByteArray(R"([{"canTransport":"iso-tp"}])")
                                        << field(1, "canTransport") << QStringList();
        QTest::newRow("transport empty") << QByteArray("{}") << QByteArray(R"([{"canTransport":" "}])") << "" << QStringList{"CAN0"};
        QTest::newRow("role") << QByteArray("{}") << QByteArray(R"([{"canIsoTpRole":"ECU"}])") << field(1, "canIsoTpRole") << QStringList();
    }
    void readsChannelLists()
    {
        QFETCH(QByteArray, card);
        QFETCH(QByteArray, channels);
        QFETCH(QString, error);
        QFETCH(QStringList, ids);
        QJsonObject cardObject = json(card.constData());
        // An empty column becomes Undefined, which is what a missing key yields. It differs from
        // JSON null, which the "null" row expects to be refused.
        const QJsonValue value = channels.isEmpty() ? QJsonValue(QJsonValue::Undefined) : channelsOf(channels.constData());
        // Starts with old text to prove that the parser clears the message on success. Without
        // that, a caller could show a stale error.
        QString message = QStringLiteral("old");
        const QList<CanChannel> list = parseCanChannels(value, &message, cardObject);
        QCOMPARE(message, error);
        QStringList got;
        for (const CanChannel &c : list)
            got << c.id;
        QCOMPARE(got, ids);
        // the card reader gives the same list, and nothing on error
        if (!channels.isEmpty())
            cardObject.insert(QStringLiteral("canChannels"), value);
        // readCanChannels has no message to compare here, so only the size is checked. For the
        // error rows both lists must be empty.
        QCOMPARE(readCanChannels(cardObject).size(), list.size());
    }

    // Follows two channels through parsing, writing and parsing again, then uses them to check
    // which value wins when channel and card both have one.
    void normalisesAndWritesBack()
    {
        QString error;
        QList<CanChannel> list = parseCanChannels(
            channelsOf(R"([{"id":"can2","name":" Motor ","bitrate":"1m","dataBitrate":"2m","canFd":true,"zlgChannel":3,"dbcFile":" a.dbc "},{"channel":"x"}])"),
            &error, QJsonObject());
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(list.size(), 2);
        QCOMPARE(list[0].bitrate, QStringLiteral("1M"));
        QCOMPARE(list[0].dataBitrate, QStringLiteral("2M"));
        QCOMPARE(list[0].name, QStringLiteral("Motor"));
        QCOMPARE(canChannelLabel(list[0]), QStringLiteral("CAN2 \u00B7 Motor"));
        QCOMPARE(canChannelLabel(list[1]), QStringLiteral("CAN1"));
        const QJsonArray back = canChannelsToJson(list);
        // Only what was set is written. The id is the exception: it was implied by position and is
        // now stored, so the channel keeps it if the order changes later.
        QCOMPARE(back.at(1).toObject(), json(R"({"id":"CAN1","channel":"x"})"));
        QCOMPARE(back.at(0).toObject().value(QStringLiteral("zlgChannel")).toInt(), 3);
        QVERIFY(!back.at(1).toObject().contains(QStringLiteral("canFd")));
        const QList<CanChannel> again = parseCanChannels(QJsonValue(back), &error, QJsonObject());
        QCOMPARE(again.size(), 2);
        QVERIFY(sameCanChannelSettings(again[0], list[0]));
        QVERIFY(sameCanChannelSettings(again[1], list[1]));
        // canFd has three states: true, false and not set. Both other states must count as a
        // change from true, since an unset value defers to the card.
        CanChannel changed = list[0];
        changed.canFd = false;
        QVERIFY(!sameCanChannelSettings(changed, list[0]));
        changed.canFd.reset();
        QVERIFY(!sameCanChannelSettings(changed, list[0]));

        // The channel's own DBC file wins over the card's. The second channel has none and gets
        // the card's file, trimmed.
        QCOMPARE(cardDbcFile(json(R"({"dbcFile":" card.dbc "})"), list[0]), QStringLiteral("a.dbc"));
        QCOMPARE(cardDbcFile(json(R"({"dbcFile":" card.dbc "})"), list[1]), QStringLiteral("card.dbc"));
        QVERIFY(cardCanFd(QJsonObject(), list[0]));
        QVERIFY(!cardCanFd(QJsonObject(), list[1]));
        QVERIFY(cardCanFd(json(R"({"canFd":true})"), list[1]));
        // The card asks for CAN FD but slcan cannot do it, so the adapter overrules the card's
        // setting.
        QVERIFY(!cardCanFd(json(R"({"canFd":true,"defaultAdapter":"slcan"})"), list[1]));
    }

    // Accepts just the normalised form, CAN plus one digit from 0 to 7. The list parser takes
    // "can3" because it upper-cases the id first; this check does not.
    void recognisesSubChannelIds()
    {
        QVERIFY(isCanSubChannelId(QStringLiteral("CAN0")));
        QVERIFY(isCanSubChannelId(QStringLiteral("CAN7")));
        QVERIFY(!isCanSubChannelId(QStringLiteral("CAN8")));
        QVERIFY(!isCanSubChannelId(QStringLiteral("can0")));
        QVERIFY(!isCanSubChannelId(QStringLiteral("CAN10")));
        QVERIFY(!isCanSubChannelId(QStringLiteral("CAN")));
    }
};

// Runs the tests under QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestCanChannel)
#include "tst_canchannel.moc"
