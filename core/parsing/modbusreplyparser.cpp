#include "core/parsing/modbusreplyparser.h"

#include <QHash>

#include <charconv>
#include <iterator>

namespace vtl {

namespace {

bool isCountedRead(int function)
{
    return function == 1 || function == 2 || function == 3 || function == 4 || function == 17
        || function == 23;
}

bool isRegisterRead(int function)
{
    return function == 3 || function == 4 || function == 23;
}

bool isBitRead(int function)
{
    return function == 1 || function == 2;
}

qint64 replyWord(const QByteArray &bytes, int at)
{
    return (quint8(bytes[at]) << 8) | quint8(bytes[at + 1]);
}

const QHash<int, QString> &areaPrefixes()
{
    static const QHash<int, QString> prefixes{
        {1, QStringLiteral("co")}, {2, QStringLiteral("di")}, {3, QStringLiteral("hr")},
        {4, QStringLiteral("ir")}, {23, QStringLiteral("hr")},
    };
    return prefixes;
}

QVariant number(qint64 value)
{
    return QVariant(qlonglong(value));
}

} // namespace

int fixedReplyBody(int function)
{
    switch (function) {
    case 5:
    case 6:
    case 8:
    case 15:
    case 16:
        return 5;
    case 7:
    case 0x81:
    case 0x82:
    case 0x83:
    case 0x84:
    case 0x85:
    case 0x86:
    case 0x87:
    case 0x88:
    case 0x8F:
    case 0x90:
    case 0x91:
    case 0x96:
    case 0x97:
        return 2;
    case 22:
        return 7;
    default:
        return 0;
    }
}

int modbusReplyPduLength(QByteArrayView pdu)
{
    const int function = quint8(pdu[0]);
    if (isCountedRead(function)) {
        const int count = quint8(pdu[1]);
        if (count < 1 || count > 250 || (isRegisterRead(function) && count % 2 != 0))
            return 0;
        return count + 2;
    }
    return fixedReplyBody(function);
}

int rtuReplyLength(QByteArrayView bytes, qsizetype at)
{
    if (bytes.size() - at < 3)
        return -1;
    const int slave = quint8(bytes[at]);
    if (slave == 0 || slave > 247)
        return 0;
    const int pdu = modbusReplyPduLength(bytes.sliced(at + 1));
    return pdu != 0 ? pdu + 3 : 0;
}

bool replyFitsRead(int function, const QByteArray &data, const PairedRead &read)
{
    const qsizetype items = qMax<qsizetype>(0, data.size() - 1);
    if (isRegisterRead(function))
        return read.count == items / 2;
    if (isBitRead(function))
        return (qint64(read.count) + 7) / 8 == items;
    return true;
}

namespace {

// "reg0".."reg124" and "coil0".."coil1999", made once: a reply names every value, and
// formatting the names per reply was most of the decode time.
QStringList numberedNames(const char *stem, int count)
{
    QStringList names;
    names.reserve(count);
    for (int i = 0; i < count; ++i)
        names.append(QLatin1String(stem) + QString::number(i));
    return names;
}

// The name of item i of a read: the caller's field name, else "reg<i>" or "coil<i>". The
// names are handed out by reference, a copy each less per value; `scratch` holds a name
// past the tables, which no reply of a device reaches.
const QString &itemName(bool registers, qsizetype i, const QStringList &fieldNames,
                        QString &scratch)
{
    static const QStringList registerNames = numberedNames("reg", 125);
    static const QStringList coilNames = numberedNames("coil", 2000);
    if (i < fieldNames.size())
        return fieldNames[i];
    const QStringList &names = registers ? registerNames : coilNames;
    if (i < names.size())
        return names[i];
    scratch = (registers ? QStringLiteral("reg%1") : QStringLiteral("coil%1")).arg(i);
    return scratch;
}

// "hr100": the area prefix and the address. A poll reads the same blocks again and again,
// so the names are kept (per thread, as decoders run on any), up to a bound that a
// device's whole map does not reach; past it, the name is made in `scratch`. The
// reference holds until the next call.
const QString &addressName(int function, const QString &prefix, qint64 address,
                           QString &scratch)
{
    constexpr qsizetype kMaxKept = 8192;
    thread_local QHash<qint64, QString> kept;
    const qint64 key = (address << 8) | function;
    const auto it = kept.constFind(key);
    if (it != kept.constEnd())
        return *it;
    char digits[24];
    const char *end = std::to_chars(std::begin(digits), std::end(digits), address).ptr;
    scratch.clear();
    scratch.reserve(prefix.size() + (end - digits));
    scratch.append(prefix);
    scratch.append(QLatin1StringView(digits, end - digits));
    if (kept.size() < kMaxKept)
        return *kept.insert(key, scratch);
    return scratch;
}

} // namespace

Message decodeModbusPdu(int slave, int function, const QByteArray &data,
                        const QStringList &fieldNames, std::optional<PairedRead> paired)
{
    const bool registers = isRegisterRead(function);
    const bool bits = isBitRead(function);
    // Data items of a read: registers of two bytes, or eight bits per byte.
    const qsizetype items = registers ? qMax<qsizetype>(0, (data.size() - 1) / 2)
                          : bits      ? qMax<qsizetype>(0, data.size() - 1) * 8
                                      : 0;
    const auto item = [&data, registers](qsizetype i) -> qint64 {
        return registers ? replyWord(data, int(1 + 2 * i))
                         : (quint8(data[1 + i / 8]) >> (i % 8)) & 1;
    };
    const bool pairs = paired && (registers || bits) && replyFitsRead(function, data, *paired);

    Message message;
    message.reserve(2 + items + (pairs ? 1 + qMin<qsizetype>(paired->count, items) : 0));
    // The names a reply gives itself never repeat; only a caller's field names may repeat
    // one of them (or each other), and then the later value takes the earlier place.
    const bool distinct = fieldNames.isEmpty();
    const auto put = [&message, distinct](const QString &name, qint64 value) {
        if (distinct)
            message.append(name, number(value));
        else
            message.set(name, number(value));
    };
    put(QStringLiteral("slave"), slave);
    put(QStringLiteral("fc"), function);

    if (registers || bits) {
        QString scratch;
        for (qsizetype i = 0; i < items; ++i)
            put(itemName(registers, i, fieldNames, scratch), item(i));
    } else if (function >= 0x80) {
        message.set(QStringLiteral("error"), number(data.isEmpty() ? 0 : quint8(data[0])));
        if (paired)
            message.set(QStringLiteral("start"), number(paired->start));
    } else if (function == 7) {
        if (!data.isEmpty())
            message.set(QStringLiteral("status"), number(quint8(data[0])));
    } else if (function == 8) {
        if (data.size() >= 4) {
            message.set(QStringLiteral("subfunction"), number(replyWord(data, 0)));
            message.set(QStringLiteral("data"), number(replyWord(data, 2)));
        }
    } else if (function == 17) {
        const QByteArray rest = data.mid(1);
        if (!rest.isEmpty()) {
            message.set(QStringLiteral("id"), number(quint8(rest[0])));
            message.set(QStringLiteral("run"),
                        number(rest.size() > 1 && quint8(rest[1]) == 0xFF ? 1 : 0));
            message.set(QStringLiteral("extra"), QString::fromLatin1(rest.mid(2).toHex()));
        }
    } else if (function == 22) {
        if (data.size() >= 6) {
            message.set(QStringLiteral("address"), number(replyWord(data, 0)));
            message.set(QStringLiteral("andMask"), number(replyWord(data, 2)));
            message.set(QStringLiteral("orMask"), number(replyWord(data, 4)));
        }
    } else if (data.size() >= 4) {
        message.set(QStringLiteral("address"), number(replyWord(data, 0)));
        message.set(QStringLiteral("value"), number(replyWord(data, 2)));
    }

    if (pairs) {
        const QString prefix = areaPrefixes().value(function);
        put(QStringLiteral("start"), paired->start);
        QString scratch;
        for (qsizetype m = 0; m < paired->count && m < items; ++m)
            put(addressName(function, prefix, qint64(paired->start) + m, scratch), item(m));
    }
    return message;
}

} // namespace vtl
