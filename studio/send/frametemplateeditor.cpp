#include "studio/send/frametemplateeditor.h"
#include "studio/send/frametemplateeditor_p.h"

#include "core/can/cansignalset.h"
#include "core/catalog/widgetmeta.h"
#include "core/command/modbusvalue.h"
#include "core/i18n/translator.h"
#include "core/parsing/hexframeformat.h"
#include "core/project/connectionrouting.h"
#include "core/project/frametemplates.h"
#include "core/project/writepoints.h"
#include "core/s7/s7address.h"
#include "core/s7/s7settings.h"
#include "gui/dialoghelpers.h"
#include "gui/fieldhelp.h"
#include "gui/frame/framecoverage.h"
#include "gui/frame/framediagram.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/lineedit.h"
#include "kit/components/edit/spinbox.h"
#include "kit/components/edit/textedit.h"
#include "kit/components/navigation/pivot.h"
#include "kit/components/view/itemviews.h"
#include "studio/designer/canvasitem.h"
#include "studio/previews/commandinputseditor.h"
#include "studio/previews/connectionchoices.h"
#include "studio/previews/connectionsourceedit.h"
#include "studio/previews/framefieldinputseditor.h"
#include "studio/previews/sendtargettext.h"
#include "studio/send/framesequenceeditor.h"
#include "studio/studioshared.h"
#include "studio/templates/templatechoices.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <utility>

namespace vtl {

namespace {

// The width at which a polished line edit shows `text` whole: its size hint is its frame,
// padding and margins around room for 17 'x'.
int lineEditWidthFor(const QLineEdit *edit, const QString &text)
{
    const QFontMetrics metrics = edit->fontMetrics();
    return edit->sizeHint().width() - 17 * metrics.horizontalAdvance(QLatin1Char('x')) + metrics.horizontalAdvance(text);
}

QString kindTitle(int kind)
{
    switch (kind) {
    case 1:
        return translateText("文本模板");
    case 2:
        return translateText("JSON 模板");
    case 3:
        return translateText("HEX 帧格式");
    case 4:
        return translateText("CAN 帧格式");
    case 5:
        return translateText("Modbus 写入列表");
    case 6:
        return translateText("Modbus 操作配置");
    case 7:
        return translateText("S7 写入配置");
    default:
        return translateText("发送配置");
    }
}

QSize kindSize(int kind, bool fieldMode)
{
    switch (kind) {
    case 1:
    case 2:
        return {1070, 680};
    case 3:
        return {1070, 765};
    case 4:
        return {1070, fieldMode ? 710 : 680};
    case 5:
        return {760, 740};
    default:
        return {620, 510};
    }
}

int functionCode(const QJsonObject &properties)
{
    return CommandEncoder::functionCodeFromLabel(properties.value(QLatin1String("mbFunc")).toString());
}

} // namespace

QStringList commonCanSignalNames(const QJsonObject &properties, const QList<CanPreviewSource> &canSources)
{
    if (CommandEncoder::commandKind(properties) != CommandKind::Can)
        return {};
    const QString reference = valueAsText(properties.value(QLatin1String("canId"))).trimmed();
    QStringList names;
    bool found = false;
    for (const CanPreviewSource &source : canSources) {
        if (!source.signalSet)
            continue;
        const std::optional<CanSignalSet::MessageView> message = source.signalSet->findMessage(reference);
        if (!message)
            continue;
        QStringList own;
        for (const CanSignalDef *signal : message->signals)
            own.append(signal->name);
        if (own.isEmpty())
            return {};
        if (!found) {
            names = own;
            found = true;
        } else {
            QStringList kept;
            for (const QString &name : std::as_const(names)) {
                if (own.contains(name))
                    kept.append(name);
            }
            names = kept;
        }
    }
    return names;
}

// ---- construction ----

FrameTemplateEditor::FrameTemplateEditor(CanvasItem *item, const Project &projectIn, QList<CanPreviewSource> sources,
                                         const QMap<QString, CommandInputSample> &samples, bool allowNewInputs,
                                         QWidget *parent)
    : AppDialog(kindTitle(int(CommandEncoder::commandKind(item->properties()))), parent)
    , meta(item->meta())
    , props(item->properties())
    , project(projectIn)
    , canSources(std::move(sources))
    , inputSamples(samples)
{
    kind = int(CommandEncoder::commandKind(props));
    canSignalNames = kind == 4 ? commonCanSignalNames(props, canSources) : QStringList();
    fieldMode = kind == 3 || (kind == 4 && canSignalNames.isEmpty());
    const bool stream = CommandEncoder::isStreamKind(CommandKind(kind));

    setObjectName(QStringLiteral("frameTemplateEditor"));
    setAttribute(Qt::WA_DeleteOnClose);
    setContentSize(kindSize(kind, fieldMode));
    QVBoxLayout *content = viewLayout();
    content->setSpacing(9);

    QStringList dataTypes;
    if (fieldMode)
        dataTypes = fieldDataTypeNames();
    else if (kind == 5)
        dataTypes = CommandEncoder::functionCodeInfo(16).dataTypes;

    // Left column: write target, inputs, value rows.
    auto *leftColumn = new QWidget(this);
    auto *left = new QVBoxLayout(leftColumn);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(8);
    inputsEditor =
        new CommandInputsEditor(props, inputSamples, dataTypes, project.widgets, allowNewInputs, leftColumn);
    if (kind == 0 || kind >= 5)
        buildWriteTargetBlock(left);
    left->addWidget(inputsEditor, kind == 5 || stream ? 1 : 0);

    valueBlock = new QWidget(leftColumn);
    auto *valueLayout = new QVBoxLayout(valueBlock);
    valueLayout->setContentsMargins(0, 0, 0, 0);
    auto *valueRow = new QHBoxLayout;
    valueLayout->addLayout(valueRow);
    if (kind == 7) {
        auto *label = new SableQt::BodyLabel(translateText("写入值"), valueBlock);
        auto *edit = new SableQt::LineEdit(valueBlock);
        edit->setObjectName(QStringLiteral("s7WriteValue"));
        edit->setText(valueAsText(props.value(QLatin1String("s7Command")).toObject().value(QLatin1String("value"))));
        label->setBuddy(edit);
        valueRow->addWidget(label);
        valueRow->addWidget(edit, 1);
        connect(edit, &QLineEdit::textChanged, this,
                [this](const QString &text) { setS7CommandField(QStringLiteral("value"), text); });
    } else if (stream) {
        addPropertyRow(valueRow, QStringLiteral("command"), QString());
    } else {
        const bool read = CommandEncoder::functionCodeInfo(functionCode(props)).kind == 1;
        addPropertyRow(valueRow, QStringLiteral("mbValue"), read ? translateText("读取数量") : translateText("写入值"));
    }
    if (fieldMode) {
        auto *typeRow = new QHBoxLayout;
        addPropertyRow(typeRow, QStringLiteral("dataType"), QString());
        typeRow->addStretch(1);
        valueLayout->addLayout(typeRow);
    }
    if (stream)
        left->insertWidget(0, valueBlock);
    else
        left->addWidget(valueBlock);

    if (kind == 6 && functionCode(props) == 6) {
        bitActionRow = new QWidget(leftColumn);
        auto *row = new QHBoxLayout(bitActionRow);
        row->setContentsMargins(0, 0, 0, 0);
        addPropertyRow(row, QStringLiteral("mbBitAction"), QString());
        row->addStretch(1);
        left->addWidget(bitActionRow);
    }
    if (kind == 0 || kind == 6 || kind == 7)
        left->addStretch(1);
    if (kind == 5) {
        registerOrderRow = new QWidget(leftColumn);
        auto *row = new QHBoxLayout(registerOrderRow);
        row->setContentsMargins(0, 0, 0, 0);
        addPropertyRow(row, QStringLiteral("mbRegOrder"), QString());
        row->addStretch(1);
        left->addWidget(registerOrderRow);
    }

    // A JSON command that never used its input list may take over the inputs it would have.
    if (kind == 2 && !props.value(QLatin1String("jsonUseInputs")).toBool()) {
        QJsonObject probe = props;
        probe.insert(QStringLiteral("jsonUseInputs"), true);
        const QList<CommandInput> reuse = CommandEncoder::commandInputs(probe);
        if (!reuse.isEmpty()) {
            auto *button = new SableQt::TransparentPushButton(translateText("沿用已有输入列表"), leftColumn);
            button->setObjectName(QStringLiteral("reuseJsonInputs"));
            jsonReuseButton = button;
            left->insertWidget(1, button);
            connect(button, &QAbstractButton::clicked, this, [this, reuse, button] {
                button->hide();
                inputsEditor->setInputs(reuse);
            });
        }
    }

    if (stream) {
        editorStack = new QStackedWidget(this);
        auto *splitter = new QSplitter(Qt::Horizontal, editorStack);
        splitter->setChildrenCollapsible(false);
        splitter->addWidget(leftColumn);
        auto *rightColumn = new QWidget(splitter);
        auto *right = new QVBoxLayout(rightColumn);
        right->setContentsMargins(4, 0, 0, 0);
        right->setSpacing(8);
        splitter->addWidget(rightColumn);
        buildTextTemplate(right);
        splitter->setSizes(kind == 3 ? QList<int>{472, 528} : QList<int>{368, 632});
        splitter->setStretchFactor(0, 0);
        splitter->setStretchFactor(1, 1);
        editorStack->addWidget(splitter);

        if (fieldMode) {
            fieldInputsEditor = new FrameFieldInputsEditor(props.value(QLatin1String("sendFrameFieldBindings")).toArray(),
                                                           inputSamples, allowNewInputs, kind == 3, editorStack);
            editorStack->addWidget(fieldInputsEditor);
            connect(fieldInputsEditor, &FrameFieldInputsEditor::changed, this, [this] { refreshPreview(); });
        }
        if (kind == 3 && !project.frameTemplates.isEmpty()) {
            sequenceEditor = new FrameSequenceEditor(project.frameTemplates,
                                                     props.value(QLatin1String("sendFrameSequence")).toArray(),
                                                     inputSamples, allowNewInputs, editorStack);
            editorStack->addWidget(sequenceEditor);
            sequenceSwitch = new SableQt::SegmentedWidget(this);
            sequenceSwitch->setObjectName(QStringLiteral("sendTemplateSequenceMode"));
            sequenceSwitch->addItem(QStringLiteral("single"), translateText("单帧"));
            sequenceSwitch->addItem(QStringLiteral("sequence"), translateText("多模板混发"));
            sequenceMode = CommandEncoder::usesFrameSequence(props);
            sequenceSwitch->setCurrentItem(sequenceMode ? QStringLiteral("sequence") : QStringLiteral("single"));
            content->addWidget(sequenceSwitch, 0, Qt::AlignLeft);
            sequenceEditor->onChanged = [this] { refreshPreview(); };
            connect(sequenceSwitch, &SableQt::Pivot::currentItemChanged, this, [this](const QString &key) {
                sequenceMode = key == QLatin1String("sequence");
                updateTemplateBlock();
                refreshPreview();
            });
        }
        buildHexTemplateBlock(content);
        content->addWidget(editorStack, 1);
    } else {
        content->addWidget(leftColumn, 1);
    }

    // The send example.
    auto *exampleArea = new QVBoxLayout;
    exampleArea->setSpacing(4);
    auto *header = new QHBoxLayout;
    auto *exampleLabel = new SableQt::BodyLabel(translateText("发送示例"), this);
    header->addWidget(exampleLabel);
    header->addStretch(1);
    header->addWidget(addFieldHelpButton(HelpTopic::CommandInputs, this));
    exampleArea->addLayout(header);
    auto *summary = new SableQt::CaptionLabel(this);
    summary->setObjectName(QStringLiteral("sendConfigurationTarget"));
    summary->setWordWrap(true);
    summary->setTextFormat(Qt::PlainText);
    targetSummary = summary;
    exampleArea->addWidget(targetSummary);
    previewText = new SableQt::PlainTextEdit(this);
    previewText->setObjectName(QStringLiteral("frameTemplatePreview"));
    previewText->setAccessibleName(exampleLabel->text());
    previewText->setReadOnly(true);
    previewText->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    previewText->setFixedHeight(kind >= 1 && kind <= 3 ? 52 : 74);
    exampleArea->addWidget(previewText);
    if (fieldMode)
        buildBytePreview(exampleArea, header);
    content->addLayout(exampleArea);

    auto *problem = new SableQt::BodyLabel(this);
    problem->setObjectName(QStringLiteral("frameTemplateProblem"));
    problem->setWordWrap(true);
    problem->setTextFormat(Qt::PlainText);
    problem->hide();
    problemLabel = problem;
    content->addWidget(problemLabel);

    connect(inputsEditor, &CommandInputsEditor::changed, this,
            [this](const QString &previous, const QString &variable) { onInputsChanged(previous, variable); });
    focusConnection =
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { focusChanged(now); });

    hasInputs = inputsEditor->inputCount() > 0;
    refreshInputSamples();
    valueBlock->setVisible(!hasInputs && canSignalNames.isEmpty());
    updateTemplateBlock();

    if (!templateTextEdit) {
        refreshPreview();
        return;
    }
    generatedTemplate = generateTemplate();
    if (!canSignalNames.isEmpty() && !hasInputs) {
        const CommandResult encoded = CommandEncoder::buttonFromProperties(
            props, CommandEncoder::InputLookup(), nullptr, project.frameTemplates);
        if (encoded.command && encoded.command->kind == EncodedCommand::CanMessage) {
            rebuildVariableMenu();
            setTemplateText(encoded.command->can.signalText);
            return;
        }
    }
    QString stored = valueAsText(itemProperty(QStringLiteral("commandTemplate")));
    if (stored.trimmed().isEmpty()) {
        stored = generatedTemplate;
    } else if (stored == QLatin1String("{value}")) {
        bool valueInput = false;
        for (const CommandInput &input : inputsEditor->inputs())
            valueInput = valueInput || input.variable == QLatin1String("value");
        if (!hasInputs || !valueInput)
            stored = generatedTemplate;
    }
    rebuildVariableMenu();
    if (canSignalNames.isEmpty() || hasInputs)
        setTemplateText(stored);
    else
        setTemplateText(valueAsText(itemProperty(QStringLiteral("command"))));
}

void FrameTemplateEditor::showEvent(QShowEvent *event)
{
    // The sizes above were drawn for the Chinese texts; longer translated ones widen the frame
    // to what its rows need rather than being cut. Measured once polished.
    const QSize needed = widget()->minimumSizeHint();
    setContentSize(kindSize(kind, fieldMode).expandedTo(needed));
    AppDialog::showEvent(event);
}

FrameTemplateEditor::~FrameTemplateEditor()
{
    // The children go after this part of the object: focus moves while they go must
    // not reach it, nor may the sequence editor's callbacks.
    QObject::disconnect(focusConnection);
    if (sequenceEditor) {
        sequenceEditor->onChanged = nullptr;
        sequenceEditor->onFieldSelected = nullptr;
    }
}

QJsonValue FrameTemplateEditor::itemProperty(const QString &key) const
{
    if (props.contains(key))
        return props.value(key);
    const PropDef *def = meta ? meta->findProp(key) : nullptr;
    return def ? def->defaultValue : QJsonValue();
}

QWidget *FrameTemplateEditor::addPropertyRow(QHBoxLayout *row, const QString &key, const QString &labelText)
{
    QWidget *parent = row->parentWidget() ? row->parentWidget() : this;
    const PropDef *def = meta ? meta->findProp(key) : nullptr;
    const bool header = key == QLatin1String("frameHeader");
    const bool footer = key == QLatin1String("frameTail");
    if (header || footer)
        row->addWidget(makePartSwatch(parent, header ? FramePartKind::Header : FramePartKind::Footer, 0));
    auto *label = new SableQt::BodyLabel(
        labelText.isEmpty() ? translateString(def ? def->label : key) : labelText, parent);
    const QString current = valueAsText(itemProperty(key));
    const auto changed = [this, key] {
        if (key == QLatin1String("dataType") && partsTable && partsTableShown())
            setTemplateText(templateText());
        else
            refreshPreview();
    };
    QWidget *editor = nullptr;
    if (def && !def->options.isEmpty()) {
        auto *combo = new SableQt::ComboBox(parent);
        combo->setObjectName(QStringLiteral("frameTemplate_%1").arg(key));
        addTranslatedComboItems(combo, def->options);
        selectComboValue(combo, current);
        // At least 108, and never narrower than its longest option.
        combo->ensurePolished();
        combo->setMinimumWidth(qMax(108, combo->minimumSizeHint().width()));
        connect(combo, &SableQt::ComboBox::currentIndexChanged, this, [this, combo, key, changed] {
            edits.insert(key, comboCurrentValue(combo));
            changed();
        });
        editor = combo;
        label->setBuddy(editor);
        row->addWidget(label);
        row->addWidget(editor);
    } else {
        auto *edit = new SableQt::LineEdit(parent);
        edit->setObjectName(QStringLiteral("frameTemplate_%1").arg(key));
        edit->setText(current);
        edit->setCursorPosition(0); // narrow header and tail edits: show the first bytes
        if (header || footer) {
            // Room for a two-byte header whatever else the row holds.
            edit->ensurePolished();
            edit->setMinimumWidth(lineEditWidthFor(edit, QStringLiteral("AA 55")));
            edit->setMaximumWidth(154);
            registerFramePart(header ? QStringLiteral("header") : QStringLiteral("footer"), edit);
        }
        connect(edit, &QLineEdit::textChanged, this, [this, key, changed](const QString &text) {
            edits.insert(key, text);
            changed();
        });
        editor = edit;
        label->setBuddy(editor);
        row->addWidget(label);
        row->addWidget(editor, 1);
    }
    return editor;
}

// ---- result ----

QJsonObject FrameTemplateEditor::collectChanges() const
{
    QJsonObject result = edits;
    if (sequenceMode && sequenceEditor) {
        result.insert(QStringLiteral("sendFrameSequence"), sequenceEditor->toJson());
        return result;
    }
    if (kind == 3 && props.contains(QLatin1String("sendFrameSequence")))
        result.insert(QStringLiteral("sendFrameSequence"), QJsonArray());
    if (usesTemplateFields()) {
        result.insert(QStringLiteral("sendUseTemplateFields"), true);
        result.insert(QStringLiteral("sendFrameFieldBindings"), fieldInputsEditor->bindings());
        return result;
    }
    if (payloadModeSwitch && (payloadModeChosen || props.contains(QLatin1String("sendUseTemplateFields"))))
        result.insert(QStringLiteral("sendUseTemplateFields"), false);
    if (!inputsEditor)
        return result;
    const QJsonArray inputs = inputsEditor->inputArray();
    const QString idKey = CommandEncoder::inputIdKey(CommandKind(kind));
    if (idKey.isEmpty()) {
        bool write = !inputs.isEmpty() || props.contains(QLatin1String("commandInputs"));
        if (kind == 2 && inputs.isEmpty())
            write = props.value(QLatin1String("jsonUseInputs")).toBool();
        if (write)
            result.insert(QStringLiteral("commandInputs"), inputs);
    } else if (!isBitWrite() && (!inputs.isEmpty() || props.contains(idKey))) {
        result.insert(idKey, inputs.isEmpty() ? QString()
                                              : inputs.first().toObject().value(QLatin1String("inputId")).toString());
    }
    if (kind == 2 && (!inputs.isEmpty() || props.contains(QLatin1String("jsonUseInputs"))))
        result.insert(QStringLiteral("jsonUseInputs"), !inputs.isEmpty());
    if (!canSignalNames.isEmpty() && inputs.isEmpty()) {
        result.insert(QStringLiteral("command"), templateText());
        result.insert(QStringLiteral("commandTemplate"), QStringLiteral("{value}"));
    } else if (templateTextEdit) {
        result.insert(QStringLiteral("commandTemplate"), templateText());
    }
    return result;
}

QJsonObject FrameTemplateEditor::effectiveProperties() const
{
    QJsonObject out = props;
    const QJsonObject changes = collectChanges();
    for (auto it = changes.constBegin(); it != changes.constEnd(); ++it)
        out.insert(it.key(), it.value());
    return out;
}

QList<CommandInput> FrameTemplateEditor::effectiveInputs() const
{
    QList<CommandInput> inputs = inputsEditor ? inputsEditor->inputs() : QList<CommandInput>();
    if (!inputs.isEmpty())
        return inputs;
    CommandInput implicit;
    implicit.variable = QStringLiteral("value");
    if (edits.contains(QLatin1String("dataType")))
        implicit.dataType = valueAsText(edits.value(QLatin1String("dataType")));
    else if (props.contains(QLatin1String("dataType")))
        implicit.dataType = valueAsText(props.value(QLatin1String("dataType")));
    else
        implicit.dataType = fieldDataTypeNames().value(0);
    return {implicit};
}

QJsonObject FrameTemplateEditor::resolvedProperties(QString *error, bool *resolved) const
{
    const QJsonObject effective = effectiveProperties();
    QString message;
    const WritePointResolution resolution = resolveWritePoint(effective, project.logic, project.widgets,
                                                              project.serialParseMode(), &message, kPushButton, true);
    if (resolved)
        *resolved = resolution.ok;
    if (error)
        *error = resolution.ok ? QString() : message;
    return resolution.ok ? resolution.command : effective;
}

bool FrameTemplateEditor::isBitWrite() const
{
    if (kind != 6)
        return false;
    // The widget's properties with the direct edits only: the result itself asks this.
    QJsonObject edited = props;
    for (auto it = edits.constBegin(); it != edits.constEnd(); ++it)
        edited.insert(it.key(), it.value());
    const WritePointResolution resolution = resolveWritePoint(edited, project.logic, project.widgets,
                                                              project.serialParseMode(), nullptr, kPushButton, true);
    const QJsonObject &checked = resolution.ok ? resolution.command : edited;
    return functionCode(checked) == 6 && CommandEncoder::modbusBit(checked) != -1;
}

bool FrameTemplateEditor::usesTemplateFields() const
{
    return !sequenceMode && payloadModeSwitch && payloadModeSwitch->currentItem() == QLatin1String("fields");
}

QMap<QString, PendingCommandInput> FrameTemplateEditor::pendingInputs() const
{
    if (sequenceMode && sequenceEditor)
        return sequenceEditor->pendingInputs();
    if (isBitWrite())
        return {};
    if (usesTemplateFields())
        return fieldInputsEditor->pendingInputs();
    return inputsEditor->pendingInputs();
}

void FrameTemplateEditor::refreshInputSamples()
{
    inputSamples = inputsEditor->inputSamples();
    int n = 0;
    for (const CommandInput &input : inputsEditor->inputs()) {
        ++n;
        knownVariables.insert(input.variable);
        const auto it = inputSamples.find(input.inputId);
        if (it == inputSamples.end() || it->rule || !CommandEncoder::valueText(it->value).trimmed().isEmpty())
            continue;
        it->value = fieldMode || kind == 4 ? QStringLiteral("0") : QString::number(n);
    }
}

void FrameTemplateEditor::applyValueBlockRule()
{
    if (valueBlock)
        valueBlock->setVisible(!hasInputs && canSignalNames.isEmpty() && !isBitWrite());
}

// ---- checks ----

bool FrameTemplateEditor::validate()
{
    QString resolveError;
    bool resolved = false;
    const QJsonObject checked = resolvedProperties(&resolveError, &resolved);
    const bool bitWrite = kind == 6 && functionCode(checked) == 6 && CommandEncoder::modbusBit(checked) != -1;
    const bool fields = usesTemplateFields();

    QString problem;
    if (sequenceMode && sequenceEditor) {
        if (sequenceEditor->toJson().isEmpty())
            problem = translateText("请添加至少一个发送帧模板");
    } else if (fields) {
        problem = fieldInputsEditor->checkFieldInputSources();
    } else if (!bitWrite) {
        problem = inputsEditor->validateCommandInputs();
    }
    if (problem.isEmpty())
        problem = resolveError;
    if (problem.isEmpty() && !canSignalNames.isEmpty() && !hasInputs) {
        const QString text = templateText();
        QString error;
        if (!text.trimmed().isEmpty() && !parseCanSignalCommand(text, &error))
            problem = error.isEmpty() ? translateText("CAN 信号命令无效") : error;
    }
    if (problem.isEmpty() && (fields || (sequenceMode && sequenceEditor)))
        problem = CommandEncoder::checkTemplateCommand(checked, project.frameTemplates);
    if (problem.isEmpty())
        problem = describeSendTarget(checked, kPushButton, project).error;
    if (problem.isEmpty() && kind == 7) {
        QString error;
        const std::optional<S7::Address> binding =
            s7BindingFromJson(checked.value(QLatin1String("s7Command")).toObject(), &error);
        if (!binding)
            problem = error;
        else if (binding->address.area == S7Area::I)
            problem = translateText("S7 输入区 I 只读，请选择 DB、M 或 Q 写入");
        else
            problem = checkS7Command(checked, binding->type, kPushButton);
    }
    if (problem.isEmpty() && !sequenceMode && !fields && templateTextEdit && !hasInputs &&
        !valueAsText(checked.value(QLatin1String("command"))).trimmed().isEmpty()) {
        for (const TemplatePiece &piece : CommandEncoder::templateVariables(templateText())) {
            if (piece.isVariable && piece.text != QLatin1String("value") && knownVariables.contains(piece.text)) {
                problem = translateText("发送模板仍引用已移除的变量 %1")
                              .arg(QLatin1Char('{') + piece.text + QLatin1Char('}'));
                break;
            }
        }
    }
    problemLabel->setText(problem);
    problemLabel->setVisible(!problem.isEmpty());
    if (!problem.isEmpty())
        return false;
    // The caller's own check (applying the result) runs only on a sound configuration.
    return AppDialog::validate();
}

void FrameTemplateEditor::registerFramePart(const QString &key, QWidget *widget)
{
    widget->setProperty("framePart", key);
    if (!framePartWidgets.contains(key))
        framePartWidgets.insert(key, widget);
}

void FrameTemplateEditor::focusProblem(const QString &key)
{
    if (usesTemplateFields() || (sequenceMode && sequenceEditor)) {
        FrameFieldInputsEditor *target = fieldInputsEditor;
        if (sequenceMode && sequenceEditor) {
            const FrameSequenceEditor::SequenceFrame *frame = sequenceEditor->currentFrame();
            target = frame ? frame->editor : nullptr;
        }
        if (target && key.startsWith(QLatin1String("mapped:")))
            target->selectField(key.mid(7));
        return;
    }
    if (QWidget *widget = framePartWidgets.value(key)) {
        if (!templateTabs || templateTabs->isHidden())
            return;
        const bool options = key == QLatin1String("length") || key == QLatin1String("checksum");
        templateTabs->setCurrentItem(options ? QStringLiteral("options") : QStringLiteral("fields"));
        widget->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (!partsTable || !partsTableShown() || !key.startsWith(QLatin1String("field:")))
        return;
    bool ok = false;
    int row = key.mid(6).toInt(&ok, 10);
    if (!ok)
        row = 0;
    if (templateTabs)
        templateTabs->setCurrentItem(QStringLiteral("fields"));
    if (row < 0 || row >= partsTable->rowCount())
        return;
    partsTable->setCurrentCell(row, sourceColumn());
    partsTable->scrollToItem(nullptr);
    partsTable->scrollTo(partsTable->model()->index(row, sourceColumn()));
}

void FrameTemplateEditor::focusChanged(QWidget *now)
{
    if (!now || !isAncestorOf(now))
        return;
    if (partsTable && partsTable->viewport()->isAncestorOf(now)) {
        const QPoint centre = now->mapTo(partsTable->viewport(), now->rect().center());
        const QModelIndex index = partsTable->indexAt(centre);
        if (index.isValid() && (index.row() != partsTable->currentRow() || index.column() != partsTable->currentColumn()))
            partsTable->setCurrentCell(index.row(), index.column());
    }
    if (!byteView)
        return;
    for (QWidget *w = now; w && w != this; w = w->parentWidget()) {
        const QString key = w->property("framePart").toString();
        if (!key.isEmpty()) {
            byteView->selectPart(key);
            return;
        }
    }
}

// ---- write target (Modbus, S7 and unknown kinds) ----

void FrameTemplateEditor::buildWriteTargetBlock(QVBoxLayout *column)
{
    QWidget *parent = column->parentWidget();
    const QString pointKey = writePointKindKey(valueAsText(props.value(QLatin1String("commandMode"))));
    writePointChoice = new SableQt::ComboBox(parent);
    writePointChoice->setObjectName(QStringLiteral("writeDevicePoint"));
    fillWriteTargetChoices(writePointChoice, project, project.widgets, props, kPushButton);
    if (writePointChoice->count() < 2) {
        writePointChoice->hide();
    } else {
        auto *pointForm = new QFormLayout;
        pointForm->setContentsMargins(0, 0, 0, 0);
        pointForm->addRow(translateText("写入对象"), writePointChoice);
        column->addLayout(pointForm);
        connect(writePointChoice, &SableQt::ComboBox::currentIndexChanged, this, [this, pointKey] {
            if (!pointKey.isEmpty())
                edits.insert(pointKey, comboCurrentValue(writePointChoice));
            refreshPreview();
        });
    }

    targetBlock = new QWidget(parent);
    auto *form = new QFormLayout(targetBlock);
    form->setContentsMargins(0, 0, 0, 0);
    column->addWidget(targetBlock);

    auto *chooser = new ConnectionSourceEdit(targetBlock, ConnectionSourceEdit::CommandTarget);
    chooser->setObjectName(QStringLiteral("sendConfigurationConnection"));
    chooser->fillConnectionChoices(&project, nullptr, commandRouteRequest(props, kPushButton),
                                   valueAsText(props.value(QLatin1String("commandTargetId"))));
    connectionChoice = chooser;
    form->addRow(translateText("发送连接"), chooser);

    const auto intOf = [this](const QString &key) { return itemProperty(key).toVariant().toInt(); };
    if (kind == 7) {
        const QJsonObject s7 = props.value(QLatin1String("s7Command")).toObject();
        auto *address = new SableQt::LineEdit(targetBlock);
        address->setObjectName(QStringLiteral("s7WriteAddress"));
        address->setText(valueAsText(s7.value(QLatin1String("address"))));
        address->setPlaceholderText(QStringLiteral("DB1.DBD0"));
        form->addRow(translateText("S7 写入地址"), address);
        connect(address, &QLineEdit::textChanged, this,
                [this](const QString &text) { setS7CommandField(QStringLiteral("address"), text); });
        auto *type = new SableQt::ComboBox(targetBlock);
        type->setObjectName(QStringLiteral("s7WriteDataType"));
        addTranslatedComboItems(type, s7DataTypeNames());
        const QString stored = valueAsText(s7.value(QLatin1String("dataType")));
        selectComboValue(type, stored.isEmpty() ? QStringLiteral("REAL") : stored);
        form->addRow(translateText("S7 数据类型"), type);
        connect(type, &SableQt::ComboBox::currentIndexChanged, this,
                [this, type] { setS7CommandField(QStringLiteral("dataType"), comboCurrentValue(type)); });
        connect(chooser, &SableQt::ComboBox::currentIndexChanged, this, [this, chooser] {
            edits.insert(QStringLiteral("commandTargetId"), comboCurrentValue(chooser));
            refreshPreview();
        });
        return;
    }

    endpointEdit = new SableQt::LineEdit(targetBlock);
    endpointEdit->setObjectName(QStringLiteral("sendConfigurationEndpoint"));
    endpointEdit->setText(valueAsText(props.value(QLatin1String("commandEndpoint"))));
    chooser->attachEndpointEdit(endpointEdit);
    auto *endpointLabel = new SableQt::BodyLabel(translateText("发送子通道"), targetBlock);
    endpointLabel->setBuddy(endpointEdit);
    form->addRow(endpointLabel, endpointEdit);

    auto *slave = new SableQt::SpinBox(targetBlock);
    slave->setObjectName(QStringLiteral("modbusSlaveEditor"));
    slave->setRange(0, 247);
    slave->setValue(intOf(QStringLiteral("mbSlave")));
    form->addRow(translateText("从站地址"), slave);
    auto *start = new SableQt::SpinBox(targetBlock);
    start->setObjectName(QStringLiteral("modbusAddressEditor"));
    start->setRange(0, 65535);
    start->setValue(intOf(QStringLiteral("mbAddress")));
    form->addRow(translateText("起始地址"), start);
    if (kind == 6 && functionCode(props) == 6) {
        auto *bit = new SableQt::SpinBox(targetBlock);
        bit->setObjectName(QStringLiteral("modbusBitEditor"));
        bit->setRange(-1, 15);
        bit->setSpecialValueText(translateText("整个寄存器"));
        bit->setValue(CommandEncoder::modbusBit(props));
        form->addRow(translateText("位号"), bit);
        connect(bit, qOverload<int>(&QSpinBox::valueChanged), this, [this](int value) {
            edits.insert(QStringLiteral("mbBit"), value);
            refreshPreview();
        });
    }
    updateEndpointRow();

    connect(chooser, &SableQt::ComboBox::currentIndexChanged, this, [this, chooser] {
        endpointEdit->clear();
        updateEndpointRow();
        edits.insert(QStringLiteral("commandTargetId"), comboCurrentValue(chooser));
        refreshPreview();
    });
    connect(endpointEdit, &QLineEdit::textChanged, this, [this](const QString &text) {
        edits.insert(QStringLiteral("commandEndpoint"), text.trimmed());
        updateEndpointRow();
        refreshPreview();
    });
    connect(slave, qOverload<int>(&QSpinBox::valueChanged), this, [this, chooser](int value) {
        edits.insert(QStringLiteral("mbSlave"), value);
        const QJsonObject effective = effectiveProperties();
        chooser->fillConnectionChoices(&project, nullptr, commandRouteRequest(effective, kPushButton),
                                       valueAsText(effective.value(QLatin1String("commandTargetId"))));
        updateEndpointRow();
        refreshPreview();
    });
    connect(start, qOverload<int>(&QSpinBox::valueChanged), this, [this](int value) {
        edits.insert(QStringLiteral("mbAddress"), value);
        refreshPreview();
    });
}

void FrameTemplateEditor::updateEndpointRow()
{
    auto *chooser = static_cast<ConnectionSourceEdit *>(connectionChoice);
    if (!endpointEdit || !chooser)
        return;
    endpointEdit->setPlaceholderText(chooser->endpointPlaceholder());
    auto *form = qobject_cast<QFormLayout *>(targetBlock->layout());
    if (form)
        form->setRowVisible(endpointEdit, chooser->allowsEndpoint() || !endpointEdit->text().isEmpty());
}

void FrameTemplateEditor::setS7CommandField(const QString &key, const QString &text)
{
    QJsonObject s7 = edits.contains(QLatin1String("s7Command")) ? edits.value(QLatin1String("s7Command")).toObject()
                                                                 : props.value(QLatin1String("s7Command")).toObject();
    s7.insert(key, text);
    edits.insert(QStringLiteral("s7Command"), s7);
    refreshPreview();
}

// ---- send template and payload source ----

void FrameTemplateEditor::buildHexTemplateBlock(QVBoxLayout *content)
{
    templateRow = new QWidget(this);
    auto *row = new QHBoxLayout(templateRow);
    row->setContentsMargins(0, 0, 0, 0);
    if (!(kind == 4 && !fieldMode)) {
        templateChoice = new SableQt::ComboBox(templateRow);
        templateChoice->setObjectName(QStringLiteral("sendConfigurationFrameTemplate"));
        fillFrameTemplateChoices(templateChoice, project.frameTemplates,
                                 valueAsText(props.value(QLatin1String("sendFrameTemplateId"))),
                                 translateText("独立配置"),
                                 commandFrameKind(valueAsText(props.value(QLatin1String("commandMode")))));
        if (templateChoice->count() < 2) {
            templateChoice->hide();
        } else {
            auto *label = new SableQt::BodyLabel(translateText("发送帧模板"), templateRow);
            label->setBuddy(templateChoice);
            row->addWidget(label);
            row->addWidget(templateChoice, 1);
            connect(templateChoice, &SableQt::ComboBox::currentIndexChanged, this, [this] {
                edits.insert(QStringLiteral("sendFrameTemplateId"), comboCurrentValue(templateChoice));
                updateTemplateBlock();
                refreshPreview();
            });
        }
    }
    if (fieldInputsEditor) {
        payloadModeSwitch = new SableQt::SegmentedWidget(templateRow);
        payloadModeSwitch->setObjectName(QStringLiteral("sendFramePayloadMode"));
        payloadModeSwitch->addItem(QStringLiteral("fields"), translateText("按字段填写"));
        payloadModeSwitch->addItem(QStringLiteral("raw"), translateText("整段 HEX"));
        payloadModeSwitch->setCurrentItem(CommandEncoder::usesTemplateFields(props) ? QStringLiteral("fields")
                                                                                     : QStringLiteral("raw"));
        payloadModeLabel = new SableQt::BodyLabel(translateText("载荷来源"), templateRow);
        payloadModeSwitch->setAccessibleName(payloadModeLabel->text());
        row->addWidget(payloadModeLabel);
        row->addWidget(payloadModeSwitch);
        connect(payloadModeSwitch, &SableQt::Pivot::currentItemChanged, this, [this](const QString &key) {
            payloadModeChosen = true;
            editorStack->setCurrentIndex(key == QLatin1String("fields") ? 1 : 0);
            refreshPreview();
        });
    }
    content->addWidget(templateRow);
    templateRow->setVisible(row->count() > 0 && !sequenceMode);
    if (payloadModeSwitch) {
        auto *note = new SableQt::CaptionLabel(translateText("发送模板负责帧头、长度、校验和帧尾。"), this);
        note->setWordWrap(true);
        note->hide();
        templateNote = note;
        content->addWidget(templateNote);
    }
}

void FrameTemplateEditor::updateTemplateBlock()
{
    if (!fieldInputsEditor)
        return;
    if (sequenceEditor) {
        templateRow->setVisible(!sequenceMode && templateRow->layout()->count() > 0);
        if (sequenceMode) {
            editorStack->setCurrentWidget(sequenceEditor);
            return;
        }
    }
    QJsonObject lookup = props;
    if (edits.contains(QLatin1String("sendFrameTemplateId")))
        lookup.insert(QStringLiteral("sendFrameTemplateId"), edits.value(QLatin1String("sendFrameTemplateId")));
    const std::optional<QJsonObject> config = sendFrameTemplate(project.frameTemplates, lookup);
    std::optional<HexFrameFormat> format;
    if (config)
        format = readHexFrameFormat(*config);
    fieldInputsEditor->setTemplate(format, config.value_or(QJsonObject()));
    const bool hasFields = format && !fillableFormatFields(*format).isEmpty();

    if (!payloadModeChosen && !props.contains(QLatin1String("sendUseTemplateFields"))) {
        const QString command = valueAsText(edits.contains(QLatin1String("command"))
                                                ? edits.value(QLatin1String("command"))
                                                : props.value(QLatin1String("command")));
        const QString templateTextNow =
            (generatedTemplate.isEmpty() ? valueAsText(itemProperty(QStringLiteral("commandTemplate")))
                                         : templateText())
                .trimmed();
        const bool plain = inputsEditor->inputCount() > 0 || !command.trimmed().isEmpty() ||
                           (!templateTextNow.isEmpty() && templateTextNow != QLatin1String("{value}"));
        const QSignalBlocker blocker(payloadModeSwitch);
        payloadModeSwitch->setCurrentItem(!hasFields || plain ? QStringLiteral("raw") : QStringLiteral("fields"));
    }
    const bool fields = usesTemplateFields();
    payloadModeSwitch->setVisible(hasFields || fields);
    payloadModeLabel->setVisible(hasFields || fields);
    if (QAbstractButton *item = payloadModeSwitch->item(QStringLiteral("fields")))
        item->setEnabled(hasFields);
    editorStack->setCurrentIndex(fields ? 1 : 0);
}

// ---- opening ----

void openFrameTemplateEditor(CanvasItem *item, const Project &project, QList<CanPreviewSource> canSources,
                             QMap<QString, CommandInputSample> inputSamples, bool allowNewInputs, QWidget *parent,
                             SendConfigurationCallback callback)
{
    auto *dialog = new FrameTemplateEditor(item, project, std::move(canSources), inputSamples, allowNewInputs, parent);
    QPointer<FrameTemplateEditor> guard(dialog);
    dialog->setAcceptCheck([guard, callback = std::move(callback)]() {
        if (!guard)
            return false;
        if (!callback)
            return true;
        const SendConfigurationVerdict verdict = callback(guard->collectChanges(), guard->pendingInputs());
        if (guard && !verdict.ok) {
            guard->problemLabel->setText(verdict.message);
            guard->problemLabel->setVisible(!verdict.message.isEmpty());
        }
        return verdict.ok;
    });
    dialog->open();
}

} // namespace vtl
