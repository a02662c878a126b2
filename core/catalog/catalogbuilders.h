#pragma once

#include "core/catalog/widgetmeta.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace vtl {

// Group builders of the widget catalog, in palette order. Each call builds fresh
// entries; the catalog calls each once.
QList<WidgetMeta> buildControlMetas();
QList<WidgetMeta> buildLayoutMetas();
QList<WidgetMeta> buildDisplayMetas();
QList<WidgetMeta> buildChartMetas();
QList<WidgetMeta> buildConnectionCardMetas();

// Row groups shared by several entries.

// Rows of the numeric sending controls (Slider, SpinBox).
QList<PropDef> numericSendPropDefs(int defaultValue, bool withSuffix);
// "canId", "canFd", "canCycle".
QList<PropDef> canSendPropDefs();
// Binding rows of one chart curve (channels false) or timing-chart channel (true).
QList<PropDef> bindingPropDefs(bool channels);
// The "colorRanges" record-list row.
PropDef colorRangePropDefs();
// Frame header and tail, data type, byte order and line ending of a sent value.
QList<PropDef> frameRowPropDefs(const QStringList &dataTypes, const QString &defaultDataType,
                                bool lineEndingFirst);
// How a connection card parses what it receives and acts as Modbus master or slave.
QList<PropDef> cardReceivePropDefs(bool withSlaveRows);
QList<PropDef> notifyPropDefs(const QString &switchLabel, const QString &defaultContent,
                              const QString &defaultType);
// "commandTargetId" and "s7Command".
QList<PropDef> s7WritePropDefs();

} // namespace vtl
