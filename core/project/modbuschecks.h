#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// Modbus facts of a widget's command that the format version and the file form need.
namespace vtl {

// The inputs of a Modbus write with function 16; empty for every other command.
QJsonArray fc16WriteInputs(const QJsonObject &properties);
// The command writes one bit of a holding register (read, change the bit, write back).
bool usesRegisterBitCommand(const QString &type, const QJsonObject &properties);

} // namespace vtl
