// The S7 card against Snap7's own server: layout by width, the designer and running
// states, connecting with the project's or the typed settings, refused settings, failures
// with and without retrying, the notice memory, and the worker's thread at the end.
#include "runtime/hmi/cards/s7card.h"

#include "comm/s7/s7client.h"
#include "comm/s7/s7testpeer.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/lineedit.h"
#include "kit/components/edit/spinbox.h"
#include "runtime/hmi/displaytestkit.h"
#include "runtime/hmi/runtimecontext.h"

#include <QDir>
#include <QGridLayout>
#include <QSignalSpy>
#include <QTest>

#include "common/ports.h"

using namespace vtl;

namespace {

const QString kPlcId = QStringLiteral("plc1");
// Expected word for word both as the status label's tooltip and as the text of the notice.
const QString kBadSettings = QStringLiteral("S7 连接参数无效，请检查 IPv4 地址、机架、插槽、端口与周期");

// Linux lists one directory per thread of the process under this path. Where it does not exist the
// result is 0.
int threadCount()
{
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// A running page holding one S7 card; notices are recorded.
struct S7Page
{
    // The spy is connected before attachRuntime(), because with autoConnect set a refusal is
    // reported during that call. The widget is entered under its id first, so the id is in place
    // when the card starts.
    explicit S7Page(const QJsonObject &properties)
        : card(displaytest::make<S7ConfigCardWidget>("S7ConfigCard", properties))
        , notices(&context, &RuntimeContext::notificationRequested)
    {
        context.addWidget(kPlcId, card.get());
        card->attachRuntime(&context);
    }

    QString status() const { return card->statusLabel()->text(); }
    QString buttonText() const { return card->connectButton()->text(); }
    // Not the opposite of inputsDisabled(): if only some of the five inputs were enabled, both
    // would return false, so a half-switched card fails either check.
    bool inputsEnabled() const
    {
        return card->hostEdit()->isEnabled() && card->portSpin()->isEnabled() && card->rackSpin()->isEnabled()
               && card->slotSpin()->isEnabled() && card->typeCombo()->isEnabled();
    }
    bool inputsDisabled() const
    {
        return !card->hostEdit()->isEnabled() && !card->portSpin()->isEnabled() && !card->rackSpin()->isEnabled()
               && !card->slotSpin()->isEnabled() && !card->typeCombo()->isEnabled();
    }
    // A real click, which a disabled button ignores; calling the handler directly would miss that.
    void press() { QTest::mouseClick(card->connectButton(), Qt::LeftButton); }

    // Declared first, so it is built before the card and destroyed after it. The card can still
    // reach its context while it goes.
    RuntimeContext context;
    std::unique_ptr<S7ConfigCardWidget> card;
    QSignalSpy notices;
};

// Settings for a server on this machine. The title is expected again as the first field of a
// notice.
QJsonObject plc(quint16 port, bool autoConnect, bool autoReconnect = true, int interval = 1000)
{
    return QJsonObject{{"host", "127.0.0.1"},          {"port", port},
                       {"autoConnect", autoConnect},   {"autoReconnect", autoReconnect},
                       {"reconnectInterval", interval}, {"title", "Line 3 PLC"}};
}

} // namespace

// One server runs for all cases, while each case makes its own page with its own context and
// client. Connecting runs on a worker, so results are waited for, whereas button and inputs are
// checked right after a press.
class TestS7Card : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // If the server does not start, Qt Test runs none of the cases. m_server.port is read only
    // after this.
    void initTestCase() { QVERIFY(m_server.start()); }

    // The two rows lie on either side of the switch: 760 is the first width with the single strip.
    void laysOutByWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("wide");
        QTest::newRow("759 four columns") << 759 << false;
        QTest::newRow("760 one strip") << 760 << true;
    }
    void laysOutByWidth()
    {
        QFETCH(int, width);
        QFETCH(bool, wide);
        auto card = displaytest::make<S7ConfigCardWidget>("S7ConfigCard");
        QVERIFY(card);
        // Shown first, because a hidden widget would not get the resize events that choose the
        // layout.
        card->show();
        card->resize(width, 200);
        QGridLayout *grid = card->grid();
        // Returns row, column, row span and column span, the order of the lists below.
        auto cell = [grid](QWidget *w) {
            int row, column, rowSpan, columnSpan;
            grid->getItemPosition(grid->indexOf(w), &row, &column, &rowSpan, &columnSpan);
            return QList<int>{row, column, rowSpan, columnSpan};
        };
        if (wide) {
            // One strip: the inputs share row 2 from column 0 on, with the button at its end in
            // column 5. The status stands in row 0 over columns 2 to 5.
            QCOMPARE(cell(card->connectButton()), (QList<int>{2, 5, 1, 1}));
            QCOMPARE(cell(card->hostEdit()), (QList<int>{2, 0, 1, 1}));
            QCOMPARE(cell(card->typeCombo()), (QList<int>{2, 4, 1, 1}));
            QCOMPARE(cell(card->statusLabel()), (QList<int>{0, 2, 1, 4}));
            QCOMPARE(grid->columnStretch(0), 1);
            // Stretch belongs to the grid, not to its items, so it survives when widgets are
            // placed anew. Each layout must also reset the columns the other one stretched, which
            // is why zeros are checked in both branches.
            QCOMPARE(grid->columnStretch(1), 0);
        } else {
            // Four columns: inputs stand in columns 1 and 3, which take the spare width, and the
            // host spans columns 1 to 3.
            QCOMPARE(cell(card->connectButton()), (QList<int>{4, 3, 1, 1}));
            QCOMPARE(cell(card->hostEdit()), (QList<int>{1, 1, 1, 3}));
            QCOMPARE(cell(card->typeCombo()), (QList<int>{2, 3, 1, 1}));
            QCOMPARE(cell(card->slotSpin()), (QList<int>{3, 3, 1, 1}));
            QCOMPARE(cell(card->statusLabel()), (QList<int>{4, 0, 1, 3}));
            QCOMPARE(grid->columnStretch(0), 0);
            QCOMPARE(grid->columnStretch(1), 1);
            QCOMPARE(grid->columnStretch(3), 1);
        }
        // Every widget is placed once, whichever layout came before.
        card->resize(wide ? 500 : 900, 200);
        // The width crosses the switch and comes back, for example 759, 900, 759. A widget added
        // without being taken out first would raise the count above 13.
        card->resize(width, 200);
        QCOMPARE(grid->count(), 13);
        // The rows differ between the layouts, so the card's minimum height must follow the one in
        // use.
        QVERIFY(card->minimumHeight() >= grid->minimumSize().height());
    }

    void designerCardTypesButCannotConnect()
    {
        auto card = displaytest::make<S7ConfigCardWidget>(
            "S7ConfigCard", QJsonObject{{"host", "10.0.0.5"}, {"connectionType", 3}, {"title", "<b>PLC</b>"}});
        QCOMPARE(card->hostEdit()->text(), QStringLiteral("10.0.0.5"));
        QCOMPARE(card->typeCombo()->currentText(), QStringLiteral("S7 Basic"));
        // Port and slot are not in the properties, so these are the card's defaults.
        QCOMPARE(card->portSpin()->value(), 102);
        QCOMPARE(card->slotSpin()->value(), 1);
        // Plain text shows the tags in the title as typed instead of making it bold.
        QCOMPARE(card->titleLabel()->textFormat(), Qt::PlainText);
        QCOMPARE(card->statusLabel()->text(), QStringLiteral("S7 未连接"));
        QCOMPARE(card->connectButton()->text(), QStringLiteral("连接"));
        // Without a runtime only the button is locked; the inputs stay usable.
        QVERIFY(!card->connectButton()->isEnabled());
        QVERIFY(card->hostEdit()->isEnabled());
        card->toggleConnection(); // the handler of a designer card does nothing
        QVERIFY(!card->isActive());
    }

    void connectsByHandWithTypedSettingsForThisRunOnly()
    {
        // The stored host and port differ from the server's, so reaching the connected state
        // proves that the typed values were used.
        S7Page page(QJsonObject{{"host", "10.255.255.1"}, {"port", 1}, {"autoConnect", false}});
        QCOMPARE(page.status(), QStringLiteral("S7 未连接"));
        QCOMPARE(page.buttonText(), QStringLiteral("连接"));
        QVERIFY(page.card->connectButton()->isEnabled());
        QVERIFY(page.inputsEnabled());

        page.card->hostEdit()->setText(QStringLiteral("127.0.0.1"));
        page.card->portSpin()->setValue(m_server.port);
        page.press();
        // Button and inputs switch as soon as the press is handled, before the connection is up,
        // so the settings cannot change under a running attempt.
        QCOMPARE(page.buttonText(), QStringLiteral("断开"));
        QVERIFY(page.inputsDisabled());
        QTRY_COMPARE_WITH_TIMEOUT(page.status(), QStringLiteral("S7 已连接"), 10000);
        // The typed values must not be written back into the project's properties.
        QCOMPARE(page.card->properties().value("host").toString(), QStringLiteral("10.255.255.1"));
        QCOMPARE(page.card->properties().value("port").toInt(), 1);

        page.press();
        QTRY_COMPARE(page.status(), QStringLiteral("S7 未连接"));
        QCOMPARE(page.buttonText(), QStringLiteral("连接"));
        QVERIFY(page.inputsEnabled());
        // Ending the connection by hand is not a failure and must not be announced.
        QCOMPARE(page.notices.count(), 0);
    }

    void connectsAtStartWhenTheProjectSaysSo()
    {
        S7Page page(plc(m_server.port, true));
        // Active already when the constructor returns; only the connection itself has to be waited
        // for.
        QVERIFY(page.card->isActive());
        QCOMPARE(page.buttonText(), QStringLiteral("断开"));
        QTRY_COMPARE_WITH_TIMEOUT(page.status(), QStringLiteral("S7 已连接"), 10000);
        QVERIFY(page.inputsDisabled());
    }

    void refusesBadTypedSettings_data()
    {
        QTest::addColumn<QString>("host");
        QTest::newRow("leading zero") << QStringLiteral("192.168.01.1");
        QTest::newRow("part above 255") << QStringLiteral("300.1.1.1");
        QTest::newRow("three parts") << QStringLiteral("10.0.1");
    }
    void refusesBadTypedSettings()
    {
        QFETCH(QString, host);
        // The port is the server's own, so the host is the only reason for a refusal.
        S7Page page(plc(m_server.port, false));
        page.card->hostEdit()->setText(host);
        page.press();
        // Checked without waiting: the settings are refused during the press, before any attempt
        // to connect.
        QCOMPARE(page.status(), QStringLiteral("连接失败"));
        QCOMPARE(page.card->statusLabel()->toolTip(), kBadSettings);
        QCOMPARE(page.buttonText(), QStringLiteral("连接"));
        QVERIFY(page.inputsEnabled());
        QVERIFY(!page.card->isActive());
        QCOMPARE(page.notices.count(), 1);
        QCOMPARE(page.notices.at(0).at(0).toString(), QStringLiteral("Line 3 PLC"));
        QCOMPARE(page.notices.at(0).at(1).toString(), kBadSettings);
        QCOMPARE(page.notices.at(0).at(2).toString(), QStringLiteral("错误"));
        QCOMPARE(page.notices.at(0).at(3).toInt(), 4000);
        // The same refusal again within the window: shown on the card, not notified again.
        page.press();
        QCOMPARE(page.notices.count(), 1);
    }

    void badProjectSettingsAreRefusedAtStart()
    {
        S7Page page(QJsonObject{{"host", "192.168.1.01"}, {"autoConnect", true}});
        QVERIFY(!page.card->isActive());
        QCOMPARE(page.status(), QStringLiteral("连接失败"));
        QCOMPARE(page.buttonText(), QStringLiteral("连接"));
        // The card stays usable after a refusal at start, so the settings can be corrected and
        // tried by hand.
        QVERIFY(page.card->connectButton()->isEnabled());
        QCOMPARE(page.notices.count(), 1);
    }

    void refusedConnectionWithoutRetryEndsIdle()
    {
        // Nothing listens on the port, and the second false turns retrying off, so a single failed
        // attempt must bring the card back to idle.
        S7Page page(plc(vtltest::freeLoopbackPort(), false, false));
        page.press();
        QCOMPARE(page.buttonText(), QStringLiteral("断开"));
        QTRY_COMPARE_WITH_TIMEOUT(page.status(), QStringLiteral("连接失败"), 10000);
        QCOMPARE(page.buttonText(), QStringLiteral("连接"));
        QVERIFY(page.inputsEnabled());
        // Only the fixed beginning is compared; what follows is the reason for the failure.
        QVERIFY(page.card->statusLabel()->toolTip().startsWith(QStringLiteral("S7 连接断开：")));
        QCOMPARE(page.notices.count(), 1);
    }

    void refusedConnectionWithRetryStaysActiveAndNoticesOnce()
    {
        // The short interval fits several attempts into the time in which an equal notice is held
        // back.
        S7Page page(plc(vtltest::freeLoopbackPort(), false, true, 150));
        QStringList seen;
        QObject::connect(page.context.s7Client(), &S7Client::statusChanged, page.card.get(),
                         [&seen](const QString &, bool, const QString &text) { seen.append(text); });
        page.press();
        // Several attempts within the notice window: the button keeps offering "断开".
        QTRY_VERIFY_WITH_TIMEOUT(seen.count(QStringLiteral("正在连接 S7…")) >= 3, 10000);
        QCOMPARE(page.buttonText(), QStringLiteral("断开"));
        QVERIFY(page.inputsDisabled());
        // Three attempts have begun, so at least two have ended before them, each with its own
        // message. Still just one notice may come of it.
        QVERIFY(seen.filter(QStringLiteral("S7 连接断开：")).size() >= 2);
        QCOMPARE(page.notices.count(), 1);
    }

    void noticeIsReArmedByAConnection()
    {
        // Kept for both failures, so that the second one produces the same text as the first.
        const quint16 dead = vtltest::freeLoopbackPort();
        S7Page page(plc(dead, false, false));
        page.press();
        QTRY_COMPARE_WITH_TIMEOUT(page.notices.count(), 1, 10000);
        // The inputs are locked until the card is idle, so this is waited for before the port is
        // changed.
        QTRY_COMPARE(page.buttonText(), QStringLiteral("连接"));

        page.card->portSpin()->setValue(m_server.port);
        page.press();
        QTRY_COMPARE_WITH_TIMEOUT(page.status(), QStringLiteral("S7 已连接"), 10000);
        page.press();
        QTRY_COMPARE(page.status(), QStringLiteral("S7 未连接"));

        // The same failure text within 4 s, but a connection came between: notified again.
        page.card->portSpin()->setValue(dead);
        page.press();
        QTRY_COMPARE_WITH_TIMEOUT(page.notices.count(), 2, 10000);
        // Equal texts show that the second notice came through because of the connection in
        // between, not because the message differed.
        QCOMPARE(page.notices.at(1).at(1), page.notices.at(0).at(1));
    }

    void ignoresOtherCards()
    {
        S7Page page(plc(m_server.port, false));
        // The signals carry a card id, and a card must act on its own only. Emitting them by hand
        // needs no second card.
        Q_EMIT page.context.s7Client()->statusChanged(QStringLiteral("other"), true, QStringLiteral("S7 已连接"));
        Q_EMIT page.context.s7Client()->errorOccurred(QStringLiteral("other"), QStringLiteral("boom"));
        QCOMPARE(page.status(), QStringLiteral("S7 未连接"));
        QCOMPARE(page.notices.count(), 0);
    }

    void detachingRemovesTheCardAndEndsItsThread()
    {
        QTest::qWait(500); // threads of earlier cases end first
        // The baseline for both checks at the end; a thread of an earlier case still running here
        // would make it too high.
        const int before = threadCount();
        {
            S7Page page(plc(m_server.port, true));
            // Once connected, the worker's thread surely exists and can be counted.
            QTRY_COMPARE_WITH_TIMEOUT(page.status(), QStringLiteral("S7 已连接"), 10000);
            QVERIFY(threadCount() > before);

            page.card->detachRuntime();
            // A detached card looks like one in the designer: the button is locked and the inputs
            // are free.
            QVERIFY(!page.card->connectButton()->isEnabled());
            QCOMPARE(page.buttonText(), QStringLiteral("连接"));
            QVERIFY(page.inputsEnabled());
            // No registration left: a start for the id does nothing.
            page.context.s7Client()->startCard(kPlcId);
            // An id the client does not know has state 0, so the start above created no entry.
            QCOMPARE(page.context.s7Client()->cardState(kPlcId), quint64(0));
            // The thread ends some time after detachRuntime() has returned, so the count is
            // polled.
            QTRY_COMPARE_WITH_TIMEOUT(threadCount(), before, 5000);

            // The same card can be attached again, and with autoConnect set it connects anew. The
            // page then leaves its scope while connected.
            page.card->attachRuntime(&page.context);
            QTRY_COMPARE_WITH_TIMEOUT(page.status(), QStringLiteral("S7 已连接"), 10000);
        }
        // The card destroyed while connected: its worker's thread ends too.
        QTRY_COMPARE_WITH_TIMEOUT(threadCount(), before, 5000);
    }

private:
    // A member of the test object, so it outlives the pages of all cases.
    vtltest::S7TestServer m_server;
};

QTEST_MAIN(TestS7Card)
#include "tst_s7card.moc"
