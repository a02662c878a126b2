// The UDP card with a real socket on 127.0.0.1: the rows of each display mode, binding
// to a chosen or a system-chosen port, the remote side named in the status, refused
// settings as notices, unbinding and the link's life with the page.
#include "runtime/hmi/cards/udpcard.h"

#include "comm/link/udplink.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/lineedit.h"
#include "kit/components/edit/spinbox.h"
#include "runtime/commhub.h"
#include "runtime/hmi/displaytestkit.h"
#include "runtime/hmi/runtimecontext.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QUdpSocket>

using namespace vtl;
using displaytest::visibleRowLabels;

namespace {

// The page registers the card under this id, and the hub lists the card's links under the same
// one.
const QString kUdpId = QStringLiteral("udp1");

// A running page holding one UDP card, shown so that rows and geometry are real.
struct UdpPage
{
    // Members are built in the order of their declaration: context, card, spy. The spy therefore
    // listens before attachRuntime() runs, and a notice raised while attaching would be counted.
    // They are destroyed in reverse, so the context outlives the card.
    explicit UdpPage(const QJsonObject &properties)
        : card(displaytest::make<UdpConfigCardWidget>("UdpConfigCard", properties))
        , notices(&context, &RuntimeContext::notificationRequested)
    {
        context.addWidget(kUdpId, card.get());
        card->show();
        card->attachRuntime(&context);
    }

    QString status() const { return card->statusLabel()->text(); }
    // A real click on the one button, which connects, cancels a look-up or disconnects, depending
    // on the state of the card.
    void press() { QTest::mouseClick(card->connectButton(), Qt::LeftButton); }
    bool inputsEnabled() const
    {
        return card->localPortSpin()->isEnabled() && card->remoteHostEdit()->isEnabled()
               && card->remotePortSpin()->isEnabled() && card->parserCombo()->isEnabled();
    }
    // Not the plain opposite of inputsEnabled(): when only some inputs are locked both return
    // false, so a half-locked card fails either check.
    bool inputsDisabled() const
    {
        return !card->localPortSpin()->isEnabled() && !card->remoteHostEdit()->isEnabled()
               && !card->remotePortSpin()->isEnabled() && !card->parserCombo()->isEnabled();
    }

    RuntimeContext context;
    std::unique_ptr<UdpConfigCardWidget> card;
    QSignalSpy notices;
};

} // namespace

class TestUdpCard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rowsFollowDisplayMode_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<bool>("parserShown");
        QTest::newRow("full") << QStringLiteral("完整") << QStringList{"本地端口", "远程", "解析模式"} << true;
        QTest::newRow("compact") << QStringLiteral("简洁") << QStringList{"本地端口", "远程"} << false;
    }
    void rowsFollowDisplayMode()
    {
        QFETCH(QString, mode);
        QFETCH(QStringList, rows);
        QFETCH(bool, parserShown);
        // The card is made without a page and not attached to a runtime, so it has no link, as the
        // end of this test checks.
        auto card = displaytest::make<UdpConfigCardWidget>("UdpConfigCard", QJsonObject{{"displayMode", mode}});
        card->show();
        // Rows and positions are compared below, so the window must really be on screen and laid
        // out first.
        QVERIFY(QTest::qWaitForWindowExposed(card.get()));
        QStringList labels = visibleRowLabels(card.get());
        // Both lists are sorted because only the set of visible rows is tested here, not their
        // order.
        labels.sort();
        rows.sort();
        QCOMPARE(labels, rows);
        QCOMPARE(card->parserCombo()->isVisible(), parserShown);
        // The connect button sits on the last row, right of its input.
        QWidget *last = parserShown ? static_cast<QWidget *>(card->parserCombo()) : card->remoteRow();
        // The button and the input may have different parents, so both rectangles are converted to
        // the card's coordinates before they are compared.
        const QRect button(card->connectButton()->mapTo(card.get(), QPoint()), card->connectButton()->size());
        const QRect input(last->mapTo(card.get(), QPoint()), last->size());
        QVERIFY2(button.left() >= input.right(), "button right of the last input");
        // The vertical extents only have to overlap, so a button and an input of different heights
        // still count as one row.
        QVERIFY(button.top() < input.bottom() && button.bottom() > input.top());
        // A designer card reads "未连接" and its button does nothing.
        QCOMPARE(card->statusLabel()->text(), QStringLiteral("未连接"));
        QCOMPARE(card->localPortSpin()->text(), QStringLiteral("自动"));
        QCOMPARE(card->remoteHostEdit()->text(), QStringLiteral("127.0.0.1"));
        QCOMPARE(card->remotePortSpin()->value(), 8080);
        QTest::mouseClick(card->connectButton(), Qt::LeftButton);
        QVERIFY(!card->link());
    }

    void bindsAChosenPortAndSendsToTheRemote()
    {
        QUdpSocket remote;
        // Port 0 lets the system pick a free port, so the test depends on no fixed number. The
        // card is then given the port that was picked.
        QVERIFY(remote.bind(QHostAddress::LocalHost, 0));
        UdpPage page(QJsonObject{{"defaultLocalPort", 0}, {"defaultPort", remote.localPort()}});
        // Attaching creates the link but does not bind it, so the hub has no connected link for
        // the card until the button is pressed.
        QVERIFY(page.card->link());
        QCOMPARE(page.context.commHub()->connectedLinks(kUdpId).size(), 0);

        page.press();
        auto *link = static_cast<UdpLink *>(page.card->link());
        QVERIFY(link->isConnected());
        // The setting was 0; once bound, the link reports the port the system chose, and the
        // status shows that one.
        QVERIFY(link->localPort() != 0);
        QCOMPARE(page.status(), QStringLiteral("UDP :%1 → 127.0.0.1:%2").arg(link->localPort()).arg(remote.localPort()));
        QVERIFY(page.status().contains(QString::number(link->localPort())));
        QCOMPARE(page.card->connectButton()->text(), QStringLiteral("断开"));
        QVERIFY(page.inputsDisabled());
        QCOMPARE(page.context.commHub()->connectedLinks(kUdpId), QList<Link *>{link});

        QCOMPARE(link->writeRaw("ping"), qint64(4));
        QTRY_VERIFY(remote.hasPendingDatagrams());
        QByteArray datagram(int(remote.pendingDatagramSize()), 0);
        QHostAddress from;
        quint16 fromPort = 0;
        remote.readDatagram(datagram.data(), datagram.size(), &from, &fromPort);
        QCOMPARE(datagram, QByteArray("ping"));
        // The datagram must leave from the port the card is bound to, because that is where the
        // remote side sends its answer.
        QCOMPARE(fromPort, link->localPort());

        page.press();
        // Unbinding keeps the link object, so the pointer taken above can still be used; detaching
        // is what destroys it.
        QVERIFY(!link->isConnected());
        QCOMPARE(page.status(), QStringLiteral("未连接"));
        QCOMPARE(page.card->connectButton()->text(), QStringLiteral("连接"));
        QVERIFY(page.inputsEnabled());
        // The port the system chose is not written back into the settings: the field still stands
        // at automatic.
        QCOMPARE(page.card->localPortSpin()->text(), QStringLiteral("自动"));
        QCOMPARE(page.notices.count(), 0);
    }

    void emptyRemoteAnswersTheLastSender()
    {
        // With no remote side the card needs a known local port. A probe socket gets a free one
        // from the system and is closed again so that the card can bind it.
        QUdpSocket probe;
        QVERIFY(probe.bind(QHostAddress::LocalHost, 0));
        const quint16 port = probe.localPort();
        probe.close();
        UdpPage page(QJsonObject{{"defaultLocalPort", port}, {"defaultHost", ""}});
        page.press();
        QVERIFY(page.card->link()->isConnected());
        QCOMPARE(page.status(), QStringLiteral("UDP :%1 → 最后发送方").arg(port));

        // A sender makes itself the remote side: the card's reply comes back to it.
        QUdpSocket peer;
        QVERIFY(peer.bind(QHostAddress::LocalHost, 0));
        QSignalSpy received(page.card->link(), &Link::rawReceived);
        peer.writeDatagram("hello", QHostAddress::LocalHost, port);
        // The reply may only be sent after the greeting has arrived, since until then the link
        // knows no sender to answer.
        QTRY_COMPARE(received.count(), 1);
        QVERIFY(page.card->link()->writeRaw("back") > 0);
        QTRY_VERIFY(peer.hasPendingDatagrams());
    }

    // Without a remote side and without a fixed port the card could neither send nor be reached,
    // so it refuses to bind. A host of blanks counts as empty.
    void refusedSettingsBecomeANotice_data()
    {
        QTest::addColumn<QJsonObject>("properties");
        QTest::addColumn<QString>("message");
        QTest::newRow("no remote and port 0")
            << QJsonObject{{"defaultLocalPort", 0}, {"defaultHost", ""}}
            << QStringLiteral("UDP 参数无效: 请填写远程地址或本地端口");
        QTest::newRow("blank remote and port 0")
            << QJsonObject{{"defaultLocalPort", 0}, {"defaultHost", "   "}}
            << QStringLiteral("UDP 参数无效: 请填写远程地址或本地端口");
    }
    void refusedSettingsBecomeANotice()
    {
        QFETCH(QJsonObject, properties);
        QFETCH(QString, message);
        UdpPage page(properties);
        page.press();
        QVERIFY(!page.card->link()->isConnected());
        QCOMPARE(page.status(), QStringLiteral("未连接"));
        QVERIFY(page.inputsEnabled());
        QCOMPARE(page.notices.count(), 1);
        // The arguments of the signal in order: title, content, level and the time to show it in
        // milliseconds.
        QCOMPARE(page.notices.at(0).at(0).toString(), QStringLiteral("UDP"));
        QCOMPARE(page.notices.at(0).at(1).toString(), message);
        QCOMPARE(page.notices.at(0).at(2).toString(), QStringLiteral("错误"));
        QCOMPARE(page.notices.at(0).at(3).toInt(), 4000);
        page.press(); // the same text within 4 s is not notified again
        QCOMPARE(page.notices.count(), 1);
    }

    void aPortInUseIsRefused()
    {
        QUdpSocket holder;
        // Bound on all IPv4 addresses and without sharing, so a second bind to the same port has
        // to fail.
        QVERIFY(holder.bind(QHostAddress::AnyIPv4, 0, QAbstractSocket::DontShareAddress));
        // The host keeps its default, so the settings themselves are acceptable and the bind is
        // the step that fails.
        UdpPage page(QJsonObject{{"defaultLocalPort", holder.localPort()}});
        page.press();
        QVERIFY(!page.card->link()->isConnected());
        QCOMPARE(page.status(), QStringLiteral("未连接"));
        QCOMPARE(page.notices.count(), 1);
        // Only the beginning is compared; the reason that follows it is left open.
        QVERIFY(page.notices.at(0).at(1).toString().startsWith(QStringLiteral("UDP 绑定失败: ")));
    }

    void refusedParserBindsNothing()
    {
        UdpPage page(QJsonObject{{"defaultLocalPort", 0}});
        // Changed after the card was attached, so it is the press that has to notice the unknown
        // parser. The notice carries its own title, not "UDP", and nothing gets bound.
        page.context.commHub()->setDefaultParser(QJsonObject{{"parser", "bogus"}});
        page.press();
        QVERIFY(!page.card->link()->isConnected());
        QCOMPARE(page.status(), QStringLiteral("未连接"));
        QCOMPARE(page.notices.count(), 1);
        QCOMPARE(page.notices.at(0).at(0).toString(), QStringLiteral("解析模式无效"));
    }

    // A remote given by name is looked up while the window goes on: the card says so and
    // offers to cancel; a name that cannot resolve ends as a notice (an empty label makes it
    // fail before any query leaves the machine), a name that resolves binds, and a cancel
    // drops the look-up without a notice.
    void namesAreLookedUpWithoutFreezing_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<bool>("bound");
        QTest::newRow("never resolves") << "nonexistent..invalid" << false << false;
        QTest::newRow("resolves") << "localhost" << false << true;
        QTest::newRow("cancelled") << "localhost" << true << false;
    }
    void namesAreLookedUpWithoutFreezing()
    {
        QFETCH(QString, host);
        QFETCH(bool, cancel);
        QFETCH(bool, bound);
        UdpPage page(QJsonObject{{"defaultLocalPort", 0}, {"defaultHost", host}, {"defaultPort", 9}});
        // No event loop runs between this click and the checks below, so they see the card just as
        // the click left it.
        page.press();
        // Back from the click before the resolver answered.
        QCOMPARE(page.status(), QStringLiteral("正在解析地址…"));
        QCOMPARE(page.card->connectButton()->text(), QStringLiteral("取消"));
        QVERIFY(page.inputsDisabled());
        QVERIFY(page.notices.isEmpty());
        if (cancel) {
            // While a look-up runs, the same button cancels it, and the card is ready for input at
            // once.
            page.press();
            QCOMPARE(page.status(), QStringLiteral("未连接"));
            QVERIFY(page.inputsEnabled());
            // Gives a late answer of the resolver time to arrive. If the cancel had not dropped
            // it, the card would now bind or raise a notice, and the checks below would fail.
            QTest::qWait(300);
        }
        // After a cancel this passes at once, as the status has already changed. Otherwise it
        // waits for the resolver, at most 20 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(page.status() != QStringLiteral("正在解析地址…"), 20000);
        QCOMPARE(page.card->link()->isConnected(), bound);
        if (bound) {
            // The status keeps the name as it was entered and does not replace it with the address
            // found.
            QCOMPARE(page.status(), QStringLiteral("UDP :%1 → localhost:9").arg(
                static_cast<UdpLink *>(page.card->link())->localPort()));
            QCOMPARE(page.card->connectButton()->text(), QStringLiteral("断开"));
            QVERIFY(page.notices.isEmpty());
            return;
        }
        // A failed look-up and a cancelled one leave the card in the same state; only the notice
        // tells them apart.
        QCOMPARE(page.status(), QStringLiteral("未连接"));
        QCOMPARE(page.card->connectButton()->text(), QStringLiteral("连接"));
        QVERIFY(page.inputsEnabled());
        if (cancel) {
            QVERIFY(page.notices.isEmpty());
        } else {
            QCOMPARE(page.notices.count(), 1);
            QCOMPARE(page.notices.at(0).at(1).toString(),
                     QStringLiteral("UDP 参数无效: 无法解析地址 nonexistent..invalid"));
        }
    }

    void detachingReleasesTheLink()
    {
        UdpPage page(QJsonObject{{"defaultLocalPort", 0}});
        page.press();
        // QPointer becomes null when its object is destroyed. No event loop runs between the
        // detach and the check, so the link must be gone by the time detachRuntime() returns.
        QPointer<Link> link = page.card->link();
        QVERIFY(link && link->isConnected());
        page.card->detachRuntime();
        QVERIFY(!link);
        QVERIFY(!page.card->link());
        // The hub must have dropped the link too, or it would go on listing one that no longer
        // exists.
        QVERIFY(page.context.commHub()->connectedLinks(kUdpId).isEmpty());
        QCOMPARE(page.status(), QStringLiteral("未连接"));
        QVERIFY(page.inputsEnabled());
        // A designer card again: the button does nothing.
        page.press();
        QVERIFY(!page.card->link());
        QCOMPARE(page.notices.count(), 0);
    }
};

QTEST_MAIN(TestUdpCard)
#include "tst_udpcard.moc"
