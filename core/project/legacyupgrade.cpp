#include "core/project/legacyupgrade.h"

#include "core/command/commandencoder.h"
#include "core/project/curvebinding.h"
#include "core/project/datapoints.h"
#include "core/project/jsonread.h"
#include "core/project/widgetwalk.h"

#include <QJsonObject>

namespace vtl {

namespace {

using jsonread::text;

const QString kS7 = QStringLiteral("S7");

// Whether the upgrade drops the card reference under the key: one that names no card with a
// link. An empty text names no card either way and stays as written (the designer writes it
// for every widget that sends or reads), so opening and saving such a file gives its bytes.
bool dropsReference(const QJsonObject &object, const QString &key, const QSet<QString> &linkCardIds)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || (value.isString() && value.toString().isEmpty()))
        return false;
    return !linkCardIds.contains(text(value));
}

} // namespace

QJsonArray upgradeLegacyRoutes(const QJsonArray &widgets, const QSet<QString> &linkCardIds, bool *anyChanged)
{
    return editWidgetTree(widgets, [&linkCardIds](QJsonObject &widget) {
        bool changed = false;
        const QJsonValue bindingValue = widget.value(QLatin1String("binding"));
        if (bindingValue.isObject()) {
            QJsonObject binding = bindingValue.toObject();
            if (text(binding, QLatin1String("parseMode")) != kS7
                && dropsReference(binding, QStringLiteral("sourceCardId"), linkCardIds)) {
                binding.remove(QLatin1String("sourceCardId"));
                widget.insert(QLatin1String("binding"), binding);
                changed = true;
            }
        }

        const QJsonObject propsBefore = widget.value(QLatin1String("properties")).toObject();
        QJsonObject props = propsBefore;
        if (text(props, QLatin1String("commandMode")) != kS7
            && dropsReference(props, QStringLiteral("commandTargetId"), linkCardIds))
            props.remove(QLatin1String("commandTargetId"));
        const int slots = chartCurveSlots(text(widget, QLatin1String("type")));
        for (int i = 0; i < slots; ++i) {
            const QString prefix = QStringLiteral("_curve_%1_").arg(i);
            const QString cardKey = prefix + QLatin1String("sourceCardId");
            if (text(props, prefix + QLatin1String("parseMode")) != kS7 && dropsReference(props, cardKey, linkCardIds))
                props.remove(cardKey);
        }
        if (props != propsBefore) {
            widget.insert(QLatin1String("properties"), props);
            changed = true;
        }
        return changed;
    }, anyChanged);
}

QJsonArray migrateLegacyInputIds(const QJsonArray &widgets, const QSet<QString> &lineEditIds,
                                 const QSet<QString> &pointNames)
{
    return migrateLegacyInputIds(widgets, indexWidgets(widgets), lineEditIds, pointNames);
}

QJsonArray migrateLegacyInputIds(const QJsonArray &widgets, const WidgetEntries &entries,
                                 const QSet<QString> &lineEditIds, const QSet<QString> &pointNames, bool *changed)
{
    const auto rename = [&](const QString &reference) -> QString {
        if (!isDataReference(reference))
            return reference;
        const QString name = pointNameFromReference(reference);
        const bool isPoint = pointNames.contains(name);
        const bool isLineEdit = lineEditIds.contains(reference);
        if (isPoint == isLineEdit)
            return reference; // ambiguous or unknown: the reference check judges it
        return isPoint ? pointReference(name) : widgetReference(reference);
    };
    // A button changes exactly when the rename changes one of its references; when none
    // does, the tree stays as it is and is not rebuilt.
    bool renames = false;
    const auto probe = [&](const QString &reference) {
        const QString renamed = rename(reference);
        renames = renames || renamed != reference;
        return renamed;
    };
    for (const WidgetEntry &entry : entries) {
        if (entry.type != QLatin1String("PushButton"))
            continue;
        QJsonObject props = entry.properties;
        CommandEncoder::mapInputIds(props, probe);
        if (renames)
            break;
    }
    if (changed)
        *changed = false;
    if (!renames)
        return widgets;
    return editWidgetTree(
        widgets,
        [&rename](QJsonObject &widget) {
            if (text(widget, QLatin1String("type")) != QLatin1String("PushButton"))
                return false;
            const QJsonObject propsBefore = widget.value(QLatin1String("properties")).toObject();
            QJsonObject props = propsBefore;
            CommandEncoder::mapInputIds(props, rename);
            if (props == propsBefore)
                return false;
            widget.insert(QLatin1String("properties"), props);
            return true;
        },
        changed);
}

} // namespace vtl
