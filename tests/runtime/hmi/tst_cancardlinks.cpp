// The CAN card on a running page with the in-process virtual adapter: the single link and
// its counters, three channel links with connect-all, the card's summary status and bus
// states, run-time channel changes and their end with the run.
#include "runtime/hmi/cards/cancard.h"

#include "comm/can/canbackend.h"
#include "comm/can/slcanrig.h"
#include "common/peers.h"
#include "comm/can/canlink.h"
#include "core/can/canchanneltarget.h"
#include "gui/dialoghelpers.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/editablecombobox.h"
#include "runtime/commhub.h"
#include "runtime/hmi/displaytestkit.h"
#include "runtime/hmi/runtimecontext.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

using namespace vtl;

namespace {

// The one widget id used by all tests here: the page registers the card under it, and the hub
// queries name it in their CanChannelTarget to find the card's open links.
const QString kCanId = QStringLiteral("can1");

// A running page reduced to one card, its runtime context and a recorder for notices. Tests build
// a fresh one each time, so no link or notice count carries over from one test to the next.
struct CanCardPage
{
    // The context is declared first and so already exists when the spy takes its address. The card
    // is registered and shown before attachRuntime(), which gives it the links that the tests then
    // ask for.
    explicit CanCardPage(const QJsonObject &properties)
        : card(displaytest::make<CanConfigCardWidget>("CanConfigCard", properties, QSize(380, 270)))
        , notices(&context, &RuntimeContext::notificationRequested)
    {
        context.addWidget(kCanId, card.get());
        card->show();
        card->attachRuntime(&context);
    }

    // Tests compare the text the user sees, so a wrong wording fails just like a wrong state.
    QString status() const { return card->statusLabel()->text(); }
    // Sends a real click, which a disabled button ignores. Where a test presses again after a
    // disconnect, it first has to let the button become enabled.
    void press() { QTest::mouseClick(card->connectButton(), Qt::LeftButton); }

    // Member order matters: destruction runs backwards, so the spy goes first, then the card, and
    // the context outlives the card attached to it.
    RuntimeContext context;
    std::unique_ptr<CanConfigCardWidget> card;
    QSignalSpy notices;
};

// Three channels, each on a virtual bus of its own.
QJsonObject threeChannels()
{
    // Ids run CAN0 to CAN2, names "bus 0" to "bus 2" and buses cardbus0 to cardbus2. The separate
    // bus names keep a frame sent on one channel out of the counters of the others. No channel
    // gets a bit rate, so its bitrate field starts empty.
    QJsonArray channels;
    for (int i = 0; i < 3; ++i)
        channels.append(QJsonObject{{"id", QStringLiteral("CAN%1").arg(i)},
                                    {"name", QStringLiteral("bus %1").arg(i)},
                                    {"channel", QStringLiteral("cardbus%1").arg(i)}});
    return {{"defaultAdapter", "虚拟 CAN"}, {"canChannels", channels}};
}

// Stands in for the adapter reporting a bus state.
void reportBusState(CanLink *link, CanBusState state)
{
    // The backend is looked up among the link's direct children only. A failed QVERIFY leaves just
    // this helper, not the calling test, which then goes on and fails at its own status
    // comparison.
    auto *backend = link->findChild<CanBackend *>(QString(), Qt::FindDirectChildrenOnly);
    QVERIFY(backend);
    Q_EMIT backend->busStateChanged(state);
}

// False when the frame cannot be prepared or the link does not take it, so the caller's QVERIFY
// covers both steps. The explicit length of 2 sets the payload size without relying on a
// terminator.
bool sendOne(CanLink *link)
{
    CanFrame frame;
    frame.id = 0x123;
    frame.data = QByteArray("\x01\x02", 2);
    auto prepared = link->prepareFrame(frame);
    return prepared && link->sendCopy(*prepared);
}

} // namespace

// Drives the card through its button and channel calls and checks what it shows against the links
// and the hub. Opening and closing finish later in the event loop, hence the QTRY macros; a plain
// QCOMPARE right after a call asserts that the effect is immediate.
class TestCanCardLinks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void countersUseThousandsSeparators_data()
    {
        QTest::addColumn<quint64>("received");
        QTest::addColumn<quint64>("sent");
        // A negative load stands for "no estimate", since a plain double column cannot hold an
        // empty optional.
        QTest::addColumn<double>("load");
        QTest::addColumn<QString>("text");

        // 1234567 is split into groups of three digits, while 12 is too short to get a separator.
        QTest::newRow("millions") << quint64(1234567) << quint64(12) << -1.0 << "收 1,234,567 · 发 12";
        QTest::newRow("zero") << quint64(0) << quint64(0) << -1.0 << "收 0 · 发 0";
        // The largest quint64, 2^64 - 1: a detour through a signed integer or a double would
        // change its digits. The sent count, 1000, is the smallest number that takes a separator.
        QTest::newRow("largest") << quint64(18446744073709551615ull) << quint64(1000) << -1.0
                                 << "收 18,446,744,073,709,551,615 · 发 1,000";
        // A whole number keeps its decimal: 7.0 reads "7.0%", not "7%".
        QTest::newRow("with load") << quint64(1234567) << quint64(7654321) << 7.0
                                   << "收 1,234,567 · 发 7,654,321 · 估算负载 7.0%";
        // 99.96 rounds up at one decimal, so the text is 100.0% rather than a cut-off 99.9%.
        QTest::newRow("load one decimal") << quint64(5) << quint64(6) << 99.96 << "收 5 · 发 6 · 估算负载 100.0%";
    }

    void countersUseThousandsSeparators()
    {
        QFETCH(quint64, received);
        QFETCH(quint64, sent);
        QFETCH(double, load);
        QFETCH(QString, text);
        // Only values below zero become nullopt; a load of 0.0 would count as a real estimate and
        // be shown.
        const std::optional<double> value = load < 0 ? std::nullopt : std::optional<double>(load);
        QCOMPARE(CanConfigCardWidget::countersText(received, sent, value), text);
    }

    // Follows one link through its whole life: idle, open, counting, reporting a bus state,
    // closed, detached. The notice count at the end covers all of these steps.
    void singleLinkConnectsCountsAndDisconnects()
    {
        // Without a canChannels list the card works with one link, reachable through both
        // singleLink() and link().
        CanCardPage page({{"defaultAdapter", "虚拟 CAN"}});
        CanLink *link = page.card->singleLink();
        QVERIFY(link);
        QCOMPARE(page.card->link(), static_cast<Link *>(link));
        // The link exists as soon as the card is attached, but the hub does not list it until it
        // is connected. The empty channel part of the target asks for all channels of the card.
        QCOMPARE(page.context.commHub()->canLinks(CanChannelTarget{kCanId, QString()}).size(), 0);
        QCOMPARE(page.status(), QStringLiteral("未连接"));
        QVERIFY(page.card->countersLabel()->isHidden());

        page.press();
        // The link opens asynchronously; QTRY_COMPARE runs the event loop until the text matches
        // or its time limit ends.
        QTRY_COMPARE(page.status(), QStringLiteral("已连接"));
        QVERIFY(link->isConnected());
        QCOMPARE(page.context.commHub()->canLinks(CanChannelTarget{kCanId, QString()}), QList<CanLink *>{link});
        QCOMPARE(page.card->connectButton()->text(), QStringLiteral("断开"));
        // No setting changes while the link is open.
        QVERIFY(!page.card->adapterCombo()->isEnabled());
        QVERIFY(!page.card->transportCombo()->isEnabled());
        // The call has to do nothing while connected, so there must be no dialog afterwards.
        page.card->openTimingCalculator();
        QVERIFY(!page.card->timingDialog());
        QTRY_COMPARE(page.card->countersLabel()->text(), QStringLiteral("收 0 · 发 0"));
        QVERIFY(!page.card->countersLabel()->isHidden());

        // Loopback: each frame is counted once sent and once received.
        QVERIFY(sendOne(link));
        QTRY_COMPARE(page.card->countersLabel()->text(), QStringLiteral("收 1 · 发 1"));
        // The virtual bus has no bit rate, so no load is estimated for it.
        QTest::qWait(1300);
        QCOMPARE(page.card->countersLabel()->text(), QStringLiteral("收 1 · 发 1"));

        // The state signal is handled within the emit, so the new status text can be compared at
        // once, without running the event loop.
        reportBusState(link, CanBusState::ErrorWarning);
        QCOMPARE(page.status(), QStringLiteral("已连接 · 错误警告"));
        // A normal state takes the suffix away again; it is not spelled out in the status.
        reportBusState(link, CanBusState::Normal);
        QCOMPARE(page.status(), QStringLiteral("已连接"));

        page.press();
        QTRY_COMPARE(page.status(), QStringLiteral("未连接"));
        // The button is awaited separately, because the status text alone does not promise that it
        // can be pressed again.
        QTRY_VERIFY(page.card->connectButton()->isEnabled());
        QVERIFY(page.card->countersLabel()->isHidden());
        QVERIFY(page.card->adapterCombo()->isEnabled());
        // A clean connect, a bus state change and a disconnect raise no notice at all.
        QCOMPARE(page.notices.size(), 0);

        // Detaching drops the link object itself, unlike the disconnect above, which keeps it for
        // the next press.
        page.card->detachRuntime();
        QVERIFY(!page.card->singleLink());
        QVERIFY(page.context.commHub()->canLinks(CanChannelTarget{kCanId, QString()}).isEmpty());
    }

    // Detaches in the short time between the click and the link's answer, when the button and the
    // settings are locked. The card has to unlock them itself, since no answer will do it.
    void detachWhileOpeningLeavesTheCardUsable()
    {
        CanCardPage page({{"defaultAdapter", "虚拟 CAN"}});
        page.press();
        // Compared without running the event loop, so the answer cannot arrive yet and the
        // intermediate state is sure to be seen.
        QCOMPARE(page.status(), QStringLiteral("正在连接"));
        QVERIFY(!page.card->connectButton()->isEnabled());
        QVERIFY(!page.card->adapterCombo()->isEnabled());
        page.card->detachRuntime();
        QCOMPARE(page.status(), QStringLiteral("未连接"));
        QVERIFY(page.card->connectButton()->isEnabled());
        QVERIFY(page.card->adapterCombo()->isEnabled());
        QTest::qWait(100); // the session's late answer finds no card link
        // Still "not connected" after the wait: the answer to the abandoned attempt must not turn
        // the status to connected.
        QCOMPARE(page.status(), QStringLiteral("未连接"));
        // The same card and context are used again, which shows that the abandoned attempt left
        // nothing behind that blocks a new one.
        page.card->attachRuntime(&page.context);
        page.press();
        QTRY_COMPARE(page.status(), QStringLiteral("已连接"));
    }

    // A scripted SLCAN adapter on a pseudo-terminal: a real bit rate, so the load is estimated.
    void slcanCountsFramesAndEstimatesTheLoadAfterASecond()
    {
        // The two ends of the pair act as the two ends of a serial cable: the scripted adapter
        // takes the second, the card opens the first.
        vtltest::PtyPair pty;
        QVERIFY(pty.start());
        slcantest::ScriptedAdapter adapter;
        QVERIFY(adapter.start(pty.second, {}));

        CanCardPage page({{"defaultAdapter", "slcan"}, {"defaultBitrate", "500k"}});
        page.card->channelCombo()->setCurrentText(pty.first);
        // Confirms that the typed port name reached the settings before the press; otherwise a
        // wrong port would only show up as a connect timeout.
        QCOMPARE(page.card->cardSettings().device, pty.first);
        page.press();
        QTRY_COMPARE_WITH_TIMEOUT(page.status(), QStringLiteral("已连接"), 10000);
        // Started once the connected status is seen, so it runs slightly behind the card's real
        // connect time.
        QElapsedTimer connected;
        connected.start();
        // Right after connecting: counters, no estimate yet.
        QCOMPARE(page.card->countersLabel()->text(), QStringLiteral("收 0 · 发 0"));
        QVERIFY(adapter.command("burst 300"));
        QVERIFY(adapter.waitFor("burst-done", 10000));
        // "burst-done" comes from the adapter's side. The card may still be reading at that point,
        // so its own count is awaited as well.
        QTRY_COMPARE_WITH_TIMEOUT(page.card->singleLink()->receivedFrames(), quint64(300), 10000);
        const QString early = page.card->countersLabel()->text();
        // On a slow machine the 300 frames may take a second or longer, and then an estimate is
        // allowed. The check that there is none applies only below 900 ms, a margin of 100 ms.
        if (connected.elapsed() < 900) {
            QVERIFY2(!early.contains(QStringLiteral("估算负载")), qPrintable(early));
        }
        // The expected text is 11 characters long, so left(11) cuts off a load suffix that may or
        // may not be there yet.
        QTRY_COMPARE(page.card->countersLabel()->text().left(11), QStringLiteral("收 300 · 发 0"));
        QTRY_VERIFY_WITH_TIMEOUT(page.card->countersLabel()->text().contains(QStringLiteral(" · 估算负载 ")), 4000);
        const QString text = page.card->countersLabel()->text();
        // The percentage depends on timing, so only its form is checked, not its value.
        QVERIFY2(text.endsWith(QLatin1Char('%')), qPrintable(text));

        page.press();
        QTRY_COMPARE_WITH_TIMEOUT(page.status(), QStringLiteral("未连接"), 10000);
        QVERIFY(page.card->countersLabel()->isHidden());
    }

    void singleOpenFailureShowsInStatusAndNotice()
    {
        // The filter "xyz" cannot be used, so opening fails before anything is connected. The
        // status is therefore compared directly after the press, with no waiting.
        CanCardPage page({{"defaultAdapter", "虚拟 CAN"}, {"canFilter", "xyz"}});
        page.press();
        QCOMPARE(page.status(), QStringLiteral("连接失败"));
        // The same text has to appear in three places: the card's detail text, the status tooltip
        // and the notice. It also quotes the rejected filter so that the user can find it.
        const QString error = page.card->detailText();
        QVERIFY(error.contains(QStringLiteral("xyz")));
        QCOMPARE(page.card->statusLabel()->toolTip(), error);
        // A failure is an error, not merely "not connected".
        QCOMPARE(page.card->statusLabel()->lightColor(), QColor("#c42b1c"));
        QCOMPARE(page.card->statusLabel()->darkColor(), QColor("#ff99a4"));
        // The signal's arguments are compared in order: title, message, level.
        QCOMPARE(page.notices.size(), 1);
        QCOMPARE(page.notices.at(0).at(0).toString(), QStringLiteral("CAN 错误"));
        QCOMPARE(page.notices.at(0).at(1).toString(), error);
        QCOMPARE(page.notices.at(0).at(2).toString(), QStringLiteral("错误"));
        // The same failure again within the notice window: the status only.
        page.press();
        QCOMPARE(page.status(), QStringLiteral("连接失败"));
        // The count stays at 1 after the second failure, so repeated presses do not pile up
        // identical notices.
        QCOMPARE(page.notices.size(), 1);
        QVERIFY(page.card->countersLabel()->isHidden());
        QVERIFY(page.card->adapterCombo()->isEnabled());
    }

    // Takes the three channels from a partial connection to all connected, then to bus faults and
    // all off, checking the shared button and the summary at each stage.
    void threeChannelsConnectAll()
    {
        CanCardPage page(threeChannels());
        CanConfigCardWidget *card = page.card.get();
        QVERIFY(card->isMultiChannel());
        // With several channels there is no single link to return, so link() is null and
        // channelLinks() is the way in.
        QVERIFY(!card->link());
        QCOMPARE(card->channelLinks().size(), 3);
        QVERIFY(!card->manageRow()->isHidden());
        QVERIFY(!card->channelOverview()->isHidden());
        // The connect button is moved into the manage row, where it acts on all channels instead
        // of one link.
        QCOMPARE(card->connectButton()->parentWidget(), card->manageRow());
        QCOMPARE(card->connectButton()->text(), QStringLiteral("全部连接"));
        QCOMPARE(page.status(), QStringLiteral("未连接"));
        // Created before the first connect, so that it catches the signals from that connect.
        QSignalSpy changed(card, &CanConfigCardWidget::channelsChanged);

        card->connectChannel(0);
        card->connectChannel(1);
        QTRY_COMPARE(page.status(), QStringLiteral("已连接 2/3"));
        QVERIFY(changed.size() > 0);
        // With two of three open the button still offers "connect all", as CAN2 is left to
        // connect; it changes to "disconnect all" only at 3/3.
        QCOMPARE(card->connectButton()->text(), QStringLiteral("全部连接"));
        QVERIFY(card->connectButton()->isEnabled());
        QCOMPARE(card->channelState(0), int(CanConfigCardWidget::ChannelConnected));
        QCOMPARE(card->channelState(2), int(CanConfigCardWidget::ChannelIdle));
        QVERIFY(!card->canConnectChannel(0));
        QVERIFY(card->canConnectChannel(2));
        // The overview names each channel with its rate and state.
        auto *row = card->channelOverview()->findChild<QWidget *>(QStringLiteral("CAN1"));
        // Each overview row carries the channel id as its object name, which is how it is found
        // here.
        QVERIFY(row);
        const auto labels = row->findChildren<SableQt::CaptionLabel *>();
        // The first label holds id, name and rate, the second the counters, to which a bus state
        // is added when there is one.
        QCOMPARE(labels.size(), 2);
        QVERIFY(labels.at(0)->text().startsWith(QStringLiteral("CAN1 · bus 1 · ")));
        QCOMPARE(labels.at(1)->text(), QStringLiteral("收 0 · 发 0"));

        // Kept to compare the pointers later: a link that was closed and built anew would have
        // lost its connection and counters.
        CanLink *first = card->channelLink(0);
        CanLink *second = card->channelLink(1);
        page.press(); // connects the third; the connected two are left alone
        QTRY_COMPARE(page.status(), QStringLiteral("已连接 3/3"));
        QCOMPARE(card->channelLink(0), first);
        QCOMPARE(card->channelLink(1), second);
        QCOMPARE(card->connectButton()->text(), QStringLiteral("全部断开"));
        QCOMPARE(page.context.commHub()->canLinks(CanChannelTarget{kCanId, QString()}).size(), 3);

        // A frame on channel 1's bus is counted on that channel only.
        QVERIFY(sendOne(second));
        // On a named bus the sender does not receive its own frame, so this reads 0 received and 1
        // sent, unlike the loopback of the single link, which counts both.
        QTRY_COMPARE(card->channelStatusText(1, false), QStringLiteral("收 0 · 发 1"));
        QCOMPARE(card->channelStatusText(0, false), QStringLiteral("收 0 · 发 0"));

        reportBusState(card->channelLink(0), CanBusState::ErrorPassive);
        // Only channels with a fault are named, each after its id. CAN1 stays normal and does not
        // appear, even when CAN2 is added below.
        QCOMPARE(page.status(), QStringLiteral("已连接 3/3 · CAN0 错误被动"));
        QVERIFY(card->channelStatusText(0, false).endsWith(QStringLiteral(" · 错误被动")));
        reportBusState(card->channelLink(2), CanBusState::BusOff);
        QCOMPARE(page.status(), QStringLiteral("已连接 3/3 · CAN0 错误被动 · CAN2 总线关闭"));

        page.press(); // all off
        QTRY_COMPARE(page.status(), QStringLiteral("未连接"));
        QTRY_COMPARE(card->connectButton()->text(), QStringLiteral("全部连接"));
        // Links close one by one in the event loop, so the text and the enabled state are both
        // awaited before the channel states are read.
        QTRY_VERIFY(card->connectButton()->isEnabled());
        for (int i = 0; i < 3; ++i)
            QCOMPARE(card->channelState(i), int(CanConfigCardWidget::ChannelIdle));
    }

    // A bus fault is never drawn in the success colour: the status line takes the colour of
    // the worst state it reports, caution for error warning and passive, critical for bus off;
    // a channel's own line in the overview does the same.
    void statusColourFollowsTheWorstBusState_data()
    {
        QTest::addColumn<bool>("multi");
        // The number of entries also sets how many channels are connected: two entries give "2/3"
        // and leave CAN2 idle. The states travel as ints and are cast back when reported.
        QTest::addColumn<QList<int>>("states"); // per connected channel (one for the single link)
        QTest::addColumn<QString>("status");
        QTest::addColumn<QColor>("light");
        QTest::addColumn<QColor>("dark");
        const QColor okLight(16, 124, 16), okDark(108, 203, 95);
        const QColor cautionLight("#9d5d00"), cautionDark("#fce100");
        const QColor criticalLight("#c42b1c"), criticalDark("#ff99a4");
        using S = CanBusState;
        QTest::newRow("single, normal") << false << QList<int>{int(S::Normal)} << "已连接" << okLight << okDark;
        QTest::newRow("single, error warning") << false << QList<int>{int(S::ErrorWarning)} << "已连接 · 错误警告"
                                               << cautionLight << cautionDark;
        QTest::newRow("single, error passive") << false << QList<int>{int(S::ErrorPassive)} << "已连接 · 错误被动"
                                               << cautionLight << cautionDark;
        QTest::newRow("single, bus off") << false << QList<int>{int(S::BusOff)} << "已连接 · 总线关闭"
                                         << criticalLight << criticalDark;
        // One passive channel is enough for the caution colour, though the other connected one is
        // normal.
        QTest::newRow("two of three, one passive")
            << true << QList<int>{int(S::ErrorPassive), int(S::Normal)} << "已连接 2/3 · CAN0 错误被动" << cautionLight
            << cautionDark;
        // Bus off outranks error passive: the summary names both faults but takes the critical
        // colour of CAN1.
        QTest::newRow("passive and bus off") << true << QList<int>{int(S::ErrorPassive), int(S::BusOff)}
                                             << "已连接 2/3 · CAN0 错误被动 · CAN1 总线关闭" << criticalLight
                                             << criticalDark;
        // A partial connection is no fault, so 2/3 with normal buses keeps the success colour.
        QTest::newRow("two of three, normal") << true << QList<int>{int(S::Normal), int(S::Normal)} << "已连接 2/3"
                                              << okLight << okDark;
    }
    void statusColourFollowsTheWorstBusState()
    {
        QFETCH(bool, multi);
        QFETCH(QList<int>, states);
        QFETCH(QString, status);
        QFETCH(QColor, light);
        QFETCH(QColor, dark);
        CanCardPage page(multi ? threeChannels() : QJsonObject{{"defaultAdapter", "虚拟 CAN"}});
        CanConfigCardWidget *card = page.card.get();
        QList<CanLink *> links;
        if (multi) {
            for (int i = 0; i < states.size(); ++i) {
                card->connectChannel(i);
                // Waits for each channel before taking its link, because a state reported to a
                // link that is still opening would not test the connected status.
                QTRY_COMPARE(card->channelState(i), int(CanConfigCardWidget::ChannelConnected));
                links.append(card->channelLink(i));
            }
        } else {
            page.press();
            QTRY_VERIFY(card->isConnected());
            links.append(card->singleLink());
        }
        for (int i = 0; i < states.size(); ++i)
            reportBusState(links.at(i), CanBusState(states.at(i)));
        QTRY_COMPARE(page.status(), status);
        QCOMPARE(card->statusLabel()->lightColor(), light);
        QCOMPARE(card->statusLabel()->darkColor(), dark);
        if (multi) {
            // Each channel's line in the overview: its own state's colour, the plain text colour
            // while the bus is normal.
            const QColor cautionLight("#9d5d00"), criticalLight("#c42b1c");
            for (int i = 0; i < states.size(); ++i) {
                auto *row = card->channelOverview()->findChild<QWidget *>(QStringLiteral("CAN%1").arg(i));
                QVERIFY(row);
                const auto labels = row->findChildren<SableQt::CaptionLabel *>();
                const CanBusState state = CanBusState(states.at(i));
                // For passive on CAN0 and bus off on CAN1 this gives caution for the first row and
                // critical for the second, while the status line above is critical. Black stands
                // for the ordinary text colour.
                const QColor want = state == CanBusState::BusOff  ? criticalLight
                                    : state == CanBusState::Normal ? QColor(0, 0, 0)
                                                                   : cautionLight;
                QCOMPARE(labels.at(1)->lightColor(), want);
            }
        }
        // Back to normal: the success colour again.
        for (CanLink *link : links)
            reportBusState(link, CanBusState::Normal);
        // All links are normal again, so no colour from the earlier fault may remain.
        QCOMPARE(card->statusLabel()->lightColor(), QColor(16, 124, 16));
    }

    // Checks changeChannelConfig() in each case: refused while connected, refused for a bad index
    // or rate, then accepted. An empty return string means the change was taken; anything else is
    // the message for the user.
    void channelChangeRefusedWhileConnected()
    {
        CanCardPage page(threeChannels());
        CanConfigCardWidget *card = page.card.get();
        card->connectChannel(1);
        QTRY_COMPARE(card->channelState(1), int(CanConfigCardWidget::ChannelConnected));

        // A copy: editing it does nothing to the card until it is handed to changeChannelConfig().
        CanChannel edited = card->activeChannels().at(1);
        edited.bitrate = QStringLiteral("250k");
        edited.name = QStringLiteral("renamed"); // not a run-time field
        QCOMPARE(card->changeChannelConfig(1, edited), QStringLiteral("请先断开要修改的连接。"));
        // A refused change leaves the active list as it was, here with the empty rate that follows
        // the card.
        QCOMPARE(card->activeChannels().at(1).bitrate, QString());
        // The valid indexes are 0 to 2. Index 3, one past the end, and -1 get the message for a
        // list that has changed, since the caller's index no longer fits it.
        QCOMPARE(card->changeChannelConfig(3, edited), QStringLiteral("通道配置已更改"));
        QCOMPARE(card->changeChannelConfig(-1, edited), QStringLiteral("通道配置已更改"));

        card->disconnectChannel(1);
        QTRY_COMPARE(card->channelState(1), int(CanConfigCardWidget::ChannelIdle));
        CanChannel bad = edited;
        // "fast" is no bit rate. The channel is idle now, so this refusal comes from the value,
        // and again nothing is stored.
        bad.bitrate = QStringLiteral("fast");
        QVERIFY(!card->changeChannelConfig(1, bad).isEmpty());
        QCOMPARE(card->activeChannels().at(1).bitrate, QString());

        QCOMPARE(card->changeChannelConfig(1, edited), QString());
        QCOMPARE(card->activeChannels().at(1).bitrate, QStringLiteral("250k"));
        // The rate was taken, the name was not: only run-time fields are copied from the edited
        // entry.
        QCOMPARE(card->activeChannels().at(1).name, QStringLiteral("bus 1"));
        QCOMPARE(card->channelSettings(1).bitrate, 250000u);
        card->connectChannel(1);
        QTRY_COMPARE(card->channelState(1), int(CanConfigCardWidget::ChannelConnected));
        // The new link was opened with 250000, so the change reached the connection and not just
        // the card's list.
        QCOMPARE(card->channelLink(1)->settings().bitrate, 250000u);
        QCOMPARE(card->channelSettings(1).bitrate, 250000u);

        // The change ends with the run.
        card->detachRuntime();
        QCOMPARE(card->activeChannels().at(1).bitrate, QString());
        QVERIFY(card->channelLinks().isEmpty());
        card->attachRuntime(&page.context);
        QCOMPARE(card->channelLinks().size(), 3);
        // The 250k is gone and threeChannels() sets no rate, so the default of 500000 applies
        // again.
        QCOMPARE(card->channelSettings(1).bitrate, 500000u);
    }

    void neutralAnswersOutsideTheList()
    {
        CanCardPage page(threeChannels());
        CanConfigCardWidget *card = page.card.get();
        // One below the range, one just past its end and one far beyond it, for a list with
        // indexes 0 to 2.
        for (int index : {-1, 3, 8}) {
            QCOMPARE(card->channelState(index), 0);
            QVERIFY(!card->canConnectChannel(index));
            QCOMPARE(card->channelError(index), QString());
            // Both calls have to be without effect; the status after the loop confirms that
            // nothing started to open.
            card->connectChannel(index);
            card->disconnectChannel(index);
        }
        QCOMPARE(page.status(), QStringLiteral("未连接"));
    }

    void channelFailureIsKeptUntilTheNextAttempt()
    {
        QJsonObject properties = threeChannels();
        // The filter belongs to the whole card, so one bad value makes all three channels fail in
        // the same press.
        properties.insert(QStringLiteral("canFilter"), QStringLiteral("bogus"));
        CanCardPage page(properties);
        CanConfigCardWidget *card = page.card.get();
        page.press();
        QTRY_COMPARE(page.status(), QStringLiteral("连接失败"));
        QCOMPARE(card->channelState(0), int(CanConfigCardWidget::ChannelFailed));
        QVERIFY(card->channelError(0).contains(QStringLiteral("bogus")));
        QVERIFY(card->statusLabel()->toolTip().startsWith(QStringLiteral("CAN0 · bus 0 · ")));
        // One tooltip line per failed channel: three lines joined by two line breaks.
        QCOMPARE(card->statusLabel()->toolTip().count(QLatin1Char('\n')), 2);
        // How many notices the three failures give is left open; only the first is fixed, and it
        // names CAN0.
        QVERIFY(page.notices.size() >= 1);
        QVERIFY(page.notices.at(0).at(1).toString().startsWith(QStringLiteral("CAN0 · bus 0 · ")));
        // A failed channel may be tried again, and may be changed.
        QVERIFY(card->canConnectChannel(0));
        QVERIFY(card->connectButton()->isEnabled());
        CanChannel edited = card->activeChannels().at(0);
        edited.bitrate = QStringLiteral("125k");
        QCOMPARE(card->changeChannelConfig(0, edited), QString());
        // An accepted change clears the failure: the channel is idle with no error text, even
        // before a new attempt.
        QCOMPARE(card->channelState(0), int(CanConfigCardWidget::ChannelIdle));
        QCOMPARE(card->channelError(0), QString());
    }

    void changedChannelListRebuildsTheLinks()
    {
        CanCardPage page({{"defaultAdapter", "虚拟 CAN"}});
        QVERIFY(page.card->singleLink());
        page.press();
        QTRY_COMPARE(page.status(), QStringLiteral("已连接"));

        // Starts from the card's present properties, so the channel list is the only difference
        // and the rebuild can only come from it.
        QJsonObject properties = page.card->properties();
        properties.insert(QStringLiteral("canChannels"), threeChannels().value(QStringLiteral("canChannels")));
        page.card->setProperties(properties);
        // Checked without running the event loop: by the time setProperties() returns, the open
        // link has gone from both card and hub.
        QVERIFY(!page.card->singleLink());
        QCOMPARE(page.card->channelLinks().size(), 3);
        QCOMPARE(page.status(), QStringLiteral("未连接"));
        QCOMPARE(page.card->connectButton()->text(), QStringLiteral("全部连接"));
        QVERIFY(page.context.commHub()->canLinks(CanChannelTarget{kCanId, QString()}).isEmpty());

        // Back to a single channel: the button returns beside the last row.
        properties.insert(QStringLiteral("canChannels"), QJsonArray());
        page.card->setProperties(properties);
        // An empty list brings back the single-link mode, just as a missing one does.
        QVERIFY(page.card->singleLink());
        QVERIFY(page.card->manageRow()->isHidden());
        QVERIFY(page.card->connectButton()->parentWidget() != page.card->manageRow());
        QCOMPARE(page.card->connectButton()->text(), QStringLiteral("连接"));
    }

    void destroyingAConnectedCardClosesItsLinks()
    {
        auto page = std::make_unique<CanCardPage>(threeChannels());
        page->press();
        QTRY_COMPARE(page->status(), QStringLiteral("已连接 3/3"));
        // Only the card is destroyed. The context stays alive, so its hub can be asked whether a
        // link was left behind; the answer must be empty at once.
        page->card.reset();
        QVERIFY(page->context.commHub()->canLinks(CanChannelTarget{kCanId, QString()}).isEmpty());
    }
};

// The moc output has to be included below, because the class with Q_OBJECT is defined in this
// source file and not in a header.
QTEST_MAIN(TestCanCardLinks)
#include "tst_cancardlinks.moc"
