#pragma once

#include "core/common/message.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtGlobal>
#include <optional>

namespace vtl {

// The value a Modbus data type reads from its registers, as the register order
// delivers them; scaled to a double when scale ≠ 1 or offset ≠ 0.
QVariant modbusRegistersToValue(const QList<quint16> &registers, const QString &dataType,
                                const QString &registerOrder, double scale, double offset);
// The field "<area code><address>" of a Modbus read, when it holds an integer register value.
std::optional<quint16> modbusRegisterFromMessage(const Message &message, const QString &areaCode,
                                                 int address);
// Walks maps by key and lists by index (negative from the end) along a dot-separated path.
QVariant jsonPathValue(const QVariant &root, const QString &path, bool *found = nullptr);
// The data types of byte extraction, in the order the binding form offers them.
const QStringList &bindingDataTypeNames();

} // namespace vtl
