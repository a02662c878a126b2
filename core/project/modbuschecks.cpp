/*
 * Checks the Modbus settings of a widget: its read binding, its write command and, for charts that
 * bind per curve, each curve's own copy of the fields. checkModbusBinding drives the checks and
 * stops at the first problem, and modbusBindingError offers the same result as text. The field
 * rules shared by a binding and a curve sit in checkModbusWriteFields and
 * checkModbusEncodingChoices. Two further functions answer questions about a command's properties:
 * which values an FC16 command writes, and whether a command changes a single register bit.
 */
#include "core/project/modbuschecks.h"

#include "core/binding/bindingobject.h"
#include "core/catalog/catalogoptions.h"
#include "core/command/commandencoder.h"
#include "core/command/modbusvalue.h"
#include "core/common/errortext.h"
#include "core/i18n/translator.h"
#include "core/project/curvebinding.h"
#include "core/project/jsonread.h"
#include "core/project/widgetsettingchecks.h"

#include <cmath>

namespace vtl {

namespace {

using jsonread::k;

// Translates at run time. Callers wrap the literal in QT_TRANSLATE_NOOP so that Qt's tools still
// find it for the "vtl" context.
QString labelledMessage(const QString &label, const char *text)
{
    return label + QStringLiteral(" · ") + translateText(text);
}

// Treats an explicit null like a missing key. The write field checks below do not use it and
// mostly test for undefined instead.
bool present(const QJsonObject &object, const QString &key)
{
    return object.contains(key) && !object.value(key).isNull();
}

// Callers pick a fallback outside the valid range or equal to the default, so a bad value needs no
// branch of its own.
int wholeOr(const QJsonValue &value, int fallback)
{
    return isWholeNumber(value) ? int(value.toDouble()) : fallback;
}

// Both limits are inclusive and compared as doubles, so a large number is judged before any
// conversion to int.
bool wholeWithin(const QJsonValue &value, double lowest, double highest)
{
    return isWholeNumber(value) && value.toDouble() >= lowest && value.toDouble() <= highest;
}

QString joinedAreas()
{
    return modbusAreaLabels().join(translateText("、"));
}

} // namespace

// The values of a multiple-register write, or an empty list for any other kind of command.
// commandInputs wins as soon as the key exists, even when its list is empty; mbWriteInputs is read
// only without it.
QJsonArray fc16WriteInputs(const QJsonObject &properties)
{
    if (CommandEncoder::commandKind(properties) != CommandKind::ModbusMulti)
        return {};
    if (properties.contains(QLatin1String("commandInputs")))
        return properties.value(QLatin1String("commandInputs")).toArray();
    return properties.value(QLatin1String("mbWriteInputs")).toArray();
}

// A toggle switch tells by its area that it writes one bit. Other widgets tell by function 6
// (write single register) together with a bit: bit 3 gives true, bit -1 gives false.
bool usesRegisterBitCommand(const QString &type, const QJsonObject &properties)
{
    if (jsonread::text(properties, QLatin1String("commandMode")) != QLatin1String("Modbus"))
        return false;
    if (type == QLatin1String("ToggleSwitch"))
        return jsonread::text(properties, QLatin1String("mbArea")) == QStringLiteral("保持寄存器位");
    return CommandEncoder::functionCodeFromLabel(jsonread::text(properties, QLatin1String("mbFunc"))) == 6
        && CommandEncoder::modbusBit(properties) != -1;
}

// A missing or null bit is valid. Bits run up to 15 because a Modbus register has 16 of them;
// lowest is -1 where "no bit" is a permitted choice and 0 where a bit has to be named.
bool isInvalidModbusBit(const QJsonValue &value, int lowest)
{
    if (value.isUndefined() || value.isNull())
        return false;
    return !wholeWithin(value, lowest, 15);
}

// The prefix lets the same check serve plain keys (empty prefix) and curve keys such as
// "_curve_0_mbDataType".
bool checkModbusEncodingChoices(const QString &label, QString *error, const QJsonObject &object,
                                const QString &prefix)
{
    return checkChoice(object, prefix + QStringLiteral("mbDataType"), catalogoptions::modbusDataTypeNames(), label,
                       error)
        && checkChoice(object, prefix + QStringLiteral("mbRegOrder"), catalogoptions::registerOrderLabels(), label,
                       error);
}

// Reads plain, unprefixed keys, so a curve's fields have to be passed in as an object of their
// own. The first half applies to any parse mode; the match of area, access and function applies
// only to Modbus.
bool checkModbusWriteFields(const QJsonObject &binding, const QString &label, QString *error)
{
    // Each key looked up once: a missing key reads as undefined.
    for (const char *key : {"mbPollEnableParameter", "mbPollPeriodParameter"}) {
        const QJsonValue v = binding.value(k(key));
        if (!v.isUndefined() && !v.isString())
            return setError(error, fieldTypeError(label, QLatin1String(key)));
    }
    if (const QJsonValue v = binding.value(k("mbScale")); !v.isUndefined()) {
        // Null is not undefined, so an explicit null is refused here, as are zero and infinite
        // values.
        if (!v.isDouble() || !std::isfinite(v.toDouble()) || v.toDouble() == 0)
            return setError(error, labelledMessage(label, QT_TRANSLATE_NOOP("vtl", "缩放系数必须为有限非零数值")));
    }
    if (const QJsonValue v = binding.value(k("mbOffset")); !v.isUndefined()) {
        if (!v.isDouble() || !std::isfinite(v.toDouble()))
            return setError(error, labelledMessage(label, QT_TRANSLATE_NOOP("vtl", "偏移量必须为有限数值")));
    }
    const QJsonValue accessValue = binding.value(k("mbAccess"));
    const bool hasAccess = !accessValue.isUndefined();
    const QString access = jsonread::text(accessValue);
    if (hasAccess && access != k("R") && access != k("RW") && access != k("W"))
        return setError(error, labelledMessage(label, QT_TRANSLATE_NOOP("vtl", "无效的 Modbus 访问权限")));
    if (const QJsonValue v = binding.value(k("mbMapKey")); !v.isUndefined() && !v.isString())
        return setError(error, fieldTypeError(label, QStringLiteral("mbMapKey")));
    const QJsonValue writeFuncValue = binding.value(k("mbWriteFunc"));
    const bool hasWriteFunc = !writeFuncValue.isUndefined();
    // Anything but a whole number becomes 0, which is none of the three codes and fails below. In
    // Modbus 5 writes a single coil, 6 a single register and 16 several registers.
    const int writeFunc = wholeOr(writeFuncValue, 0);
    if (hasWriteFunc && writeFunc != 5 && writeFunc != 6 && writeFunc != 16)
        return setError(error, translateText("%1 的 mbWriteFunc 必须为 5、6 或 16").arg(label));
    // Bindings with neither mbAccess nor mbWriteFunc state nothing about writing, so there is
    // nothing to match.
    if (jsonread::text(binding, k("parseMode")) != k("Modbus") || (!hasAccess && !hasWriteFunc))
        return true;
    const QJsonValue areaValue = binding.value(k("mbArea"));
    // A missing area counts as holding registers, the one register area that can be written.
    const QString area = modbusAreaCode(areaValue.isString() ? areaValue.toString() : QStringLiteral("保持寄存器"));
    if ((area == k("di") || area == k("ir")) && (access == k("RW") || access == k("W")))
        return setError(error, labelledMessage(label, QT_TRANSLATE_NOOP("vtl", "输入寄存器和离散输入只允许读取")));
    if (hasWriteFunc) {
        const QJsonValue typeValue = binding.value(k("mbDataType"));
        const QString dataType = typeValue.isUndefined() ? QStringLiteral("uint16") : jsonread::text(typeValue);
        // Missing settings take their defaults first: no bit (-1) and uint16. Area, bit and data
        // type together decide whether the function code fits.
        if (!CommandEncoder::modbusFunctionFitsPoint(area, wholeOr(binding.value(k("mbBit")), -1), dataType, writeFunc))
            return setError(error, labelledMessage(label, QT_TRANSLATE_NOOP("vtl", "写入功能码与区域或寄存器宽度不匹配")));
    }
    return true;
}

bool checkModbusBinding(const QJsonObject &widget, QString *error)
{
    return checkModbusBinding(WidgetEntry(widget), error);
}

// Works in three parts: the binding, the command properties and the curves. The parts are
// independent, so a widget may read by Modbus, write by it, or both.
bool checkModbusBinding(const WidgetEntry &widget, QString *error)
{
    const QString &id = widget.id;
    const QString &type = widget.type;
    const QJsonObject &binding = widget.binding;
    const QJsonObject &props = widget.properties;
    const QStringList areas = modbusAreaLabels();

    if (!checkModbusWriteFields(binding, id, error))
        return false;
    if (jsonread::text(binding, k("parseMode")) == k("Modbus")) {
        if (present(binding, QStringLiteral("mbArea")) && !areas.contains(jsonread::text(binding, k("mbArea"))))
            return setError(error, translateText("控件 %1 的 mbArea 只能是 %2").arg(id, joinedAreas()));
        const QJsonValue period = binding.value(k("mbPeriod"));
        // A binding with mbMapKey belongs to a data point and has a wider range: 60001 passes here
        // but fails in the branch below. Null is refused here yet accepted there.
        if (binding.contains(k("mbMapKey"))) {
            if (!period.isUndefined() && !wholeWithin(period, 0, 2147483647.0))
                return setError(error, translateText("数据点 %1 的采集周期必须为非负整数").arg(id));
        } else if (!period.isUndefined() && !period.isNull() && !wholeWithin(period, 0, 60000)) {
            return setError(error, translateText("控件 %1 的 mbPeriod 必须是 0–60000 的整数").arg(id));
        }
        if (isInvalidModbusBit(binding.value(k("mbBit")), -1))
            return setError(error, translateText("控件 %1 的 mbBit 必须是 -1–15 的整数").arg(id));
        if (!checkModbusEncodingChoices(id, error, binding, QString()))
            return false;
    }
    if (jsonread::text(props, k("commandMode")) == k("Modbus")) {
        // A toggle switch that writes a register bit has to name a real one, so -1 is refused. In
        // its other areas mbBit is not looked at.
        if (type == k("ToggleSwitch")) {
            if (jsonread::text(props, k("mbArea")) == QStringLiteral("保持寄存器位")
                && isInvalidModbusBit(props.value(k("mbBit")), 0))
                return setError(error, translateText("控件 %1 的 mbBit 必须是 0–15 的整数").arg(id));
        } else if (isInvalidModbusBit(props.value(k("mbBit")), -1)) {
            return setError(error, translateText("控件 %1 的 mbBit 必须是 -1–15 的整数").arg(id));
        }
        const QStringList actions = catalogoptions::bitActionLabels();
        if (present(props, QStringLiteral("mbBitAction")) && !actions.contains(jsonread::text(props, k("mbBitAction"))))
            return setError(error, translateText("控件 %1 的 mbBitAction 只能是 %2")
                                   .arg(id, actions.join(translateText("、"))));
        if (!checkModbusEncodingChoices(id, error, props, QString()))
            return false;
        const QJsonArray inputs = fc16WriteInputs(props);
        const QStringList dataTypes = catalogoptions::modbusDataTypeNames();
        // Rows without a data type pass. The message counts from 1, so i = 0 is row 1.
        for (qsizetype i = 0; i < inputs.size(); ++i) {
            const QJsonObject input = inputs.at(i).toObject();
            if (present(input, QStringLiteral("dataType")) && !dataTypes.contains(jsonread::text(input, k("dataType"))))
                return setError(error, translateText("第 %1 行的数据类型不适用于 FC16，请选择寄存器数据类型").arg(i + 1));
        }
    }
    // Only these charts keep separate bindings per curve in their properties; for other widgets
    // the check ends here.
    const bool perCurve = type == k("RealtimeChart")
        || (type == k("DigitalTimingChart") && isPerChannelTiming(props));
    if (!perCurve)
        return true;
    const int curves = curveCount(type, props);
    // Runs over the current number of curves, so keys left behind by curves beyond that count are
    // ignored. Curves with another parse mode are skipped.
    for (int i = 0; i < curves; ++i) {
        const QString prefix = QStringLiteral("_curve_%1_").arg(i);
        if (jsonread::text(props, prefix + QStringLiteral("parseMode")) != k("Modbus"))
            continue;
        // widget.curve(i) supplies the plain keys this function expects. The checks that follow
        // read the prefixed keys straight from the properties, so the area message can name the
        // exact key, such as "_curve_0_mbArea".
        if (!checkModbusWriteFields(widget.curve(i), id, error))
            return false;
        const QString areaKey = prefix + QStringLiteral("mbArea");
        if (present(props, areaKey) && !areas.contains(jsonread::text(props, areaKey)))
            return setError(error, translateText("控件 %1 的 %2 只能是 %3").arg(id, areaKey, joinedAreas()));
        const QJsonValue period = props.value(prefix + QStringLiteral("mbPeriod"));
        // Curves have no wider range for data points: 0 to 60000 applies to each, and null passes.
        if (!period.isUndefined() && !period.isNull() && !wholeWithin(period, 0, 60000))
            return setError(error, translateText("控件 %1 的 mbPeriod 必须是 0–60000 的整数").arg(id));
        if (isInvalidModbusBit(props.value(prefix + QStringLiteral("mbBit")), -1))
            return setError(error, translateText("控件 %1 的 mbBit 必须是 -1–15 的整数").arg(id));
        if (!checkModbusEncodingChoices(id, error, props, prefix))
            return false;
    }
    return true;
}

QString modbusBindingError(const QJsonObject &widget)
{
    return modbusBindingError(WidgetEntry(widget));
}

// Empty when the widget passes. The boolean result can be dropped because a failed check leaves
// its message in error.
QString modbusBindingError(const WidgetEntry &widget)
{
    QString error;
    checkModbusBinding(widget, &error);
    return error;
}

} // namespace vtl
