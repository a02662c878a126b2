/*
 * Translates between raw CAN data bytes and ISO-TP protocol units, for classic frames of up to 8
 * bytes and CAN FD frames of up to 64. Received frames are sorted by the high four bits of their
 * first byte, and malformed ones are rejected. The builders return header and payload without
 * padding, so padIsoTpFrame has to run on the result before it is sent. All functions are
 * stateless; sequence and timing belong to the caller.
 */
#include "comm/can/isotpframe.h"

namespace vtl {

namespace {

// What one single frame of this size can carry.
int singleFrameCapacity(int frameLength)
{
    // A frame of 8 spends one byte on the header and carries 7; longer ones spend two, so 64
    // carries 62.
    return frameLength == 8 ? 7 : frameLength - 2;
}

} // namespace

std::optional<IsoTpPdu> classifyIsoTpFrame(const CanFrame &frame)
{
    const int n = int(frame.data.size());
    if (n == 0 || (!frame.fd && n > 8) || (frame.fd && (n > 64 || !isValidCanFdLength(n))))
        return std::nullopt;
    const auto b = [&frame](int i) { return quint8(frame.data.at(i)); };
    IsoTpPdu pdu;
    switch (b(0) >> 4) {
    case 0: {
        if (n <= 8) {
            const int length = b(0) & 0x0F;
            if (length < 1 || length > 7 || n < length + 1)
                return std::nullopt;
            pdu.payload = frame.data.mid(1, length);
        } else {
            const int length = b(1);
            // Beyond 8 bytes the length sits in the second byte. Lengths below 8 are refused
            // because they belong in the short form.
            if (b(0) != 0x00 || length < 8 || length > 62 || n < length + 2)
                return std::nullopt;
            pdu.payload = frame.data.mid(2, length);
        }
        pdu.kind = IsoTpPduKind::SingleFrame;
        return pdu;
    }
    case 1: {
        // The minimum of 8 also ensures that bytes 2 to 5, read below for long messages, exist.
        if (n < 8)
            return std::nullopt;
        const quint32 length = (quint32(b(0) & 0x0F) << 8) | b(1);
        if (length != 0) {
            // A message that fits a single frame of this size must not arrive as a first frame.
            if (length <= quint32(singleFrameCapacity(n)))
                return std::nullopt;
            pdu.kind = IsoTpPduKind::FirstFrame;
            pdu.totalLength = length;
            pdu.payload = frame.data.mid(2);
            return pdu;
        }
        const quint32 escaped = (quint32(b(2)) << 24) | (quint32(b(3)) << 16) | (quint32(b(4)) << 8) | b(5);
        // Anything below 4096 fits the 12-bit field, so the 32-bit form is invalid for it.
        if (escaped < 4096)
            return std::nullopt;
        pdu.totalLength = escaped;
        // Kept apart from invalid frames so that the receiver can answer with an overflow status.
        if (escaped > quint32(kIsoTpMaxPayload)) {
            pdu.kind = IsoTpPduKind::FirstFrameTooLong;
            return pdu;
        }
        pdu.kind = IsoTpPduKind::FirstFrame;
        pdu.payload = frame.data.mid(6);
        return pdu;
    }
    case 2:
        pdu.kind = IsoTpPduKind::ConsecutiveFrame;
        pdu.sequenceNumber = b(0) & 0x0F;
        // Padding is still included here; the reassembly cuts it off, as it knows how many bytes
        // are missing.
        pdu.payload = frame.data.mid(1);
        return pdu;
    case 3:
        if (n < 3 || (b(0) & 0x0F) > 2)
            return std::nullopt;
        pdu.kind = IsoTpPduKind::FlowControl;
        pdu.flowStatus = b(0) & 0x0F;
        pdu.blockSize = b(1);
        pdu.stMin = b(2);
        return pdu;
    default:
        return std::nullopt;
    }
}

QByteArray isoTpSingleFrame(const QByteArray &payload, bool fd)
{
    // The transport's send relies on the empty result to tell that a payload needs several frames.
    if (payload.isEmpty() || payload.size() > (fd ? 62 : 7))
        return QByteArray();
    QByteArray out;
    out.reserve(payload.size() + 2);
    if (payload.size() > 7)
        out.append(char(0x00));
    out.append(char(payload.size()));
    out.append(payload);
    return out;
}

QByteArray isoTpFirstFrame(const QByteArray &payload, int frameLength)
{
    if (frameLength < 8 || !isValidCanFdLength(frameLength) || payload.size() > kIsoTpMaxPayload
        || payload.size() <= singleFrameCapacity(frameLength)) {
        return QByteArray();
    }
    const quint32 length = quint32(payload.size());
    QByteArray out;
    out.reserve(frameLength);
    // A length of 5000 (0x1388) is written as 10 00 00 00 13 88, leaving 2 payload bytes in a
    // frame of 8.
    if (length > 4095) {
        out.append(char(0x10));
        out.append(char(0x00));
        out.append(char(length >> 24));
        out.append(char(length >> 16));
        out.append(char(length >> 8));
        out.append(char(length));
    } else {
        // A length of 300 (0x12C) gives 0x11 0x2C.
        out.append(char(0x10 | (length >> 8)));
        out.append(char(length & 0xFF));
    }
    out.append(payload.left(frameLength - out.size()));
    return out;
}

QByteArray isoTpConsecutiveFrame(quint8 sequenceNumber, const QByteArray &data)
{
    QByteArray out;
    out.reserve(data.size() + 1);
    out.append(char(0x20 | (sequenceNumber & 0x0F)));
    out.append(data);
    return out;
}

QByteArray isoTpFlowControlFrame(quint8 flowStatus, quint8 blockSize, quint8 stMin)
{
    QByteArray out(3, '\0');
    out[0] = char(0x30 | (flowStatus & 0x0F));
    out[1] = char(blockSize);
    out[2] = char(stMin);
    return out;
}

std::optional<quint8> isoTpPadding(const QString &option)
{
    if (option == QLatin1String("0xCC"))
        return quint8(0xCC);
    if (option == QLatin1String("0xFF"))
        return quint8(0xFF);
    if (option == QLatin1String("0x00"))
        return quint8(0x00);
    if (option == QLatin1String("0xAA"))
        return quint8(0xAA);
    return std::nullopt;
}

void padIsoTpFrame(QByteArray &frame, bool fdLengths, std::optional<quint8> padding)
{
    int target = int(frame.size());
    if (frame.size() > 8) {
        if (!fdLengths)
            return;
        // CAN FD has no lengths such as 13, so this rises to 16 even when padding is off; the
        // filler is then 0xCC.
        target = roundUpCanFdLength(int(frame.size()));
    } else if (padding) {
        target = 8;
    }
    if (target > frame.size())
        frame.append(target - frame.size(), char(padding.value_or(0xCC)));
}

int isoTpStMinMillis(quint8 stMin)
{
    if (stMin <= 0x7F)
        return stMin;
    // These codes mean 100 to 900 microseconds and are rounded up to a whole millisecond.
    if (stMin >= 0xF1 && stMin <= 0xF9)
        return 1;
    return 127;
}

} // namespace vtl
