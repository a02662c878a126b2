#pragma once

#include "core/can/canid.h"
#include "core/can/cansignaldef.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <optional>

namespace vtl {

// The frame and the signal a "CAN信号" binding defines inline.
struct CanBindingSignal
{
    CanId canId;
    CanSignalDef signal;
};

// Each function writes its message to error only on failure, and only when error is set.
// "canPrefix": absent gives no prefix; otherwise a string of up to 16 whole HEX bytes.
std::optional<QByteArray> parseCanPrefix(const QJsonObject &binding, QString *error = nullptr);
// The signal of the "can…" keys; "canId" is not checked here.
std::optional<CanSignalDef> canSignalFromBinding(const QJsonObject &binding, QString *error = nullptr);
std::optional<CanBindingSignal> canBindingSignal(const QJsonObject &binding, QString *error = nullptr);
// Empty when the binding's CAN keys form a signal, else the first problem.
QString canBindingError(const QJsonObject &binding);

} // namespace vtl
