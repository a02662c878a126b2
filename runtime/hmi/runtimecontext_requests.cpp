// The widget → engine road of a running page: command requests with their confirmation
// dialog, periodic jobs and reply waits, data-point writes, command inputs and direct
// writes into local Modbus slave tables.
#include "runtime/hmi/runtimecontext.h"

#include "comm/can/canlink.h"
#include "comm/link/link.h"
#include "comm/modbus/modbusslave.h"
#include "core/binding/bindingobject.h"
#include "core/binding/bindingspec.h"
#include "core/can/canid.h"
#include "core/command/commandencoder.h"
#include "core/command/modbusvalue.h"
#include "core/i18n/translator.h"
#include "core/project/writepoints.h"
#include "gui/appdialog.h"
#include "gui/dialoghelpers.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/textedit.h"
#include "runtime/commandanswers.h"
#include "runtime/commanddispatcher.h"
#include "runtime/commhub.h"
#include "runtime/hmi/hmiwidget.h"
#include "runtime/hmi/notificationtypes.h"
#include "runtime/periodicsender.h"
#include "runtime/projectdata.h"
#include "runtime/replywaiter.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QVBoxLayout>

namespace vtl {

// Everything a confirmed or direct send needs, captured when the request is made.
struct SendAction
{
    QPointer<HmiWidget> widget;
    EncodedCommand command; // carries the resolved route
    SendTargets targets;
    QString mode;
    int periodMs = 0;
    std::optional<ReplyRule> replyRule;
    std::function<CommandResult()> reencode;
    std::function<void()> done;
    // Set: a single send ends in done or in this (see RuntimeContext::requestSend).
    std::function<void()> failed;
};

namespace {

QString hintTitle()
{
    return QCoreApplication::translate("vtl::RuntimeContext", "提示");
}

QString targetsChangedText()
{
    return QCoreApplication::translate("vtl::RuntimeContext", "发送目标已变化，请重新下发");
}

} // namespace

void RuntimeContext::requestSend(HmiWidget *widget, const CommandResult &result, bool confirm,
                                 bool showDetails, const QString &mode, std::function<void()> done,
                                 int periodMs, std::function<CommandResult()> reencode,
                                 std::function<void()> failed)
{
    const bool periodic = periodMs > 0;
    const bool awaitReply = widget && !periodic && CommandEncoder::waitForReply(widget->properties());
    const auto refused = [&failed] {
        if (failed)
            failed();
    };

    // At most one confirmation at a time; a periodic job only on a running page, once.
    if (m_confirmationDialog)
        return refused();
    if (periodic && (!m_active || (widget && widget->isPeriodicActive())))
        return refused();

    if ((!confirm && !periodic && !awaitReply) || !result.ok()) {
        if (failed) {
            sendAwaitingAnswers(
                widget,
                [this, &result](const std::shared_ptr<CommandAnswers> &answers) {
                    return m_dispatcher->sendNow(result, nullptr, m_dispatcher->trackWrites(), answers);
                },
                done, failed);
            return;
        }
        if (m_dispatcher->sendNow(result, nullptr, m_dispatcher->trackWrites()) && done)
            done();
        return;
    }

    SendAction action;
    action.widget = widget;
    action.command = *result.command;
    action.mode = mode;
    action.periodMs = periodic ? periodMs : 0;
    if (awaitReply) {
        QString error;
        action.replyRule = CommandEncoder::replyRule(widget->properties(), &error);
        if (!action.replyRule) {
            notify(hintTitle(), error, kNotificationError, 2000);
            return refused();
        }
        // A repeated signal message would be taken for its own reply: it goes out once.
        if (action.command.kind == EncodedCommand::CanMessage)
            action.command.can.cycleMs = 0;
    }

    QString routeError;
    const std::optional<DataRoute> route = m_dispatcher->resolveTargets(action.command, &routeError);
    if (!route) {
        notify(hintTitle(), routeError, kNotificationWarning, 2000);
        return refused();
    }
    if (awaitReply && route->cardId == kBroadcastRoute) {
        notify(hintTitle(), tr("等待设备回复不支持广播发送，请选择具体连接"), kNotificationWarning, 2000);
        return refused();
    }
    action.command.targetId = route->cardId;
    action.command.endpoint = route->endpoint;
    action.targets = m_dispatcher->sendTargets(action.command);
    const int targetCount = periodic ? int(action.targets.links.size()) : action.targets.count();
    if (targetCount == 0) {
        if (!awaitReply || confirm) {
            notify(hintTitle(), tr("没有可发送的目标连接"), kNotificationWarning, 2000);
            return refused();
        }
        // The dispatch names why nothing went out.
        m_dispatcher->dispatch(action.command, action.targets);
        return refused();
    }
    if (confirm && awaitReply && !m_replyWaiter->beginReplyWait(action.targets))
        return refused();

    action.reencode = std::move(reencode);
    action.done = std::move(done);
    action.failed = std::move(failed);
    if (!confirm) {
        runSendAction(action);
        return;
    }
    openConfirmation(std::move(action), showDetails);
}

void RuntimeContext::openConfirmation(SendAction action, bool showDetails)
{
    HmiWidget *requester = action.widget.data();
    auto *dialog = new AppDialog(tr("确认下发"), requester ? dialogParentWindow(requester) : nullptr);
    dialog->setObjectName(QStringLiteral("sendConfirmationDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    const bool periodic = action.periodMs > 0;
    const bool hasInputs = !action.command.assignments.isEmpty();
    if (showDetails)
        dialog->setContentSize(QSize(520, 440));
    else
        dialog->setContentSize(hasInputs ? QSize(480, 350) : QSize(460, 275));

    QString question = periodic ? tr("确定每 %1 ms 发送一次吗？").arg(QString::number(action.periodMs))
                                : tr("确定发送这条命令吗？");
    if (periodic && action.reencode)
        question += QLatin1Char('\n') + tr("确认后发送首轮，后续每轮读取当时的输入值。");
    auto *questionLabel = new SableQt::BodyLabel(question, dialog->view());
    questionLabel->setWordWrap(true);
    dialog->viewLayout()->addWidget(questionLabel);

    const QStringList labels = m_dispatcher->targetLabels(action.command, action.targets);
    if (!showDetails) {
        // Card ids and payload texts come from the project: shown as plain text.
        auto *summary = new SableQt::BodyLabel(dialog->view());
        summary->setTextFormat(Qt::PlainText);
        summary->setWordWrap(true);
        summary->setObjectName(QStringLiteral("sendConfirmationSummary"));
        summary->setText(tr("发送目标 %1\n操作 %2")
                             .arg(labels.join(QLatin1Char('\n')), payloadSummary(action.command, action.mode)));
        dialog->viewLayout()->addWidget(summary);
    }
    if (showDetails || hasInputs) {
        auto *details = new SableQt::PlainTextEdit(dialog->view());
        details->setObjectName(QStringLiteral("sendConfirmationDetails"));
        details->setAccessibleName(tr("下发详情"));
        details->setReadOnly(true);
        details->setTabChangesFocus(true);
        details->setPlainText(showDetails ? confirmationDetails(action.command, action.mode, labels,
                                                                action.targets, periodic)
                                          : CommandEncoder::commandSummary(action.command, false));
        dialog->viewLayout()->addWidget(details, 1);
    }

    // Enter must not send: Cancel is the default button and holds the focus.
    dialog->yesButton()->setText(tr("确认发送"));
    dialog->yesButton()->setDefault(false);
    dialog->yesButton()->setAutoDefault(false);
    dialog->cancelButton()->setDefault(true);
    dialog->cancelButton()->setAutoDefault(true);

    m_confirmationDialog = dialog;
    QPointer<AppDialog> guard(dialog);
    connect(dialog, &QDialog::finished, this, [this, guard, action = std::move(action)](int result) {
        if (m_confirmationDialog.data() == guard.data())
            m_confirmationDialog.clear();
        if (result == QDialog::Accepted)
            runSendAction(action);
        else if (action.failed && action.widget && action.widget->runtime() == this)
            action.failed();
    });
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
    dialog->cancelButton()->setFocus(Qt::OtherFocusReason);
}

void RuntimeContext::runSendAction(const SendAction &action)
{
    HmiWidget *widget = action.widget.data();
    if (!widget || widget->runtime() != this)
        return;
    const QPointer<HmiWidget> requester(widget);
    const QPointer<RuntimeContext> self(this);
    const std::function<void()> done = action.done;
    const auto finish = [requester, self, done] {
        if (done && requester && self && requester->runtime() == self.data())
            done();
    };
    const std::function<void()> failed = action.failed;
    const auto refused = [requester, self, failed] {
        if (failed && requester && self && requester->runtime() == self.data())
            failed();
    };

    if (action.periodMs > 0) {
        if (!m_active)
            return refused();
        const QString key = widget->QObject::property("vtlWidgetId").toString();
        QString label = widget->typeName() == QLatin1String("PushButton")
            ? widget->shownStringProperty(QStringLiteral("text"))
            : widget->shownStringProperty(QStringLiteral("title"));
        if (label.isEmpty())
            label = key;
        QString error;
        if (!m_periodicSender->start(key, label, action.command, action.mode, action.targets.links,
                                     action.periodMs, finish, &error, action.reencode)) {
            if (!error.isEmpty())
                notify(tr("周期发送"), error, kNotificationWarning, 2000);
            refused();
        }
        return;
    }

    // Links may have reconnected while the dialog was open: never send to the new
    // connection on the strength of an answer given for the old one.
    const SendTargets targets = m_dispatcher->sendTargets(action.command);
    if (targets != action.targets) {
        notify(hintTitle(), targetsChangedText(), kNotificationWarning, 2000);
        return refused();
    }
    if (action.command.kind == EncodedCommand::Modbus
        && !widget->stringProperty(QStringLiteral("mbWritePoint")).isEmpty()) {
        QString error;
        const std::optional<QJsonObject> point =
            resolveWritePoint(widget->properties(), widget->typeName(), &error);
        if (!point || point->value(QLatin1String("commandTargetId")).toString() != action.command.targetId
            || point->value(QLatin1String("commandEndpoint")).toString() != action.command.endpoint) {
            notify(hintTitle(), error.isEmpty() ? targetsChangedText() : error, kNotificationWarning, 2000);
            return refused();
        }
    }

    if (action.failed && !action.replyRule) {
        const EncodedCommand &command = action.command;
        sendAwaitingAnswers(
            widget,
            [this, &command, &targets](const std::shared_ptr<CommandAnswers> &answers) {
                return m_dispatcher->dispatch(command, targets, nullptr, answers);
            },
            action.done, action.failed);
        return;
    }
    // A reply wait shows its own outcome when the reply or the time-out comes.
    const bool sent = action.replyRule
        ? m_replyWaiter->sendAndWaitForReply(action.command, targets, *action.replyRule)
        : m_dispatcher->dispatch(action.command, targets);
    if (sent)
        finish();
    else
        refused();
}

void RuntimeContext::sendAwaitingAnswers(HmiWidget *widget,
                                         const std::function<bool(const std::shared_ptr<CommandAnswers> &)> &send,
                                         const std::function<void()> &done, const std::function<void()> &failed)
{
    const QPointer<HmiWidget> requester(widget);
    const QPointer<RuntimeContext> self(this);
    const auto onPage = [requester, self] {
        return requester && self && requester->runtime() == self.data();
    };
    const std::shared_ptr<CommandAnswers> answers = CommandAnswers::create(this);
    if (!send(answers)) {
        // The dispatch showed why; answers of targets that did take it no longer matter.
        if (failed && onPage())
            failed();
        return;
    }
    answers->whenAnswered([self, onPage, done, failed](bool ok, const QString &error) {
        if (!self)
            return;
        // An empty text: the failure was shown on its own road (an S7 write's outcome).
        if (!ok && !error.isEmpty())
            self->notify(hintTitle(), error, kNotificationError, 2000);
        if (!onPage())
            return;
        if (ok && done)
            done();
        else if (!ok && failed)
            failed();
    });
}

QString RuntimeContext::payloadSummary(const EncodedCommand &command, const QString &mode) const
{
    switch (command.kind) {
    case EncodedCommand::S7Write:
    case EncodedCommand::Modbus:
        return CommandEncoder::commandDetails(command, mode).simplified();
    case EncodedCommand::CanMessage:
        return tr("CAN 报文 %1").arg(command.can.message);
    case EncodedCommand::CanFrame:
        return tr("CAN 报文 %1 · %2 字节")
            .arg(formatCanId(command.canFrame.id, command.canFrame.extended),
                 QString::number(command.canFrame.data.size()));
    default:
        break;
    }
    if (!command.frames.isEmpty())
        return tr("HEX · %1 帧 · %2 字节")
            .arg(QString::number(command.frames.size()), QString::number(command.bytes.size()));
    return tr("%1 · %2 字节").arg(translateText(mode.toUtf8().constData()), QString::number(command.bytes.size()));
}

QString RuntimeContext::confirmationDetails(const EncodedCommand &command, const QString &mode,
                                            const QStringList &targetLabels, const SendTargets &targets,
                                            bool periodic) const
{
    const auto section = [](const QString &target, const QString &content) {
        return tr("发送目标\n%1\n\n发送内容\n%2").arg(target, content);
    };
    QStringList sections;
    if (command.kind == EncodedCommand::CanMessage) {
        for (const SendTarget &target : targets.links) {
            QString error;
            std::optional<CanLink::Prepared> prepared;
            if (auto *can = qobject_cast<CanLink *>(target.link.data()))
                prepared = prepareCanCommand(can, command, &error);
            QString content;
            if (prepared) {
                content = canFrameText(prepared->frame);
                if (command.can.payload)
                    content += QLatin1Char('\n') + CommandEncoder::commandDetails(command, mode);
                if (!periodic && prepared->cycleMs > 0)
                    content += QLatin1Char('\n') + tr("循环周期 %1 ms").arg(QString::number(prepared->cycleMs));
            } else {
                content = error;
            }
            sections << section(target.label(), content);
        }
    } else {
        sections << section(targetLabels.join(QLatin1Char('\n')), CommandEncoder::commandDetails(command, mode));
    }
    if (!command.assignments.isEmpty())
        sections << tr("输入值\n%1").arg(CommandEncoder::commandSummary(command, true));
    if (!command.warning.isEmpty())
        sections << command.warning;
    return sections.join(QStringLiteral("\n\n"));
}

void RuntimeContext::onPeriodicFailed(const QString &message)
{
    notify(tr("周期发送"), message, kNotificationWarning, 2000);
}

std::optional<QJsonObject> RuntimeContext::resolveWritePoint(const QJsonObject &properties,
                                                             const QString &widgetType, QString *error) const
{
    const WritePointResolution resolved =
        vtl::resolveWritePoint(properties, m_logic, m_cards, m_defaultParseMode, error, widgetType, true);
    if (!resolved.ok)
        return std::nullopt;
    QJsonObject result = resolved.command;
    const QString pointName = properties.value(QLatin1String("mbWritePoint")).toString();
    if (result.isEmpty() || pointName.isEmpty()
        || result.value(QLatin1String("commandMode")).toString() != QLatin1String("Modbus"))
        return result;

    // The write goes to the device the point's value came from, not to whichever device
    // of the card happens to be first.
    const QString cardId = result.value(QLatin1String("commandTargetId")).toString();
    const QString endpoint = result.value(QLatin1String("commandEndpoint")).toString();
    const PointState state = m_projectData->pointState(pointName);
    Link *chosen = nullptr;
    for (Link *link : m_hub->connectedLinks(cardId)) {
        if (link && isModbusMasterLink(*link)
            && (endpoint.isEmpty() || link->canSendTo(endpoint)
                || link->matchesEndpoint(state.source.token, state.source.subchannel))) {
            chosen = link;
            break;
        }
    }
    if (!chosen)
        return result; // the send names the missing target

    const auto refuse = [&](const QString &text) -> std::optional<QJsonObject> {
        if (error)
            *error = text;
        return std::nullopt;
    };
    if (!chosen->requiresSubchannel()) {
        const QString peer = chosen->peerText();
        if (!peer.isEmpty() && !state.source.peer.isEmpty() && peer != state.source.peer)
            return refuse(tr("数据点 %1 · 当前连接的设备不是原来源 %2").arg(pointName, state.source.peer));
        return result;
    }
    if (!endpoint.isEmpty() && chosen->canSendTo(endpoint))
        return result;
    if (state.quality == ProjectData::Valid && !state.source.subchannel.isEmpty()
        && state.source.cardId == cardId && chosen->matchesEndpoint(state.source.token, state.source.subchannel)) {
        result.insert(QStringLiteral("commandEndpoint"), state.source.subchannel);
        return result;
    }
    return refuse(tr("数据点 %1 · 请先收到所选设备的有效反馈，或为数据点指定子通道").arg(pointName));
}

std::optional<CommandEncoder::InputValue> RuntimeContext::commandInput(const QString &reference) const
{
    static const QString pointPrefix = QStringLiteral("@point:");
    static const QString dataPrefix = QStringLiteral("@data:");
    static const QString widgetPrefix = QStringLiteral("@widget:");
    QString pointName;
    if (reference.startsWith(pointPrefix))
        pointName = reference.mid(pointPrefix.size());
    else if (reference.startsWith(dataPrefix))
        pointName = reference.mid(dataPrefix.size());
    else {
        const QString id = reference.startsWith(widgetPrefix) ? reference.mid(widgetPrefix.size()) : reference;
        const HmiWidget *source = widget(id);
        if (!source)
            return std::nullopt;
        const std::optional<QVariant> value = source->inputValue();
        if (!value)
            return std::nullopt;
        return CommandEncoder::InputValue{*value, source->stringProperty(QStringLiteral("title"))};
    }
    // Only a current value is sent: a stale or invalid point leaves the input missing.
    const PointState state = m_projectData->pointState(pointName);
    if (state.quality != ProjectData::Valid)
        return std::nullopt;
    return CommandEncoder::InputValue{state.value, pointName};
}

void RuntimeContext::writeSlaveRegister(HmiWidget *widget, double value, bool sendsCommand)
{
    if (sendsCommand || !widget)
        return;
    const QString id = widget->QObject::property("vtlWidgetId").toString();
    if (id.isEmpty())
        return;
    // By position: a notification handler must not leave a dangling reference.
    for (size_t i = 0; i < m_bindings.size(); ++i) {
        const BindingSpec &spec = m_bindings[i];
        if (spec.widgetId != id || spec.parseMode != QLatin1String("Modbus") || spec.mbAccess == QLatin1String("R")
            || !spec.expression.trimmed().isEmpty())
            continue;
        const QString area = modbusAreaCode(spec.mbArea);
        if (area.isEmpty())
            continue;
        const QList<ModbusSlave *> tables = m_hub->slaves(spec.sourceCardId, spec.sourceEndpoint);
        if (tables.size() != 1 || !tables.first())
            continue;
        ModbusSlave *table = tables.first();
        if (spec.mbSlaveFilter >= 0 && spec.mbSlaveFilter != table->settings().slave)
            continue;
        const bool registers = area == QLatin1String("hr") || area == QLatin1String("ir");
        if (registers && spec.mbBit >= 0 && spec.mbBit <= 15) {
            table->writeBit(area, spec.mbRegIndex, spec.mbBit, value == 0 ? 1 : 0);
        } else if (registers && (spec.mbScale != 1.0 || spec.mbOffset != 0.0)) {
            QString error;
            const std::optional<QList<quint16>> words = CommandEncoder::encodeModbusValue(
                QString::number(value, 'g', 17), spec.mbDataType, spec.mbRegOrder, &error, spec.mbScale,
                spec.mbOffset);
            if (!words) {
                notify(hintTitle(), error, kNotificationWarning, 2000);
                continue;
            }
            table->writeRegisters(area, spec.mbRegIndex, *words);
        } else {
            table->writeTypedValue(area, spec.mbRegIndex, value, spec.mbDataType, spec.mbRegOrder);
        }
    }
}

} // namespace vtl
