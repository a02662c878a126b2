/*
 * Fixed tables of functions, data types and register orders drive both the choice lists and the
 * encoding of a value into 16-bit registers. The lookups scan these tables by exact text, so a
 * stored text that differs in one character finds nothing. A value text first becomes a 64-bit
 * pattern, is then cut into registers with the most significant first, and is last rearranged by
 * the register order. Reading back applies the same rearrangement before joining the registers.
 * The tables are built on first use and are not changed afterwards.
 */
#include "core/command/modbusvalue.h"

#include "core/common/decimaltext.h"
#include "core/common/errortext.h"
#include "core/i18n/translator.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vtl {

namespace CommandEncoder {

namespace {

// Largest doubles below the limits, so that a double compared with them never overflows
// the integer or single-precision conversion that follows.
double belowPowerOfTwo(int exponent) { return std::nextafter(std::ldexp(1.0, exponent), 0.0); }

} // namespace

// The labels are source texts in UTF-8, marked for translation but not translated here. Stored
// labels are matched against them byte for byte, so rewording one makes functionCodeFromLabel
// refuse projects that hold the old text.
const QList<ModbusFunctionEntry> &modbusFunctionTable()
{
    // The columns are label, code, kind, largest read quantity and most registers per value. A 0
    // in the last column means that functionCodeInfo lists no data types, because even the
    // smallest type takes one register.
    static const QList<ModbusFunctionEntry> table = {
        {QT_TRANSLATE_NOOP("vtl", "01 读线圈"), 1, 1, 2000, 0},
        {QT_TRANSLATE_NOOP("vtl", "02 读离散输入"), 2, 1, 2000, 0},
        {QT_TRANSLATE_NOOP("vtl", "03 读保持寄存器"), 3, 1, 125, 0},
        {QT_TRANSLATE_NOOP("vtl", "04 读输入寄存器"), 4, 1, 125, 0},
        {QT_TRANSLATE_NOOP("vtl", "05 写单线圈"), 5, 2, 0, 0},
        {QT_TRANSLATE_NOOP("vtl", "06 写单寄存器"), 6, 3, 0, 1},
        {QT_TRANSLATE_NOOP("vtl", "16 写多个寄存器"), 16, 3, 0, 4},
    };
    return table;
}

const QList<ModbusDataTypeEntry> &modbusDataTypeTable()
{
    // The limits are doubles, which are exact for the 16-bit and 32-bit integers but not for the
    // largest 64-bit ones.
    static const QList<ModbusDataTypeEntry> table = [] {
        // float32 reaches just below 2^128 − 2^103: every double that rounds to a finite
        // single-precision value is inside.
        const double float32Max = std::nextafter(std::ldexp(1.0, 128) - std::ldexp(1.0, 103), 0.0);
        // 2^64 − 1 has no exact double and would round up to 2^64, so the uint64 maximum is the
        // next double below, 2^64 − 2048. For int64 it is 2^63 − 1024 in the same way.
        // encodeModbusValue does not use these two maxima and therefore still accepts the exact
        // integer limits.
        return QList<ModbusDataTypeEntry>{
            {QStringLiteral("uint16"), 1, 0, 65535},
            {QStringLiteral("int16"), 1, -32768, 32767},
            {QStringLiteral("uint32"), 2, 0, 4294967295.0},
            {QStringLiteral("int32"), 2, -2147483648.0, 2147483647.0},
            {QStringLiteral("float32"), 2, -float32Max, float32Max},
            {QStringLiteral("uint64"), 4, 0, belowPowerOfTwo(64)},
            {QStringLiteral("int64"), 4, -std::ldexp(1.0, 63), belowPowerOfTwo(63)},
            {QStringLiteral("float64"), 4, -1.7976931348623157e308, 1.7976931348623157e308},
        };
    }();
    return table;
}

// The first entry must stay the one without any swap, since encodeModbusValue takes it when no
// order is given.
const QList<RegisterOrderEntry> &registerOrderTable()
{
    static const QList<RegisterOrderEntry> table = {
        {QString::fromUtf8(QT_TRANSLATE_NOOP("vtl", "大端(AB CD)")), false, false},
        {QString::fromUtf8(QT_TRANSLATE_NOOP("vtl", "小端(CD AB)")), true, false},
        {QString::fromUtf8(QT_TRANSLATE_NOOP("vtl", "大端字节交换(BA DC)")), false, true},
        {QString::fromUtf8(QT_TRANSLATE_NOOP("vtl", "小端字节交换(DC BA)")), true, true},
    };
    return table;
}

int functionCodeFromLabel(const QString &label)
{
    // Only a truly empty label gets the default; one made of spaces goes through the table and
    // ends as unknown.
    if (label.isEmpty())
        return 6;
    for (const ModbusFunctionEntry &entry : modbusFunctionTable()) {
        if (label == QString::fromUtf8(entry.label))
            return entry.code;
    }
    // A mistyped label must never turn into a register write.
    return kUnknownFunctionCode;
}

QStringList functionCodeLabels(const QList<int> &codes)
{
    QStringList labels;
    for (const ModbusFunctionEntry &entry : modbusFunctionTable()) {
        // The labels stay untranslated so that functionCodeFromLabel can map each one back to its
        // code.
        if (codes.isEmpty() || codes.contains(entry.code))
            labels.append(QString::fromUtf8(entry.label));
    }
    return labels;
}

// An unknown code keeps the defaults: kind 0, quantity 0 and no data types.
FunctionCodeInfo functionCodeInfo(int code)
{
    FunctionCodeInfo info;
    for (const ModbusFunctionEntry &entry : modbusFunctionTable()) {
        if (entry.code != code)
            continue;
        info.kind = entry.kind;
        info.maxQuantity = entry.maxQuantity;
        for (const ModbusDataTypeEntry &type : modbusDataTypeTable()) {
            // Function 06 holds one register per value and so offers uint16 and int16, while 16
            // holds four and offers the whole type table.
            if (type.registers <= entry.maxRegistersPerValue)
                info.dataTypes.append(type.name);
        }
        break;
    }
    return info;
}

std::optional<ModbusDataTypeEntry> findModbusDataType(const QString &name)
{
    for (const ModbusDataTypeEntry &entry : modbusDataTypeTable()) {
        if (entry.name == name)
            return entry;
    }
    return std::nullopt;
}

QStringList modbusDataTypeNames()
{
    QStringList names;
    for (const ModbusDataTypeEntry &entry : modbusDataTypeTable())
        names.append(entry.name);
    return names;
}

// An unknown name gives 0 registers, which also makes isMultiRegisterType answer false for it.
int modbusRegisterCount(const QString &name)
{
    const std::optional<ModbusDataTypeEntry> entry = findModbusDataType(name);
    return entry ? entry->registers : 0;
}

bool isMultiRegisterType(const QString &name) { return modbusRegisterCount(name) > 1; }

// Both ends belong to the range. For uint64 and int64 the upper end lies slightly below the true
// integer limit.
std::optional<std::pair<double, double>> modbusTypeRange(const QString &name)
{
    const std::optional<ModbusDataTypeEntry> entry = findModbusDataType(name);
    if (!entry)
        return std::nullopt;
    return std::make_pair(entry->minimum, entry->maximum);
}

QStringList registerOrderLabels()
{
    QStringList labels;
    for (const RegisterOrderEntry &entry : registerOrderTable())
        labels.append(entry.label);
    return labels;
}

std::optional<RegisterOrderEntry> findRegisterOrder(const QString &label)
{
    for (const RegisterOrderEntry &entry : registerOrderTable()) {
        if (entry.label == label)
            return entry;
    }
    return std::nullopt;
}

QStringList bitActionLabels()
{
    // The positions carry meaning: encodeModbusWrite stores the index as the bit action, 0 to set,
    // 1 to reset and 2 to invert. Reordering the list would change what existing projects write.
    return {QString::fromUtf8(QT_TRANSLATE_NOOP("vtl", "置位")), QString::fromUtf8(QT_TRANSLATE_NOOP("vtl", "复位")),
            QString::fromUtf8(QT_TRANSLATE_NOOP("vtl", "取反"))};
}

bool modbusFunctionFitsPoint(const QString &area, int bit, const QString &dataType, int function)
{
    // A coil is a single bit already, so a bit number within it makes no sense.
    if (function == 5)
        return area == u"co" && bit < 0;
    if (area != u"hr")
        return false;
    if (bit < 0) {
        const int registers = modbusRegisterCount(dataType);
        if (function == 6)
            return registers == 1;
        // The test for at least one register refuses unknown type names, whose count is 0.
        return function == 16 && registers >= 1;
    }
    // Writing one bit works on a single register, so only function 06 fits and the data type plays
    // no part.
    return function == 6 && bit <= 15;
}

// Without scaling, uint32 "65538" is 0x00010002 and gives the registers 0001 0002, or 0002 0001
// with the words swapped. With scale 0.5 and offset 10, uint16 "20" gives (20 − 10) / 0.5 = 20,
// hence 0014.
std::optional<QList<quint16>> encodeModbusValue(const QString &text, const QString &dataType,
                                                const QString &registerOrder, QString *error, double scale,
                                                double offset)
{
    const std::optional<ModbusDataTypeEntry> type = findModbusDataType(dataType);
    if (!type) {
        setError(error, translateText("未知的 Modbus 数据类型: %1").arg(dataType));
        return std::nullopt;
    }
    std::optional<RegisterOrderEntry> order = registerOrderTable().constFirst();
    // The order label is looked up only where it matters, so an unknown label does not stop a
    // one-register value.
    if (type->registers > 1 && !registerOrder.isEmpty())
        order = findRegisterOrder(registerOrder);
    if (!order) {
        setError(error, translateText("未知的 Modbus 寄存器序: %1").arg(registerOrder));
        return std::nullopt;
    }
    const auto invalid = [&]() -> std::optional<QList<quint16>> {
        setError(error, translateText("Modbus 值无效或超出 %1 的范围").arg(type->name));
        return std::nullopt;
    };

    // NaN compares unequal, so a NaN scale or offset counts as scaled and is refused below.
    const bool scaled = !(scale == 1.0) || !(offset == 0.0);
    const QString trimmed = text.trimmed();
    const bool isFloat = type->name == u"float32" || type->name == u"float64";
    const bool isUnsigned = type->name.startsWith(u"uint");
    const int bits = 16 * type->registers;

    double raw = 0;
    if (scaled || isFloat) {
        // A zero scale would divide by zero. The scale and offset are checked before the text is
        // parsed.
        if (scaled && (!std::isfinite(scale) || scale == 0.0 || !std::isfinite(offset)))
            return invalid();
        const std::optional<double> number = parseDecimalReal(trimmed);
        if (!number)
            return invalid();
        raw = scaled ? (*number - offset) / scale : *number;
        // Finite inputs can still overflow here, for example a large number divided by a very
        // small scale.
        if (!std::isfinite(raw))
            return invalid();
    }

    quint64 value = 0;
    if (isFloat) {
        if (raw < type->minimum || raw > type->maximum)
            return invalid();
        // The range check above guarantees that the conversion to single precision stays finite.
        // Copying the bytes takes over the bit pattern, where a cast would convert the number.
        if (type->registers == 2) {
            const float single = float(raw);
            quint32 pattern;
            std::memcpy(&pattern, &single, sizeof pattern);
            value = pattern;
        } else {
            std::memcpy(&value, &raw, sizeof value);
        }
    } else if (scaled) {
        // Rounding comes before the range check, so for uint16 a raw 65535.4 becomes 65535 and
        // passes, while 65535.5 becomes 65536 and is refused.
        const double r = std::round(raw); // halves away from zero
        if (isUnsigned) {
            // The limit is the exact power of two with a strict comparison, because 2^64 − 1
            // cannot be held in a double. The cast below is undefined for values outside the
            // range.
            if (r < 0 || r >= std::ldexp(1.0, bits))
                return invalid();
            value = quint64(r);
        } else {
            if (r < -std::ldexp(1.0, bits - 1) || r >= std::ldexp(1.0, bits - 1))
                return invalid();
            // The step through qint64 is needed, as converting a negative double straight to an
            // unsigned type is undefined.
            value = quint64(qint64(r));
        }
    } else if (type->name == u"uint64") {
        // Unscaled integers never pass through a double, which would lose digits above 2^53.
        const std::optional<quint64> parsed = parseDecimalUInt64(trimmed);
        if (!parsed)
            return invalid();
        value = *parsed;
    } else {
        const std::optional<qint64> parsed = parseDecimalInt64(trimmed);
        if (!parsed)
            return invalid();
        // int64 skips the comparison: parsing already bounds it, and 2^63 − 1 as a double rounds
        // up past the table's maximum.
        if (type->name != u"int64" && (double(*parsed) < type->minimum || double(*parsed) > type->maximum))
            return invalid();
        value = quint64(*parsed);
    }

    QList<quint16> registers;
    registers.reserve(type->registers);
    // The shift selects 16 bits at a time from the top of the type's width. For int16 "-2" the
    // sign-extended upper bits are left out and only FFFE remains.
    for (int n = type->registers - 1; n >= 0; --n)
        registers.append(quint16(value >> (16 * n)));
    applyRegisterOrder(registers, *order);
    return registers;
}

void applyRegisterOrder(QList<quint16> &registers, const RegisterOrderEntry &order)
{
    if (registers.size() < 2)
        return;
    // All registers are reversed, not pairs: four registers 1 2 3 4 become 4 3 2 1.
    if (order.wordSwap)
        std::reverse(registers.begin(), registers.end());
    if (order.byteSwap) {
        // 0x1234 becomes 0x3412; the outer cast drops the bits that the left shift pushes above
        // 16.
        for (quint16 &r : registers)
            r = quint16((r << 8) | (r >> 8));
    }
}

// Here an empty order label is looked up like any other, without the fallback to the first order
// that encodeModbusValue has.
std::optional<quint64> registersToBits(const QList<quint16> &registers, const QString &registerOrder)
{
    const std::optional<RegisterOrderEntry> order = findRegisterOrder(registerOrder);
    if (!order)
        return std::nullopt;
    QList<quint16> copy = registers;
    // Applying the order a second time undoes it, since reversing the words and swapping the bytes
    // do not affect each other.
    applyRegisterOrder(copy, *order);
    quint64 value = 0;
    // The registers 0001 0002 give 1 × 65536 + 2 = 65538, and an empty list gives 0.
    for (const quint16 r : std::as_const(copy))
        value = value * 65536 + r;
    return value;
}

} // namespace CommandEncoder

} // namespace vtl
