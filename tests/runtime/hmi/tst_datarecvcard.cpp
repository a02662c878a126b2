// The receive card: which hub traffic becomes which line (strict packets, loose events),
// the batched log bounded by maxLines, payload formats and their redraw, Modbus units,
// wire totals, samples for inspection, and the shared console helpers.
#include "runtime/hmi/widgets/datarecvcard.h"

#include "core/common/message.h"
#include "core/project/project.h"
#include "kit/components/basic/checkbox.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/combobox.h"
#include "runtime/commhub.h"
#include "runtime/hmi/runtimecontext.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>

#include "kit/kittest.h"
#include "runtime/hmi/displaytestkit.h"
#include "runtime/hubtestkit.h"
// After the hub kit: its own messageText must not meet this one.
#include "runtime/hmi/widgets/consoleview.h"

using namespace vtl;
using displaytest::make;

namespace {

// Builds the origin of a packet or event. Endpoint and peer default to empty, which stands for the
// link as a whole.
DataSource src(const QString &card, const QString &endpoint = QString(), const QString &peer = QString())
{
    DataSource s;
    s.cardId = card;
    s.subchannel = endpoint;
    s.peer = peer;
    return s;
}

// The line without its time stamp: "kind  text  [label]".
QStringList lines(const DataRecvCardWidget &card)
{
    // An empty document still has one empty block, so without the early return an empty log would
    // come back as one empty line. The first 14 characters are the time stamp with its spacing,
    // cut off because it differs from run to run.
    QStringList out;
    const QTextDocument *doc = card.logView()->document();
    if (doc->isEmpty())
        return out;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        out << b.text().mid(14);
    return out;
}

// A card attached to its own context, fed by emitting the hub's signals directly. The context is
// declared before the card, so the card is destroyed first, while the hub it listens to still
// exists.
struct Rig
{
    RuntimeContext context;
    std::unique_ptr<DataRecvCardWidget> card;
    CommHub *hub() const { return context.commHub(); }

    explicit Rig(const QJsonObject &properties = {})
    {
        card = make<DataRecvCardWidget>("DataRecvCard", properties, QSize(420, 300));
        card->attachRuntime(&context);
    }
    // Writes out the queue without waiting for the timer. One flushPending() may take just a part
    // of what is waiting, hence the loop until the queue is empty.
    QStringList flush()
    {
        while (card->pendingCount() > 0)
            card->flushPending();
        return lines(*card);
    }
};

} // namespace

// Traffic enters through the hub's signals, waits in the card's queue and reaches the log on a
// flush, so tests can look at the queue and the log separately. A FakeLink is added where the
// parse mode of the source matters, because the card has no other way to learn it.
class TestDataRecvCard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the first test function, so it is in force before any Rig is built.
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
    }

    // For a packet, card and endpoint must match the filter exactly, where the endpoint filter may
    // also name the peer. An event needs the same card but also passes when its source has no
    // endpoint, as it then concerns the whole link.
    void sourceFilterStrictForPacketsLooseForEvents_data()
    {
        QTest::addColumn<QString>("filterCard");
        QTest::addColumn<QString>("filterEndpoint");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QString>("peer");
        QTest::addColumn<bool>("packet");
        QTest::addColumn<bool>("event");
        QTest::newRow("no filter") << "" << "" << "c1" << "" << "" << true << true;
        QTest::newRow("@all") << "@all" << "" << "c2" << "ep" << "" << true << true;
        QTest::newRow("other card") << "c1" << "" << "c2" << "" << "" << false << false;
        QTest::newRow("case matters") << "C1" << "" << "c1" << "" << "" << false << false;
        QTest::newRow("endpoint match") << "c1" << "ep1" << "c1" << "ep1" << "" << true << true;
        QTest::newRow("other endpoint") << "c1" << "ep1" << "c1" << "ep2" << "" << false << false;
        // A source without an endpoint is link-wide: the event "hello" is shown under the filter
        // ep1, the packet isn't, since it can't be tied to ep1.
        QTest::newRow("link-wide source") << "c1" << "ep1" << "c1" << "" << "" << false << true;
        QTest::newRow("link-wide, other card") << "c1" << "ep1" << "c2" << "" << "" << false << false;
        QTest::newRow("peer text") << "c1" << "10.0.0.5:502" << "c1" << "ep1" << "10.0.0.5:502" << true << true;
        // The peer would match, but without an endpoint the source still counts as link-wide, so
        // the packet is dropped and just the event passes.
        QTest::newRow("peer needs an endpoint") << "c1" << "p" << "c1" << "" << "p" << false << true;
    }
    // Sends one packet and one event from the same source, so both rules are checked against the
    // same filter.
    void sourceFilterStrictForPacketsLooseForEvents()
    {
        QFETCH(QString, filterCard);
        QFETCH(QString, filterEndpoint);
        QFETCH(QString, card);
        QFETCH(QString, endpoint);
        QFETCH(QString, peer);
        QFETCH(bool, packet);
        QFETCH(bool, event);
        Rig rig({{"sourceCardId", filterCard}, {"sourceEndpoint", filterEndpoint}});
        const DataSource s = src(card, endpoint, peer);
        Q_EMIT rig.hub()->rawReceived("abc", s);
        Q_EMIT rig.hub()->linkInfo(QStringLiteral("hello"), s);
        const QStringList shown = rig.flush();
        QCOMPARE(shown.filter(QStringLiteral("收  abc")).size(), packet ? 1 : 0);
        QCOMPARE(shown.filter(QStringLiteral("事件  hello")).size(), event ? 1 : 0);
        // The counter follows the filter too, and events don't add to it.
        QCOMPARE(rig.card->receivedCount(), packet ? 1 : 0);
    }

    // Both the queue and the document are bounded by maxLines. Of the packets 0 to 9999 the last
    // 50 remain, 9950 to 9999, and the older ones are dropped before any text is made for them.
    void tenThousandPacketsLeaveMaxLinesBlocks()
    {
        Rig rig({{"maxLines", 50}});
        for (int i = 0; i < 10000; ++i)
            Q_EMIT rig.hub()->rawReceived(QByteArray::number(i), src("c1"));
        // The queue trims itself at once: nothing beyond the limit waits.
        QCOMPARE(rig.card->pendingCount(), 50);
        QStringList shown = rig.flush();
        QCOMPARE(rig.card->logView()->document()->blockCount(), 50);
        QCOMPARE(shown.first(), QStringLiteral("收  9950  [c1]"));
        QCOMPARE(shown.last(), QStringLiteral("收  9999  [c1]"));
        // A second burst through the timer: still 50, the newest ones.
        for (int i = 0; i < 10000; ++i)
            Q_EMIT rig.hub()->rawReceived(QByteArray::number(20000 + i), src("c1"));
        // No flush here: QTRY_COMPARE runs the event loop, so the card's own timer has to empty
        // the queue.
        QTRY_COMPARE(rig.card->pendingCount(), 0);
        QCOMPARE(rig.card->logView()->document()->blockCount(), 50);
        QCOMPARE(lines(*rig.card).last(), QStringLiteral("收  29999  [c1]"));
        // Counts every packet that came in, 2 times 10000, also those that were trimmed away and
        // never reached the log.
        QCOMPARE(rig.card->receivedCount(), 20000);
        // The timer stops once nothing is waiting, so an idle card doesn't keep waking up.
        QTRY_VERIFY(!rig.card->refreshTimer()->isActive());
    }

    // The lower bound of 50 has to reach the document as well, because its maximumBlockCount is
    // what trims the log.
    void maxLinesBelowFiftyCountsAsFifty()
    {
        Rig rig({{"maxLines", 10}});
        QCOMPARE(rig.card->maxLines(), 50);
        QCOMPARE(rig.card->logView()->document()->maximumBlockCount(), 50);
    }

    // A new document already holds one empty block, so the first line must go into it and not
    // start another. The empty card id also leaves out the label at the end.
    void firstLineHasNoEmptyLineAbove()
    {
        Rig rig;
        Q_EMIT rig.hub()->rawReceived("x", src(""));
        QCOMPARE(rig.flush(), QStringList{QStringLiteral("收  x")});
    }

    // With "auto" a text link shows text with CR, LF and TAB escaped, and changes to hex when the
    // bytes hold other control characters or aren't valid UTF-8. A hex link shows hex even for
    // printable bytes, while Modbus ASCII is shown as text.
    void payloadFormats_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("shown");
        QTest::newRow("line text") << "line" << QByteArray("ok 1") << "auto" << "ok 1";
        QTest::newRow("line CR LF TAB escaped") << "line" << QByteArray("a\tb\r\n") << "auto" << "a\\tb\\r\\n";
        // The length 3 is given because a plain C string would end at the NUL and lose the "b".
        QTest::newRow("line NUL") << "line" << QByteArray("a\0b", 3) << "auto" << "61 00 62";
        QTest::newRow("line ESC") << "line" << QByteArray("\x1b[0m") << "auto" << "1B 5B 30 6D";
        QTest::newRow("line bad UTF-8") << "line" << QByteArray("\xff") << "auto" << "FF";
        // The same bytes as in the NUL row above, but "text" is forced: the NUL is then escaped as
        // \x00 where "auto" had shown 61 00 62.
        QTest::newRow("line NUL as text") << "line" << QByteArray("a\0b", 3) << "text" << "a\\x00b";
        QTest::newRow("line forced hex") << "line" << QByteArray("ok") << "hex" << "6F 6B";
        QTest::newRow("hex link printable") << "hex" << QByteArray("ok") << "auto" << "6F 6B";
        QTest::newRow("ascii modbus is text") << "modbus_ascii" << QByteArray(":0103\r\n") << "auto" << ":0103\\r\\n";
    }
    // The link gets its mode before it is added to the hub, and the format is chosen before the
    // packet arrives, so the line is drawn right the first time and no redraw is involved.
    void payloadFormats()
    {
        QFETCH(QString, mode);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, format);
        QFETCH(QString, shown);
        Rig rig;
        hubtest::FakeLink link;
        QVERIFY(link.setParseMode(mode, {}));
        rig.hub()->addLink(&link, QStringLiteral("c1"));
        QVERIFY(selectFormat(*rig.card, format));
        const DataSource s = link.sourceFor();
        // Modbus links log whole units and ignore raw chunks, so the bytes have to come in by the
        // signal that the mode uses.
        if (isModbus(mode))
            Q_EMIT rig.hub()->unitReceived(bytes, Message(), s);
        else
            Q_EMIT rig.hub()->rawReceived(bytes, s);
        const QStringList got = rig.flush();
        QCOMPARE(got.size(), 1);
        // A line reads "kind  text  [label]" with two spaces between the parts, so section 1 is
        // the payload. Test payloads must therefore not contain two spaces in a row.
        QCOMPARE(got.first().section(QStringLiteral("  "), 1, 1), shown);
        // The link is destroyed before the rig, as it was declared later, so it is taken from the
        // hub while it still exists.
        rig.hub()->removeLink(&link);
    }

    // Each logged line keeps what it was made from, so a new format can redraw it. Switching to
    // hex turns "hi" into 68 69 and "go" into 67 6F; the event and the decoded values have no
    // bytes to redraw, and the wire line is hex anyway.
    void autoToHexRedrawsOnlyLinesWithBytes()
    {
        Rig rig;
        // Wire lines and decoded messages are logged only while this box is ticked, so it is set
        // before the signals are sent.
        rig.card->wireBytesBox()->setChecked(true);
        Q_EMIT rig.hub()->rawReceived("hi", src("c1"));
        Q_EMIT rig.hub()->bytesSent("go", src("c1"));
        Q_EMIT rig.hub()->linkInfo(QStringLiteral("up"), src("c1"));
        Q_EMIT rig.hub()->wireReceived("hi", src("c1"));
        Message m;
        m.append(QStringLiteral("t"), 42.0);
        Q_EMIT rig.hub()->messageReceived(m, src("c1"));
        const QStringList before = rig.flush();
        QCOMPARE(before, (QStringList{"收  hi  [c1]", "发  go  [c1]", "事件  up  [c1]", "线路  2 B · 68 69  [c1]",
                                     "解析  t=42.0  [c1]"}));
        QVERIFY(selectFormat(*rig.card, QStringLiteral("hex")));
        QCOMPARE(lines(*rig.card), (QStringList{"收  68 69  [c1]", "发  67 6F  [c1]", "事件  up  [c1]",
                                                "线路  2 B · 68 69  [c1]", "解析  t=42.0  [c1]"}));
        QVERIFY(selectFormat(*rig.card, QStringLiteral("text")));
        // Going back must give the very same lines as before: for printable bytes "text" and
        // "auto" look alike, and hex must not have replaced the stored bytes.
        QCOMPARE(lines(*rig.card), before);
    }

    void modbusLinkLogsUnitsNotRawChunks()
    {
        Rig rig;
        hubtest::FakeLink link;
        QVERIFY(link.setParseMode(QStringLiteral("modbus_tcp"), {}));
        rig.hub()->addLink(&link, QStringLiteral("mb"));
        const DataSource s = link.sourceFor();
        const QByteArray unit = QByteArray::fromHex("000100000005010302002a");
        // The first 4 bytes as a raw chunk must leave no line, because a Modbus link is logged by
        // complete unit; otherwise the same bytes would appear twice.
        Q_EMIT rig.hub()->rawReceived(unit.left(4), s);
        Message decoded;
        decoded.append(QStringLiteral("hr0"), 42);
        Q_EMIT rig.hub()->unitReceived(unit, decoded, s);
        Q_EMIT rig.hub()->unitReceived(QByteArray(), decoded, s); // nothing to show
        const QStringList shown = rig.flush();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.first().startsWith(QStringLiteral("收  00 01 00 00 00 05 01 03 02 00 2A")), qPrintable(shown.first()));
        // Neither the raw chunk nor the empty unit counts, so one packet remains.
        QCOMPARE(rig.card->receivedCount(), 1);
        const auto sample = rig.card->lastSample();
        QVERIFY(sample);
        QCOMPARE(sample->parseMode, QStringLiteral("modbus_tcp"));
        QCOMPARE(sample->message.value(QStringLiteral("hr0")).toInt(), 42);
        QVERIFY(!sample->request); // received by a master: a response
        // A sent request on a Modbus link is inspectable as a request.
        Q_EMIT rig.hub()->bytesSent(QByteArray::fromHex("000100000006010300000001"), s);
        rig.flush();
        const QTextBlock last = rig.card->logView()->document()->lastBlock();
        // The record is attached to the text block as user data, so a line and its sample stay
        // together however many lines are trimmed above. The cast is unchecked and relies on the
        // log's blocks carrying no other type; null is caught by the next check.
        auto *record = static_cast<DataRecvCardWidget::PacketRecord *>(last.userData());
        QVERIFY(record && record->sample);
        QVERIFY(record->sample->request);
        rig.hub()->removeLink(&link);
    }

    // A sample is kept when there is a parse mode to try it with. The source "x" belongs to no
    // link on the hub, so its packet is logged but can't be inspected, and the button stays
    // disabled.
    void samplesOnlyWhereAPreviewFits()
    {
        Rig rig;
        Q_EMIT rig.hub()->rawReceived("no link", src("x"));
        rig.flush();
        QVERIFY(!rig.card->lastSample());
        QVERIFY(!rig.card->inspectButton()->isEnabled());
        hubtest::FakeLink line;
        QVERIFY(line.setParseMode(QStringLiteral("line"), {}));
        rig.hub()->addLink(&line, QStringLiteral("l"));
        Q_EMIT rig.hub()->bytesSent("out", line.sourceFor()); // sent on a text link: no sample
        rig.flush();
        QVERIFY(!rig.card->lastSample());
        // The sample is cut to 65536 bytes, so 70000 arrive and 4464 are left out of the preview.
        // This bounds the memory that a single line can hold on to.
        Q_EMIT rig.hub()->rawReceived(QByteArray(70000, 'a'), line.sourceFor());
        rig.flush();
        QVERIFY(rig.card->lastSample());
        QCOMPARE(rig.card->lastSample()->bytes.size(), 65536);
        QVERIFY(rig.card->inspectButton()->isEnabled());
        QCOMPARE(rig.card->inspectButton()->text(), QStringLiteral("试解析"));
        rig.hub()->removeLink(&line);
    }

    // While the box is unticked, wire bytes, rejected frames and decoded messages leave no line,
    // but the wire bytes are still added up: 7 and 5 make 12. The 2 bytes of the rejected frame
    // aren't added, since they already came in as wire bytes on a real link.
    void wireTotalCountsWhileUnticked()
    {
        Rig rig;
        QVERIFY(!rig.card->wireBytesBox()->isChecked());
        Q_EMIT rig.hub()->wireReceived(QByteArray(7, 'x'), src("c1"));
        Q_EMIT rig.hub()->wireReceived(QByteArray(5, 'x'), src("c2"));
        FrameNotice notice;
        notice.bytes = "zz";
        notice.byteCount = 2;
        Q_EMIT rig.hub()->frameRejected(notice, src("c1"));
        Message m;
        m.append(QStringLiteral("a"), 1);
        Q_EMIT rig.hub()->messageReceived(m, src("c1"));
        QCOMPARE(rig.flush(), QStringList());
        QCOMPARE(rig.card->wireByteTotal(), 12);
        QCOMPARE(rig.card->counterLabel()->text(), QStringLiteral("收 0 条"));
        // Ticking the box shows the total gathered so far and doesn't start again from 0.
        rig.card->wireBytesBox()->setChecked(true);
        QCOMPARE(rig.card->counterLabel()->text(), QStringLiteral("线路 12 B · 收 0 条"));
    }

    // A declared length of -1 means that none is known, and the part "声明" is then left out. An
    // unknown reason gives an empty text, but the line still appears with the count and the bytes.
    void droppedFrameText_data()
    {
        QTest::addColumn<int>("reason");
        QTest::addColumn<int>("declared");
        QTest::addColumn<QString>("shown");
        QTest::newRow("length") << 0 << -1 << "丢帧  帧长超限或不合法 · 已收 3 B · AA BB CC";
        QTest::newRow("timeout declared") << 1 << 9 << "丢帧  组帧超时 · 已收 3 B · 声明 9 B · AA BB CC";
        QTest::newRow("checksum") << 2 << -1 << "丢帧  校验值不匹配 · 已收 3 B · AA BB CC";
        QTest::newRow("footer") << 3 << -1 << "丢帧  帧尾不匹配 · 已收 3 B · AA BB CC";
        QTest::newRow("unknown reason") << 9 << -1 << "丢帧   · 已收 3 B · AA BB CC";
    }
    void droppedFrameText()
    {
        QFETCH(int, reason);
        QFETCH(int, declared);
        QFETCH(QString, shown);
        Rig rig;
        // Dropped frames belong to the wire view, so without the tick there would be no line to
        // compare.
        rig.card->wireBytesBox()->setChecked(true);
        FrameNotice notice;
        notice.reason = reason;
        notice.bytes = QByteArray::fromHex("aabbcc");
        notice.byteCount = 3;
        notice.declaredLength = declared;
        Q_EMIT rig.hub()->frameRejected(notice, src(""));
        QCOMPARE(rig.flush(), QStringList{shown});
    }

    // "a" is already in the log and "b" still in the queue when the log is cleared. Both must go,
    // and the timer must stop, or "b" would turn up in the cleared log a moment later.
    void clearDiscardsPendingAndCounters()
    {
        Rig rig;
        Q_EMIT rig.hub()->rawReceived("a", src("c1"));
        rig.flush();
        Q_EMIT rig.hub()->rawReceived("b", src("c1"));
        QCOMPARE(rig.card->pendingCount(), 1);
        rig.card->clearLog();
        QCOMPARE(rig.card->pendingCount(), 0);
        QCOMPARE(rig.card->receivedCount(), 0);
        QCOMPARE(rig.card->counterLabel()->text(), QStringLiteral("收 0 条"));
        QVERIFY(rig.card->logView()->document()->isEmpty());
        QVERIFY(!rig.card->refreshTimer()->isActive());
    }

    // "a" arrived before the card was detached and must be shown even though nothing was flushed
    // until then; "b" came after and must not be. The log stays readable once the run has ended.
    void detachKeepsLogAndStopsListening()
    {
        Rig rig;
        Q_EMIT rig.hub()->rawReceived("a", src("c1"));
        rig.card->detachRuntime();
        Q_EMIT rig.hub()->rawReceived("b", src("c1"));
        QCOMPARE(rig.flush(), QStringList{QStringLiteral("收  a  [c1]")});
        rig.card->showReceiveSample(); // detached: nothing opens, nothing breaks
    }

    // At the bottom the log follows new lines; scrolled up, it must stand still. The log is full
    // at 200 lines, so 20 new ones remove 20 at the top, and the scroll value has to be moved by
    // their height to keep the same text in view.
    void scrolledUpReaderKeepsTheText()
    {
        Rig rig({{"maxLines", 200}});
        rig.card->show();
        for (int i = 0; i < 200; ++i)
            Q_EMIT rig.hub()->rawReceived(QByteArray::number(i), src("c1"));
        rig.flush();
        QTextEdit *log = rig.card->logView();
        QScrollBar *bar = log->verticalScrollBar();
        QCOMPARE(bar->value(), bar->maximum());
        bar->setValue(bar->maximum() / 2);
        // The text at the top of the viewport is compared, not the scroll value, since the value
        // itself has to change when lines above are removed.
        const QString topBefore = log->cursorForPosition(QPoint(0, 0)).block().text().mid(14);
        for (int i = 0; i < 20; ++i)
            Q_EMIT rig.hub()->rawReceived(QByteArray::number(1000 + i), src("c1"));
        rig.flush();
        QCOMPARE(log->cursorForPosition(QPoint(0, 0)).block().text().mid(14), topBefore);
    }

    // Selecting a line makes it the target of the inspect button; with no selection the target is
    // the latest sample. The block numbers are 0 for "first", 1 for the event and 2 for "last".
    void selectingALine()
    {
        Rig rig({{"maxLines", 50}});
        hubtest::FakeLink line;
        QVERIFY(line.setParseMode(QStringLiteral("line"), {}));
        rig.hub()->addLink(&line, QStringLiteral("l"));
        rig.card->show();
        // The log must get the keyboard focus, which needs an active window, because a cursor move
        // counts as a selection only while the log has focus.
        QApplication::setActiveWindow(rig.card.get());
        Q_EMIT rig.hub()->rawReceived("first", line.sourceFor());
        Q_EMIT rig.hub()->linkInfo(QStringLiteral("event"), line.sourceFor());
        Q_EMIT rig.hub()->rawReceived("last", line.sourceFor());
        rig.flush();
        QTextEdit *log = rig.card->logView();
        log->setFocus();
        QTRY_VERIFY(log->hasFocus());
        const auto moveTo = [log](int block) {
            QTextCursor c(log->document()->findBlockByNumber(block));
            log->setTextCursor(c);
        };
        moveTo(0);
        QCOMPARE(rig.card->selectedBlock().blockNumber(), 0);
        QCOMPARE(rig.card->inspectButton()->text(), QStringLiteral("试解析所选"));
        QCOMPARE(rig.card->inspectTarget()->bytes, QByteArray("first"));
        // The one extra selection is the highlight of the chosen line, and it must vanish together
        // with the selection.
        QCOMPARE(log->extraSelections().size(), 1);
        moveTo(1); // an event line has no sample: the selection goes
        QVERIFY(!rig.card->selectedBlock().isValid());
        QCOMPARE(rig.card->inspectButton()->text(), QStringLiteral("试解析"));
        // With the selection gone the target falls back to the latest sample, "last".
        QCOMPARE(rig.card->inspectTarget()->bytes, QByteArray("last"));
        QVERIFY(log->extraSelections().isEmpty());
        // A selected line that the next batch pushes out is forgotten first.
        moveTo(0);
        QVERIFY(rig.card->selectedBlock().isValid());
        // The limit is 50 lines, so 50 new ones push out all three old lines, the selected one
        // among them. A block kept beyond that would refer to text that no longer exists.
        for (int i = 0; i < 50; ++i)
            Q_EMIT rig.hub()->rawReceived(QByteArray::number(i), line.sourceFor());
        rig.flush();
        QVERIFY(!rig.card->selectedBlock().isValid());
        QCOMPARE(rig.card->inspectButton()->text(), QStringLiteral("试解析"));
        // Programmatic moves without focus select nothing.
        log->clearFocus();
        moveTo(3);
        QVERIFY(!rig.card->selectedBlock().isValid());
        rig.hub()->removeLink(&line);
    }

    // CAN traffic comes as frames with their direction as a flag, false for received and true for
    // sent. Both directions are logged with the label "can/ch0", but the received frame alone adds
    // to the counters.
    void canFramesCountAndCarryTheirFrame()
    {
        Rig rig;
        DataSource s = src("can", "ch0");
        // This flag makes the card skip raw and sent bytes of the source; otherwise each frame
        // would be logged a second time as plain bytes.
        s.fromCan = true;
        CanFrame rx;
        rx.id = 0x123;
        rx.data = QByteArray::fromHex("0102");
        CanFrame tx;
        tx.id = 0x7ff;
        tx.data = QByteArray::fromHex("aabbccdd");
        Q_EMIT rig.hub()->canFrames(nullptr, {rx}, false, s);
        Q_EMIT rig.hub()->canFrames(nullptr, {tx}, true, s);
        Q_EMIT rig.hub()->rawReceived("not shown for CAN", s);
        Q_EMIT rig.hub()->bytesSent("nor this", s);
        // Frames have a text form of their own, so choosing hex must not change their lines.
        QVERIFY(selectFormat(*rig.card, QStringLiteral("hex")));
        const QStringList shown = rig.flush();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown.at(0), QStringLiteral("收  %1  [can/ch0]").arg(canFrameText(rx)));
        QCOMPARE(shown.at(1), QStringLiteral("发  %1  [can/ch0]").arg(canFrameText(tx)));
        QCOMPARE(rig.card->receivedCount(), 1);
        // Just the 2 data bytes of the received frame count; the 4 bytes sent are left out.
        QCOMPARE(rig.card->wireByteTotal(), 2);
        QVERIFY(rig.card->lastSample() && rig.card->lastSample()->canFrame);
        // The sent frame was logged later, yet the latest sample is still the received one.
        QCOMPARE(rig.card->lastSample()->canFrame->id, rx.id);
        QVERIFY(rig.card->lastSample()->bytes.isEmpty());
    }

    // The log holds 120 lines and the queue 80 when the limit falls to 60. The queue keeps its
    // newest 60, which are 1020 to 1079, and writing them pushes out all the old lines.
    void loweringMaxLinesTrimsAtOnce()
    {
        Rig rig({{"maxLines", 200}});
        for (int i = 0; i < 120; ++i)
            Q_EMIT rig.hub()->rawReceived(QByteArray::number(i), src(""));
        rig.flush();
        for (int i = 0; i < 80; ++i)
            Q_EMIT rig.hub()->rawReceived(QByteArray::number(1000 + i), src(""));
        rig.card->setProperties({{"maxLines", 60}});
        QCOMPARE(rig.card->pendingCount(), 60);
        const QStringList shown = rig.flush();
        QCOMPARE(shown.size(), 60);
        QCOMPARE(shown.first(), QStringLiteral("收  1020"));
    }

    // The choices of format, wire box and auto scroll must come back in a new context with a new
    // card. Both runs open the same project file and use the same widget id "r1".
    void viewChoicesSurviveARestart()
    {
        QTemporaryDir dir;
        const QString projectFile = dir.filePath(QStringLiteral("line.vtl"));
        QFile file(projectFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const auto open = [&](RuntimeContext &context) {
            Project project;
            project.filePath = projectFile;
            context.loadProject(project);
            auto card = make<DataRecvCardWidget>("DataRecvCard");
            // The widget gets its id in the context before it is attached, so the id is known when
            // the card attaches and looks for its stored choices.
            context.addWidget(QStringLiteral("r1"), card.get());
            card->attachRuntime(&context);
            return card;
        };
        {
            // The inner block ends the first run: card and context are destroyed before the second
            // pair is made, so the choices can't be passed on in memory by either object.
            RuntimeContext context;
            auto card = open(context);
            QCOMPARE(card->formatBox()->currentData().toString(), QStringLiteral("auto"));
            QVERIFY(selectFormat(*card, QStringLiteral("text")));
            card->wireBytesBox()->setChecked(true);
            card->autoScrollBox()->setChecked(false);
        }
        RuntimeContext context;
        auto card = open(context);
        QCOMPARE(card->formatBox()->currentData().toString(), QStringLiteral("text"));
        QVERIFY(card->wireBytesBox()->isChecked());
        QVERIFY(!card->autoScrollBox()->isChecked());
    }

    // The dialog column holds the object name of the preview that must open. An empty mode marks
    // the CAN row, which works without a link.
    void inspectOpensThePreviewThatFits_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("dialog");
        QTest::newRow("line") << "line" << QByteArray("t=1\r\n") << "receiveTextPreview";
        QTest::newRow("modbus") << "modbus_tcp" << QByteArray::fromHex("000100000005010302002a") << "modbusPacketPreview";
        QTest::newRow("hex") << "hex" << QByteArray::fromHex("aa0155") << "receiveFramePreview";
        QTest::newRow("can") << "" << QByteArray() << "canPacketPreview";
    }
    // The card is put into a window so that the dialog can be found among the window's children.
    // The window is declared before the rig, so the card, which the rig owns, is destroyed first
    // and isn't deleted twice.
    void inspectOpensThePreviewThatFits()
    {
        QFETCH(QString, mode);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, dialog);
        QWidget window;
        window.resize(900, 700);
        Rig rig;
        rig.card->setParent(&window);
        window.show();
        hubtest::FakeLink link;
        if (mode.isEmpty()) {
            DataSource s = src("can");
            s.fromCan = true;
            CanFrame frame;
            frame.id = 0x10;
            frame.data = "\x01";
            Q_EMIT rig.hub()->canFrames(nullptr, {frame}, false, s);
        } else {
            QJsonObject config;
            // A hex link needs a frame layout to parse with; the header AA and the footer 55 fit
            // the test bytes AA 01 55. Other modes take an empty configuration.
            if (mode == QLatin1String("hex"))
                config = QJsonObject{{"header", "AA"}, {"footer", "55"}, {"fields", QJsonArray{QJsonArray{"v", 0, 1, "uint8"}}}};
            QVERIFY(link.setParseMode(mode, config));
            rig.hub()->addLink(&link, QStringLiteral("c1"));
            if (mode.startsWith(QLatin1String("modbus")))
                Q_EMIT rig.hub()->unitReceived(bytes, Message(), link.sourceFor());
            else
                Q_EMIT rig.hub()->rawReceived(bytes, link.sourceFor());
        }
        rig.flush();
        QVERIFY(rig.card->inspectButton()->isEnabled());
        // click() has to return with the dialog open: a preview that ran its own event loop would
        // block the test at this point.
        rig.card->inspectButton()->click();
        QWidget *opened = window.findChild<QWidget *>(dialog);
        QVERIFY2(opened, qPrintable(dialog));
        QVERIFY(opened->isVisible());
        // Closes the preview before the link is taken off the hub and the rig is destroyed.
        delete opened;
        rig.hub()->removeLink(&link);
    }

    // Control characters become visible escapes: the common ones by letter, the others as \x with
    // two hex digits, or four for U+2028 and U+2029. Ordinary text, Chinese included, stays
    // unchanged.
    void consoleHelpers_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("escaped");
        QTest::newRow("plain") << "abc 中" << "abc 中";
        QTest::newRow("crlf tab") << "\r\n\t" << "\\r\\n\\t";
        // The length 3 is needed because the text begins with a NUL, at which fromUtf16() would
        // otherwise stop.
        QTest::newRow("nul esc del") << QString::fromUtf16(u"\u0000\u001b\u007f", 3) << "\\x00\\x1b\\x7f";
        // A text document treats these two as line and paragraph breaks, so left as they are they
        // would split one log line into several.
        QTest::newRow("line separators") << QString::fromUtf16(u"\u2028\u2029") << "\\x2028\\x2029";
    }
    void consoleHelpers()
    {
        QFETCH(QString, input);
        QFETCH(QString, escaped);
        QCOMPARE(escapeControlChars(input), escaped);
    }

    // The helper puts the label in front, while the card's own lines have it at the end. Card and
    // endpoint are joined by a slash, an empty part is left out together with the slash, and with
    // both empty no brackets appear.
    void sourceLabels()
    {
        QCOMPARE(withSourceLabel(QStringLiteral("t"), src("")), QStringLiteral("t"));
        QCOMPARE(withSourceLabel(QStringLiteral("t"), src("c")), QStringLiteral("[c] t"));
        QCOMPARE(withSourceLabel(QStringLiteral("t"), src("c", "e")), QStringLiteral("[c/e] t"));
        QCOMPARE(withSourceLabel(QStringLiteral("t"), src("", "e")), QStringLiteral("[e] t"));
        Message m;
        m.append(QStringLiteral("a"), true);
        m.append(QStringLiteral("b"), QVariant());
        m.append(QStringLiteral("c"), 1.5);
        // Values are written as True and None, and a fraction keeps its decimal point, in the
        // order in which the fields were appended.
        QCOMPARE(messageText(m), QStringLiteral("a=True, b=None, c=1.5"));
    }

private:
    // Goes by the prefix, so modbus, modbus_tcp and modbus_ascii are all covered.
    static bool isModbus(const QString &mode) { return mode.startsWith(QLatin1String("modbus")); }
    // Picks the format by its item data and not by its visible text. An unknown value returns
    // false, so that the caller's QVERIFY fails instead of the combo being set to index -1, which
    // would clear the choice.
    static bool selectFormat(DataRecvCardWidget &card, const QString &data)
    {
        const int index = card.formatBox()->findData(data);
        if (index < 0)
            return false;
        card.formatBox()->setCurrentIndex(index);
        return true;
    }
};

QTEST_MAIN(TestDataRecvCard)
#include "tst_datarecvcard.moc"
