// The release record read from the feed's JSON: the package and checksum assets chosen,
// the checksum file, the notes split by language and the version rule.
#include "services/update/releaseinfo.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace vtl;

namespace {

// parsesFeed compares this with platformAssetSuffix(), so the suite fits only a platform whose
// packages end this way.
const QString kSuffix = QStringLiteral("-linux-x64.zip");
// 64 lower-case hex digits. The case matters: the row that feeds an upper-case copy expects
// exactly this text back.
const QString kDigest = QStringLiteral("9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08");

// One entry of the feed's assets array. A null url leaves the address member out altogether, which
// is how a row gets an asset that cannot be downloaded.
QJsonObject asset(const QString &name, const QString &url, const QJsonValue &size = 100)
{
    QJsonObject object{{"name", name}, {"size", size}};
    if (!url.isNull())
        object.insert("browser_download_url", url);
    return object;
}

// The body and the page address are fixed because parsesFeed compares them literally. With
// withAssets false the member is missing, which is a different input from an empty array.
QByteArray feed(const QString &tag, const QJsonArray &assets, bool withAssets = true)
{
    QJsonObject root{{"tag_name", tag}, {"body", "说明"}, {"html_url", "https://example.invalid/r/1"}};
    if (withAssets)
        root.insert("assets", assets);
    return QJsonDocument(root).toJson();
}

} // namespace

class TestReleaseInfo : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parsesFeed_data();
    void parsesFeed();
    void refusesFeedAndKeepsRecord_data();
    void refusesFeedAndKeepsRecord();
    void readsAssetSize_data();
    void readsAssetSize();
    void findsChecksumLine_data();
    void findsChecksumLine();
    void splitsNotesByLanguage_data();
    void splitsNotesByLanguage();
    void comparesVersions_data();
    void comparesVersions();
};

void TestReleaseInfo::parsesFeed_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("assetName");
    QTest::addColumn<QString>("assetUrl");
    QTest::addColumn<QString>("checksumName");

    const QString pkg = QStringLiteral("Vantelo-0.11.0") + kSuffix;
    const QString url = QStringLiteral("https://example.invalid/a/");

    QTest::newRow("no assets member") << feed("v0.11.0", {}, false) << kSuffix << "0.11.0" << "" << "" << "";
    // Both assets match the ending, so only their order in the feed decides.
    QTest::newRow("two packages: the first")
        << feed("v0.11.0", {asset("A" + kSuffix, url + "1"), asset("B" + kSuffix, url + "2")}) << kSuffix
        << "0.11.0" << "A" + kSuffix << url + "1" << "";
    // A has no address and is passed over, so the search goes on to B instead of ending with no
    // package.
    QTest::newRow("package with a bad address skipped")
        << feed("v0.11.0", {asset("A" + kSuffix, QString()), asset("B" + kSuffix, url + "2")}) << kSuffix
        << "0.11.0" << "B" + kSuffix << url + "2" << "";
    QTest::newRow("package ending differs in case")
        << feed("v0.11.0", {asset("A-LINUX-X64.ZIP", url + "1")}) << kSuffix << "0.11.0" << "" << "" << "";
    QTest::newRow("other platform only")
        << feed("v0.11.0", {asset("A-windows-x64.zip", url + "1")}) << kSuffix << "0.11.0" << "" << "" << "";
    // The checksum comes before the package here, so its name can be matched only once the package
    // is known; a single pass in feed order would miss it.
    QTest::newRow("checksum before the package")
        << feed("v0.11.0", {asset(pkg + ".sha256", url + "s"), asset("notes.txt", url + "n"), asset(pkg, url + "p")})
        << kSuffix << "0.11.0" << pkg << url + "p" << pkg + ".sha256";
    QTest::newRow("checksum ending in capitals not taken")
        << feed("v0.11.0", {asset(pkg, url + "p"), asset(pkg + ".SHA256", url + "s")}) << kSuffix << "0.11.0"
        << pkg << url + "p" << "";
    // B's checksum has the right ending but belongs to no chosen package: the name must be the
    // package's name plus .sha256.
    QTest::newRow("checksum of another package not taken")
        << feed("v0.11.0", {asset(pkg, url + "p"), asset("B" + kSuffix + ".sha256", url + "s")}) << kSuffix
        << "0.11.0" << pkg << url + "p" << "";
    // Every name ends with an empty string, so a plain ending test would choose the first asset.
    // An empty suffix has to choose none, and without a package there is no checksum either.
    QTest::newRow("empty suffix: no package")
        << feed("v0.11.0", {asset(pkg, url + "p"), asset(pkg + ".sha256", url + "s")}) << QString() << "0.11.0"
        << "" << "" << "";
    QTest::newRow("upper-case V") << feed("V0.11.0", {}) << kSuffix << "0.11.0" << "" << "" << "";
    QTest::newRow("no letter, two parts") << feed("0.11", {}) << kSuffix << "0.11" << "" << "" << "";
}

void TestReleaseInfo::parsesFeed()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, suffix);
    QFETCH(QString, version);
    QFETCH(QString, assetName);
    QFETCH(QString, assetUrl);
    QFETCH(QString, checksumName);

    QCOMPARE(platformAssetSuffix(), kSuffix); // this platform's package ending

    ReleaseInfo release;
    QString message;
    QVERIFY2(parseRelease(data, suffix, &release, &message), qPrintable(message));
    // The tag is read from the JSON a second time since the record keeps it as sent: for V0.11.0
    // the tag stays V0.11.0 while the version is 0.11.0.
    const QJsonObject root = QJsonDocument::fromJson(data).object();
    QCOMPARE(release.tag, root.value("tag_name").toString());
    QCOMPARE(release.version.toString(), version);
    QCOMPARE(release.notes, QStringLiteral("说明"));
    QCOMPARE(release.pageUrl, QUrl("https://example.invalid/r/1"));
    QCOMPARE(release.assetName, assetName);
    QCOMPARE(release.assetUrl.toString(), assetUrl);
    QCOMPARE(release.assetSize, assetName.isEmpty() ? 0 : 100);
    QCOMPARE(release.checksumName, checksumName);
    QCOMPARE(release.checksumUrl.isValid(), !checksumName.isEmpty());
}

void TestReleaseInfo::refusesFeedAndKeepsRecord_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("message");

    QTest::newRow("syntax error") << QByteArray("{\"tag_name\": ") << "发布信息不是有效的 JSON: ";
    // Valid JSON that is not an object: the parser has no error to report, so its neutral text
    // ends the message.
    QTest::newRow("array") << QByteArray("[1, 2]") << "发布信息不是有效的 JSON: no error occurred";
    // Only one leading letter is dropped. From vv0.11.0 that leaves v0.11.0, which is no version
    // number.
    QTest::newRow("two letters") << feed("vv0.11.0", {}) << "无法识别的版本号: vv0.11.0";
    QTest::newRow("suffix") << feed("v0.11.0-beta", {}) << "无法识别的版本号: v0.11.0-beta";
    QTest::newRow("word") << feed("release-1", {}) << "无法识别的版本号: release-1";
    QTest::newRow("trailing dot") << feed("v0.11.", {}) << "无法识别的版本号: v0.11.";
    QTest::newRow("empty tag") << feed("", {}) << "无法识别的版本号: ";
    QTest::newRow("letter only") << feed("v", {}) << "无法识别的版本号: v";
}

void TestReleaseInfo::refusesFeedAndKeepsRecord()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, message);

    // The record is filled beforehand so that a parser that writes fields before it has accepted
    // the feed would be caught.
    ReleaseInfo release;
    release.tag = QStringLiteral("v0.10.6");
    release.assetName = QStringLiteral("old");
    QString text;
    QVERIFY(!parseRelease(data, kSuffix, &release, &text));
    QVERIFY2(text.startsWith(message), qPrintable(text));
    QCOMPARE(release.tag, QStringLiteral("v0.10.6"));
    QCOMPARE(release.assetName, QStringLiteral("old"));
    // No message pointer: refused all the same.
    QVERIFY(!parseRelease(data, kSuffix, &release, nullptr));
}

void TestReleaseInfo::readsAssetSize_data()
{
    QTest::addColumn<QJsonValue>("size");
    QTest::addColumn<qint64>("expected");

    QTest::newRow("whole number") << QJsonValue(123456) << qint64(123456);
    // 5000000000 is above 4294967295, so a size passed through a 32-bit integer would come out
    // wrong.
    QTest::newRow("above 32 bits") << QJsonValue(5000000000.0) << qint64(5000000000);
    // A size that is not a whole number reads as 0 and is not rounded to 12 or 13.
    QTest::newRow("fraction") << QJsonValue(12.5) << qint64(0);
    QTest::newRow("text") << QJsonValue("12") << qint64(0);
    QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << qint64(0);
}

void TestReleaseInfo::readsAssetSize()
{
    QFETCH(QJsonValue, size);
    QFETCH(qint64, expected);
    QJsonObject object{{"name", "p.zip"}, {"browser_download_url", "https://example.invalid/p.zip"}};
    // Undefined marks the row without a size, so the member is left out instead of inserted.
    if (!size.isUndefined())
        object.insert("size", size);
    const ReleaseAsset read = readReleaseAsset(object);
    QCOMPARE(read.size, expected);
    QCOMPARE(read.name, QStringLiteral("p.zip"));
    QVERIFY(read.url.isValid());
}

void TestReleaseInfo::findsChecksumLine_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray d = kDigest.toLatin1();
    const QByteArray name = "Vantelo-0.11.0-linux-x64.zip";
    QTest::newRow("two spaces") << QByteArray(d + "  " + name + "\n") << d;
    QTest::newRow("space and asterisk") << QByteArray(d + " *" + name) << d;
    QTest::newRow("one space") << QByteArray(d + " " + name + "\n") << QByteArray();
    QTest::newRow("upper-case digest lowered") << QByteArray(d.toUpper() + "  " + name) << d;
    QTest::newRow("CRLF and blanks around") << QByteArray("  " + d + "  " + name + "  \r\n") << d;
    QTest::newRow("short digest") << QByteArray(d.left(63) + "  " + name) << QByteArray();
    // The first line with our name gives the result: the digest of another file above it is passed
    // over, and the later line of b's for the same name does not replace it.
    QTest::newRow("other file first, then ours")
        << QByteArray(QByteArray(64, 'a') + "  other.zip\n" + d + "  " + name + "\n" + QByteArray(64, 'b') + "  " + name)
        << d;
    QTest::newRow("name differs in case") << QByteArray(d + "  " + name.toUpper()) << QByteArray();
    QTest::newRow("empty") << QByteArray() << QByteArray();
}

void TestReleaseInfo::findsChecksumLine()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, expected);
    QCOMPARE(checksumFromFile(file, QStringLiteral("Vantelo-0.11.0-linux-x64.zip")), expected);
}

void TestReleaseInfo::splitsNotesByLanguage_data()
{
    QTest::addColumn<QString>("notes");
    QTest::addColumn<QString>("chinese");
    QTest::addColumn<QString>("english");

    QTest::newRow("both parts") << "修复串口\n\n## English\nFixed the serial port\n" << "修复串口" << "Fixed the serial port";
    QTest::newRow("marker with blanks") << "中文\n  ## English  \nEnglish" << "中文" << "English";
    // Without a marker both languages get the same full text, blanks and line feed included.
    QTest::newRow("no marker: whole, untrimmed") << "  only one text \n" << "  only one text \n" << "  only one text \n";
    // The Chinese part is empty here, not the whole text: a marker was found, there is just
    // nothing above it.
    QTest::newRow("marker on the first line") << "## English\nEnglish only" << "" << "English only";
    QTest::newRow("deeper heading is no marker") << "a\n### English\nb" << "a\n### English\nb" << "a\n### English\nb";
    QTest::newRow("first marker splits") << "a\n## English\nb\n## English\nc" << "a" << "b\n## English\nc";
}

void TestReleaseInfo::splitsNotesByLanguage()
{
    QFETCH(QString, notes);
    QFETCH(QString, chinese);
    QFETCH(QString, english);
    QCOMPARE(releaseNotesSection(notes, false), chinese);
    QCOMPARE(releaseNotesSection(notes, true), english);
}

void TestReleaseInfo::comparesVersions_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<bool>("newer");

    QTest::newRow("running version") << "0.10.6" << false;
    QTest::newRow("running version with v") << "v0.10.6" << false;
    QTest::newRow("leading zero") << "v0.10.06" << false;
    QTest::newRow("patch") << "v0.10.7" << true;
    QTest::newRow("minor beats patch") << "v0.11.0" << true;
    // 9 is below 10, though as text it would sort after it.
    QTest::newRow("numbers, not text") << "v0.9.99" << false;
    // When all shared parts are equal the longer version counts as newer, even if the extra part
    // is 0; by the same rule 0.10 is older than 0.10.6.
    QTest::newRow("one more part") << "v0.10.6.0" << true;
    QTest::newRow("two parts, shorter") << "v0.10" << false;
}

void TestReleaseInfo::comparesVersions()
{
    QFETCH(QString, tag);
    QFETCH(bool, newer);
    ReleaseInfo release;
    // The tag goes through the parser, so the rows cover the dropped letter and the number rule
    // together.
    QVERIFY(parseRelease(feed(tag, {}), kSuffix, &release));
    QCOMPARE(isNewerRelease(release, QStringLiteral("0.10.6")), newer);
    // The empty record of a failed check is never newer.
    QVERIFY(!isNewerRelease(ReleaseInfo(), QStringLiteral("0.10.6")));
}

QTEST_GUILESS_MAIN(TestReleaseInfo)
#include "tst_releaseinfo.moc"
