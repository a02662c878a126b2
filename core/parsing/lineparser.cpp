#include "core/parsing/lineparser.h"

#include "core/common/errortext.h"
#include "core/i18n/translator.h"
#include "core/parsing/hextext.h"
#include "core/parsing/jsonlinereader.h"
#include "core/parsing/plaindecimal.h"
#include "core/parsing/textcodec.h"

#include <QJsonValue>
#include <QVarLengthArray>
#include <algorithm>
#include <array>
#include <cstring>

namespace vtl {

namespace {

// What a byte outside a string is to the scan of a JSON value that starts a line. Allowed
// there: brackets and braces, comma, colon, double quote, digits, - + . e E, the letters of
// true/false/null, space, tab, line feed, carriage return (34 characters).
enum JsonByte : uchar { JsonGarbage, JsonPlain, JsonQuote, JsonOpen, JsonClose };
constexpr std::array<uchar, 256> makeJsonBytes()
{
    std::array<uchar, 256> t{};
    const char *allowed = "{}[],:\"0123456789-+.eEtrufalsn \t\n\r";
    for (const char *p = allowed; *p; ++p)
        t[uchar(*p)] = JsonPlain;
    t[uchar('"')] = JsonQuote;
    t[uchar('{')] = t[uchar('[')] = JsonOpen;
    t[uchar('}')] = t[uchar(']')] = JsonClose;
    return t;
}
constexpr std::array<uchar, 256> kJsonBytes = makeJsonBytes();

bool isLeadingSpace(char c)
{
    return c == ' ' || (c >= 0x09 && c <= 0x0D);
}

bool isTrimmed(QChar c)
{
    return c.isSpace() || (c.unicode() >= 0x1C && c.unicode() <= 0x1F);
}

QStringView trimView(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isTrimmed(text.at(begin)))
        ++begin;
    while (end > begin && isTrimmed(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

// The integer or double that textToVariant makes of a text, or an invalid variant.
QVariant numberFromText(QStringView text)
{
    bool ok = false;
    const qlonglong integer = text.toLongLong(&ok, 10);
    if (ok)
        return integer;
    const double number = text.toDouble(&ok); // C locale
    if (ok)
        return number;
    return QVariant();
}

QVariant viewToVariant(QStringView text)
{
    QVariant number = numberFromText(text);
    return number.isValid() ? number : QVariant(text.toString());
}

// The characters of "ch0" ... "ch99".
constexpr int kStaticFieldNames = 100;
constexpr std::array<std::array<char16_t, 4>, kStaticFieldNames> kFieldNameChars = [] {
    std::array<std::array<char16_t, 4>, kStaticFieldNames> t{};
    for (int k = 0; k < kStaticFieldNames; ++k) {
        t[k][0] = u'c';
        t[k][1] = u'h';
        if (k < 10) {
            t[k][2] = char16_t(u'0' + k);
        } else {
            t[k][2] = char16_t(u'0' + k / 10);
            t[k][3] = char16_t(u'0' + k % 10);
        }
    }
    return t;
}();

// "ch0", "ch1", ...: the first names over static characters, as literals are, so that the
// copies every message takes touch no reference count.
QString numberedFieldName(qsizetype i)
{
    static const QStringList names = [] {
        QStringList list;
        for (int k = 0; k < kStaticFieldNames; ++k)
            list.append(QString::fromRawData(reinterpret_cast<const QChar *>(kFieldNameChars[k].data()),
                                             k < 10 ? 3 : 4));
        return list;
    }();
    return i < names.size() ? names.at(i) : QStringLiteral("ch%1").arg(i);
}

// The characters trimView removes, among 7-bit ones.
bool isTrimmedAscii(uchar c)
{
    return c == ' ' || (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x1F);
}

QByteArrayView trimAscii(QByteArrayView text)
{
    const char *begin = text.data();
    const char *end = begin + text.size();
    while (begin < end && isTrimmedAscii(uchar(*begin)))
        ++begin;
    while (end > begin && isTrimmedAscii(uchar(end[-1])))
        --end;
    return QByteArrayView(begin, end - begin);
}

// indexOf for the short needles that separators and terminators nearly always are:
// memchr to the first byte, then a compare.
qsizetype findIn(QByteArrayView haystack, QByteArrayView needle, qsizetype from = 0)
{
    const qsizetype m = needle.size();
    if (m == 0 || m > 4)
        return haystack.indexOf(needle, from);
    const char *const begin = haystack.data();
    const char *const end = begin + haystack.size();
    for (const char *p = begin + from; end - p >= m; ++p) {
        p = static_cast<const char *>(std::memchr(p, needle.front(), size_t(end - p - (m - 1))));
        if (!p)
            return -1;
        if (m == 1 || std::memcmp(p + 1, needle.data() + 1, size_t(m - 1)) == 0)
            return p - begin;
    }
    return -1;
}

bool isAscii(QByteArrayView bytes)
{
    const char *p = bytes.data();
    const char *end = p + bytes.size();
    quint64 any = 0;
    for (; end - p >= 8; p += 8) {
        quint64 word;
        std::memcpy(&word, p, 8);
        any |= word;
    }
    for (; p < end; ++p)
        any |= uchar(*p);
    return (any & 0x8080808080808080ull) == 0;
}

// viewToVariant of a trimmed 7-bit text, written into `out`: in place, with no temporary
// variant, when it holds a value of the same type. Plain decimals are read here; a text that
// cannot start a number is a text; the rest goes to Qt's readers.
void setAsciiValue(QVariant &out, QByteArrayView text)
{
    const char *p = text.data();
    const qsizetype n = text.size();
    const PlainDecimal number = readPlainDecimal(p, n);
    if (number.kind == PlainDecimal::Integer) {
        out.setValue(number.integer);
        return;
    }
    if (number.kind == PlainDecimal::Double) {
        out.setValue(number.number);
        return;
    }
    const uchar first = n > 0 ? uchar(p[0]) : 0;
    const bool mayBeNumber = (first >= '0' && first <= '9') || first == '-' || first == '+' || first == '.'
        || first == 'i' || first == 'I' || first == 'n' || first == 'N';
    if (mayBeNumber) {
        out = textToVariant(QString::fromLatin1(text));
        return;
    }
    // A text field mostly repeats the previous line's (a state, a tag): the text already in
    // place then serves, with no new one made.
    if (n > 0 && out.metaType() == QMetaType::fromType<QString>()
        && *static_cast<const QString *>(out.constData()) == QLatin1StringView(p, n))
        return;
    out.setValue(QString::fromLatin1(text));
}

QVariant asciiToVariant(QByteArrayView text)
{
    QVariant value;
    setAsciiValue(value, text);
    return value;
}

} // namespace

std::optional<LineFormat> readLineFormat(const QJsonObject &parserConfig, QString *error)
{
    LineFormat f;

    const QJsonValue separator = parserConfig.value(QStringLiteral("separator"));
    f.separator = separator.isString() ? separator.toString() : QStringLiteral(",");
    if (f.separator.isEmpty())
        return noValue(error, translateText("行分隔符不能为空"));

    if (parserConfig.contains(QStringLiteral("terminator"))) {
        const QJsonValue terminator = parserConfig.value(QStringLiteral("terminator"));
        if (!terminator.isString() || terminator.toString().isEmpty())
            return noValue(error, translateText("行结束符不能为空"));
        f.terminator = terminator.toString();
    }

    if (parserConfig.contains(QStringLiteral("kvSeparator"))) {
        const QString kv = parserConfig.value(QStringLiteral("kvSeparator")).toString();
        if (!kvSeparatorNames().contains(kv))
            return noValue(error, translateText("键值分隔符只能是 = 或 :"));
        f.kvSeparator = kv;
    }

    if (parserConfig.contains(QStringLiteral("encoding"))) {
        const QString encoding = parserConfig.value(QStringLiteral("encoding")).toString().toLower();
        if (!textEncodingNames().contains(encoding))
            return noValue(error, translateText("编码只能是 utf-8、gbk 或 ascii"));
        f.encoding = encoding;
    }

    if (f.encoding == QLatin1String("ascii") && hasNonAscii(f.terminator))
        return noValue(error, translateText("ASCII 行结束符只能包含 ASCII 字符"));

    return f;
}

const QStringList &kvSeparatorNames()
{
    static const QStringList names{QStringLiteral("="), QStringLiteral(":")};
    return names;
}

QString trimLineText(const QString &text)
{
    const QStringView trimmed = trimView(text);
    return trimmed.size() == text.size() ? text : trimmed.toString();
}

QVariant textToVariant(const QString &text)
{
    QVariant number = numberFromText(text);
    return number.isValid() ? number : QVariant(text);
}

LineParser::LineParser(const LineFormat &format)
    : m_format(format)
{
    if (m_format.terminator.isEmpty())
        m_format.terminator = QStringLiteral("\n");
    m_terminatorBytes = encodeText(m_format.terminator, m_format.encoding);
    if (!hasNonAscii(m_format.separator) && !hasNonAscii(m_format.kvSeparator)) {
        m_separatorBytes = m_format.separator.toLatin1();
        m_kvBytes = m_format.kvSeparator.toLatin1();
    }
    // decodeText's choice, made once instead of on every line.
    if (m_format.encoding == QLatin1String("gbk"))
        m_decodeText = &decodeGbk;
    else if (m_format.encoding == QLatin1String("ascii"))
        m_decodeText = [](const QByteArray &bytes) { return decodeText(bytes, QStringLiteral("ascii")); };
    else
        m_decodeText = &decodeUtf8;
}

void LineParser::reset()
{
    m_buffer.clear();
    m_pos = 0;
    m_discard = false;
    consume(0);
}

void LineParser::consume(qsizetype n)
{
    m_pos += n;
    m_searchFrom = 0;
    m_scanValid = false;
}

bool LineParser::startsWithTerminator() const
{
    const qsizetype t = m_terminatorBytes.size();
    return size() >= t && std::memcmp(data(), m_terminatorBytes.constData(), size_t(t)) == 0;
}

qsizetype LineParser::findTerminator(qsizetype from) const
{
    const qsizetype at = findIn(m_buffer, m_terminatorBytes, m_pos + from);
    return at < 0 ? -1 : at - m_pos;
}

LineParser::JsonScan LineParser::scanJsonValue(qsizetype *length)
{
    qsizetype i = 0;
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    if (m_scanValid) {
        i = m_scanPos;
        depth = m_scanDepth;
        inString = m_scanInString;
        escaped = m_scanEscaped;
    }
    m_scanValid = false;
    const uchar *p = reinterpret_cast<const uchar *>(data());
    const qsizetype n = size();
    for (; i < n; ++i) {
        const uchar c = p[i];
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (kJsonBytes[c]) {
        case JsonGarbage:
            return JsonScan::Garbage;
        case JsonQuote:
            inString = true;
            break;
        case JsonOpen:
            ++depth;
            break;
        case JsonClose:
            // Bracket kinds are not matched against each other.
            if (depth == 1) {
                *length = i + 1;
                return JsonScan::Complete;
            }
            --depth;
            break;
        default:
            break;
        }
    }
    m_scanValid = true;
    m_scanPos = n;
    m_scanDepth = depth;
    m_scanInString = inString;
    m_scanEscaped = escaped;
    return JsonScan::Incomplete;
}

QList<ParsedUnit> LineParser::decode(const QByteArray &chunk)
{
    m_buffer.append(chunk);
    const qint64 chunkSize = chunk.size();
    const qsizetype termLen = m_terminatorBytes.size();
    QList<ParsedUnit> out;
    auto addUnit = [&](Message &&message) {
        if (!message.isEmpty())
            out.append(ParsedUnit{std::move(message), chunkSize - qint64(size()), QByteArray()});
    };

    for (;;) {
        // 1. Skipping to the next terminator after garbage or an overflow.
        if (m_discard) {
            const qsizetype at = findTerminator(0);
            if (at < 0) {
                // Keep a possible first part of a terminator split across chunks.
                if (size() > termLen - 1)
                    consume(size() - (termLen - 1));
                break;
            }
            consume(at + termLen);
            m_discard = false;
        }

        // 2. Leading white-space bytes.
        qsizetype blanks = 0;
        while (blanks < size() && isLeadingSpace(data()[blanks]))
            ++blanks;
        if (blanks)
            consume(blanks);
        if (size() == 0)
            break;

        if (data()[0] == '{' || data()[0] == '[') {
            // 3. A JSON value, which may span several lines.
            qsizetype length = 0;
            const JsonScan scan = scanJsonValue(&length);
            if (scan == JsonScan::Garbage) {
                m_discard = true;
                continue;
            }
            if (scan == JsonScan::Complete) {
                const QByteArray bytes = QByteArray::fromRawData(data(), length);
                if (isAscii(bytes)) {
                    // Every encoding reads 7-bit bytes as themselves: widened into a buffer
                    // kept between values instead of a new text each time.
                    m_jsonText.resize(length);
                    char16_t *text = reinterpret_cast<char16_t *>(m_jsonText.data());
                    for (qsizetype i = 0; i < length; ++i)
                        text[i] = uchar(bytes[i]);
                } else {
                    m_jsonText = m_decodeText(bytes);
                }
                consume(length);
                if (startsWithTerminator())
                    consume(termLen);
                addUnit(readJsonLine(m_jsonText));
                if (m_jsonText.capacity() > kKeptJsonText)
                    m_jsonText = QString(); // a rare long value: its room is not kept
                continue;
            }
        } else {
            // 4. A line up to the terminator.
            const qsizetype at = findTerminator(m_searchFrom);
            if (at >= 0) {
                // m_buffer is not changed before the end of decode, so a raw view is safe.
                const QByteArray lineBytes = QByteArray::fromRawData(data(), at);
                consume(at + termLen);
                if (!m_separatorBytes.isEmpty() && isAscii(lineBytes)) {
                    addUnit(parseAsciiLine(lineBytes));
                    continue;
                }
                const QString text = trimLineText(m_decodeText(lineBytes));
                if (!text.isEmpty())
                    addUnit(parseLineFields(text, lineBytes));
                continue;
            }
            m_searchFrom = qMax<qsizetype>(0, size() - (termLen - 1));
        }

        // 5. Incomplete: wait for more bytes, unless the buffer is over its limit.
        if (size() <= kBufferLimit)
            break;
        m_discard = true;
    }

    if (m_pos >= m_buffer.size())
        m_buffer.clear();
    else if (m_pos > 0)
        m_buffer.remove(0, m_pos);
    m_pos = 0;
    return out;
}

Message LineParser::parseLineFields(QString line, const QByteArray &lineBytes) const
{
    // 1. "$...*hh" or "!...*hh": verify and strip the XOR checksum.
    const qsizetype len = line.size();
    if (len > 3 && (line.at(0) == u'$' || line.at(0) == u'!') && line.at(len - 3) == u'*') {
        const int high = hexDigitValue(line.at(len - 2).unicode());
        const int low = hexDigitValue(line.at(len - 1).unicode());
        if (high >= 0 && low >= 0) {
            qsizetype first = -1;
            for (qsizetype i = 0; i < lineBytes.size(); ++i) {
                if (lineBytes.at(i) == '$' || lineBytes.at(i) == '!') {
                    first = i;
                    break;
                }
            }
            const qsizetype last = lineBytes.lastIndexOf('*');
            uchar sum = 0;
            for (qsizetype i = first + 1; first >= 0 && i < last; ++i)
                sum ^= uchar(lineBytes.at(i));
            if (first < 0 || last < 0 || sum != high * 16 + low)
                return Message();
            line = line.mid(1, len - 4);
        }
    }

    // 2. Parts at every separator, empty parts kept (views into the line: no copies).
    QList<QStringView> parts = QStringView(line).split(m_format.separator, Qt::KeepEmptyParts,
                                                       Qt::CaseSensitive);
    bool anyPair = false;
    for (QStringView &part : parts) {
        part = trimView(part);
        anyPair = anyPair || part.contains(m_format.kvSeparator, Qt::CaseSensitive);
    }

    Message message;
    if (anyPair) {
        // 3. Key-value pairs; parts without the separator are skipped.
        const qsizetype kvLen = m_format.kvSeparator.size();
        for (const QStringView part : qAsConst(parts)) {
            const qsizetype at = part.indexOf(m_format.kvSeparator, 0, Qt::CaseSensitive);
            if (at < 0)
                continue;
            message.set(trimView(part.left(at)).toString(), viewToVariant(trimView(part.mid(at + kvLen))));
        }
    } else {
        // 4. Numbered fields.
        for (qsizetype i = 0; i < parts.size(); ++i)
            message.set(numberedFieldName(i), viewToVariant(parts.at(i)));
    }
    return message;
}

Message LineParser::parseAsciiLine(QByteArrayView lineBytes)
{
    QByteArrayView line = trimAscii(lineBytes);
    if (line.isEmpty())
        return Message();

    // 1. "$...*hh" or "!...*hh", as in parseLineFields.
    const qsizetype len = line.size();
    if (len > 3 && (line[0] == '$' || line[0] == '!') && line[len - 3] == '*') {
        const int high = hexDigitValue(uchar(line[len - 2]));
        const int low = hexDigitValue(uchar(line[len - 1]));
        if (high >= 0 && low >= 0) {
            // The first '$' or '!' of the untrimmed bytes is the trimmed line's first byte:
            // trimming removes neither.
            const qsizetype first = line.data() - lineBytes.data();
            const qsizetype last = lineBytes.lastIndexOf('*');
            uchar sum = 0;
            for (qsizetype i = first + 1; i < last; ++i)
                sum ^= uchar(lineBytes[i]);
            if (sum != high * 16 + low)
                return Message();
            line = line.sliced(1, len - 4);
        }
    }

    // 2. Without the key-value sign anywhere, no part holds it: numbered fields.
    if (m_kvBytes.size() == 1 && !std::memchr(line.data(), m_kvBytes.front(), size_t(line.size())))
        return numberedAsciiFields(line);

    // 3. Parts at every separator, empty parts kept, each trimmed.
    struct Part
    {
        QByteArrayView name;
        QByteArrayView value;
        bool pair;
    };
    QVarLengthArray<Part, 64> parts;
    bool anyPair = false;
    auto addPart = [&](QByteArrayView part, qsizetype kvAt, qsizetype kvSize) {
        if (kvAt >= 0) {
            const QByteArrayView trimmed = trimAscii(part); // removes no "=" or ":"
            kvAt -= trimmed.data() - part.data();
            part = trimmed;
            parts.append({trimAscii(part.first(kvAt)), trimAscii(part.sliced(kvAt + kvSize)), true});
            anyPair = true;
        } else {
            parts.append({QByteArrayView(), trimAscii(part), false});
        }
    };
    if (m_separatorBytes.size() == 1 && m_kvBytes.size() == 1) {
        // One pass for both one-byte separators: fields are short.
        const char separator = m_separatorBytes.front();
        const char kv = m_kvBytes.front();
        const char *const begin = line.data();
        const char *const end = begin + line.size();
        const char *partStart = begin;
        const char *kvAt = nullptr;
        for (const char *p = begin;; ++p) {
            if (p == end || *p == separator) {
                addPart(QByteArrayView(partStart, p - partStart), kvAt ? kvAt - partStart : -1, 1);
                if (p == end)
                    break;
                partStart = p + 1;
                kvAt = nullptr;
            } else if (*p == kv && !kvAt) {
                kvAt = p;
            }
        }
    } else {
        const QByteArrayView separator(m_separatorBytes);
        for (qsizetype from = 0;;) {
            const qsizetype at = findIn(line, separator, from);
            const QByteArrayView part = line.sliced(from, (at < 0 ? line.size() : at) - from);
            addPart(part, findIn(part, m_kvBytes), m_kvBytes.size());
            if (at < 0)
                break;
            from = at + separator.size();
        }
    }

    // 4. Names and values. When the names are those of the previous line, in the same
    // order, the message is the previous one with new values.
    qsizetype count = 0;
    for (const Part &part : parts)
        count += !anyPair || part.pair;
    bool sameNames = count == m_lastMessage.size() && m_lastNumbered == !anyPair;
    for (qsizetype i = 0, k = 0; sameNames && anyPair && i < parts.size(); ++i) {
        if (parts[i].pair)
            sameNames = parts[i].name == QByteArrayView(m_lastNames.at(k++));
    }
    if (sameNames && count > 0) {
        Message message = m_lastMessage;
        int k = 0;
        for (const Part &part : parts) {
            if (!anyPair || part.pair)
                setAsciiValue(message.valueAt(k++), part.value);
        }
        return message;
    }

    Message message;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const Part &part = parts[i];
        if (anyPair && !part.pair)
            continue;
        message.set(anyPair ? QString::fromLatin1(part.name) : numberedFieldName(i), asciiToVariant(part.value));
    }
    m_lastMessage = message;
    m_lastNumbered = !anyPair;
    m_lastNames.clear();
    for (const Message::Entry &entry : message.entries())
        m_lastNames.append(entry.first.toLatin1());
    return message;
}

Message LineParser::numberedAsciiFields(QByteArrayView line)
{
    const QByteArrayView separator(m_separatorBytes);
    const char *const begin = line.data();
    const char *const end = begin + line.size();
    // The count first: it decides whether the previous line's layout serves.
    qsizetype count = 1;
    if (separator.size() == 1) {
        count += std::count(begin, end, separator.front());
    } else {
        for (qsizetype at = findIn(line, separator); at >= 0; at = findIn(line, separator, at + separator.size()))
            ++count;
    }
    const bool sameLayout = m_lastNumbered && count == m_lastMessage.size();
    Message message;
    if (sameLayout)
        message = m_lastMessage;
    else
        message.reserve(count);
    auto setField = [&](qsizetype i, const char *from, const char *to) {
        const QByteArrayView field = trimAscii(QByteArrayView(from, to - from));
        if (sameLayout)
            setAsciiValue(message.valueAt(int(i)), field);
        else
            message.append(numberedFieldName(i), asciiToVariant(field)); // names are distinct
    };
    const char *from = begin;
    if (separator.size() == 1) {
        // Fields are short: a byte loop beats a library call per field.
        const char c = separator.front();
        for (qsizetype i = 0; i < count; ++i) {
            const char *to = from;
            while (to != end && *to != c)
                ++to;
            setField(i, from, to);
            from = to + 1;
        }
    } else {
        for (qsizetype i = 0; i < count; ++i) {
            const char *to = i + 1 < count ? begin + findIn(line, separator, from - begin) : end;
            setField(i, from, to);
            from = to + separator.size();
        }
    }
    if (!sameLayout) {
        m_lastMessage = message;
        m_lastNumbered = true;
        m_lastNames.clear();
    }
    return message;
}

namespace {

// As the reader makes names: "" is a null string.
QString jsonNameText(QStringView name)
{
    return name.isEmpty() ? QString() : name.toString();
}

// Reads a JSON object or array that stands alone in the text, handing each member in
// document order to onMember (an element of an array has no name), which may take the
// value; false when the text is no such value alone.
bool readJsonMembers(const QString &text, bool *isArray,
                     const std::function<void(QStringView, QVariant &)> &onMember)
{
    JsonLineReader reader(text);
    bool ok = false;
    const QChar first = reader.peek();
    *isArray = first == u'[';
    if (first == u'{')
        ok = reader.readObject(onMember);
    else if (*isArray)
        ok = reader.readArray([&onMember](QVariant &value) { onMember(QStringView(), value); });
    reader.skipWhitespace();
    return ok && reader.atEnd();
}

} // namespace

Message LineParser::parseJsonMessage(const QString &text)
{
    Message message;
    bool isArray = false;
    qsizetype index = 0;
    const bool ok = readJsonMembers(text, &isArray, [&](QStringView name, QVariant &value) {
        message.set(isArray ? QString::number(index++) : jsonNameText(name), value);
    });
    return ok ? message : Message();
}

Message LineParser::readJsonLine(const QString &text)
{
    // While the members name those of the previous value, in the same order, its layout
    // takes their values; from the first other name on the message is one of its own.
    const QList<Message::Entry> &last = m_lastJson.entries();
    Message message = m_lastJson;
    bool sameSoFar = true;
    qsizetype index = 0;
    bool isArray = false;
    // The first n entries of the message; the rest held the previous values.
    auto keepFirst = [&message](qsizetype n) {
        Message head;
        head.reserve(n);
        for (qsizetype i = 0; i < n; ++i)
            head.append(message.entries().at(i).first, message.entries().at(i).second); // distinct
        message = head;
    };
    const bool ok = readJsonMembers(text, &isArray, [&](QStringView name, QVariant &value) {
        if (sameSoFar && index < last.size() && isArray == m_lastJsonArray
            && (isArray || name == last.at(index).first)) {
            message.valueAt(int(index++)).swap(value);
            return;
        }
        if (sameSoFar) {
            sameSoFar = false;
            keepFirst(index);
        }
        message.set(isArray ? QString::number(index) : jsonNameText(name), value);
        ++index;
    });
    if (!ok)
        return Message();
    if (sameSoFar && index > 0 && index == last.size())
        return message;
    if (sameSoFar)
        keepFirst(index);
    m_lastJson = message;
    m_lastJsonArray = isArray;
    return message;
}

} // namespace vtl
