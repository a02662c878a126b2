// The row states of the binding form and of a chart's current curve: which rows the parse
// mode needs, the CAN summary, the point-map signal list, the receive template and template
// field choosers, the Modbus span and the binding's problem. Never writes the document.
#include "studio/property/propertyeditor.h"

#include "comm/modbus/modbusmap.h"
#include "core/binding/bindingobject.h"
#include "core/binding/bindingspec.h"
#include "core/can/canid.h"
#include "core/can/tcptarget.h"
#include "core/catalog/industrialcatalog.h"
#include "core/command/modbusvalue.h"
#include "core/i18n/translator.h"
#include "core/parsing/hexframeformat.h"
#include "core/parsing/hexframegroupparser.h"
#include "core/parsing/parserfactory.h"
#include "core/parsing/textcodec.h"
#include "core/project/connectionrouting.h"
#include "core/project/datapoints.h"
#include "core/project/frametemplates.h"
#include "core/project/logicchecks.h"
#include "core/project/project.h"
#include "core/s7/s7settings.h"
#include "gui/dialoghelpers.h"
#include "gui/sharedkeys.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/editablecombobox.h"
#include "kit/components/edit/lineedit.h"
#include "studio/can/cansignalsources.h"
#include "studio/designer/canvasitem.h"
#include "studio/previews/connectionchoices.h"
#include "studio/previews/connectionsourceedit.h"
#include "studio/property/cantargets.h"
#include "studio/property/propertylookups.h"
#include "studio/property/propertywidgets.h"
#include "studio/templates/templatechoices.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QSignalBlocker>

namespace vtl {

namespace {

// Decides whether the source rows are shown and the connection is checked. Everything but the two
// modes named here counts as sourced, so a new parse mode gets the source rows unless it is added
// to this test.
bool needsSource(const QString &mode)
{
    return mode != kParseModeUnbound && mode != kParseModeDataPoint;
}

// The names one decoded message offers: top-level names, and with jsonPath the dotted
// paths into its objects and arrays as well.
void addFieldNames(const Message &message, bool jsonPath, QStringList &names)
{
    // Nested entries matter only to JSON paths. A top-level name that is empty or holds a dot is
    // left out of the path list, because the dot separates path steps: a top-level "a.b" would
    // read like member b of object a. As a plain field name, "a.b" is still offered.
    for (const MessageFieldPath &entry : messageFieldPaths(message)) {
        if (entry.nested) {
            if (jsonPath)
                names << entry.path;
        } else if (!jsonPath || (!entry.path.isEmpty() && !entry.path.contains(QLatin1Char('.')))) {
            names << entry.path;
        }
    }
}

} // namespace

// Collects the names a binding may pick from the cards that match cardFilter; an empty filter or
// kAllCards takes every text-route card. Hex cards give the fields of their configured format,
// line cards give names decoded from observed text and from the template's sample. With jsonPath
// only line cards contribute, and they give paths instead of plain names.
QStringList receiveFieldNames(const Project *project, const QJsonArray &widgets, const QString &cardFilter,
                              bool jsonPath)
{
    QStringList names;
    visitWidgetTree(widgets, [&](const QJsonObject &widget) {
        const QString id = jsonKeyText(widget, "id");
        if (!isConnectionCardType(jsonKeyText(widget, "type"), int(RouteMode::Text)))
            return true;
        if (!cardFilter.isEmpty() && cardFilter != kAllCards && cardFilter != id)
            return true;
        const QJsonObject properties = widget.value(QStringLiteral("properties")).toObject();
        // The format comes from the resolved parser rather than from the raw card properties, so a
        // template the card uses counts as well.
        const LinkParser::Format format = resolveCardParser(project, properties);
        if (!jsonPath && format.parseMode == LinkParser::kModeHexGroup) {
            if (const auto group = readHexGroupFormat(format.parserConfig)) {
                // Group fields are qualified by the id of their variant, so a field name used by
                // two variants gives two separate keys instead of collapsing into one below.
                for (const HexFrameVariant &variant : *group) {
                    for (const HexField &field : variant.format.fields)
                        names << qualifiedFieldKey(variant.id, field.name);
                }
            }
        } else if (!jsonPath && format.parseMode == LinkParser::kModeHex) {
            if (const auto hex = readHexFrameFormat(format.parserConfig)) {
                for (const HexField &field : hex->fields)
                    names << field.name;
            }
        } else if (format.parseMode == LinkParser::kModeLine && project) {
            // Both text sources live in the project, hence the null test in the branch. Names from
            // observed messages go in first and so stay ahead of those from the template sample.
            const auto observed = project->observedTextSamples.constFind(id);
            if (observed != project->observedTextSamples.constEnd())
                addFieldNames(*observed, jsonPath, names);
            const std::optional<FrameTemplate> single =
                frameTemplate(project->frameTemplates, project->cardReceiveTemplateId(properties));
            if (single && !single->sample.isEmpty()) {
                // The sample is decoded by a real parser, so the offered names are the ones that
                // parser produces. The encoding is forced to UTF-8 because the bytes below come
                // from toUtf8(); with the card's own encoding, non-ASCII names could come out
                // garbled.
                QJsonObject config = format.parserConfig;
                config.insert(QStringLiteral("encoding"), QStringLiteral("utf-8"));
                if (std::unique_ptr<Parser> parser = createParser(format.parseMode, config)) {
                    QByteArray bytes = single->sample.toUtf8();
                    // Line mode splits on the terminator, so a sample without one would leave its
                    // last line unfinished. With "\n" as terminator, "T=21" is fed as "T=21\n",
                    // while a sample that already ends in it is left as it is.
                    const QByteArray terminator = lineTerminatorBytes(config);
                    if (!terminator.isEmpty() && !bytes.endsWith(terminator))
                        bytes += terminator;
                    for (const Message &message : parser->feedMessages(bytes))
                        addFieldNames(message, jsonPath, names);
                }
            }
        }
        return true;
    });
    // Keeps the first occurrence of each name, so the order of the walk is preserved.
    names.removeDuplicates();
    return names;
}

// Joins the CAN signal names with the receive field names for one source card. CAN signals have no
// JSON paths, so with jsonPath the list starts empty.
QStringList sourceKeySuggestions(const Project *project, const QJsonArray &widgets, const QString &cardId,
                                 bool jsonPath)
{
    // A received CAN frame is keyed by its signals only: message names never name a value.
    QStringList keys = jsonPath ? QStringList() : canTargetSources(project, widgets, cardId).signalNames;
    keys << receiveFieldNames(project, widgets, cardId, jsonPath);
    // Each list may be free of repeats by itself, but a CAN signal and a text field can share a
    // name.
    keys.removeDuplicates();
    return keys;
}

// Serves both the binding form and the chart curve; the curve flag only selects the row key and
// the button's object name. The two CAN modes share one row: by name it shows the stored key, by
// bits it shows id, start bit, length and byte order. In other modes the row is hidden and its
// contents are left alone.
void PropertyEditor::updateCanSignalRows(const QJsonObject &binding, bool curve)
{
    const QString key = curve ? QStringLiteral("curve.canSignal") : QStringLiteral("binding.canSignal");
    const QString mode = jsonKeyText(binding, "parseMode");
    const bool named = mode == kParseModeCanSignalName;
    if (!named && mode != kParseModeCanSignal) {
        setRowVisible(key, false);
        return;
    }
    setRowVisible(key, true);
    QWidget *cell = rows.value(key).editor;
    if (!cell)
        return;
    QString summary;
    if (named) {
        // With no key or no CAN id stored, the summary stays empty and the label is hidden below,
        // leaving just the button.
        summary = jsonKeyText(binding, "key");
    } else if (const QString idText = jsonKeyText(binding, "canId"); !idText.isEmpty()) {
        const std::optional<CanId> id = parseCanId(idText);
        const QString byteOrder = jsonKeyText(binding, "canByteOrder");
        // The id is shown in hex, padded to 3 digits for a standard frame and 8 for an extended
        // one: 26 becomes 01A or 0000001A. Text that does not parse as an id is shown as stored. A
        // missing byte order reads as Intel.
        summary = QStringLiteral("%1 · %2 · %3")
                      .arg(id ? QString::number(id->id, 16).toUpper().rightJustified(id->extended ? 8 : 3, QLatin1Char('0'))
                              : idText,
                           tr("起始位 %1 · %2 位")
                               .arg(QString::number(jsonKeyInt(binding, "canStartBit", 0)),
                                    QString::number(jsonKeyInt(binding, "canBitLength", 0))),
                           byteOrder.isEmpty() ? QStringLiteral("Intel") : byteOrder);
        // Trimmed first, so a prefix of blanks adds no second line to the summary.
        const QString prefix = jsonKeyText(binding, "canPrefix").trimmed();
        if (!prefix.isEmpty())
            summary += QLatin1Char('\n') + tr("匹配前缀(HEX)") + QLatin1Char(' ') + prefix;
    }
    if (auto *label = cell->findChild<QLabel *>()) {
        label->setText(summary);
        label->setVisible(!summary.isEmpty());
    }
    // The button is found by type, which keeps working after its object name is changed below.
    // That name depends on the mode and on curve, so code that looks the button up by name has to
    // use the one for the current state.
    if (auto *button = cell->findChild<QAbstractButton *>()) {
        const QString caption = named ? tr("可视化选信号…") : tr("可视化编辑…");
        button->setText(caption);
        button->setAccessibleName(caption);
        button->setObjectName(named ? (curve ? QStringLiteral("pickCurveCanSignal") : QStringLiteral("pickBindingCanSignal"))
                                    : (curve ? QStringLiteral("editCurveCanBits") : QStringLiteral("editBindingCanBits")));
    }
}

// Resolves the source connection to its point-map file and fills the signal list from it. The last
// path and its parsed map are kept in modbusMapPath and modbusMapCache, so a refresh that resolves
// to the same path neither reads the file nor rebuilds the list.
void PropertyEditor::updateModbusMapRows(const QJsonArray &widgets, const QString &cardId, const QString &endpoint,
                                         bool modbus)
{
    const QString key = QStringLiteral("binding.mbMapSignal");
    auto *box = qobject_cast<SableQt::EditableComboBox *>(rows.value(key).editor);
    QString path;
    if (modbus && project) {
        // The route is resolved instead of using cardId directly, so the map belongs to the card
        // and endpoint that the routing settles on. Without a route or a card the path stays
        // empty.
        RouteRequest request;
        request.mode = int(RouteMode::Modbus);
        const std::optional<DataRoute> route =
            resolveRoute(widgets, project->serialParseMode(), request, DataRoute{cardId, endpoint},
                         RoutePurpose::Source, nullptr, false);
        if (route && !route->cardId.isEmpty()) {
            const QJsonObject card = findWidgetObject(widgets, route->cardId);
            const QString file = cardModbusMapFile(card.value(QStringLiteral("properties")).toObject(), route->endpoint);
            // A relative file name is taken from the project's directory; an absolute one passes
            // through unchanged.
            if (!file.isEmpty())
                path = QDir(project->baseDirectory()).absoluteFilePath(file);
        }
    }
    if (path != modbusMapPath) {
        modbusMapPath = path;
        // Path and cache change together. An empty path clears the cache, so leaving Modbus mode
        // or losing the route also drops the old signals.
        modbusMapCache = path.isEmpty() ? std::nullopt : loadModbusMapFile(path);
        if (box) {
            // Clearing and refilling the box changes its current entry; without the blocker those
            // changes would be signalled as if the user had picked a signal.
            const QSignalBlocker blocker(box);
            box->clear();
            QStringList texts;
            if (modbusMapCache) {
                for (const ModbusMapPoint &point : modbusMapCache->points) {
                    const QString entry = QStringLiteral("%1 · %2 · %3").arg(point.name, point.key, point.addressText());
                    // The shown text joins name, key and address, but the entry's data is the key
                    // alone, which is what the stored mbMapKey is matched against below.
                    box->addItem(entry, QIcon(), point.key);
                    texts << entry;
                }
            }
            setCompleterItems(box, texts);
            const QString chosen = item ? jsonKeyText(item->binding(), "mbMapKey") : QString();
            // Adding the first entry makes it current; only the stored signal may be.
            box->setCurrentIndex(chosen.isEmpty() ? -1 : box->findData(chosen));
        }
    }
    // Runs on every call, also when the path has not changed. No file, a failed load and a map
    // without points all hide the row.
    setRowVisible(key, modbusMapCache && !modbusMapCache->points.isEmpty());
}

// Updates the template chooser of a binding or curve and returns whether its source is parsed by
// lines, hex or a hex group. Callers use the result to swap the raw rows for the receive format
// row, so it has to be right on every early return, whatever happens to the chooser. With resolve
// false no source is looked up and a default context stands in.
bool PropertyEditor::updateReceiveTemplateGroupRow(const QString &key, ReceiveTarget target, bool resolve)
{
    const ReceiveContext context = resolve ? receiveContext(target) : ReceiveContext();
    const QString mode = context.format.parseMode;
    const bool result = mode == LinkParser::kModeLine || mode == LinkParser::kModeHex
                     || mode == LinkParser::kModeHexGroup;
    QWidget *editor = rows.value(key).editor;
    const bool templates = project && !project->frameTemplates.isEmpty();
    // The editor may be a plain button instead of a cell with a combo box. Then only visibility
    // matters, and a button without a source card or without any project template would have
    // nothing to work on.
    if (qobject_cast<QAbstractButton *>(editor)) {
        setRowVisible(key, !mode.isEmpty() && !context.cardId.isEmpty() && templates);
        return result;
    }
    // An empty mode together with a problem keeps the row visible, so that the disabled chooser
    // can ask for a source connection first.
    if (mode.isEmpty() && context.problem.isEmpty()) {
        setRowVisible(key, false);
        return result;
    }
    setRowVisible(key, true);
    if (!editor)
        return result;
    // The editor is either the combo box itself or a container that holds it.
    auto *combo = qobject_cast<SableQt::ComboBox *>(editor);
    if (!combo)
        combo = editor->findChild<SableQt::ComboBox *>();
    if (combo) {
        const QJsonObject frameTemplates = project ? project->frameTemplates : QJsonObject();
        // Set only when the card names no template of its own yet one is in effect. The caption
        // then tells which template is followed; otherwise it says the card is configured
        // independently.
        std::optional<FrameTemplate> followed;
        if (context.receiveFrameTemplateId.isEmpty() && !context.templateId.isEmpty())
            followed = frameTemplate(frameTemplates, context.templateId);
        const QString caption = mode.isEmpty() ? tr("请先选择来源连接")
                                : followed     ? tr("跟随工程（%1）").arg(followed->name)
                                               : tr("独立配置");
        {
            // Refilling must not look like a template choice by the user. The inner scope ends the
            // blocking before the box is enabled or disabled.
            const QSignalBlocker blocker(combo);
            fillFrameTemplateChoices(combo, frameTemplates, context.receiveFrameTemplateId, caption, QStringView());
            if (mode == LinkParser::kModeHexGroup) {
                // A group is no single template, so it gets an entry of its own at the end, made
                // current and then disabled: it shows the state but cannot be picked from the
                // list. A group of three members reads "接收模板组 · 3 个".
                const int members = int(context.format.parserConfig.value(QStringLiteral("templates")).toArray().size());
                combo->addItem(tr("接收模板组 · %1 个").arg(members), QIcon(), QString());
                combo->setCurrentIndex(combo->count() - 1);
                combo->setItemEnabled(combo->count() - 1, false);
            }
        }
        combo->setEnabled(!mode.isEmpty() && templates);
        combo->setToolTip(context.cardId.isEmpty() ? QString() : tr("此选择应用到来源连接 %1").arg(context.cardId));
    }
    // The group button has a stricter condition than the combo box: besides a resolved card, the
    // project has to pass the test for two hex templates.
    if (auto *group = editor->findChild<QAbstractButton *>(QStringLiteral("chooseReceiveTemplateGroup"))) {
        group->setVisible(!mode.isEmpty() && !context.cardId.isEmpty() && project
                          && hasTwoHexFrameTemplates(project->frameTemplates));
    }
    return result;
}

// Adapts the value rows to a source whose frame layout is described by a template: the mode
// captions change and a field chooser is filled. Returns true only in key-value mode on such a
// source; callers then hide the free-text key row, since the chooser takes its place.
bool PropertyEditor::updateReceiveValueRows(const QString &key, ReceiveTarget target, SableQt::ComboBox *modeCombo,
                                            const QString &mode, const QString &field)
{
    const ReceiveContext context = isStreamBindingMode(mode) ? receiveContext(target) : ReceiveContext();
    const bool group = context.format.parseMode == LinkParser::kModeHexGroup;
    // A group counts as templated by its parse mode alone, whereas a single hex format also needs
    // a template id. A hex card configured without a template therefore keeps the ordinary
    // captions and rows.
    const bool templated = group || (!context.templateId.isEmpty() && context.format.parseMode == LinkParser::kModeHex);
    if (modeCombo) {
        const QSignalBlocker blocker(modeCombo);
        // Entries are found by their data, so the caption can change while the stored mode value
        // stays the same. An absent mode is skipped, and an unchanged caption is not set again.
        const auto retitle = [modeCombo](const QString &value, const QString &caption) {
            const int index = modeCombo->findData(value);
            if (index >= 0 && modeCombo->itemText(index) != caption)
                modeCombo->setItemText(index, caption);
        };
        // Both captions are set on each call, so they return to their ordinary text once the
        // source is no longer templated.
        retitle(kParseModeKeyValue, templated ? tr("按模板字段取值") : translateString(kParseModeKeyValue));
        retitle(kParseModeHexBytes, templated ? tr("手动按字节取值") : translateString(kParseModeHexBytes));
    }
    const bool byField = templated && mode == kParseModeKeyValue;
    const bool manual = templated && mode == kParseModeHexBytes;

    QList<QPair<QString, QString>> choices;
    if (byField || manual) {
        if (group) {
            // Group fields are offered under their qualified key, with the variant's name in the
            // caption to tell equal field names apart.
            if (const auto members = readHexGroupFormat(context.format.parserConfig)) {
                for (const HexFrameVariant &variant : *members) {
                    for (const HexField &entry : variant.format.fields) {
                        const QString caption = QStringLiteral("%1 · %2").arg(entry.name, variant.name);
                        choices.append({qualifiedFieldKey(variant.id, entry.name), caption});
                        // A binding may store the bare field name. If the variant accepts it as a
                        // plain name, it is offered under that key too; without this entry a
                        // stored "temp" would be listed as unavailable further down, although the
                        // group knows it.
                        if (entry.name == field && variant.plainNames.contains(entry.name))
                            choices.append({entry.name, caption});
                    }
                }
            }
        } else if (const auto hex = readHexFrameFormat(context.format.parserConfig)) {
            for (const HexField &entry : hex->fields) {
                if (!entry.name.isEmpty())
                    choices.append({entry.name, entry.name});
            }
        }
    }
    // Field mode shows the chooser even when it is empty, so that it can say the template has no
    // fields. Byte mode works without a field, so there an empty chooser is left out.
    const bool visible = byField || (manual && !choices.isEmpty());
    setRowVisible(key, visible);
    if (visible) {
        if (auto *combo = qobject_cast<SableQt::ComboBox *>(rows.value(key).editor)) {
            const QSignalBlocker blocker(combo);
            combo->clear();
            // Entry 0 is a disabled title with empty data. It is what the box shows as long as no
            // field is selected.
            combo->addItem(choices.isEmpty() ? tr("模板尚未定义字段") : tr("选择模板字段"), QIcon(), QString());
            combo->setItemEnabled(0, false);
            for (const auto &choice : std::as_const(choices)) {
                // Several variants can offer the same bare name; the first one keeps its entry, so
                // a key appears once in the list.
                if (combo->findData(choice.first) < 0)
                    combo->addItem(choice.second, QIcon(), choice.first);
            }
            if (byField && !field.isEmpty()) {
                int index = combo->findData(field);
                // A stored field the template does not have is added as a disabled entry and shown
                // as current. The user sees what the binding holds, instead of the box appearing
                // to have no field or a different one.
                if (index < 0) {
                    combo->addItem(tr("%1（字段不可用）").arg(field), QIcon(), field);
                    index = combo->count() - 1;
                    combo->setItemEnabled(index, false);
                }
                combo->setCurrentIndex(index);
            } else {
                // In byte mode the stored key does not decide the value, so the title stays
                // current even if a key is present.
                combo->setCurrentIndex(0);
            }
            // Depends on the template's own fields, not on the entry count: the title and an
            // unavailable stored field do not make the box usable.
            combo->setEnabled(!choices.isEmpty());
        }
    }
    return byField;
}

// Narrows the register rows for the binding form and the curve, which pass their own row keys.
// Call it after the general Modbus visibility has been set, because that step would show these
// rows again.
void PropertyEditor::updateModbusRows(const QJsonObject &binding, const QString &bitKey, const QString &dataTypeKey,
                                      const QString &regOrderKey)
{
    const QJsonValue area = binding.value(QStringLiteral("mbArea"));
    // An area that is not stored as text counts as holding registers, and a data type likewise as
    // uint16 below. Only the two register areas, hr and ir, have bits, data types and a register
    // order to choose.
    const QString code = modbusAreaCode(area.isString() ? area.toString() : QStringLiteral("保持寄存器"));
    const bool registers = code == QLatin1String("hr") || code == QLatin1String("ir");
    const int bit = jsonKeyInt(binding, "mbBit", -1);
    // A bit from 0 to 15 picks one bit of a 16-bit register, which makes data type and register
    // order meaningless. The default -1 stands for the whole register.
    const bool bitChosen = registers && bit >= 0 && bit <= 15;
    const QJsonValue type = binding.value(QStringLiteral("mbDataType"));
    const QString dataType = type.isString() ? type.toString() : QStringLiteral("uint16");
    setRowVisible(bitKey, registers);
    if (!registers || bitChosen) {
        setRowVisible(dataTypeKey, false);
        setRowVisible(regOrderKey, false);
    } else {
        setRowVisible(dataTypeKey, true);
        // Register order matters only for a value spread over several registers, so uint16 hides
        // this row.
        setRowVisible(regOrderKey, CommandEncoder::isMultiRegisterType(dataType));
    }
}

// Recomputes every row of the chart's current curve from the item's stored properties; item must
// be set. The order counts: the template state comes first, then the table of rows per mode is
// applied, and after that the special cases narrow what the table has shown.
void PropertyEditor::updateCurveRows()
{
    const int curve = item->currentCurve();
    const QJsonObject binding = readBindingObject(item->properties(), curve);
    const QString mode = jsonValueText(item->property(storageKey(QStringLiteral("curveParseMode"))));
    const QString card = jsonValueText(item->property(storageKey(QStringLiteral("curveSourceCardId"))));
    const QString endpoint = jsonValueText(item->property(storageKey(QStringLiteral("curveSourceEndpoint"))));
    const QJsonArray widgets = currentWidgetArray(project, scene);
    const bool sourced = needsSource(mode);

    RouteRequest canRequest;
    canRequest.mode = int(RouteMode::Can);
    // Depends only on whether the project has a matching CAN card, not on the curve's present
    // parse mode.
    setRowVisible(QStringLiteral("curve.canBatch"),
                  !matchingConnectionCards(widgets, canRequest, false, QStringLiteral("line")).isEmpty());
    if (auto *chooser = dynamic_cast<ConnectionSourceEdit *>(rows.value(QStringLiteral("curveSourceCardId")).editor)) {
        RouteRequest request;
        request.mode = parseModeFormat(mode);
        // The offered connections follow the format the mode needs, so they are refilled on each
        // update with the stored card passed along.
        chooser->fillConnectionChoices(project, scene, request, card);
    }
    // Does nothing when the row is absent or has another kind of editor, so the branches below
    // need no checks of their own.
    const auto setKeys = [this](const QString &rowKey, const QStringList &keys, const QString &placeholder,
                                const QHash<QString, QString> &labels) {
        if (auto *edit = dynamic_cast<BindingKeyEdit *>(rows.value(rowKey).editor))
            edit->setKeys(keys, placeholder, labels);
    };
    if (mode == kParseModeDataPoint) {
        QHash<QString, QString> labels;
        if (project) {
            // Labels are keyed by point name: the name is what the binding stores, the label is
            // what the list shows.
            for (const QJsonValue &value : project->logic.value(QStringLiteral("points")).toArray())
                labels.insert(jsonKeyText(value.toObject(), "name"), pointChoiceLabel(value.toObject()));
        }
        setKeys(QStringLiteral("curveKey"), projectPointNames(project), tr("选择或搜索工程数据点"), labels);
    } else if (mode == kParseModeKeyValue) {
        setKeys(QStringLiteral("curveKey"), receiveFieldNames(project, widgets, card, false), tr("字段名 (如 temperature)"),
                {});
    } else if (mode == kParseModeJsonPath) {
        setKeys(QStringLiteral("curveJsonPath"), receiveFieldNames(project, widgets, card, true),
                tr("路径 (如 data.sensors.0.temp)"), {});
    }
    // Has to run before the mode table is applied, since its result decides whether the raw byte
    // rows may appear.
    const bool templateInUse = updateReceiveTemplateGroupRow(QStringLiteral("curve.receiveFormat.template"), ChartCurve,
                                                             isStreamBindingMode(mode));
    setRowVisible(QStringLiteral("curve.receiveFormat"), templateInUse);
    updateConnectionProblems(QStringLiteral("curveSourceCardId"), QStringLiteral("curveSourceEndpoint"), sourced);
    setRowVisible(QStringLiteral("curveSourceCardId"), sourced);

    // Byte mode with a receive format in use gets an empty set, which hides every row in the
    // table, the raw byte rows included.
    const QSet<QString> modeKeys =
        templateInUse && mode == kParseModeHexBytes ? QSet<QString>() : curveRowKeys().value(mode);
    // Walks the rows of all modes, so those left from the previous mode are hidden too. The test
    // is against the current mode's set, not the entry being walked, so a row shared by two modes
    // gets the same answer each time.
    for (auto it = curveRowKeys().constBegin(); it != curveRowKeys().constEnd(); ++it) {
        for (const QString &rowKey : it.value())
            setRowVisible(rowKey, modeKeys.contains(rowKey));
    }
    updateCanSignalRows(binding, true);
    const bool fieldInUse =
        updateReceiveValueRows(QStringLiteral("curve.receiveFormat.field"), ChartCurve,
                               qobject_cast<SableQt::ComboBox *>(rows.value(QStringLiteral("curveParseMode")).editor),
                               mode, jsonKeyText(binding, "key"));
    // Must follow the table loop, which shows the key row again for key-value mode.
    if (fieldInUse)
        setRowVisible(QStringLiteral("curveKey"), false);
    if (mode == kParseModeHexBytes) {
        const QString type = jsonKeyText(binding, "dataType");
        // Narrows the table's result: the order of bytes is asked only for types that need it. A
        // missing type counts as float32.
        setRowVisible(QStringLiteral("curveByteOrder"),
                      !templateInUse && needsByteOrder(type.isEmpty() ? QStringLiteral("float32") : type));
    }
    setRowVisible(QStringLiteral("curveExpression"), mode != kParseModeUnbound && !templateInUse);
    if (mode == kParseModeModbus)
        updateModbusRows(binding, QStringLiteral("curveMbBit"), QStringLiteral("curveMbDataType"),
                         QStringLiteral("curveMbRegOrder"));
    for (const char *field : {"address", "dataType", "period"})
        setRowVisible(QStringLiteral("curveS7.") + QLatin1String(field), mode == kParseModeS7);
    // The route is checked only once a CAN id is stored, so a curve that is not set up yet shows
    // no problem.
    const QString canProblem = mode == kParseModeCanSignal && !jsonKeyText(binding, "canId").isEmpty()
                                   ? canBindingRouteProblem(project, widgets, binding)
                                   : QString();
    if (auto *label = dynamic_cast<ProblemLabel *>(rows.value(QStringLiteral("curveCanProblem")).editor))
        label->setProblemText(canProblem);
    setRowVisible(QStringLiteral("curveCanProblem"), !canProblem.isEmpty());
}

// Recomputes the rows of the binding form, ending with the one problem line. Parse mode and source
// card are read from their editors, the other values mostly from the item's binding; item must be
// set. General visibility is set first and narrowed afterwards, so moving a block can bring hidden
// rows back.
void PropertyEditor::updateBindingRows()
{
    auto *modeBox = qobject_cast<SableQt::ComboBox *>(editorFor(QStringLiteral("parseMode")));
    const QString mode = modeBox ? comboCurrentValue(modeBox) : kParseModeKeyValue;
    const QJsonObject binding = item->binding();
    auto *chooser = dynamic_cast<ConnectionSourceEdit *>(editorFor(QStringLiteral("sourceCardId")));
    // Read before the chooser is refilled below, so the selection in use so far is the one passed
    // to the refill and to the name lists.
    const QString card = chooser ? comboCurrentValue(chooser) : QString();
    const QString endpoint = jsonKeyText(binding, "sourceEndpoint");
    const QJsonArray widgets = currentWidgetArray(project, scene);
    const bool sourced = needsSource(mode);
    const bool stream = isStreamBindingMode(mode);

    // Called in every mode, not just Modbus: with the flag false it clears the cached map and
    // hides the signal row.
    updateModbusMapRows(widgets, card, endpoint, mode == kParseModeModbus);
    if (chooser) {
        RouteRequest request;
        request.mode = parseModeFormat(mode);
        chooser->fillConnectionChoices(project, scene, request, card);
    }
    if (mode == kParseModeJsonPath) {
        if (auto *path = dynamic_cast<BindingKeyEdit *>(editorFor(QStringLiteral("jsonPath"))))
            path->setKeys(receiveFieldNames(project, widgets, card, true), tr("路径 (如 data.sensors.0.temp)"), {});
    }
    if (auto *key = dynamic_cast<BindingKeyEdit *>(editorFor(QStringLiteral("key")))) {
        if (mode == kParseModeDataPoint) {
            QHash<QString, QString> labels;
            if (project) {
                for (const QJsonValue &value : project->logic.value(QStringLiteral("points")).toArray())
                    labels.insert(jsonKeyText(value.toObject(), "name"), pointChoiceLabel(value.toObject()));
            }
            key->setKeys(projectPointNames(project), tr("选择或搜索工程数据点"), labels);
        } else {
            key->setKeys(receiveFieldNames(project, widgets, card, false), tr("字段名 (如 temperature)"), {});
        }
    }
    updateConnectionProblems(QStringLiteral("binding.sourceCardId"), QStringLiteral("binding.sourceEndpoint"), sourced);
    for (const char *key : {"binding.s7Address", "binding.s7DataType", "binding.s7Period"})
        setRowVisible(QLatin1String(key), mode == kParseModeS7);
    // The result is used three times below: to hide the key row, and so the free text, and to word
    // the problem when no key is stored.
    const bool fieldInUse = updateReceiveValueRows(QStringLiteral("binding.receiveFormat.field"), WidgetBinding,
                                                   modeBox, mode, jsonKeyText(binding, "key"));
    // The key row serves typed field names and data points. A CAN signal chosen by name also
    // stores a key, but shows it in the CAN row.
    setRowVisible(QStringLiteral("binding.key"),
                  !fieldInUse && (mode == kParseModeKeyValue || mode == kParseModeDataPoint));
    updateCanSignalRows(binding, false);
    setRowVisible(QStringLiteral("binding.sourceCardId"), sourced);
    setRowVisible(QStringLiteral("binding.jsonPath"), mode == kParseModeJsonPath);

    const bool templateInUse =
        updateReceiveTemplateGroupRow(QStringLiteral("binding.receiveFormat.template"), WidgetBinding, stream);
    setRowVisible(QStringLiteral("binding.receiveFormat"), templateInUse);
    // The button's caption sums up settings whose own rows are hidden while a receive format is in
    // use. Byte offset 4 with the expression "x*0.1" gives "可视化取值 · B4 · x*0.1"; with neither
    // part, the caption ends in an ellipsis.
    if (templateInUse) {
        if (auto *button = qobject_cast<QAbstractButton *>(rows.value(QStringLiteral("binding.receiveFormat")).editor)) {
            QStringList parts;
            if (mode == kParseModeHexBytes)
                parts << QStringLiteral("B%1").arg(jsonKeyInt(binding, "byteOffset", 0));
            const QString expression = jsonKeyText(binding, "expression").trimmed();
            if (!expression.isEmpty()) {
                // Cut by characters a user sees: a surrogate pair is never split.
                const QList<uint> points = expression.toUcs4();
                // At most 14 characters are shown: 14 stay whole, while 15 are cut to 13 plus the
                // ellipsis.
                parts << (points.size() > 14 ? QString::fromUcs4(reinterpret_cast<const char32_t *>(points.constData()), 13)
                                                   + QStringLiteral("…")
                                             : expression);
            }
            button->setText(parts.isEmpty() ? tr("可视化取值…") : tr("可视化取值 · %1").arg(parts.join(QStringLiteral(" · "))));
        }
    }

    const bool bytes = mode == kParseModeHexBytes && !templateInUse;
    for (const char *key : {"binding.byteOffset", "binding.dataType", "binding.byteOrder", "binding.frameHeader",
                            "binding.frameTail"})
        setRowVisible(QLatin1String(key), bytes);
    // Runs after the loop above, which shows the byte order row for every data type. The type is
    // taken from its combo box, so the row follows the current selection.
    if (bytes) {
        auto *type = qobject_cast<SableQt::ComboBox *>(editorFor(QStringLiteral("dataType")));
        setRowVisible(QStringLiteral("binding.byteOrder"), needsByteOrder(type ? comboCurrentValue(type) : QString()));
    }

    // All Modbus rows share one visibility here. updateModbusRows() then hides bit, data type or
    // register order where they do not apply, so it has to come second.
    const bool modbus = mode == kParseModeModbus;
    for (const char *key : {"binding.mbArea", "binding.mbRegIndex", "binding.mbBit", "binding.mbDataType",
                            "binding.mbRegOrder", "binding.mbFcFilter", "binding.mbSlaveFilter", "binding.mbPeriod",
                            "binding.mbPollEnableParameter", "binding.mbPollPeriodParameter"})
        setRowVisible(QLatin1String(key), modbus);
    // Both stay false outside Modbus mode, which hides the scale, offset and span rows at the end.
    bool scaling = false;
    bool span = false;
    if (modbus) {
        updateModbusRows(binding, QStringLiteral("binding.mbBit"), QStringLiteral("binding.mbDataType"),
                         QStringLiteral("binding.mbRegOrder"));
        const QJsonValue area = binding.value(QStringLiteral("mbArea"));
        const QString code = modbusAreaCode(area.isString() ? area.toString() : QStringLiteral("保持寄存器"));
        const bool registers = code == QLatin1String("hr") || code == QLatin1String("ir");
        const int bit = jsonKeyInt(binding, "mbBit", -1);
        const QJsonValue type = binding.value(QStringLiteral("mbDataType"));
        const int count = CommandEncoder::modbusRegisterCount(type.isString() ? type.toString() : QStringLiteral("uint16"));
        // Scale and offset belong to a whole register value; a selected bit has nothing to scale,
        // and neither have the areas without registers.
        scaling = registers && bit < 0;
        // The span is worth showing only from two registers up, because a single one is already
        // named by its index.
        span = registers && !(bit >= 0 && bit <= 15) && count >= 2;
        if (span) {
            if (auto *label = qobject_cast<QLabel *>(rows.value(QStringLiteral("binding.mbSpan")).editor)) {
                const int first = jsonKeyInt(binding, "mbRegIndex", 0);
                // The last register is included: a value of 2 registers starting at 10 occupies
                // 10–11, as 10 + 2 - 1 = 11.
                label->setText(tr("占用 %1 个寄存器：%2–%3")
                                   .arg(QString::number(count), QString::number(first),
                                        QString::number(first + count - 1)));
            }
        }
    }
    setRowVisible(QStringLiteral("binding.mbScale"), scaling);
    setRowVisible(QStringLiteral("binding.mbOffset"), scaling);
    setRowVisible(QStringLiteral("binding.mbSpan"), span);

    // Saving as a data point needs a source connection and a binding that reads as a complete
    // spec; item->toJson() supplies the stored state for that check.
    setRowVisible(QStringLiteral("binding.savePoint"), sourced && readBindingSpec(item->toJson()).has_value());
    setRowVisible(QStringLiteral("binding.example"), mode != kParseModeUnbound);

    // The row is not part of every form, so the slave search runs only where it exists.
    if (rows.contains(QStringLiteral("binding.localWrite"))) {
        RouteRequest request;
        request.mode = int(RouteMode::LocalSlave);
        const QList<QPair<QString, QString>> slaves = matchingConnectionCards(
            widgets, request, false, project ? project->serialParseMode() : QStringLiteral("line"));
        bool listed = false;
        for (const auto &slave : slaves)
            listed = listed || slave.first == card;
        // Without a chosen card the target is clear only if exactly one local slave exists; with
        // two the row stays hidden. A chosen card has to be among the slaves found.
        setRowVisible(QStringLiteral("binding.localWrite"), modbus && (card.isEmpty() ? slaves.size() == 1 : listed));
    }

    // At most one problem is shown, and the first matching branch decides. CAN bit and S7 modes
    // are settled by their own checks and do not reach the general source check, even when they
    // find nothing wrong.
    QString problem;
    if (mode == kParseModeCanSignal) {
        problem = canBindingRouteProblem(project, widgets, binding);
    } else if (mode == kParseModeS7) {
        QString error;
        // The error text is taken over only when reading the S7 settings fails.
        if (!s7BindingFromJson(binding.value(QStringLiteral("s7")).toObject(), &error))
            problem = error;
    } else if ((mode == kParseModeKeyValue || mode == kParseModeDataPoint || mode == kParseModeCanSignalName)
               && jsonKeyText(binding, "key").isEmpty()) {
        // fieldInUse is tested first: it implies key-value mode, whose ordinary wording would ask
        // for a typed name although the form shows a chooser.
        problem = fieldInUse                            ? tr("选择模板字段")
                  : mode == kParseModeCanSignalName     ? tr("选择 CAN 信号")
                  : mode == kParseModeDataPoint         ? tr("请选择工程数据点")
                                                        : tr("请填写绑定字段");
    } else if (mode == kParseModeJsonPath && jsonKeyText(binding, "jsonPath").isEmpty()) {
        problem = tr("请填写 JSON 路径");
    } else if (bindingOnly && sourced && project) {
        // Reached only when the mode's own field is filled in, so a missing key or path is
        // reported before any trouble with the connection.
        problem = checkPointSource(binding, widgets, project->serialParseMode(), true);
    }
    // The polling parameters are checked last and only if nothing else was found, so they do not
    // replace an earlier problem. An empty name means that no parameter is used. The loop stops at
    // the first bad one, since a good second parameter would otherwise clear the message.
    if (modbus && problem.isEmpty() && project) {
        for (const char *key : {"mbPollEnableParameter", "mbPollPeriodParameter"}) {
            const QString name = jsonKeyText(binding, key);
            if (name.isEmpty())
                continue;
            problem = checkParameterChoice(findDataPoint(project->logic, name), name,
                                           QLatin1String(key) == QLatin1String("mbPollPeriodParameter"));
            if (!problem.isEmpty())
                break;
        }
    }
    // The expression has its own row only without a receive format, whose button shows it instead,
    // and only for widgets that do not take a structured value.
    setRowVisible(QStringLiteral("binding.expression"),
                  mode != kParseModeUnbound && !templateInUse && !industrialSpec(item->typeName()).structuredValue);
    // The text is set even when empty, so an old message does not remain in the label after its
    // row is hidden.
    if (auto *label = dynamic_cast<ProblemLabel *>(editorFor(QStringLiteral("problem"))))
        label->setProblemText(problem);
    setRowVisible(QStringLiteral("binding.problem"), !problem.isEmpty());
}

} // namespace vtl
