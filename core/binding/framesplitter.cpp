#include "core/binding/framesplitter.h"

#include <QtGlobal>

namespace vtl {

QList<QByteArray> FrameSplitter::split(const QByteArray &chunk)
{
    QList<QByteArray> frames;
    if (header.isEmpty() || tail.isEmpty()) {
        // An empty chunk carries no frame, whatever the settings.
        if (!chunk.isEmpty() && (header.isEmpty() || chunk.contains(header)))
            frames.append(chunk);
        return frames;
    }

    buffer.append(chunk);
    const qsizetype headerSize = header.size();
    const qsizetype tailSize = tail.size();
    const qsizetype size = buffer.size();
    qsizetype start = 0;          // everything in front of it is consumed
    qsizetype known = m_tailFrom; // tail search resume point, for a header at 0 only
    qsizetype waitFrom = 0;       // the resume point to keep for the next chunk

    while (start < size) {
        qsizetype h = buffer.indexOf(header, start);
        if (h < 0) {
            // Its last bytes may begin a header.
            start = qMax(start, size - (headerSize - 1));
            break;
        }
        qsizetype from = h + headerSize;
        if (h == 0 && known > from)
            from = known;
        known = 0;
        start = h;
        const qsizetype t = buffer.indexOf(tail, from);
        if (t >= 0) {
            const qsizetype end = t + tailSize;
            if (end - start <= maxLength)
                frames.append(buffer.mid(start, end - start));
            start = end;
            continue;
        }
        // No tail yet. Over the limit, drop one byte at a time: every later header lies
        // inside the span just searched, so none of them can have a tail either.
        bool waiting = true;
        while (size - start > maxLength) {
            h = buffer.indexOf(header, start + 1);
            if (h < 0) {
                start = qMax(start + 1, size - (headerSize - 1));
                waiting = false;
                break;
            }
            start = h;
        }
        if (waiting)
            waitFrom = qMax(headerSize, size - start - tailSize + 1);
        break;
    }

    buffer.remove(0, start);
    m_tailFrom = waitFrom;
    return frames;
}

} // namespace vtl
