#pragma once

#include <QJsonValue>
#include <QList>
#include <QString>

namespace vtl {

// One band of a widget's "colorRanges": values from min (inclusive) up to the next
// band's min take color.
struct ColorRange
{
    double min = 0; // minus infinity for an empty first lower bound
    QString color;  // "#RRGGBB"
};

// The rows in order, or an empty list with a translated message in *message.
// An absent value is no ranges and no message.
QList<ColorRange> parseColorRanges(const QJsonValue &value, QString *message = nullptr);
// Colour of the last range whose lower bound is at most the value; empty when none
// (also for NaN).
QString colorForValue(const QList<ColorRange> &ranges, double value);
// "#" and six hexadecimal digits, nothing around them.
bool isHexColor(const QString &text);

} // namespace vtl
