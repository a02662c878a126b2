#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>

class QImage;

namespace vtl {

// One file or picture attached to a chat message.
struct AiAttachment
{
    enum Kind : int {
        Image = 0,
        Pdf = 1,
        Text = 2,
    };

    Kind kind = Image;
    QString name;     // file name without folder, shown to the model
    QString mimeType; // "image/png", "image/jpeg", "application/pdf" or "text/plain"
    QByteArray data;  // encoded image or PDF bytes; empty for text
    QString text;     // file text or text found in a PDF, at most kAttachmentTextLimit
};

constexpr qint64 kAttachmentFileLimit = 20971520; // 20 MB; exactly this size is accepted
constexpr int kAttachmentImageSide = 1536;
constexpr int kAttachmentTextLimit = 60000; // UTF-16 code units
constexpr int kPdfToolTimeoutMs = 4000;

// Reads a file as an image, a PDF or text by its suffix. On failure the record is
// left as it was and the message (translated) says why.
bool loadAttachmentFile(const QString &path, AiAttachment *attachment, QString *message);

// A pasted or dropped picture, named after the caller's number.
AiAttachment clipboardImageAttachment(const QImage &image, int number);

// PNG when the picture has an alpha channel, else JPEG; scaled to fit 1536 x 1536.
// Empty bytes (and the MIME type untouched) for a null image.
QByteArray encodeAttachmentImage(const QImage &image, QString *mimeType);

// The PDF's text: from the pdftotext tool when it is installed and answers in time,
// else from the text operators of the file's streams. Empty when nothing was found.
QString extractPdfText(const QByteArray &bytes, const QString &path);

// The text operators of the file's streams alone, without the outside tool.
QString scanPdfStreamText(const QByteArray &bytes);

// The text cut to at most limit code units, never between the halves of a surrogate pair.
QString cutText(const QString &text, int limit = kAttachmentTextLimit);

} // namespace vtl

Q_DECLARE_METATYPE(vtl::AiAttachment)
