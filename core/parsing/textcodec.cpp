/*
 * Converts between bytes and QString for UTF-8, GBK and ASCII, and builds the bytes of an outgoing
 * text line. The decoders never fail: they write into a buffer of one UTF-16 unit per input byte,
 * put U+FFFD where bytes are malformed, and cut the buffer to the length used. Encoding to GBK
 * goes through a reverse table derived from gbkTable on first use. encodeLine and
 * lineTerminatorBytes read encoding and terminator from the same settings, so both agree on the
 * line end.
 */
#include "core/parsing/textcodec.h"

#include "core/i18n/translator.h"

#include <QJsonValue>
#include <array>
#include <memory>

namespace vtl {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// UTF-16 code unit -> GBK two-byte code (lead high, trail low), 0 for none. A flat array
// rather than a hash: 128 KiB, one index per character and no hashing on the send path.
using GbkReverseTable = std::array<quint16, 0x10000>;

const GbkReverseTable &gbkReverseTable()
{
    // Function-local static: built once, lazily, on the first GBK encoding; the compiler
    // makes the initialisation thread-safe.
    static const std::unique_ptr<const GbkReverseTable> table = [] {
        // Allocated on the heap, as 128 KiB is a lot for a thread's stack.
        auto t = std::make_unique<GbkReverseTable>();
        t->fill(0);
        for (int lead = 0x81; lead <= 0xFE; ++lead) {
            for (int trail = 0x40; trail <= 0xFE; ++trail) {
                // The index is negative for trail 0x7F, which lies inside the loop's range but is
                // no GBK trail byte.
                const int index = gbkCellIndex(uchar(lead), uchar(trail));
                if (index < 0 || gbkTable[index] == 0)
                    continue;
                // A later cell replaces an earlier one for the same character.
                (*t)[gbkTable[index]] = quint16((lead << 8) | trail);
            }
        }
        return std::unique_ptr<const GbkReverseTable>(std::move(t));
    }();
    return *table;
}

struct LineSettings
{
    QString encoding;
    QString terminator;
};

// The encoding is lower-cased because later comparisons are exact, so "GBK" works too. A missing
// or non-text value gives UTF-8 and "\n"; an empty terminator text is kept and adds nothing to the
// line.
LineSettings readLineSettings(const QJsonObject &parserConfig)
{
    const QJsonValue enc = parserConfig.value(QStringLiteral("encoding"));
    const QJsonValue term = parserConfig.value(QStringLiteral("terminator"));
    return {enc.isString() ? enc.toString().toLower() : QStringLiteral("utf-8"),
            term.isString() ? term.toString() : QStringLiteral("\n")};
}

} // namespace

bool hasNonAscii(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return true;
    }
    return false;
}

const QStringList &textEncodingNames()
{
    static const QStringList names{QStringLiteral("utf-8"), QStringLiteral("gbk"),
                                   QStringLiteral("ascii")};
    return names;
}

QString decodeText(const QByteArray &bytes, const QString &encoding)
{
    if (encoding == QLatin1String("ascii")) {
        // The buffer may start uninitialised because the loop writes exactly one unit for each
        // byte.
        QString out(bytes.size(), Qt::Uninitialized);
        char16_t *dst = reinterpret_cast<char16_t *>(out.data());
        for (const char b : bytes)
            *dst++ = uchar(b) < 0x80 ? char16_t(uchar(b)) : kReplacement;
        return out;
    }
    if (encoding == QLatin1String("gbk"))
        return decodeGbk(bytes);
    return decodeUtf8(bytes);
}

QString decodeUtf8(const QByteArray &bytes)
{
    return decodeUtf8(bytes, nullptr);
}

QString decodeUtf8(const QByteArray &bytes, bool *valid)
{
    bool wellFormed = true;
    // Every byte gives at most one UTF-16 unit (a four-byte sequence gives two), so the
    // output never outgrows the input.
    const qsizetype n = bytes.size();
    // Plain char may be signed, and bytes from 0x80 up would then compare as negative.
    const uchar *src = reinterpret_cast<const uchar *>(bytes.constData());
    QString out(n, Qt::Uninitialized);
    char16_t *const begin = reinterpret_cast<char16_t *>(out.data());
    char16_t *dst = begin;
    qsizetype i = 0;
    while (i < n) {
        const uchar lead = src[i];
        if (lead < 0x80) {
            *dst++ = lead;
            ++i;
            continue;
        }
        int need;
        char32_t cp;
        uchar lo = 0x80, hi = 0xBF; // range of the first continuation byte
        // 0xC0 and 0xC1 could only start overlong forms of ASCII, so they fall through to the
        // invalid branch, as do stray continuation bytes and 0xF5 and above.
        if (lead >= 0xC2 && lead <= 0xDF) {
            need = 1;
            cp = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            need = 2;
            cp = lead & 0x0F;
            // The narrowed range after 0xE0 shuts out overlong forms below U+0800; the one after
            // 0xED shuts out the surrogates U+D800 to U+DFFF.
            if (lead == 0xE0)
                lo = 0xA0;
            else if (lead == 0xED)
                hi = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            need = 3;
            cp = lead & 0x07;
            // After 0xF0 this bars overlong forms below U+10000, after 0xF4 values above U+10FFFF.
            if (lead == 0xF0)
                lo = 0x90;
            else if (lead == 0xF4)
                hi = 0x8F;
        } else {
            *dst++ = kReplacement;
            wellFormed = false;
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        bool complete = true;
        for (int k = 0; k < need; ++k, ++j) {
            if (j >= n || src[j] < lo || src[j] > hi) {
                complete = false;
                break;
            }
            // Each continuation byte adds six bits: E4 BD A0 goes 0x4, 0x13D, 0x4F60. Only the
            // first one has a special range, so the bounds widen again afterwards.
            cp = (cp << 6) | (src[j] & 0x3F);
            lo = 0x80;
            hi = 0xBF;
        }
        if (!complete) {
            // One U+FFFD for the lead byte and the continuation bytes accepted so far;
            // resume at the offending byte.
            *dst++ = kReplacement;
            wellFormed = false;
            // j is at least i + 1, so the loop always advances. E4 BD 41 gives one U+FFFD, then
            // "A".
            i = j;
            continue;
        }
        if (cp > 0xFFFF) {
            // Splits the value into a surrogate pair: U+1F600 leaves 0xF600, which gives 0xD83D
            // and 0xDE00.
            cp -= 0x10000;
            *dst++ = char16_t(0xD800 + (cp >> 10));
            *dst++ = char16_t(0xDC00 + (cp & 0x3FF));
        } else {
            *dst++ = char16_t(cp);
        }
        i = j;
    }
    out.truncate(dst - begin);
    if (valid)
        *valid = wellFormed;
    return out;
}

// Takes ASCII bytes singly and other bytes in pairs. A pair counts only when its cell is mapped; a
// lead byte at the very end has no partner and becomes U+FFFD.
QString decodeGbk(const QByteArray &bytes)
{
    const qsizetype n = bytes.size();
    const uchar *src = reinterpret_cast<const uchar *>(bytes.constData());
    QString out(n, Qt::Uninitialized);
    char16_t *const begin = reinterpret_cast<char16_t *>(out.data());
    char16_t *dst = begin;
    qsizetype i = 0;
    while (i < n) {
        const uchar lead = src[i];
        if (lead < 0x80) {
            *dst++ = lead;
            ++i;
            continue;
        }
        if (i + 1 < n) {
            const int index = gbkCellIndex(lead, src[i + 1]);
            if (index >= 0 && gbkTable[index] != 0) {
                *dst++ = gbkTable[index];
                i += 2;
                continue;
            }
        }
        // The second byte of a bad pair is examined again on its own.
        *dst++ = kReplacement;
        // Skipping one byte only keeps an ASCII byte after a bad lead: FF 41 gives U+FFFD and "A".
        ++i;
    }
    out.truncate(dst - begin);
    return out;
}

QByteArray encodeGbk(const QString &text)
{
    const GbkReverseTable &reverse = gbkReverseTable();
    QByteArray out;
    out.reserve(text.size() * 2);
    const qsizetype n = text.size();
    const char16_t *src = reinterpret_cast<const char16_t *>(text.constData());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = src[i];
        if (u < 0x80) {
            out.append(char(u));
            continue;
        }
        // Zero can mean "no code" because the smallest GBK pair is 0x8140.
        const quint16 code = reverse[u];
        if (code != 0) {
            out.append(char(code >> 8));
            out.append(char(code & 0xFF));
            continue;
        }
        out.append('?');
        if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(src[i + 1]))
            ++i; // the pair gives a single "?"
    }
    return out;
}

QByteArray encodeText(const QString &text, const QString &encoding)
{
    if (encoding == QLatin1String("gbk"))
        return encodeGbk(text);
    // "ascii" comes here too: for pure ASCII text the UTF-8 bytes are the same. The check for
    // other characters is in encodeLine, not here.
    return text.toUtf8();
}

std::optional<QByteArray> encodeLine(const QString &text, const QJsonObject &parserConfig,
                                     QString *error)
{
    const LineSettings s = readLineSettings(parserConfig);
    // The terminator is checked as well as the text, since both go out in the same encoding.
    if (s.encoding == QLatin1String("ascii") && (hasNonAscii(text) || hasNonAscii(s.terminator))) {
        if (error)
            *error = translateText("发送内容或行结束符包含 ASCII 无法编码的字符");
        return std::nullopt;
    }
    return encodeText(text, s.encoding) + encodeText(s.terminator, s.encoding);
}

// Gives the same bytes that encodeLine puts after the text, for callers that need the line end
// alone.
QByteArray lineTerminatorBytes(const QJsonObject &parserConfig)
{
    const LineSettings s = readLineSettings(parserConfig);
    return encodeText(s.terminator, s.encoding);
}

} // namespace vtl
