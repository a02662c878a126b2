// The one road of an item edit into the canvas item: the row key mapped to the property
// that stores it, the value written, the side rules that keep related properties
// consistent, then a rebuild posted or the rows brought up to date, and one announcement.
#include "studio/property/propertyeditor.h"

#include "core/binding/bindingobject.h"
#include "core/can/canadaptercaps.h"
#include "comm/can/cansettings.h"
#include "core/catalog/widgetmeta.h"
#include "core/command/commandencoder.h"
#include "core/project/project.h"
#include "core/project/widgetsettingchecks.h"
#include "gui/sharedkeys.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/spinbox.h"
#include "kit/components/infobar/infobar.h"
#include "studio/designer/canvasitem.h"
#include "studio/designer/designscene.h"
#include "studio/previews/connectionchoices.h"
#include "studio/property/cantargets.h"
#include "studio/property/panelservices.h"
#include "studio/property/propertylookups.h"

#include <QLineEdit>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>

#include <cmath>

namespace vtl {

namespace {

// Exact, case-sensitive match against a short list of row keys.
bool isOneOf(const QString &key, std::initializer_list<const char *> names)
{
    for (const char *name : names) {
        if (key == QLatin1String(name))
            return true;
    }
    return false;
}

// The stored properties with the type's curve count where none is stored.
int itemCurveCount(const CanvasItem &item)
{
    QJsonObject counted = item.properties();
    // curveCount looks only at the object it is given. The item's property supplies the type's
    // default, and the insertion stays in this local copy.
    if (!counted.contains(QStringLiteral("curveCount")))
        counted.insert(QStringLiteral("curveCount"), item.property(QStringLiteral("curveCount")));
    return curveCount(item.typeName(), counted);
}

// A value outside the adapter's list becomes the catalog default when the list holds it,
// else the list's first entry.
void keepAllowedValue(CanvasItem &item, const QString &key, const QStringList &allowed)
{
    // An empty list means the adapter sets no limit. The comparison is by text, so a stored number
    // 500 matches the entry "500".
    if (allowed.isEmpty() || allowed.contains(jsonValueText(item.property(key))))
        return;
    const PropDef *definition = item.meta()->findProp(key);
    const QString fallback = definition ? jsonValueText(definition->defaultValue) : QString();
    // With "250" and "500" allowed and "1000" stored, a catalog default of "500" is taken, while a
    // default of "125" gives "250". An undefined property has an empty fallback and so normally
    // ends on the first entry.
    item.setProperty(key, allowed.contains(fallback) ? fallback : allowed.constFirst());
}

} // namespace

// Maps a row's key to the key it is stored under. The answer depends on the current curve and the
// open tab page, so it must be asked for at the moment of use and not kept across a selection
// change.
QString PropertyEditor::storageKey(const QString &key) const
{
    if (!item)
        return key;
    const QString type = item->typeName();
    const auto curve = curveKeyMap().constFind(key);
    // Items with several curves keep one set of values for each. For the curve at index 1, a key
    // mapped to "name" is stored as "_curve_1_name".
    if (curve != curveKeyMap().constEnd() && hasCurveBindings(type, item->properties()))
        return QStringLiteral("_curve_%1_%2").arg(QString::number(item->currentCurve()), *curve);
    // Each page of a tab widget has its own layout entry, picked by the page open in the editor.
    if (type == QLatin1String("TabWidget") && key == QLatin1String("tabLayout"))
        return QStringLiteral("_tabLayout_%1").arg(item->editorPage());
    return key;
}

// Looks for a value in a fixed order: the stored one, then a default computed from other
// properties, then the catalog default. A stored null counts as not stored.
QJsonValue PropertyEditor::propertyValue(const PropDef &definition) const
{
    if (!item)
        return definition.defaultValue;
    const QJsonValue stored = item->properties().value(storageKey(definition.key));
    if (!stored.isUndefined() && !stored.isNull())
        return stored;
    // An unnamed curve shows the name derived from its channel, so that the field agrees with what
    // the curve is called elsewhere. Digital timing charts keep the catalog default.
    if (definition.key == QLatin1String("curveName") && item->typeName() != QLatin1String("DigitalTimingChart"))
        return channelDisplayName(item->properties(), item->currentCurve());
    // This default depends on the transport. applyProperty relies on the same function to tell a
    // default interval from one the user chose.
    if (definition.key == QLatin1String("canTpIntervalMs"))
        return defaultCanTpIntervalMs(jsonValueText(item->property(QStringLiteral("canTransport"))));
    return definition.defaultValue;
}

QJsonObject PropertyEditor::cardParserConfig() const
{
    return item ? resolveCardParser(project, item->properties()).parserConfig : QJsonObject();
}

// Writes one row's value and everything that has to change with it. State that depends on the old
// value is captured first, then the value is written, then the side rules run on the new state,
// and modified is emitted once at the end. A mergeKey lets successive commits of the same property
// join into one step.
void PropertyEditor::applyProperty(const QString &key, const QJsonValue &value, const QString &mergeKey)
{
    // Filling editors while the form is built emits their change signals; without this test those
    // would be written back as edits.
    if (building || !item)
        return;
    EditGuard guard(this);
    CanvasItem &target = *item;
    const WidgetMeta &meta = *target.meta();
    const QString type = meta.type;
    const auto defines = [&meta](const QString &name) { return meta.findProp(name) != nullptr; };
    const QString text = jsonValueText(value);
    // Reads the item live, so a call after a write sees the new value. The rules below depend on
    // that.
    const auto stored = [&target](const char *name) { return jsonValueText(target.property(QLatin1String(name))); };

    // Choosing S7 needs an address or command to go with it. The default is written before the
    // mode itself, and only where nothing is stored, so settings from an earlier use of S7 survive
    // switching away and back.
    if ((key == QLatin1String("commandMode") || key == QLatin1String("curveParseMode")) && text == kParseModeS7) {
        const QString s7Key = key == QLatin1String("commandMode") ? QStringLiteral("s7Command") : QStringLiteral("curveS7");
        const PropDef *s7 = meta.findProp(s7Key);
        if (s7 && !target.properties().contains(storageKey(s7Key)))
            target.setProperty(storageKey(s7Key), s7->defaultValue);
    }

    // Fixed before the main write, since later changes to the item can alter what storageKey
    // answers. The merge key at the end must name the same property that was written.
    const QString storage = storageKey(key);
    // Has to be read before the write; afterwards the former transport, and with it the former
    // default interval, could no longer be known.
    const QString oldTransport = key == QLatin1String("canTransport") ? jsonValueText(target.property(storage)) : QString();
    // The full snapshot is needed only when a key that shapes the command changes on an item that
    // has command inputs. migrateCommandInputs compares it with the new state.
    const bool watchInputs =
        defines(QStringLiteral("commandInputs"))
        && isOneOf(key, {"commandInputs", "commandMode", "canId", "commandTargetId", "commandEndpoint"});
    const QJsonObject previous = watchInputs ? target.properties() : QJsonObject();
    // Taken before the write so that a raised curve count shows which curves are new.
    const int previousCount = itemCurveCount(target);

    // Another connection: the sub-channel belonged to the old one.
    const QString endpointKey = endpointKeyFor(key);
    // Committing the same connection again keeps the sub-channel. It is dropped only on a real
    // change, which is why this comparison comes before the write.
    if (!endpointKey.isEmpty() && text != jsonValueText(target.property(storage)) && rows.contains(endpointKey)) {
        target.setProperty(storageKey(endpointKey), QJsonValue(QJsonValue::Undefined));
        if (auto *edit = qobject_cast<QLineEdit *>(rows.value(endpointKey).editor)) {
            // Clearing the field emits textChanged, which would run that row's own commit in the
            // middle of this one.
            const QSignalBlocker blocker(edit);
            edit->clear();
        }
    }

    // Everything above reads the old state; everything below sees the new value.
    target.setProperty(storage, value);

    // A jogged Modbus or S7 button writes a release value; "0" until the user sets one.
    if (type == QLatin1String("PushButton") && isOneOf(key, {"triggerMode", "commandMode", "mbFunc"})
        && CommandEncoder::isHoldToJog(target.properties())
        && (stored("commandMode") == QLatin1String("Modbus") || stored("commandMode") == kParseModeS7)
        && stored("releaseCommand").trimmed().isEmpty()) {
        target.setProperty(QStringLiteral("releaseCommand"), QStringLiteral("0"));
        // The open editor is brought in line by hand, silently, because the value did not come
        // from it.
        if (auto *edit = qobject_cast<QLineEdit *>(rows.value(QStringLiteral("releaseCommand")).editor)) {
            const QSignalBlocker blocker(edit);
            edit->setText(QStringLiteral("0"));
        }
    }

    // The transport interval follows the transport only while it is the old transport's default.
    if (key == QLatin1String("canTransport") && text != oldTransport) {
        const int oldDefault = defaultCanTpIntervalMs(oldTransport);
        // Read from the stored properties and not through property(), so that an absent interval
        // can be told apart and treated as the old default.
        const QJsonValue interval = target.properties().value(QStringLiteral("canTpIntervalMs"));
        const int current = interval.isUndefined() ? oldDefault : int(propertyNumber(interval));
        // Suppose the old default is 10 and the new one 20: a stored 10, or none, becomes 20,
        // while a stored 35 is the user's and stays.
        if (current == oldDefault) {
            const int newDefault = defaultCanTpIntervalMs(text);
            target.setProperty(QStringLiteral("canTpIntervalMs"), newDefault);
            if (auto *spin = qobject_cast<QSpinBox *>(rows.value(QStringLiteral("canTpIntervalMs")).editor)) {
                const QSignalBlocker blocker(spin);
                spin->setValue(newDefault);
            }
        }
    }

    // A CAN id that names a message with signals is encoded from the signals: template
    // fields no longer apply.
    if (isOneOf(key, {"commandMode", "canId", "commandTargetId", "commandEndpoint"}) && defines(QStringLiteral("canId"))
        && stored("commandMode") == kSendFormatCan) {
        const QJsonObject properties = target.properties();
        // Collecting the CAN sources means gathering the project's widgets, so it is done only
        // when a template field is in play.
        if (CommandEncoder::usesTemplateFields(properties)
            || !jsonValueText(properties.value(kSendFrameFieldKey)).isEmpty()) {
            const CanTargetSources sources =
                canTargetSources(project, currentWidgetArray(project, scene),
                                 jsonValueText(properties.value(QStringLiteral("commandTargetId"))));
            // A raw payload id has no signals to encode from, so its template fields stay in
            // force.
            if (!sources.classifyCanId(jsonValueText(properties.value(QStringLiteral("canId")))).rawPayload) {
                // Only keys already present are reset; an item that never used templates gains no
                // new properties.
                if (properties.contains(kSendUseTemplateFieldsKey))
                    target.setProperty(kSendUseTemplateFieldsKey, false);
                if (properties.contains(kSendFrameFieldKey))
                    target.setProperty(kSendFrameFieldKey, QString());
            }
        }
    }

    // Runs after the write and the template cleanup, because the suggestion for the new state must
    // be made from its final properties.
    if (watchInputs)
        migrateCommandInputs(previous);

    if (key == QLatin1String("bitProfile") && scene && project)
        scene->setBitProfiles(project->bitProfiles);

    if (key == QLatin1String("mbFunc")) {
        int code = CommandEncoder::functionCodeFromLabel(text);
        // An unrecognised label is treated as function 6. createEditor uses the same fallback, so
        // the stored data type and the value editor agree.
        if (code == CommandEncoder::kUnknownFunctionCode)
            code = 6;
        const CommandEncoder::FunctionCodeInfo info = CommandEncoder::functionCodeInfo(code);
        // The data type survives a change of function if the new one accepts it; otherwise the
        // first accepted type replaces it.
        if (!info.dataTypes.isEmpty() && !info.dataTypes.contains(stored("mbDataType")))
            target.setProperty(QStringLiteral("mbDataType"), info.dataTypes.constFirst());
        if (defines(QStringLiteral("mbValue"))) {
            // For kind 1 the value is a quantity from 1 to maxQuantity: with a limit of 125, "200"
            // becomes "1". For kind 2 it must be 0 or 1, so "300" becomes "1". Other kinds keep
            // the text, and text that is no integer is replaced in both checked kinds.
            const CommandEncoder::IntResult count = CommandEncoder::parseInteger(stored("mbValue"));
            bool invalid = false;
            if (info.kind == 1)
                invalid = !count.ok || count.value < 1 || count.value > info.maxQuantity;
            else if (info.kind == 2)
                invalid = !count.ok || (count.value != 0 && count.value != 1);
            if (invalid)
                target.setProperty(QStringLiteral("mbValue"), QStringLiteral("1"));
        }
    }

    if (type == QLatin1String("CanConfigCard") && isOneOf(key, {"defaultAdapter", "zlgModel"})) {
        // Both values are read after the write, so these are the limits of the newly chosen
        // adapter.
        const CanAdapterCaps caps = canAdapterCaps(stored("defaultAdapter"), stored("zlgModel"));
        // With two channels a stored index of 3 becomes 1. A count below 1 gives no limit and
        // leaves the index alone.
        if (caps.channelCount >= 1
            && propertyNumber(target.property(QStringLiteral("defaultChannel"))) >= caps.channelCount)
            target.setProperty(QStringLiteral("defaultChannel"), caps.channelCount - 1);
        // Settled before updateRows refills the rate lists, so each list opens on a value the
        // adapter accepts.
        keepAllowedValue(target, QStringLiteral("defaultBitrate"), caps.bitrates);
        keepAllowedValue(target, QStringLiteral("defaultDataBitrate"), caps.dataBitrates);
    }

    // These keys take part in the label of the curve on show, so its entry in the chooser is
    // renamed with the same function that filled it.
    if (isOneOf(key, {"curveName", "curveKey", "curveParseMode"})) {
        auto *curves = qobject_cast<SableQt::ComboBox *>(rows.value(QStringLiteral("currentCurve")).editor);
        if (curves && curves->currentIndex() >= 0)
            curves->setItemText(curves->currentIndex(), curveChoiceLabel(&target, curves->currentIndex()));
    }

    // An empty caller key never merges: every such commit is a step of its own.
    const QString merge = mergeKey.isEmpty()
                              ? QString()
                              : QStringLiteral("property:%1:%2:%3").arg(target.id(), storage, mergeKey);
    // Some keys decide which rows exist. They need a full rebuild, whereas other keys only refresh
    // the rows at the end.
    if (reshapesForm(meta, key)) {
        if (key == QLatin1String("curveCount")) {
            const int count = itemCurveCount(target);
            if (type != QLatin1String("DigitalTimingChart")) {
                // Going from 2 to 4 curves names indexes 2 and 3 as curves 3 and 4. Lowering the
                // count removes no names, so raising it again brings the old ones back; the
                // contains test protects them.
                for (int i = previousCount; i < count; ++i) {
                    const QString nameKey = QStringLiteral("_curve_%1_name").arg(i);
                    if (!target.properties().contains(nameKey))
                        target.setProperty(nameKey, tr("曲线%1").arg(i + 1));
                }
            }
            // With 3 curves left, a current index of 4 becomes 2. Otherwise storageKey would
            // address a curve beyond the count.
            if (propertyNumber(target.property(QStringLiteral("currentCurve"))) >= count)
                target.setProperty(QStringLiteral("currentCurve"), count - 1);
        }
        // Posted: the editor that committed is still inside its own signal.
        const int scroll = verticalScrollBar()->value();
        // The item may be deleted before the queued call arrives; the guarded pointer then reads
        // as null.
        const QPointer<CanvasItem> shown(&target);
        QMetaObject::invokeMethod(
            this,
            [this, shown, scroll] {
                // If another item was selected in the meantime, the form already belongs to it and
                // the saved scroll position does not apply.
                if (!shown || shown != item)
                    return;
                rebuild();
                // The scroll bar's range is only right once the new rows are laid out. Setting the
                // position earlier could clamp it to a shorter form.
                settleLayout();
                verticalScrollBar()->setValue(scroll);
            },
            Qt::QueuedConnection);
        // Announced at once, before the posted rebuild runs, so listeners must read the item and
        // not the form.
        Q_EMIT modified(merge);
        return;
    }

    if (geometryEditors.height && target.isConnectionCard()) {
        // Raising the minimum can push the shown height up and emit a change. The flag makes
        // applyProperty ignore it. A minimum of 120.4 is rounded up to 121 so the card is never
        // offered less than it needs.
        building = true;
        geometryEditors.height->setMinimum(int(std::ceil(target.minimumHeight())));
        building = false;
        updateGeometryFields();
    }
    updateGeometryFields();
    updateValueRange();
    updateRows();
    Q_EMIT modified(merge);
}

// Keeps a suggested command template in step with the inputs without overwriting one the user
// wrote. previous holds the properties from before the commit; the item already holds the new
// ones.
void PropertyEditor::migrateCommandInputs(const QJsonObject &previous)
{
    if (!item)
        return;
    const QJsonObject properties = item->properties();
    const CommandKind kind = CommandEncoder::commandKind(properties);
    // Kinds that are not streams leave the template alone.
    if (!CommandEncoder::isStreamKind(kind))
        return;
    const QList<CommandInput> oldInputs = CommandEncoder::commandInputs(previous);
    const QList<CommandInput> newInputs = CommandEncoder::commandInputs(properties);
    if (oldInputs.isEmpty() && newInputs.isEmpty())
        return;
    QJsonArray widgets;
    QMap<QString, QVariant> samples;
    // Widgets and sample values are needed if either state is CAN: the old suggestion has to be
    // rebuilt as faithfully as the new one. Otherwise both stay empty and the collection is
    // spared.
    if (kind == CommandKind::Can || CommandEncoder::commandKind(previous) == CommandKind::Can) {
        widgets = currentWidgetArray(project, scene);
        samples = inputSampleValues(widgets, project);
    }
    const auto &suggest = panelServices().suggestedCommandTemplate;
    const QString current = jsonValueText(item->property(QStringLiteral("commandTemplate")));
    // Nothing records whether a template was suggested or typed. Rebuilding the old suggestion
    // answers it: if the stored text equals it, the user has not changed it.
    const QString oldSuggestion = suggest(previous, commandCanSources(project, widgets, previous), samples);
    bool oldValueInput = false;
    for (const CommandInput &input : oldInputs)
        oldValueInput = oldValueInput || input.variable == QLatin1String("value");
    // Three texts count as not the user's own: a blank one, the old suggestion, and the bare value
    // placeholder when no old input was called "value". If such an input existed, a bare
    // placeholder may be deliberate and is kept unless it equals the suggestion.
    const bool ownTemplate = !current.trimmed().isEmpty() && !(current == kValuePlaceholder && !oldValueInput)
                          && current != oldSuggestion;
    if (ownTemplate)
        return;
    QString next = suggest(properties, commandCanSources(project, widgets, properties), samples);
    // The template is never left empty by a failed suggestion; the bare placeholder still sends
    // the value.
    if (next.isEmpty())
        next = kValuePlaceholder;
    if (next != current)
        item->setProperty(QStringLiteral("commandTemplate"), next);
}

// Applies a card's routes through whichever owner can edit the project: the supplied project
// edits, else edits built here around the open project, else the card alone. expected is the value
// the caller's preview was based on.
void PropertyEditor::commitCardRoutes(const QString &key, const QJsonArray &routes, const QJsonValue &expected)
{
    if (building || !item)
        return;
    EditGuard guard(this);
    // The route edit hands control to a service with a window, so the item may be gone, or no
    // longer shown, when the change is applied.
    const QPointer<CanvasItem> target(item);
    if (item->properties().value(key) != expected) {
        // Someone changed the card while the dialog was open: their change stays.
        SableQt::InfoBar::warning(tr("批量迁移连接与子通道"), tr("连接配置已变化，请重新预览"), Qt::Horizontal, true, 4000,
                                  SableQt::InfoBarPosition::TopRight, window());
        updateRows();
        return;
    }
    const QJsonObject card = item->toJson();
    bool applied = true;
    // Both functions are required; a half-filled set falls through to the local edits.
    if (projectEdits.current && projectEdits.edit) {
        applied = panelServices().editCardRoutes(projectEdits, card, key, routes, window());
    } else if (project) {
        ProjectEdits local;
        // Supplies the project with the scene's present widgets. The card is appended if that list
        // lacks it, so the route edit finds the card it is asked to change.
        local.current = [this, card] {
            Project copy = *project;
            copy.widgets = currentWidgetArray(project, scene);
            bool found = false;
            containsWidgetId(copy.widgets, card.value(QStringLiteral("id")), found);
            if (!found)
                copy.widgets.append(card);
            return copy;
        };
        // Takes a copy of current, since it must call it again later to start from the state at
        // the time of the edit.
        local.edit = [this, target, key, routes, current = local.current](const ProjectEdits::EditFunction &edit,
                                                                           const QString &) {
            Project copy = current();
            const QJsonArray widgetsBefore = copy.widgets;
            const QJsonObject logicBefore = copy.logic;
            edit(copy);
            // An edit that altered neither widgets nor logic is dropped here, so it causes no
            // adoption and no empty step in the history.
            if (copy.widgets == widgetsBefore && copy.logic == logicBefore)
                return;
            adoptProject(copy);
            // The live item is set as well, provided it still exists and is still the one shown.
            if (target && target == item)
                target->setProperty(key, routes);
            Q_EMIT modified(QString());
        };
        applied = panelServices().editCardRoutes(local, card, key, routes, window());
    } else {
        // Without a project no other widget can refer to the card. applyProperty runs the usual
        // side rules and emits modified itself.
        applyProperty(key, routes, QString());
    }
    if (!applied) {
        SableQt::InfoBar::warning(tr("批量迁移连接与子通道"), tr("连接配置未更改"), Qt::Horizontal, true, 4000,
                                  SableQt::InfoBarPosition::TopRight, window());
    }
    // Runs after success and failure alike, so the rows show what is stored and not what was asked
    // for.
    updateRows();
}

} // namespace vtl
