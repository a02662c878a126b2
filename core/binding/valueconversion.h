#pragma once

#include <QString>
#include <QVariant>
#include <QtGlobal>
#include <optional>

class QJsonValue;

namespace vtl {

// An integer of any width (a bool is not one).
bool isIntegerType(const QVariant &v);

// Display formats of a binding, stored in projects as these texts and compared exactly.
inline const QString kDisplayFormatAuto = QString::fromUtf8(QT_TRANSLATE_NOOP("vtl", "自动"));
inline const QString kDisplayFormatHex = QString::fromUtf8(QT_TRANSLATE_NOOP("vtl", "十六进制(HEX)"));
inline const QString kDisplayFormatBinary = QString::fromUtf8(QT_TRANSLATE_NOOP("vtl", "二进制(BIN)"));
inline const QString kDisplayFormatDecimal = QString::fromUtf8(QT_TRANSLATE_NOOP("vtl", "十进制"));

// The binding's value steps, taking the binding's settings as arguments.
// Converts a raw value with the conversion expression (none when blank): an integer
// or bool goes in as it is, anything else as a number (text "25.3" and 25.3 alike).
QVariant convertBindingValue(const QString &expression, const QVariant &raw);
// The raw value as a finite number, after the conversion expression when there is one.
std::optional<double> bindingNumericValue(const QString &expression, const QVariant &raw);
// What the widget's value property receives: formatted for "text" and "value"
// properties, unchanged for spin boxes and other properties.
QVariant bindingValueForWidget(const QString &widgetType, const QString &valueProperty,
                               const QString &displayFormat, const QString &decimals,
                               const QVariant &value);

// Text for HEX, binary and decimal formats; "自动" goes to formatNumberValue.
// A value that gives no integer, or an unknown format, is returned unchanged.
QVariant formatDisplayValue(const QVariant &value, const QString &displayFormat,
                            const QString &decimals);
// "自动" rounds doubles to 15 significant digits; a count of decimals gives fixed-point text.
QVariant formatNumberValue(const QVariant &value, const QString &decimals);
QString padLeftWithZeros(const QString &text, int width);

// None, True, False, doubles by doubleToText, maps and lists as compact JSON.
QString valueToText(const QVariant &value);
// nan, inf, -inf; whole numbers below 1e16 as "5.0"; otherwise the shortest round-trip text.
QString doubleToText(double value);

// Bools, the integer types, doubles and floats, and C-locale number text with the
// nan and inf words; the result may be infinite or NaN.
std::optional<double> textToNumber(const QVariant &value);
std::optional<double> variantToFiniteDouble(const QVariant &value);
// An unsigned value above the signed range wraps; doubles are truncated toward zero.
std::optional<qint64> variantToInt64(const QVariant &value);
std::optional<int> variantToInt32(const QVariant &value);
// A JSON number that is a whole number within the int range; anything else gives nothing.
std::optional<int> jsonWholeInt(const QJsonValue &value);
// A whole number of milliseconds from 0 to 60000, from a number-typed value only.
std::optional<int> variantToPeriodMs(const QVariant &value);
// true/on/yes, false/off/no, or a finite number (non-zero is true).
std::optional<bool> variantToBool(const QVariant &value);
// The LED rule: the value's text against the on and off texts, then numbers, then variantToBool.
std::optional<bool> boolFromOnOffValues(const QVariant &value, const QString &onText,
                                        const QString &offText);

} // namespace vtl
