#include "core/can/cansignaldef.h"

#include "core/common/decimaltext.h"
#include "core/common/errortext.h"
#include "core/i18n/translator.h"
#include "core/parsing/hextext.h"

#include <QLocale>
#include <QRegularExpression>
#include <QtEndian>
#include <cmath>
#include <cstring>
#include <limits>

namespace vtl {

namespace {

constexpr int kMaxStartBit = 32767;
constexpr int kMaxAsciiBits = 2040;
constexpr qint64 kMaxPayloadBytes = 4096;

quint64 maxUnsignedRaw(int bits)
{
    return bits >= 64 ? ~quint64(0) : (quint64(1) << bits) - 1;
}

qint64 minSignedRaw(int bits)
{
    return bits >= 64 ? std::numeric_limits<qint64>::min() : -(qint64(1) << (bits - 1));
}

qint64 maxSignedRaw(int bits)
{
    return bits >= 64 ? std::numeric_limits<qint64>::max() : (qint64(1) << (bits - 1)) - 1;
}

bool isIntegral(double v)
{
    return std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 9e18;
}

// Sign-extends the low `bits` bits of raw.
qint64 signExtend(quint64 raw, int bits)
{
    if (bits < 64 && (raw & (quint64(1) << (bits - 1))))
        raw |= ~maxUnsignedRaw(bits);
    return qint64(raw);
}

// A strict hex reader: the Qt one also takes blanks, prefixes and the like.
std::optional<quint64> readHex(QStringView s)
{
    if (s.isEmpty())
        return std::nullopt;
    quint64 value = 0;
    for (const QChar ch : s) {
        const int v = hexDigitValue(ch.unicode());
        if (v < 0 || (value >> 60) != 0)
            return std::nullopt;
        value = (value << 4) | quint64(v);
    }
    return value;
}

QString shortestNumber(double v)
{
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

QString signalFormatError()
{
    return translateText("信号格式错误");
}

} // namespace

bool CanSignalDef::validate(QString *error) const
{
    if (valueType != CanValueType::Ascii) {
        if (bitLength < 1 || bitLength > 64)
            return setError(error, translateText("信号 %1 的长度必须在 1–64 位之间").arg(name));
        if (valueType == CanValueType::Float && bitLength != 32)
            return setError(error, translateText("信号 %1 是 float，长度必须是 32 位").arg(name));
        if (valueType == CanValueType::Double && bitLength != 64)
            return setError(error, translateText("信号 %1 是 double，长度必须是 64 位").arg(name));
    } else {
        const bool aligned = startBit >= 0 && startBit % 8 == (motorola ? 7 : 0);
        if (bitLength < 8 || bitLength > kMaxAsciiBits || bitLength % 8 != 0 || !aligned) {
            return setError(error,
                            translateText("ASCII 信号 %1 需要字节对齐，长度为 1–255 字节").arg(name));
        }
    }
    if (!fitsPayload(kMaxPayloadBytes))
        return setError(error, translateText("信号 %1 的位置超出 4096 字节").arg(name));
    return true;
}

int CanSignalDef::bytesNeeded() const
{
    const qint64 byteIndex = startBit >= 0 ? startBit / 8 : -((7 - qint64(startBit)) / 8);
    const qint64 inByte = qint64(startBit) - byteIndex * 8;
    const qint64 k = motorola ? 7 - inByte : inByte;
    const qint64 span = k + qint64(bitLength) + 7;
    return int(byteIndex + (span >= 0 ? span / 8 : 0));
}

bool CanSignalDef::fitsPayload(qint64 size) const
{
    const int maxBits = valueType == CanValueType::Ascii ? kMaxAsciiBits : 64;
    return startBit >= 0 && startBit <= kMaxStartBit && bitLength >= 1 && bitLength <= maxBits
           && size >= bytesNeeded();
}

QList<int> CanSignalDef::bitPositions() const
{
    QList<int> out;
    if (bitLength <= 0)
        return out;
    out.reserve(bitLength);
    int p = startBit;
    for (int i = 0; i < bitLength; ++i) {
        out.append(p);
        if (!motorola)
            ++p;
        else
            p = (p % 8 == 0) ? p + 15 : p - 1;
    }
    return out;
}

quint64 CanSignalDef::readRaw(const QByteArray &payload) const
{
    // Whole bytes at once instead of a walk bit by bit: decoding runs for every received
    // frame. The signal's bytes, read in its byte order, hold its bits side by side.
    const uchar *bytes = reinterpret_cast<const uchar *>(payload.constData()) + (startBit >> 3);
    const qsizetype available = payload.size() - (startBit >> 3);
    const int n = qMin(bitLength, 64);
    const int skip = motorola ? 7 - (startBit & 7) : (startBit & 7); // bits ahead of the signal
    const int span = (skip + n + 7) >> 3;                              // 1 to 9 bytes
    quint64 word = 0;
    if (available >= 8) {
        word = motorola ? qFromBigEndian<quint64>(bytes) : qFromLittleEndian<quint64>(bytes);
    } else {
        for (int i = 0; i < span && i < 8; ++i)
            word |= quint64(bytes[i]) << (motorola ? 56 - 8 * i : 8 * i);
    }
    const quint64 mask = n >= 64 ? ~quint64(0) : (quint64(1) << n) - 1;
    if (!motorola) {
        quint64 raw = word >> skip;
        if (span > 8)
            raw |= quint64(bytes[8]) << (64 - skip);
        return raw & mask;
    }
    quint64 top = word << skip;
    if (span > 8)
        top |= quint64(bytes[8]) >> (8 - skip);
    return (top >> (64 - n)) & mask;
}

void CanSignalDef::writeRaw(QByteArray &payload, quint64 raw) const
{
    uchar *bytes = reinterpret_cast<uchar *>(payload.data());
    const int n = qMin(bitLength, 64);
    int p = startBit;
    for (int i = 0; i < n; ++i) {
        const int rawBit = motorola ? n - 1 - i : i;
        const uchar bit = uchar(1u << (p & 7));
        if ((raw >> rawBit) & 1)
            bytes[p >> 3] |= bit;
        else
            bytes[p >> 3] &= uchar(~bit);
        if (!motorola)
            ++p;
        else
            p = (p & 7) == 0 ? p + 15 : p - 1;
    }
}

QVariant CanSignalDef::decode(const QByteArray &payload) const
{
    if (!fitsPayload(payload.size()))
        return QVariant();
    if (valueType == CanValueType::Ascii) {
        QByteArray text = payload.mid(startBit / 8, bitLength / 8);
        const qsizetype nul = text.indexOf('\0');
        if (nul >= 0)
            text.truncate(nul);
        while (!text.isEmpty() && (uchar(text.back()) == 0xFF || text.back() == ' '))
            text.chop(1);
        return QString::fromLatin1(text);
    }
    const quint64 raw = readRaw(payload);
    if (valueType == CanValueType::Float) {
        const quint32 bits = quint32(raw);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return double(f) * factor + offset;
    }
    if (valueType == CanValueType::Double) {
        double d;
        std::memcpy(&d, &raw, sizeof d);
        return d * factor + offset;
    }
    const qint64 signedRaw = isSigned ? signExtend(raw, bitLength) : qint64(raw);
    const bool fitsSigned = isSigned || raw < (quint64(1) << 63);
    if (fitsSigned && isIntegral(factor) && isIntegral(offset)) {
        qint64 product = 0;
        qint64 sum = 0;
        if (!__builtin_mul_overflow(signedRaw, qint64(factor), &product)
            && !__builtin_add_overflow(product, qint64(offset), &sum)) {
            return sum;
        }
    }
    const double rawNumber = isSigned ? double(signedRaw) : double(raw);
    return rawNumber * factor + offset;
}

QString CanSignalDef::valueText(const QByteArray &payload) const
{
    if (valueType != CanValueType::Integer || !valueTable || valueTable->isEmpty()
        || !fitsPayload(payload.size())) {
        return QString();
    }
    const quint64 raw = readRaw(payload);
    const qint64 key = isSigned ? signExtend(raw, bitLength) : qint64(raw);
    return valueTable->value(key);
}

std::optional<quint64> CanSignalDef::rawFromText(const QString &text, QString *error) const
{
    if (valueType == CanValueType::Ascii) {
        setError(error, translateText("信号 %1 需要按 ASCII 字节写入").arg(name));
        return std::nullopt;
    }
    const QString trimmed = text.trimmed();
    const auto outOfRange = [&]() -> std::optional<quint64> {
        setError(error, translateText("信号 %1 的值 %2 超出范围").arg(name, trimmed));
        return std::nullopt;
    };
    const auto invalid = [&]() -> std::optional<quint64> {
        setError(error, translateText("信号 %1 的值无效: %2").arg(name, trimmed));
        return std::nullopt;
    };
    const int bits = qBound(1, bitLength, 64);
    const quint64 maxRaw = maxUnsignedRaw(bits);
    // A signed or unsigned raw value under this signal's range rules.
    const auto fromSigned = [&](qint64 v) -> std::optional<quint64> {
        if (isSigned) {
            if (v < minSignedRaw(bits) || v > maxSignedRaw(bits))
                return outOfRange();
            return quint64(v) & maxRaw;
        }
        if (v < 0 || quint64(v) > maxRaw)
            return outOfRange();
        return quint64(v);
    };

    if (trimmed.size() >= 2 && trimmed.at(0) == u'0'
        && (trimmed.at(1) == u'x' || trimmed.at(1) == u'X')) {
        const QStringView digits = QStringView(trimmed).mid(2);
        if (digits.isEmpty() || !digits.at(0).isLetterOrNumber())
            return invalid();
        const std::optional<quint64> v = readHex(digits);
        if (!v)
            return invalid();
        if (*v > maxRaw)
            return outOfRange();
        return *v;
    }

    if (valueType == CanValueType::Integer && factor == 1.0 && isIntegral(offset)) {
        const qint64 off = qint64(offset);
        if (const std::optional<qint64> v = parseDecimalInt64(trimmed)) {
            qint64 value = 0;
            if (__builtin_sub_overflow(*v, off, &value))
                return outOfRange();
            return fromSigned(value);
        }
        if (const std::optional<quint64> v = parseDecimalUInt64(trimmed)) {
            if (off != 0)
                return outOfRange();
            if (!isSigned && *v <= maxRaw)
                return *v;
            if (isSigned && *v < (quint64(1) << 63))
                return fromSigned(qint64(*v));
            return outOfRange();
        }
    }

    bool isNumber = false;
    const double number = trimmed.toDouble(&isNumber);
    if (isNumber && !trimmed.isEmpty())
        return rawFromPhysical(number, error);

    if (valueType == CanValueType::Integer && valueTable) {
        for (auto it = valueTable->cbegin(); it != valueTable->cend(); ++it) {
            if (it.value() == trimmed)
                return fromSigned(it.key());
        }
    }
    return invalid();
}

std::optional<quint64> CanSignalDef::rawFromPhysical(double value, QString *error) const
{
    const QString valueText = QString::number(value, 'g', 15);
    if (valueType == CanValueType::Ascii) {
        setError(error, translateText("信号 %1 需要按 ASCII 字节写入").arg(name));
        return std::nullopt;
    }
    if (!std::isfinite(value) || factor == 0.0) {
        setError(error, translateText("信号 %1 的值无效: %2").arg(name, valueText));
        return std::nullopt;
    }
    const auto outOfRange = [&]() -> std::optional<quint64> {
        setError(error, translateText("信号 %1 的值 %2 超出范围").arg(name, valueText));
        return std::nullopt;
    };
    const double scaled = (value - offset) / factor;
    if (valueType == CanValueType::Float) {
        if (!std::isfinite(scaled) || std::fabs(scaled) > 3.4028234663852886e38)
            return outOfRange();
        const float f = float(scaled);
        quint32 bits;
        std::memcpy(&bits, &f, sizeof bits);
        return quint64(bits);
    }
    if (valueType == CanValueType::Double) {
        if (!std::isfinite(scaled))
            return outOfRange();
        quint64 bits;
        std::memcpy(&bits, &scaled, sizeof bits);
        return bits;
    }
    const int bits = qBound(1, bitLength, 64);
    const double n = std::round(scaled);
    if (!std::isfinite(n))
        return outOfRange();
    if (isSigned) {
        const double limit = std::ldexp(1.0, bits - 1);
        if (n < -limit || n >= limit)
            return outOfRange();
        return quint64(qint64(n)) & maxUnsignedRaw(bits);
    }
    if (n < 0 || n >= std::ldexp(1.0, bits))
        return outOfRange();
    return quint64(n);
}

std::optional<quint64> CanSignalDef::rawFromInteger(qint64 value, bool valueIsUnsigned) const
{
    const int bits = qBound(1, bitLength, 64);
    const quint64 maxRaw = maxUnsignedRaw(bits);
    if (isSigned) {
        if (valueIsUnsigned && value < 0)
            return std::nullopt; // an unsigned number of 2^63 or more
        if (value < minSignedRaw(bits) || value > maxSignedRaw(bits))
            return std::nullopt;
        return quint64(value) & maxRaw;
    }
    if (!valueIsUnsigned && value < 0)
        return std::nullopt;
    if (quint64(value) > maxRaw)
        return std::nullopt;
    return quint64(value);
}

bool CanSignalDef::encodeValue(const QVariant &value, QByteArray &payload, QByteArray &mask,
                               QString *error) const
{
    if (!validate(error))
        return false;
    if (!fitsPayload(qMin(payload.size(), mask.size())))
        return setError(error, translateText("信号 %1 超出载荷长度").arg(name));
    if (valueType == CanValueType::Ascii) {
        const QString text = value.toString();
        // toLatin1 would send every other character as '?'.
        for (const QChar c : text) {
            if (c.unicode() > 0xFF)
                return setError(error, translateText("ASCII 信号 %1 只能写入 Latin-1 字符: %2").arg(name, text));
        }
        const QByteArray bytes = text.toLatin1();
        const int n = bitLength / 8;
        if (bytes.size() > n) {
            return setError(error,
                            translateText("ASCII 信号 %1 最多可写入 %2 字节").arg(name, QString::number(n)));
        }
        const int first = startBit / 8;
        QByteArray field = bytes;
        field.append(n - bytes.size(), char(0xFF));
        payload.replace(first, n, field);
        mask.replace(first, n, QByteArray(n, char(0xFF)));
        return true;
    }
    const std::optional<quint64> raw = rawFromText(value.toString(), error);
    if (!raw)
        return false;
    writeRaw(payload, *raw);
    writeRaw(mask, ~quint64(0));
    return true;
}

bool parseCanSignalBody(const QString &body, CanSignalDef *signal, QString *multiplexerMark,
                        QString *rest, QString *error, bool databaseForm)
{
    static const QRegularExpression re(QStringLiteral(
        R"re(^([A-Za-z_][A-Za-z0-9_]*)\s*(M|m\d+M?)?\s*:\s*(\d+)\s*\|\s*(\d+)\s*@\s*([01])\s*([+fda-])\s*(?:\(\s*([^,()]*?)\s*,\s*([^,()]*?)\s*\))?\s*(?:\[\s*([^|\]]*?)\s*\|\s*([^\]]*?)\s*\])?\s*(?:"((?:[^"\\]|\\.)*)")?\s*(.*)$)re"));
    const QRegularExpressionMatch m = re.match(body.trimmed());
    if (!m.hasMatch())
        return setError(error, signalFormatError());
    if (multiplexerMark)
        *multiplexerMark = m.captured(2);
    if (rest)
        *rest = m.captured(12).trimmed();

    CanSignalDef def;
    def.name = m.captured(1);
    bool startOk = false;
    bool lengthOk = false;
    def.startBit = m.captured(3).toInt(&startOk);
    def.bitLength = m.captured(4).toInt(&lengthOk);
    if (!startOk || !lengthOk)
        return setError(error, signalFormatError());
    def.motorola = m.captured(5) == QLatin1String("0");
    const QString kind = m.captured(6);
    def.isSigned = kind == QLatin1String("-");

    double *const targets[4] = {&def.factor, &def.offset, &def.minimum, &def.maximum};
    for (int i = 0; i < 4; ++i) {
        const int group = 7 + i;
        if (m.capturedStart(group) < 0)
            continue;
        bool ok = false;
        const double v = m.captured(group).toDouble(&ok);
        if (!ok || !std::isfinite(v))
            return setError(error, translateText("信号 %1 的因子、偏移或范围不是数字").arg(def.name));
        *targets[i] = v;
    }
    if (def.factor == 0.0)
        return setError(error, translateText("信号 %1 的因子、偏移或范围不是数字").arg(def.name));
    def.unit = m.captured(11);

    const bool asciiUnit = def.unit.compare(QLatin1String("ASCII"), Qt::CaseInsensitive) == 0
                           || def.unit.compare(QLatin1String("STRING"), Qt::CaseInsensitive) == 0;
    if (kind == QLatin1String("a") || (databaseForm && (def.bitLength > 64 || asciiUnit))) {
        def.valueType = CanValueType::Ascii;
        def.isSigned = false;
    } else if (kind == QLatin1String("f")) {
        def.valueType = CanValueType::Float;
    } else if (kind == QLatin1String("d")) {
        def.valueType = CanValueType::Double;
    } else {
        def.valueType = CanValueType::Integer;
    }

    if (!def.validate(error))
        return false;
    if (signal)
        *signal = def;
    return true;
}

std::optional<QList<CanSignalLine>> parseCanSignalLines(const QString &text, QString *error)
{
    static const QRegularExpression lineRe(QStringLiteral("^(\\S+)\\s+(?:SG_\\s+)?(.*)$"));
    QList<CanSignalLine> out;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int index = 0; index < lines.size(); ++index) {
        const QString line = lines.at(index).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1String("//")))
            continue;
        QString message;
        CanSignalLine parsed;
        parsed.line = index;
        const QRegularExpressionMatch m = lineRe.match(line);
        bool ok = m.hasMatch();
        if (!ok) {
            message = signalFormatError();
        } else if (const std::optional<CanId> id = parseCanId(m.captured(1), &message)) {
            parsed.id = *id;
            QString mark;
            QString rest;
            ok = parseCanSignalBody(m.captured(2), &parsed.signal, &mark, &rest, &message, false);
            if (ok && (!mark.isEmpty() || !rest.isEmpty())) {
                ok = false;
                message = signalFormatError();
            }
        } else {
            ok = false;
        }
        if (!ok) {
            setError(error, translateText("CAN 信号第 %1 行: %2").arg(QString::number(index + 1), message));
            return std::nullopt;
        }
        out.append(parsed);
    }
    return out;
}

QString canSignalDefText(const CanSignalLine &line)
{
    const CanSignalDef &s = line.signal;
    QString kind;
    switch (s.valueType) {
    case CanValueType::Float: kind = QStringLiteral("f"); break;
    case CanValueType::Double: kind = QStringLiteral("d"); break;
    case CanValueType::Ascii: kind = QStringLiteral("a"); break;
    case CanValueType::Integer: kind = s.isSigned ? QStringLiteral("-") : QStringLiteral("+"); break;
    }
    return formatCanId(line.id) + QLatin1Char(' ') + s.name + QLatin1String(" : ")
           + QString::number(s.startBit) + QLatin1Char('|') + QString::number(s.bitLength)
           + QLatin1Char('@') + (s.motorola ? QLatin1Char('0') : QLatin1Char('1')) + kind
           + QLatin1String(" (") + shortestNumber(s.factor) + QLatin1Char(',')
           + shortestNumber(s.offset) + QLatin1String(") [") + shortestNumber(s.minimum)
           + QLatin1Char('|') + shortestNumber(s.maximum) + QLatin1String("] \"") + s.unit
           + QLatin1Char('"');
}

QString canSignalRefText(const CanId &id, const QString &signalName)
{
    return formatCanId(id) + QLatin1Char('.') + signalName;
}

std::optional<int> motorolaMsbStartBit(int lsbStartBit, int bitLength)
{
    if (lsbStartBit < 0 || lsbStartBit > kMaxStartBit || bitLength < 1 || bitLength > kMaxAsciiBits)
        return std::nullopt;
    int p = lsbStartBit;
    for (int i = 1; i < bitLength; ++i) {
        p = (p % 8 == 7) ? p - 15 : p + 1;
        if (p < 0)
            return std::nullopt;
    }
    return p;
}

} // namespace vtl
