#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace vtl {

// What a command that waits for a device reply counts as success or failure.
// Text and JSON commands compare texts, HEX and CAN commands byte sequences; the
// other pair of fields stays empty.
struct ReplyRule
{
    // Classifications returned by the matchers.
    enum Match : int { NoDecision = 0, Success = 1, Failure = 2 };

    qint32 timeoutMs = 1000;
    bool bytesMode = false;
    bool isCan = false;
    quint32 canId = 0;
    bool canIdExtended = false;
    bool hasCanId = false;
    QString successText;
    QString failureText;
    QByteArray successBytes;
    QByteArray failureBytes;
    QString successMessage;
    QString failureMessage;

    // Everything received from the target since the command went out; a condition
    // may stand anywhere in it.
    int matchText(const QByteArray &bytes, const QString &encoding) const;
    // The data of one CAN reply; conditions must stand at its start. A UDS
    // response-pending answer (7F ?? 78) sets pending unless a condition was
    // written for it.
    int matchBytes(const QByteArray &bytes, bool *pending = nullptr) const;
};

} // namespace vtl
