#pragma once

class QWidget;

// The option-chart section of the gallery: one chart of every kind, some hovered.
QWidget *buildChartsSection(QWidget *parent);
// Waveform, breadcrumb bars, flip views and pips pagers.
QWidget *buildNavigationSection(QWidget *parent);
