// The rows of an item's property definitions. Definition by definition: keys that another
// part of the form shows get no row, some keys get a row of their own (dialog buttons,
// the page rows of a tab container, S7 rows, channel rows), every other key gets the
// editor factory's editor committed to the item the row was built for, and a few keys are
// followed by extra rows.
#include "studio/property/propertyeditor.h"

#include "core/binding/bindingobject.h"
#include "core/catalog/propdef.h"
#include "core/catalog/widgetmeta.h"
#include "core/command/commandencoder.h"
#include "core/i18n/translator.h"
#include "core/project/frametemplates.h"
#include "core/project/project.h"
#include "kit/common/sableicon.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/lineedit.h"
#include "studio/can/cansignaldialogs.h"
#include "studio/designer/canvasitem.h"
#include "studio/designer/designscene.h"
#include "studio/previews/connectionchoices.h"
#include "studio/property/formrules.h"
#include "studio/property/paneldialogs.h"
#include "studio/property/panelrows.h"
#include "studio/property/propertylookups.h"
#include "studio/property/propertywidgets.h"

#include <QAbstractButton>
#include <QAction>
#include <QFormLayout>
#include <QPointer>
#include <QSignalBlocker>

namespace vtl {

namespace {

// Compared with the text stored in the card's properties, so it must not go through tr(): in
// another display language the comparison would fail.
const QString kProjectParser = QStringLiteral("项目设置");

// Names the keys that get no row from addItemProperties. "enumTable" depends on the type, as only
// the combo box edits it as a row. The "curveCan" test is a case-sensitive prefix, so a new key
// that starts this way disappears from the rows too.
bool shownElsewhere(const QString &key, const QString &type)
{
    return key == QLatin1String("currentTab") || key == QLatin1String("bitProfile")
        || (key == QLatin1String("enumTable") && type != QLatin1String("ComboBox"))
        || key == QLatin1String("ledEffects") || key.startsWith(QLatin1String("curveCan"));
}

} // namespace

// Looks at "defaultParser" alone, so it can answer true for a card that names receive templates.
// Both callers in this file rule out templates themselves.
bool followsProjectParser(const QJsonObject &properties)
{
    const QString parser = jsonValueText(properties.value(QStringLiteral("defaultParser")));
    return parser.isEmpty() || parser == kProjectParser;
}

QString receivePreviewKey(const QJsonObject &properties, const QString &projectParseMode)
{
    // Templates take precedence over the parser: a card that names a template and is also set to
    // "项目设置" gets the template preview.
    if (!receiveTemplateIds(properties).isEmpty())
        return QStringLiteral("templateParserPreview");
    // Both halves are needed. A card with a parser of its own has nothing to inherit, and a
    // project format other than line or hex has no preview of this kind.
    if (followsProjectParser(properties) && isLineOrHexParser(projectParseMode))
        return QStringLiteral("inheritedParserPreview");
    return QString();
}

// Adds the rows of one section in the order of the list. The first chain of tests picks the row
// for a key, special keys before the general kinds; the second chain adds the rows that follow
// certain keys.
void PropertyEditor::addItemProperties(QFormLayout *layout, const QList<const PropDef *> &definitions)
{
    if (!item)
        return;
    const QString type = item->typeName();
    const QPointer<CanvasItem> shown(item);
    for (const PropDef *definition : definitions) {
        // A copy, because the handlers below capture the key and run long after this loop has
        // ended.
        const QString key = definition->key;
        if (shownElsewhere(key, type))
            continue;
        const QString label = translateString(definition->label);
        if (key == QLatin1String("tabNames")) {
            addTabPageRows(layout);
        } else if (key == QLatin1String("enumTable")) {
            addEnumTableRow(layout, *definition);
        } else if (key == QLatin1String("textList")) {
            addEnumMappingRow(layout, *definition);
        } else if (key == QLatin1String("canSignals")) {
            auto *button = new SableQt::PushButton(tr("可视化编辑…"), form);
            button->setObjectName(QStringLiteral("editCanSignals"));
            connect(button, &QAbstractButton::clicked, this, [this, key] { editCanSignals(key); });
            addRow(layout, key, label, button, definition->helpTopic);
        } else if (key == QLatin1String("canTxInitialState") || key == QLatin1String("canFilter")) {
            // The starting state and the receive filter share one button and one handler; this
            // flag tells them apart and selects caption, object name and dialog.
            const bool initial = key == QLatin1String("canTxInitialState");
            auto *button =
                new SableQt::PushButton(canMappingButtonText(initial, jsonValueText(propertyValue(*definition))), form);
            button->setObjectName(initial ? QStringLiteral("editCanInitialMapping")
                                          : QStringLiteral("editCanReceiveFilter"));
            connect(button, &QAbstractButton::clicked, this,
                    [this, key, initial, button] { editCanInitialOrFilter(key, initial, button); });
            addRow(layout, key, label, button, definition->helpTopic);
        } else if (key == QLatin1String("slaveInit")) {
            auto *button = new SableQt::PushButton(slaveInitButtonText(jsonValueText(propertyValue(*definition))), form);
            button->setObjectName(QStringLiteral("editSlaveInitialValues"));
            // The button is passed along with the key so that the handler can reach the caption,
            // which is derived from the property's value.
            connect(button, &QAbstractButton::clicked, this, [this, key, button] { editSlaveInitialValues(key, button); });
            addRow(layout, key, label, button, definition->helpTopic);
        } else if (key == QLatin1String("commandInputs")) {
            auto *button = new SableQt::PushButton(tr("编辑发送配置"), form);
            button->setObjectName(QStringLiteral("editFrameTemplate"));
            connect(button, &QAbstractButton::clicked, this, &PropertyEditor::editFrameTemplate);
            addRow(layout, key, tr("发送配置"), button, QStringLiteral("command.inputs"));
        } else if (key == QLatin1String("canChannels")) {
            addCanChannelRows(layout, *definition);
        } else if (!definition->columns.isEmpty()) {
            const QJsonValue current = propertyValue(*definition);
            // A value that is not an array, such as one never set, counts as zero entries, so the
            // button reads "编辑（0 项）".
            const qsizetype entries = current.isArray() ? current.toArray().size() : 0;
            auto *button = new SableQt::PushButton(tr("编辑（%1 项）").arg(QString::number(entries)), form);
            if (key == QLatin1String("tcpTargets"))
                button->setObjectName(QStringLiteral("editTcpTargets"));
            // The handler needs the whole definition later, so it captures a copy and not the
            // pointer from the list.
            const PropDef copy = *definition;
            connect(button, &QAbstractButton::clicked, this, [this, copy] { editPropertyRows(copy); });
            addRow(layout, key, label, button, definition->helpTopic);
        } else if (definition->kind == PropKind::Structured) {
            // A structured value has no single-field editor. Only the two S7 keys have rows made
            // for them; other structured keys without columns get no row here.
            if (key == QLatin1String("s7Command") || key == QLatin1String("curveS7"))
                addS7Rows(layout, *definition);
        } else {
            // Bound to the item of this form: a late signal of a form being replaced writes
            // nothing. The edits of one field merge into one undo step; dialogs and actions
            // that commit with an empty key stay steps of their own.
            const auto commit = [this, shown, key](const QJsonValue &value) {
                if (shown && shown == item)
                    applyProperty(key, value, QStringLiteral("edit"));
            };
            // The editor starts with the current value and knows neither item nor key; it reports
            // through commit, which checks that the form is still current.
            QWidget *editor = createEditor(*definition, propertyValue(*definition), commit);
            if (key == QLatin1String("canId")) {
                // The factory returns a general widget, so the pick action is added only if the
                // editor really is a line edit.
                if (auto *edit = qobject_cast<SableQt::LineEdit *>(editor)) {
                    auto *pick = new QAction(SableQt::sableIconToIcon(SableQt::SableIcon::ChevronDownMed,
                                                                      SableQt::Theme::Auto),
                                             tr("选择 CAN 报文"), edit);
                    pick->setObjectName(QStringLiteral("pickCanMessage"));
                    edit->addAction(pick, QLineEdit::TrailingPosition);
                    // The action is a child of the edit and goes with it, so the captured pointer
                    // cannot be used after the edit is gone.
                    connect(pick, &QAction::triggered, this, [this, edit] { pickCanMessage(edit); });
                }
            }
            QString rowLabel = label;
            if (key == QLatin1String("mbValue")) {
                const int code = CommandEncoder::functionCodeFromLabel(
                    jsonValueText(item->property(QStringLiteral("mbFunc"))));
                const int access = CommandEncoder::functionCodeInfo(code).kind;
                // The same property means different things for different function codes, so the
                // caption follows the kind of the code: 1 asks for a count to read, 2 for a state
                // to write, anything else for a value to write.
                rowLabel = access == 1 ? tr("读取数量") : access == 2 ? tr("写入状态") : tr("写入值");
            }
            addRow(layout, key, rowLabel, editor, definition->helpTopic);
        }

        // Runs after the key's own row was added, so the extra rows land directly beneath it. Keys
        // skipped at the top of the loop do not get here.
        if (key == QLatin1String("modbusMapFile")) {
            // The import changes the project, so its button needs the edit callback. The button
            // after it depends only on whether the type has initial slave values to fill.
            if (projectEdits.edit) {
                auto *button = new SableQt::TransparentPushButton(tr("导入/生成点表…"), form);
                button->setObjectName(QStringLiteral("importModbusMap"));
                connect(button, &QAbstractButton::clicked, this, &PropertyEditor::importModbusMap);
                addRow(layout, QStringLiteral("importModbusMap"), QString(), button);
            }
            if (item->meta() && item->meta()->findProp(QStringLiteral("slaveInit"))) {
                auto *button = new SableQt::PushButton(tr("按点表初始化从站"), form);
                button->setObjectName(QStringLiteral("applyModbusMapToSlave"));
                connect(button, &QAbstractButton::clicked, this, &PropertyEditor::initSlaveFromMap);
                addRow(layout, QStringLiteral("applyModbusMapToSlave"), QString(), button);
            }
        } else if (key == QLatin1String("defaultParser") && project) {
            addReceiveTemplateRow(layout, QStringLiteral("connection.receiveTemplate"), OneConnection);
            const QJsonObject properties = item->properties();
            const bool follows = receiveTemplateIds(properties).isEmpty() && followsProjectParser(properties);
            // The shortcut to the project's parser makes sense only while that parser decides the
            // format. It also needs a scene, since the click clears the selection there.
            if (follows && scene) {
                auto *button = new SableQt::TransparentPushButton(tr("工程解析设置"), form);
                button->setObjectName(QStringLiteral("openProjectParser"));
                connect(button, &QAbstractButton::clicked, this, [this] {
                    // The button's own form goes while it is still delivering the click.
                    EditGuard guard(this);
                    if (scene)
                        scene->clearSelection();
                    // Clearing the selection may already have switched the panel to the project
                    // form; this covers the case where the item is still set afterwards.
                    if (item)
                        setItem(nullptr);
                    // Looked up only after the switch, so it finds the parser row of the project
                    // form and not one of the item form that was just left.
                    if (QWidget *parser = rows.value(QStringLiteral("parser")).editor) {
                        // New rows have no final position until their layout has run. Without this
                        // step the scroll area would scroll to where the row is not yet.
                        formLayout->activate();
                        ensureWidgetVisible(parser, 50, 50);
                    }
                });
                addRow(layout, QString(), QString(), button);
            }
            const QString preview = receivePreviewKey(properties, project->serialParseMode());
            if (!preview.isEmpty())
                addReceivePreviewRow(layout, preview);
        } else if (key == QLatin1String("curveKey")) {
            // Stands in for the "curveCan" keys, which shownElsewhere keeps from getting plain
            // rows.
            addCanSignalRows(layout, true);
        } else if (key == QLatin1String("highLimit")) {
            addRow(layout, QStringLiteral("limitsProblem"), QString(), new ProblemLabel(form));
        }
    }
}

// Lets the user pick a CAN message and takes over its card, endpoint and ID together. A cancelled
// dialog, another selected item or a field that is gone changes nothing.
void PropertyEditor::pickCanMessage(SableQt::LineEdit *editor)
{
    if (!item || !editor)
        return;
    EditGuard guard(this);
    const QPointer<CanvasItem> shown(item);
    const QPointer<SableQt::LineEdit> field(editor);
    // The dialog opens at the card the widget sends to now, and with the text in the field, which
    // may be newer than the stored ID.
    const QString targetId = jsonValueText(item->property(QStringLiteral("commandTargetId")));
    const std::optional<CanSignalPick> pick =
        chooseCanMessage(project, currentWidgetArray(project, scene), DataRoute{targetId, QString()}, editor->text(),
                         window(), false);
    if (!pick || !shown || shown != item || !field)
        return;
    // Reported together by the commit of the id below.
    item->setProperty(QStringLiteral("commandTargetId"), pick->cardId);
    item->setProperty(QStringLiteral("commandEndpoint"), pick->endpoint);
    {
        // Setting the text would otherwise signal an edit, and the field's own commit could store
        // the ID a second time with the merge key "edit".
        const QSignalBlocker blocker(field.data());
        field->setText(pick->key);
    }
    // Comes last on purpose: when this change is reported, the card and endpoint already match the
    // new ID. The empty merge key keeps the pick apart from typed edits.
    applyProperty(QStringLiteral("canId"), pick->key, QString());
    // Queued: the editor that owns the action must outlive its own signal.
    QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
}

// Serves both buttons made in addItemProperties. The dialog gets the whole item as JSON, and its
// result is one text for the given key.
void PropertyEditor::editCanInitialOrFilter(const QString &key, bool initial, QAbstractButton *button)
{
    if (!item)
        return;
    EditGuard guard(this);
    const QPointer<CanvasItem> shown(item);
    const QPointer<QAbstractButton> caption(button);
    const std::optional<QString> text =
        panelDialogs().editCanInitialOrFilter(project, item->toJson(), initial, window());
    // Only a missing result means that nothing was chosen. An empty text is a result and is
    // stored, which is how a mapping can be cleared.
    if (!text || !shown || shown != item)
        return;
    applyProperty(key, *text, QString());
    // The caption was computed when the row was built, so it is renewed from the new text. The
    // check covers a form replaced during the dialog or by the commit above.
    if (caption)
        caption->setText(canMappingButtonText(initial, *text));
}

} // namespace vtl
