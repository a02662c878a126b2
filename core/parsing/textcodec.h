#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

// Text encodings: UTF-8, GBK and ASCII by name, decoded and encoded by the
// system's own routines (no platform code-page support).
namespace vtl {

// GBK double-byte table: lead 0x81-0xFE (126 rows) x trail 0x40-0x7E, 0x80-0xFE (190 columns).
constexpr int kGbkLeadCount = 126;
constexpr int kGbkTrailCount = 190;
constexpr int kGbkCellCount = kGbkLeadCount * kGbkTrailCount; // 23,940
constexpr int kGbkMappedCount = 21791;

// UTF-16 code unit of each cell, 0 when unmapped (gbktable.cpp, generated).
extern const quint16 gbkTable[kGbkCellCount];

// Index of (lead, trail) in gbkTable, or -1 when the pair is no GBK two-byte code.
constexpr int gbkCellIndex(uchar lead, uchar trail)
{
    if (lead < 0x81 || lead > 0xFE || trail < 0x40 || trail > 0xFE || trail == 0x7F)
        return -1;
    return (lead - 0x81) * kGbkTrailCount + (trail - 0x40) - (trail > 0x7F ? 1 : 0);
}

// Whether some character lies outside 7-bit ASCII.
bool hasNonAscii(const QString &text);

// "utf-8", "gbk", "ascii", in that order.
const QStringList &textEncodingNames();

// "ascii": one character per byte, U+FFFD for bytes >= 0x80; "gbk": decodeGbk; else decodeUtf8.
// The name is compared exactly.
QString decodeText(const QByteArray &bytes, const QString &encoding);
QString decodeUtf8(const QByteArray &bytes);
// The same; *valid tells whether every sequence was well formed, that is, whether no
// U+FFFD had to stand in for bad bytes.
QString decodeUtf8(const QByteArray &bytes, bool *valid);
QString decodeGbk(const QByteArray &bytes);

QByteArray encodeGbk(const QString &text);
// "gbk": encodeGbk; any other name: UTF-8.
QByteArray encodeText(const QString &text, const QString &encoding);

// Text followed by the configuration's terminator, in its encoding; fails for non-ASCII
// content under "ascii".
std::optional<QByteArray> encodeLine(const QString &text, const QJsonObject &parserConfig,
                                     QString *error);
QByteArray lineTerminatorBytes(const QJsonObject &parserConfig);

} // namespace vtl
