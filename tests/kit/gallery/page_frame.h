#pragma once

class QWidget;

// The pivot and segmented section of the gallery page.
QWidget *buildFrameSection(QWidget *parent);
// A frameless main window with navigation, pages, a pivot and a segmented widget.
QWidget *buildFramelessWindow();
