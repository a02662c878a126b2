#pragma once

#include <QFont>
#include <QObject>
#include <QStringList>

namespace SableQt {
Q_NAMESPACE

// The chosen theme; Auto follows the operating system.
enum class Theme { Light = 0, Dark = 1, Auto = 2 };
Q_ENUM_NS(Theme)

// "Light", "Dark", "Auto": the ThemeMode text of the settings file.
QString themeModeName(Theme theme);
// "light", "dark", "auto": the folder of the built-in style sheets.
QString themeFolderName(Theme theme);

// The installed subset of a configured family list with the kit's fallbacks; never empty.
QStringList resolveFontFamilies(const QStringList &configured);

// The kit font: the configured families resolved, at a pixel size and weight (400 normal, 700 bold).
QFont getFont(int pixelSize = 14, int weight = 400);

} // namespace SableQt

Q_DECLARE_METATYPE(SableQt::Theme)
