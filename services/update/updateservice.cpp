/*
 * Finds the newest release and fetches its package, one network request at a time. check() reads
 * the feed and reports the parsed release; download() tests the release and folder, fetches the
 * checksum file, and from its reply goes on to the package, which is hashed while it is written to
 * a ".part" file and renamed after its size and digest match. The stages share m_reply, m_body,
 * m_partial and m_release, so check() and download() begin with cancel(), which silences the old
 * request before a new one reuses them. Failures clean up first and emit failed last, so a slot
 * may start a new operation at once.
 */
#include "services/update/updateservice.h"

#include "services/studioversion.h"
#include "services/update/stagingfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <utility>

#ifndef VTL_RELEASE_FEED_ORIGIN
#define VTL_RELEASE_FEED_ORIGIN "https://api.github.com"
#endif

namespace vtl {

namespace {

QUrl builtInFeedUrl()
{
    // The origin is joined to the path as adjacent string literals, so a build that defines its
    // own must give a quoted string without a trailing slash.
    return QUrl(QStringLiteral(VTL_RELEASE_FEED_ORIGIN "/repos/kelmor/Vantelo-Studio/releases/latest"),
                QUrl::TolerantMode);
}

// The package is stored under the asset's name in the staging folder: only a plain file
// name may come from the feed, never a path.
bool isPlainFileName(const QString &name)
{
    // Two dots in a row are refused anywhere, so "setup..exe" fails too, while "setup-1.2.exe"
    // passes.
    return !name.isEmpty() && !name.contains(u'/') && !name.contains(u'\\') && !name.contains(QLatin1String(".."))
        && name != QLatin1String(".");
}

bool isHttps(const QUrl &url)
{
    return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

} // namespace

UpdateService::UpdateService(QObject *parent)
    : QObject(parent)
    , m_manager(new QNetworkAccessManager(this))
    , m_assetSuffix(platformAssetSuffix())
    , m_requestLimit(new QTimer(this))
{
    m_requestLimit->setSingleShot(true);
    // Registered under the name the signal's signature uses, so that a queued connection can carry
    // the release.
    qRegisterMetaType<ReleaseInfo>("vtl::ReleaseInfo");
    const QString configured = qEnvironmentVariable("VTL_UPDATE_URL");
    m_feedUrl = configured.isEmpty() ? builtInFeedUrl() : QUrl(configured, QUrl::TolerantMode);
}

UpdateService::~UpdateService()
{
    // Runs while the members are still alive: the reply is cut off from this object and an
    // unfinished partial file is removed.
    cancel();
}

void UpdateService::setTransferTimeouts(int requestMs, int packageMs)
{
    // Read when a request is made, so a transfer already running keeps its old limit.
    m_requestTimeoutMs = requestMs;
    m_packageTimeoutMs = packageMs;
}

void UpdateService::setRequestTimeLimit(int ms)
{
    // Zero does not mean unlimited here: the timer would fire on the next pass of the event loop.
    m_requestLimitMs = ms;
}

void UpdateService::limitRequest(const QString &message)
{
    // The transfer time-out only sees a server that sends nothing; one that trickles a byte
    // now and then would keep the check waiting for ever.
    m_requestLimit->disconnect(this);
    // The message is captured by value, so each request makes its own connection; an earlier one
    // left in place would emit failed a second time with the old text.
    connect(m_requestLimit, &QTimer::timeout, this, [this, message] {
        cancel();
        Q_EMIT failed(message);
    });
    m_requestLimit->start(m_requestLimitMs);
}

// Replaces m_reply without ending the reply it held, so callers must have cancelled or cleared
// that one before. The handlers are connected by the caller on the returned reply.
QNetworkReply *UpdateService::request(const QUrl &url, int timeoutMs)
{
    QNetworkRequest request(url);
    request.setRawHeader("Accept", "application/vnd.github+json");
    request.setRawHeader("User-Agent", kStudioUserAgent);
    request.setTransferTimeout(timeoutMs);
    // The default redirect policy stays: it never follows a secure address to a plain one.
    m_reply = m_manager->get(request);
    // Whatever a server sends, no more than this waits in memory until it is read.
    m_reply->setReadBufferSize(kReadBufferBytes);
    // cancel() leaves m_body alone; without this, bytes of an interrupted reply would stand in
    // front of the new ones.
    m_body.clear();
    return m_reply;
}

bool UpdateService::collectBody(QNetworkReply *reply, qint64 limit, const QString &tooLargeMessage)
{
    // An aborted reply (its transfer timed out) has nothing more to read.
    const QByteArray bytes = reply->isOpen() ? reply->readAll() : QByteArray();
    // Tested before appending, so m_body never grows past the limit. With a limit of 1000 and 900
    // bytes held, 100 more are accepted and 101 end the request.
    if (m_body.size() + bytes.size() > limit) {
        cancel();
        m_body.clear();
        Q_EMIT failed(tooLargeMessage);
        return false;
    }
    m_body += bytes;
    return true;
}

void UpdateService::check()
{
    cancel();
    QNetworkReply *reply = request(m_feedUrl, m_requestTimeoutMs);
    // Dividing by 1000.0 keeps fractions: 60000 ms is shown as 60 and 1500 ms as 1.5.
    limitRequest(tr("发布信息在 %1 秒内没有传完，已停止").arg(m_requestLimitMs / 1000.0));
    const QString tooLarge = tr("发布信息太大（超过 %1 字节），已停止读取").arg(kMaxFeedBytes);
    connect(reply, &QNetworkReply::readyRead, this, [this, reply, tooLarge] {
        collectBody(reply, kMaxFeedBytes, tooLarge);
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, tooLarge] {
        // Takes what came in after the last readyRead, under the same limit. On false the failure
        // has already been emitted, so the reply must not be handled again.
        if (collectBody(reply, kMaxFeedBytes, tooLarge))
            onCheckReply(reply);
    });
}

// Refusals found here are emitted before the call returns, so the signals must be connected
// beforehand. The release is copied because the later stages run from the event loop and need its
// name, address and size.
void UpdateService::download(const ReleaseInfo &release, const QString &folder)
{
    cancel();
    m_release = release;
    if (!release.assetUrl.isValid() || !release.checksumUrl.isValid()) {
        Q_EMIT failed(tr("这个版本没有适用于本平台的安装包"));
        return;
    }
    if (!isPlainFileName(release.assetName)) {
        Q_EMIT failed(tr("安装包名称无效: %1").arg(release.assetName));
        return;
    }
    // A feed read over a secure connection vouches only for secure download addresses.
    if (isHttps(m_feedUrl)) {
        for (const QUrl &url : {release.checksumUrl, release.assetUrl}) {
            if (!isHttps(url)) {
                Q_EMIT failed(tr("下载地址不安全（需要 HTTPS）: %1").arg(url.toDisplayString()));
                return;
            }
        }
    }
    // The folder is where the package and its partial file go: never the current folder
    // (an empty path) or something in it, never through a link.
    if (!isAbsoluteUpdatePath(folder)) {
        Q_EMIT failed(notAbsoluteMessage(folder));
        return;
    }
    if (isLinkEntry(folder)) {
        Q_EMIT failed(stagingLinkMessage(folder));
        return;
    }
    m_targetPath = QDir(folder).filePath(release.assetName);
    QNetworkReply *reply = request(release.checksumUrl, m_requestTimeoutMs);
    limitRequest(tr("校验文件在 %1 秒内没有传完，已停止").arg(m_requestLimitMs / 1000.0));
    const QString tooLarge = tr("校验文件太大（超过 %1 字节），已停止读取").arg(kMaxChecksumBytes);
    connect(reply, &QNetworkReply::readyRead, this, [this, reply, tooLarge] {
        collectBody(reply, kMaxChecksumBytes, tooLarge);
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, tooLarge] {
        if (collectBody(reply, kMaxChecksumBytes, tooLarge))
            onChecksumReply(reply);
    });
}

void UpdateService::cancel()
{
    m_requestLimit->stop();
    if (QNetworkReply *reply = m_reply.data()) {
        m_reply.clear();
        // Must come before abort(), which emits finished at once: the handler would report a
        // cancelled request as a failed one.
        reply->disconnect(this);
        reply->abort();
        // Deleted later, because cancel() may be running inside a signal of this very reply.
        reply->deleteLater();
    }
    dropPartial();
}

void UpdateService::dropPartial()
{
    // Being open marks the file as unfinished. After a successful rename m_partial bears the
    // finished package's name, so without this test the next cancel() would delete that package.
    if (m_partial.isOpen()) {
        m_partial.close();
        m_partial.remove();
    }
}

void UpdateService::onCheckReply(QNetworkReply *reply)
{
    m_requestLimit->stop();
    m_reply.clear();
    reply->deleteLater();
    // Moves the body out and leaves m_body empty before any signal is emitted, as a slot may start
    // another request.
    const QByteArray body = std::exchange(m_body, QByteArray());
    if (reply->error() != QNetworkReply::NoError) {
        Q_EMIT failed(errorText(reply));
        return;
    }
    ReleaseInfo release;
    QString message;
    if (!parseRelease(body, m_assetSuffix, &release, &message)) {
        Q_EMIT failed(message);
        return;
    }
    Q_EMIT checked(release);
}

void UpdateService::onChecksumReply(QNetworkReply *reply)
{
    m_requestLimit->stop();
    m_reply.clear();
    reply->deleteLater();
    const QByteArray body = std::exchange(m_body, QByteArray());
    if (reply->error() != QNetworkReply::NoError) {
        Q_EMIT failed(errorText(reply));
        return;
    }
    const QByteArray digest = checksumFromFile(body, m_release.assetName);
    if (digest.isEmpty()) {
        Q_EMIT failed(tr("校验文件中没有 %1 的 SHA-256").arg(m_release.assetName));
        return;
    }
    startDownload(digest);
}

void UpdateService::startDownload(const QByteArray &expectedDigest)
{
    const QString folder = QFileInfo(m_targetPath).absolutePath();
    QDir().mkpath(folder);
    const QString partialPath = m_targetPath + QStringLiteral(".part");
    // Looked at again, since the folder may have changed while the checksum file was on its way.
    if (isLinkEntry(folder)) {
        Q_EMIT failed(stagingLinkMessage(folder));
        return;
    }
    if (!createFreshFile(m_partial, partialPath)) {
        Q_EMIT failed(tr("无法写入 %1").arg(QDir::toNativeSeparators(partialPath)));
        return;
    }
    // The hash and the counter outlive a download; leftovers of an interrupted one would make a
    // good package fail.
    m_digest.reset();
    m_written = 0;
    // No limitRequest() here: a large package may take as long as it needs, provided the transfer
    // does not stall for m_packageTimeoutMs.
    QNetworkReply *reply = request(m_release.assetUrl, m_packageTimeoutMs);
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] { onPackageReadyRead(reply); });
    connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
        // A server that announces more than the release publishes is not listened to further.
        if (m_release.assetSize >= 1 && total > m_release.assetSize) {
            cancel();
            Q_EMIT failed(tr("下载的数据比发布的大小（%1 字节）多，已停止").arg(m_release.assetSize));
            return;
        }
        // The total is -1 when the server does not announce a length; the published size is
        // reported instead.
        Q_EMIT progress(received, total > 0 ? total : m_release.assetSize);
    });
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, expectedDigest] { finishDownload(reply, expectedDigest); });
}

qint64 UpdateService::packageLimit() const
{
    // A size below 1 counts as not published, and the fixed ceiling applies.
    return m_release.assetSize >= 1 ? m_release.assetSize : kMaxUndeclaredPackageBytes;
}

bool UpdateService::writeChunk(const QByteArray &bytes, QString *message)
{
    if (m_written + bytes.size() > packageLimit()) {
        *message = m_release.assetSize >= 1
            ? tr("下载的数据比发布的大小（%1 字节）多，已停止").arg(m_release.assetSize)
            : tr("下载的数据超过了 %1 字节，已停止").arg(kMaxUndeclaredPackageBytes);
        return false;
    }
    // Hashed before the write is known to succeed; this does no harm, since a short write ends the
    // download.
    m_digest.addData(bytes);
    if (m_partial.write(bytes) == bytes.size()) {
        m_written += bytes.size();
        return true;
    }
    *message = tr("写入 %1 失败: %2").arg(QDir::toNativeSeparators(m_partial.fileName()), m_partial.errorString());
    return false;
}

bool UpdateService::drainPackage(QNetworkReply *reply, QString *message)
{
    // In pieces no larger than the network layer's buffer.
    while (reply->bytesAvailable() > 0) {
        const QByteArray bytes = reply->read(kReadBufferBytes);
        // Stops the loop when a read yields nothing although bytes are reported, which would
        // otherwise spin for ever.
        if (bytes.isEmpty())
            break;
        if (!writeChunk(bytes, message))
            return false;
    }
    return true;
}

void UpdateService::onPackageReadyRead(QNetworkReply *reply)
{
    QString message;
    if (!drainPackage(reply, &message)) {
        cancel();
        Q_EMIT failed(message);
    }
}

void UpdateService::finishDownload(QNetworkReply *reply, const QByteArray &expectedDigest)
{
    m_reply.clear();
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) {
        dropPartial();
        Q_EMIT failed(errorText(reply));
        return;
    }
    QString message;
    // The last bytes may come without a readyRead of their own, so they are written before the
    // size and digest are judged.
    if (!drainPackage(reply, &message)) {
        dropPartial();
        Q_EMIT failed(message);
        return;
    }
    // Buffered bytes may reach the disk only now, so a full disk can first show here.
    if (!m_partial.flush()) {
        message = tr("写入 %1 失败: %2").arg(QDir::toNativeSeparators(m_partial.fileName()), m_partial.errorString());
        dropPartial();
        Q_EMIT failed(message);
        return;
    }
    const qint64 size = m_partial.size();
    // From here on dropPartial() would do nothing, as the file is no longer open; the failures
    // below remove it themselves.
    m_partial.close();
    // Only a short package can fail here, as writeChunk() has already refused a longer one.
    if (m_release.assetSize >= 1 && size != m_release.assetSize) {
        m_partial.remove();
        Q_EMIT failed(tr("下载不完整（%1 / %2 字节）").arg(size).arg(m_release.assetSize));
        return;
    }
    // toHex() gives lower-case digits, so the expected digest must be lower-case hex as well.
    if (m_digest.result().toHex() != expectedDigest) {
        m_partial.remove();
        Q_EMIT failed(tr("安装包校验失败：SHA-256 与发布的校验文件不一致"));
        return;
    }
    // QFile::rename() does not overwrite, so an earlier package of the same name has to go first.
    QFile::remove(m_targetPath);
    if (!m_partial.rename(m_targetPath)) {
        m_partial.remove();
        Q_EMIT failed(tr("无法写入 %1").arg(QDir::toNativeSeparators(m_targetPath)));
        return;
    }
    Q_EMIT downloaded(m_targetPath);
}

QString UpdateService::errorText(QNetworkReply *reply) const
{
    // Zero when no HTTP answer came, which leads past the status tests to the network error.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status == 404)
        return tr("没有找到已发布的版本");
    if (status == 403 && reply->rawHeader("x-ratelimit-remaining") == "0")
        return tr("GitHub 请求次数已达上限，请稍后再试");
    if (status >= 400)
        return tr("服务器返回 HTTP %1").arg(status);
    const QNetworkReply::NetworkError error = reply->error();
    // A transfer time-out can arrive as a cancelled operation. The service's own cancel() never
    // gets here, because it disconnects the reply first.
    if (error == QNetworkReply::TimeoutError || error == QNetworkReply::OperationCanceledError)
        return tr("连接超时");
    return tr("网络错误: %1").arg(reply->errorString());
}

} // namespace vtl
