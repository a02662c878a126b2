#include "runtime/hmi/widgets/pushbutton.h"

#include "core/binding/valueconversion.h"
#include "core/command/commandencoder.h"
#include "kit/components/buttons/button.h"
#include "kit/components/buttons/statusbutton.h"
#include "runtime/hmi/runtimecontext.h"
#include "runtime/hmi/widgets/inputcommand.h"
#include "runtime/hmi/widgets/ledtheme.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>

namespace vtl {

namespace {

const QString kClickMode = QStringLiteral("单击发送");
const QString kPressMode = QStringLiteral("按下即发");
const QString kHoldMode = QStringLiteral("按住点动");

QString normalizedStyle(const QString &style)
{
    if (style == QStringLiteral("强调") || style == QStringLiteral("轻量") || style == QStringLiteral("描边"))
        return style;
    return QStringLiteral("标准");
}

} // namespace

PushButtonWidget::PushButtonWidget(const WidgetMeta &meta, QWidget *parent)
    : HmiWidget(meta, parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildButton(QStringLiteral("标准"));
}

void PushButtonWidget::buildButton(const QString &style)
{
    const QString normalized = normalizedStyle(style);
    if (m_button && normalized == m_style)
        return;
    QPushButton *created = nullptr;
    if (normalized == QStringLiteral("强调")) {
        created = new SableQt::PrimaryPushButton(this);
    } else if (normalized == QStringLiteral("轻量")) {
        created = new SableQt::TransparentPushButton(this);
    } else if (normalized == QStringLiteral("描边")) {
        created = new SableQt::OutlinedPushButton(this);
        created->setCheckable(false);
    } else {
        created = new SableQt::PushButton(this);
    }
    created->setObjectName(QStringLiteral("hmiPushButton"));
    if (m_button) {
        if (QLayoutItem *item = layout()->replaceWidget(m_button, created, Qt::FindChildrenRecursively))
            delete item;
        m_button->removeEventFilter(this);
        delete m_button;
    } else {
        layout()->addWidget(created);
    }
    m_button = created;
    m_style = normalized;
    m_button->installEventFilter(this);
    m_button->show();

    connect(m_button, &QPushButton::clicked, this, [this] {
        if (CommandEncoder::triggerMode(properties()) == kClickMode)
            sendCommand();
    });
    connect(m_button, &QPushButton::pressed, this, &PushButtonWidget::buttonPressed);
    connect(m_button, &QPushButton::released, this, &PushButtonWidget::releaseHeld);
}

void PushButtonWidget::applyProperties()
{
    buildButton(stringProperty(QStringLiteral("buttonStyle")));
    m_caption = shownStringProperty(QStringLiteral("text"));
    setPeriodicActive(isPeriodicActive());
    m_button->setEnabled(boolProperty(QStringLiteral("enabled")));
}

void PushButtonWidget::setProperties(const QJsonObject &properties)
{
    releaseHeld();
    HmiWidget::setProperties(properties);
}

void PushButtonWidget::setValue(const QVariant &value, const BindingSpec &)
{
    m_caption = valueToText(value);
    setPeriodicActive(isPeriodicActive());
}

void PushButtonWidget::setPeriodicActive(bool active)
{
    if (!m_button)
        return;
    if (!active)
        showText(m_caption);
    else if (isPeriodicWaiting())
        showText(QCoreApplication::translate("vtl::HmiWidget", "取消启动"));
    else
        showText(QCoreApplication::translate("vtl::HmiWidget", "停止周期发送"));
}

void PushButtonWidget::showText(const QString &text)
{
    m_shownText = text;
    fitText();
}

void PushButtonWidget::fitText()
{
    // The button draws its text centred in its contents and cuts what is wider on both
    // sides; the room is the contents' width as the style (and the kit's sheet) lays it out.
    QStyleOptionButton option;
    option.initFrom(m_button);
    option.icon = m_button->icon();
    option.iconSize = m_button->iconSize();
    option.text = m_shownText;
    int room = m_button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, m_button).width();
    if (!option.icon.isNull())
        room -= option.iconSize.width() + 4;
    room = std::max(0, room);
    const QFontMetrics metrics(m_button->font());
    const bool fits = metrics.horizontalAdvance(m_shownText) <= room;
    const QString shown = fits ? m_shownText : metrics.elidedText(m_shownText, Qt::ElideRight, room);
    if (m_button->text() != shown)
        m_button->setText(shown);
    setToolTip(fits ? QString() : plainTextToolTip(m_shownText));
}

CommandResult PushButtonWidget::pressCommand() const
{
    RuntimeContext *context = runtime();
    const QJsonObject templates = projectJson();
    return encodeWithWritePoint(*this, [context, templates](const QJsonObject &props) {
        const CommandEncoder::InputLookup lookup =
            [context](const QString &name) -> std::optional<CommandEncoder::InputValue> {
            if (!context)
                return std::nullopt;
            return context->commandInput(name);
        };
        return CommandEncoder::buttonFromProperties(props, lookup, nullptr, templates);
    });
}

CommandResult PushButtonWidget::releaseCommand() const
{
    const QJsonObject templates = projectJson();
    return encodeWithWritePoint(*this, [templates](const QJsonObject &props) {
        return CommandEncoder::releaseCommand(props, nullptr, templates);
    });
}

void PushButtonWidget::sendCommand()
{
    if (!isAttached())
        return;
    // A click on a running periodic button only stops it.
    if (stopPeriodic())
        return;
    CommandResult result = pressCommand();
    const QJsonObject props = properties();
    const int period = CommandEncoder::periodMs(props);
    // The notification follows the real send: a refused or failed send shows its own notice.
    const auto notify = [this] { showSendNotification(this); };

    if (period > 0) {
        std::function<CommandResult()> reencode;
        if (CommandEncoder::periodicReadsInputs(props))
            reencode = [this] { return pressCommand(); };
        if (result.nothingToSend())
            result = CommandResult::failure(QCoreApplication::translate("vtl::HmiWidget", "请配置发送内容"));
        requestSend(result, notify, QString(), period, std::move(reencode));
        return;
    }

    const bool wait = CommandEncoder::waitForReply(props);
    if (!wait && result.nothingToSend()) {
        showSendNotification(this);
        return;
    }
    // The notice waits for the devices that answer a write (Modbus, S7); a refusal shows
    // on its own and leaves nothing to undo here.
    requestSend(result, notify, QString(), 0, {}, [] {});
}

void PushButtonWidget::buttonPressed()
{
    if (!isAttached() || m_held)
        return;
    const QString mode = CommandEncoder::triggerMode(properties());
    if (mode == kClickMode)
        return;
    const CommandResult result = pressCommand();
    if (mode == kPressMode) {
        if (!result.nothingToSend() || CommandEncoder::waitForReply(properties())) {
            QPointer<PushButtonWidget> self(this);
            runtime()->requestSend(this, result, false, false, stringProperty(QStringLiteral("commandMode")),
                                   [self] { showSendNotification(self.data()); }, 0, {}, [] {});
        } else {
            showSendNotification(this);
        }
        return;
    }
    if (mode == kHoldMode) {
        if (!result.error.isEmpty()) {
            requestSend(result);
            return;
        }
        m_held = true;
        if (result.ok() && !runtime()->sendCommand(result))
            return;
        showSendNotification(this);
    }
}

void PushButtonWidget::releaseHeld()
{
    if (!m_held)
        return;
    m_held = false;
    if (!isAttached())
        return;
    const CommandResult release = releaseCommand();
    if (release.ok())
        runtime()->sendTracked(release);
    else if (!release.error.isEmpty())
        requestSend(release);
}

bool PushButtonWidget::triggerFromRule()
{
    if (!isAttached())
        return false;
    CommandResult result = pressCommand();
    if (result.command && result.command->kind == EncodedCommand::CanMessage)
        result.command->can.cycleMs = 0;
    return runtime()->sendCommand(result);
}

void PushButtonWidget::onRuntimeDetached()
{
    releaseHeld();
    HmiWidget::onRuntimeDetached();
}

void PushButtonWidget::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        releaseHeld();
    HmiWidget::changeEvent(event);
}

void PushButtonWidget::hideEvent(QHideEvent *event)
{
    releaseHeld();
    HmiWidget::hideEvent(event);
}

bool PushButtonWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_button) {
        const QEvent::Type type = event->type();
        if (type == QEvent::Resize || type == QEvent::FontChange || type == QEvent::StyleChange)
            fitText();
    }
    if (watched == m_button && m_held) {
        const QEvent::Type type = event->type();
        const bool lost = (type == QEvent::FocusOut
                           && static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason)
            || type == QEvent::WindowDeactivate || type == QEvent::UngrabMouse;
        if (lost) {
            m_button->setDown(false);
            releaseHeld();
        }
    }
    return HmiWidget::eventFilter(watched, event);
}

} // namespace vtl
