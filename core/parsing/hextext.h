#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace vtl {

// The value of one HEX digit of either case, or -1.
constexpr int hexDigitValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

inline bool isHexDigit(QChar c)
{
    return hexDigitValue(c.unicode()) >= 0;
}

// The bytes a HEX text spells; white space anywhere is ignored and an odd digit
// count is padded with a "0" in front. No value when a character is not a digit.
std::optional<QByteArray> hexToBytes(const QString &text);
// hexToBytes, or empty bytes when the text is not HEX.
QByteArray hexToByteArray(const QString &text);
// Upper-case digits, two per byte, one space between bytes when spaced.
QString bytesToHex(const QByteArray &bytes, bool spaced);

} // namespace vtl
