#pragma once

class QString;
class QWidget;

// The gallery section of the calendar: calendar view, calendar pickers, flyout calendar and the
// editable combo box over an item model.
QWidget *buildCalendarSection(QWidget *parent);
// A page with that section alone.
QWidget *buildCalendarPage();
// Opens a pop-up of the calendar page ("view", "months", "years", "fast", "model") and returns
// it for the screenshot; null for an unknown name.
QWidget *openCalendarDemo(QWidget *page, const QString &name);
