#pragma once

#include <QByteArray>
#include <QList>

namespace vtl {

// Cuts one source's byte stream into frames that start with a header and end with
// a tail. With either of them empty, every chunk stands alone.
struct FrameSplitter
{
    static constexpr int kMaxLength = 65536;

    QByteArray header;
    QByteArray tail;
    int maxLength = kMaxLength; // longer frames are dropped; a tail-less stream waits this long
    QByteArray buffer;          // bytes not yet part of a complete frame

    // The complete frames of the stream so far, in order.
    QList<QByteArray> split(const QByteArray &chunk);

private:
    // While the buffer waits for a tail behind its header, no tail starts before this
    // position; a busy stream thus scans each byte once instead of once per chunk.
    qsizetype m_tailFrom = 0;
};

} // namespace vtl
