/*
 * Turns a proposed binding in loose spelling into one merged over the binding already held.
 * Aliases and short forms are folded into their stored keys first, so that the merge sees one key
 * for each setting. Parse mode, expression and CAN byte order are rewritten afterwards on the
 * merged result, which means values that came from the held binding are normalized too.
 */
#include "services/ai/aibindingnormalize.h"

#include "core/binding/bindingobject.h"

#include <QRegularExpression>

namespace vtl {

namespace {

const QLatin1String kParseMode("parseMode");
const QLatin1String kRegIndex("regIndex");
const QLatin1String kMbRegIndex("mbRegIndex");
const QLatin1String kS7("s7");
const QLatin1String kS7DataType("s7DataType");
const QLatin1String kDataType("dataType");
const QLatin1String kAddress("address");
const QLatin1String kExpression("expression");
const QLatin1String kCanByteOrder("canByteOrder");

} // namespace

QJsonObject mergePatchObject(QJsonObject base, const QJsonObject &patch)
{
    // The merge is one level deep: an object in the patch replaces the stored object instead of
    // mixing with it. base is a copy, so the caller's object stays as it was.
    for (auto it = patch.constBegin(); it != patch.constEnd(); ++it) {
        if (it.value().isNull())
            base.remove(it.key());
        else
            base.insert(it.key(), it.value());
    }
    return base;
}

QString normalizeParseMode(const QString &mode)
{
    const QString m = mode.trimmed();
    // Exact, case-sensitive match; the forms are decoded as UTF-8 because some are Chinese labels.
    auto is = [&m](std::initializer_list<const char *> forms) {
        for (const char *form : forms) {
            if (m == QString::fromUtf8(form))
                return true;
        }
        return false;
    };
    // A missing or non-string mode arrives here as an empty string, so key-value is the default.
    if (is({"", "键值", "keyValue", "key_value", "kv"}))
        return kParseModeKeyValue;
    if (is({"HEX字节", "HEX", "hex", "hexBytes"}))
        return kParseModeHexBytes;
    if (is({"数据点", "dataPoint", "point"}))
        return kParseModeDataPoint;
    if (is({"json", "jsonPath"}))
        return kParseModeJsonPath;
    if (m.compare(kParseModeModbus, Qt::CaseInsensitive) == 0)
        return kParseModeModbus;
    if (m.compare(kParseModeS7, Qt::CaseInsensitive) == 0)
        return kParseModeS7;
    if (is({"can", "canSignal"}))
        return kParseModeCanSignal;
    // The named-signal label has a blank after CAN; the signal label has none.
    if (is({"CAN信号名称", "canField"}))
        return kParseModeCanSignalName;
    // An unknown mode passes through trimmed, not replaced by a default.
    return m;
}

QString normalizeExpression(const QString &expression)
{
    const QString trimmed = expression.trimmed();
    if (trimmed == QLatin1String("x") || trimmed == QLatin1String("value"))
        return QString();
    // Names of the expression language may hold any letters, so x inside 温度x is part
    // of a name: word characters are Unicode ones here.
    static const QRegularExpression bareX(QStringLiteral("\\bx\\b"),
                                          QRegularExpression::UseUnicodePropertiesOption);
    QString rewritten = trimmed;
    // Whole words only: "x * 2 + x" becomes "value * 2 + value", while "max" keeps its x.
    rewritten.replace(bareX, QStringLiteral("value"));
    return rewritten.trimmed();
}

QJsonObject normalizeBinding(const QJsonObject &base, QJsonObject proposed)
{
    // When both keys are proposed, mbRegIndex wins and the alias is dropped. A null alias becomes
    // a null mbRegIndex, so the merge removes the stored index.
    if (proposed.contains(kRegIndex)) {
        const QJsonValue index = proposed.take(kRegIndex);
        if (!proposed.contains(kMbRegIndex))
            proposed.insert(kMbRegIndex, index);
    }

    const QJsonValue s7 = proposed.value(kS7);
    if (s7.isString() || s7.isObject() || proposed.contains(kS7DataType)) {
        QJsonObject settings = s7.toObject();
        if (s7.isString())
            settings.insert(kAddress, s7.toString());
        if (proposed.contains(kS7DataType)) {
            const QJsonValue dataType = proposed.take(kS7DataType);
            if (!settings.contains(kDataType))
                settings.insert(kDataType, dataType);
        }
        // Merged here because the outer merge would replace s7 whole. With {address: A, dataType:
        // INT} held and "B" proposed, the result is {address: B, dataType: INT}.
        proposed.insert(kS7, mergePatchObject(base.value(kS7).toObject(), settings));
    }

    QJsonObject result = mergePatchObject(base, proposed);
    // Must come before the mode is written, or an empty binding would gain a parseMode.
    if (result.isEmpty())
        return result;

    QString mode = normalizeParseMode(result.value(kParseMode).toString());
    // Only without a stored or proposed mode do the fields decide, and the first match wins:
    // jsonPath together with byteOffset gives the JSON path mode.
    if (!result.contains(kParseMode)) {
        if (result.contains(QLatin1String("jsonPath")))
            mode = kParseModeJsonPath;
        else if (result.contains(QLatin1String("byteOffset")))
            mode = kParseModeHexBytes;
        else if (result.contains(kMbRegIndex))
            mode = kParseModeModbus;
        else if (result.contains(kS7))
            mode = kParseModeS7;
    }
    result.insert(kParseMode, mode);

    if (result.contains(kExpression)) {
        const QString expression = normalizeExpression(result.value(kExpression).toString());
        // A bare "x" or "value" normalizes to empty, which also clears an expression held before.
        if (expression.isEmpty())
            result.remove(kExpression);
        else
            result.insert(kExpression, expression);
    }

    // An order that matches neither pair stays as it is.
    if (result.contains(kCanByteOrder)) {
        const QString order = result.value(kCanByteOrder).toString();
        if (order == QLatin1String("little_endian") || order == kByteOrderLittleEndian)
            result.insert(kCanByteOrder, QStringLiteral("Intel"));
        else if (order == QLatin1String("big_endian") || order == kByteOrderBigEndian)
            result.insert(kCanByteOrder, QStringLiteral("Motorola MSB"));
    }
    return result;
}

} // namespace vtl
