#include "core/can/canframe.h"

#include "core/can/canid.h"

#include <QElapsedTimer>

namespace vtl {

namespace {

constexpr int kDlcLengths[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 16, 20, 24, 32, 48, 64};

} // namespace

int canDlcToLength(int dlc)
{
    return kDlcLengths[qBound(0, dlc, 15)];
}

int canLengthToDlc(int length)
{
    for (int dlc = 0; dlc < 16; ++dlc) {
        if (kDlcLengths[dlc] >= length)
            return dlc;
    }
    return 15;
}

bool isValidCanFdLength(int length)
{
    if (length < 0)
        return false;
    if (length <= 8)
        return true;
    for (int dlc = 9; dlc < 16; ++dlc) {
        if (kDlcLengths[dlc] == length)
            return true;
    }
    return false;
}

int roundUpCanFdLength(int length)
{
    if (length < 0 || length > 64)
        return -1;
    return length <= 8 ? length : kDlcLengths[canLengthToDlc(length)];
}

bool padToCanFdLength(QByteArray &data)
{
    if (data.size() > 64)
        return false;
    const int target = roundUpCanFdLength(int(data.size()));
    if (target > data.size())
        data.append(target - data.size(), '\0');
    return true;
}

QString canFrameText(const CanFrame &frame)
{
    static const char kHex[] = "0123456789ABCDEF";
    const bool withData = !frame.data.isEmpty() && !frame.remote;
    QString out;
    out.reserve(48 + (withData ? int(frame.data.size()) * 3 : 0));
    out += formatCanId(frame.id, frame.extended);
    if (frame.error)
        out += QLatin1String(" [ERR]");
    if (frame.fd)
        out += QLatin1String(" [FD]");
    if (frame.brs)
        out += QLatin1String(" [BRS]");
    if (frame.extended)
        out += QLatin1String(" [EXT]");
    if (frame.remote)
        out += QLatin1String(" [RTR]");
    if (frame.transportFrames > 0)
        out += QLatin1String(" [TP]");
    out += QLatin1String(" [") + QString::number(frame.data.size()) + QLatin1Char(']');
    if (withData) {
        for (const char c : frame.data) {
            const uchar b = uchar(c);
            out += QLatin1Char(' ');
            out += QLatin1Char(kHex[b >> 4]);
            out += QLatin1Char(kHex[b & 0x0F]);
        }
    }
    return out;
}

double canFrameBusSeconds(const CanFrame &frame, double nominalBitrate, double dataBitrate)
{
    if (frame.error || frame.transportFrames > 0 || nominalBitrate <= 0)
        return 0.0;
    const qint64 payloadBits = frame.remote ? 0 : 8 * qint64(frame.data.size());
    if (!frame.fd) {
        const qint64 n = payloadBits + (frame.extended ? 54 : 34);
        const qint64 bits = n + 13 + (n - 1) / 4;
        return double(bits) / nominalBitrate;
    }
    const qint64 a = frame.extended ? 36 : 17;
    const double arbitration = double(a + 13 + (a - 1) / 4) / nominalBitrate;
    const qint64 c = frame.data.size() > 16 ? 21 : 17;
    const qint64 dataBits = payloadBits + c + (c + 3) / 4 + (payloadBits + 8) / 4 + 10;
    const double rate = (frame.brs && dataBitrate > 0) ? dataBitrate : nominalBitrate;
    return arbitration + double(dataBits) / rate;
}

qint64 monotonicMillis()
{
    QElapsedTimer timer;
    timer.start();
    return timer.msecsSinceReference();
}

} // namespace vtl
