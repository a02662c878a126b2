/*
 * Turns the bytes of a release feed and of a checksum file into values that can be compared and
 * downloaded. parseRelease reads the tag and its version first, then picks the package asset by
 * its file-name ending, then looks for a checksum asset whose name is built from the package
 * found. The remaining functions work on their arguments alone, so nothing is remembered between
 * calls.
 */
#include "services/update/releaseinfo.h"

#include "core/i18n/translator.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>

namespace vtl {

namespace {

// A tag or version text as a version: one leading "v" or "V" dropped, and the whole
// rest a dotted list of numbers. Null when it is anything else.
QVersionNumber versionOfTag(const QString &tag)
{
    QString text = tag;
    if (text.startsWith(u'v') || text.startsWith(u'V'))
        text.remove(0, 1);
    qsizetype end = 0;
    const QVersionNumber version = QVersionNumber::fromString(text, &end);
    // fromString stops at the first character that does not fit, so end shows whether text was
    // left over: "v1.2.0-beta" gives end 5 of 10 characters and is refused, "v1.2.0" gives 5 of 5.
    if (version.segmentCount() == 0 || end != text.size())
        return QVersionNumber();
    return version;
}

} // namespace

QString platformAssetSuffix()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("-windows-x64.zip");
#else
    return QStringLiteral("-linux-x64.zip");
#endif
}

ReleaseAsset readReleaseAsset(const QJsonObject &asset)
{
    ReleaseAsset result;
    result.name = asset.value(QLatin1String("name")).toString();
    result.url = QUrl(asset.value(QLatin1String("browser_download_url")).toString(), QUrl::TolerantMode);
    // A size that is missing or not a number becomes 0, so 0 also stands for an unknown size.
    result.size = asset.value(QLatin1String("size")).toInteger(0);
    return result;
}

bool parseRelease(const QByteArray &data, const QString &assetSuffix, ReleaseInfo *release, QString *message)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
    // A parse error gives a null document, so this one test refuses broken JSON as well as a root
    // that is an array.
    if (!document.isObject()) {
        if (message)
            *message = translateText("发布信息不是有效的 JSON: %1").arg(parseError.errorString());
        return false;
    }
    const QJsonObject root = document.object();

    ReleaseInfo parsed;
    parsed.tag = root.value(QLatin1String("tag_name")).toString();
    parsed.version = versionOfTag(parsed.tag);
    if (parsed.version.isNull()) {
        if (message)
            *message = translateText("无法识别的版本号: %1").arg(parsed.tag);
        return false;
    }
    parsed.notes = root.value(QLatin1String("body")).toString();
    parsed.pageUrl = QUrl(root.value(QLatin1String("html_url")).toString(), QUrl::TolerantMode);

    const QJsonArray assets = root.value(QLatin1String("assets")).toArray();
    // Every name ends with an empty suffix; without this test the first asset with a valid URL
    // would be taken as the package.
    if (!assetSuffix.isEmpty()) {
        for (const QJsonValue &value : assets) {
            const ReleaseAsset asset = readReleaseAsset(value.toObject());
            if (asset.name.endsWith(assetSuffix) && asset.url.isValid()) {
                parsed.assetName = asset.name;
                parsed.assetUrl = asset.url;
                parsed.assetSize = asset.size;
                break;
            }
        }
    }
    if (!parsed.assetName.isEmpty()) {
        // For a package "a-linux-x64.zip" the name sought is "a-linux-x64.zip.sha256". This takes
        // a second pass because the checksum may stand before its package in the array.
        const QString checksumName = parsed.assetName + QStringLiteral(".sha256");
        for (const QJsonValue &value : assets) {
            const ReleaseAsset asset = readReleaseAsset(value.toObject());
            if (asset.name == checksumName && asset.url.isValid()) {
                parsed.checksumName = asset.name;
                parsed.checksumUrl = asset.url;
                parsed.checksumSize = asset.size;
                break;
            }
        }
    }
    if (release)
        *release = parsed;
    return true;
}

QByteArray checksumFromFile(const QByteArray &data, const QString &fileName)
{
    // sha256sum writes two spaces, or a space and "*" in binary mode; one space is not its form.
    static const QRegularExpression line(QStringLiteral("^([0-9A-Fa-f]{64}) [ *](.+)$"));
    const QStringList lines = QString::fromUtf8(data).split(u'\n');
    for (const QString &text : lines) {
        // Trimming also drops the carriage return of a CRLF file, which would otherwise end up in
        // the captured name.
        const QRegularExpressionMatch match = line.match(text.trimmed());
        if (match.hasMatch() && match.captured(2).trimmed() == fileName)
            return match.captured(1).toLower().toLatin1();
    }
    return QByteArray();
}

QString releaseNotesSection(const QString &notes, bool english)
{
    const QStringList lines = notes.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // The heading line itself goes to neither part. Notes without it are returned whole for
        // both languages.
        if (lines.at(i).trimmed() == QLatin1String("## English")) {
            const QStringList part = english ? lines.mid(i + 1) : lines.mid(0, i);
            return part.join(u'\n').trimmed();
        }
    }
    return notes;
}

bool isNewerRelease(const ReleaseInfo &release, const QString &currentVersion)
{
    // Segments compare as numbers, not as text: 1.10.0 is newer than 1.9.3.
    return QVersionNumber::compare(release.version, versionOfTag(currentVersion)) > 0;
}

} // namespace vtl
