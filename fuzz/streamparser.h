#pragma once

// Runs one receive parser over a fuzz input: settings line {"parserConfig": {...},
// "chunk": n, "requests": ["<hex>", ...]}, then the received bytes.

#include "fuzz/fuzzinput.h"

#include "core/parsing/modbusrequests.h"
#include "core/parsing/parserfactory.h"

#include <QJsonArray>
#include <memory>

namespace vtl::fuzz {

inline void runStreamParser(const QString &parseMode, const uint8_t *data, size_t size)
{
    const SettingsAndStream input = splitSettings(bytesOf(data, size));
    auto requests = std::make_shared<ModbusRequests>();
    const QJsonArray notes = input.settings.value(QStringLiteral("requests")).toArray();
    for (const QJsonValue &note : notes)
        requests->noteRequest(QByteArray::fromHex(note.toString().toLatin1()), parseMode);

    QString error;
    std::unique_ptr<Parser> parser = createParser(
        parseMode, input.settings.value(QStringLiteral("parserConfig")).toObject(), &error, requests);
    if (!parser)
        return;
    const int chunk = input.settings.value(QStringLiteral("chunk")).toInt();
    // Frames are decoded as they come, as a link does: Modbus replies pair with the
    // request log in arrival order.
    for (const QByteArray &piece : chunksOf(input.stream, chunk)) {
        for (const QByteArray &frame : parser->feed(piece))
            parser->decodeMessages(frame);
        parser->pending();
        parser->takeNotice();
    }
    for (const QByteArray &frame : parser->flush())
        parser->decodeMessages(frame);
    parser->takeNotice();
    parser->reset();
}

} // namespace vtl::fuzz
