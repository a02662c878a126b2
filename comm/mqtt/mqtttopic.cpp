/*
 * Splits typed topic lists and swaps whole topic levels between the session placeholder and a real
 * session id. Both directions go through replaceTopicLevel, so an empty session id leaves the
 * topic as it was either way.
 */
#include "comm/mqtt/mqtttopic.h"

#include <QRegularExpression>

namespace vtl {

namespace {
const QString kSessionLevel = QStringLiteral("{session}");
}

QStringList splitTopicList(const QString &text)
{
    static const QRegularExpression separators(QStringLiteral("[\n,;]"));
    QStringList topics;
    for (const QString &piece : text.split(separators)) {
        const QString topic = piece.trimmed();
        if (!topic.isEmpty() && !topics.contains(topic))
            topics.append(topic);
    }
    return topics;
}

QString replaceTopicLevel(const QString &topic, const QString &placeholder,
                          const QString &replacement)
{
    // An empty placeholder would otherwise match the empty levels of a topic such as "/a//b", and
    // an empty replacement would blank a level out.
    if (placeholder.isEmpty() || replacement.isEmpty() || !topic.contains(placeholder))
        return topic;
    QStringList levels = topic.split(u'/');
    for (QString &level : levels) {
        if (level == placeholder)
            level = replacement;
    }
    return levels.join(u'/');
}

QString expandSessionTopic(const QString &topic, const QString &sessionId)
{
    return replaceTopicLevel(topic, kSessionLevel, sessionId);
}

QString collapseSessionTopic(const QString &topic, const QString &sessionId)
{
    return replaceTopicLevel(topic, sessionId, kSessionLevel);
}

} // namespace vtl
