#pragma once

#include "services/update/releaseinfo.h"

#include <QCryptographicHash>
#include <QFile>
#include <QObject>
#include <QPointer>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace vtl {

// The self-update's HTTP client: asks the release feed for the latest release and downloads
// a release's package into a folder, the checksum file first; the package appears under its
// final name only once its size and SHA-256 match. Every operation ends in exactly one of
// checked, downloaded or failed, unless it is cancelled, which emits nothing.
class UpdateService : public QObject
{
    Q_OBJECT

public:
    explicit UpdateService(QObject *parent = nullptr);
    ~UpdateService() override;

    void check();
    void download(const ReleaseInfo &release, const QString &folder);
    void cancel();

    QUrl feedUrl() const { return m_feedUrl; }
    // Inactivity limits of the feed and checksum requests and of the package, in milliseconds.
    void setTransferTimeouts(int requestMs, int packageMs);
    // The time the whole feed or checksum request may take, however slowly its bytes come.
    void setRequestTimeLimit(int ms);

    // What the service takes in at most: the feed, the checksum file, and a package whose size
    // the release does not give. A package that gives its size may not pass it. The network
    // layer holds no more than kReadBufferBytes of a reply the service has not read yet.
    static constexpr qint64 kMaxFeedBytes = 4 * 1024 * 1024;
    static constexpr qint64 kMaxChecksumBytes = 1024 * 1024;
    static constexpr qint64 kMaxUndeclaredPackageBytes = 2048LL * 1024 * 1024;
    static constexpr qint64 kReadBufferBytes = 256 * 1024;

Q_SIGNALS:
    void checked(const vtl::ReleaseInfo &release);
    void progress(qint64 received, qint64 total);
    void downloaded(const QString &path);
    void failed(const QString &message);

private:
    QNetworkReply *request(const QUrl &url, int timeoutMs);
    // Ends the small request now in flight with the message once the time limit has passed.
    void limitRequest(const QString &message);
    // Collects a small reply as it arrives; false (the request cancelled, failed emitted) once
    // it passes the limit.
    bool collectBody(QNetworkReply *reply, qint64 limit, const QString &tooLargeMessage);
    void onCheckReply(QNetworkReply *reply);
    void onChecksumReply(QNetworkReply *reply);
    void startDownload(const QByteArray &expectedDigest);
    void onPackageReadyRead(QNetworkReply *reply);
    void finishDownload(QNetworkReply *reply, const QByteArray &expectedDigest);
    // Hashes and writes one chunk; false (with the message) when the file took less, or when
    // the package grows past its published size.
    bool writeChunk(const QByteArray &bytes, QString *message);
    // Writes what the reply holds in bounded pieces; false as writeChunk.
    bool drainPackage(QNetworkReply *reply, QString *message);
    qint64 packageLimit() const;
    void dropPartial();
    QString errorText(QNetworkReply *reply) const;

    QNetworkAccessManager *m_manager = nullptr;
    QPointer<QNetworkReply> m_reply;
    QUrl m_feedUrl;
    QString m_assetSuffix;
    ReleaseInfo m_release;
    QString m_targetPath;
    QByteArray m_body;
    QFile m_partial;
    qint64 m_written = 0;
    QCryptographicHash m_digest{QCryptographicHash::Sha256};
    int m_requestTimeoutMs = 15000;
    int m_packageTimeoutMs = 60000;
    int m_requestLimitMs = 60000;
    QTimer *m_requestLimit = nullptr;
};

} // namespace vtl

Q_DECLARE_METATYPE(vtl::ReleaseInfo)
