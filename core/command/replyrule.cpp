// Reply rules of commands that wait for a device reply, and the classification of replies.
#include "core/command/replyrule.h"

#include "core/can/canid.h"
#include "core/catalog/propdef.h"
#include "core/command/commandencoder.h"
#include "core/i18n/translator.h"
#include "core/parsing/hextext.h"
#include "core/parsing/textcodec.h"

#include <cmath>

namespace vtl {

namespace {

// All three are in milliseconds. The default applies to a missing or non-numeric setting, while
// numbers outside the limits are moved to the nearer one.
constexpr int kDefaultTimeoutMs = 1000;
constexpr int kMinTimeoutMs = 10;
constexpr int kMaxTimeoutMs = 60000;

SendMode sendModeOf(const QJsonObject &properties)
{
    return CommandEncoder::sendModeFromText(
        CommandEncoder::propertyText(properties, QStringLiteral("commandMode")));
}

// Only a JSON number counts; a numeric text is not read.
qint32 timeoutOf(const QJsonObject &properties)
{
    const QJsonValue v = properties.value(QStringLiteral("replyTimeoutMs"));
    const double d = v.isDouble() ? v.toDouble() : double(kDefaultTimeoutMs);
    // NaN must be caught first: it fails both comparisons below and would reach the integer cast,
    // which is undefined for it.
    if (std::isnan(d))
        return kDefaultTimeoutMs;
    if (d < kMinTimeoutMs)
        return kMinTimeoutMs;
    if (d > kMaxTimeoutMs)
        return kMaxTimeoutMs;
    // The limits above make the cast fit; a fraction is cut off, so 1500.9 gives 1500.
    return qint32(d);
}

// A blank condition is valid and matches as "no condition".
std::optional<QByteArray> conditionBytes(const QString &text)
{
    if (text.trimmed().isEmpty())
        return QByteArray();
    const std::optional<QByteArray> bytes = hexToBytes(text);
    // Text that is not blank but yields no bytes is an error. Returning it as empty would turn a
    // mistyped condition into "no condition", which can accept a reply as success.
    if (!bytes || bytes->isEmpty())
        return std::nullopt;
    return bytes;
}

bool isResponsePending(const QByteArray &bytes)
{
    // The second byte is not examined, so 7F 22 78 and 7F 2E 78 both count as a request for more
    // time.
    return bytes.size() >= 3 && quint8(bytes.at(0)) == 0x7F && quint8(bytes.at(2)) == 0x78;
}

} // namespace

// Looks for the conditions anywhere in the reply and tests failure first, so a reply containing
// both is a failure. With no condition at all, a reply that is not empty is a success. With only a
// failure condition, other replies leave the decision open and never count as success.
int ReplyRule::matchText(const QByteArray &bytes, const QString &encoding) const
{
    if (bytes.isEmpty())
        return NoDecision;
    if (!bytesMode) {
        const QString text = decodeText(bytes, encoding);
        if (!failureText.isEmpty() && text.contains(failureText, Qt::CaseSensitive))
            return Failure;
        if (successText.isEmpty())
            return failureText.isEmpty() ? Success : NoDecision;
        return text.contains(successText, Qt::CaseSensitive) ? Success : NoDecision;
    }
    if (!failureBytes.isEmpty() && bytes.contains(failureBytes))
        return Failure;
    if (successBytes.isEmpty())
        return failureBytes.isEmpty() ? Success : NoDecision;
    return bytes.contains(successBytes) ? Success : NoDecision;
}

// Conditions must match from the first byte here, unlike in matchText. The order is the same:
// failure first, then success.
int ReplyRule::matchBytes(const QByteArray &bytes, bool *pending) const
{
    // Cleared before anything else, so that the flag is valid on every return and holds nothing
    // from an earlier reply.
    if (pending)
        *pending = false;
    // With failure condition 7F, the reply 7F 22 78 sets pending and leaves the decision open,
    // while a later 7F 22 31 is a failure. With the condition 7F 22 78 the first reply already
    // fails. Without conditions such a reply is pending too, not a success.
    if (isResponsePending(bytes)) {
        // A device asking for more time ends the wait only when a condition was written for
        // exactly that answer; a short failure condition such as 7F is meant for the final
        // negative response that follows.
        const bool successForPending = !successBytes.isEmpty() && quint8(successBytes.at(0)) == 0x7F
                                       && bytes.startsWith(successBytes);
        const bool failureForPending = failureBytes.size() >= 3 && bytes.startsWith(failureBytes);
        if (!successForPending && !failureForPending) {
            if (pending)
                *pending = true;
            return NoDecision;
        }
    }
    if (!failureBytes.isEmpty() && bytes.startsWith(failureBytes))
        return Failure;
    if (successBytes.isEmpty())
        return failureBytes.isEmpty() ? Success : NoDecision;
    return bytes.startsWith(successBytes) ? Success : NoDecision;
}

namespace CommandEncoder {

// Reads the conditions according to the send mode: HEX and CAN compare bytes, the other modes
// text. An unreadable CAN identifier or byte condition gives no rule at all, so that a wait never
// runs with half of its conditions.
std::optional<ReplyRule> replyRule(const QJsonObject &properties, QString *error)
{
    ReplyRule rule;
    rule.timeoutMs = timeoutOf(properties);
    const SendMode mode = sendModeOf(properties);
    rule.isCan = mode == SendMode::Can;
    rule.bytesMode = mode == SendMode::Hex || mode == SendMode::Can;

    if (rule.isCan) {
        const QString idText = propertyText(properties, QStringLiteral("replyCanId")).trimmed();
        // A blank identifier is allowed and leaves hasCanId false.
        if (!idText.isEmpty()) {
            const std::optional<CanId> id = parseCanId(idText, error);
            if (!id)
                return std::nullopt;
            rule.canId = id->id;
            rule.canIdExtended = id->extended;
            rule.hasCanId = true;
        }
    }

    const QString success = stringProperty(properties, QStringLiteral("replySuccess"));
    const QString failure = stringProperty(properties, QStringLiteral("replyFailure"));
    if (!rule.bytesMode) {
        // The texts are kept untrimmed, so leading and trailing spaces are part of the condition.
        rule.successText = success;
        rule.failureText = failure;
    } else {
        const std::optional<QByteArray> successBytes = conditionBytes(success);
        if (!successBytes) {
            if (error)
                *error = translateText("成功条件不是有效的 HEX 字节");
            return std::nullopt;
        }
        const std::optional<QByteArray> failureBytes = conditionBytes(failure);
        if (!failureBytes) {
            if (error)
                *error = translateText("失败条件不是有效的 HEX 字节");
            return std::nullopt;
        }
        rule.successBytes = *successBytes;
        rule.failureBytes = *failureBytes;
    }

    rule.successMessage = stringProperty(properties, QStringLiteral("replySuccessText")).trimmed();
    // A message made only of spaces counts as missing, because it was trimmed above.
    if (rule.successMessage.isEmpty())
        rule.successMessage = translateText("设置成功");
    rule.failureMessage = stringProperty(properties, QStringLiteral("replyFailureText")).trimmed();
    if (rule.failureMessage.isEmpty())
        rule.failureMessage = translateText("设置失败");
    return rule;
}

// A reply can be matched only to a command that goes out once, so hold-to-jog and periodic
// commands are excluded, as are send modes other than text, JSON, HEX and CAN.
bool supportsReply(const QJsonObject &properties)
{
    if (isHoldToJog(properties))
        return false;
    const SendMode mode = sendModeOf(properties);
    if (mode != SendMode::Text && mode != SendMode::Json && mode != SendMode::Hex && mode != SendMode::Can)
        return false;
    if (periodMs(properties) != 0)
        return false;
    // A CAN cycle makes the link repeat the frame; a command sent on press goes out once.
    if (mode == SendMode::Can && triggerMode(properties) != triggerModeOptions().at(2)) {
        const IntResult cycle = intProperty(properties, QStringLiteral("canCycle"), 0);
        // A cycle that is not a valid integer does not count as repeating.
        if (cycle.ok && cycle.value > 0)
            return false;
    }
    return true;
}

bool waitForReply(const QJsonObject &properties)
{
    // Only a JSON true switches waiting on; a text "true" or the number 1 reads as false. A stored
    // true has no effect on a command that supportsReply excludes.
    return supportsReply(properties) && properties.value(QStringLiteral("waitForReply")).toBool(false);
}

} // namespace CommandEncoder

} // namespace vtl
