/*
 * Supplies the texts that choice properties offer and reads some stored properties back as flags
 * or numbers. The function code, Modbus data type, register order and bit action texts are fetched
 * from CommandEncoder on each call, and the remaining lists are literals here. Stored values are
 * compared as exact text, so rewording an option cuts off properties saved with the old wording.
 */
#include "core/catalog/catalogoptions.h"

#include "core/command/modbusvalue.h"

#include <QJsonValue>
#include <cmath>

namespace vtl::catalogoptions {

QStringList functionCodeLabels(const QList<int> &codes)
{
    return CommandEncoder::functionCodeLabels(codes);
}

int functionCodeFromLabel(const QString &label)
{
    return CommandEncoder::functionCodeFromLabel(label);
}

QStringList modbusDataTypeNames()
{
    return CommandEncoder::modbusDataTypeNames();
}

QStringList registerOrderLabels()
{
    QStringList labels;
    for (const CommandEncoder::RegisterOrderEntry &entry : CommandEncoder::registerOrderTable())
        labels.append(entry.label);
    return labels;
}

QStringList bitActionLabels()
{
    return CommandEncoder::bitActionLabels();
}

QStringList fieldDataTypeNames()
{
    // The HEX text comes first and the numeric types follow, so a type added to
    // numericFieldTypeNames shows up in both lists.
    return QStringList{QStringLiteral("HEX字符串")} + numericFieldTypeNames();
}

QStringList numericFieldTypeNames()
{
    return {QStringLiteral("uint8"),  QStringLiteral("int8"),  QStringLiteral("uint16"),
            QStringLiteral("int16"),  QStringLiteral("uint32"), QStringLiteral("int32"),
            QStringLiteral("float32")};
}

QStringList modbusAreaLabels()
{
    // The order matters: slaveTableRows takes entries 0 and 1 as the register areas and the first
    // one as its default.
    return {QStringLiteral("保持寄存器"), QStringLiteral("输入寄存器"), QStringLiteral("线圈"),
            QStringLiteral("离散输入")};
}

QStringList lineEndingOptions()
{
    // Escape texts, not control characters: "\\r\\n" is four characters.
    return {QStringLiteral("无"), QStringLiteral("\\r\\n"), QStringLiteral("\\n"),
            QStringLiteral("\\r")};
}

QStringList canBitrateList()
{
    return {QStringLiteral("10k"),  QStringLiteral("20k"),  QStringLiteral("50k"),
            QStringLiteral("100k"), QStringLiteral("125k"), QStringLiteral("250k"),
            QStringLiteral("500k"), QStringLiteral("800k"), QStringLiteral("1M")};
}

QStringList canFdDataBitrateList()
{
    return {QStringLiteral("1M"), QStringLiteral("2M"), QStringLiteral("4M"), QStringLiteral("5M"),
            QStringLiteral("8M")};
}

QStringList canTransportNames()
{
    return {QStringLiteral("关闭"), QStringLiteral("J1939"), QStringLiteral("GB/T 27930"),
            QStringLiteral("ISO-TP")};
}

QStringList isoTpRoleNames()
{
    // The first entry is the default role of the CAN card.
    return {QStringLiteral("诊断仪 (Tester)"), QStringLiteral("模拟节点 (ECU)"),
            QStringLiteral("仅监听")};
}

bool isModbusOrS7Mode(const QString &commandMode)
{
    return commandMode == QLatin1String("Modbus") || commandMode == QLatin1String("S7");
}

bool isModbusMultiWrite(const QJsonObject &properties)
{
    // The mode is tested as well because "mbFunc" alone does not show that Modbus is in use. An
    // absent label reads as function 6 and gives false.
    return properties.value(QLatin1String("commandMode")).toString() == QLatin1String("Modbus")
        && functionCodeFromLabel(properties.value(QLatin1String("mbFunc")).toString()) == 16;
}

bool isHoldToJog(const QJsonObject &properties)
{
    return properties.value(QLatin1String("triggerMode")).toString() == QStringLiteral("按住点动");
}

// Accepts a bool, a number or a text. Numbers are cut toward zero, so 3.9 gives 3, whereas a text
// must be a whole number: " 7 " gives 7 and "3.9" gives -1.
int modbusBit(const QJsonObject &properties)
{
    const QJsonValue v = properties.value(QLatin1String("mbBit"));
    double bit = -1;
    if (v.isBool()) {
        bit = v.toBool() ? 1 : 0;
    } else if (v.isDouble()) {
        if (!std::isfinite(v.toDouble()))
            return -1;
        bit = std::trunc(v.toDouble());
    } else if (v.isString()) {
        bool ok = false;
        const qlonglong n = v.toString().trimmed().toLongLong(&ok);
        if (!ok)
            return -1;
        bit = double(n);
    } else {
        return -1;
    }
    // The range is tested while the value is still a double, so a huge number such as 1e300 is
    // refused before the conversion to int, which could not hold it.
    return bit >= 0 && bit <= 15 ? int(bit) : -1;
}

} // namespace vtl::catalogoptions
