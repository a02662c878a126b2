/*
 * Edits the receive half of a widget's binding in nine editors and reports it as JSON. The
 * constructor fills the editors, connects them and only then takes a snapshot, which changes()
 * later compares with the present state. An edit runs through one shared handler that first
 * adjusts the visible rows and then calls the owner's callback. The public updating flag silences
 * that handler while code fills editors, so whoever sets it must refresh the rows and the preview
 * afterwards.
 */
#include "studio/frameeditors/bindingform.h"

#include "core/binding/bindingobject.h"
#include "core/binding/valueextraction.h"
#include "core/i18n/translator.h"
#include "core/parsing/hexframeformat.h"
#include "core/parsing/hextext.h"
#include "gui/dialoghelpers.h"
#include "gui/sharedkeys.h"
#include "kit/components/basic/label.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/editablecombobox.h"
#include "kit/components/edit/lineedit.h"
#include "kit/components/edit/spinbox.h"

#include <QFormLayout>

namespace vtl {

namespace {

// The stored parseMode value. The item's caption varies with forTemplate, but this value stays the
// same, so code that selects the mode from outside must use exactly this string.
const QString kKeyValue = QStringLiteral("键值匹配");

} // namespace

BindingForm::BindingForm(const ReceiveValueSettings &settings, bool forTemplate, QWidget *parent)
    : QWidget(parent)
    , m_widgetType(settings.widgetType)
{
    const QJsonObject &binding = settings.binding;
    const auto text = [&binding](const char *key) { return binding.value(QLatin1String(key)).toString(); };
    m_form = new QFormLayout(this);
    m_form->setContentsMargins(8, 10, 8, 0);
    m_form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);

    m_mode = new SableQt::ComboBox(this);
    m_mode->setObjectName(QStringLiteral("receiveValueMode"));
    m_mode->addItem(forTemplate ? translateText("按模板字段取值") : translateText("按字段取值"), QIcon(), kKeyValue);
    m_mode->addItem(translateString(kBindingModeJsonPath), QIcon(), kBindingModeJsonPath);
    // Reading by bytes is offered only to widget types that support it, so the mode box has two or
    // three items.
    if (widgetSupportsMode(m_widgetType, kBindingModeHexBytes))
        m_mode->addItem(translateText("手动按字节取值"), QIcon(), kBindingModeHexBytes);
    // Defaults are chosen by whether the key is present, so a binding without parseMode opens as a
    // field name match.
    selectComboValue(m_mode, binding.contains(QLatin1String("parseMode")) ? text("parseMode") : kKeyValue);

    m_key = new SableQt::EditableComboBox(this);
    m_key->setObjectName(QStringLiteral("receiveValueField"));
    m_key->setPlaceholderText(translateText("选择或填写字段名"));
    m_key->setCurrentText(text("key"));
    m_path = new SableQt::LineEdit(this);
    m_path->setObjectName(QStringLiteral("receiveValuePath"));
    m_path->setPlaceholderText(QStringLiteral("data.speed"));
    m_path->setText(text("jsonPath"));
    m_offset = new SableQt::SpinBox(this);
    m_offset->setObjectName(QStringLiteral("receiveValueOffset"));
    m_offset->setRange(0, 9999);
    // A missing or non-numeric offset reads as 0, and the spin box clips to its range: a stored
    // 12000 shows as 9999.
    m_offset->setValue(binding.value(QLatin1String("byteOffset")).toInt(0));
    m_type = new SableQt::ComboBox(this);
    m_type->setObjectName(QStringLiteral("receiveValueType"));
    addTranslatedComboItems(m_type, bindingDataTypeNames());
    selectComboValue(m_type, binding.contains(QLatin1String("dataType")) ? text("dataType") : QStringLiteral("uint16"));
    m_order = new SableQt::ComboBox(this);
    m_order->setObjectName(QStringLiteral("receiveValueOrder"));
    addTranslatedComboItems(m_order, byteOrderNames());
    selectComboValue(m_order, binding.contains(QLatin1String("byteOrder")) ? text("byteOrder") : byteOrderNames().first());
    m_header = new SableQt::LineEdit(this);
    m_header->setObjectName(QStringLiteral("receiveValueHeader"));
    m_header->setPlaceholderText(translateText("如 AA 55"));
    m_header->setText(text("frameHeader"));
    m_tail = new SableQt::LineEdit(this);
    m_tail->setObjectName(QStringLiteral("receiveValueTail"));
    m_tail->setPlaceholderText(translateText("如 0D 0A"));
    m_tail->setText(text("frameTail"));
    m_hint = new SableQt::CaptionLabel(translateText("偏移从剥除帧头后的第 0 字节开始。"), this);
    m_hint->setObjectName(QStringLiteral("receiveValueHint"));
    m_hint->setWordWrap(true);
    m_expression = new SableQt::LineEdit(this);
    m_expression->setObjectName(QStringLiteral("receiveValueExpression"));
    m_expression->setPlaceholderText(translateText("如 value * 0.1"));
    m_expression->setText(text("expression"));

    const auto label = [this](const QString &caption) { return new SableQt::BodyLabel(caption, this); };
    m_form->addRow(label(translateText("取值方式")), m_mode);
    m_form->addRow(label(translateText("取值字段")), m_key);
    m_form->addRow(label(translateString(kBindingModeJsonPath)), m_path);
    m_form->addRow(label(translateText("字节偏移")), m_offset);
    m_form->addRow(label(translateText("数据类型")), m_type);
    m_form->addRow(label(translateText("字节序")), m_order);
    m_form->addRow(label(translateText("剥除帧头")), m_header);
    m_form->addRow(label(translateText("剥除帧尾")), m_tail);
    m_form->addRow(m_hint);
    m_form->addRow(label(translateText("转换表达式")), m_expression);
    // updateRows never touches the expression row, so hiding it once here lasts for the life of
    // the form. Its text is still part of toJson.
    if (isIndustrialSymbol(m_widgetType))
        setRowVisible(m_expression, false);

    // Rows are updated before the callback, so the owner sees the form already arranged for the
    // new mode or type. With updating set, neither happens.
    const auto changed = [this] {
        if (updating)
            return;
        updateRows();
        if (m_changed)
            m_changed();
    };
    connect(m_mode, &SableQt::ComboBox::currentIndexChanged, this, changed);
    connect(m_type, &SableQt::ComboBox::currentIndexChanged, this, changed);
    connect(m_order, &SableQt::ComboBox::currentIndexChanged, this, changed);
    connect(m_key, &SableQt::EditableComboBox::currentTextChanged, this, changed);
    connect(m_offset, qOverload<int>(&QSpinBox::valueChanged), this, changed);
    for (QLineEdit *edit : {static_cast<QLineEdit *>(m_path), static_cast<QLineEdit *>(m_header),
                            static_cast<QLineEdit *>(m_tail), static_cast<QLineEdit *>(m_expression)})
        connect(edit, &QLineEdit::textChanged, this, changed);

    // Taken from the filled editors and not from settings.binding, so defaults, clipping and
    // trimming do not count as user changes. A binding without dataType opens as uint16, the
    // snapshot holds uint16 too, and changes() stays empty until someone picks another type.
    m_snapshot = toJson();
    updateRows();
}

BindingForm::~BindingForm() = default;

void BindingForm::setRowVisible(QWidget *field, bool visible)
{
    // A row added without a caption has no label, hence the test.
    if (QWidget *caption = m_form->labelForField(field))
        caption->setVisible(visible);
    field->setVisible(visible);
}

// Hidden rows are included, so switching the mode back and forth loses nothing that was typed.
// Texts are trimmed, which also means that adding only outer spaces is no change.
QJsonObject BindingForm::toJson() const
{
    QJsonObject json;
    json.insert(QStringLiteral("parseMode"), comboCurrentValue(m_mode));
    json.insert(QStringLiteral("key"), m_key->currentText().trimmed());
    json.insert(QStringLiteral("jsonPath"), m_path->text().trimmed());
    json.insert(QStringLiteral("byteOffset"), m_offset->value());
    json.insert(QStringLiteral("dataType"), comboCurrentValue(m_type));
    json.insert(QStringLiteral("byteOrder"), comboCurrentValue(m_order));
    json.insert(QStringLiteral("frameHeader"), m_header->text().trimmed());
    json.insert(QStringLiteral("frameTail"), m_tail->text().trimmed());
    json.insert(QStringLiteral("expression"), m_expression->text().trimmed());
    return json;
}

// Both sides come from toJson and so hold the same keys. Moving the offset from 0 to 4 gives
// {"byteOffset": 4}; moving it back to 0 gives an empty object again.
QJsonObject BindingForm::changes() const
{
    QJsonObject changed;
    const QJsonObject now = toJson();
    for (auto it = now.begin(); it != now.end(); ++it) {
        if (it.value() != m_snapshot.value(it.key()))
            changed.insert(it.key(), it.value());
    }
    return changed;
}

QString BindingForm::check() const
{
    // Header and tail matter only when reading by bytes. A form nobody changed passes unchecked,
    // so settings that were already stored do not keep the dialog from closing.
    if (comboCurrentValue(m_mode) != kBindingModeHexBytes || changes().isEmpty())
        return QString();
    if (!hexToBytes(m_header->text()) || !hexToBytes(m_tail->text()))
        return translateText("手动取值的帧头或帧尾不是有效的 HEX");
    return QString();
}

void BindingForm::setFieldChoices(const QStringList &choices)
{
    // The owner passes the names on each refresh; an equal list leaves the box alone.
    if (choices == m_choices)
        return;
    // Refilling the box changes its text, and the handler would call the owner, which calls back
    // in here. The earlier flag value is restored rather than false, so a caller that had set it
    // itself stays silenced.
    const bool wasUpdating = updating;
    updating = true;
    const QString typed = m_key->currentText();
    m_choices = choices;
    m_key->clear();
    m_key->addItems(choices);
    // Clearing drops the typed name, so it is put back even when it is not among the new choices.
    m_key->setCurrentText(typed);
    updating = wasUpdating;
}

void BindingForm::updateRows()
{
    const QString mode = comboCurrentValue(m_mode);
    const bool bytes = mode == kBindingModeHexBytes;
    setRowVisible(m_key, mode == kKeyValue);
    setRowVisible(m_path, mode == kBindingModeJsonPath);
    setRowVisible(m_offset, bytes);
    setRowVisible(m_type, bytes);
    setRowVisible(m_header, bytes);
    setRowVisible(m_tail, bytes);
    // Byte order means nothing for a single byte, so the row shows for uint16 but not for uint8.
    setRowVisible(m_order, bytes && fieldDataTypeSize(comboCurrentValue(m_type)) > 1);
    // The hint explains that offsets count after the stripped header, so it appears only when a
    // header is given.
    m_hint->setVisible(bytes && !m_header->text().trimmed().isEmpty());
}

void BindingForm::onChanged(const std::function<void()> &handler)
{
    // There is one handler; a second call replaces the first.
    m_changed = handler;
}

std::optional<BindingSpec> bindingSpecOf(const BindingForm &form)
{
    // The reader expects a widget object with its binding nested inside, so one is put together
    // from the type and the full present values, not just the changes.
    return readBindingSpec(QJsonObject{{QStringLiteral("type"), form.widgetType()},
                                       {QStringLiteral("binding"), form.toJson()}});
}

} // namespace vtl
