// The receive roads of a running page: received units, CAN frames, Modbus poll failures
// and S7 samples reaching data points and widgets, with their quality and data state.

#include "runtime/hmi/runtimecontext.h"

#include "comm/link/tcpclientlink.h"
#include "comm/s7/s7client.h"
#include "core/binding/bindingspec.h"
#include "core/can/canframe.h"
#include "core/common/message.h"
#include "core/project/project.h"
#include "kit/components/basic/infobadge.h"
#include "runtime/commhub.h"
#include "runtime/modbuspoller.h"
#include "runtime/projectdata.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

#include "common/peers.h"
#include "runtime/hmi/hmitestkit.h"
#include "runtime/hubtestkit.h"

using namespace vtl;
using hmitest::fixtureObject;
using hmitest::kCards;
using hmitest::messageOf;
using hmitest::sourceOf;

namespace {

// A widget that keeps every value the engine hands it.
class ValueWidget : public hmitest::ProbeWidget
{
public:
    using ProbeWidget::ProbeWidget;
    // Each call is kept, with repeats and invalid values. The tests compare the whole list, so a
    // value that arrives twice or should have been held back is noticed just like a wrong one.
    QList<QVariant> values;
    void setValue(const QVariant &value, const BindingSpec &) override { values.append(value); }
};

// The badge's tooltip, or an empty string when there is no badge or it is hidden. The test is
// isHidden() because most widgets here are not on a shown window, where isVisible() would be false
// even for a badge that is switched on.
QString badgeText(const HmiWidget &widget)
{
    const SableQt::InfoBadge *badge = widget.qualityBadge();
    return badge && !badge->isHidden() ? badge->toolTip() : QString();
}

// One running page: the cards of kCards, the data points of `points`, widgets added by the test.
struct ReceivePage
{
    // Declared before the widgets, so it is destroyed after them: the context knows the widgets by
    // plain pointer and is still there while they go. A test that passes a parent to add() must
    // create that parent before the page, or the parent would delete widgets that the vector owns
    // too.
    RuntimeContext context;
    std::vector<std::unique_ptr<ValueWidget>> widgets;

    explicit ReceivePage(const QByteArray &points = "[]")
    {
        Project project;
        project.widgets = QJsonDocument::fromJson(kCards).array();
        project.logic = fixtureObject("{\"points\":" + points + "}");
        context.loadProject(project);
    }

    // Registers a widget and its binding (binding JSON, optional properties JSON).
    ValueWidget &add(const char *type, const QString &id, const QByteArray &binding,
                     const QByteArray &properties = "{}", QWidget *parent = nullptr)
    {
        // The vector holds pointers, so the reference that add() returns stays good when later
        // calls make the vector grow.
        widgets.push_back(std::make_unique<ValueWidget>(hmitest::metaOf(type), parent));
        ValueWidget &widget = *widgets.back();
        widget.setProperties(fixtureObject(properties));
        context.addWidget(id, &widget);
        // The binding is read from an object shaped like a widget in a project, with the same
        // properties the widget itself got. The widget is registered first because the binding
        // refers to it by id alone. An unusable binding leaves the widget unbound with a warning,
        // and a test that expects values then fails.
        QJsonObject object;
        object.insert(QStringLiteral("id"), id);
        object.insert(QStringLiteral("type"), QString::fromLatin1(type));
        object.insert(QStringLiteral("properties"), fixtureObject(properties));
        object.insert(QStringLiteral("binding"), fixtureObject(binding));
        std::optional<BindingSpec> spec = readBindingSpec(object);
        if (!spec)
            qWarning("binding not usable: %s", binding.constData());
        else
            context.bindWidget(*spec);
        return widget;
    }

    PointState point(const char *name) const
    {
        return context.projectData()->pointState(QString::fromLatin1(name));
    }
    void unit(const QByteArray &bytes, const Message &message, const DataSource &source)
    {
        // Emitting the hub's signal stands in for a link and its parser, so a test chooses bytes,
        // message and source freely. The callers check right after this call and so count on the
        // whole receive road running inside the emit.
        Q_EMIT context.commHub()->unitReceived(bytes, message, source);
    }
};

// transportFrames is 0 for a frame as it came from the bus; a larger number marks a payload put
// together from that many frames, which is matched more loosely by identifier.
CanFrame canFrame(quint32 id, bool extended, const QByteArray &data, quint16 transportFrames = 0)
{
    CanFrame frame;
    frame.id = id;
    frame.extended = extended;
    frame.data = data;
    frame.transportFrames = transportFrames;
    return frame;
}

DataSource canSource()
{
    DataSource source = sourceOf("can");
    source.fromCan = true;
    return source;
}

// Card, address and data type are those of the S7 bindings below, so the sample meets them. The
// timestamp is fixed so that s7Samples can find exactly this time again on the widget and on the
// point.
S7::Sample s7Sample(const QVariant &value, const QString &quality)
{
    S7::Sample sample;
    sample.cardId = QStringLiteral("plc");
    sample.address = QStringLiteral("MW0");
    sample.dataType = QStringLiteral("INT");
    sample.value = value;
    sample.quality = quality;
    sample.timestamp = QDateTime(QDate(2026, 3, 1), QTime(8, 30), Qt::UTC);
    return sample;
}

} // namespace

class TestReceiveRoads : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Bytes without a message: two points cut from the same frame shape change frame by
    // frame, and a calculated point sees each frame whole.
    void hexFramesChangePointsPassByPass()
    {
        // Byte offsets count from behind the header: in AA 01 02 55 offset 0 is 01 and offset 1 is
        // 02. The sum puts both into one number, 1 * 100 + 2 = 102, so a pair taken from two
        // different frames would show as a number such as 302.
        ReceivePage page(R"([
            {"name":"a","binding":{"parseMode":"HEX字节提取","frameHeader":"AA","frameTail":"55","byteOffset":0,"dataType":"uint8","sourceCardId":"tcp"}},
            {"name":"b","binding":{"parseMode":"HEX字节提取","frameHeader":"AA","frameTail":"55","byteOffset":1,"dataType":"uint8","sourceCardId":"tcp"}},
            {"name":"sum","expression":"T['a'] * 100 + T['b']"}])");
        page.context.setActive(true);
        QStringList seen;
        // One entry per recalculation, so the list shows both how often the points were
        // recalculated and what the sum was each time.
        connect(page.context.projectData(), &ProjectData::valuesChanged, &page.context, [&](const Message &m) {
            seen << m.value(QStringLiteral("sum")).toString();
        });

        // One unit carries three complete frames. Each must be applied to both points and
        // calculated before the next one is cut, or the first two sums would be lost under the
        // third.
        page.unit(QByteArray::fromHex("AA0102 55 AA0304 55 AA0506 55"), Message(), sourceOf("tcp"));
        QCOMPARE(seen, (QStringList{QStringLiteral("102"), QStringLiteral("304"), QStringLiteral("506")}));

        // With a decoded message the frames pass without a recalculation each: one at the end.
        seen.clear();
        // 708 must not appear: both frames are applied, but the sum is calculated once, with the
        // values of the last frame.
        page.unit(QByteArray::fromHex("AA0708 55 AA0909 55"), messageOf({{"x", 1}}), sourceOf("tcp"));
        QCOMPARE(seen, QStringList{QStringLiteral("909")});
        QCOMPARE(page.point("a").value.toInt(), 9);

        // A frame split over two units is kept per connection; another connection's bytes
        // do not complete it.
        seen.clear();
        // The second argument tells connections of one card apart. Connection 8 delivers the
        // missing half but holds no beginning of a frame; connection 7 then completes its own AA
        // 0A with 0B 55, which gives 10 * 100 + 11 = 1011.
        page.unit(QByteArray::fromHex("AA0A"), Message(), sourceOf("tcp", 7));
        page.unit(QByteArray::fromHex("0B55"), Message(), sourceOf("tcp", 8));
        QVERIFY(seen.isEmpty());
        page.unit(QByteArray::fromHex("0B55"), Message(), sourceOf("tcp", 7));
        QCOMPARE(seen, QStringList{QStringLiteral("1011")});

        // A stopped page takes nothing.
        page.context.setActive(false);
        // Point a keeps the 10 of the last accepted frame; this one would have made it 12.
        page.unit(QByteArray::fromHex("AA0C0D55"), Message(), sourceOf("tcp"));
        QCOMPARE(page.point("a").value.toInt(), 10);
    }

    void sourceFilter_data()
    {
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("subchannel");
        QTest::addColumn<QString>("peer");
        QTest::addColumn<bool>("accepted");

        // The bindings name an endpoint. It is compared with the sub-channel, and with the peer
        // too once there is a sub-channel; a peer alone is not enough. The right endpoint on
        // another card is refused as well.
        QTest::newRow("sub-channel") << "tcp" << "10.0.0.5:502" << "" << true;
        QTest::newRow("peer behind a sub-channel") << "tcp" << "client-1" << "10.0.0.5:502" << true;
        QTest::newRow("peer without a sub-channel") << "tcp" << "" << "10.0.0.5:502" << false;
        QTest::newRow("another endpoint") << "tcp" << "10.0.0.6:502" << "" << false;
        QTest::newRow("another card") << "udp" << "10.0.0.5:502" << "" << false;
    }

    // Both the message road and the HEX road take only what comes from the binding's card and
    // endpoint; the endpoint may name the peer of a sub-channel.
    void sourceFilter()
    {
        QFETCH(QString, card);
        QFETCH(QString, subchannel);
        QFETCH(QString, peer);
        QFETCH(bool, accepted);

        ReceivePage page;
        ValueWidget &keyed = page.add("NumericDisplay", QStringLiteral("k"),
                                      R"({"key":"v","sourceCardId":"tcp","sourceEndpoint":"10.0.0.5:502"})");
        ValueWidget &framed = page.add(
            "NumericDisplay", QStringLiteral("h"),
            R"({"parseMode":"HEX字节提取","frameHeader":"AA","frameTail":"55","dataType":"uint8","sourceCardId":"tcp","sourceEndpoint":"10.0.0.5:502"})");
        QCOMPARE(int(page.context.bindings().size()), 2);
        page.context.setActive(true);

        DataSource source = sourceOf(card.toLatin1().constData());
        source.subchannel = subchannel;
        source.peer = peer;
        // One unit feeds both roads with the same number: the message holds v = 42 and the frame
        // byte 2A is 42. A refusal must leave both lists empty, not just hold an older value.
        page.unit(QByteArray::fromHex("AA2A55"), messageOf({{"v", 42}}), source);
        QCOMPARE(keyed.values, accepted ? QVariantList{42} : QVariantList());
        QCOMPARE(framed.values, accepted ? QVariantList{42} : QVariantList());
    }

    void jsonPathNulls_data()
    {
        QTest::addColumn<QVariant>("a"); // the value of "a"; invalid: "a" is missing
        QTest::addColumn<int>("pointQuality");
        QTest::addColumn<QVariant>("pointValue");
        QTest::addColumn<QVariantList>("plainValues"); // what a NumericDisplay receives
        QTest::addColumn<QVariantList>("lenientValues"); // what a StatusWordPanel receives
        QTest::addColumn<QString>("lenientBadge");

        // A JSON null is a valid QVariant that holds nullptr, which differs from an invalid
        // QVariant: the first says the field is there without a value, the second that there is no
        // field.
        const QVariant null = QVariant::fromValue(nullptr);
        QTest::newRow("b is null") << QVariant(QVariantMap{{QStringLiteral("b"), null}})
                                   << int(ProjectData::Invalid) << QVariant() << QVariantList()
                                   << QVariantList{QVariant()} << QStringLiteral("数据无效");
        QTest::newRow("b has a value") << QVariant(QVariantMap{{QStringLiteral("b"), 5}})
                                       << int(ProjectData::Valid) << QVariant(5) << QVariantList{5}
                                       << QVariantList{5} << QString();
        // The path a.b must lead to an existing field before anything happens. If b is missing, or
        // a is null or missing, the point goes on waiting and neither widget is called; a null
        // under b, as in the first row, is already news.
        QTest::newRow("b missing") << QVariant(QVariantMap{{QStringLiteral("c"), 5}})
                                   << int(ProjectData::Waiting) << QVariant() << QVariantList()
                                   << QVariantList() << QString();
        QTest::newRow("a is null") << null << int(ProjectData::Waiting) << QVariant() << QVariantList()
                                   << QVariantList() << QString();
        QTest::newRow("a missing") << QVariant() << int(ProjectData::Waiting) << QVariant() << QVariantList()
                                   << QVariantList() << QString();
    }

    // A present field without a usable value tells points and lenient widgets that the value
    // is invalid; other widgets keep what they show.
    void jsonPathNulls()
    {
        QFETCH(QVariant, a);
        QFETCH(int, pointQuality);
        QFETCH(QVariant, pointValue);
        QFETCH(QVariantList, plainValues);
        QFETCH(QVariantList, lenientValues);
        QFETCH(QString, lenientBadge);

        const QByteArray binding = R"({"parseMode":"JSON路径","jsonPath":"a.b","sourceCardId":"tcp"})";
        ReceivePage page("[{\"name\":\"p\",\"binding\":" + binding + "}]");
        ValueWidget &plain = page.add("NumericDisplay", QStringLiteral("plain"), binding);
        ValueWidget &lenient = page.add("StatusWordPanel", QStringLiteral("lenient"), binding);
        page.context.setActive(true);

        // The message has another field in each row, so it is not empty even where "a" is left
        // out.
        Message message = messageOf({{"other", 1}});
        if (a.isValid())
            message.set(QStringLiteral("a"), a);
        page.unit(QByteArray(), message, sourceOf("tcp"));

        QCOMPARE(int(page.point("p").quality), pointQuality);
        QCOMPARE(page.point("p").value, pointValue);
        QCOMPARE(plain.values, plainValues);
        QCOMPARE(plain.dataState(), plainValues.isEmpty() ? HmiWidget::DataState::Waiting
                                                          : HmiWidget::DataState::Current);
        QCOMPARE(lenient.values, lenientValues);
        QCOMPARE(badgeText(lenient), lenientBadge);
        if (!lenientValues.isEmpty()) // an invalid value is still current news
            QCOMPARE(lenient.dataState(), HmiWidget::DataState::Current);
    }

    void modbusSlaveFilter_data()
    {
        QTest::addColumn<int>("bindingSlave"); // mbSlaveFilter
        QTest::addColumn<int>("pollSlave");    // the slave the poller reads on that link
        QTest::addColumn<int>("replySlave");
        QTest::addColumn<QString>("flags"); // "master", "local" or "" (plain stream)
        QTest::addColumn<bool>("applied");

        // A bindingSlave of -1 means the binding has no filter of its own and takes the slave the
        // poller reads on the link; a filter of 2 wins over a poller that reads 1. The local slave
        // table passes with any slave number, here 9, while the same message from a plain stream
        // is refused even with a matching slave.
        QTest::newRow("poller's slave") << -1 << 1 << 1 << "master" << true;
        QTest::newRow("another slave") << -1 << 1 << 2 << "master" << false;
        QTest::newRow("poller reads slave 2") << -1 << 2 << 2 << "master" << true;
        QTest::newRow("own filter matches") << 2 << 1 << 2 << "master" << true;
        QTest::newRow("own filter refuses") << 2 << 1 << 1 << "master" << false;
        QTest::newRow("local slave table") << -1 << 1 << 9 << "local" << true;
        QTest::newRow("not from a master") << -1 << 1 << 1 << "" << false;
    }

    // Without its own slave filter a Modbus binding follows the slave the poller reads.
    void modbusSlaveFilter()
    {
        QFETCH(int, bindingSlave);
        QFETCH(int, pollSlave);
        QFETCH(int, replySlave);
        QFETCH(QString, flags);
        QFETCH(bool, applied);

        ReceivePage page;
        hubtest::FakeLink link;
        page.context.commHub()->addLink(&link, QStringLiteral("mb"));
        ModbusPollOptions options;
        options.slave = pollSlave;
        // The binding has to find out which slave is read on the link the value came from, so the
        // options must be set before the unit arrives.
        page.context.modbusPoller()->setLinkOptions(&link, &link, options);
        ValueWidget &widget = page.add(
            "NumericDisplay", QStringLiteral("w"),
            QStringLiteral(R"({"parseMode":"Modbus","mbArea":"保持寄存器","mbRegIndex":9,"mbSlaveFilter":%1,"sourceCardId":"mb"})")
                .arg(bindingSlave)
                .toUtf8());
        page.context.setActive(true);

        // The source is built by the link itself and so refers to that link; the flags then say
        // whether the message is a master's reply or comes from the local slave table.
        DataSource source = link.sourceFor();
        source.fromModbusMaster = flags == QLatin1String("master");
        source.fromLocalSlave = flags == QLatin1String("local");
        page.unit(QByteArray(), messageOf({{"slave", replySlave}, {"fc", 3}, {"hr9", 77}}), source);
        QCOMPARE(widget.values, applied ? QVariantList{77} : QVariantList());
        // The link is declared after the page and is destroyed before it, so the poller is cleared
        // while the link still exists.
        page.context.modbusPoller()->clear();
    }

    void canIdentifiers_data()
    {
        QTest::addColumn<quint32>("frameId");
        QTest::addColumn<bool>("extended");
        QTest::addColumn<int>("transportFrames");
        QTest::addColumn<bool>("isoTp");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QVariantList>("j1939");   // values of the signal defined with priority 3
        QTest::addColumn<QVariantList>("prefixed"); // values of the signal behind prefix 62 F1 90

        // The signal takes 16 bits from bit 0 with the low byte first, so 34 12 reads as 0x1234.
        const QByteArray payload = QByteArray::fromHex("3412000000000000");
        QTest::newRow("own priority") << 0x0CF00400u << true << 0 << false << payload << QVariantList{0x1234}
                                      << QVariantList();
        // The priority sits in the top three of the 29 identifier bits: 0x0CF00400 has priority 3
        // and 0x18F00400 has 6, with the rest equal. A payload put together from several frames
        // matches in spite of that difference; the classic frame in the next row needs the exact
        // identifier.
        QTest::newRow("payload with priority 6") << 0x18F00400u << true << 3 << false << payload
                                                 << QVariantList{0x1234} << QVariantList();
        QTest::newRow("classic frame with priority 6") << 0x18F00400u << true << 0 << false << payload
                                                       << QVariantList() << QVariantList();
        QTest::newRow("internal segment") << 0x18F00400u << true << 0 << true << payload << QVariantList()
                                          << QVariantList();
        QTest::newRow("prefix matches") << 0x7E8u << false << 0 << false << QByteArray::fromHex("62F190AB")
                                        << QVariantList() << QVariantList{0xAB};
        QTest::newRow("prefix differs") << 0x7E8u << false << 0 << false << QByteArray::fromHex("62F191AB")
                                        << QVariantList() << QVariantList();
        QTest::newRow("data shorter than prefix") << 0x7E8u << false << 0 << false << QByteArray::fromHex("62F1")
                                                  << QVariantList() << QVariantList();
    }

    // A CAN signal binding is reached through its identifier, through the J1939 priority
    // variants of a reassembled payload, and only behind its data prefix.
    void canIdentifiers()
    {
        QFETCH(quint32, frameId);
        QFETCH(bool, extended);
        QFETCH(int, transportFrames);
        QFETCH(bool, isoTp);
        QFETCH(QByteArray, data);
        QFETCH(QVariantList, j1939);
        QFETCH(QVariantList, prefixed);

        ReceivePage page;
        ValueWidget &pgn = page.add(
            "NumericDisplay", QStringLiteral("pgn"),
            R"({"parseMode":"CAN信号","canId":"0CF00400","canStartBit":0,"canBitLength":16,"sourceCardId":"can"})");
        // Start bits count from the beginning of the data, prefix included: three prefix bytes are
        // 24 bits, so bit 24 begins the fourth byte, AB. Data shorter than the prefix count as no
        // match.
        ValueWidget &uds = page.add(
            "NumericDisplay", QStringLiteral("uds"),
            R"({"parseMode":"CAN信号","canId":"7E8","canPrefix":"62 F1 90","canStartBit":24,"canBitLength":8,"sourceCardId":"can"})");
        page.context.setActive(true);

        CanFrame frame = canFrame(frameId, extended, data, quint16(transportFrames));
        frame.isoTp = isoTp;
        Q_EMIT page.context.commHub()->canFrameDecoded(frame, Message(), canSource());
        QCOMPARE(pgn.values, j1939);
        QCOMPARE(uds.values, prefixed);
    }

    // A frame that does not decode a point's signal makes the point invalid, unless it is a
    // remote or error frame, which carries no signal at all; widgets get nothing from it.
    void canPointWithoutSignal()
    {
        const QByteArray binding =
            R"({"parseMode":"CAN信号","canId":"123","canStartBit":32,"canBitLength":16,"sourceCardId":"can"})";
        // "twice" has no binding and depends on "rpm" alone, so it shows whether a CAN frame also
        // leads to a recalculation.
        ReceivePage page("[{\"name\":\"rpm\",\"binding\":" + binding
                         + "},{\"name\":\"twice\",\"expression\":\"T['rpm'] * 2\"}]");
        ValueWidget &widget = page.add("NumericDisplay", QStringLiteral("w"), binding);
        page.context.setActive(true);

        auto send = [&](const CanFrame &frame) {
            Q_EMIT page.context.commHub()->canFrameDecoded(frame, Message(), canSource());
        };
        // Bit 32 begins the fifth byte: 10 27 with the low byte first is 0x2710, or 10000.
        send(canFrame(0x123, false, QByteArray::fromHex("0000000010270000")));
        QCOMPARE(page.point("rpm").value.toInt(), 10000);
        QCOMPARE(page.point("twice").value.toInt(), 20000); // recalculated after the frame
        QCOMPARE(widget.values, QVariantList{10000});

        // Both frames carry two bytes, too few for a signal at bit 32, so as data frames they
        // would make the point invalid. They are sent while the point is valid, before the short
        // data frame, so that a wrong change of quality can be seen.
        CanFrame remote = canFrame(0x123, false, QByteArray(2, '\0'));
        remote.remote = true;
        send(remote);
        CanFrame error = canFrame(0x123, false, QByteArray(2, '\0'));
        error.error = true;
        send(error);
        QCOMPARE(int(page.point("rpm").quality), int(ProjectData::Valid));

        // Two bytes are 16 bits and the signal needs bits 32 to 47. The point turns invalid,
        // whereas the widget is not called at all and keeps 10000.
        send(canFrame(0x123, false, QByteArray::fromHex("0102")));
        QCOMPARE(int(page.point("rpm").quality), int(ProjectData::Invalid));
        QCOMPARE(widget.values, QVariantList{10000});

        // Another connection's frame does not reach a binding of card "can".
        DataSource other = canSource();
        other.cardId = QStringLiteral("can2");
        // This frame would decode to 32, so an entry of 32 in the list would show that the card
        // was ignored.
        Q_EMIT page.context.commHub()->canFrameDecoded(canFrame(0x123, false, QByteArray::fromHex("0000000020000000")),
                                                       Message(), other);
        QCOMPARE(widget.values, QVariantList{10000});
    }

    // A decoded CAN message reaches point bindings of message modes in the CAN entry, and
    // widget bindings through the message road.
    void canMessagesByName()
    {
        const QByteArray binding = R"({"parseMode":"CAN 信号名称","key":"EngineSpeed","sourceCardId":"can"})";
        ReceivePage page("[{\"name\":\"speed\",\"binding\":" + binding + "}]");
        ValueWidget &widget = page.add("NumericDisplay", QStringLiteral("w"), binding);
        page.context.setActive(true);
        QSignalSpy recalculated(page.context.projectData(), &ProjectData::valuesChanged);

        // One signal carries the frame and its decoded message. The eight zero bytes matter to
        // neither binding, since both look up the signal by name in the message. The point and the
        // widget must each take the value once, with a single recalculation.
        Q_EMIT page.context.commHub()->canFrameDecoded(canFrame(0x100, false, QByteArray(8, '\0')),
                                                       messageOf({{"EngineSpeed", 1500}}), canSource());
        QCOMPARE(page.point("speed").value.toInt(), 1500);
        QCOMPARE(widget.values, QVariantList{1500});
        QCOMPARE(recalculated.count(), 1);
        // The same message as a unit of a CAN link reaches the widget only.
        page.unit(QByteArray(), messageOf({{"EngineSpeed", 1600}}), canSource());
        // A point that took its value on this road too would be updated twice for one frame, once
        // from the CAN entry and once from the unit, so it must still hold 1500.
        QCOMPARE(page.point("speed").value.toInt(), 1500);
        QCOMPARE(widget.values, (QVariantList{1500, 1600}));
    }

    void blockFailure_data()
    {
        QTest::addColumn<int>("blockSlave");
        QTest::addColumn<int>("function");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("sameToken");
        QTest::addColumn<bool>("stale");

        // The value sits in holding register 9, read with function 3. A block covers start to
        // start + count - 1: 0+10 ends at 9 and covers it, 0+9 ends at 8 and does not, 9+1 is that
        // register alone and 10+5 begins behind it. Function 4 reads input registers, another area
        // with the same numbers.
        QTest::newRow("covered, fallback slave 2") << 2 << 3 << 0 << 10 << true << true;
        QTest::newRow("value from another token") << 2 << 3 << 0 << 10 << false << false;
        QTest::newRow("another slave") << 3 << 3 << 0 << 10 << true << false;
        QTest::newRow("input registers") << 2 << 4 << 0 << 10 << true << false;
        QTest::newRow("register just inside") << 2 << 3 << 9 << 1 << true << true;
        QTest::newRow("block ends before") << 2 << 3 << 0 << 9 << true << false;
        QTest::newRow("block starts after") << 2 << 3 << 10 << 5 << true << false;
    }

    // A block without a valid reply marks stale exactly the values that came from that link
    // and token and lie inside the block.
    void blockFailure()
    {
        QFETCH(int, blockSlave);
        QFETCH(int, function);
        QFETCH(int, start);
        QFETCH(int, count);
        QFETCH(bool, sameToken);
        QFETCH(bool, stale);

        // The binding names slave 0. Its value then belongs to the fallback slave passed with the
        // failure, 2 in this test, so a failed block of slave 2 meets it and one of slave 3 does
        // not.
        const QByteArray binding =
            R"({"parseMode":"Modbus","mbArea":"保持寄存器","mbRegIndex":9,"mbSlaveFilter":0,"sourceCardId":"mb"})";
        ReceivePage page("[{\"name\":\"p\",\"binding\":" + binding + "}]");
        ValueWidget &widget = page.add("NumericDisplay", QStringLiteral("w"), binding);
        // Register 3 of another widget lies in every block that starts at 0.
        ValueWidget &neighbour = page.add(
            "NumericDisplay", QStringLiteral("n"),
            R"({"parseMode":"Modbus","mbArea":"保持寄存器","mbRegIndex":3,"mbSlaveFilter":0,"sourceCardId":"mb"})");
        hubtest::FakeLink link;
        // A second link of the same card. The card id alone cannot tell the two apart, so the row
        // with another token shows that the failure is matched by connection.
        hubtest::FakeLink other;
        page.context.commHub()->addLink(&link, QStringLiteral("mb"));
        page.context.commHub()->addLink(&other, QStringLiteral("mb"));
        page.context.setActive(true);

        DataSource source = (sameToken ? link : other).sourceFor();
        source.fromModbusMaster = true;
        page.unit(QByteArray(), messageOf({{"slave", 0}, {"fc", 3}, {"hr9", 77}}), source);
        QCOMPARE(int(page.point("p").quality), int(ProjectData::Valid));
        QCOMPARE(widget.dataState(), HmiWidget::DataState::Current);

        // The context passes the failure on in every row, also where no value becomes stale, so
        // the report must hold the unchanged block and the fallback slave.
        QStringList reported;
        connect(&page.context, &RuntimeContext::modbusReadUnavailable, &page.context,
                [&](Link &l, const QString &, const ModbusReadBlock &b, int fallback) {
                    reported << QStringLiteral("%1 %2/%3@%4+%5 %6")
                                    .arg(l.cardId()).arg(b.slave).arg(b.function).arg(b.start).arg(b.count)
                                    .arg(fallback);
                });
        page.context.onModbusReadUnavailable(link, QString(), ModbusReadBlock{blockSlave, function, start, count, 0}, 2);
        QCOMPARE(reported, QStringList{QStringLiteral("mb %1/%2@%3+%4 2").arg(blockSlave).arg(function).arg(start).arg(count)});

        // Staleness is a matter of quality and badge alone: the value stays at 77, and the
        // widget's list shows that it was not called again.
        QCOMPARE(int(page.point("p").quality), int(stale ? ProjectData::Stale : ProjectData::Valid));
        QCOMPARE(page.point("p").value.toInt(), 77); // a stale value keeps showing
        QCOMPARE(widget.dataState(), stale ? HmiWidget::DataState::NotCurrent : HmiWidget::DataState::Current);
        QCOMPARE(badgeText(widget).startsWith(QStringLiteral("旧值")), stale);
        QCOMPARE(widget.values, QVariantList{77});
        // A widget that never had a value has nothing to mark.
        QCOMPARE(neighbour.dataState(), HmiWidget::DataState::Waiting);
        QCOMPARE(badgeText(neighbour), QString());
    }

    // The poller's own failed read reaches the context: a point read over that link turns
    // stale and the failure is passed on.
    void pollFailureThroughThePoller()
    {
        ReceivePage page(R"([{"name":"p","binding":{"parseMode":"Modbus","mbArea":"保持寄存器","mbRegIndex":9,"sourceCardId":"mb"}}])");
        hubtest::FakeLink link; // a device that never answers
        // Nothing is connected to this link, so each request the poller writes runs into its
        // timeout of 20 ms. The short period keeps the test quick.
        QVERIFY(link.setParseMode(QStringLiteral("modbus"), QJsonObject(), nullptr));
        page.context.commHub()->addLink(&link, QStringLiteral("mb"));
        link.connectNow();
        ModbusPollOptions options;
        options.timeoutMs = 20;
        options.periodMs = 50;
        page.context.modbusPoller()->setLinkOptions(&link, &link, options);
        QStringList reported;
        connect(&page.context, &RuntimeContext::modbusReadUnavailable, &page.context,
                [&](Link &, const QString &, const ModbusReadBlock &b, int) {
                    reported << QStringLiteral("%1/%2@%3+%4").arg(b.slave).arg(b.function).arg(b.start).arg(b.count);
                });
        page.context.setActive(true);
        // The request has to be written during setActive already, without waiting for the first
        // period to pass.
        QCOMPARE(link.written.size(), 1); // the point is read at once

        DataSource source = link.sourceFor();
        source.fromModbusMaster = true;
        // The reply is fed in by hand, past the link, to give the point a value that can become
        // stale. The poller itself does not see an answer on the link, so its read still fails.
        page.unit(QByteArray(), messageOf({{"slave", 1}, {"fc", 3}, {"hr9", 77}}), source);
        QCOMPARE(int(page.point("p").quality), int(ProjectData::Valid));

        // The wait keeps the event loop running, which the poller's timeout depends on.
        QTRY_COMPARE_WITH_TIMEOUT(int(page.point("p").quality), int(ProjectData::Stale), 2000);
        QCOMPARE(page.point("p").value.toInt(), 77);
        QVERIFY(!reported.isEmpty());
        // Slave 1, function 3, one register from 9 on: the block holds exactly what the single
        // point needs.
        QCOMPARE(reported.first(), QStringLiteral("1/3@9+1"));
        page.context.modbusPoller()->clear();
    }

    // What the poller and the S7 client are asked to read: data points always, widgets only
    // while shown, the charts' own items besides.
    void readListsFollowVisibility()
    {
        QWidget window; // outlives the page's widgets, which it parents
        ReceivePage page(R"([
            {"name":"p","binding":{"parseMode":"Modbus","mbArea":"保持寄存器","mbRegIndex":1,"sourceCardId":"mb"}},
            {"name":"q","binding":{"parseMode":"S7","sourceCardId":"plc","s7":{"address":"MW0","dataType":"INT"}}}])");
        QWidget *page1 = new QWidget(&window);
        QWidget *page2 = new QWidget(&window); // the tab page behind
        page.add("NumericDisplay", QStringLiteral("shown"),
                 R"({"parseMode":"Modbus","mbArea":"保持寄存器","mbRegIndex":2,"sourceCardId":"mb"})", "{}", page1);
        page.add("NumericDisplay", QStringLiteral("hidden"),
                 R"({"parseMode":"Modbus","mbArea":"保持寄存器","mbRegIndex":3,"sourceCardId":"mb"})", "{}", page2);
        page.add("NumericDisplay", QStringLiteral("s7shown"),
                 R"({"parseMode":"S7","sourceCardId":"plc","s7":{"address":"MW2","dataType":"INT"}})", "{}", page1);
        page.add("NumericDisplay", QStringLiteral("s7hidden"),
                 R"({"parseMode":"S7","sourceCardId":"plc","s7":{"address":"MW4","dataType":"INT"}})", "{}", page2);
        // The widgets were added before the window is shown and so become visible with it. Hiding
        // page2 afterwards hides its widgets through their parent, as a tab page does.
        window.show();
        page2->hide();

        QObject chart;
        page.context.addWidget(QStringLiteral("chart"), &chart);
        // The id and the enabled flag set here are both replaced: the list below shows the id
        // under which the chart was registered, or an empty one for an object the context does not
        // know, and reads switched on.
        ModbusReadPoint extra;
        extra.id = QStringLiteral("ignored");
        extra.area = QStringLiteral("ir");
        extra.address = 40;
        extra.enabled = false;
        page.context.registerModbusReads(&chart, {extra});
        QObject unregistered;
        extra.address = 41;
        page.context.registerModbusReads(&unregistered, {extra});

        QStringList reads;
        for (const ModbusReadPoint &point : page.context.modbusReadPoints())
            reads << QStringLiteral("%1:%2%3:%4").arg(point.id, point.area).arg(point.address).arg(point.enabled);
        // The order is data points, widgets, then the extra reads. A hidden widget keeps its entry
        // and is merely switched off, marked by the 0 at the end of "hidden:hr3:0". Points have no
        // widget and so an empty id.
        QCOMPARE(reads, (QStringList{QStringLiteral(":hr1:1"), QStringLiteral("shown:hr2:1"),
                                     QStringLiteral("hidden:hr3:0"), QStringLiteral("chart:ir40:1"),
                                     QStringLiteral(":ir41:1")}));

        // A chart that asks again moves behind the others.
        page.context.registerModbusReads(&chart, {extra});
        // Registering again replaces the chart's earlier reads and puts them behind those of the
        // unknown object, which were last until now.
        QCOMPARE(page.context.modbusReadPoints().last().id, QStringLiteral("chart"));

        auto s7Items = [&] {
            QStringList items;
            for (const S7::ReadItem &item : page.context.s7ReadItems())
                items << item.cardId + QLatin1Char(':') + item.address.address.text;
            return items;
        };
        // Unlike the Modbus list, this one leaves hidden items out altogether. Visibility is
        // looked up when the list is asked for: after the pages are swapped below, MW4 takes the
        // place of MW2 at once.
        QCOMPARE(s7Items(), (QStringList{QStringLiteral("plc:MW0"), QStringLiteral("plc:MW2")}));
        page2->show();
        page1->hide();
        QCOMPARE(s7Items(), (QStringList{QStringLiteral("plc:MW0"), QStringLiteral("plc:MW4")}));
        // The last binding added, s7hidden, serves as a template, and just the address text is
        // changed to an item no widget uses.
        S7::ReadItem trend{QStringLiteral("plc"), page.context.bindings().back().s7.value()};
        trend.address.address.text = QStringLiteral("MW8");
        page.context.registerS7Reads(&chart, {trend});
        QCOMPARE(s7Items().last(), QStringLiteral("plc:MW8"));
        // An empty list withdraws the chart's items, which leaves the data point and the one
        // widget that is shown.
        page.context.registerS7Reads(&chart, {});
        QCOMPARE(s7Items().size(), 2);
    }

    void shownAgainAfterAHiddenTab_data()
    {
        QTest::addColumn<QByteArray>("binding");
        QTest::addColumn<QByteArray>("idle"); // a neighbour that never gets a value
        QTest::addColumn<QString>("feed");    // "master", "local slave", "text" or "s7"
        QTest::addColumn<bool>("stale");

        const QByteArray modbus =
            R"({"parseMode":"Modbus","mbArea":"保持寄存器","mbRegIndex":9,"mbSlaveFilter":0,"sourceCardId":"mb"})";
        const QByteArray modbusIdle =
            R"({"parseMode":"Modbus","mbArea":"保持寄存器","mbRegIndex":10,"mbSlaveFilter":0,"sourceCardId":"mb"})";
        QTest::newRow("polled Modbus register") << modbus << modbusIdle << "master" << true;
        // A value that is fetched for shown widgets alone grows old while its widget is hidden, so
        // polled registers and S7 items come back marked. In each row the idle binding names an
        // item that deliver() does not supply.
        QTest::newRow("S7 item") << QByteArray(R"({"parseMode":"S7","sourceCardId":"plc","s7":{"address":"MW0","dataType":"INT"}})")
                                 << QByteArray(R"({"parseMode":"S7","sourceCardId":"plc","s7":{"address":"MW2","dataType":"INT"}})")
                                 << "s7" << true;
        // Values that arrive whether the widget is shown or not are as fresh as they were.
        QTest::newRow("local slave table") << modbus << modbusIdle << "local slave" << false;
        QTest::newRow("received text") << QByteArray(R"({"parseMode":"键值匹配","key":"v","sourceCardId":"tcp"})")
                                       << QByteArray(R"({"parseMode":"键值匹配","key":"u","sourceCardId":"tcp"})")
                                       << "text" << false;
    }

    // A widget behind a hidden tab page is not read; shown again, its old value is marked as
    // old until the next read arrives, never passed off as current.
    void shownAgainAfterAHiddenTab()
    {
        QFETCH(QByteArray, binding);
        QFETCH(QByteArray, idle);
        QFETCH(QString, feed);
        QFETCH(bool, stale);

        QStackedWidget tabs; // outlives the page's widgets, which its pages parent
        auto *first = new QWidget;
        auto *second = new QWidget;
        tabs.addWidget(first);
        tabs.addWidget(second);
        ReceivePage page;
        ValueWidget &widget = page.add("NumericDisplay", QStringLiteral("w"), binding, "{}", first);
        ValueWidget &waiting = page.add("NumericDisplay", QStringLiteral("never"), idle, "{}", first);
        tabs.show();
        page.context.setActive(true);

        // Feeds one value by the road of the current row. Every variant must fit the row's
        // binding: MW0 as INT for S7, register 9 of slave 0 for Modbus, and key v for text.
        const auto deliver = [&](int value) {
            if (feed == QLatin1String("s7")) {
                Q_EMIT page.context.s7Client()->sampleReceived(s7Sample(value, QStringLiteral("good")));
                return;
            }
            DataSource source = sourceOf(feed == QLatin1String("text") ? "tcp" : "mb");
            source.fromModbusMaster = feed == QLatin1String("master");
            source.fromLocalSlave = feed == QLatin1String("local slave");
            const Message message = feed == QLatin1String("text")
                ? messageOf({{"v", value}})
                : messageOf({{"slave", 0}, {"fc", 3}, {"hr9", value}});
            page.unit(QByteArray(), message, source);
        };
        deliver(5);
        QCOMPARE(widget.dataState(), HmiWidget::DataState::Current);

        // Switching the stack hides the whole first page, and the widget with it, just as a user
        // changing tabs would. Nothing is delivered before the switch back, so the mark can come
        // from the showing alone.
        tabs.setCurrentIndex(1);
        QVERIFY(!widget.isVisible());
        tabs.setCurrentIndex(0);
        QVERIFY(widget.isVisible());
        QCOMPARE(widget.dataState(), stale ? HmiWidget::DataState::NotCurrent : HmiWidget::DataState::Current);
        QCOMPARE(badgeText(widget).startsWith(QStringLiteral("旧值")), stale);
        QCOMPARE(widget.values.last().toInt(), 5); // the old value still shows
        // The neighbour was hidden and shown in the same way but has no old value, so it must go
        // on waiting without being marked.
        QCOMPARE(waiting.dataState(), HmiWidget::DataState::Waiting); // nothing to mark

        // The next read brings it up to date.
        deliver(6);
        QCOMPARE(widget.dataState(), HmiWidget::DataState::Current);
        QCOMPARE(badgeText(widget), QString());
        QCOMPARE(widget.values.last().toInt(), 6);

        // A stopped page marks nothing.
        page.context.setActive(false);
        tabs.setCurrentIndex(1);
        tabs.setCurrentIndex(0);
        // The widget was hidden and shown exactly as before, but on a stopped page its state stays
        // as the last read left it.
        QCOMPARE(widget.dataState(), HmiWidget::DataState::Current);
    }

    void s7Samples_data()
    {
        QTest::addColumn<bool>("hadValue");
        QTest::addColumn<QString>("quality");
        QTest::addColumn<int>("dataState");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<int>("pointQuality");
        QTest::addColumn<int>("pointValue");

        // The bad sample carries a 6, which must not be used: the widget stays at 5 and the point
        // at 5 * 10 = 50. Without an earlier value the widget goes on waiting, though it already
        // has the badge, while the point turns stale with no value, which reads as 0.
        QTest::newRow("bad after a value") << true << "bad" << int(HmiWidget::DataState::NotCurrent)
                                           << QStringLiteral("旧值 · bad") << QVariantList{5}
                                           << int(ProjectData::Stale) << 50;
        QTest::newRow("disconnected while waiting") << false << "disconnected" << int(HmiWidget::DataState::Waiting)
                                                    << QStringLiteral("旧值 · disconnected") << QVariantList()
                                                    << int(ProjectData::Stale) << 0;
        QTest::newRow("good") << true << "good" << int(HmiWidget::DataState::Current) << QString()
                              << QVariantList{5, 6} << int(ProjectData::Valid) << 60;
    }

    // A failed S7 read never clears a value: the point turns stale, the widget keeps its value
    // under the "旧值" badge with the card's quality text.
    void s7Samples()
    {
        QFETCH(bool, hadValue);
        QFETCH(QString, quality);
        QFETCH(int, dataState);
        QFETCH(QString, badge);
        QFETCH(QVariantList, values);
        QFETCH(int, pointQuality);
        QFETCH(int, pointValue);

        const QByteArray binding =
            R"({"parseMode":"S7","sourceCardId":"plc","s7":{"address":"MW0","dataType":"INT"},"expression":"value * 10"})";
        // The point converts with value * 10 and the widget does not, so the two must get
        // different numbers from one sample: 5 and 50, then 6 and 60.
        ReceivePage page("[{\"name\":\"p\",\"binding\":" + binding + "}]");
        ValueWidget &widget = page.add("NumericDisplay", QStringLiteral("w"),
                                       R"({"parseMode":"S7","sourceCardId":"plc","s7":{"address":"MW0","dataType":"INT"}})");
        page.add("NumericDisplay", QStringLiteral("other"),
                 R"({"parseMode":"S7","sourceCardId":"plc","s7":{"address":"MW0","dataType":"WORD"}})");
        page.context.setActive(true);
        QSignalSpy relayed(&page.context, &RuntimeContext::s7Sample);

        if (hadValue)
            Q_EMIT page.context.s7Client()->sampleReceived(s7Sample(5, QStringLiteral("good")));
        // An old tooltip is planted before the sample arrives: a good sample has to clear it, and
        // any other quality has to leave some text there.
        widget.setToolTip(QStringLiteral("old tip"));
        const S7::Sample sample = s7Sample(hadValue ? 6 : QVariant(), quality);
        Q_EMIT page.context.s7Client()->sampleReceived(sample);

        QCOMPARE(int(widget.dataState()), dataState);
        QCOMPARE(badgeText(widget), badge);
        QCOMPARE(widget.values, values);
        // The quality and the time are written to the widget as Qt properties for good and failed
        // samples alike. The qualified call asks QObject's own property lookup.
        QCOMPARE(widget.QObject::property("s7Quality").toString(), quality);
        QCOMPARE(widget.QObject::property("s7Timestamp").toDateTime(), sample.timestamp);
        QCOMPARE(widget.toolTip().isEmpty(), quality == QLatin1String("good"));
        QCOMPARE(int(page.point("p").quality), pointQuality);
        QCOMPARE(page.point("p").value.toInt(), pointValue);
        QCOMPARE(page.point("p").timestamp, sample.timestamp);
        // The second widget reads the same card and address with type WORD. An item is matched by
        // address and type together, so the INT samples pass it by.
        QCOMPARE(page.widgets.at(1)->values, QVariantList()); // WORD at the same address: another value
        // Samples are relayed whatever their quality, so the failed one counts too; after the stop
        // below the number must not grow.
        QCOMPARE(relayed.count(), hadValue ? 2 : 1);

        // Samples of a stopped page are dropped.
        page.context.setActive(false);
        Q_EMIT page.context.s7Client()->sampleReceived(s7Sample(9, QStringLiteral("good")));
        QCOMPARE(widget.values, values);
        QCOMPARE(relayed.count(), hadValue ? 2 : 1);
    }

    // An S7 point whose conversion fails is marked with the expression.
    void s7ConversionFailure()
    {
        ReceivePage page(R"([{"name":"p","binding":{"parseMode":"S7","sourceCardId":"plc","s7":{"address":"MW0","dataType":"INT"},"expression":"value / "}}])");
        page.context.setActive(true);
        Q_EMIT page.context.s7Client()->sampleReceived(s7Sample(5, QStringLiteral("good")));
        // The sample itself was good, but "value / " lacks its second operand and cannot be
        // evaluated. That gives a quality of its own, apart from Invalid and Stale, and the detail
        // holds the expression as written, with the space at its end.
        QCOMPARE(int(page.point("p").quality), int(ProjectData::ConversionFailed));
        QCOMPARE(page.point("p").detail, QStringLiteral("value / "));
    }

    void valueShapes_data()
    {
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<QByteArray>("properties");
        QTest::addColumn<QVariant>("received");
        QTest::addColumn<QVariant>("shown");

        // The explicit QByteArray matters: a bare string literal in a row becomes a QString, which
        // would not match the column's type.
        QTest::newRow("NumericDisplay takes it raw") << QByteArray("NumericDisplay") << QByteArray("{}")
                                                     << QVariant(12.5) << QVariant(12.5);
        QTest::newRow("ProgressBar with colour ranges raw")
            << QByteArray("ProgressBar")
            << QByteArray(R"({"colorRanges":[{"min":0,"max":50,"color":"red"}]})") << QVariant(12.5)
            << QVariant(12.5);
        QTest::newRow("industrial symbol, number text") << QByteArray("PressureGauge") << QByteArray("{}")
                                                        << QVariant(QStringLiteral("0.75")) << QVariant(0.75);
        // Text that is no number still reaches the widget, as an invalid value: the list then has
        // one empty entry, which is not the same as an empty list.
        QTest::newRow("industrial symbol, no number") << QByteArray("PressureGauge") << QByteArray("{}")
                                                      << QVariant(QStringLiteral("abc")) << QVariant();
    }

    // How a value is shaped for the widget type.
    void valueShapes()
    {
        QFETCH(QByteArray, type);
        QFETCH(QByteArray, properties);
        QFETCH(QVariant, received);
        QFETCH(QVariant, shown);

        ReceivePage page;
        ValueWidget &widget = page.add(type.constData(), QStringLiteral("w"),
                                       R"({"parseMode":"键值匹配","key":"v","sourceCardId":"tcp"})", properties);
        page.context.setActive(true);
        page.unit(QByteArray(), messageOf({{"v", received}}), sourceOf("tcp"));
        QCOMPARE(widget.values, QVariantList{shown});
    }

    // The shaped value of a ProgressBar without colour ranges is the binding's display text.
    void formattedValue()
    {
        ReceivePage page;
        ValueWidget &widget = page.add("ProgressBar", QStringLiteral("w"),
                                       R"({"parseMode":"键值匹配","key":"v","sourceCardId":"tcp"})");
        page.context.setActive(true);
        page.unit(QByteArray(), messageOf({{"v", 12.5}}), sourceOf("tcp"));
        QCOMPARE(widget.values.size(), 1);
        // The expected text comes from the binding itself, so the test does not repeat how it
        // formats. It shows that the widget gets the binding's output in place of the raw 12.5.
        QCOMPARE(widget.values.first(), page.context.bindings().front().valueForWidget(QVariant(12.5)));
    }

    // A failing conversion on a widget shows the badge with the expression and an empty value.
    void widgetConversionFailure()
    {
        ReceivePage page;
        ValueWidget &widget = page.add("NumericDisplay", QStringLiteral("w"),
                                       R"({"parseMode":"键值匹配","key":"v","sourceCardId":"tcp","expression":"value * 2"})");
        page.context.setActive(true);
        page.unit(QByteArray(), messageOf({{"v", 4}}), sourceOf("tcp"));
        QCOMPARE(widget.values, QVariantList{8});
        // "abc" * 2 has no result. Unlike a failed read, which leaves the old value standing, this
        // hands the widget an empty value after the 8.
        page.unit(QByteArray(), messageOf({{"v", QStringLiteral("abc")}}), sourceOf("tcp"));
        QCOMPARE(widget.values, (QVariantList{8, QVariant()}));
        QCOMPARE(badgeText(widget), QStringLiteral("换算失败 · value * 2"));
    }

    // Widgets bound to a data point follow its value and its quality.
    void dataPointWidgets()
    {
        ReceivePage page(R"([{"name":"t","binding":{"parseMode":"键值匹配","key":"t","sourceCardId":"tcp"}}])");
        // The key is the name of the data point, not a message field, and there is no source card:
        // the widget is fed by the point, however that gets its values.
        ValueWidget &widget = page.add("NumericDisplay", QStringLiteral("w"), R"({"parseMode":"工程数据点","key":"t"})");
        page.context.setActive(true);
        page.unit(QByteArray(), messageOf({{"t", 21}}), sourceOf("tcp"));
        QCOMPARE(widget.values, QVariantList{21});
        QCOMPARE(widget.dataState(), HmiWidget::DataState::Current);

        // The null makes the point invalid, and the widget follows that quality: it has the badge
        // and is no longer current. A lenient widget bound directly to a null field, as in
        // jsonPathNulls, stays current.
        page.unit(QByteArray(), messageOf({{"t", QVariant::fromValue(nullptr)}}), sourceOf("tcp"));
        QCOMPARE(int(page.point("t").quality), int(ProjectData::Invalid));
        QCOMPARE(badgeText(widget), QStringLiteral("数据无效"));
        QCOMPARE(widget.dataState(), HmiWidget::DataState::NotCurrent);
    }

    // A stream that closes takes its token away: the widget then waits for its source to
    // come back, and a new connection of that source is taken again.
    void streamCloseWaitsForTheSource()
    {
        const QByteArray binding = R"({"parseMode":"键值匹配","key":"v","sourceCardId":"tcp"})";
        ReceivePage page("[{\"name\":\"p\",\"binding\":" + binding + "}]");
        ValueWidget &widget = page.add("NumericDisplay", QStringLiteral("w"), binding);
        page.context.setActive(true);
        // The token stands for this one connection, the sub-channel for the endpoint behind it.
        // The badge after the close names card and sub-channel, the part that stays the same over
        // a reconnect.
        DataSource first = sourceOf("tcp", 11);
        first.subchannel = QStringLiteral("10.0.0.1:5000");
        page.unit(QByteArray(), messageOf({{"v", 1}}), first);
        QCOMPARE(widget.dataState(), HmiWidget::DataState::Current);

        Q_EMIT page.context.commHub()->streamClosed(first, nullptr);
        QCOMPARE(widget.dataState(), HmiWidget::DataState::NotCurrent);
        QCOMPARE(badgeText(widget), QStringLiteral("旧值 · 等待原来源 tcp / 10.0.0.1:5000 重新送达数据"));
        QCOMPARE(widget.values, QVariantList{1}); // the old value stays
        QCOMPARE(int(page.point("p").quality), int(ProjectData::Stale));

        // The same source under a new token, as after a reconnect. If the binding held on to token
        // 11, the 3 would be refused; it has to be taken and must clear the badge and the stale
        // quality.
        DataSource again = first;
        again.token = 13;
        page.unit(QByteArray(), messageOf({{"v", 3}}), again);
        QCOMPARE(widget.values, (QVariantList{1, 3}));
        QCOMPARE(badgeText(widget), QString());
        QCOMPARE(widget.dataState(), HmiWidget::DataState::Current);
        QCOMPARE(int(page.point("p").quality), int(ProjectData::Valid));
    }

    // A Modbus TCP card polling a real slave on loopback: the slave's registers reach a shown
    // widget and a data point through the poller and the receive road.
    void modbusSlaveValuesReachWidgets()
    {
        // The scripted slave answers register n with 1000 + n, so 1005 and 1007 show that each
        // value came from its own register.
        vtltest::ModbusSlaveScript peer;
        QString error;
        QVERIFY2(peer.start({QStringLiteral("tcp")}, &error), qPrintable(error));

        ReceivePage page(R"([{"name":"p","binding":{"parseMode":"Modbus","mbArea":"保持寄存器","mbRegIndex":7,"sourceCardId":"mb"}}])");
        ValueWidget &widget = page.add("NumericDisplay", QStringLiteral("w"),
                                       R"({"parseMode":"Modbus","mbArea":"保持寄存器","mbRegIndex":5,"sourceCardId":"mb"})");
        ValueWidget &hidden = page.add("NumericDisplay", QStringLiteral("h"),
                                       R"({"parseMode":"Modbus","mbArea":"保持寄存器","mbRegIndex":900,"sourceCardId":"mb"})");
        // Widgets are polled only while they are shown, so this one needs show() even without a
        // window around it. The second widget is left hidden on purpose, and the data point is
        // read in any case.
        widget.show();
        TcpClientLink link;
        QVERIFY(link.setParseMode(QStringLiteral("modbus_tcp"), {}));
        page.context.commHub()->addLink(&link, QStringLiteral("mb"));
        ModbusPollOptions options;
        options.periodMs = 100;
        page.context.modbusPoller()->setLinkOptions(&link, &link, options);
        // The page runs before the connection exists: polling must start by itself once the link
        // is up, which is why the checks below wait up to five seconds.
        page.context.setActive(true);
        link.connectToHost(QStringLiteral("127.0.0.1"), peer.port);

        QTRY_VERIFY_WITH_TIMEOUT(!widget.values.isEmpty(), 5000);
        QCOMPARE(widget.values.last().toInt(), 1005);
        QTRY_COMPARE_WITH_TIMEOUT(page.point("p").value.toInt(), 1007, 5000);
        QCOMPARE(int(page.point("p").quality), int(ProjectData::Valid));
        QCOMPARE(widget.dataState(), HmiWidget::DataState::Current);
        // The hidden widget's register was never asked for.
        QVERIFY(hidden.values.isEmpty());
        // Taken down in order while all parts still exist: the page stops, the poller lets go of
        // the link, and then the link closes. The link is declared after the page, so it is also
        // destroyed first.
        page.context.setActive(false);
        page.context.modbusPoller()->clear();
        link.close();
    }
};

QTEST_MAIN(TestReceiveRoads)
#include "tst_receiveroads.moc"
