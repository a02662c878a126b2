#pragma once

class QString;
class QWidget;

// The dialogs and info bars section of the gallery.
QWidget *buildDialogSection(QWidget *parent);

// Opens a demo dialog over the page: "messagebox" (masked, a child of the page's window) or
// "dialog" (a window of its own). Returns the widget a screenshot should capture, null for
// an unknown name.
QWidget *openDialogDemo(QWidget *page, const QString &name);
