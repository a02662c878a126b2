/*
 * Turns a stored list of colour rows into ascending lower bounds and looks up the colour for a
 * number. parseColorRanges takes the whole list or nothing, and the strictly rising order it
 * enforces lets colorForValue search from the end and stop at the first bound that fits.
 * isHexColor is the colour format test, which the bit profiles use too.
 */
#include "core/catalog/colorrange.h"

#include "core/i18n/translator.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <cmath>
#include <limits>
#include <optional>

namespace vtl {

namespace {

// A row's lower bound: minus infinity when empty, none when it does not read.
std::optional<double> lowerBound(const QJsonValue &min)
{
    // An absent key and a blank text both mean open below. A null is neither and does not read.
    if (min.isUndefined())
        return -std::numeric_limits<double>::infinity();
    if (min.isDouble())
        return std::isfinite(min.toDouble()) ? std::optional<double>(min.toDouble()) : std::nullopt;
    if (!min.isString())
        return std::nullopt;
    const QString text = min.toString().trimmed();
    if (text.isEmpty())
        return -std::numeric_limits<double>::infinity();
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

} // namespace

bool isHexColor(const QString &text)
{
    // Static, so the pattern is compiled once. Anchoring refuses longer texts such as "#11223344".
    static const QRegularExpression re(
        QRegularExpression::anchoredPattern(QStringLiteral("#[0-9a-fA-F]{6}")));
    return re.match(text).hasMatch();
}

QList<ColorRange> parseColorRanges(const QJsonValue &value, QString *message)
{
    // Cleared first, so an empty list with an empty message means no ranges and one with a message
    // means an error.
    if (message)
        message->clear();
    if (value.isUndefined())
        return {};
    if (!value.isArray()) {
        if (message)
            *message = translateText("颜色区间必须是列表");
        return {};
    }
    QList<ColorRange> ranges;
    const QJsonArray rows = value.toArray();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // A row that is not an object becomes an empty one; its bound reads as open, but the
        // missing colour refuses it.
        const QJsonObject row = rows.at(i).toObject();
        const std::optional<double> min = lowerBound(row.value(QLatin1String("min")));
        const QString color = row.value(QLatin1String("color")).toString();
        // Bounds must rise strictly, so only the first row can be open below.
        const bool valid = min && (ranges.isEmpty() || *min > ranges.last().min) && isHexColor(color);
        // One bad row discards the rows already read. With lower bounds 0, 10, 10 the third is not
        // greater than the second, and the message names row 3.
        if (!valid) {
            if (message) {
                *message = translateText("颜色区间第 %1 行无效：下限须递增，仅首行可留空，颜色格式为 #RRGGBB")
                               .arg(i + 1);
            }
            return {};
        }
        ranges.append({*min, color});
    }
    return ranges;
}

QString colorForValue(const QList<ColorRange> &ranges, double value)
{
    if (std::isnan(value))
        return QString();
    // With bounds 0, 10 and 20, the value 15 fails 20 and takes the colour of 10, while -1 is
    // below them all and gets none.
    for (auto it = ranges.crbegin(); it != ranges.crend(); ++it) {
        if (it->min <= value)
            return it->color;
    }
    return QString();
}

} // namespace vtl
