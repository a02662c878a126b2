#pragma once

#include <QJsonArray>
#include <QString>
#include <QtGlobal>

namespace vtl {

// Who builds the page: the Runtime's surface, or the Studio's canvas, whose items carry a
// graphics proxy, a cached picture and their properties beside each widget.
enum class PageBuilder { Runtime, Designer };

// What building the widgets (children included) is expected to take, in bytes. The figures
// per type are measured (bench_widgetmemory) and rounded up.
qint64 estimatePageMemory(const QJsonArray &widgets, PageBuilder builder);

// What this process may still take, in bytes: the machine's available memory (MemAvailable)
// or, when an address-space limit is set, what is left below it, whichever is less; -1 when
// neither is known.
qint64 availableMemory();
// Makes availableMemory() answer the figure instead of reading the machine; a negative figure
// reads the machine again.
void setAvailableMemoryOverride(qint64 bytes);

// False, with a message naming both figures, when the page is estimated to need more memory
// than is available: building it would end the program.
bool pageFitsInMemory(const QJsonArray &widgets, PageBuilder builder, QString *error);

} // namespace vtl
