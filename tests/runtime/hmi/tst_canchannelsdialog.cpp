// The CAN channels dialog of a multi-channel card on the virtual adapter.
#include "gui/appdialog.h"
#include "kit/common/themecolor.h"
#include "kit/common/thememanager.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/editablecombobox.h"
#include "kit/components/view/itemviews.h"
#include "core/can/canchannel.h"
#include "runtime/hmi/cards/cancard.h"
#include "runtime/hmi/runtimecontext.h"
#include "runtime/hmi/widgetregistry.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QJsonArray>
#include <QPointer>
#include <QTest>

using namespace vtl;

namespace {

// Walks every widget in the process, hidden ones and those without a parent included, so a closed
// dialog is still found until it is really deleted. Tests can therefore prove with an empty result
// that a dialog is gone, not just hidden.
QList<AppDialog *> dialogsNamed(const QString &name)
{
    QList<AppDialog *> dialogs;
    for (QWidget *widget : QApplication::allWidgets()) {
        if (widget->objectName() == name)
            if (auto *dialog = qobject_cast<AppDialog *>(widget))
                dialogs.append(dialog);
    }
    return dialogs;
}

// The id is inserted last and so replaces any "id" already present in the given fields.
QJsonObject channelEntry(const QString &id, const QJsonObject &fields = {})
{
    QJsonObject entry = fields;
    entry.insert(QStringLiteral("id"), id);
    return entry;
}

// Three channels on the virtual adapter: CAN0 on the loopback bus, CAN1 on a shared bus
// with a DBC file that does not exist (its open fails), CAN2 on another shared bus.
QJsonObject virtualCard()
{
    // CAN0 names no bus and neither CAN0 nor CAN1 names a bitrate, so their rows show what the
    // card fills in: "回环" and "500k". CAN2 sets both values itself.
    return QJsonObject{
        {QStringLiteral("defaultAdapter"), QStringLiteral("虚拟 CAN")},
        {QStringLiteral("canChannels"),
         QJsonArray{channelEntry(QStringLiteral("CAN0"), {{QStringLiteral("name"), QStringLiteral("底盘")}}),
                    channelEntry(QStringLiteral("CAN1"), {{QStringLiteral("channel"), QStringLiteral("vtl-dlg-a")},
                                                          {QStringLiteral("dbcFile"), QStringLiteral("missing.dbc")}}),
                    channelEntry(QStringLiteral("CAN2"), {{QStringLiteral("channel"), QStringLiteral("vtl-dlg-b")},
                                                          {QStringLiteral("bitrate"), QStringLiteral("250k")}})}},
    };
}

// Holds one card in a shown window, with its runtime attached. Call open() before button(),
// select() or any use of the table. Members are destroyed in reverse order, so the window takes
// the card down with it while the context the card was attached to still exists.
struct ChannelsRig
{
    explicit ChannelsRig(const QJsonObject &properties = virtualCard())
    {
        window.resize(1200, 900);
        HmiWidget *widget = createWidget(QStringLiteral("CanConfigCard"), properties, &window, QString());
        card = qobject_cast<CanConfigCardWidget *>(widget);
        // The qualified call reaches QObject's own setProperty, whatever the card class may
        // declare under that name.
        card->QObject::setProperty("vtlWidgetId", QStringLiteral("can1"));
        card->setBaseDirectory(QDir::tempPath());
        card->show();
        window.show();
        card->attachRuntime(&context);
    }

    // Can be called again after the dialog was closed: it looks up both dialog and table afresh.
    // The table pointer is a plain one and is good only as long as the dialog it was found in.
    bool open()
    {
        card->openChannelsDialog();
        dialog = card->channelsDialog();
        if (!dialog)
            return false;
        table = dialog->findChild<SableQt::TableWidget *>(QStringLiteral("canChannelRows"));
        return table != nullptr;
    }

    // Finds the button by object name in the current dialog. The abstract base type lets the same
    // helper serve different button classes.
    QAbstractButton *button(const char *name) const
    {
        return dialog->findChild<QAbstractButton *>(QLatin1String(name));
    }

    // Replaces the selection. Each index is widened to its whole row and added to the rows before
    // it, so {0, 2} selects two rows with a gap between them, and an empty list leaves nothing
    // selected.
    void select(const QList<int> &rows)
    {
        table->clearSelection();
        for (int row : rows)
            table->selectionModel()->select(table->model()->index(row, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    // CAN0 connected, CAN1 failed, CAN2 idle.
    bool mixStates()
    {
        // Both results arrive through the event loop, so the wait keeps it running and gives false
        // if either state is not reached in time. CAN2 is not touched and stays idle.
        card->connectChannel(0);
        card->connectChannel(1);
        return QTest::qWaitFor([this] {
            return card->channelState(0) == CanConfigCardWidget::ChannelConnected &&
                   card->channelState(1) == CanConfigCardWidget::ChannelFailed;
        });
    }

    // Gives null when there is no such dialog, since value(0) on an empty list returns a default
    // pointer.
    AppDialog *paramDialog() const { return dialogsNamed(QStringLiteral("canEditChannelDialog")).value(0); }

    RuntimeContext context;
    QWidget window;
    CanConfigCardWidget *card = nullptr;
    // Becomes null by itself when the dialog is deleted, which is how the closing tests tell
    // deletion from hiding.
    QPointer<AppDialog> dialog;
    SableQt::TableWidget *table = nullptr;
};

} // namespace

// Each test builds its own rig, so no card or connection state passes from one to the next. Both
// dialogs open without blocking: the test carries on right after the click and works on them
// directly.
class TestCanChannelsDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void listsTheChannels()
    {
        ChannelsRig rig;
        QVERIFY(rig.open());
        QCOMPARE(rig.dialog->objectName(), QStringLiteral("canChannelsDialog"));
        QCOMPARE(rig.dialog->windowTitle(), QStringLiteral("CAN 通道管理"));
        QCOMPARE(rig.table->rowCount(), 3);
        QCOMPARE(rig.table->columnCount(), 4);
        QCOMPARE(rig.table->item(0, 0)->text(), QStringLiteral("CAN0 · 底盘"));
        QCOMPARE(rig.table->item(1, 0)->text(), QStringLiteral("CAN1"));
        QCOMPARE(rig.table->item(0, 1)->text(), QStringLiteral("回环 / 500k"));
        QCOMPARE(rig.table->item(1, 1)->text(), QStringLiteral("vtl-dlg-a / 500k"));
        QCOMPARE(rig.table->item(2, 1)->text(), QStringLiteral("vtl-dlg-b / 250k"));
        QCOMPARE(rig.table->item(2, 2)->text(), QStringLiteral("未连接"));
        // The tooltip repeats the cell text, so a long channel name can still be read when the
        // column cuts it off.
        QCOMPARE(rig.table->item(2, 1)->toolTip(), rig.table->item(2, 1)->text());
        QVERIFY(rig.table->item(2, 3)->text().isEmpty());
        QCOMPARE(rig.dialog->yesButton()->text(), QStringLiteral("关闭"));
        QVERIFY(!rig.dialog->cancelButton()->isVisible());

        // One dialog per card.
        rig.card->openChannelsDialog();
        // The second request must not create another dialog while the first is open.
        QCOMPARE(dialogsNamed(QStringLiteral("canChannelsDialog")).size(), 1);
    }

    void buttonsFollowTheSelection_data()
    {
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<bool>("connectSelected");
        QTest::addColumn<bool>("disconnectSelected");
        QTest::addColumn<bool>("editChannel");
        // Row 0 connected, row 1 failed, row 2 not connected.
        QTest::newRow("nothing") << QList<int>{} << false << false << false;
        // The rows follow three rules. Connect needs at least one selected channel that is failed
        // or idle, disconnect needs at least one that is connected, and edit needs exactly one
        // selected channel that is not connected. So {0, 2} allows both connect and disconnect,
        // while {1, 2} rules out edit only because two rows are selected.
        QTest::newRow("connected") << QList<int>{0} << false << true << false;
        QTest::newRow("failed") << QList<int>{1} << true << false << true;
        QTest::newRow("idle") << QList<int>{2} << true << false << true;
        QTest::newRow("connected and idle") << QList<int>{0, 2} << true << true << false;
        QTest::newRow("failed and idle") << QList<int>{1, 2} << true << false << false;
        QTest::newRow("all") << QList<int>{0, 1, 2} << true << true << false;
    }

    void buttonsFollowTheSelection()
    {
        QFETCH(QList<int>, rows);
        QFETCH(bool, editChannel);
        ChannelsRig rig;
        QVERIFY(rig.open());
        QVERIFY(rig.mixStates());
        rig.select(rows);
        // QTEST fetches the expected value from the named data column itself, which is why these
        // two columns have no QFETCH above.
        QTEST(rig.button("canConnectSelected")->isEnabled(), "connectSelected");
        QTEST(rig.button("canDisconnectSelected")->isEnabled(), "disconnectSelected");
        QCOMPARE(rig.button("canEditChannel")->isEnabled(), editChannel);
        QVERIFY(rig.button("canConnectAll")->isEnabled());

        // A double click on the channel column opens the parameters only when the button allows.
        QMetaObject::invokeMethod(rig.table, "cellDoubleClicked", Q_ARG(int, rows.value(0)), Q_ARG(int, 1));
        // The signal is raised directly, so the selection stays as set. For "nothing",
        // rows.value(0) falls back to row 0, the connected channel. For {1, 2} the click lands on
        // a failed row that could be edited alone, yet the double selection still keeps the dialog
        // away.
        QCOMPARE(rig.paramDialog() != nullptr, editChannel);
    }

    void connectAllEndsWithNothingLeftToConnect()
    {
        ChannelsRig rig;
        QVERIFY(rig.open());
        QVERIFY(rig.button("canConnectAll")->isEnabled());
        rig.button("canConnectAll")->click();
        // A connected channel shows a text that begins with "收 ", so only this prefix is compared
        // and not what follows it.
        QTRY_COMPARE(rig.table->item(0, 2)->text().startsWith(QStringLiteral("收 ")), true);
        QTRY_COMPARE(rig.table->item(1, 2)->text(), QStringLiteral("连接失败"));
        QTRY_VERIFY(rig.table->item(2, 2)->text().startsWith(QStringLiteral("收 ")));
        QCOMPARE(rig.table->item(0, 2)->foreground().color(), SableQt::systemColor(SableQt::SystemColor::Success));
        QCOMPARE(rig.table->item(1, 2)->foreground().color(), SableQt::systemColor(SableQt::SystemColor::Critical));
        QCOMPARE(rig.table->item(1, 3)->text(), rig.card->channelError(1));
        // Without this check the comparison above would also pass with two empty strings.
        QVERIFY(!rig.table->item(1, 3)->text().isEmpty());
        // The failed channel may still be tried again.
        QVERIFY(rig.button("canConnectAll")->isEnabled());

        // A theme switch recolours the states at once.
        SableQt::ThemeManager::instance()->setTheme(SableQt::Theme::Dark);
        // Compared without waiting: the items hold a fixed colour, so the dialog has to set it
        // again during the theme change itself.
        QCOMPARE(rig.table->item(0, 2)->foreground().color(),
                 SableQt::systemColor(SableQt::SystemColor::Success, SableQt::Theme::Dark));
        // The theme manager is shared by the whole process, so the light theme is put back for the
        // tests that follow.
        SableQt::ThemeManager::instance()->setTheme(SableQt::Theme::Light);

        rig.select({0, 2});
        rig.button("canDisconnectSelected")->click();
        QTRY_COMPARE(rig.table->item(0, 2)->text(), QStringLiteral("未连接"));
        QTRY_COMPARE(rig.table->item(2, 2)->text(), QStringLiteral("未连接"));
        // An invalid value means the item has no colour of its own, so the table's normal text
        // colour applies again and no success colour is left over.
        QCOMPARE(rig.table->item(0, 2)->data(Qt::ForegroundRole), QVariant());
    }

    void aFailedChannelCanBeEdited()
    {
        ChannelsRig rig;
        QVERIFY(rig.open());
        QVERIFY(rig.mixStates());
        QTRY_COMPARE(rig.table->item(1, 2)->text(), QStringLiteral("连接失败"));
        rig.select({1});
        QVERIFY(rig.button("canEditChannel")->isEnabled());
        // visualRect gives viewport coordinates, so the mouse events below go to the viewport and
        // not to the table.
        const QPoint cell = rig.table->visualRect(rig.table->model()->index(1, 1)).center();
        // Qt's item views accept a double click only on the cell that was pressed before, so a
        // plain click on the same cell comes first.
        QTest::mouseClick(rig.table->viewport(), Qt::LeftButton, {}, cell);
        QTest::mouseDClick(rig.table->viewport(), Qt::LeftButton, {}, cell);
        AppDialog *edit = rig.paramDialog();
        QVERIFY(edit);
        QCOMPARE(edit->windowTitle(), QStringLiteral("修改参数… · CAN1"));
        // While the parameters are open the list is locked, so neither the selection nor the
        // connections can be changed from it.
        QVERIFY(!rig.table->isEnabled());
        QVERIFY(!rig.button("canConnectAll")->isEnabled());

        auto *channel = edit->findChild<SableQt::EditableComboBox *>(QStringLiteral("canEditPhysicalChannel"));
        auto *bitrate = edit->findChild<SableQt::ComboBox *>(QStringLiteral("canEditBitrate"));
        QVERIFY(channel && bitrate);
        QCOMPARE(channel->text(), QStringLiteral("vtl-dlg-a"));
        // The spaces are deliberate: they must be trimmed, as the row later reads "vcan2 / 250k".
        channel->setText(QStringLiteral(" vcan2 "));
        bitrate->setCurrentIndex(bitrate->findText(QStringLiteral("250k")));
        edit->yesButton()->click();
        // The dialog may be hidden first and deleted later, so either outcome counts as closed.
        QTRY_VERIFY(!rig.paramDialog() || !rig.paramDialog()->isVisible());

        // An accepted change wipes the old failure: the error is emptied and the state goes from
        // failed to idle, with no new connection attempt.
        QCOMPARE(rig.card->channelError(1), QString());
        QCOMPARE(rig.card->channelState(1), int(CanConfigCardWidget::ChannelIdle));
        QCOMPARE(rig.table->item(1, 1)->text(), QStringLiteral("vcan2 / 250k"));
        QCOMPARE(rig.table->item(1, 2)->text(), QStringLiteral("未连接"));
        QVERIFY(rig.table->item(1, 3)->text().isEmpty());
        QCOMPARE(rig.table->item(1, 2)->data(Qt::ForegroundRole), QVariant());
        QVERIFY(rig.table->isEnabled());
        // The project's own list is untouched.
        QCOMPARE(rig.card->configuredChannels().at(1).channel, QStringLiteral("vtl-dlg-a"));
    }

    void aChangeRefusedKeepsTheParameterDialogOpen_data()
    {
        QTest::addColumn<bool>("zlg");
        QTest::addColumn<QString>("error");
        // Here the channel is idle when the dialog opens and gets connected behind it, so the
        // check has to happen on confirming, not only on opening.
        QTest::newRow("connected meanwhile") << false << QStringLiteral("请先断开要修改的连接。");
        QTest::newRow("zlg index of another channel") << true << QStringLiteral("重复的 ZLG 通道索引 0");
    }

    void aChangeRefusedKeepsTheParameterDialogOpen()
    {
        QFETCH(bool, zlg);
        QFETCH(QString, error);
        // No entry fixes an index, so the list order decides: CAN0 has 0, CAN1 has 1, CAN2 has 2.
        // Choosing 0 for CAN2 then collides with CAN0.
        const QJsonObject zlgCard{
            {QStringLiteral("defaultAdapter"), QStringLiteral("ZLG")},
            {QStringLiteral("zlgModel"), QStringLiteral("USBCANFD-400U")},
            {QStringLiteral("canChannels"), QJsonArray{channelEntry(QStringLiteral("CAN0")),
                                                       channelEntry(QStringLiteral("CAN1")),
                                                       channelEntry(QStringLiteral("CAN2"))}}};
        ChannelsRig rig(zlg ? zlgCard : virtualCard());
        QVERIFY(rig.open());
        rig.select({2});
        rig.button("canEditChannel")->click();
        AppDialog *edit = rig.paramDialog();
        QVERIFY(edit);
        // Copied before anything changes, to show at the end that a refused edit leaves the active
        // settings as they were.
        const CanChannel before = rig.card->activeChannels().at(2);
        if (zlg) {
            auto *index = edit->findChild<SableQt::ComboBox *>(QStringLiteral("canEditZlgChannel"));
            QVERIFY(index);
            index->setCurrentIndex(index->findText(QStringLiteral("0")));
        } else {
            // Connects through the card itself, since the list dialog is locked while the
            // parameters are open.
            rig.card->connectChannel(2);
            QTRY_COMPARE(rig.card->channelState(2), int(CanConfigCardWidget::ChannelConnected));
        }
        edit->yesButton()->click();
        auto *label = edit->findChild<SableQt::CaptionLabel *>(QStringLiteral("canEditChannelError"));
        QVERIFY(label);
        QVERIFY(edit->isVisible());
        // Asks whether the label itself is shown inside the dialog, apart from the state of the
        // windows around it.
        QVERIFY(label->isVisibleTo(edit));
        QCOMPARE(label->text(), error);
        QVERIFY(sameCanChannelSettings(rig.card->activeChannels().at(2), before));
    }

    void closingClosesTheParameterDialogToo()
    {
        ChannelsRig rig;
        QVERIFY(rig.open());
        rig.select({2});
        rig.button("canEditChannel")->click();
        QPointer<AppDialog> edit = rig.paramDialog();
        QVERIFY(edit);
        rig.dialog->yesButton()->click();
        // Waits for the deletion of the dialog, as the guarded pointer does not turn null on
        // hiding alone.
        QTRY_VERIFY(!rig.dialog);
        QTRY_VERIFY(!edit || !edit->isVisible());
        QTRY_VERIFY(dialogsNamed(QStringLiteral("canEditChannelDialog")).isEmpty());

        // The card opens a new one afterwards.
        QVERIFY(rig.open());
        QCOMPARE(rig.table->rowCount(), 3);
    }

    void theCardClosesTheDialog_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("page stops") << 0;
        QTest::newRow("card destroyed") << 1;
        QTest::newRow("card hidden") << 2;
    }

    // Whichever way the card goes out of use, both dialogs must be deleted, including the
    // parameter dialog opened from the list. After "card destroyed" the rig's card pointer is
    // dangling and must not be used; the window has already dropped the deleted child, so it is
    // not deleted twice.
    void theCardClosesTheDialog()
    {
        QFETCH(int, how);
        ChannelsRig rig;
        QVERIFY(rig.open());
        rig.select({2});
        rig.button("canEditChannel")->click();
        QVERIFY(rig.paramDialog());
        if (how == 0)
            rig.card->detachRuntime();
        else if (how == 1)
            delete rig.card;
        else
            rig.card->hide();
        QTRY_VERIFY(!rig.dialog);
        QTRY_VERIFY(dialogsNamed(QStringLiteral("canEditChannelDialog")).isEmpty());
    }

    void channelColumnByAdapter_data()
    {
        QTest::addColumn<QJsonObject>("card");
        QTest::addColumn<QJsonObject>("entry");
        QTest::addColumn<QString>("channelText");
        QTest::addColumn<QString>("note");
        const QJsonObject zlg{{QStringLiteral("defaultAdapter"), QStringLiteral("ZLG")},
                              {QStringLiteral("zlgModel"), QStringLiteral("USBCANFD-400U")}};
        // With no index given, the place in the list counts from 0, so the second channel becomes
        // CAN1.
        QTest::newRow("zlg by order") << zlg << QJsonObject{} << "CAN1 / 500k" << QString();
        // A fixed index wins over the place in the list: 3 gives CAN3 although the entry is
        // second.
        QTest::newRow("zlg fixed index") << zlg << QJsonObject{{QStringLiteral("zlgChannel"), 3}} << "CAN3 / 500k"
                                         << QString();
        QTest::newRow("virtual loopback word")
            << QJsonObject{{QStringLiteral("defaultAdapter"), QStringLiteral("虚拟 CAN")}}
            << QJsonObject{{QStringLiteral("channel"), QStringLiteral("LoopBack")}} << "回环 / 500k" << QString();
        // An slcan entry without a channel shows "自动" where the virtual adapter would show "回环".
        QTest::newRow("slcan default") << QJsonObject{{QStringLiteral("defaultAdapter"), QStringLiteral("slcan")}}
                                       << QJsonObject{} << "自动 / 500k" << QString();
        // For SocketCAN the note column offers the command that brings the interface up, built
        // from the channel name and the bitrate: can3 with 500k gives "can3" and 500000.
        QTest::newRow("socketcan hint")
            << QJsonObject{{QStringLiteral("defaultAdapter"), QStringLiteral("SocketCAN")}}
            << QJsonObject{{QStringLiteral("channel"), QStringLiteral("can3")}} << "can3 / 500k"
            << "sudo ip link set can3 up type can bitrate 500000 sample-point 0.875";
        // A name that is no plain interface name is never offered as a root command.
        QTest::newRow("socketcan odd name")
            << QJsonObject{{QStringLiteral("defaultAdapter"), QStringLiteral("SocketCAN")}}
            << QJsonObject{{QStringLiteral("channel"), QStringLiteral("can0;reboot")}} << "can0;reboot / 500k"
            << QString();
        // An empty SocketCAN channel takes its name from the list place, so the second entry
        // becomes can1, in the column as well as in the command.
        QTest::newRow("socketcan by order")
            << QJsonObject{{QStringLiteral("defaultAdapter"), QStringLiteral("SocketCAN")}} << QJsonObject{}
            << "can1 / 500k" << "sudo ip link set can1 up type can bitrate 500000 sample-point 0.875";
    }

    void channelColumnByAdapter()
    {
        QFETCH(QJsonObject, card);
        QFETCH(QJsonObject, entry);
        // The second channel of the list is the one looked at.
        card.insert(QStringLiteral("canChannels"),
                    QJsonArray{channelEntry(QStringLiteral("CAN0"), {{QStringLiteral("channel"), QStringLiteral("x0")}}),
                               channelEntry(QStringLiteral("CAN1"), entry)});
        ChannelsRig rig(card);
        // Makes sure both entries were accepted, so that row 1 exists before its cells are read.
        QCOMPARE(rig.card->activeChannels().size(), 2);
        QVERIFY(rig.open());
        // Nothing is connected here, so both texts come from the configuration alone.
        QTEST(rig.table->item(1, 1)->text(), "channelText");
        QTEST(rig.table->item(1, 3)->text(), "note");
    }
};

// The macro creates the application object that widgets need. The moc include below is required
// because a Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestCanChannelsDialog)
#include "tst_canchannelsdialog.moc"
