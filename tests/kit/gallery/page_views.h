#pragma once

class QWidget;

// The gallery section of item views, cards, setting cards, layouts, flyout views, the command
// bar and the tab bar.
QWidget *buildViewsSection(QWidget *parent);
// A page with that section alone; with colorDialog the colour dialog is opened over it.
QWidget *buildViewsPage(bool colorDialog);
