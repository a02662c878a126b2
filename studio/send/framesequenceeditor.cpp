#include "studio/send/framesequenceeditor.h"

#include "core/i18n/translator.h"
#include "core/parsing/hexframeformat.h"
#include "core/project/frametemplates.h"
#include "gui/dialoghelpers.h"
#include "kit/common/sableicon.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/view/itemviews.h"
#include "studio/previews/framefieldinputseditor.h"
#include "studio/templates/templatechoices.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace vtl {

namespace {

QAbstractButton *toolButton(SableQt::SableIcon icon, const QString &tip, QWidget *parent)
{
    auto *button = new SableQt::TransparentToolButton(SableQt::sableIconToIcon(icon, SableQt::Theme::Auto), parent);
    button->setAccessibleName(tip);
    setHintToolTip(button, tip);
    button->setEnabled(false);
    return button;
}

} // namespace

FrameSequenceEditor::FrameSequenceEditor(const QJsonObject &templates, const QJsonArray &sequence,
                                         const QMap<QString, CommandInputSample> &inputSamples, bool allowNewInputs,
                                         QWidget *parent)
    : QWidget(parent)
    , m_templates(templates)
    , m_inputSamples(inputSamples)
    , m_allowNewInputs(allowNewInputs)
{
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *column = new QVBoxLayout;
    outer->addLayout(column);

    m_addBox = new SableQt::ComboBox(this);
    m_addBox->setObjectName(QStringLiteral("addSequenceFrame"));
    fillFrameTemplateChoices(m_addBox, m_templates, QString(), translateText("添加 HEX 帧模板…"), u"hex");
    m_addBox->setEnabled(m_addBox->count() > 1);
    column->addWidget(m_addBox);

    m_frameList = new SableQt::ListWidget(this);
    m_frameList->setObjectName(QStringLiteral("sendFrameSequence"));
    m_frameList->setAccessibleName(translateText("发送顺序"));
    m_frameList->setFixedWidth(230);
    m_frameList->setSelectionMode(QAbstractItemView::SingleSelection);
    column->addWidget(m_frameList, 1);

    auto *buttons = new QHBoxLayout;
    m_upButton = toolButton(SableQt::SableIcon::Up, translateText("上移"), this);
    m_downButton = toolButton(SableQt::SableIcon::Down, translateText("下移"), this);
    m_deleteButton = toolButton(SableQt::SableIcon::Delete, translateText("删除所选"), this);
    buttons->addWidget(m_upButton);
    buttons->addWidget(m_downButton);
    buttons->addWidget(m_deleteButton);
    buttons->addStretch(1);
    column->addLayout(buttons);

    m_frameStack = new QStackedWidget(this);
    m_hint = new SableQt::BodyLabel(translateText("按发送顺序添加模板，再为各帧设置字段值。"), m_frameStack);
    m_hint->setWordWrap(true);
    m_hint->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_frameStack->addWidget(m_hint);
    outer->addWidget(m_frameStack, 1);

    connect(m_frameList, &QListWidget::currentRowChanged, this, [this](int row) { rowChanged(row); });
    connect(m_addBox, &SableQt::ComboBox::currentIndexChanged, this, [this](int index) {
        if (index <= 0)
            return;
        addFrame(m_addBox->itemData(index).toString(), QJsonArray());
        refreshList(int(m_frames.size()) - 1);
        const QSignalBlocker blocker(m_addBox);
        m_addBox->setCurrentIndex(0);
    });
    connect(m_upButton, &QAbstractButton::clicked, this, [this] { moveFrame(-1); });
    connect(m_downButton, &QAbstractButton::clicked, this, [this] { moveFrame(1); });
    connect(m_deleteButton, &QAbstractButton::clicked, this, [this] { removeCurrentFrame(); });

    for (const QJsonValue &value : sequence) {
        const QJsonObject frame = value.toObject();
        addFrame(frame.value(QLatin1String("sendFrameTemplateId")).toString(),
                 frame.value(QLatin1String("sendFrameFieldBindings")).toArray());
    }
    refreshList(m_frames.isEmpty() ? -1 : 0);
}

FrameSequenceEditor::~FrameSequenceEditor()
{
    // The frame editors go after this part of the object; their signals must not reach it.
    onChanged = nullptr;
    onFieldSelected = nullptr;
    for (const SequenceFrame &frame : std::as_const(m_frames))
        QObject::disconnect(frame.editor, nullptr, this, nullptr);
    QObject::disconnect(m_frameList, nullptr, this, nullptr);
}

void FrameSequenceEditor::addFrame(const QString &templateId, const QJsonArray &bindings)
{
    const std::optional<FrameTemplate> record = frameTemplate(m_templates, templateId);
    auto *editor = new FrameFieldInputsEditor(bindings, m_inputSamples, m_allowNewInputs, true, m_frameStack);
    if (record)
        editor->setTemplate(readHexFrameFormat(record->parserConfig), record->parserConfig);
    else
        editor->setTemplate(std::nullopt, QJsonObject());
    m_frames.append({templateId, record && !record->name.isEmpty() ? record->name : templateId, editor});
    m_frameStack->addWidget(editor);
    connect(editor, &FrameFieldInputsEditor::changed, this, [this] {
        if (onChanged)
            onChanged();
    });
    connect(editor, &FrameFieldInputsEditor::fieldSelected, this, [this, editor](const QString &name) {
        if (onFieldSelected && m_frameStack->currentWidget() == editor)
            onFieldSelected(name);
    });
}

void FrameSequenceEditor::refreshList(int row)
{
    {
        const QSignalBlocker blocker(m_frameList);
        m_frameList->clear();
        for (int i = 0; i < m_frames.size(); ++i)
            m_frameList->addItem(QStringLiteral("%1. %2").arg(i + 1).arg(m_frames.at(i).name));
        m_frameList->setCurrentRow(row);
    }
    rowChanged(row);
}

void FrameSequenceEditor::rowChanged(int row)
{
    const int count = int(m_frames.size());
    if (row < 0 || row >= count) {
        m_frameStack->setCurrentWidget(m_hint);
        m_upButton->setEnabled(false);
        m_downButton->setEnabled(false);
        m_deleteButton->setEnabled(false);
    } else {
        m_frameStack->setCurrentWidget(m_frames.at(row).editor);
        m_upButton->setEnabled(row >= 1);
        m_downButton->setEnabled(row + 1 < count);
        m_deleteButton->setEnabled(true);
    }
    if (onChanged)
        onChanged();
}

void FrameSequenceEditor::moveFrame(int step)
{
    const int row = currentRow();
    const int target = row + step;
    if (row < 0 || target < 0 || target >= m_frames.size())
        return;
    m_frames.swapItemsAt(row, target);
    refreshList(target);
}

void FrameSequenceEditor::removeCurrentFrame()
{
    const int row = currentRow();
    if (row < 0)
        return;
    FrameFieldInputsEditor *editor = m_frames.takeAt(row).editor;
    m_frameStack->removeWidget(editor);
    editor->deleteLater();
    refreshList(std::min(row, int(m_frames.size()) - 1));
}

int FrameSequenceEditor::currentRow() const
{
    const int row = m_frameList->currentRow();
    return row >= 0 && row < m_frames.size() ? row : -1;
}

const FrameSequenceEditor::SequenceFrame *FrameSequenceEditor::currentFrame() const
{
    const int row = currentRow();
    return row >= 0 ? &m_frames.at(row) : nullptr;
}

QJsonArray FrameSequenceEditor::toJson() const
{
    QJsonArray out;
    for (const SequenceFrame &frame : m_frames) {
        out.append(QJsonObject{{QStringLiteral("sendFrameTemplateId"), frame.templateId},
                               {QStringLiteral("sendFrameFieldBindings"), frame.editor->bindings()}});
    }
    return out;
}

QMap<QString, CommandInputSample> FrameSequenceEditor::mergedSamples() const
{
    QMap<QString, CommandInputSample> out = m_inputSamples;
    for (const SequenceFrame &frame : m_frames)
        out.insert(frame.editor->inputSamples());
    return out;
}

QMap<QString, PendingCommandInput> FrameSequenceEditor::pendingInputs() const
{
    QMap<QString, PendingCommandInput> out;
    for (const SequenceFrame &frame : m_frames)
        out.insert(frame.editor->pendingInputs());
    return out;
}

} // namespace vtl
