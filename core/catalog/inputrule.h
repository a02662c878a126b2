#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

namespace vtl {

// The numeric input rule of a widget that accepts typed numbers ("inputType",
// "outOfRange", "inputMin", "inputMax"). Building never fails: a configuration
// problem is kept in the rule, which then refuses every input with it.
class InputRule
{
public:
    enum class Type { Text = 0, Integer = 1, Decimal = 2, Invalid = 3 };

    // A typed or configured number. Integers are kept as sign and digits so that
    // any length compares exactly.
    struct Number
    {
        QString text;    // as typed, trimmed
        QString digits;  // integer rules: magnitude without sign or leading zeros
        bool negative = false;
        double value = 0; // decimal rules
    };

    struct Result
    {
        std::optional<QString> text; // absent when the input is refused
        QString message;             // empty when accepted unchanged
    };

    InputRule() = default;
    explicit InputRule(const QJsonObject &properties);

    Result apply(const QString &typed) const;

    Type type() const { return m_type; }
    bool clamps() const { return m_clamp; }
    const std::optional<Number> &lowerBound() const { return m_min; }
    const std::optional<Number> &upperBound() const { return m_max; }
    bool hasProblem() const { return !m_problemKey.isEmpty(); }
    // Key of the property at fault and the translated message; empty when sound.
    QString problemKey() const { return m_problemKey; }
    QString problemMessage() const { return m_problemMessage; }

    static std::optional<Number> parseNumber(const QString &text, Type type);
    static bool isLess(const Number &a, const Number &b, Type type);

private:
    std::optional<Number> readBound(const QJsonValue &value, const QString &key,
                                    const char *message);
    void setProblem(const QString &key, const char *message);

    Type m_type = Type::Text;
    bool m_clamp = false;
    std::optional<Number> m_min;
    std::optional<Number> m_max;
    QString m_problemKey;
    QString m_problemMessage;
};

} // namespace vtl
