/*
 * Supplies the widget catalog to the S7 checks: the overloads without a look-up forward to those
 * that take one, which can then query catalogS7WidgetTraits for each widget type.
 */
#include "core/s7/s7widgetcatalog.h"

#include "core/catalog/widgetmeta.h"
#include "core/catalog/widgetsemantics.h"

namespace vtl {

std::optional<S7WidgetTraits> catalogS7WidgetTraits(const QString &type, const QJsonObject &properties)
{
    const WidgetMeta *meta = findWidgetMeta(type);
    // An unknown type gives nullopt, which a caller can tell from a known type whose traits are
    // all false.
    if (!meta)
        return std::nullopt;
    S7WidgetTraits traits;
    traits.hasValueProperty = !meta->valueProperty().isEmpty();
    traits.definesCommandMode = meta->findProp(QStringLiteral("commandMode")) != nullptr;
    traits.hasWidgetBinding = hasWidgetBinding(*meta, properties);
    traits.sendsCommands = sendsCommands(type, properties);
    return traits;
}

S7WidgetLookup catalogS7WidgetLookup()
{
    return &catalogS7WidgetTraits;
}

bool projectUsesS7(const QJsonArray &widgets)
{
    // The second argument selects the look-up overload; without it this function would call
    // itself.
    return projectUsesS7(widgets, catalogS7WidgetLookup());
}

bool checkS7Widgets(const QJsonArray &widgets, QString *error, bool allowExternalCards)
{
    return checkS7Widgets(widgets, error, allowExternalCards, catalogS7WidgetLookup());
}

} // namespace vtl
