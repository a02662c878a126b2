// The CAN signal dialog as a picker: connections, messages listed once, search,
// preselection, message mode, picks and the entry points' results, errors in the status
// line, stacking when narrow; the sample frame with its status and value column, the bit
// map (length, clicks, theme) and the details line; a changed file or text at the next opening.
#include "gui/frame/bitmapview.h"
#include "kit/common/thememanager.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/lineedit.h"
#include "kit/components/view/itemviews.h"
#include "studio/can/cansignaldialog_p.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QJsonArray>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "common/englishtable.h"
#include "kit/kittest.h"
#include "common/testpaths.h"
#include "tests/studio/can/cantestkit.h"

using namespace vtl;
using cantest::child;
using cantest::ids;
using cantest::kDbcPath;
using cantest::selectMessage;
using cantest::shownText;
using cantest::table;

namespace {

// Each line covers a case of its own. Extra has the ID of the DBC message Engine and joins its
// rows at bits 48 to 55. 0x123 and 0x00000123 are the same number, but eight digits mean an
// extended ID, so they are two messages. 0x900 is above 0x7FF and is therefore extended without
// eight digits. High is a 32 bit float, marked by the f.
const QString kInlineText = QStringLiteral("0x1A0 Extra : 48|8@1+ (1,0) [0|0] \"\"\n"
                                           "0x123 Speed : 0|8@1+ (1,0) [0|0] \"\"\n"
                                           "0x124 Other : 0|8@1+ (1,0) [0|0] \"\"\n"
                                           "0x00000123 Wide : 0|8@1+ (1,0) [0|0] \"\"\n"
                                           "0x900 High : 0|32@1f (1,0) [0|0] \"\"");

// Six DBC messages, then four known only from the text. Extra adds no label because Engine is
// already listed, and 0x900 appears with the eight digits of an extended ID.
const QStringList kAllLabels{"0x1A0 · Engine", "0x201 · Body",  "0x210 · Gearbox", "0x300 · FdWide", "0x301 · FdMid",
                             "0x18FF50E5 · Ext", "0x123",       "0x124",           "0x00000123",     "0x00000900"};

// A card with the fixture DBC on CAN0 and a missing one on CAN1, and a card of its own.
QJsonArray widgets(const QString &inlineText = kInlineText)
{
    // CAN0 names no file and uses the card's dbcFile; CAN1 names its own, which takes the place of
    // the card's. The signal text is given once, on the card, and counts for both channels.
    const QJsonObject can1{
        {"id", "can1"},
        {"type", "CanConfigCard"},
        {"properties",
         QJsonObject{{"title", "Powertrain"},
                     {"dbcFile", kDbcPath},
                     {"canSignals", inlineText},
                     {"canChannels", QJsonArray{QJsonObject{{"id", "CAN0"}},
                                                QJsonObject{{"id", "CAN1"}, {"name", "Aux"},
                                                            {"dbcFile", "/nonexistent/none.dbc"}}}}}}};
    // No channels, and a title equal to the ID, so the connection's label is just "can2". Its
    // 0x300 is also a DBC message on can1, which the multi pick test uses when it changes
    // connections.
    const QJsonObject can2{{"id", "can2"},
                           {"type", "CanConfigCard"},
                           {"properties", QJsonObject{{"title", "can2"}, {"canSignals", "0x300 Solo : 0|8@1+"}}}};
    return QJsonArray{can1, can2};
}

// One message and one inline one, for a file and a text that change between openings.
const QByteArray kSmallDbc = "BO_ 256 Engine: 8 N\n SG_ Speed : 0|8@1+ (1,0) [0|0] \"\" N\n";
// ID 0x200 is not the file's 256, which is 0x100, so the file and the text give two separate
// messages.
const QString kSmallText = QStringLiteral("0x200 A : 0|8@1+");

using Dialog = std::unique_ptr<CanSignalDialog>;

// Builds a dialog without running it, so the tests can drive it directly. It has no parent, which
// leaves the unique_ptr as its only owner. The sources are collected with an empty route to offer
// all connections; the route given here only decides which one is current. A maximum of 0 means a
// single pick without check boxes.
Dialog picker(const QString &current = QString(), bool messageMode = false, int maximumPicks = 0,
              const DataRoute &route = DataRoute{"can1", "CAN0"}, const QJsonArray &tree = widgets())
{
    return std::make_unique<CanSignalDialog>(nullptr, collectCanSignalSources(tree, DataRoute()), route, current, false,
                                             nullptr, maximumPicks, messageMode, QString());
}

SableQt::ComboBox *connections(QWidget *d) { return child<SableQt::ComboBox>(d, "canSignalConnection"); }
QLineEdit *search(QWidget *d) { return child<QLineEdit>(d, "canSignalSearch"); }
QLineEdit *sample(QWidget *d) { return child<QLineEdit>(d, "canSignalSample"); }
BitMapView *bits(QWidget *d) { return child<BitMapView>(d, "canSignalBits"); }

// Reads what the list offers at the moment, so a search in effect shortens the result.
QStringList idLabels(QWidget *d)
{
    QStringList out;
    for (int i = 0; i < ids(d)->count(); ++i)
        out << ids(d)->itemText(i);
    return out;
}

// Needs an item in each cell of the column, since item() gives null for an empty cell.
QStringList column(QWidget *d, int c)
{
    QStringList out;
    for (int r = 0; r < table(d)->rowCount(); ++r)
        out << table(d)->item(r, c)->text();
    return out;
}

// currentRow() is -1 when no cell is current, which gives an empty string here.
QString currentSignal(QWidget *d)
{
    const int row = table(d)->currentRow();
    return row < 0 ? QString() : table(d)->item(row, 0)->text();
}

// Joins a pick into one string so that a failed comparison shows all four parts, as in
// "can1|Engine.Speed|Speed|CAN0". A connection without channels has no endpoint and leaves a bar
// at the end: "can2|0x300.Solo|Solo|".
QString pickText(const std::optional<CanSignalPick> &pick)
{
    return pick ? QStringList{pick->cardId, pick->key, pick->name, pick->endpoint}.join(QLatin1Char('|'))
                : QStringLiteral("none");
}

// Runs an entry point; interact sees its dialog open and may end it. A dialog still open
// afterwards is cancelled, so a failed step never hangs the run.
template <typename Result>
Result runEntry(const std::function<Result(QWidget *)> &entry, const std::function<void(CanSignalDialog *)> &interact)
{
    QWidget parent;
    parent.resize(1400, 900);
    parent.show();
    // Has to be queued before entry() is called, because entry() blocks until the dialog has
    // ended. If no dialog is found, interact never runs.
    QTimer::singleShot(0, &parent, [&] {
        // The cast is not checked at run time; it relies on the object name canSignalPicker
        // belonging to a CanSignalDialog.
        auto *dialog = static_cast<CanSignalDialog *>(parent.findChild<AppDialog *>(QStringLiteral("canSignalPicker")));
        if (!dialog)
            return;
        // interact may end the dialog, so the later timer must not use the plain pointer. The
        // guard is taken before interact runs and turns null when the dialog is deleted.
        QPointer<AppDialog> guard = dialog;
        interact(dialog);
        QTimer::singleShot(50, [guard] {
            if (guard && guard->isVisible())
                guard->reject();
        });
    });
    return entry(&parent);
}

void doubleClickRow(QTableWidget *t, int row)
{
    // visualRect() is in viewport coordinates, which is why the clicks go to viewport() and not to
    // the table itself.
    const QRect rect = t->visualRect(t->model()->index(row, 0));
    // The view takes a double click on the row its press went to.
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(t->viewport(), Qt::LeftButton, {}, rect.center());
}

} // namespace

class TestCanSignalDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
    }

    // Checks the texts that depend on the mode: signal mode and message mode each have their own
    // title and yes button.
    void opensAsAPicker()
    {
        Dialog d = picker();
        QCOMPARE(d->objectName(), QStringLiteral("canSignalPicker"));
        QCOMPARE(d->windowTitle(), QStringLiteral("选择 CAN 信号"));
        QCOMPARE(d->contentSize(), QSize(1080, 620));
        QCOMPARE(d->yesButton()->text(), QStringLiteral("选用信号"));
        QCOMPARE(picker(QString(), true)->windowTitle(), QStringLiteral("选择 CAN 报文"));
        QCOMPARE(picker(QString(), true)->yesButton()->text(), QStringLiteral("选用报文"));
        // The button for adding a signal must be absent, not merely hidden, when the dialog is not
        // editable.
        QVERIFY(!d->findChild<QPushButton *>("canSignalAdd"));
        const QHeaderView *header = table(d.get())->horizontalHeader();
        QCOMPARE(header->minimumSectionSize(), 52);
        QVERIFY(header->stretchLastSection());
        QCOMPARE(table(d.get())->columnWidth(0), 185);
        QCOMPARE(table(d.get())->columnWidth(4), 108);
        QCOMPARE(table(d.get())->editTriggers(), QAbstractItemView::NoEditTriggers);
    }

    // Columns keep their widths where the headers fit them (Chinese) and widen to the whole
    // header text where it is longer (English "Definition", "Bit length").
    void headersShowTheirWholeText_data()
    {
        QTest::addColumn<bool>("english");
        QTest::newRow("zh_CN") << false;
        QTest::newRow("en_US") << true;
    }

    void headersShowTheirWholeText()
    {
        QFETCH(bool, english);
        std::unique_ptr<vtltest::EnglishTable> translation;
        // Has to exist before the dialog is built, as the dialog takes its texts then. It is
        // declared ahead of the dialog and so is also destroyed after it.
        if (english)
            translation = std::make_unique<vtltest::EnglishTable>();
        Dialog d = picker();
        d->show();
        // The section sizes are read only once the window is on screen and laid out.
        QVERIFY(QTest::qWaitForWindowExposed(d.get()));
        QTableWidget *rows = table(d.get());
        const QHeaderView *header = rows->horizontalHeader();
        // Minimum widths of the first five columns. The sixth is left out because the last section
        // stretches to fill the rest.
        const int widths[] = {185, 88, 68, 68, 108};
        for (int c = 0; c < 5; ++c) {
            const QString text = rows->horizontalHeaderItem(c)->text();
            // sectionSizeHint() is the width the header text needs, so a smaller section would cut
            // it off.
            QVERIFY2(header->sectionSize(c) >= header->sectionSizeHint(c),
                     qPrintable(QStringLiteral("\"%1\" %2 px, needs %3").arg(text).arg(header->sectionSize(c)).arg(header->sectionSizeHint(c))));
            QVERIFY(header->sectionSize(c) >= widths[c]);
            if (!english)
                QCOMPARE(header->sectionSize(c), widths[c]);
        }
        // Makes sure the English run really tests the widening: columns 1 and 3 must have grown
        // past their normal 88 and 68 pixels.
        if (english)
            QVERIFY(header->sectionSize(1) > 88 && header->sectionSize(3) > 68);
    }

    // A route without an endpoint takes the card's first connection. Card and endpoint must match
    // together: can2 exists at index 2, but it has no channel CAN0, so that route falls back to
    // index 0 like an unknown card.
    void connectionsAndTheRoute_data()
    {
        QTest::addColumn<QString>("cardId");
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<int>("current");
        QTest::newRow("card and channel") << "can1" << "CAN1" << 1;
        QTest::newRow("card, any channel") << "can1" << "" << 0;
        QTest::newRow("card without channels") << "can2" << "" << 2;
        QTest::newRow("not offered: the first") << "can9" << "" << 0;
        QTest::newRow("channel not offered: the first") << "can2" << "CAN0" << 0;
    }
    void connectionsAndTheRoute()
    {
        QFETCH(QString, cardId);
        QFETCH(QString, endpoint);
        Dialog d = picker(QString(), false, 0, DataRoute{cardId, endpoint});
        SableQt::ComboBox *list = connections(d.get());
        QCOMPARE(list->count(), 3);
        // The label is made of title, card ID, channel ID and channel name, and leaves out a part
        // that is not there. A title equal to the card ID is shown once.
        QCOMPARE(list->itemText(0), QStringLiteral("Powertrain · can1 · CAN0"));
        QCOMPARE(list->itemText(1), QStringLiteral("Powertrain · can1 · CAN1 · Aux"));
        QCOMPARE(list->itemText(2), QStringLiteral("can2"));
        QCOMPARE(list->itemData(2).toString(), QStringLiteral("can2"));
        QTEST(list->currentIndex(), "current");
        QVERIFY(list->isEnabled());

        // With a single connection there is nothing to choose, so the list is disabled.
        const QJsonArray one{widgets().at(1)};
        QVERIFY(!connections(picker(QString(), false, 0, DataRoute(), one).get())->isEnabled());
    }

    void messagesListedOnceDbcFirst()
    {
        Dialog d = picker();
        QCOMPARE(idLabels(d.get()), kAllLabels);
        QCOMPARE(ids(d.get())->currentIndex(), 0);
        // The rows of one message come from both places, with the file's four signals first and
        // the text's Extra after them. Column 1 says which place each row is from.
        QCOMPARE(column(d.get(), 0), QStringList({"Speed", "Temp", "Gear", "Rpm", "Extra"}));
        QCOMPARE(column(d.get(), 1), QStringList({"DBC", "DBC", "DBC", "DBC", "内联"}));
        QCOMPARE(column(d.get(), 2), QStringList({"0", "16", "31", "39", "48"}));
        // For a Motorola signal the start is its highest bit: Gear starts at 31 with length 4 and
        // covers bits 31 down to 28.
        QCOMPARE(column(d.get(), 3), QStringList({"16", "8", "4", "16", "8"}));
        QCOMPARE(column(d.get(), 4), QStringList({"Intel", "Intel", "Motorola", "Motorola", "Intel"}));
        // Without a sample frame there are no values, and each row shows a dash.
        QCOMPARE(column(d.get(), 5), QStringList(5, QStringLiteral("—")));
        QCOMPARE(shownText(d.get(), "canSignalStatus"), QString());
        QCOMPARE(pickText(d->currentPick()), QStringLiteral("can1|Engine.Speed|Speed|CAN0"));
        // A message known only from the text has no name, so its ID stands in front of the dot in
        // the key.
        selectMessage(d.get(), "0x00000123");
        QCOMPARE(pickText(d->currentPick()), QStringLiteral("can1|0x00000123.Wide|Wide|CAN0"));
    }

    // Spaces around the search text are dropped. A hit on the message label keeps all its rows,
    // while a hit on signals alone keeps just those rows, so "speed" leaves one of Engine's five.
    // "0x12" finds 0x123 and 0x124 but not 0x00000123, since the label's text is searched and not
    // the number.
    void searchIgnoresCase_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("message label") << " ENGINE " << QStringList{"0x1A0 · Engine"}
                                       << QStringList{"Speed", "Temp", "Gear", "Rpm", "Extra"};
        QTest::newRow("DBC and inline signals") << "speed" << QStringList{"0x1A0 · Engine", "0x210 · Gearbox", "0x123"}
                                                << QStringList{"Speed"};
        QTest::newRow("inline signal name") << "eXtR" << QStringList{"0x1A0 · Engine"} << QStringList{"Extra"};
        QTest::newRow("id text") << "0x12" << QStringList{"0x123", "0x124"} << QStringList{"Speed"};
        QTest::newRow("nothing") << "none such" << QStringList() << QStringList();
    }
    void searchIgnoresCase()
    {
        QFETCH(QString, text);
        Dialog d = picker();
        search(d.get())->setText(text);
        QTEST(idLabels(d.get()), "labels");
        QTEST(column(d.get(), 0), "rows");
        // An empty result must leave no way to accept: the message list and the yes button are
        // both disabled, and the status line says why.
        QCOMPARE(ids(d.get())->isEnabled(), ids(d.get())->count() > 0);
        QCOMPARE(shownText(d.get(), "canSignalStatus"),
                 ids(d.get())->count() ? QString() : QStringLiteral("没有匹配的报文或信号"));
        QCOMPARE(d->yesButton()->isEnabled(), ids(d.get())->count() > 0);
    }

    void searchKeepsOrMovesTheMessage()
    {
        Dialog d = picker();
        selectMessage(d.get(), "0x210 · Gearbox");
        // Gearbox has a signal named Speed, so it still matches although its label does not.
        search(d.get())->setText(QStringLiteral("speed"));
        QCOMPARE(ids(d.get())->currentText(), QStringLiteral("0x210 · Gearbox")); // still shown: kept
        search(d.get())->setText(QStringLiteral("body"));
        QCOMPARE(ids(d.get())->currentText(), QStringLiteral("0x201 · Body")); // hidden: the first shown
        search(d.get())->clear();
        // Clearing the search does not go back to the message that was chosen before it.
        QCOMPARE(ids(d.get())->currentText(), QStringLiteral("0x201 · Body"));
        QCOMPARE(idLabels(d.get()), kAllLabels);
    }

    // An exact key is looked for first, then a bare name. Speed occurs in Engine, Gearbox and
    // 0x123, and the first message in list order wins.
    void preselection_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("inlineText");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("row");
        QTest::newRow("DBC key") << "Engine.Speed" << kInlineText << "0x1A0 · Engine" << 0;
        QTest::newRow("bare name: first message, DBC before inline") << "Speed" << kInlineText << "0x1A0 · Engine" << 0;
        QTest::newRow("inline key") << "0x123.Speed" << kInlineText << "0x123" << 0;
        QTest::newRow("extended inline key") << "0x00000123.Wide" << kInlineText << "0x00000123" << 0;
        QTest::newRow("inline name in a DBC message") << "Extra" << kInlineText << "0x1A0 · Engine" << 4;
        QTest::newRow("unknown: first message, first row") << "Nothing" << kInlineText << "0x1A0 · Engine" << 0;
        QTest::newRow("id text is no signal") << "0x201" << kInlineText << "0x1A0 · Engine" << 0;
        // This adds a second Speed to Engine, in row 4 after the four DBC rows. The rows keep
        // different keys, Engine.Speed for the file's and 0x1A0.Speed for the text's, so a key can
        // reach either one, while the bare name goes to the later row.
        const QString twice = QStringLiteral("0x1A0 Speed : 56|8@1+");
        QTest::newRow("bare name: the last row of that name") << "Speed" << twice << "0x1A0 · Engine" << 4;
        QTest::newRow("exact key wins over a later name") << "Engine.Speed" << twice << "0x1A0 · Engine" << 0;
        QTest::newRow("exact key of the later row") << "0x1A0.Speed" << twice << "0x1A0 · Engine" << 4;
    }
    void preselection()
    {
        QFETCH(QString, text);
        QFETCH(QString, inlineText);
        Dialog d = picker(text, false, 0, DataRoute{"can1", "CAN0"}, widgets(inlineText));
        QTEST(ids(d.get())->currentText(), "message");
        QTEST(table(d.get())->currentRow(), "row");
    }

    // In message mode the text may also be a message name or an ID, with or without 0x. Eight
    // digits or a value above 0x7FF make the ID extended, so "123" and "00000123" find different
    // messages. 3FFFFFFF is above the 29 bit maximum 1FFFFFFF, is taken as no ID, and leaves the
    // first message.
    void messageModePreselection_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("message name") << "Body" << "0x201 · Body";
        QTest::newRow("id without 0x") << "201" << "0x201 · Body";
        QTest::newRow("id with 0X") << "0X201" << "0x201 · Body";
        QTest::newRow("short id: standard") << "123" << "0x123";
        QTest::newRow("8 digits: extended") << "00000123" << "0x00000123";
        QTest::newRow("above 0x7FF: extended") << "900" << "0x00000900";
        QTest::newRow("extended DBC message") << "18ff50e5" << "0x18FF50E5 · Ext";
        QTest::newRow("beyond 29 bits: no id") << "3FFFFFFF" << "0x1A0 · Engine";
        QTest::newRow("signal key still ranks") << "Gearbox.Speed" << "0x210 · Gearbox";
    }
    void messageModePreselection()
    {
        QFETCH(QString, text);
        Dialog d = picker(text, true);
        QTEST(ids(d.get())->currentText(), "message");
        const std::optional<CanSignalPick> pick = d->currentPick();
        QVERIFY(pick);
        QCOMPARE(pick->name, ids(d.get())->currentText());
        // section() returns the text before the first space, so "0x201 · Body" gives the key
        // 0x201; a label without a name is its own key.
        QCOMPARE(pick->key, ids(d.get())->currentText().section(QLatin1Char(' '), 0, 0));
    }

    // An error in the file or the text blocks picking but still lists what could be read. With
    // CAN1's file missing, the five IDs of the text remain, and 0x1A0 then stands as a message of
    // its own. With a text that does not build or parse, the six DBC messages remain. Without
    // errors there are ten.
    void statusLineAndPicks_data()
    {
        QTest::addColumn<QJsonArray>("tree");
        QTest::addColumn<int>("connection");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("messages");
        QTest::addColumn<bool>("pickable");
        QTest::newRow("DBC file missing") << widgets() << 1 << "无法读取 DBC 文件: /nonexistent/none.dbc" << 5 << false;
        // Engine already has a Speed in the file, so the two clash although their bits do not
        // overlap.
        QTest::newRow("text does not build") << widgets("0x1A0 Speed : 56|8@1+") << 0
                                             << "CAN 信号 Speed 定义了两次" << 6 << false;
        QTest::newRow("text does not parse") << widgets("0x1A0 Speed 56|8@1+") << 0 << "CAN 信号第 1 行: 信号格式错误"
                                             << 6 << false;
        const QJsonArray bare{QJsonObject{{"id", "bare"}, {"type", "CanConfigCard"}, {"properties", QJsonObject()}}};
        QTest::newRow("nothing defined") << bare << 0 << "请先加载 DBC 或定义 CAN 信号" << 0 << false;
        QTest::newRow("all well") << widgets() << 0 << "" << 10 << true;
    }
    void statusLineAndPicks()
    {
        QFETCH(QJsonArray, tree);
        QFETCH(int, connection);
        Dialog d = picker(QString(), false, 0, DataRoute(), tree);
        connections(d.get())->setCurrentIndex(connection);
        QTEST(shownText(d.get(), "canSignalStatus"), "status");
        QTEST(int(idLabels(d.get()).size()), "messages");
        QTEST(d->currentPick().has_value(), "pickable");
        // The yes button, validate() and currentPick() must agree; otherwise the button could
        // accept a dialog that has no pick to return.
        QCOMPARE(d->yesButton()->isEnabled(), d->currentPick().has_value());
        QCOMPARE(d->validate(), d->currentPick().has_value());
    }

    // No connection at all must end in the same state as a card without definitions, with an empty
    // list and table instead of a crash.
    void noCardAtAll()
    {
        Dialog d = picker(QString(), false, 0, DataRoute(), QJsonArray());
        QCOMPARE(connections(d.get())->count(), 0);
        QVERIFY(!connections(d.get())->isEnabled());
        QVERIFY(!ids(d.get())->isEnabled());
        QCOMPARE(table(d.get())->rowCount(), 0);
        QCOMPARE(shownText(d.get(), "canSignalStatus"), QStringLiteral("请先加载 DBC 或定义 CAN 信号"));
        QVERIFY(!d->yesButton()->isEnabled());
        QVERIFY(!d->validate());
    }

    // Follows the ticks with a limit of 2. They have to outlive the table's rows, which change
    // with each message and connection, and the limit counts the picks of all connections
    // together.
    void multiPickUpToTheLimit()
    {
        Dialog d = picker(QString(), false, 2);
        QCOMPARE(shownText(d.get(), "canSignalPickHint"),
                 QStringLiteral("勾选要添加的信号，可切换连接或报文 ID 继续选择。最多添加 2 路。"));
        QCOMPARE(d->yesButton()->text(), QStringLiteral("添加 0 路"));
        QVERIFY(!d->yesButton()->isEnabled());
        QTableWidget *t = table(d.get());
        t->item(0, 0)->setCheckState(Qt::Checked);
        t->item(1, 0)->setCheckState(Qt::Checked);
        // The third tick goes over the limit and is taken back at once. The current row stays on
        // row 1, the last one that was accepted.
        t->item(2, 0)->setCheckState(Qt::Checked);
        QCOMPARE(t->item(2, 0)->checkState(), Qt::Unchecked);
        QCOMPARE(t->currentRow(), 1);
        QCOMPARE(d->picks().size(), 2);
        QCOMPARE(d->yesButton()->text(), QStringLiteral("添加 2 路"));
        QVERIFY(d->yesButton()->isEnabled());

        // Another message and back: the ticks come back with the rows.
        selectMessage(d.get(), "0x201 · Body");
        // Items are fetched from the table again after each change of message, since a kept item
        // pointer could be stale by then.
        QCOMPARE(t->item(0, 0)->checkState(), Qt::Unchecked);
        selectMessage(d.get(), "0x1A0 · Engine");
        QCOMPARE(t->item(0, 0)->checkState(), Qt::Checked);
        QCOMPARE(t->item(1, 0)->checkState(), Qt::Checked);

        // Another connection: the picks stay counted; no room until one is unticked.
        connections(d.get())->setCurrentIndex(2);
        QCOMPARE(column(d.get(), 0), QStringList{"Solo"});
        // Solo is refused here although nothing is ticked on this connection, because Speed and
        // Temp still fill both places.
        t->item(0, 0)->setCheckState(Qt::Checked);
        QCOMPARE(t->item(0, 0)->checkState(), Qt::Unchecked);
        connections(d.get())->setCurrentIndex(0);
        QCOMPARE(ids(d.get())->currentText(), QStringLiteral("0x300 · FdWide")); // the same id where there is one
        // The change of connection has left the list on 0x300, so Engine must be chosen again
        // before row 0 is Speed.
        selectMessage(d.get(), "0x1A0 · Engine");
        // Unticking Speed leaves Temp as the only pick and makes room for Solo, so the final list
        // spans two connections.
        t->item(0, 0)->setCheckState(Qt::Unchecked);
        QCOMPARE(d->yesButton()->text(), QStringLiteral("添加 1 路"));
        connections(d.get())->setCurrentIndex(2);
        t->item(0, 0)->setCheckState(Qt::Checked);
        QCOMPARE(t->item(0, 0)->checkState(), Qt::Checked);
        QCOMPARE(d->yesButton()->text(), QStringLiteral("添加 2 路"));
        QStringList picks;
        for (const CanSignalPick &p : d->picks())
            picks << pickText(p);
        QCOMPARE(picks, QStringList({"can1|Engine.Temp|Temp|CAN0", "can2|0x300.Solo|Solo|"}));

        // A connection with a DBC error offers no check boxes.
        connections(d.get())->setCurrentIndex(1);
        QVERIFY(!(t->item(0, 0)->flags() & Qt::ItemIsUserCheckable));
        QVERIFY(!t->item(0, 0)->data(Qt::CheckStateRole).isValid());
    }

    void entryPointsReturnTheirPick()
    {
        // The calls name the result type because the compiler cannot deduce it from a lambda
        // passed as std::function.
        const QJsonArray tree = widgets();
        // A double click on a row accepts a single pick.
        std::optional<CanSignalPick> signal = runEntry<std::optional<CanSignalPick>>(
            [&](QWidget *p) { return chooseCanSignal(nullptr, tree, DataRoute{"can1", "CAN0"}, "Engine.Temp", p, false); },
            [](CanSignalDialog *d) {
                // The current text "Engine.Temp" opens on row 1. The double click goes to row 2,
                // so the result must be Gear and not the preselected signal.
                QCOMPARE(currentSignal(d), QStringLiteral("Temp"));
                doubleClickRow(table(d), 2);
            });
        QCOMPARE(pickText(signal), QStringLiteral("can1|Engine.Gear|Gear|CAN0"));

        // In message mode the pick carries the ID as its key and the whole label as its name.
        const std::optional<CanSignalPick> message = runEntry<std::optional<CanSignalPick>>(
            [&](QWidget *p) { return chooseCanMessage(nullptr, tree, DataRoute{"can1", "CAN0"}, "Body", p, false); },
            [](CanSignalDialog *d) { QTest::mouseClick(d->yesButton(), Qt::LeftButton); });
        QCOMPARE(pickText(message), QStringLiteral("can1|0x201|0x201 · Body|CAN0"));

        // Temp is preselected and could be picked, so an empty result shows that rejecting drops
        // it.
        const std::optional<CanSignalPick> cancelled = runEntry<std::optional<CanSignalPick>>(
            [&](QWidget *p) { return chooseCanSignal(nullptr, tree, DataRoute(), "Engine.Temp", p, false); },
            [](CanSignalDialog *d) { d->reject(); });
        QVERIFY(!cancelled);

        // Only the route: one connection, the list disabled.
        int offered = 0;
        // The last argument limits the dialog to the given route. The lambda leaves the dialog
        // open, and the 50 ms timer of runEntry() ends it.
        runEntry<std::optional<CanSignalPick>>(
            [&](QWidget *p) { return chooseCanSignal(nullptr, tree, DataRoute{"can2", ""}, QString(), p, true); },
            [&](CanSignalDialog *d) {
                offered = connections(d)->count();
                QVERIFY(!connections(d)->isEnabled());
            });
        QCOMPARE(offered, 1);

        // Several picks; a double click does nothing there.
        const QList<CanSignalPick> picks = runEntry<QList<CanSignalPick>>(
            [&](QWidget *p) { return chooseCanSignals(nullptr, tree, DataRoute{"can2", ""}, 3, p); },
            [](CanSignalDialog *d) {
                doubleClickRow(table(d), 0);
                // If this fails, only the lambda is left: the timer then rejects the dialog, the
                // list comes back empty and the size check below fails as well.
                QVERIFY(d->isVisible());
                table(d)->item(0, 0)->setCheckState(Qt::Checked);
                QTest::mouseClick(d->yesButton(), Qt::LeftButton);
            });
        // Has to come before first(), which must not be called on an empty list.
        QCOMPARE(picks.size(), 1);
        QCOMPARE(pickText(picks.first()), QStringLiteral("can2|0x300.Solo|Solo|"));
        // A signal is ticked before the dialog is rejected, so the empty list shows that ticks do
        // not get through a cancel.
        const QList<CanSignalPick> none = runEntry<QList<CanSignalPick>>(
            [&](QWidget *p) { return chooseCanSignals(nullptr, tree, DataRoute(), 3, p); },
            [](CanSignalDialog *d) {
                table(d)->item(0, 0)->setCheckState(Qt::Checked);
                d->reject();
            });
        QVERIFY(none.isEmpty());
    }

    void mappingReferenceOfOneCard()
    {
        // The title is expected to be the header text of column 1, the column passed to the call,
        // so the table needs its header labels set.
        QTableWidget mapping(1, 2);
        mapping.setHorizontalHeaderLabels({"目标", "反馈"});
        const QJsonObject card = widgets().at(0).toObject();
        QString title;
        int offered = 0;
        const std::optional<CanSignalPick> pick = runEntry<std::optional<CanSignalPick>>(
            [&](QWidget *p) {
                return pickCanMappingReference(nullptr, card, "can1", &mapping, p, false, 1, "Engine.Rpm");
            },
            [&](CanSignalDialog *d) {
                title = d->windowTitle();
                offered = connections(d)->count();
                QTest::mouseClick(d->yesButton(), Qt::LeftButton);
            });
        QCOMPARE(title, QStringLiteral("反馈"));
        // Only the one card is passed, so the choice is between its two channels, and can2 is not
        // offered.
        QCOMPARE(offered, 2);
        QCOMPARE(pickText(pick), QStringLiteral("can1|Engine.Rpm|Rpm|CAN0"));
    }

    void stacksWhenNarrow()
    {
        QWidget window;
        window.resize(1300, 800);
        window.show();
        // The window is the parent and deletes the dialog, so a plain pointer is enough here.
        auto *d = new CanSignalDialog(nullptr, collectCanSignalSources(widgets(), DataRoute()), DataRoute(), QString(),
                                      false, &window, 0, false, QString());
        d->show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Tells the layout from the geometry: side by side means the table starts right of the map
        // and above the map's lower edge. Pending events are handled first so that a resize has
        // reached the layout.
        const auto sideBySide = [d] {
            QApplication::processEvents();
            const QRect map = bits(d)->geometry();
            const QRect rows = table(d)->geometry();
            return rows.left() >= map.right() && rows.top() < map.bottom();
        };
        QVERIFY(sideBySide());
        window.resize(860, 800); // content area 812 wide
        // The new layout may need several passes of the event loop, so the check is repeated until
        // it holds or times out.
        QTRY_VERIFY(!sideBySide());
        // Not being side by side could also mean overlapping, so this checks that the table lies
        // fully below the map.
        QVERIFY(table(d)->geometry().top() > bits(d)->geometry().bottom());
        window.resize(1300, 800);
        QTRY_VERIFY(sideBySide());
    }

    void sampleSelectsItsMessage()
    {
        Dialog d = picker();
        sample(d.get())->setText(QStringLiteral("201#0120"));
        QCOMPARE(ids(d.get())->currentText(), QStringLiteral("0x201 · Body"));
        QCOMPARE(shownText(d.get(), "canSignalSampleStatus"), QStringLiteral("CAN · 样例 2 字节 · 定义 8 字节"));
        // The data is 01 20, so the first two signals read 1 and 0x20 = 32. The third lies beyond
        // the two bytes and says so instead of showing a number.
        QCOMPARE(column(d.get(), 5), QStringList({"1", "32", "样例过短"}));
        // The map has as many rows as the longer of sample and definition: 8 here for 2 bytes of
        // data, and 12 below for 12 bytes.
        QCOMPARE(bits(d.get())->model()->rowCount(), 8);

        // Data without an ID belongs to whichever message is current, so Body stays chosen.
        sample(d.get())->setText(QStringLiteral("01 02 03 04 05 06 07 08 09 0A 0B 0C"));
        QCOMPARE(ids(d.get())->currentText(), QStringLiteral("0x201 · Body"));
        QCOMPARE(shownText(d.get(), "canSignalSampleStatus"), QStringLiteral("CAN · 样例 12 字节 · 定义 8 字节"));
        QCOMPARE(bits(d.get())->model()->rowCount(), 12);
        QCOMPARE(column(d.get(), 5), QStringList({"1", "2", "5"}));

        // No message has ID 0x555. The choice stays on Body, but its three values go back to
        // dashes, since the data is not Body's.
        sample(d.get())->setText(QStringLiteral("555#01"));
        QCOMPARE(shownText(d.get(), "canSignalSampleStatus"), QStringLiteral("样例 ID 0x555 与当前报文不匹配"));
        QCOMPARE(column(d.get(), 5), QStringList(3, QStringLiteral("—")));
        // Twenty digits are ten bytes, more than the 8 allowed after a single #.
        sample(d.get())->setText(QStringLiteral("201#01020304050607080910"));
        QCOMPARE(shownText(d.get(), "canSignalSampleStatus"),
                 QStringLiteral("CAN 数据最多 8 字节，CAN FD 请用 ID##标志数据"));
        sample(d.get())->clear();
        QCOMPARE(shownText(d.get(), "canSignalSampleStatus"), QStringLiteral("CAN · 定义 8 字节 · 单元格显示位编号"));
        QCOMPARE(bits(d.get())->model()->rowCount(), 8);
    }

    void sampleKinds_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("sample");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("bytes");
        QTest::newRow("FD definition") << "0x300 · FdWide" << "" << "CAN FD · 定义 64 字节 · 单元格显示位编号" << 64;
        QTest::newRow("inline message") << "0x123" << "" << "CAN · 定义 8 字节 · 单元格显示位编号" << 8;
        QTest::newRow("value table") << "0x1A0 · Engine" << "1A0#E80350A01FF0FF00" << "CAN · 样例 8 字节 · 定义 8 字节"
                                     << 8;
    }
    void sampleKinds()
    {
        QFETCH(QString, message);
        // This local variable hides the helper function of the same name, so the calls below have
        // to be written ::sample().
        QFETCH(QString, sample);
        Dialog d = picker();
        selectMessage(d.get(), message);
        ::sample(d.get())->setText(sample);
        QTEST(shownText(d.get(), "canSignalSampleStatus"), "status");
        QTEST(bits(d.get())->model()->rowCount(), "bytes");
        if (message == QLatin1String("0x1A0 · Engine")) {
            // Speed is E8 03, low byte first: 0x03E8 = 1000, times 0.1 gives 100.0. Temp is 0x50 =
            // 80, minus 40 gives 40. Gear is the upper half of byte 3, A0, which is 10. Rpm takes
            // bytes 4 and 5, high byte first: 0x1FF0 = 8176, shown as 2044.0. Extra is byte 6, FF
            // = 255.
            QCOMPARE(column(d.get(), 5),
                     QStringList({"100.0 km/h", "40 C", "10", "2044.0 rpm", "255"}));
            ::sample(d.get())->setText(QStringLiteral("1A0#E80350001FF0FF00"));
            // Byte 3 is now 00, so Gear is 0, which has a text in the value table; the 10 before
            // it had none and was shown as a bare number.
            QCOMPARE(column(d.get(), 5).at(2), QStringLiteral("0 · Neutral"));
        }
    }

    // Each row changes one thing between two openings, the file or the text, so a result kept from
    // the first opening would show up as the old length.
    void reopensOnWhatChanged_data()
    {
        QTest::addColumn<QByteArray>("dbc"); // empty: the file stays as it is
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        const QString classic8 = QStringLiteral("CAN · 定义 8 字节 · 单元格显示位编号");
        // replace() works in place, so it is given a copy of the constant. Exchanging one digit
        // for another keeps the size of the file.
        QTest::newRow("file read again") << QByteArray(kSmallDbc).replace("Engine: 8", "Engine: 6") << kSmallText
                                         << "0x100 · Engine" << classic8 << "CAN · 定义 6 字节 · 单元格显示位编号";
        // B covers bits 80 to 87 and ends in byte 10, so 11 bytes are needed. CAN FD has no such
        // length, and the next one is 12.
        QTest::newRow("inline text changed") << QByteArray() << kSmallText + "\n0x200 B : 80|8@1+" << "0x200" << classic8
                                             << "CAN FD · 定义 12 字节 · 单元格显示位编号";
    }
    void reopensOnWhatChanged()
    {
        QFETCH(QByteArray, dbc);
        QFETCH(QString, text);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("small.dbc"));
        // True only if all bytes were taken. The file is closed when f goes out of scope, before a
        // dialog reads it.
        const auto write = [&path](const QByteArray &bytes) {
            QFile f(path);
            return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
        };
        // The card has no channels, so its route has an empty endpoint.
        const auto open = [&path](const QString &signalText) {
            const QJsonObject properties{{"dbcFile", path}, {"canSignals", signalText}};
            const QJsonArray tree{QJsonObject{{"id", "can1"}, {"type", "CanConfigCard"}, {"properties", properties}}};
            return picker(QString(), false, 0, DataRoute{"can1", ""}, tree);
        };
        QVERIFY(write(kSmallDbc));
        // Taken before the file is written again, so that the later time can be set relative to
        // the first one. Two quick writes could otherwise end up with the same time.
        const QDateTime time = QFileInfo(path).lastModified();
        Dialog first = open(kSmallText);
        selectMessage(first.get(), message);
        QTEST(shownText(first.get(), "canSignalSampleStatus"), "before");

        if (!dbc.isEmpty()) {
            // The same size under a later time: only the time tells the file changed.
            QVERIFY(write(dbc));
            // setFileTime() works only on an open file, which is why the file is opened again
            // after write() has closed it.
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite) && f.setFileTime(time.addSecs(5), QFileDevice::FileModificationTime));
        }
        // The first dialog still exists at this point, so the second must pick up the change
        // without the first being closed.
        Dialog second = open(text);
        selectMessage(second.get(), message);
        QTEST(shownText(second.get(), "canSignalSampleStatus"), "after");
    }

    void messageWithoutDefinition()
    {
        // The text does not build: its messages stay listed without a definition.
        Dialog d = picker(QString(), false, 0, DataRoute{"can1", "CAN0"},
                          widgets(QStringLiteral("0x555 A : 0|8@1+\n0x555 A : 8|8@1+")));
        selectMessage(d.get(), "0x555");
        // Both rows named A are listed, though two signals of one name in one message keep the
        // text from building.
        QCOMPARE(column(d.get(), 0), QStringList({"A", "A"}));
        QCOMPARE(shownText(d.get(), "canSignalSampleStatus"), QString());
        sample(d.get())->setText(QStringLiteral("01 02"));
        // The length of the definition counts as 0, and the map takes its two rows from the sample
        // alone.
        QCOMPARE(shownText(d.get(), "canSignalSampleStatus"), QStringLiteral("CAN · 样例 2 字节 · 定义 0 字节"));
        QCOMPARE(bits(d.get())->model()->rowCount(), 2);
    }

    // The range is left out when both limits are equal. The limits shown are physical values:
    // Speed's 16 raw bits end at 65535 × 0.1 = 6553.5, and Temp's signed byte runs from -128 - 40
    // = -168 to 127 - 40 = 87.
    void detailsLine_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("details");
        QTest::newRow("unsigned, unit, range") << "0x1A0 · Engine" << 0
                                               << "Engine.Speed · 无符号 · 比例 0.1 · 偏移 0 · 单位 km/h · 范围 0～6553.5";
        QTest::newRow("signed") << "0x1A0 · Engine" << 1 << "Engine.Temp · 有符号 · 比例 1 · 偏移 -40 · 单位 C · 范围 -168～87";
        QTest::newRow("equal limits: no range") << "0x201 · Body" << 2 << "Body.Far · 无符号 · 比例 1 · 偏移 0";
        QTest::newRow("float") << "0x00000900" << 0 << "0x00000900.High · Float32 · 比例 1 · 偏移 0";
    }
    void detailsLine()
    {
        QFETCH(QString, message);
        QFETCH(int, row);
        Dialog d = picker();
        selectMessage(d.get(), message);
        // Changing the current row is enough to update the details line; no click is needed.
        table(d.get())->setCurrentCell(row, 0);
        QTEST(shownText(d.get(), "canSignalDetails"), "details");
    }

    void bitClicksSelectSignals()
    {
        Dialog d = picker();
        d->show();
        QVERIFY(QTest::qWaitForWindowExposed(d.get()));
        BitMapView *view = bits(d.get());
        // Each row of the map is a byte, with bit 7 in column 0 and bit 0 in column 7. Bit 20 is
        // thus row 2, column 3. The cell is scrolled into view first, as a click outside the
        // viewport would miss it.
        const auto click = [view](int bit) {
            const QModelIndex cell = view->model()->index(bit / 8, 7 - bit % 8);
            view->scrollTo(cell);
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
        };
        // Temp is made current first because the table opens on row 0; the click on bit 20 must
        // then leave it selected.
        table(d.get())->setCurrentCell(1, 0); // Temp, bits 16..23
        click(20);
        QCOMPARE(currentSignal(d.get()), QStringLiteral("Temp"));
        click(29); // Gear: 31..28
        QCOMPARE(currentSignal(d.get()), QStringLiteral("Gear"));
        // Extra ends at bit 55, so bit 60 belongs to no signal, and such a click must leave the
        // selection alone.
        click(60); // nobody's
        QCOMPARE(currentSignal(d.get()), QStringLiteral("Gear"));
        click(5); // Speed
        QCOMPARE(currentSignal(d.get()), QStringLiteral("Speed"));
    }

    void themeSwitchRedrawsWithoutScrolling()
    {
        Dialog d = picker();
        d->resize(1200, 700);
        d->show();
        QVERIFY(QTest::qWaitForWindowExposed(d.get()));
        // Its 64 rows do not fit into the window, which gives the scroll bar a range to move in.
        selectMessage(d.get(), "0x300 · FdWide");
        BitMapView *view = bits(d.get());
        QCOMPARE(view->model()->rowCount(), 64);
        QScrollBar *bar = view->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        // Scrolled to the end on purpose: at position 0 a view that jumps back to the top would go
        // unnoticed.
        bar->setValue(bar->maximum());
        const int position = bar->value();
        // Reads the colour of bit 0 from the model, which works although row 0 is scrolled out of
        // sight.
        const QColor light = view->model()->index(0, 7).data(Qt::BackgroundRole).value<QBrush>().color();
        QVERIFY(light.isValid());
        SableQt::ThemeManager::instance()->setTheme(SableQt::Theme::Dark);
        const QColor dark = view->model()->index(0, 7).data(Qt::BackgroundRole).value<QBrush>().color();
        // The theme manager is shared by the whole program, so the light theme is set back before
        // the checks; a failing one returns at once and would leave the dark theme on.
        SableQt::ThemeManager::instance()->setTheme(SableQt::Theme::Light);
        QVERIFY(dark.isValid());
        QVERIFY(dark != light);
        // The theme has changed twice by now, and neither change may have moved the view.
        QCOMPARE(bar->value(), position);
    }
};

QTEST_MAIN(TestCanSignalDialog)
#include "tst_cansignaldialog.moc"
