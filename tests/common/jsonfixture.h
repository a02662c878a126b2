#pragma once

// Small helpers of the tests that write their fixtures inline as JSON text.
#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QtGlobal>

namespace vtltest {

// The object of a JSON text; a malformed fixture stops the test run at once.
inline QJsonObject obj(const QString &json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("bad fixture %s", qPrintable(json));
    return doc.object();
}

// "AA 55 01": the form the HEX tables of the tests are written in.
inline QString hexOf(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

} // namespace vtltest
