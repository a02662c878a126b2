#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

class QColor;
class QIcon;
class QToolButton;
class QWidget;

namespace SableQt {
class ComboBox;
} // namespace SableQt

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
// The kit's colour dialog over the widget's window (white for an invalid start colour);
// the chosen colour, or an invalid one when cancelled.
QColor pickColor(const QColor &initial, const QString &title, QWidget *widget);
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

// Combo boxes whose items carry their stored value as data and show it translated.
void addTranslatedComboItems(SableQt::ComboBox *combo, const QStringList &values);
// The current item's data as text; empty when nothing is selected.
QString comboCurrentValue(const SableQt::ComboBox *combo);
// Selects the first item carrying the value; false, selection unchanged, when none does.
bool selectComboValue(SableQt::ComboBox *combo, const QString &value);
// Names the project's parse mode in the follow-project item (data "项目设置"), if any.
void fillModbusProtocolCombo(SableQt::ComboBox *combo, const QString &projectParseMode);

} // namespace vtl
