// The row rules pass: after every rebuild and every commit it shows, hides, fills and
// annotates the rows from the current values. It never writes a property.
#include "studio/property/propertyeditor.h"

#include "core/binding/bindingobject.h"
#include "core/catalog/widgetmeta.h"
#include "core/catalog/widgetsemantics.h"
#include "core/command/commandencoder.h"
#include "core/i18n/translator.h"
#include "core/project/connectionrouting.h"
#include "core/project/frametemplates.h"
#include "core/project/project.h"
#include "core/project/writepoints.h"
#include "gui/dialoghelpers.h"
#include "gui/frame/receiveframingform.h"
#include "gui/sharedkeys.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/lineedit.h"
#include "studio/designer/canvasitem.h"
#include "studio/previews/commandpreview.h"
#include "studio/previews/connectionchoices.h"
#include "studio/previews/connectionsourceedit.h"
#include "studio/property/cantargets.h"
#include "studio/property/panelservices.h"
#include "studio/property/propertylookups.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>

namespace vtl {

namespace {

// Matches exact lowercase names only, so an empty type or any other spelling counts as not
// numeric. updateSendRows uses the answer to decide whether a value expression makes sense for the
// chosen type.
bool isNumericFieldType(const QString &type)
{
    static const QStringList types{QStringLiteral("uint8"),  QStringLiteral("int8"),   QStringLiteral("uint16"),
                                   QStringLiteral("int16"),  QStringLiteral("uint32"), QStringLiteral("int32"),
                                   QStringLiteral("float32"), QStringLiteral("uint64"), QStringLiteral("int64"),
                                   QStringLiteral("float64")};
    return types.contains(type);
}

QLabel *cellLabel(QWidget *cell)
{
    // The cell can be the label itself or a container around one, so the direct cast is tried
    // before the child search. A null cell falls through both steps and gives null, which callers
    // have to check.
    if (auto *label = qobject_cast<QLabel *>(cell))
        return label;
    return cell ? cell->findChild<QLabel *>() : nullptr;
}

template<typename T>
T *editorAs(const QHash<QString, PropertyEditor::Row> &rows, const QString &key)
{
    // Looks at the row's editor first and then inside it, so the caller need not know whether the
    // control is wrapped in a container. A null editor, or one without a matching child, gives
    // null.
    QWidget *editor = rows.value(key).editor;
    if (auto *exact = qobject_cast<T *>(editor))
        return exact;
    return editor ? editor->findChild<T *>() : nullptr;
}

void setPlaceholder(const QHash<QString, PropertyEditor::Row> &rows, const QString &key, const QString &text)
{
    // Rows whose editor is not itself a QLineEdit are skipped, so a caller may pass a key without
    // knowing whether the current widget has that row.
    if (auto *edit = qobject_cast<QLineEdit *>(rows.value(key).editor))
        edit->setPlaceholderText(text);
}

} // namespace

// The order of the steps matters because several of them set the same rows and the later call
// decides. The catalog's own visibility conditions come first as a baseline, and the specialised
// passes then narrow or override them. The checks on item and its metadata here are what let the
// passes below dereference both.
void PropertyEditor::updateRows()
{
    if (!item) {
        updateProjectRows();
        return;
    }
    const WidgetMeta *meta = item->meta();
    if (!meta)
        return;
    const QJsonObject properties = item->properties();
    for (const PropDef &definition : meta->props) {
        // Only properties with a visibility condition are touched here. The others keep their
        // present state unless one of the later passes sets it.
        if (!definition.visibleWhenKey.isEmpty())
            setRowVisible(definition.key, meta->isPropVisible(definition, properties));
    }
    const auto defines = [meta](const char *key) { return meta->findProp(QLatin1String(key)) != nullptr; };
    updateLineEditRows();
    updateDataTableRows();
    if (isIndustrialCategory(meta->category))
        updateIndustrialRows();
    if (defines("textLayout"))
        updateTextLayoutRows();
    updateDisplayRows();
    updateToggleSwitchRows();
    if (defines("parserConfig"))
        updateCardReceiveRows();
    // A widget with a command mode gets its target problems checked at the end of updateSendRows,
    // where it is known whether it sends and whether a write point replaces the target. Without a
    // command mode there is no such condition, so the check is made here with a fixed true.
    if (defines("commandMode"))
        updateSendRows();
    else
        updateConnectionProblems(QStringLiteral("commandTargetId"), QStringLiteral("commandEndpoint"), true);
    if (meta->type != QLatin1String("DataTable"))
        updateSourceProblems();
    updateCanRows();
    updateNotifyRows();
    if (hasCurveBindings(meta->type, properties))
        updateCurveRows();
    updateObserverRows();
    if (!bindingEditors.isEmpty())
        updateBindingRows();
}

void PropertyEditor::updateProjectRows()
{
    if (!project)
        return;
    updateReceiveTemplateGroupRow(QStringLiteral("project.receiveTemplate"), ProjectDefault, true);
    // The parser can be chosen by hand only while the project's serial settings name no receive
    // template.
    setRowVisible(QStringLiteral("parser"), jsonValueText(project->serial.value(kReceiveFrameTemplateIdKey)).isEmpty());
    // The empty prefix means that the project's framing rows are keyed by the bare field names.
    setFrameRowsVisible(QString(), project->serialParseMode());
}

void PropertyEditor::updateNotifyRows()
{
    if (!item->meta()->findProp(QStringLiteral("notify")))
        return;
    const QJsonValue notify = item->property(QStringLiteral("notify"));
    // Only a real JSON true switches the detail rows on. A missing value, a number or the text
    // "true" leaves them hidden.
    const bool on = notify.isBool() && notify.toBool();
    for (const char *key : {"notifyTitle", "notifyContent", "notifyType", "notifyDuration"})
        setRowVisible(QLatin1String(key), on);
}

// Framing rows follow the parse mode and its settings as long as no receive template applies.
// Settings come from the resolved card parser when a widget is selected and from the project's
// serial parser otherwise; with neither, the object stays empty.
void PropertyEditor::setFrameRowsVisible(const QString &prefix, const QString &parseMode)
{
    QJsonObject settings;
    if (item)
        settings = resolveCardParser(project, item->properties()).parserConfig;
    else if (project)
        settings = project->serialParserConfig();
    const ReceiveContext context = receiveContext(item ? OneConnection : ProjectDefault);
    const bool free = context.templateId.isEmpty();
    applyFramingRowVisibility(LinkParser::Format{parseMode, settings}, [this, &prefix, free](const QString &field, bool visible) {
        // A template takes over the framing, so each reported field is hidden when one applies,
        // even if the parse mode would show it. With a prefix of "rx." and a field "header", the
        // row addressed would be "rx.header".
        setRowVisible(prefix + field, free && visible);
    });
    // The preview survives a template, but then it is judged by the template's parse mode and not
    // by the mode passed in.
    setRowVisible(prefix + QStringLiteral("preview"),
                  isLineOrHexParser(free ? parseMode : context.format.parseMode));
}

// Needs a selected item with metadata, which updateRows has checked. The method first sets rows
// from the mode, then corrects them for command inputs, frame templates and write points, so
// moving a later block up would let an earlier rule show its rows again.
void PropertyEditor::updateSendRows()
{
    const WidgetMeta &meta = *item->meta();
    const QString type = meta.type;
    const auto defines = [&meta](const char *key) { return meta.findProp(QLatin1String(key)) != nullptr; };
    const auto text = [this](const char *key) { return jsonValueText(item->property(QLatin1String(key))); };
    const auto show = [this](const char *key, bool visible) { setRowVisible(QLatin1String(key), visible); };

    const QString mode = text("commandMode");
    QJsonObject properties = item->properties();
    // The choosers read the mode from the object; an unset mode is the catalog's default.
    if (!properties.contains(kCommandModeKey))
        properties.insert(kCommandModeKey, mode);
    const QString targetId = text("commandTargetId");
    // An empty key means the mode has no kind of write point. The stored write point is then taken
    // as empty too, and everything that depends on one is off.
    const QString writeKey = writePointKindKey(mode);
    const bool sends = sendsCommands(type, properties);
    const QString writePoint = writeKey.isEmpty() ? QString() : jsonValueText(item->property(writeKey));
    const bool hasWritePoint = sends && !writePoint.isEmpty();
    // Any type other than PushButton counts as single shot. A PushButton does so only with the
    // click trigger, so one that jogs while held gets no interval, cycle or confirmation row.
    const bool singleShot =
        type != QLatin1String("PushButton") || CommandEncoder::triggerMode(properties) == kSendTriggerClick;
    const bool jog = sends && type == QLatin1String("PushButton")
                  && CommandEncoder::triggerMode(properties) == kSendTriggerHoldToJog;

    if (auto *target = dynamic_cast<ConnectionSourceEdit *>(rows.value(QStringLiteral("commandTargetId")).editor))
        target->fillConnectionChoices(project, scene, commandRouteRequest(properties, type), targetId);

    show("triggerMode", sends && type == QLatin1String("PushButton"));

    const bool canReply = sends && CommandEncoder::supportsReply(properties);
    const QJsonValue waitValue = item->property(QStringLiteral("waitForReply"));
    // Reply rows open in two stages. If the mode supports replies but waiting is off, only the
    // waitForReply row shows; turning it on reveals the rest, with replyCanId kept for CAN mode.
    const bool waits = canReply && waitValue.isBool() && waitValue.toBool();
    for (const QString &key : kReplyKeys) {
        if (key == QLatin1String("waitForReply"))
            setRowVisible(key, canReply);
        else
            setRowVisible(key, waits && (key != QLatin1String("replyCanId") || mode == kSendFormatCan));
    }
    setPlaceholder(rows, QStringLiteral("replyCanId"), tr("如 7E8"));
    setPlaceholder(rows, QStringLiteral("replySuccess"),
                   mode == kSendFormatCan   ? tr("如 62 F1 90")
                   : mode == kSendFormatHex ? tr("如 AA 55 00，留空则收到任意回复即成功")
                                            : tr("如 OK，留空则收到任意回复即成功"));
    setPlaceholder(rows, QStringLiteral("replyFailure"),
                   mode == kSendFormatCan   ? tr("如 7F 22")
                   : mode == kSendFormatHex ? tr("如 AA 55 FF，留空则不判定失败")
                                            : tr("如 ERR，留空则不判定失败"));

    show("canWriteSignal", sends && mode == kSendFormatCan);

    // The write target: the data points this command can write in its mode.
    auto *writeBox = qobject_cast<SableQt::ComboBox *>(rows.value(QStringLiteral("writeDevicePoint")).editor);
    // The widget array is built only if something below reads it: the resolution of a chosen write
    // point or the list of possible targets. In other cases an empty array is enough.
    const bool wantsWidgets = project && (hasWritePoint || (sends && !writeKey.isEmpty() && writeBox));
    const QJsonArray widgets = wantsWidgets ? currentWidgetArray(project, scene) : QJsonArray();
    if (writeBox) {
        if (sends && !writeKey.isEmpty() && project) {
            // Refilling a combo box moves its current index. Blocking its signals keeps that from
            // reaching connected slots as if the user had picked a new target.
            const QSignalBlocker blocker(writeBox);
            fillWriteTargetChoices(writeBox, *project, widgets, properties, type);
        }
        // A single entry offers no choice, so the row appears from two entries up.
        show("writeDevicePoint", sends && !writeKey.isEmpty() && writeBox->count() > 1);
    }
    // Holds the command that the Modbus rows and the switch summary are judged by. It starts as
    // the widget's own properties and is replaced by the resolved command only when a write point
    // resolves; on failure the label shows the error and the own properties stay in use.
    QJsonObject effective = properties;
    if (auto *target = qobject_cast<QLabel *>(rows.value(QStringLiteral("effectiveWriteTarget")).editor)) {
        if (hasWritePoint && project) {
            QString error;
            const WritePointResolution resolved = resolveWritePoint(
                properties, project->logic, widgets, project->serialParseMode(), &error, type, true);
            if (resolved.ok) {
                effective = resolved.command;
                target->setText(routeSummaryText(*project, widgets, effective, writePoint));
            } else {
                target->setText(error);
            }
        } else {
            target->clear();
        }
    }
    show("effectiveWriteTarget", hasWritePoint);

    // The stream kinds come before Modbus.
    const SendMode sendMode = CommandEncoder::sendModeFromText(mode);
    // The comparison relies on the declaration order of SendMode: a mode declared before Modbus
    // gets the interval row, Modbus and those after it do not. Unknown is excluded separately, so
    // its position in the enum does not matter.
    show("sendIntervalMs",
         sends && singleShot && sendMode != SendMode::Unknown && int(sendMode) < int(SendMode::Modbus));

    // Sets the baseline for the mode's own rows. A widget that does not send gets an empty set,
    // which hides every send key; the blocks below then refine the rows that depend on more than
    // the mode.
    const QSet<QString> modeKeys = sends ? sendKeysByMode().value(mode) : QSet<QString>();
    for (const QString &key : allSendKeys())
        setRowVisible(key, modeKeys.contains(key));

    if (type == QLatin1String("PushButton")) {
        // Modbus is left out here because its release row also depends on the function code and
        // the bit, which are worked out further down.
        show("releaseCommand", jog && mode != QLatin1String("Modbus"));
        const auto row = rows.constFind(QStringLiteral("releaseCommand"));
        if (row != rows.constEnd()) {
            const QString caption = mode == QLatin1String("Modbus") || mode == kParseModeS7 ? tr("松开值")
                                                                                           : tr("松开发送内容");
            if (QLabel *label = cellLabel(row->label)) {
                // The caption says "value" for Modbus and S7 and "content" for the other modes.
                // The buddy's accessible name is changed with it, so that a screen reader
                // announces the same text.
                label->setText(caption);
                if (QWidget *buddy = label->buddy())
                    buddy->setAccessibleName(caption);
            }
        }
    }

    // From here on, a kind other than Unknown means that the widget sends and has a commandInputs
    // property, so the input dialog takes the place of the single-value rows.
    const CommandKind kind = sends && defines("commandInputs") ? CommandEncoder::commandKind(properties)
                                                                : CommandKind::Unknown;
    const QList<CommandInput> inputs =
        kind != CommandKind::Unknown ? CommandEncoder::commandInputs(properties) : QList<CommandInput>();
    // Inputs and template fields both supply values at send time. Either of them makes the fixed
    // command row and the widget-wide data type irrelevant.
    const bool usesInputs = !inputs.isEmpty() || CommandEncoder::usesTemplateFields(properties);
    if (auto *interval = qobject_cast<QSpinBox *>(rows.value(kSendIntervalMsKey).editor)) {
        // QSpinBox shows this text in place of the number when it stands at its minimum. In CAN
        // mode the minimum means following the CAN message settings, except for a DataSendCard or
        // a command with inputs, where it means a single send.
        interval->setSpecialValueText(mode == kSendFormatCan && type != QLatin1String("DataSendCard") && !usesInputs
                                          ? tr("沿用 CAN 报文设置")
                                          : tr("单次发送"));
    }
    const bool sequence = kind != CommandKind::Unknown && CommandEncoder::usesFrameSequence(properties);
    // A frame sequence rules out a send template, which hides the template row below and leaves
    // the template lookup empty.
    const bool framed = sends && !commandFrameKind(mode).isEmpty() && !sequence;
    show("commandInputs", kind != CommandKind::Unknown);
    if (usesInputs)
        show("command", false);

    // Address and data type apply to any sending widget in S7 mode. A ToggleSwitch adds onValue
    // and offValue, and a PushButton adds value, so a PushButton shows address, dataType and value
    // while onValue and offValue stay hidden.
    for (const char *field : {"address", "dataType", "value", "onValue", "offValue"}) {
        const QString name = QLatin1String(field);
        const bool toggle = type == QLatin1String("ToggleSwitch");
        const bool applies = name == QLatin1String("address") || name == QLatin1String("dataType")
                          || (toggle && (name == QLatin1String("onValue") || name == QLatin1String("offValue")))
                          || (!toggle && name == QLatin1String("value") && type == QLatin1String("PushButton"));
        setRowVisible(QStringLiteral("s7Command.") + name, sends && mode == kParseModeS7 && applies);
    }

    // With inputs, one that needs a byte order is enough to show the row for all of them. Without
    // inputs, the widget's own data type decides.
    bool needsOrder = false;
    if (usesInputs) {
        for (const CommandInput &input : inputs)
            needsOrder = needsOrder || needsByteOrder(input.dataType);
    } else {
        needsOrder = needsByteOrder(text("dataType"));
    }

    if (sends && mode == kSendFormatHex) {
        // Each input carries its own data type, so the common one is hidden. The byte order stays
        // a shared setting and may still show.
        show("dataType", !usesInputs);
        show("byteOrder", needsOrder);
    }

    bool rawCanPayload = false;
    if (sends && mode == kSendFormatCan && defines("canId")) {
        const CanTargetSources sources =
            canTargetSources(project, currentWidgetArray(project, scene), targetId).forEndpoint(text("commandEndpoint"));
        if (auto *canId = qobject_cast<SableQt::LineEdit *>(rows.value(QStringLiteral("canId")).editor))
            setCompleterItems(canId, sources.signalNames + sources.messageNames);
        // The entered ID decides which CAN rows apply. Data type and byte order matter only if it
        // is classified as a raw payload, and the FD choice only if the frame format is free.
        const CanTargetSources::Classification id = sources.classifyCanId(text("canId"));
        rawCanPayload = id.rawPayload;
        show("dataType", id.rawPayload && !usesInputs);
        show("byteOrder", id.rawPayload && needsOrder);
        show("canFd", id.frameFormatFree);
        // The cycle row is offered only while the command's own period is 0; any other period
        // hides it.
        show("canCycle", singleShot && !usesInputs && CommandEncoder::periodMs(properties) == 0);
    }

    if (sends && mode == QLatin1String("Modbus") && defines("mbFunc")) {
        // The effective command is read before the stored property, so a resolved write point
        // brings its own function code and data type, and the rows match what it writes.
        const QString functionLabel = effective.contains(QStringLiteral("mbFunc"))
                                          ? jsonValueText(effective.value(QStringLiteral("mbFunc")))
                                          : text("mbFunc");
        int code = CommandEncoder::functionCodeFromLabel(functionLabel);
        // A label that cannot be read as a function code is treated as 6, the Modbus write of a
        // single register. The rows below then always work from a definite code.
        if (code == CommandEncoder::kUnknownFunctionCode)
            code = 6;
        const QString dataType = effective.contains(QStringLiteral("mbDataType"))
                                     ? jsonValueText(effective.value(QStringLiteral("mbDataType")))
                                     : text("mbDataType");
        const CommandEncoder::FunctionCodeInfo info = CommandEncoder::functionCodeInfo(code);
        // A bit action is code 6 with a bit selected; -1 stands for none. With code 6 and bit 3, a
        // jogging button shows releaseMbBitAction and mbBitAction but hides releaseCommand,
        // mbDataType and mbValue. With code 5 bitAction is false, so releaseCommand shows instead.
        const bool bitAction = code == 6 && CommandEncoder::modbusBit(effective) != -1;
        show("releaseMbBitAction", jog && bitAction);
        show("releaseCommand", jog && !bitAction && (code == 5 || info.kind == 3));
        if (auto *types = qobject_cast<SableQt::ComboBox *>(rows.value(QStringLiteral("mbDataType")).editor))
            setComboItems(types, info.dataTypes, dataType);
        show("mbBit", code == 6);
        show("mbBitAction", bitAction);
        show("mbDataType", info.kind == 3 && !bitAction && !(kind == CommandKind::ModbusMulti && usesInputs));
        bool multiRegister = false;
        if (kind == CommandKind::ModbusMulti && usesInputs) {
            for (const CommandInput &input : inputs)
                multiRegister = multiRegister || CommandEncoder::isMultiRegisterType(input.dataType);
        } else {
            // The data type must also be in the list for the current function. A type left over
            // from another function therefore does not bring up the register order row.
            multiRegister = info.kind == 3 && info.dataTypes.contains(dataType)
                         && CommandEncoder::isMultiRegisterType(dataType);
        }
        show("mbRegOrder", !bitAction && multiRegister);
        show("mbValue", !usesInputs && !bitAction && info.kind != 0);
    }

    // For a ToggleSwitch the memory area decides about the bit, not the function code. This has to
    // follow the general Modbus block, which sets the same row by code 6.
    if (type == QLatin1String("ToggleSwitch") && sends && mode == QLatin1String("Modbus"))
        show("mbBit", text("mbArea") == kModbusAreaHoldingRegisterBit);

    // Once the input dialog is in charge, these rows are hidden whether or not any inputs exist
    // yet. The block follows the S7, HEX, CAN and Modbus rules because those may have shown some
    // of the same rows.
    if (kind != CommandKind::Unknown) {
        for (const char *key : {"command", "commandTemplate", "frameHeader", "frameTail", "dataType", "byteOrder",
                                "commandNewline", "commandJsonNewline", "s7Command.value", "mbValue"})
            show(key, false);
        if (kind == CommandKind::ModbusMulti)
            show("mbRegOrder", false);
        if (kind == CommandKind::S7) {
            show("s7Command.address", false);
            show("s7Command.dataType", false);
        }
        if (auto *button = qobject_cast<QAbstractButton *>(rows.value(QStringLiteral("commandInputs")).editor)) {
            // A chosen write point takes precedence in the caption over a frame sequence. Without
            // one, a sequence of three frames reads "编辑混发配置（3 帧）".
            if (!writePoint.isEmpty()) {
                button->setText(tr("编辑发送配置 · %1").arg(writePoint));
            } else if (sequence) {
                const qsizetype frames = item->property(kSendFrameSequenceKey).toArray().size();
                button->setText(tr("编辑混发配置（%1 帧）").arg(QString::number(frames)));
            } else {
                button->setText(tr("编辑发送配置"));
            }
        }
    }

    const QJsonObject frameTemplates = project ? project->frameTemplates : QJsonObject();
    if (framed) {
        if (auto *templates = editorAs<SableQt::ComboBox>(rows, QStringLiteral("sendTemplate"))) {
            // Filling the list also selects the stored template. With signals blocked, connected
            // slots do not take that for a change by the user.
            const QSignalBlocker blocker(templates);
            panelServices().fillTemplateChoices(templates, frameTemplates, text("sendFrameTemplateId"), tr("独立配置"),
                                                commandFrameKind(mode));
            templates->setEnabled(templates->count() > 1);
        }
    }
    show("sendTemplate", framed);
    // Empty when the command is not framed, when there is no project, or when the lookup finds no
    // template. The rows below treat all three cases alike, as a command with its own framing.
    const std::optional<QJsonObject> sendTemplate =
        framed && project ? sendFrameTemplate(frameTemplates, properties) : std::nullopt;
    const bool templateInForce = sendTemplate.has_value();

    // Tells whether a numeric value goes into the frame. The first answer comes from the widget's
    // own data type and placeholder; a selected template field replaces it below with the answer
    // for that field's type.
    bool valuePlaced = isNumericFieldType(text("dataType")) && text("commandTemplate").contains(kValuePlaceholder);
    if (auto *field = qobject_cast<SableQt::ComboBox *>(rows.value(kSendFrameFieldKey).editor)) {
        const QString current = text("sendFrameField");
        const bool fromTemplate = framed && isFrameCommandMode(mode) && sendTemplate;
        const QList<HexField> fields = fromTemplate ? sendTemplateFields(frameTemplates, properties) : QList<HexField>();
        // Without fields the row still stays visible if a field name is stored, so that the user
        // can see the outdated choice and change it.
        if (!fromTemplate || (fields.isEmpty() && current.isEmpty())) {
            setRowVisible(kSendFrameFieldKey, false);
        } else {
            setRowVisible(kSendFrameFieldKey, true);
            const QStringList required = sendRequiredFieldList(*sendTemplate);
            // The first entry has an empty value and stands for the whole HEX text. It corresponds
            // to an empty sendFrameField.
            QList<SableQt::ComboBoxItem> wanted{{tr("整段 HEX"), QIcon(), QString(), true}};
            bool known = false;
            for (const HexField &entry : fields) {
                const QString name = required.contains(entry.name) ? tr("%1（必填）").arg(entry.name) : entry.name;
                wanted.append({QStringLiteral("%1 · %2").arg(name, translateString(entry.type)), QIcon(), entry.name,
                               true});
                known = known || entry.name == current;
                if (entry.name == current)
                    valuePlaced = isNumericFieldType(entry.type);
            }
            if (!current.isEmpty() && !known) {
                // A stored field that the template no longer has is listed as a disabled entry.
                // The box can then show the actual setting instead of seeming to have another one
                // selected.
                wanted.append({tr("%1（字段不可用）").arg(current), QIcon(), current, false});
                valuePlaced = false;
            }
            const QList<SableQt::ComboBoxItem> shown = field->items();
            // This pass runs after every commit, so the list is rebuilt only if a text, value or
            // enabled state differs. The size is compared first, which also keeps the index within
            // both lists.
            bool same = shown.size() == wanted.size();
            for (qsizetype i = 0; same && i < wanted.size(); ++i) {
                same = shown.at(i).text == wanted.at(i).text && shown.at(i).userData == wanted.at(i).userData
                    && shown.at(i).isEnabled == wanted.at(i).isEnabled;
            }
            // Covers both the rebuild and the selection after it, since each can change the
            // current index.
            const QSignalBlocker blocker(field);
            if (!same) {
                field->clear();
                for (const SableQt::ComboBoxItem &entry : std::as_const(wanted)) {
                    field->addItem(entry.text, QIcon(), entry.userData);
                    field->setItemEnabled(field->count() - 1, entry.isEnabled);
                }
            }
            selectComboValue(field, current);
            // A chosen field brings its own type and position, so the free template, data type and
            // byte order are hidden. This must come after the HEX and CAN blocks, which may have
            // shown the last two.
            if (!current.isEmpty()) {
                show("commandTemplate", false);
                show("dataType", false);
                show("byteOrder", false);
            }
        }
    }
    // Placed after the field choice because that can still change valuePlaced. For example, a
    // uint16 widget type with a placeholder starts as true, but an unavailable field turns it to
    // false.
    show("sendValueExpression", sends && mode == kSendFormatHex && valuePlaced);

    // The template determines the framing while it applies, so the widget's own header, tail and
    // newline rows would have no say.
    if (templateInForce) {
        for (const char *key : {"frameHeader", "frameTail", "commandNewline", "commandJsonNewline"})
            show(key, false);
    }
    // The write point supplies the address and type. This has to run after the Modbus and S7
    // blocks: with code 6, for instance, mbBit has been shown above and is hidden again here.
    if (hasWritePoint) {
        for (const char *key : {"mbSlave", "mbAddress", "mbArea", "mbBit", "mbDataType", "mbRegOrder",
                                "s7Command.address", "s7Command.dataType"})
            show(key, false);
    }

    show("commandTargetId", sends && !hasWritePoint);
    show("confirmBeforeSend", sends && singleShot);
    // The details row is only ever hidden here. When confirmation is possible, its state is left
    // as it was set elsewhere.
    if (!(sends && singleShot))
        show("showSendConfirmationDetails", false);
    show("sendPreview", sends);
    // The format can be chosen for HEX commands and for CAN commands with a raw payload, but not
    // under a template.
    show("transmitFormat", !templateInForce && ((mode == kSendFormatHex && sends) || rawCanPayload));

    if (auto *writes = qobject_cast<QLabel *>(rows.value(QStringLiteral("modbusSwitchWrite")).editor)) {
        const bool modbusWrites = sends && mode == QLatin1String("Modbus");
        show("modbusSwitchWrite", modbusWrites);
        // The summary is built from the effective command, so with a resolved write point it
        // describes that point's write and not the widget's stored fields.
        if (modbusWrites)
            writes->setText(modbusSwitchWriteText(effective));
    }

    // Uses the same condition as the target row, so the target is not checked for problems while
    // it is hidden.
    updateConnectionProblems(QStringLiteral("commandTargetId"), QStringLiteral("commandEndpoint"),
                             sends && !hasWritePoint);
    show("commandMode", sends);
    show("commands", sends);
}

} // namespace vtl
