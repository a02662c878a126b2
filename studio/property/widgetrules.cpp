// Row rules of the input, display and indicator widgets: which rows a line edit, an
// industrial symbol, a combo box, an LED, a label, a numeric display, a spin box, the
// traction battery and a toggle switch show for their current settings, and the problem
// texts of their limits. They never write a property.
#include "studio/property/propertyeditor.h"

#include "core/binding/bindingobject.h"
#include "core/catalog/industrialcatalog.h"
#include "core/catalog/inputrule.h"
#include "core/catalog/widgetmeta.h"
#include "core/catalog/widgetsemantics.h"
#include "core/project/valuemaps.h"
#include "studio/designer/canvasitem.h"
#include "studio/property/propertylookups.h"
#include "studio/property/propertywidgets.h"

namespace vtl {

namespace {

// The stored values over the type's defaults, for rules that read the whole object.
QJsonObject effectiveProperties(const CanvasItem &item)
{
    // The stored values overwrite the defaults: defaults {a: 0, b: 1} with a stored b of 2 give
    // {a: 0, b: 2}. A stored key that has no default is kept, and an item without meta yields its
    // stored values alone.
    QJsonObject properties = item.meta() ? item.meta()->defaultProperties() : QJsonObject();
    const QJsonObject stored = item.properties();
    for (auto it = stored.constBegin(); it != stored.constEnd(); ++it)
        properties.insert(it.key(), it.value());
    return properties;
}

} // namespace

void PropertyEditor::updateLineEditRows()
{
    if (item->typeName() != QLatin1String("LineEdit"))
        return;
    // The fixed text and the input-only choice are offered only while no parameter name is set;
    // naming a parameter hides both rows.
    const bool free = itemPropertyText(*item, "parameterName").isEmpty();
    setRowVisible(QStringLiteral("text"), free);
    setRowVisible(QStringLiteral("inputOnly"), free);
    // The cast gives null for an editor that is not a ProblemLabel, and text and visibility are
    // then both left alone. An empty message clears the old text and hides the row, so a corrected
    // rule leaves no stale message behind.
    if (auto *problem = dynamic_cast<ProblemLabel *>(rows.value(QStringLiteral("lineInputProblem")).editor)) {
        const QString message = InputRule(item->properties()).problemMessage();
        problem->setProblemText(message);
        setRowVisible(QStringLiteral("lineInputProblem"), !message.isEmpty());
    }
}

void PropertyEditor::updateIndustrialRows()
{
    // The spec depends on the feedback mode as well as the type, so a change of mode alone can
    // change which of the next four rows apply.
    const IndustrialSpec spec = industrialSpec(item->typeName(), itemPropertyText(*item, "feedbackMode"));
    setRowVisible(QStringLiteral("minimum"), spec.usesRange);
    setRowVisible(QStringLiteral("maximum"), spec.usesRange);
    setRowVisible(QStringLiteral("unit"), spec.plainNumber);
    setRowVisible(QStringLiteral("decimals"), spec.plainNumber);
    const bool limits = itemPropertyFlag(*item, "showLimits");
    setRowVisible(QStringLiteral("lowLimit"), limits);
    setRowVisible(QStringLiteral("highLimit"), limits);
    if (auto *problem = dynamic_cast<ProblemLabel *>(rows.value(QStringLiteral("limitsProblem")).editor)) {
        // The pair is judged only while limits are shown: a low limit of 80 with a high limit of
        // 20 reports the problem, but turning showLimits off clears the text and hides the row
        // whatever the numbers are.
        const bool wrong = limits
                        && !isIncreasingRange(propertyNumber(item->property(QStringLiteral("lowLimit"))),
                                              propertyNumber(item->property(QStringLiteral("highLimit"))));
        problem->setProblemText(wrong ? tr("低限必须小于高限") : QString());
        setRowVisible(QStringLiteral("limitsProblem"), wrong);
    }
}

void PropertyEditor::updateTextLayoutRows()
{
    const bool title = itemPropertyFlag(*item, "showTitle");
    const bool value = itemPropertyFlag(*item, "showValue");
    const bool offset = itemPropertyText(*item, "textLayout") == QStringLiteral("中心偏移");
    setRowVisible(QStringLiteral("title"), title);
    setRowVisible(QStringLiteral("textLayout"), title || value);
    // Locking greys the position editors out instead of hiding them, so their values can still be
    // read. The title text is not in this list and stays editable.
    const bool locked = itemPropertyFlag(*item, "textPositionLocked");
    for (const char *key : {"textLayout", "titleOffsetX", "titleOffsetY", "valueOffsetX", "valueOffsetY"}) {
        if (QWidget *editor = rows.value(QLatin1String(key)).editor)
            editor->setEnabled(!locked);
    }
    // An offset row needs both the offset layout and its own text. With the title on, the value
    // off and the offset layout chosen, the two title offsets show and the two value offsets stay
    // hidden.
    setRowVisible(QStringLiteral("titleOffsetX"), offset && title);
    setRowVisible(QStringLiteral("titleOffsetY"), offset && title);
    setRowVisible(QStringLiteral("valueOffsetX"), offset && value);
    setRowVisible(QStringLiteral("valueOffsetY"), offset && value);
}

void PropertyEditor::updateDisplayRows()
{
    const QString type = item->typeName();
    const auto show = [this](const char *key, bool visible) { setRowVisible(QLatin1String(key), visible); };
    const bool automatic = itemPropertyText(*item, "displayFormat") == QStringLiteral("自动");

    if (type == QLatin1String("ComboBox")) {
        show("options", itemPropertyText(*item, "enumTable").isEmpty());
    } else if (type == QLatin1String("LEDIndicator")) {
        // The test reads a plain object, so the defaults are merged in first; with the stored
        // values alone, a setting nobody has touched would look absent. The two groups of rows
        // below exclude each other.
        const bool multiState = isMultiStateDisplay(effectiveProperties(*item));
        for (const char *key : {"color", "on", "onValue", "offValue", "blink"})
            show(key, !multiState);
        show("textList", multiState);
        show("stateValue", multiState);
    } else if (type == QLatin1String("Label")) {
        const QJsonObject binding = item->binding();
        // A non-empty binding without a parse mode reads as an empty string here and so counts as
        // bound.
        const bool bound = !binding.isEmpty()
                        && binding.value(QStringLiteral("parseMode")).toString() != QStringLiteral("未绑定");
        show("displayFormat", bound);
        show("decimals", bound && automatic);
    } else if (type == QLatin1String("NumericDisplay")) {
        // Enumeration and automatic are two values of the same displayFormat, so the text list and
        // the decimals never show together. Any third format hides both and keeps the unit.
        const bool enumFormat = itemPropertyText(*item, "displayFormat") == QStringLiteral("枚举");
        show("textList", enumFormat);
        show("unknownText", enumFormat);
        show("unknownColor", enumFormat);
        show("decimals", automatic);
        show("unit", !enumFormat);
        show("fontSize", itemPropertyText(*item, "displayStyle") != QStringLiteral("状态徽标"));
    } else if (type == QLatin1String("SpinBox")) {
        show("decimals", itemPropertyText(*item, "numberMode") == QStringLiteral("小数"));
    } else if (type == QLatin1String("TractionBattery")) {
        const bool colours = itemPropertyFlag(*item, "chargeColors");
        for (const char *key : {"chargeLow", "chargeWarning", "chargeLowColor", "chargeWarningColor", "chargeNormalColor"})
            show(key, colours);
    }

    // This runs for every widget type, outside the chain above, because the help button belongs to
    // the command template and depends only on the command mode.
    if (QWidget *help = helpButtons.value(QStringLiteral("commandTemplate")))
        help->setVisible(itemPropertyText(*item, "commandMode") == QLatin1String("CAN"));
}

void PropertyEditor::updateToggleSwitchRows()
{
    if (item->typeName() != QLatin1String("ToggleSwitch"))
        return;
    const bool sends = sendsCommands(item->typeName(), item->properties());
    const bool equals = itemPropertyText(*item, "onCondition") == QStringLiteral("等于指定值");
    setRowVisible(QStringLiteral("checked"), sends);
    setRowVisible(QStringLiteral("onCondition"), sends);
    // The two comparison values matter only when the switch sends commands and its condition
    // compares with a given value. For a switch that sends nothing all four rows are hidden, even
    // if the condition is still stored as that comparison.
    setRowVisible(QStringLiteral("onValue"), sends && equals);
    setRowVisible(QStringLiteral("offFeedbackValue"), sends && equals);
}

} // namespace vtl
