#pragma once

#include "core/command/commandencoder.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <functional>
#include <optional>

class QScrollArea;
class QWidget;

namespace vtl {

// The frame a sample payload gives with a widget's transmit framing: header, payload with
// the length field, checksum and tail; in CAN mode no header or tail, and the frame must fit
// a CAN (FD) frame, an FD frame padded to its next data length.
struct TransmitSampleFrame
{
    std::optional<QByteArray> bytes;
    QString error;
    CommandEncoder::BinaryFrameLayout layout;
};
TransmitSampleFrame buildTransmitSampleFrame(const QString &payloadHex, const QString &headerHex,
                                             const QString &tailHex, const QJsonObject &txFrame, bool canMode,
                                             bool canFd);
// Empty when the framing can frame some payload at all (its smallest possible payload is
// tried), else the reason it cannot.
QString checkTransmitFraming(const QString &headerHex, const QString &tailHex, const QJsonObject &txFrame,
                             bool canMode, bool canFd);

// The length and checksum rules of txFrame as a form in a scroll area. changed receives the
// whole rebuilt object after every change; part, when given, receives "length" and
// "checksum" with each control of that part once while the form is built.
QScrollArea *buildTransmitFramingForm(QWidget *parent, const QJsonObject &txFrame, int defaultLengthOffset,
                                      const std::function<void(const QJsonObject &)> &changed,
                                      const std::function<void(const QString &, QWidget *)> &part = {});

// Edits a widget's frameHeader, frameTail and txFrame with a live preview of a sample
// frame. Returns the changed properties only (possibly none); no value when cancelled.
std::optional<QJsonObject> editTransmitFrameFormat(const QJsonObject &properties, bool canMode, QWidget *parent);

} // namespace vtl
