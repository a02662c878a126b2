// The receive rows of a scope (the project default, one connection, a widget binding, a
// chart curve, an observer): framing rows, the sample preview, the template field choice,
// the receive template choosers, and the edits of a format where it lives (a template, the
// project default, one connection) with the Modbus connection set-up.
#include "studio/property/propertyeditor.h"

#include "core/binding/bindingobject.h"
#include "core/catalog/widgetmeta.h"
#include "core/i18n/translator.h"
#include "core/parsing/hexframegroupparser.h"
#include "core/project/connectionrouting.h"
#include "core/project/frametemplates.h"
#include "core/project/project.h"
#include "core/parsing/hextext.h"
#include "gui/appdialog.h"
#include "gui/dialoghelpers.h"
#include "gui/elidedwidgets.h"
#include "gui/frame/receiveframingform.h"
#include "gui/sharedkeys.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/combobox.h"
#include "studio/designer/canvasitem.h"
#include "studio/designer/designscene.h"
#include "studio/previews/connectionchoices.h"
#include "studio/property/bindingservices.h"
#include "studio/property/panelrows.h"
#include "studio/property/propertylookups.h"
#include "studio/templates/templatechoices.h"

#include <QApplication>
#include <QMetaMethod>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QScrollBar>
#include <QVBoxLayout>

namespace vtl {

namespace {

// Gives the edits below a private copy to change, so a cancelled dialog leaves the real project
// untouched. The widgets come from currentWidgetArray, which also takes the scene, and replace the
// copied project's own array.
Project workingCopy(const Project *project, DesignScene *scene)
{
    // A panel without a project still gets a usable value: a default Project, filled with the
    // current widgets.
    Project copy = project ? *project : Project();
    copy.widgets = currentWidgetArray(project, scene);
    return copy;
}

// Curve settings lie flat among the widget's properties, told apart by this prefix: curve 2 keeps
// its key under "_curve_2_key". Reading and writing must agree on the index, or the value lands on
// another curve.
QString curvePrefix(int curve)
{
    return QStringLiteral("_curve_%1_").arg(curve);
}

} // namespace

// Searches depth first and changes the first widget whose id matches, then returns true. False
// means no widget had the id and the array is as it was. Pass a non-empty id: an empty one equals
// the id of a widget that has none.
bool mergeWidgetProperties(QJsonArray &widgets, const QString &id, const QJsonObject &properties)
{
    for (qsizetype index = 0; index < widgets.size(); ++index) {
        QJsonObject widget = widgets.at(index).toObject();
        if (widget.value(QStringLiteral("id")).toString() == id) {
            // Merging key by key keeps the properties the caller did not name. A given key
            // replaces the old value whole, so a nested object such as parserConfig is exchanged,
            // not blended.
            QJsonObject merged = widget.value(QStringLiteral("properties")).toObject();
            for (auto it = properties.constBegin(); it != properties.constEnd(); ++it)
                merged.insert(it.key(), it.value());
            widget.insert(QStringLiteral("properties"), merged);
            widgets.replace(index, widget);
            return true;
        }
        // Qt's JSON containers are values, so the recursion changes a copy of the children. Each
        // level on the way back puts its copy into the parent with insert and replace; without
        // that a change deep in the tree would be lost.
        QJsonArray children = widget.value(QStringLiteral("children")).toArray();
        if (!children.isEmpty() && mergeWidgetProperties(children, id, properties)) {
            widget.insert(QStringLiteral("children"), children);
            widgets.replace(index, widget);
            return true;
        }
    }
    return false;
}

// Leaves the framing fields to buildFramingForm and turns each one into a panel row. The prefix
// goes before each field's key, so the same fields can appear for several scopes without their row
// keys colliding.
void PropertyEditor::addFrameRows(QFormLayout *layout, const QString &prefix,
                                  const std::function<QJsonObject()> &getter,
                                  const std::function<void(const QJsonObject &, const QString &)> &setter)
{
    // The row callback borrows prefix by reference, so it is meant for calls made while this
    // method is still running. It must not be stored for later.
    buildFramingForm(
        form, getter, setter,
        [this, layout, &prefix](const QString &key, const QString &label, QWidget *editor, const QString &help) {
            addRow(layout, prefix + key, label, editor, help);
        },
        true, QStringView());
    addReceivePreviewRow(layout, prefix + QStringLiteral("preview"));
}

void PropertyEditor::addReceivePreviewRow(QFormLayout *layout, const QString &key)
{
    auto *cell = new QWidget(form);
    auto *row = new QHBoxLayout(cell);
    row->setContentsMargins(0, 0, 0, 0);
    // Two buttons share the field's width: a longer translation is cut, never clipped.
    auto *edit = new ElidedPushButton(tr("编辑帧格式…"), cell);
    edit->setObjectName(QStringLiteral("editReceiveFrameFormat"));
    auto *preview = new ElidedPushButton(tr("解析预览…"), cell);
    preview->setObjectName(QStringLiteral("previewReceiveFrame"));
    row->addWidget(edit, 1);
    row->addWidget(preview, 1);
    // The scope is chosen when the button is clicked, not when the row is built: a selected item
    // means its own connection, no item means the project default.
    connect(edit, &QAbstractButton::clicked, this,
            [this, edit] { editReceiveFormat(item ? OneConnection : ProjectDefault, edit); });
    connect(preview, &QAbstractButton::clicked, this, &PropertyEditor::showReceivePreview);
    addRow(layout, key, tr("示例报文"), cell);
}

// Resolves the format in force, then picks one of three previews by its parse mode: hex group,
// single hex frame, or text for the remaining modes. The save callback lets a field picked in the
// preview become a data point.
void PropertyEditor::showReceivePreview()
{
    EditGuard guard(this);
    ReceiveContext context;
    if (project) {
        context = receiveContext(item ? OneConnection : ProjectDefault);
    } else {
        // Without a project there is no receive context to ask for, so the format comes from the
        // item's own properties, or from an empty object when nothing is selected.
        context.format = resolveCardParser(nullptr, item ? item->properties() : QJsonObject());
    }
    const bool group = context.format.parseMode == LinkParser::kModeHexGroup;
    // Stays empty without a project, since there is nowhere to keep a data point. The previews
    // receive this empty function as it is.
    std::function<void(const QString &, bool)> save;
    if (project) {
        // The callback may be called after the panel has gone, so it holds a guarded pointer and
        // copies of the card id and the group flag instead of the context.
        const QPointer<PropertyEditor> panel(this);
        const QString cardId = context.cardId;
        save = [panel, cardId, group](const QString &field, bool jsonPath) {
            if (!panel)
                return;
            // In a hex group the field arrives qualified by its template. The suggested name drops
            // the part up to the first dot: "t1.temp" suggests "temp" and "t1.a.b" suggests "a.b".
            // The binding itself keeps the full field.
            const QString suggested =
                group ? field.section(QLatin1Char('.'), 1) : field;
            QJsonObject binding{{QStringLiteral("parseMode"), jsonPath ? kParseModeJsonPath : kParseModeKeyValue},
                                {QStringLiteral("sourceCardId"), cardId}};
            binding.insert(jsonPath ? QStringLiteral("jsonPath") : QStringLiteral("key"), field);
            panel->ensureBindingPoint(binding, suggested, nullptr);
        };
    }
    std::optional<FrameTemplate> sampleTemplate;
    if (project)
        sampleTemplate = frameTemplate(project->frameTemplates, context.templateId);
    BindingServices &services = bindingServices();
    if (group) {
        services.openHexGroupPreview(context.format.parserConfig, window(), save, QByteArray());
    } else if (context.format.parseMode == LinkParser::kModeHex) {
        QByteArray bytes;
        // A sample that does not parse as hex leaves bytes empty, and the preview still opens with
        // the format alone.
        if (sampleTemplate) {
            if (const std::optional<QByteArray> sample = hexToBytes(sampleTemplate->sample))
                bytes = *sample;
        }
        services.openHexFramePreview(context.format.parserConfig, window(), bytes, save,
                                     sampleTemplate ? sampleTemplate->name : QString());
    } else {
        services.showTextParsePreview(context.format.parserConfig, window(),
                                      sampleTemplate ? sampleTemplate->sample : QString(), save);
    }
}

// Builds up to three rows. A widget binding or chart curve first gets a template field chooser;
// each scope gets the edit button; with a project there is also a button for the templates of the
// source connection.
void PropertyEditor::addReceiveEditorRow(QFormLayout *layout, const QString &key, ReceiveTarget target)
{
    const bool valueScope = target == WidgetBinding || target == ChartCurve;
    if (valueScope) {
        auto *field = new SableQt::ComboBox(form);
        field->setObjectName(target == WidgetBinding ? QStringLiteral("bindingTemplateField")
                                                     : QStringLiteral("curveTemplateField"));
        // Filling the combo while rows are being built also changes its index. The building test
        // keeps that from being written back as a user's choice, and an empty value means no field
        // was picked.
        connect(field, &SableQt::ComboBox::currentIndexChanged, this, [this, field, target] {
            const QString value = comboCurrentValue(field);
            if (value.isEmpty() || building)
                return;
            // The source card is looked up at the moment of the change, so a source altered since
            // the row was built is respected.
            applyTemplateField(target, value, false, receiveContext(target).cardId);
        });
        addRow(layout, key + QStringLiteral(".field"), tr("模板字段"), field);
    }
    auto *edit = new SableQt::PushButton(valueScope ? tr("可视化取值…") : tr("可视化编辑帧格式…"), form);
    edit->setObjectName(QStringLiteral("editReceiveFrameFormat"));
    connect(edit, &QAbstractButton::clicked, this, [this, edit, target] { editReceiveFormat(target, edit); });
    addRow(layout, key, valueScope ? tr("取值与帧格式") : tr("接收帧格式"), edit);
    if (!project)
        return;
    auto *templates = new SableQt::PushButton(tr("更改来源连接模板…"), form);
    templates->setObjectName(QStringLiteral("editSourceReceiveTemplates"));
    // Changes the connection the value is read from, not the binding. Without a source card there
    // is nothing to change, so the click does nothing.
    connect(templates, &QAbstractButton::clicked, this, [this, target] {
        const ReceiveContext context = receiveContext(target);
        if (context.cardId.isEmpty() || !project)
            return;
        EditGuard guard(this);
        const QJsonObject card = findWidgetObject(currentWidgetArray(project, scene), context.cardId);
        // The selection dialog calls back into the panel to apply the ids. If the panel was
        // destroyed meanwhile the callback answers false, the same answer as a refused change.
        const QPointer<PropertyEditor> panel(this);
        bindingServices().editReceiveTemplateSelection(
            project->frameTemplates, receiveTemplateIds(card.value(QStringLiteral("properties")).toObject()),
            window(), [panel, target](const QStringList &ids) { return panel && panel->applyReceiveTemplates(target, ids); },
            context.cardId);
    });
    addRow(layout, key + QStringLiteral(".template"), tr("连接帧模板"), templates);
}

// Points a binding or curve at one field of a frame. Parse mode and field name are written
// together, because the mode decides whether "key" or "jsonPath" is read.
void PropertyEditor::applyTemplateField(ReceiveTarget target, const QString &field, bool jsonPath,
                                        const QString &cardId)
{
    if (!item)
        return;
    EditGuard guard(this);
    const QString mode = jsonPath ? kParseModeJsonPath : kParseModeKeyValue;
    const QString nameKey = jsonPath ? QStringLiteral("jsonPath") : QStringLiteral("key");
    if (target == ChartCurve) {
        const QString prefix = curvePrefix(item->currentCurve());
        item->setProperty(prefix + QStringLiteral("parseMode"), mode);
        item->setProperty(prefix + nameKey, field);
        // An empty card id leaves the stored source as it is instead of erasing it.
        if (!cardId.isEmpty())
            item->setProperty(prefix + QStringLiteral("sourceCardId"), cardId);
    } else {
        // The binding is read, altered and set back whole, so entries other than these three
        // survive.
        QJsonObject binding = item->binding();
        binding.insert(QStringLiteral("parseMode"), mode);
        binding.insert(nameKey, field);
        if (!cardId.isEmpty())
            binding.insert(QStringLiteral("sourceCardId"), cardId);
        item->setBinding(binding);
    }
    // The call can come from the field combo of this very panel, so the rebuild is scheduled and
    // not run inside the combo's signal.
    Q_EMIT modified(QString());
    scheduleRebuild();
}

// Lays out one template chooser for any scope and leaves the meaning of its controls to the
// callbacks. An empty group function drops the multiple choice button and puts the combo and the
// manage button on a single line; otherwise the buttons go below the combo.
void PropertyEditor::addReceiveTemplateGroupRow(QFormLayout *layout, const QString &key, const QString &label,
                                                const std::function<void(const QString &)> &select,
                                                const std::function<void()> &manage,
                                                const std::function<void()> &group)
{
    auto *cell = new QWidget(form);
    auto *combo = new SableQt::ComboBox(cell);
    combo->setObjectName(key);
    combo->setAccessibleName(label);
    // With the Ignored policy the combo's width hint does not count, so a long template name
    // cannot widen the panel.
    combo->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    auto *buttons = new QHBoxLayout();
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(6);
    SableQt::PushButton *choose = nullptr;
    if (group) {
        choose = new SableQt::PushButton(tr("多选…"), cell);
        choose->setObjectName(QStringLiteral("chooseReceiveTemplateGroup"));
        choose->setAccessibleName(tr("选择接收模板组"));
    }
    auto *manageButton = new SableQt::PushButton(tr("管理…"), cell);
    manageButton->setObjectName(key + QStringLiteral(".manage"));
    if (group) {
        auto *column = new QVBoxLayout(cell);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(6);
        column->addWidget(combo);
        buttons->addWidget(choose);
        buttons->addWidget(manageButton);
        buttons->addStretch(1);
        column->addLayout(buttons);
    } else {
        // The button layout was created without a parent. Here it becomes the cell's layout, while
        // in the other branch it is nested in the column.
        cell->setLayout(buttons);
        buttons->addWidget(combo, 1);
        buttons->addWidget(manageButton);
    }
    addRow(layout, key, label, cell);
    // Connected after addRow, so index changes made while the row is added do not reach select.
    // The lambda copies the callback, because the parameter is a reference that ends with this
    // call.
    connect(combo, &SableQt::ComboBox::currentIndexChanged, this, [combo, select] {
        if (select)
            select(comboCurrentValue(combo));
    });
    connect(manageButton, &QAbstractButton::clicked, this, [manage] {
        if (manage)
            manage();
    });
    if (choose)
        connect(choose, &QAbstractButton::clicked, this, [group] { group(); });
}

// Supplies the callbacks for the chooser row. Both the combo and the multiple choice end in
// applyReceiveTemplates, so a single template and a group pass the same checks and review.
void PropertyEditor::addReceiveTemplateRow(QFormLayout *layout, const QString &key, ReceiveTarget target)
{
    if (!project)
        return;
    std::function<void()> group;
    // The project default holds one template id and no list, so it gets no group button. Elsewhere
    // the button appears once the project has two hex frame templates to combine.
    if (target != ProjectDefault && hasTwoHexFrameTemplates(project->frameTemplates)) {
        group = [this, target] {
            // The project or the selection may have changed since the row was built, so both are
            // tested again at the click.
            if (!project || !item)
                return;
            EditGuard guard(this);
            const QPointer<PropertyEditor> panel(this);
            bindingServices().editReceiveTemplateSelection(
                project->frameTemplates, project->cardReceiveTemplateIds(item->properties()), window(),
                [panel, target](const QStringList &ids) { return panel && panel->applyReceiveTemplates(target, ids); },
                QString());
        };
    }
    addReceiveTemplateGroupRow(
        layout, key, tr("接收帧模板"),
        [this, target](const QString &id) {
            // The empty entry of the combo becomes an empty list, which clears the template
            // reference. Changes made while building are ignored.
            if (!building)
                applyReceiveTemplates(target, id.isEmpty() ? QStringList() : QStringList{id});
        },
        [this, target] {
            const ReceiveContext context = receiveContext(target);
            openFrameTemplateLibrary(context.format, context.receiveFrameTemplateId);
        },
        group);
}

bool PropertyEditor::applyReceiveTemplate(ReceiveTarget target, const QString &id)
{
    return applyReceiveTemplates(target, id.isEmpty() ? QStringList() : QStringList{id});
}

// Stores zero, one or several templates for the scope's connection. True means the choice is in
// force, also when nothing had to change; false means there was no usable format or project, the
// connection was not found, or the review was declined.
bool PropertyEditor::applyReceiveTemplates(ReceiveTarget target, const QStringList &ids)
{
    const ReceiveContext context = receiveContext(target);
    if (context.format.parseMode.isEmpty() || !project)
        return false;
    EditGuard guard(this);
    // One id goes into the single key and leaves the list empty; two or more leave the single key
    // empty and fill the list. So ["a"] gives id "a" and list [], while ["a","b"] gives id "" and
    // list ["a","b"].
    const QString single = ids.size() == 1 ? ids.constFirst() : QString();
    // Leaves early when the single id is already the stored one. A hex group is excluded, because
    // its single id can be empty while its list is not, and clearing the group would look like no
    // change.
    if (ids.size() <= 1 && context.format.parseMode != LinkParser::kModeHexGroup
        && single == context.receiveFrameTemplateId)
        return true;
    // Both states are kept whole, since the review compares them before anything reaches the real
    // project.
    const Project before = workingCopy(project, scene);
    Project after = before;
    bool merged = false;
    const QJsonObject change{{kReceiveFrameTemplateIdKey, single},
                             {kReceiveFrameTemplateIdsKey, ids.size() < 2 ? QJsonArray() : QJsonArray::fromStringList(ids)}};
    // An empty card id means the project default, which lives in the serial settings instead of on
    // a widget.
    if (context.cardId.isEmpty()) {
        after.serial.insert(kReceiveFrameTemplateIdKey, single);
    } else {
        const QJsonObject card = target == OneConnection && item
                                     ? item->properties()
                                     : findWidgetObject(before.widgets, context.cardId)
                                           .value(QStringLiteral("properties"))
                                           .toObject();
        // The ids are compared as sets, so neither order nor repetition counts: ["a","b"] against
        // ["b","a"] returns true without a review.
        const QStringList current = receiveTemplateIds(card);
        if (QSet<QString>(current.begin(), current.end()) == QSet<QString>(ids.begin(), ids.end()))
            return true;
        // A connection missing from the widget tree is a failure for a binding or curve. For the
        // connection being edited it is allowed, because its item can be written directly further
        // down.
        merged = mergeWidgetProperties(after.widgets, context.cardId, change);
        if (!merged && target != OneConnection)
            return false;
    }
    const QPointer<CanvasItem> shown(item);
    // The combo already shows the new choice at this point, so a declined review refreshes the
    // rows from what is still stored.
    if (!bindingServices().reviewTemplateSwitch(before, after, context.cardId, window())) {
        updateRows();
        return false;
    }
    adoptProject(after);
    // With a scene and a successful merge the adopted project carries the change. In the other
    // cases the item takes both keys itself, provided it still exists and is still the selected
    // one after the review and adoptProject.
    if (target == OneConnection && shown && shown == item && (!scene || !merged)) {
        shown->setProperty(kReceiveFrameTemplateIdKey, single);
        shown->setProperty(kReceiveFrameTemplateIdsKey, change.value(kReceiveFrameTemplateIdsKey));
    }
    Q_EMIT projectSettingsChanged(QString());
    if (target == ProjectDefault || target == OneConnection)
        scheduleRebuild();
    else
        updateRows();
    return true;
}

// Prefers the frames workspace when something listens to workspaceRequested. With no listener, as
// in a panel used alone, it opens the library dialog on a copy and adopts that copy if the user
// accepts.
void PropertyEditor::openFrameTemplateLibrary(const LinkParser::Format &format, const QString &templateId)
{
    if (isSignalConnected(QMetaMethod::fromSignal(&PropertyEditor::workspaceRequested))) {
        Q_EMIT workspaceRequested(QStringLiteral("frames"), templateId);
        return;
    }
    if (!project)
        return;
    EditGuard guard(this);
    Project copy = workingCopy(project, scene);
    // The project pointer is tested again because it may have been cleared while the dialog was
    // open.
    if (!bindingServices().editFrameTemplateLibrary(&copy, window(), format, templateId) || !project)
        return;
    adoptProject(copy);
    Q_EMIT projectSettingsChanged(QString());
    scheduleRebuild();
}

// Edits the format where it is kept and, for a binding or curve, the value settings in the same
// dialog. All changes gather in a copy of the project; the real one is replaced after the dialog
// is accepted with something changed.
void PropertyEditor::editReceiveFormat(ReceiveTarget target, QWidget *anchor)
{
    if (!project)
        return;
    EditGuard guard(this);
    const QPointer<CanvasItem> shown(item);
    const QPointer<QWidget> guardedAnchor(anchor);
    Project copy = workingCopy(project, scene);
    const ReceiveContext context = receiveContext(target);
    if (!context.problem.isEmpty()) {
        Q_EMIT message(tr("接收帧格式"), context.problem, true);
        return;
    }
    std::optional<ReceiveValueSettings> settings;
    // Value settings go to the editor for a binding or a curve alone. Other scopes pass none, and
    // their edit concerns the format by itself.
    if ((target == WidgetBinding || target == ChartCurve) && item) {
        ReceiveValueSettings value;
        value.binding = target == ChartCurve ? readBindingObject(item->properties(), item->currentCurve())
                                             : item->binding();
        value.widgetType = item->typeName();
        value.forDataPoint = bindingOnly;
        settings = value;
    }
    LinkParser::Format format = context.format;
    QString templateId = context.templateId;
    QString groupPrefix;
    // A group is not edited as one format: the user picks a member, and that member's parser and
    // template id take the group's place for the rest of the method.
    if (format.parseMode == LinkParser::kModeHexGroup) {
        const QString key = settings ? jsonKeyText(settings->binding, "key") : QString();
        const QString chosen = bindingServices().chooseGroupTemplate(format.parserConfig, key, anchor);
        if (chosen.isEmpty())
            return;
        const std::optional<FrameTemplate> member = frameTemplate(project->frameTemplates, chosen);
        if (!member)
            return;
        format = LinkParser::Format{member->parser, member->parserConfig};
        templateId = chosen;
        groupPrefix = qualifiedFieldKey(chosen, QString());
        // The editor works with the bare field name. With the prefix "t1." a stored "t1.temp" is
        // shown as "temp", and the prefix is put back on the result. A key of another member keeps
        // its full text.
        if (settings) {
            const QString stored = jsonKeyText(settings->binding, "key");
            if (stored.startsWith(groupPrefix))
                settings->binding.insert(QStringLiteral("key"), stored.mid(groupPrefix.size()));
        }
    }
    // From here on the format is a plain line or a single hex frame. Other modes, Modbus among
    // them, end without a dialog.
    if (format.parseMode != LinkParser::kModeLine && format.parseMode != LinkParser::kModeHex)
        return;
    // A stored template is edited through the project copy, so the change reaches each place that
    // refers to it. Without one, the format belongs to the project default or to a single
    // connection, and the title says which.
    const std::optional<FrameTemplate> stored = frameTemplate(copy.frameTemplates, templateId);
    const QString title = stored ? tr("模板 %1 · 引用它的接收和发送共用").arg(stored->name)
                          : context.cardId.isEmpty()
                              ? tr("编辑工程默认帧格式 · 使用项目设置的连接共用")
                              : tr("编辑连接 %1 的帧格式 · 该连接上的数据点、控件和曲线共用").arg(context.cardId);
    std::optional<ReceiveFrameEdit> edit;
    if (stored) {
        edit = bindingServices().editProjectFrameTemplate(copy, templateId, format, title, settings, window());
    } else {
        edit = bindingServices().editReceiveFrameFormat(format, title, settings, window(), FrameEditorOptions());
    }
    // The editor is modal: the panel's project may have been replaced meanwhile.
    if (!edit || !project)
        return;
    // For a template the name and the sample count as changes too, so renaming it alone is still
    // saved.
    const bool changed = edit->parseMode != format.parseMode || edit->parserConfig != format.parserConfig
                      || (stored && (edit->templateName != stored->name || edit->sampleText != stored->sample));
    QJsonObject values = edit->valueSettings;
    if (!groupPrefix.isEmpty() && values.contains(QStringLiteral("key")))
        values.insert(QStringLiteral("key"), QString(groupPrefix + jsonKeyText(values, "key")));
    // Accepting without a change stops here, so the project is not replaced and no signal is sent.
    if (!changed && values.isEmpty())
        return;
    // A template edit was made through the copy by its own service, so a format kept outside a
    // template is the one that must be written here.
    if (changed && !stored) {
        if (context.cardId.isEmpty()) {
            copy.serial.insert(QStringLiteral("parser"), edit->parseMode);
            copy.serial.insert(QStringLiteral("parserConfig"), edit->parserConfig);
        } else {
            const QJsonObject parser{{QStringLiteral("defaultParser"), edit->parseMode},
                                     {QStringLiteral("parserConfig"), edit->parserConfig}};
            // If the connection is not in the widget tree, the format goes to the item itself, as
            // long as it is the connection being edited and still selected.
            if (!mergeWidgetProperties(copy.widgets, context.cardId, parser) && target == OneConnection && shown
                && shown == item) {
                shown->setProperty(QStringLiteral("defaultParser"), edit->parseMode);
                shown->setProperty(QStringLiteral("parserConfig"), edit->parserConfig);
            }
        }
    }
    adoptProject(copy);
    if (!values.isEmpty() && shown && shown == item) {
        // The mode comes from the edit if it names one, then from the binding as it was opened,
        // and finally defaults to key and value. It decides which of "key" and "jsonPath" counts
        // as the field below.
        const QString mode = values.contains(QStringLiteral("parseMode"))
                                 ? jsonKeyText(values, "parseMode")
                             : settings && settings->binding.contains(QStringLiteral("parseMode"))
                                 ? jsonKeyText(settings->binding, "parseMode")
                                 : kParseModeKeyValue;
        const QString valueKey = mode == kParseModeJsonPath ? QStringLiteral("jsonPath") : QStringLiteral("key");
        // The connection is recorded as source when the edit sets the mode or picks a field for
        // it. Values {"key":"temp"} in key and value mode add the source card; in hex bytes mode
        // the same key alone does not.
        if (!context.cardId.isEmpty()
            && (values.contains(QStringLiteral("parseMode"))
                || (mode != kParseModeHexBytes && values.contains(valueKey))))
            values.insert(QStringLiteral("sourceCardId"), context.cardId);
        if (target == ChartCurve) {
            const QString prefix = curvePrefix(shown->currentCurve());
            for (auto it = values.constBegin(); it != values.constEnd(); ++it)
                shown->setProperty(prefix + it.key(), it.value());
        } else {
            QJsonObject binding = shown->binding();
            for (auto it = values.constBegin(); it != values.constEnd(); ++it)
                binding.insert(it.key(), it.value());
            shown->setBinding(binding);
        }
    }
    Q_EMIT projectSettingsChanged(QString());
    scheduleRebuild();
}

// Switches one connection card to a Modbus mode. The dialog offers the cards and modes, the change
// is made in a second copy, and the review must agree before the project takes it.
void PropertyEditor::configureModbusConnection(const QString &preferredConnection)
{
    if (!project)
        return;
    EditGuard guard(this);
    const Project before = workingCopy(project, scene);
    // Every card that can be switched to a Modbus mode, also one that reads plain lines now.
    QList<QPair<QString, QString>> cards;
    visitWidgetTree(before.widgets, [&cards](const QJsonObject &widget) {
        const QString id = jsonKeyText(widget, "id");
        if (!id.isEmpty() && isConnectionCardType(jsonKeyText(widget, "type"), int(RouteMode::Modbus)))
            cards.append({id, jsonKeyText(widget, "type")});
        return true;
    });

    // A guarded pointer, because the dialog is a child of the window and can be destroyed while
    // exec runs. Its combos would go with it, so it is tested before they are read.
    const QPointer<AppDialog> dialog = new AppDialog(tr("配置 Modbus 连接"), window());
    dialog->setObjectName(QStringLiteral("configureModbusConnectionDialog"));
    dialog->setContentSize(QSize(490, 290));
    auto *content = new QWidget(dialog);
    auto *layout = new QFormLayout(content);
    auto *cardBox = new SableQt::ComboBox(content);
    cardBox->setObjectName(QStringLiteral("modbusConnectionCard"));
    for (const auto &card : std::as_const(cards)) {
        const WidgetMeta *meta = findWidgetMeta(card.second);
        cardBox->addItem(QStringLiteral("%1 · %2").arg(card.first, meta ? translateString(meta->displayName) : card.second),
                         QIcon(), card.first);
    }
    // An unknown or empty preferred card falls back to the first one. With no cards the box stays
    // empty, the card id is empty, and the method ends without a change.
    if (!selectComboValue(cardBox, preferredConnection) && cardBox->count() > 0)
        cardBox->setCurrentIndex(0);
    auto *modeBox = new SableQt::ComboBox(content);
    modeBox->setObjectName(QStringLiteral("modbusConnectionMode"));
    modeBox->addItem(QStringLiteral("Modbus TCP"), QIcon(), LinkParser::kModeModbusTcp);
    modeBox->addItem(QStringLiteral("Modbus RTU"), QIcon(), LinkParser::kModeModbus);
    modeBox->addItem(QStringLiteral("Modbus ASCII"), QIcon(), LinkParser::kModeModbusAscii);
    layout->addRow(tr("连接"), cardBox);
    layout->addRow(tr("解析模式"), modeBox);
    dialog->viewLayout()->addWidget(content);
    // Sets the mode box from the chosen card, once at the start and then at each change of card,
    // which also replaces a mode picked by hand. It holds its own copy of the project, unaffected
    // by changes made while the dialog is open.
    const auto follow = [cardBox, modeBox, before] {
        selectComboValue(modeBox, modbusModePreset(&before, before.widgets, comboCurrentValue(cardBox)));
    };
    follow();
    connect(cardBox, &SableQt::ComboBox::currentIndexChanged, dialog, follow);
    const bool accepted = dialog->exec() == QDialog::Accepted;
    // The dialog may have gone with the window it covered.
    if (!dialog)
        return;
    const QString cardId = comboCurrentValue(cardBox);
    const QString chosen = comboCurrentValue(modeBox);
    dialog->deleteLater();
    if (!accepted || !project || cardId.isEmpty())
        return;
    const QJsonObject card = findWidgetObject(before.widgets, cardId);
    // A card that already resolves to the chosen mode is left alone, so its parser configuration
    // is not reset for nothing.
    if (resolveCardParser(&before, card.value(QStringLiteral("properties")).toObject()).parseMode == chosen)
        return;
    Project after = before;
    // Besides the mode this empties the parser configuration and clears both template keys, so no
    // line or hex settings stay behind on a card that now speaks Modbus.
    mergeWidgetProperties(after.widgets, cardId,
                          QJsonObject{{QStringLiteral("defaultParser"), chosen},
                                      {QStringLiteral("parserConfig"), QJsonObject()},
                                      {kReceiveFrameTemplateIdKey, QString()},
                                      {kReceiveFrameTemplateIdsKey, QJsonArray()}});
    if (!bindingServices().reviewTemplateSwitch(before, after, cardId, window()) || !project)
        return;
    adoptProject(after);
    Q_EMIT projectSettingsChanged(QString());
    scheduleRebuild();
}

} // namespace vtl
