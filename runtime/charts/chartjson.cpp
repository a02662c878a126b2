/*
 * Parses JSON text into a tree of ChartJsonValue by recursive descent. parseValue looks at the
 * first character and hands over to the method for that kind; objects and arrays call it again for
 * their contents. The methods share m_pos, and each leaves it just behind what it has read. The
 * first error is stored with its position, and false then travels up through all callers to
 * parseChartJson.
 */
#include "runtime/charts/chartjson.h"

#include "runtime/charts/chartdatatext.h"

#include <QCoreApplication>

#include <cmath>
#include <limits>

namespace vtl {

namespace {

// Bounds the recursion so that deeply nested input cannot exhaust the stack. The root has depth 0;
// a value at depth 513 is refused.
constexpr int kMaxDepth = 512;

class ChartJsonParser
{
public:
    explicit ChartJsonParser(const QString &text) : m_text(text) {}

    // Exactly one value is allowed, with whitespace around it; anything else behind it is an
    // error.
    bool parseDocument(ChartJsonValue *out)
    {
        skipWhitespace();
        if (!parseValue(out, 0))
            return false;
        skipWhitespace();
        if (m_pos < m_text.size())
            return fail(QCoreApplication::translate("vtl", "多余的数据"));
        return true;
    }

    const QString &error() const { return m_error; }

private:
    // Gives 0 past the end, so looking ahead needs no length checks: 0 matches none of the
    // characters the parser expects.
    char16_t at(qsizetype pos) const { return pos < m_text.size() ? m_text.at(pos).unicode() : 0; }
    char16_t current() const { return at(m_pos); }

    bool fail(const QString &message) { return failAt(message, m_pos); }
    bool failAt(const QString &message, qsizetype pos)
    {
        // Positions are shown from 1 and count UTF-16 units, so a character outside the basic
        // plane counts twice.
        m_error = QCoreApplication::translate("vtl", "JSON 格式错误: %1（第 %2 个字符）")
                      .arg(message, QString::number(pos + 1));
        return false;
    }

    void skipWhitespace()
    {
        for (;;) {
            const char16_t c = current();
            if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r')
                return;
            ++m_pos;
        }
    }

    bool startsWithLiteral(QLatin1String literal) const
    {
        return QStringView(m_text).mid(m_pos).startsWith(literal);
    }

    // Expects m_pos on the first character of the value, with whitespace already skipped, and a
    // fresh *out, because children are appended to it.
    bool parseValue(ChartJsonValue *out, int depth)
    {
        if (depth > kMaxDepth)
            return fail(QCoreApplication::translate("vtl", "嵌套太深"));
        switch (current()) {
        case u'{':
            return parseObject(out, depth);
        case u'[':
            return parseArray(out, depth);
        case u'"':
            out->kind = ChartJsonValue::String;
            return parseString(&out->text);
        default:
            break;
        }
        struct Literal
        {
            QLatin1String text;
            ChartJsonValue::Kind kind;
            bool boolValue;
            double number;
        };
        static const Literal literals[] = {
            {QLatin1String("null"), ChartJsonValue::Null, false, 0.0},
            {QLatin1String("true"), ChartJsonValue::Bool, true, 0.0},
            {QLatin1String("false"), ChartJsonValue::Bool, false, 0.0},
            {QLatin1String("NaN"), ChartJsonValue::Real, false, std::numeric_limits<double>::quiet_NaN()},
            {QLatin1String("Infinity"), ChartJsonValue::Real, false, std::numeric_limits<double>::infinity()},
            {QLatin1String("-Infinity"), ChartJsonValue::Real, false, -std::numeric_limits<double>::infinity()},
        };
        // Must come before parseNumber, which would take the minus of -Infinity and then find no
        // digit. NaN and the infinities go beyond standard JSON; they are the words
        // formatShortestNumber writes.
        for (const Literal &literal : literals) {
            if (startsWithLiteral(literal.text)) {
                // No word boundary is checked: in "nullx" the x stays unread and the caller
                // refuses it.
                m_pos += literal.text.size();
                out->kind = literal.kind;
                out->boolValue = literal.boolValue;
                out->number = literal.number;
                return true;
            }
        }
        return parseNumber(out);
    }

    bool parseObject(ChartJsonValue *out, int depth)
    {
        out->kind = ChartJsonValue::Object;
        ++m_pos;
        skipWhitespace();
        if (current() == u'}') {
            ++m_pos;
            return true;
        }
        for (;;) {
            // Also reached after a comma, so a trailing comma as in {"a":1,} is an error.
            if (current() != u'"')
                return fail(QCoreApplication::translate("vtl", "缺少用双引号括起的名称"));
            QString name;
            if (!parseString(&name))
                return false;
            skipWhitespace();
            if (current() != u':')
                return fail(QCoreApplication::translate("vtl", "缺少 ':'"));
            ++m_pos;
            skipWhitespace();
            ChartJsonValue member;
            if (!parseValue(&member, depth + 1))
                return false;
            // Name and value are added together, after the value has parsed, so entry i of
            // memberNames belongs to entry i of children. Repeated names are all kept, in their
            // order.
            out->memberNames.append(name);
            out->children.push_back(std::move(member));
            skipWhitespace();
            if (current() == u'}') {
                ++m_pos;
                return true;
            }
            if (current() != u',')
                return fail(QCoreApplication::translate("vtl", "缺少 ',' 或 '}'"));
            ++m_pos;
            skipWhitespace();
        }
    }

    // Only a ']' directly after the opening bracket, or after whitespace, means an empty array.
    // After a comma parseValue must find an element, so [1,] fails with a missing value.
    bool parseArray(ChartJsonValue *out, int depth)
    {
        out->kind = ChartJsonValue::Array;
        ++m_pos;
        skipWhitespace();
        if (current() == u']') {
            ++m_pos;
            return true;
        }
        for (;;) {
            ChartJsonValue element;
            if (!parseValue(&element, depth + 1))
                return false;
            out->children.push_back(std::move(element));
            skipWhitespace();
            if (current() == u']') {
                ++m_pos;
                return true;
            }
            if (current() != u',')
                return fail(QCoreApplication::translate("vtl", "缺少 ',' 或 ']'"));
            ++m_pos;
            skipWhitespace();
        }
    }

    static int hexValue(char16_t c)
    {
        if (c >= u'0' && c <= u'9')
            return c - u'0';
        if (c >= u'a' && c <= u'f')
            return c - u'a' + 10;
        if (c >= u'A' && c <= u'F')
            return c - u'A' + 10;
        return -1;
    }

    // Starts on the opening quote and ends behind the closing one, with the escapes decoded into
    // *out. On an error m_pos stays on the offending character, or on the backslash of a bad
    // escape, so the message points there.
    bool parseString(QString *out)
    {
        ++m_pos;
        out->clear();
        const qsizetype n = m_text.size();
        while (m_pos < n) {
            const char16_t c = m_text.at(m_pos).unicode();
            if (c == u'"') {
                ++m_pos;
                return true;
            }
            if (c < 32)
                return fail(QCoreApplication::translate("vtl", "字符串里有控制字符"));
            if (c != u'\\') {
                out->append(QChar(c));
                ++m_pos;
                continue;
            }
            // A backslash at the very end of the text gives 0 here and falls to the default case.
            const char16_t escape = at(m_pos + 1);
            char16_t decoded = 0;
            switch (escape) {
            case u'"': decoded = u'"'; break;
            case u'\\': decoded = u'\\'; break;
            case u'/': decoded = u'/'; break;
            case u'b': decoded = 8; break;
            case u'f': decoded = 12; break;
            case u'n': decoded = 10; break;
            case u'r': decoded = 13; break;
            case u't': decoded = 9; break;
            case u'u': {
                int unit = 0;
                for (int k = 2; k < 6; ++k) {
                    const int digit = hexValue(at(m_pos + k));
                    if (digit < 0)
                        return fail(QCoreApplication::translate("vtl", "无效的 \\u 转义"));
                    unit = unit * 16 + digit;
                }
                out->append(QChar(char16_t(unit)));
                // Backslash, u and four digits.
                m_pos += 6;
                continue;
            }
            default:
                return fail(QCoreApplication::translate("vtl", "无效的转义"));
            }
            out->append(QChar(decoded));
            m_pos += 2;
        }
        return fail(QCoreApplication::translate("vtl", "字符串没有结束"));
    }

    static bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

    // Takes the longest valid number and leaves the rest unread. Incomplete parts are therefore
    // not reported here; the caller stumbles over them, as with the "." of "1." or the "e" of
    // "1e+".
    bool parseNumber(ChartJsonValue *out)
    {
        const qsizetype start = m_pos;
        if (current() == u'-')
            ++m_pos;
        // A leading zero ends the integer part, so "01" reads as 0 and the 1 is left over as an
        // error.
        if (current() == u'0') {
            ++m_pos;
        } else if (current() >= u'1' && current() <= u'9') {
            while (isDigit(current()))
                ++m_pos;
        } else {
            // Text that starts no known value ends up here too. Going back makes the error point
            // at its start, even after a lone minus.
            m_pos = start;
            return fail(QCoreApplication::translate("vtl", "缺少值"));
        }
        bool integral = true;
        if (current() == u'.' && isDigit(at(m_pos + 1))) {
            integral = false;
            m_pos += 1;
            while (isDigit(current()))
                ++m_pos;
        }
        if (current() == u'e' || current() == u'E') {
            const char16_t next = at(m_pos + 1);
            // Stays -1 unless a digit follows, directly or behind one sign; for e-3 it points at
            // the 3.
            qsizetype digitsAt = -1;
            if (isDigit(next))
                digitsAt = m_pos + 1;
            else if ((next == u'+' || next == u'-') && isDigit(at(m_pos + 2)))
                digitsAt = m_pos + 2;
            if (digitsAt >= 0) {
                // An exponent makes the number Real even if its value is whole, as in 1e3.
                integral = false;
                m_pos = digitsAt;
                while (isDigit(current()))
                    ++m_pos;
            }
        }
        // The slice holds only ASCII that was just checked, as decimalToDouble requires. Integers
        // pass through a double as well, so beyond 2^53 they may be rounded.
        const double value = decimalToDouble(QStringView(m_text).mid(start, m_pos - start).toLatin1());
        out->kind = integral ? ChartJsonValue::Integer : ChartJsonValue::Real;
        // "-0" is an integer zero, which has no sign; "-0.0" keeps its negative zero.
        out->number = integral && value == 0 ? 0.0 : value;
        return true;
    }

    // A reference, not a copy: the text must outlive the parser, as it does within parseChartJson.
    const QString &m_text;
    qsizetype m_pos = 0;
    QString m_error;
};

} // namespace

bool parseChartJson(const QString &text, ChartJsonValue *out, QString *error)
{
    ChartJsonParser parser(text);
    // Parsed into a local value and moved out only on success, so a failure leaves *out untouched.
    // Both out and error may be null.
    ChartJsonValue root;
    if (!parser.parseDocument(&root)) {
        if (error)
            *error = parser.error();
        return false;
    }
    if (out)
        *out = std::move(root);
    return true;
}

} // namespace vtl
