// The template page of the send configuration editor: the template text, its table of
// frame parts, the default template and how the text follows the input list.
#include "studio/send/frametemplateeditor.h"
#include "studio/send/frametemplateeditor_p.h"

#include "core/catalog/widgetmeta.h"
#include "core/i18n/translator.h"
#include "core/parsing/hexframeformat.h"
#include "core/parsing/hextext.h"
#include "core/project/frametemplates.h"
#include "gui/dialoghelpers.h"
#include "gui/frame/framebytesview.h"
#include "gui/tablelook.h"
#include "kit/common/sableicon.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/buttons/buttonvariants.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/lineedit.h"
#include "kit/components/edit/textedit.h"
#include "kit/components/menu/roundmenu.h"
#include "kit/components/navigation/pivot.h"
#include "kit/components/view/itemviews.h"
#include "studio/previews/commandinputseditor.h"
#include "studio/frameeditors/transmitframeeditor.h"
#include "studio/studioshared.h"

#include <QAction>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSet>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace vtl {

namespace {

QString framePartKey(int row)
{
    return QStringLiteral("field:%1").arg(row);
}

QWidget *cellBox(QWidget *marker, QWidget *inner)
{
    auto *cell = new QWidget;
    auto *layout = new QHBoxLayout(cell);
    layout->setContentsMargins(6, 2, 6, 2);
    if (marker)
        layout->addWidget(marker);
    layout->addWidget(inner, 1);
    return cell;
}

template <typename T>
T *cellChild(const QTableWidget *table, int row, int column, const char *name = nullptr)
{
    QWidget *cell = column >= 0 ? table->cellWidget(row, column) : nullptr;
    if (!cell)
        return nullptr;
    return name ? cell->findChild<T *>(QLatin1String(name)) : cell->findChild<T *>();
}

QAbstractButton *partToolButton(SableQt::SableIcon icon, const QString &tip, QWidget *parent)
{
    auto *button = new SableQt::TransparentToolButton(SableQt::sableIconToIcon(icon, SableQt::Theme::Auto), parent);
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    return button;
}

} // namespace

// ---- default template ----

QString generateCommandTemplate(const QJsonObject &properties, const QList<CanPreviewSource> &canSources,
                                const QMap<QString, CommandInputSample> &samples)
{
    const CommandKind kind = CommandEncoder::commandKind(properties);
    if (!CommandEncoder::isStreamKind(kind))
        return QString();
    const QList<CommandInput> inputs = CommandEncoder::commandInputs(properties);
    const QStringList canNames = commonCanSignalNames(properties, canSources);
    QStringList items;
    QSet<QString> taken;
    for (const CommandInput &input : inputs) {
        const QString p = CommandEncoder::placeholder(input.variable);
        if (kind == CommandKind::Text) {
            items.append(input.variable + QLatin1Char('=') + p);
        } else if (kind == CommandKind::Json) {
            items.append(QLatin1Char('"') + input.variable + QStringLiteral("\":") + p);
        } else if (!canNames.isEmpty()) {
            QString signal;
            for (const QString &candidate : {input.variable, samples.value(input.inputId).label, input.inputId}) {
                if (!candidate.isEmpty() && canNames.contains(candidate) && !taken.contains(candidate)) {
                    signal = candidate;
                    break;
                }
            }
            if (signal.isEmpty()) {
                items.append(p);
            } else {
                taken.insert(signal);
                items.append(signal + QLatin1Char('=') + p);
            }
        } else {
            items.append(p);
        }
    }
    if (kind == CommandKind::Text)
        return items.join(QLatin1Char(','));
    if (kind == CommandKind::Json)
        return items.isEmpty() ? QString() : QLatin1Char('{') + items.join(QLatin1Char(',')) + QLatin1Char('}');
    return items.join(canNames.isEmpty() ? QStringLiteral(" ") : QStringLiteral(","));
}

QString FrameTemplateEditor::generateTemplate() const
{
    const QString text = generateCommandTemplate(effectiveProperties(), canSources,
                                                 inputsEditor ? inputsEditor->inputSamples() : inputSamples);
    return text.isEmpty() ? QStringLiteral("{value}") : text;
}

// ---- parts and text ----

QList<FrameTemplateEditor::FramePart> parseTemplateParts(const QString &text, bool signalMode)
{
    QList<FrameTemplateEditor::FramePart> parts;
    if (signalMode) {
        static const QRegularExpression separators(QStringLiteral("[,;\\n]"));
        for (const QString &item : text.split(separators)) {
            if (item.trimmed().isEmpty())
                continue;
            const qsizetype eq = item.indexOf(QLatin1Char('='));
            const QString name = eq < 0 ? QString() : item.left(eq).trimmed();
            const QString value = eq < 0 ? item.trimmed() : item.mid(eq + 1).trimmed();
            const QList<TemplatePiece> pieces = CommandEncoder::templateVariables(value);
            if (pieces.size() == 1 && pieces.first().isVariable)
                parts.append({name, pieces.first().text, QString()});
            else
                parts.append({name, QString(), value});
        }
        return parts;
    }
    for (const TemplatePiece &piece : CommandEncoder::templateVariables(text)) {
        if (piece.isVariable)
            parts.append({QString(), piece.text, QString()});
        else if (!piece.text.trimmed().isEmpty())
            parts.append({QString(), QString(), piece.text.trimmed()});
    }
    return parts;
}

QString templateTextOfParts(const QList<FrameTemplateEditor::FramePart> &parts, bool signalMode)
{
    QStringList items;
    for (const FrameTemplateEditor::FramePart &part : parts) {
        QString body = part.source.isEmpty() ? part.fixed : CommandEncoder::placeholder(part.source);
        if (!signalMode && part.source.isEmpty()) {
            if (const std::optional<QByteArray> bytes = hexToBytes(body))
                body = bytesToHex(*bytes, true);
        }
        items.append(part.signal.isEmpty() ? body : part.signal + QLatin1Char('=') + body);
    }
    return items.join(signalMode ? QStringLiteral(",") : QStringLiteral(" "));
}

bool FrameTemplateEditor::partsTableShown() const
{
    return partsTable && templateStack && templateStack->currentWidget() == partsTable;
}

int FrameTemplateEditor::sourceColumn() const
{
    return canSignalNames.isEmpty() ? 0 : 1;
}

QString FrameTemplateEditor::templateText() const
{
    if (partsTableShown())
        return templateTextOfParts(tableParts(), !canSignalNames.isEmpty());
    return templateTextEdit ? templateTextEdit->toPlainText() : QString();
}

void FrameTemplateEditor::setTemplateText(const QString &text)
{
    if (partsTableShown()) {
        fillPartsTable(parseTemplateParts(text, !canSignalNames.isEmpty()));
    } else if (templateTextEdit) {
        const QSignalBlocker blocker(templateTextEdit);
        templateTextEdit->setPlainText(text);
    }
    refreshPreview();
}

QString FrameTemplateEditor::variableLabel(const CommandInput &input) const
{
    if (input.inputId.isEmpty())
        return translateText("发送内容") + QStringLiteral(" \u00B7 {value}");
    const QString sample = inputSamples.value(input.inputId).label;
    const QString p = CommandEncoder::placeholder(input.variable);
    return sample.isEmpty() ? p + kDot + input.inputId : sample + kDot + p;
}

void FrameTemplateEditor::rebuildVariableMenu()
{
    if (!insertVariableButton)
        return;
    auto *menu = new SableQt::RoundMenu(QString(), insertVariableButton);
    menu->setObjectName(QStringLiteral("frameTemplateVariables"));
    for (const CommandInput &input : effectiveInputs()) {
        QAction *action = menu->addAction(variableLabel(input));
        action->setData(CommandEncoder::placeholder(input.variable));
        connect(action, &QAction::triggered, this, [this, action] {
            if (!templateTextEdit)
                return;
            templateTextEdit->insertPlainText(action->data().toString());
            templateTextEdit->setFocus();
        });
    }
    SableQt::RoundMenu *old = insertVariableButton->menu();
    insertVariableButton->setMenu(menu);
    if (old)
        old->deleteLater();
}

void FrameTemplateEditor::onInputsChanged(const QString &previousVariable, const QString &variable)
{
    const bool first = !hasInputs && inputsEditor->inputCount() > 0;
    hasInputs = inputsEditor->inputCount() > 0;
    refreshInputSamples();
    applyValueBlockRule();
    if (!templateStack) {
        refreshPreview();
        return;
    }
    const QString current = templateText();
    const QString generated = generateTemplate();
    QString next = current;
    if (current == generatedTemplate || current.trimmed().isEmpty()) {
        next = generated;
    } else {
        const QString oldName = first ? QStringLiteral("value") : previousVariable;
        const QString newName = first ? inputsEditor->inputs().first().variable : variable;
        if (!oldName.isEmpty() && isTemplateVariableName(newName)) {
            next.clear();
            for (const TemplatePiece &piece : CommandEncoder::templateVariables(current)) {
                if (!piece.isVariable)
                    next += piece.text;
                else
                    next += CommandEncoder::placeholder(piece.text == oldName ? newName : piece.text);
            }
        }
    }
    generatedTemplate = generated;
    rebuildVariableMenu();
    setTemplateText(next);
}

// ---- page layout ----

void FrameTemplateEditor::buildTextTemplate(QVBoxLayout *column)
{
    QWidget *parent = column->parentWidget();
    QVBoxLayout *target = column;
    if (fieldMode) {
        templateTabs = new SableQt::SegmentedWidget(parent);
        templateTabs->setObjectName(QStringLiteral("frameTemplateTabs"));
        templateTabs->addItem(QStringLiteral("fields"), translateText("帧内容"));
        QAbstractButton *options = templateTabs->addItem(QStringLiteral("options"), translateText("长度与校验"));
        options->setObjectName(QStringLiteral("editFrameOptions"));
        templateTabs->setCurrentItem(QStringLiteral("fields"));
        column->addWidget(templateTabs, 0, Qt::AlignLeft);
        templateTabPages = new QStackedWidget(parent);
        auto *contents = new QWidget(templateTabPages);
        target = new QVBoxLayout(contents);
        target->setContentsMargins(0, 0, 0, 0);
        target->setSpacing(8);
        templateTabPages->addWidget(contents);
        templateTabPages->addWidget(buildFrameOptions(templateTabPages));
        column->addWidget(templateTabPages, 1);
        connect(templateTabs, &SableQt::Pivot::currentItemChanged, this, [this](const QString &key) {
            templateTabPages->setCurrentIndex(key == QLatin1String("options") ? 1 : 0);
        });

        auto *ends = new QHBoxLayout;
        ends->setSpacing(8);
        QWidget *host = target->parentWidget();
        if (kind == 3) {
            frameEndsRow = new QWidget(host);
            auto *endsLayout = new QHBoxLayout(frameEndsRow);
            endsLayout->setContentsMargins(0, 0, 0, 0);
            addPropertyRow(endsLayout, QStringLiteral("frameHeader"), QString());
            addPropertyRow(endsLayout, QStringLiteral("frameTail"), QString());
            ends->addWidget(frameEndsRow, 1);
        }
        byteOrderRow = new QWidget(host);
        byteOrderRow->setObjectName(QStringLiteral("frameTemplateByteOrderRow"));
        auto *orderLayout = new QHBoxLayout(byteOrderRow);
        orderLayout->setContentsMargins(0, 0, 0, 0);
        addPropertyRow(orderLayout, QStringLiteral("byteOrder"), QString());
        orderLayout->addStretch(1);
        ends->addWidget(byteOrderRow, 1);
        target->addLayout(ends);
    }
    QWidget *host = target->parentWidget() ? target->parentWidget() : parent;

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    insertVariableButton = new SableQt::DropDownPushButton(translateText("插入变量"), host);
    insertVariableButton->setObjectName(QStringLiteral("insertFrameVariable"));
    auto *generate = new SableQt::TransparentPushButton(translateText("自动生成"), host);
    generate->setObjectName(QStringLiteral("generateFrameTemplate"));
    connect(generate, &QAbstractButton::clicked, this, [this] { setTemplateText(generatedTemplate); });

    templateStack = new QStackedWidget(host);
    templateTextEdit = new SableQt::PlainTextEdit(templateStack);
    templateTextEdit->setObjectName(QStringLiteral("frameTemplateExpression"));
    templateTextEdit->setAccessibleName(translateText("发送模板"));
    templateTextEdit->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    templateTextEdit->setTabChangesFocus(true);
    templateStack->addWidget(templateTextEdit);
    connect(templateTextEdit, &QPlainTextEdit::textChanged, this, [this] { refreshPreview(); });

    if (kind == 3 || kind == 4) {
        buildFramePartsTable();
        partsToolbar = buildPartsToolbar();
        partsToolbar->setParent(host);
        buttons->addWidget(partsToolbar);
        buttons->addWidget(insertVariableButton);
        buttons->addStretch(1);
        buttons->addWidget(generate);
        viewToggle = new SableQt::PushButton(translateText("模板文本"), host);
        viewToggle->setObjectName(QStringLiteral("toggleFrameTemplateText"));
        buttons->addWidget(viewToggle);
        insertVariableButton->hide();
        connect(viewToggle, &QAbstractButton::clicked, this, [this] { toggleTemplateView(); });
    } else {
        buttons->addWidget(insertVariableButton);
        buttons->addWidget(generate);
        buttons->addStretch(1);
        frameEndsRow = new QWidget(host);
        auto *endsLayout = new QHBoxLayout(frameEndsRow);
        endsLayout->setContentsMargins(0, 0, 0, 0);
        addPropertyRow(endsLayout, kind == 2 ? QStringLiteral("commandJsonNewline") : QStringLiteral("commandNewline"),
                       QString());
        buttons->addWidget(frameEndsRow);
    }
    target->addLayout(buttons);
    target->addWidget(templateStack, 1);
}

void FrameTemplateEditor::toggleTemplateView()
{
    if (!partsTable)
        return;
    const QString text = templateText();
    const bool toTable = !partsTableShown();
    templateStack->setCurrentWidget(toTable ? static_cast<QWidget *>(partsTable)
                                            : static_cast<QWidget *>(templateTextEdit));
    partsToolbar->setVisible(toTable);
    insertVariableButton->setVisible(!toTable);
    viewToggle->setText(toTable ? translateText("模板文本") : translateText("字段编辑"));
    setTemplateText(text);
    if (!toTable)
        templateTextEdit->setFocus();
}

QWidget *FrameTemplateEditor::buildFrameOptions(QWidget *parent)
{
    int headerLength = 0;
    if (kind == 3) {
        if (const std::optional<QByteArray> bytes = hexToBytes(valueAsText(itemProperty(QStringLiteral("frameHeader")))))
            headerLength = int(bytes->size());
    }
    return buildTransmitFramingForm(
        parent, props.value(QLatin1String("txFrame")).toObject(), headerLength,
        [this](const QJsonObject &txFrame) {
            edits.insert(QStringLiteral("txFrame"), txFrame);
            refreshPreview();
        },
        [this](const QString &key, QWidget *editor) { registerFramePart(key, editor); });
}

// ---- parts table ----

void FrameTemplateEditor::buildFramePartsTable()
{
    const bool signalMode = !canSignalNames.isEmpty();
    partsTable = new SableQt::TableWidget(templateStack);
    partsTable->setObjectName(QStringLiteral("frameTemplateTable"));
    setupTableView(partsTable, 38);
    const QStringList headers = signalMode
                                    ? QStringList{translateText("信号"), translateText("值来源"),
                                                  translateText("固定值 / 示例")}
                                    : QStringList{translateText("字段来源"), translateText("字节 / 类型")};
    partsTable->setColumnCount(int(headers.size()));
    partsTable->setHorizontalHeaderLabels(headers);
    partsTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    templateStack->addWidget(partsTable);
    templateStack->setCurrentWidget(partsTable);
    connect(partsTable, &QTableWidget::currentCellChanged, this, [this] { updatePartButtons(); });
}

QWidget *FrameTemplateEditor::buildPartsToolbar()
{
    const bool signalMode = !canSignalNames.isEmpty();
    auto *bar = new QWidget(this);
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto *addFixed =
        new SableQt::PushButton(signalMode ? translateText("添加固定值") : translateText("添加固定段"), bar);
    addFixed->setObjectName(QStringLiteral("addFrameLiteral"));
    auto *addInput = new SableQt::PushButton(translateText("添加输入项"), bar);
    addInput->setObjectName(QStringLiteral("addFrameInput"));
    layout->addWidget(addFixed);
    layout->addWidget(addInput);
    layout->addSpacing(4);
    partUpButton = partToolButton(SableQt::SableIcon::Up, translateText("上移"), bar);
    partDownButton = partToolButton(SableQt::SableIcon::Down, translateText("下移"), bar);
    partDeleteButton = partToolButton(SableQt::SableIcon::Delete, translateText("删除所选"), bar);
    layout->addWidget(partUpButton);
    layout->addWidget(partDownButton);
    layout->addWidget(partDeleteButton);
    connect(addFixed, &QAbstractButton::clicked, this, [this] { addFixedPart(); });
    connect(addInput, &QAbstractButton::clicked, this, [this] { addInputPart(); });
    connect(partUpButton, &QAbstractButton::clicked, this, [this] { movePart(-1); });
    connect(partDownButton, &QAbstractButton::clicked, this, [this] { movePart(1); });
    connect(partDeleteButton, &QAbstractButton::clicked, this, [this] { removeCurrentPart(); });
    updatePartButtons();
    return bar;
}

void FrameTemplateEditor::updatePartButtons()
{
    if (!partsTable || !partUpButton)
        return;
    const int row = partsTable->currentRow();
    const int count = partsTable->rowCount();
    partUpButton->setEnabled(row > 0);
    partDownButton->setEnabled(row >= 0 && row < count - 1);
    partDeleteButton->setEnabled(row >= 0);
}

int FrameTemplateEditor::addPartRow(const FramePart &part)
{
    const bool signalMode = !canSignalNames.isEmpty();
    const int row = partsTable->rowCount();
    partsTable->insertRow(row);
    const QString key = framePartKey(row);
    const int source = sourceColumn();
    const int value = source + 1;

    if (signalMode) {
        auto *signal = new SableQt::ComboBox;
        signal->setObjectName(QStringLiteral("frameTemplateSignal"));
        signal->setAccessibleName(translateText("信号"));
        signal->setPlaceholderText(translateText("选择 CAN 信号"));
        for (const QString &name : std::as_const(canSignalNames))
            signal->addItem(name, QIcon(), name);
        if (!part.signal.isEmpty() && !canSignalNames.contains(part.signal))
            signal->addItem(part.signal, QIcon(), part.signal);
        if (!selectComboValue(signal, part.signal))
            signal->setCurrentIndex(-1);
        partsTable->setCellWidget(row, 0, cellBox(nullptr, signal));
        connect(signal, &SableQt::ComboBox::currentIndexChanged, this, [this, row] {
            partsTable->setCurrentCell(row, 0);
            refreshPreview();
        });
    }

    auto *sourceBox = new SableQt::ComboBox;
    sourceBox->setObjectName(QStringLiteral("frameTemplateSource"));
    sourceBox->setAccessibleName(translateText("字段来源"));
    sourceBox->addItem(translateText("固定内容"), QIcon(), QString());
    for (const CommandInput &input : effectiveInputs())
        sourceBox->addItem(variableLabel(input), QIcon(), input.variable);
    if (!part.source.isEmpty() && sourceBox->findData(part.source) < 0)
        sourceBox->addItem(CommandEncoder::placeholder(part.source), QIcon(), part.source);
    if (!selectComboValue(sourceBox, part.source))
        sourceBox->setCurrentIndex(0);
    sourceBox->setProperty("framePart", key);
    QWidget *marker = nullptr;
    if (!signalMode) {
        marker = makePartSwatch(nullptr, FramePartKind::Field, row);
        marker->setObjectName(QStringLiteral("framePartMarker"));
    }
    partsTable->setCellWidget(row, source, cellBox(marker, sourceBox));

    auto *valueStack = new QStackedWidget;
    valueStack->setObjectName(QStringLiteral("frameTemplateValue"));
    auto *fixed = new SableQt::LineEdit(valueStack);
    fixed->setObjectName(QStringLiteral("frameTemplateFixed"));
    fixed->setProperty("framePart", key);
    fixed->setAccessibleName(translateText("固定内容"));
    fixed->setText(part.fixed);
    if (!signalMode)
        fixed->setPlaceholderText(translateText("例如 AA 55"));
    auto *label = new SableQt::BodyLabel(valueStack);
    label->setObjectName(QStringLiteral("frameTemplateValueLabel"));
    label->setTextFormat(Qt::PlainText);
    label->setContentsMargins(4, 0, 4, 0);
    valueStack->addWidget(fixed);
    valueStack->addWidget(label);
    partsTable->setCellWidget(row, value, cellBox(nullptr, valueStack));

    updatePartValueCell(row);
    connect(sourceBox, &SableQt::ComboBox::currentIndexChanged, this, [this, row, source] {
        updatePartValueCell(row);
        partsTable->setCurrentCell(row, source);
        refreshPreview();
    });
    connect(fixed, &QLineEdit::textChanged, this, [this, row, value] {
        partsTable->setCurrentCell(row, value);
        refreshPreview();
    });
    return row;
}

void FrameTemplateEditor::updatePartValueCell(int row)
{
    const bool signalMode = !canSignalNames.isEmpty();
    auto *sourceBox = cellChild<SableQt::ComboBox>(partsTable, row, sourceColumn(), "frameTemplateSource");
    auto *valueStack = cellChild<QStackedWidget>(partsTable, row, sourceColumn() + 1, "frameTemplateValue");
    if (!sourceBox || !valueStack)
        return;
    const QString source = comboCurrentValue(sourceBox);
    if (!signalMode) {
        if (QWidget *marker = cellChild<QWidget>(partsTable, row, sourceColumn(), "framePartMarker"))
            applyPartSwatchStyle(marker, source.isEmpty() ? FramePartKind::Fixed : FramePartKind::Field, row);
    }
    if (source.isEmpty()) {
        valueStack->setCurrentIndex(0);
        return;
    }
    auto *label = static_cast<QLabel *>(valueStack->widget(1));
    QString text = CommandEncoder::placeholder(source);
    for (const CommandInput &input : effectiveInputs()) {
        if (input.variable != source)
            continue;
        text = signalMode ? CommandEncoder::valueText(inputSamples.value(input.inputId).value)
                          : translateString(input.dataType);
        break;
    }
    label->setText(text);
    valueStack->setCurrentIndex(1);
}

void FrameTemplateEditor::fillPartsTable(const QList<FramePart> &parts)
{
    {
        const QSignalBlocker blocker(partsTable);
        partsTable->setRowCount(0);
        for (const FramePart &part : parts)
            addPartRow(part);
    }
    partsTable->setCurrentCell(parts.isEmpty() ? -1 : 0, parts.isEmpty() ? -1 : sourceColumn());
    updatePartButtons();
}

QList<FrameTemplateEditor::FramePart> FrameTemplateEditor::tableParts() const
{
    QList<FramePart> parts;
    if (!partsTable)
        return parts;
    const bool signalMode = !canSignalNames.isEmpty();
    for (int row = 0; row < partsTable->rowCount(); ++row) {
        FramePart part;
        if (signalMode) {
            if (auto *signal = cellChild<SableQt::ComboBox>(partsTable, row, 0, "frameTemplateSignal"))
                part.signal = comboCurrentValue(signal);
        }
        if (auto *source = cellChild<SableQt::ComboBox>(partsTable, row, sourceColumn(), "frameTemplateSource"))
            part.source = comboCurrentValue(source);
        if (auto *fixed = cellChild<SableQt::LineEdit>(partsTable, row, sourceColumn() + 1, "frameTemplateFixed"))
            part.fixed = fixed->text();
        parts.append(part);
    }
    return parts;
}

void FrameTemplateEditor::addFixedPart()
{
    const int row = addPartRow(FramePart());
    partsTable->setCurrentCell(row, sourceColumn() + 1);
    if (auto *fixed = cellChild<SableQt::LineEdit>(partsTable, row, sourceColumn() + 1, "frameTemplateFixed"))
        fixed->setFocus();
    updatePartButtons();
    refreshPreview();
}

void FrameTemplateEditor::addInputPart()
{
    QSet<QString> used;
    for (const FramePart &part : tableParts())
        used.insert(part.source);
    const QList<CommandInput> inputs = effectiveInputs();
    QString source = inputs.first().variable;
    for (const CommandInput &input : inputs) {
        if (!used.contains(input.variable)) {
            source = input.variable;
            break;
        }
    }
    const int row = addPartRow(FramePart{QString(), source, QString()});
    partsTable->setCurrentCell(row, sourceColumn());
    updatePartButtons();
    refreshPreview();
}

void FrameTemplateEditor::movePart(int step)
{
    const int row = partsTable->currentRow();
    const int target = row + step;
    if (row < 0 || target < 0 || target >= partsTable->rowCount())
        return;
    QList<FramePart> parts = tableParts();
    parts.swapItemsAt(row, target);
    fillPartsTable(parts);
    partsTable->setCurrentCell(target, sourceColumn());
    refreshPreview();
}

void FrameTemplateEditor::removeCurrentPart()
{
    const int row = partsTable->currentRow();
    if (row >= 0) {
        QList<FramePart> parts = tableParts();
        parts.removeAt(row);
        fillPartsTable(parts);
        if (!parts.isEmpty())
            partsTable->setCurrentCell(std::min(row, int(parts.size()) - 1), sourceColumn());
    }
    updatePartButtons();
    refreshPreview();
}

} // namespace vtl
