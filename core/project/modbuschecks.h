#pragma once

#include "core/project/widgetwalk.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// Modbus settings of bindings and commands: the checks, and the Modbus facts of a
// widget's command that the format version and the file form need.
namespace vtl {

// The inputs of a Modbus write with function 16; empty for every other command.
QJsonArray fc16WriteInputs(const QJsonObject &properties);
// The command writes one bit of a holding register (read, change the bit, write back).
bool usesRegisterBitCommand(const QString &type, const QJsonObject &properties);

// The write-related fields of one binding (scale, offset, access, write function ...).
bool checkModbusWriteFields(const QJsonObject &binding, const QString &label, QString *error);
// The Modbus binding, command and curve settings of one widget (or a point's pseudo widget).
bool checkModbusBinding(const QJsonObject &widget, QString *error);
bool checkModbusBinding(const WidgetEntry &widget, QString *error);
QString modbusBindingError(const QJsonObject &widget);
QString modbusBindingError(const WidgetEntry &widget);
// Present, not null, and not a whole number from lowest to 15.
bool isInvalidModbusBit(const QJsonValue &value, int lowest);
bool checkModbusEncodingChoices(const QString &label, QString *error, const QJsonObject &object,
                                const QString &prefix);

} // namespace vtl
