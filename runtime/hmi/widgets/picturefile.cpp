#include "runtime/hmi/widgets/picturefile.h"

#include "core/common/imagefile.h"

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

} // namespace vtl
