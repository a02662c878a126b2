#pragma once

// Colour, theme and tool-tip helpers the indicator widgets share.
#include <QColor>
#include <QString>

class QWidget;

namespace vtl {

// The lamp colour of a catalog colour name (exact, case-sensitive); unknown names are green.
QColor ledColorByName(const QString &name);
// The kit's effective theme is Dark.
bool isDarkTheme();
// The kit's accent colour as adjusted for the effective theme.
QColor themeAccentColor();
// Repaints the widget whenever the kit's effective theme or accent colour changes.
void connectThemeAndAccentRepaint(QWidget *widget);
// A tool tip that shows the text as it is: Qt renders tool tips that look like markup as
// rich text, so such a text (from a device or project) is escaped; any other stays unchanged.
QString plainTextToolTip(const QString &text);

} // namespace vtl
