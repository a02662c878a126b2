#pragma once

// What the self-update tests share: temporary installations, package archives made with
// Python's zipfile, and an unpacker double the test drives by hand.
#include "common/files.h"
#include "common/httpstub.h"
#include "common/pythonoracle.h"
#include "services/update/releaseinfo.h"
#include "services/update/unpacker.h"
#include "services/update/updateinstaller.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QCryptographicHash>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <sys/types.h>

namespace vtltest {

// Files of a folder or an archive: relative path -> bytes.
using Tree = QMap<QString, QByteArray>;

// Alive and not a zombie waiting to be reaped (a detached process is reaped by whoever
// adopts it, whenever that is).
inline bool processAlive(qint64 pid)
{
    if (pid <= 0 || ::kill(pid_t(pid), 0) != 0)
        return false;
    const QByteArray stat = vtltest::readBytes(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype close = stat.lastIndexOf(')');
    return close < 0 || stat.mid(close + 2, 1) != "Z";
}

// Writes each file (relative path -> bytes) under the folder; a path ending in "/" is an
// empty folder. Executables get their run bits.
inline bool writeTree(const QString &folder, const QMap<QString, QByteArray> &files)
{
    for (auto it = files.constBegin(); it != files.constEnd(); ++it) {
        const QString path = folder + QLatin1Char('/') + it.key();
        if (it.key().endsWith(QLatin1Char('/'))) {
            if (!QDir().mkpath(path))
                return false;
            continue;
        }
        if (!QDir().mkpath(QFileInfo(path).absolutePath()) || !writeBytes(path, it.value()))
            return false;
        if (it.value().startsWith("#!"))
            QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
    }
    return true;
}

// Every file under the folder as relative path -> bytes (folders as "path/" when empty).
inline QMap<QString, QByteArray> readTree(const QString &folder)
{
    QMap<QString, QByteArray> files;
    const QDir root(folder);
    QList<QString> pending{folder};
    while (!pending.isEmpty()) {
        const QDir dir(pending.takeFirst());
        const QFileInfoList entries = dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        if (entries.isEmpty() && dir.absolutePath() != root.absolutePath())
            files.insert(root.relativeFilePath(dir.absolutePath()) + QLatin1Char('/'), QByteArray());
        for (const QFileInfo &entry : entries) {
            if (entry.isDir() && !entry.isSymLink())
                pending.append(entry.absoluteFilePath());
            else
                files.insert(root.relativeFilePath(entry.absoluteFilePath()), readBytes(entry.absoluteFilePath()));
        }
    }
    return files;
}

// A ZIP archive with the entries (name -> bytes; a name ending in "/" is a folder), made by
// Python's zipfile, executables marked so. Without Unix modes the entries carry only the
// DOS folder bit, as archives written on Windows do.
inline bool makeZip(const QString &path, const QMap<QString, QByteArray> &entries, bool unixModes = true)
{
    QJsonObject list;
    for (auto it = entries.constBegin(); it != entries.constEnd(); ++it)
        list.insert(it.key(), QString::fromLatin1(it.value().toBase64()));
    const QString script = QStringLiteral(
        "import base64, json, sys, zipfile\n"
        "entries = json.load(sys.stdin)\n"
        "unix = sys.argv[2] == '1'\n"
        "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
        "    for name, data in entries.items():\n"
        "        info = zipfile.ZipInfo(name)\n"
        "        body = base64.b64decode(data)\n"
        "        if unix:\n"
        "            info.external_attr = ((0o40755 if name.endswith('/') else 0o100755 if body.startswith(b'#!')\n"
        "                                   else 0o100644) << 16)\n"
        "        else:\n"
        "            info.create_system = 0\n"
        "            info.external_attr = 0x10 if name.endswith('/') else 0\n"
        "        info.compress_type = zipfile.ZIP_DEFLATED\n"
        "        z.writestr(info, body)\n");
    QProcess python;
    python.start(pythonProgram(), {QStringLiteral("-c"), script, path, unixModes ? QStringLiteral("1") : QStringLiteral("0")});
    if (!python.waitForStarted(10000))
        return false;
    python.write(QJsonDocument(list).toJson(QJsonDocument::Compact));
    python.closeWriteChannel();
    return python.waitForFinished(60000) && python.exitCode() == 0;
}

// A program standing in for the Studio: it notes where and with what it was started.
inline QByteArray stubStudio(const QString &markerPath)
{
    const QByteArray marker = "'" + markerPath.toUtf8() + "'";
    return "#!/bin/sh\npwd > " + marker + "\nfor a in \"$@\"; do echo \"$a\" >> " + marker + "; done\n";
}

// A release feed on 127.0.0.1: the latest release with its package and checksum file, the
// package a real archive holding a package folder with a Studio stub.
class ReleaseServer
{
public:
    bool start()
    {
        if (!m_files.isValid() || !stub.listen())
            return false;
        return setPackage({{QStringLiteral("Vantelo-Studio-0.11.0/") + vtl::studioExecutableName(), "#!/bin/sh\nexit 0\n"},
                           {QStringLiteral("Vantelo-Studio-0.11.0/runtime-files.txt"), "VanteloRuntime\n"},
                           {QStringLiteral("Vantelo-Studio-0.11.0/package-files.txt"),
                            "VanteloStudio\nVanteloRuntime\nruntime-files.txt\n"},
                           {QStringLiteral("Vantelo-Studio-0.11.0/VanteloRuntime"), "#!/bin/sh\nexit 0\n"}});
    }

    // The package's entries; the archive, its checksum file and the feed follow.
    bool setPackage(const QMap<QString, QByteArray> &entries)
    {
        const QString path = m_files.path() + QStringLiteral("/package.zip");
        if (!makeZip(path, entries))
            return false;
        package = readBytes(path);
        serve();
        return true;
    }

    // Serves the feed for the tag; without a package for this platform when asked, and with
    // the package held back after its first bytes when asked.
    void serve(const QString &newTag = QString(), bool withPackage = true, bool holdPackage = false)
    {
        if (!newTag.isEmpty())
            tag = newTag;
        const QString asset = assetName();
        QJsonArray assets{QJsonObject{{"name", QStringLiteral("notes.txt")},
                                      {"browser_download_url", stub.url(QStringLiteral("/notes")).toString()},
                                      {"size", 5}}};
        if (withPackage) {
            assets.append(QJsonObject{{"name", asset},
                                      {"browser_download_url", stub.url(QStringLiteral("/pkg")).toString()},
                                      {"size", qint64(package.size())}});
            assets.append(QJsonObject{{"name", QString(asset + QStringLiteral(".sha256"))},
                                      {"browser_download_url", stub.url(QStringLiteral("/sum")).toString()},
                                      {"size", 100}});
        }
        const QJsonObject feed{{"tag_name", tag},
                               {"body", QStringLiteral("修复了若干问题。\n\n## English\nFixes a few problems.")},
                               {"html_url", QString(QStringLiteral("https://releases.example.invalid/") + tag)},
                               {"assets", assets}};
        stub.route("/feed", HttpStub::text(200, QJsonDocument(feed).toJson()));
        stub.route("/sum", HttpStub::text(200, QCryptographicHash::hash(package, QCryptographicHash::Sha256).toHex()
                                                   + "  " + asset.toUtf8() + "\n", "text/plain"));
        HttpStub::Response body = HttpStub::text(200, package, "application/zip");
        if (holdPackage) {
            body = HttpStub::Response();
            body.pieces = {package.left(package.size() / 2), package.mid(package.size() / 2)};
            body.holdPieces = true;
        }
        stub.route("/pkg", body);
    }

    QString assetName() const { return QStringLiteral("Vantelo-Studio-0.11.0") + vtl::platformAssetSuffix(); }
    QUrl feedUrl() const { return stub.url(QStringLiteral("/feed")); }

    int requestsOf(const QByteArray &path) const
    {
        int n = 0;
        for (const HttpStub::Request &request : stub.requests)
            n += request.path == path;
        return n;
    }

    HttpStub stub;
    QByteArray package;
    QString tag = QStringLiteral("v0.11.0");

private:
    QTemporaryDir m_files;
};

// An unpacker the test finishes by hand; it remembers being killed.
class FakeUnpacker : public vtl::Unpacker
{
public:
    using vtl::Unpacker::Unpacker;

    void start(const QString &archive, const QString &folder) override
    {
        started = true;
        running = true;
        this->archive = archive;
        this->folder = folder;
    }
    void kill() override
    {
        killed = true;
        running = false;
        if (killedOut)
            *killedOut = true;
    }
    bool isRunning() const override { return running; }
    QString program() const override { return QStringLiteral("/nowhere/bsdtar"); }

    void finish(int exitCode, bool crashed = false, const QByteArray &output = QByteArray())
    {
        running = false;
        Q_EMIT finished(exitCode, crashed, output);
    }
    void failToStart()
    {
        running = false;
        Q_EMIT startFailed();
    }

    bool started = false;
    bool running = false;
    bool killed = false;
    bool *killedOut = nullptr; // outlives the double
    QString archive;
    QString folder;
};

} // namespace vtltest
