#pragma once

#include <QJsonArray>
#include <QSize>
#include <QString>
#include <QtGlobal>

#include <functional>

namespace vtl {

// Who builds the page: the Runtime's surface, or the Studio's canvas, whose items carry a
// graphics proxy, a cached picture and their properties beside each widget.
enum class PageBuilder { Runtime, Designer };

// Called after each widget of the page's top level with the count estimated and the whole;
// false stops the estimate (the caller was cancelled).
using EstimatePacer = std::function<bool(qsizetype done, qsizetype total)>;

// What building the widgets (children included) is expected to take, in bytes: a figure per
// type (bench_widgetmemory), what a widget makes of its content (texts, record columns,
// options, the pixels of the image it shows, by the size its file's header gives, relative
// paths taken in the project folder) and, on the canvas, the pictures of its size
// (bench_pagememory), rounded up. The Runtime's page of the canvas size keeps a picture of that
// size. -1 when `pace` stopped it.
qint64 estimatePageMemory(const QJsonArray &widgets, PageBuilder builder, const QSize &canvas = QSize(),
                          const QString &baseDirectory = QString(), const EstimatePacer &pace = {});

// What this process may still take, in bytes: the machine's available memory (MemAvailable)
// or, when an address-space limit is set, what is left below it, whichever is less; -1 when
// neither is known.
qint64 availableMemory();
// Makes availableMemory() answer the figure instead of reading the machine; a negative figure
// reads the machine again.
void setAvailableMemoryOverride(qint64 bytes);

// False, with a message naming both figures, when the page is estimated to need more memory
// than is available: building it would end the program. False with the error left alone when
// `pace` stopped the estimate.
bool pageFitsInMemory(const QJsonArray &widgets, PageBuilder builder, QString *error,
                      const QSize &canvas = QSize(), const QString &baseDirectory = QString(),
                      const EstimatePacer &pace = {});

// Tests make the estimate long on any machine: each widget estimated then costs at least this
// many microseconds of the process's CPU time. Zero (the default) adds nothing.
void setEstimateCostForTests(int widgetEstimatedUs);

} // namespace vtl
