// The assistant panel inside the design page, for looking at by eye under Xvfb: a
// conversation whose streamed reply (from a stub chat service on 127.0.0.1 in this process)
// carries a proposal card, or the same card refused after an edit of the project, or a reply
// so long that it is cut off, or a pasted log and a card title too long to show whole, or
// three hundred files waiting, or a pasted log too long for the input, or a failure whose
// error message is a long log.
//   studio_assistant_shot [--theme light|dark] [--language zh_CN|en_US] [--screenshot file.png]
//                         [--view card|conflict|applied|attachments|toolarge|longtext|longmessage|
//                                 manyfiles|longpaste|longerror]
#include "common/httpstub.h"
#include "core/project/project.h"
#include "gui/levelinfobar.h"
#include "kit/components/edit/textedit.h"
#include "kit/components/navigation/pivot.h"
#include "kit/components/scroll/scrollarea.h"
#include "studio/assistant/aiassistantpanel.h"
#include "studio/designer/canvasitem.h"
#include "studio/designer/designerpage.h"
#include "studio/designer/designscene.h"
#include "tests/services/ai/memorycredentialstore.h"
#include "tests/shotkit.h"

#include <QApplication>
#include <QClipboard>
#include <QCommandLineParser>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QVBoxLayout>

using namespace vtl;
using vtltest::HttpStub;

namespace {

// Other code here counts on these ids. The reply in replyText() changes "title" and adds
// "current"; main() selects "voltage" and, for the conflict view, edits "title". Both look the
// item up by id and use the result unchecked, so a renamed id has to change there too. "voltage"
// spans x 20 to 200, so the proposed gauge at x 220 stands 20 to its right.
Project assistantProject()
{
    Project p;
    p.widgets = QJsonDocument::fromJson(QByteArray(R"([
        {"id":"title","type":"Label","geometry":{"x":20,"y":20,"w":240,"h":36},"properties":{"text":"Pump station"}},
        {"id":"voltage","type":"NumericDisplay","geometry":{"x":20,"y":80,"w":180,"h":90},"properties":{"unit":"V"}},
        {"id":"broker","type":"MqttConfigCard","geometry":{"x":20,"y":300,"w":380,"h":390},
         "properties":{"host":"127.0.0.1","defaultUsername":"plant","defaultPassword":"secret"}}
    ])")).array();
    return p;
}

// Wraps one piece of reply text as a server-sent event of the chat completions stream. The JSON
// has to be compact: an indented document would span several lines, and only the first would carry
// the "data: " prefix. Line breaks within the content are escaped by the JSON writer, so the blank
// line at the end is the only event boundary.
QByteArray sse(const QString &content)
{
    const QJsonObject delta{{"choices", QJsonArray{QJsonObject{{"delta", QJsonObject{{"content", content}}}}}}};
    return "data: " + QJsonDocument(delta).toJson(QJsonDocument::Compact) + "\n\n";
}

// The intro, then a fenced vtl-patch block holding the proposal. The entry for "current" is a
// whole new widget with a type; the one for "title" names an existing widget and gives just the
// property to change.
QString replyText(bool english)
{
    const QString intro = english
        ? QStringLiteral("I added a current gauge next to the voltage display, bound it to the key \"current\" and "
                         "renamed the title. <b>Tags</b> in a reply stay text.")
        : QStringLiteral("已在电压显示旁新增电流仪表盘，绑定键值 current，并修改了标题。回复里的 <b>标记</b> 按原样显示。");
    const QString title = english ? QStringLiteral("Current gauge") : QStringLiteral("新增电流仪表");
    const QString label = english ? QStringLiteral("Pump station · live") : QStringLiteral("泵站监控");
    // The arg() call binds to the literal alone, so the intro is not searched for placeholders.
    // All three texts go in with one call, so a percent sign in one could not be taken for
    // another's placeholder. They are inserted unescaped into JSON and must hold no quote or
    // backslash.
    return intro + QStringLiteral("\n```vtl-patch\n{\"title\":\"%1\",\"canvas\":{\"width\":1280},"
                                  "\"upsertWidgets\":[{\"id\":\"current\",\"type\":\"GaugeMeter\","
                                  "\"geometry\":{\"x\":220,\"y\":80,\"w\":180,\"h\":180},"
                                  "\"properties\":{\"title\":\"I\",\"unit\":\"A\",\"maximum\":2000},"
                                  "\"binding\":{\"parseMode\":\"键值匹配\",\"key\":\"current\"}},"
                                  "{\"id\":\"title\",\"properties\":{\"text\":\"%2\"}}],"
                                  "\"points\":[{\"name\":\"current\",\"binding\":{\"parseMode\":\"键值匹配\",\"key\":\"current\"}}],"
                                  "\"alarms\":[{\"id\":\"current_high\",\"condition\":\"T[\\\"current\\\"] > 1500\","
                                  "\"level\":3,\"text\":\"%3\"}]}\n```")
                         .arg(title, label, english ? QStringLiteral("Current high") : QStringLiteral("电流过高"));
}

} // namespace

// The order matters: the stub listens first because its address goes into the settings, and the
// credentials and settings are in place before the page is built. Timers then act out the chosen
// view in the event loop. Views that send no request return early with an event loop of their own.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Also holds the files that the attachment views write, so it has to live until the event loop
    // has ended.
    QTemporaryDir settingsFolder;
    shotkit::keepSettingsIn(settingsFolder);
    QCommandLineParser parser;
    const bool dark =
        shotkit::setUp(app, parser, {{"view", "card, conflict, applied, attachments, toolarge, longtext, longmessage, manyfiles, longpaste or longerror", "view", "card"}});
    const QString view = parser.value("view");
    const bool english = parser.value("language") == QLatin1String("en_US");

    HttpStub stub;
    if (!stub.listen())
        return 2;
    HttpStub::Response reply;
    reply.header("Content-Type", "text/event-stream");
    const QString text = replyText(english);
    // The cuts ignore the structure of the text, so the fence and the JSON arrive split over
    // events, as from a real service. 650 characters, for example, make 17 pieces, about 0.2 s at
    // the 10 ms gap, well before the step at 1600 ms looks for the card.
    for (int at = 0; at < text.size(); at += 40)
        reply.pieces << sse(text.mid(at, 40));
    reply.pieces << "data: [DONE]\n\n";
    reply.pieceGapMs = 10;
    // The default reply. The longtext, longmessage, toolarge and longerror views route the same
    // path again below and count on the later one being served.
    stub.route("/v1/chat/completions", reply);
    const QString logLine = english
        ? QStringLiteral("2031-04-07 08:15:02  pump 3  outlet pressure 0.82 MPa  flow 41.6 m3/h  ok\n")
        : QStringLiteral("2031-04-07 08:15:02  三号泵  出口压力 0.82 MPa  流量 41.6 m3/h  正常\n");
    if (view == QLatin1String("longtext") || view == QLatin1String("longmessage")) {
        // A card whose title is a log the model copied, far too long to show whole.
        QString title = (english ? QStringLiteral("Alarm limits from the log: ") : QStringLiteral("按日志设定报警限值："))
            + logLine.repeated(400);
        // Makes the title a single line: 400 English log lines of 74 characters give about 29,600
        // characters.
        title.replace(QLatin1Char('\n'), QLatin1Char(' '));
        const QString longReply = (english ? QStringLiteral("Here is the change.") : QStringLiteral("变更如下。"))
            + QStringLiteral("\n```vtl-patch\n")
            + QString::fromUtf8(QJsonDocument(QJsonObject{{"title", title},
                                                          {"upsertWidgets", QJsonArray{QJsonObject{
                                                                                {"id", "title"},
                                                                                {"properties", QJsonObject{{"text", "P3"}}}}}}})
                                    .toJson(QJsonDocument::Compact))
            + QStringLiteral("\n```");
        HttpStub::Response cardReply;
        cardReply.header("Content-Type", "text/event-stream");
        // Larger pieces than above: some 29,750 characters make 8 events here, where pieces of 40
        // would make 744.
        for (int at = 0; at < longReply.size(); at += 4000)
            cardReply.pieces << sse(longReply.mid(at, 4000));
        cardReply.pieces << "data: [DONE]\n\n";
        stub.route("/v1/chat/completions", cardReply);
    }
    if (view == QLatin1String("toolarge")) {
        // One line of a log the model repeats without end, made as the stub sends it.
        const QByteArray event =
            sse(english ? QStringLiteral("2031-04-07 08:15:02  pump 3  outlet pressure 0.82 MPa  flow 41.6 m3/h  ok\n")
                        : QStringLiteral("2031-04-07 08:15:02  三号泵  出口压力 0.82 MPa  流量 41.6 m3/h  正常\n"));
        HttpStub::Response endless;
        endless.header("Content-Type", "text/event-stream");
        // Far more than the panel accepts. An English event is 122 bytes and carries 74
        // characters, so the whole would be 14.8 million characters, while the 4 MB limit is
        // passed after about 56,700 events.
        endless.generatedSize = 200000 * event.size();
        // Holds its own copy of the event, since it is called from the event loop after this block
        // has ended.
        endless.generate = [event](qint64 offset, qint64 count) {
            QByteArray out;
            // Any range can be asked for, so the first copy may start inside an event. With 122
            // bytes per event, offset 300 and count 200, it starts at byte 56 and takes 66, then a
            // whole 122, then 12.
            qint64 at = offset % event.size();
            while (out.size() < count) {
                const qint64 take = qMin<qint64>(event.size() - at, count - out.size());
                out.append(event.constData() + at, take);
                at = 0;
            }
            return out;
        };
        stub.route("/v1/chat/completions", endless);
    }

    if (view == QLatin1String("longerror")) {
        // The service refuses with its whole log as the error message.
        const QJsonObject error{{"error", QJsonObject{{"message", logLine.repeated(4000)}}}};
        stub.route("/v1/chat/completions", HttpStub::text(500, QJsonDocument(error).toJson(QJsonDocument::Compact)));
    }

    vtltest::MemoryCredentialStore store;
    store.entries.insert(QStringLiteral("ai/custom/apiKey"), QStringLiteral("sk-shot"));
    // Declared after the store it points to, so it is destroyed first.
    vtltest::ScopedCredentialStore scope(&store);
    {
        QSettings settings;
        settings.setValue(QStringLiteral("ai/provider"), QStringLiteral("custom"));
        // Ends in /v1 because the client adds the rest of the routed path. The provider name
        // "custom" has to match the one in the credential's key above.
        settings.setValue(QStringLiteral("ai/custom/baseUrl"), QString(stub.origin() + QStringLiteral("/v1")));
        settings.setValue(QStringLiteral("ai/custom/model"), QStringLiteral("qwen2.5-coder"));
    }

    QWidget window;
    shotkit::paintPageBackground(window, dark);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *page = new DesignerPage(&window);
    layout->addWidget(page);
    page->loadProject(assistantProject());
    // Notices stay for 60 s, longer than the latest screenshot at 30 s, so none has gone by then.
    QObject::connect(page, &DesignerPage::notify, &window,
                     [&window](const QString &title, const QString &content, bool error) {
                         showLevelInfoBar(&window, title, content,
                                          error ? QStringLiteral("错误") : QStringLiteral("成功"), 60000);
                     });
    if (auto *tabs = page->findChild<SableQt::Pivot *>(QStringLiteral("rightPanelTabs")))
        tabs->setCurrentItem(QStringLiteral("ai"));
    shotkit::showWindow(window, QSize(1500, 960));

    AiAssistantPanel *panel = page->aiPanel();
    page->scene()->itemById(QStringLiteral("voltage"))->setSelected(true);
    if (view == QLatin1String("attachments")) {
        // The welcome card, with a screenshot and a protocol file waiting for the next request.
        QImage shot(320, 200, QImage::Format_RGB32);
        shot.fill(QColor(40, 120, 200));
        panel->addImageAttachment(shot);
        const QString file = settingsFolder.filePath(english ? QStringLiteral("register-map.csv")
                                                             : QStringLiteral("寄存器表.csv"));
        QFile csv(file);
        if (csv.open(QIODevice::WriteOnly))
            csv.write("address,name,type\n40001,voltage,uint16\n");
        // Closing writes out the buffered bytes before the panel reads the file.
        csv.close();
        panel->addAttachmentFile(file);
        shotkit::saveLater(parser, window, 900);
        return app.exec();
    }
    if (view == QLatin1String("manyfiles")) {
        for (int i = 0; i < 300; ++i) {
            // Padded to three digits, so 7 gives frame007.txt and the names sort in the order they
            // are added.
            const QString file = settingsFolder.filePath(QStringLiteral("frame%1.txt").arg(i, 3, 10, QLatin1Char('0')));
            QFile log(file);
            if (log.open(QIODevice::WriteOnly))
                log.write("AA 55 01 02\n");
            log.close();
            panel->addAttachmentFile(file);
        }
        shotkit::saveLater(parser, window, 900);
        return app.exec();
    }
    if (view == QLatin1String("longpaste")) {
        // Ctrl+V with a long log on the clipboard: the input stays empty and the notice says why.
        QTimer::singleShot(300, panel, [panel, logLine] {
            QApplication::clipboard()->setText(logLine.repeated(30000));
            auto *input = panel->findChild<SableQt::PlainTextEdit *>(QStringLiteral("aiPromptInput"));
            input->setFocus();
            // Sent straight to the input, so the paste is handled before sendEvent() returns and
            // the event can live on the stack.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
            QApplication::sendEvent(input, &press);
        });
        shotkit::saveLater(parser, window, 1500);
        return app.exec();
    }
    QTimer::singleShot(200, panel, [panel, english, view, logLine] {
        if (view == QLatin1String("longtext") || view == QLatin1String("longmessage")) {
            // Over two million characters, handed to the panel directly: the limits on pasting
            // into the input play no part here.
            panel->sendPrompt(logLine.repeated(30000));
            return;
        }
        if (view == QLatin1String("toolarge")) {
            panel->sendPrompt(english ? QStringLiteral("List the pump station's log of last month")
                                      : QStringLiteral("列出泵站上个月的运行日志"));
            return;
        }
        panel->sendPrompt(english ? QStringLiteral("Add a current gauge (0-2000 A) beside the voltage display")
                                  : QStringLiteral("在电压显示旁加一个电流仪表盘（0~2000A），并把标题改成泵站监控"));
    });
    QTimer::singleShot(1600, page, [page, panel, view, english] {
        QPushButton *apply = panel->findChild<QPushButton *>(QStringLiteral("aiApplyPatchButton"));
        // No proposal card, as after a failed or cut reply, means nothing to click.
        if (!apply)
            return;
        if (view == QLatin1String("conflict")) {
            // The user renames the title while the card waits: the card now collides.
            page->scene()->itemById(QStringLiteral("title"))->setProperty(
                QStringLiteral("text"), english ? QStringLiteral("Station 2") : QStringLiteral("二号泵站"));
            // The request went out while the title read "Pump station". The card wants to write
            // "Pump station · live" there, but the project now says "Station 2", so the click is
            // refused and the button stays.
            Q_EMIT page->scene()->modified(QString());
            apply->click();
        } else if (view == QLatin1String("applied")) {
            apply->click();
        }
    });
    // At 2300 ms the card step at 1600 ms is over, and 300 ms remain to paint the scrolled view
    // before the screenshot.
    if (view == QLatin1String("longmessage")) {
        // The user's bubble of the same conversation, with its note.
        QTimer::singleShot(2300, panel, [panel] {
            auto *scroll = panel->findChild<SableQt::ScrollArea *>();
            if (QWidget *note = panel->findChild<QWidget *>(QStringLiteral("aiTextCutNote")))
                scroll->ensureWidgetVisible(note, 0, 40);
        });
    }
    // The endless reply needs time to reach its limit; the other views are done by 2300 ms.
    shotkit::saveLater(parser, window, view == QLatin1String("toolarge") ? 30000 : 2600);
    return app.exec();
}
