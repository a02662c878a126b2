/*
 * Reads a widget's numeric input settings into a rule and then judges typed text against it. The
 * constructor settles the type first, because the bounds are parsed according to it, then the
 * out-of-range mode and the bounds. Configured bounds and typed text pass through the same parser
 * and comparison, so both follow one notion of a number.
 */
#include "core/catalog/inputrule.h"

#include "core/i18n/translator.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace vtl {

namespace {

const QRegularExpression &integerPattern()
{
    // \z matches only at the very end, where $ would also accept a trailing line break. Only ASCII
    // digits pass, which the text comparison in isLess relies on.
    static const QRegularExpression re(QStringLiteral("\\A[+-]?[0-9]+\\z"));
    return re;
}

// Fixed notation: an integral bound such as 1000000 must stay an integer text.
QString shortestText(double value)
{
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

} // namespace

InputRule::InputRule(const QJsonObject &properties)
{
    const QJsonValue inputType = properties.value(QLatin1String("inputType"));
    // A text rule returns before the other properties are read, so leftover bounds cannot make it
    // faulty.
    if (inputType.isUndefined() || inputType == QJsonValue(QStringLiteral("text"))) {
        m_type = Type::Text;
        return;
    }
    if (inputType == QJsonValue(QStringLiteral("integer"))) {
        m_type = Type::Integer;
    } else if (inputType == QJsonValue(QStringLiteral("decimal"))) {
        m_type = Type::Decimal;
    } else {
        m_type = Type::Invalid;
        setProblem(QStringLiteral("inputType"), QT_TRANSLATE_NOOP("vtl", "输入类型无效"));
        return;
    }

    const QJsonValue outOfRange = properties.value(QLatin1String("outOfRange"));
    if (outOfRange == QJsonValue(QStringLiteral("clamp"))) {
        m_clamp = true;
    } else if (!outOfRange.isUndefined() && outOfRange != QJsonValue(QStringLiteral("reject"))) {
        setProblem(QStringLiteral("outOfRange"), QT_TRANSLATE_NOOP("vtl", "超范围处理方式无效"));
        return;
    }

    m_min = readBound(properties.value(QLatin1String("inputMin")), QStringLiteral("inputMin"),
                      QT_TRANSLATE_NOOP("vtl", "输入下限与数值类型不匹配"));
    m_max = readBound(properties.value(QLatin1String("inputMax")), QStringLiteral("inputMax"),
                      QT_TRANSLATE_NOOP("vtl", "输入上限与数值类型不匹配"));
    // Equal bounds are accepted and leave exactly one permitted value. Both bounds exist only if
    // both parsed, so no earlier problem is overwritten here.
    if (m_min && m_max && isLess(*m_max, *m_min, m_type))
        setProblem(QStringLiteral("inputMax"), QT_TRANSLATE_NOOP("vtl", "输入上限必须大于或等于下限"));
}

std::optional<InputRule::Number> InputRule::readBound(const QJsonValue &value, const QString &key,
                                                      const char *message)
{
    // An absent or blank bound means no limit. A JSON null is neither, so it falls through and is
    // reported as a problem.
    if (value.isUndefined() || (value.isString() && value.toString().trimmed().isEmpty()))
        return std::nullopt;
    std::optional<Number> bound;
    // The number becomes text first so that it meets the same pattern as typed input: for an
    // integer rule 10.0 gives "10" and passes, 2.5 stays "2.5" and is refused.
    if (value.isDouble())
        bound = parseNumber(shortestText(value.toDouble()), m_type);
    else if (value.isString())
        bound = parseNumber(value.toString().trimmed(), m_type);
    if (!bound && !hasProblem())
        setProblem(key, message);
    return bound;
}

void InputRule::setProblem(const QString &key, const char *message)
{
    m_problemKey = key;
    m_problemMessage = translateText(message);
}

std::optional<InputRule::Number> InputRule::parseNumber(const QString &text, Type type)
{
    Number n;
    n.text = text;
    if (type == Type::Integer) {
        if (!integerPattern().match(text).hasMatch())
            return std::nullopt;
        const bool signed_ = text.startsWith(u'+') || text.startsWith(u'-');
        QString digits = signed_ ? text.mid(1) : text;
        qsizetype zeros = 0;
        // Stops before the last digit, so "000" keeps one "0".
        while (zeros < digits.size() - 1 && digits.at(zeros) == u'0')
            ++zeros;
        n.digits = digits.mid(zeros);
        // "-007" becomes digits "7" and negative; "-0" becomes plain zero, otherwise it would
        // compare as less than "0".
        n.negative = text.startsWith(u'-') && n.digits != QLatin1String("0");
        return n;
    }
    if (type == Type::Decimal) {
        bool ok = false;
        const double value = text.toDouble(&ok);
        if (!ok || !std::isfinite(value))
            return std::nullopt;
        n.value = value;
        return n;
    }
    return std::nullopt;
}

bool InputRule::isLess(const Number &a, const Number &b, Type type)
{
    if (type == Type::Decimal)
        return a.value < b.value;
    if (a.negative != b.negative)
        return a.negative;
    // Compare magnitudes; equal digit counts compare as texts of ASCII digits.
    const bool magnitudeLess = a.digits.size() != b.digits.size()
        ? a.digits.size() < b.digits.size()
        : a.digits < b.digits;
    const bool magnitudeEqual = a.digits == b.digits;
    // Without this exit the negated test below would call -5 less than -5. For -12 and -5 the
    // magnitude 12 is not the smaller one, so -12 is rightly the lesser.
    if (magnitudeEqual)
        return false;
    return a.negative ? !magnitudeLess : magnitudeLess;
}

InputRule::Result InputRule::apply(const QString &typed) const
{
    if (m_type == Type::Text)
        return {typed, QString()};
    if (hasProblem())
        return {std::nullopt, m_problemMessage};

    const QString text = typed.trimmed();
    const std::optional<Number> number = parseNumber(text, m_type);
    if (!number) {
        return {std::nullopt, translateText(m_type == Type::Integer
                                                ? QT_TRANSLATE_NOOP("vtl", "请输入整数")
                                                : QT_TRANSLATE_NOOP("vtl", "请输入有限数值"))};
    }
    if (m_min && isLess(*number, *m_min, m_type)) {
        // Clamping returns the bound's text as it was configured, not a normalised form.
        if (m_clamp)
            return {m_min->text, translateText("低于输入下限，已调整为 %1").arg(m_min->text)};
        return {std::nullopt, translateText("输入值不能小于 %1").arg(m_min->text)};
    }
    if (m_max && isLess(*m_max, *number, m_type)) {
        if (m_clamp)
            return {m_max->text, translateText("超出输入上限，已调整为 %1").arg(m_max->text)};
        return {std::nullopt, translateText("输入值不能大于 %1").arg(m_max->text)};
    }
    // The accepted text is the trimmed input itself, so "007" stays "007".
    return {text, QString()};
}

} // namespace vtl
