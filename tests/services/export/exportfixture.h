#pragma once

// Folders the export tests build and compare: files written with their parents, and a
// folder's whole content (names, bytes, link targets, modes) as one comparable listing.
#include "common/files.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QString>
#include <QStringList>
#include <unistd.h>

namespace vtltest {

// A link's target text as stored (QFileInfo gives only the resolved path in this Qt).
inline QString linkText(const QString &path)
{
    char buffer[4096];
    const ssize_t n = ::readlink(QFile::encodeName(path).constData(), buffer, sizeof buffer);
    return n < 0 ? QString() : QFile::decodeName(QByteArray(buffer, int(n)));
}

// Every entry below the folder by relative path: "dir/" for a folder, "name -> target" for
// a link (its target text as stored), "name" for a file; sorted.
inline QStringList treeListing(const QString &folder)
{
    QStringList listing;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    const QDir root(folder);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        const QString rel = root.relativeFilePath(path);
        if (info.isSymLink())
            listing << rel + QStringLiteral(" -> ") + linkText(path);
        else if (info.isDir())
            listing << rel + u'/';
        else
            listing << rel;
    }
    listing.sort();
    return listing;
}

// The listing with each file's bytes and permissions, for "left exactly as it was".
inline QMap<QString, QByteArray> treeSnapshot(const QString &folder)
{
    QMap<QString, QByteArray> snapshot;
    const QDir root(folder);
    for (const QString &entry : treeListing(folder)) {
        const QString path = root.filePath(entry.section(QStringLiteral(" -> "), 0, 0));
        const QFileInfo info(path);
        QByteArray content = QByteArray::number(int(info.permissions()), 16) + ':';
        if (!info.isSymLink() && info.isFile()) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                content += file.readAll();
        }
        snapshot.insert(entry, content);
    }
    return snapshot;
}

} // namespace vtltest
