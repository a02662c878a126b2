/*
 * Cuts a byte stream into frames, checks them and decodes their fields. feed() appends to the
 * shared HexScanState and flush() declares the input finished; both run scanFrames, which asks the
 * virtual match() for a parser at each candidate position, gets the frame length from it, checks
 * the bytes and then takes the frame, waits for more or moves on. What a scan leaves over
 * (unfinished bytes, expected length, wait time, first problem) stays in the state for pending(),
 * idleWaitMs() and takeNotice(). decode() is a separate step on a frame already cut and does not
 * verify it again.
 */
#include "core/parsing/hexframeparser.h"

#include "core/parsing/frameencoder.h"
#include "core/parsing/rangechecksums.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>

namespace vtl {

namespace {

int clampToInt(qint64 v)
{
    return int(std::clamp<qint64>(v, INT_MIN, INT_MAX));
}

// The value kinds of the field data types, named once instead of compared per frame.
enum FieldKind { Unsigned, Int8, Int16, Int32, Float32, Float64, Ascii, Hex };

FieldKind fieldKind(const QString &type)
{
    if (type == QLatin1String("uint8") || type == QLatin1String("uint16") || type == QLatin1String("uint32"))
        return Unsigned;
    if (type == QLatin1String("int8"))
        return Int8;
    if (type == QLatin1String("int16"))
        return Int16;
    if (type == QLatin1String("int32"))
        return Int32;
    if (type == QLatin1String("float32"))
        return Float32;
    if (type == QLatin1String("float64"))
        return Float64;
    if (type == QLatin1String("ASCII"))
        return Ascii;
    // Any type name not listed above is shown as hex text.
    return Hex;
}

QVariant fieldValue(FieldKind kind, int width, bool littleEndian, QByteArrayView bytes)
{
    // Reads as many bytes as the type is wide, not as many as the field is long, so a numeric
    // field has to be at least as long as its type. Text and hex fields ignore this value and take
    // the bytes in frame order.
    const quint64 bits = readUnsignedBytes(bytes.data(), width, littleEndian);
    switch (kind) {
    case Unsigned:
        return QVariant::fromValue(qint64(bits));
    case Int8:
        // Narrowing first makes the top bit a sign: byte FF is read as 255, becomes -1 as qint8
        // and stays -1 when widened.
        return QVariant::fromValue(qint64(qint8(quint8(bits))));
    case Int16:
        return QVariant::fromValue(qint64(qint16(quint16(bits))));
    case Int32:
        return QVariant::fromValue(qint64(qint32(quint32(bits))));
    case Float32: {
        const quint32 u = quint32(bits);
        float f;
        // Copies the bit pattern; a cast would convert the integer's numeric value instead.
        std::memcpy(&f, &u, sizeof f);
        return QVariant(double(f));
    }
    case Float64: {
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return QVariant(d);
    }
    case Ascii: {
        QString text;
        // Text ends at the first zero byte, so 41 42 00 43 gives "AB". Bytes from 0x80 up become
        // the replacement character.
        for (char c : bytes) {
            if (c == 0)
                break;
            text.append(quint8(c) < 0x80 ? QChar(quint8(c)) : QChar(QChar::ReplacementCharacter));
        }
        return text;
    }
    case Hex:
        break;
    }
    return QString::fromLatin1(bytes.toByteArray().toHex());
}

} // namespace

// The remembered footer searches hold positions in the buffer, so they have to go together with
// it. A notice not yet taken is lost as well.
void HexScanState::clear()
{
    buffer.clear();
    expected = 0;
    idleWait = 0;
    endsOnIdle = false;
    notice.reset();
    footerSearches.clear();
}

// Finds the first footer at or after from, remembering one search per distinct footer. The memo
// states that no footer starts in [memo.from, memo.to); if found is set, it equals memo.to.
// Successive candidates and later feeds therefore don't rescan the same bytes.
qint64 HexScanState::findFooter(const QByteArray &footer, qint64 from)
{
    auto it = std::find_if(footerSearches.begin(), footerSearches.end(),
                           [&footer](const FooterSearch &s) { return s.footer == footer; });
    if (it == footerSearches.end()) {
        footerSearches.push_back({footer, from, from, -1});
        it = footerSearches.end() - 1;
    }
    FooterSearch &memo = *it;
    qint64 start = from;
    if (from >= memo.from && from <= memo.to) {
        if (memo.found >= 0)
            return memo.found;
        // Everything before memo.to is already ruled out, so the search goes on from there.
        start = memo.to;
    } else {
        memo.from = from;
    }
    const qint64 i = buffer.indexOf(footer, start);
    if (i >= 0) {
        memo.to = i;
        memo.found = i;
    } else {
        // The first start position not yet ruled out. With 10 bytes and a 2-byte footer, starts 0
        // to 8 were tried, so the next search begins at 9 and still finds a footer split between
        // two feeds. The maximum keeps the position from moving back behind start.
        memo.to = std::max(start, buffer.size() - footer.size() + 1);
        memo.found = -1;
    }
    return i;
}

// Takes complete frames from the front of the buffer and removes what was consumed. When final is
// false, the scan stops at the first candidate that may still grow; when it is true, no candidate
// waits, so the buffer ends up empty.
QList<QByteArray> scanFrames(HexScanState &state, const HexFrameMatcher &matcher, bool final)
{
    struct Problem
    {
        int reason;
        qint64 position;
        qint64 expected;
    };
    // An expected value of 0 means nothing is pending and -1 means a frame has begun whose length
    // is unknown.
    state.expected = 0;
    state.idleWait = 0;
    state.endsOnIdle = false;

    QList<QByteArray> frames;
    // The running sums and the views below refer to this buffer, so it must stay unchanged until
    // the loop has ended.
    const QByteArray &buffer = state.buffer;
    const qint64 size = buffer.size();
    // Many candidates may end at one far footer or at the end of the buffer: their
    // checksums come from running sums instead of summing the same bytes again.
    std::array<std::optional<RangeChecksums>, 6> sums;
    auto sumsFor = [&](int kind) -> RangeChecksums * {
        if (kind <= HexFrameFormat::NoChecksum || kind >= int(sums.size()))
            return nullptr;
        if (!sums[size_t(kind)])
            sums[size_t(kind)].emplace(QByteArrayView(buffer), kind);
        return &*sums[size_t(kind)];
    };
    std::optional<Problem> problem;
    // Keeps the first problem of a scan, and none while an earlier notice is still waiting to be
    // taken.
    auto record = [&](int reason, qint64 position, qint64 expected) {
        if (!problem && !state.notice)
            problem = Problem{reason, position, expected};
    };
    // Closes the problem at the point where a good frame begins or the scan stops: a problem at 3
    // and a good frame at 10 report 7 bytes. The count is exact even when the copied bytes are cut
    // at kMaxBytes.
    auto store = [&](qint64 current) {
        if (!problem || state.notice)
            return;
        FrameNotice n;
        n.reason = problem->reason;
        n.byteCount = current - problem->position;
        n.bytes = buffer.mid(problem->position, std::min<qint64>(n.byteCount, FrameNotice::kMaxBytes));
        n.declaredLength = clampToInt(problem->expected);
        state.notice = n;
    };

    qint64 p = 0;
    while (p < size) {
        const QByteArrayView rest = QByteArrayView(buffer).sliced(p);
        const HexMatch match = matcher(rest);
        if (!match.parser) {
            if (!match.wait) {
                ++p; // bytes before a header go silently
                continue;
            }
            // The prefix may be completed by the next feed, so its bytes stay in the buffer.
            if (!final) {
                state.expected = -1;
                state.idleWait = *match.wait;
                break;
            }
            record(FrameNotice::Timeout, p, -1);
            ++p;
            continue;
        }

        const HexFrameParser &f = *match.parser;
        const HexFrameFormat &format = f.format();
        const bool idleOnly = f.isIdleOnly();
        const qint64 e = f.expectedLengthAt(state, p);
        // A format that ends on silence has no length of its own; when the input is final, the
        // whole remainder is the frame.
        const qint64 length = idleOnly && final ? rest.size() : e;

        enum { Incomplete, BadLength, Advance } outcome;
        // Without a known length the frame may still be growing, but not beyond the maximum.
        if (length < 0) {
            // An unacceptable length is refused before the comparison with the available bytes;
            // otherwise a corrupt length field would make the scan wait for bytes that may not
            // come.
            outcome = rest.size() > format.maxFrameLength ? BadLength : Incomplete;
        } else if (!f.lengthAcceptable(length)) {
            outcome = BadLength;
        } else if (length > rest.size()) {
            outcome = Incomplete;
        } else {
            const HexFrameCheck check = f.checkFrame(rest.first(length), nullptr, sumsFor(format.checksum));
            if (check == HexFrameCheck::Ok) {
                // Closes an earlier problem here, so that its byte count ends before this frame.
                store(p);
                frames.append(buffer.mid(p, length));
                p += length;
                continue;
            }
            // A checksum start beyond the covered bytes is also reported as a checksum mismatch.
            record(check == HexFrameCheck::FooterMismatch ? FrameNotice::FooterMismatch
                       : check == HexFrameCheck::LengthMismatch ? FrameNotice::BadLength
                                                                : FrameNotice::ChecksumMismatch,
                   p, e);
            outcome = Advance;
        }

        if (outcome == Incomplete) {
            if (!final) {
                // The loop ends without moving p, so the unfinished frame becomes the start of the
                // buffer.
                state.expected = clampToInt(e);
                state.idleWait = f.pendingWaitMs();
                state.endsOnIdle = idleOnly;
                break;
            }
            record(FrameNotice::Timeout, p, e);
        } else if (outcome == BadLength) {
            record(FrameNotice::BadLength, p, e);
            if (f.prefixLength() == 0 && !format.hasLengthField() && length > 0) {
                // Nothing marks where a frame starts: the whole run goes.
                p = std::min(p + length, size);
                continue;
            }
        }
        // Resynchronise one byte on when something can tell the next frame start.
        if (f.prefixLength() > 0 || !format.footer.isEmpty() || checksumSize(format.checksum) > 0)
            ++p;
        else
            p = size;
    }

    store(p);
    // From here on positions count from the new start of the buffer, so the remembered searches
    // move along. With p = 6, a search from 4 that found 20 becomes one from 0 that found 14.
    // Entries ending before the cut are dropped; otherwise a found position turned negative would
    // read as "not found".
    state.buffer.remove(0, p);
    if (p > 0) {
        auto &searches = state.footerSearches;
        for (auto &s : searches) {
            s.from = std::max<qint64>(0, s.from - p);
            s.to -= p;
            if (s.found >= 0)
                s.found -= p;
        }
        searches.erase(std::remove_if(searches.begin(), searches.end(),
                                      [](const HexScanState::FooterSearch &s) { return s.to < 0; }),
                       searches.end());
    }
    return frames;
}

// The two lengths are computed from m_format, not from the moved-from argument. Members initialise
// in declaration order, so m_format has to be declared before them.
HexFrameParser::HexFrameParser(HexFrameFormat format)
    : m_format(std::move(format))
    , m_prefixLength(hexPrefixLength(m_format))
    , m_minimumLength(hexMinimumFrameLength(m_format))
{
}

// Decodes the bytes between header and checksum; the checksum sits before the footer. A 10-byte
// frame with a 2-byte header, checksum and footer has its payload at 2 to 5. Fields that don't fit
// are left out, and if none fits the result is empty.
QList<ParsedUnit> HexFrameParser::decode(const QByteArray &frame)
{
    const qint64 end = frame.size() - checksumSize(m_format.checksum) - m_format.footer.size();
    const qint64 h = m_format.header.size();
    const QByteArrayView payload =
        h < end ? QByteArrayView(frame).sliced(h, end - h) : QByteArrayView();
    // Which fields fit depends on the payload size only; the message of the last size
    // seen is kept, so that a stream of frames of one size copies it and writes the values.
    if (payload.size() != m_layoutPayloadSize) {
        m_layoutPayloadSize = payload.size();
        m_layout = Message();
        // -1 marks a field that doesn't fit into a payload of this size.
        m_entryOfField.assign(size_t(m_format.fields.size()), -1);
        for (qsizetype i = 0; i < m_format.fields.size(); ++i) {
            const HexField &field = m_format.fields.at(i);
            // The sum is made in 64 bits so that a large offset and length can't overflow int.
            if (qint64(field.offset) + field.length > payload.size())
                continue;
            m_layout.set(field.name, QVariant());
            m_entryOfField[size_t(i)] = int(m_layout.names().indexOf(field.name));
        }
    }
    if (m_layout.isEmpty())
        return {};
    // Filled on the first decode that has a field to show, in the order of m_format.fields, so
    // that both lists share an index.
    if (m_fieldKinds.empty()) {
        for (const HexField &field : m_format.fields)
            m_fieldKinds.push_back({int(fieldKind(field.type)), fieldDataTypeSize(field.type)});
    }
    Message message = m_layout;
    for (qsizetype i = 0; i < m_format.fields.size(); ++i) {
        const int entry = m_entryOfField[size_t(i)];
        if (entry < 0)
            continue;
        const HexField &field = m_format.fields.at(i);
        const auto [kind, width] = m_fieldKinds[size_t(i)];
        message.setValueAt(entry, fieldValue(FieldKind(kind), width, field.littleEndian,
                                             payload.sliced(field.offset, field.length)));
    }
    QList<ParsedUnit> units(1);
    units.first().message = std::move(message);
    units.first().end = frame.size();
    return units;
}

// Length of the frame at the start of view, or -1 while it can't be told. A fixed length takes
// precedence over a length field, and that over the footer. The result may be out of range;
// lengthAcceptable() decides that.
qint64 HexFrameParser::expectedLength(QByteArrayView view) const
{
    if (m_format.fixedLength > 0)
        return m_format.fixedLength;
    if (!m_format.hasLengthField()) {
        if (m_format.footer.isEmpty())
            return -1;
        // The search starts behind the header because the two may overlap. With header AA 55 and
        // footer 55 AA, the bytes AA 55 AA 01 55 AA hold a false footer at 1; from 2 on the search
        // finds 4, giving length 6.
        const qint64 h = m_format.header.size();
        if (h > view.size())
            return -1;
        const qint64 i = view.indexOf(m_format.footer, h);
        return i < 0 ? -1 : i + m_format.footer.size();
    }
    const qint64 end = qint64(m_format.lengthOffset) + m_format.lengthSize;
    if (view.size() < end)
        return -1;
    const quint64 value = readUnsignedBytes(view.data() + m_format.lengthOffset, m_format.lengthSize,
                                            m_format.lengthLittleEndian);
    return qint64(value) + m_format.layout().extraLength();
}

// Gives the answer of expectedLength() for a frame starting at position, but looks for the footer
// through the state's memo. The memo works in buffer positions: a frame at 10 with a 2-byte footer
// at 30 is 22 bytes long.
qint64 HexFrameParser::expectedLengthAt(HexScanState &state, qint64 position) const
{
    if (m_format.fixedLength > 0 || m_format.hasLengthField() || m_format.footer.isEmpty())
        return expectedLength(QByteArrayView(state.buffer).sliced(position));
    const qint64 i = state.findFooter(m_format.footer, position + m_format.header.size());
    return i < 0 ? -1 : i - position + m_format.footer.size();
}

bool HexFrameParser::lengthAcceptable(qint64 length) const
{
    return length >= m_minimumLength && length <= m_format.maxFrameLength;
}

// Checks a frame whose length is already settled. expected is written only if the checksum was
// computed. scanFrames passes sums together with a view into the very buffer they were built on;
// without sums the bytes are summed directly.
HexFrameCheck HexFrameParser::checkFrame(QByteArrayView frame, QByteArray *expected,
                                         RangeChecksums *sums) const
{
    const int c = checksumSize(m_format.checksum);
    // Where the checksum begins, which is also where the bytes it covers stop.
    const qint64 end = frame.size() - m_format.footer.size() - c;
    // Also catches a negative end, so the slice and the read below stay inside the frame.
    if (end < m_prefixLength)
        return HexFrameCheck::LengthMismatch;
    if (!m_format.footer.isEmpty() && !frame.endsWith(m_format.footer))
        return HexFrameCheck::FooterMismatch;
    if (c == 0)
        return HexFrameCheck::Ok;
    if (m_format.checksumStart > end)
        return HexFrameCheck::ChecksumRange;
    const QByteArrayView covered = frame.sliced(m_format.checksumStart, end - m_format.checksumStart);
    const quint16 value = sums ? sums->checksum(covered) : computeChecksum(m_format.checksum, covered);
    if (expected)
        *expected = fieldBytes(value, c, m_format.checksumLittleEndian);
    const quint64 carried = readUnsignedBytes(frame.data() + end, c, m_format.checksumLittleEndian);
    return carried == value ? HexFrameCheck::Ok : HexFrameCheck::ChecksumMismatch;
}

// Checks bytes supplied as one whole frame, without a scan. The order of the tests decides which
// reason is reported when several apply.
HexFrameCheck HexFrameParser::checkCompleteFrame(QByteArrayView frame, QByteArray *expected) const
{
    if (expected)
        expected->clear();
    if (!frame.startsWith(m_format.header))
        return HexFrameCheck::HeaderMismatch;
    if (matchFramePrefix(frame, m_format) == PrefixMismatch)
        return HexFrameCheck::MatchMismatch;
    if (frame.isEmpty() || frame.size() > m_format.maxFrameLength)
        return HexFrameCheck::LengthMismatch;
    // Without any boundary the frame ends on silence, and expectedLength() would give -1 for it.
    const bool hasBoundary =
        m_format.fixedLength > 0 || m_format.hasLengthField() || !m_format.footer.isEmpty();
    if ((m_format.fixedLength > 0 || m_format.hasLengthField())
        && expectedLength(frame) != frame.size())
        return HexFrameCheck::LengthMismatch;
    // Comes before the general length test because a footer-only format without its footer has
    // length -1 and would be reported as a wrong length.
    if (!m_format.footer.isEmpty() && !frame.endsWith(m_format.footer))
        return HexFrameCheck::FooterMismatch;
    // For a footer-only format this refuses a frame with an earlier footer inside: AA 55 01 55 AA
    // 02 55 AA would end after 5 bytes, not 8.
    if (hasBoundary && (expectedLength(frame) != frame.size() || !lengthAcceptable(frame.size())))
        return HexFrameCheck::LengthMismatch;
    return checkFrame(frame, expected);
}

HexMatch HexFrameParser::match(QByteArrayView view) const
{
    switch (matchFramePrefix(view, m_format)) {
    case PrefixComplete:
        return {this, std::nullopt};
    case PrefixPartial:
        return {nullptr, pendingWaitMs()};
    default:
        return {};
    }
}

QList<QByteArray> HexScanningParser::scan(bool final)
{
    return scanFrames(m_state, [this](QByteArrayView view) { return match(view); }, final);
}

QList<QByteArray> HexScanningParser::feed(const QByteArray &bytes)
{
    m_state.buffer.append(bytes);
    return scan(false);
}

QList<QByteArray> HexScanningParser::flush()
{
    return scan(true);
}

int HexScanningParser::idleWaitMs() const
{
    return m_state.idleWait;
}

bool HexScanningParser::endsOnIdle() const
{
    return m_state.endsOnIdle;
}

std::optional<FrameNotice> HexScanningParser::takeNotice()
{
    // Moving from an optional leaves it engaged, so it is reset explicitly; until then scans would
    // record no new problem.
    std::optional<FrameNotice> n = std::move(m_state.notice);
    m_state.notice.reset();
    return n;
}

PendingFrame HexScanningParser::pending() const
{
    if (m_state.expected == 0)
        return {};
    // The scan removed everything before the pending frame, so the buffer size is the number of
    // its bytes received so far.
    return {m_state.buffer.size(), m_state.expected};
}

void HexScanningParser::reset()
{
    m_state.clear();
}

int HexFrameParser::pendingWaitMs() const
{
    if (m_format.idleTimeout > 0)
        return m_format.idleTimeout;
    // Without a configured timeout, a frame whose length comes from a length field gets 1000 ms,
    // since a wrong length could otherwise hold the stream. Other formats report 0.
    return m_format.hasLengthField() && m_format.fixedLength == 0 ? 1000 : 0;
}

bool HexFrameParser::isIdleOnly() const
{
    return m_format.fixedLength == 0 && !m_format.hasLengthField() && m_format.footer.isEmpty();
}

} // namespace vtl
