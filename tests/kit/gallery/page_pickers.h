#pragma once

class QString;
class QWidget;

// The gallery's time and date pickers: 24- and 12-hour, with seconds, both date orders, empty and set.
QWidget *buildPickersSection(QWidget *parent);
// Opens the panel of one of them ("time", "ampm", "date", "zhdate") and returns it for the
// screenshot; null for an unknown name.
QWidget *openPickersDemo(QWidget *page, const QString &name);
