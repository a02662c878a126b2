#include "services/ai/aiattachment.h"

#include "core/common/pathtext.h"
#include "core/i18n/translator.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QStringList>

namespace vtl {

namespace {

bool fail(QString *message, const QString &text)
{
    if (message)
        *message = text;
    return false;
}

bool isImageSuffix(const QString &suffix)
{
    static const QStringList suffixes{QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                      QStringLiteral("webp"), QStringLiteral("bmp"), QStringLiteral("gif")};
    return suffixes.contains(suffix);
}

} // namespace

QString cutText(const QString &text, int limit)
{
    if (text.size() <= limit)
        return text;
    qsizetype end = limit;
    if (end > 0 && text.at(end - 1).isHighSurrogate() && text.at(end).isLowSurrogate())
        --end;
    return text.left(end);
}

bool loadAttachmentFile(const QString &path, AiAttachment *attachment, QString *message)
{
    // What goes to the model is the file the user picked, never the twin its text may name.
    if (!checkPathText(path, message))
        return false;
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return fail(message, translateText("文件不存在：%1").arg(path));
    const QString name = info.fileName();
    if (info.size() > kAttachmentFileLimit)
        return fail(message, translateText("文件不能超过 20 MB：%1").arg(name));

    // The suffix after the last dot, as the user sees it, not QFileInfo's "complete" one.
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString suffix = dot < 0 ? QString() : name.mid(dot + 1).toLower();

    AiAttachment result;
    result.name = name;
    if (isImageSuffix(suffix)) {
        QImageReader reader(path);
        const QImage image = reader.read();
        if (image.isNull())
            return fail(message, translateText("无法读取图片：%1").arg(name));
        result.kind = AiAttachment::Image;
        result.data = encodeAttachmentImage(image, &result.mimeType);
        if (attachment)
            *attachment = result;
        return true;
    }

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(message, translateText("无法打开文件：%1").arg(name));
    // As much as the size seen asks for (a read sized for the limit costs 20 MB of memory
    // for each small file), on past it only for a file that grew meanwhile; one that grew
    // past the limit is refused, not read without bound.
    QByteArray bytes = file.read(info.size() + 1);
    if (bytes.size() > info.size())
        bytes += file.read(kAttachmentFileLimit + 1 - bytes.size());
    if (bytes.size() > kAttachmentFileLimit)
        return fail(message, translateText("文件不能超过 20 MB：%1").arg(name));

    if (suffix == QLatin1String("pdf")) {
        result.kind = AiAttachment::Pdf;
        result.mimeType = QStringLiteral("application/pdf");
        result.data = bytes;
        result.text = extractPdfText(bytes, info.absoluteFilePath());
    } else {
        result.kind = AiAttachment::Text;
        result.mimeType = QStringLiteral("text/plain");
        result.text = cutText(QString::fromUtf8(bytes));
    }
    if (attachment)
        *attachment = result;
    return true;
}

AiAttachment clipboardImageAttachment(const QImage &image, int number)
{
    AiAttachment result;
    result.kind = AiAttachment::Image;
    result.name = translateText("剪贴板图片_%1.png").arg(number);
    result.data = encodeAttachmentImage(image, &result.mimeType);
    return result;
}

QByteArray encodeAttachmentImage(const QImage &image, QString *mimeType)
{
    if (image.isNull())
        return QByteArray();
    QImage scaled = image;
    if (image.width() > kAttachmentImageSide || image.height() > kAttachmentImageSide)
        scaled = image.scaled(kAttachmentImageSide, kAttachmentImageSide, Qt::KeepAspectRatio,
                              Qt::SmoothTransformation);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    const bool png = scaled.hasAlphaChannel();
    if (png)
        scaled.save(&buffer, "PNG");
    else
        scaled.save(&buffer, "JPEG", 88);
    if (mimeType)
        *mimeType = png ? QStringLiteral("image/png") : QStringLiteral("image/jpeg");
    return bytes;
}

} // namespace vtl
