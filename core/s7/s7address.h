#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace vtl {

enum class S7Area { DB = 0, M = 1, I = 2, Q = 3 };

// A parsed Classic S7 absolute address.
struct S7Address
{
    S7Area area = S7Area::DB;
    int dbNumber = 0;   // 1..65535 for DB, 0 otherwise
    int byteOffset = 0; // 0..2097151
    int bit = -1;       // 0..7 for a bit address, -1 otherwise
    int width = 1;      // bytes: 1 bit or B, 2 W, 4 D
    QString text;       // canonical form, e.g. DB1.DBD4, M0.0
};

enum class S7DataKind { Bool = 0, Byte = 1, SInt = 2, Word = 3, Int = 4, DWord = 5, DInt = 6, Real = 7 };

struct S7DataType
{
    S7DataKind kind = S7DataKind::Real;
    int width = 4;
    QString name = QStringLiteral("REAL");
};

namespace S7 {

// What bindings, data points, read items and writes carry: where, how, how often.
struct Address
{
    S7Address address;
    S7DataType type;
    int period = 0; // ms, 0..60000; 0 = the card's period
};

} // namespace S7

bool parseS7Address(const QString &text, S7Address *address, QString *error);
// "DB1", "M", "I" or "Q".
QString s7AreaText(const S7Address &address);
bool s7DataTypeFromName(const QString &name, S7DataType *type, QString *error);
QStringList s7DataTypeNames();
// Invalid when too few bytes are given or a BOOL bit is above 7. Big-endian.
QVariant decodeS7Value(const char *bytes, int count, const S7DataType &type, int bit);
inline QVariant decodeS7Value(const QByteArray &bytes, const S7DataType &type, int bit)
{
    return decodeS7Value(bytes.constData(), int(bytes.size()), type, bit);
}
// Exactly type.width big-endian bytes.
bool parseS7WriteValue(const QVariant &value, const S7DataType &type, QByteArray *bytes,
                       QString *error);

} // namespace vtl
