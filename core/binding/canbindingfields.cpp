/*
 * Reads the CAN keys of a binding's JSON object and turns them into a frame id plus a signal
 * definition, or into one message for the user. canBindingSignal parses the id first and then
 * calls canSignalFromBinding, which checks the prefix, fills the signal and validates it last. The
 * first failure ends the chain, so error holds a single problem. canBindingError runs that same
 * path and keeps only the message.
 */
#include "core/binding/canbindingfields.h"

#include "core/binding/bindingobject.h"
#include "core/binding/valueconversion.h"
#include "core/common/errortext.h"
#include "core/i18n/translator.h"
#include "core/parsing/hextext.h"

#include <QJsonValue>

namespace vtl {

namespace {

// Two digits for each of the 16 bytes a prefix may have.
constexpr int kMaxPrefixDigits = 32;


} // namespace

std::optional<QByteArray> parseCanPrefix(const QJsonObject &binding, QString *error)
{
    const QJsonValue v = binding.value(QLatin1String("canPrefix"));
    // Only a missing key means "no prefix"; a JSON null is not undefined and is refused below as a
    // non-string.
    if (v.isUndefined())
        return QByteArray();
    const auto bad = [error]() {
        return noValue(
            error, translateText("报文前缀须为有效的 HEX 字节（最多 16 字节），如 62 F1 90"));
    };
    if (!v.isString())
        return bad();
    const QString text = v.toString();
    // Whitespace is left out of the count: "62 F1 90" has 6 digits and goes on as 3 bytes, "62 F"
    // has 3 and is refused.
    int digits = 0;
    for (const QChar c : text) {
        if (!c.isSpace())
            ++digits;
    }
    // hexToBytes would complete an odd count with a leading zero; a prefix must be whole bytes.
    if (digits > kMaxPrefixDigits || digits % 2 != 0)
        return bad();
    const std::optional<QByteArray> bytes = hexToBytes(text);
    if (!bytes)
        return bad();
    return *bytes;
}

std::optional<CanSignalDef> canSignalFromBinding(const QJsonObject &binding, QString *error)
{
    // The prefix is only checked here and its bytes are not stored in the signal; a caller that
    // needs them calls parseCanPrefix itself.
    if (!parseCanPrefix(binding, error))
        return std::nullopt;

    CanSignalDef signal;
    // A missing, fractional or non-number entry becomes 0 instead of failing here, so validate at
    // the end has to judge it.
    const int startBit = jsonWholeInt(binding.value(QLatin1String("canStartBit"))).value_or(0);
    signal.startBit = startBit;
    signal.bitLength = jsonWholeInt(binding.value(QLatin1String("canBitLength"))).value_or(0);
    const QString valueType = jsonValueText(binding.value(QLatin1String("canValueType")));
    // The comparison is exact and case-sensitive; any other text, or no key, selects Integer.
    if (valueType == QLatin1String("ASCII"))
        signal.valueType = CanValueType::Ascii;
    else if (valueType == QLatin1String("float"))
        signal.valueType = CanValueType::Float;
    else if (valueType == QLatin1String("double"))
        signal.valueType = CanValueType::Double;
    else
        signal.valueType = CanValueType::Integer;

    // Named after the binding as written, so that a message points at what the user typed.
    signal.name = QStringLiteral("%1 %2|%3")
                      .arg(jsonValueText(binding.value(QLatin1String("canId"))),
                           QString::number(startBit), QString::number(signal.bitLength))
                      .trimmed();

    const QJsonValue orderValue = binding.value(QLatin1String("canByteOrder"));
    // A missing or non-string order counts as Intel, while a string other than the three known
    // ones is an error.
    const QString order = orderValue.isString() ? orderValue.toString() : QStringLiteral("Intel");
    if (order == QLatin1String("Motorola LSB")) {
        // For both Motorola spellings startBit ends up at the most significant bit, so only the
        // LSB form needs converting. The name built above keeps the start bit as it was entered.
        const std::optional<int> msb = motorolaMsbStartBit(startBit, signal.bitLength);
        if (!msb) {
            return noValue(
                error, translateText("按 Motorola LSB，起始位 %1、长度 %2 的信号会超出报文开头（第 0 字节之前）")
                           .arg(startBit)
                           .arg(signal.bitLength));
        }
        signal.startBit = *msb;
        signal.motorola = true;
    } else if (order == QLatin1String("Motorola MSB")) {
        signal.motorola = true;
    } else if (order != QLatin1String("Intel")) {
        return noValue(error, translateText("未知的字节序: %1").arg(order));
    }

    const QJsonValue signedValue = binding.value(QLatin1String("canSigned"));
    // The sign flag needs an Integer signal and a JSON true; the text "true" or the number 1
    // leaves the signal unsigned.
    signal.isSigned = signal.valueType == CanValueType::Integer && signedValue.isBool()
        && signedValue.toBool();
    const QJsonValue factor = binding.value(QLatin1String("canFactor"));
    const QJsonValue offset = binding.value(QLatin1String("canOffset"));
    // Only JSON numbers are taken: a factor written as the text "0.5" falls back to 1.0.
    signal.factor = factor.isDouble() ? factor.toDouble() : 1.0;
    signal.offset = offset.isDouble() ? offset.toDouble() : 0.0;

    // Has to stay last, because the byte order branch may have replaced startBit.
    if (!signal.validate(error))
        return std::nullopt;
    return signal;
}

std::optional<CanBindingSignal> canBindingSignal(const QJsonObject &binding, QString *error)
{
    // Parsed before the signal, so when both are wrong the message is about the id.
    const std::optional<CanId> id = parseCanId(jsonValueText(binding.value(QLatin1String("canId"))), error);
    if (!id)
        return std::nullopt;
    std::optional<CanSignalDef> signal = canSignalFromBinding(binding, error);
    if (!signal)
        return std::nullopt;
    return CanBindingSignal{*id, *signal};
}

QString canBindingError(const QJsonObject &binding)
{
    QString message;
    if (canBindingSignal(binding, &message))
        return QString();
    return message;
}

} // namespace vtl
