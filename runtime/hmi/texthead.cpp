#include "runtime/hmi/texthead.h"

#include <QCborMap>
#include <QCborStreamReader>
#include <QCborStreamWriter>
#include <QCborValue>
#include <QIODevice>

#include <algorithm>

namespace vtl {

namespace {

// Keeps the first bytes written to it and counts the rest.
class HeadSink final : public QIODevice
{
public:
    explicit HeadSink(qint64 keep)
        : m_keep(keep)
    {
        open(QIODevice::WriteOnly);
    }

    const QByteArray &head() const { return m_head; }
    qint64 total() const { return m_total; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        const qint64 room = std::min(size, m_keep - qint64(m_head.size()));
        if (room > 0)
            m_head.append(data, qsizetype(room));
        m_total += size;
        return size;
    }

private:
    qint64 m_keep;
    QByteArray m_head;
    qint64 m_total = 0;
};

constexpr qint64 kHeaderBytes = 9;

// The CBOR form of the object shares its storage, and writing one string of it hands the
// stored UTF-8 bytes over as they are (a text kept as UTF-16, as an escape in the file or an
// edit leaves it, is converted on the way): the sink keeps the first bytes and counts the rest.
void writeString(const QCborValue &value, HeadSink *sink)
{
    QCborStreamWriter writer(sink);
    value.toCbor(writer);
}

} // namespace

std::optional<TextHead> textHead(const QJsonObject &object, const QString &key, qsizetype maxChars)
{
    const QCborValue value = QCborMap::fromJsonObject(object).value(key);
    if (!value.isString())
        return std::nullopt;
    maxChars = std::max<qsizetype>(0, maxChars);
    // What can make maxChars units.
    HeadSink sink(kHeaderBytes + 4 * qint64(maxChars) + 8);
    writeString(value, &sink);
    QCborStreamReader reader(sink.head());
    TextHead head;
    bool more = false;
    if (reader.isString() && reader.isLengthKnown()) {
        const qint64 length = qint64(reader.length());
        const QByteArray bytes = sink.head().mid(qsizetype(sink.total() - length));
        // Bytes cut off at the end make at most one replacement character, far past maxChars.
        head.text = QString::fromUtf8(bytes);
        more = bytes.size() < length;
    } else {
        // Not a form the writer gives today; read whole rather than wrongly.
        head.text = value.toString();
    }
    if (more || head.text.size() > maxChars) {
        head.text.truncate(wholeCharactersEnd(head.text, maxChars));
        head.cut = true;
    }
    return head;
}

qint64 storedTextBytes(const QJsonObject &object)
{
    qint64 bytes = 0;
    const QCborMap map = QCborMap::fromJsonObject(object);
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        if (!it.value().isString())
            continue;
        HeadSink sink(kHeaderBytes);
        writeString(it.value(), &sink);
        QCborStreamReader reader(sink.head());
        bytes += reader.isString() && reader.isLengthKnown() ? qint64(reader.length()) : sink.total();
    }
    return bytes;
}

qsizetype wholeCharactersEnd(const QString &text, qsizetype n)
{
    const qsizetype end = std::clamp<qsizetype>(n, 0, text.size());
    return end > 0 && text.at(end - 1).isHighSurrogate() ? end - 1 : end;
}

std::optional<QString> shownTextCut(const TextHead &head)
{
    if (!head.cut && head.text.size() <= kShownTextChars)
        return std::nullopt;
    return head.text.left(wholeCharactersEnd(head.text, kShownTextChars)) + QChar(0x2026);
}

std::optional<QString> shownText(const QJsonObject &object, const QString &key)
{
    const std::optional<TextHead> head = textHead(object, key, kShownTextChars + 1);
    if (!head)
        return std::nullopt;
    std::optional<QString> cut = shownTextCut(*head);
    return cut ? std::move(*cut) : head->text;
}

} // namespace vtl
