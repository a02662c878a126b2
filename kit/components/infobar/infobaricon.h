#pragma once

#include <QMetaType>
#include <QString>

namespace SableQt {

// The kind of a notification; the names are the "type" values the sheet selects on.
enum class InfoBarIcon { Info = 0, Success = 1, Warning = 2, Error = 3 };

// Where a manager puts a bar; None leaves the placing to the caller.
enum class InfoBarPosition { Top = 0, TopRight = 1, TopLeft = 2, Bottom = 3, BottomRight = 4, BottomLeft = 5, None = 6 };

// "Info", "Success", "Warning", "Error"; "Info" for any other value.
QString infoBarIconName(InfoBarIcon kind);

} // namespace SableQt

Q_DECLARE_METATYPE(SableQt::InfoBarIcon)
Q_DECLARE_METATYPE(SableQt::InfoBarPosition)
