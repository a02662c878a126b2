// The TCP card against peers on 127.0.0.1: client and server in single mode, device mode.
#include "comm/link/tcpclientlink.h"
#include "comm/link/tcpserverlink.h"
#include "core/project/project.h"
#include "gui/appdialog.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/lineedit.h"
#include "kit/components/edit/spinbox.h"
#include "runtime/commhub.h"
#include "runtime/hmi/cards/tcpcard.h"
#include "runtime/hmi/runtimecontext.h"
#include "runtime/hmi/runtimesurface.h"
#include "runtime/hmi/widgetregistry.h"

#include <QGridLayout>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <memory>

#include "common/peers.h"
#include "common/ports.h"
#include "runtime/hmi/hmitestkit.h"

using namespace vtl;
using hmitest::device;

namespace {

// Drives TCP cards over real loopback sockets and checks what the user would see: status text,
// button caption, colours, notices and link. A slot builds a card from JSON properties, usually
// attaches a RuntimeContext, then works it through toggleConnection in single mode or
// connectTarget and closeTarget in device mode. Network progress needs the event loop, so those
// results are awaited with the QTRY macros, while a plain QCOMPARE or QVERIFY straight after a
// call demands that the effect is already there. Where a context is used, it is declared before
// the card so that the card is destroyed first.
std::unique_ptr<TcpConfigCardWidget> makeTcpCard(const QJsonObject &properties)
{
    HmiWidget *widget = createWidget(QStringLiteral("TcpConfigCard"), properties, nullptr, QString());
    auto *card = qobject_cast<TcpConfigCardWidget *>(widget);
    // The cast gives null for a null widget as well as for another type. No parent was passed to
    // createWidget, so a widget of the wrong type has to be deleted here or it would leak.
    if (!card) {
        delete widget;
        return nullptr;
    }
    // The qualified call reaches QObject's own setProperty even if a derived class declares a
    // function of that name. The id has to be set before connecting, because the link reports it
    // as its cardId and the hub is asked for links by it.
    card->QObject::setProperty("vtlWidgetId", QStringLiteral("tcp1"));
    return std::unique_ptr<TcpConfigCardWidget>(card);
}

// Joins the two arguments of each recorded notice as "title|text", so that one list comparison
// checks the number of notices, their order and both strings.
QStringList noticeTexts(const QSignalSpy &spy)
{
    QStringList texts;
    for (const QList<QVariant> &args : spy)
        texts.append(args.at(0).toString() + QLatin1Char('|') + args.at(1).toString());
    return texts;
}

} // namespace

// Qt Test runs each private slot as a test of its own and feeds it from the slot of the same name
// ending in _data, if there is one. The class has no fields, so nothing carries over between slots
// through it.
class TestTcpCard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Follows one full cycle of the button: 连接中... with 取消, then the endpoint with 断开, then back
    // to 未连接. The host field is locked from the first press until the link is gone.
    void clientConnectsAndDisconnects()
    {
        QTcpServer peer;
        // Port 0 lets the system choose a free port, which serverPort() then reports. A fixed
        // number could already be taken on the machine running the test.
        QVERIFY(peer.listen(QHostAddress::LocalHost, 0));
        RuntimeContext context;
        auto card = makeTcpCard(QJsonObject{{QStringLiteral("defaultHost"), QStringLiteral("127.0.0.1")},
                                            {QStringLiteral("defaultPort"), int(peer.serverPort())}});
        card->attachRuntime(&context);
        QCOMPARE(card->statusText(), QStringLiteral("未连接"));
        QVERIFY(!card->link());

        QTest::mouseClick(card->connectButton(), Qt::LeftButton);
        // These checks run before control returns to the event loop, so they still see the attempt
        // in progress. Waiting here could let the connection complete and skip the 连接中... state.
        QVERIFY(card->link());
        QCOMPARE(card->link()->cardId(), QStringLiteral("tcp1"));
        QCOMPARE(card->statusText(), QStringLiteral("连接中..."));
        QCOMPARE(card->connectButton()->text(), QStringLiteral("取消"));
        QVERIFY(!card->hostEdit()->isEnabled());
        QTRY_VERIFY(card->isConnected());
        QCOMPARE(card->statusText(), QStringLiteral("TCP 127.0.0.1:%1").arg(peer.serverPort()));
        QCOMPARE(card->connectButton()->text(), QStringLiteral("断开"));
        QCOMPARE(context.commHub()->connectedLinks(QStringLiteral("tcp1")).size(), 1);

        // The QPointer turns null when the link is destroyed. Checking it right after the click,
        // without a wait, demands that disconnecting deletes the link at once and does not leave
        // it to a later event.
        QPointer<Link> link = card->link();
        QTest::mouseClick(card->connectButton(), Qt::LeftButton);
        QVERIFY(!link);
        QCOMPARE(card->statusText(), QStringLiteral("未连接"));
        QVERIFY(card->hostEdit()->isEnabled());
        QVERIFY(context.commHub()->connectedLinks(QString()).isEmpty());
    }

    // A second toggle during an attempt cancels it. Cancelling is the user's choice, so it must
    // end as 未连接 and neither as a failure nor with a notice.
    void cancelWhileConnectingGivesNoNotice()
    {
        QTcpServer peer;
        QVERIFY(peer.listen(QHostAddress::LocalHost, 0));
        RuntimeContext context;
        auto card = makeTcpCard(QJsonObject{{QStringLiteral("defaultPort"), int(peer.serverPort())}});
        card->attachRuntime(&context);
        QSignalSpy notices(&context, &RuntimeContext::notificationRequested);
        card->toggleConnection();
        // In single mode the card's only connection is read through index 0 of the same state
        // query that device mode uses per device.
        QCOMPARE(card->targetState(0), int(TcpConfigCardWidget::Connecting));
        QPointer<Link> link = card->link();
        card->toggleConnection();
        QVERIFY(!link);
        QCOMPARE(card->statusText(), QStringLiteral("未连接"));
        // Gives a late signal of the cancelled socket 50 ms to arrive. The status and the notices
        // are checked after it, so an attempt that reports back after being dropped would be
        // caught.
        QTest::qWait(50);
        QCOMPARE(card->statusText(), QStringLiteral("未连接"));
        QVERIFY(notices.isEmpty());
    }

    // In single mode a refused connection raises exactly one notice and stays shown as failed
    // until the user edits the address.
    void refusedConnectionFailsUntilTheAddressIsEdited()
    {
        RuntimeContext context;
        // Nobody listens on this port, so the attempt is refused. The spy below is set up before
        // the toggle so that it also catches a notice emitted during that call.
        auto card = makeTcpCard(QJsonObject{{QStringLiteral("defaultPort"), int(vtltest::freeLoopbackPort())}});
        card->attachRuntime(&context);
        QSignalSpy notices(&context, &RuntimeContext::notificationRequested);
        card->toggleConnection();
        QTRY_COMPARE(card->statusText(), QStringLiteral("连接失败"));
        // The link is gone once the attempt has failed, so the reason has to be kept by the card
        // itself: detailText still returns it and the status label repeats it as its tool tip.
        QVERIFY(!card->link());
        QVERIFY(!card->detailText().isEmpty());
        QCOMPARE(card->statusLabel()->toolTip(), card->detailText());
        // A failure is an error, not merely "not connected".
        QCOMPARE(card->statusLabel()->lightColor(), QColor("#c42b1c"));
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.at(0).at(0).toString(), QStringLiteral("TCP 错误"));
        QCOMPARE(card->connectButton()->text(), QStringLiteral("连接"));
        // Never retried by itself.
        QTest::qWait(100);
        QCOMPARE(card->statusText(), QStringLiteral("连接失败"));

        card->hostEdit()->setText(QStringLiteral("127.0.0.1 "));
        QCOMPARE(card->statusText(), QStringLiteral("未连接"));
        QCOMPARE(card->statusLabel()->lightColor(), QColor(128, 128, 128));
        QCOMPARE(card->targetState(0), int(TcpConfigCardWidget::NotConnected));
    }

    // A connection closed by the peer ends as 连接失败 with its own reason but, unlike a refused
    // attempt, without a notice.
    void peerCloseReadsRemoteGone()
    {
        QTcpServer peer;
        QVERIFY(peer.listen(QHostAddress::LocalHost, 0));
        RuntimeContext context;
        auto card = makeTcpCard(QJsonObject{{QStringLiteral("defaultPort"), int(peer.serverPort())}});
        card->attachRuntime(&context);
        card->toggleConnection();
        QTRY_VERIFY(card->isConnected());
        // The client can see the connection as established before the server object has processed
        // it. Without this wait nextPendingConnection() could return null and the close below
        // would dereference it.
        QTRY_VERIFY(peer.hasPendingConnections());
        QTcpSocket *accepted = peer.nextPendingConnection();
        // Created only after the connection stands, so it counts just what the closing causes.
        QSignalSpy notices(&context, &RuntimeContext::notificationRequested);
        accepted->close();
        QTRY_COMPARE(card->statusText(), QStringLiteral("连接失败"));
        QCOMPARE(card->detailText(), QStringLiteral("远端已断开"));
        QVERIFY(notices.isEmpty());
        QVERIFY(!card->link());
    }

    void emptyHostIsRefused()
    {
        RuntimeContext context;
        // Two blanks rather than an empty string: a host of nothing but white space has to count
        // as not filled in.
        auto card = makeTcpCard(QJsonObject{{QStringLiteral("defaultHost"), QStringLiteral("  ")}});
        card->attachRuntime(&context);
        QSignalSpy notices(&context, &RuntimeContext::notificationRequested);
        card->toggleConnection();
        // No wait is needed, as the parameters are rejected inside toggleConnection. Comparing the
        // whole list also proves that there is exactly one notice, and its text is the same as the
        // detail kept by the card.
        QCOMPARE(noticeTexts(notices), QStringList{QStringLiteral("TCP 错误|TCP 参数无效: 请填写服务器地址")});
        QCOMPARE(card->statusText(), QStringLiteral("连接失败"));
        QCOMPARE(card->detailText(), QStringLiteral("TCP 参数无效: 请填写服务器地址"));
    }

    // A parser setting that cannot be used ends the attempt before a link is left behind. The
    // notice has its own title, and its text is kept as the card's detail.
    void invalidParserFailsTheAttempt()
    {
        RuntimeContext context;
        // The bad parser comes from the hub's default, not from the card, whose properties are
        // empty. It is set before the card is attached and toggled.
        context.commHub()->setDefaultParser(QJsonObject{{QStringLiteral("parser"), QStringLiteral("bogus")}});
        auto card = makeTcpCard(QJsonObject());
        card->attachRuntime(&context);
        QSignalSpy notices(&context, &RuntimeContext::notificationRequested);
        card->toggleConnection();
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.at(0).at(0).toString(), QStringLiteral("解析模式无效"));
        QCOMPARE(card->statusText(), QStringLiteral("连接失败"));
        QCOMPARE(card->detailText(), notices.at(0).at(1).toString());
        QVERIFY(!card->link());
    }

    // In server mode connected means listening, and the status line appends the number of clients
    // once there are any: two sockets give "· 2 台设备", and after one leaves it reads "· 1 台设备".
    void serverCountsItsClients()
    {
        // The card takes its port from the properties, so the number must be known before the
        // server starts, and the clients below connect to the same one.
        const quint16 port = vtltest::freeLoopbackPort();
        RuntimeContext context;
        auto card = makeTcpCard(QJsonObject{{QStringLiteral("defaultMode"), QStringLiteral("服务端")},
                                            {QStringLiteral("defaultHost"), QString()},
                                            {QStringLiteral("defaultPort"), int(port)}});
        QCOMPARE(card->hostEdit()->placeholderText(), QStringLiteral("0.0.0.0"));
        card->attachRuntime(&context);
        card->toggleConnection();
        // Listening succeeds or fails within the call, so the card is connected at once, with no
        // client and no count in the text.
        QVERIFY(card->isConnected());
        QCOMPARE(card->statusText(), QStringLiteral("TCP 服务端 :%1").arg(port));

        QTcpSocket first;
        QTcpSocket second;
        first.connectToHost(QHostAddress::LocalHost, port);
        second.connectToHost(QHostAddress::LocalHost, port);
        QTRY_COMPARE(card->statusText(), QStringLiteral("TCP 服务端 :%1 · 2 台设备").arg(port));
        second.disconnectFromHost();
        QTRY_COMPARE(card->statusText(), QStringLiteral("TCP 服务端 :%1 · 1 台设备").arg(port));

        // A server that stops listening by itself does not stay "connecting".
        card->link()->close();
        // The link was closed directly, not through the card's button, so the card must take it
        // for a failure: it drops the link and reports Failed instead of 未连接.
        QTRY_COMPARE(card->statusText(), QStringLiteral("连接失败"));
        QVERIFY(!card->link());
        QCOMPARE(card->targetState(0), int(TcpConfigCardWidget::Failed));
    }

    void serverPortInUseFails()
    {
        QTcpServer holder;
        // The holder takes the port on all addresses, not just on loopback, so the card's listen
        // collides with it. It must stay in scope until the checks are done, as its destruction
        // would free the port.
        QVERIFY(holder.listen(QHostAddress::Any, 0));
        RuntimeContext context;
        auto card = makeTcpCard(QJsonObject{{QStringLiteral("defaultMode"), QStringLiteral("服务端")},
                                            {QStringLiteral("defaultPort"), int(holder.serverPort())}});
        card->attachRuntime(&context);
        QSignalSpy notices(&context, &RuntimeContext::notificationRequested);
        card->toggleConnection();
        // Exactly one notice, and no wait: a port in use is known as soon as listening is tried.
        QCOMPARE(notices.size(), 1);
        QCOMPARE(card->statusText(), QStringLiteral("连接失败"));
        QVERIFY(!card->detailText().isEmpty());
        QVERIFY(!card->link());
    }

    // Only a list that is valid as a whole, on a card that is not a server, selects device mode.
    // One bad row among four is enough to fall back to single mode; the three good ones are not
    // kept.
    void deviceListDecidesTheMode_data()
    {
        QTest::addColumn<QJsonObject>("properties");
        QTest::addColumn<bool>("deviceMode");
        const QJsonArray three{device("a", "127.0.0.1", 5001), device("b", "127.0.0.1", 5002),
                               device("c", "127.0.0.1", 5003)};
        QTest::newRow("three devices") << QJsonObject{{QStringLiteral("tcpTargets"), three}} << true;
        QTest::newRow("server ignores the list")
            << QJsonObject{{QStringLiteral("tcpTargets"), three}, {QStringLiteral("defaultMode"), QStringLiteral("服务端")}}
            << false;
        // QJsonArray is implicitly shared and detaches on append, so the shared list of three
        // stays as it is for the other rows.
        QJsonArray invalid = three;
        invalid.append(device("d", "no host!", 5004));
        QTest::newRow("one invalid row drops the list") << QJsonObject{{QStringLiteral("tcpTargets"), invalid}} << false;
        QJsonArray duplicate = three;
        duplicate.append(device("d", "127.0.0.1", 5001));
        QTest::newRow("duplicate row drops the list") << QJsonObject{{QStringLiteral("tcpTargets"), duplicate}} << false;
    }

    void deviceListDecidesTheMode()
    {
        QFETCH(QJsonObject, properties);
        QFETCH(bool, deviceMode);
        RuntimeContext context;
        auto card = makeTcpCard(properties);
        card->attachRuntime(&context);
        QCOMPARE(card->isDeviceMode(), deviceMode);
        if (deviceMode) {
            // With nothing connected the count is drawn in neutral grey, neither as success nor as
            // an error.
            QCOMPARE(card->statusText(), QStringLiteral("已连接 0/3"));
            QCOMPARE(card->statusLabel()->lightColor(), QColor(128, 128, 128));
            QCOMPARE(card->connectButton()->text(), QStringLiteral("连接管理…"));
            QVERIFY(!card->link());
            // isHidden() tells whether the combo box itself was hidden. isVisible() would be false
            // in both branches, because the card is never shown in this test.
            QVERIFY(card->modeCombo()->isHidden());
        } else {
            QCOMPARE(card->statusText(), QStringLiteral("未连接"));
            QVERIFY(!card->modeCombo()->isHidden());
        }
    }

    // In the compact display a device card lays out nothing but its button, aligned to the right
    // and not squeezed below its size hint.
    void compactDeviceCardShowsOnlyTheButton()
    {
        auto card = makeTcpCard(QJsonObject{
            {QStringLiteral("displayMode"), QStringLiteral("简洁")},
            {QStringLiteral("tcpTargets"), QJsonArray{device("a", "127.0.0.1", 5001), device("b", "127.0.0.1", 5002)}}});
        card->resize(360, card->height());
        card->show();
        // The layout has to have been applied before geometry is read, hence the wait for the card
        // to be exposed.
        QVERIFY(QTest::qWaitForWindowExposed(card.get()));
        auto *grid = card->findChild<QGridLayout *>();
        QCOMPARE(grid->count(), 1);
        QCOMPARE(grid->itemAt(0)->widget(), card->connectButton());
        QCOMPARE(card->connectButton()->text(), QStringLiteral("连接管理…"));
        // The right edge may lie at most about 20 pixels inside the card: at a width of 360 it
        // must be at 340 or beyond.
        QVERIFY(card->connectButton()->geometry().right() >= card->width() - 20);
        QVERIFY(card->connectButton()->width() >= card->connectButton()->sizeHint().width());
    }

    // Takes a list of three through a whole run: connect one device, try edits that must be
    // refused, move another device for this run, then detach and attach again. It shows that edits
    // never alter the project's list and that links are named after the project's endpoints.
    void devicesConnectOneByOneAndKeepTheirEndpointName()
    {
        QTcpServer peer;
        QTcpServer other;
        QVERIFY(peer.listen(QHostAddress::LocalHost, 0));
        QVERIFY(other.listen(QHostAddress::LocalHost, 0));
        RuntimeContext context;
        // Device "b" points at a listening peer from the start. "a" gets a reachable address only
        // through the later edit, and "c" is never connected, so the count cannot pass 2/3.
        const QJsonArray list{device("a", "localhost", 5001), device("b", "127.0.0.1", int(other.serverPort())),
                              device("c", "127.0.0.1", 5003)};
        auto card = makeTcpCard(QJsonObject{{QStringLiteral("tcpTargets"), list}});
        card->attachRuntime(&context);
        QSignalSpy changes(card.get(), &TcpConfigCardWidget::connectionChanged);

        card->connectTarget(1);
        QTRY_COMPARE(card->statusText(), QStringLiteral("已连接 1/3"));
        QCOMPARE(card->statusLabel()->lightColor(), QColor(16, 124, 16));
        // One connected device is enough to lock the parser selection of the whole card.
        QVERIFY(!card->parserCombo()->isEnabled());
        // The spy holds one argument list per emission; here one of them must carry index 1, the
        // device that was connected.
        QVERIFY(changes.contains(QList<QVariant>{1}));

        // Another device's endpoint is refused, whatever its state.
        QMap<int, TcpTarget> edits;
        TcpTarget moved = card->targets().at(0);
        // moved is a copy, so changing it does nothing to the card until applyTargetEdits accepts
        // it.
        moved.host = QStringLiteral("127.0.0.1");
        moved.port = other.serverPort();
        edits.insert(0, moved);
        // applyTargetEdits returns the reason for a refusal, or an empty string when the edits
        // were taken. After a refusal the list is unchanged, as the next check shows.
        QCOMPARE(card->applyTargetEdits(edits),
                 QStringLiteral("重复的 TCP 目标地址 127.0.0.1:%1").arg(other.serverPort()));
        QCOMPARE(card->targets().at(0).host, QStringLiteral("localhost"));

        // Moved for this run to where the peer listens: the endpoint stays the project's.
        moved.port = peer.serverPort();
        // Inserting under key 0 again replaces the rejected edit, so the map still holds a single
        // change.
        edits.insert(0, moved);
        QCOMPARE(card->applyTargetEdits(edits), QString());
        QCOMPARE(card->targets().at(0).endpointText(), QStringLiteral("127.0.0.1:%1").arg(peer.serverPort()));
        QCOMPARE(card->projectTargets().at(0).host, QStringLiteral("localhost"));
        card->connectTarget(0);
        QTRY_COMPARE(card->targetState(0), int(TcpConfigCardWidget::Connected));
        QCOMPARE(card->statusText(), QStringLiteral("已连接 2/3"));
        auto *client = qobject_cast<TcpClientLink *>(card->targetLink(0));
        QVERIFY(client);
        QCOMPARE(client->name(), QStringLiteral("localhost:5001"));
        // A linked device refuses edits.
        QCOMPARE(card->applyTargetEdits(edits), QStringLiteral("请先断开要修改的连接。"));
        card->closeTarget(1);
        // Closing is immediate: the count drops from 2/3 to 1/3 without a wait, and device 0 keeps
        // its connection.
        QCOMPARE(card->statusText(), QStringLiteral("已连接 1/3"));

        // The next run starts from the project's addresses.
        card->detachRuntime();
        QCOMPARE(card->targets().at(0).host, QStringLiteral("localhost"));
        card->attachRuntime(&context);
        // Device 0 was still connected when the runtime was detached, so 0/3 also proves that
        // detaching ended its link.
        QCOMPARE(card->statusText(), QStringLiteral("已连接 0/3"));
    }

    // In device mode a failure is not announced; its reason is kept per device in targetError(),
    // and the card only shows the count. A list of a single device is still device mode, hence
    // 0/1.
    void failedDeviceGivesNoNoticeButAReason()
    {
        RuntimeContext context;
        auto card = makeTcpCard(QJsonObject{
            {QStringLiteral("tcpTargets"), QJsonArray{device("a", "127.0.0.1", int(vtltest::freeLoopbackPort()))}}});
        card->attachRuntime(&context);
        QSignalSpy notices(&context, &RuntimeContext::notificationRequested);
        card->connectTarget(0);
        QTRY_COMPARE(card->targetState(0), int(TcpConfigCardWidget::Failed));
        QVERIFY(!card->targetError(0).isEmpty());
        QVERIFY(notices.isEmpty());
        QCOMPARE(card->statusText(), QStringLiteral("已连接 0/1"));
    }

    void hidingTheCardClosesTheDialog()
    {
        RuntimeContext context;
        QWidget window;
        window.resize(800, 700);
        auto card = makeTcpCard(QJsonObject{{QStringLiteral("tcpTargets"), QJsonArray{device("a", "127.0.0.1", 5001)}}});
        // Now the window is the card's parent while the unique_ptr still owns it. The pointer has
        // to delete the card first, which takes it out of the window's children; otherwise both
        // would delete it. The parent is also set before window.show(), so the card is shown along
        // with it.
        card->setParent(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        card->attachRuntime(&context);
        QTest::mouseClick(card->connectButton(), Qt::LeftButton);
        QPointer<AppDialog> dialog = card->connectionsDialog();
        QVERIFY(dialog);
        // A second press while it is open does nothing.
        QTest::mouseClick(card->connectButton(), Qt::LeftButton);
        QCOMPARE(card->connectionsDialog(), dialog.data());
        card->hide();
        // The QPointer turning null means that the dialog was destroyed, not just hidden. It is
        // awaited because the deletion may need the event loop.
        QTRY_VERIFY(!dialog);
        card.reset();
    }

    // The card's local Modbus slave refusing a peer's request (an address it does not hold)
    // reports a failed read of the peer: a warning, never the success colour.
    void slaveExceptionsAreAWarning()
    {
        RuntimeContext context;
        context.commHub()->setDefaultParser(QJsonObject{{QStringLiteral("parser"), QStringLiteral("modbus_tcp")}});
        auto card = makeTcpCard(QJsonObject{{QStringLiteral("defaultMode"), QStringLiteral("服务端")},
                                            {QStringLiteral("defaultHost"), QStringLiteral("127.0.0.1")},
                                            {QStringLiteral("defaultPort"), int(vtltest::freeLoopbackPort())},
                                            {QStringLiteral("defaultParser"), QStringLiteral("modbus_tcp")},
                                            {QStringLiteral("modbusRole"), QStringLiteral("从站")}});
        card->attachRuntime(&context);
        // The slave exists as soon as the runtime is attached, before the server listens.
        QVERIFY(card->modbusSlave());
        card->toggleConnection();
        QTRY_VERIFY(card->isConnected());
        auto *server = qobject_cast<TcpServerLink *>(card->link());
        QVERIFY(server);
        QTcpSocket peer;
        peer.connectToHost(QHostAddress::LocalHost, server->serverPort());
        // This blocks without running the event loop. It still succeeds, since the system
        // completes the handshake for a listening port before the card's server handles the
        // client.
        QVERIFY(peer.waitForConnected(3000));
        // Sends one Modbus TCP request and returns the reply, or an empty array after three
        // seconds, which makes the comparison fail. The address goes into bytes 8 and 9, high byte
        // first: 60000 is 0xEA60, so EA and then 60.
        const auto ask = [&](quint16 address) {
            // Read one holding register of slave 1.
            QByteArray request = QByteArray::fromHex("000100000006010300000001");
            request[8] = char(address >> 8);
            request[9] = char(address & 0xff);
            peer.write(request);
            // Nine bytes are the length of an exception reply: seven of header, the function code
            // and the exception code. The wait must run the event loop, because the card that
            // answers lives in this same thread.
            if (!QTest::qWaitFor([&] { return peer.bytesAvailable() >= 9; }, 3000))
                return QByteArray();
            return peer.readAll();
        };
        // Byte 7 is the function code, the first after the seven header bytes. A successful read
        // echoes 0x03.
        QCOMPARE(ask(0).mid(7, 1), QByteArray("\x03"));
        QTRY_VERIFY(card->statusLabel()->text().contains(QStringLiteral("应答 1")));
        QCOMPARE(card->statusLabel()->lightColor(), QColor(16, 124, 16));
        // An exception reply sets the top bit of the function code: 0x03 | 0x80 is 0x83. From then
        // on the exception count decides the colour, although one request was answered properly.
        QCOMPARE(ask(60000).mid(7, 1), QByteArray("\x83"));
        QTRY_VERIFY(card->statusLabel()->text().contains(QStringLiteral("异常 1")));
        QCOMPARE(card->statusLabel()->lightColor(), QColor("#9d5d00"));
        QCOMPARE(card->statusLabel()->darkColor(), QColor("#fce100"));
    }

    // The Modbus part of the status line: a read the slave refuses ("illegal data address")
    // is an error and never drawn in the success colour; reads that succeed are.
    void modbusReadErrorIsDrawnAsAnError_data()
    {
        // Register 5 is one the scripted slave answers, 1500 one it refuses. Both the light and
        // the dark colour are listed, so neither theme can show the refusal as a success.
        QTest::addColumn<int>("address");
        QTest::addColumn<QString>("part");
        QTest::addColumn<QColor>("light");
        QTest::addColumn<QColor>("dark");
        QTest::newRow("register held") << 5 << "1 块 · 正常" << QColor(16, 124, 16) << QColor(108, 203, 95);
        QTest::newRow("register missing") << 1500 << "非法数据地址" << QColor("#c42b1c") << QColor("#ff99a4");
    }
    void modbusReadErrorIsDrawnAsAnError()
    {
        QFETCH(int, address);
        QFETCH(QString, part);
        QFETCH(QColor, light);
        QFETCH(QColor, dark);
        vtltest::ModbusSlaveScript slave;
        QString error;
        QVERIFY2(slave.start({QStringLiteral("tcp")}, &error), qPrintable(error));
        Project project;
        project.canvasWidth = 800;
        project.canvasHeight = 400;
        // The register address occurs only in the binding of the NumericDisplay, which names the
        // card through sourceCardId "mb". The read under test therefore comes from a bound widget,
        // not from a setting of the card.
        project.widgets = QJsonArray{
            QJsonObject{{"id", "mb"},
                        {"type", "TcpConfigCard"},
                        {"geometry", QJsonObject{{"x", 0}, {"y", 0}, {"w", 380}, {"h", 200}}},
                        {"properties", QJsonObject{{"defaultHost", "127.0.0.1"},
                                                   {"defaultPort", int(slave.port)},
                                                   {"defaultParser", "modbus_tcp"},
                                                   {"modbusPeriod", 100}}}},
            QJsonObject{{"id", "value"},
                        {"type", "NumericDisplay"},
                        {"geometry", QJsonObject{{"x", 400}, {"y", 0}, {"w", 160}, {"h", 90}}},
                        {"binding", QJsonObject{{"parseMode", "Modbus"},
                                                {"mbArea", "保持寄存器"},
                                                {"mbRegIndex", address},
                                                {"sourceCardId", "mb"}}}}};
        RuntimeSurface surface;
        surface.loadPage(project, true);
        surface.resize(800, 400);
        surface.show(); // hidden widgets are not polled
        QVERIFY(QTest::qWaitForWindowExposed(&surface));
        TcpConfigCardWidget *card = nullptr;
        // The surface creates the widgets itself, so the card has to be found by its id. The
        // entries are QPointers and are checked for null before use.
        for (const QPointer<HmiWidget> &widget : surface.widgets()) {
            if (widget && widget->widgetId() == QLatin1String("mb"))
                card = qobject_cast<TcpConfigCardWidget *>(widget.data());
        }
        QVERIFY(card);
        card->toggleConnection();
        // Only a part of the line is compared, as the label carries other text too. The timeout of
        // five seconds has to cover connecting and the first poll.
        QTRY_VERIFY2_WITH_TIMEOUT(card->statusLabel()->text().contains(part), qPrintable(card->statusLabel()->text()), 5000);
        QCOMPARE(card->statusLabel()->lightColor(), light);
        QCOMPARE(card->statusLabel()->darkColor(), dark);
        // Takes the page down while the slave it polls is still there.
        surface.clear();
    }

    // A changed device list ends all links, even that of a device whose entry stays the same: "a"
    // keeps its name and endpoint but loses its connection, and the card starts over at 0/2.
    void propertyChangeOfTheListResetsTheDevices()
    {
        QTcpServer peer;
        QVERIFY(peer.listen(QHostAddress::LocalHost, 0));
        RuntimeContext context;
        auto card = makeTcpCard(QJsonObject{
            {QStringLiteral("tcpTargets"), QJsonArray{device("a", "127.0.0.1", int(peer.serverPort()))}}});
        card->attachRuntime(&context);
        card->connectTarget(0);
        QTRY_COMPARE(card->targetState(0), int(TcpConfigCardWidget::Connected));
        QPointer<Link> link = card->targetLink(0);
        QJsonObject properties = card->properties();
        properties.insert(QStringLiteral("tcpTargets"),
                          QJsonArray{device("a", "127.0.0.1", int(peer.serverPort())), device("b", "127.0.0.1", 5009)});
        card->setProperties(properties);
        // Checked without a wait, so setProperties itself has to destroy the old link.
        QVERIFY(!link);
        QCOMPARE(card->targets().size(), 2);
        QCOMPARE(card->statusText(), QStringLiteral("已连接 0/2"));
    }
};

// Supplies main() with the application object that widgets need. The include after it is required
// because a class with Q_OBJECT is declared in a source file.
QTEST_MAIN(TestTcpCard)
#include "tst_tcpcard.moc"
