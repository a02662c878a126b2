/*
 * Keeps one JSON binding per field name in a map and shows the fields as table rows with a source
 * chooser, a value edit and, on request, a conversion edit. A row's number is the index of its
 * name in m_fieldNames, so each change of that list ends in a rebuild of the table. Edits write to
 * the map first and then emit changed(); an owner reads the outcome back through bindings(),
 * inputSamples() and pendingInputs(). The rows come from setTemplate(), and until it has run
 * bindings() returns an empty array even if bindings were passed in.
 */
#include "studio/previews/framefieldinputseditor.h"

#include "core/command/commandencoder.h"
#include "core/i18n/translator.h"
#include "core/project/frametemplates.h"
#include "gui/fieldhelp.h"
#include "gui/frame/framebytesview.h"
#include "gui/tablelook.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/lineedit.h"
#include "kit/components/view/itemviews.h"
#include "studio/previews/commandinputseditor.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QSet>
#include <QSignalBlocker>
#include <QUuid>
#include <QVBoxLayout>

namespace vtl {

namespace {

// The order must match the header list in the constructor. ConversionColumn comes last because the
// table has that column only when conversion is asked for.
enum InputColumn { FieldColumn = 0, BytesColumn = 1, TypeColumn = 2, SourceColumn = 3, ValueColumn = 4, ConversionColumn = 5 };

// Keys of a binding object. One written by setFieldSource() holds the field name, then either a
// fixed value or an input id, and optionally a conversion expression.
const QString kField = QStringLiteral("field");
const QString kValue = QStringLiteral("value");
const QString kInputId = QStringLiteral("inputId");
const QString kExpression = QStringLiteral("valueExpression");

QTableWidgetItem *readOnlyItem(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

// Missing and null values both become empty text, so callers can test with isEmpty(); the number 5
// becomes "5".
QString jsonText(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull() ? QString() : value.toVariant().toString();
}

} // namespace

// The samples are the inputs that already exist, keyed by id. The table stays without rows here,
// since the fields are not known before setTemplate().
FrameFieldInputsEditor::FrameFieldInputsEditor(const QJsonArray &bindings,
                                               const QMap<QString, CommandInputSample> &samples, bool allowNewInputs,
                                               bool withConversion, QWidget *parent)
    : QWidget(parent)
    , m_samples(samples)
    , m_withConversion(withConversion)
{
    for (const QJsonValue &v : bindings) {
        const QJsonObject binding = v.toObject();
        // The map holds one binding per field: when two name the same field, the later one
        // replaces the earlier.
        m_fieldInputs.insert(jsonText(binding.value(kField)), binding);
    }

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *top = new QHBoxLayout;
    m_newInputButton = new SableQt::PushButton(translateText("为所选字段新建输入框"), this);
    m_newInputButton->setObjectName(QStringLiteral("newFrameFieldInput"));
    m_newInputButton->setVisible(allowNewInputs);
    top->addWidget(m_newInputButton);
    if (withConversion) {
        QAbstractButton *help = addFieldHelpButton(HelpTopic::CommandHexConversion, this);
        help->setObjectName(QStringLiteral("frameFieldConversionHelp"));
        top->addWidget(help);
    }
    auto *hint = new SableQt::CaptionLabel(
        translateText("字段沿用模板默认值，未填的命令字自动补齐，其他字节填 00"), this);
    hint->setWordWrap(true);
    hint->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    top->addWidget(hint, 1);
    outer->addLayout(top);

    m_table = new SableQt::TableWidget(this);
    m_table->setObjectName(QStringLiteral("frameFieldInputs"));
    setupTableView(m_table, 40);
    QStringList headers{translateText("模板字段"), translateText("整帧字节"), translateText("数据类型"),
                        translateText("值来源"), translateText("固定值 / 示例")};
    // Without this header the table has five columns, and cellWidget() for ConversionColumn
    // returns null. Code that uses the conversion edit therefore tests the pointer first.
    if (withConversion)
        headers.append(translateText("发送数值换算"));
    m_table->setColumnCount(int(headers.size()));
    m_table->setHorizontalHeaderLabels(headers);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QHeaderView *header = m_table->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setSectionResizeMode(SourceColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(ValueColumn, QHeaderView::Fixed);
    m_table->setColumnWidth(ValueColumn, withConversion ? 144 : 180);
    if (withConversion) {
        header->setSectionResizeMode(ConversionColumn, QHeaderView::Fixed);
        m_table->setColumnWidth(ConversionColumn, 168);
    }
    outer->addWidget(m_table, 1);
    // The signal also carries the column and the previous cell; the lambda takes just the new row,
    // which is -1 when no cell is current.
    connect(m_table, &QTableWidget::currentCellChanged, this, [this](int row) { rowSelected(row); });
    connect(m_newInputButton, &QAbstractButton::clicked, this, [this] { createInputForCurrentField(); });
}

FrameFieldInputsEditor::~FrameFieldInputsEditor() = default;

// Replaces what is known of the template but leaves m_fieldInputs alone. A binding for a field the
// new template lacks thus survives, and fits again if a later template has that field.
void FrameFieldInputsEditor::setTemplate(const std::optional<HexFrameFormat> &format, const QJsonObject &parserConfig)
{
    m_fieldNames.clear();
    m_templateFields.clear();
    m_sendDefaults = parserConfig.value(QLatin1String("sendDefaults")).toObject();
    m_requiredFields = sendRequiredFieldList(parserConfig);
    // Field offsets are counted from the end of the header, so this is what turns them into
    // positions in the whole frame.
    m_headerSize = format ? int(format->layout().headerSize) : 0;
    if (format) {
        for (const HexField &field : fillableFormatFields(*format)) {
            m_fieldNames.append(field.name);
            m_templateFields.insert(field.name, field);
        }
    }
    // Bound fields the template lacks are listed after its own, in name order, because bindings()
    // walks m_fieldNames and would otherwise drop them.
    for (auto it = m_fieldInputs.constBegin(); it != m_fieldInputs.constEnd(); ++it) {
        if (!m_templateFields.contains(it.key()))
            m_fieldNames.append(it.key());
    }
    rebuild();
}

// The result follows the row order, not the name order of the map. Fields left on the template
// default have no entry in the map and so none here.
QJsonArray FrameFieldInputsEditor::bindings() const
{
    QJsonArray out;
    for (const QString &name : m_fieldNames) {
        const auto it = m_fieldInputs.constFind(name);
        if (it != m_fieldInputs.constEnd())
            out.append(*it);
    }
    return out;
}

// Adds the new inputs that are bound to a field to the existing samples, then gives bound inputs
// that have neither a value nor a rule a neutral value fitting their field. It works on a copy, so
// m_samples keeps its empty values.
QMap<QString, CommandInputSample> FrameFieldInputsEditor::inputSamples() const
{
    QMap<QString, CommandInputSample> samples = m_samples;
    QSet<QString> filled;
    for (auto it = m_fieldInputs.constBegin(); it != m_fieldInputs.constEnd(); ++it) {
        const QString id = jsonText(it->value(kInputId));
        const auto pending = m_pending.constFind(id);
        if (pending != m_pending.constEnd())
            samples.insert(id, CommandInputSample{QVariant(), pending->title, std::nullopt});
        // A fixed value has no input id and normally finds no sample here. The filled set is
        // needed because the neutral text of an ASCII field is itself empty: if input X serves
        // ASCII field "a" and one-byte HEX field "b", the empty text chosen for "a" would look
        // unset and "b" would turn it into "00".
        const auto sample = samples.find(id);
        if (sample == samples.end() || sample->rule || filled.contains(id)
            || !CommandEncoder::valueText(sample->value).isEmpty())
            continue;
        // The first field, in name order, that uses the input decides its neutral value.
        sample->value = zeroValueText(it.key());
        filled.insert(id);
    }
    return samples;
}

// Returns just the new inputs that a field still uses, once each even if several fields share one.
// An input that is no longer used stays in m_pending and can be chosen again from the source
// lists.
QMap<QString, PendingCommandInput> FrameFieldInputsEditor::pendingInputs() const
{
    QMap<QString, PendingCommandInput> used;
    for (const QJsonObject &binding : m_fieldInputs) {
        const auto it = m_pending.constFind(jsonText(binding.value(kInputId)));
        if (it != m_pending.constEnd())
            used.insert(it.key(), it.value());
    }
    return used;
}

int FrameFieldInputsEditor::rowOf(const QString &name) const
{
    return int(m_fieldNames.indexOf(name));
}

void FrameFieldInputsEditor::selectField(const QString &name)
{
    const int row = rowOf(name);
    // An unknown name gives row -1 and leaves the selection as it is.
    if (row < 0)
        return;
    m_table->setCurrentCell(row, FieldColumn);
    m_table->scrollTo(m_table->model()->index(row, FieldColumn));
}

// The neutral value depends on the type: empty for ASCII, one "00" per byte for HEX, so a length
// of 3 gives "000000", and "0" for other types and for fields the template lacks.
QString FrameFieldInputsEditor::zeroValueText(const QString &name) const
{
    const auto it = m_templateFields.constFind(name);
    if (it == m_templateFields.constEnd())
        return QStringLiteral("0");
    if (it->type == QLatin1String("ASCII"))
        return QString();
    if (it->type == QLatin1String("HEX"))
        return QStringLiteral("00").repeated(it->length);
    return QStringLiteral("0");
}

// Builds all rows anew from the maps. The table's signals are blocked meanwhile, so rowSelected()
// does not run for half-built rows; the state of the new-input button is therefore set by hand at
// the end, and fieldSelected() is not emitted.
void FrameFieldInputsEditor::rebuild()
{
    const QSignalBlocker blocker(m_table);
    // Going through zero rows discards the old items and cell widgets, whose handlers hold row
    // numbers and names of the previous list.
    m_table->setRowCount(0);
    m_table->setRowCount(int(m_fieldNames.size()));
    for (int row = 0; row < m_fieldNames.size(); ++row) {
        const QString name = m_fieldNames.at(row);
        const QJsonObject binding = m_fieldInputs.value(name);
        const auto field = m_templateFields.constFind(name);
        const bool known = field != m_templateFields.constEnd();

        QTableWidgetItem *nameItem = readOnlyItem(
            m_requiredFields.contains(name) ? translateText("%1（必填）").arg(name) : name);
        nameItem->setBackground(framePartColor(4, row));
        m_table->setItem(row, FieldColumn, nameItem);
        QString bytes;
        QString type = translateText("字段不可用");
        if (known) {
            // With a header of 4 bytes, a field at offset 2 starts at byte 6; with length 2 it is
            // shown as 6–7, with length 1 as 6 alone.
            const int start = m_headerSize + field->offset;
            bytes = field->length == 1 ? QString::number(start)
                                       : QStringLiteral("%1–%2").arg(QString::number(start),
                                                                     QString::number(start + field->length - 1));
            type = translateString(field->type);
            // Byte order means nothing for a single byte, so it is shown just for wider types.
            // Index 1 of the names is taken for little endian, 0 for the other order.
            if (fieldDataTypeSize(field->type) > 1)
                type += QStringLiteral(" \u00B7 ") + translateString(byteOrderNames().at(field->littleEndian ? 1 : 0));
        }
        m_table->setItem(row, BytesColumn, readOnlyItem(bytes));
        m_table->setItem(row, TypeColumn, readOnlyItem(type));

        auto *source = new SableQt::ComboBox;
        source->setAccessibleName(translateText("%1 的值来源").arg(name));
        source->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        // The positions carry meaning: 0 is the default, 1 the fixed value, and from 2 on come
        // inputs with their id as item data. setFieldSource() and refreshValueCell() decide by
        // these numbers, so an entry inserted before them would shift both.
        source->addItem(m_sendDefaults.contains(name) ? translateText("模板默认值") : translateText("未设置"));
        source->addItem(translateText("固定值"));
        for (auto it = m_samples.constBegin(); it != m_samples.constEnd(); ++it)
            source->addItem(inputChoiceLabel(it.key(), it.value()), QIcon(), it.key());
        for (auto it = m_pending.constBegin(); it != m_pending.constEnd(); ++it)
            source->addItem(translateText("新建 · %1").arg(it->title), QIcon(), it.key());
        const QString inputId = jsonText(binding.value(kInputId));
        // A bound id that is neither an existing nor a new input gets an entry under its bare id.
        // Otherwise findData() would give -1 and the row would show no source although it has a
        // binding.
        if (!inputId.isEmpty() && source->findData(inputId) < 0)
            source->addItem(inputId, QIcon(), inputId);
        int current = 0;
        // The presence of the key counts, not its content: an empty fixed value is still a fixed
        // value. If a loaded binding has both keys, the fixed value wins.
        if (binding.contains(kValue))
            current = 1;
        else if (!inputId.isEmpty())
            current = source->findData(inputId);
        source->setCurrentIndex(current);
        m_table->setCellWidget(row, SourceColumn, source);

        auto *value = new SableQt::LineEdit;
        value->setAccessibleName(translateText("%1 的固定值或示例值").arg(name));
        m_table->setCellWidget(row, ValueColumn, value);

        SableQt::LineEdit *conversion = nullptr;
        // The conversion edit needs a field of the template whose type has a data size of at least
        // 1. In other rows the cell stays empty and an expression already stored is kept unseen.
        if (m_withConversion && known && fieldDataTypeSize(field->type) >= 1) {
            conversion = new SableQt::LineEdit;
            conversion->setObjectName(QStringLiteral("frameFieldValueExpression"));
            conversion->setAccessibleName(translateText("%1 的发送数值换算").arg(name));
            conversion->setPlaceholderText(translateText("如 round(value * 100)"));
            conversion->setText(jsonText(binding.value(kExpression)));
            conversion->setCursorPosition(0);
            // An expression is part of a binding, and a field on its default (index 0) has none to
            // put it in.
            conversion->setEnabled(current > 0);
            m_table->setCellWidget(row, ConversionColumn, conversion);
        }
        // Needs the source and value widgets in their cells and the source already selected, since
        // it reads all of this from the table.
        refreshValueCell(row);

        // Connected after the first selection, so building a row neither rewrites its binding nor
        // emits changed(). The captured row stays right because the list of names does not change
        // without a rebuild.
        connect(source, &SableQt::ComboBox::currentIndexChanged, this, [this, row](int index) { setFieldSource(row, index); });
        // Reached by typing while the source is the fixed value: for other sources the edit is
        // read-only, and refreshValueCell() blocks its signals when it sets the text.
        connect(value, &QLineEdit::textChanged, this, [this, name](const QString &text) {
            QJsonObject &b = m_fieldInputs[name];
            b.insert(kField, name);
            b.insert(kValue, text);
            Q_EMIT changed();
        });
        if (conversion) {
            connect(conversion, &QLineEdit::textChanged, this, [this, name](const QString &text) {
                QJsonObject &b = m_fieldInputs[name];
                b.insert(kField, name);
                // A blank expression removes the key instead of storing empty text; other text is
                // stored as typed, outer spaces included.
                if (text.trimmed().isEmpty())
                    b.remove(kExpression);
                else
                    b.insert(kExpression, text);
                Q_EMIT changed();
            });
        }
    }
    if (!m_fieldNames.isEmpty())
        m_table->setCurrentCell(0, FieldColumn);
    const int row = m_table->currentRow();
    // Takes the place of rowSelected(), which the blocked signals kept from running. Without rows
    // the current row is -1 and the button is disabled.
    m_newInputButton->setEnabled(row >= 0 && m_templateFields.contains(m_fieldNames.value(row)));
}

// Shows the value that belongs to the chosen source: the stored fixed value, the template default,
// or the sample of the input. Only the fixed value can be edited.
void FrameFieldInputsEditor::refreshValueCell(int row)
{
    auto *value = qobject_cast<SableQt::LineEdit *>(m_table->cellWidget(row, ValueColumn));
    auto *source = qobject_cast<SableQt::ComboBox *>(m_table->cellWidget(row, SourceColumn));
    if (!value || !source)
        return;
    const QString name = m_fieldNames.value(row);
    const int index = source->currentIndex();
    QString text;
    if (index == 1) {
        text = jsonText(m_fieldInputs.value(name).value(kValue));
    } else if (index == 0) {
        // A default that is not a string is left blank, although the source entry still says that
        // the template has one.
        const QJsonValue d = m_sendDefaults.value(name);
        text = d.isString() ? d.toString() : QString();
    } else {
        // Goes through inputSamples() rather than m_samples, so new inputs and neutral values show
        // too: an input without value or rule on a two-byte HEX field appears as "0000", unless a
        // field earlier in name order decides it.
        text = CommandEncoder::valueText(inputSamples().value(source->currentData().toString()).value);
    }
    // Without the block, setText() would run the edit's handler and store the shown text as a
    // fixed value, even for a field on its default or bound to an input.
    const QSignalBlocker blocker(value);
    value->setReadOnly(index != 1);
    value->setText(text);
    value->setCursorPosition(0);
}

// Replaces the field's binding to suit the chosen source. A conversion expression is carried over
// between a fixed value and an input, but is dropped on the way back to the default.
void FrameFieldInputsEditor::setFieldSource(int row, int index)
{
    auto *source = qobject_cast<SableQt::ComboBox *>(m_table->cellWidget(row, SourceColumn));
    auto *conversion = qobject_cast<SableQt::LineEdit *>(m_table->cellWidget(row, ConversionColumn));
    const QString name = m_fieldNames.value(row);
    if (!source || name.isEmpty())
        return;
    // Read first, because the binding that holds it is removed or replaced below.
    const QJsonValue expression = m_fieldInputs.value(name).value(kExpression);
    if (index <= 0) {
        m_fieldInputs.remove(name);
        if (conversion) {
            // An unblocked clear() would call the conversion handler, whose operator[] would
            // create the binding that was just removed, with nothing but the field name in it.
            const QSignalBlocker blocker(conversion);
            conversion->clear();
        }
    } else {
        // Starting from a new object ensures that a fixed value and an input id never stand side
        // by side after a change of source.
        QJsonObject binding{{kField, name}};
        if (index == 1) {
            const QJsonValue d = m_sendDefaults.value(name);
            // The fixed value starts from the template's default if that is a string, else from
            // the neutral value, for example "0000" for a two-byte HEX field.
            binding.insert(kValue, d.isString() ? d.toString() : zeroValueText(name));
        } else {
            binding.insert(kInputId, source->currentData().toString());
        }
        if (!expression.isUndefined())
            binding.insert(kExpression, expression);
        m_fieldInputs.insert(name, binding);
    }
    if (conversion)
        conversion->setEnabled(index > 0);
    // Must follow the change of m_fieldInputs, from which the shown text is read.
    refreshValueCell(row);
    m_table->setCurrentCell(row, FieldColumn);
    Q_EMIT changed();
}

// Row -1 yields an empty name, which is passed on so that listeners can drop their selection. A
// new input can be made just for fields the template has.
void FrameFieldInputsEditor::rowSelected(int row)
{
    const QString name = row >= 0 ? m_fieldNames.value(row) : QString();
    m_newInputButton->setEnabled(m_templateFields.contains(name));
    Q_EMIT fieldSelected(name);
}

void FrameFieldInputsEditor::createInputForCurrentField()
{
    const int row = m_table->currentRow();
    const QString name = m_fieldNames.value(row);
    if (row < 0 || !m_templateFields.contains(name))
        return;
    // The random part keeps ids distinct even when several inputs are made for the same field and
    // so from the same name.
    const QString id = QStringLiteral("@frameInput-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_pending.insert(id, makeLineEditInput(name));
    // Changes the binding in place, so a conversion expression stays; the fixed value has to go
    // because it would win over the input id in rebuild().
    QJsonObject &binding = m_fieldInputs[name];
    binding.insert(kField, name);
    binding.insert(kInputId, id);
    binding.remove(kValue);
    // The whole table is rebuilt because each row's source list must offer the new input. That
    // makes the first row current, so the field is selected again afterwards.
    rebuild();
    selectField(name);
    Q_EMIT changed();
}

} // namespace vtl
