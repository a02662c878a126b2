#include "core/binding/bindingobject.h"

#include "core/catalog/catalogoptions.h"
#include "core/catalog/industrialcatalog.h"
#include "core/i18n/translator.h"

#include <QHash>
#include <QList>
#include <QLocale>
#include <array>

namespace vtl {

namespace {

QString curveKey(int curveIndex, const QString &key)
{
    return QStringLiteral("_curve_%1_").arg(curveIndex) + key;
}

} // namespace

QString bindingParseMode(const QJsonObject &binding)
{
    const QJsonValue mode = binding.value(QLatin1String("parseMode"));
    return mode.isString() ? mode.toString() : kParseModeKeyValue;
}

QString jsonValueText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double:
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return QString();
    }
}

bool isPerChannelTiming(const QJsonObject &properties)
{
    return properties.value(QLatin1String("timingSource")).toString()
        == QString::fromUtf8(QT_TRANSLATE_NOOP("vtl", "逐路绑定"));
}

QJsonObject readBindingObject(const QJsonObject &properties, int curveIndex)
{
    struct Key
    {
        const char *name;
        QJsonValue defaultValue;
    };
    // Built once: a curve usually sets a few keys, so it starts from the defaults and
    // replaces only those, instead of inserting every key into an empty object.
    static const QList<Key> keys = [] {
        const QString empty;
        return QList<Key>{
            {"parseMode", QJsonValue()}, // per chart, below
            {"sourceCardId", empty},
            {"sourceEndpoint", empty},
            {"s7", QJsonObject()},
            {"expression", empty},
            {"key", empty},
            {"jsonPath", empty},
            {"byteOffset", 0},
            {"dataType", QStringLiteral("float32")},
            {"byteOrder", kByteOrderBigEndian},
            {"frameHeader", empty},
            {"frameTail", empty},
            {"mbRegIndex", 0},
            {"mbBit", -1},
            {"mbDataType", QStringLiteral("uint16")},
            {"mbRegOrder", QStringLiteral("大端(AB CD)")},
            {"mbFcFilter", -1},
            {"mbSlaveFilter", -1},
            {"mbPeriod", 0},
            {"mbArea", QStringLiteral("保持寄存器")},
            {"canId", empty},
            {"canPrefix", empty},
            {"canStartBit", 0},
            {"canBitLength", 8},
            {"canByteOrder", QStringLiteral("Intel")},
            {"canSigned", false},
            {"canValueType", empty},
        };
    }();
    static const std::array<QJsonObject, 2> defaults = [] {
        QJsonObject plain;
        for (const Key &k : keys)
            plain.insert(QLatin1String(k.name), k.defaultValue);
        QJsonObject perChannel = plain;
        plain.insert(QLatin1String("parseMode"), kParseModeKeyValue);
        perChannel.insert(QLatin1String("parseMode"), kParseModeUnbound);
        return std::array<QJsonObject, 2>{plain, perChannel};
    }();

    const QString prefix = QStringLiteral("_curve_%1_").arg(curveIndex);
    QJsonObject binding = defaults[isPerChannelTiming(properties) ? 1 : 0];
    for (const Key &k : keys) {
        const QLatin1String name(k.name);
        // The chart stores the register address under its older name.
        const QJsonValue v =
            properties.value(prefix + (name == QLatin1String("mbRegIndex") ? QLatin1String("regIndex") : name));
        if (!v.isUndefined() && !v.isNull())
            binding.insert(name, v);
    }
    // Copied as they are: validation tells an absent key from a null one.
    for (const char *name : {"mbScale", "mbOffset", "mbAccess", "mbWriteFunc", "mbMapKey",
                             "mbPollEnableParameter", "mbPollPeriodParameter"}) {
        const QString key = prefix + QLatin1String(name);
        if (properties.contains(key))
            binding.insert(QLatin1String(name), properties.value(key));
    }
    for (const char *name : {"canFactor", "canOffset"}) {
        const QJsonValue v = properties.value(prefix + QLatin1String(name));
        if (!v.isUndefined() && !v.isNull())
            binding.insert(QLatin1String(name), v);
    }
    return binding;
}

QString channelDisplayName(const QJsonObject &properties, int curveIndex)
{
    const QJsonValue name = properties.value(curveKey(curveIndex, QStringLiteral("name")));
    if (name.isString() && !name.toString().isEmpty())
        return name.toString();
    if (isPerChannelTiming(properties)) {
        const QString key = jsonValueText(properties.value(curveKey(curveIndex, QStringLiteral("key"))));
        const QString mode =
            jsonValueText(properties.value(curveKey(curveIndex, QStringLiteral("parseMode"))));
        if (!key.isEmpty() && mode == kParseModeCanSignalName)
            return key.mid(key.lastIndexOf(QLatin1Char('.')) + 1);
        if (!key.isEmpty() && mode == kParseModeDataPoint)
            return key;
        return translateText("通道 %1").arg(curveIndex + 1);
    }
    return translateText("曲线%1").arg(curveIndex + 1);
}

bool isIndustrialSymbol(const QString &widgetType)
{
    return industrialCatalogIndex().contains(widgetType);
}

bool widgetSupportsMode(const QString &widgetType, QStringView parseMode)
{
    if (!isIndustrialSymbol(widgetType))
        return true;
    return parseMode == kParseModeUnbound || parseMode == kParseModeKeyValue
        || parseMode == kParseModeJsonPath || parseMode == kParseModeDataPoint;
}

QStringList modbusAreaLabels()
{
    return catalogoptions::modbusAreaLabels();
}

QString modbusAreaCode(const QString &label)
{
    static const QHash<QString, QString> codes{
        {QString::fromUtf8(QT_TRANSLATE_NOOP("vtl", "保持寄存器")), QStringLiteral("hr")},
        {QString::fromUtf8(QT_TRANSLATE_NOOP("vtl", "输入寄存器")), QStringLiteral("ir")},
        {QString::fromUtf8(QT_TRANSLATE_NOOP("vtl", "线圈")), QStringLiteral("co")},
        {QString::fromUtf8(QT_TRANSLATE_NOOP("vtl", "离散输入")), QStringLiteral("di")},
    };
    return codes.value(label);
}

QString modbusAreaLabelOfCode(const QString &code)
{
    for (const QString &label : modbusAreaLabels()) {
        if (modbusAreaCode(label) == code)
            return label;
    }
    return QString();
}

QList<MessageFieldPath> messageFieldPaths(const Message &message)
{
    QList<MessageFieldPath> out;
    for (const Message::Entry &entry : message.entries())
        appendFieldPaths(out, entry.first, entry.second, false);
    return out;
}

void appendFieldPaths(QList<MessageFieldPath> &out, const QString &path, const QVariant &value,
                      bool nested)
{
    out.append(MessageFieldPath{path, value, nested});
    // A top-level name with a dot could not be told apart from a path into it.
    if (!nested && (path.isEmpty() || path.contains(QLatin1Char('.'))))
        return;
    if (value.typeId() == QMetaType::QVariantMap) {
        const QVariantMap map = value.toMap();
        for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
            if (it.key().isEmpty() || it.key().contains(QLatin1Char('.')))
                continue;
            appendFieldPaths(out, path + QLatin1Char('.') + it.key(), it.value(), true);
        }
    } else if (value.typeId() == QMetaType::QVariantList) {
        const QVariantList list = value.toList();
        for (qsizetype i = 0; i < list.size(); ++i)
            appendFieldPaths(out, path + QLatin1Char('.') + QString::number(i), list.at(i), true);
    }
}

} // namespace vtl
