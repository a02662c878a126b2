#pragma once

#include "services/export/resourceeditor.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

namespace vtl {

// One image of an icon, as an ICO file's directory and data hold it.
struct IconEntry
{
    quint8 width = 0;  // 0 stands for 256
    quint8 height = 0; // 0 stands for 256
    quint8 colorCount = 0;
    quint16 planes = 1;
    quint16 bitCount = 32;
    QByteArray data; // a DIB or a PNG stream, unchanged
};

// The largest picture in the file (the first of equally large ones); null when nothing
// can be read.
QImage loadAppIcon(const QString &path);

// The images of an ICO file; empty when the bytes are no valid ICO file.
QList<IconEntry> readIcoEntries(const QByteArray &bytes);

// Seven images, 16 to 256 pixels, of the picture fitted and centred; empty on failure.
QList<IconEntry> icoFromImage(const QImage &image);

// The images an exported program gets: an ".ico" file's own, else rendered from the
// picture; empty when neither gives any.
QList<IconEntry> appIconEntries(const QString &iconPath, const QImage &image);

// The icon group directory listing the entries as icons 1 to N.
QByteArray iconGroupDirectory(const QList<IconEntry> &entries);

// Replaces every icon group of the program by one group of the entries.
bool writeIconResource(const QString &executablePath, const QList<IconEntry> &entries, QString *error,
                       const ResourceEditor &editor = platformResourceEditor());

} // namespace vtl
