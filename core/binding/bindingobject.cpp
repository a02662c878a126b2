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

namespace {

// How a curve's binding key is read from the flat "_curve_<index>_<name>" properties.
enum class CurveKeyRule {
    NotNull, // taken when present and not null, over the default
    AsIs,    // taken when present, null included: validation tells an absent key from a null one
};

struct CurveKey
{
    const char *name;       // key of the binding object
    const char *stored;     // the <name> of the property
    QJsonValue defaultValue; // undefined: no default
    CurveKeyRule rule;
};

const QList<CurveKey> &curveKeys()
{
    // Built once. "parseMode" has its default per chart, below.
    static const QList<CurveKey> keys = [] {
        const QString empty;
        const QJsonValue none(QJsonValue::Undefined);
        using R = CurveKeyRule;
        return QList<CurveKey>{
            {"parseMode", "parseMode", QJsonValue(), R::NotNull},
            {"sourceCardId", "sourceCardId", empty, R::NotNull},
            {"sourceEndpoint", "sourceEndpoint", empty, R::NotNull},
            {"s7", "s7", QJsonObject(), R::NotNull},
            {"expression", "expression", empty, R::NotNull},
            {"key", "key", empty, R::NotNull},
            {"jsonPath", "jsonPath", empty, R::NotNull},
            {"byteOffset", "byteOffset", 0, R::NotNull},
            {"dataType", "dataType", QStringLiteral("float32"), R::NotNull},
            {"byteOrder", "byteOrder", kByteOrderBigEndian, R::NotNull},
            {"frameHeader", "frameHeader", empty, R::NotNull},
            {"frameTail", "frameTail", empty, R::NotNull},
            // The chart stores the register address under its older name.
            {"mbRegIndex", "regIndex", 0, R::NotNull},
            {"mbBit", "mbBit", -1, R::NotNull},
            {"mbDataType", "mbDataType", QStringLiteral("uint16"), R::NotNull},
            {"mbRegOrder", "mbRegOrder", QStringLiteral("大端(AB CD)"), R::NotNull},
            {"mbFcFilter", "mbFcFilter", -1, R::NotNull},
            {"mbSlaveFilter", "mbSlaveFilter", -1, R::NotNull},
            {"mbPeriod", "mbPeriod", 0, R::NotNull},
            {"mbArea", "mbArea", QStringLiteral("保持寄存器"), R::NotNull},
            {"canId", "canId", empty, R::NotNull},
            {"canPrefix", "canPrefix", empty, R::NotNull},
            {"canStartBit", "canStartBit", 0, R::NotNull},
            {"canBitLength", "canBitLength", 8, R::NotNull},
            {"canByteOrder", "canByteOrder", QStringLiteral("Intel"), R::NotNull},
            {"canSigned", "canSigned", false, R::NotNull},
            {"canValueType", "canValueType", empty, R::NotNull},
            {"mbScale", "mbScale", none, R::AsIs},
            {"mbOffset", "mbOffset", none, R::AsIs},
            {"mbAccess", "mbAccess", none, R::AsIs},
            {"mbWriteFunc", "mbWriteFunc", none, R::AsIs},
            {"mbMapKey", "mbMapKey", none, R::AsIs},
            {"mbPollEnableParameter", "mbPollEnableParameter", none, R::AsIs},
            {"mbPollPeriodParameter", "mbPollPeriodParameter", none, R::AsIs},
            {"canFactor", "canFactor", none, R::NotNull},
            {"canOffset", "canOffset", none, R::NotNull},
        };
    }();
    return keys;
}

// The binding every curve starts from: the defaults, with the chart's parse mode.
const QJsonObject &curveDefaults(const QJsonObject &properties)
{
    static const std::array<QJsonObject, 2> defaults = [] {
        QJsonObject plain;
        for (const CurveKey &k : curveKeys()) {
            if (!k.defaultValue.isUndefined())
                plain.insert(QLatin1String(k.name), k.defaultValue);
        }
        QJsonObject perChannel = plain;
        plain.insert(QLatin1String("parseMode"), kParseModeKeyValue);
        perChannel.insert(QLatin1String("parseMode"), kParseModeUnbound);
        return std::array<QJsonObject, 2>{plain, perChannel};
    }();
    return defaults[isPerChannelTiming(properties) ? 1 : 0];
}

void takeCurveValue(QJsonObject &binding, const CurveKey &key, const QJsonValue &value)
{
    if (value.isUndefined() || (key.rule == CurveKeyRule::NotNull && value.isNull()))
        return;
    binding.insert(QLatin1String(key.name), value);
}

// The slot of a "_curve_<index>_<name>" key and where its name starts; -1 for any other
// key. The index is written as QString::number writes it (no sign, no leading zero).
int curveSlotOf(QStringView key, qsizetype *nameAt)
{
    static const QLatin1String prefix("_curve_");
    if (!key.startsWith(prefix))
        return -1;
    qsizetype at = prefix.size();
    const qsizetype digits = at;
    qint64 slot = 0;
    while (at < key.size() && key.at(at).isDigit() && key.at(at).unicode() < 128) {
        slot = slot * 10 + (key.at(at).unicode() - '0');
        if (slot > 1000000)
            return -1;
        ++at;
    }
    if (at == digits || at >= key.size() || key.at(at) != u'_')
        return -1;
    if (key.at(digits) == u'0' && at - digits > 1)
        return -1;
    *nameAt = at + 1;
    return int(slot);
}

} // namespace

QJsonObject readBindingObject(const QJsonObject &properties, int curveIndex)
{
    const QString prefix = QStringLiteral("_curve_%1_").arg(curveIndex);
    QJsonObject binding = curveDefaults(properties);
    QString key = prefix;
    for (const CurveKey &k : curveKeys()) {
        key.truncate(prefix.size());
        key.append(QLatin1String(k.stored));
        takeCurveValue(binding, k, properties.value(key));
    }
    return binding;
}

QList<QJsonObject> readBindingObjects(const QJsonObject &properties, int slots)
{
    // One pass over the properties instead of one look-up per key and slot: a chart
    // sets a few keys of a few curves among many properties.
    static const QHash<QString, const CurveKey *> byStoredName = [] {
        QHash<QString, const CurveKey *> out;
        for (const CurveKey &k : curveKeys())
            out.insert(QLatin1String(k.stored), &k);
        return out;
    }();
    QList<QJsonObject> bindings(slots, curveDefaults(properties));
    for (auto it = properties.begin(); it != properties.end(); ++it) {
        const QString key = it.key();
        qsizetype nameAt = 0;
        const int slot = curveSlotOf(key, &nameAt);
        if (slot < 0 || slot >= slots)
            continue;
        const auto found = byStoredName.constFind(QStringView(key).mid(nameAt).toString());
        if (found != byStoredName.constEnd())
            takeCurveValue(bindings[slot], **found, it.value());
    }
    return bindings;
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

bool parseModeReadsMessages(QStringView parseMode)
{
    return parseMode != kParseModeDataPoint && parseMode != kParseModeHexBytes && parseMode != kParseModeCanSignal
        && parseMode != kParseModeS7;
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
