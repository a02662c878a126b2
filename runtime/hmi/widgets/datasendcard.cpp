/*
 * Builds a card that sends typed input or template field values, once or at a period. Properties
 * fill the controls, and effectiveCommand merges the controls' current mode and line ending back
 * over those properties, giving the command object that the sending, placeholder and period code
 * work from. Both send paths hand requestSend a first encoded result plus a callback that encodes
 * again from live input. m_fieldsMode records which path was used last, and setPeriodicActive
 * reads it to decide which controls stay usable during a periodic job.
 */
#include "runtime/hmi/widgets/datasendcard.h"

#include "core/command/commandencoder.h"
#include "core/command/commandresult.h"
#include "core/command/encodedcommand.h"
#include "core/project/frametemplates.h"
#include "gui/dialoghelpers.h"
#include "gui/frame/sendframefields.h"
#include "gui/senddatacheck.h"
#include "kit/common/sableicon.h"
#include "kit/components/basic/checkbox.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/lineedit.h"
#include "runtime/commanddispatcher.h"
#include "runtime/commhub.h"
#include "runtime/hmi/runtimecontext.h"
#include "runtime/hmi/widgets/consoleview.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace vtl {

namespace {

const QString kCanMode = QStringLiteral("CAN");
const QString kHexMode = QStringLiteral("HEX");
const QString kTextMode = QStringLiteral("文本");

} // namespace

// Blank text counts as no framing: a frameHeader of two spaces trims to nothing and is ignored. A
// txFrame that is empty or not an object is ignored in the same way.
bool hasSendFraming(const QJsonObject &command)
{
    if (!command.value(QStringLiteral("txFrame")).toObject().isEmpty())
        return true;
    if (!command.value(QStringLiteral("frameHeader")).toString().trimmed().isEmpty())
        return true;
    return !command.value(QStringLiteral("frameTail")).toString().trimmed().isEmpty();
}

QStringList commandNewlineChoices()
{
    // The order matters, because the card falls back to index 1, the CR LF entry, when no stored
    // choice matches.
    return {QStringLiteral("无"), QStringLiteral("\\r\\n"), QStringLiteral("\\n"), QStringLiteral("\\r")};
}

DataSendCardWidget::DataSendCardWidget(const WidgetMeta &meta, QWidget *parent)
    : HmiWidget(meta, parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(8);
    m_title = new SableQt::StrongBodyLabel(this);
    // The title comes from project properties, so plain text keeps any markup in it from being
    // rendered.
    m_title->setTextFormat(Qt::PlainText);
    m_target = new SableQt::CaptionLabel(this);
    m_target->setTextFormat(Qt::PlainText);
    m_target->setWordWrap(true);
    layout->addWidget(m_title);
    layout->addWidget(m_target);

    auto *inputRow = new QHBoxLayout;
    inputRow->setSpacing(8);
    m_input = new SableQt::LineEdit(this);
    m_input->setClearButtonEnabled(true);
    m_send = new SableQt::PrimaryPushButton(this);
    m_send->setIcon(SableQt::sableIconToIcon(SableQt::SableIcon::Send));
    m_send->setText(tr("发送"));
    inputRow->addWidget(m_input, 1);
    inputRow->addWidget(m_send);
    layout->addLayout(inputRow);

    m_options = new QWidget(this);
    auto *options = new QHBoxLayout(m_options);
    options->setContentsMargins(0, 0, 0, 0);
    options->setSpacing(8);
    m_hex = new SableQt::CheckBox(tr("HEX模式"), m_options);
    m_fields = new SableQt::PushButton(tr("按字段发送…"), m_options);
    m_fields->setObjectName(QStringLiteral("manualSendFields"));
    m_newlineGroup = new QWidget(m_options);
    auto *newline = new QHBoxLayout(m_newlineGroup);
    newline->setContentsMargins(0, 0, 0, 0);
    newline->addWidget(new SableQt::BodyLabel(tr("换行符"), m_newlineGroup));
    m_newline = new SableQt::ComboBox(m_newlineGroup);
    m_newline->setFixedWidth(80);
    m_newline->setAccessibleName(tr("换行符"));
    addTranslatedComboItems(m_newline, commandNewlineChoices());
    m_newline->setCurrentIndex(1);
    newline->addWidget(m_newline);
    options->addWidget(m_hex);
    options->addWidget(m_fields);
    options->addStretch(1);
    options->addWidget(m_newlineGroup);
    layout->addWidget(m_options);
    layout->addStretch(1);

    // Wired here so the hints follow the HEX box even before a runtime is attached. The actions
    // that send are connected only in onRuntimeAttached.
    connect(m_hex, &QAbstractButton::toggled, this, [this] { updatePlaceholder(); });
}

DataSendCardWidget::~DataSendCardWidget() = default;

void DataSendCardWidget::paintEvent(QPaintEvent *)
{
    paintCardFrame(this);
}

QJsonObject DataSendCardWidget::effectiveCommand() const
{
    QJsonObject command = properties();
    // CAN mode wins over the HEX box, which is hidden in that mode. Otherwise the box, not the
    // stored property, decides between HEX and text.
    command.insert(QStringLiteral("commandMode"), m_canMode ? kCanMode : m_hex->isChecked() ? kHexMode : kTextMode);
    command.insert(QStringLiteral("commandNewline"), comboCurrentValue(m_newline));
    return command;
}

void DataSendCardWidget::applyProperties()
{
    const QString mode = stringProperty(QStringLiteral("commandMode"));
    // Set before anything below calls effectiveCommand, which reads this flag to choose the mode.
    m_canMode = mode == kCanMode;
    m_title->setText(shownStringProperty(QStringLiteral("title")));
    const QString target = stringProperty(QStringLiteral("commandTargetId"));
    m_target->setText(target.isEmpty() ? tr("自动匹配唯一连接") : target);
    m_input->setAccessibleName(m_canMode ? tr("CAN 报文") : tr("数据发送"));
    m_options->setVisible(!m_canMode);
    m_hex->setChecked(mode == kHexMode);
    if (!selectComboValue(m_newline, stringProperty(QStringLiteral("commandNewline"))))
        m_newline->setCurrentIndex(1);
    // Needed although the HEX box has its own handler: toggled fires only on a real change, and at
    // that moment the line ending may not have been selected yet.
    updatePlaceholder();
    // Refreshes the button texts, since new properties may have changed the period.
    setPeriodicActive(isPeriodicActive());
}

// Shows only the controls that affect the current mode. The field button needs HEX mode and a
// template with editable fields, and the line ending needs text mode without a template. For
// example, HEX mode with a template that has no fields hides both and asks for a HEX payload.
void DataSendCardWidget::updatePlaceholder()
{
    const QJsonObject command = effectiveCommand();
    const QJsonObject templates = projectJson();
    const bool hasTemplate = sendFrameTemplate(templates, command).has_value();
    m_fields->setVisible(!m_canMode && m_hex->isChecked() && !sendTemplateFields(templates, command).isEmpty());
    m_newlineGroup->setVisible(!m_canMode && !m_hex->isChecked() && !hasTemplate);
    if (m_canMode)
        m_input->setPlaceholderText(hasTemplate ? tr("输入 CAN ID#载荷…") : tr("CAN 链路请按 ID#数据 格式输入"));
    else if (m_hex->isChecked() && (hasTemplate || hasSendFraming(command)))
        m_input->setPlaceholderText(tr("输入 HEX 载荷…"));
    else
        m_input->setPlaceholderText(defaultTranslatedText(QStringLiteral("placeholder")));
}

// Without a runtime or dispatcher the text set by applyProperties stays in place.
void DataSendCardWidget::refreshTargetText()
{
    if (!isAttached() || !runtime()->dispatcher())
        return;
    const int kind = m_canMode ? EncodedCommand::CanFrame : EncodedCommand::Bytes;
    m_target->setText(runtime()->dispatcher()->targetText(
        kind, DataRoute{stringProperty(QStringLiteral("commandTargetId")), stringProperty(QStringLiteral("commandEndpoint"))}));
}

void DataSendCardWidget::onRuntimeAttached()
{
    refreshTargetText();
    updatePlaceholder();
    trackConnection(connect(runtime()->commHub(), &CommHub::linksChanged, this, [this] { refreshTargetText(); }));
    trackConnection(connect(m_send, &QPushButton::clicked, this, [this] { sendInput(); }));
    trackConnection(connect(m_fields, &QPushButton::clicked, this, [this] { sendFields(); }));
    trackConnection(connect(m_input, &QLineEdit::returnPressed, this, [this] {
        // Enter does nothing during a periodic job, so it cannot stop the job by accident. The
        // send button can, because sendInput begins with stopPeriodic.
        if (!isPeriodicActive())
            sendInput();
    }));
}

void DataSendCardWidget::sendInput()
{
    // The same button starts and stops: if a job was stopped, this click is used up and nothing is
    // sent.
    if (stopPeriodic())
        return;
    m_fieldsMode = false;
    const QJsonObject command = effectiveCommand();
    const int period = CommandEncoder::periodMs(command);
    std::function<void()> afterSend;
    if (period <= 0) {
        // The callback may run after the input is gone, so it holds a guarded pointer. Selecting
        // the text lets the next typing replace what was just sent, and a periodic send skips this
        // so that editing is not disturbed.
        QPointer<SableQt::LineEdit> input = m_input;
        afterSend = [input] {
            if (input)
                input->selectAll();
        };
    }
    // The periodic sender stops this widget's job before the widget goes away.
    auto reencode = [this, command] { return checkSendData(command, m_input->text(), projectJson(), true); };
    requestSend(checkSendData(command, m_input->text(), projectJson(), true), afterSend,
                command.value(QStringLiteral("commandMode")).toString(), period, reencode);
}

int DataSendCardWidget::fieldDialogAction() const
{
    // A running job takes precedence over the period setting. When idle, a period of 0 gives
    // SendOnce and 500 gives StartPeriodic.
    if (isPeriodicActive())
        return int(SendFrameAction::Apply);
    return CommandEncoder::periodMs(effectiveCommand()) <= 0 ? int(SendFrameAction::SendOnce)
                                                              : int(SendFrameAction::StartPeriodic);
}

void DataSendCardWidget::sendFields()
{
    // The dialog can run its own event loop, during which this widget may be destroyed or
    // detached. Command, period and action are fixed beforehand, so what follows matches what the
    // dialog offered.
    QPointer<DataSendCardWidget> self(this);
    const QJsonObject command = effectiveCommand();
    const int period = CommandEncoder::periodMs(command);
    const int action = fieldDialogAction();
    const std::optional<QJsonObject> values =
        m_fieldEditor ? m_fieldEditor(command, projectJson(), m_fieldValues, dialogParentWindow(this), action)
                      : editSendFrameFields(command, projectJson(), m_fieldValues, dialogParentWindow(this),
                                            SendFrameAction(action));
    // No values means the dialog was cancelled, and the earlier field values are kept. The pointer
    // must be tested before isAttached is called through it.
    if (!values || !self || !self->isAttached())
        return;
    m_fieldValues = *values;
    // Storing the values is enough here, as the running job's callback reads m_fieldValues each
    // time it encodes.
    if (action == int(SendFrameAction::Apply))
        return;
    m_fieldsMode = true;
    auto reencode = [this, command] {
        return CommandEncoder::encodeTemplateValues(command, m_fieldValues, projectJson(), nullptr);
    };
    requestSend(reencode(), {}, kHexMode, period, reencode);
}

void DataSendCardWidget::setPeriodicActive(bool active)
{
    const int period = CommandEncoder::periodMs(effectiveCommand());
    const bool waiting = active && isPeriodicWaiting();
    if (active)
        m_send->setText(waiting ? tr("取消启动") : tr("停止周期发送"));
    else
        m_send->setText(period <= 0 ? tr("发送") : tr("开始周期发送"));
    m_hex->setEnabled(!active);
    m_newlineGroup->setEnabled(!active);
    // Idle leaves the button usable. During a job it stays usable only if the job was started from
    // fields and is past its waiting state, so that its values can be edited.
    m_fields->setEnabled(!(active && (!m_fieldsMode || waiting)));
    m_fields->setText(active && m_fieldsMode ? tr("编辑发送字段…") : tr("按字段发送…"));
}

} // namespace vtl
