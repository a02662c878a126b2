/*
 * Edits the list of inputs that feed a command, either as a table of rows or, for kinds with one
 * source, as a single combo box. The constructor derives the mode flags and the column set from
 * the command properties, and rebuild() then creates the row widgets from m_inputs, which holds
 * the edited state. Widget handlers write back into m_inputs by row index and emit changed, so
 * code that adds, removes or reorders inputs has to rebuild before the user can edit again. Inputs
 * created here wait in m_pending under temporary ids, and pendingInputs() hands out those that a
 * row still refers to. Register ranges are recomputed from the start address and the order of the
 * rows.
 */
#include "studio/previews/commandinputseditor.h"
#include "studio/previews/menutext.h"

#include "core/catalog/widgetmeta.h"
#include "core/command/modbusvalue.h"
#include "core/i18n/translator.h"
#include "core/parsing/hexframeformat.h"
#include "core/project/datapoints.h"
#include "core/project/jsonread.h"
#include "core/project/widgetwalk.h"
#include "gui/dialoghelpers.h"
#include "gui/elidedwidgets.h"
#include "gui/fieldhelp.h"
#include "gui/tablelook.h"
#include "kit/common/sableicon.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/buttons/buttonvariants.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/lineedit.h"
#include "kit/components/menu/roundmenu.h"
#include "kit/components/view/itemviews.h"
#include "studio/studioshared.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QSet>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <cmath>

namespace vtl {

namespace {

using jsonread::k;

// Wraps a widget in margins for use as a table cell. The layout makes the inner widget a child of
// the returned cell, so deleting the cell deletes both.
QWidget *padded(QWidget *inner)
{
    auto *cell = new QWidget;
    auto *layout = new QHBoxLayout(cell);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(inner);
    return cell;
}

template <typename T>
T *cellWidget(QTableWidget *table, int row, int column)
{
    QWidget *cell = column >= 0 ? table->cellWidget(row, column) : nullptr;
    return cell ? cell->findChild<T *>() : nullptr;
}

// The expression may be stored as a JSON number as well as text: 2 shows as "2", while null and
// undefined show as an empty field.
QString expressionText(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull() ? QString() : value.toVariant().toString();
}

QAbstractButton *iconButton(SableQt::SableIcon icon, const QString &tip, QWidget *parent)
{
    auto *button = new SableQt::TransparentToolButton(SableQt::sableIconToIcon(icon, SableQt::Theme::Auto), parent);
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    return button;
}

} // namespace

QString inputChoiceLabel(const QString &reference, const CommandInputSample &sample)
{
    const QString point = pointNameFromReference(reference);
    // A project point is tried first, because its label comes from the reference alone and the
    // sample is not needed.
    if (!point.isEmpty())
        return translateText("%1 · 工程数据").arg(point);
    const QString id = widgetIdFromReference(reference);
    // A label equal to the id would show the same text twice, so the id stands alone.
    if (sample.label.isEmpty() || sample.label == id)
        return id;
    return sample.label + kDot + id;
}

PendingCommandInput makeLineEditInput(const QString &title)
{
    return PendingCommandInput{QStringLiteral("LineEdit"), title,
                               QJsonObject{{QStringLiteral("title"), title}, {QStringLiteral("inputOnly"), true}}};
}

// Works out the value of the option a combo box has selected, without needing the widget. It
// returns an invalid QVariant when there are no options, and an option without a value yields its
// label.
QVariant comboSelectedValue(const QJsonObject &properties, const QJsonObject &enumTables)
{
    QJsonValue options = properties.value(k("options"));
    // The default options stand in just for a missing key. A list that is present but empty is
    // passed on as it is.
    if (!properties.contains(k("options"))) {
        const WidgetMeta *meta = findWidgetMeta(QStringLiteral("ComboBox"));
        const PropDef *def = meta ? meta->findProp(QStringLiteral("options")) : nullptr;
        options = def ? def->defaultValue : QJsonValue();
    }
    const QList<ComboOption> rows =
        CommandEncoder::comboOptions(options.toArray(), jsonread::text(properties, k("enumTable")), enumTables);
    if (rows.isEmpty())
        return QVariant();
    const QJsonValue current = properties.value(k("currentIndex"));
    qint64 index = 0;
    // currentIndex may be text, a number or a boolean. "1" and true both pick the second option,
    // while text that is no decimal integer picks the first.
    if (current.isString()) {
        bool ok = false;
        index = current.toString().toLongLong(&ok, 10);
        if (!ok)
            index = 0;
    } else if (current.isDouble()) {
        const double d = current.toDouble();
        // The bounds are tested before the cast, since casting NaN or a huge double to an integer
        // is undefined. 2.7 truncates to 2, and a rejected number becomes -1, which the range
        // check below turns into 0.
        index = std::isfinite(d) && std::abs(d) < 1e15 ? qint64(d) : -1;
    } else if (current.isBool()) {
        index = current.toBool() ? 1 : 0;
    }
    if (index < 0 || index >= rows.size())
        index = 0;
    const ComboOption &row = rows.at(index);
    return row.value.isEmpty() ? row.label : row.value;
}

// The order matters: the flags decide which widgets and columns exist, and rebuild() relies on
// both. Column members that get no column have to stay negative, as later code tests them with >=
// 0.
CommandInputsEditor::CommandInputsEditor(const QJsonObject &properties, const QMap<QString, CommandInputSample> &samples,
                                         const QStringList &dataTypes, const QJsonArray &widgets, bool allowNewInputs,
                                         QWidget *parent)
    : QWidget(parent)
    , m_samples(samples)
    , m_dataTypes(dataTypes)
{
    const CommandEncoder::IntResult address = CommandEncoder::intProperty(properties, QStringLiteral("mbAddress"), 0);
    // Clamped while still 64 bits wide, so a huge stored address cannot wrap into a plausible one
    // when narrowed to int. An address that cannot be read counts as 0.
    m_startAddress = address.ok ? int(std::clamp<qint64>(address.value, INT_MIN, INT_MAX)) : 0;
    const CommandKind kind = CommandEncoder::commandKind(properties);
    m_streamKind = CommandEncoder::isStreamKind(kind);
    m_singleSource = !CommandEncoder::inputIdKey(kind).isEmpty();
    m_registerList = kind == CommandKind::ModbusMulti;
    m_hexKind = kind == CommandKind::Hex;
    m_inputs = CommandEncoder::commandInputs(properties);

    // Remembers the data type that existing HEX input widgets already use, so that
    // addExistingInput() can propose it for a new row. Types outside m_dataTypes are left out,
    // since the row check would refuse them.
    if (m_streamKind && !m_dataTypes.isEmpty()) {
        forEachWidget(widgets, [this](const QJsonObject &widget) {
            const QString type = jsonread::text(widget, k("type"));
            const QJsonObject props = widget.value(k("properties")).toObject();
            const QString dataType = jsonread::text(props, k("dataType"));
            if ((type == QLatin1String("LineEdit") || type == QLatin1String("ComboBox"))
                && jsonread::text(props, k("commandMode")) == QLatin1String("HEX") && m_dataTypes.contains(dataType))
                m_widgetDataTypes.insert(widgetReference(jsonread::text(widget, k("id"))), dataType);
            return true;
        });
    }

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(7);

    if (!m_singleSource) {
        auto *titleRow = new QHBoxLayout;
        titleRow->addWidget(new SableQt::StrongBodyLabel(translateText("输入列表"), this));
        if (m_hexKind) {
            QAbstractButton *help = addFieldHelpButton(HelpTopic::CommandHexConversion, this);
            help->setObjectName(QStringLiteral("commandInputConversionHelp"));
            titleRow->addWidget(help);
        }
        titleRow->addStretch(1);
        outer->addLayout(titleRow);
    }

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(4);
    if (m_singleSource) {
        m_singleSourceBox = new SableQt::ComboBox(this);
        m_singleSourceBox->setObjectName(QStringLiteral("singleCommandSource"));
        auto *label = new SableQt::BodyLabel(translateText("值来源"), this);
        label->setBuddy(m_singleSourceBox);
        buttons->addWidget(label);
        buttons->addWidget(m_singleSourceBox, 1);
    }
    auto *newInput = new SableQt::PushButton(translateText("新建输入框"), this);
    newInput->setObjectName(QStringLiteral("newCommandInput"));
    auto *newDropDown = new SableQt::PushButton(translateText("新建下拉框"), this);
    newDropDown->setObjectName(QStringLiteral("newCommandDropdown"));
    // The buttons are hidden rather than left out, so the connections and layout below need no
    // second case.
    newInput->setVisible(allowNewInputs);
    newDropDown->setVisible(allowNewInputs);
    connect(newInput, &QAbstractButton::clicked, this, [this] { addNewInput(false); });
    connect(newDropDown, &QAbstractButton::clicked, this, [this] { addNewInput(true); });
    buttons->addWidget(newInput);
    buttons->addWidget(newDropDown);
    if (!m_singleSource) {
        m_existingButton = new SableQt::DropDownPushButton(translateText("选择已有"), this);
        auto *menu = new SableQt::RoundMenu(m_existingButton);
        menu->setObjectName(QStringLiteral("existingCommandInputs"));
        for (auto it = m_samples.constBegin(); it != m_samples.constEnd(); ++it) {
            // Labels are titles from the project: plain text.
            QAction *action = addPlainTextRow(menu, inputChoiceLabel(it.key(), it.value()), -1, it.key());
            // The handler runs long after this loop has ended, so it captures a copy of the key
            // and not the iterator.
            const QString reference = it.key();
            connect(action, &QAction::triggered, this, [this, reference] { addExistingInput(reference); });
        }
        m_existingButton->setMenu(menu);
        buttons->addWidget(m_existingButton);
        buttons->addStretch(1);
        m_upButton = iconButton(SableQt::SableIcon::Up, translateText("上移输入"), this);
        m_downButton = iconButton(SableQt::SableIcon::Down, translateText("下移输入"), this);
        m_removeButton = iconButton(SableQt::SableIcon::Delete, translateText("移除此输入"), this);
        connect(m_upButton, &QAbstractButton::clicked, this, [this] { moveCurrent(-1); });
        connect(m_downButton, &QAbstractButton::clicked, this, [this] { moveCurrent(1); });
        connect(m_removeButton, &QAbstractButton::clicked, this, [this] { removeCurrent(); });
        buttons->addWidget(m_upButton);
        buttons->addWidget(m_downButton);
        buttons->addWidget(m_removeButton);
    }
    outer->addLayout(buttons);

    if (!m_singleSource) {
        QStringList headers{translateText("输入来源")};
        // The -1 is a placeholder that keeps the widths aligned with the headers. Column 0
        // stretches, and the loop that applies widths starts at 1.
        QList<int> widths{-1};
        // The column's index is the header count before appending. With the variable and type
        // columns present they get 1 and 2, and a conversion column after them gets 3.
        const auto addColumn = [&](int *column, const QString &header, int width) {
            *column = int(headers.size());
            headers.append(header);
            widths.append(width);
        };
        if (m_streamKind)
            addColumn(&m_variableColumn, translateText("变量"), 64);
        if (!m_dataTypes.isEmpty())
            addColumn(&m_typeColumn, translateText("数据类型"), 105);
        if (m_hexKind)
            addColumn(&m_conversionColumn, translateText("发送数值换算"), 168);
        if (m_registerList) {
            addColumn(&m_rangeColumn, translateText("寄存器范围"), 116);
            addColumn(&m_sampleColumn, translateText("示例值"), 116);
        }
        m_table = new SableQt::TableWidget(this);
        m_table->setObjectName(QStringLiteral("commandInputsTable"));
        setupTableView(m_table, 38);
        m_table->setColumnCount(int(headers.size()));
        m_table->setHorizontalHeaderLabels(headers);
        QHeaderView *header = m_table->horizontalHeader();
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int c = 1; c < widths.size(); ++c) {
            header->setSectionResizeMode(c, QHeaderView::Fixed);
            setColumnWidthFittingHeader(m_table, c, widths.at(c));
        }
        connect(m_table, &QTableWidget::currentCellChanged, this, [this] { updateButtons(); });
        outer->addWidget(m_table, 1);
    }

    rebuild();
    if (m_singleSource) {
        // Connected after the first rebuild(), so filling the box does not count as an edit. The
        // fixed value entry carries an empty reference and leaves m_inputs empty, so in this mode
        // the list holds one input at most.
        connect(m_singleSourceBox, &SableQt::ComboBox::currentIndexChanged, this, [this] {
            m_inputs.clear();
            const QString reference = comboCurrentValue(m_singleSourceBox);
            if (!reference.isEmpty())
                m_inputs.append(CommandInput{reference, QString(), QString(), QJsonValue(QJsonValue::Undefined)});
            Q_EMIT changed(QString(), QString());
        });
    }
}

CommandInputsEditor::~CommandInputsEditor() = default;

// Turns the rows into JSON in table order. The variable and the expression are written when they
// hold something, so a blank field leaves no key behind.
QJsonArray CommandInputsEditor::inputArray() const
{
    QJsonArray array;
    for (const CommandInput &input : m_inputs) {
        QJsonObject row{{QStringLiteral("inputId"), input.inputId}, {QStringLiteral("dataType"), input.dataType}};
        if (!input.variable.isEmpty())
            row.insert(QStringLiteral("variable"), input.variable);
        // The value keeps its JSON type: an untouched number is written back as a number. Text of
        // spaces alone counts as blank.
        const QJsonValue &e = input.valueExpression;
        if (!e.isUndefined() && !(e.isString() && e.toString().trimmed().isEmpty()))
            row.insert(QStringLiteral("valueExpression"), e);
        array.append(row);
    }
    return array;
}

// Replaces the list and announces it without a rename. Entries in m_pending stay, so inputs
// referring to them still resolve.
void CommandInputsEditor::setInputs(const QList<CommandInput> &inputs)
{
    m_inputs = inputs;
    rebuild();
    Q_EMIT changed(QString(), QString());
}

// Joins the given samples with those of the new inputs in use. A new drop-down gets the value of
// its selected option, "0" for the options addNewInput() creates, while a new line edit has no
// value yet.
QMap<QString, CommandInputSample> CommandInputsEditor::inputSamples() const
{
    QMap<QString, CommandInputSample> samples = m_samples;
    const QMap<QString, PendingCommandInput> pending = pendingInputs();
    for (auto it = pending.constBegin(); it != pending.constEnd(); ++it) {
        CommandInputSample sample;
        if (it->widgetType == QLatin1String("ComboBox"))
            sample.value = comboSelectedValue(it->properties, QJsonObject());
        sample.label = it->title;
        samples.insert(it.key(), sample);
    }
    return samples;
}

// Picks the new inputs that some row refers to; two rows sharing one yield a single entry.
// Removing a row leaves its input in m_pending, so this filter is what keeps abandoned ones out of
// the result.
QMap<QString, PendingCommandInput> CommandInputsEditor::pendingInputs() const
{
    QMap<QString, PendingCommandInput> used;
    for (const CommandInput &input : m_inputs) {
        const auto it = m_pending.constFind(input.inputId);
        if (it != m_pending.constEnd())
            used.insert(it.key(), it.value());
    }
    return used;
}

// Updates the shown ranges without emitting changed, as the inputs themselves stay the same.
void CommandInputsEditor::setStartAddress(int address)
{
    m_startAddress = address;
    refreshRegisterRanges();
}

// Fills a source box and selects the given reference. It serves both modes, and the entry for a
// fixed value exists in single-source mode alone.
void CommandInputsEditor::fillSourceChoices(SableQt::ComboBox *box, const QString &reference) const
{
    // Clearing and filling move the current index. In single-source mode the connected handler
    // would take that for a choice and overwrite m_inputs.
    const QSignalBlocker blocker(box);
    box->clear();
    if (m_singleSource)
        box->addItem(translateText("固定值"), QIcon(), QString());
    for (auto it = m_samples.constBegin(); it != m_samples.constEnd(); ++it)
        box->addItem(inputChoiceLabel(it.key(), it.value()), QIcon(), it.key());
    for (auto it = m_pending.constBegin(); it != m_pending.constEnd(); ++it)
        box->addItem(translateText("新建 · %1").arg(it->title), QIcon(), it.key());
    if (!selectComboValue(box, reference)) {
        // A reference to an input that no longer exists stays visible as it is.
        box->addItem(reference, QIcon(), reference);
        box->setCurrentIndex(box->count() - 1);
    }
}

// Recreates the widgets from m_inputs. Handlers capture their row number, so they are valid just
// until the list is reordered or resized. The current cell goes back to the first row, and callers
// that want another one select it afterwards.
void CommandInputsEditor::rebuild()
{
    if (m_singleSource) {
        fillSourceChoices(m_singleSourceBox, m_inputs.isEmpty() ? QString() : m_inputs.first().inputId);
        return;
    }
    // Edits that lose focus while their rows go must not write into the new rows.
    for (QLineEdit *edit : m_table->findChildren<QLineEdit *>())
        disconnect(edit, nullptr, this, nullptr);
    // currentCellChanged stays silent during the rebuild, which is why updateButtons() is called
    // directly at the end.
    const QSignalBlocker blocker(m_table);
    // Going through zero rows discards the old cell widgets along with the row numbers their
    // handlers captured.
    m_table->setRowCount(0);
    m_table->setRowCount(int(m_inputs.size()));
    for (int row = 0; row < m_inputs.size(); ++row) {
        const CommandInput &input = m_inputs.at(row);

        // A narrow source column ends a long input name with an ellipsis instead of cutting it.
        auto *source = new ElidedComboBox;
        source->setAccessibleName(translateText("输入来源"));
        fillSourceChoices(source, input.inputId);
        connect(source, &SableQt::ComboBox::currentIndexChanged, this, [this, source, row] {
            if (row >= m_inputs.size())
                return;
            m_inputs[row].inputId = comboCurrentValue(source);
            selectRow(row, 0);
            // Another source can bring another sample value, so the register table is refreshed
            // even though the addresses stay the same.
            refreshRegisterRanges();
            Q_EMIT changed(QString(), QString());
        });
        m_table->setCellWidget(row, 0, padded(source));

        if (m_variableColumn >= 0) {
            auto *variable = new SableQt::LineEdit;
            variable->setAccessibleName(translateText("模板变量"));
            variable->setText(input.variable);
            variable->setCursorPosition(0); // narrow column: show the start of the name
            // editingFinished commits a name once instead of at each keystroke, so listeners see
            // one rename from the old name to the finished one. It also fires when focus leaves an
            // untouched field, hence the comparison below.
            connect(variable, &QLineEdit::editingFinished, this, [this, variable, row] {
                if (row >= m_inputs.size())
                    return;
                const QString name = variable->text().trimmed();
                // Copied before the assignment, because the signal needs the old name after the
                // row has been overwritten.
                const QString previous = m_inputs.at(row).variable;
                if (name == previous)
                    return;
                m_inputs[row].variable = name;
                selectRow(row, m_variableColumn);
                Q_EMIT changed(previous, name);
            });
            m_table->setCellWidget(row, m_variableColumn, padded(variable));
        }

        // Created before the type box so that the type handler can capture it. It stays null when
        // the table has no conversion column.
        SableQt::LineEdit *conversion = nullptr;
        if (m_conversionColumn >= 0) {
            conversion = new SableQt::LineEdit;
            conversion->setObjectName(QStringLiteral("commandInputValueExpression"));
            conversion->setAccessibleName(translateText("发送数值换算"));
            conversion->setPlaceholderText(translateText("如 round(value * 100)"));
            conversion->setText(expressionText(input.valueExpression));
            conversion->setCursorPosition(0);
            // Conversion applies to types with a positive size. For other types the field is
            // disabled but its text is kept, and validateCommandInputs() skips the expression of
            // such a row.
            conversion->setEnabled(fieldDataTypeSize(input.dataType) > 0);
            // Connected after setText, so loading a row does not turn a stored number into text.
            // From the first edit on, the expression is a string.
            connect(conversion, &QLineEdit::textChanged, this, [this, row](const QString &text) {
                if (row >= m_inputs.size())
                    return;
                m_inputs[row].valueExpression = text;
                Q_EMIT changed(QString(), QString());
            });
        }

        if (m_typeColumn >= 0) {
            auto *type = new SableQt::ComboBox;
            type->setAccessibleName(translateText("数据类型"));
            addTranslatedComboItems(type, m_dataTypes);
            // A type outside the list gets an entry of its own. Otherwise the box would show a
            // different type from the one stored in the row.
            if (!selectComboValue(type, input.dataType)) {
                type->addItem(translateString(input.dataType), QIcon(), input.dataType);
                type->setCurrentIndex(type->count() - 1);
            }
            connect(type, &SableQt::ComboBox::currentIndexChanged, this, [this, type, conversion, row] {
                if (row >= m_inputs.size())
                    return;
                // Stored first, because both the conversion field's state and the register ranges
                // are computed from the row's new type.
                m_inputs[row].dataType = comboCurrentValue(type);
                if (conversion)
                    conversion->setEnabled(fieldDataTypeSize(m_inputs.at(row).dataType) > 0);
                selectRow(row, m_typeColumn);
                refreshRegisterRanges();
                Q_EMIT changed(QString(), QString());
            });
            m_table->setCellWidget(row, m_typeColumn, padded(type));
        }
        if (conversion)
            m_table->setCellWidget(row, m_conversionColumn, padded(conversion));
    }
    if (!m_inputs.isEmpty())
        m_table->setCurrentCell(0, 0);
    refreshRegisterRanges();
    updateButtons();
}

// Does nothing without a table or for a row out of range, so callers need not check the mode.
void CommandInputsEditor::selectRow(int row, int column)
{
    if (!m_table || row < 0 || row >= m_table->rowCount())
        return;
    m_table->setCurrentCell(row, column);
    m_table->scrollTo(m_table->model()->index(row, column));
}

void CommandInputsEditor::addExistingInput(const QString &reference)
{
    // With a single source the choice replaces the current input instead of adding a row.
    if (m_singleSource) {
        m_inputs = {CommandInput{reference, QString(), QString(), QJsonValue(QJsonValue::Undefined)}};
        rebuild();
        Q_EMIT changed(QString(), QString());
        return;
    }
    QSet<QString> used;
    for (const CommandInput &input : std::as_const(m_inputs))
        used.insert(input.variable);
    // Starts at the new row's number and skips names in use. With rows named p1 and p3 the count
    // gives p3, which is taken, so the new row becomes p4.
    qsizetype n = m_inputs.size() + 1;
    while (used.contains(QStringLiteral("p%1").arg(n)))
        ++n;
    // Sources without a remembered data type start as uint16.
    m_inputs.append(CommandInput{reference, m_widgetDataTypes.value(reference, QStringLiteral("uint16")),
                                 QStringLiteral("p%1").arg(n), QJsonValue(QJsonValue::Undefined)});
    rebuild();
    selectRow(int(m_inputs.size()) - 1, 0);
    Q_EMIT changed(QString(), QString());
}

// Registers a new input under a temporary id and adds a row for it. It has to be in m_pending
// before addExistingInput() runs, as the rebuild there fills the source boxes from that map.
void CommandInputsEditor::addNewInput(bool dropDown)
{
    QString id;
    do {
        // The counter keeps rising after rows are removed, so an id is not handed out twice by
        // this editor. Ids already among the samples are skipped.
        id = QStringLiteral("@input%1").arg(++m_newInputCounter);
    } while (m_samples.contains(id));
    // The number in the title follows the row count and may repeat after a removal; the id is what
    // tells inputs apart.
    const QString number = QString::number(m_inputs.size() + 1);
    if (dropDown) {
        const QJsonArray options{
            QJsonObject{{QStringLiteral("label"), translateText("选项1")}, {QStringLiteral("value"), QStringLiteral("0")}},
            QJsonObject{{QStringLiteral("label"), translateText("选项2")}, {QStringLiteral("value"), QStringLiteral("1")}}};
        m_pending.insert(id, PendingCommandInput{QStringLiteral("ComboBox"), translateText("下拉框 %1").arg(number),
                                                 QJsonObject{{QStringLiteral("options"), options},
                                                             {QStringLiteral("sendOnSelect"), false}}});
    } else {
        m_pending.insert(id, makeLineEditInput(translateText("参数 %1").arg(number)));
    }
    addExistingInput(id);
}

// Swaps the current row with its neighbour, -1 for up and 1 for down, and does nothing at either
// end. In a register list the order sets the addresses, so the rebuild also recomputes the ranges.
void CommandInputsEditor::moveCurrent(int step)
{
    const int row = m_table ? m_table->currentRow() : -1;
    const int target = row + step;
    if (row < 0 || target < 0 || target >= m_inputs.size())
        return;
    m_inputs.swapItemsAt(row, target);
    rebuild();
    selectRow(target, 0);
    Q_EMIT changed(QString(), QString());
}

void CommandInputsEditor::removeCurrent()
{
    const int row = m_table ? m_table->currentRow() : -1;
    if (row < 0 || row >= m_inputs.size())
        return;
    m_inputs.removeAt(row);
    rebuild();
    // Selects the row that moved into the gap, or the new last one: removing row 2 of rows 0 to 2
    // selects row 1.
    if (m_inputs.isEmpty())
        m_table->setCurrentCell(-1, -1);
    else
        selectRow(std::min(row, int(m_inputs.size()) - 1), 0);
    updateButtons();
    Q_EMIT changed(QString(), QString());
}

// Lays the rows out one after another from the start address. From 100, a row of one register
// shows 100 and a following row of two shows 101–102. The row order, the data types and the start
// address all feed into this.
void CommandInputsEditor::refreshRegisterRanges()
{
    if (!m_registerList || !m_table)
        return;
    const QMap<QString, CommandInputSample> samples = inputSamples();
    // Kept in 64 bits, so adding counts to a start address near the int limit cannot overflow.
    qint64 address = m_startAddress;
    const auto setText = [this](int row, int column, const QString &text) {
        QTableWidgetItem *item = m_table->item(row, column);
        // Items are created on first use and kept for later refreshes. They are made read-only
        // because their text is computed.
        if (!item) {
            item = new QTableWidgetItem;
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            m_table->setItem(row, column, item);
        }
        item->setText(text);
    };
    for (int row = 0; row < m_inputs.size() && row < m_table->rowCount(); ++row) {
        const CommandInput &input = m_inputs.at(row);
        const int n = CommandEncoder::modbusRegisterCount(input.dataType);
        QString range;
        // A type without a register count shows a dash and does not move the address. A range may
        // end at 65535, and once a row passes that, the rows after it that take registers are out
        // of range too.
        if (n == 0)
            range = QStringLiteral("—");
        else if (address + n > 65536)
            range = translateText("地址超出范围");
        else if (n == 1)
            range = QString::number(address);
        else
            range = QStringLiteral("%1–%2").arg(QString::number(address), QString::number(address + n - 1));
        const QString sample = CommandEncoder::valueText(samples.value(input.inputId).value);
        setText(row, m_rangeColumn, range);
        setText(row, m_sampleColumn, sample.isEmpty() ? QStringLiteral("—") : sample);
        address += n;
    }
}

// Without a current row the index is -1, which disables moving and removing. The first row cannot
// move up, nor the last one down. The list of existing inputs depends on the given samples, not on
// the new inputs.
void CommandInputsEditor::updateButtons()
{
    if (!m_table)
        return;
    const int row = m_table->currentRow();
    m_existingButton->setEnabled(!m_samples.isEmpty());
    m_upButton->setEnabled(row > 0);
    m_downButton->setEnabled(row >= 0 && row < m_inputs.size() - 1);
    m_removeButton->setEnabled(row >= 0);
}

} // namespace vtl
