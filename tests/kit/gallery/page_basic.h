#pragma once

class QWidget;

// The basic-controls section of the gallery.
QWidget *buildBasicSection(QWidget *parent);
