#pragma once

#include <QList>
#include <QPoint>
#include <QStringList>
#include <QVariantList>

class QEvent;
class QMouseEvent;
class QString;
class QWidget;

namespace SableQt {

class PickerColumnButton;
class PickerPanel;

// What the time and the date picker share: their row of column buttons, the state properties the
// style sheets react to, and where their panel opens.
namespace PickerRow {

// Takes the old row apart: its buttons are hidden, detached and deleted later, then the layout goes.
void clear(QWidget *picker);
// Lays the buttons out left to right without gaps; every button but the last has a border.
void build(QWidget *picker, const QList<PickerColumnButton *> &buttons);
// Sets a dynamic property on the buttons (and the picker, when given) and repolishes them.
void setState(QWidget *picker, const QList<PickerColumnButton *> &buttons, const char *name, bool value);
// A new panel on the picker's window with one column per button, in row order.
PickerPanel *createPanel(QWidget *picker, const QString &role, const QList<PickerColumnButton *> &buttons);
// Opens the panel centred over the picker, its middle row level with the picker.
void open(QWidget *picker, PickerPanel *panel);
// Keeps the picker's margins at zero after a re-parenting, a polish or a style change (the
// style sheets would otherwise give it some).
void keepMarginsZero(QWidget *picker, const QEvent *event);
// Press feedback on the picker and its buttons; the click is taken, never the parent's.
void press(QWidget *picker, const QList<PickerColumnButton *> &buttons, QMouseEvent *event);
// Ends the press feedback; true when a left release inside the picker should open its panel.
bool release(QWidget *picker, const QList<PickerColumnButton *> &buttons, QMouseEvent *event);
// The whole numbers first to last, as column items.
QVariantList range(int first, int last);
// The widest text among the texts in the picker's font.
int widestText(const QWidget *picker, const QStringList &texts);

} // namespace PickerRow

} // namespace SableQt
