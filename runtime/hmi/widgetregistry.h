#pragma once

#include <QHash>
#include <QJsonObject>
#include <QSize>
#include <QString>
#include <functional>

class QWidget;

namespace vtl {

class HmiWidget;
struct WidgetMeta;

// Builds one widget class with its catalog entry and parent.
using WidgetFactory = std::function<HmiWidget *(const WidgetMeta &, QWidget *)>;

// The factory of one class.
template <class T>
WidgetFactory make()
{
    return [](const WidgetMeta &meta, QWidget *parent) -> HmiWidget * { return new T(meta, parent); };
}

// Type name -> factory: the one place that maps catalog types to classes. A catalog type
// without an entry gets the industrial symbol (industrial categories) or a placeholder.
QHash<QString, WidgetFactory> &widgetFactories();
// Adds or replaces the factory of a type.
void registerWidgetFactory(const QString &type, WidgetFactory factory);

// A ready widget of the type: named after it, catalog defaults merged with the given
// properties and applied (with its signals blocked), at its starting size, detached and
// hidden. Null for a type the catalog does not know. The caller owns the result.
HmiWidget *createWidget(const QString &type, const QJsonObject &properties, QWidget *parent,
                        const QString &baseDirectory);

// The size a widget gets for a wanted size: a connection card grows to the height its
// content needs (and keeps that as its minimum); other widgets get the wanted size.
QSize fittedWidgetSize(HmiWidget *widget, const QSize &wanted);
// Re-lays a connection card out for its width after its content changed; a card the
// user made taller keeps its height.
void refitCardHeight(HmiWidget *widget);

} // namespace vtl
