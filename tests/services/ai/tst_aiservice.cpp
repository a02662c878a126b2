// The chat-completion client against stub services on 127.0.0.1: request addresses and
// headers, the streamed reply cut into pieces, the fallback to a plain body, failures as
// one message each, the model list, cancelling, and keys that never follow a redirect away.
#include "common/httpstub.h"
#include "common/sanitized.h"
#include "common/peers.h"
#include "services/ai/aiservice.h"
#include "tests/services/ai/chatpeer.h"
#include "tests/services/ai/heartbeat.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QScopeGuard>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

using namespace vtl;
using vtltest::FloodPeer;
using vtltest::Heartbeat;
using vtltest::HttpStub;
using vtltest::residentBytes;
using vtltest::TrustedCertificate;

namespace {

AiSettings settingsFor(const QString &baseUrl, const QString &key = QStringLiteral("sk-test"),
                       const QString &provider = QStringLiteral("deepseek"))
{
    AiSettings settings;
    settings.provider = provider;
    settings.baseUrl = baseUrl;
    settings.apiKey = key;
    return settings;
}

QList<AiChatMessage> hello()
{
    return {AiChatMessage{QStringLiteral("user"), QStringLiteral("hello"), {}}};
}

QByteArray sse(const QString &content)
{
    const QJsonObject delta{{"choices", QJsonArray{QJsonObject{{"delta", QJsonObject{{"content", content}}}}}}};
    return "data: " + QJsonDocument(delta).toJson(QJsonDocument::Compact) + "\n\n";
}

HttpStub::Response stream(const QList<QByteArray> &pieces)
{
    HttpStub::Response r;
    r.header("Content-Type", "text/event-stream");
    r.pieces = pieces;
    return r;
}

QStringList texts(const QSignalSpy &spy)
{
    QStringList list;
    for (const QList<QVariant> &args : spy)
        list << args.at(0).toString();
    return list;
}

// A stream as a service sends it: a role-only event, content pieces with Chinese text and
// escapes, a finish reason, then the end mark; carriage returns before the line feeds.
QByteArray recordedStream()
{
    return QByteArray(
        "data: {\"id\":\"c1\",\"choices\":[{\"index\":0,\"delta\":{\"role\":\"assistant\",\"content\":null}}]}\r\n\r\n"
        ": keep-alive comment\r\n\r\n"
        "data: {\"choices\":[{\"delta\":{\"content\":\"好的，\"}}]}\r\n\r\n"
        "event: message\r\n"
        "data: {\"choices\":[{\"delta\":{\"content\":\"我来添加一个\\\"按钮\\\"\"}}]}\r\n\r\n"
        "data:{\"choices\":[{\"delta\":{\"content\":\"\\n```json\\n{}\\n```\"}}]}\r\n\r\n"
        "data: {\"choices\":[{\"delta\":{},\"finish_reason\":\"stop\"}]}\r\n\r\n"
        "data: [DONE]\r\n\r\n");
}

// A body of `size` bytes made as the stub sends it, from a repeated unit.
HttpStub::Response generated(const QByteArray &unit, qint64 size, const QByteArray &type)
{
    HttpStub::Response r;
    r.header("Content-Type", type);
    r.generatedSize = size;
    r.generate = [unit](qint64 offset, qint64 count) {
        QByteArray out;
        out.reserve(count);
        qint64 at = offset % unit.size();
        while (out.size() < count) {
            const qint64 take = qMin<qint64>(unit.size() - at, count - out.size());
            out.append(unit.constData() + at, take);
            at = 0;
        }
        return out;
    };
    return r;
}

// A body of exactly `size` bytes: the head, the unit over and over, then the tail, made as the
// stub sends it.
HttpStub::Response framedBody(int status, const QByteArray &head, const QByteArray &unit, const QByteArray &tail,
                              qint64 size)
{
    HttpStub::Response r;
    r.status = status;
    r.header("Content-Type", "application/json");
    const qint64 units = (size - head.size() - tail.size()) / unit.size();
    // Blanks fill up to the size after the head, where JSON allows them.
    const QByteArray start = head + QByteArray(size - head.size() - tail.size() - units * unit.size(), ' ');
    const qint64 end = size - tail.size(); // of the units
    const QByteArray block = unit.repeated(qMax<qsizetype>(1, 65536 / unit.size()));
    r.generatedSize = size;
    r.generate = [start, block, unitSize = unit.size(), end, tail](qint64 offset, qint64 count) {
        QByteArray out;
        out.reserve(count);
        for (qint64 at = offset; at < offset + count;) {
            const qint64 left = offset + count - at;
            QByteArray part;
            if (at < start.size()) {
                part = start.mid(at, left);
            } else if (at < end) {
                const qint64 in = (at - start.size()) % unitSize;
                part = block.mid(in, qMin(left, end - at));
            } else {
                part = tail.mid(at - end, left);
            }
            out += part;
            at += part.size();
        }
        return out;
    };
    return r;
}

// Waits while the chat runs, up to four minutes, and gives the peak of the resident memory
// meanwhile; in a plain build it stops waiting once the memory has grown past the bound.
qint64 peakWhileRunning(const QSignalSpy &failed, const QSignalSpy &finished, qint64 before, qint64 bound)
{
    qint64 peak = before;
    QElapsedTimer waited;
    waited.start();
    while (failed.isEmpty() && finished.isEmpty() && waited.elapsed() < 240000) {
        QTest::qWait(20);
        peak = qMax(peak, residentBytes());
        if (!vtltest::kSanitized && peak - before > bound)
            break;
    }
    return peak;
}

// A service and a TLS peer of its own that offers HTTP/2 beside HTTP/1.1, with what the
// service reports.
struct TrustedPeerRun
{
    TrustedPeerRun()
    {
        QObject::connect(&service, &AiService::chunkReceived, &service,
                         [this](const QString &piece) { received += piece; });
    }
    bool start(const QByteArray &unit, qint64 total) { return vtltest::startTrustedPeer(trusted, peer, unit, total); }

    TrustedCertificate trusted;
    FloodPeer peer;
    AiService service;
    QString received;
    QSignalSpy failed{&service, &AiService::failed};
    QSignalSpy finished{&service, &AiService::finished};
    QSignalSpy models{&service, &AiService::modelsFetched};
};

} // namespace

class TestAiService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The chat and model-list addresses derived from the base address the user typed.
    void requestAddresses_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("chatPath");
        QTest::addColumn<QString>("modelsPath");
        QTest::newRow("ends in /v1/") << "/v1/" << "/v1/chat/completions" << "/v1/models";
        QTest::newRow("bare host") << "" << "/v1/chat/completions" << "/v1/models";
        QTest::newRow("bare host with slashes") << "///" << "/v1/chat/completions" << "/v1/models";
        QTest::newRow("/V4 in capitals") << "/api/paas/V4" << "/api/paas/V4/chat/completions"
                                         << "/api/paas/V4/models";
        QTest::newRow("/openai") << "/v1beta/openai" << "/v1beta/openai/chat/completions" << "/v1beta/openai/models";
        QTest::newRow("names the chat endpoint") << "/v1/chat/completions" << "/v1/chat/completions" << "/v1/models";
        QTest::newRow("names the model list") << "/x/models" << "/x/models/v1/chat/completions" << "/x/models";
        QTest::newRow("other path") << "/compatible-mode" << "/compatible-mode/v1/chat/completions"
                                    << "/compatible-mode/v1/models";
    }

    void requestAddresses()
    {
        QFETCH(QString, base);
        QFETCH(QString, chatPath);
        QFETCH(QString, modelsPath);
        HttpStub stub;
        QVERIFY(stub.listen());
        AiService service;
        QSignalSpy models(&service, &AiService::modelsFetched);
        QSignalSpy chatEnded(&service, &AiService::failed);
        QSignalSpy chatDone(&service, &AiService::finished);

        service.sendChat(settingsFor(QStringLiteral("  ") + stub.origin() + base + QStringLiteral(" ")), hello());
        QTRY_COMPARE(chatEnded.size() + chatDone.size(), 1);
        service.fetchModels(settingsFor(stub.origin() + base));
        QTRY_COMPARE(models.size(), 1);
        QCOMPARE(stub.requests.size(), 2);
        QCOMPARE(stub.requests.at(0).method, "POST");
        QCOMPARE(QString::fromUtf8(stub.requests.at(0).path), chatPath);
        QCOMPARE(stub.requests.at(1).method, "GET");
        QCOMPARE(QString::fromUtf8(stub.requests.at(1).path), modelsPath);
    }

    // Settings that cannot make a request fail at once with their message and send nothing.
    void unusableSettingsSendNothing_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("chatMessage");
        QTest::addColumn<QString>("otherMessage");
        QTest::newRow("spaces only") << "   " << "sk" << "deepseek" << "AI 接口地址无效" << "AI 接口地址无效";
        QTest::newRow("no scheme") << "host/v1" << "sk" << "deepseek" << "AI 接口地址无效" << "AI 接口地址无效";
        QTest::newRow("cloud provider without key")
            << "http://127.0.0.1:9/v1" << "  " << "qwen" << "请先在“设置 → AI 助手”中配置 API 密钥"
            << "请先填写 API 密钥";
        QTest::newRow("unknown provider needs a key")
            << "http://127.0.0.1:9/v1" << "" << "foo" << "请先在“设置 → AI 助手”中配置 API 密钥" << "请先填写 API 密钥";
    }

    void unusableSettingsSendNothing()
    {
        QFETCH(QString, base);
        QFETCH(QString, key);
        QFETCH(QString, provider);
        QFETCH(QString, chatMessage);
        QFETCH(QString, otherMessage);
        const AiSettings settings = settingsFor(base, key, provider);
        AiService service;
        QSignalSpy failed(&service, &AiService::failed);
        QSignalSpy tested(&service, &AiService::testFinished);
        QSignalSpy models(&service, &AiService::modelsFetched);

        service.sendChat(settings, hello());
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), chatMessage);
        QVERIFY(!service.isBusy());
        service.testConnection(settings);
        QCOMPARE(tested.size(), 1);
        QCOMPARE(tested.at(0), QVariantList({false, otherMessage}));
        service.fetchModels(settings);
        QCOMPARE(models.size(), 1);
        QCOMPARE(models.at(0), QVariantList({false, QStringList(), otherMessage}));
        QVERIFY(!service.isBusy());
    }

    // Headers and body of a chat request; a local provider without a key sends no
    // Authorization at all, with a key it does.
    void chatRequestHeadersAndBody_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QByteArray>("authorization");
        QTest::addColumn<QString>("sentModel");
        QTest::newRow("cloud, key trimmed") << "deepseek" << " sk-abc " << " my-model " << QByteArray("Bearer sk-abc")
                                           << "my-model";
        QTest::newRow("local without key") << "ollama" << "" << "" << QByteArray() << "qwen4:14b";
        QTest::newRow("local with key") << "lmstudio" << "lm-key" << "" << QByteArray("Bearer lm-key")
                                        << "qwen4-14b-instruct";
    }

    void chatRequestHeadersAndBody()
    {
        QFETCH(QString, provider);
        QFETCH(QString, key);
        QFETCH(QString, model);
        QFETCH(QByteArray, authorization);
        QFETCH(QString, sentModel);
        HttpStub stub;
        QVERIFY(stub.listen());
        stub.route("/v1/chat/completions", stream({sse(QStringLiteral("x")), "data: [DONE]\n\n"}));
        AiSettings settings = settingsFor(stub.origin() + QStringLiteral("/v1"), key, provider);
        settings.model = model;
        AiService service;
        QSignalSpy finished(&service, &AiService::finished);
        QList<AiChatMessage> messages{{QStringLiteral("system"), QStringLiteral("你是助手"), {}},
                                      {QStringLiteral("user"), QStringLiteral("hi"), {}}};
        service.sendChat(settings, messages);
        QVERIFY(service.isBusy());
        QVERIFY(finished.wait(10000));
        QVERIFY(!service.isBusy());

        const HttpStub::Request &request = stub.requests.constFirst();
        QCOMPARE(request.headers.contains("authorization"), !authorization.isEmpty());
        QCOMPARE(request.headers.value("authorization"), authorization);
        QCOMPARE(request.headers.value("content-type"), "application/json");
        QCOMPARE(request.headers.value("accept"), "text/event-stream, application/json");
        QCOMPARE(request.headers.value("user-agent"), "Vantelo-Studio/0.10.6");
        QVERIFY(!request.body.contains('\n')); // compact
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        QCOMPARE(body.value("model").toString(), sentModel);
        QCOMPARE(body.value("stream").toBool(), true);
        const QJsonArray sent = body.value("messages").toArray();
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.at(0).toObject(), QJsonObject({{"role", "system"}, {"content", "你是助手"}}));
        QCOMPARE(sent.at(1).toObject(), QJsonObject({{"role", "user"}, {"content", "hi"}}));
    }

    // A message with an image attachment goes as content parts.
    void attachmentsGoAsContentParts()
    {
        HttpStub stub;
        QVERIFY(stub.listen());
        stub.route("/v1/chat/completions", stream({"data: [DONE]\n\n"}));
        AiAttachment image;
        image.kind = AiAttachment::Image;
        image.name = QStringLiteral("a.png");
        image.mimeType = QStringLiteral("image/png");
        image.data = QByteArray("PNGDATA");
        AiService service;
        QSignalSpy finished(&service, &AiService::finished);
        service.sendChat(settingsFor(stub.origin()), {AiChatMessage{QStringLiteral("user"), QStringLiteral("看图"), {image}}});
        QVERIFY(finished.wait(10000));
        const QJsonValue content =
            QJsonDocument::fromJson(stub.requests.constFirst().body)["messages"][0].toObject().value("content");
        QVERIFY(content.isArray());
        QCOMPARE(content.toArray().size(), 2);
        QCOMPARE(content[1]["type"].toString(), QStringLiteral("image_url"));
    }

    // Streams cut every way a service or the network may cut them.
    void streamCases_data()
    {
        QTest::addColumn<QList<QByteArray>>("pieces");
        QTest::addColumn<QStringList>("chunks");
        QTest::addColumn<QString>("fullText");
        QTest::newRow("plain") << QList<QByteArray>{sse("Hel"), sse("lo"), "data: [DONE]\n\n"}
                               << QStringList{"Hel", "lo"} << "Hello";
        QTest::newRow("no final line feed")
            << QList<QByteArray>{sse("a"), "data: {\"choices\":[{\"delta\":{\"content\":\"b\"}}]}"}
            << QStringList{"a", "b"} << "ab";
        QTest::newRow("pieces after [DONE] still count")
            << QList<QByteArray>{sse("a"), "data: [DONE]\n\n", sse("b")} << QStringList{"a", "b"} << "ab";
        QTest::newRow("no [DONE] at all") << QList<QByteArray>{sse("only")} << QStringList{"only"} << "only";
        QTest::newRow("data: without blank")
            << QList<QByteArray>{"data:{\"choices\":[{\"delta\":{\"content\":\"x\"}}]}\n", "data: [DONE]\n"}
            << QStringList{"x"} << "x";
        QTest::newRow("upper-case DATA: is not an event")
            << QList<QByteArray>{"DATA: {\"choices\":[{\"delta\":{\"content\":\"no\"}}]}\n", sse("yes")}
            << QStringList{"yes"} << "yes";
        QTest::newRow("message content when delta is empty")
            << QList<QByteArray>{"data: {\"choices\":[{\"delta\":{},\"message\":{\"content\":\"m\"}}]}\n"}
            << QStringList{"m"} << "m";
        QTest::newRow("role, null content, junk and empty choices report nothing")
            << QList<QByteArray>{"data: {\"choices\":[{\"delta\":{\"role\":\"assistant\",\"content\":null}}]}\n",
                                 "data: not json\n", "data: [1,2]\n", "data: {\"choices\":[]}\n", sse("z")}
            << QStringList{"z"} << "z";
        QTest::newRow("plain JSON body") << QList<QByteArray>{
            "{\"choices\":[{\"message\":{\"content\":\"whole reply\"}}]}"} << QStringList{"whole reply"}
                                         << "whole reply";
        QTest::newRow("plain JSON body with text") << QList<QByteArray>{"{\"choices\":[{\"text\":\"t\"}]}"}
                                                   << QStringList{"t"} << "t";
        QTest::newRow("only [DONE]: no fallback") << QList<QByteArray>{"data: [DONE]\n\n"} << QStringList() << "";
    }

    void streamCases()
    {
        QFETCH(QList<QByteArray>, pieces);
        QFETCH(QStringList, chunks);
        QFETCH(QString, fullText);
        HttpStub stub;
        QVERIFY(stub.listen());
        HttpStub::Response response = stream(pieces);
        response.pieceGapMs = 20;
        stub.route("/v1/chat/completions", response);
        AiService service;
        QSignalSpy chunk(&service, &AiService::chunkReceived);
        QSignalSpy finished(&service, &AiService::finished);
        QSignalSpy failed(&service, &AiService::failed);
        service.sendChat(settingsFor(stub.origin()), hello());
        QVERIFY(finished.wait(10000));
        QCOMPARE(failed.size(), 0);
        QCOMPARE(texts(chunk), chunks);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(0).toString(), fullText);
    }

    // A line split across two packets is one piece, reported when its line feed arrives.
    void splitLineWaitsForItsLineFeed()
    {
        HttpStub stub;
        QVERIFY(stub.listen());
        const QByteArray line = sse(QStringLiteral("分开的"));
        HttpStub::Response response = stream({line.left(17), line.mid(17), "data: [DONE]\n\n"});
        response.holdPieces = true;
        stub.route("/v1/chat/completions", response);
        AiService service;
        QSignalSpy chunk(&service, &AiService::chunkReceived);
        QSignalSpy finished(&service, &AiService::finished);
        service.sendChat(settingsFor(stub.origin()), hello());
        QTRY_COMPARE(stub.requests.size(), 1);
        QTest::qWait(200);
        QCOMPARE(chunk.size(), 0);
        QVERIFY(stub.releasePiece());
        QTRY_COMPARE(chunk.size(), 1);
        QCOMPARE(chunk.at(0).at(0).toString(), QStringLiteral("分开的"));
        QVERIFY(stub.releasePiece());
        QVERIFY(finished.wait(10000));
        QCOMPARE(chunk.size(), 1);
    }

    // A recorded stream cut at random places gives the same pieces whatever the cuts.
    void reChunkedRecordingGivesTheSamePieces()
    {
        const QByteArray recording = recordedStream();
        const QStringList expected{"好的，", "我来添加一个\"按钮\"", "\n```json\n{}\n```"};
        QRandomGenerator random(20240611);
        for (int round = 0; round < 12; ++round) {
            QList<QByteArray> pieces;
            qsizetype at = 0;
            while (at < recording.size()) {
                const qsizetype size = 1 + random.bounded(qsizetype(40));
                pieces << recording.mid(at, size);
                at += size;
            }
            HttpStub stub;
            QVERIFY(stub.listen());
            HttpStub::Response response = stream(pieces);
            response.pieceGapMs = 1;
            stub.route("/v1/chat/completions", response);
            AiService service;
            QSignalSpy chunk(&service, &AiService::chunkReceived);
            QSignalSpy finished(&service, &AiService::finished);
            service.sendChat(settingsFor(stub.origin()), hello());
            QVERIFY(finished.wait(20000));
            QCOMPARE(texts(chunk), expected);
            QCOMPARE(finished.at(0).at(0).toString(), expected.join(QString()));
        }
    }

    // Each failure is one message, from the status and the body's detail.
    void failureMessages_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::newRow("401 with error object") << 401 << QByteArray(R"({"error":{"message":"bad key"}})")
                                               << "认证失败 (HTTP 401): bad key";
        QTest::newRow("401 empty body") << 401 << QByteArray() << "API 密钥无效或无权限 (HTTP 401)";
        QTest::newRow("403 error string") << 403 << QByteArray(R"({"error":"denied"})") << "认证失败 (HTTP 403): denied";
        QTest::newRow("404 detail") << 404 << QByteArray(R"({"message":"no model"})")
                                    << "接口或模型不存在 (HTTP 404): no model";
        QTest::newRow("404 plain") << 404 << QByteArray("<html>") << "接口地址或模型不存在 (HTTP 404)";
        QTest::newRow("429 plain") << 429 << QByteArray() << "请求过于频繁或额度不足 (HTTP 429)";
        QTest::newRow("429 detail") << 429 << QByteArray(R"({"error":{"message":"quota"}})")
                                    << "请求受限 (HTTP 429): quota";
        QTest::newRow("500 top-level message") << 500 << QByteArray(R"({"message":"boom"})") << "HTTP 500: boom";
        QTest::newRow("500 plain") << 500 << QByteArray("oops") << "服务器返回 HTTP 500";
        QTest::newRow("SSE error body has no detail") << 401 << QByteArray("data: {\"error\":{\"message\":\"x\"}}\n\n")
                                                      << "API 密钥无效或无权限 (HTTP 401)";
    }

    void failureMessages()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        HttpStub stub;
        QVERIFY(stub.listen());
        stub.route("/v1/chat/completions", HttpStub::text(status, body));
        stub.route("/v1/models", HttpStub::text(status, body));
        AiService service;
        QSignalSpy failed(&service, &AiService::failed);
        QSignalSpy finished(&service, &AiService::finished);
        service.sendChat(settingsFor(stub.origin()), hello());
        QVERIFY(failed.wait(10000));
        QCOMPARE(failed.at(0).at(0).toString(), message);
        QCOMPARE(finished.size(), 0);

        QSignalSpy tested(&service, &AiService::testFinished);
        service.testConnection(settingsFor(stub.origin()));
        QVERIFY(tested.wait(10000));
        QCOMPARE(tested.at(0), QVariantList({false, message}));
        QSignalSpy models(&service, &AiService::modelsFetched);
        service.fetchModels(settingsFor(stub.origin()));
        QVERIFY(models.wait(10000));
        QCOMPARE(models.at(0), QVariantList({false, QStringList(), message}));
    }

    // No byte for the (shortened) idle limit: a time-out, after what had come already.
    void idleStreamTimesOut()
    {
        HttpStub stub;
        QVERIFY(stub.listen());
        HttpStub::Response response = stream({sse(QStringLiteral("before")), sse(QStringLiteral("never"))});
        response.holdPieces = true;
        stub.route("/v1/chat/completions", response);
        AiService service;
        service.setTransferTimeouts(600, 600);
        QSignalSpy chunk(&service, &AiService::chunkReceived);
        QSignalSpy failed(&service, &AiService::failed);
        QSignalSpy finished(&service, &AiService::finished);
        service.sendChat(settingsFor(stub.origin()), hello());
        QVERIFY(failed.wait(10000));
        QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("AI 请求超时"));
        QCOMPARE(texts(chunk), QStringList{"before"});
        QCOMPARE(finished.size(), 0);
    }

    void refusedConnectionIsANetworkError()
    {
        quint16 port = 0;
        {
            HttpStub closed;
            QVERIFY(closed.listen());
            port = closed.port();
        }
        AiService service;
        QSignalSpy failed(&service, &AiService::failed);
        service.sendChat(settingsFor(QStringLiteral("http://127.0.0.1:%1").arg(port)), hello());
        QVERIFY(failed.wait(10000));
        QVERIFY2(failed.at(0).at(0).toString().startsWith(QStringLiteral("网络错误: ")),
                 qPrintable(failed.at(0).at(0).toString()));
    }

    void connectionTest_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("message");
        QTest::newRow("reply") << QByteArray(R"({"choices":[{"message":{"content":"OK"}}]})") << true
                               << "连接成功（模型：deepseek-v4-pro）";
        QTest::newRow("blank reply") << QByteArray(R"({"choices":[{"message":{"content":"  "}}]})") << false
                                     << "接口未返回有效的模型回复，请检查接口地址和模型。";
        QTest::newRow("no choices") << QByteArray("{}") << false << "接口未返回有效的模型回复，请检查接口地址和模型。";
    }

    void connectionTest()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, ok);
        QFETCH(QString, message);
        HttpStub stub;
        QVERIFY(stub.listen());
        stub.route("/v1/chat/completions", HttpStub::text(200, body));
        AiService service;
        QSignalSpy tested(&service, &AiService::testFinished);
        service.testConnection(settingsFor(stub.origin()));
        QVERIFY(tested.wait(10000));
        QCOMPARE(tested.at(0), QVariantList({ok, message}));
        const HttpStub::Request &request = stub.requests.constFirst();
        QCOMPARE(request.headers.value("accept"), "application/json");
        const QJsonObject sent = QJsonDocument::fromJson(request.body).object();
        QCOMPARE(sent.value("stream").toBool(true), false);
        QCOMPARE(sent.value("messages").toArray().at(0).toObject(),
                 QJsonObject({{"role", "user"}, {"content", "Reply with OK"}}));
    }

    void modelList_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("models");
        QTest::addColumn<QString>("message");
        QTest::newRow("merge") << QByteArray(R"({"data":[{"id":"models/a"},{"id":"a"},{"id":" b "}],)"
                                             R"("models":[{"name":""},{"model":"c"},{"name":"b"}]})")
                               << true << QStringList{"a", "b", "c"} << "已获取 3 个模型";
        QTest::newRow("only models/ once") << QByteArray(R"({"data":[{"id":"models/models/x"}]})") << true
                                           << QStringList{"models/x"} << "已获取 1 个模型";
        QTest::newRow("case kept apart") << QByteArray(R"({"data":[{"id":"A"},{"id":"a"}]})") << true
                                         << QStringList{"A", "a"} << "已获取 2 个模型";
        QTest::newRow("array body") << QByteArray(R"([{"id":"a"}])") << false << QStringList()
                                    << "服务端未返回可用模型列表";
        QTest::newRow("not JSON") << QByteArray("hello") << false << QStringList() << "服务端未返回可用模型列表";
        QTest::newRow("empty list") << QByteArray(R"({"data":[]})") << false << QStringList()
                                    << "服务端未返回可用模型列表";
    }

    void modelList()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, ok);
        QFETCH(QStringList, models);
        QFETCH(QString, message);
        HttpStub stub;
        QVERIFY(stub.listen());
        stub.route("/v1/models", HttpStub::text(200, body));
        AiService service;
        QSignalSpy fetched(&service, &AiService::modelsFetched);
        service.fetchModels(settingsFor(stub.origin()));
        QVERIFY(fetched.wait(10000));
        QCOMPARE(fetched.at(0), QVariantList({ok, models, message}));
        QCOMPARE(stub.requests.constFirst().headers.contains("content-type"), false);
    }

    // Cancelling mid-stream, or starting another request, silences the first one.
    void cancelEmitsNothingMore_data()
    {
        QTest::addColumn<bool>("byNewRequest");
        QTest::newRow("cancel") << false;
        QTest::newRow("new request") << true;
    }

    void cancelEmitsNothingMore()
    {
        QFETCH(bool, byNewRequest);
        HttpStub stub;
        QVERIFY(stub.listen());
        HttpStub::Response response = stream({sse(QStringLiteral("one")), sse(QStringLiteral("two")),
                                               "data: [DONE]\n\n"});
        response.holdPieces = true;
        stub.route("/v1/chat/completions", response);
        stub.route("/v1/models", HttpStub::text(200, R"({"data":[{"id":"m"}]})"));
        AiService service;
        QSignalSpy chunk(&service, &AiService::chunkReceived);
        QSignalSpy finished(&service, &AiService::finished);
        QSignalSpy failed(&service, &AiService::failed);
        QSignalSpy models(&service, &AiService::modelsFetched);
        service.sendChat(settingsFor(stub.origin()), hello());
        QTRY_COMPARE(chunk.size(), 1);
        if (byNewRequest) {
            service.fetchModels(settingsFor(stub.origin()));
            QVERIFY(models.wait(10000));
        } else {
            service.cancel();
            QVERIFY(!service.isBusy());
        }
        stub.releasePiece();
        stub.releasePiece();
        QTest::qWait(300);
        QCOMPARE(chunk.size(), 1);
        QCOMPARE(finished.size(), 0);
        QCOMPARE(failed.size(), 0);
    }

    // A slot may start the next request from the end signal of the last one.
    void nextRequestFromTheEndSignal()
    {
        HttpStub stub;
        QVERIFY(stub.listen());
        stub.route("/v1/chat/completions", stream({sse(QStringLiteral("r")), "data: [DONE]\n\n"}));
        AiService service;
        int ends = 0;
        connect(&service, &AiService::finished, &service, [&] {
            QVERIFY(!service.isBusy());
            if (++ends == 1)
                service.sendChat(settingsFor(stub.origin()), hello());
        });
        service.sendChat(settingsFor(stub.origin()), hello());
        QTRY_COMPARE(ends, 2);
        QCOMPARE(stub.requests.size(), 2);
    }

    // A keyed request that is redirected to another origin stops there: the other server
    // never sees the key. The same origin is followed.
    void keyStaysWithItsOrigin()
    {
        HttpStub elsewhere;
        QVERIFY(elsewhere.listen());
        elsewhere.route("/v1/chat/completions", stream({sse(QStringLiteral("stolen")), "data: [DONE]\n\n"}));
        elsewhere.route("/v1/models", HttpStub::text(200, R"({"data":[{"id":"stolen"}]})"));
        HttpStub home;
        QVERIFY(home.listen());
        home.route("/v1/chat/completions", HttpStub::redirect(elsewhere.url("/v1/chat/completions"), 307));
        home.route("/v1/models", HttpStub::redirect(elsewhere.url("/v1/models")));
        home.route("/moved/v1/models", HttpStub::redirect(home.url("/v1/real-models")));
        home.route("/v1/real-models", HttpStub::text(200, R"({"data":[{"id":"mine"}]})"));

        AiService service;
        QSignalSpy failed(&service, &AiService::failed);
        QSignalSpy chunk(&service, &AiService::chunkReceived);
        service.sendChat(settingsFor(home.origin()), hello());
        QVERIFY(failed.wait(10000));
        QCOMPARE(chunk.size(), 0);
        QSignalSpy models(&service, &AiService::modelsFetched);
        service.fetchModels(settingsFor(home.origin()));
        QVERIFY(models.wait(10000));
        QCOMPARE(models.at(0).at(0).toBool(), false);
        QCOMPARE(elsewhere.requests.size(), 0);

        service.fetchModels(settingsFor(home.origin() + QStringLiteral("/moved")));
        QVERIFY(models.wait(10000));
        QCOMPARE(models.at(1), QVariantList({true, QStringList{"mine"}, "已获取 1 个模型"}));
        QCOMPARE(home.requests.constLast().headers.value("authorization"), "Bearer sk-test");
    }

    // A stream far larger than one read is reported whole and in order, a slice of it per
    // turn of the event loop, and ends once all of it is read.
    void longStreamArrivesWhole()
    {
        HttpStub stub;
        QVERIFY(stub.listen());
        const QString piece = QStringLiteral("第%1行\n");
        constexpr int count = 40000;
        QByteArray body;
        for (int i = 0; i < count; ++i)
            body += sse(piece.arg(i));
        body += "data: [DONE]\n\n";
        stub.route("/v1/chat/completions", generated(body, body.size(), "text/event-stream"));
        AiService service;
        QSignalSpy chunks(&service, &AiService::chunkReceived);
        QSignalSpy finished(&service, &AiService::finished);
        service.sendChat(settingsFor(stub.origin()), hello());
        QVERIFY(finished.wait(30000));
        QString expected;
        for (int i = 0; i < count; ++i)
            expected += piece.arg(i);
        QCOMPARE(chunks.size(), count);
        QCOMPARE(texts(chunks).join(QString()), expected);
        QCOMPARE(finished.at(0).at(0).toString(), expected);
        QVERIFY(!service.isBusy());
    }

    // A service that streams events carrying no text (empty ones, roles only) as fast as it
    // can is read at the window's pace, not its own: what waits unread stays within the read
    // buffer, so the service is slowed down and the memory stays flat, and once the reply
    // limit has gone by without any text the stream ends with a message. Before, the reply
    // held whatever came (about 1 GB/s) and the stream never ended.
    void textlessFloodEnds_data()
    {
        QTest::addColumn<QByteArray>("unit");
        QTest::newRow("empty events") << QByteArray("data: {}\n\n");
        QTest::newRow("role-only events")
            << QByteArray("data: {\"id\":\"c1\",\"choices\":[{\"index\":0,\"delta\":{\"role\":\"assistant\"}}]}\n\n");
        QTest::newRow("comments") << QByteArray(": keep-alive\n\ndata: {\"choices\":[]}\n\n");
    }

    void textlessFloodEnds()
    {
        QFETCH(QByteArray, unit);
        FloodPeer peer;
        QVERIFY(peer.start(unit, 0));
        AiService service;
        QSignalSpy failed(&service, &AiService::failed);
        QSignalSpy finished(&service, &AiService::finished);
        const qint64 before = residentBytes();
        constexpr qint64 kMemoryBound = 64 * 1024 * 1024;
        Heartbeat heartbeat;
        service.sendChat(settingsFor(peer.origin()), hello());
        const qint64 peak = peakWhileRunning(failed, finished, before, kMemoryBound);
        heartbeat.beat();
        service.cancel();
        const qint64 sent = peer.sent();
        qInfo("peer sent %lld bytes; resident memory grew %lld KB; longest stall %lld ms of the thread's time",
              sent, (peak - before) / 1024, heartbeat.longest());
        // Sanitizers keep freed memory aside: the bound holds in a plain build.
        QVERIFY2(vtltest::kSanitized || peak - before <= kMemoryBound, qPrintable(QString::number(peak - before)));
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("AI 服务持续发送不含文本的数据，已停止接收"));
        QVERIFY(finished.isEmpty());
        // Read: the limit; waiting: the read buffer and what the two sockets hold.
        QVERIFY2(sent >= AiService::kMaxBodyBytes && sent < AiService::kMaxBodyBytes + 32 * 1024 * 1024,
                 qPrintable(QString::number(sent)));
        QVERIFY2(heartbeat.longest() < 200, qPrintable(QString::number(heartbeat.longest())));
    }

    // A fast stream that does carry text now and then goes on to its end, whole, with the
    // memory as flat; the limit on text-less bytes starts again after each piece.
    void fastStreamWithTextArrivesWhole()
    {
        const QByteArray textEvent = sse(QStringLiteral("字"));
        // 4 MB of empty events, then one with text.
        QByteArray unit;
        while (unit.size() < 4 * 1024 * 1024)
            unit += "data: {}\n\n";
        unit += textEvent;
        constexpr int kUnits = 24; // 96 MB, more than the limit on text-less bytes
        FloodPeer peer;
        QVERIFY(peer.start(unit, qint64(unit.size()) * kUnits));
        AiService service;
        int pieces = 0;
        connect(&service, &AiService::chunkReceived, this, [&pieces] { ++pieces; });
        QSignalSpy failed(&service, &AiService::failed);
        QSignalSpy finished(&service, &AiService::finished);
        const qint64 before = residentBytes();
        constexpr qint64 kMemoryBound = 64 * 1024 * 1024;
        Heartbeat heartbeat;
        service.sendChat(settingsFor(peer.origin()), hello());
        const qint64 peak = peakWhileRunning(failed, finished, before, kMemoryBound);
        heartbeat.beat();
        qInfo("resident memory grew %lld KB; longest stall %lld ms of the thread's time", (peak - before) / 1024,
              heartbeat.longest());
        // Sanitizers keep freed memory aside: the bound holds in a plain build.
        QVERIFY2(vtltest::kSanitized || peak - before <= kMemoryBound, qPrintable(QString::number(peak - before)));
        QVERIFY(failed.isEmpty());
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(0).toString(), QString(kUnits, QChar(u'字')));
        QCOMPARE(pieces, kUnits);
        QCOMPARE(peer.sent(), qint64(unit.size()) * kUnits);
        QVERIFY2(heartbeat.longest() < 200, qPrintable(QString::number(heartbeat.longest())));
    }

    // While the window's thread is held for 10 s (by a long task such as the apply of a large
    // proposal) a service that offers HTTP/2 and streams as fast as the client takes it is
    // held back by the reply's read buffer, so the process stays as it was; once the thread
    // turns again a stream with text arrives whole and a model list without end stops at its
    // limit. Before, such a service was read over HTTP/2, whose reply keeps to no read buffer
    // and takes whatever comes below the window: the process grew by about 3.4 GB in the 10 s.
    void repliesStayBoundedWhileTheWindowIsHeld_data()
    {
        QTest::addColumn<bool>("modelList");
        QTest::addColumn<QByteArray>("unit");
        QTest::addColumn<qint64>("total"); // 0: until the client goes
        // 64 KB of comment and one character of text: the text-less limit never comes near.
        const QByteArray textEvery64k = ": " + QByteArray(64 * 1024, 'p') + "\n\n" + sse(QStringLiteral("字"));
        QTest::newRow("chat stream") << false << textEvery64k << qint64(textEvery64k.size()) * 2048;
        QTest::newRow("model list without end") << true << QByteArray("{\"id\":\"model-name\"},") << qint64(0);
    }

    void repliesStayBoundedWhileTheWindowIsHeld()
    {
        QFETCH(bool, modelList);
        QFETCH(QByteArray, unit);
        QFETCH(qint64, total);
        TrustedPeerRun run;
        QVERIFY(run.start(unit, total));
        if (modelList)
            run.service.fetchModels(settingsFor(run.peer.origin()));
        else
            run.service.sendChat(settingsFor(run.peer.origin()), hello());
        auto *reply = run.service.findChild<QNetworkReply *>();
        QVERIFY(reply);
        // Held once the answer has begun, before the service reads any of its body.
        vtltest::WindowHold hold(run.peer, reply, &QNetworkReply::metaDataChanged);
        QTRY_VERIFY_WITH_TIMEOUT(hold.done() || !run.models.isEmpty() || !run.failed.isEmpty(), 60000);
        QVERIFY2(hold.bounded(), qPrintable(QString::number(hold.grown())));
        QCOMPARE(run.peer.served, QByteArray("http/1.1"));
        QVERIFY(run.peer.heldBack);
        QTRY_VERIFY_WITH_TIMEOUT(!run.failed.isEmpty() || !run.finished.isEmpty() || !run.models.isEmpty(), 240000);
        if (modelList) {
            QCOMPARE(run.models.size(), 1);
            QCOMPARE(run.models.at(0), QVariantList({false, QStringList(), QStringLiteral("AI 回复过大，已停止接收")}));
            return;
        }
        QCOMPARE(texts(run.failed), QStringList());
        const QString text(int(total / unit.size()), QChar(u'字'));
        QVERIFY(run.received == text);
        QCOMPARE(texts(run.finished), QStringList{text});
        QCOMPARE(run.peer.sent(), total);
    }

    // An https service that offers HTTP/2 beside HTTP/1.1, as the front ends of public
    // services do, is read over HTTP/1.1, whose read buffer holds it back: what a chat reply
    // holds stays bounded as over plain HTTP/1.1. A stream of text-less events ends with the
    // limit on text-less bytes; streams with text and plain answers arrive whole. Before, such
    // a service was read over HTTP/2, which keeps to no read buffer: a stream of one text
    // event per MB of empty ones grew the process by some 4 GB in 20 s (and later, with its
    // data let up into the reply, was dropped once 16 MB of it waited unread).
    void http2RepliesStayBounded_data()
    {
        QTest::addColumn<QByteArray>("unit");
        QTest::addColumn<qint64>("total"); // 0: until the client goes
        QTest::addColumn<QString>("failure"); // empty: the reply arrives whole
        QTest::addColumn<QString>("text");
        QByteArray perMegabyte;
        while (perMegabyte.size() < 1024 * 1024)
            perMegabyte += "data: {}\n\n";
        perMegabyte += sse(QStringLiteral("字"));
        QByteArray pace;
        QString paceText;
        for (int i = 0; i < 2000; ++i) {
            pace += sse(QStringLiteral("第%1段").arg(i));
            paceText += QStringLiteral("第%1段").arg(i);
        }
        pace += "data: [DONE]\n\n";
        const QString answer(8 * 1024 * 1024, QLatin1Char('x'));
        const QByteArray plain = QJsonDocument(QJsonObject{{"choices", QJsonArray{QJsonObject{{"message", QJsonObject{{"content", answer}}}}}}})
                                     .toJson(QJsonDocument::Compact);
        QTest::newRow("text-less events") << QByteArray("data: {}\n\n") << qint64(0)
                                          << QStringLiteral("AI 服务持续发送不含文本的数据，已停止接收") << QString();
        QTest::newRow("a text event per MB of empty ones")
            << perMegabyte << qint64(perMegabyte.size()) * 256 << QString() << QString(256, QChar(u'字'));
        QTest::newRow("stream read as it comes") << pace << qint64(pace.size()) << QString() << paceText;
        QTest::newRow("plain answer of 8 MB") << plain << qint64(plain.size()) << QString() << answer;
    }

    void http2RepliesStayBounded()
    {
        QFETCH(QByteArray, unit);
        QFETCH(qint64, total);
        QFETCH(QString, failure);
        QFETCH(QString, text);
        TrustedPeerRun run;
        QVERIFY(run.start(unit, total));
        AiService &service = run.service;
        FloodPeer &peer = run.peer;
        const QString &received = run.received;
        const QSignalSpy &failed = run.failed;
        const QSignalSpy &finished = run.finished;
        const qint64 before = residentBytes();
        constexpr qint64 kMemoryBound = 64 * 1024 * 1024;
        // The text received, as the service and this test hold it, and its copy on the way.
        const qint64 held = 3 * 2 * qint64(text.size());
        Heartbeat heartbeat;
        service.sendChat(settingsFor(peer.origin()), hello());
        const qint64 peak = peakWhileRunning(failed, finished, before, kMemoryBound + held);
        heartbeat.beat();
        service.cancel();
        const qint64 sent = peer.sent();
        qInfo("peer sent %lld bytes; resident memory grew %lld KB; longest stall %lld ms of the thread's time", sent,
              (peak - before) / 1024, heartbeat.longest());
        QVERIFY2(sent >= 0, "the peer did not serve");
        QCOMPARE(peer.served, QByteArray("http/1.1"));
        // Sanitizers keep freed memory aside.
        QVERIFY2(vtltest::kSanitized || peak - before <= kMemoryBound + held,
                 qPrintable(QString::number(peak - before)));
        QVERIFY2(heartbeat.longest() < 200, qPrintable(QString::number(heartbeat.longest())));
        if (!failure.isEmpty()) {
            QCOMPARE(texts(failed), QStringList{failure});
            QVERIFY(finished.isEmpty());
            QVERIFY(received.isEmpty());
            return;
        }
        QCOMPARE(texts(failed), QStringList());
        QCOMPARE(finished.size(), 1);
        QVERIFY(received == text);
        QVERIFY(finished.at(0).at(0).toString() == text);
        QCOMPARE(sent, total);
    }

    // A service that speaks HTTP/2 alone is not read at all: the request fails at once with a
    // network error instead of taking whatever such a service sends.
    void http2OnlyServiceFailsWithAMessage()
    {
        TrustedCertificate trusted;
        FloodPeer peer;
        QVERIFY(vtltest::startTrustedPeer(trusted, peer, sse(QStringLiteral("字")), 0, QStringLiteral("h2")));
        AiService service;
        QSignalSpy chunk(&service, &AiService::chunkReceived);
        QSignalSpy failed(&service, &AiService::failed);
        QSignalSpy finished(&service, &AiService::finished);
        service.sendChat(settingsFor(peer.origin()), hello());
        QVERIFY(failed.wait(30000));
        QVERIFY2(failed.at(0).at(0).toString().startsWith(QStringLiteral("网络错误: ")),
                 qPrintable(failed.at(0).at(0).toString()));
        QVERIFY(chunk.isEmpty());
        QVERIFY(finished.isEmpty());
        QVERIFY(!service.isBusy());
    }

    // A body that grows past the limit without becoming a stream, or one line of a stream
    // that never ends, fails with a message instead of filling the memory.
    void oversizedBodyFails_data()
    {
        QTest::addColumn<QByteArray>("unit");
        QTest::addColumn<QByteArray>("type");
        QTest::newRow("plain body") << QByteArray("{\"choices\":[") << QByteArray("application/json");
        QTest::newRow("endless line") << QByteArray("data: {\"choices\":[{\"delta\":{\"content\":\"") + QByteArray(4000, 'x')
                                      << QByteArray("text/event-stream");
    }

    void oversizedBodyFails()
    {
        QFETCH(QByteArray, unit);
        QFETCH(QByteArray, type);
        HttpStub stub;
        QVERIFY(stub.listen());
        stub.route("/v1/chat/completions", generated(unit, AiService::kMaxBodyBytes + 4 * 1024 * 1024, type));
        AiService service;
        QSignalSpy failed(&service, &AiService::failed);
        QSignalSpy finished(&service, &AiService::finished);
        service.sendChat(settingsFor(stub.origin()), hello());
        QVERIFY(failed.wait(60000));
        QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("AI 回复过大，已停止接收"));
        QVERIFY(finished.isEmpty());
        QVERIFY(!service.isBusy());
        QTest::qWait(100);
        QCOMPARE(failed.size(), 1);
    }

    // A failed reply's body, or a plain answer's, of 60 MB is taken apart without holding the
    // window at the end of the request, and its message is the one a short body gives; the
    // request counts as running until it has reported. Before, the body was parsed on the
    // window's thread: 342 to 499 ms in one turn.
    void largeReplyBodyKeepsTheWindowTurning_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QString>("message"); // of the failure, or the reply's text
        QTest::newRow("server error with a detail") << 500 << QByteArray(R"({"error":{"message":"boom"},"trace":[)")
                                                    << "HTTP 500: boom";
        QTest::newRow("rate limited with a detail") << 429 << QByteArray(R"({"error":{"message":"quota"},"trace":[)")
                                                    << "请求受限 (HTTP 429): quota";
        QTest::newRow("plain answer") << 200 << QByteArray(R"({"choices":[{"message":{"content":"好的"}}],"trace":[)")
                                      << "好的";
    }

    void largeReplyBodyKeepsTheWindowTurning()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, head);
        QFETCH(QString, message);
        HttpStub stub;
        QVERIFY(stub.listen());
        stub.route("/v1/chat/completions",
                   framedBody(status, head, "12345.5,", "0]}", 60 * 1024 * 1024));
        AiService service;
        QSignalSpy chunk(&service, &AiService::chunkReceived);
        QSignalSpy failed(&service, &AiService::failed);
        QSignalSpy finished(&service, &AiService::finished);
        bool idleBeforeItsEnd = false;
        QTimer watch;
        watch.setInterval(1);
        connect(&watch, &QTimer::timeout, this, [&] {
            idleBeforeItsEnd = idleBeforeItsEnd || (!service.isBusy() && failed.isEmpty() && finished.isEmpty());
        });
        Heartbeat heartbeat;
        service.sendChat(settingsFor(stub.origin()), hello());
        watch.start();
        QTRY_VERIFY_WITH_TIMEOUT(!failed.isEmpty() || !finished.isEmpty(), 120000);
        heartbeat.beat();
        watch.stop();
        qInfo("longest stall %lld ms of the thread's time (%lld ms on the clock)", heartbeat.longest(),
              heartbeat.longestWall());
        QVERIFY(!service.isBusy());
        QVERIFY(!idleBeforeItsEnd);
        if (status >= 400) {
            QCOMPARE(texts(failed), QStringList{message});
            QVERIFY(finished.isEmpty());
            QVERIFY(chunk.isEmpty());
        } else {
            QVERIFY(failed.isEmpty());
            QCOMPARE(texts(chunk), QStringList{message});
            QCOMPARE(texts(finished), QStringList{message});
        }
        QVERIFY2(heartbeat.longest() < 200, qPrintable(QString::number(heartbeat.longest())));
    }

    // A model list or a connection test that answers without end is dropped once it passes
    // its limit, long before its end, with the message of an oversized reply; the window
    // keeps turning while it streams in.
    void shortRepliesStopAtTheirLimit_data()
    {
        QTest::addColumn<bool>("modelList");
        QTest::addColumn<QByteArray>("unit");
        QTest::newRow("model list") << true << QByteArray("{\"data\":[") + QByteArray("{\"id\":\"m\"},").repeated(1000);
        QTest::newRow("connection test") << false << QByteArray("{\"choices\":[{\"message\":{\"content\":\"")
                                                        + QByteArray(16000, 'O');
    }

    void shortRepliesStopAtTheirLimit()
    {
        QFETCH(bool, modelList);
        QFETCH(QByteArray, unit);
        constexpr qint64 size = 1024LL * 1024 * 1024;
        HttpStub stub;
        QVERIFY(stub.listen());
        stub.route(modelList ? "/v1/models" : "/v1/chat/completions", generated(unit, size, "application/json"));
        AiService service;
        QSignalSpy tested(&service, &AiService::testFinished);
        QSignalSpy models(&service, &AiService::modelsFetched);
        Heartbeat heartbeat;
        if (modelList)
            service.fetchModels(settingsFor(stub.origin()));
        else
            service.testConnection(settingsFor(stub.origin()));
        QSignalSpy &spy = modelList ? models : tested;
        QVERIFY(spy.wait(60000));
        heartbeat.beat();
        const QString message = QStringLiteral("AI 回复过大，已停止接收");
        if (modelList)
            QCOMPARE(spy.at(0), QVariantList({false, QStringList(), message}));
        else
            QCOMPARE(spy.at(0), QVariantList({false, message}));
        QVERIFY(!service.isBusy());
        qInfo("sent %lld of %lld bytes; longest stall %lld ms of the thread's time (%lld ms on the clock)",
              stub.bodyBytesSent, size, heartbeat.longest(), heartbeat.longestWall());
        QVERIFY2(stub.bodyBytesSent < 16 * AiService::kMaxShortBodyBytes, qPrintable(QString::number(stub.bodyBytesSent)));
        QVERIFY2(heartbeat.longest() < 200, qPrintable(QString::number(heartbeat.longest())));
        QTest::qWait(200);
        QCOMPARE(tested.size() + models.size(), 1);
    }

    // The limit counts the body as the service sends it, with or without its length, and
    // chunked: a list of exactly that size is read, one byte more is dropped.
    void modelListLimitIsExact_data()
    {
        QTest::addColumn<qint64>("past"); // bytes beyond the limit
        QTest::addColumn<QString>("framing");
        for (const char *framing : {"length", "no length", "chunked"}) {
            QTest::addRow("at the limit, %s", framing) << qint64(0) << QString::fromLatin1(framing);
            QTest::addRow("one byte past, %s", framing) << qint64(1) << QString::fromLatin1(framing);
        }
    }

    void modelListLimitIsExact()
    {
        QFETCH(qint64, past);
        QFETCH(QString, framing);
        const qint64 size = AiService::kMaxShortBodyBytes + past;
        QByteArray body("{\"data\":[{\"id\":\"m0\"}");
        int count = 1;
        while (body.size() < size - 64)
            body += ",{\"id\":\"m" + QByteArray::number(count++) + "\"}";
        body += QByteArray(size - body.size() - 2, ' ') + "]}";
        QCOMPARE(body.size(), size);

        HttpStub::Response response = HttpStub::text(200, body);
        if (framing == QLatin1String("no length")) {
            response.sendLength = false;
        } else if (framing == QLatin1String("chunked")) {
            response.body.clear();
            response.header("Transfer-Encoding", "chunked");
            for (qint64 at = 0; at < body.size(); at += 65536) {
                const QByteArray part = body.mid(at, 65536);
                response.pieces << QByteArray::number(part.size(), 16) + "\r\n" + part + "\r\n";
            }
            response.pieces << "0\r\n\r\n";
        }
        HttpStub stub;
        QVERIFY(stub.listen());
        stub.route("/v1/models", response);
        AiService service;
        QSignalSpy models(&service, &AiService::modelsFetched);
        service.fetchModels(settingsFor(stub.origin()));
        QVERIFY(models.wait(60000));
        if (past > 0) {
            QCOMPARE(models.at(0), QVariantList({false, QStringList(), QStringLiteral("AI 回复过大，已停止接收")}));
        } else {
            QCOMPARE(models.at(0).at(0).toBool(), true);
            QCOMPARE(models.at(0).at(1).toStringList().size(), count);
        }
    }

    // A model list just under the limit, of a great many short ids, is taken apart without
    // holding the window; cancelled while that goes on, or with its service gone, it
    // reports nothing.
    void largeModelListKeepsTheWindowTurning()
    {
        QByteArray body("{\"data\":[");
        int count = 0;
        while (body.size() < AiService::kMaxShortBodyBytes - 64)
            body += "{\"id\":\"m" + QByteArray::number(count++) + "\"},";
        body += "{\"id\":\"m0\"}]}";
        HttpStub stub;
        QVERIFY(stub.listen());
        stub.route("/v1/models", HttpStub::text(200, body));
        AiService service;
        QSignalSpy models(&service, &AiService::modelsFetched);
        Heartbeat heartbeat;
        service.fetchModels(settingsFor(stub.origin()));
        QVERIFY(models.wait(60000));
        heartbeat.beat();
        qInfo("%d ids; longest stall %lld ms of the thread's time (%lld ms on the clock)", count, heartbeat.longest(),
              heartbeat.longestWall());
        QVERIFY2(heartbeat.longest() < 200, qPrintable(QString::number(heartbeat.longest())));
        QCOMPARE(models.at(0).at(0).toBool(), true);
        const QStringList ids = models.at(0).at(1).toStringList();
        QCOMPARE(ids.size(), count);
        QCOMPARE(ids.constFirst(), QStringLiteral("m0"));
        QCOMPARE(ids.constLast(), QStringLiteral("m%1").arg(count - 1));
        QCOMPARE(models.at(0).at(2).toString(), QStringLiteral("已获取 %1 个模型").arg(count));

        // Cancelled once the body is in, while it is taken apart.
        service.fetchModels(settingsFor(stub.origin()));
        QTRY_VERIFY_WITH_TIMEOUT(!service.isBusy(), 30000);
        service.cancel();
        {
            // Gone altogether at the same point.
            auto gone = std::make_unique<AiService>();
            gone->fetchModels(settingsFor(stub.origin()));
            QTRY_VERIFY_WITH_TIMEOUT(!gone->isBusy(), 30000);
        }
        QTest::qWait(3000);
        QCOMPARE(models.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestAiService)
#include "tst_aiservice.moc"
