#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QVersionNumber>

class QJsonObject;

namespace vtl {

// One published release as the release feed describes it, with the package and
// checksum assets chosen for this platform.
struct ReleaseInfo
{
    QString tag;            // as published, a leading "v" included
    QVersionNumber version; // the tag without one leading "v" or "V"
    QString notes;          // Markdown
    QUrl pageUrl;
    QString assetName;
    QUrl assetUrl;
    qint64 assetSize = 0;
    QString checksumName;
    QUrl checksumUrl;
    qint64 checksumSize = 0;
};

// One element of the feed's "assets" array.
struct ReleaseAsset
{
    QString name;
    QUrl url;
    qint64 size = 0;
};

// The file-name ending of this platform's package; empty would mean that the platform
// has no package at all.
QString platformAssetSuffix();

ReleaseAsset readReleaseAsset(const QJsonObject &asset);

// Reads the latest-release JSON of the feed. True fills *release; false leaves it as it
// was and gives the reason in *message when one was asked for.
bool parseRelease(const QByteArray &data, const QString &assetSuffix, ReleaseInfo *release,
                  QString *message = nullptr);

// The lower-case SHA-256 digest that a sha256sum-style file gives for the file name;
// empty when it names no such file.
QByteArray checksumFromFile(const QByteArray &data, const QString &fileName);

// The part of the notes for one language: Chinese first, then a line "## English".
QString releaseNotesSection(const QString &notes, bool english);

// True only when the release's version is greater than the current version text.
bool isNewerRelease(const ReleaseInfo &release, const QString &currentVersion);

} // namespace vtl
