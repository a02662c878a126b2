#pragma once

// Colour and theme helpers the indicator widgets share.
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

} // namespace vtl
