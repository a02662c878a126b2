#pragma once

#include "core/common/message.h"
#include "core/parsing/modbusrequests.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QStringList>
#include <optional>

namespace vtl {

// Bytes after slave and function code of the fixed-size replies (writes, function 7,
// 22 and exceptions); 0 for any other code.
int fixedReplyBody(int function);
// Length of a reply's PDU (function code and data) from its first bytes, which must
// hold the function code and the byte after it; 0 when no reply can start so.
int modbusReplyPduLength(QByteArrayView pdu);
// Whole length (CRC included) of the RTU reply starting at `at`: -1 when fewer than
// three bytes are there, 0 when no reply can start there.
int rtuReplyLength(QByteArrayView bytes, qsizetype at);
// Whether the data of a reply (the PDU after the function code) holds exactly the
// registers or bits that the read asked for. Other replies always fit.
bool replyFitsRead(int function, const QByteArray &data, const PairedRead &read);
// Fields of one reply; `data` is the PDU after the function code.
Message decodeModbusPdu(int slave, int function, const QByteArray &data,
                        const QStringList &fieldNames, std::optional<PairedRead> paired);

} // namespace vtl
