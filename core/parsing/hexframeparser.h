#pragma once

#include "core/parsing/hexframeformat.h"
#include "core/parsing/parser.h"

#include <functional>
#include <vector>

namespace vtl {

class HexFrameParser;
class RangeChecksums;

enum class HexFrameCheck {
    Ok = 0,
    HeaderMismatch = 1,
    MatchMismatch = 2,
    LengthMismatch = 3,
    FooterMismatch = 4,
    ChecksumRange = 5, // the checksum start lies beyond the checksum position
    ChecksumMismatch = 6,
};

// What a HEX scanner keeps of one stream between feeds.
struct HexScanState
{
    QByteArray buffer;
    int expected = 0; // 0: no frame pending, -1: its length is not known yet
    int idleWait = 0;
    bool endsOnIdle = false;
    std::optional<FrameNotice> notice;

    // Footer searches already done on the buffer. A long footer-delimited frame that
    // arrives in small chunks is then searched once, not once per chunk.
    struct FooterSearch
    {
        QByteArray footer;
        qint64 from = 0;   // no occurrence starts in [from, to)
        qint64 to = 0;
        qint64 found = -1; // when found, the occurrence at `to`
    };
    std::vector<FooterSearch> footerSearches;

    void clear();
    // Buffer index of the first footer occurrence at or after `from`, or -1.
    qint64 findFooter(const QByteArray &footer, qint64 from);
};

// The matcher's answer for a candidate position: the parser whose format matches
// there, or none and, when the bytes could still become a frame, how long to wait.
// A wait of 0 ms is still a wait.
struct HexMatch
{
    const HexFrameParser *parser = nullptr;
    std::optional<int> wait;
};

using HexFrameMatcher = std::function<HexMatch(QByteArrayView)>;

// Cuts the frames out of the state's buffer, records at most one rejection and keeps
// what may still become a frame.
QList<QByteArray> scanFrames(HexScanState &state, const HexFrameMatcher &matcher, bool final);

// The stream side of the HEX receive parsers: the buffer, the pending frame and the
// notices. A subclass says which format matches at a candidate position.
class HexScanningParser : public Parser
{
public:
    QList<QByteArray> feed(const QByteArray &bytes) override;
    QList<QByteArray> flush() override;
    int idleWaitMs() const override;
    bool endsOnIdle() const override;
    std::optional<FrameNotice> takeNotice() override;
    PendingFrame pending() const override;
    void reset() override;

    QList<QByteArray> scan(bool final);

protected:
    virtual HexMatch match(QByteArrayView view) const = 0;

private:
    HexScanState m_state;
};

// Receive parser of one HEX frame format.
class HexFrameParser : public HexScanningParser
{
public:
    explicit HexFrameParser(HexFrameFormat format);

    QList<ParsedUnit> decode(const QByteArray &frame) override;

    const HexFrameFormat &format() const { return m_format; }

    // Whole length of the frame starting at the view, -1 when not known yet.
    qint64 expectedLength(QByteArrayView view) const;
    // The same for the candidate at `position` of a scan buffer, reusing its footer searches.
    qint64 expectedLengthAt(HexScanState &state, qint64 position) const;
    bool lengthAcceptable(qint64 length) const;
    // Checks a frame already cut to its length; `expected` receives the checksum the
    // frame should carry, in frame byte order. A scanner passes the range checksums of
    // its buffer (of this format's kind), which the frame is a view into.
    HexFrameCheck checkFrame(QByteArrayView frame, QByteArray *expected = nullptr,
                             RangeChecksums *sums = nullptr) const;
    HexFrameCheck checkCompleteFrame(QByteArrayView frame, QByteArray *expected = nullptr) const;

    // Milliseconds a pending frame of this format waits before it is flushed.
    int pendingWaitMs() const;
    // Only an idle gap can end a frame: no fixed length, length field or footer.
    bool isIdleOnly() const;
    qint64 prefixLength() const { return m_prefixLength; }

protected:
    HexMatch match(QByteArrayView view) const override;

private:
    HexFrameFormat m_format;
    qint64 m_prefixLength = 0;
    qint64 m_minimumLength = 0;
    // decode's message layout for one payload size: the fields that fit, each field's
    // entry in it (-1: does not fit), and each field's value kind and width.
    qint64 m_layoutPayloadSize = -1;
    Message m_layout;
    std::vector<int> m_entryOfField;
    std::vector<std::pair<int, int>> m_fieldKinds;
};

} // namespace vtl
