#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

namespace vtl {

// The Modbus choice tables (function labels, data types, register orders, bit actions)
// whose texts projects store, and the register encoding of one value.
namespace CommandEncoder {

// Kind of a function code: 0 not in the table, 1 read, 2 coil write, 3 register write.
struct ModbusFunctionEntry
{
    const char *label;
    int code;
    int kind;
    int maxQuantity;
    int maxRegistersPerValue;
};

struct FunctionCodeInfo
{
    int kind = 0;
    int maxQuantity = 0;
    QStringList dataTypes;
};

struct ModbusDataTypeEntry
{
    QString name;
    int registers = 0;
    double minimum = 0;
    double maximum = 0;
};

struct RegisterOrderEntry
{
    QString label;
    bool wordSwap = false;
    bool byteSwap = false;
};

const QList<ModbusFunctionEntry> &modbusFunctionTable();
const QList<ModbusDataTypeEntry> &modbusDataTypeTable();
const QList<RegisterOrderEntry> &registerOrderTable();

// Returned for a label that names no function; callers refuse to send it.
constexpr int kUnknownFunctionCode = 0;
// 6 for the empty label, kUnknownFunctionCode for a label that matches none exactly.
int functionCodeFromLabel(const QString &label);
// Labels in table order; a non-empty list keeps only those codes.
QStringList functionCodeLabels(const QList<int> &codes = {});
FunctionCodeInfo functionCodeInfo(int code);

std::optional<ModbusDataTypeEntry> findModbusDataType(const QString &name);
QStringList modbusDataTypeNames();
int modbusRegisterCount(const QString &name);
bool isMultiRegisterType(const QString &name);
std::optional<std::pair<double, double>> modbusTypeRange(const QString &name);

QStringList registerOrderLabels();
std::optional<RegisterOrderEntry> findRegisterOrder(const QString &label);

QStringList bitActionLabels();

// Whether a write with the function fits a point of the area ("co", "hr" ...) and bit (-1 for none).
bool modbusFunctionFitsPoint(const QString &area, int bit, const QString &dataType, int function);

// The registers of a value text, most significant word first before the order is applied.
// With scale ≠ 1 or offset ≠ 0 the raw value is (value − offset) / scale.
std::optional<QList<quint16>> encodeModbusValue(const QString &text, const QString &dataType,
                                                const QString &registerOrder, QString *error = nullptr,
                                                double scale = 1.0, double offset = 0.0);

// Word swap, then byte swap; its own inverse. Nothing for fewer than two registers.
void applyRegisterOrder(QList<quint16> &registers, const RegisterOrderEntry &order);
// The registers joined most significant first after undoing the order; none for an unknown label.
std::optional<quint64> registersToBits(const QList<quint16> &registers, const QString &registerOrder);

} // namespace CommandEncoder

} // namespace vtl
