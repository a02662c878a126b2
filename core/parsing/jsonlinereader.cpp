#include "core/parsing/jsonlinereader.h"

#include "core/parsing/hextext.h"
#include "core/parsing/plaindecimal.h"

#include <QVariantList>
#include <QVariantMap>

namespace vtl {

namespace {

bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// Sets a variant that readValue was handed to a value, built in place: assigning a
// variant made elsewhere copies it through the stack, a cost that shows on short lines.
template<typename T>
void setNewValue(QVariant &out, T &&value)
{
    out.~QVariant();
    new (&out) QVariant(std::forward<T>(value));
}

} // namespace

JsonLineReader::JsonLineReader(const QString &text)
    : m_text(text)
{
}

bool JsonLineReader::enter()
{
    return ++m_depth <= kMaxDepth;
}

bool JsonLineReader::readValue(QVariant &out)
{
    const QChar c = peek();
    switch (c.unicode()) {
    case u'{': {
        QVariantMap map;
        if (!readObject([&map](QStringView key, QVariant &value) { map.insert(key.toString(), value); }))
            return false;
        setNewValue(out, std::move(map));
        return true;
    }
    case u'[': {
        QVariantList list;
        if (!readArray([&list](QVariant &value) { list.append(value); }))
            return false;
        setNewValue(out, std::move(list));
        return true;
    }
    case u'"': {
        QString s;
        if (!readString(s))
            return false;
        setNewValue(out, std::move(s));
        return true;
    }
    case u't':
        setNewValue(out, true);
        return readLiteral("true");
    case u'f':
        setNewValue(out, false);
        return readLiteral("false");
    case u'n':
        setNewValue(out, QVariant::fromValue(nullptr));
        return readLiteral("null");
    default:
        if (c == u'-' || isDigit(c.unicode()))
            return readNumber(out);
        return false;
    }
}

bool JsonLineReader::readObject(const std::function<void(QStringView, QVariant &)> &onMember)
{
    if (peek() != u'{' || !enter())
        return false;
    ++m_pos;
    if (peek() == u'}') {
        ++m_pos;
        --m_depth;
        return true;
    }
    QString storage;
    for (;;) {
        QStringView key;
        QVariant value;
        if (peek() != u'"' || !readName(key, storage))
            return false;
        if (peek() != u':')
            return false;
        ++m_pos;
        if (!readValue(value))
            return false;
        onMember(key, value);
        const QChar next = peek();
        ++m_pos;
        if (next == u'}')
            break;
        if (next != u',')
            return false;
    }
    --m_depth;
    return true;
}

bool JsonLineReader::readArray(const std::function<void(QVariant &)> &onElement)
{
    if (peek() != u'[' || !enter())
        return false;
    ++m_pos;
    if (peek() == u']') {
        ++m_pos;
        --m_depth;
        return true;
    }
    for (;;) {
        QVariant value;
        if (!readValue(value))
            return false;
        onElement(value);
        const QChar next = peek();
        ++m_pos;
        if (next == u']')
            break;
        if (next != u',')
            return false;
    }
    --m_depth;
    return true;
}

bool JsonLineReader::readName(QStringView &name, QString &storage)
{
    const char16_t *text = reinterpret_cast<const char16_t *>(m_text.constData());
    const qsizetype n = m_text.size();
    qsizetype end = m_pos + 1;
    while (end < n && text[end] != u'"' && text[end] != u'\\' && text[end] >= 0x20)
        ++end;
    if (end < n && text[end] == u'"') {
        name = QStringView(text + m_pos + 1, end - m_pos - 1);
        m_pos = int(end + 1);
        return true;
    }
    if (!readString(storage))
        return false;
    name = storage;
    return true;
}

bool JsonLineReader::readString(QString &out)
{
    // At the opening quote.
    ++m_pos;
    out.clear();
    const qsizetype n = m_text.size();
    // Most strings hold no escape: one copy of the run up to the closing quote.
    const char16_t *text = reinterpret_cast<const char16_t *>(m_text.constData());
    qsizetype end = m_pos;
    while (end < n && text[end] != u'"' && text[end] != u'\\' && text[end] >= 0x20)
        ++end;
    if (end < n && text[end] == u'"') {
        if (end > m_pos) // an empty string stays null, as appending nothing leaves it
            out = m_text.mid(m_pos, end - m_pos);
        m_pos = int(end + 1);
        return true;
    }
    while (m_pos < n) {
        const char16_t c = m_text.at(m_pos++).unicode();
        if (c == u'"')
            return true;
        if (c < 0x20)
            return false;
        if (c != u'\\') {
            out.append(QChar(c));
            continue;
        }
        if (m_pos >= n)
            return false;
        const char16_t e = m_text.at(m_pos++).unicode();
        switch (e) {
        case u'"': out.append(u'"'); break;
        case u'\\': out.append(u'\\'); break;
        case u'/': out.append(u'/'); break;
        case u'b': out.append(u'\b'); break;
        case u'f': out.append(u'\f'); break;
        case u'n': out.append(u'\n'); break;
        case u'r': out.append(u'\r'); break;
        case u't': out.append(u'\t'); break;
        case u'u': {
            if (m_pos + 4 > n)
                return false;
            int unit = 0;
            for (int k = 0; k < 4; ++k) {
                const int h = hexDigitValue(m_text.at(m_pos++).unicode());
                if (h < 0)
                    return false;
                unit = unit * 16 + h;
            }
            out.append(QChar(char16_t(unit))); // one UTF-16 unit; pairs come as two escapes
            break;
        }
        default:
            return false;
        }
    }
    return false; // no closing quote
}

bool JsonLineReader::readNumber(QVariant &out)
{
    const int start = m_pos;
    const qsizetype n = m_text.size();
    auto digitAt = [&](int i) { return i < n && isDigit(m_text.at(i).unicode()); };
    if (m_pos < n && m_text.at(m_pos) == u'-')
        ++m_pos;
    if (!digitAt(m_pos))
        return false;
    if (m_text.at(m_pos) == u'0') {
        ++m_pos; // a digit after a leading 0 is not part of the number
    } else {
        while (digitAt(m_pos))
            ++m_pos;
    }
    bool integral = true;
    if (m_pos < n && m_text.at(m_pos) == u'.') {
        ++m_pos;
        if (!digitAt(m_pos))
            return false;
        while (digitAt(m_pos))
            ++m_pos;
        integral = false;
    }
    if (m_pos < n && (m_text.at(m_pos) == u'e' || m_text.at(m_pos) == u'E')) {
        ++m_pos;
        if (m_pos < n && (m_text.at(m_pos) == u'+' || m_text.at(m_pos) == u'-'))
            ++m_pos;
        if (!digitAt(m_pos))
            return false;
        while (digitAt(m_pos))
            ++m_pos;
        integral = false;
    }
    const PlainDecimal plain =
        readPlainDecimal(reinterpret_cast<const char16_t *>(m_text.constData()) + start, m_pos - start);
    if (plain.kind == PlainDecimal::Integer) {
        setNewValue(out, plain.integer);
        return true;
    }
    if (plain.kind == PlainDecimal::Double) {
        setNewValue(out, plain.number);
        return true;
    }
    const QString number = m_text.mid(start, m_pos - start);
    if (integral) {
        bool ok = false;
        const qlonglong v = number.toLongLong(&ok, 10);
        if (ok) {
            setNewValue(out, v);
            return true;
        }
    }
    // The syntax is valid, so a failed conversion is out of range: Qt then gives an
    // infinity for overflow (accepted, by design) and zero for underflow.
    bool ok = false;
    setNewValue(out, number.toDouble(&ok));
    return true;
}

bool JsonLineReader::readLiteral(const char *word)
{
    for (const char *p = word; *p; ++p, ++m_pos) {
        if (m_pos >= m_text.size() || m_text.at(m_pos) != QLatin1Char(*p))
            return false;
    }
    return true;
}

} // namespace vtl
