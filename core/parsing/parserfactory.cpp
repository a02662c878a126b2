/*
 * Turns a mode and its configuration into a ready parser that the caller owns. The line and HEX
 * modes first have their configuration read into a format, and a failed read ends in null; the
 * Modbus modes take just field names and the shared request log. parserError runs the same path,
 * so its verdict matches what createParser would do.
 */
#include "core/parsing/parserfactory.h"

#include "core/i18n/translator.h"
#include "core/parsing/hexframegroupparser.h"
#include "core/parsing/hexframeparser.h"
#include "core/parsing/lineparser.h"
#include "core/parsing/modbusasciiparser.h"
#include "core/parsing/modbusrtuparser.h"
#include "core/parsing/modbustcpparser.h"

namespace vtl {

std::unique_ptr<Parser> createParser(const QString &parseMode, const QJsonObject &parserConfig,
                                     QString *error, std::shared_ptr<ModbusRequests> requests)
{
    if (parseMode == LinkParser::kModeLine) {
        const std::optional<LineFormat> format = readLineFormat(parserConfig, error);
        if (!format)
            return nullptr;
        return std::make_unique<LineParser>(*format);
    }
    if (parseMode == LinkParser::kModeHex) {
        std::optional<HexFrameFormat> format = readHexFrameFormat(parserConfig, error);
        if (!format)
            return nullptr;
        return std::make_unique<HexFrameParser>(std::move(*format));
    }
    if (parseMode == LinkParser::kModeHexGroup) {
        std::optional<QList<HexFrameVariant>> variants = readHexGroupFormat(parserConfig, error);
        if (!variants)
            return nullptr;
        return std::make_unique<HexFrameGroupParser>(std::move(*variants));
    }
    // The Modbus branches cannot fail on configuration: a missing or malformed field list just
    // yields no names. Each branch returns, so the log is moved from at most once.
    if (parseMode == LinkParser::kModeModbus)
        return std::make_unique<ModbusRtuParser>(readModbusParserOptions(parserConfig),
                                                 std::move(requests));
    if (parseMode == LinkParser::kModeModbusTcp)
        return std::make_unique<ModbusTcpParser>(readModbusParserOptions(parserConfig),
                                                 std::move(requests));
    if (parseMode == LinkParser::kModeModbusAscii)
        return std::make_unique<ModbusAsciiParser>(readModbusParserOptions(parserConfig),
                                                   std::move(requests));
    // Reached only when no mode matched. The caller may pass no error string, hence the check
    // before writing.
    if (error)
        *error = translateText("未知解析模式: %1").arg(parseMode);
    return nullptr;
}

QString parserError(const QString &parseMode, const QJsonObject &parserConfig)
{
    QString error;
    // The parser is built just for the test and destroyed at once; no log is passed, so the link's
    // recorded requests are not touched.
    if (createParser(parseMode, parserConfig, &error))
        return QString();
    return error;
}

} // namespace vtl
