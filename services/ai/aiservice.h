#pragma once

#include "services/ai/aichatmessage.h"
#include "services/ai/aisettings.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class QJsonObject;
class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;
class QUrl;

namespace vtl {

// The client of OpenAI-compatible chat-completion services: one streamed chat request at a
// time, a connection test and the model list. Every request ends in exactly one signal
// unless it is cancelled (by cancel(), a new request or destruction), which emits nothing.
class AiService : public QObject
{
    Q_OBJECT

public:
    explicit AiService(QObject *parent = nullptr);
    ~AiService() override;

    // Virtual for the test doubles of the assistant panel.
    virtual void sendChat(const AiSettings &settings, const QList<AiChatMessage> &messages);
    void testConnection(const AiSettings &settings);
    void fetchModels(const AiSettings &settings);
    virtual void cancel();
    // A request is running; a chat stays so until it has reported its end.
    virtual bool isBusy() const;

    // The most a chat reply's body may hold unread as one plain answer, or as one line of a
    // stream; a reply that passes it fails.
    static constexpr qsizetype kMaxBodyBytes = 64 * 1024 * 1024;
    // The most the body of a connection test or of a model list may hold: it is kept whole
    // and taken apart in one go. The longest model lists of public services are some hundred
    // kilobytes.
    static constexpr qsizetype kMaxShortBodyBytes = 2 * 1024 * 1024;
    // The most of a reply taken in one turn of the event loop.
    static constexpr qint64 kReadSlice = 64 * 1024;
    // The most of a reply that may wait unread, whatever the window's thread is doing: a
    // service that sends faster than the reply is read is slowed down by the connection
    // instead of filling the memory. Every request goes over HTTP/1.1, which keeps to it.
    static constexpr qint64 kReadBufferBytes = 4 * kReadSlice;

    // Inactivity limits of the chat request and of the two small ones, in milliseconds.
    void setTransferTimeouts(int chatMs, int shortMs);

Q_SIGNALS:
    void chunkReceived(const QString &delta);
    void finished(const QString &fullText);
    void failed(const QString &error);
    void testFinished(bool ok, const QString &message);
    void modelsFetched(bool ok, const QStringList &models, const QString &message);

private:
    enum class Kind { Chat, Test, Models };

    // The request address, or a message why there is none to send.
    bool prepare(const AiSettings &settings, Kind kind, const QUrl &url, QString *message) const;
    QNetworkRequest makeRequest(const AiSettings &settings, const QUrl &url, const QByteArray &accept,
                                int timeoutMs) const;
    QNetworkReply *postJson(const AiSettings &settings, const QUrl &url, const QJsonObject &body,
                            const QByteArray &accept, int timeoutMs);
    // The reply becomes the running request of that kind.
    void watch(QNetworkReply *reply, Kind kind);
    // The running request once it has finished, no longer running and deleted later, with the
    // rest of its body; null when it was cancelled.
    QNetworkReply *takeFinishedReply(QByteArray *rest);
    void onReadyRead();
    void onReplyFinished();
    // Reads on with the next turn of the event loop, unless the request ends meanwhile.
    void scheduleSlice();
    struct BodyParts;
    // Takes the finished reply's body apart off the window's thread, then reports, unless the
    // request is cancelled meanwhile.
    void takeApartBody(QByteArray body, bool failedReply, std::function<void(const BodyParts &)> report);
    void finishChat(QNetworkReply *reply, const QByteArray &rest);
    void finishShortReply(QNetworkReply *reply, const QByteArray &rest);
    void processStreamBuffer(bool final);
    // Ends the request with a message: the body passed the size a reply of its kind may have.
    void refuseOversizedReply();
    // Ends a chat whose stream went on past the reply limit without any text, with a message.
    void refuseTextlessStream();

    QNetworkAccessManager *m_manager = nullptr;
    QPointer<QNetworkReply> m_reply;
    Kind m_kind = Kind::Chat;
    QString m_testModel; // the model the running connection test asks
    QByteArray m_pending;
    qsizetype m_scanFrom = 0; // the pending bytes before this hold no line end
    bool m_sliceQueued = false;
    bool m_finishWaits = false; // the reply has ended; its buffered rest is still being read
    bool m_reportWaits = false; // the chat's reply has ended; its body is still taken apart
    QByteArray m_raw; // a short reply's whole body, or a chat reply's until it streams
    QString m_replyText;
    bool m_streamSeen = false;
    qint64 m_textlessBytes = 0; // of the stream, read since its last text
    int m_chatTimeoutMs = 90000;
    int m_shortTimeoutMs = 15000;
    quint64 m_serial = 0; // moves on with every cancel, so a handler sees a request it no longer serves
};

} // namespace vtl
