// CAN commands: the CAN settings of a widget and an optional ready payload.
#include "core/command/commandencoder.h"

#include "core/can/canchannel.h"
#include "core/catalog/propdef.h"
#include "core/project/frametemplates.h"
#include "core/i18n/translator.h"

#include <cmath>

namespace vtl {

namespace {

constexpr qint64 kMaxCycleMs = 60000;

// "canCycle" before the clamp: numbers truncated, bools as 1/0, texts as integers, else 0.
qint64 cycleValue(const QJsonValue &v)
{
    if (v.isUndefined() || v.isNull())
        return 0;
    if (v.isBool())
        return v.toBool() ? 1 : 0;
    if (v.isDouble()) {
        const double d = v.toDouble();
        if (!std::isfinite(d))
            return 0;
        // Clamp before converting so that huge values cannot overflow the integer.
        return qint64(std::trunc(std::clamp(d, -1.0, double(kMaxCycleMs) + 1.0)));
    }
    const CommandEncoder::IntResult r = CommandEncoder::parseInteger(v.toVariant().toString());
    return r.ok ? r.value : 0;
}

bool canFdOf(const QJsonValue &v)
{
    if (v.isBool())
        return v.toBool();
    if (v.isDouble())
        return v.toDouble() != 0.0;
    return false;
}

} // namespace

namespace CommandEncoder {

CommandResult encodeCan(const QJsonObject &properties, const QString &valueText,
                        const std::optional<QByteArray> &payload, const QString &payloadError,
                        BinaryFrameLayout *layout, const std::optional<QJsonObject> &templateConfig,
                        bool singleShot)
{
    const QString endpoint = stringProperty(properties, QStringLiteral("commandEndpoint"));
    if (!endpoint.isEmpty() && !isCanSubChannelId(endpoint))
        return CommandResult::failure(translateText("当前模式不支持子通道"));

    EncodedCommand command;
    command.kind = EncodedCommand::CanMessage;
    command.targetId = stringProperty(properties, QStringLiteral("commandTargetId"));
    command.endpoint = endpoint;

    CanMessageCommand &can = command.can;
    can.message = propertyText(properties, QStringLiteral("canId")).trimmed();
    if (can.message.isEmpty())
        return CommandResult::failure(translateText("CAN 模式请填写报文名或 CAN ID"));
    can.fd = canFdOf(properties.value(QStringLiteral("canFd")));

    const qint64 period = std::clamp<qint64>(cycleValue(properties.value(QStringLiteral("canCycle"))), 0, kMaxCycleMs);
    if (singleShot || triggerMode(properties) != triggerModeOptions().at(0))
        can.cycleMs = 0;
    else if (period > 0)
        can.cycleMs = qint32(period);

    can.signalText = valueText;
    can.payloadError = payloadError;
    if (payload) {
        can.payload = applyFrameSettings(properties, *payload, true, templateConfig, &can.payloadError, layout);
        if (templateConfig && can.payload)
            command.warning = checkCommandMatchesTemplate(*can.payload, *templateConfig);
    }

    const bool required = templateConfig && !sendRequiredFieldList(*templateConfig).isEmpty();
    if (required) {
        if (!can.payload)
            return CommandResult::failure(can.payloadError);
        can.templatePayload = true;
    }
    return CommandResult::success(std::move(command));
}

} // namespace CommandEncoder

} // namespace vtl
