#pragma once

// Helpers the shared GUI tests have in common: a data source of a card and the theme.
#include "core/common/datasource.h"
#include "kit/common/theme.h"
#include "kit/common/thememanager.h"

#include <QString>

namespace guitest {

// A source reading the card's endpoint (none: the card as a whole).
inline vtl::DataSource card(const QString &id, const QString &endpoint = QString())
{
    vtl::DataSource source;
    source.cardId = id;
    source.subchannel = endpoint;
    return source;
}

// The light theme, or else the dark one.
inline void setLight(bool light)
{
    SableQt::ThemeManager::instance()->setTheme(light ? SableQt::Theme::Light : SableQt::Theme::Dark);
}

} // namespace guitest
