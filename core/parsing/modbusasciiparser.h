#pragma once

#include "core/parsing/modbusrtuparser.h"

namespace vtl {

// Cuts Modbus ASCII replies (":" ... LRC CR LF) out of a master's receive stream; pairs
// and decodes them like the RTU parser.
class ModbusAsciiParser : public ModbusRtuParser
{
public:
    using ModbusRtuParser::ModbusRtuParser;

    // A line that has not ended within this many bytes is given up.
    static constexpr qsizetype kMaxLine = 512;

    QList<ParsedUnit> decode(const QByteArray &chunk) override;
};

} // namespace vtl
