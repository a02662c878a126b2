/*
 * Derives the colours the kit paints with from one accent colour and the effective theme.
 * colorShade does the arithmetic in HSV, and themeColor is its Primary shade of the theme
 * manager's accent. The picking functions test validity and fall back to themeColor or to a colour
 * the caller gives. Nothing is cached here, so each call reflects the manager's state at that
 * moment.
 */
#include "kit/common/themecolor.h"

#include "kit/common/thememanager.h"

#include <algorithm>

namespace SableQt {

Theme resolveTheme(Theme theme)
{
    return theme == Theme::Auto ? ThemeManager::instance()->effectiveTheme() : theme;
}

QColor colorShade(const QColor &color, ThemeColorShade shade, Theme theme)
{
    // An invalid colour comes back unchanged, so callers can still detect it with isValid().
    if (!color.isValid())
        return color;
    const bool dark = resolveTheme(theme) == Theme::Dark;
    float h = 0, s = 0, v = 0;
    color.getHsvF(&h, &s, &v);
    if (dark) {
        // In the dark theme the accent's own value is discarded and only hue and saturation count:
        // #009faa has s 1 and v 0.667, and its Primary shade gets s 0.84 and v 1.
        s *= 0.84f;
        v = 1.0f;
        switch (shade) {
        case ThemeColorShade::Dark1:
            v = 0.90f;
            break;
        case ThemeColorShade::Dark2:
            s *= 0.977f;
            v = 0.82f;
            break;
        case ThemeColorShade::Dark3:
            s *= 0.95f;
            v = 0.70f;
            break;
        case ThemeColorShade::Light1:
            s *= 0.92f;
            break;
        case ThemeColorShade::Light2:
            s *= 0.78f;
            break;
        case ThemeColorShade::Light3:
            s *= 0.65f;
            break;
        default:
            break;
        }
    } else {
        // In the light theme the factors apply to the accent's own value, and Primary leaves it as
        // it is.
        switch (shade) {
        case ThemeColorShade::Dark1:
            v *= 0.75f;
            break;
        case ThemeColorShade::Dark2:
            s *= 1.05f;
            v *= 0.5f;
            break;
        case ThemeColorShade::Dark3:
            s *= 1.1f;
            v *= 0.4f;
            break;
        case ThemeColorShade::Light1:
            v *= 1.05f;
            break;
        case ThemeColorShade::Light2:
            s *= 0.75f;
            v *= 1.05f;
            break;
        case ThemeColorShade::Light3:
            s *= 0.65f;
            v *= 1.05f;
            break;
        default:
            break;
        }
    }
    // fromHsvF rejects components above 1, and the factors can exceed it: s 1 under Dark3 gives
    // 1.1. A grey has hue -1, which fromHsvF accepts.
    return QColor::fromHsvF(h, std::min(s, 1.0f), std::min(v, 1.0f), 1.0f);
}

QColor themeColor()
{
    return colorShade(ThemeManager::instance()->accentColor(), ThemeColorShade::Primary, Theme::Auto);
}

QColor pickThemeColor(const QColor &light, const QColor &dark)
{
    const QColor picked = ThemeManager::instance()->effectiveTheme() == Theme::Dark ? dark : light;
    // Only the colour for the current theme is tested; a valid colour for the other theme is not
    // used in its place.
    return picked.isValid() ? picked : themeColor();
}

QColor colorOrThemeColor(const QColor &color)
{
    return color.isValid() ? color : themeColor();
}

QColor validColor(const QColor &color, const QColor &fallback)
{
    return color.isValid() ? color : fallback;
}

QColor shiftColor(const QColor &color, int valueDelta, int saturationDelta)
{
    if (!color.isValid())
        return color;
    int h = 0, s = 0, v = 0, a = 0;
    color.getHsv(&h, &s, &v, &a);
    // Alpha is carried over, unlike in colorShade. Saturation 250 with a delta of 20 stops at 255.
    return QColor::fromHsv(h, std::clamp(s + saturationDelta, 0, 255), std::clamp(v + valueDelta, 0, 255), a);
}

QColor systemColor(SystemColor kind, Theme theme)
{
    const bool dark = resolveTheme(theme) == Theme::Dark;
    switch (kind) {
    case SystemColor::Success:
        return QColor(dark ? "#6ccb5f" : "#0f7b0f");
    case SystemColor::Caution:
        return QColor(dark ? "#fce100" : "#9d5d00");
    case SystemColor::Critical:
        return QColor(dark ? "#ff99a4" : "#c42b1c");
    case SystemColor::SuccessBackground:
        return QColor(dark ? "#393d1b" : "#dff6dd");
    case SystemColor::CautionBackground:
        return QColor(dark ? "#433519" : "#fff4ce");
    case SystemColor::CriticalBackground:
        return QColor(dark ? "#442726" : "#fde7e9");
    }
    return QColor();
}

} // namespace SableQt
