#pragma once

#include <QJsonObject>
#include <QString>
#include <functional>

// The few readings of a widget's send settings that the project document needs:
// send mode, Modbus function and bit, trigger and repeat period, and the input
// references of a command. Kept to the property rules of the command encoder so
// that both read a widget the same way.
namespace vtl::commandprops {

enum class SendMode { Text = 0, Json = 1, Hex = 2, Can = 3, Modbus = 4, S7 = 5, Unknown = 6 };
enum class CommandKind { Unknown = 0, Text = 1, Json = 2, Hex = 3, Can = 4, ModbusMulti = 5, ModbusSingle = 6, S7 = 7 };

SendMode sendModeFromText(const QString &mode);
CommandKind commandKind(const QJsonObject &properties);
int functionCodeFromLabel(const QString &label);
// "mbBit" as 0-15, or -1.
int modbusBit(const QJsonObject &properties);
QString triggerMode(const QJsonObject &properties);
int periodMs(const QJsonObject &properties);
bool usesFrameSequence(const QJsonObject &properties);
// Registers a Modbus data type takes; 0 for an unknown name.
int registerCount(const QString &dataType);
// Calls rename for every non-empty input reference of the command and stores
// the results that differ; keys that are absent stay absent.
void mapInputIds(QJsonObject &properties, const std::function<QString(const QString &)> &rename);

// Whether a command waits for a reply, and why its reply rule cannot be read (empty
// when it can).
bool waitsForReply(const QJsonObject &properties);
QString replyRuleProblem(const QJsonObject &properties);
// Why a value conversion expression is refused; empty when absent, blank or usable.
QString conversionExpressionError(const QJsonValue &value);

} // namespace vtl::commandprops
