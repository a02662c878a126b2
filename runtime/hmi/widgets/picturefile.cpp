#include "runtime/hmi/widgets/picturefile.h"

#include "core/common/imagefile.h"

#include <QDir>
#include <QFileInfo>

namespace vtl {

PictureFile readPictureFile(const QString &path)
{
    PictureFile picture;
    if (path.isEmpty())
        return picture;
    // Read whole with a limit: a FIFO or a device never blocks the page.
    ImageFileReader file(path);
    // A file whose suffix lies about its format still loads.
    file.reader().setDecideFormatFromContent(true);
    picture.image = file.reader().read();
    picture.fileReason = file.reason();
    if (picture.image.isNull() && picture.fileReason.isEmpty())
        picture.readReason = file.reader().errorString();
    return picture;
}

QString pictureFilePath(const QString &imagePath, const QString &baseDirectory)
{
    if (imagePath.isEmpty() || !QFileInfo(imagePath).isRelative())
        return imagePath;
    return QDir(baseDirectory.isEmpty() ? QDir::currentPath() : baseDirectory).absoluteFilePath(imagePath);
}

} // namespace vtl
