#pragma once

class QWidget;

// The realtime plot section of the gallery: a live multi-series plot and a dense decimated one.
QWidget *buildPlotSection(QWidget *parent);
