#pragma once

class QString;
class QWidget;

// The gallery section of the text inputs: combo boxes, line edits, search and password fields.
QWidget *buildInputsSection(QWidget *parent);
// A page with that section alone.
QWidget *buildInputsPage();
// Opens a pop-up of the inputs page ("combo", "editable", "completer", "context", "picker", or a time or
// date picker's panel: "time", "ampm", "date", "zhdate") and returns it
// for the screenshot; null for an unknown name.
QWidget *openInputsDemo(QWidget *page, const QString &name);
