// The TCP connections dialog of a device-mode TCP card, with peers on 127.0.0.1.
#include "gui/appdialog.h"
#include "kit/common/themecolor.h"
#include "kit/common/thememanager.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/lineedit.h"
#include "kit/components/edit/spinbox.h"
#include "kit/components/edit/textedit.h"
#include "kit/components/view/itemviews.h"
#include "runtime/hmi/cards/tcpcard.h"
#include "runtime/hmi/cards/tcpconnectionsdialog.h"
#include "runtime/hmi/runtimecontext.h"
#include "runtime/hmi/widgetregistry.h"
#include "common/ports.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QJsonArray>
#include <QTcpServer>
#include <QTest>
#include <memory>

#include "runtime/hmi/hmitestkit.h"

using namespace vtl;
using hmitest::device;

namespace {

// The open address dialogs, wherever the kit parented them.
QList<AppDialog *> addressDialogs()
{
    QList<AppDialog *> dialogs;
    // allWidgets() also lists hidden widgets, so a dialog that was closed but not yet deleted is
    // still found.
    for (QWidget *widget : QApplication::allWidgets()) {
        if (widget->objectName() == QStringLiteral("tcpEditAddressesDialog"))
            dialogs.append(qobject_cast<AppDialog *>(widget));
    }
    return dialogs;
}

// A running page with a card of three devices: "a" where a peer listens, "b" and "c" on
// ports nobody listens on. The dialog is open.
struct ConnectionsRig
{
    ConnectionsRig()
    {
        peer.listen(QHostAddress::LocalHost, 0);
        // Read only after listen(), as serverPort() is 0 before that. The index matches the table
        // row: ports[0] belongs to "a", ports[1] to "b" and ports[2] to "c".
        ports = {peer.serverPort(), vtltest::freeLoopbackPort(), vtltest::freeLoopbackPort()};
        window.resize(1100, 900);
        HmiWidget *widget = createWidget(
            QStringLiteral("TcpConfigCard"),
            QJsonObject{{QStringLiteral("tcpTargets"),
                         QJsonArray{device("a", "127.0.0.1", ports[0]), device("b", "127.0.0.1", ports[1]),
                                    device("c", "127.0.0.1", ports[2])}}},
            &window, QString());
        card = qobject_cast<TcpConfigCardWidget *>(widget);
        card->QObject::setProperty("vtlWidgetId", QStringLiteral("tcp1"));
        card->show();
        window.show();
        card->attachRuntime(&context);
    }

    // In device mode toggleConnection opens the dialog instead of connecting. A false result means
    // that table may be null, so a test must stop there before using select() or the table.
    bool open()
    {
        card->toggleConnection();
        dialog = card->connectionsDialog();
        if (!dialog)
            return false;
        table = dialog->findChild<SableQt::TableWidget *>(QStringLiteral("tcpConnectionRows"));
        return table != nullptr;
    }

    // Finds a button by object name and gives null if there is none. The dialog must be open.
    QAbstractButton *button(const char *name) const
    {
        return dialog->findChild<QAbstractButton *>(QLatin1String(name));
    }

    // Replaces the selection. Clearing comes first because each select() call only adds to what is
    // there; with the Rows flag, the index in column 0 stands for the whole row.
    void select(const QList<int> &rows)
    {
        table->clearSelection();
        for (int row : rows)
            table->selectionModel()->select(table->model()->index(row, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    // value(0) gives null for an empty list, where at(0) would assert.
    AppDialog *addressDialog() const { return addressDialogs().value(0); }

    // Members are destroyed from the bottom up, so the window, and with it the card it owns, goes
    // before the context and the peer that the card uses.
    QTcpServer peer;
    QList<int> ports;
    RuntimeContext context;
    QWidget window;
    TcpConfigCardWidget *card = nullptr;
    // Turns null once the dialog is destroyed, which the tests use to see it close. table is a
    // plain pointer into the dialog and must not be used after that.
    QPointer<AppDialog> dialog;
    SableQt::TableWidget *table = nullptr;
};

} // namespace

// A slot builds its own rig, or its own window and card where the card has to die early, so
// connections and edits do not carry over to the next one.
class TestTcpConnectionsDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void listsTheDevices()
    {
        ConnectionsRig rig;
        QVERIFY(rig.open());
        QCOMPARE(rig.dialog->objectName(), QStringLiteral("tcpConnectionsDialog"));
        QCOMPARE(rig.table->rowCount(), 3);
        // The other slots read the columns by number: 0 is the name, 1 the endpoint, 2 the state
        // and 3 the reason of a failure.
        QCOMPARE(rig.table->columnCount(), 4);
        QCOMPARE(rig.table->item(1, 0)->text(), QStringLiteral("b"));
        QCOMPARE(rig.table->item(1, 1)->text(), QStringLiteral("127.0.0.1:%1").arg(rig.ports[1]));
        QCOMPARE(rig.table->item(1, 1)->toolTip(), rig.table->item(1, 1)->text());
        QCOMPARE(rig.table->item(1, 2)->text(), QStringLiteral("未连接"));
        QCOMPARE(rig.dialog->yesButton()->text(), QStringLiteral("关闭"));
        // The dialog applies everything at once and has nothing to cancel, so 关闭 is the only
        // button left at the bottom.
        QVERIFY(!rig.dialog->cancelButton()->isVisible());
    }

    void buttonsFollowTheSelection_data()
    {
        // Connecting needs at least one selected row that is not connected, disconnecting at least
        // one that is, and editing a selection without any connected row. For rows 0 and 2 that
        // gives true, true, false: row 2 can be connected, row 0 disconnected, and row 0 blocks
        // the editing.
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<bool>("connectSelected");
        QTest::addColumn<bool>("disconnectSelected");
        QTest::addColumn<bool>("editAddresses");
        // Row 0 connected, row 1 failed, row 2 not connected.
        QTest::newRow("nothing") << QList<int>{} << false << false << false;
        QTest::newRow("connected") << QList<int>{0} << false << true << false;
        QTest::newRow("failed") << QList<int>{1} << true << false << true;
        QTest::newRow("idle") << QList<int>{2} << true << false << true;
        QTest::newRow("connected and idle") << QList<int>{0, 2} << true << true << false;
        QTest::newRow("failed and idle") << QList<int>{1, 2} << true << false << true;
        QTest::newRow("all") << QList<int>{0, 1, 2} << true << true << false;
    }

    void buttonsFollowTheSelection()
    {
        QFETCH(QList<int>, rows);
        ConnectionsRig rig;
        QVERIFY(rig.open());
        // Connected through the card and not through the dialog's buttons, so the dialog has to
        // learn of the new states by itself.
        rig.card->connectTarget(0);
        rig.card->connectTarget(1);
        // Both results must be in before the selection is made; a row still connecting would not
        // be the case that the data describes.
        QTRY_COMPARE(rig.card->targetState(0), int(TcpConfigCardWidget::Connected));
        QTRY_COMPARE(rig.card->targetState(1), int(TcpConfigCardWidget::Failed));
        rig.select(rows);
        // QTEST compares with the column of that name in the current data row.
        QTEST(rig.button("tcpConnectSelected")->isEnabled(), "connectSelected");
        QTEST(rig.button("tcpDisconnectSelected")->isEnabled(), "disconnectSelected");
        QTEST(rig.button("tcpEditAddresses")->isEnabled(), "editAddresses");
        QVERIFY(rig.button("tcpConnectAll")->isEnabled());
    }

    void rowsFollowTheCard()
    {
        ConnectionsRig rig;
        QVERIFY(rig.open());
        rig.button("tcpConnectAll")->click();
        QTRY_COMPARE(rig.table->item(0, 2)->text(), QStringLiteral("已连接"));
        // Without a theme argument systemColor is asked for the current theme; after the switch
        // below the dark one is named explicitly.
        QCOMPARE(rig.table->item(0, 2)->foreground().color(), SableQt::systemColor(SableQt::SystemColor::Success));
        QTRY_COMPARE(rig.table->item(1, 2)->text(), QStringLiteral("连接失败"));
        QTRY_COMPARE(rig.table->item(2, 2)->text(), QStringLiteral("连接失败"));
        QCOMPARE(rig.table->item(1, 2)->foreground().color(), SableQt::systemColor(SableQt::SystemColor::Critical));
        QVERIFY(!rig.table->item(1, 3)->text().isEmpty());
        // The reason in column 3 is the card's own targetError(), repeated in full as the tool
        // tip.
        QCOMPARE(rig.table->item(1, 3)->toolTip(), rig.card->targetError(1));
        QCOMPARE(rig.card->statusText(), QStringLiteral("已连接 1/3"));

        // The theme switch recolours the states at once.
        SableQt::ThemeManager::instance()->setTheme(SableQt::Theme::Dark);
        // Compared without a wait: the items hold fixed brushes, so the dialog has to set them
        // again while the theme is being switched.
        QCOMPARE(rig.table->item(0, 2)->foreground().color(),
                 SableQt::systemColor(SableQt::SystemColor::Success, SableQt::Theme::Dark));
        QCOMPARE(rig.table->item(1, 2)->foreground().color(),
                 SableQt::systemColor(SableQt::SystemColor::Critical, SableQt::Theme::Dark));
        // The theme manager is shared by the whole application, so the light theme is set again
        // for the slots that follow.
        SableQt::ThemeManager::instance()->setTheme(SableQt::Theme::Light);

        rig.select({0});
        rig.button("tcpDisconnectSelected")->click();
        // The row changes within the click. The two failed devices do not count as connected, so
        // the card drops from 1/3 to 0/3.
        QCOMPARE(rig.table->item(0, 2)->text(), QStringLiteral("未连接"));
        QVERIFY(rig.table->item(0, 3)->text().isEmpty());
        QCOMPARE(rig.card->statusText(), QStringLiteral("已连接 0/3"));
    }

    void severalAddressesOneLineEach_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        QTest::newRow("three lines and blank ones") << "localhost\n127.0.0.1\n127.0.0.1\n\n  \n" << QString();
        QTest::newRow("two lines") << "127.0.0.1\n127.0.0.1" << "请填写 3 行地址。";
        QTest::newRow("blank line between")
            << "127.0.0.1\n\n127.0.0.1" << "第 2 行需要有效的主机名或 IP 地址及 1–65535 的端口";
    }

    // With several rows selected the dialog offers one host per line and no ports. Either all
    // lines are applied or none.
    void severalAddressesOneLineEach()
    {
        QFETCH(QString, text);
        QFETCH(QString, error);
        ConnectionsRig rig;
        QVERIFY(rig.open());
        rig.select({0, 1, 2});
        rig.button("tcpEditAddresses")->click();
        QPointer<AppDialog> edit = rig.addressDialog();
        QVERIFY(edit);
        // The table is locked while the addresses are being edited, so the selection the lines
        // belong to cannot change underneath.
        QVERIFY(!rig.table->isEnabled());
        auto *lines = edit->findChild<SableQt::PlainTextEdit *>(QStringLiteral("tcpEditAddressLines"));
        QVERIFY(lines);
        QCOMPARE(lines->toPlainText(), QStringLiteral("127.0.0.1\n127.0.0.1\n127.0.0.1"));
        lines->setPlainText(text);
        edit->yesButton()->click();
        if (error.isEmpty()) {
            QTRY_VERIFY(!edit);
            QTRY_VERIFY(rig.table->isEnabled());
            QCOMPARE(rig.card->targets().at(0).host, QStringLiteral("localhost"));
            // Only the host was replaced; the device keeps its port.
            QCOMPARE(rig.table->item(0, 1)->text(), QStringLiteral("localhost:%1").arg(rig.ports[0]));
            return;
        }
        // Gives a dialog that wrongly accepted the text time to close, so that the check on edit
        // means something.
        QTest::qWait(200);
        QVERIFY(edit);
        auto *label = edit->findChild<SableQt::CaptionLabel *>(QStringLiteral("tcpEditAddressError"));
        QVERIFY(label);
        QCOMPARE(label->text(), error);
        QVERIFY(label->isVisible());
        // The rejected text stays in place for the user to correct, and the card still has its old
        // hosts, although the first line was valid.
        QCOMPARE(lines->toPlainText(), text);
        QCOMPARE(rig.card->targets().at(0).host, QStringLiteral("127.0.0.1"));
    }

    // A single selected row gets fields for host, port and map file. A refused endpoint keeps the
    // dialog open; an accepted one changes the address for this run only.
    void oneDeviceEditsAddressPortAndMap()
    {
        ConnectionsRig rig;
        QVERIFY(rig.open());
        // The device is made to fail first, so that there is an error for the accepted edit to
        // clear.
        rig.card->connectTarget(1);
        QTRY_COMPARE(rig.table->item(1, 2)->text(), QStringLiteral("连接失败"));
        rig.select({1});
        rig.button("tcpEditAddresses")->click();
        QPointer<AppDialog> edit = rig.addressDialog();
        QVERIFY(edit);
        auto *host = edit->findChild<SableQt::LineEdit *>(QStringLiteral("tcpEditAddress"));
        auto *port = edit->findChild<SableQt::SpinBox *>(QStringLiteral("tcpEditPort"));
        auto *map = edit->findChild<SableQt::LineEdit *>(QStringLiteral("tcpEditModbusMapFile"));
        QVERIFY(host && port && map);
        QCOMPARE(host->text(), QStringLiteral("127.0.0.1"));
        QCOMPARE(port->value(), rig.ports[1]);
        QCOMPARE(map->placeholderText(), QStringLiteral("跟随卡片"));

        // Another device's endpoint is a duplicate; nothing changes.
        port->setValue(rig.ports[0]);
        edit->yesButton()->click();
        QTest::qWait(150);
        QVERIFY(edit);
        QCOMPARE(edit->findChild<SableQt::CaptionLabel *>(QStringLiteral("tcpEditAddressError"))->text(),
                 QStringLiteral("重复的 TCP 目标地址 127.0.0.1:%1").arg(rig.ports[0]));
        QCOMPARE(rig.card->targets().at(1).port, rig.ports[1]);

        // The blanks around the host and the map file have to be trimmed before they are stored,
        // as the comparisons below show.
        host->setText(QStringLiteral(" localhost "));
        port->setValue(4321);
        map->setText(QStringLiteral(" maps/b.mbmap.json "));
        edit->yesButton()->click();
        QTRY_VERIFY(!edit);
        const TcpTarget changed = rig.card->targets().at(1);
        QCOMPARE(changed.host, QStringLiteral("localhost"));
        QCOMPARE(changed.port, 4321);
        QCOMPARE(changed.modbusMapFile, QStringLiteral("maps/b.mbmap.json"));
        // The failure is gone with the old address; the project keeps its own.
        QCOMPARE(rig.table->item(1, 2)->text(), QStringLiteral("未连接"));
        QVERIFY(rig.table->item(1, 3)->text().isEmpty());
        QCOMPARE(rig.table->item(1, 1)->text(), QStringLiteral("localhost:4321"));
        // Once the address in use differs from the project's, the tool tip gets a second line with
        // the project's address.
        QCOMPARE(rig.table->item(1, 1)->toolTip(),
                 QStringLiteral("localhost:4321\n工程地址 127.0.0.1:%1").arg(rig.ports[1]));
        QCOMPARE(rig.card->projectTargets().at(1).host, QStringLiteral("127.0.0.1"));

        // Back to the project's address: a one-line tool tip again.
        QMap<int, TcpTarget> back;
        back.insert(1, rig.card->projectTargets().at(1));
        // Applied to the card directly while the dialog is open, so the row has to follow changes
        // that the dialog did not make.
        QCOMPARE(rig.card->applyTargetEdits(back), QString());
        QCOMPARE(rig.table->item(1, 1)->toolTip(), QStringLiteral("127.0.0.1:%1").arg(rig.ports[1]));
    }

    void closingRejectsTheAddressDialog()
    {
        ConnectionsRig rig;
        QVERIFY(rig.open());
        // Row 2 was never connected; a connected row would leave the edit button disabled.
        rig.select({2});
        rig.button("tcpEditAddresses")->click();
        QPointer<AppDialog> edit = rig.addressDialog();
        QVERIFY(edit);
        // Only one address dialog at a time.
        QMetaObject::invokeMethod(rig.table, "cellDoubleClicked", Q_ARG(int, 2), Q_ARG(int, 1));
        // Emitting the double click by name gets past the disabled table, so the dialog itself has
        // to refuse a second address dialog.
        QCOMPARE(addressDialogs().size(), 1);
        rig.dialog->reject();
        QTRY_VERIFY(!rig.dialog);
        // No wait here: when the outer dialog is gone, the address dialog must already have gone
        // with it.
        QVERIFY(!edit);
    }

    // The dialog may outlive its card. Every action must then do nothing, and closing must still
    // work.
    void goneCardLeavesTheDialogInert()
    {
        QTcpServer peer;
        QVERIFY(peer.listen(QHostAddress::LocalHost, 0));
        QWidget window;
        window.resize(1100, 900);
        window.show();
        auto *widget = createWidget(QStringLiteral("TcpConfigCard"),
                                    QJsonObject{{QStringLiteral("tcpTargets"),
                                                 QJsonArray{device("a", "127.0.0.1", peer.serverPort())}}},
                                    &window, QString());
        auto *card = qobject_cast<TcpConfigCardWidget *>(widget);
        QPointer<AppDialog> dialog = openTcpConnectionsDialog(card);
        QVERIFY(dialog);
        auto *table = dialog->findChild<SableQt::TableWidget *>(QStringLiteral("tcpConnectionRows"));
        // Selects the row while the card still exists, so that the buttons acting on a selection
        // have something to work on.
        table->selectAll();
        // Deleted directly and not through the window, which stays alive and only loses the child.
        delete card;
        for (const char *name : {"tcpConnectAll", "tcpConnectSelected", "tcpDisconnectSelected", "tcpEditAddresses"})
            dialog->findChild<QAbstractButton *>(QLatin1String(name))->click();
        QMetaObject::invokeMethod(table, "cellDoubleClicked", Q_ARG(int, 0), Q_ARG(int, 1));
        QVERIFY(addressDialogs().isEmpty());
        // Waits up to 100 ms for a connection on the port of the deleted card's device. False
        // proves that none of the clicks started one.
        QVERIFY(!peer.waitForNewConnection(100));
        dialog->yesButton()->click();
        QTRY_VERIFY(!dialog);
    }
};

QTEST_MAIN(TestTcpConnectionsDialog)
#include "tst_tcpconnectionsdialog.moc"
