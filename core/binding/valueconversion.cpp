/*
 * Converts values between the loose types a binding meets (QVariant, JSON, text) and the strict
 * ones it needs. A raw value passes through convertBindingValue, which applies the user's
 * expression, and then through bindingValueForWidget, which picks the display formatting.
 * textToNumber is the common base for reading numbers, and variantToFiniteDouble adds the check
 * against NaN and infinity. Integers have paths of their own wherever a detour through double
 * would lose digits. The functions keep no state, and input that does not fit gives an empty
 * optional, an invalid QVariant or the unchanged value.
 */
#include "core/binding/valueconversion.h"

#include "core/expr/expression.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <cmath>
#include <limits>

namespace vtl {

namespace {

// Doubles at or beyond this magnitude are not turned into 64-bit integers.
constexpr double kIntegerLimit = 9.2e18;
// A double has at most this many digits behind the point; more cannot be printed usefully.
constexpr int kMaxDecimals = 1074;

bool isRealType(const QVariant &v)
{
    return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
}

double realOf(const QVariant &v)
{
    return v.typeId() == QMetaType::Float ? double(v.toFloat()) : v.toDouble();
}

QString jsonText(const QJsonDocument &doc)
{
    return QString::fromUtf8(doc.toJson(QJsonDocument::Compact));
}

} // namespace

bool isIntegerType(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}


// A null value or a blank expression returns raw untouched, with its type. Otherwise a value that
// is no number, such as a list or the text "abc", gives an invalid QVariant and the expression is
// not run.
QVariant convertBindingValue(const QString &expression, const QVariant &raw)
{
    if (!raw.isValid() || raw.isNull() || expression.trimmed().isEmpty())
        return raw;
    QVariant input = raw;
    // Bools and integers skip the conversion to double, which would round large 64-bit values:
    // 9007199254740993 would turn into 9007199254740992.
    if (raw.typeId() != QMetaType::Bool && !isIntegerType(raw)) {
        const std::optional<double> number = textToNumber(raw);
        if (!number)
            return QVariant();
        input = *number;
    }
    return evaluateExpression(expression, input, ExpressionLookup());
}

std::optional<double> bindingNumericValue(const QString &expression, const QVariant &raw)
{
    // The raw value must be a finite number even when an expression follows, so "abc" or "inf"
    // ends here. The result of the expression is checked the same way, since it may be infinite or
    // no number.
    const std::optional<double> number = variantToFiniteDouble(raw);
    if (!number || expression.trimmed().isEmpty())
        return number;
    return variantToFiniteDouble(convertBindingValue(expression, raw));
}

QVariant bindingValueForWidget(const QString &widgetType, const QString &valueProperty,
                               const QString &displayFormat, const QString &decimals,
                               const QVariant &value)
{
    // Formatting can turn a number into text, so a spin box keeps the plain value even for its
    // "value" property.
    if (widgetType == QLatin1String("SpinBox")
        || (valueProperty != QLatin1String("text") && valueProperty != QLatin1String("value")))
        return value;
    return formatDisplayValue(value, displayFormat, decimals);
}

QVariant formatDisplayValue(const QVariant &value, const QString &displayFormat,
                            const QString &decimals)
{
    if (displayFormat == kDisplayFormatAuto)
        return formatNumberValue(value, decimals);
    if (displayFormat != kDisplayFormatHex && displayFormat != kDisplayFormatBinary
        && displayFormat != kDisplayFormatDecimal)
        return value;

    // Sign and magnitude; an unsigned 64-bit value stays unsigned so it never turns negative.
    quint64 magnitude = 0;
    bool negative = false;
    // Handled apart because variantToInt64 would wrap: 18446744073709551615 would come out as -1
    // and not as 0xFFFFFFFFFFFFFFFF.
    if (value.typeId() == QMetaType::ULongLong) {
        magnitude = value.toULongLong();
    } else {
        qint64 integer = 0;
        if (value.typeId() == QMetaType::Bool || isIntegerType(value)) {
            // Dereferenced without a test because variantToInt64 gives a result for bool and for
            // each type isIntegerType accepts.
            integer = *variantToInt64(value);
        } else {
            const std::optional<double> number = textToNumber(value);
            // The limit lies just under the largest qint64, about 9.22e18, so the cast below stays
            // defined. The fraction is cut, not rounded: -3.7 becomes -3.
            if (!number || !std::isfinite(*number) || std::fabs(*number) >= kIntegerLimit)
                return value;
            integer = qint64(std::trunc(*number));
        }
        negative = integer < 0;
        // Through unsigned arithmetic so the smallest integer keeps its magnitude.
        magnitude = negative ? quint64(0) - quint64(integer) : quint64(integer);
    }
    // The sign stands in front of the base prefix and the digits show the magnitude, not two's
    // complement: -10 in HEX is "-0x0A", and 5 in binary is "0b00000101".
    const QString sign = negative ? QStringLiteral("-") : QString();
    if (displayFormat == kDisplayFormatHex)
        return QString(sign + QLatin1String("0x")
                       + padLeftWithZeros(QString::number(magnitude, 16).toUpper(), 2));
    if (displayFormat == kDisplayFormatBinary)
        return QString(sign + QLatin1String("0b") + padLeftWithZeros(QString::number(magnitude, 2), 8));
    return QString(sign + QString::number(magnitude));
}

QVariant formatNumberValue(const QVariant &value, const QString &decimals)
{
    if (decimals.isEmpty() || decimals == kDisplayFormatAuto || value.typeId() == QMetaType::Bool) {
        // Removes binary rounding noise while the result stays a double: 0.30000000000000004
        // becomes 0.3. Bools also land here whatever the count, and leave unchanged.
        if (isRealType(value)) {
            const double v = realOf(value);
            if (std::isfinite(v))
                return QString::number(v, 'g', 15).toDouble();
        }
        return value;
    }
    bool ok = false;
    const int n = decimals.trimmed().toInt(&ok, 10);
    // A count beyond what a double can carry would only ask for a huge string.
    if (!ok || n > kMaxDecimals)
        return value;
    if (n >= 0 && n <= 6) {
        // 64-bit integers get their zeros appended as text, because a double cannot hold all of
        // them: 9007199254740993 with two decimals gives "9007199254740993.00". Narrower integers
        // fit a double exactly and take the general path below.
        QString digits;
        if (value.typeId() == QMetaType::LongLong)
            digits = QString::number(value.toLongLong());
        else if (value.typeId() == QMetaType::ULongLong)
            digits = QString::number(value.toULongLong());
        if (!digits.isEmpty())
            return n > 0 ? QString(digits + QLatin1Char('.') + QString(n, QLatin1Char('0'))) : digits;
    }
    // Numeric text is formatted too: "3.14159" with two decimals gives "3.14". Text without a
    // number, NaN and infinity are returned as they came.
    const std::optional<double> number = variantToFiniteDouble(value);
    if (!number)
        return value;
    // A negative count prints no decimals.
    return QString::number(*number, 'f', qMax(n, 0));
}

// Only ever lengthens: text already at the width or beyond it is not cut. A sign would count as a
// digit, so formatDisplayValue adds it after padding.
QString padLeftWithZeros(const QString &text, int width)
{
    if (text.size() >= width)
        return text;
    return QString(width - text.size(), QLatin1Char('0')) + text;
}

QString valueToText(const QVariant &value)
{
    // Has to come before the switch, because a null QVariant can still carry a type such as
    // QString.
    if (!value.isValid() || value.isNull())
        return QStringLiteral("None");
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float:
        return doubleToText(realOf(value));
    case QMetaType::QVariantMap:
        return jsonText(QJsonDocument(QJsonObject::fromVariantMap(value.toMap())));
    case QMetaType::QVariantHash:
        return jsonText(QJsonDocument(QJsonObject::fromVariantHash(value.toHash())));
    case QMetaType::QVariantList:
        return jsonText(QJsonDocument(QJsonArray::fromVariantList(value.toList())));
    case QMetaType::QStringList:
        return jsonText(QJsonDocument(QJsonArray::fromStringList(value.toStringList())));
    default:
        return value.toString();
    }
}

QString doubleToText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    // Below 1e16 the cast to qint64 cannot overflow. It also drops the sign of a negative zero, so
    // -0.0 reads "0.0".
    if (value == std::trunc(value) && std::fabs(value) < 1e16)
        return QString::number(qint64(value)) + QLatin1String(".0");
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// Large 64-bit integers may be rounded to the nearest double here; code that needs all digits uses
// variantToInt64 or the integer types directly.
std::optional<double> textToNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? 1.0 : 0.0;
    case QMetaType::Int:
        return double(value.toInt());
    case QMetaType::UInt:
        return double(value.toUInt());
    case QMetaType::LongLong:
        return double(value.toLongLong());
    case QMetaType::ULongLong:
        return double(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return realOf(value);
    case QMetaType::QString:
        break;
    default:
        return std::nullopt;
    }
    // Trimmed and lowered, so that " NaN " and "INF" match the words below.
    const QString text = value.toString().trimmed().toLower();
    if (text == QLatin1String("nan") || text == QLatin1String("+nan") || text == QLatin1String("-nan"))
        return std::numeric_limits<double>::quiet_NaN();
    if (text == QLatin1String("inf") || text == QLatin1String("+inf") || text == QLatin1String("infinity"))
        return std::numeric_limits<double>::infinity();
    if (text == QLatin1String("-inf") || text == QLatin1String("-infinity"))
        return -std::numeric_limits<double>::infinity();
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

std::optional<double> variantToFiniteDouble(const QVariant &value)
{
    const std::optional<double> v = textToNumber(value);
    if (!v || !std::isfinite(*v))
        return std::nullopt;
    return v;
}

std::optional<qint64> variantToInt64(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    case QMetaType::Int:
        return value.toInt();
    case QMetaType::UInt:
        return value.toUInt();
    case QMetaType::LongLong:
        return value.toLongLong();
    case QMetaType::ULongLong:
        return qint64(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float: {
        const double v = realOf(value);
        // Range-checked first: casting an out-of-range double is undefined.
        if (!std::isfinite(v) || std::fabs(v) >= kIntegerLimit)
            return std::nullopt;
        return qint64(std::trunc(v));
    }
    case QMetaType::QString: {
        bool ok = false;
        // The whole text must be a decimal integer: "12.5" gives nothing, although the number 12.5
        // gives 12.
        const qint64 v = value.toString().trimmed().toLongLong(&ok, 10);
        if (!ok)
            return std::nullopt;
        return v;
    }
    default:
        return std::nullopt;
    }
}

std::optional<int> variantToInt32(const QVariant &value)
{
    const std::optional<qint64> v = variantToInt64(value);
    if (!v || *v < std::numeric_limits<int>::min() || *v > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(*v);
}

std::optional<int> jsonWholeInt(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    // The range is tested before the cast, which would be undefined outside int. 8.0 gives 8,
    // while 8.5 and 3e9 give nothing.
    if (!std::isfinite(d) || d != std::floor(d) || d < std::numeric_limits<int>::min()
        || d > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(d);
}

std::optional<int> variantToPeriodMs(const QVariant &value)
{
    // The type is tested first because variantToFiniteDouble would also accept the text "500" and
    // a bool.
    if (!isIntegerType(value) && !isRealType(value))
        return std::nullopt;
    const std::optional<double> v = variantToFiniteDouble(value);
    if (!v || *v < 0.0 || *v > 60000.0 || *v != std::trunc(*v))
        return std::nullopt;
    return int(*v);
}

std::optional<bool> variantToBool(const QVariant &value)
{
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed().toCaseFolded();
        if (text == QLatin1String("true") || text == QLatin1String("on") || text == QLatin1String("yes"))
            return true;
        if (text == QLatin1String("false") || text == QLatin1String("off") || text == QLatin1String("no"))
            return false;
    }
    // Other text goes on as a number, so "2" is true and "0.0" is false; "maybe" or "nan" gives
    // nothing.
    const std::optional<double> v = variantToFiniteDouble(value);
    if (!v)
        return std::nullopt;
    return *v != 0.0;
}

std::optional<bool> boolFromOnOffValues(const QVariant &value, const QString &onText,
                                        const QString &offText)
{
    // The text comparison is exact and tries the on text first, which therefore wins when both
    // texts are equal.
    const QString text = valueToText(value).trimmed();
    if (text == onText)
        return true;
    if (text == offText)
        return false;
    // Lets different spellings of a number meet: with the on text "1", the value 1.0 reads "1.0"
    // and misses above, but equals 1 here. A value of 2 is then off, although variantToBool would
    // call it true.
    const std::optional<double> number = variantToFiniteDouble(value);
    const std::optional<double> on = variantToFiniteDouble(QVariant(onText));
    if (number && on)
        return *number == *on;
    return variantToBool(value);
}

} // namespace vtl
