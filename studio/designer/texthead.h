#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace vtl {

// The beginning of a text that a JSON object holds, for showing it: a label may hold hundreds
// of megabytes, which a QJsonValue only hands out converted whole, taking a good part of a
// second each time.
struct TextHead
{
    // The whole text, or its first maxChars UTF-16 units without a half pair at the end.
    QString text;
    // The text goes on past `text`.
    bool cut = false;
};

// At most maxChars units of the string under key, read without making the whole text when
// the object holds it as UTF-8 (as a parsed file does); none when the key holds no string.
std::optional<TextHead> textHead(const QJsonObject &object, const QString &key, qsizetype maxChars);

// Where a cut of text at n units (at most its length) keeps whole characters: n, or one less
// when the unit before n is the first half of a pair.
qsizetype wholeCharactersEnd(const QString &text, qsizetype n);

} // namespace vtl
