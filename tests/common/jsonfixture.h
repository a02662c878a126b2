#pragma once

// Small helpers of the tests that write their fixtures inline as JSON text.
#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QtGlobal>

namespace vtltest {

// The value of a JSON text (an object, an array or a single value); a malformed
// fixture stops the test run at once instead of reading as an empty object.
inline QJsonValue value(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson("[" + json + "]", &error);
    if (error.error != QJsonParseError::NoError || doc.array().size() != 1)
        qFatal("bad fixture %s", json.constData());
    return doc.array().at(0);
}

// The same with ' written for ", which keeps fixtures readable inside C++ strings.
inline QJsonValue quoted(const char *json)
{
    QByteArray bytes(json);
    bytes.replace('\'', '"');
    return value(bytes);
}

inline QJsonObject obj(const QString &json)
{
    return value(json.toUtf8()).toObject();
}

// "AA 55 01": the form the HEX tables of the tests are written in.
inline QString hexOf(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

} // namespace vtltest
