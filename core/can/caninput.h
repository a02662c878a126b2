#pragma once

#include "core/can/canframe.h"
#include "core/can/canid.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace vtl {

// A frame typed to try signal definitions on.
struct CanSampleFrame
{
    std::optional<CanId> id;
    QByteArray data;
    bool fd = false;
    QString error; // empty when the text is acceptable
};

// Hex digits in pairs; "." and white space are skipped and carry no meaning.
std::optional<QByteArray> parseHexBytes(const QString &text);

// "ID#HEX", "ID##<flags>HEX" (CAN FD, bit 0 of flags = BRS) or "ID#R[len]".
std::optional<CanFrame> parseCanLinkInput(const QString &text, QString *error, bool padFd,
                                          bool multiFrame);

// The link input forms, the text form of canFrameText, or bare HEX bytes.
CanSampleFrame parseCanSampleFrame(const QString &text);

} // namespace vtl
