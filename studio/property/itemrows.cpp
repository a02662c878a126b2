// The rows of an item's property definitions: one generic row per definition, its editor
// from the editor factory and its edits committed to the item the row was built for.
// Definitions that another part of the form shows get no row here.
#include "studio/property/propertyeditor.h"

#include "core/catalog/propdef.h"
#include "core/command/commandencoder.h"
#include "core/i18n/translator.h"
#include "kit/components/buttons/button.h"
#include "studio/designer/canvasitem.h"
#include "studio/property/propertylookups.h"

#include <QAbstractButton>
#include <QPointer>

namespace vtl {

namespace {

bool shownElsewhere(const QString &key, const QString &type)
{
    return key == QLatin1String("currentTab") || key == QLatin1String("bitProfile")
        || (key == QLatin1String("enumTable") && type != QLatin1String("ComboBox"))
        || key == QLatin1String("ledEffects") || key.startsWith(QLatin1String("curveCan"));
}

} // namespace

void PropertyEditor::addItemProperties(QFormLayout *layout, const QList<const PropDef *> &definitions)
{
    if (!item)
        return;
    const QString type = item->typeName();
    const QPointer<CanvasItem> shown(item);
    for (const PropDef *definition : definitions) {
        const QString key = definition->key;
        if (key == QLatin1String("commandInputs")) {
            auto *button = new SableQt::PushButton(tr("编辑发送配置"), form);
            button->setObjectName(QStringLiteral("editFrameTemplate"));
            connect(button, &QAbstractButton::clicked, this, &PropertyEditor::editFrameTemplate);
            addRow(layout, key, tr("发送配置"), button, QStringLiteral("command.inputs"));
            continue;
        }
        if (shownElsewhere(key, type) || definition->kind == PropKind::Structured || !definition->columns.isEmpty())
            continue;
        // Bound to the item of this form: a late signal of a form being replaced writes nothing.
        // The edits of one field merge into one undo step; dialogs and actions that commit
        // with an empty key stay steps of their own.
        const auto commit = [this, shown, key](const QJsonValue &value) {
            if (shown && shown == item)
                applyProperty(key, value, QStringLiteral("edit"));
        };
        QWidget *editor = createEditor(*definition, propertyValue(*definition), commit);
        QString label = translateString(definition->label);
        if (key == QLatin1String("mbValue")) {
            const int code = CommandEncoder::functionCodeFromLabel(
                item->property(QStringLiteral("mbFunc")).toVariant().toString());
            const int access = CommandEncoder::functionCodeInfo(code).kind;
            label = access == 1 ? tr("读取数量") : access == 2 ? tr("写入状态") : tr("写入值");
        }
        addRow(layout, key, label, editor, definition->helpTopic);
    }
}

} // namespace vtl
