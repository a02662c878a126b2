#include "services/ai/aiservice.h"

#include "services/studioversion.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSet>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <utility>

namespace vtl {

namespace {

// What the message of a failed reply is made from.
struct ReplyStatus
{
    int httpStatus = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString errorString;
};

// The base address trimmed and without trailing slashes.
QString trimmedBase(const QString &baseUrl)
{
    QString base = baseUrl.trimmed();
    while (base.endsWith(u'/'))
        base.chop(1);
    return base;
}

// The endpoint below the base address, with "/v1" between them unless the base names a
// version path of its own.
QUrl endpointUrl(const QString &base, QLatin1String endpoint)
{
    for (const char *suffix : {"/v1", "/v3", "/v4", "/openai"}) {
        if (base.endsWith(QLatin1String(suffix), Qt::CaseInsensitive))
            return QUrl(base + endpoint, QUrl::TolerantMode);
    }
    return QUrl(base + QLatin1String("/v1") + endpoint, QUrl::TolerantMode);
}

QUrl chatCompletionsUrl(const QString &baseUrl)
{
    const QString base = trimmedBase(baseUrl);
    if (base.isEmpty())
        return QUrl();
    if (base.endsWith(QLatin1String("/chat/completions"), Qt::CaseInsensitive))
        return QUrl(base, QUrl::TolerantMode);
    return endpointUrl(base, QLatin1String("/chat/completions"));
}

QUrl modelsUrl(const QString &baseUrl)
{
    const QString base = trimmedBase(baseUrl);
    if (base.isEmpty())
        return QUrl();
    if (base.endsWith(QLatin1String("/chat/completions"), Qt::CaseInsensitive))
        return QUrl(base.chopped(17) + QLatin1String("/models"), QUrl::TolerantMode);
    if (base.endsWith(QLatin1String("/models"), Qt::CaseInsensitive))
        return QUrl(base, QUrl::TolerantMode);
    return endpointUrl(base, QLatin1String("/models"));
}

QString extractReplyContent(const QByteArray &body)
{
    const QJsonArray choices = QJsonDocument::fromJson(body).object().value(QLatin1String("choices")).toArray();
    if (choices.isEmpty())
        return QString();
    const QJsonObject choice = choices.first().toObject();
    const QString content = choice.value(QLatin1String("message")).toObject().value(QLatin1String("content")).toString();
    return content.isEmpty() ? choice.value(QLatin1String("text")).toString() : content;
}

// The message a failed reply's body carries, if any.
QString replyErrorDetail(const QByteArray &body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return QString();
    const QJsonObject root = document.object();
    const QJsonValue error = root.value(QLatin1String("error"));
    if (error.isObject())
        return error.toObject().value(QLatin1String("message")).toString();
    if (error.isString())
        return error.toString();
    return root.value(QLatin1String("message")).toString();
}

QString aiReplyErrorText(const ReplyStatus &reply, const QString &detail)
{
    const int status = reply.httpStatus;
    if (status == 401 || status == 403) {
        return detail.isEmpty() ? AiService::tr("API 密钥无效或无权限 (HTTP %1)").arg(status)
                                : AiService::tr("认证失败 (HTTP %1): %2").arg(QString::number(status), detail);
    }
    if (status == 404) {
        return detail.isEmpty() ? AiService::tr("接口地址或模型不存在 (HTTP 404)")
                                : AiService::tr("接口或模型不存在 (HTTP 404): %1").arg(detail);
    }
    if (status == 429) {
        return detail.isEmpty() ? AiService::tr("请求过于频繁或额度不足 (HTTP 429)")
                                : AiService::tr("请求受限 (HTTP 429): %1").arg(detail);
    }
    if (status < 400) {
        if (reply.error == QNetworkReply::TimeoutError || reply.error == QNetworkReply::OperationCanceledError)
            return AiService::tr("AI 请求超时");
        return AiService::tr("网络错误: %1").arg(reply.errorString);
    }
    return detail.isEmpty() ? AiService::tr("服务器返回 HTTP %1").arg(status)
                            : AiService::tr("HTTP %1: %2").arg(QString::number(status), detail);
}

ReplyStatus statusOf(QNetworkReply *reply)
{
    return ReplyStatus{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->error(),
                       reply->errorString()};
}

// The model ids of a model-list body, in the server's order and each once.
QStringList modelIds(const QByteArray &body)
{
    QStringList models;
    QSet<QString> seen;
    auto add = [&models, &seen](const QString &id) {
        if (id.isEmpty() || seen.contains(id))
            return;
        seen.insert(id);
        models.append(id);
    };
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return models;
    const QJsonObject root = document.object();
    for (const QJsonValue &entry : root.value(QLatin1String("data")).toArray()) {
        QString id = entry.toObject().value(QLatin1String("id")).toString().trimmed();
        if (id.startsWith(QLatin1String("models/")))
            id.remove(0, 7);
        add(id);
    }
    for (const QJsonValue &entry : root.value(QLatin1String("models")).toArray()) {
        const QJsonObject model = entry.toObject();
        QString id = model.value(QLatin1String("name")).toString().trimmed();
        if (id.isEmpty())
            id = model.value(QLatin1String("model")).toString().trimmed();
        add(id);
    }
    return models;
}

QString requestModel(const AiSettings &settings)
{
    const QString model = settings.model.trimmed();
    return model.isEmpty() ? aiProviderDefaultModel(settings.provider) : model;
}

} // namespace

AiService::AiService(QObject *parent)
    : QObject(parent)
    , m_manager(new QNetworkAccessManager(this))
{
}

AiService::~AiService()
{
    cancel();
}

void AiService::setTransferTimeouts(int chatMs, int shortMs)
{
    m_chatTimeoutMs = chatMs;
    m_shortTimeoutMs = shortMs;
}

bool AiService::isBusy() const
{
    return !m_reply.isNull() || m_reportWaits;
}

void AiService::cancel()
{
    if (QNetworkReply *reply = m_reply.data()) {
        m_reply.clear();
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    m_reportWaits = false;
    m_pending.clear();
    m_scanFrom = 0;
    m_sliceQueued = false;
    m_finishWaits = false;
    m_raw.clear();
    m_replyText.clear();
    m_streamSeen = false;
    m_textlessBytes = 0;
    ++m_serial;
}

bool AiService::prepare(const AiSettings &settings, Kind kind, const QUrl &url, QString *message) const
{
    if (!url.isValid() || url.scheme().isEmpty()) {
        *message = tr("AI 接口地址无效");
        return false;
    }
    if (!isLocalAiProvider(settings.provider) && settings.apiKey.trimmed().isEmpty()) {
        *message = kind == Kind::Chat ? tr("请先在“设置 → AI 助手”中配置 API 密钥") : tr("请先填写 API 密钥");
        return false;
    }
    return true;
}

QNetworkRequest AiService::makeRequest(const AiSettings &settings, const QUrl &url, const QByteArray &accept,
                                       int timeoutMs) const
{
    QNetworkRequest request(url);
    request.setRawHeader("Accept", accept);
    request.setRawHeader("User-Agent", kStudioUserAgent);
    request.setTransferTimeout(timeoutMs);
    // HTTP/2 in this Qt keeps to no read buffer, and its flow-control windows are opened again
    // as data arrives, read or not: a reply would take whatever the service sends while the
    // window's thread is busy elsewhere (gigabytes in seconds). Over HTTP/1.1 the read buffer
    // holds the service back by the connection itself; every service of this kind speaks it.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    const QString key = settings.apiKey.trimmed();
    if (!key.isEmpty()) {
        request.setRawHeader("Authorization", QStringLiteral("Bearer %1").arg(key).toUtf8());
        // A redirect to another host must not carry the key there.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    }
    return request;
}

QNetworkReply *AiService::postJson(const AiSettings &settings, const QUrl &url, const QJsonObject &body,
                                   const QByteArray &accept, int timeoutMs)
{
    QNetworkRequest request = makeRequest(settings, url, accept, timeoutMs);
    request.setRawHeader("Content-Type", "application/json");
    return m_manager->post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
}

QNetworkReply *AiService::takeFinishedReply(QByteArray *rest)
{
    QNetworkReply *reply = m_reply.data();
    if (!reply)
        return nullptr;
    m_reply.clear();
    reply->deleteLater();
    // A reply ended by its time limit is closed already.
    *rest = reply->isOpen() ? reply->readAll() : QByteArray();
    return reply;
}

void AiService::sendChat(const AiSettings &settings, const QList<AiChatMessage> &messages)
{
    cancel();
    const QUrl url = chatCompletionsUrl(settings.baseUrl);
    QString message;
    if (!prepare(settings, Kind::Chat, url, &message)) {
        Q_EMIT failed(message);
        return;
    }
    QJsonArray list;
    for (const AiChatMessage &chat : messages) {
        list.append(QJsonObject{{QStringLiteral("role"), chat.role},
                                {QStringLiteral("content"), aiMessageContent(chat, settings.provider)}});
    }
    const QJsonObject body{{QStringLiteral("model"), requestModel(settings)},
                           {QStringLiteral("messages"), list},
                           {QStringLiteral("stream"), true}};
    watch(postJson(settings, url, body, "text/event-stream, application/json", m_chatTimeoutMs), Kind::Chat);
}

void AiService::testConnection(const AiSettings &settings)
{
    cancel();
    const QUrl url = chatCompletionsUrl(settings.baseUrl);
    QString message;
    if (!prepare(settings, Kind::Test, url, &message)) {
        Q_EMIT testFinished(false, message);
        return;
    }
    const QString model = requestModel(settings);
    const QJsonObject body{
        {QStringLiteral("model"), model},
        {QStringLiteral("messages"),
         QJsonArray{QJsonObject{{QStringLiteral("role"), QStringLiteral("user")},
                                {QStringLiteral("content"), QStringLiteral("Reply with OK")}}}},
        {QStringLiteral("stream"), false}};
    m_testModel = model;
    watch(postJson(settings, url, body, "application/json", m_shortTimeoutMs), Kind::Test);
}

void AiService::fetchModels(const AiSettings &settings)
{
    cancel();
    const QUrl url = modelsUrl(settings.baseUrl);
    QString message;
    if (!prepare(settings, Kind::Models, url, &message)) {
        Q_EMIT modelsFetched(false, QStringList(), message);
        return;
    }
    watch(m_manager->get(makeRequest(settings, url, "application/json", m_shortTimeoutMs)), Kind::Models);
}

void AiService::watch(QNetworkReply *reply, Kind kind)
{
    m_reply = reply;
    m_kind = kind;
    // The bound reaches the network layer only once that has taken the request, and a request
    // with a body is taken with the next turn of the event loop: the bound is given now, again
    // right after that turn (before an answer can come), and once more with the answer's headers.
    const auto bound = [reply] { reply->setReadBufferSize(kReadBufferBytes); };
    bound();
    QMetaObject::invokeMethod(reply, bound, Qt::QueuedConnection);
    connect(reply, &QNetworkReply::metaDataChanged, this, bound);
    connect(reply, &QNetworkReply::readyRead, this, &AiService::onReadyRead);
    connect(reply, &QNetworkReply::finished, this, &AiService::onReplyFinished);
}

// Every reply is read as it comes, in slices, and dropped once it passes the size its kind
// may have: a service that answers without end holds neither the memory nor the window.
void AiService::onReadyRead()
{
    QNetworkReply *reply = m_reply.data();
    if (!reply)
        return;
    // A burst is taken in slices, one per turn of the event loop, so that a fast service
    // never holds the GUI thread for long.
    const QByteArray bytes = reply->read(kReadSlice);
    if (bytes.isEmpty())
        return;
    if (m_kind != Kind::Chat) {
        m_raw += bytes;
        // What waits unread counts too: the reply is dropped as soon as it cannot fit.
        if (m_raw.size() + reply->bytesAvailable() > kMaxShortBodyBytes) {
            refuseOversizedReply();
            return;
        }
        if (reply->bytesAvailable() > 0)
            scheduleSlice();
        return;
    }
    if (reply->bytesAvailable() > 0)
        scheduleSlice();
    // The whole body is kept only while it may still be one plain answer or an error body: a
    // stream's text is reported as it comes.
    if (!m_streamSeen)
        m_raw += bytes;
    m_pending += bytes;
    if ((!m_streamSeen && m_raw.size() + reply->bytesAvailable() > kMaxBodyBytes) || m_pending.size() > kMaxBodyBytes) {
        refuseOversizedReply();
        return;
    }
    const quint64 serial = m_serial;
    QPointer<AiService> self(this);
    const qsizetype textBefore = m_replyText.size();
    processStreamBuffer(false);
    if (!self || serial != m_serial)
        return;
    // Events that carry no text (empty ones, roles only, comments) are bounded as a body is:
    // a stream of nothing but those would hold the window and never end.
    if (!m_streamSeen || m_replyText.size() != textBefore) {
        m_textlessBytes = 0;
    } else if ((m_textlessBytes += bytes.size()) > kMaxBodyBytes) {
        refuseTextlessStream();
    }
}

void AiService::refuseTextlessStream()
{
    cancel();
    Q_EMIT failed(tr("AI 服务持续发送不含文本的数据，已停止接收"));
}

void AiService::refuseOversizedReply()
{
    const Kind kind = m_kind;
    cancel();
    const QString message = tr("AI 回复过大，已停止接收");
    if (kind == Kind::Chat)
        Q_EMIT failed(message);
    else if (kind == Kind::Test)
        Q_EMIT testFinished(false, message);
    else
        Q_EMIT modelsFetched(false, QStringList(), message);
}

void AiService::scheduleSlice()
{
    if (m_sliceQueued)
        return;
    m_sliceQueued = true;
    const quint64 serial = m_serial;
    QTimer::singleShot(0, this, [this, serial] {
        m_sliceQueued = false;
        if (serial != m_serial)
            return;
        if (m_finishWaits)
            onReplyFinished();
        else
            onReadyRead();
    });
}

void AiService::onReplyFinished()
{
    // What is still buffered is read in slices first; the reply counts as running meanwhile.
    if (QNetworkReply *running = m_reply.data(); running && running->bytesAvailable() > kReadSlice) {
        m_finishWaits = true;
        onReadyRead();
        if (m_reply.data() == running)
            scheduleSlice();
        return;
    }
    m_finishWaits = false;
    QByteArray rest;
    QNetworkReply *reply = takeFinishedReply(&rest);
    if (!reply)
        return;
    if (m_kind == Kind::Chat)
        finishChat(reply, rest);
    else
        finishShortReply(reply, rest);
}

struct AiService::BodyParts
{
    QString detail;  // of a failed reply
    QString content; // of a plain answer or a test's reply
    QStringList models;
};

// A finished reply's body is taken apart on a thread of its own: a body near its limit may
// take a JSON parser a good part of a second, which the window must not wait for. A request
// that is cancelled meanwhile gets no report; the thread finishes unseen.
void AiService::takeApartBody(QByteArray body, bool failedReply, std::function<void(const BodyParts &)> report)
{
    const Kind kind = m_kind;
    auto parts = std::make_shared<BodyParts>();
    QThread *thread = QThread::create([parts, body = std::move(body), kind, failedReply] {
        if (failedReply)
            parts->detail = replyErrorDetail(body);
        else if (kind == Kind::Models)
            parts->models = modelIds(body);
        else
            parts->content = extractReplyContent(body);
    });
    thread->setObjectName(QStringLiteral("vtl-ai-reply"));
    const quint64 serial = m_serial;
    connect(thread, &QThread::finished, this, [this, parts, serial, report = std::move(report)] {
        if (serial == m_serial)
            report(*parts);
    });
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

void AiService::finishChat(QNetworkReply *reply, const QByteArray &rest)
{
    if (!m_streamSeen)
        m_raw += rest;
    m_pending += rest;

    const quint64 serial = m_serial;
    QPointer<AiService> self(this);
    processStreamBuffer(true);
    if (!self || serial != m_serial)
        return;
    const bool failedReply = reply->error() != QNetworkReply::NoError;
    // A stream that ended well has told its text already; anything else is in the body.
    if (!failedReply && (m_streamSeen || !m_replyText.isEmpty())) {
        Q_EMIT finished(m_replyText);
        return;
    }
    // The request counts as running until it has reported.
    m_reportWaits = true;
    const ReplyStatus status = statusOf(reply);
    takeApartBody(std::exchange(m_raw, QByteArray()), failedReply, [this, status, failedReply](const BodyParts &parts) {
        m_reportWaits = false;
        if (failedReply) {
            Q_EMIT failed(aiReplyErrorText(status, parts.detail));
            return;
        }
        if (!parts.content.isEmpty()) {
            const quint64 serial = m_serial;
            QPointer<AiService> self(this);
            m_replyText = parts.content;
            Q_EMIT chunkReceived(parts.content);
            if (!self || serial != m_serial)
                return;
        }
        Q_EMIT finished(m_replyText);
    });
}

void AiService::finishShortReply(QNetworkReply *reply, const QByteArray &rest)
{
    m_raw += rest;
    if (m_raw.size() > kMaxShortBodyBytes) {
        refuseOversizedReply();
        return;
    }
    const Kind kind = m_kind;
    const ReplyStatus status = statusOf(reply);
    const bool failedReply = reply->error() != QNetworkReply::NoError;
    const QString model = m_testModel;
    takeApartBody(std::exchange(m_raw, QByteArray()), failedReply,
                  [this, kind, status, failedReply, model](const BodyParts &parts) {
                      if (kind == Kind::Test) {
                          if (failedReply)
                              Q_EMIT testFinished(false, aiReplyErrorText(status, parts.detail));
                          else if (parts.content.trimmed().isEmpty())
                              Q_EMIT testFinished(false, tr("接口未返回有效的模型回复，请检查接口地址和模型。"));
                          else
                              Q_EMIT testFinished(true, tr("连接成功（模型：%1）").arg(model));
                          return;
                      }
                      if (failedReply)
                          Q_EMIT modelsFetched(false, QStringList(), aiReplyErrorText(status, parts.detail));
                      else if (parts.models.isEmpty())
                          Q_EMIT modelsFetched(false, QStringList(), tr("服务端未返回可用模型列表"));
                      else
                          Q_EMIT modelsFetched(true, parts.models, tr("已获取 %1 个模型").arg(parts.models.size()));
                  });
}

void AiService::processStreamBuffer(bool final)
{
    const quint64 serial = m_serial;
    QPointer<AiService> self(this);
    // Lines are taken from a moving start and the buffer is cut once at the end, so a burst
    // of many lines costs one pass; the search for the next line end starts where the last
    // one stopped.
    qsizetype start = 0;
    auto keepRest = [this, &start] {
        m_pending.remove(0, start);
        m_scanFrom = 0;
    };
    for (;;) {
        const qsizetype feed = m_pending.indexOf('\n', qMax(start, m_scanFrom));
        if (feed < 0 && !final) {
            keepRest();
            m_scanFrom = m_pending.size();
            return;
        }
        const bool lastRest = feed < 0;
        const qsizetype end = lastRest ? m_pending.size() : feed;
        const QByteArray line = QByteArray::fromRawData(m_pending.constData() + start, end - start).trimmed();
        start = lastRest ? m_pending.size() : feed + 1;
        if (line.isEmpty() || !line.startsWith("data:")) {
            if (lastRest) {
                keepRest();
                return;
            }
            continue;
        }
        const QByteArray payload = line.mid(5).trimmed();
        if (payload == "[DONE]") {
            m_streamSeen = true;
            if (lastRest) {
                keepRest();
                return;
            }
            continue;
        }
        const QJsonDocument document = QJsonDocument::fromJson(payload);
        if (!document.isObject()) {
            if (lastRest) {
                keepRest();
                return;
            }
            continue;
        }
        m_streamSeen = true;
        const QJsonArray choices = document.object().value(QLatin1String("choices")).toArray();
        if (!choices.isEmpty()) {
            const QJsonObject choice = choices.first().toObject();
            QString piece = choice.value(QLatin1String("delta")).toObject().value(QLatin1String("content")).toString();
            const QJsonValue message = choice.value(QLatin1String("message"));
            if (piece.isEmpty() && message.isObject())
                piece = message.toObject().value(QLatin1String("content")).toString();
            if (!piece.isEmpty()) {
                m_replyText += piece;
                Q_EMIT chunkReceived(piece);
                if (!self || serial != m_serial)
                    return;
            }
        }
        if (lastRest) {
            keepRest();
            return;
        }
    }
}

} // namespace vtl
