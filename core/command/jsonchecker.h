#pragma once

#include <QString>
#include <QStringView>

namespace vtl {

// Syntax check of JSON text by recursive descent; builds nothing. Nesting is limited
// to 512 arrays and objects so that hostile input cannot exhaust the stack.
class JsonChecker
{
public:
    static constexpr int kMaxDepth = 512;

    explicit JsonChecker(QStringView text, qint64 position = 0) : m_text(text), m_pos(position) {}

    qint64 position() const { return m_pos; }
    bool atEnd() const { return m_pos >= m_text.size(); }

    void skipWhitespace();
    // One value at the given nesting depth; the position moves past what was read.
    bool value(int depth);

    // White space, one value, white space, and nothing else.
    static bool isDocument(QStringView text);

private:
    QChar peek() const { return atEnd() ? QChar() : m_text.at(m_pos); }
    bool string();
    bool array(int depth);
    bool object(int depth);
    bool literal(QStringView word);
    bool number();
    bool digits();

    QStringView m_text;
    qint64 m_pos = 0;
};

} // namespace vtl
