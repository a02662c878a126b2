#include "core/project/curvebinding.h"

#include "core/i18n/translator.h"
#include "core/parsing/hextext.h"

#include <QJsonValue>

namespace vtl {

int chartCurveSlots(const QString &type)
{
    if (type == QLatin1String("RealtimeChart"))
        return 8;
    if (type == QLatin1String("DigitalTimingChart"))
        return 32;
    return 0;
}

QJsonObject curveBinding(const QJsonObject &properties, int curveIndex)
{
    const QString prefix = QStringLiteral("_curve_%1_").arg(curveIndex);
    const auto look = [&](const QString &key) { return properties.value(prefix + key); };
    QJsonObject binding;
    const auto withDefault = [&](const QString &key, const QString &stored, const QJsonValue &fallback) {
        const QJsonValue v = look(stored);
        binding.insert(key, v.isUndefined() || v.isNull() ? fallback : v);
    };
    const bool perChannel = properties.value(QLatin1String("timingSource")).toString() == QStringLiteral("逐路绑定");
    withDefault(QStringLiteral("parseMode"), QStringLiteral("parseMode"),
                perChannel ? QStringLiteral("未绑定") : QStringLiteral("键值匹配"));
    const struct { const char *key; QJsonValue fallback; } plain[] = {
        {"sourceCardId", QString()}, {"sourceEndpoint", QString()}, {"s7", QJsonObject()},
        {"expression", QString()}, {"key", QString()}, {"jsonPath", QString()}, {"byteOffset", 0},
        {"dataType", QStringLiteral("float32")}, {"byteOrder", QStringLiteral("大端(BE)")},
        {"frameHeader", QString()}, {"frameTail", QString()},
    };
    for (const auto &entry : plain)
        withDefault(QLatin1String(entry.key), QLatin1String(entry.key), entry.fallback);
    withDefault(QStringLiteral("mbRegIndex"), QStringLiteral("regIndex"), 0);
    const struct { const char *key; QJsonValue fallback; } modbusAndCan[] = {
        {"mbBit", -1}, {"mbDataType", QStringLiteral("uint16")}, {"mbRegOrder", QStringLiteral("大端(AB CD)")},
        {"mbFcFilter", -1}, {"mbSlaveFilter", -1}, {"mbPeriod", 0}, {"mbArea", QStringLiteral("保持寄存器")},
        {"canId", QString()}, {"canPrefix", QString()}, {"canStartBit", 0}, {"canBitLength", 8},
        {"canByteOrder", QStringLiteral("Intel")}, {"canSigned", false}, {"canValueType", QString()},
    };
    for (const auto &entry : modbusAndCan)
        withDefault(QLatin1String(entry.key), QLatin1String(entry.key), entry.fallback);
    for (const char *key : {"mbScale", "mbOffset", "mbAccess", "mbWriteFunc", "mbMapKey", "mbPollEnableParameter",
                            "mbPollPeriodParameter"}) {
        const QJsonValue v = look(QLatin1String(key));
        if (!v.isUndefined())
            binding.insert(QLatin1String(key), v);
    }
    for (const char *key : {"canFactor", "canOffset"}) {
        const QJsonValue v = look(QLatin1String(key));
        if (!v.isUndefined() && !v.isNull())
            binding.insert(QLatin1String(key), v);
    }
    return binding;
}

QString canPrefixError(const QJsonObject &binding)
{
    const QString text = binding.value(QLatin1String("canPrefix")).toString().trimmed();
    if (text.isEmpty())
        return {};
    const std::optional<QByteArray> bytes = hexToBytes(text);
    if (bytes && bytes->size() <= 16)
        return {};
    return translateText("报文前缀须为有效的 HEX 字节（最多 16 字节），如 62 F1 90");
}

} // namespace vtl
