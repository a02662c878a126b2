// The CAN rows of the panel: the channel preset and the channel list dialog, the signal
// rows of chart curves and bindings, the written signal of send widgets, the signal
// definitions with their review, and the captions of the mapping and filter buttons.
// The signal pickers are fakes; each dialog may outlive its item.
#include "comm/can/cansettings.h"
#include "gui/appdialog.h"
#include "gui/elidedwidgets.h"
#include "core/can/canchannel.h"
#include "core/catalog/propdef.h"
#include "core/catalog/widgetmeta.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/lineedit.h"
#include "kit/components/infobar/infobar.h"
#include "studio/property/paneldialogs.h"
#include "studio/property/panelrows.h"
#include "studio/property/propertywidgets.h"

#include <QAbstractButton>
#include <QFormLayout>
#include <QPointer>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <optional>

#include "common/englishtable.h"
#include "kit/kittest.h"
#include "studio/property/modalkit.h"
#include "studio/property/paneltestkit.h"

using namespace vtl;
using paneltest::DialogsScope;
using paneltest::Panel;

// Lets QList<CanSignalPick> serve as a test data column. The macro specialises a Qt template, so
// it has to stand outside the namespaces and ahead of the first use of the type in a column.
Q_DECLARE_METATYPE(vtl::CanSignalPick)

namespace {

// What a dialog open at the time does to the panel's item.
void happenMeanwhile(Panel &panel, QPointer<CanvasItem> &item, const QString &meanwhile)
{
    // Deleting clears the caller's QPointer, which is how the tests later tell a deleted item from
    // one that was merely deselected. A text that matches none of the three, such as "accept" or
    // an empty one, does nothing.
    if (meanwhile == QLatin1String("delete"))
        delete item.data();
    else if (meanwhile == QLatin1String("deselect"))
        panel.editor.setItem(nullptr);
    else if (meanwhile == QLatin1String("curve"))
        item->setProperty(QStringLiteral("currentCurve"), 1);
}

// A modal dialog over parent that runs meanwhile from a timer and closes.
void modalMeanwhile(QWidget *parent, const std::function<void()> &meanwhile)
{
    // The dialog lives on the stack and is the timer's context object, so the callback cannot run
    // after the dialog is gone.
    QDialog dialog(parent);
    // A zero timer fires once the event loop runs, which here is the loop inside exec(). The
    // callback therefore runs while the dialog is open, and it must accept the dialog or exec()
    // would not return.
    QTimer::singleShot(0, &dialog, [&] {
        meanwhile();
        dialog.accept();
    });
    dialog.exec();
}

// The signal name is the part of the key after the last dot, so "Msg.Speed" gives "Speed". A key
// without a dot is its own name.
CanSignalPick pick(const QString &card, const QString &key, const QString &endpoint = QString())
{
    return CanSignalPick{card, key, key.section(QLatin1Char('.'), -1), endpoint};
}

// Reads the column from top to bottom. Each cell needs an item, since the text is read straight
// from it.
QStringList tableColumn(QTableWidget *table, int column)
{
    QStringList texts;
    for (int row = 0; row < table->rowCount(); ++row)
        texts << table->item(row, column)->text();
    return texts;
}

// Keeps the stored order. A value that is not an array gives an empty list, and an entry without
// an id gives an empty text, so both show up in a comparison.
QStringList channelIds(const QJsonValue &value)
{
    QStringList ids;
    for (const QJsonValue &entry : value.toArray())
        ids << entry[QStringLiteral("id")].toString();
    return ids;
}

// Searches all descendants of the window, because a bar need not be a child of the panel. It
// matches on the title alone and returns null when no bar carries it.
SableQt::InfoBar *shownInfoBar(QWidget *window, const QString &title)
{
    for (SableQt::InfoBar *bar : window->findChildren<SableQt::InfoBar *>()) {
        if (bar->title() == title)
            return bar;
    }
    return nullptr;
}

} // namespace

// Most tests follow one pattern: select an item, start an edit that opens a dialog, and compare
// the item's properties and the change signals afterwards. The pickers are function hooks reached
// through panelDialogs(). The replacements here mostly capture local variables by reference, so
// they must not outlive the test, and each test that sets one first creates a DialogsScope.
// Channel and switch dialogs are real and are driven through modaltest::withModal().
class TestCanRows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
    }

    // --- the card's own button ---

    // "Create data point from CAN signal…" in a panel as wide as the Studio gives it: its
    // text has the whole row and shows whole, where the field column alone clipped it at both
    // ends. (A panel too narrow even for that cuts it on the right: ElidedPushButton.)
    void canSignalPointButtonFitsItsText_data()
    {
        // The two languages matter because their captions differ in length, and the button has to
        // hold either one at the usual width.
        QTest::addColumn<bool>("english");
        QTest::addColumn<int>("width");
        QTest::newRow("Chinese, usual panel") << false << 330;
        QTest::newRow("English, usual panel") << true << 330;
        QTest::newRow("English, wide panel") << true << 900;
    }
    void canSignalPointButtonFitsItsText()
    {
        QFETCH(bool, english);
        QFETCH(int, width);
        // The optional delays loading the English table to the rows that need it and releases it
        // at the end of the function, so the next row starts without it. It must be loaded before
        // the panel creates its texts.
        std::optional<vtltest::EnglishTable> table;
        if (english) {
            table.emplace();
            QVERIFY(table->loaded());
        }
        Panel panel(R"([{"id":"can1","type":"CanConfigCard"}])");
        panel.editor.resize(width, 900);
        panel.editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel.editor));
        panel.select(QStringLiteral("can1"));
        // Lets pending layout work run, since the geometry is measured below.
        QTest::qWait(20);
        const QString full = english ? QStringLiteral("Create data point from CAN signal…")
                                     : QStringLiteral("从 CAN 信号创建数据点…");
        QAbstractButton *button = nullptr;
        // The button is found by its full text, so a caption that was itself replaced by a
        // shortened one would fail the check after the loop.
        for (QAbstractButton *candidate : panel.editor.form->findChildren<QAbstractButton *>()) {
            if (candidate->text() == full)
                button = candidate;
        }
        QVERIFY(button && button->isVisible());
        // What the button draws, in the room its frame leaves.
        auto *elided = dynamic_cast<ElidedPushButton *>(button);
        // An eliding button keeps its full text() and may draw less, so the text actually shown
        // has to be asked for. A plain button draws its full text.
        const QString drawn = elided ? elided->shownText() : full;
        QCOMPARE(drawn, full);
        QStyleOptionButton option;
        // Takes over the button's state, font and rectangle, so the style computes the contents
        // area for this very button and not for a generic one.
        option.initFrom(button);
        option.text = drawn;
        const int room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).width();
        // Compares the width of the drawn text with the room inside the frame. The message carries
        // both numbers, which shows how many pixels are lacking when a font or style differs.
        QVERIFY2(button->fontMetrics().horizontalAdvance(drawn) <= room,
                 qPrintable(QStringLiteral("\"%1\" needs %2 px in %3").arg(drawn).arg(button->fontMetrics().horizontalAdvance(drawn)).arg(room)));
        // The button's position is converted to panel coordinates, since its own are relative to
        // its parent. QRect::right() is the last pixel inside, so it has to be smaller than the
        // panel's width.
        const QRect onPanel(button->mapTo(&panel.editor, QPoint(0, 0)), button->size());
        QVERIFY2(onPanel.right() < panel.editor.width(), qPrintable(QString::number(onPanel.right())));
        QVERIFY(button->toolTip().isEmpty());
    }

    // --- channel preset ---

    void aPresetKeepsTheChannelsItNames_data()
    {
        // The preset is the index in the combo box: 0 for one channel, 1 for two and 2 for four.
        QTest::addColumn<int>("preset");
        QTest::addColumn<QJsonArray>("expected");
        // The card starts with CAN0 and CAN3. Two channels means CAN0 and CAN1, so CAN0 keeps its
        // file, CAN1 is added bare and CAN3 is dropped.
        QTest::newRow("two channels") << 1 << paneltest::array(R"([{"id":"CAN0","dbcFile":"a.dbc"},{"id":"CAN1"}])");
        // Four channels include CAN3, so it keeps its file as well, and the missing CAN1 and CAN2
        // are put in between in order.
        QTest::newRow("four channels")
            << 2 << paneltest::array(R"([{"id":"CAN0","dbcFile":"a.dbc"},{"id":"CAN1"},{"id":"CAN2"},{"id":"CAN3","dbcFile":"d.dbc"}])");
        // One channel leaves no list on the card, so the entry for CAN0 goes too. The comparison
        // reads a missing value as an empty array, so it accepts either form.
        QTest::newRow("one channel") << 0 << QJsonArray();
    }
    void aPresetKeepsTheChannelsItNames()
    {
        QFETCH(int, preset);
        QFETCH(QJsonArray, expected);
        Panel panel(R"([{"id":"can1","type":"CanConfigCard","properties":{"defaultAdapter":"虚拟 CAN",
                        "canChannels":[{"id":"CAN0","dbcFile":"a.dbc"},{"id":"CAN3","dbcFile":"d.dbc"}]}}])");
        // The editor has no project in this test, and the edit is then expected on the card itself
        // with one modified().
        panel.editor.project = nullptr;
        CanvasItem *card = panel.select(QStringLiteral("can1"));
        QFormLayout *layout = panel.editor.addSection(QStringLiteral("CAN"));
        // The rows are added directly to a section of their own. The property definition comes
        // from the card's catalog entry, which must exist, as the pointer is dereferenced.
        panel.editor.addCanChannelRows(layout, *card->meta()->findProp(QStringLiteral("canChannels")));
        auto *combo = panel.editor.form->findChild<SableQt::ComboBox *>(QStringLiteral("canChannelPreset"));
        QVERIFY(combo);
        // Index 3 stands for a list that matches no preset, like CAN0 with CAN3. It can be
        // displayed but not chosen by the user.
        QVERIFY(!combo->isItemEnabled(3));
        QVERIFY(panel.editor.rows.contains(QStringLiteral("canChannelsProblem")));
        QSignalSpy modified(&panel.editor, &PropertyEditor::modified);
        // As the row rules set it: with signals blocked, no commit.
        {
            // Starting from index 3 makes each of the presets 0 to 2 a real change of index, so
            // the choice below has something to signal. The blocker ends with this scope, before
            // that choice is made.
            const QSignalBlocker blocker(combo);
            combo->setCurrentIndex(3);
        }
        // Drops whatever was counted so far, so the next count belongs to the chosen preset alone.
        modified.clear();
        combo->setCurrentIndex(preset);
        QCOMPARE(modified.count(), 1);
        QCOMPARE(card->properties().value(QStringLiteral("canChannels")).toArray(), expected);
    }

    // This adapter model has a single channel, index 0. The two-channel preset would give CAN1 the
    // index 1, outside the range 0 to 0, so the choice has to be refused before anything is
    // written.
    void aPresetTheAdapterCannotServeIsRefused()
    {
        Panel panel(R"([{"id":"can1","type":"CanConfigCard","properties":{"defaultAdapter":"ZLG","zlgModel":"USBCAN-I"}}])");
        panel.editor.project = nullptr;
        CanvasItem *card = panel.select(QStringLiteral("can1"));
        panel.editor.show();
        QFormLayout *layout = panel.editor.addSection(QStringLiteral("CAN"));
        panel.editor.addCanChannelRows(layout, *card->meta()->findProp(QStringLiteral("canChannels")));
        auto *combo = panel.editor.form->findChild<SableQt::ComboBox *>(QStringLiteral("canChannelPreset"));
        QSignalSpy modified(&panel.editor, &PropertyEditor::modified);
        combo->setCurrentIndex(1);
        QCOMPARE(modified.count(), 0);
        QVERIFY(!card->properties().contains(QStringLiteral("canChannels")));
        // The reason must reach the user as a message bar with the title for multi-channel setup,
        // naming the channel and the range it breaks.
        SableQt::InfoBar *bar = shownInfoBar(panel.editor.window(), QStringLiteral("多通道配置"));
        QVERIFY(bar);
        QCOMPARE(bar->content(), QStringLiteral("CAN1 的 ZLG 通道索引必须在 0–0 之间"));
    }

    // --- channel list dialog ---

    void theDialogShowsTheEffectiveChannels_data()
    {
        // The lists hold one text per table row, for the label, the physical channel and the bit
        // rate columns. canAdd tells whether one more channel is possible.
        QTest::addColumn<QByteArray>("properties");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QStringList>("physical");
        QTest::addColumn<QStringList>("rates");
        QTest::addColumn<bool>("canAdd");
        // The card stores no channels, yet the dialog proposes two. Both show loopback as the
        // device and take their bit rate from the card.
        QTest::newRow("an empty card starts with two")
            << QByteArray(R"({"defaultAdapter":"虚拟 CAN"})") << QStringList{"CAN0", "CAN1"} << QStringList{"回环", "回环"}
            << QStringList{"跟随卡片", "跟随卡片"} << true;
        // The proposal is limited by the adapter: one channel is offered and the add button is
        // disabled from the start.
        QTest::newRow("a one-channel adapter starts with one")
            << QByteArray(R"({"defaultAdapter":"ZLG","zlgModel":"USBCAN-I"})") << QStringList{"CAN0"} << QStringList{"0"}
            << QStringList{"跟随卡片"} << false;
        // CAN0 states its index, 3. CAN2 states none and gets the index of its row, 1, not the 2
        // in its id. Its own bit rate is shown in place of the card's.
        QTest::newRow("ZLG shows the channel index")
            << QByteArray(R"({"defaultAdapter":"ZLG","zlgModel":"USBCANFD-400U",
                             "canChannels":[{"id":"CAN0","zlgChannel":3,"name":"left"},{"id":"CAN2","bitrate":"250k"}]})")
            << QStringList{"CAN0 · left", "CAN2"} << QStringList{"3", "1"} << QStringList{"跟随卡片", "250k"} << true;
        // CAN0 names no device and is shown as automatic, while CAN1 shows the device it names.
        QTest::newRow("other adapters: the device or automatic")
            << QByteArray(R"({"defaultAdapter":"PCAN","canChannels":[{"id":"CAN0"},{"id":"CAN1","channel":"PCAN_USBBUS2"}]})")
            << QStringList{"CAN0", "CAN1"} << QStringList{"自动", "PCAN_USBBUS2"} << QStringList{"跟随卡片", "跟随卡片"} << true;
    }
    void theDialogShowsTheEffectiveChannels()
    {
        QFETCH(QByteArray, properties);
        QFETCH(QStringList, labels);
        QFETCH(QStringList, physical);
        QFETCH(QStringList, rates);
        QFETCH(bool, canAdd);
        const QJsonObject cardObject{{"id", "can1"}, {"type", "CanConfigCard"}, {"properties", paneltest::object(properties)}};
        Panel panel(QJsonDocument(QJsonArray{cardObject}).toJson());
        panel.select(QStringLiteral("can1"));
        panel.editor.show();
        QSignalSpy modified(&panel.editor, &PropertyEditor::modified);
        // editCanChannels() does not return until the dialog closes, so the checks run in the
        // second callback while the first is still waiting. That callback has to close the dialog
        // itself.
        modaltest::withModal([&] { panel.editor.editCanChannels(); },
                             [&](QDialog *dialog) {
                                 auto *table = dialog->findChild<QTableWidget *>(QStringLiteral("canChannelConfigurationRows"));
                                 QCOMPARE(tableColumn(table, 0), labels);
                                 QCOMPARE(tableColumn(table, 1), physical);
                                 QCOMPARE(tableColumn(table, 2), rates);
                                 QCOMPARE(table->item(0, 1)->toolTip(), physical.at(0));
                                 QCOMPARE(table->currentRow(), 0);
                                 QCOMPARE(dialog->findChild<QAbstractButton *>(QStringLiteral("addCanChannel"))->isEnabled(), canAdd);
                                 dialog->reject();
                             },
                             QStringLiteral("canChannelsEditor"));
        // Cancelled: nothing reaches the card, not even the starting channels.
        QCOMPARE(modified.count(), 0);
    }

    void buttonsEditTheWorkingList()
    {
        // Works through the list by hand, from [CAN0, CAN2] to empty and back to [CAN0, CAN1], and
        // watches the current row, because the remove and edit buttons act on it.
        Panel panel(R"([{"id":"can1","type":"CanConfigCard","properties":{"defaultAdapter":"虚拟 CAN",
                        "canChannels":[{"id":"CAN0"},{"id":"CAN2"}]}}])");
        panel.editor.project = nullptr;
        CanvasItem *card = panel.select(QStringLiteral("can1"));
        panel.editor.show();
        modaltest::withModal([&] { panel.editor.editCanChannels(); },
                             [&](QDialog *dialog) {
                                 auto *table = dialog->findChild<QTableWidget *>(QStringLiteral("canChannelConfigurationRows"));
                                 const auto button = [dialog](const char *name) {
                                     return dialog->findChild<QAbstractButton *>(QLatin1String(name));
                                 };
                                 // The new channel takes the lowest free id, CAN1, but is appended
                                 // at the end, so it becomes row 2 and is selected.
                                 button("addCanChannel")->click();
                                 QCOMPARE(tableColumn(table, 0), (QStringList{"CAN0", "CAN2", "CAN1"}));
                                 QCOMPARE(table->currentRow(), 2);
                                 // Removing the last row selects the new last row.
                                 button("removeCanChannel")->click();
                                 QCOMPARE(table->currentRow(), 1);
                                 // Starting from row 0 of two rows, two removals empty the table.
                                 // The second one works without a new selection, so the first must
                                 // have left a current row.
                                 table->setCurrentCell(0, 0);
                                 button("removeCanChannel")->click();
                                 button("removeCanChannel")->click();
                                 QCOMPARE(table->rowCount(), 0);
                                 // With no rows left there is nothing to remove or edit, so both
                                 // buttons have to be off.
                                 QVERIFY(!button("removeCanChannel")->isEnabled());
                                 QVERIFY(!button("editCanChannelParameters")->isEnabled());
                                 // Ids are free again after removal: two additions to the empty
                                 // list give CAN0 and CAN1, not numbers that count on from before.
                                 button("addCanChannel")->click();
                                 button("addCanChannel")->click();
                                 QCOMPARE(tableColumn(table, 0), (QStringList{"CAN0", "CAN1"}));
                                 // Until now the changes lived in the dialog's working list.
                                 // Accepting is what writes them to the card.
                                 dialog->findChild<QAbstractButton *>(QStringLiteral("appDialogAccept"))->click();
                             },
                             QStringLiteral("canChannelsEditor"));
        QCOMPARE(channelIds(card->properties().value(QStringLiteral("canChannels"))), (QStringList{"CAN0", "CAN1"}));
    }

    void eightChannelsLeaveNoIdToAdd()
    {
        // All ids from CAN0 to CAN7 are taken, so no further channel can be named and adding must
        // be disabled on opening.
        Panel panel(R"([{"id":"can1","type":"CanConfigCard","properties":{"defaultAdapter":"虚拟 CAN","canChannels":[
            {"id":"CAN0"},{"id":"CAN1"},{"id":"CAN2"},{"id":"CAN3"},{"id":"CAN4"},{"id":"CAN5"},{"id":"CAN6"},{"id":"CAN7"}]}}])");
        panel.select(QStringLiteral("can1"));
        panel.editor.show();
        modaltest::withModal([&] { panel.editor.editCanChannels(); },
                             [&](QDialog *dialog) {
                                 auto *add = dialog->findChild<QAbstractButton *>(QStringLiteral("addCanChannel"));
                                 QVERIFY(!add->isEnabled());
                                 dialog->reject();
                             },
                             QStringLiteral("canChannelsEditor"));
    }

    void anInvalidListStaysOpen()
    {
        Panel panel(R"([{"id":"can1","type":"CanConfigCard","properties":{"defaultAdapter":"ZLG","zlgModel":"USBCANFD-400U",
                        "canChannels":[{"id":"CAN0","zlgChannel":1}]}}])");
        panel.editor.project = nullptr;
        CanvasItem *card = panel.select(QStringLiteral("can1"));
        const QJsonValue before = card->properties().value(QStringLiteral("canChannels"));
        panel.editor.show();
        // The results are carried out of the callback and compared after the dialog has closed. A
        // failed comparison inside it would return from the callback early, with the dialog still
        // open.
        QString problem;
        bool stayed = false;
        modaltest::withModal([&] { panel.editor.editCanChannels(); },
                             [&](QDialog *dialog) {
                                 // The new CAN1 takes its row's index, 1, which CAN0 already uses.
                                 dialog->findChild<QAbstractButton *>(QStringLiteral("addCanChannel"))->click();
                                 // Calling validate() directly asks whether the dialog would
                                 // accept, without closing it, so the problem text can be read
                                 // while it is still open.
                                 stayed = !static_cast<AppDialog *>(dialog)->validate();
                                 auto *label = dialog->findChild<ProblemLabel *>(QStringLiteral("canChannelsProblem"));
                                 // isHidden() reports whether the label itself was hidden,
                                 // independent of whether its parents are on screen. A hidden
                                 // label is read as no problem, whatever text it still holds.
                                 problem = label->isHidden() ? QString() : label->text();
                                 dialog->reject();
                             },
                             QStringLiteral("canChannelsEditor"));
        QVERIFY(stayed);
        // The expected text says that channel index 1 occurs twice, and the card must still have
        // the list it had before the dialog.
        QCOMPARE(problem, QStringLiteral("重复的 ZLG 通道索引 1"));
        QCOMPARE(card->properties().value(QStringLiteral("canChannels")), before);
    }

    void aListThatDoesNotReadIsReplacedOnlyByAnEdit_data()
    {
        // The stored value is a text, not a list, so the dialog cannot show channels from it.
        // Accepting without an edit must not turn it into an empty list, which would lose what was
        // stored.
        QTest::addColumn<bool>("edit");
        QTest::newRow("accepted as shown") << false;
        QTest::newRow("a channel added") << true;
    }
    void aListThatDoesNotReadIsReplacedOnlyByAnEdit()
    {
        QFETCH(bool, edit);
        Panel panel(R"([{"id":"can1","type":"CanConfigCard","properties":{"canChannels":"CAN0,CAN1"}}])");
        panel.editor.project = nullptr;
        CanvasItem *card = panel.select(QStringLiteral("can1"));
        panel.editor.show();
        QString problem;
        // Starts at -1 so that a callback that did not run cannot be mistaken for an empty table.
        int rows = -1;
        modaltest::withModal([&] { panel.editor.editCanChannels(); },
                             [&](QDialog *dialog) {
                                 auto *label = dialog->findChild<ProblemLabel *>(QStringLiteral("canChannelsProblem"));
                                 problem = label->isHidden() ? QString() : label->text();
                                 rows = dialog->findChild<QTableWidget *>(QStringLiteral("canChannelConfigurationRows"))->rowCount();
                                 // The table is empty, so the added channel gets the first id,
                                 // CAN0, and this edit is what allows the unreadable value to be
                                 // replaced.
                                 if (edit)
                                     dialog->findChild<QAbstractButton *>(QStringLiteral("addCanChannel"))->click();
                                 dialog->findChild<QAbstractButton *>(QStringLiteral("appDialogAccept"))->click();
                             },
                             QStringLiteral("canChannelsEditor"));
        QCOMPARE(problem, QStringLiteral("CAN 通道必须是列表"));
        QCOMPARE(rows, 0);
        if (edit)
            QCOMPARE(channelIds(card->properties().value(QStringLiteral("canChannels"))), QStringList{"CAN0"});
        else
            QCOMPARE(card->properties().value(QStringLiteral("canChannels")).toString(), QStringLiteral("CAN0,CAN1"));
    }

    // Accepting after the card has gone must not write to it or to whatever the panel shows
    // instead.
    void theChannelDialogOutlivedByItsCard_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("deleted") << "delete";
        QTest::newRow("deselected") << "deselect";
    }
    void theChannelDialogOutlivedByItsCard()
    {
        QFETCH(QString, meanwhile);
        Panel panel(R"([{"id":"can1","type":"CanConfigCard","properties":{"defaultAdapter":"虚拟 CAN"}}])");
        // A QPointer, because the card may be deleted while the dialog is open and is looked at
        // again afterwards.
        QPointer<CanvasItem> card = panel.select(QStringLiteral("can1"));
        panel.editor.show();
        QSignalSpy modified(&panel.editor, &PropertyEditor::modified);
        modaltest::withModal([&] { panel.editor.editCanChannels(); },
                             [&](QDialog *dialog) {
                                 // The card goes away first and the accept click follows, so the
                                 // editor meets the missing card on its way back from the dialog.
                                 happenMeanwhile(panel, card, meanwhile);
                                 dialog->findChild<QAbstractButton *>(QStringLiteral("appDialogAccept"))->click();
                             },
                             QStringLiteral("canChannelsEditor"));
        QCOMPARE(modified.count(), 0);
        // After a deselection the card still exists and must not have received the channels the
        // dialog proposed.
        if (card)
            QVERIFY(!card->properties().contains(QStringLiteral("canChannels")));
        // The depth has to be back at zero once the dialog call has ended. The retired widgets may
        // be released later from the event loop, hence the wait on the next line.
        QCOMPARE(panel.editor.interactionDepth, 0);
        QTRY_VERIFY(panel.editor.retiredWidgets.isEmpty());
    }

    // --- signal rows of curves ---

    void batchSignalsFillFreeSlots_data()
    {
        // offered is the most signals the picker may return, filled the slots that should receive
        // them, and count and current are the chart's values afterwards.
        QTest::addColumn<QByteArray>("chart");
        QTest::addColumn<QList<CanSignalPick>>("chosen");
        QTest::addColumn<int>("offered");
        QTest::addColumn<QList<int>>("filled");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("current");
        // Slot 1 holds Msg.A. Slots 0 and 2 have a parse mode but no key, so they count as free
        // although they lie within the curve count.
        const QByteArray timing = R"({"id":"chart","type":"DigitalTimingChart","properties":{"curveCount":3,"currentCurve":1,
            "_curve_0_parseMode":"键值匹配",
            "_curve_1_parseMode":"CAN 信号名称","_curve_1_sourceCardId":"can1","_curve_1_key":"Msg.A",
            "_curve_2_parseMode":"键值匹配"}})";
        // The signals go into slots 0 and 2 in the order chosen. The count stays 3, and the
        // current curve moves from 1 to 0, the first slot filled.
        QTest::newRow("two signals into the gaps")
            << timing << QList<CanSignalPick>{pick("can1", "Msg.B"), pick("can1", "Msg.C")} << 31 << QList<int>{0, 2} << 3 << 0;
        // Msg.A is on the chart already, so only Msg.B is placed, and it takes slot 0, not the
        // slot that Msg.A would have used.
        QTest::newRow("a signal shown already is skipped")
            << timing << QList<CanSignalPick>{pick("can1", "Msg.A"), pick("can1", "Msg.B")} << 31 << QList<int>{0} << 3 << 0;
        // The endpoint is part of what makes a signal the same: Msg.A on CAN1 differs from the
        // stored Msg.A, which names no endpoint.
        QTest::newRow("the same signal on another channel is not")
            << timing << QList<CanSignalPick>{pick("can1", "Msg.A", "CAN1")} << 31 << QList<int>{0} << 3 << 0;
        // Nothing is left to add, so the current curve stays at 1 and no modification is
        // signalled.
        QTest::newRow("only duplicates: nothing")
            << timing << QList<CanSignalPick>{pick("can1", "Msg.A")} << 31 << QList<int>() << 3 << 1;
        // The one existing curve is in use, so the two signals go to slots 1 and 2 and the count
        // grows from 1 to 3. Slot 1, the first one filled, becomes the current curve.
        QTest::newRow("beyond the count raises it")
            << QByteArray(R"({"id":"chart","type":"RealtimeChart","properties":{"curveCount":1,
                   "_curve_0_parseMode":"CAN 信号名称","_curve_0_sourceCardId":"can1","_curve_0_key":"Msg.A"}})")
            << QList<CanSignalPick>{pick("can1", "Msg.B"), pick("can1", "Msg.C")} << 7 << QList<int>{1, 2} << 3 << 1;
    }
    void batchSignalsFillFreeSlots()
    {
        QFETCH(QByteArray, chart);
        QFETCH(QList<CanSignalPick>, chosen);
        QFETCH(int, offered);
        QFETCH(QList<int>, filled);
        QFETCH(int, count);
        QFETCH(int, current);
        DialogsScope dialogs;
        int maximum = -1;
        QString preferred;
        // The fake notes the limit it was given and answers at once, so no dialog opens in this
        // test.
        panelDialogs().chooseCanSignals = [&](const Project *, const QJsonArray &, const DataRoute &route, int most,
                                              QWidget *) {
            maximum = most;
            preferred = route.cardId;
            return chosen;
        };
        Panel panel("[" + chart + "]");
        CanvasItem *item = panel.select(QStringLiteral("chart"));
        // Taken before the click, to tell a key the chart already had from one written by the
        // batch.
        const QJsonObject before = item->properties();
        QSignalSpy modified(&panel.editor, &PropertyEditor::modified);
        QFormLayout *layout = panel.editor.addSection(QStringLiteral("CAN"));
        panel.editor.addCanSignalRows(layout, true);
        panel.editor.form->findChild<QAbstractButton *>(QStringLiteral("addCanSignalsToChart"))->click();
        QCOMPARE(maximum, offered);
        // The batch counts as one modification however many signals it places, and as none when it
        // places nothing.
        QCOMPARE(modified.count(), filled.isEmpty() ? 0 : 1);
        QCOMPARE(item->properties().value(QStringLiteral("curveCount")).toInt(), count);
        QCOMPARE(item->properties().value(QStringLiteral("currentCurve")).toInt(), current);
        // Walks through the chosen signals while next points at the slot expected to be filled. A
        // signal not found in that slot was a duplicate and does not move next on. With Msg.A and
        // Msg.B chosen and slot 0 expected, Msg.A is passed over and Msg.B matches.
        int next = 0;
        for (const CanSignalPick &signal : chosen) {
            if (next >= filled.size())
                break;
            const QString prefix = QStringLiteral("_curve_%1_").arg(filled.at(next));
            if (before.value(prefix + QStringLiteral("key")).toString() == signal.key)
                continue;
            if (item->properties().value(prefix + QStringLiteral("key")).toString() != signal.key)
                continue; // skipped as a duplicate
            QCOMPARE(item->properties().value(prefix + QStringLiteral("parseMode")).toString(), QStringLiteral("CAN 信号名称"));
            QCOMPARE(item->properties().value(prefix + QStringLiteral("name")).toString(), signal.name);
            QCOMPARE(item->properties().value(prefix + QStringLiteral("sourceCardId")).toString(), signal.cardId);
            QCOMPARE(item->properties().value(prefix + QStringLiteral("sourceEndpoint")).toString(), signal.endpoint);
            QCOMPARE(item->properties().value(prefix + QStringLiteral("expression")).toString(), QString());
            ++next;
        }
        // Signals may be passed over in the loop without failing, so this is the check that proves
        // each expected slot was matched.
        QCOMPARE(next, filled.size());
    }

    void noFreeSlotWarnsAndAsksNothing()
    {
        DialogsScope dialogs;
        int asked = 0;
        panelDialogs().chooseCanSignals = [&](const Project *, const QJsonArray &, const DataRoute &, int, QWidget *) {
            ++asked;
            return QList<CanSignalPick>();
        };
        // A JSON mode with a path makes a slot used, in contrast to a mode without a key. With
        // eight such curves this chart type has no slot left.
        QJsonObject properties{{"curveCount", 8}};
        for (int slot = 0; slot < 8; ++slot) {
            properties.insert(QStringLiteral("_curve_%1_parseMode").arg(slot), QStringLiteral("JSON路径"));
            properties.insert(QStringLiteral("_curve_%1_jsonPath").arg(slot), QStringLiteral("a.b"));
        }
        const QJsonObject chart{{"id", "chart"}, {"type", "RealtimeChart"}, {"properties", properties}};
        Panel panel(QJsonDocument(QJsonArray{chart}).toJson());
        panel.select(QStringLiteral("chart"));
        panel.editor.show();
        QFormLayout *layout = panel.editor.addSection(QStringLiteral("CAN"));
        panel.editor.addCanSignalRows(layout, true);
        QSignalSpy modified(&panel.editor, &PropertyEditor::modified);
        panel.editor.form->findChild<QAbstractButton *>(QStringLiteral("addCanSignalsToChart"))->click();
        // The picker must not be opened at all, since nothing the user chose there could be
        // placed.
        QCOMPARE(asked, 0);
        QCOMPARE(modified.count(), 0);
        QVERIFY(shownInfoBar(panel.editor.window(), QStringLiteral("没有可用通道")));
    }

    void aBatchOutlivedByItsChart_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("deleted") << "delete";
        QTest::newRow("deselected") << "deselect";
    }
    void aBatchOutlivedByItsChart()
    {
        QFETCH(QString, meanwhile);
        DialogsScope dialogs;
        Panel panel(R"([{"id":"chart","type":"RealtimeChart","properties":{"curveCount":1}}])");
        QPointer<CanvasItem> item = panel.select(QStringLiteral("chart"));
        // The fake keeps a real modal dialog open while the chart goes away and then still returns
        // a signal. The editor therefore gets a valid answer for a chart it can no longer write to
        // and has to drop it.
        panelDialogs().chooseCanSignals = [&](const Project *, const QJsonArray &, const DataRoute &, int, QWidget *parent) {
            modalMeanwhile(parent, [&] { happenMeanwhile(panel, item, meanwhile); });
            return QList<CanSignalPick>{pick(QStringLiteral("can1"), QStringLiteral("Msg.A"))};
        };
        QFormLayout *layout = panel.editor.addSection(QStringLiteral("CAN"));
        panel.editor.addCanSignalRows(layout, true);
        QSignalSpy modified(&panel.editor, &PropertyEditor::modified);
        panel.editor.form->findChild<QAbstractButton *>(QStringLiteral("addCanSignalsToChart"))->click();
        QCOMPARE(modified.count(), 0);
        // The deselected chart lives on, and its free first slot is where the signal would have
        // landed.
        if (item)
            QVERIFY(!item->properties().contains(QStringLiteral("_curve_0_key")));
        QCOMPARE(panel.editor.interactionDepth, 0);
        QTRY_VERIFY(panel.editor.retiredWidgets.isEmpty());
    }

    void aPickWritesOnlyToTheCurveStillEdited_data()
    {
        // curve chooses between a chart's curve and a widget's binding, and named between a signal
        // by name and a bit field by position. An empty meanwhile means an undisturbed pick that
        // must be written.
        QTest::addColumn<bool>("curve");
        QTest::addColumn<bool>("named");
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("a curve's signal") << true << true << "";
        QTest::newRow("a curve's bit field") << true << false << "";
        QTest::newRow("a binding's signal") << false << true << "";
        QTest::newRow("a binding's bit field") << false << false << "";
        QTest::newRow("the curve switched") << true << true << "curve";
        QTest::newRow("the chart deleted") << true << false << "delete";
        QTest::newRow("the chart deselected") << true << true << "deselect";
        QTest::newRow("a binding's item deleted") << false << true << "delete";
    }
    void aPickWritesOnlyToTheCurveStillEdited()
    {
        QFETCH(bool, curve);
        QFETCH(bool, named);
        QFETCH(QString, meanwhile);
        DialogsScope dialogs;
        const QByteArray widgets = curve
            ? QByteArray(R"([{"id":"w","type":"RealtimeChart","properties":{"curveCount":2,"currentCurve":0,
                  "_curve_0_parseMode":"MODE","_curve_0_sourceCardId":"can1"}},
                  {"id":"can1","type":"CanConfigCard"}])")
            : QByteArray(R"([{"id":"w","type":"NumericDisplay","binding":{"parseMode":"MODE","sourceCardId":"can1","scale":2}},
                  {"id":"can1","type":"CanConfigCard"}])");
        // MODE is a placeholder for the parse mode, and the two mode texts differ in more than a
        // space: the first leads to the signal picker and the second to the bit field dialog.
        Panel panel(QByteArray(widgets).replace("MODE", named ? "CAN 信号名称" : "CAN信号"));
        QPointer<CanvasItem> item = panel.select(QStringLiteral("w"));
        // Both fakes store the card they were handed. The dash would remain if neither was called,
        // so the later comparison also proves that a picker opened.
        QString sourceCard = QStringLiteral("-");
        panelDialogs().chooseCanSignal = [&](const Project *, const QJsonArray &, const DataRoute &route, const QString &,
                                             QWidget *parent, bool onlyRoute) -> std::optional<CanSignalPick> {
            if (onlyRoute)
                return std::nullopt; // every connection is offered
            sourceCard = route.cardId;
            modalMeanwhile(parent, [&] { happenMeanwhile(panel, item, meanwhile); });
            return std::optional<CanSignalPick>(pick(QStringLiteral("can1"), QStringLiteral("Msg.Speed"), QStringLiteral("CAN1")));
        };
        // The bit field fake behaves like the signal one but returns a patch of properties, so
        // both ways of picking go through the same interruptions.
        panelDialogs().editCanBitBinding = [&](const Project *, const QJsonObject &, const CanSignalSource &source,
                                               QWidget *parent) {
            sourceCard = source.cardId;
            modalMeanwhile(parent, [&] { happenMeanwhile(panel, item, meanwhile); });
            return std::optional<QJsonObject>(QJsonObject{{"canId", "0x100"}, {"canStartBit", 8}});
        };
        QFormLayout *layout = panel.editor.addSection(QStringLiteral("CAN"));
        panel.editor.addCanSignalRows(layout, curve);
        QSignalSpy modified(&panel.editor, &PropertyEditor::modified);
        const QString rowKey = curve ? QStringLiteral("curve.canSignal") : QStringLiteral("binding.canSignal");
        QWidget *cell = panel.editorOf(rowKey);
        QVERIFY(cell);
        cell->findChild<QAbstractButton *>()->click();
        // The picker has to start from the card already stored on the curve or binding.
        QCOMPARE(sourceCard, QStringLiteral("can1"));
        // After the switch to curve 1 the pick belongs to neither curve: curve 0 is no longer
        // edited, and curve 1 is not what the picker was opened for. Both are checked for a key.
        if (!meanwhile.isEmpty()) {
            QCOMPARE(modified.count(), 0);
            if (item) {
                QVERIFY(!item->properties().contains(QStringLiteral("_curve_0_key")));
                QVERIFY(!item->properties().contains(QStringLiteral("_curve_1_key")));
                QVERIFY(!item->binding().contains(QStringLiteral("key")));
            }
            QCOMPARE(panel.editor.interactionDepth, 0);
            QTRY_VERIFY(panel.editor.retiredWidgets.isEmpty());
            return;
        }
        QCOMPARE(modified.count(), 1);
        // The properties a pick should leave behind. A named signal brings its card, endpoint and
        // key, while a bit field brings just what its dialog returned.
        const QJsonObject patch = named ? QJsonObject{{"sourceCardId", "can1"}, {"sourceEndpoint", "CAN1"}, {"key", "Msg.Speed"}}
                                        : QJsonObject{{"canId", "0x100"}, {"canStartBit", 8}};
        for (auto it = patch.constBegin(); it != patch.constEnd(); ++it) {
            // A curve stores these values among the item's properties under its slot prefix, such
            // as _curve_0_key, while a binding stores them under their plain names.
            const QJsonValue written = curve ? item->properties().value(QStringLiteral("_curve_0_") + it.key())
                                             : item->binding().value(it.key());
            QCOMPARE(written, it.value());
        }
        // The pick is merged into the binding, so a value it does not mention, such as the scale,
        // must survive.
        if (!curve)
            QCOMPARE(item->binding().value(QStringLiteral("scale")).toInt(), 2);
    }

    // --- written signal of send widgets ---

    void theWrittenSignal_data()
    {
        // answer is what happens to the dialog: accept, reject, or the item being deleted or
        // deselected before the accept click.
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("onValue");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("written");
        QTest::newRow("a button: no values asked") << "PushButton" << "" << "" << true;
        QTest::newRow("a switch: values trimmed") << "ToggleSwitch" << " 5 " << "accept" << true;
        QTest::newRow("a switch: cancelled") << "ToggleSwitch" << "5" << "reject" << false;
        // Three spaces are blank after trimming, and a switch needs an on value, so validation
        // keeps the dialog open and nothing is written.
        QTest::newRow("a switch: blank on value stays open") << "ToggleSwitch" << "   " << "accept" << false;
        QTest::newRow("a switch deleted meanwhile") << "ToggleSwitch" << "5" << "delete" << false;
        QTest::newRow("a switch deselected meanwhile") << "ToggleSwitch" << "5" << "deselect" << false;
    }
    void theWrittenSignal()
    {
        QFETCH(QString, type);
        QFETCH(QString, onValue);
        QFETCH(QString, answer);
        QFETCH(bool, written);
        DialogsScope dialogs;
        // The signal is chosen at once in each row, so the rows differ only in the widget type and
        // in what happens in the value dialog.
        panelDialogs().chooseCanSignal = [](const Project *, const QJsonArray &, const DataRoute &, const QString &, QWidget *,
                                            bool) {
            return std::optional<CanSignalPick>(
                CanSignalPick{QStringLiteral("can1"), QStringLiteral("Engine.Speed"), QStringLiteral("Speed"), QStringLiteral("CAN1")});
        };
        // sendFrameField starts with a value, so the check for an empty text at the end shows that
        // it was cleared.
        const QJsonObject widget{{"id", "w"}, {"type", type}, {"properties", QJsonObject{{"commandMode", "CAN"}, {"sendFrameField", "x"}}}};
        Panel panel(QJsonDocument(QJsonArray{widget}).toJson());
        QPointer<CanvasItem> item = panel.select(QStringLiteral("w"));
        panel.editor.show();
        const QJsonObject before = item->properties();
        QSignalSpy modified(&panel.editor, &PropertyEditor::modified);
        bool stayedOpen = false;
        // For the push button no value dialog should appear, so the name to wait for is one that
        // no dialog carries and the second callback is not expected to run.
        modaltest::withModal([&] { panel.editor.editSwitchCanValues(); },
                             [&](QDialog *dialog) {
                                 dialog->findChild<SableQt::LineEdit *>(QStringLiteral("switchOnValue"))->setText(onValue);
                                 dialog->findChild<SableQt::LineEdit *>(QStringLiteral("switchOffValue"))->setText(QStringLiteral(" 6"));
                                 if (answer == QLatin1String("reject")) {
                                     dialog->reject();
                                     return;
                                 }
                                 // For "accept" this does nothing. For the other two the item is
                                 // gone before validation and the accept click.
                                 happenMeanwhile(panel, item, answer);
                                 // Validation is asked first because clicking accept on a refused
                                 // dialog would leave it open and the modal call waiting. A
                                 // refused dialog is closed with reject() instead.
                                 stayedOpen = !static_cast<AppDialog *>(dialog)->validate();
                                 if (stayedOpen)
                                     dialog->reject();
                                 else
                                     dialog->findChild<QAbstractButton *>(QStringLiteral("appDialogAccept"))->click();
                             },
                             type == QLatin1String("ToggleSwitch") ? QStringLiteral("switchCanValuesDialog")
                                                                   : QStringLiteral("no dialog expected"));
        // Only a switch with a blank on value may stay open. The push button row has a blank value
        // too, but it has no dialog to refuse.
        QCOMPARE(stayedOpen, onValue.trimmed().isEmpty() && type == QLatin1String("ToggleSwitch"));
        QCOMPARE(modified.count(), written ? 1 : 0);
        if (!item)
            return;
        if (!written) {
            QCOMPARE(item->properties(), before);
            return;
        }
        const QJsonObject after = item->properties();
        // Card and endpoint are taken over as picked. The key "Engine.Speed" is split at the dot:
        // Engine becomes the CAN id, and Speed becomes the name in the command template.
        QCOMPARE(after.value(QStringLiteral("commandTargetId")).toString(), QStringLiteral("can1"));
        QCOMPARE(after.value(QStringLiteral("commandEndpoint")).toString(), QStringLiteral("CAN1"));
        QCOMPARE(after.value(QStringLiteral("canId")).toString(), QStringLiteral("Engine"));
        QCOMPARE(after.value(QStringLiteral("commandTemplate")).toString(), QStringLiteral("Speed={value}"));
        QCOMPARE(after.value(QStringLiteral("sendFrameField")).toString(), QString());
        if (type == QLatin1String("ToggleSwitch")) {
            // The typed " 5 " and " 6" are stored without their spaces.
            QCOMPARE(after.value(QStringLiteral("onCommand")).toString(), QStringLiteral("5"));
            QCOMPARE(after.value(QStringLiteral("offCommand")).toString(), QStringLiteral("6"));
        } else {
            QVERIFY(!after.contains(QStringLiteral("onCommand")));
        }
    }

    // --- signal definitions ---

    void signalDefinitionsAreReviewed_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("withProject");
        QTest::addColumn<bool>("goOn");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("reviews");
        // An edit that leaves the text as it was must pass without asking the user to review
        // anything.
        QTest::newRow("unchanged: nothing") << "OLD" << true << true << "OLD" << 0;
        QTest::newRow("changed, saved") << "NEW" << true << true << "NEW" << 1;
        // Going back to editing means the review said no, so the card has to keep the old text.
        QTest::newRow("changed, back to editing") << "NEW" << true << false << "OLD" << 1;
        // Without a project there is nothing to review against, and the text goes straight to the
        // card.
        QTest::newRow("no project: stored directly") << "NEW" << false << true << "NEW" << 0;
    }
    void signalDefinitionsAreReviewed()
    {
        QFETCH(QString, text);
        QFETCH(bool, withProject);
        QFETCH(bool, goOn);
        QFETCH(QString, stored);
        QFETCH(int, reviews);
        DialogsScope dialogs;
        int reviewed = 0;
        QHash<QString, QString> renamesSeen;
        QString cardSeen;
        bool withParent = false;
        // The fake writes the new text into the snapshot even when it then answers no. A refused
        // snapshot therefore has to be dropped, and the row that goes back to editing would fail
        // if the editor took it over regardless.
        panelDialogs().reviewCanSignalChange = [&](Project &snapshot, const QString &id, const CanSignalEdit &edit,
                                                   QWidget *parent) {
            ++reviewed;
            renamesSeen = edit.renames;
            cardSeen = id;
            withParent = parent != nullptr;
            // JSON arrays and objects are values, so changing a nested property means copying out
            // each level, editing it and putting it back from the inside out.
            QJsonArray widgets = snapshot.widgets;
            QJsonObject card = widgets.at(0).toObject();
            QJsonObject properties = card.value(QStringLiteral("properties")).toObject();
            properties.insert(QStringLiteral("canSignals"), edit.text);
            card.insert(QStringLiteral("properties"), properties);
            widgets.replace(0, card);
            snapshot.widgets = widgets;
            return goOn;
        };
        // Plays the definitions dialog: it hands its edit to the review callback and returns it
        // only if the callback agrees. The callback comes from the editor, which decides whether
        // the review hook is needed at all.
        panelDialogs().editCanSignalDefinitions = [text](const Project *, const QJsonObject &, QWidget *parent,
                                                         const CanSignalReview &review) {
            const CanSignalEdit edit{text, {{QStringLiteral("0x100.a"), QStringLiteral("0x100.b")}}};
            return review(edit, parent) ? std::optional<CanSignalEdit>(edit) : std::nullopt;
        };
        Panel panel(R"([{"id":"can1","type":"CanConfigCard","properties":{"canSignals":"OLD"}}])");
        if (!withProject)
            panel.editor.project = nullptr;
        CanvasItem *card = panel.select(QStringLiteral("can1"));
        QSignalSpy modified(&panel.editor, &PropertyEditor::modified);
        QSignalSpy settings(&panel.editor, &PropertyEditor::projectSettingsChanged);
        panel.editor.editCanSignals(QStringLiteral("canSignals"));
        QCOMPARE(reviewed, reviews);
        // The card, the editor's renames and the dialog to open over reach the review.
        if (reviews > 0) {
            QCOMPARE(cardSeen, QStringLiteral("can1"));
            QCOMPARE(renamesSeen.value(QStringLiteral("0x100.a")), QStringLiteral("0x100.b"));
            QVERIFY(withParent);
        }
        QCOMPARE(card->properties().value(QStringLiteral("canSignals")).toString(), stored);
        const bool changed = stored != QLatin1String("OLD");
        // The change is announced once, either way: with a project as a project settings change
        // and without one as a modification of the card. The two must not both fire.
        QCOMPARE(settings.count(), changed && withProject ? 1 : 0);
        QCOMPARE(modified.count(), changed && !withProject ? 1 : 0);
        if (changed && withProject)
            QCOMPARE(panel.project.widgets.at(0)[QStringLiteral("properties")][QStringLiteral("canSignals")].toString(), stored);
    }

    // The card is deleted while its definitions are being edited, before the review is asked for.
    void theReviewRefusesForAnItemGone()
    {
        DialogsScope dialogs;
        // Starts as true, so the final false can only have come from the review callback.
        bool allowed = true;
        Panel panel(R"([{"id":"can1","type":"CanConfigCard","properties":{"canSignals":"OLD"}}])");
        QPointer<CanvasItem> card = panel.select(QStringLiteral("can1"));
        panelDialogs().editCanSignalDefinitions = [&](const Project *, const QJsonObject &, QWidget *parent,
                                                      const CanSignalReview &review) {
            delete card.data();
            allowed = review(CanSignalEdit{QStringLiteral("NEW"), {}}, parent);
            // Returns the edit although the review refused, so the editor also has to discard a
            // result for a card that is gone and cannot rely on the dialog to hold it back.
            return std::optional<CanSignalEdit>(CanSignalEdit{QStringLiteral("NEW"), {}});
        };
        QSignalSpy settings(&panel.editor, &PropertyEditor::projectSettingsChanged);
        panel.editor.editCanSignals(QStringLiteral("canSignals"));
        QVERIFY(!allowed);
        QCOMPARE(settings.count(), 0);
    }

    // initial selects between the caption for the initial value mapping, which counts lines, and
    // the one for the receive filter, which shows the start of the text.
    void mappingAndFilterCaptions_data()
    {
        QTest::addColumn<bool>("initial");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("caption");
        // Lines holding only spaces are not entries, so this text counts as no mapping and the
        // caption carries no number.
        QTest::newRow("no mapping") << true << " \n " << "编辑初值映射…";
        QTest::newRow("two of three lines") << true << "a=1\n  \nb=2" << "编辑初值映射（2 条）…";
        QTest::newRow("no filter") << false << "  " << "编辑接收过滤…";
        // The text has 14 characters once the outer spaces are trimmed, which is the longest that
        // is still shown whole.
        QTest::newRow("14 characters whole") << false << " 0x100-0x1FF;ab " << "编辑接收过滤 · 0x100-0x1FF;ab";
        // One character more is cut to its first 13 plus the ellipsis, so the shown part is again
        // 14 characters long.
        QTest::newRow("15 characters cut") << false << "0x100-0x1FF;abc" << "编辑接收过滤 · 0x100-0x1FF;a…";
    }
    void mappingAndFilterCaptions()
    {
        QFETCH(bool, initial);
        QFETCH(QString, text);
        QFETCH(QString, caption);
        // The caption depends on the two arguments alone, so no panel is needed here.
        QCOMPARE(canMappingButtonText(initial, text), caption);
    }
};

// Supplies main() and the application object for this test program. The generated moc code is
// included last because it needs the full class definition above.
QTEST_MAIN(TestCanRows)
#include "tst_canrows.moc"
