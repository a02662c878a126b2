#pragma once

#include <QElapsedTimer>
#include <QString>

class QIcon;
class QToolButton;
class QWidget;

namespace vtl {

// The window a dialog should cover: the widget's top-level window, or, for a widget on a
// page shown through a graphics view, the window of the first view of that scene.
QWidget *dialogParentWindow(QWidget *widget);
// Activates the window; headless runs also make it the active window explicitly.
void activateWindowSafely(QWidget *window);
// Sets a non-empty tool tip and lets the kit's tool tip show it (one filter per widget).
void setHintToolTip(QWidget *widget, const QString &text);

// Keeps a compact tool button square at the height of the widget it sits beside.
void squareToolButton(QToolButton *button, QWidget *followed);
// Every image of the file (all sizes of an icon file); an empty icon for an empty path.
QIcon iconFromImageFile(const QString &path);

// The caller's memory of the last notice let through.
struct NoticeThrottle
{
    QString lastText;
    QElapsedTimer timer;
};
// False for the same text again within the window; otherwise remembers it and lets it through.
bool allowRepeatedNotice(NoticeThrottle &throttle, const QString &text, int windowMs);

} // namespace vtl
