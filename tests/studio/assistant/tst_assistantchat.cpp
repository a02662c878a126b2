// The assistant inside the real design page against a stub chat service on 127.0.0.1: what
// a request carries over the wire (no MQTT credentials, the key only in the header of its
// own service), a streamed proposal applied as one undo step, and a request of attachments
// alone.
#include "studio/assistant/aiassistantpanel.h"

#include "common/httpstub.h"
#include "gui/longtask.h"
#include "services/ai/aikeyring.h"
#include "services/ai/aiservice.h"
#include "studio/assistant/replytext.h"
#include "tests/services/ai/chatpeer.h"
#include "tests/services/ai/heartbeat.h"
#include "tests/services/ai/memorycredentialstore.h"
#include "tests/common/longtaskwatch.h"
#include "tests/common/sanitized.h"
#include "tests/studio/designer/pagetestkit.h"

#include <QAction>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSettings>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include "kit/components/edit/textedit.h"
#include "kit/components/scroll/scrollarea.h"

using namespace vtl;
using vtltest::Heartbeat;
using vtltest::HttpStub;

namespace {

const char kCustomKey[] = "sk-custom-7f3a";
const char kOtherKey[] = "sk-deepseek-91bc";
const char kPassword[] = "pw-broker-5521";

QByteArray sse(const QString &content)
{
    const QJsonObject delta{{"choices", QJsonArray{QJsonObject{{"delta", QJsonObject{{"content", content}}}}}}};
    return "data: " + QJsonDocument(delta).toJson(QJsonDocument::Compact) + "\n\n";
}

// The reply in three pieces, the proposal block split across two of them.
HttpStub::Response streamedReply(const QString &text)
{
    HttpStub::Response r;
    r.header("Content-Type", "text/event-stream");
    const int third = int(text.size() / 3);
    r.pieces = {sse(text.left(third)), sse(text.mid(third, third)), sse(text.mid(2 * third)), "data: [DONE]\n\n"};
    r.pieceGapMs = 5;
    return r;
}

// A stream of `events` events of the same piece, made as the stub sends it.
HttpStub::Response generatedStream(qint64 events, const QString &piece)
{
    const QByteArray event = sse(piece);
    HttpStub::Response r;
    r.header("Content-Type", "text/event-stream");
    r.generatedSize = events * event.size();
    r.generate = [event](qint64 offset, qint64 count) {
        QByteArray out;
        out.reserve(count);
        qint64 at = offset % event.size();
        while (out.size() < count) {
            const qint64 take = qMin<qint64>(event.size() - at, count - out.size());
            out.append(event.constData() + at, take);
            at = 0;
        }
        return out;
    };
    return r;
}

// One hundred characters with a line end: a reply of many lines.
const QString kLine = QString(QString(99, u'x') + QLatin1Char('\n'));

const QByteArray kWidgets = R"([
    {"id":"a","type":"Label","geometry":{"x":10,"y":10,"w":120,"h":30},"properties":{"text":"A"}},
    {"id":"broker","type":"MqttConfigCard","geometry":{"x":10,"y":300,"w":380,"h":390},
     "properties":{"host":"127.0.0.1","defaultUsername":"plant","defaultPassword":"pw-broker-5521"}}
])";

const QString kProposalReply = QStringLiteral(
    "好的，我加一个仪表。\n```vtl-patch\n"
    "{\"title\":\"新增电流仪表\",\"upsertWidgets\":[{\"id\":\"gauge1\",\"type\":\"GaugeMeter\","
    "\"geometry\":{\"x\":300,\"y\":40,\"w\":200,\"h\":200}},{\"id\":\"a\",\"properties\":{\"text\":\"电流\"}}]}\n```");

} // namespace

class TestAssistantChat : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        pagetest::setUpTests(QStringLiteral("Vantelo assistant chat tests"));
        m_store.entries.insert(QStringLiteral("ai/custom/apiKey"), QString::fromLatin1(kCustomKey));
        m_store.entries.insert(QStringLiteral("ai/deepseek/apiKey"), QString::fromLatin1(kOtherKey));
        QVERIFY(m_stub.listen());
        QSettings settings;
        settings.setValue(QStringLiteral("ai/provider"), QStringLiteral("custom"));
        settings.setValue(QStringLiteral("ai/custom/baseUrl"), QString(m_stub.origin() + QStringLiteral("/v1")));
        settings.setValue(QStringLiteral("ai/custom/model"), QStringLiteral("stub-model"));
    }

    void init() { m_stub.requests.clear(); }

    void proposalOverTheWireAppliesAsOneUndoStep()
    {
        m_stub.route("/v1/chat/completions", streamedReply(kProposalReply));
        auto page = pagetest::pageWith(pagetest::projectWith(kWidgets));
        QVERIFY(page);
        page->show();
        AiAssistantPanel *panel = page->aiPanel();
        pagetest::SignalLog log(page.get());
        const int steps = page->history().size();

        auto *input = panel->findChild<SableQt::PlainTextEdit *>(QStringLiteral("aiPromptInput"));
        input->setPlainText(QStringLiteral("加一个电流仪表"));
        panel->findChild<QPushButton *>(QStringLiteral("aiSendButton"))->click();
        QTRY_COMPARE(panel->findChildren<QPushButton *>(QStringLiteral("aiApplyPatchButton")).size(), 1);

        // What went over the wire.
        QCOMPARE(m_stub.requests.size(), 1);
        const HttpStub::Request request = m_stub.requests.constFirst();
        QCOMPARE(request.headers.value("authorization"), QByteArray("Bearer ") + kCustomKey);
        for (auto it = request.headers.constBegin(); it != request.headers.constEnd(); ++it)
            QVERIFY2(!it.value().contains(kOtherKey), it.key().constData());
        QVERIFY(!request.body.contains(kCustomKey));
        QVERIFY(!request.body.contains(kOtherKey));
        QVERIFY(!request.body.contains(kPassword));
        QVERIFY(!request.body.contains("\\\"plant\\\""));
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        QCOMPARE(body.value("model").toString(), QStringLiteral("stub-model"));
        const QJsonArray messages = body.value("messages").toArray();
        QCOMPARE(messages.size(), 2);
        QCOMPARE(messages.at(0).toObject().value("role").toString(), QStringLiteral("system"));
        // The project as the model sees it: the card without its credentials. (The widget
        // catalogue above it names the card's keys, defaultPassword among them.)
        const QString system = messages.at(0).toObject().value("content").toString();
        const QString projectHeading = QStringLiteral("## 当前工程 JSON\n");
        QVERIFY(system.contains(projectHeading));
        const QJsonObject seen =
            QJsonDocument::fromJson(system.mid(system.indexOf(projectHeading) + projectHeading.size()).toUtf8()).object();
        const QJsonObject seenBroker = seen.value("widgets").toArray().at(1).toObject();
        QCOMPARE(seenBroker.value("id").toString(), QStringLiteral("broker"));
        QCOMPARE(seenBroker.value("properties").toObject().value("host").toString(), QStringLiteral("127.0.0.1"));
        QVERIFY(!seenBroker.value("properties").toObject().contains("defaultPassword"));
        QVERIFY(!seenBroker.value("properties").toObject().contains("defaultUsername"));
        QCOMPARE(messages.at(1).toObject().value("content").toString(), QStringLiteral("加一个电流仪表"));

        // The card, with the block gone from the reply text.
        const QLabel *reply = panel->findChildren<QLabel *>(QStringLiteral("aiReplyBody")).constLast();
        QCOMPARE(reply->text(), QStringLiteral("好的，我加一个仪表。"));
        QCOMPARE(panel->findChild<QLabel *>(QStringLiteral("aiPatchChanges"))->text(),
                 QStringLiteral("• 新增控件：仪表盘 (gauge1)\n• 修改控件：标签 (a)"));

        QPushButton *apply = panel->findChild<QPushButton *>(QStringLiteral("aiApplyPatchButton"));
        apply->click();
        QCOMPARE(apply->text(), QStringLiteral("已应用（可 Ctrl+Z 撤销）"));
        QVERIFY(!apply->isEnabled());
        QCOMPARE(log.starting(QStringLiteral("notify")), QStringList{"notify 已应用 AI 变更|可按 Ctrl+Z 撤销此次修改|ok"});
        QCOMPARE(page->history().size(), steps + 1);
        QVERIFY(page->scene()->itemById(QStringLiteral("gauge1")));
        QCOMPARE(pagetest::textOf(*page, "a"), QStringLiteral("电流"));
        QStringList selected = panel->selectedIds();
        selected.sort();
        QCOMPARE(selected, (QStringList{"a", "gauge1"}));
        // The credentials the model never saw are still in the project.
        const QJsonObject broker = page->currentProject().widgets.at(1).toObject();
        QCOMPARE(broker.value("properties").toObject().value("defaultPassword").toString(), QString::fromLatin1(kPassword));

        // One Ctrl+Z takes the whole proposal back.
        page->activateWindow();
        QApplication::setActiveWindow(page.get());
        QVERIFY(QTest::qWaitForWindowActive(page.get()));
        input->setFocus();
        QTest::keyClick(input, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(!page->scene()->itemById(QStringLiteral("gauge1")));
        QCOMPARE(pagetest::textOf(*page, "a"), QStringLiteral("A"));
        QCOMPARE(page->history().index(), steps - 1);
    }

    // A proposal that turns the MQTT card into a label leaves the credentials behind: the next
    // request carries neither the user name nor the password.
    void cardTurnedIntoALabelSendsNoCredentials()
    {
        m_stub.route("/v1/chat/completions",
                     streamedReply(QStringLiteral("改好了。\n```vtl-patch\n"
                                                  "{\"upsertWidgets\":[{\"id\":\"broker\",\"type\":\"Label\"}]}\n```")));
        auto page = pagetest::pageWith(pagetest::projectWith(kWidgets));
        QVERIFY(page);
        AiAssistantPanel *panel = page->aiPanel();
        panel->sendPrompt(QStringLiteral("把 broker 改成标签"));
        QTRY_COMPARE(panel->findChildren<QPushButton *>(QStringLiteral("aiApplyPatchButton")).size(), 1);
        QCOMPARE(panel->findChild<QLabel *>(QStringLiteral("aiPatchChanges"))->text(),
                 QStringLiteral("• 修改控件：标签 (broker)"));
        panel->findChild<QPushButton *>(QStringLiteral("aiApplyPatchButton"))->click();
        QVERIFY(page->scene()->itemById(QStringLiteral("broker")));

        m_stub.route("/v1/chat/completions", streamedReply(QStringLiteral("好的。")));
        panel->sendPrompt(QStringLiteral("现在呢？"));
        QTRY_COMPARE(m_stub.requests.size(), 2);
        for (const HttpStub::Request &request : std::as_const(m_stub.requests)) {
            QVERIFY(!request.body.contains(kPassword));
            QVERIFY(!request.body.contains("\\\"plant\\\""));
        }
        QTRY_VERIFY(!panel->service()->isBusy());
    }

    // The apply of a proposal on a page of many widgets, each written out as a project entry
    // at a planted cost: the click wrote the whole page out and patched it in its own turn,
    // before the long task (and its box) began. The first turn comes within a slice; the
    // proposal lands, or its refusal (the user changed what it writes since) is told.
    void anApplyOnALargePageTurnsFromItsStart_data()
    {
        QTest::addColumn<bool>("changedMeanwhile");
        QTest::newRow("applied") << false;
        QTest::newRow("refused, the user changed the label since") << true;
    }
    void anApplyOnALargePageTurnsFromItsStart()
    {
        QFETCH(bool, changedMeanwhile);
        constexpr int kLabels = 300;
        QJsonArray widgets{QJsonObject{{"id", "a"}, {"type", "Label"}, {"properties", QJsonObject{{"text", "A"}}}}};
        for (int i = 0; i < kLabels; ++i) {
            widgets.append(QJsonObject{
                {"id", QStringLiteral("l%1").arg(i)},
                {"type", "Label"},
                {"geometry", QJsonObject{{"x", 10 + 40 * (i % 20)}, {"y", 60 + 30 * (i / 20)}, {"w", 30}, {"h", 20}}}});
        }
        m_stub.route("/v1/chat/completions",
                     streamedReply(QStringLiteral("改好了。\n```vtl-patch\n"
                                                  "{\"upsertWidgets\":[{\"id\":\"a\",\"properties\":{\"text\":\"AI\"}}]}\n```")));
        auto page = pagetest::pageWith(pagetest::projectWith(QJsonDocument(widgets).toJson()));
        QVERIFY(page);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        AiAssistantPanel *panel = page->aiPanel();
        panel->sendPrompt(QStringLiteral("改标签"));
        QTRY_COMPARE(panel->findChildren<QPushButton *>(QStringLiteral("aiApplyPatchButton")).size(), 1);
        QTRY_VERIFY(!panel->service()->isBusy());
        if (changedMeanwhile)
            pagetest::setText(*page, QStringLiteral("a"), QStringLiteral("用户"));
        const int steps = page->history().size();
        pagetest::SignalLog log(page.get());

        LongTask::setWorkCostForTests(0, 0, 0, 2);
        const auto noCost = qScopeGuard([] { LongTask::setWorkCostForTests(0); });
        vtltest::LongTaskWatch watch([&page] { return page->window(); });
        qint64 firstTurnMs = -1;
        const qint64 cpuAtStart = vtltest::threadCpuMs();
        watch.onBeat = [&](QDialog *, qint64) {
            if (firstTurnMs < 0)
                firstTurnMs = vtltest::threadCpuMs() - cpuAtStart;
        };
        watch.start();
        panel->findChild<QPushButton *>(QStringLiteral("aiApplyPatchButton"))->click();
        watch.stop();
        LongTask::setWorkCostForTests(0);
        // Writing the page out in one turn is kLabels * 2 ms (600 ms).
        const qint64 scale = vtltest::kSanitized ? 10 : 1;
        QVERIFY2(firstTurnMs >= 0 && firstTurnMs <= scale * 250,
                 qPrintable(QStringLiteral("the first turn came after %1 ms").arg(firstTurnMs)));
        QVERIFY(!page->isBusy());
        QPushButton *apply = panel->findChild<QPushButton *>(QStringLiteral("aiApplyPatchButton"));
        if (changedMeanwhile) {
            QCOMPARE(log.starting(QStringLiteral("notify")),
                     QStringList{QStringLiteral("notify 无法应用 AI 变更|此方案与刚才的工程修改冲突，请根据当前工程重新生成。|error")});
            QCOMPARE(pagetest::textOf(*page, "a"), QStringLiteral("用户"));
            QCOMPARE(page->history().size(), steps);
            QVERIFY(apply->isEnabled());
            return;
        }
        QCOMPARE(log.starting(QStringLiteral("notify")),
                 QStringList{QStringLiteral("notify 已应用 AI 变更|可按 Ctrl+Z 撤销此次修改|ok")});
        QCOMPARE(pagetest::textOf(*page, "a"), QStringLiteral("AI"));
        QCOMPARE(page->scene()->topLevelItems().size(), kLabels + 1);
        QCOMPARE(page->history().size(), steps + 1);
        QVERIFY(!apply->isEnabled());
    }

    // A reply streamed in many small pieces keeps the window turning, and one that passes
    // 4 MB is cut there with a message; what came stays shown, the turn gets no answer.
    void largeReplyIsCutWithoutFreezing()
    {
        m_stub.route("/v1/chat/completions", generatedStream(60000, kLine));
        // On screen by itself, so that every label is laid out as it grows.
        AiAssistantPanel shownPanel;
        shownPanel.resize(420, 760);
        shownPanel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shownPanel));
        AiAssistantPanel *panel = &shownPanel;
        Heartbeat heartbeat;
        panel->sendPrompt(QStringLiteral("写一篇很长的说明"));
        QTRY_VERIFY_WITH_TIMEOUT(panel->findChild<QLabel *>(QStringLiteral("aiReplyTooLarge")), 60000);
        QCOMPARE(panel->findChild<QLabel *>(QStringLiteral("aiReplyTooLarge"))->text(),
                 QStringLiteral("回复超过 4 MB，已停止接收"));
        auto *reply = static_cast<ReplyText *>(panel->findChild<QWidget *>(QStringLiteral("aiReplyText")));
        QTRY_VERIFY_WITH_TIMEOUT(reply->isShown(), 120000);
        qInfo("longest stall %lld ms of the thread's time (%lld ms on the clock)", heartbeat.longest(),
              heartbeat.longestWall());
        QVERIFY2(heartbeat.longest() < 200, qPrintable(QString::number(heartbeat.longest())));
        // The conversation follows to its end, where the message stands.
        const QScrollBar *bar = panel->findChild<SableQt::ScrollArea *>()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0 && bar->value() == bar->maximum());
        QCOMPARE(reply->text().size(), qsizetype(AiAssistantPanel::kMaxReplyBytes));
        QVERIFY(reply->text().startsWith(kLine));
        QVERIFY(!panel->service()->isBusy());
        QVERIFY(panel->findChild<QPushButton *>(QStringLiteral("aiSendButton"))->isEnabled());
        QCOMPARE(panel->history().size(), 1);
        QCOMPARE(m_stub.requests.size(), 1);
    }

    // Stop ends a long reply at once, whatever has come so far, and nothing follows it.
    void stopEndsALongReplyAtOnce()
    {
        m_stub.route("/v1/chat/completions", generatedStream(1000000, kLine));
        AiAssistantPanel shownPanel;
        shownPanel.resize(420, 760);
        shownPanel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shownPanel));
        AiAssistantPanel *panel = &shownPanel;
        panel->sendPrompt(QStringLiteral("写一篇很长的说明"));
        QTRY_VERIFY_WITH_TIMEOUT(panel->findChild<QWidget *>(QStringLiteral("aiReplyText")), 10000);
        auto *reply = static_cast<ReplyText *>(panel->findChild<QWidget *>(QStringLiteral("aiReplyText")));
        QTRY_VERIFY_WITH_TIMEOUT(reply->text().size() > 500000, 60000);

        // The click waits for the GUI thread like a user's would. What the thread did before
        // the click took effect is counted in its own time, which a busy machine does not
        // stretch. The click itself waits on nothing: a wait in it shows on the clock alone.
        auto *stop = panel->findChild<QPushButton *>(QStringLiteral("aiStopButton"));
        QVERIFY(stop->isVisible());
        qint64 doneCpu = -1;
        qint64 clickWall = -1;
        const qint64 armedCpu = Heartbeat::threadCpuMs();
        QTimer::singleShot(0, panel, [&] {
            QElapsedTimer clicking;
            clicking.start();
            stop->click();
            clickWall = clicking.elapsed();
            doneCpu = Heartbeat::threadCpuMs() - armedCpu;
        });
        QTRY_VERIFY(doneCpu >= 0);
        qInfo("stop took effect after %lld ms of the thread's time; the click took %lld ms on the clock", doneCpu,
              clickWall);
        QVERIFY2(doneCpu < 100, qPrintable(QString::number(doneCpu)));
        QVERIFY2(clickWall < 1000, qPrintable(QString::number(clickWall)));
        QVERIFY(!panel->service()->isBusy());
        QVERIFY(stop->isHidden());
        // What had come is still shown, a frame's share at a time.
        QTRY_VERIFY_WITH_TIMEOUT(reply->isShown(), 60000);
        const qsizetype shown = reply->text().size();
        QVERIFY(shown < AiAssistantPanel::kMaxReplyBytes);
        QTest::qWait(300);
        QCOMPARE(reply->text().size(), shown);
        QVERIFY(!panel->findChild<QLabel *>(QStringLiteral("aiReplyTooLarge")));
    }

    // A request waits for a key store that is slow to answer, without holding the window,
    // and leaves with the key once the store gives it, or without it when the store's time
    // runs out (the service then says the key is missing).
    void requestWaitsForASlowKeyStore_data()
    {
        QTest::addColumn<bool>("answers");
        QTest::newRow("store answers") << true;
        QTest::newRow("store never answers") << false;
    }

    void requestWaitsForASlowKeyStore()
    {
        QFETCH(bool, answers);
        m_stub.route("/v1/chat/completions", streamedReply(QStringLiteral("收到。")));
        vtl::setAiCredentialStore(&m_store); // the session forgets the keys it read
        // Well past the bound on sending below, so that a send that waited for the store
        // cannot pass it, even on a busy machine.
        AiKeyring::instance().setTimeout(answers ? 10000 : 3000);
        m_store.block(20000);
        AiAssistantPanel panel;
        QElapsedTimer timer;
        timer.start();
        panel.sendPrompt(QStringLiteral("你好"));
        QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
        QVERIFY(panel.findChild<QPushButton *>(QStringLiteral("aiStopButton"))->isVisibleTo(&panel));
        QTest::qWait(100);
        QVERIFY(m_stub.requests.isEmpty());

        if (answers) {
            m_store.release();
            QTRY_COMPARE(m_stub.requests.size(), 1);
            QCOMPARE(m_stub.requests.constFirst().headers.value("authorization"), QByteArray("Bearer ") + kCustomKey);
            QTRY_COMPARE(panel.findChildren<QLabel *>(QStringLiteral("aiReplyBody")).constLast()->text(),
                         QStringLiteral("收到。"));
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(panel.findChildren<QLabel *>(QStringLiteral("aiReplyBody")).constLast()->text(),
                                      QStringLiteral("请求失败：请先在“设置 → AI 助手”中配置 API 密钥"), 20000);
            QVERIFY(m_stub.requests.isEmpty());
            m_store.release();
        }
        QCOMPARE(m_store.guiThreadCalls(), 0);
        QVERIFY(AiKeyring::instance().waitIdle(5000));
        AiKeyring::instance().setTimeout(5000);
    }

    void attachmentsAloneOverTheWire()
    {
        m_stub.route("/v1/chat/completions", streamedReply(QStringLiteral("收到截图。")));
        auto page = pagetest::pageWith(pagetest::projectWith(kWidgets));
        QVERIFY(page);
        AiAssistantPanel *panel = page->aiPanel();
        QImage shot(32, 24, QImage::Format_RGB32);
        shot.fill(Qt::darkCyan);
        panel->addImageAttachment(shot);
        panel->sendPrompt(QString());
        QTRY_COMPARE(panel->findChildren<QLabel *>(QStringLiteral("aiReplyBody")).constLast()->text(),
                     QStringLiteral("收到截图。"));
        QCOMPARE(m_stub.requests.size(), 1);
        const QJsonArray messages =
            QJsonDocument::fromJson(m_stub.requests.constFirst().body).object().value("messages").toArray();
        const QJsonArray parts = messages.last().toObject().value("content").toArray();
        QVERIFY(parts.size() >= 2);
        QCOMPARE(parts.at(0).toObject().value("text").toString(),
                 QStringLiteral("请解析附件中的内容，并协助配置当前 HMI 工程。"));
        QCOMPARE(parts.at(1).toObject().value("type").toString(), QStringLiteral("image_url"));
    }

    void serviceFailureShowsInTheBubble()
    {
        m_stub.route("/v1/chat/completions", HttpStub::text(401, R"({"error":{"message":"bad key"}})"));
        auto page = pagetest::pageWith(pagetest::projectWith(kWidgets));
        QVERIFY(page);
        AiAssistantPanel *panel = page->aiPanel();
        panel->sendPrompt(QStringLiteral("hi"));
        QTRY_VERIFY(panel->findChildren<QLabel *>(QStringLiteral("aiReplyBody")).constLast()->text().startsWith(
            QStringLiteral("请求失败：")));
        QVERIFY(panel->history().isEmpty());
    }

    // A service that offers HTTP/2 streams its answer as fast as the client takes it while
    // the window's thread is held for 10 s (the apply of a large proposal): the process stays
    // as it was, and once the thread turns again the answer is read as any other. A whole
    // answer is in the bubble and in the history beside its question; one past the panel's
    // 4 MB keeps its first 4 MB in the bubble with the panel's note, and its question in the
    // history, as over plain HTTP/1.1. Before, the answer came over HTTP/2, which took in
    // whatever the service sent meanwhile (some 3 GB), and the stream was then ended for its
    // speed: the bubble showed only that error and the history lost the turn.
    void fastStreamWhileTheWindowIsHeldKeepsItsText_data()
    {
        QTest::addColumn<int>("pieceSize"); // characters of text an event
        QTest::addColumn<bool>("cut");
        QTest::newRow("answer within the panel's limit") << 1 << false;
        QTest::newRow("answer past the panel's 4 MB") << 1500 << true;
    }

    void fastStreamWhileTheWindowIsHeldKeepsItsText()
    {
        QFETCH(int, pieceSize);
        QFETCH(bool, cut);
        // 64 KB of comment and one event of text, 2048 times over.
        const QByteArray unit = ": " + QByteArray(64 * 1024, 'p') + "\n\n" + sse(QString(pieceSize, QChar(u'字')));
        constexpr int kUnits = 2048;
        vtltest::TrustedCertificate trusted;
        vtltest::FloodPeer peer;
        QVERIFY(vtltest::startTrustedPeer(trusted, peer, unit, qint64(unit.size()) * kUnits));
        QSettings settings;
        settings.setValue(QStringLiteral("ai/custom/baseUrl"), QString(peer.origin() + QStringLiteral("/v1")));
        const auto restore = qScopeGuard([this] {
            QSettings().setValue(QStringLiteral("ai/custom/baseUrl"), QString(m_stub.origin() + QStringLiteral("/v1")));
        });
        AiAssistantPanel panel;
        panel.resize(420, 760);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        vtltest::WindowHold hold(peer, panel.service(), &AiService::chunkReceived);
        panel.sendPrompt(QStringLiteral("你好"));
        auto *send = panel.findChild<QPushButton *>(QStringLiteral("aiSendButton"));
        QTRY_VERIFY_WITH_TIMEOUT(hold.done() && send->isEnabled(), 240000);
        auto *reply = static_cast<ReplyText *>(panel.findChild<QWidget *>(QStringLiteral("aiReplyText")));
        QTRY_VERIFY_WITH_TIMEOUT(reply->isShown(), 120000);
        const QString text(kUnits * pieceSize, QChar(u'字'));
        // Three bytes a character.
        const QString shown = cut ? text.left(AiAssistantPanel::kMaxReplyBytes / 3) : text;
        QVERIFY2(reply->text() == shown, qPrintable(reply->text().left(200)));
        const QLabel *note = panel.findChild<QLabel *>(QStringLiteral("aiReplyTooLarge"));
        QCOMPARE(note ? note->text() : QString(), cut ? QStringLiteral("回复超过 4 MB，已停止接收") : QString());
        const QList<AiChatMessage> history = panel.history();
        QCOMPARE(history.size(), cut ? 1 : 2);
        QCOMPARE(history.at(0).content, QStringLiteral("你好"));
        if (!cut) {
            QCOMPARE(history.at(1).role, QStringLiteral("assistant"));
            QVERIFY(history.at(1).content == text);
        }
        QVERIFY2(hold.bounded(), qPrintable(QString::number(hold.grown())));
        QVERIFY(peer.heldBack);
        QCOMPARE(peer.served, QByteArray("http/1.1"));
    }

private:
    vtltest::MemoryCredentialStore m_store;
    vtltest::ScopedCredentialStore m_scope{&m_store};
    HttpStub m_stub;
};

QTEST_MAIN(TestAssistantChat)
#include "tst_assistantchat.moc"
