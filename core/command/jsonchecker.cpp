/*
 * Decides whether a text is one complete JSON document without building a tree. The methods share
 * a single position, m_pos, and only move it forward: value() picks the method by the next
 * character, and array() and object() call value() again for their contents. After a false result
 * the position has no meaning, so the check cannot be resumed. Whitespace is skipped around values
 * by the callers, not by value() itself.
 */
#include "core/command/jsonchecker.h"

#include "core/parsing/hextext.h"
#include "core/parsing/jsonlinereader.h"

namespace vtl {

void JsonChecker::skipWhitespace()
{
    while (!atEnd() && isJsonSpace(m_text.at(m_pos)))
        ++m_pos;
}

bool JsonChecker::isDocument(QStringView text)
{
    JsonChecker checker(text);
    checker.skipWhitespace();
    if (!checker.value(0))
        return false;
    checker.skipWhitespace();
    // Anything left over makes the text invalid, so "1 2" fails although its first value is fine.
    return checker.atEnd();
}

bool JsonChecker::value(int depth)
{
    const QChar c = peek();
    if (c == u'"')
        return string();
    if (c == u'[')
        return array(depth);
    if (c == u'{')
        return object(depth);
    if (c == u't')
        return literal(u"true");
    if (c == u'f')
        return literal(u"false");
    if (c == u'n')
        return literal(u"null");
    return number();
}

bool JsonChecker::string()
{
    if (peek() != u'"')
        return false;
    ++m_pos;
    while (!atEnd()) {
        const QChar c = m_text.at(m_pos++);
        if (c == u'"')
            return true;
        if (c.unicode() < 0x20)
            return false;
        if (c != u'\\')
            continue;
        if (atEnd())
            return false;
        const QChar e = m_text.at(m_pos++);
        if (e == u'u') {
            for (int i = 0; i < 4; ++i) {
                if (atEnd() || !isHexDigit(m_text.at(m_pos)))
                    return false;
                ++m_pos;
            }
        } else if (!(e == u'"' || e == u'\\' || e == u'/' || e == u'b' || e == u'f' || e == u'n'
                     || e == u'r' || e == u't')) {
            return false;
        }
    }
    return false;
}

bool JsonChecker::array(int depth)
{
    // Bounds the recursion, and with it the stack use, on deeply nested text. Depth starts at 0,
    // so kMaxDepth nested containers pass and one more fails.
    if (depth >= kMaxDepth)
        return false;
    ++m_pos;
    skipWhitespace();
    if (peek() == u']') {
        ++m_pos;
        return true;
    }
    for (;;) {
        skipWhitespace();
        if (!value(depth + 1))
            return false;
        skipWhitespace();
        const QChar c = peek();
        if (c == u']') {
            ++m_pos;
            return true;
        }
        if (c != u',')
            return false;
        // After a comma the loop demands another value, which is why "[1,]" is refused.
        ++m_pos;
    }
}

bool JsonChecker::object(int depth)
{
    if (depth >= kMaxDepth)
        return false;
    ++m_pos;
    skipWhitespace();
    if (peek() == u'}') {
        ++m_pos;
        return true;
    }
    for (;;) {
        skipWhitespace();
        // Keys have to be quoted strings; string() checks the opening quote itself because no
        // caller has done so here.
        if (!string())
            return false;
        skipWhitespace();
        if (peek() != u':')
            return false;
        ++m_pos;
        skipWhitespace();
        if (!value(depth + 1))
            return false;
        skipWhitespace();
        const QChar c = peek();
        if (c == u'}') {
            ++m_pos;
            return true;
        }
        if (c != u',')
            return false;
        ++m_pos;
    }
}

bool JsonChecker::literal(QStringView word)
{
    // Compares only the word itself. In "truex" it succeeds, and the caller then stumbles over the
    // "x".
    if (!m_text.sliced(m_pos).startsWith(word))
        return false;
    m_pos += word.size();
    return true;
}

bool JsonChecker::digits()
{
    const qint64 start = m_pos;
    while (!atEnd() && m_text.at(m_pos) >= u'0' && m_text.at(m_pos) <= u'9')
        ++m_pos;
    return m_pos > start;
}

bool JsonChecker::number()
{
    if (peek() == u'-')
        ++m_pos;
    // A leading zero stands alone: for "01" the method stops after the 0, and the leftover 1 makes
    // the caller fail.
    if (peek() == u'0')
        ++m_pos;
    else if (!digits())
        return false;
    if (peek() == u'.') {
        ++m_pos;
        if (!digits())
            return false;
    }
    if (peek() == u'e' || peek() == u'E') {
        ++m_pos;
        if (peek() == u'+' || peek() == u'-')
            ++m_pos;
        if (!digits())
            return false;
    }
    return true;
}

} // namespace vtl
