#pragma once

#include "core/parsing/modbusrequests.h"
#include "core/parsing/parser.h"

#include <QJsonObject>
#include <QString>
#include <memory>

namespace vtl {

// The receive parser of a format, or null with *error (when given) set to the first
// problem of the configuration or to the message for an unknown mode. The Modbus
// parsers share `requests`, the link's request log; without one each keeps its own.
std::unique_ptr<Parser> createParser(const QString &parseMode, const QJsonObject &parserConfig,
                                     QString *error = nullptr,
                                     std::shared_ptr<ModbusRequests> requests = nullptr);
// Why no parser can be made for the mode and configuration; empty when one can.
QString parserError(const QString &parseMode, const QJsonObject &parserConfig);

} // namespace vtl
