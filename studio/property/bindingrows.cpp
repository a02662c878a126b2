// The binding form of the property panel: one row per binding key, in a fixed order, each
// committing into the selected item's binding; the save-as-data-point action and the
// point-map signal choice that copy a whole signal into the binding.
#include "studio/property/propertyeditor.h"

#include "core/binding/bindingobject.h"
#include "core/binding/bindingspec.h"
#include "core/binding/valueextraction.h"
#include "core/catalog/catalogoptions.h"
#include "core/catalog/industrialcatalog.h"
#include "core/catalog/widgetmeta.h"
#include "core/catalog/widgetsemantics.h"
#include "core/command/modbusvalue.h"
#include "core/i18n/translator.h"
#include "core/project/project.h"
#include "core/project/valuemaps.h"
#include "core/s7/s7address.h"
#include "gui/dialoghelpers.h"
#include "gui/sharedkeys.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/editablecombobox.h"
#include "kit/components/edit/lineedit.h"
#include "kit/components/edit/spinbox.h"
#include "kit/common/sableicon.h"
#include "studio/designer/canvasitem.h"
#include "studio/designer/designscene.h"
#include "studio/previews/connectionchoices.h"
#include "studio/previews/connectionsourceedit.h"
#include "studio/property/panelrows.h"
#include "studio/property/panelservices.h"
#include "studio/property/propertylookups.h"
#include "studio/property/propertywidgets.h"
#include "studio/studioshared.h"

#include <QDoubleValidator>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLocale>
#include <QPointer>
#include <QSignalBlocker>

#include <cmath>
#include <limits>

namespace vtl {

namespace {

// The display text of a stored parse mode.
QString parseModeText(const QString &mode)
{
    if (mode == kParseModeCanSignal)
        return PropertyEditor::tr("CAN 按位取值");
    // Modes are translated for display alone; the combo keeps the stored text as item data, and
    // that is what a commit reads back.
    return translateString(mode);
}

QStringList parseModeChoices(const QString &current, bool canCard, bool bindingOnly, const QString &type)
{
    QStringList modes{kParseModeUnbound, kParseModeKeyValue, kParseModeDataPoint, kParseModeJsonPath,
                      kParseModeHexBytes, kParseModeModbus,  kParseModeS7};
    for (const QString &can : {kParseModeCanSignalName, kParseModeCanSignal}) {
        if (canCard || current == can)
            modes << can;
    }
    // The data point mode is withdrawn under bindingOnly, the same state in which the form leaves
    // out the save-as-data-point button.
    if (bindingOnly)
        modes.removeAll(kParseModeDataPoint);
    if (isIndustrialSymbol(type)) {
        // A symbol with a structured value can take its value from a key, a JSON path or a data
        // point, so the byte, Modbus, S7 and CAN modes drop out, even when one of them is the
        // stored mode. The loop runs over modes rather than kept, so the order of the base list
        // survives.
        if (industrialSpec(type).structuredValue) {
            const QStringList kept{kParseModeUnbound, kParseModeKeyValue, kParseModeJsonPath, kParseModeDataPoint};
            QStringList filtered;
            for (const QString &mode : std::as_const(modes)) {
                if (kept.contains(mode))
                    filtered << mode;
            }
            modes = filtered;
        }
    }
    return modes;
}

// A combo of translated captions over stored values. A current value that is not among the choices
// shows the first one; the binding still holds the old value, since the caller connects the commit
// only after this returns.
SableQt::ComboBox *choiceEditor(QWidget *parent, const QStringList &values, const QString &current)
{
    auto *combo = new SableQt::ComboBox(parent);
    addTranslatedComboItems(combo, values);
    if (!selectComboValue(combo, current))
        combo->setCurrentIndex(0);
    return combo;
}

SableQt::LineEdit *textEditor(QWidget *parent, const QString &value, const QString &placeholder)
{
    auto *edit = new SableQt::LineEdit(parent);
    edit->setText(value);
    edit->setPlaceholderText(placeholder);
    return edit;
}

// The special text is what Qt shows in place of the minimum, so it suits ranges whose lowest value
// means "not set", such as -1 or 0. The range is set before the value because a spin box clamps to
// its current range: with Qt's default of 0 to 99, a stored 500 would become 99.
SableQt::SpinBox *integerEditor(QWidget *parent, int minimum, int maximum, int value,
                                const QString &special = QString())
{
    auto *box = new SableQt::SpinBox(parent);
    box->setRange(minimum, maximum);
    box->setValue(value);
    if (!special.isEmpty())
        box->setSpecialValueText(special);
    return box;
}

// What an editor holds, as the commit reads it.
QString editorText(QWidget *editor)
{
    // A combo gives its stored value, not its translated caption, and typed text loses its outer
    // spaces. A null editor or another widget type gives an empty string, because qobject_cast
    // returns null for both.
    if (auto *combo = qobject_cast<SableQt::ComboBox *>(editor))
        return comboCurrentValue(combo);
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        return line->text().trimmed();
    return QString();
}

int editorInteger(QWidget *editor)
{
    if (auto *spin = qobject_cast<QSpinBox *>(editor))
        return spin->value();
    // Serves combos whose items carry a number as data; an item without such data reads as 0, as
    // does an editor of another type.
    if (auto *combo = qobject_cast<SableQt::ComboBox *>(editor))
        return combo->currentData().toInt();
    return 0;
}

// The point name the save action suggests for a binding.
QString suggestedPointName(const QJsonObject &binding, const CanvasItem &item)
{
    // The candidates are tried from the most descriptive down: field key, JSON path, S7 address,
    // and at last the widget's own id. The S7 step looks at the item's parsed spec, not just at
    // the binding passed in.
    if (binding.value(QStringLiteral("key")).isString())
        return binding.value(QStringLiteral("key")).toString();
    if (binding.value(QStringLiteral("jsonPath")).isString())
        return binding.value(QStringLiteral("jsonPath")).toString();
    const std::optional<BindingSpec> spec = readBindingSpec(item.toJson());
    if (spec && spec->s7)
        return jsonValueText(binding.value(QStringLiteral("s7")).toObject().value(QStringLiteral("address")));
    return item.id();
}

} // namespace

// The curve rows that belong to each parse mode. The unbound mode and both CAN modes have no
// entry, so a lookup must cope with a missing key. The table is built on the first call and lives
// until the program ends, so the reference stays valid.
const QHash<QString, QSet<QString>> &curveRowKeys()
{
    static const QHash<QString, QSet<QString>> table{
        {kParseModeKeyValue, {QStringLiteral("curveKey")}},
        {kParseModeDataPoint, {QStringLiteral("curveKey")}},
        {kParseModeJsonPath, {QStringLiteral("curveJsonPath")}},
        {kParseModeHexBytes,
         {QStringLiteral("curveByteOffset"), QStringLiteral("curveDataType"), QStringLiteral("curveByteOrder"),
          QStringLiteral("curveFrameHeader"), QStringLiteral("curveFrameTail")}},
        {kParseModeS7, {QStringLiteral("curveS7")}},
        {kParseModeModbus,
         {QStringLiteral("curveMbArea"), QStringLiteral("curveRegIndex"), QStringLiteral("curveMbBit"),
          QStringLiteral("curveMbDataType"), QStringLiteral("curveMbRegOrder"), QStringLiteral("curveMbFcFilter"),
          QStringLiteral("curveMbSlaveFilter"), QStringLiteral("curveMbPeriod"),
          QStringLiteral("curveMbPollEnableParameter"), QStringLiteral("curveMbPollPeriodParameter")}},
    };
    return table;
}

// Adds the rows to the layout from a snapshot of the item's binding; without an item it adds none.
// Each editor made through bound has two names: the row is filed under "binding." plus the key,
// the editor in bindingEditors under the bare key, which is the one commitBinding looks up.
// Editors get their values before bound connects them, so filling the form does not count as an
// edit.
void buildPanelBindingForm(PropertyEditor &panel, QFormLayout *layout)
{
    CanvasItem *item = panel.item;
    if (!item)
        return;
    QWidget *form = panel.form;
    PropertyEditor *editor = &panel;
    const QJsonObject binding = item->binding();
    const QJsonValue storedMode = binding.value(kParseModeKey);
    // A binding without a mode, or with a null one, is read by its content: {} is unbound, while
    // {"key": "temp"} is taken as key-value. A mode that is present is used as it stands, even if
    // the list does not offer it.
    const QString mode = storedMode.isUndefined() || storedMode.isNull()
                             ? (binding.isEmpty() ? kParseModeUnbound : kParseModeKeyValue)
                             : jsonValueText(storedMode);
    const QJsonArray widgets = currentWidgetArray(panel.project, panel.scene);

    // Registers an editor, adds its row and ties its change signal to commitBinding. The commit
    // closure copies key and widget because it outlives this function, whereas bound itself
    // captures by reference and must not be kept after the build.
    const auto bound = [&](const QString &key, const QString &label, QWidget *widget, const QString &help) {
        panel.bindingEditors.insert(key, widget);
        panel.addRow(layout, QStringLiteral("binding.") + key, label, widget, help);
        // An editor of a retired form (a dialog's callback may still reach it) commits nothing.
        const auto commit = [editor, key, widget] {
            if (editor->editorFor(key) == widget)
                editor->commitBinding(key);
        };
        // The signal is chosen by the editor's type. A widget matching none of these casts still
        // gets its row and its entry in bindingEditors, but its changes do not reach
        // commitBinding.
        if (auto *combo = qobject_cast<SableQt::ComboBox *>(widget)) {
            QObject::connect(combo, &SableQt::ComboBox::currentIndexChanged, editor, commit);
        } else if (auto *editable = qobject_cast<SableQt::EditableComboBox *>(widget)) {
            QObject::connect(editable, &SableQt::EditableComboBox::currentTextChanged, editor, commit);
        } else if (auto *line = qobject_cast<QLineEdit *>(widget)) {
            QObject::connect(line, &QLineEdit::textChanged, editor, commit);
        } else if (auto *spin = qobject_cast<QSpinBox *>(widget)) {
            QObject::connect(spin, qOverload<int>(&QSpinBox::valueChanged), editor, commit);
        }
    };
    const auto decimal = [&](const QString &key, const QString &label, double fallback) {
        const QJsonValue value = binding.value(key);
        const double number = value.isUndefined() || value.isNull() ? fallback : value.toDouble(fallback);
        auto *edit = new SableQt::LineEdit(form);
        // The shortest form that reads back as the same double: 0.1 appears as 0.1, without a tail
        // of rounding digits.
        edit->setText(QString::number(number, 'g', QLocale::FloatingPointShortest));
        auto *validator = new QDoubleValidator(edit);
        // The validator must use the C locale because commitBinding parses with it; under a locale
        // with a decimal comma the field would accept text that the commit then refuses.
        validator->setLocale(QLocale::c());
        validator->setNotation(QDoubleValidator::ScientificNotation);
        edit->setValidator(validator);
        edit->setObjectName(QStringLiteral("binding.") + key);
        bound(key, label, edit, QString());
    };

    // 1 parse mode
    auto *modeBox = new SableQt::ComboBox(form);
    for (const QString &value : parseModeChoices(mode, !containsCanCard(widgets), panel.bindingOnly, item->typeName()))
        modeBox->addItem(parseModeText(value), QIcon(), value);
    // If the stored mode is not offered, the box shows its first entry, which is the unbound mode
    // in every variant of the list. That is display alone: the binding keeps its mode until the
    // user picks another.
    if (!selectComboValue(modeBox, mode))
        modeBox->setCurrentIndex(0);
    bound(kParseModeKey, PropertyEditor::tr("解析模式"), modeBox, QStringLiteral("data.binding"));

    // 2, 3 source connection and sub-channel
    auto *source = new ConnectionSourceEdit(form, panel.bindingOnly ? ConnectionSourceEdit::PointSource
                                                                    : ConnectionSourceEdit::BindingSource);
    RouteRequest request;
    request.mode = parseModeFormat(mode);
    // The choices are made for the format of the mode stored when the form is built. Filling comes
    // before bound, since a change signal for sourceCardId would lead commitBinding to drop the
    // stored sourceEndpoint.
    source->fillConnectionChoices(panel.project, panel.scene, request, jsonKeyText(binding, "sourceCardId"));
    bound(QStringLiteral("sourceCardId"), PropertyEditor::tr("来源连接"), source, QStringLiteral("data.routing"));
    bound(QStringLiteral("sourceEndpoint"), PropertyEditor::tr("来源子通道"),
          textEditor(form, jsonKeyText(binding, "sourceEndpoint"), QString()), QString());

    // 4 point-map signal
    auto *mapSignal = new SableQt::EditableComboBox(form);
    mapSignal->setObjectName(QStringLiteral("binding.mbMapSignal"));
    mapSignal->setPlaceholderText(PropertyEditor::tr("搜索点名、标识或地址"));
    mapSignal->setMaxVisibleItems(12);
    QObject::connect(mapSignal, &SableQt::EditableComboBox::currentIndexChanged, editor,
                     [editor](int index) { editor->applyModbusMapSignal(index); });
    const QPointer<SableQt::EditableComboBox> guardedSignal(mapSignal);
    QObject::connect(mapSignal, &SableQt::EditableComboBox::activated, editor, [editor, guardedSignal](int index) {
        // A box of a replaced form does nothing.
        if (guardedSignal && editor->rows.value(QStringLiteral("binding.mbMapSignal")).editor == guardedSignal)
            editor->applyModbusMapSignal(index);
    });
    // Added without bound, so this box has no entry in bindingEditors and no commit of its own: a
    // picked signal goes to applyModbusMapSignal, which rewrites several keys at once.
    panel.addRow(layout, QStringLiteral("binding.mbMapSignal"), PropertyEditor::tr("点表信号"), mapSignal);

    // 5 receive rows
    panel.addReceiveEditorRow(layout, QStringLiteral("binding.receiveFormat"), PropertyEditor::WidgetBinding);

    // 6-8 S7
    const QJsonObject s7 = binding.value(QStringLiteral("s7")).toObject();
    auto *s7Cell = new QWidget(form);
    auto *s7Layout = new QHBoxLayout(s7Cell);
    s7Layout->setContentsMargins(0, 0, 0, 0);
    s7Layout->setSpacing(4);
    auto *s7Address = new SableQt::LineEdit(s7Cell);
    const QJsonValue storedAddress = s7.value(QStringLiteral("address"));
    // A missing or null address shows the default without storing it, whereas a stored empty
    // string stays empty.
    s7Address->setText(storedAddress.isUndefined() || storedAddress.isNull() ? QStringLiteral("DB1.DBD4")
                                                                              : jsonValueText(storedAddress));
    s7Address->setPlaceholderText(QStringLiteral("DB1.DBD4"));
    s7Layout->addWidget(s7Address, 1);
    auto *s7Builder = new SableQt::TransparentToolButton(s7Cell);
    s7Builder->setIcon(SableQt::sableIconToIcon(SableQt::SableIcon::Edit, SableQt::Theme::Auto));
    s7Builder->setAccessibleName(PropertyEditor::tr("可视化构建 S7 地址"));
    s7Builder->setObjectName(QStringLiteral("s7AddressBuilderButton"));
    setHintToolTip(s7Builder, PropertyEditor::tr("可视化构建 S7 地址"));
    squareToolButton(s7Builder, s7Address);
    s7Layout->addWidget(s7Builder);
    // Wired by hand because the row's widget is the cell with two children, while the value lives
    // in the line edit inside it. bindingEditors must hold the line edit, or editorText would read
    // the cell as empty. The comparison in the slot is the same retired-form check that bound
    // makes.
    panel.bindingEditors.insert(QStringLiteral("s7Address"), s7Address);
    QObject::connect(s7Address, &QLineEdit::textChanged, editor, [editor, s7Address] {
        if (editor->editorFor(QStringLiteral("s7Address")) == s7Address)
            editor->commitBinding(QStringLiteral("s7Address"));
    });
    panel.addRow(layout, QStringLiteral("binding.s7Address"), PropertyEditor::tr("S7 地址"), s7Cell,
                 QStringLiteral("s7.addressing"));
    const QJsonValue storedType = s7.value(QStringLiteral("dataType"));
    auto *s7Type = choiceEditor(form, s7DataTypeNames(),
                                storedType.isUndefined() || storedType.isNull() ? QStringLiteral("REAL")
                                                                                : jsonValueText(storedType));
    bound(QStringLiteral("s7DataType"), PropertyEditor::tr("S7 数据类型"), s7Type, QString());
    // Address, type and period sit together in the nested "s7" object, so the value is read from
    // there and not from the binding itself. A period of 0 shows as the default-period text.
    bound(QStringLiteral("s7Period"), PropertyEditor::tr("S7 采集周期(ms)"),
          integerEditor(form, 0, 60000, jsonKeyInt(s7, "period", 0), PropertyEditor::tr("默认周期")), QString());
    // The dialog reports through a callback that can run after the form has been rebuilt and these
    // editors deleted; guarded pointers then read as null where raw ones would dangle.
    const QPointer<SableQt::LineEdit> guardedAddress(s7Address);
    const QPointer<SableQt::ComboBox> guardedType(s7Type);
    QObject::connect(s7Builder, &QAbstractButton::clicked, editor, [editor, guardedAddress, guardedType] {
        if (!guardedAddress || !guardedType)
            return;
        PropertyEditor::EditGuard guard(editor);
        editS7Address(editor->window(), guardedAddress->text(), comboCurrentValue(guardedType), false,
                      [guardedAddress, guardedType](const QString &address, const QString &dataType) {
                          // Nothing is committed here directly: setting the text and choosing the
                          // type fire the editors' change signals, and each change runs its own
                          // commitBinding. The type is checked separately because the commit set
                          // off by the address may already have replaced the form.
                          if (guardedAddress)
                              guardedAddress->setText(address);
                          if (guardedType)
                              selectComboValue(guardedType, dataType);
                      });
    });

    // 9 example
    const IndustrialSpec spec = industrialSpec(item->typeName());
    if (!spec.sampleJson.isEmpty()) {
        auto *example = new SableQt::CaptionLabel(PropertyEditor::tr("接收值示例 %1").arg(spec.sampleJson), form);
        example->setWordWrap(true);
        // Plain text keeps characters of the sample JSON from being read as markup by the label's
        // automatic format detection.
        example->setTextFormat(Qt::PlainText);
        panel.addRow(layout, QStringLiteral("binding.example"), QString(), example);
    }

    // 10-12 key, CAN signal, JSON path
    auto *key = new BindingKeyEdit(form);
    key->setText(jsonKeyText(binding, "key"));
    bound(QStringLiteral("key"), PropertyEditor::tr("绑定字段"), key, QString());
    panel.addCanSignalRows(layout, false);
    auto *path = new BindingKeyEdit(form);
    path->setText(jsonKeyText(binding, "jsonPath"));
    bound(QStringLiteral("jsonPath"), PropertyEditor::tr("JSON路径"), path, QString());

    // 13 save as data point
    if (!panel.bindingOnly && panel.project) {
        auto *save = new SableQt::TransparentPushButton(PropertyEditor::tr("存为工程数据点"), form);
        save->setObjectName(QStringLiteral("saveBindingPoint"));
        QObject::connect(save, &QAbstractButton::clicked, editor, [editor] {
            // The selection may have been cleared since the button was made. The binding is also
            // read again at the click, because the snapshot from the build lacks the edits
            // committed since.
            if (!editor->item)
                return;
            const QJsonObject current = editor->item->binding();
            editor->ensureBindingPoint(current, suggestedPointName(current, *editor->item), editor->item);
        });
        panel.addRow(layout, QStringLiteral("binding.savePoint"), QString(), save);
    }

    // 14-18 HEX bytes
    bound(QStringLiteral("byteOffset"), PropertyEditor::tr("字节偏移"),
          integerEditor(form, 0, 9999, jsonKeyInt(binding, "byteOffset", 0)), QString());
    // Falls back for a missing or null value alone. A stored empty string is passed on, and
    // choiceEditor then shows its first choice if no entry matches it.
    const auto stored = [&binding](const char *name, const QString &fallback) {
        const QJsonValue value = binding.value(QLatin1String(name));
        return value.isUndefined() || value.isNull() ? fallback : jsonValueText(value);
    };
    bound(QStringLiteral("dataType"), PropertyEditor::tr("数据类型"),
          choiceEditor(form, bindingDataTypeNames(), stored("dataType", QStringLiteral("uint16"))), QString());
    // These labels are the values the binding stores, not mere captions, so rewording one would
    // leave saved bindings without a matching choice.
    bound(QStringLiteral("byteOrder"), PropertyEditor::tr("字节序"),
          choiceEditor(form, {QStringLiteral("大端(BE)"), QStringLiteral("小端(LE)")},
                       stored("byteOrder", QStringLiteral("大端(BE)"))),
          QString());
    bound(QStringLiteral("frameHeader"), PropertyEditor::tr("帧头(HEX)"),
          textEditor(form, jsonKeyText(binding, "frameHeader"), PropertyEditor::tr("如 AA 55")), QString());
    bound(QStringLiteral("frameTail"), PropertyEditor::tr("帧尾(HEX)"),
          textEditor(form, jsonKeyText(binding, "frameTail"), PropertyEditor::tr("如 0D 0A")), QString());

    // 19-31 Modbus
    bound(QStringLiteral("mbArea"), PropertyEditor::tr("读取区"),
          choiceEditor(form, modbusAreaLabels(), stored("mbArea", QStringLiteral("保持寄存器"))), QString());
    bound(QStringLiteral("mbRegIndex"), PropertyEditor::tr("读取地址"),
          integerEditor(form, 0, 65535, jsonKeyInt(binding, "mbRegIndex", 0)), QStringLiteral("modbus.addressing"));
    // -1 stands for the whole register and shows as the special text; 0 to 15 pick one bit of it.
    bound(QStringLiteral("mbBit"), PropertyEditor::tr("位号"),
          integerEditor(form, -1, 15, jsonKeyInt(binding, "mbBit", -1), PropertyEditor::tr("整个寄存器")), QString());
    bound(QStringLiteral("mbDataType"), PropertyEditor::tr("数据类型"),
          choiceEditor(form, CommandEncoder::modbusDataTypeNames(), stored("mbDataType", QStringLiteral("uint16"))),
          QString());
    // Left empty at this point and given an object name to be found by; as it holds no binding
    // value, it is not entered in bindingEditors.
    auto *span = new SableQt::CaptionLabel(form);
    span->setObjectName(QStringLiteral("modbusRegisterSpanHint"));
    span->setWordWrap(true);
    panel.addRow(layout, QStringLiteral("binding.mbSpan"), QString(), span);
    // value(0) yields an empty string for an empty list, where indexing would assert.
    const QStringList orders = CommandEncoder::registerOrderLabels();
    bound(QStringLiteral("mbRegOrder"), PropertyEditor::tr("寄存器序"),
          choiceEditor(form, orders, stored("mbRegOrder", orders.value(0))), QString());
    // The fallbacks 1 and 0 must match the defaults in commitBinding, which removes the key when
    // the user enters them: a missing scale shows as 1, and typing 1 makes it missing again.
    decimal(QStringLiteral("mbScale"), PropertyEditor::tr("缩放系数"), 1);
    decimal(QStringLiteral("mbOffset"), PropertyEditor::tr("偏移量"), 0);
    auto *fcFilter = createFunctionCodeFilterBox(form, jsonKeyInt(binding, "mbFcFilter", -1));
    fcFilter->setObjectName(QStringLiteral("bindingMbFcFilter"));
    bound(QStringLiteral("mbFcFilter"), PropertyEditor::tr("功能码过滤"), fcFilter, QString());
    bound(QStringLiteral("mbSlaveFilter"), PropertyEditor::tr("从站过滤"),
          integerEditor(form, -1, 247, jsonKeyInt(binding, "mbSlaveFilter", -1), PropertyEditor::tr("连接默认从站")),
          QString());
    // A period that came with a mapped signal may exceed the usual limit. Under a limit of 60000 a
    // stored 120000 would show as 60000, and the next step of the box would commit a value based
    // on that, so the range is widened when mbMapKey is present.
    const int periodLimit = binding.contains(QStringLiteral("mbMapKey")) ? std::numeric_limits<int>::max() : 60000;
    bound(QStringLiteral("mbPeriod"), PropertyEditor::tr("采集周期(ms)"),
          integerEditor(form, 0, periodLimit, jsonKeyInt(binding, "mbPeriod", 0), PropertyEditor::tr("默认周期")),
          QString());
    // The two poll parameters differ in the JSON type handed to the helper, Bool for the switch
    // and Double for the period. Clearing either one removes its key, as commitBinding writes them
    // through writeOptional.
    auto *pollEnable = createPointChoiceBox(form, panel.project, jsonKeyText(binding, "mbPollEnableParameter"),
                                            int(QJsonValue::Bool), PropertyEditor::tr("始终自动读取"));
    pollEnable->setObjectName(QStringLiteral("binding.mbPollEnableParameter"));
    bound(QStringLiteral("mbPollEnableParameter"), PropertyEditor::tr("自动读取开关参数"), pollEnable,
          QStringLiteral("modbus.poll-parameters"));
    auto *pollPeriod = createPointChoiceBox(form, panel.project, jsonKeyText(binding, "mbPollPeriodParameter"),
                                            int(QJsonValue::Double), PropertyEditor::tr("沿用采集周期"));
    pollPeriod->setObjectName(QStringLiteral("binding.mbPollPeriodParameter"));
    setHintToolTip(pollPeriod, PropertyEditor::tr("填写 0–60000 毫秒的整数。0 沿用采集周期，无效值会暂停自动读取。"));
    bound(QStringLiteral("mbPollPeriodParameter"), PropertyEditor::tr("采集周期参数"), pollPeriod,
          QStringLiteral("modbus.poll-parameters"));

    // 32-34 problem, expression, local write note
    bound(QStringLiteral("problem"), QString(), new ProblemLabel(form), QString());
    bound(QStringLiteral("expression"), PropertyEditor::tr("转换表达式"),
          textEditor(form, jsonKeyText(binding, "expression"), PropertyEditor::tr("如 value * 0.1")),
          QStringLiteral("data.expression"));
    // Shown for types that have a send trigger property, and for ToggleSwitch whatever that lookup
    // returns.
    if (!sendTriggerProperty(item->typeName()).isEmpty() || item->typeName() == QLatin1String("ToggleSwitch")) {
        auto *note = new SableQt::CaptionLabel(
            PropertyEditor::tr("本地从站表可读写，启用转换或对外下发时仅回读。"), form);
        note->setWordWrap(true);
        panel.addRow(layout, QStringLiteral("binding.localWrite"), QString(), note);
    }
}

// The rows come from a hook in the panel services; while it is unset, the panel simply gets no
// binding rows.
void PropertyEditor::buildBindingForm(QFormLayout *layout)
{
    if (panelServices().buildBindingForm)
        panelServices().buildBindingForm(*this, layout);
}

// Takes one edited field from its editor into the item's binding. A number that is refused or a
// key that no branch handles returns early, before anything is stored or announced. Otherwise the
// new binding is set first, so that updateRows and the receivers of modified find it in place.
void PropertyEditor::commitBinding(const QString &key)
{
    // Signals fired while the form is being filled must not be taken for edits.
    if (building || !item)
        return;
    EditGuard guard(this);
    // A sub-channel belongs to the connection it was chosen for, so changing the connection
    // empties its field. Signals are blocked because clear() would otherwise start a nested commit
    // for sourceEndpoint, with its own modified signal, in the middle of this one. The stored key
    // is removed further down.
    if (key == QLatin1String("sourceCardId")) {
        if (auto *endpoint = qobject_cast<QLineEdit *>(editorFor(QStringLiteral("sourceEndpoint")))) {
            const QSignalBlocker blocker(endpoint);
            endpoint->clear();
        }
    }
    QJsonObject binding = item->binding();

    // Only the edited field is written: stored values of the other keys (a mode the list
    // hides, a number kept as text) stay as they are until their own editor changes.
    const auto writeText = [&](const QString &name) { binding.insert(name, editorText(editorFor(name))); };
    // For fields where empty means "not set": the key disappears instead of being kept as an empty
    // string, which is what writeText would store.
    const auto writeOptional = [&](const QString &name) {
        const QString value = editorText(editorFor(name));
        if (value.isEmpty())
            binding.remove(name);
        else
            binding.insert(name, value);
    };
    // A new row made through bound needs its key in one of these two lists or in a branch below;
    // without that, its edits end in the final return and are lost.
    static const QStringList textKeys{QStringLiteral("parseMode"),  QStringLiteral("key"),
                                      QStringLiteral("jsonPath"),   QStringLiteral("dataType"),
                                      QStringLiteral("byteOrder"),  QStringLiteral("frameHeader"),
                                      QStringLiteral("frameTail"),  QStringLiteral("mbDataType"),
                                      QStringLiteral("mbRegOrder"), QStringLiteral("mbArea"),
                                      QStringLiteral("sourceCardId")};
    static const QStringList integerKeys{QStringLiteral("byteOffset"),   QStringLiteral("mbRegIndex"),
                                         QStringLiteral("mbBit"),        QStringLiteral("mbFcFilter"),
                                         QStringLiteral("mbSlaveFilter"), QStringLiteral("mbPeriod")};

    if (key == QLatin1String("mbScale") || key == QLatin1String("mbOffset")) {
        auto *edit = qobject_cast<SableQt::LineEdit *>(editorFor(key));
        if (!edit)
            return;
        bool ok = false;
        const double value = QLocale::c().toDouble(edit->text().trimmed(), &ok);
        const bool scale = key == QLatin1String("mbScale");
        // Empty or half-typed text such as "-" fails to parse, and the finite test also stops
        // "inf" and "nan". Zero is refused as a scale but is a valid offset. The field is marked
        // and the binding keeps its last good number.
        if (!ok || !std::isfinite(value) || (scale && value == 0)) {
            edit->setError(true);
            return;
        }
        edit->setError(false);
        // Defaults are expressed by absence: a scale of 1 or an offset of 0 removes the key, while
        // 0.1 is stored as a number.
        if (value == (scale ? 1.0 : 0.0))
            binding.remove(key);
        else
            binding.insert(key, value);
    } else if (textKeys.contains(key)) {
        writeText(key);
        if (key == QLatin1String("sourceCardId"))
            binding.remove(QStringLiteral("sourceEndpoint"));
    } else if (integerKeys.contains(key)) {
        // Unlike the two decimals, integers are written even at their default, so returning a
        // filter to -1 stores -1.
        binding.insert(key, editorInteger(editorFor(key)));
    } else if (key == QLatin1String("mbPollEnableParameter") || key == QLatin1String("mbPollPeriodParameter")
               || key == QLatin1String("sourceEndpoint") || key == QLatin1String("expression")) {
        writeOptional(key);
    } else if (key == QLatin1String("s7Address") || key == QLatin1String("s7DataType")
               || key == QLatin1String("s7Period")) {
        // toObject returns a copy, which is why the object is inserted again after the change. Its
        // other fields survive, and a binding without an "s7" object gets one holding just the
        // edited field.
        QJsonObject s7 = binding.value(QStringLiteral("s7")).toObject();
        if (key == QLatin1String("s7Address"))
            s7.insert(QStringLiteral("address"), editorText(editorFor(key)));
        else if (key == QLatin1String("s7DataType"))
            s7.insert(QStringLiteral("dataType"), editorText(editorFor(key)));
        else
            s7.insert(QStringLiteral("period"), editorInteger(editorFor(key)));
        binding.insert(QStringLiteral("s7"), s7);
    } else {
        return;
    }

    const QString id = item->id();
    item->setBinding(binding);
    updateRows();
    // The text names widget and field, for example "binding:gauge1:mbScale" for an item whose id
    // is gauge1.
    Q_EMIT modified(QStringLiteral("binding:%1:%2").arg(id, key));
}

// Copies a point of the Modbus map into the binding and, for a widget, fills in display properties
// the user has left open. The index addresses modbusMapCache->points directly, so the box must
// list its entries in that order; -1, for no selection, is ignored.
void PropertyEditor::applyModbusMapSignal(int index)
{
    if (building || !item || !modbusMapCache || index < 0 || index >= modbusMapCache->points.size())
        return;
    EditGuard guard(this);
    // Map and point are copied so that the steps below, which change the item and the project, do
    // not depend on the cache staying as it is.
    const ModbusMap map = *modbusMapCache;
    const ModbusMapPoint point = map.points.at(index);
    QJsonObject binding = item->binding();
    point.applyToBinding(binding, map);
    // A function code filter left from an earlier manual setup would otherwise go on applying to
    // the new signal.
    binding.remove(QStringLiteral("mbFcFilter"));
    item->setBinding(binding);

    const WidgetMeta *meta = item->meta();
    if (!bindingOnly && meta) {
        // A unit the user never set (the catalog's default) gives way to the signal's.
        if (meta->findProp(QStringLiteral("unit")) && !point.unit.isEmpty()
            && jsonValueText(item->properties().value(QStringLiteral("unit"))).isEmpty())
            item->setProperty(QStringLiteral("unit"), point.unit);
        // A negative count means the point specifies none. A number the user chose is kept; just
        // an unset value or the automatic setting is replaced. With 2 decimals, an Integer
        // property receives the number 2 and another kind the text "2".
        if (const PropDef *decimals = meta->findProp(QStringLiteral("decimals")); decimals && point.decimals >= 0) {
            const QJsonValue current = item->properties().value(QStringLiteral("decimals"));
            if (current.isUndefined() || current.toString() == QStringLiteral("自动")) {
                if (decimals->kind == PropKind::Integer)
                    item->setProperty(QStringLiteral("decimals"), point.decimals);
                else
                    item->setProperty(QStringLiteral("decimals"), QString::number(point.decimals));
            }
        }
        if (meta->findProp(QStringLiteral("enumTable")) && !point.enumTable.isEmpty()
            && jsonValueText(item->property(QStringLiteral("enumTable"))).isEmpty() && project) {
            QJsonObject mapTables;
            for (auto it = map.enums.constBegin(); it != map.enums.constEnd(); ++it)
                mapTables.insert(it.key(), it.value());
            // The merge may alter the project's tables and returns the name to refer to, so that
            // name is stored rather than the point's own. The scene is then handed the updated
            // tables.
            const QString name = mergeEnumTable(point.enumTable, mapTables, project->enumTables);
            item->setProperty(QStringLiteral("enumTable"), name);
            if (scene)
                scene->setEnumTables(project->enumTables);
        }
    }
    Q_EMIT modified(QString());
    // Binding keys and properties may both have changed, so the whole panel is refreshed instead
    // of calling updateRows as a single-field commit does.
    refresh();
}

} // namespace vtl
