#pragma once

// Shared pieces of the fuzz programs: how an input is cut into a JSON settings line
// and a byte stream, and how the stream is fed in pieces.

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <cstddef>
#include <cstdint>

namespace vtl::fuzz {

inline QByteArray bytesOf(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// An input "<JSON object>\n<stream>": the settings line and what follows it. A first
// line that is no JSON object gives empty settings; the stream is then the whole input.
struct SettingsAndStream
{
    QJsonObject settings;
    QByteArray stream;
};

inline SettingsAndStream splitSettings(const QByteArray &input)
{
    const qsizetype newline = input.indexOf('\n');
    if (newline >= 0) {
        const QJsonDocument doc = QJsonDocument::fromJson(input.left(newline));
        if (doc.isObject())
            return {doc.object(), input.mid(newline + 1)};
    }
    return {QJsonObject(), input};
}

// The stream in chunks of `chunk` bytes (the whole stream when chunk <= 0), so the
// buffering across feeds is exercised as a link's reads would.
inline QList<QByteArray> chunksOf(const QByteArray &stream, int chunk)
{
    if (chunk <= 0 || chunk >= stream.size())
        return {stream};
    QList<QByteArray> out;
    for (qsizetype at = 0; at < stream.size(); at += chunk)
        out.append(stream.mid(at, chunk));
    return out;
}

} // namespace vtl::fuzz
