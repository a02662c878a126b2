/*
 * Converts S7 address and type names from text, and S7 values between QVariant and big-endian
 * bytes. The kTypes table drives the type lookup, the name list and the integer write ranges.
 * Address and type are parsed separately, and comparing their widths is left to the caller.
 * decodeS7Value and parseS7WriteValue are the two directions of one byte layout. The parsing
 * functions write their output only on success, when they also clear the error text.
 */
#include "core/s7/s7address.h"

#include "core/common/errortext.h"
#include "core/i18n/translator.h"

#include <QRegularExpression>
#include <cmath>
#include <cstring>
#include <optional>

namespace vtl {

namespace {

// 2^21 - 1, the index of the last byte that an address may touch.
constexpr quint64 kMaxByteOffset = 2097151;

// The bounds are doubles, which hold every 32-bit integer exactly. Only the integer branch of
// parseS7WriteValue reads them; BOOL and REAL test their own limits there.
struct TypeRow
{
    const char *name;
    S7DataKind kind;
    int width;
    double low;
    double high;
};

// The names must be upper case, because the lookup upper-cases its input before comparing. The row
// order is the order s7DataTypeNames returns.
const TypeRow kTypes[] = {
    {"BOOL", S7DataKind::Bool, 1, 0, 1},
    {"BYTE", S7DataKind::Byte, 1, 0, 255},
    {"SINT", S7DataKind::SInt, 1, -128, 127},
    {"WORD", S7DataKind::Word, 2, 0, 65535},
    {"INT", S7DataKind::Int, 2, -32768, 32767},
    {"DWORD", S7DataKind::DWord, 4, 0, 4294967295.0},
    {"DINT", S7DataKind::DInt, 4, -2147483648.0, 2147483647.0},
    {"REAL", S7DataKind::Real, 4, -3.4028234663852886e38, 3.4028234663852886e38},
};

// Everything but B and W counts as 4 bytes, which holds only because the address patterns let no
// letter but B, W or D through.
int widthOf(QChar letter)
{
    return letter == u'B' ? 1 : letter == u'W' ? 2 : 4;
}

S7Area areaOf(QChar letter)
{
    return letter == u'M' ? S7Area::M : letter == u'I' ? S7Area::I : S7Area::Q;
}

// A number as the settings and write values carry it: integers, floats or text.
std::optional<double> numericValue(const QVariant &value)
{
    // Bool is not in the list, so a true or false is refused for numeric types; the BOOL branch of
    // parseS7WriteValue handles it before coming here.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::QString:
        break;
    default:
        return std::nullopt;
    }
    bool ok = false;
    const double d = value.toDouble(&ok);
    // Text such as "inf" or "nan" converts with ok set, so finiteness needs its own test.
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

} // namespace

// Matches the upper-cased text against four anchored patterns and then rebuilds a canonical
// spelling from the numbers: " db01.dbx4.3 " gives DB 1, byte 4, bit 3 and the text DB1.DBX4.3.
bool parseS7Address(const QString &text, S7Address *address, QString *error)
{
    static const QRegularExpression dbBit(QStringLiteral("^DB([0-9]+)\\.DBX([0-9]+)\\.([0-7])$"));
    static const QRegularExpression dbWord(QStringLiteral("^DB([0-9]+)\\.DB([BWD])([0-9]+)$"));
    // The X is optional here, so MX0.1 and M0.1 give the same address and text.
    static const QRegularExpression areaBit(QStringLiteral("^([MIQ])X?([0-9]+)\\.([0-7])$"));
    static const QRegularExpression areaWord(QStringLiteral("^([MIQ])([BWD])([0-9]+)$"));

    const QString upper = text.trimmed().toUpper();
    S7Address out;
    QString dbDigits;
    QString offsetDigits;
    QRegularExpressionMatch m;
    if ((m = dbBit.match(upper)).hasMatch()) {
        out.area = S7Area::DB;
        dbDigits = m.captured(1);
        offsetDigits = m.captured(2);
        out.bit = m.captured(3).toInt();
        out.width = 1;
    } else if ((m = dbWord.match(upper)).hasMatch()) {
        out.area = S7Area::DB;
        dbDigits = m.captured(1);
        out.width = widthOf(m.captured(2).at(0));
        offsetDigits = m.captured(3);
    } else if ((m = areaBit.match(upper)).hasMatch()) {
        out.area = areaOf(m.captured(1).at(0));
        offsetDigits = m.captured(2);
        out.bit = m.captured(3).toInt();
        out.width = 1;
    } else if ((m = areaWord.match(upper)).hasMatch()) {
        out.area = areaOf(m.captured(1).at(0));
        out.width = widthOf(m.captured(2).at(0));
        offsetDigits = m.captured(3);
    } else {
        return setError(error,
                        translateText("无效 S7 地址：%1（示例 DB1.DBX0.0、DB1.DBD4、M0.0、QW2）").arg(text));
    }

    bool ok = false;
    const quint64 offset = offsetDigits.toULongLong(&ok);
    // The whole value must fit, not just its first byte: a 4-byte value at 2097148 ends exactly at
    // the limit and passes, at 2097149 it fails. Testing the offset alone first keeps the sum from
    // wrapping; ok is false when the digits overflow 64 bits.
    if (!ok || offset > kMaxByteOffset || offset + quint64(out.width) > kMaxByteOffset + 1)
        return setError(error, translateText("S7 字节偏移超出范围：%1").arg(text));
    out.byteOffset = int(offset);
    if (out.area == S7Area::DB) {
        const quint64 db = dbDigits.toULongLong(&ok);
        if (!ok || db < 1 || db > 65535)
            return setError(error, translateText("DB 编号必须为 1–65535：%1").arg(text));
        out.dbNumber = int(db);
    }

    // A DB prefix already ends in the second "DB", so "D4" completes DB1.DBD4 and "X0.0" completes
    // DB1.DBX0.0. The other areas add their letter or bit directly, as in MW2 or M0.0.
    const QString prefix = out.area == S7Area::DB
                               ? QStringLiteral("DB%1.DB").arg(out.dbNumber)
                               : s7AreaText(out);
    if (out.bit < 0) {
        const QChar letter = out.width == 1 ? u'B' : out.width == 2 ? u'W' : u'D';
        out.text = prefix + letter + QString::number(out.byteOffset);
    } else {
        out.text = prefix + (out.area == S7Area::DB ? QStringLiteral("X") : QString())
                   + QString::number(out.byteOffset) + QLatin1Char('.') + QString::number(out.bit);
    }
    if (address)
        *address = out;
    if (error)
        error->clear();
    return true;
}

QString s7AreaText(const S7Address &address)
{
    switch (address.area) {
    case S7Area::DB: return QStringLiteral("DB%1").arg(address.dbNumber);
    case S7Area::M: return QStringLiteral("M");
    case S7Area::I: return QStringLiteral("I");
    case S7Area::Q: return QStringLiteral("Q");
    }
    return QString();
}

// The name stored in type comes from the table, so " real " yields "REAL".
bool s7DataTypeFromName(const QString &name, S7DataType *type, QString *error)
{
    const QString upper = name.trimmed().toUpper();
    for (const TypeRow &row : kTypes) {
        if (upper == QLatin1String(row.name)) {
            if (type)
                *type = S7DataType{row.kind, row.width, QString::fromLatin1(row.name)};
            if (error)
                error->clear();
            return true;
        }
    }
    return setError(error, translateText("不支持的数据类型：%1").arg(name));
}

QStringList s7DataTypeNames()
{
    QStringList names;
    for (const TypeRow &row : kTypes)
        names.append(QString::fromLatin1(row.name));
    return names;
}

// Extra bytes are ignored and bit matters for BOOL alone. All integer kinds come back as qint64,
// so a DWORD above 2147483647 stays positive.
QVariant decodeS7Value(const char *bytes, int count, const S7DataType &type, int bit)
{
    if (!bytes || count <= 0 || count < type.width)
        return QVariant();
    // Going through uchar keeps a byte such as 0xFF at 255; a signed char would spread its sign
    // over the upper bits.
    const auto b = [bytes](int i) { return quint32(uchar(bytes[i])); };
    switch (type.kind) {
    case S7DataKind::Bool:
        if (bit < 0 || bit > 7)
            return QVariant();
        return bool((b(0) >> bit) & 1);
    case S7DataKind::Byte: return qint64(b(0));
    case S7DataKind::SInt: return qint64(qint8(b(0)));
    case S7DataKind::Word: return qint64((b(0) << 8) | b(1));
    // The cast to 16 bits restores the sign: bytes FF FE make 0xFFFE, which reads as -2.
    case S7DataKind::Int: return qint64(qint16((b(0) << 8) | b(1)));
    case S7DataKind::DWord: return qint64((b(0) << 24) | (b(1) << 16) | (b(2) << 8) | b(3));
    case S7DataKind::DInt: return qint64(qint32((b(0) << 24) | (b(1) << 16) | (b(2) << 8) | b(3)));
    case S7DataKind::Real: {
        const quint32 bits = (b(0) << 24) | (b(1) << 16) | (b(2) << 8) | b(3);
        float f;
        // Copies the bit pattern without converting the number: bytes 41 20 00 00 become 10.0.
        std::memcpy(&f, &bits, sizeof f);
        return double(f);
    }
    }
    return QVariant();
}

// With bytes null this only checks the value, which is how checkS7Command uses it.
bool parseS7WriteValue(const QVariant &value, const S7DataType &type, QByteArray *bytes,
                       QString *error)
{
    static const QRegularExpression integerText(QStringLiteral("^[+-]?[0-9]+$"));
    const auto refuse = [&]() {
        return setError(error, translateText("值“%1”无效或超出 %2 范围").arg(value.toString(), type.name));
    };
    // The row is found by kind, so the output length comes from the table and not from type.width.
    const TypeRow *row = nullptr;
    for (const TypeRow &r : kTypes) {
        if (r.kind == type.kind)
            row = &r;
    }
    if (!row)
        return refuse();
    QByteArray out(row->width, '\0');

    if (type.kind == S7DataKind::Bool) {
        if (value.typeId() == QMetaType::Bool) {
            out[0] = value.toBool() ? 1 : 0;
        } else if (value.typeId() == QMetaType::QString) {
            const QString t = value.toString().trimmed().toLower();
            if (t == QLatin1String("true") || t == QLatin1String("1"))
                out[0] = 1;
            else if (t == QLatin1String("false") || t == QLatin1String("0"))
                out[0] = 0;
            else
                return refuse();
        } else {
            const std::optional<double> n = numericValue(value);
            // Numbers other than 0 and 1 are refused, not read as true; 2 and 0.5 both fail.
            if (!n || (*n != 0.0 && *n != 1.0))
                return refuse();
            out[0] = *n == 1.0 ? 1 : 0;
        }
    } else if (type.kind == S7DataKind::Real) {
        const std::optional<double> n = numericValue(value);
        // Checked before the cast, since converting a double outside the float range is undefined.
        if (!n || std::fabs(*n) > 3.4028234663852886e38)
            return refuse();
        const float f = float(*n);
        quint32 bits;
        std::memcpy(&bits, &f, sizeof bits);
        for (int i = 0; i < 4; ++i)
            out[i] = char(bits >> (24 - 8 * i));
    } else {
        // Text for an integer type must be plain digits with an optional sign, so "1.0" and "1e3"
        // fail although the number 1.0 passes.
        if (value.typeId() == QMetaType::QString
            && !integerText.match(value.toString().trimmed()).hasMatch()) {
            return refuse();
        }
        const std::optional<double> n = numericValue(value);
        if (!n || *n != std::floor(*n) || *n < row->low || *n > row->high)
            return refuse();
        // The step through qint64 gives negative numbers their two's complement: -2 becomes
        // 0xFFFFFFFE, and for an INT the loop writes its low two bytes, FF FE.
        const quint32 bits = quint32(qint64(*n));
        for (int i = 0; i < row->width; ++i)
            out[i] = char(bits >> (8 * (row->width - 1 - i)));
    }
    if (bytes)
        *bytes = out;
    if (error)
        error->clear();
    return true;
}

} // namespace vtl
