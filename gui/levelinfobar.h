#pragma once

#include <QString>

class QWidget;

namespace SableQt {
class InfoBar;
}

namespace vtl {

// One kit info bar at the top right of the parent, kind by the level word ("成功",
// "警告", "错误"; anything else is information); a duration of 0 or less shows it 2 s.
SableQt::InfoBar *showLevelInfoBar(QWidget *parent, const QString &title, const QString &content,
                                   const QString &level, int durationMs);

} // namespace vtl
