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

DataSource src(const QString &card, const QString &endpoint = QString())
{
    DataSource s;
    s.cardId = card;
    s.subchannel = endpoint;
    return s;
}

// Each paragraph's text without the "[HH:mm:ss] " prefix.
QStringList lines(const LogBoxWidget &box)
{
    QStringList out;
    const QTextDocument *doc = box.logView()->document();
    if (doc->isEmpty())
        return out;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        out << b.text().mid(11);
    return out;
}

// The colour of the text after the time stamp of the last line.
QString lastColour(const LogBoxWidget &box)
{
    const QTextBlock block = box.logView()->document()->lastBlock();
    QTextCursor cursor(block);
    cursor.setPosition(block.position() + 12);
    return cursor.charFormat().foreground().color().name();
}

struct Rig
{
    RuntimeContext context;
    std::unique_ptr<LogBoxWidget> box;
    CommHub *hub() const { return context.commHub(); }
    explicit Rig(const QJsonObject &properties = {})
    {
        box = make<LogBoxWidget>("LogBox", properties, QSize(400, 200));
        box->attachRuntime(&context);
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

    void hubSignalsBecomeColouredLines()
    {
        Rig rig;
        Q_EMIT rig.hub()->linkConnected(QStringLiteral("COM1"), src("c1"));
        QCOMPARE(lastColour(*rig.box), QStringLiteral("#81c784"));
        Q_EMIT rig.hub()->linkDisconnected(QStringLiteral("COM1"), src("c1"));
        QCOMPARE(lastColour(*rig.box), QStringLiteral("#ffd54f"));
        Q_EMIT rig.hub()->linkError(QStringLiteral("boom"), src("c1", "ep"));
        QCOMPARE(lastColour(*rig.box), QStringLiteral("#ef5350"));
        Q_EMIT rig.hub()->linkWarning(QStringLiteral("hm"), src(""));
        Q_EMIT rig.hub()->linkInfo(QStringLiteral("fyi"), src(""));
        QCOMPARE(lastColour(*rig.box), QStringLiteral("#a8d8ea"));
        Q_EMIT rig.hub()->slaveLog(QStringLiteral("odd"), QStringLiteral("mystery"), src("s"));
        QCOMPARE(lastColour(*rig.box), QStringLiteral("#a8d8ea")); // unknown level: info colour
        Q_EMIT rig.hub()->slaveLog(QStringLiteral("tx"), QStringLiteral("sent"), src("s"));
        QCOMPARE(lastColour(*rig.box), QStringLiteral("#f9e2af"));
        QCOMPARE(lines(*rig.box), (QStringList{"[c1] 已连接: COM1", "[c1] 已断开: COM1", "[c1/ep] 错误: boom",
                                               "警告: hm", "fyi", "[s] odd", "[s] tx"}));
    }

    void markupShowsLiterally()
    {
        Rig rig;
        Q_EMIT rig.hub()->linkInfo(QStringLiteral("<b>a & b</b> %1\nnext"), src(""));
        QCOMPARE(rig.box->logView()->document()->blockCount(), 1);
        QCOMPARE(lines(*rig.box).first(), QString::fromUtf16(u"<b>a & b</b> %1\u2028next"));
    }

    void messagesOnlyWhileActive()
    {
        Rig rig;
        Message m;
        m.append(QStringLiteral("t"), 21.5);
        Q_EMIT rig.hub()->messageReceived(m, src("c1"));
        rig.context.setActive(false);
        Q_EMIT rig.hub()->messageReceived(m, src("c1"));
        Q_EMIT rig.hub()->linkInfo(QStringLiteral("still"), src(""));
        QCOMPARE(lines(*rig.box), (QStringList{"[c1] t=21.5", "still"}));
    }

    void endpointFilterLooseForEventsStrictForMessages()
    {
        Rig rig({{"sourceCardId", "c1"}, {"sourceEndpoint", "ep1"}});
        Message m;
        m.append(QStringLiteral("v"), 1);
        Q_EMIT rig.hub()->linkInfo(QStringLiteral("wide"), src("c1"));
        Q_EMIT rig.hub()->linkInfo(QStringLiteral("other card"), src("c2"));
        Q_EMIT rig.hub()->linkInfo(QStringLiteral("other ep"), src("c1", "ep2"));
        Q_EMIT rig.hub()->messageReceived(m, src("c1"));
        Q_EMIT rig.hub()->messageReceived(m, src("c1", "ep1"));
        QCOMPARE(lines(*rig.box), (QStringList{"[c1] wide", "[c1/ep1] v=1"}));
    }

    void pausedLinesAreLost()
    {
        Rig rig;
        QVERIFY(rig.box->toolBar()->isVisibleTo(rig.box.get()));
        rig.box->pauseButton()->setChecked(true);
        QCOMPARE(rig.box->pauseButton()->toolTip(), QStringLiteral("恢复日志"));
        Q_EMIT rig.hub()->linkInfo(QStringLiteral("lost"), src(""));
        rig.box->findChild<SableQt::ToolButton *>(QStringLiteral("logClear"))->click();
        QVERIFY(rig.box->isPaused());
        rig.box->pauseButton()->setChecked(false);
        Q_EMIT rig.hub()->linkInfo(QStringLiteral("kept"), src(""));
        QCOMPARE(lines(*rig.box), QStringList{QStringLiteral("kept")});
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
        QTest::newRow("0") << 0 << 50;
        QTest::newRow("60") << 60 << 60;
    }
    void maxLinesAtLeastFifty()
    {
        QFETCH(int, maxLines);
        QFETCH(int, blocks);
        Rig rig({{"maxLines", maxLines}});
        for (int i = 0; i < 100; ++i)
            Q_EMIT rig.hub()->linkInfo(QString::number(i), src(""));
        QCOMPARE(rig.box->logView()->document()->blockCount(), blocks);
        QCOMPARE(lines(*rig.box).last(), QStringLiteral("99"));
    }
};

QTEST_MAIN(TestLogBoxWidget)
#include "tst_logboxwidget.moc"
