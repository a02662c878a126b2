// Send-value conversion: the conversion expression and the binary encoding of numbers.
#include "core/command/commandencoder.h"

#include "core/project/valuetext.h"
#include "core/expr/expression.h"
#include "core/expr/expressionreferences.h"
#include "core/i18n/translator.h"

#include <QHash>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace vtl {

namespace {

// Converts the text of a value into bytes, on request passing it through an expression first.
// convertValue checks the expression, evaluates it, turns the result back into text and hands that
// to encodeNumber, which does the range checks for both paths. Without an expression the text goes
// straight to encodeNumber, and a failure there leaves the report's error empty, so the caller has
// to supply a message.
struct IntegerType
{
    // Number of bytes sent; both bounds below are inclusive.
    int bytes = 0;
    qint64 minimum = 0;
    qint64 maximum = 0;
};

const QHash<QString, IntegerType> &integerTypes()
{
    // Names must match exactly, including case. The float types are absent because encodeNumber
    // handles them before it looks here.
    static const QHash<QString, IntegerType> table{
        {QStringLiteral("uint8"), {1, 0, 255}},
        {QStringLiteral("int8"), {1, -128, 127}},
        {QStringLiteral("uint16"), {2, 0, 65535}},
        {QStringLiteral("int16"), {2, -32768, 32767}},
        {QStringLiteral("uint32"), {4, 0, 4294967295LL}},
        {QStringLiteral("int32"), {4, -2147483648LL, 2147483647LL}},
    };
    return table;
}

std::optional<double> finiteDouble(const QString &text)
{
    bool ok = false;
    const double d = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

// The low `count` bytes of the value, in the requested order.
QByteArray orderedBytes(quint64 value, int count, bool bigEndian)
{
    QByteArray out(count, Qt::Uninitialized);
    for (int i = 0; i < count; ++i) {
        const char byte = char((value >> (8 * i)) & 0xFF);
        // For 0x1234 with two bytes, i = 0 yields 0x34, which goes to index 1 in big-endian order
        // and to index 0 otherwise: 12 34 or 34 12.
        out[bigEndian ? count - 1 - i : i] = byte;
    }
    return out;
}

// The shorter of the plain and the exponent form that both read back exactly.
QString shortestDoubleText(double d)
{
    // Minus zero compares equal to zero, so only signbit can tell them apart and keep the sign in
    // the text.
    if (d == 0.0 && std::signbit(d))
        return QStringLiteral("-0");
    const QString plain = QString::number(d, 'f', QLocale::FloatingPointShortest);
    const QString exponent = QString::number(d, 'e', QLocale::FloatingPointShortest);
    // 1e20 gives "1e+20" instead of 21 digits, while 2.5 stays "2.5"; on a tie the plain form
    // wins.
    return exponent.size() < plain.size() ? exponent : plain;
}

} // namespace

namespace CommandEncoder {

// Returns an error message; an empty one means the expression is usable or absent. Only an
// undefined value counts as absent, so a JSON null is refused.
QString conversionExpression(const QJsonValue &expression)
{
    if (!expression.isString() && !expression.isUndefined())
        return translateText("数值换算表达式必须是文本");
    const QString text = expression.toString().trimmed();
    if (text.isEmpty())
        return QString();
    bool syntaxOk = false;
    const QStringList points = expressionReferences(text, &syntaxOk);
    if (!syntaxOk)
        return translateText("数值换算表达式无效");
    // convertValue evaluates with an empty lookup, so a reference to a data point could not be
    // resolved there.
    if (!points.isEmpty())
        return translateText("数值换算表达式只支持用 value 引用当前输入值");
    return QString();
}

std::optional<QByteArray> convertValue(const QString &valueText, const QString &dataType, bool bigEndian,
                                       const QJsonValue &expression, ConversionReport &report)
{
    report.error = conversionExpression(expression);
    if (!report.error.isEmpty())
        return std::nullopt;
    const QString text = expression.toString().trimmed();
    if (text.isEmpty())
        return encodeNumber(valueText, dataType, bigEndian);

    QVariant input;
    // Integers are tried first because a double cannot hold every large one: 9007199254740993
    // would become 9007199254740992.
    const IntResult integer = parseInteger(valueText);
    if (integer.ok) {
        input = QVariant(integer.value);
    } else if (const std::optional<double> real = finiteDouble(valueText)) {
        input = QVariant(*real);
    } else {
        report.error = translateText("数值换算需要有限的数值输入");
        return std::nullopt;
    }

    const QVariant result = evaluateExpression(text, input, ExpressionLookup());
    const int type = result.typeId();
    if (type != QMetaType::LongLong && type != QMetaType::Double) {
        report.error = translateText("数值换算失败，表达式必须返回有限数值");
        return std::nullopt;
    }
    const bool floating = dataType == QLatin1String("float32") || dataType == QLatin1String("float64");
    const QString resultText = floating && type == QMetaType::Double ? shortestDoubleText(result.toDouble())
                                                                     : variantToText(result);
    // The result meets the same limits as typed input: value * 2 with input 200 gives 400, which
    // uint8 refuses.
    std::optional<QByteArray> bytes = encodeNumber(resultText, dataType, bigEndian);
    if (!bytes) {
        report.error = translateText("换算结果 %1 无法按 %2 编码，请检查整数要求和取值范围")
                           .arg(resultText, translateString(dataType));
        return std::nullopt;
    }
    // Set only after the encoding succeeded; encodeValue takes a filled text as the sign that a
    // conversion took place.
    report.convertedText = resultText;
    return bytes;
}

std::optional<QByteArray> encodeNumber(const QString &valueText, const QString &dataType, bool bigEndian)
{
    if (dataType == QLatin1String("float64")) {
        const std::optional<double> d = finiteDouble(valueText);
        if (!d)
            return std::nullopt;
        quint64 bits = 0;
        std::memcpy(&bits, &*d, sizeof bits);
        return orderedBytes(bits, 8, bigEndian);
    }
    if (dataType == QLatin1String("float32")) {
        const std::optional<double> d = finiteDouble(valueText);
        // The range is checked before narrowing, because converting a double beyond the float
        // range is undefined behaviour.
        if (!d || std::fabs(*d) > double(FLT_MAX))
            return std::nullopt;
        const float f = float(*d);
        quint32 bits = 0;
        std::memcpy(&bits, &f, sizeof bits);
        return orderedBytes(bits, 4, bigEndian);
    }
    const IntResult integer = parseInteger(valueText);
    if (!integer.ok)
        return std::nullopt;
    const auto it = integerTypes().constFind(dataType);
    if (it == integerTypes().constEnd() || integer.value < it->minimum || integer.value > it->maximum)
        return std::nullopt;
    // The cast to unsigned keeps the two's complement bits, so -2 as int16 gives FF FE in
    // big-endian order.
    return orderedBytes(quint64(integer.value), it->bytes, bigEndian);
}

} // namespace CommandEncoder

} // namespace vtl
