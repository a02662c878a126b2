#pragma once

#include "core/catalog/industrialcatalog.h"
#include "core/catalog/widgetmeta.h"

#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <optional>

namespace vtl {

// Value semantics of the widget types on top of the catalog: which property
// sends, which value range and states a widget may take, and the completion and
// bounding of a widget's properties.

// (minimum, maximum)
using NumericRange = QPair<double, double>;

// The boolean property that switches a type's sending on ("inputOnly" of a line
// edit works the other way round); empty when the type has none.
QString sendTriggerProperty(const QString &type);
// A "SpinBox" whose "numberMode" is not "小数".
bool isIntegerSpinBox(const WidgetMeta &meta, const QJsonObject &properties);
// "inputOnly" when present, else derived from the older "readOnly", "commandMode"
// and "sendOnEnter".
bool isInputOnly(const QJsonObject &properties);
// Whether the widget's own command is active (a line edit or toggle switch with a
// "parameterName" edits that parameter instead).
bool sendsCommands(const QString &type, const QJsonObject &properties);
// Whether the widget reads one binding of its own.
bool hasWidgetBinding(const WidgetMeta &meta, const QJsonObject &properties);

// Writes the number under the row's key, except that an absent key whose number
// equals the row's default stays absent.
void setNumericProperty(QJsonObject &properties, const PropDef &row, double number);
// The bounds of a type with "maximum" and "value" rows; when they cross, the bound
// just edited (changedKey "maximum") wins, otherwise the minimum.
std::optional<NumericRange> numericRange(const WidgetMeta &meta, const QJsonObject &properties,
                                         const QString &changedKey);
// The industrial spec for the widget's "feedbackMode"; the plain numeric mode for
// every type outside the industrial categories.
IndustrialSpec widgetFeedbackMode(const WidgetMeta &meta, const QJsonObject &properties);
// (0, maxState) for a discrete value, otherwise the numeric range.
std::optional<NumericRange> widgetValueLimits(const WidgetMeta &meta,
                                              const QJsonObject &properties);

// The properties a widget dropped from the palette starts with, texts in the
// current user-interface language.
QJsonObject newWidgetProperties(const WidgetMeta &meta);
// Completes, converts and bounds a widget's properties. changedKey is the property
// just edited, or empty.
QJsonObject normalizeWidgetProperties(const QString &type, QJsonObject properties,
                                      const QString &changedKey);

// Translated palette title of a category 0-9; empty for any other index.
QString paletteCategoryName(int index);
QList<const WidgetMeta *> widgetsInCategory(const QList<WidgetMeta> &catalog, int index);
// Distinct categories in the order of their first appearance.
QList<int> usedCategories(const QList<WidgetMeta> &catalog);

} // namespace vtl
