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

// The UTF-8 bytes of the object's strings (its own members, not those nested deeper), read
// without making the texts where the object holds them as UTF-8.
qint64 storedTextBytes(const QJsonObject &object);

// Where a cut of text at n units (at most its length) keeps whole characters: n, or one less
// when the unit before n is the first half of a pair.
qsizetype wholeCharactersEnd(const QString &text, qsizetype n);

// The most of one single text (a label's, a title) a widget is given to lay out: far more than
// it shows, and laid out in a few milliseconds. A longer text (a label holding megabytes) held
// the window for seconds at each layout; the project keeps it whole.
constexpr qsizetype kShownTextChars = 16 * 1024;

// A text head read with at least kShownTextChars + 1 units, as a widget lays it out: none when
// it fits, else its first kShownTextChars units (never half a character) and an ellipsis.
std::optional<QString> shownTextCut(const TextHead &head);

// The string under key as a widget lays it out (shownTextCut), without making the whole text;
// none when the key holds no string.
std::optional<QString> shownText(const QJsonObject &object, const QString &key);

} // namespace vtl
