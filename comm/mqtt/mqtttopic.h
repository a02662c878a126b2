#pragma once

// Topic texts shared by the MQTT link, the MQTT card and the command previews.

#include <QString>
#include <QStringList>

namespace vtl {

// Topics typed into one field: split at newlines, commas and semicolons, trimmed,
// empty pieces and repeats dropped, first occurrence order kept.
QStringList splitTopicList(const QString &text);
// Replaces every level exactly equal to the placeholder; a level that merely
// contains it is left alone.
QString replaceTopicLevel(const QString &topic, const QString &placeholder,
                          const QString &replacement);
// "{session}" levels filled in with the session id, before a topic goes to the broker.
QString expandSessionTopic(const QString &topic, const QString &sessionId);
// The session id levels of a received topic turned back into "{session}".
QString collapseSessionTopic(const QString &topic, const QString &sessionId);

} // namespace vtl
