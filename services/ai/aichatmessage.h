#pragma once

#include "services/ai/aiattachment.h"

#include <QJsonValue>
#include <QList>
#include <QString>

namespace vtl {

// One message of a chat request.
struct AiChatMessage
{
    QString role; // "system", "user" or "assistant", sent as given
    QString content;
    QList<AiAttachment> attachments;
};

// The message's "content" member for the provider: its text as a string when it has no
// attachments, else the content parts: one text part (the text with the text of text and
// PDF attachments), then PDF file parts for the providers that take files, then images.
QJsonValue aiMessageContent(const AiChatMessage &message, const QString &provider);

} // namespace vtl
