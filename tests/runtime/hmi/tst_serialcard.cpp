// The serial card against a socat pty pair and the in-process virtual pair.
#include "comm/link/link.h"
#include "comm/modbus/modbusslave.h"
#include "common/peers.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/combobox.h"
#include "runtime/commhub.h"
#include "runtime/hmi/cards/serialcard.h"
#include "runtime/hmi/runtimecontext.h"
#include "runtime/hmi/widgetregistry.h"

#include <QGridLayout>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTest>
#include <memory>

using namespace vtl;

namespace {

// The registry hands back a base HmiWidget pointer, so the cast confirms that the type name really
// produced a serial card. Anything else is deleted here and the caller gets null. The card is
// created without a parent, which leaves the returned unique_ptr as its sole owner.
std::unique_ptr<SerialConfigCardWidget> makeSerialCard(const QJsonObject &properties, const QString &id)
{
    HmiWidget *widget = createWidget(QStringLiteral("SerialConfigCard"), properties, nullptr, QString());
    auto *card = dynamic_cast<SerialConfigCardWidget *>(widget);
    if (!card) {
        delete widget;
        return nullptr;
    }
    // The qualified name picks QObject's own setProperty. The id has to be in place before
    // attachRuntime, because the link is then expected to report it as its cardId.
    card->QObject::setProperty("vtlWidgetId", id);
    return std::unique_ptr<SerialConfigCardWidget>(card);
}

// Offers a port that the system enumeration does not list (a pty end) and picks it.
void offerPort(SerialConfigCardWidget &card, const QString &name)
{
    // The name goes in twice, as the shown text and as the item data; the empty icon just fills
    // the argument between them.
    card.portCombo()->addItem(name, QIcon(), name);
    // The new item is the last one, so with three ports already listed it gets index 3. Selecting
    // it makes the card react as it would to a user's choice.
    card.portCombo()->setCurrentIndex(card.portCombo()->count() - 1);
}

// Grid cells in row order: the widgets of the summary grid, nested rows flattened.
QList<QWidget *> gridWidgets(QLayout *layout)
{
    // The layout must not be null, since its count is read straight away. An item that is neither
    // a widget nor a layout, such as a spacer, adds nothing to the list.
    QList<QWidget *> widgets;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (item->widget())
            widgets.append(item->widget());
        else if (item->layout())
            widgets += gridWidgets(item->layout());
    }
    return widgets;
}

} // namespace

// Each test builds its own card, and where a runtime is needed the context is declared before the
// card. Locals are destroyed in reverse order, so the card goes first and never outlives the
// context it is attached to. Slots ending in _data supply the rows for the test of the same name.
class TestSerialCard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Follows one link through its whole life: created on attach, opened by a click, carrying a
    // line from the far end to the hub, closed by a second click, then opened again so that
    // detachRuntime meets a live connection.
    void connectsToAPtyAndRegistersUnderTheWidgetId()
    {
        vtltest::PtyPair pty;
        QVERIFY2(pty.start(), "no socat pty pair (socat missing?)");
        RuntimeContext context;
        auto card = makeSerialCard(QJsonObject{{QStringLiteral("defaultBaud"), QStringLiteral("9600")},
                                               {QStringLiteral("defaultParser"), QStringLiteral("line")}},
                                   QStringLiteral("serial1"));
        QVERIFY(card);
        // The link belongs to the attached state: there is none before attachRuntime, and it is
        // gone again after detachRuntime.
        QVERIFY(!card->link());
        card->attachRuntime(&context);
        QVERIFY(card->link());
        QCOMPARE(card->link()->cardId(), QStringLiteral("serial1"));
        QCOMPARE(card->statusText(), QStringLiteral("未连接"));
        // Offered after attaching, because attachRuntime leaves a port it cannot find unselected,
        // as unknownDefaultPortAsksToChooseOne shows.
        offerPort(*card, pty.first);

        // The spy is set up before the port opens, so a message that arrives early is still
        // counted.
        QSignalSpy received(context.commHub(), &CommHub::messageReceived);
        QTest::mouseClick(card->connectButton(), Qt::LeftButton);
        // Keeps the event loop running until the card reports the connection, so the open may
        // finish after the click has returned.
        QTRY_VERIFY(card->isConnected());
        // A real port's status joins port name and baud rate, for example "/dev/pts/5 @ 9600". The
        // rate comes from defaultBaud.
        QCOMPARE(card->statusText(), QStringLiteral("%1 @ %2").arg(pty.first, QStringLiteral("9600")));
        QCOMPARE(card->connectButton()->text(), QStringLiteral("断开"));
        // Port and line settings are locked while connected and become available again after the
        // disconnect below.
        QVERIFY(!card->portCombo()->isEnabled());
        QVERIFY(!card->baudCombo()->isEnabled());
        QCOMPARE(context.commHub()->connectedLinks(QStringLiteral("serial1")), QList<Link *>{card->link()});

        // The far end's line reaches the hub under the card.
        QSerialPort far;
        // The test plays the device by opening the other end of the pair itself. What it writes
        // here arrives at the port the card holds open.
        far.setPortName(pty.second);
        QVERIFY(far.open(QIODevice::ReadWrite));
        // The line ending matters: the card was created with the "line" parser, so the terminator
        // completes the message.
        far.write("hello\r\n");
        // Pushes the bytes out without depending on the event loop; the wait gives up after 2000
        // ms.
        QVERIFY(far.waitForBytesWritten(2000));
        QTRY_VERIFY(!received.isEmpty());
        // at(0) is the first emission and at(1) its second argument, the data source. Its cardId
        // is the widget id set in makeSerialCard.
        QCOMPARE(received.at(0).at(1).value<DataSource>().cardId, QStringLiteral("serial1"));

        // The same button disconnects, since a click toggles the connection.
        QTest::mouseClick(card->connectButton(), Qt::LeftButton);
        QTRY_VERIFY(!card->isConnected());
        QCOMPARE(card->statusText(), QStringLiteral("未连接"));
        QVERIFY(card->portCombo()->isEnabled());

        // Detaching closes, unregisters and deletes the link.
        QTest::mouseClick(card->connectButton(), Qt::LeftButton);
        QTRY_VERIFY(card->isConnected());
        // A QPointer turns null when its object is destroyed. It therefore proves that the link
        // was deleted, not merely that the card forgot its pointer. The check follows
        // detachRuntime with no event loop in between, so a deferred deletion would fail it.
        QPointer<Link> link = card->link();
        card->detachRuntime();
        QVERIFY(!link);
        QVERIFY(context.commHub()->connectedLinks(QString()).isEmpty());
        QCOMPARE(card->statusText(), QStringLiteral("未连接"));
    }

    // Two failing attempts in quick succession must yield a single notice. The count is read
    // without waiting, so the notice has to be emitted during the toggleConnection calls.
    void openFailureIsNotifiedOncePerWindow()
    {
        RuntimeContext context;
        auto card = makeSerialCard(QJsonObject(), QStringLiteral("serial1"));
        card->attachRuntime(&context);
        offerPort(*card, QStringLiteral("/dev/vantelo-no-such-port"));
        QSignalSpy notices(&context, &RuntimeContext::notificationRequested);
        card->toggleConnection();
        card->toggleConnection();
        // The port's own error and the open failure carry the same text: one notice.
        QCOMPARE(notices.size(), 1);
        // Either title is accepted, because the port's error and the failed open can both be the
        // first to report. The message comes from the system, so below it just has to be
        // non-empty.
        QVERIFY(QStringList({QStringLiteral("打开串口失败"), QStringLiteral("串口错误")})
                    .contains(notices.at(0).at(0).toString()));
        QVERIFY(!notices.at(0).at(1).toString().isEmpty());
        QCOMPARE(notices.at(0).at(2).toString(), QStringLiteral("错误"));
        // The arguments are read by position: title, message, kind and a number. That number is
        // 4000 for this error and 2000 for the missing-port warning in the next test.
        QCOMPARE(notices.at(0).at(3).toInt(), 4000);
        QVERIFY(!card->isConnected());
        QCOMPARE(card->statusText(), QStringLiteral("未连接"));
    }

    // The same card is checked before and after attaching. A configured port that is not present
    // stays visible at first, but is dropped from the selection once a runtime is attached.
    void unknownDefaultPortAsksToChooseOne()
    {
        RuntimeContext context;
        auto card = makeSerialCard(QJsonObject{{QStringLiteral("defaultPortName"), QStringLiteral("/dev/vantelo-absent")}},
                                   QStringLiteral("serial1"));
        // The designer shows the project's port as it is.
        QCOMPARE(card->portCombo()->currentData().toString(), QStringLiteral("/dev/vantelo-absent"));
        card->attachRuntime(&context);
        // Index -1 means that nothing is selected, so the combo box shows its prompt instead of a
        // port name.
        QCOMPARE(card->portCombo()->currentIndex(), -1);
        QCOMPARE(card->portCombo()->text(), QStringLiteral("选择串口"));
        // Created after attachRuntime, so the counts below cover the clicks alone.
        QSignalSpy notices(&context, &RuntimeContext::notificationRequested);
        QTest::mouseClick(card->connectButton(), Qt::LeftButton);
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.at(0).at(0).toString(), QStringLiteral("提示"));
        QCOMPARE(notices.at(0).at(1).toString(), QStringLiteral("请先选择串口"));
        QCOMPARE(notices.at(0).at(2).toString(), QStringLiteral("警告"));
        QCOMPARE(notices.at(0).at(3).toInt(), 2000);
        // Not rate-limited.
        QTest::mouseClick(card->connectButton(), Qt::LeftButton);
        QCOMPARE(notices.size(), 2);
    }

    void virtualPortHasNoLineParameters_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<bool>("lineParameters");
        QTest::newRow("virtual A") << "virtual:A" << false;
        QTest::newRow("virtual B") << "virtual:B" << false;
        QTest::newRow("real port") << "/dev/ttyS0" << true;
        // The comparison is case-sensitive: "virtual:a" is treated as an ordinary port name and
        // keeps its line parameters, unlike "virtual:A".
        QTest::newRow("case matters") << "virtual:a" << true;
    }

    // No runtime is attached, so the enabling must follow from the port selection alone.
    void virtualPortHasNoLineParameters()
    {
        QFETCH(QString, port);
        QFETCH(bool, lineParameters);
        auto card = makeSerialCard(QJsonObject(), QStringLiteral("serial1"));
        offerPort(*card, port);
        QCOMPARE(card->baudCombo()->isEnabled(), lineParameters);
        QCOMPARE(card->dataBitsRow()->isEnabled(), lineParameters);
        QCOMPARE(card->flowCombo()->isEnabled(), lineParameters);
        // Port and parser stay selectable in all four rows; a virtual port loses just its line
        // settings.
        QVERIFY(card->portCombo()->isEnabled());
        QVERIFY(card->parserCombo()->isEnabled());
        // Back to a real port enables them again.
        offerPort(*card, QStringLiteral("/dev/ttyS1"));
        QVERIFY(card->baudCombo()->isEnabled());
    }

    // Follows end A through its states while B comes and goes: waiting for the other end, paired,
    // then waiting again. A's own connection is not toggled after the first open.
    void virtualPairWaitsForTheOtherEnd()
    {
        RuntimeContext context;
        auto a = makeSerialCard(QJsonObject{{QStringLiteral("defaultPortName"), QStringLiteral("virtual:A")}},
                                QStringLiteral("a"));
        auto b = makeSerialCard(QJsonObject{{QStringLiteral("defaultPortName"), QStringLiteral("virtual:B")}},
                                QStringLiteral("b"));
        a->attachRuntime(&context);
        b->attachRuntime(&context);
        // The item data "virtual:A" is shown under a readable name, and the same name serves as
        // the status text once both ends are open.
        QCOMPARE(a->portCombo()->currentText(), QStringLiteral("虚拟串口 A"));
        a->toggleConnection();
        // Checked without waiting: opening one end succeeds at once and counts as connected even
        // though nobody is on the other end.
        QVERIFY(a->isConnected());
        QCOMPARE(a->statusText(), QStringLiteral("等待另一端"));
        QCOMPARE(a->connectButton()->text(), QStringLiteral("断开"));
        b->toggleConnection();
        // A learns of B's opening through the event loop, so its status is polled. B's status can
        // be compared directly afterwards.
        QTRY_COMPARE(a->statusText(), QStringLiteral("虚拟串口 A"));
        QCOMPARE(b->statusText(), QStringLiteral("虚拟串口 B"));
        b->toggleConnection();
        // When B closes, A falls back to waiting and not to disconnected.
        QTRY_COMPARE(a->statusText(), QStringLiteral("等待另一端"));
        QCOMPARE(b->statusText(), QStringLiteral("未连接"));
    }

    // A card acting as a Modbus slave adds the slave's own status to its label, while statusText
    // keeps the plain link status. The second card, without a role setting, shows no addition.
    void localSlaveIsNamedInTheStatusLine()
    {
        RuntimeContext context;
        auto slave = makeSerialCard(QJsonObject{{QStringLiteral("defaultPortName"), QStringLiteral("virtual:A")},
                                                {QStringLiteral("modbusRole"), QStringLiteral("从站")},
                                                {QStringLiteral("defaultParser"), QStringLiteral("modbus")}},
                                    QStringLiteral("a"));
        auto master = makeSerialCard(QJsonObject{{QStringLiteral("defaultPortName"), QStringLiteral("virtual:B")}},
                                     QStringLiteral("b"));
        slave->attachRuntime(&context);
        master->attachRuntime(&context);
        QVERIFY(slave->modbusSlave());
        slave->toggleConnection();
        master->toggleConnection();
        // Waits on the label and not on statusText, because the addition appears there alone. The
        // prefix matches once both ends of the pair are open.
        QTRY_VERIFY(slave->statusLabel()->text().startsWith(QStringLiteral("虚拟串口 A · ")));
        // Both sides are read back to back with no event loop between them, so the slave's status
        // cannot change halfway through the comparison.
        QCOMPARE(slave->statusLabel()->text(),
                 QStringLiteral("虚拟串口 A · ") + slave->modbusSlave()->statusText());
        // The bare status stays what the link says.
        QCOMPARE(slave->statusText(), QStringLiteral("虚拟串口 A"));
        QCOMPARE(master->statusLabel()->text(), QStringLiteral("虚拟串口 B"));
    }

    void displayModesChooseTheRows_data()
    {
        // labels is the number of row captions expected in the grid. header tells whether title
        // and status are visible; the detail label is expected to be the opposite.
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("labels");
        QTest::addColumn<bool>("header");
        QTest::newRow("full") << "完整" << 5 << true;
        QTest::newRow("compact") << "简洁" << 2 << true;
        QTest::newRow("single line") << "单行" << 0 << false;
    }

    void displayModesChooseTheRows()
    {
        QFETCH(QString, mode);
        QFETCH(int, labels);
        QFETCH(bool, header);
        auto card = makeSerialCard(QJsonObject{{QStringLiteral("displayMode"), mode},
                                               {QStringLiteral("defaultBaud"), QStringLiteral("19200")}},
                                   QStringLiteral("serial1"));
        // A fixed width keeps the position checks below independent of the card's default size.
        card->resize(420, card->height());
        card->show();
        // isVisible stays false for the children of a hidden window, and their geometry is settled
        // once the card is shown, so the checks have to wait for this.
        QVERIFY(QTest::qWaitForWindowExposed(card.get()));
        const QList<QWidget *> cells = gridWidgets(card->findChild<QGridLayout *>());
        int rowLabels = 0;
        for (QWidget *cell : cells) {
            // The detail label is a label too but not a row caption, so it is left out of the
            // count. Otherwise the single-line row could not expect 0.
            if (qobject_cast<SableQt::SableLabelBase *>(cell) && cell != card->detailLabel())
                ++rowLabels;
        }
        QCOMPARE(rowLabels, labels);
        QCOMPARE(card->titleLabel()->isVisible(), header);
        QCOMPARE(card->statusLabel()->isVisible(), header);
        QCOMPARE(card->detailLabel()->isVisible(), !header);
        QVERIFY(card->connectButton()->isVisible());
        QCOMPARE(card->baudCombo()->currentData().toString(), QStringLiteral("19200"));
        if (!header) {
            // At least 90 px, and never narrower than the rate it shows.
            QVERIFY(card->baudCombo()->width() >= 90);
            QVERIFY(card->baudCombo()->width() >= card->baudCombo()->sizeHint().width());
            // From left to right: baud rate, button, detail. QRect::right() is left + width - 1,
            // so a box at 0 that is 90 wide ends at 89 and a neighbour starting at 90 passes.
            QVERIFY(card->connectButton()->geometry().left() >= card->baudCombo()->geometry().right());
            QVERIFY(card->detailLabel()->geometry().left() >= card->connectButton()->geometry().right());
        } else {
            // The button sits right of the last row's input.
            QWidget *last = mode == QStringLiteral("简洁") ? static_cast<QWidget *>(card->baudCombo())
                                                          : static_cast<QWidget *>(card->parserCombo());
            QVERIFY(card->connectButton()->geometry().left() >= last->geometry().right());
            // Compares the vertical centres with a tolerance of 4 pixels, so button and input may
            // differ slightly in height and still count as one row.
            QVERIFY(qAbs(card->connectButton()->geometry().center().y() - last->geometry().center().y()) <= 4);
        }

        // Switching the mode in the designer rebuilds the rows and keeps the choices.
        QJsonObject properties = card->properties();
        properties.insert(QStringLiteral("displayMode"), QStringLiteral("完整"));
        card->setProperties(properties);
        QVERIFY(card->titleLabel()->isVisible());
        QVERIFY(!card->detailLabel()->isVisible());
        QCOMPARE(card->baudCombo()->currentData().toString(), QStringLiteral("19200"));
        // QWIDGETSIZE_MAX is Qt's value for "no limit", so a width cap set for the single-line
        // layout must not survive the switch to the full one.
        QCOMPARE(card->baudCombo()->maximumWidth(), QWIDGETSIZE_MAX);
    }

    // With the status label hidden in this mode, the detail label has to carry the status: an
    // attached but unopened card reads 未连接.
    void singleLineToolTipCarriesTheDetail()
    {
        RuntimeContext context;
        auto card = makeSerialCard(QJsonObject{{QStringLiteral("displayMode"), QStringLiteral("单行")}},
                                   QStringLiteral("serial1"));
        card->attachRuntime(&context);
        QCOMPARE(card->detailLabel()->text(), QStringLiteral("未连接"));
    }
};

QTEST_MAIN(TestSerialCard)
#include "tst_serialcard.moc"
