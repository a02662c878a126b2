// The release feed client against stub servers on 127.0.0.1: the feed and its failures, and
// the package download checked against its checksum file (made by sha256sum), by size and by
// digest, streamed, cancelled and stalled, never past its published size; feed and checksum
// file of bounded size; never written through a link; with a secure feed, plain download
// addresses and redirects to plain addresses are refused.
#include "common/files.h"
#include "common/httpstub.h"
#include "common/sanitized.h"
#include "services/update/updateservice.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTest>

using namespace vtl;
using vtltest::HttpStub;

namespace {

// Joined at run time because the suffix depends on the platform. The feed, the checksum lines and
// the file on disk take their name from this one constant, so a test that wants a name mismatch
// has to spell out another name.
const QString kAsset = QStringLiteral("Vantelo-Studio-0.11.0") + platformAssetSuffix();

// Bytes that depend on their offset only, so a part can be made without the whole.
QByteArray packageBytes(qint64 offset, qint64 count)
{
    // The buffer starts uninitialised because the loop below writes each of its bytes; a count of
    // 0 gives an empty array.
    QByteArray bytes(count, Qt::Uninitialized);
    // The product wraps modulo 2^32 and its top byte is kept: position 0 gives 0x00 and position 1
    // gives 0x9E (2654435761 is 0x9E3779B1). So packageBytes(1, 1) equals the second byte of
    // packageBytes(0, 2), which lets a generated body and a digest fed in blocks agree without a
    // shared buffer.
    for (qint64 i = 0; i < count; ++i)
        bytes[i] = char(quint32(offset + i) * 2654435761u >> 24);
    return bytes;
}

// Gives 64 lower-case hex digits, the same case sha256sum prints, so the result can be compared
// with the tool's output as plain bytes. The upper-case row in acceptedVariants_data() has to
// convert it explicitly.
QByteArray sha256Hex(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// The checksum file as sha256sum writes it for the file.
QByteArray sha256sumLine(const QString &path)
{
    // The tool runs inside the file's folder and gets the bare name, since sha256sum repeats its
    // argument in the output. With a full path the line would name that path and not match the
    // asset name; it also lets two copies in different folders give identical lines.
    QProcess tool;
    tool.setWorkingDirectory(QFileInfo(path).absolutePath());
    tool.start(QStringLiteral("sha256sum"), {QFileInfo(path).fileName()});
    // A tool that does not start, runs past 30 seconds or exits with an error gives an empty
    // array. The caller's startsWith() check on the digest then fails, so a missing sha256sum
    // shows up as a test failure.
    if (!tool.waitForFinished(30000) || tool.exitCode() != 0)
        return QByteArray();
    return tool.readAllStandardOutput();
}

// The tag goes in unchecked, so a test can serve one that does not parse as a version, and an
// empty asset array stands for a release without packages. The notes hold Chinese and English
// text, so the feed carries bytes beyond ASCII.
QByteArray feedJson(const QString &tag, const QJsonArray &assets)
{
    return QJsonDocument(QJsonObject{{"tag_name", tag},
                                     {"body", "说明\n## English\nNotes"},
                                     {"html_url", "https://example.invalid/release"},
                                     {"assets", assets}})
        .toJson();
}

// One entry of the feed's asset list. The size is only what the feed claims; nothing ties it to
// the bytes the stub serves at that address.
QJsonObject servedAsset(const QString &name, const QUrl &url, qint64 size)
{
    return QJsonObject{{"name", name}, {"browser_download_url", url.toString()}, {"size", size}};
}

// Builds by hand what check() would report, so the download tests need no feed request. The stub
// must route "/sum" and "/pkg" itself. The size is the published one and may differ from the
// served body on purpose: 5001 for a 5000-byte body tests the size check, and 0 means no size was
// published.
ReleaseInfo releaseFor(const HttpStub &stub, qint64 size, const QString &name = kAsset)
{
    ReleaseInfo release;
    release.tag = QStringLiteral("v0.11.0");
    release.version = QVersionNumber(0, 11, 0);
    release.assetName = name;
    release.assetUrl = stub.url(QStringLiteral("/pkg"));
    release.assetSize = size;
    release.checksumName = name + QStringLiteral(".sha256");
    release.checksumUrl = stub.url(QStringLiteral("/sum"));
    return release;
}

// Reads one memory figure of this process, in kB, from the Linux status file. The field is passed
// with its colon, as in "VmRSS:", and -1 comes back when no line starts with it.
qint64 statusKb(const char *field)
{
    // For a line such as "VmRSS:", a tab and "  51200 kB", the six characters of the field and the
    // tab are dropped, trimming leaves "51200 kB", and the part before the space becomes 51200.
    const QList<QByteArray> lines = vtltest::readBytes(QStringLiteral("/proc/self/status")).split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field) + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Counts exact matches in the stub's request log. A result of 0 shows that the client never asked
// for the path, which a missing file on disk alone would not prove.
int countPaths(const HttpStub &stub, const QByteArray &path)
{
    // The comparison adds 1 or 0 for each logged request, so repeated requests for one path are
    // counted separately.
    int n = 0;
    for (const HttpStub::Request &request : stub.requests)
        n += request.path == path;
    return n;
}

} // namespace

// The network tests share one shape: route the answers on a stub, make a service for its feed
// address, attach the signal spies, then call check() or download(). The spies have to come before
// the call because some refusals are emitted before it returns. The tests share only the temporary
// folder, whose staging part init() empties before each of them, so none may rely on files another
// left there.
class TestUpdateService : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object and is deleted with it. Certificates, the source package
    // and the link targets sit directly in it, beside the staging folder, so they are not touched
    // when that folder is emptied.
    QTemporaryDir m_dir;

    // The download folder handed to the service, one level below the temporary folder so it can be
    // deleted, or replaced by a link, without losing the rest.
    QString folder() const { return m_dir.path() + QStringLiteral("/staging"); }
    // Where a verified package must end up. The tests append ".part" to this path for the file
    // that is still being written.
    QString target() const { return folder() + QLatin1Char('/') + kAsset; }

    // A feed at /feed served by the stub; the service made afterwards reads it.
    std::unique_ptr<UpdateService> serviceFor(const QUrl &feed)
    {
        // The encoded form keeps the address intact as plain bytes in the environment.
        qputenv("VTL_UPDATE_URL", feed.toEncoded());
        auto service = std::make_unique<UpdateService>();
        // Removed as soon as the service exists, because the environment belongs to the whole
        // process and would reach services made by later tests. This works because the address is
        // read during construction.
        qunsetenv("VTL_UPDATE_URL");
        return service;
    }

private Q_SLOTS:
    // When this check fails, Qt Test skips the remaining tests, so they need not test the folder
    // again.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void init()
    {
        // Qt Test calls init() before each test function and each data row, so a package or
        // ".part" left by one row cannot make the next one pass or fail.
        QDir(folder()).removeRecursively();
        QVERIFY(QDir().mkpath(folder()));
    }

    void feedAddressFromTheEnvironment_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("url");
        // A null array stands for "not set" and an empty one for "set to nothing". Both must lead
        // to the built-in address.
        QTest::newRow("unset") << QByteArray() << "https://api.github.com/repos/kelmor/Vantelo-Studio/releases/latest";
        QTest::newRow("empty") << QByteArray("") << "https://api.github.com/repos/kelmor/Vantelo-Studio/releases/latest";
        // Port 1 is never contacted, as the test only reads the address back. The path and query
        // show that a custom address is taken whole.
        QTest::newRow("set") << QByteArray("http://127.0.0.1:1/any/feed?x=1") << "http://127.0.0.1:1/any/feed?x=1";
    }

    void feedAddressFromTheEnvironment()
    {
        QFETCH(QByteArray, value);
        QFETCH(QString, url);
        // isNull() tells the two cases apart; isEmpty() would be true for both and the "empty" row
        // would no longer set the variable.
        if (value.isNull())
            qunsetenv("VTL_UPDATE_URL");
        else
            qputenv("VTL_UPDATE_URL", value);
        const UpdateService service;
        // Unset before the address is read, which also shows that the service keeps the value it
        // found when it was made.
        qunsetenv("VTL_UPDATE_URL");
        QCOMPARE(service.feedUrl().toString(), url);
    }

    void checkReadsTheFeed()
    {
        HttpStub stub;
        QVERIFY(stub.listen());
        // An unrelated file comes first, so a client that simply took the first asset would report
        // the wrong name, address and size. The checksum file is recognised by the package name
        // plus ".sha256".
        const QJsonArray assets{servedAsset(QStringLiteral("other.txt"), stub.url("/other"), 1),
                                servedAsset(kAsset, stub.url("/pkg"), 1234),
                                servedAsset(kAsset + QStringLiteral(".sha256"), stub.url("/sum"), 99)};
        stub.route("/feed", HttpStub::text(200, feedJson(QStringLiteral("v0.11.0"), assets)));
        auto service = serviceFor(stub.url("/feed"));
        QSignalSpy checked(service.get(), &UpdateService::checked);
        QSignalSpy failed(service.get(), &UpdateService::failed);
        service->check();
        QCOMPARE(checked.size(), 0); // never from inside the call
        QVERIFY(checked.wait(10000));
        QCOMPARE(failed.size(), 0);
        // The spy stores signal arguments as QVariant, so the release has to be a registered meta
        // type to come back out.
        const ReleaseInfo release = checked.at(0).at(0).value<ReleaseInfo>();
        QCOMPARE(release.tag, QStringLiteral("v0.11.0"));
        QCOMPARE(release.assetName, kAsset);
        QCOMPARE(release.assetUrl, stub.url("/pkg"));
        QCOMPARE(release.assetSize, 1234);
        QCOMPARE(release.checksumUrl, stub.url("/sum"));
        // Looks the type up by its qualified name at run time, which gives an invalid meta type if
        // it is not registered under that name.
        QCOMPARE(QMetaType::fromName("vtl::ReleaseInfo"), QMetaType::fromType<ReleaseInfo>());
        // The only request is the one for the feed. Header names are looked up in lower case, and
        // the user agent is compared with its version number, so this expectation has to move when
        // the number the client sends does.
        const HttpStub::Request &request = stub.requests.constFirst();
        QCOMPARE(request.headers.value("accept"), "application/vnd.github+json");
        QCOMPARE(request.headers.value("user-agent"), "Vantelo-Studio/0.10.6");
    }

    void checkFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("rateLimit");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        // The body is valid JSON, so the message must come from the status and not from parsing.
        QTest::newRow("404") << 404 << QByteArray() << QByteArray("{}") << "没有找到已发布的版本";
        QTest::newRow("403 without rate-limit header") << 403 << QByteArray() << QByteArray() << "服务器返回 HTTP 403";
        // Only a remaining count of "0" turns a 403 into the rate-limit message. Without the
        // header, or with "12" left, the plain HTTP status is reported.
        QTest::newRow("403 rate limit used up") << 403 << QByteArray("0") << QByteArray()
                                                << "GitHub 请求次数已达上限，请稍后再试";
        QTest::newRow("403 with requests left") << 403 << QByteArray("12") << QByteArray() << "服务器返回 HTTP 403";
        QTest::newRow("500") << 500 << QByteArray() << QByteArray() << "服务器返回 HTTP 500";
        // The end of this message is the text of Qt's own JSON parser, so it depends on Qt's
        // wording.
        QTest::newRow("not JSON") << 200 << QByteArray() << QByteArray("<html>")
                                  << "发布信息不是有效的 JSON: illegal value";
        // The JSON is well formed and only the tag is unusable; the message quotes it so the user
        // sees what was published.
        QTest::newRow("bad tag") << 200 << QByteArray() << feedJson(QStringLiteral("release-1"), {})
                                 << "无法识别的版本号: release-1";
    }

    void checkFailures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, rateLimit);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        HttpStub stub;
        QVERIFY(stub.listen());
        HttpStub::Response response = HttpStub::text(status, body);
        // A null value leaves the header out altogether, which differs from sending it with an
        // empty value.
        if (!rateLimit.isNull())
            response.header("x-ratelimit-remaining", rateLimit);
        stub.route("/feed", response);
        auto service = serviceFor(stub.url("/feed"));
        QSignalSpy failed(service.get(), &UpdateService::failed);
        QSignalSpy checked(service.get(), &UpdateService::checked);
        service->check();
        QVERIFY(failed.wait(10000));
        // The message is compared whole, since each row exists to tell one cause from another.
        QCOMPARE(failed.at(0).at(0).toString(), message);
        QCOMPARE(checked.size(), 0);
    }

    void stalledFeedTimesOut()
    {
        HttpStub stub;
        QVERIFY(stub.listen());
        HttpStub::Response response = HttpStub::text(200, feedJson(QStringLiteral("v1.0"), {}));
        // Ten bytes of the body are sent and then nothing, so the request neither completes nor
        // fails by itself; only the client's time-out can end it.
        response.sendOnly = 10;
        stub.route("/feed", response);
        auto service = serviceFor(stub.url("/feed"));
        // Shortened so that the time-out falls well inside the ten seconds the spy waits.
        service->setTransferTimeouts(500, 500);
        QSignalSpy failed(service.get(), &UpdateService::failed);
        service->check();
        QVERIFY(failed.wait(10000));
        QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("连接超时"));
    }

    // A server that sends a byte now and then never lets the transfer time-out fire: the whole
    // request has a time limit of its own (set short here; the trickle would take minutes).
    void tricklingTextsStopAtTheTimeLimit_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QString>("message");
        // The "1 秒" in both messages is the limit of 1000 ms set by the test; change the two
        // together.
        QTest::newRow("feed") << QByteArray("/feed") << "发布信息在 1 秒内没有传完，已停止";
        QTest::newRow("checksum file") << QByteArray("/sum") << "校验文件在 1 秒内没有传完，已停止";
    }

    void tricklingTextsStopAtTheTimeLimit()
    {
        QFETCH(QByteArray, path);
        QFETCH(QString, message);
        HttpStub stub;
        QVERIFY(stub.listen());
        // Both texts would be acceptable if they arrived whole, so time is the only reason to
        // fail. The 2000 spaces make them long: at one byte each 100 ms they need more than 200
        // seconds, far beyond both the one-second limit and the 60-second wait.
        const QByteArray text = path == "/feed"
            ? QByteArray(feedJson(QStringLiteral("v1.0"), {}) + QByteArray(2000, ' '))
            : QByteArray(sha256Hex("x") + "  " + kAsset.toUtf8() + QByteArray(2000, ' ') + "\n");
        HttpStub::Response trickle = HttpStub::text(200, QByteArray());
        // One piece per byte, so that each gap in the stream is followed by a sign of life.
        for (const char byte : text)
            trickle.pieces << QByteArray(1, byte);
        trickle.pieceGapMs = 100;
        stub.route(path, trickle);
        auto service = serviceFor(stub.url("/feed"));
        // Must be set before the request starts. The transfer time-outs keep their defaults here,
        // which the 100 ms gap does not reach.
        service->setRequestTimeLimit(1000);
        QSignalSpy failed(service.get(), &UpdateService::failed);
        QSignalSpy checked(service.get(), &UpdateService::checked);
        if (path == "/feed")
            service->check();
        else
            service->download(releaseFor(stub, 1), folder());
        QVERIFY(failed.wait(60000));
        QCOMPARE(failed.at(0).at(0).toString(), message);
        QCOMPARE(checked.size(), 0);
        QCOMPARE(stub.requests.size(), 1); // no package asked for
        // Nothing more comes of the stopped request.
        QTest::qWait(300);
        // Three more gaps have passed by now; a request still running, or one whose abort is
        // reported again, would have shown up as a second signal.
        QCOMPARE(failed.size(), 1);
    }

    void unreachableFeedIsANetworkError()
    {
        // The stub lives only inside the block below. Once it is destroyed its port is known but
        // no longer served, so the connection is refused at once and no fixed port number has to
        // be assumed free.
        quint16 port = 0;
        {
            HttpStub gone;
            QVERIFY(gone.listen());
            port = gone.port();
        }
        auto service = serviceFor(QUrl(QStringLiteral("http://127.0.0.1:%1/feed").arg(port)));
        QSignalSpy failed(service.get(), &UpdateService::failed);
        service->check();
        QVERIFY(failed.wait(10000));
        // Only the prefix is compared, as the rest is the network layer's description of the
        // error.
        QVERIFY2(failed.at(0).at(0).toString().startsWith(QStringLiteral("网络错误: ")),
                 qPrintable(failed.at(0).at(0).toString()));
    }

    // The package goes into ".part" while it streams and takes its name once verified; its
    // digest is the one sha256sum gives, and the file the bytes that were served.
    void downloadVerifiesAgainstSha256sum()
    {
        // 3145745 bytes: large enough to arrive in many reads, and the odd 17 keep the end off a
        // block boundary, so a lost last piece would change both size and digest.
        const QByteArray package = packageBytes(0, 3 * 1024 * 1024 + 17);
        const QString source = m_dir.path() + QLatin1Char('/') + kAsset;
        QVERIFY(vtltest::writeBytes(source, package));
        const QByteArray sumFile = sha256sumLine(source);
        // Ties the two ways of hashing together before the service is involved. If they disagreed,
        // a later failure would say nothing about the download.
        QVERIFY2(sumFile.startsWith(sha256Hex(package)), sumFile.constData());

        HttpStub stub;
        QVERIFY(stub.listen());
        stub.route("/sum", HttpStub::text(200, sumFile, "text/plain"));
        HttpStub::Response body;
        // The second piece waits for releasePiece(), which freezes the download with a million
        // bytes sent and gives the test time to look at the disk.
        body.pieces = {package.left(1000000), package.mid(1000000)};
        body.holdPieces = true;
        stub.route("/pkg", body);

        // An older file of that name stays until the new one has passed.
        QVERIFY(vtltest::writeBytes(target(), "older package"));
        auto owned = serviceFor(stub.url("/feed"));
        UpdateService &service = *owned;
        QSignalSpy progress(&service, &UpdateService::progress);
        QSignalSpy downloaded(&service, &UpdateService::downloaded);
        QSignalSpy failed(&service, &UpdateService::failed);
        service.download(releaseFor(stub, package.size()), folder());
        // Progress signals come at most every so often; the part on disk shows the bytes.
        QTRY_VERIFY(QFileInfo(target() + QStringLiteral(".part")).size() >= 900000);
        QVERIFY(QFile::exists(target() + QStringLiteral(".part")));
        // With the stream held, the old package must still be whole: the new bytes may touch only
        // the ".part" file.
        QCOMPARE(vtltest::readBytes(target()), QByteArray("older package"));
        QVERIFY(stub.releasePiece());
        QVERIFY(downloaded.wait(10000));
        QCOMPARE(failed.size(), 0);
        QCOMPARE(downloaded.at(0).at(0).toString(), target());
        QVERIFY(!QFile::exists(target() + QStringLiteral(".part")));
        QCOMPARE(vtltest::readBytes(target()), package);
        // The same tool run on the result gives the same line, name included, because source and
        // target share their file name.
        QCOMPARE(sha256sumLine(target()), sumFile);
        // Without a length from the server the total is the published size.
        QCOMPARE(progress.constLast(), QVariantList({qint64(package.size()), qint64(package.size())}));
        // The checksum file is fetched once for the whole download.
        QCOMPARE(countPaths(stub, "/sum"), 1);
    }

    // A package that does not match leaves no ".part" and the older file where it was.
    void mismatchKeepsTheOlderFile_data()
    {
        QTest::addColumn<qint64>("publishedSize");
        QTest::addColumn<QByteArray>("digest");
        QTest::addColumn<QString>("message");
        const QByteArray package = packageBytes(0, 5000);
        // The digest fits the 5000 bytes served, so only the published size of 5001 is wrong and
        // the message must give both numbers.
        QTest::newRow("size") << qint64(5001) << sha256Hex(package) << "下载不完整（5000 / 5001 字节）";
        QTest::newRow("digest") << qint64(5000) << sha256Hex("something else")
                                << "安装包校验失败：SHA-256 与发布的校验文件不一致";
        // A published size of 0 switches off the size check only; the digest still decides.
        QTest::newRow("digest without a published size") << qint64(0) << sha256Hex("x")
                                                          << "安装包校验失败：SHA-256 与发布的校验文件不一致";
    }

    void mismatchKeepsTheOlderFile()
    {
        QFETCH(qint64, publishedSize);
        QFETCH(QByteArray, digest);
        QFETCH(QString, message);
        HttpStub stub;
        QVERIFY(stub.listen());
        stub.route("/sum", HttpStub::text(200, digest + "  " + kAsset.toUtf8() + "\n", "text/plain"));
        stub.route("/pkg", HttpStub::text(200, packageBytes(0, 5000), "application/zip"));
        // Put in place before the download, so the test can tell "left alone" from "deleted" and
        // from "overwritten by the bad package".
        QVERIFY(vtltest::writeBytes(target(), "older package"));
        auto owned = serviceFor(stub.url("/feed"));
        UpdateService &service = *owned;
        QSignalSpy failed(&service, &UpdateService::failed);
        QSignalSpy downloaded(&service, &UpdateService::downloaded);
        service.download(releaseFor(stub, publishedSize), folder());
        QVERIFY(failed.wait(10000));
        QCOMPARE(failed.at(0).at(0).toString(), message);
        QCOMPARE(downloaded.size(), 0);
        QVERIFY(!QFile::exists(target() + QStringLiteral(".part")));
        QCOMPARE(vtltest::readBytes(target()), QByteArray("older package"));
    }

    // Checks that skip or pass: no published size, an upper-case digest, a "*" marker.
    void acceptedVariants_data()
    {
        QTest::addColumn<qint64>("publishedSize");
        QTest::addColumn<QByteArray>("line");
        const QByteArray digest = sha256Hex(packageBytes(0, 4096));
        // This row and the next have no line break at the end; the last line of a checksum file
        // counts all the same.
        QTest::newRow("no published size") << qint64(0) << digest + "  " + kAsset.toUtf8();
        QTest::newRow("upper-case digest") << qint64(4096) << digest.toUpper() + "  " + kAsset.toUtf8();
        // The first line belongs to another file and must be passed over by name. The asset's own
        // line has a space and "*" between digest and name, as sha256sum writes in binary mode,
        // and its trailing carriage return must not become part of the name.
        QTest::newRow("binary marker, CRLF, other lines")
            << qint64(4096) << "0000000000000000000000000000000000000000000000000000000000000000  other.zip\r\n"
                   + digest + " *" + kAsset.toUtf8() + "\r\n";
    }

    void acceptedVariants()
    {
        QFETCH(qint64, publishedSize);
        QFETCH(QByteArray, line);
        HttpStub stub;
        QVERIFY(stub.listen());
        stub.route("/sum", HttpStub::text(200, line, "text/plain"));
        stub.route("/pkg", HttpStub::text(200, packageBytes(0, 4096), "application/zip"));
        auto owned = serviceFor(stub.url("/feed"));
        UpdateService &service = *owned;
        QSignalSpy downloaded(&service, &UpdateService::downloaded);
        QSignalSpy failed(&service, &UpdateService::failed);
        service.download(releaseFor(stub, publishedSize), folder());
        QVERIFY(downloaded.wait(10000));
        QCOMPARE(failed.size(), 0);
        // The expected bytes are made again from the offsets, independently of what the stub was
        // given.
        QCOMPARE(vtltest::readBytes(target()), packageBytes(0, 4096));
    }

    // A checksum file that cannot be had, or names another file, stops before any package byte.
    void checksumProblemsStopBeforeThePackage_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        // The other name ends in the same platform suffix, so this row fails if the client matches
        // on the ending and not on the whole name.
        QTest::newRow("no line for the asset")
            << 200 << sha256Hex("x") + "  other" + platformAssetSuffix().toUtf8() + "\n"
            << QStringLiteral("校验文件中没有 %1 的 SHA-256").arg(kAsset);
        // Digest and name are right, but sha256sum puts two characters between them, so one space
        // does not make a valid line.
        QTest::newRow("single space") << 200 << sha256Hex("x") + " " + kAsset.toUtf8()
                                      << QStringLiteral("校验文件中没有 %1 的 SHA-256").arg(kAsset);
        // A missing checksum file gives the same message as a missing feed.
        QTest::newRow("404") << 404 << QByteArray() << QStringLiteral("没有找到已发布的版本");
    }

    void checksumProblemsStopBeforeThePackage()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        HttpStub stub;
        QVERIFY(stub.listen());
        stub.route("/sum", HttpStub::text(status, body, "text/plain"));
        // The body is 11 bytes long, the size the release below publishes, so a client that asked
        // for it would have no size mismatch to stop it.
        stub.route("/pkg", HttpStub::text(200, "never asked"));
        auto owned = serviceFor(stub.url("/feed"));
        UpdateService &service = *owned;
        QSignalSpy failed(&service, &UpdateService::failed);
        service.download(releaseFor(stub, 11), folder());
        QVERIFY(failed.wait(10000));
        QCOMPARE(failed.at(0).at(0).toString(), message);
        QCOMPARE(countPaths(stub, "/pkg"), 0);
        // Not even an empty ".part" may be created before the checksum is known.
        QVERIFY(QDir(folder()).entryList(QDir::Files).isEmpty());
    }

    // A body cut short or stalled mid-way fails and leaves no ".part".
    void brokenTransfersLeaveNoPart_data()
    {
        QTest::addColumn<bool>("stall");
        QTest::addColumn<QString>("message");
        QTest::newRow("stall") << true << "连接超时";
        // An empty message means that the text is not compared: failing is required, the wording
        // is not fixed by this test.
        QTest::newRow("short body") << false << "";
    }

    void brokenTransfersLeaveNoPart()
    {
        QFETCH(bool, stall);
        QFETCH(QString, message);
        const QByteArray package = packageBytes(0, 200000);
        HttpStub stub;
        QVERIFY(stub.listen());
        stub.route("/sum", HttpStub::text(200, sha256Hex(package) + "  " + kAsset.toUtf8() + "\n", "text/plain"));
        HttpStub::Response body = HttpStub::text(200, package, "application/zip");
        // 70000 of 200000 bytes go out in both rows, enough for a part file to have been started.
        // What the server does next is the only difference.
        body.sendOnly = 70000;
        // When stalling, the connection stays open and silent until the client times out;
        // otherwise it closes and the announced body is cut short.
        body.closeAfterSendOnly = !stall;
        stub.route("/pkg", body);
        auto owned = serviceFor(stub.url("/feed"));
        UpdateService &service = *owned;
        service.setTransferTimeouts(2000, 700);
        QSignalSpy failed(&service, &UpdateService::failed);
        QSignalSpy downloaded(&service, &UpdateService::downloaded);
        service.download(releaseFor(stub, package.size()), folder());
        QVERIFY(failed.wait(10000));
        if (!message.isEmpty())
            QCOMPARE(failed.at(0).at(0).toString(), message);
        QCOMPARE(downloaded.size(), 0);
        QVERIFY(!QFile::exists(target() + QStringLiteral(".part")));
        // No older file was placed here, so the target must not exist at all: a truncated package
        // may not take the final name.
        QVERIFY(!QFile::exists(target()));
    }

    // Cancelling mid-stream removes the part and says nothing; the next download starts anew.
    void cancelDuringDownload()
    {
        const QByteArray package = packageBytes(0, 300000);
        HttpStub stub;
        QVERIFY(stub.listen());
        stub.route("/sum", HttpStub::text(200, sha256Hex(package) + "  " + kAsset.toUtf8() + "\n", "text/plain"));
        HttpStub::Response held;
        // The first piece gets the part file started; the second stays back so the cancel surely
        // falls in the middle of the transfer.
        held.pieces = {package.left(100000), package.mid(100000)};
        held.holdPieces = true;
        stub.route("/pkg", held);
        auto owned = serviceFor(stub.url("/feed"));
        UpdateService &service = *owned;
        QSignalSpy progress(&service, &UpdateService::progress);
        QSignalSpy downloaded(&service, &UpdateService::downloaded);
        QSignalSpy failed(&service, &UpdateService::failed);
        service.download(releaseFor(stub, package.size()), folder());
        QTRY_VERIFY(QFileInfo(target() + QStringLiteral(".part")).size() > 0);
        service.cancel();
        // Checked without returning to the event loop, so cancel() itself has to remove the file,
        // not some later handler.
        QVERIFY(!QFile::exists(target() + QStringLiteral(".part")));
        // The rest of the body is let go after the cancel to see whether late data revives the
        // download. The result is ignored, as the client may have closed the connection already.
        stub.releasePiece();
        QTest::qWait(300);
        QCOMPARE(downloaded.size(), 0);
        QCOMPARE(failed.size(), 0);

        // The same service is used again with an answer that is not held, which shows that
        // cancelling leaves no state behind that blocks the next download.
        stub.route("/pkg", HttpStub::text(200, package, "application/zip"));
        service.download(releaseFor(stub, package.size()), folder());
        QVERIFY(downloaded.wait(10000));
        QCOMPARE(vtltest::readBytes(target()), package);
    }

    // A check started during a download ends the download.
    void checkDuringDownloadCancelsIt()
    {
        HttpStub stub;
        QVERIFY(stub.listen());
        const QByteArray package = packageBytes(0, 100000);
        stub.route("/sum", HttpStub::text(200, sha256Hex(package) + "  " + kAsset.toUtf8() + "\n", "text/plain"));
        HttpStub::Response held;
        // A thousand bytes are enough to open the part file, and holding the rest keeps the
        // download running when check() is called.
        held.pieces = {package.left(1000), package.mid(1000)};
        held.holdPieces = true;
        stub.route("/pkg", held);
        // The tag has no leading "v" and the release no assets; both must still count as a
        // successful check.
        stub.route("/feed", HttpStub::text(200, feedJson(QStringLiteral("0.11"), {})));
        auto service = serviceFor(stub.url("/feed"));
        QSignalSpy checked(service.get(), &UpdateService::checked);
        QSignalSpy downloaded(service.get(), &UpdateService::downloaded);
        QSignalSpy failed(service.get(), &UpdateService::failed);
        service->download(releaseFor(stub, package.size()), folder());
        QTRY_VERIFY(QFile::exists(target() + QStringLiteral(".part")));
        service->check();
        // The old download is cleaned up inside check(), before the feed has answered.
        QVERIFY(!QFile::exists(target() + QStringLiteral(".part")));
        QVERIFY(checked.wait(10000));
        stub.releasePiece();
        QTest::qWait(200);
        // A download ended by a check is treated like a cancel: it reports neither success nor
        // failure. A stray failure would look to the user like a failed check.
        QCOMPARE(downloaded.size(), 0);
        QCOMPARE(failed.size(), 0);
    }

    // Releases that cannot be downloaded as they stand are refused before any request.
    void unusableReleasesAreRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("noAssetUrl");
        QTest::addColumn<QString>("message");
        QTest::newRow("no package for this platform") << kAsset << true << "这个版本没有适用于本平台的安装包";
        // The name becomes part of a path in the download folder, so "../x" would land one level
        // above it.
        QTest::newRow("slash") << "../x" + platformAssetSuffix() << false
                               << "安装包名称无效: ../x" + platformAssetSuffix();
        // Refused on each platform, including those where a backslash is an ordinary character in
        // a file name.
        QTest::newRow("backslash") << "a\\b" + platformAssetSuffix() << false
                                   << "安装包名称无效: a\\b" + platformAssetSuffix();
        // There is no separator in front of these dots, so the check has to look for more than
        // slashes.
        QTest::newRow("dot dot") << ".." + platformAssetSuffix() << false << "安装包名称无效: .." + platformAssetSuffix();
        // This name would stay below the download folder, yet a package name may not choose a
        // subfolder either.
        QTest::newRow("nested folder") << "sub/x" + platformAssetSuffix() << false
                                       << "安装包名称无效: sub/x" + platformAssetSuffix();
    }

    void unusableReleasesAreRefused()
    {
        QFETCH(QString, name);
        QFETCH(bool, noAssetUrl);
        QFETCH(QString, message);
        HttpStub stub;
        QVERIFY(stub.listen());
        ReleaseInfo release = releaseFor(stub, 10, name);
        // The other fields stay valid, so the missing address alone causes the refusal.
        if (noAssetUrl)
            release.assetUrl = QUrl();
        auto owned = serviceFor(stub.url("/feed"));
        UpdateService &service = *owned;
        QSignalSpy failed(&service, &UpdateService::failed);
        service.download(release, folder());
        // The signal has already been emitted, so waiting on the spy here would wait for a second
        // one and time out.
        QCOMPARE(failed.size(), 1); // before the call returns
        QCOMPARE(failed.at(0).at(0).toString(), message);
        QTest::qWait(100);
        QCOMPARE(stub.requests.size(), 0);
        // Folders are listed too, because a name like "sub/x" could leave a new "sub" behind
        // without any file.
        QCOMPARE(QDir(folder()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
    }

    // With a secure feed: secure download addresses only, and no redirect down to a plain one.
    void secureFeedKeepsDownloadsSecure()
    {
        QString certificate;
        QString key;
        if (!vtltest::makeLoopbackCertificate(m_dir.path(), &certificate, &key))
            QFAIL("openssl could not make a certificate (scripts/setup.sh installs it)");
        const QSslConfiguration saved = QSslConfiguration::defaultConfiguration();
        QSslConfiguration trusting = saved;
        // Trusts the certificate made for this test and nothing else, so the connection passes
        // normal verification and the checks need not be switched off.
        trusting.setCaCertificates(QSslCertificate::fromPath(certificate));
        QSslConfiguration::setDefaultConfiguration(trusting);
        // The default configuration applies to the whole process, and a failing QVERIFY returns
        // early from the function. The guard puts the saved one back on either way out; it refers
        // to "saved", which is declared before it and therefore outlives it.
        auto restore = qScopeGuard([&] { QSslConfiguration::setDefaultConfiguration(saved); });

        const QByteArray package = packageBytes(0, 20000);
        const QByteArray sums = sha256Hex(package) + "  " + kAsset.toUtf8() + "\n";
        // The plain server offers a matching package and checksum file. A client that wrongly went
        // there would succeed, and its request would appear in this stub's log.
        HttpStub plain;
        QVERIFY(plain.listen());
        plain.route("/sum", HttpStub::text(200, sums, "text/plain"));
        plain.route("/pkg", HttpStub::text(200, package, "application/zip"));
        HttpStub secure;
        QVERIFY(secure.listenTls(certificate, key));
        secure.route("/sum", HttpStub::text(200, sums, "text/plain"));
        secure.route("/pkg", HttpStub::text(200, package, "application/zip"));
        // Two redirects that differ only in where they lead: one down to the plain server, one
        // staying on the secure server.
        secure.route("/moved-pkg", HttpStub::redirect(plain.url("/pkg")));
        secure.route("/secure-moved-pkg", HttpStub::redirect(secure.url("/pkg")));
        // The feed is allowed to carry a plain package address and check() still reports the
        // release; the refusal comes when download() is called.
        const QJsonArray assets{servedAsset(kAsset, plain.url("/pkg"), package.size()),
                                servedAsset(kAsset + QStringLiteral(".sha256"), secure.url("/sum"), sums.size())};
        secure.route("/feed", HttpStub::text(200, feedJson(QStringLiteral("v0.11.0"), assets)));

        auto service = serviceFor(secure.url("/feed"));
        QSignalSpy checked(service.get(), &UpdateService::checked);
        QSignalSpy failed(service.get(), &UpdateService::failed);
        QSignalSpy downloaded(service.get(), &UpdateService::downloaded);
        service->check();
        QVERIFY2(checked.wait(10000), failed.isEmpty() ? "" : qPrintable(failed.at(0).at(0).toString()));
        ReleaseInfo release = checked.at(0).at(0).value<ReleaseInfo>();

        // A plain package address from the secure feed.
        service->download(release, folder());
        // Refused inside the call, as for an unusable name.
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.at(0).at(0).toString(),
                 QStringLiteral("下载地址不安全（需要 HTTPS）: %1").arg(plain.url("/pkg").toString()));
        // A plain checksum address.
        release.assetUrl = secure.url("/pkg");
        release.checksumUrl = plain.url("/sum");
        service->download(release, folder());
        // The package address is secure now, so the second failure is due to the checksum address
        // alone: both are checked before anything is requested.
        QCOMPARE(failed.size(), 2);
        QVERIFY(failed.at(1).at(0).toString().startsWith(QStringLiteral("下载地址不安全")));
        QCOMPARE(plain.requests.size(), 0);

        // A secure address redirected to a plain one is not followed.
        release.checksumUrl = secure.url("/sum");
        // The address itself passes the check up front. The downgrade only shows in the server's
        // answer, so this failure arrives later and has to be waited for.
        release.assetUrl = secure.url("/moved-pkg");
        service->download(release, folder());
        QVERIFY(failed.wait(10000));
        QCOMPARE(failed.size(), 3);
        // The network layer reports the refused redirect, hence the general error prefix and not
        // the message about insecure addresses.
        QVERIFY2(failed.at(2).at(0).toString().startsWith(QStringLiteral("网络错误: ")),
                 qPrintable(failed.at(2).at(0).toString()));
        QCOMPARE(plain.requests.size(), 0);
        QVERIFY(!QFile::exists(target()) && !QFile::exists(target() + QStringLiteral(".part")));

        // Secure all the way, through a secure redirect.
        release.assetUrl = secure.url("/secure-moved-pkg");
        service->download(release, folder());
        QVERIFY(downloaded.wait(10000));
        QCOMPARE(vtltest::readBytes(target()), package);
    }

    // 200 MB stream through with flat memory: neither the stub nor the client holds it whole.
    void largePackageStreamsWithFlatMemory()
    {
        // 209715200 bytes, several times the growth allowed at the end, so holding the body in
        // memory cannot go unnoticed.
        constexpr qint64 size = 200LL * 1024 * 1024;
        // Fed in 50 blocks of 4 MiB, because building the package whole would raise the peak that
        // is measured below.
        QCryptographicHash digest(QCryptographicHash::Sha256);
        for (qint64 at = 0; at < size; at += 4 * 1024 * 1024)
            digest.addData(packageBytes(at, qMin<qint64>(4 * 1024 * 1024, size - at)));
        HttpStub stub;
        QVERIFY(stub.listen());
        stub.route("/sum", HttpStub::text(200, digest.result().toHex() + "  " + kAsset.toUtf8() + "\n", "text/plain"));
        HttpStub::Response body;
        body.header("Content-Type", "application/zip");
        body.generatedSize = size;
        // The stub calls this with an offset and a count for each part it sends, and the result
        // matches the digest because the bytes depend on the offset alone.
        body.generate = packageBytes;
        stub.route("/pkg", body);

        // Taken after the digest loop, so its blocks are not counted as growth caused by the
        // download.
        const qint64 before = statusKb("VmRSS:");
        auto owned = serviceFor(stub.url("/feed"));
        UpdateService &service = *owned;
        QSignalSpy downloaded(&service, &UpdateService::downloaded);
        QSignalSpy failed(&service, &UpdateService::failed);
        service.download(releaseFor(stub, size), folder());
        QVERIFY2(downloaded.wait(120000), failed.isEmpty() ? "" : qPrintable(failed.at(0).at(0).toString()));
        QCOMPARE(QFileInfo(target()).size(), size);
        // VmHWM is the highest memory use since the process started, so it catches a short spike
        // that a second VmRSS reading would miss. With 51200 kB before and a peak of 92160 kB the
        // growth is 40 MB.
        const qint64 grownMb = (statusKb("VmHWM:") - before) / 1024;
        // Deleted before the memory check, which returns from the function when it fails and would
        // leave 200 MB in the folder.
        QFile::remove(target());
        // Sanitizers keep memory of their own, so the limit means nothing in such a build; the
        // transfer itself is still tested.
        if (!vtltest::kSanitized)
            QVERIFY2(grownMb < 64, qPrintable(QStringLiteral("peak grew by %1 MB").arg(grownMb)));
    }

    // A server that sends more than the release publishes is stopped as soon as the bytes pass
    // that size, whether it announces the length or not; nothing of it stays on disk.
    void downloadStopsAtThePublishedSize_data()
    {
        QTest::addColumn<bool>("announced");
        QTest::newRow("length announced") << true;
        QTest::newRow("no length, the body ends with the connection") << false;
    }

    void downloadStopsAtThePublishedSize()
    {
        QFETCH(bool, announced);
        // Generated on demand, like the large package, against a published size of 1000 bytes.
        constexpr qint64 sent = 200LL * 1024 * 1024;
        HttpStub stub;
        QVERIFY(stub.listen());
        // The digest is right for the first 1000 bytes. A client that cut the body at the
        // published size and accepted it would pass its own checks, so the test demands a failure
        // and not a trimmed file.
        stub.route("/sum", HttpStub::text(200, sha256Hex(packageBytes(0, 1000)) + "  " + kAsset.toUtf8() + "\n",
                                          "text/plain"));
        HttpStub::Response body;
        body.header("Content-Type", "application/zip");
        body.generatedSize = sent;
        body.generate = packageBytes;
        // Without a length the client cannot refuse the body from its header and has to count what
        // arrives.
        body.sendLength = announced;
        stub.route("/pkg", body);
        auto owned = serviceFor(stub.url("/feed"));
        UpdateService &service = *owned;
        QSignalSpy failed(&service, &UpdateService::failed);
        QSignalSpy downloaded(&service, &UpdateService::downloaded);
        service.download(releaseFor(stub, 1000), folder());
        QVERIFY(failed.wait(30000));
        QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("下载的数据比发布的大小（1000 字节）多，已停止"));
        // Time for the aborted transfer to report its own end, which must not surface as a second
        // failure.
        QTest::qWait(200);
        QCOMPARE(failed.size(), 1);
        QCOMPARE(downloaded.size(), 0);
        QVERIFY(!QFile::exists(target() + QStringLiteral(".part")));
        QVERIFY(!QFile::exists(target()));
        // What the server got rid of is what the sockets' buffers hold, not the body.
        QVERIFY2(stub.bodyBytesSent < 32LL * 1024 * 1024, qPrintable(QString::number(stub.bodyBytesSent)));
    }

    // The feed and the checksum file are small texts: one that keeps coming is stopped.
    void oversizedTextsAreRefused_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QString>("message");
        // The limits are read from the service, so the expected texts follow when the constants
        // change.
        QTest::newRow("feed") << QByteArray("/feed")
                              << QStringLiteral("发布信息太大（超过 %1 字节），已停止读取").arg(UpdateService::kMaxFeedBytes);
        QTest::newRow("checksum file")
            << QByteArray("/sum")
            << QStringLiteral("校验文件太大（超过 %1 字节），已停止读取").arg(UpdateService::kMaxChecksumBytes);
    }

    void oversizedTextsAreRefused()
    {
        QFETCH(QByteArray, path);
        QFETCH(QString, message);
        HttpStub stub;
        QVERIFY(stub.listen());
        HttpStub::Response body;
        body.generatedSize = 100LL * 1024 * 1024;
        // The offset does not matter here: the body is nothing but spaces, 100 MiB of them, and no
        // end comes in sight for a reader that waits for the whole text.
        body.generate = [](qint64, qint64 count) { return QByteArray(count, ' '); };
        stub.route(path, body);
        stub.route("/pkg", HttpStub::text(200, "never asked for", "application/zip"));
        auto owned = serviceFor(stub.url("/feed"));
        UpdateService &service = *owned;
        QSignalSpy failed(&service, &UpdateService::failed);
        if (path == "/feed")
            service.check();
        else
            service.download(releaseFor(stub, 15), folder());
        QVERIFY(failed.wait(30000));
        QCOMPARE(failed.at(0).at(0).toString(), message);
        // An oversized checksum file ends the download before the package is requested; in the
        // feed row this holds as well, as check() fetches no package.
        QCOMPARE(countPaths(stub, "/pkg"), 0);
        QVERIFY2(stub.bodyBytesSent < 32LL * 1024 * 1024, qPrintable(QString::number(stub.bodyBytesSent)));
    }

    // The download folder, or a partial file left there, that is a link is never written
    // through: what the link points to stays as it was.
    void linksAreNotWrittenThrough()
    {
        const QByteArray package = packageBytes(0, 5000);
        HttpStub stub;
        QVERIFY(stub.listen());
        stub.route("/sum", HttpStub::text(200, sha256Hex(package) + "  " + kAsset.toUtf8() + "\n", "text/plain"));
        stub.route("/pkg", HttpStub::text(200, package, "application/zip"));
        // Stands for a place outside the download folder. It is emptied first and then gets one
        // file whose name and content are checked at the end.
        const QString victim = m_dir.path() + QStringLiteral("/victim");
        QDir(victim).removeRecursively();
        QVERIFY(vtltest::writeFileAt(victim + QStringLiteral("/precious.txt"), "precious"));

        QDir(folder()).removeRecursively();
        // The staging folder itself becomes a link, so a path below it would really lead into the
        // other folder.
        QVERIFY(QFile::link(victim, folder()));
        auto owned = serviceFor(stub.url("/feed"));
        UpdateService &service = *owned;
        QSignalSpy failed(&service, &UpdateService::failed);
        QSignalSpy downloaded(&service, &UpdateService::downloaded);
        service.download(releaseFor(stub, package.size()), folder());
        // Refused within the call, before a file is opened, with a message that names the folder
        // in the platform's own notation.
        QCOMPARE(failed.size(), 1);
        QVERIFY(failed.at(0).at(0).toString().contains(QDir::toNativeSeparators(folder())));
        // Hidden files are listed too, so a partial file with a leading dot would also be found.
        QCOMPARE(QDir(victim).entryList(QDir::Files | QDir::Hidden), QStringList{"precious.txt"});

        // Removes the link and not the folder behind it, so that a real folder can take its place
        // for the second half.
        QVERIFY(QFile::remove(folder()));
        QVERIFY(QDir().mkpath(folder()));
        // Now the folder is real but the partial file's name is taken by a link. Opening that path
        // for writing would overwrite the file it points to.
        QVERIFY(QFile::link(victim + QStringLiteral("/precious.txt"), target() + QStringLiteral(".part")));
        service.download(releaseFor(stub, package.size()), folder());
        // Unlike the linked folder, a linked partial file does not stop the download: it must
        // finish, with the package in a file of its own and the link's target unchanged.
        QVERIFY(downloaded.wait(10000));
        QCOMPARE(vtltest::readBytes(target()), package);
        QCOMPARE(vtltest::readBytes(victim + QStringLiteral("/precious.txt")), QByteArray("precious"));
        QDir(folder()).removeRecursively();
    }
};

// Provides a main() with a core application and no GUI, which gives the sockets and timers their
// event loop on machines without a display. The include below it is needed because the class with
// Q_OBJECT is defined in a source file.
QTEST_GUILESS_MAIN(TestUpdateService)
#include "tst_updateservice.moc"
