#pragma once

// Small helpers of the self-painted kit widgets: the effective theme and its colour pairs.
#include "kit/common/thememanager.h"

#include <QColor>

namespace SableQt {

inline bool isDarkTheme()
{
    return ThemeManager::instance()->effectiveTheme() == Theme::Dark;
}

// The colour with its alpha replaced.
inline QColor withAlpha(QColor color, int alpha)
{
    color.setAlpha(alpha);
    return color;
}

// The value of the effective theme.
template<typename T>
inline T themed(const T &light, const T &dark)
{
    return isDarkTheme() ? dark : light;
}

} // namespace SableQt
