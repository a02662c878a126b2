#pragma once

#include <QImage>
#include <QString>

namespace vtl {

// A picture file as the image widget reads it: whole, through the asset reader's limit and
// only when it is a regular file, the content deciding the format. The export checks the
// pictures it carries with this same reading, so that it never ships one the widget would
// show as its placeholder.
struct PictureFile
{
    QImage image;       // null when the picture cannot be shown
    QString fileReason; // why the file itself was not read (not a regular file, too large)
    QString readReason; // else, when the image is null, the decoder's words
};

PictureFile readPictureFile(const QString &path);

// The file an image widget's path names: a relative path is taken from the project's folder,
// or from the current folder for a page that has none.
QString pictureFilePath(const QString &imagePath, const QString &baseDirectory);

} // namespace vtl
