#pragma once

#include <QString>
#include <QVariant>
#include <functional>

namespace vtl {

// The white space JSON skips around tokens.
inline bool isJsonSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// A strict JSON reader for one received line (parseJsonMessage). Unlike
// QJsonDocument it keeps the members of the outer object in document order, reads integers
// as 64-bit integers and counts depth the documented way. White space (space, tab, line feed,
// carriage return) is skipped around tokens. Every read returns false on the first error.
class JsonLineReader
{
public:
    static constexpr int kMaxDepth = 512;

    explicit JsonLineReader(const QString &text);

    bool atEnd() const { return m_pos >= m_text.size(); }
    // The next character after white space, or a null QChar at the end.
    QChar peek()
    {
        skipWhitespace();
        return atEnd() ? QChar() : m_text.at(m_pos);
    }
    void skipWhitespace()
    {
        while (m_pos < m_text.size() && isJsonSpace(m_text.at(m_pos)))
            ++m_pos;
    }

    // Any value: an object gives a key-sorted QVariantMap (a repeated key keeps the last
    // value), an array a QVariantList, a string QString, true/false bool, null a variant of
    // the null-pointer meta type, a number qint64 when integral and in range, else double.
    bool readValue(QVariant &out);
    // An object, handing each member to onMember in document order. The name is a view
    // into the text, or into a copy while the call lasts when it holds escapes. The value
    // is the reader's own: onMember may take it.
    bool readObject(const std::function<void(QStringView, QVariant &)> &onMember);
    // An array, handing each element to onElement in order, as readObject does.
    bool readArray(const std::function<void(QVariant &)> &onElement);

private:
    bool enter();
    bool readString(QString &out);
    // A member name: a view into the text when it has no escape, else read into storage.
    bool readName(QStringView &name, QString &storage);
    bool readNumber(QVariant &out);
    bool readLiteral(const char *word);

    const QString m_text; // implicitly shared, no copy of the characters
    int m_pos = 0;
    int m_depth = 0;
};

} // namespace vtl
