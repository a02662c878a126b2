/*
 * Builds the content of one chat message, as a plain string or as an array of typed parts. A first
 * pass over the attachments gathers their text and the PDF file parts, then the text part is put
 * in front, and a second pass appends the images.
 */
#include "services/ai/aichatmessage.h"

#include "services/ai/aisettings.h"

#include <QJsonArray>
#include <QJsonObject>

namespace vtl {

QJsonValue aiMessageContent(const AiChatMessage &message, const QString &provider)
{
    if (message.attachments.isEmpty())
        return message.content;

    const bool files = aiProviderTakesFiles(provider);
    QString text = message.content;
    QJsonArray parts;
    for (const AiAttachment &attachment : message.attachments) {
        if (attachment.kind == AiAttachment::Text && !attachment.text.isEmpty()) {
            // Both values go into one arg call, so a "%1" or "%2" inside an attachment's name or
            // text is not substituted.
            text += QStringLiteral("\n\n[附件 %1 内容]:\n%2").arg(attachment.name, attachment.text);
        } else if (attachment.kind == AiAttachment::Pdf) {
            if (!attachment.text.isEmpty())
                text += QStringLiteral("\n\n[PDF 附件 %1 提取文本]:\n%2").arg(attachment.name, attachment.text);
            // The extracted text above is sent in either case, so a provider without file support
            // still gets the PDF's words.
            if (files && !attachment.data.isEmpty()) {
                const QString data = QStringLiteral("data:application/pdf;base64,%1")
                                         .arg(QString::fromLatin1(attachment.data.toBase64()));
                parts.append(QJsonObject{
                    {QStringLiteral("type"), QStringLiteral("file")},
                    {QStringLiteral("file"),
                     QJsonObject{{QStringLiteral("filename"), attachment.name}, {QStringLiteral("file_data"), data}}},
                });
            }
        }
    }
    // Prepended only now because the loop above was still adding to the text. An empty text gives
    // no part.
    if (!text.isEmpty())
        parts.prepend(QJsonObject{{QStringLiteral("type"), QStringLiteral("text")}, {QStringLiteral("text"), text}});
    // A separate pass keeps images after the PDF files, whatever order they were attached in.
    for (const AiAttachment &attachment : message.attachments) {
        if (attachment.kind != AiAttachment::Image || attachment.data.isEmpty())
            continue;
        const QString url = QStringLiteral("data:%1;base64,%2")
                                .arg(attachment.mimeType, QString::fromLatin1(attachment.data.toBase64()));
        parts.append(QJsonObject{
            {QStringLiteral("type"), QStringLiteral("image_url")},
            {QStringLiteral("image_url"), QJsonObject{{QStringLiteral("url"), url}}},
        });
    }
    return parts;
}

} // namespace vtl
