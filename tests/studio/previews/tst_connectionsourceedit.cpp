// The connection chooser: its entries per mode and route, the refill that changes
// nothing, the card kinds behind the sub-channel placeholder, the route problems it
// reports, and the sub-channel menu it puts into the paired edit.
#include "choosertestkit.h"

#include "core/project/connectionrouting.h"
#include "kit/components/edit/lineedit.h"
#include "kit/components/menu/menuvariants.h"
#include "studio/designer/canvasitem.h"
#include "studio/designer/designscene.h"
#include "studio/previews/connectionsourceedit.h"

#include <QAction>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>

#include "kit/kittest.h"

// Lets addColumn and QFETCH carry a RouteRequest as a column of its own. The macro has to stand at
// global scope, outside the namespaces used below.
Q_DECLARE_METATYPE(vtl::RouteRequest)

using namespace vtl;
using namespace choosertest;

namespace {

// A request that is no Modbus write; slave and function are zero because they do not count in that
// case.
RouteRequest route(int mode)
{
    return RouteRequest{mode, 0, 0, false};
}

// The final true marks a Modbus write, which makes the slave and function part of the route:
// sameRouteFilter tells (1, 6) from (1, 16), and a chooser refills when the slave goes from 1 to
// 2.
RouteRequest modbusWrite(int slave, int function)
{
    return RouteRequest{int(RouteMode::Modbus), slave, function, true};
}

// Gives "text|value" per entry, plus "|off" for a disabled one. The automatic entry has an empty
// value and so ends in a bare bar.
QStringList entriesOf(const SableQt::ComboBox &box)
{
    QStringList out;
    for (int i = 0; i < box.count(); ++i)
        out.append(box.itemText(i) + '|' + box.itemData(i).toString() + (box.isItemEnabled(i) ? "" : "|off"));
    return out;
}

// What openEndpointMenu saw. The texts are copies and stay valid, but the menu belongs to the
// edit: after closeMenu the pointer may dangle and must not be used until the struct is filled
// again.
struct OpenMenu
{
    SableQt::CheckableMenu *menu = nullptr;
    QStringList rows;     // every row's text, separators as "--"
    QStringList checked;  // texts of the checked rows
    QStringList disabled; // texts of the disabled rows
};

// Opens the sub-channel menu the way a user does, through the action the chooser put into the
// edit, and records its rows. The menu pointer stays null when the edit has no such action or no
// menu appeared, so tests check it before going on.
OpenMenu openEndpointMenu(SableQt::LineEdit *edit)
{
    OpenMenu out;
    QAction *button = edit->findChild<QAction *>("chooseRouteEndpoint");
    if (!button)
        return out;
    button->trigger();
    const QList<SableQt::CheckableMenu *> menus = edit->findChildren<SableQt::CheckableMenu *>();
    if (menus.isEmpty())
        return out;
    // Children are listed in the order they were added, so the last menu is the one just opened.
    out.menu = menus.last();
    QListWidget *view = out.menu->view();
    for (int row = 0; row < view->count(); ++row) {
        QListWidgetItem *item = view->item(row);
        // A menu row carries its action in UserRole. A row without one is a separator: the cast of
        // a null object gives null, and the row is recorded as "--".
        auto *action = qobject_cast<QAction *>(item->data(Qt::UserRole).value<QObject *>());
        if (!action) {
            out.rows.append("--");
            continue;
        }
        // The text of the row is what the user sees; the action's own text could differ from it,
        // for example by a doubled "&".
        out.rows.append(item->text());
        if (action->isChecked())
            out.checked.append(item->text());
        if (!action->isEnabled())
            out.disabled.append(item->text());
    }
    return out;
}

// Closing may only schedule the menu's deletion. Sending the deferred deletes at once lets it go
// before the edit is searched for menus again or is destroyed. Does nothing when no menu was
// opened.
void closeMenu(OpenMenu &open)
{
    if (open.menu) {
        open.menu->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace

// Tests follow one pattern: build a project, fill a chooser from it for a route and a stored
// value, then read the answers. The endpoint edit is optional and may be attached before or after
// the fill; both orders occur here.
class TestConnectionSourceEdit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
    }

    // The chooser must be usable before its first fill: there is no route filter yet, and the
    // getters give neutral answers, with the general placeholder standing in for a card kind.
    void answersNothingBeforeAFill()
    {
        ConnectionSourceEdit chooser(nullptr, ConnectionSourceEdit::CommandTarget);
        QCOMPARE(chooser.cardKind(), 0);
        QVERIFY(!chooser.hasCardKind());
        QCOMPARE(chooser.endpointPlaceholder(), QStringLiteral("地址:端口或 MQTT Topic"));
        QVERIFY(!chooser.allowsEndpoint());
        QVERIFY(!chooser.isAmbiguousAutomatic());
        QVERIFY(chooser.connectionProblemText().isEmpty());
        QVERIFY(!chooser.routeFilter());
        QCOMPARE(chooser.count(), 0);
    }

    // The current column is the stored value handed to the fill, and selected is the index it must
    // end up on. Entries are in entriesOf form and cover order, wording and the enabled state
    // together.
    void entriesByModeAndRoute_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<RouteRequest>("filter");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<int>("selected");

        // The S7 and CAN cards are absent because they serve no stream, while the Modbus cards rtu
        // and mbtcp are listed here too. The empty value selects the automatic entry at index 0.
        QTest::newRow("command target, stream route: broadcast entry and every stream card")
            << int(ConnectionSourceEdit::CommandTarget) << route(int(RouteMode::Stream)) << QString()
            << QStringList{"自动匹配唯一连接|", "广播到全部匹配连接|@all", "tcpTargets · TCP 配置卡片|tcpTargets",
                           "tcpPlain · TCP 配置卡片|tcpPlain", "tcpServer · TCP 配置卡片|tcpServer",
                           "udp · UDP 配置卡片|udp", "mqtt · MQTT 配置卡片|mqtt", "serial · 串口配置卡片|serial",
                           "rtu · 串口配置卡片|rtu", "mbtcp · TCP 配置卡片|mbtcp"}
            << 0;
        QTest::newRow("binding source, CAN route")
            << int(ConnectionSourceEdit::BindingSource) << route(int(RouteMode::Can)) << QStringLiteral("can")
            << QStringList{"自动匹配唯一连接|", "全部匹配连接|@all", "can · CAN 配置卡片|can",
                           "canSingle · CAN 配置卡片|canSingle"}
            << 2;
        // This mode offers no "@all", but a project may still hold it. It is appended as a
        // disabled entry and stays selected, at index 3, so the stored value remains visible and
        // is not swapped for another.
        QTest::newRow("point source: no broadcast, a stored one unusable")
            << int(ConnectionSourceEdit::PointSource) << route(int(RouteMode::Can)) << QStringLiteral("@all")
            << QStringList{"自动匹配唯一连接|", "can · CAN 配置卡片|can", "canSingle · CAN 配置卡片|canSingle",
                           "@all（当前模式不可用）|@all|off"}
            << 3;
        // The empty entry asks the user to choose an S7 connection, where the other routes offer
        // an automatic match.
        QTest::newRow("S7 route: S7 cards only, no broadcast")
            << int(ConnectionSourceEdit::CommandTarget) << route(int(RouteMode::S7)) << QString()
            << QStringList{"请选择 S7 连接|", "s7 · S7 连接卡片|s7"} << 0;
        // Here the empty value means all matching connections, so a separate "@all" entry would
        // say the same twice. On the slave-table route in the next row it means automatic again.
        QTest::newRow("display filter: all matching is the empty value")
            << int(ConnectionSourceEdit::SourceFilter) << route(int(RouteMode::Can)) << QString()
            << QStringList{"全部匹配连接|", "can · CAN 配置卡片|can", "canSingle · CAN 配置卡片|canSingle"} << 0;
        QTest::newRow("display filter on a slave table: automatic, no broadcast")
            << int(ConnectionSourceEdit::SourceFilter) << route(int(RouteMode::LocalSlave)) << QString()
            << QStringList{"自动匹配唯一连接|"} << 0;
        // The label names the Modbus mode of the card in place of its card type. The note that it
        // can be polled appears in the binding form and is missing from the command list in the
        // next row.
        QTest::newRow("Modbus in the binding form: mode labels, polling available")
            << int(ConnectionSourceEdit::BindingSource) << route(int(RouteMode::Modbus)) << QString()
            << QStringList{"自动匹配唯一连接|", "全部匹配连接|@all", "rtu · Modbus RTU · 可轮询|rtu",
                           "mbtcp · Modbus TCP · 可轮询|mbtcp"}
            << 0;
        QTest::newRow("Modbus command: mode labels only")
            << int(ConnectionSourceEdit::CommandTarget) << modbusWrite(1, 6) << QStringLiteral("mbtcp")
            << QStringList{"自动匹配唯一连接|", "广播到全部匹配连接|@all", "rtu · Modbus RTU|rtu",
                           "mbtcp · Modbus TCP|mbtcp"}
            << 3;
        // The serial card still exists in the project but does not serve Modbus, so it gets the
        // same treatment as an unknown value: last in the list, disabled and selected.
        QTest::newRow("a stored target that no longer serves: selected, disabled")
            << int(ConnectionSourceEdit::CommandTarget) << modbusWrite(1, 6) << QStringLiteral("serial")
            << QStringList{"自动匹配唯一连接|", "广播到全部匹配连接|@all", "rtu · Modbus RTU|rtu",
                           "mbtcp · Modbus TCP|mbtcp", "serial（当前模式不可用）|serial|off"}
            << 4;
    }
    void entriesByModeAndRoute()
    {
        QFETCH(int, mode);
        QFETCH(RouteRequest, filter);
        QFETCH(QString, current);
        QFETCH(QStringList, entries);
        QFETCH(int, selected);
        Project project = everyCard();
        ConnectionSourceEdit chooser(nullptr, mode);
        // Created before the fill so that it would catch a signal sent while entries are added or
        // the index is set.
        QSignalSpy changed(&chooser, &SableQt::ComboBox::currentIndexChanged);
        chooser.fillConnectionChoices(&project, nullptr, filter, current);
        QCOMPARE(entriesOf(chooser), entries);
        QCOMPARE(chooser.currentIndex(), selected);
        QCOMPARE(changed.count(), 0);
        // The fill must not leave the signals blocked, or later choices by the user would go
        // unheard.
        QVERIFY(!chooser.signalsBlocked());
    }

    // The fill compares routes and nothing else. With an equal route, another project and another
    // stored value are both ignored: the entries, the selected rtu and the project pointer stay as
    // they were.
    void anEqualRouteRefillChangesNothing()
    {
        Project project = everyCard();
        ConnectionSourceEdit chooser(nullptr, ConnectionSourceEdit::CommandTarget);
        chooser.fillConnectionChoices(&project, nullptr, modbusWrite(1, 6), QStringLiteral("rtu"));
        const QStringList before = entriesOf(chooser);
        Project other = projectOf({card("x", "SerialConfigCard", {{"defaultParser", "modbus"}})});
        chooser.fillConnectionChoices(&other, nullptr, modbusWrite(1, 6), QStringLiteral("mbtcp"));
        QCOMPARE(entriesOf(chooser), before);
        QCOMPARE(chooser.currentData().toString(), QStringLiteral("rtu"));
        QCOMPARE(chooser.project(), &project);

        // Another slave address is another route.
        chooser.fillConnectionChoices(&other, nullptr, modbusWrite(2, 6), QStringLiteral("mbtcp"));
        // Now the list comes from the second project. The stored mbtcp is not in it, so it is
        // appended as unusable.
        QCOMPARE(entriesOf(chooser), QStringList({"自动匹配唯一连接|", "广播到全部匹配连接|@all",
                                                  "x · Modbus RTU|x", "mbtcp（当前模式不可用）|mbtcp|off"}));
    }

    // The mode always counts. The write flag counts as well: a Modbus write differs from a plain
    // Modbus route even though the mode is the same.
    void routeFiltersCompare()
    {
        QVERIFY(sameRouteFilter(route(1), route(1)));
        QVERIFY(!sameRouteFilter(route(1), route(0)));
        // Slave and function count only with a Modbus write.
        QVERIFY(sameRouteFilter(RouteRequest{4, 1, 6, false}, RouteRequest{4, 9, 3, false}));
        QVERIFY(!sameRouteFilter(modbusWrite(1, 6), route(4)));
        QVERIFY(!sameRouteFilter(modbusWrite(1, 6), modbusWrite(1, 16)));
        QVERIFY(sameRouteFilter(modbusWrite(3, 16), modbusWrite(3, 16)));
    }

    // The kind column holds what cardKind returns: 0 for none, 1 for host and port, 2 for an MQTT
    // topic, 3 for a CAN channel and 4 for a mix. The placeholder follows from it, with 0 and 4
    // sharing the general text. The observedOn column names a card that gets a peer endpoint
    // before the fill.
    void cardKindsDecideTheSubChannel_data()
    {
        QTest::addColumn<QJsonArray>("widgets");
        QTest::addColumn<QString>("observedOn");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("routeMode");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("placeholder");
        QTest::addColumn<bool>("allows");
        QTest::addColumn<bool>("ambiguous");

        const int target = ConnectionSourceEdit::CommandTarget;
        const int stream = int(RouteMode::Stream);
        const QJsonArray all = everyCard().widgets;
        // A TCP server takes a sub-channel without any configured device. The client in the next
        // list has no targets, and so takes one only after a peer was observed on it.
        const QJsonArray serverAndMqtt{card("srv", "TcpConfigCard", {{"defaultMode", "服务端"}}),
                                       card("mq", "MqttConfigCard")};
        const QJsonArray clientAndMqtt{card("cli", "TcpConfigCard"), card("mq", "MqttConfigCard")};
        const QJsonArray twoTcp{card("t1", "TcpConfigCard"), card("t2", "TcpConfigCard")};
        const QString generic = QStringLiteral("地址:端口或 MQTT Topic");

        QTest::newRow("serial chosen: no kind, no sub-channel")
            << all << "" << target << stream << "serial" << 0 << generic << false << false;
        QTest::newRow("UDP chosen") << all << "" << target << stream << "udp" << 1 << "如 192.168.1.20:502" << true
                                    << false;
        QTest::newRow("MQTT chosen") << all << "" << target << stream << "mqtt" << 2 << "如 device/data" << true
                                     << false;
        QTest::newRow("CAN with channels chosen")
            << all << "" << target << int(RouteMode::Can) << "can" << 3 << "如 CAN0" << true << false;
        // Kind and permission are separate answers: canSingle is still a CAN card with the CAN
        // placeholder, but without channels there is nothing to pick.
        QTest::newRow("CAN without channels chosen: a kind, no sub-channel")
            << all << "" << target << int(RouteMode::Can) << "canSingle" << 3 << "如 CAN0" << false << false;
        // Broadcast means every listed card on purpose, so several matches are no ambiguity. TCP,
        // UDP and MQTT cards together give the mixed kind 4.
        QTest::newRow("broadcast: the kinds of every listed card, never ambiguous")
            << all << "" << target << stream << "@all" << 4 << generic << true << false;
        QTest::newRow("TCP server and MQTT, automatic: mixed")
            << serverAndMqtt << "" << target << stream << "" << 4 << generic << true << true;
        // With automatic matching, a card that takes no sub-channel does not count towards the
        // kind while another one does: the client drops out and leaves 2, not 4. The choice
        // between the two cards is still ambiguous.
        QTest::newRow("client without targets and MQTT: only MQTT takes a sub-channel")
            << clientAndMqtt << "" << target << stream << "" << 2 << "如 device/data" << true << true;
        QTest::newRow("the client observed in the preview takes one too")
            << clientAndMqtt << "cli" << target << stream << "" << 4 << generic << true << true;
        QTest::newRow("the client alone, not observed") << clientAndMqtt << "" << target << stream << "cli" << 1
                                                        << "如 192.168.1.20:502" << false << false;
        // When no listed card takes a sub-channel, the kind comes from the cards as they are: two
        // plain clients give 1, yet no sub-channel is allowed.
        QTest::newRow("two TCP cards, automatic, binding form")
            << twoTcp << "" << int(ConnectionSourceEdit::BindingSource) << stream << "" << 1 << "如 192.168.1.20:502"
            << false << true;
        QTest::newRow("two TCP cards, automatic, point form")
            << twoTcp << "" << int(ConnectionSourceEdit::PointSource) << stream << "" << 1 << "如 192.168.1.20:502"
            << false << true;
        // Same cards and same empty value as above, but in a display filter that value means all
        // of them, so nothing is left to decide.
        QTest::newRow("two TCP cards, all matching in a display filter: not ambiguous")
            << twoTcp << "" << int(ConnectionSourceEdit::SourceFilter) << stream << "" << 1 << "如 192.168.1.20:502"
            << false << false;
        QTest::newRow("S7: no card kind at all")
            << all << "" << target << int(RouteMode::S7) << "s7" << 0 << generic << false << false;
    }
    void cardKindsDecideTheSubChannel()
    {
        QFETCH(QJsonArray, widgets);
        QFETCH(QString, observedOn);
        QFETCH(int, mode);
        QFETCH(int, routeMode);
        QFETCH(QString, value);
        QFETCH(int, kind);
        QFETCH(QString, placeholder);
        QFETCH(bool, allows);
        QFETCH(bool, ambiguous);
        Project project = projectOf(widgets);
        if (!observedOn.isEmpty())
            project.addObservedEndpoint(observedOn, QStringLiteral("10.1.1.1:4000"));
        ConnectionSourceEdit chooser(nullptr, mode);
        chooser.fillConnectionChoices(&project, nullptr, route(routeMode), value);
        // Makes sure the wanted entry is selected; otherwise the answers below would be about
        // another card.
        QCOMPARE(chooser.currentData().toString(), value);
        QCOMPARE(chooser.cardKind(), kind);
        QCOMPARE(chooser.endpointPlaceholder(), placeholder);
        QCOMPARE(chooser.allowsEndpoint(), allows);
        QCOMPARE(chooser.isAmbiguousAutomatic(), ambiguous);
    }

    // On the slave-table route the empty value of a display filter means one automatic match, so
    // two slaves make it ambiguous. On the other routes it means all matching and never is.
    void slaveTableFilterIsAmbiguousWithTwoSlaves()
    {
        const QJsonObject slave{{"defaultParser", "modbus"}, {"modbusRole", "从站"}};
        Project project = projectOf({card("s1", "SerialConfigCard", slave), card("s2", "UdpConfigCard", slave)});
        ConnectionSourceEdit chooser(nullptr, ConnectionSourceEdit::SourceFilter);
        chooser.fillConnectionChoices(&project, nullptr, route(int(RouteMode::LocalSlave)), QString());
        QCOMPARE(chooser.matchCount(), 2);
        QVERIFY(chooser.isAmbiguousAutomatic());
        // The slave-table route lists no card kinds, so no sub-channel either.
        QCOMPARE(chooser.cardKind(), 0);
        QVERIFY(!chooser.allowsEndpoint());
    }

    // The endpoint column is the text of the paired edit. An empty problem means the selection can
    // be used as it is. The routes are given as plain numbers: 1 in the stream row, 2 in the CAN
    // rows, 4 in the Modbus rows.
    void routeProblems_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<RouteRequest>("filter");
        QTest::addColumn<QJsonArray>("widgets");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QString>("problem");

        const QJsonArray all = everyCard().widgets;
        const QJsonArray noModbus{card("serial", "SerialConfigCard")};
        const int binding = ConnectionSourceEdit::BindingSource;
        const QString modbusText = QStringLiteral("请选择启用 Modbus RTU、ASCII 或 TCP 的连接");
        QTest::newRow("Modbus, no card serves it") << binding << route(4) << noModbus << "" << "" << modbusText;
        QTest::newRow("Modbus, cards serve it, automatic") << binding << route(4) << all << "" << "" << "";
        // Cards that serve Modbus exist, but the selected one does not, which gives the same
        // message as having none at all.
        QTest::newRow("Modbus, the unusable stored value") << binding << route(4) << all << "serial" << "" << modbusText;
        QTest::newRow("Modbus, a listed card") << binding << route(4) << all << "rtu" << "" << "";
        // The message names the channel without the blanks typed around it, so the text is trimmed
        // before it is looked up.
        QTest::newRow("CAN card, unknown sub-channel")
            << binding << route(2) << all << "can" << " CAN5 " << "CAN 连接 can 中没有子通道 CAN5";
        QTest::newRow("CAN card, known sub-channel") << binding << route(2) << all << "can" << "CAN1" << "";
        QTest::newRow("CAN card with channels, none given")
            << binding << route(2) << all << "can" << "" << "CAN 连接 can 配置了多个通道，请选择子通道";
        // A broadcast has no single card whose channels could be checked, so even an unknown
        // channel passes.
        QTest::newRow("CAN broadcast: no check") << binding << route(2) << all << "@all" << "CAN9" << "";
        QTest::newRow("display filter, nothing chosen") << int(ConnectionSourceEdit::SourceFilter) << route(2) << all
                                                        << "" << "" << "";
        // A sub-channel needs one card to belong to. With two CAN cards matching, the filter is
        // reported as ambiguous, while the same filter without a sub-channel, one row above, is
        // accepted.
        QTest::newRow("display filter, sub-channel without card")
            << int(ConnectionSourceEdit::SourceFilter) << route(2) << all << "" << "CAN9"
            << "有多个匹配的来源连接，请明确选择";
        QTest::newRow("stream card: no check") << binding << route(1) << all << "udp" << "anything" << "";
    }
    void routeProblems()
    {
        QFETCH(int, mode);
        QFETCH(RouteRequest, filter);
        QFETCH(QJsonArray, widgets);
        QFETCH(QString, current);
        QFETCH(QString, endpoint);
        QFETCH(QString, problem);
        Project project = projectOf(widgets);
        ConnectionSourceEdit chooser(nullptr, mode);
        // Declared after the chooser and so destroyed before it; the chooser has to cope with an
        // attached edit that goes away first.
        SableQt::LineEdit edit;
        edit.setText(endpoint);
        chooser.attachEndpointEdit(&edit);
        chooser.fillConnectionChoices(&project, nullptr, filter, current);
        QCOMPARE(chooser.connectionProblemText(), problem);
    }

    // The chooser does not own the edit and must notice its deletion. Afterwards the sub-channel
    // reads as empty, so the card with several channels asks for one again.
    void aDestroyedEditCountsAsNoSubChannel()
    {
        Project project = everyCard();
        ConnectionSourceEdit chooser(nullptr, ConnectionSourceEdit::BindingSource);
        auto *edit = new SableQt::LineEdit;
        edit->setText(QStringLiteral("CAN1"));
        chooser.attachEndpointEdit(edit);
        chooser.fillConnectionChoices(&project, nullptr, route(2), QStringLiteral("can"));
        QVERIFY(chooser.connectionProblemText().isEmpty());
        delete edit;
        QVERIFY(!chooser.endpointEdit());
        QCOMPARE(chooser.connectionProblemText(), QStringLiteral("CAN 连接 can 配置了多个通道，请选择子通道"));
    }

    // When a scene is passed, the cards come from it and the project's own are left out: fresh is
    // listed and old is not. The first two entries, automatic and broadcast, are skipped in the
    // comparison.
    void theSceneWinsOverTheProject()
    {
        // Edits on the canvas not yet in the project count.
        Project project = projectOf({card("old", "UdpConfigCard")});
        DesignScene scene;
        QVERIFY(scene.loadProject({card("fresh", "UdpConfigCard")}));
        ConnectionSourceEdit chooser(nullptr, ConnectionSourceEdit::CommandTarget);
        chooser.fillConnectionChoices(&project, &scene, route(1), QString());
        QCOMPARE(entriesOf(chooser).mid(2), QStringList({"fresh · UDP 配置卡片|fresh"}));
    }

    // Attaching the same edit twice must not add a second button.
    void oneChooserButtonPerEdit()
    {
        ConnectionSourceEdit chooser(nullptr, ConnectionSourceEdit::CommandTarget);
        SableQt::LineEdit edit;
        chooser.attachEndpointEdit(&edit);
        chooser.attachEndpointEdit(&edit);
        QCOMPARE(edit.findChildren<QAction *>("chooseRouteEndpoint").size(), 1);
        // A second edit gets its own, and the first keeps opening its menu for itself.
        SableQt::LineEdit second;
        chooser.attachEndpointEdit(&second);
        QCOMPARE(second.findChildren<QAction *>("chooseRouteEndpoint").size(), 1);
        Project project = everyCard();
        chooser.fillConnectionChoices(&project, nullptr, route(2), QStringLiteral("can"));
        OpenMenu first = openEndpointMenu(&edit);
        QVERIFY(first.menu);
        // The second edit was attached last, yet the button of the first still opens a menu that
        // belongs to the first.
        QCOMPARE(first.menu->parent(), &edit);
        closeMenu(first);
    }

    // The checked row is the one whose value equals the text in the edit; an empty text checks the
    // first row. A text that matches no candidate, such as "can1" or "x", checks none. The
    // separator counts as a row here.
    void subChannelMenu_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<RouteRequest>("filter");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("checked");

        const int target = ConnectionSourceEdit::CommandTarget;
        QTest::newRow("CAN channels, nothing typed")
            << target << route(2) << "can" << ""
            << QStringList{"自动匹配子通道", "--", "CAN0 · Motor", "CAN1"} << QStringList{"自动匹配子通道"};
        QTest::newRow("the typed value's row is checked, not the first")
            << target << route(2) << "can" << "CAN1" << QStringList{"自动匹配子通道", "--", "CAN0 · Motor", "CAN1"}
            << QStringList{"CAN1"};
        QTest::newRow("case matters") << target << route(2) << "can" << "can1"
                                      << QStringList{"自动匹配子通道", "--", "CAN0 · Motor", "CAN1"} << QStringList{};
        QTest::newRow("display filter: all sub-channels")
            << int(ConnectionSourceEdit::SourceFilter) << route(2) << "can" << ""
            << QStringList{"全部子通道", "--", "CAN0 · Motor", "CAN1"} << QStringList{"全部子通道"};
        QTest::newRow("S7: nothing to offer")
            << target << route(3) << "s7" << ""
            << QStringList{"自动匹配子通道", "--", "暂无候选，可手动填写或先运行预览"} << QStringList{"自动匹配子通道"};
        QTest::newRow("a card without candidates")
            << target << route(1) << "tcpServer" << "x"
            << QStringList{"自动匹配子通道", "--", "暂无候选，可手动填写或先运行预览"} << QStringList{};
    }
    // Chooser and edit are children of the window, which deletes them. The window is shown before
    // the menu opens so that the edit has a real screen position to compare with.
    void subChannelMenu()
    {
        QFETCH(int, mode);
        QFETCH(RouteRequest, filter);
        QFETCH(QString, value);
        QFETCH(QString, text);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, checked);
        Project project = everyCard();
        QWidget window;
        auto *chooser = new ConnectionSourceEdit(&window, mode);
        auto *edit = new SableQt::LineEdit(&window);
        edit->setText(text);
        chooser->fillConnectionChoices(&project, nullptr, filter, value);
        chooser->attachEndpointEdit(edit);
        window.show();
        OpenMenu open = openEndpointMenu(edit);
        QVERIFY(open.menu);
        QCOMPARE(open.rows, rows);
        QCOMPARE(open.checked, checked);
        // The hint that there are no candidates is a row like the others but disabled, so it
        // cannot be chosen as an endpoint.
        if (rows.last() == QStringLiteral("暂无候选，可手动填写或先运行预览"))
            QCOMPARE(open.disabled, QStringList({rows.last()}));
        // The menu opens below the edit.
        QCOMPARE(open.menu->lastExecPos(), edit->mapToGlobal(QPoint(0, edit->height())));
        closeMenu(open);
    }

    // Choosing writes the candidate's value, not its label: the row "CAN0 · Motor" gives "CAN0",
    // in a single text change. The first action stands for automatic and empties the edit.
    void choosingFromTheMenuFillsTheEdit()
    {
        Project project = everyCard();
        ConnectionSourceEdit chooser(nullptr, ConnectionSourceEdit::BindingSource);
        SableQt::LineEdit edit;
        chooser.attachEndpointEdit(&edit);
        chooser.fillConnectionChoices(&project, nullptr, route(2), QStringLiteral("can"));
        QSignalSpy typed(&edit, &QLineEdit::textChanged);
        OpenMenu open = openEndpointMenu(&edit);
        QVERIFY(open.menu);
        // menuActions leaves the separator out, so the first candidate is action 1 although it is
        // row 2 in the view.
        open.menu->menuActions().at(1)->trigger(); // "CAN0 · Motor"
        QCOMPARE(edit.text(), QStringLiteral("CAN0"));
        QCOMPARE(typed.count(), 1);
        closeMenu(open);
        // The first menu is gone after closeMenu, so the struct has to be filled from a new one.
        open = openEndpointMenu(&edit);
        open.menu->menuActions().at(0)->trigger();
        QVERIFY(edit.text().isEmpty());
        closeMenu(open);
    }

    // The peer text holds both an "&" and a tag, so either kind of interpretation would change the
    // row or the value that is chosen.
    void peerTextShowsLiterally()
    {
        // An endpoint a peer reported is shown as it stands: no mnemonic, no markup.
        Project project = projectOf({card("srv", "TcpConfigCard", {{"defaultMode", "服务端"}})});
        const QString peer = QStringLiteral("a&b<i>x");
        project.addObservedEndpoint(QStringLiteral("srv"), peer);
        ConnectionSourceEdit chooser(nullptr, ConnectionSourceEdit::CommandTarget);
        SableQt::LineEdit edit;
        chooser.attachEndpointEdit(&edit);
        chooser.fillConnectionChoices(&project, nullptr, route(1), QStringLiteral("srv"));
        OpenMenu open = openEndpointMenu(&edit);
        QVERIFY(open.menu);
        QCOMPARE(open.rows, QStringList({"自动匹配子通道", "--", peer}));
        QListWidgetItem *row = open.menu->view()->item(2);
        QVERIFY(row->toolTip().isEmpty() || row->toolTip() == peer);
        // The "&" is no mnemonic: the letter after it chooses nothing.
        QTest::keyClick(open.menu, Qt::Key_B);
        QTest::keyClick(open.menu->view(), Qt::Key_B);
        QVERIFY(edit.text().isEmpty());
        // Choosing the row puts the text into the edit unchanged, so whatever the menu does to
        // display the "&" does not reach the stored value.
        open.menu->menuActions().at(1)->trigger();
        QCOMPARE(edit.text(), peer);
        closeMenu(open);
    }
};

// Creates the application object before the tests run, which the widgets need. The moc output is
// included after it because the test class is declared in this .cpp file.
QTEST_MAIN(TestConnectionSourceEdit)
#include "tst_connectionsourceedit.moc"
