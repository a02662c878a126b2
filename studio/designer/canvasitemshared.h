#pragma once

// Names and small arithmetic the canvas item's sources and the design scene share.
#include <QJsonValue>
#include <QList>
#include <QString>
#include <algorithm>
#include <cmath>
#include <limits>

namespace vtl::canvas {

inline const QString kTabWidget = QStringLiteral("TabWidget");

// Whether two lists hold the same entries in the same order. Not the lists' own ==: Qt 6.4
// compares with memcmp, handed a null pointer for an empty list.
template<typename T>
bool sameEntries(const QList<T> &a, const QList<T> &b)
{
    return std::equal(a.cbegin(), a.cend(), b.cbegin(), b.cend());
}

// Design-time layout kinds, stored and compared as these texts.
inline const QString kFreeLayout = QStringLiteral("自由");
inline const QString kHorizontalLayout = QStringLiteral("水平");
inline const QString kVerticalLayout = QStringLiteral("垂直");
inline const QString kFlexLayout = QStringLiteral("弹性(Flex)");
inline const QString kFlexColumnLayout = QStringLiteral("弹性列");

// The per-page layout key of a tab container.
inline QString tabLayoutKey(int page)
{
    return QStringLiteral("_tabLayout_%1").arg(page);
}

// A JSON number truncated toward zero and bounded to int; anything else gives the default.
inline int jsonInt(const QJsonValue &value, int defaultValue = 0)
{
    if (!value.isDouble())
        return defaultValue;
    const double number = value.toDouble();
    if (!std::isfinite(number))
        return defaultValue;
    if (number >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (number <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(number);
}

// The nearest multiple of the grid; halves go away from zero (-15 on 10 gives -20).
inline double snapToStep(double value, double grid)
{
    return std::round(value / grid) * grid;
}

} // namespace vtl::canvas
