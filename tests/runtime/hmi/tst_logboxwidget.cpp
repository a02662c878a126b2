// The log box: HTML lines with literal text, level colours, the loose filter for events
// and the strict one for messages, messages only while the page is active, pause drops.
#include "runtime/hmi/widgets/logboxwidget.h"

#include "core/common/message.h"
#include "kit/components/buttons/button.h"
#include "runtime/commhub.h"
#include "runtime/hmi/runtimecontext.h"

#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

#include "kit/kittest.h"
#include "runtime/hmi/displaytestkit.h"

using namespace vtl;
using displaytest::make;

namespace {

// The endpoint travels in the subchannel field. An empty card id leaves the line without a
// "[card]" prefix, which several tests use to compare the bare text.
DataSource logSource(const QString &card, const QString &endpoint = QString())
{
    DataSource s;
    s.cardId = card;
    s.subchannel = endpoint;
    return s;
}

// Each paragraph's text without the "[HH:mm:ss] " prefix.
QStringList logLines(const LogBoxWidget &box)
{
    QStringList out;
    const QTextDocument *doc = box.logView()->document();
    // An empty QTextDocument still has one block. Without this return an empty log would come back
    // as one empty string instead of no lines.
    if (doc->isEmpty())
        return out;
    // The prefix is 11 characters long: two brackets, eight for the time and one space.
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        out << b.text().mid(11);
    return out;
}

// The colour of the text after the time stamp of the last line.
QString lastColour(const LogBoxWidget &box)
{
    const QTextBlock block = box.logView()->document()->lastBlock();
    QTextCursor cursor(block);
    // charFormat() reports the character before the cursor. The prefix takes 11 characters, so
    // position 12 lies just after the first character of the message; at 11 the colour read would
    // be that of the prefix. The line needs at least one character of message.
    cursor.setPosition(block.position() + 12);
    return cursor.charFormat().foreground().color().name();
}

struct LogBoxRig
{
    // Declared before the box, so the box is destroyed first and its context outlives it.
    RuntimeContext context;
    std::unique_ptr<LogBoxWidget> box;
    CommHub *hub() const { return context.commHub(); }
    explicit LogBoxRig(const QJsonObject &properties = {})
    {
        box = make<LogBoxWidget>("LogBox", properties, QSize(400, 200));
        box->attachRuntime(&context);
        // Messages are logged only on an active page, so the rig activates it; a test that needs
        // an idle page switches it off again.
        context.setActive(true);
    }
};

} // namespace

class TestLogBoxWidget : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
    }

    // The signals are emitted on the hub directly, so no link is needed. The lines are there as
    // soon as the emit returns, so no test here waits.
    void hubSignalsBecomeColouredLines()
    {
        LogBoxRig rig;
        Q_EMIT rig.hub()->linkConnected(QStringLiteral("COM1"), logSource("c1"));
        QCOMPARE(lastColour(*rig.box), QStringLiteral("#81c784"));
        Q_EMIT rig.hub()->linkDisconnected(QStringLiteral("COM1"), logSource("c1"));
        QCOMPARE(lastColour(*rig.box), QStringLiteral("#ffd54f"));
        Q_EMIT rig.hub()->linkError(QStringLiteral("boom"), logSource("c1", "ep"));
        QCOMPARE(lastColour(*rig.box), QStringLiteral("#ef5350"));
        Q_EMIT rig.hub()->linkWarning(QStringLiteral("hm"), logSource(""));
        Q_EMIT rig.hub()->linkInfo(QStringLiteral("fyi"), logSource(""));
        QCOMPARE(lastColour(*rig.box), QStringLiteral("#a8d8ea"));
        Q_EMIT rig.hub()->slaveLog(QStringLiteral("odd"), QStringLiteral("mystery"), logSource("s"));
        QCOMPARE(lastColour(*rig.box), QStringLiteral("#a8d8ea")); // unknown level: info colour
        Q_EMIT rig.hub()->slaveLog(QStringLiteral("tx"), QStringLiteral("sent"), logSource("s"));
        QCOMPARE(lastColour(*rig.box), QStringLiteral("#f9e2af"));
        // The prefix is "[card]", or "[card/endpoint]" when there is an endpoint. Info and slave
        // lines carry no level word, so for them the level shows in the colour alone.
        QCOMPARE(logLines(*rig.box), (QStringList{"[c1] 已连接: COM1", "[c1] 已断开: COM1", "[c1/ep] 错误: boom",
                                                  "警告: hm", "fyi", "[s] odd", "[s] tx"}));
    }

    void markupShowsLiterally()
    {
        LogBoxRig rig;
        // One text holds what could go wrong on the way into HTML: tags, an ampersand, a %1 that a
        // later arg() would fill, and a line break.
        Q_EMIT rig.hub()->linkInfo(QStringLiteral("<b>a & b</b> %1\nnext"), logSource(""));
        // The line break becomes U+2028 inside the block, so one log entry stays one block, the
        // unit in which the line limit is counted.
        QCOMPARE(rig.box->logView()->document()->blockCount(), 1);
        QCOMPARE(logLines(*rig.box).first(), QString::fromUtf16(u"<b>a & b</b> %1\u2028next"));
    }

    void messagesOnlyWhileActive()
    {
        LogBoxRig rig;
        Message m;
        m.append(QStringLiteral("t"), 21.5);
        Q_EMIT rig.hub()->messageReceived(m, logSource("c1"));
        // From here the same message is dropped, while the link event after it still gets its
        // line.
        rig.context.setActive(false);
        Q_EMIT rig.hub()->messageReceived(m, logSource("c1"));
        Q_EMIT rig.hub()->linkInfo(QStringLiteral("still"), logSource(""));
        QCOMPARE(logLines(*rig.box), (QStringList{"[c1] t=21.5", "still"}));
    }

    void endpointFilterLooseForEventsStrictForMessages()
    {
        // Of the five emits two pass. The event without an endpoint is let through, but the
        // message without one is not, because a message must name ep1 exactly. Another card or
        // another endpoint is dropped even for events.
        LogBoxRig rig({{"sourceCardId", "c1"}, {"sourceEndpoint", "ep1"}});
        Message m;
        m.append(QStringLiteral("v"), 1);
        Q_EMIT rig.hub()->linkInfo(QStringLiteral("wide"), logSource("c1"));
        Q_EMIT rig.hub()->linkInfo(QStringLiteral("other card"), logSource("c2"));
        Q_EMIT rig.hub()->linkInfo(QStringLiteral("other ep"), logSource("c1", "ep2"));
        Q_EMIT rig.hub()->messageReceived(m, logSource("c1"));
        Q_EMIT rig.hub()->messageReceived(m, logSource("c1", "ep1"));
        QCOMPARE(logLines(*rig.box), (QStringList{"[c1] wide", "[c1/ep1] v=1"}));
    }

    void pausedLinesAreLost()
    {
        LogBoxRig rig;
        // isVisibleTo() answers for the box as if it were shown, so the test needs no window on
        // screen.
        QVERIFY(rig.box->toolBar()->isVisibleTo(rig.box.get()));
        rig.box->pauseButton()->setChecked(true);
        QCOMPARE(rig.box->pauseButton()->toolTip(), QStringLiteral("恢复日志"));
        Q_EMIT rig.hub()->linkInfo(QStringLiteral("lost"), logSource(""));
        // Clearing empties the log but must not end the pause, as the next check shows.
        rig.box->findChild<SableQt::ToolButton *>(QStringLiteral("logClear"))->click();
        QVERIFY(rig.box->isPaused());
        rig.box->pauseButton()->setChecked(false);
        Q_EMIT rig.hub()->linkInfo(QStringLiteral("kept"), logSource(""));
        QCOMPARE(logLines(*rig.box), QStringList{QStringLiteral("kept")});
        // Re-attaching resets a pause.
        rig.box->pauseButton()->setChecked(true);
        rig.box->detachRuntime();
        QVERIFY(!rig.box->toolBar()->isVisibleTo(rig.box.get()));
        rig.box->attachRuntime(&rig.context);
        QVERIFY(!rig.box->isPaused());
    }

    void maxLinesAtLeastFifty_data()
    {
        QTest::addColumn<int>("maxLines");
        QTest::addColumn<int>("blocks");
        // A limit below 50 is raised to 50, and 60 is taken as it stands.
        QTest::newRow("0") << 0 << 50;
        QTest::newRow("60") << 60 << 60;
    }
    void maxLinesAtLeastFifty()
    {
        QFETCH(int, maxLines);
        QFETCH(int, blocks);
        LogBoxRig rig({{"maxLines", maxLines}});
        // A hundred lines exceed both limits. With 50 blocks the entries 50 to 99 remain; the last
        // line being 99 shows that the oldest ones go.
        for (int i = 0; i < 100; ++i)
            Q_EMIT rig.hub()->linkInfo(QString::number(i), logSource(""));
        QCOMPARE(rig.box->logView()->document()->blockCount(), blocks);
        QCOMPARE(logLines(*rig.box).last(), QStringLiteral("99"));
    }
};

QTEST_MAIN(TestLogBoxWidget)
#include "tst_logboxwidget.moc"
