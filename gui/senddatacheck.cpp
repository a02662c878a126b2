/*
 * Turns typed text and a card's properties into an encoded command or a failure with its message.
 * checkSendData trims the text and chooses by send mode between two paths. CAN input is parsed,
 * framed by the send template and padded here, while text and HEX are handed to CommandEncoder
 * with a reduced copy of the properties. No state is kept between calls.
 */
#include "gui/senddatacheck.h"

#include "core/can/canchannel.h"
#include "core/can/canframe.h"
#include "core/can/caninput.h"
#include "core/command/commandencoder.h"
#include "core/i18n/translator.h"
#include "core/project/frametemplates.h"

namespace vtl {

namespace {

constexpr int kMaxCanPayload = 4096;
constexpr int kMaxCanFdFrame = 64;

// The order matters: parse, frame, check the size, then pad. Each step works on the bytes the one
// before it left, and the first failure ends the check with its own message.
CommandResult checkCanData(const QJsonObject &properties, const QString &text, const QJsonObject &frameTemplates,
                           bool keepFdLength, const QString &targetId, const QString &endpoint)
{
    // An empty endpoint is accepted; one that is set must be a CAN sub-channel id.
    if (!endpoint.isEmpty() && !isCanSubChannelId(endpoint))
        return CommandResult::failure(translateText("当前模式不支持子通道"));
    const std::optional<QJsonObject> sendTemplate = sendFrameTemplate(frameTemplates, properties);
    QString error;
    std::optional<CanFrame> parsed = parseCanLinkInput(text, &error, false, true);
    if (!parsed)
        return CommandResult::failure(error);

    QString note;
    QByteArray data = parsed->data;
    // A remote frame carries no data to frame.
    if (sendTemplate && !parsed->remote) {
        const std::optional<QByteArray> framed = encodeWithRequiredFields(data, *sendTemplate, &error);
        if (!framed)
            return CommandResult::failure(error);
        // Measured after framing, so what the template adds counts towards the limit: 4096 bytes
        // pass, 4097 fail.
        if (framed->size() > kMaxCanPayload)
            return CommandResult::failure(translateText("发送数据超出 CAN 帧的载荷上限"));
        data = *framed;
        // A mismatch does not stop the command; the note travels with it as its warning.
        note = checkCommandMatchesTemplate(data, *sendTemplate);
    }
    // Padding comes last so that the template is applied to the typed bytes without the fill. 9
    // bytes go to 12, the next CAN FD length. Data above 64 bytes does not fit one frame and keeps
    // its length.
    if (parsed->fd && !keepFdLength && data.size() <= kMaxCanFdFrame)
        padToCanFdLength(data);

    EncodedCommand command;
    command.kind = EncodedCommand::CanFrame;
    command.canFrame.id = parsed->id;
    command.canFrame.extended = parsed->extended;
    command.canFrame.fd = parsed->fd;
    command.canFrame.brs = parsed->brs;
    command.canFrame.remote = parsed->remote;
    command.canFrame.error = parsed->error;
    command.canFrame.data = data;
    command.targetId = targetId;
    command.endpoint = endpoint;
    command.warning = note;
    return CommandResult::success(std::move(command));
}

CommandResult checkStreamData(const QJsonObject &properties, const QString &mode, const QString &text,
                              const QJsonObject &frameTemplates, const QString &targetId, const QString &endpoint)
{
    const bool hex = mode == QLatin1String("HEX");
    QJsonObject sendProperties{{QStringLiteral("commandMode"), mode},
                               {QStringLiteral("commandTargetId"), targetId},
                               {QStringLiteral("commandEndpoint"), endpoint}};
    // The encoder sees just the mode, target, endpoint and the keys listed here, so another card
    // property that should affect encoding has to be added to this list. A key the card lacks
    // stays absent instead of being inserted as null.
    QStringList copied{QStringLiteral("commandNewline"), QStringLiteral("sendFrameTemplateId")};
    if (hex)
        copied << QStringLiteral("frameHeader") << QStringLiteral("frameTail") << QStringLiteral("txFrame");
    for (const QString &key : std::as_const(copied)) {
        if (properties.contains(key))
            sendProperties.insert(key, properties.value(key));
    }
    CommandResult result = CommandEncoder::encodeValue(sendProperties, text, nullptr, frameTemplates);
    // A success without bytes becomes a failure; a result that holds no command is passed on with
    // the encoder's own error.
    if (result.command && result.command->bytes.isEmpty())
        return CommandResult::failure(translateText("HEX格式错误"));
    return result;
}

} // namespace

CommandResult checkSendData(const QJsonObject &properties, const QString &input,
                            const QJsonObject &frameTemplates, bool keepFdLength)
{
    const QString text = input.trimmed();
    if (text.isEmpty())
        return CommandResult::failure(translateText("请输入数据"));
    const QString modeText = CommandEncoder::stringProperty(properties, QStringLiteral("commandMode"),
                                                            QStringLiteral("文本"));
    const QString targetId = CommandEncoder::stringProperty(properties, QStringLiteral("commandTargetId"));
    const QString endpoint = CommandEncoder::stringProperty(properties, QStringLiteral("commandEndpoint"));

    // An empty mode is text, as the encoder reads it everywhere else.
    switch (CommandEncoder::sendModeFromText(modeText)) {
    case SendMode::Can:
        return checkCanData(properties, text, frameTemplates, keepFdLength, targetId, endpoint);
    case SendMode::Text:
        // The fixed text is passed instead of modeText because checkStreamData compares it exactly
        // with "HEX" and stores it as commandMode.
        return checkStreamData(properties, QStringLiteral("文本"), text, frameTemplates, targetId, endpoint);
    case SendMode::Hex:
        return checkStreamData(properties, QStringLiteral("HEX"), text, frameTemplates, targetId, endpoint);
    default:
        return CommandResult::failure(translateText("未知发送模式：%1").arg(modeText));
    }
}

} // namespace vtl
