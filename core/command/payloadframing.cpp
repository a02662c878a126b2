// Payload framing: header, length field, checksum and footer around a HEX or CAN payload.
#include "core/command/commandencoder.h"

#include "core/project/frametemplates.h"
#include "core/i18n/translator.h"
#include "core/parsing/frameencoder.h"
#include "core/parsing/hextext.h"

namespace vtl {

namespace CommandEncoder {

// A template replaces the command's own framing completely: with one given, the stored header,
// tail and txFrame settings as well as skipHeaderTail are ignored. Without one, the payload is
// framed from those properties.
std::optional<QByteArray> applyFrameSettings(const QJsonObject &properties, const QByteArray &payload,
                                             bool skipHeaderTail, const std::optional<QJsonObject> &templateConfig,
                                             QString *error, BinaryFrameLayout *layout)
{
    if (templateConfig) {
        std::optional<QByteArray> frame = encodeWithRequiredFields(payload, *templateConfig, error);
        // The frame encoder lays the frame out exactly as the template's format does.
        if (frame && layout) {
            // If the format cannot be read, the layout keeps what the caller put in and the frame
            // is still returned.
            if (const std::optional<HexFrameFormat> format = readHexFrameFormat(*templateConfig))
                layout->frame = format->layout();
        }
        return frame;
    }
    auto fail = [error](const QString &text) -> std::optional<QByteArray> {
        if (error)
            *error = text;
        return std::nullopt;
    };
    // With skipHeaderTail the stored texts are not parsed at all, so a malformed header cannot
    // fail a command that does not use it.
    const std::optional<QByteArray> header =
        hexToBytes(skipHeaderTail ? QString() : propertyText(properties, QStringLiteral("frameHeader")));
    const std::optional<QByteArray> tail =
        hexToBytes(skipHeaderTail ? QString() : propertyText(properties, QStringLiteral("frameTail")));
    if (!header || !tail)
        return fail(translateText("HEX 格式错误，请检查内容、帧头和帧尾"));
    // A present setting of the wrong type, such as a text or an array, is refused rather than
    // ignored, as the frame would otherwise go out without its length or checksum. A missing one
    // becomes an empty object below.
    const QJsonValue settings = properties.value(QStringLiteral("txFrame"));
    // Null reads as missing, like every other lenient setting.
    if (!settings.isUndefined() && !settings.isNull() && !settings.isObject())
        return fail(translateText("无效的发送帧设置"));
    return encodeFrame(payload, *header, *tail, settings.toObject(), error, layout ? &layout->frame : nullptr);
}

// True means big-endian, which is also the default; a stored text other than the first name gives
// false.
bool byteOrderOf(const QJsonObject &properties)
{
    const QString bigEndian = byteOrderNames().at(0);
    return propertyText(properties, QStringLiteral("byteOrder"), bigEndian) == bigEndian;
}

// An empty optional stands for a payload text that could not be read, so callers can pass on their
// parse result unchecked.
CommandResult encodeHexPayload(const QJsonObject &properties, const std::optional<QByteArray> &payload,
                               BinaryFrameLayout *layout, const std::optional<QJsonObject> &templateConfig)
{
    if (!payload)
        return CommandResult::failure(translateText("HEX 格式错误，请检查内容、帧头和帧尾"));
    QString error;
    const std::optional<QByteArray> frame = applyFrameSettings(properties, *payload, false, templateConfig, &error, layout);
    if (!frame)
        return CommandResult::failure(error);
    CommandResult result = bytesCommand(properties, *frame);
    // A mismatch with the template only attaches a warning; the command is still returned as a
    // success. This relies on bytesCommand having filled in the command.
    if (templateConfig)
        result.command->warning = checkCommandMatchesTemplate(*frame, *templateConfig);
    return result;
}

} // namespace CommandEncoder

} // namespace vtl
