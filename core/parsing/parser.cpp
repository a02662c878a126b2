/*
 * Supplies the neutral defaults of the parser interface, so a subclass overrides only the stages
 * it needs. Bytes pass through feed to become frames and through decode to become units, and
 * feedMessages runs both and keeps just the messages.
 */
#include "core/parsing/parser.h"

#include <QJsonArray>

namespace vtl {

Parser::~Parser() = default;

QList<QByteArray> Parser::feed(const QByteArray &bytes)
{
    // The chunk passes on as a single frame, which lets a parser that does its own buffering in
    // decode work through feedMessages.
    return {bytes};
}

QList<ParsedUnit> Parser::decode(const QByteArray &)
{
    return {};
}

QList<QByteArray> Parser::flush()
{
    return {};
}

int Parser::idleWaitMs() const
{
    return 0;
}

bool Parser::endsOnIdle() const
{
    return false;
}

std::optional<FrameNotice> Parser::takeNotice()
{
    return std::nullopt;
}

PendingFrame Parser::pending() const
{
    return {};
}

QList<Message> Parser::feedMessages(const QByteArray &bytes)
{
    QList<Message> out;
    const QList<QByteArray> frames = feed(bytes);
    for (const QByteArray &frame : frames)
        out += decodeMessages(frame);
    return out;
}

QList<Message> Parser::decodeMessages(const QByteArray &frame)
{
    QList<Message> out;
    const QList<ParsedUnit> units = decode(frame);
    for (const ParsedUnit &unit : units)
        out.append(unit.message);
    return out;
}

bool isModbusMode(const QString &parseMode)
{
    return parseMode == LinkParser::kModeModbus || parseMode == LinkParser::kModeModbusTcp
        || parseMode == LinkParser::kModeModbusAscii;
}

QStringList readModbusParserOptions(const QJsonObject &parserConfig)
{
    QStringList names;
    const QJsonValue fields = parserConfig.value(QStringLiteral("fields"));
    if (!fields.isArray())
        return names;
    const QJsonArray array = fields.toArray();
    names.reserve(array.size());
    // An entry that is not a string becomes an empty name instead of being skipped, so later names
    // keep their positions.
    for (const QJsonValue &v : array)
        names.append(v.toString());
    return names;
}

} // namespace vtl
