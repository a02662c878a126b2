// The assistant panel with a chat service under the test's control: what each request
// carries, how a reply, a failure and a stop end, the proposal cards and their apply
// buttons, and the attachments waiting for the next request.
#include "studio/assistant/aiassistantpanel.h"

#include "common/fleetingclipboard.h"
#include "services/ai/aikeyring.h"
#include "services/ai/aiservice.h"
#include "services/ai/aisettings.h"
#include "gui/longtask.h"
#include "tests/kit/kittest.h"
#include "tests/common/longtaskwatch.h"
#include "tests/common/sanitized.h"
#include "tests/common/threadclock.h"
#include "tests/services/ai/heartbeat.h"
#include "tests/services/ai/memorycredentialstore.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSettings>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <unistd.h>
#include <QTextCursor>

#include <malloc.h>
#include <memory>
#include <ctime>

#include "kit/components/edit/textedit.h"
#include "kit/components/scroll/scrollarea.h"
#include "studio/assistant/fittedlabel.h"
#include "studio/assistant/promptinput.h"
#include "studio/assistant/replytext.h"

using namespace vtl;

namespace {

// Records each request and answers only when the test says so.
class FakeAiService : public AiService
{
public:
    void sendChat(const AiSettings &settings, const QList<AiChatMessage> &messages) override
    {
        requests.append(messages);
        lastSettings = settings;
        busy = true;
    }
    void cancel() override
    {
        busy = false;
        ++cancels;
    }
    bool isBusy() const override { return busy; }

    void chunk(const QString &piece) { Q_EMIT chunkReceived(piece); }
    void finish(const QString &text)
    {
        busy = false;
        Q_EMIT finished(text);
    }
    void fail(const QString &error)
    {
        busy = false;
        Q_EMIT failed(error);
    }

    QList<QList<AiChatMessage>> requests;
    AiSettings lastSettings;
    bool busy = false;
    int cancels = 0;
};

const QString kFence = QStringLiteral("```");

QString patchBlock(const char *json)
{
    return kFence + QStringLiteral("vtl-patch\n") + QString::fromUtf8(json).replace(QLatin1Char('\''), QLatin1Char('"'))
        + QLatin1Char('\n') + kFence;
}

Project labelsProject()
{
    Project project;
    project.widgets = QJsonArray{
        QJsonObject{{"id", "a"}, {"type", "Label"}, {"geometry", QJsonObject{{"x", 10}, {"y", 10}, {"w", 120}, {"h", 30}}},
                    {"properties", QJsonObject{{"text", "A"}}}},
        QJsonObject{{"id", "b"}, {"type", "Label"}, {"geometry", QJsonObject{{"x", 10}, {"y", 60}, {"w", 120}, {"h", 30}}},
                    {"properties", QJsonObject{{"text", "B"}}}},
    };
    return project;
}

void setText(Project &project, int index, const QString &text)
{
    QJsonObject widget = project.widgets.at(index).toObject();
    QJsonObject properties = widget.value("properties").toObject();
    properties.insert("text", text);
    widget.insert("properties", properties);
    project.widgets.replace(index, widget);
}

QString textOf(const Project &project, int index)
{
    return project.widgets.at(index).toObject().value("properties").toObject().value("text").toString();
}

// A panel on a fake service whose provider hands out `project`.
struct Rig
{
    Rig()
        : service(new FakeAiService)
        , panel(nullptr, service)
    {
        panel.setProjectProvider([this] { return project; });
        panel.resize(420, 760);
        // The key is read from the store in the background; a request waits for it.
        loadAiSettings();
        AiKeyring::instance().waitIdle(5000);
    }

    QList<QLabel *> replyBodies() const
    {
        return panel.findChildren<QLabel *>(QStringLiteral("aiReplyBody"));
    }
    QString lastReply() const
    {
        const QList<QLabel *> bodies = replyBodies();
        return bodies.isEmpty() ? QString() : bodies.constLast()->text();
    }
    QList<QPushButton *> applyButtons() const
    {
        return panel.findChildren<QPushButton *>(QStringLiteral("aiApplyPatchButton"));
    }
    SableQt::PlainTextEdit *input() const
    {
        return panel.findChild<SableQt::PlainTextEdit *>(QStringLiteral("aiPromptInput"));
    }
    QPushButton *send() const { return panel.findChild<QPushButton *>(QStringLiteral("aiSendButton")); }
    // Lets the bar's rows show and its old rows go, as the event loop would.
    static void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QStringList attachmentRows() const
    {
        settle();
        QStringList rows;
        const QWidget *bar = panel.findChild<QWidget *>(QStringLiteral("aiAttachmentRows"));
        for (QWidget *row : bar->findChildren<QWidget *>(QStringLiteral("aiAttachmentRow"), Qt::FindDirectChildrenOnly)) {
            rows << row->findChild<QLabel *>()->text();
        }
        return rows;
    }
    // One round: a request and its finished reply.
    void turn(const QString &ask, const QString &answer)
    {
        panel.sendPrompt(ask);
        service->finish(answer);
    }

    FakeAiService *service;
    AiAssistantPanel panel;
    Project project = labelsProject();
};

QStringList roles(const QList<AiChatMessage> &messages)
{
    QStringList out;
    for (const AiChatMessage &message : messages)
        out << message.role;
    return out;
}

QStringList contents(const QList<AiChatMessage> &messages)
{
    QStringList out;
    for (const AiChatMessage &message : messages)
        out << message.content;
    return out;
}

QString writeFile(const QString &folder, const QString &name, const QByteArray &bytes)
{
    const QString path = folder + QLatin1Char('/') + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

bool drop(QWidget *target, const QMimeData *data)
{
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    enter.ignore();
    QApplication::sendEvent(target, &enter);
    QDropEvent event(QPointF(10, 10), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    event.ignore();
    QApplication::sendEvent(target, &event);
    return enter.isAccepted() && event.isAccepted();
}

QImage screenshot(QColor color)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// A text of `size` characters of one shape: lines of a log, one word without end, line
// breaks alone, or Chinese with combining marks, emoji and right-to-left script.
QString longText(const QString &shape, qsizetype size)
{
    QString unit;
    if (shape == QLatin1String("log"))
        unit = QStringLiteral("2031-04-07 08:15:02  三号泵  outlet pressure 0.82 MPa  flow 41.6 m3/h  ok\n");
    else if (shape == QLatin1String("word"))
        unit = QStringLiteral("x");
    else if (shape == QLatin1String("breaks"))
        unit = QStringLiteral("a\n");
    else
        unit = QStringLiteral("泵压e\u0301\U0001F600\u0633\u0644\u0627\u0645 ");
    QString text = unit.repeated(size / unit.size() + 1).left(size);
    if (text.back().isHighSurrogate())
        text.chop(1);
    return text;
}

QString proposalReply(const QJsonObject &proposal)
{
    return QStringLiteral("看卡片\n```vtl-patch\n") + QString::fromUtf8(QJsonDocument(proposal).toJson(QJsonDocument::Compact))
        + QStringLiteral("\n```");
}

// What one drop of files cost: the thread's time, the heap it left in use before the event
// loop turned again, the thread's time the event loop then took to show the rows, and the
// rows the bar held then (shown or waiting to be deleted).
struct DropCost
{
    qint64 cpuMs = 0;
    qint64 showMs = 0;
    qint64 heapBytes = 0;
    int rows = 0;
    int added = 0;
};

DropCost dropFiles(const QList<QUrl> &urls)
{
    auto *service = new FakeAiService;
    AiAssistantPanel panel(nullptr, service);
    panel.resize(420, 760);
    panel.show();
    QCoreApplication::processEvents();
    QMimeData data;
    data.setUrls(urls);
    DropCost cost;
    const qint64 heap = qint64(mallinfo2().uordblks);
    const qint64 cpu = vtltest::threadCpuMs();
    drop(&panel, &data);
    cost.cpuMs = vtltest::threadCpuMs() - cpu;
    cost.heapBytes = qint64(mallinfo2().uordblks) - heap;
    const qint64 shown = vtltest::threadCpuMs();
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    cost.showMs = vtltest::threadCpuMs() - shown;
    const QWidget *bar = panel.findChild<QWidget *>(QStringLiteral("aiAttachmentBar"));
    cost.rows = int(bar->findChildren<QWidget *>(QStringLiteral("aiAttachmentRow")).size());
    cost.added = int(panel.pendingAttachments().size());
    return cost;
}

// A PDF just under the attachment limit of small zlib streams, each of them a text object
// with a blank string, the last one with "the end": all of them are read to find the text.
QByteArray manySmallStreamsPdf(int *streams)
{
    const QByteArray blank = "stream\n" + qCompress(QByteArray("BT ( ) Tj ET"), 9).mid(4) + "\nendstream\n";
    const QByteArray last = "stream\n" + qCompress(QByteArray("BT (the end) Tj ET"), 9).mid(4) + "\nendstream\n";
    QByteArray pdf = "%PDF-1.4\n";
    const qsizetype tail = last.size() + 6;
    *streams = int((kAttachmentFileLimit - pdf.size() - tail) / blank.size());
    pdf.reserve(kAttachmentFileLimit);
    for (int i = 0; i < *streams; ++i)
        pdf += blank;
    pdf += last + "%%EOF\n";
    ++*streams;
    return pdf;
}

// PATH for the test: a folder with a stand-in pdftotext, or one without any; the old one
// comes back at the end.
class ToolPath
{
public:
    ToolPath(const QString &folder, const QByteArray &script)
        : m_old(qgetenv("PATH"))
    {
        QDir().mkpath(folder);
        if (!script.isEmpty()) {
            QFile tool(folder + QStringLiteral("/pdftotext"));
            if (!tool.open(QIODevice::WriteOnly) || tool.write("#!/bin/sh\n" + script + "\n") < 0)
                qFatal("cannot write the stand-in tool");
            tool.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        qputenv("PATH", folder.toLocal8Bit());
    }
    ~ToolPath() { qputenv("PATH", m_old); }

private:
    QByteArray m_old;
};

} // namespace

class TestAiAssistantPanel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
        QCoreApplication::setOrganizationName(QStringLiteral("Vantelo"));
        QCoreApplication::setApplicationName(QStringLiteral("Vantelo assistant panel tests"));
        m_store.entries.insert(QStringLiteral("ai/deepseek/apiKey"), QStringLiteral("sk-panel"));
    }

    void nothingToSendSendsNothing()
    {
        Rig rig;
        rig.panel.sendPrompt(QStringLiteral("  \n "));
        QVERIFY(rig.service->requests.isEmpty());
        QVERIFY(rig.replyBodies().isEmpty());
        QVERIFY(rig.panel.history().isEmpty());
    }

    void attachmentsAloneSendTheDefaultRequest()
    {
        Rig rig;
        rig.panel.addImageAttachment(screenshot(Qt::red));
        QCOMPARE(rig.attachmentRows().size(), 1);
        rig.panel.sendPrompt(QStringLiteral("   "));
        QCOMPARE(rig.service->requests.size(), 1);
        const AiChatMessage last = rig.service->requests.constFirst().constLast();
        QCOMPARE(last.role, QStringLiteral("user"));
        QCOMPARE(last.content, QStringLiteral("请解析附件中的内容，并协助配置当前 HMI 工程。"));
        QCOMPARE(last.attachments.size(), 1);
        QCOMPARE(last.attachments.constFirst().name, QStringLiteral("剪贴板图片_1.png"));
        QVERIFY(rig.panel.pendingAttachments().isEmpty());
        QVERIFY(rig.panel.findChild<QWidget *>(QStringLiteral("aiAttachmentBar"))->isHidden());
        // The user bubble shows the attachment and the text that was sent.
        QStringList shown;
        for (QLabel *label : rig.panel.findChildren<QLabel *>())
            shown << label->text();
        QVERIFY(shown.contains(QStringLiteral("[图片] 剪贴板图片_1.png")));
        QVERIFY(shown.contains(QStringLiteral("请解析附件中的内容，并协助配置当前 HMI 工程。")));
        QCOMPARE(rig.service->lastSettings.apiKey, QStringLiteral("sk-panel"));
    }

    // The request carries the system text, the last 8 history entries and the new message.
    void requestTakesAWindowOfTheHistory()
    {
        Rig rig;
        for (int i = 1; i <= 5; ++i)
            rig.turn(QStringLiteral("q%1").arg(i), QStringLiteral("r%1").arg(i));
        QCOMPARE(rig.panel.history().size(), 10);
        rig.panel.sendPrompt(QStringLiteral("q6"));
        const QList<AiChatMessage> request = rig.service->requests.constLast();
        QCOMPARE(request.size(), 10);
        QCOMPARE(request.constFirst().role, QStringLiteral("system"));
        QVERIFY(request.constFirst().content.contains(QStringLiteral("\"id\":\"a\"")));
        QCOMPARE(contents(request.mid(1)),
                 (QStringList{"q2", "r2", "q3", "r3", "q4", "r4", "q5", "r5", "q6"}));
        QCOMPARE(rig.panel.history().size(), 11);
    }

    void ctrlEnterSendsOnceAndIsSwallowedWhileBusy()
    {
        Rig rig;
        rig.panel.show();
        QTest::keyClicks(rig.input(), QStringLiteral("ab"));
        QTest::keyClick(rig.input(), Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(rig.input(), QStringLiteral("c"));
        QCOMPARE(rig.input()->toPlainText(), QStringLiteral("ab\nc"));
        QTest::keyClick(rig.input(), Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(rig.service->requests.size(), 1);
        QCOMPARE(rig.service->requests.constFirst().constLast().content, QStringLiteral("ab\nc"));
        QVERIFY(rig.input()->toPlainText().isEmpty());
        QVERIFY(rig.input()->isReadOnly());
        QVERIFY(!rig.send()->isEnabled());

        rig.service->chunk(QStringLiteral("部分"));
        rig.input()->setPlainText(QStringLiteral("again"));
        QTest::keyClick(rig.input(), Qt::Key_Enter, Qt::ControlModifier);
        QTest::keyClick(rig.input(), Qt::Key_Return, Qt::MetaModifier);
        QCOMPARE(rig.service->requests.size(), 1);
        QCOMPARE(rig.input()->toPlainText(), QStringLiteral("again"));

        rig.service->finish(QString());
        QVERIFY(!rig.input()->isReadOnly());
        QVERIFY(rig.send()->isEnabled());
        QTest::keyClick(rig.input(), Qt::Key_Return, Qt::MetaModifier);
        QCOMPARE(rig.service->requests.size(), 2);
    }

    // A failed turn leaves the history; a stopped one stays, so the next request carries two
    // user messages in a row.
    void failedTurnLeavesTheHistoryStoppedOneStays()
    {
        Rig rig;
        rig.panel.sendPrompt(QStringLiteral("one"));
        rig.service->fail(QStringLiteral("网络错误: refused"));
        QVERIFY(rig.panel.history().isEmpty());
        QCOMPARE(rig.lastReply(), QStringLiteral("请求失败：网络错误: refused"));
        QVERIFY(rig.send()->isEnabled());

        rig.panel.sendPrompt(QStringLiteral("two"));
        rig.panel.stopGeneration();
        QCOMPARE(rig.service->cancels, 1);
        QCOMPARE(rig.lastReply(), QStringLiteral("已取消生成"));
        QCOMPARE(roles(rig.panel.history()), QStringList{"user"});

        rig.panel.sendPrompt(QStringLiteral("three"));
        rig.service->chunk(QStringLiteral("半句"));
        rig.panel.stopGeneration();
        QCOMPARE(rig.lastReply(), QStringLiteral("半句"));
        // A late signal of a stopped reply finds no open bubble.
        rig.service->finish(QStringLiteral("迟到"));
        QCOMPARE(rig.lastReply(), QStringLiteral("半句"));
        QCOMPARE(contents(rig.panel.history()), (QStringList{"two", "three"}));

        rig.panel.sendPrompt(QStringLiteral("four"));
        QCOMPARE(roles(rig.service->requests.constLast()), (QStringList{"system", "user", "user", "user"}));
    }

    // A failure with an enormous message (a service's error body of 60 MB) shows and keeps
    // only the start of it, as the cards do, without holding the window: before, the bubble
    // held and laid out the whole text (828 MB resident for one error).
    void longFailureKeepsItsStart()
    {
        Rig rig;
        rig.panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&rig.panel));
        rig.panel.sendPrompt(QStringLiteral("one"));
        Rig::settle();
        const auto heapInUse = [] {
            const struct mallinfo2 info = mallinfo2();
            return qint64(info.uordblks + info.hblkhd);
        };
        const qint64 before = heapInUse();
        vtltest::Heartbeat heartbeat;
        {
            QString message = QStringLiteral("HTTP 500: ");
            message += QString(60 * 1024 * 1024, QLatin1Char('E'));
            heartbeat.restart();
            rig.service->fail(message);
            heartbeat.beat();
        }
        for (int i = 0; i < 20; ++i) {
            Rig::settle();
            QTest::qWait(10);
        }
        heartbeat.beat();
        const qint64 grown = heapInUse() - before;
        const QList<QWidget *> bodies = rig.panel.findChildren<QWidget *>(QStringLiteral("aiReplyText"));
        QVERIFY(!bodies.isEmpty());
        QString shown;
        for (const QLabel *piece : bodies.constLast()->findChildren<QLabel *>())
            shown += piece->text();
        qInfo("heap in use grew %lld KB; %lld characters shown; longest stall %lld ms of the thread's time",
              grown / 1024, qint64(shown.size()), heartbeat.longest());
        QVERIFY(shown.startsWith(QStringLiteral("请求失败：HTTP 500: EEEE")));
        QVERIFY(shown.endsWith(QChar(0x2026)));
        QVERIFY2(shown.size() <= kShownChars + 16, qPrintable(QString::number(shown.size())));
        QVERIFY2(grown < 8 * 1024 * 1024, qPrintable(QString::number(grown)));
        QVERIFY2(heartbeat.longest() < 200, qPrintable(QString::number(heartbeat.longest())));
        QVERIFY(rig.send()->isEnabled());
    }

    void replyEndings_data()
    {
        QTest::addColumn<QStringList>("pieces");
        QTest::addColumn<QString>("fullText");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("cards");

        QTest::newRow("no text at all") << QStringList() << QString() << "（无文本回复）" << "" << 0;
        QTest::newRow("empty full text keeps the streamed text")
            << QStringList{"你", "好"} << QString() << "你好" << "你好" << 0;
        QTest::newRow("full text wins over the pieces") << QStringList{"x"} << "完整" << "完整" << "完整" << 0;
        const QString block = patchBlock("{'upsertWidgets':[{'id':'n','type':'Label'}]}");
        QTest::newRow("only a proposal block") << QStringList() << block << "已为你生成如下工程变更方案：" << block << 1;
        QTest::newRow("markup stays text")
            << QStringList() << "<img src=\"x.png\"> <b>粗</b>" << "<img src=\"x.png\"> <b>粗</b>"
            << "<img src=\"x.png\"> <b>粗</b>" << 0;
    }

    void replyEndings()
    {
        QFETCH(QStringList, pieces);
        QFETCH(QString, fullText);
        QFETCH(QString, shown);
        QFETCH(QString, stored);
        QFETCH(int, cards);

        Rig rig;
        rig.panel.sendPrompt(QStringLiteral("ask"));
        QCOMPARE(rig.lastReply(), QStringLiteral("思考中…"));
        for (const QString &piece : pieces)
            rig.service->chunk(piece);
        rig.service->finish(fullText);
        QCOMPARE(rig.lastReply(), shown);
        QCOMPARE(rig.replyBodies().constLast()->textFormat(), Qt::PlainText);
        QCOMPARE(rig.panel.history().constLast().role, QStringLiteral("assistant"));
        QCOMPARE(rig.panel.history().constLast().content, stored);
        QCOMPARE(rig.panel.findChildren<QWidget *>(QStringLiteral("aiPatchProposalCard")).size(), cards);
    }

    // Pieces reach the reply's labels with the next frame, however many arrive at once.
    void piecesShowWithTheNextFrame()
    {
        Rig rig;
        rig.panel.sendPrompt(QStringLiteral("ask"));
        for (int i = 0; i < 1000; ++i)
            rig.service->chunk(QStringLiteral("ab"));
        QCOMPARE(rig.lastReply(), QStringLiteral("思考中…"));
        QTRY_COMPARE(rig.lastReply(), QStringLiteral("ab").repeated(1000));
        rig.service->finish(QString());
        QCOMPARE(rig.lastReply(), QStringLiteral("ab").repeated(1000));
    }

    // A reply that passes 4 MB (UTF-8) is cut there like a stop, with a message below what came.
    void oversizedReplyIsCutWithAMessage_data()
    {
        QTest::addColumn<QString>("piece");
        QTest::addColumn<int>("bytesPerChar");
        QTest::newRow("ASCII") << QStringLiteral("abcdefgh\n") << 1;
        QTest::newRow("Chinese") << QStringLiteral("回复过大的文字") << 3;
        QTest::newRow("pairs of surrogates") << QStringLiteral("\U0001F600\U0001F680") << 2;
    }

    void oversizedReplyIsCutWithAMessage()
    {
        QFETCH(QString, piece);
        QFETCH(int, bytesPerChar);
        Rig rig;
        rig.panel.sendPrompt(QStringLiteral("ask"));
        const QString megabyte = piece.repeated(1024 * 1024 / piece.size() + 1);
        for (int i = 0; i < 20 && rig.service->busy; ++i)
            rig.service->chunk(megabyte);
        QVERIFY(!rig.service->busy);
        QCOMPARE(rig.service->cancels, 1);

        const auto *reply = static_cast<ReplyText *>(rig.panel.findChildren<QWidget *>(QStringLiteral("aiReplyText")).constLast());
        const QString shown = reply->text();
        QCOMPARE(shown.size(), qsizetype(AiAssistantPanel::kMaxReplyBytes / bytesPerChar));
        QVERIFY(shown.toUtf8().size() <= AiAssistantPanel::kMaxReplyBytes);
        QVERIFY(!shown.back().isHighSurrogate());
        const QLabel *note = rig.panel.findChild<QLabel *>(QStringLiteral("aiReplyTooLarge"));
        QVERIFY(note);
        QCOMPARE(note->text(), QStringLiteral("回复超过 4 MB，已停止接收"));
        QVERIFY(rig.send()->isEnabled());
        QVERIFY(rig.panel.findChild<QPushButton *>(QStringLiteral("aiStopButton"))->isHidden());
        QCOMPARE(roles(rig.panel.history()), QStringList{"user"});
        // A late end of the cut reply changes nothing.
        rig.service->finish(QStringLiteral("迟到"));
        QCOMPARE(reply->text(), shown);
        QCOMPARE(roles(rig.panel.history()), QStringList{"user"});
    }

    // A text cut into labels as it streams in gives the same pieces as the whole text, none
    // longer than the longest piece, none ending inside a surrogate pair.
    void replyTextCutsStreamsLikeWholeTexts_data()
    {
        QTest::addColumn<QString>("text");
        const qsizetype chunk = ReplyText::kChunkChars;
        QTest::newRow("short") << QStringLiteral("一行\n两行");
        QTest::newRow("many lines") << QString(QString(99, u'x') + QLatin1Char('\n')).repeated(3000);
        QTest::newRow("one long line") << QString(5 * chunk + 7, u'y');
        QTest::newRow("surrogates at the hard cut")
            << QString(QStringLiteral("z") + QStringLiteral("\U0001F600").repeated(int(3 * chunk)));
        QTest::newRow("break just past the piece size")
            << QString(QString(chunk, u'a') + QLatin1Char('\n') + QString(chunk - 1, u'b') + QLatin1Char('\n') + QString(3 * chunk, u'c'));
        QTest::newRow("break at the hard limit") << QString(QString(ReplyText::kPieceChars, u'd') + QLatin1Char('\n') + QString(10, u'e'));
    }

    void replyTextCutsStreamsLikeWholeTexts()
    {
        QFETCH(QString, text);
        QStringList whole;
        ReplyText::appendChunked(whole, text);
        QCOMPARE(whole.join(QString()), text);
        for (const QString &piece : std::as_const(whole)) {
            QVERIFY(piece.size() <= ReplyText::kPieceChars + 1);
            QVERIFY(!piece.back().isHighSurrogate());
        }
        for (quint32 seed : {1u, 7u, 42u}) {
            QRandomGenerator random(seed);
            QStringList streamed;
            for (qsizetype at = 0; at < text.size();) {
                const qsizetype size = qMin<qsizetype>(random.bounded(1, 5000), text.size() - at);
                ReplyText::appendChunked(streamed, QStringView(text).mid(at, size));
                at += size;
            }
            QCOMPARE(streamed, whole);
        }

        // Shown through the widget: each label holds its piece without the line break that
        // ends it, and a shorter text later takes the labels back.
        ReplyText reply;
        reply.setText(text);
        while (!reply.isShown())
            reply.flush();
        const QList<QLabel *> labels = reply.findChildren<QLabel *>();
        QCOMPARE(labels.size(), whole.size());
        for (int i = 0; i < labels.size(); ++i)
            QCOMPARE(labels.at(i)->text() + (whole.at(i).endsWith(QLatin1Char('\n')) ? QStringLiteral("\n") : QString()), whole.at(i));
        reply.setText(QStringLiteral("完"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(reply.findChildren<QLabel *>().size(), 1);
        QCOMPARE(reply.findChild<QLabel *>(QStringLiteral("aiReplyBody"))->text(), QStringLiteral("完"));
    }

    // A long text without line breaks, such as a reply of one word, is cut into its pieces
    // in one sweep: the time grows with the text, not with its square.
    void replyTextCutsALongLineInOneSweep()
    {
        const QString text(8 * 1024 * 1024, u'y');
        QStringList pieces;
        const qint64 before = vtltest::threadCpuMs();
        ReplyText::appendChunked(pieces, text);
        const qint64 spent = vtltest::threadCpuMs() - before;
        qInfo("%lld pieces in %lld ms of the thread's time", qint64(pieces.size()), spent);
        QVERIFY2(spent < 200, qPrintable(QString::number(spent)));
        QCOMPARE(pieces.join(QString()), text);
    }

    // Change lines carry names out of the model's reply: they are shown as text.
    void proposalCardShowsPlainText()
    {
        Rig rig;
        rig.turn(QStringLiteral("ask"),
                 QStringLiteral("<i>看</i>\n") + patchBlock("{'title':'<b>标题</b>','enumTables':{'<img src=x>':'1=开'}}"));
        QCOMPARE(rig.lastReply(), QStringLiteral("<i>看</i>"));
        const QWidget *card = rig.panel.findChild<QWidget *>(QStringLiteral("aiPatchProposalCard"));
        QVERIFY(card);
        const QLabel *changes = card->findChild<QLabel *>(QStringLiteral("aiPatchChanges"));
        QCOMPARE(changes->text(), QStringLiteral("• 配置枚举表：<img src=x>"));
        for (const QLabel *label : card->findChildren<QLabel *>())
            QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(rig.applyButtons().size(), 1);
    }

    void refusedDryRunShowsTheErrorWithoutButton()
    {
        Rig rig;
        rig.turn(QStringLiteral("ask"), patchBlock("{'upsertWidgets':[{'type':'Hologram'}]}"));
        const QLabel *error = rig.panel.findChild<QLabel *>(QStringLiteral("aiPatchError"));
        QVERIFY(error);
        QCOMPARE(error->text(), QStringLiteral("变更未通过工程校验：未知控件类型: Hologram"));
        QVERIFY(rig.applyButtons().isEmpty());
    }

    // The card turns to applied only when the owner took the project.
    void appliedOnlyOnceTheOwnerTookTheProject_data()
    {
        QTest::addColumn<int>("answer"); // -1 none, 0 refused, 1 taken
        QTest::newRow("nobody answers") << -1;
        QTest::newRow("owner refuses the load") << 0;
        QTest::newRow("owner takes it") << 1;
    }

    void appliedOnlyOnceTheOwnerTookTheProject()
    {
        QFETCH(int, answer);
        Rig rig;
        rig.turn(QStringLiteral("ask"), patchBlock("{'upsertWidgets':[{'id':'a','properties':{'text':'AI'}}]}"));
        QList<Project> received;
        QStringList selected;
        connect(&rig.panel, &AiAssistantPanel::applyProjectRequested, this,
                [&](const Project &project, const QStringList &ids) {
                    received << project;
                    selected = ids;
                    QVERIFY(!rig.applyButtons().constFirst()->isEnabled());
                    if (answer >= 0)
                        rig.panel.confirmApply(answer == 1);
                });
        QSignalSpy notices(&rig.panel, &AiAssistantPanel::notify);
        QPushButton *apply = rig.applyButtons().constFirst();
        apply->click();
        QCOMPARE(received.size(), 1);
        QCOMPARE(textOf(received.constFirst(), 0), QStringLiteral("AI"));
        QCOMPARE(selected, QStringList{"a"});
        QCOMPARE(notices.size(), 0);
        QCOMPARE(apply->isEnabled(), answer != 1);
        QCOMPARE(apply->text(), answer == 1 ? QStringLiteral("已应用（可 Ctrl+Z 撤销）") : QStringLiteral("应用到工程"));
        // A late answer for no pending card changes nothing.
        rig.panel.confirmApply(true);
        QCOMPARE(apply->text(), answer == 1 ? QStringLiteral("已应用（可 Ctrl+Z 撤销）") : QStringLiteral("应用到工程"));
    }

    void collidingApplyIsRefusedAndStaysOffered()
    {
        Rig rig;
        rig.turn(QStringLiteral("ask"), patchBlock("{'upsertWidgets':[{'id':'a','properties':{'text':'AI'}}]}"));
        setText(rig.project, 0, QStringLiteral("用户"));
        QSignalSpy applied(&rig.panel, &AiAssistantPanel::applyProjectRequested);
        QSignalSpy notices(&rig.panel, &AiAssistantPanel::notify);
        rig.applyButtons().constFirst()->click();
        QCOMPARE(applied.size(), 0);
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.constFirst().at(0).toString(), QStringLiteral("无法应用 AI 变更"));
        QCOMPARE(notices.constFirst().at(1).toString(),
                 QStringLiteral("此方案与刚才的工程修改冲突，请根据当前工程重新生成。"));
        QCOMPARE(notices.constFirst().at(2).toBool(), true);
        QVERIFY(rig.applyButtons().constFirst()->isEnabled());
        QCOMPARE(rig.applyButtons().constFirst()->text(), QStringLiteral("应用到工程"));
    }

    // Each card is checked against the project its own request was built from.
    void cardsApplyAgainstTheirOwnSnapshots()
    {
        Rig rig;
        connect(&rig.panel, &AiAssistantPanel::applyProjectRequested, this, [&rig](const Project &project) {
            rig.project = project;
            rig.panel.confirmApply(true);
        });
        rig.turn(QStringLiteral("first"), patchBlock("{'upsertWidgets':[{'id':'a','properties':{'text':'X'}}]}"));
        QCOMPARE(textOf(rig.panel.baseSnapshot(), 0), QStringLiteral("A"));
        setText(rig.project, 0, QStringLiteral("U"));
        rig.turn(QStringLiteral("second"), patchBlock("{'upsertWidgets':[{'id':'a','properties':{'text':'Y'}}]}"));
        QCOMPARE(textOf(rig.panel.baseSnapshot(), 0), QStringLiteral("U"));
        const QList<QPushButton *> buttons = rig.applyButtons();
        QCOMPARE(buttons.size(), 2);

        QSignalSpy notices(&rig.panel, &AiAssistantPanel::notify);
        // The first card saw "A"; the user has since typed "U" where it writes: refused.
        buttons.at(0)->click();
        QCOMPARE(notices.size(), 1);
        QCOMPARE(textOf(rig.project, 0), QStringLiteral("U"));
        // The second card saw "U": it applies.
        buttons.at(1)->click();
        QCOMPARE(notices.size(), 1);
        QCOMPARE(textOf(rig.project, 0), QStringLiteral("Y"));
        QVERIFY(!buttons.at(1)->isEnabled());
        QVERIFY(buttons.at(0)->isEnabled());
    }

    void clearingEndsTheConversation()
    {
        Rig rig;
        rig.panel.show();
        rig.turn(QStringLiteral("ask"), patchBlock("{'upsertWidgets':[{'id':'n','type':'Label'}]}"));
        rig.panel.sendPrompt(QStringLiteral("more"));
        rig.panel.addImageAttachment(screenshot(Qt::blue));
        rig.panel.clearConversation();
        QVERIFY(!rig.service->busy);
        QVERIFY(rig.panel.history().isEmpty());
        QVERIFY(rig.panel.pendingAttachments().isEmpty());
        QCOMPARE(rig.panel.baseSnapshot().toJson(), Project().toJson());
        QTest::qWait(1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(rig.replyBodies().isEmpty());
        QVERIFY(rig.applyButtons().isEmpty());
        QVERIFY(rig.panel.findChild<QWidget *>(QStringLiteral("aiWelcomeCard"))->isVisible());
        QVERIFY(rig.send()->isEnabled());
        // A reply of the cleared request that still arrives finds nothing to fill.
        rig.service->finish(QStringLiteral("late"));
        QVERIFY(rig.panel.history().isEmpty());
    }

    void modelLineFollowsTheProvider()
    {
        Rig rig;
        rig.panel.show();
        const QLabel *line = rig.panel.findChild<QLabel *>(QStringLiteral("aiModelStatusLabel"));
        const QString before = line->text();
        QVERIFY(before.contains(QStringLiteral(" · ")));
        {
            QSettings settings;
            settings.setValue(QStringLiteral("ai/provider"), QStringLiteral("openai"));
            settings.setValue(QStringLiteral("ai/openai/model"), QStringLiteral("gpt-test"));
        }
        rig.panel.hide();
        rig.panel.show();
        QVERIFY(line->text().endsWith(QStringLiteral(" · gpt-test")));
        QVERIFY(line->text() != before);
        QSettings().remove(QStringLiteral("ai"));
    }

    // Two dropped files, one over the size limit: the other is added, one notice, the drop
    // is accepted. Web addresses alone add nothing and are not accepted.
    void droppedFiles()
    {
        QTemporaryDir dir;
        const QString small = writeFile(dir.path(), QStringLiteral("frame.txt"), "AA 55 01");
        const QString large = dir.path() + QStringLiteral("/huge.txt");
        {
            QFile file(large);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.resize(kAttachmentFileLimit + 1));
        }
        Rig rig;
        QSignalSpy notices(&rig.panel, &AiAssistantPanel::notify);
        QMimeData files;
        files.setUrls({QUrl::fromLocalFile(large), QUrl::fromLocalFile(small)});
        QVERIFY(drop(&rig.panel, &files));
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.constFirst().at(0).toString(), QStringLiteral("无法添加附件"));
        QCOMPARE(notices.constFirst().at(2).toBool(), true);
        QCOMPARE(rig.attachmentRows(), QStringList{"[文档] frame.txt"});

        QMimeData web;
        web.setUrls({QUrl(QStringLiteral("https://example.invalid/a.png")), QUrl(QStringLiteral("http://x/b.pdf"))});
        QVERIFY(!drop(&rig.panel, &web));
        QCOMPARE(rig.panel.pendingAttachments().size(), 1);
        QCOMPARE(notices.size(), 1);

        // Files win over an image in a drop; an image alone is numbered.
        QMimeData picture;
        picture.setImageData(screenshot(Qt::green));
        QVERIFY(drop(&rig.panel, &picture));
        QCOMPARE(rig.panel.pendingAttachments().constLast().name, QStringLiteral("剪贴板图片_1.png"));
    }

    // A dropped file's address names its bytes: one whose name is not valid UTF-8 is refused
    // naming those bytes, and the file its text reads as (a twin) is not taken in its stead.
    void aDroppedFileNamedWithOtherBytesIsRefusedByThem()
    {
        QTemporaryDir dir;
        const QByteArray mine = QFile::encodeName(dir.path()) + "/f\xff.txt";
        const auto removeMine = qScopeGuard([&mine] { ::unlink(mine.constData()); });
        FILE *raw = std::fopen(mine.constData(), "wb");
        QVERIFY(raw);
        std::fputs("AA 55 01", raw);
        std::fclose(raw);
        writeFile(dir.path(), QStringLiteral("f\uFFFD.txt"), "the twin's");
        Rig rig;
        QSignalSpy notices(&rig.panel, &AiAssistantPanel::notify);
        QMimeData files;
        files.setUrls({QUrl(QStringLiteral("file://%1/f%FF.txt").arg(dir.path()), QUrl::StrictMode)});
        QVERIFY(!drop(&rig.panel, &files));
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.constFirst().at(0).toString(), QStringLiteral("无法添加附件"));
        QCOMPARE(notices.constFirst().at(1).toString(),
                 QStringLiteral("路径中有不是有效 UTF-8 的名称，无法按原样使用: %1/f\\xff.txt").arg(dir.path()));
        QVERIFY(rig.panel.pendingAttachments().isEmpty());
    }

    void pastedScreenshotsAreNumbered()
    {
        Rig rig;
        rig.panel.show();
        QClipboard *clipboard = QApplication::clipboard();
        clipboard->setImage(screenshot(Qt::red));
        QTest::keyClick(rig.input(), Qt::Key_V, Qt::ControlModifier);
        clipboard->setImage(screenshot(Qt::blue));
        QTest::keyClick(rig.input(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(rig.attachmentRows(), (QStringList{"[图片] 剪贴板图片_1.png", "[图片] 剪贴板图片_2.png"}));
        QVERIFY(rig.input()->toPlainText().isEmpty());

        rig.panel.clearConversation();
        clipboard->setImage(screenshot(Qt::green));
        QTest::keyClick(rig.input(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(rig.panel.pendingAttachments().size(), 1);
        QCOMPARE(rig.panel.pendingAttachments().constFirst().name, QStringLiteral("剪贴板图片_1.png"));

        // Text pastes as text.
        clipboard->setText(QStringLiteral("寄存器 40001"));
        QTest::keyClick(rig.input(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(rig.input()->toPlainText(), QStringLiteral("寄存器 40001"));
        QCOMPARE(rig.panel.pendingAttachments().size(), 1);
    }

    // Ctrl+V with a clipboard whose owner answers one request and goes: the prompt reads the
    // text once, checks it and inserts that; it never reads it again (nothing would come), nor
    // touches the data once the clipboard has dropped it. Before, the prompt's check read the
    // text and handed the same data on to be read again: nothing was pasted, or the Studio
    // ended with SIGSEGV when the clipboard had dropped the data meanwhile.
    void pasteReadsTheClipboardOnce_data()
    {
        QTest::addColumn<bool>("replaceOnRead");
        QTest::newRow("owner answers once") << false;
        QTest::newRow("clipboard dropped the data") << true;
    }

    void pasteReadsTheClipboardOnce()
    {
        QFETCH(bool, replaceOnRead);
        Rig rig;
        rig.panel.show();
        rig.input()->setPlainText(QStringLiteral("读取"));
        rig.input()->moveCursor(QTextCursor::End);
        int reads = 0;
        vtltest::setFleetingClipboard(QStringLiteral(" 寄存器 40001"), replaceOnRead, &reads);
        QTest::keyClick(rig.input(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(rig.input()->toPlainText(), QStringLiteral("读取 寄存器 40001"));
        QCOMPARE(reads, 1);
        QVERIFY(rig.panel.pendingAttachments().isEmpty());
        rig.input()->undo();
        QCOMPARE(rig.input()->toPlainText(), QStringLiteral("读取"));
        QApplication::clipboard()->clear();
    }

    // A text dropped on the prompt from a source that answers one request for its data, or
    // goes with its data after that answer: the prompt reads the text once, checks it and
    // inserts that. Before, the check read it and the insertion read it again (or found the
    // data gone): nothing went in and nothing was said.
    void dropReadsItsDataOnce_data()
    {
        QTest::addColumn<bool>("sourceGoes");
        QTest::newRow("source answers once") << false;
        QTest::newRow("source goes after its answer") << true;
    }

    void dropReadsItsDataOnce()
    {
        QFETCH(bool, sourceGoes);
        Rig rig;
        rig.panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&rig.panel));
        SableQt::PlainTextEdit *input = rig.input();
        input->setPlainText(QStringLiteral("读取"));
        const QString text = QStringLiteral(" 寄存器 40001");
        QString expected = input->toPlainText();
        expected.insert(input->cursorForPosition(QPoint(10, 10)).position(), text);
        int reads = 0;
        std::unique_ptr<QMimeData> owned;
        const QMimeData *data = nullptr;
        if (sourceGoes) {
            // The clipboard's own data stands in for it: the first read replaces and deletes it.
            vtltest::setFleetingClipboard(text, true, &reads);
            data = QApplication::clipboard()->mimeData();
        } else {
            owned = std::make_unique<vtltest::FleetingMimeData>(text, false, &reads);
            data = owned.get();
        }
        QSignalSpy notices(&rig.panel, &AiAssistantPanel::notify);
        QVERIFY(drop(input->viewport(), data));
        QCOMPARE(input->toPlainText(), expected);
        QCOMPARE(reads, 1);
        QCOMPARE(notices.size(), 0);
        input->undo();
        QCOMPARE(input->toPlainText(), QStringLiteral("读取"));
        QApplication::clipboard()->clear();
    }

    void removingTheFirstOfThreeChips()
    {
        QTemporaryDir dir;
        Rig rig;
        rig.panel.show();
        for (const char *name : {"one.txt", "two.csv", "three.md"})
            QVERIFY(rig.panel.addAttachmentFile(writeFile(dir.path(), QString::fromLatin1(name), name)));
        auto removeButtons = [&rig] {
            Rig::settle();
            QWidget *bar = rig.panel.findChild<QWidget *>(QStringLiteral("aiAttachmentBar"));
            QList<QAbstractButton *> out;
            for (QAbstractButton *button : bar->findChildren<QAbstractButton *>()) {
                if (button->isVisibleTo(bar) && button->objectName() == QLatin1String("aiRemoveAttachmentButton"))
                    out << button;
            }
            return out;
        };
        QCOMPARE(removeButtons().size(), 3);
        removeButtons().at(0)->click();
        QCOMPARE(rig.attachmentRows(), (QStringList{"[文档] two.csv", "[文档] three.md"}));
        QCOMPARE(removeButtons().size(), 2);
        removeButtons().at(1)->click();
        QCOMPARE(rig.attachmentRows(), QStringList{"[文档] two.csv"});
        rig.panel.removeAttachment(5);
        rig.panel.removeAttachment(-1);
        QCOMPARE(rig.panel.pendingAttachments().size(), 1);
        removeButtons().at(0)->click();
        QVERIFY(rig.panel.findChild<QWidget *>(QStringLiteral("aiAttachmentBar"))->isHidden());
    }

    // A pasted text goes into the prompt while the prompt it makes stays within the input's
    // limits (characters, lines, the longest line, counted with what the input keeps), the
    // window turning all the while; a longer one stays out, on the clipboard, and a notice
    // gives its size and the limit.
    void pastedTextWithinTheInputsLimits_data()
    {
        QTest::addColumn<QString>("before"); // in the input, the cursor at its end
        QTest::addColumn<bool>("replace");   // the paste replaces all of it
        QTest::addColumn<QString>("text");   // on the clipboard
        QTest::addColumn<QString>("notice"); // empty when the text goes in
        const qsizetype chars = PromptInput::kMaxChars;
        const qsizetype lines = PromptInput::kMaxLines;
        const qsizetype line = PromptInput::kMaxLineChars;
        const QString attach = QStringLiteral("可将其存为文件，作为附件添加。");
        // The text's size, what the input keeps (none: the short form) and the limit.
        const auto tooMany = [attach](qsizetype text, qsizetype kept) -> QString {
            const QString why = kept == 0
                ? QStringLiteral("这段文本有 %1 个字符，输入框最多可容纳 %2 个。").arg(text).arg(PromptInput::kMaxChars)
                : QStringLiteral("这段文本有 %1 个字符，输入框中已有 %2 个，最多可容纳 %3 个。")
                      .arg(text)
                      .arg(kept)
                      .arg(PromptInput::kMaxChars);
            return why + attach;
        };
        const auto tooManyLines = [attach](qsizetype text, qsizetype kept) -> QString {
            const QString why = kept == 0
                ? QStringLiteral("这段文本有 %1 行，输入框最多可容纳 %2 行。").arg(text).arg(PromptInput::kMaxLines)
                : QStringLiteral("这段文本有 %1 行，输入框中已有 %2 行，最多可容纳 %3 行。")
                      .arg(text)
                      .arg(kept)
                      .arg(PromptInput::kMaxLines);
            return why + attach;
        };
        const auto tooLong = [attach](qsizetype longest) -> QString {
            return QStringLiteral("这段文本放入后有一行长 %1 个字符，输入框的一行最多 %2 个字符。")
                       .arg(longest)
                       .arg(PromptInput::kMaxLineChars)
                + attach;
        };
        // Lines of 120 characters up to the given size.
        const auto hundreds = [](qsizetype size) -> QString {
            return QString(QString(119, u'a') + QLatin1Char('\n')).repeated(size / 120 + 1).left(size);
        };
        const QString log = longText(QStringLiteral("log"), 2 * 1024 * 1024);
        const QString word = longText(QStringLiteral("word"), 200 * 1000);
        QTest::newRow("short") << QStringLiteral("读 ") << false << QStringLiteral("寄存器 40001\n线圈 1") << QString();
        QTest::newRow("long log") << QString() << false << log << tooMany(log.size(), 0);
        QTest::newRow("one long line") << QString() << false << word << tooLong(word.size());
        QTest::newRow("characters at the limit") << QString() << false << hundreds(chars) << QString();
        QTest::newRow("one character more") << QStringLiteral("x") << false << hundreds(chars)
                                            << tooMany(chars, 1);
        QTest::newRow("over the limit, replacing all") << hundreds(chars) << true << hundreds(chars) << QString();
        QTest::newRow("lines at the limit") << QString() << false
                                            << QStringLiteral("a\n").repeated(lines - 1) + QStringLiteral("a")
                                            << QString();
        QTest::newRow("one line more") << QStringLiteral("x\n") << false
                                       << QStringLiteral("a\n").repeated(lines - 1) + QStringLiteral("a")
                                       << tooManyLines(lines, 2);
        QTest::newRow("carriage returns end lines") << QString() << false
                                                    << QStringLiteral("a\r\n").repeated(lines) << tooManyLines(lines + 1, 0);
        QTest::newRow("line at the limit") << QString() << false << longText(QStringLiteral("word"), line) << QString();
        QTest::newRow("line one more with the input's") << QStringLiteral("ab\ncd") << false
                                                        << longText(QStringLiteral("word"), line - 1) << tooLong(line + 1);
        // Mixed scripts in lines at the longest: the slowest text to lay out within the limits.
        const QString scripts = longText(QStringLiteral("scripts"), line - 1) + QLatin1Char('\n');
        QTest::newRow("long lines of mixed scripts at the limits")
            << QString() << false << scripts.repeated(chars / scripts.size()) << QString();
    }

    void pastedTextWithinTheInputsLimits()
    {
        QFETCH(QString, before);
        QFETCH(bool, replace);
        QFETCH(QString, text);
        QFETCH(QString, notice);
        Rig rig;
        rig.panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&rig.panel));
        SableQt::PlainTextEdit *input = rig.input();
        input->setPlainText(before);
        input->moveCursor(QTextCursor::End);
        if (replace)
            input->selectAll();
        QApplication::clipboard()->setText(text);
        QTest::qWait(50);
        QSignalSpy notices(&rig.panel, &AiAssistantPanel::notify);
        vtltest::Heartbeat heartbeat;
        QTest::keyClick(input, Qt::Key_V, Qt::ControlModifier);
        QTest::qWait(300);
        heartbeat.beat();
        qInfo("%lld characters: longest stall %lld ms of the thread's time (%lld ms on the clock)",
              qint64(text.size()), heartbeat.longest(), heartbeat.longestWall());
        QVERIFY2(heartbeat.longest() < 200, qPrintable(QString::number(heartbeat.longest())));
        if (notice.isEmpty()) {
            QCOMPARE(notices.size(), 0);
            QCOMPARE(input->toPlainText(), replace ? text : before + text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
            return;
        }
        QCOMPARE(input->toPlainText(), before);
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.constFirst().at(0).toString(), QStringLiteral("文本过长，未放入输入框"));
        QCOMPARE(notices.constFirst().at(1).toString(), notice);
        QVERIFY(notices.constFirst().at(2).toBool());
        QCOMPARE(QApplication::clipboard()->text(), text);
    }

    // Text dropped on the input: within the limits it goes in; over them it stays out, the
    // drop is not accepted (a source that moves its text keeps it) and the notice says why.
    void droppedTextWithinTheInputsLimits()
    {
        Rig rig;
        rig.panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&rig.panel));
        SableQt::PlainTextEdit *input = rig.input();
        QSignalSpy notices(&rig.panel, &AiAssistantPanel::notify);
        QMimeData small;
        small.setText(QStringLiteral("AA 55 01"));
        QVERIFY(drop(input->viewport(), &small));
        QCOMPARE(input->toPlainText(), QStringLiteral("AA 55 01"));
        QCOMPARE(notices.size(), 0);

        QMimeData large;
        large.setText(longText(QStringLiteral("log"), 2 * 1024 * 1024));
        vtltest::Heartbeat heartbeat;
        QVERIFY(!drop(input->viewport(), &large));
        QTest::qWait(100);
        heartbeat.beat();
        QVERIFY2(heartbeat.longest() < 200, qPrintable(QString::number(heartbeat.longest())));
        QCOMPARE(input->toPlainText(), QStringLiteral("AA 55 01"));
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.constFirst().at(0).toString(), QStringLiteral("文本过长，未放入输入框"));
        QVERIFY(rig.panel.pendingAttachments().isEmpty());
    }

    // Many files in one drop: each gets its row once, so the time and the memory grow with
    // the number of files, not with its square; the bar then lists them all, in order.
    void manyFilesInOneDrop()
    {
        QTemporaryDir dir;
        QList<QUrl> urls;
        for (int i = 0; i < 600; ++i)
            urls << QUrl::fromLocalFile(writeFile(dir.path(), QStringLiteral("frame%1.txt").arg(i, 3, 10, QLatin1Char('0')), "AA 55"));
        const DropCost small = dropFiles(urls.mid(0, 100));
        const DropCost large = dropFiles(urls.mid(0, 300));
        // Showing the rows: six times the files, about six times the cost (the square: 36).
        const DropCost largest = dropFiles(urls);
        qInfo("600 files: %lld ms, shown in %lld ms", largest.cpuMs, largest.showMs);
        QCOMPARE(largest.rows, 600);
        QVERIFY2(largest.showMs <= 10 * qMax<qint64>(small.showMs, 20), qPrintable(QString::number(largest.showMs)));
        urls = urls.mid(0, 300);
        qInfo("100 files: %lld ms, %lld KB, shown in %lld ms; 300 files: %lld ms, %lld KB, shown in %lld ms",
              small.cpuMs, small.heapBytes / 1024, small.showMs, large.cpuMs, large.heapBytes / 1024, large.showMs);
        QCOMPARE(small.added, 100);
        QCOMPARE(large.added, 300);
        QCOMPARE(small.rows, 100);
        QCOMPARE(large.rows, 300);
        // Three times the files: about three times the cost (the square would be nine).
        QVERIFY2(large.cpuMs <= 5 * qMax<qint64>(small.cpuMs, 20), qPrintable(QString::number(large.cpuMs)));
        QVERIFY2(large.heapBytes < 300 * 256 * 1024, qPrintable(QString::number(large.heapBytes)));

        Rig rig;
        rig.panel.show();
        QMimeData data;
        data.setUrls(urls);
        QVERIFY(drop(&rig.panel, &data));
        const QStringList rows = rig.attachmentRows();
        QCOMPARE(rows.size(), 300);
        QCOMPARE(rows.constFirst(), QStringLiteral("[文档] frame000.txt"));
        QCOMPARE(rows.constLast(), QStringLiteral("[文档] frame299.txt"));
        // The rows scroll in a bar of a few lines; the conversation and the input keep their room.
        const QWidget *bar = rig.panel.findChild<QWidget *>(QStringLiteral("aiAttachmentBar"));
        QVERIFY(bar->isVisible());
        QTRY_VERIFY(bar->height() >= 100);
        QVERIFY2(bar->height() <= 160, qPrintable(QString::number(bar->height())));
        QCOMPARE(rig.input()->height(), 78);
        QVERIFY(rig.panel.findChild<SableQt::ScrollArea *>(QStringLiteral("aiConversation"))->height() > 300);
    }

    // A PDF at the size limit of some 550,000 small compressed streams with blank text is read
    // off the window's thread: the window keeps turning, the box shows after its delay and
    // names the file, and the attachment gets the text of the last stream. So too while a text
    // tool that never answers runs out its time first. Cancel leaves the file out, with no
    // notice, and the next file is read as ever. Each stream scanned costs the planted time,
    // so that a scan on the window's thread holds it on any machine.
    void aPdfOfManySmallStreamsIsReadWhileTheWindowTurns_data()
    {
        QTest::addColumn<QByteArray>("tool"); // the stand-in tool's script; empty: none on PATH
        QTest::addColumn<bool>("cancel");
        QTest::newRow("no text tool") << QByteArray() << false;
        QTest::newRow("a text tool that never answers") << QByteArray("exec /bin/sleep 30") << false;
        QTest::newRow("no text tool, Cancel") << QByteArray() << true;
    }
    void aPdfOfManySmallStreamsIsReadWhileTheWindowTurns()
    {
        QFETCH(QByteArray, tool);
        QFETCH(bool, cancel);
        QTemporaryDir dir;
        int streams = 0;
        const QString pdf = writeFile(dir.path(), QStringLiteral("streams.pdf"), manySmallStreamsPdf(&streams));
        const QString text = writeFile(dir.path(), QStringLiteral("next.txt"), "AA 55");
        const ToolPath path(dir.filePath(QStringLiteral("tool")), tool);
        Rig rig;
        rig.panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&rig.panel));
        QSignalSpy notices(&rig.panel, &AiAssistantPanel::notify);
        // Some seconds of scanning wherever it runs; the read outlasts the box's delay too
        // where the scan is quick.
        LongTask::setScanCostForTests(4);
        LongTask::setMinimumStepMsForTests(0, LongTask::kShowDelayMs + 500);

        vtltest::LongTaskWatch watch([&rig] { return rig.panel.window(); });
        qint64 lastBeat = 0;
        qint64 longestWallMs = 0;
        bool cancelled = false;
        watch.onBeat = [&](QDialog *box, qint64 elapsedMs) {
            longestWallMs = qMax(longestWallMs, elapsedMs - lastBeat);
            lastBeat = elapsedMs;
            if (cancel && box && !cancelled) {
                cancelled = true;
                QTest::mouseClick(box->findChild<QPushButton *>(QStringLiteral("longTaskCancel")), Qt::LeftButton);
            }
        };
        QMimeData files;
        files.setUrls({QUrl::fromLocalFile(pdf)});
        watch.start();
        const bool accepted = drop(&rig.panel, &files);
        watch.stop();
        longestWallMs = qMax(longestWallMs, watch.elapsedMs() - lastBeat);
        LongTask::setScanCostForTests(0);
        LongTask::setMinimumStepMsForTests(0);
        qInfo("%d streams: read in %lld ms, the window went %lld ms of its time without turning (%lld ms on the clock)",
              streams, watch.elapsedMs(), watch.longestMs, longestWallMs);

        const qint64 scale = vtltest::kSanitized ? 10 : 1;
        QVERIFY2(watch.longestMs <= scale * 400, qPrintable(QString::number(watch.longestMs)));
        // The tool's wait takes no time of the thread's own, but holds the window all the same.
        QVERIFY2(longestWallMs <= 2000, qPrintable(QString::number(longestWallMs)));
        QVERIFY2(watch.firstSeenMs >= LongTask::kShowDelayMs - 50, qPrintable(QString::number(watch.firstSeenMs)));
        QCOMPARE(watch.title, QStringLiteral("正在读取附件"));
        QVERIFY2(watch.steps.contains(QStringLiteral("streams.pdf")), qPrintable(watch.steps.join(u'|')));
        QVERIFY(!vtltest::longTaskBoxOver(rig.panel.window()));
        QCOMPARE(notices.size(), 0);
        if (cancel) {
            QVERIFY(cancelled);
            QVERIFY(!accepted);
            QVERIFY(rig.panel.pendingAttachments().isEmpty());
            QVERIFY(rig.panel.addAttachmentFile(text));
            QCOMPARE(rig.attachmentRows(), QStringList{"[文档] next.txt"});
            return;
        }
        QVERIFY(accepted);
        QCOMPARE(rig.panel.pendingAttachments().size(), 1);
        const AiAttachment attachment = rig.panel.pendingAttachments().constFirst();
        QCOMPARE(attachment.kind, AiAttachment::Pdf);
        QCOMPARE(attachment.data.size(), QFileInfo(pdf).size());
        QCOMPARE(attachment.text, QStringLiteral("the end"));
        QCOMPARE(rig.attachmentRows(), QStringList{"[PDF] streams.pdf"});
    }

    // A long text in the panel (the user's message, a card's title, change lines or error,
    // the reply) keeps the window turning when it appears and each time the panel is shown
    // again. A plain label shows the start of the text and a note below it says so and copies
    // the whole text, which stays in the conversation.
    void longTextsKeepTheWindowTurning_data()
    {
        QTest::addColumn<QString>("place");
        QTest::addColumn<QString>("shape");
        for (const char *place : {"user", "title", "changes", "error", "reply"}) {
            for (const char *shape : {"log", "word", "breaks", "scripts"})
                QTest::addRow("%s, %s", place, shape) << QString::fromLatin1(place) << QString::fromLatin1(shape);
        }
    }

    void longTextsKeepTheWindowTurning()
    {
        QFETCH(QString, place);
        QFETCH(QString, shape);
        const QString text = longText(shape, place == QLatin1String("user") ? 2 * 1024 * 1024 : 4 * 1024 * 1024);
        Rig rig;
        rig.panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&rig.panel));
        const QJsonObject change{{"id", "a"}, {"properties", QJsonObject{{"text", "Z"}}}};
        QString reply = QStringLiteral("好的");
        if (place == QLatin1String("title"))
            reply = proposalReply({{"title", text}, {"upsertWidgets", QJsonArray{change}}});
        else if (place == QLatin1String("changes") && shape == QLatin1String("breaks")) {
            // Many lines: one per new widget.
            QJsonArray widgets;
            for (int i = 0; i < 5000; ++i)
                widgets.append(QJsonObject{{"id", QStringLiteral("w%1").arg(i)}, {"type", "Label"}});
            reply = proposalReply({{"title", "t"}, {"upsertWidgets", widgets}});
        } else if (place == QLatin1String("changes"))
            reply = proposalReply({{"title", "t"}, {"enumTables", QJsonObject{{text, "1=开"}}}});
        else if (place == QLatin1String("error"))
            reply = proposalReply({{"title", "t"}, {"upsertWidgets", QJsonArray{QJsonObject{{"type", text}}}}});
        else if (place == QLatin1String("reply"))
            reply = text;

        // Taking the proposal out of the reply is no part of showing it: the stalls are
        // counted from the moment the reply's end has been handled.
        rig.panel.sendPrompt(place == QLatin1String("user") ? text : QStringLiteral("ask"));
        const qint64 before = vtltest::threadCpuMs();
        rig.service->finish(reply);
        const qint64 parsed = vtltest::threadCpuMs() - before;
        vtltest::Heartbeat heartbeat;
        QTest::qWait(300);
        for (int i = 0; i < 3; ++i) {
            rig.panel.hide();
            QTest::qWait(20);
            rig.panel.show();
            QTest::qWait(100);
        }
        heartbeat.beat();
        qInfo("end of the reply handled in %lld ms; then longest stall %lld ms of the thread's time (%lld ms on the "
              "clock)", parsed, heartbeat.longest(), heartbeat.longestWall());
        QVERIFY2(heartbeat.longest() < 200, qPrintable(QString::number(heartbeat.longest())));

        // The conversation keeps every text whole.
        QCOMPARE(rig.panel.history().size(), 2);
        QCOMPARE(rig.panel.history().constFirst().content,
                 place == QLatin1String("user") ? text.trimmed() : QStringLiteral("ask"));
        QCOMPARE(rig.panel.history().constLast().content, reply);
        if (place == QLatin1String("reply")) {
            auto *body = static_cast<ReplyText *>(rig.panel.findChild<QWidget *>(QStringLiteral("aiReplyText")));
            QCOMPARE(body->text(), text.trimmed());
            return;
        }
        const char *names[] = {"aiUserText", "aiPatchTitle", "aiPatchChanges", "aiPatchError"};
        const QStringList places{"user", "title", "changes", "error"};
        const QLabel *label = rig.panel.findChild<QLabel *>(QString::fromLatin1(names[places.indexOf(place)]));
        if (!label) {
            const QLabel *error = rig.panel.findChild<QLabel *>(QStringLiteral("aiPatchError"));
            QFAIL(qPrintable(error ? error->text().left(80) : QStringLiteral("no card")));
        }
        QVERIFY(label->text().size() <= kShownChars + 1);
        QVERIFY(label->text().endsWith(QChar(0x2026)));
        const QWidget *note = label->parentWidget()->findChild<QWidget *>(QStringLiteral("aiTextCutNote"));
        QVERIFY(note);
        auto *copy = note->findChild<QPushButton *>(QStringLiteral("aiCopyFullTextButton"));
        QVERIFY(copy);
        QApplication::clipboard()->clear();
        copy->click();
        const QString copied = QApplication::clipboard()->text();
        QVERIFY(copied.startsWith(label->text().chopped(1)));
        if (place == QLatin1String("changes") && shape == QLatin1String("breaks")) {
            QCOMPARE(copied.count(QLatin1Char('\n')), 5000 - 1);
        } else {
            QVERIFY(copied.trimmed().endsWith(text.trimmed()));
            QVERIFY(copied.size() >= text.trimmed().size());
        }
    }

    // Where a text is cut: after so many characters or lines, never inside a surrogate pair;
    // a text within both is shown whole.
    void shownTextCuts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        const QString emoji = QStringLiteral("\U0001F600");
        QTest::newRow("short") << QStringLiteral("寄存器 40001") << QStringLiteral("寄存器 40001");
        QTest::newRow("at the limit") << QString(kShownChars, u'x') << QString(kShownChars, u'x');
        QTest::newRow("one more") << QString(kShownChars + 1, u'x') << QString(kShownChars, u'x') + QChar(0x2026);
        QTest::newRow("pair at the cut") << QString(kShownChars - 1, u'x') + emoji
                                         << QString(kShownChars - 1, u'x') + QChar(0x2026);
        QTest::newRow("lines at the limit") << QStringLiteral("a\n").repeated(kShownLines - 1) + QStringLiteral("a")
                                            << QStringLiteral("a\n").repeated(kShownLines - 1) + QStringLiteral("a");
        QTest::newRow("one line more") << QStringLiteral("a\n").repeated(kShownLines) + QStringLiteral("a")
                                       << QStringLiteral("a\n").repeated(kShownLines - 1) + QStringLiteral("a")
                + QChar(0x2026);
        QTest::newRow("empty") << QString() << QString();
    }

    void shownTextCuts()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        const ShownText result = shownText(text);
        QCOMPARE(result.text, shown);
        QCOMPARE(result.cut, shown != text);
    }

    // A long reply takes a new width of the panel (a dragged splitter, a resized window, the
    // scroll bar coming) without holding the window: its labels keep heights in proportion
    // until the next frames lay them out again, those in view first, and then each is as
    // high as its text at the new width.
    void longReplyTakesANewWidthWithoutHoldingTheWindow()
    {
        const QString text = longText(QStringLiteral("log"), 256 * 1024);
        Rig rig;
        rig.panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&rig.panel));
        rig.panel.sendPrompt(QStringLiteral("ask"));
        rig.service->finish(text);
        auto *body = static_cast<ReplyText *>(rig.panel.findChild<QWidget *>(QStringLiteral("aiReplyText")));
        QTRY_VERIFY_WITH_TIMEOUT(body->isShown(), 120000);
        for (const int width : {380, 460}) {
            vtltest::Heartbeat heartbeat;
            rig.panel.resize(width, 760);
            QTRY_VERIFY_WITH_TIMEOUT(body->isShown(), 120000);
            QTest::qWait(50);
            heartbeat.beat();
            qInfo("to %d px: longest stall %lld ms of the thread's time (%lld ms on the clock)", width,
                  heartbeat.longest(), heartbeat.longestWall());
            QVERIFY2(heartbeat.longest() < 200, qPrintable(QString::number(heartbeat.longest())));
            const QList<QLabel *> labels = body->findChildren<QLabel *>();
            QVERIFY(labels.size() > 50);
            // Once laid out again (a scroll bar that comes or goes asks for one more round).
            const auto unfit = [&labels] {
                for (const QLabel *label : labels) {
                    if (label->height() != label->QLabel::heightForWidth(label->width()))
                        return QStringLiteral("%1 high at %2, its text needs %3")
                            .arg(label->height())
                            .arg(label->width())
                            .arg(label->QLabel::heightForWidth(label->width()));
                }
                return QString();
            };
            QTRY_COMPARE_WITH_TIMEOUT(unfit(), QString(), 60000);
        }
        QCOMPARE(body->text(), text.trimmed());
    }

private:
    vtltest::MemoryCredentialStore m_store;
    vtltest::ScopedCredentialStore m_scope{&m_store};
};

QTEST_MAIN(TestAiAssistantPanel)
#include "tst_aiassistantpanel.moc"
