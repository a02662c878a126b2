#pragma once

#include "core/command/commandresult.h"

#include <QJsonObject>
#include <QString>

namespace vtl {

// Checks what an operator typed into a data send card against the card's send settings
// and encodes it: a text line, HEX bytes or a CAN frame in link-input form. keepFdLength
// keeps a CAN FD payload at its typed length (the run-time card; a preview without ISO-TP
// pairs pads it to the next CAN FD length, as the bus will).
CommandResult checkSendData(const QJsonObject &properties, const QString &input,
                            const QJsonObject &frameTemplates, bool keepFdLength);

} // namespace vtl
