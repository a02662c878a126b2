#pragma once

#include "kit/common/theme.h"

#include <QColor>

namespace SableQt {

// Shades of an accent colour, named as the style-sheet variables --ThemeColorPrimary ... Light3.
enum class ThemeColorShade { Primary = 0, Dark1 = 1, Dark2 = 2, Dark3 = 3, Light1 = 4, Light2 = 5, Light3 = 6 };

// Status colours and their background tints.
enum class SystemColor {
    Success = 0,
    Caution = 1,
    Critical = 2,
    SuccessBackground = 3,
    CautionBackground = 4,
    CriticalBackground = 5
};

// The accent colour adjusted for the effective theme; always opaque.
QColor themeColor();
QColor colorShade(const QColor &color, ThemeColorShade shade, Theme theme = Theme::Auto);
// The colour for the effective theme when valid, else the theme colour.
QColor pickThemeColor(const QColor &light, const QColor &dark);
QColor colorOrThemeColor(const QColor &color);
QColor validColor(const QColor &color, const QColor &fallback);
// Value and saturation moved by the deltas (0..255 scale), each clamped.
QColor shiftColor(const QColor &color, int valueDelta, int saturationDelta);
// Invalid for a kind outside the table.
QColor systemColor(SystemColor kind, Theme theme = Theme::Auto);

// Auto replaced by the theme manager's effective theme.
Theme resolveTheme(Theme theme);

} // namespace SableQt
