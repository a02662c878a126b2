/*
 * Keeps a value on the first source that delivered it and remembers, by token, the other sources
 * that tried. Offered samples are judged by origin and connection: an accepted one replaces the
 * stored state, a refused one is recorded as another source. What is shown then follows from
 * accepted, live and otherSources together. Forgetting a token either ends the following or takes
 * one competitor away, which may clear the ambiguity.
 */
#include "runtime/sourcearbiter.h"

#include "core/common/sequence.h"

#include <QCoreApplication>

namespace vtl {

namespace {

// Samples of one connection mostly share their texts: equal without comparing characters.
bool sameText(const QString &a, const QString &b)
{
    return a.size() == b.size() && (a.constData() == b.constData() || a == b);
}

// Equal texts in different buffers are still assigned: both then share one buffer, and the next
// call skips the assignment.
void assignText(QString &to, const QString &from)
{
    if (to.constData() != from.constData() || to.size() != from.size())
        to = from;
}

// The peer comes first here, while sourceLabel() prefers the sub-channel. With card C, sub-channel
// S and peer P, the origin is C with P, but the label is "C / S". The reference points into s, so
// s must outlive it.
const QString &endpointKey(const DataSource &s)
{
    return s.peer.isEmpty() ? s.subchannel : s.peer;
}

bool sameOrigin(const DataSource &a, const DataSource &b)
{
    return sameText(a.cardId, b.cardId) && sameText(endpointKey(a), endpointKey(b));
}

bool sameConnection(const DataSource &a, const DataSource &b)
{
    return a.token == b.token && sameText(a.subchannel, b.subchannel);
}

// The two sources have the same label (the fields sourceLabel reads are equal).
bool sameLabel(const DataSource &a, const DataSource &b)
{
    return sameText(a.cardId, b.cardId) && sameText(a.subchannel, b.subchannel) && sameText(a.peer, b.peer);
}

} // namespace

void assignSource(DataSource &to, const DataSource &from)
{
    assignText(to.cardId, from.cardId);
    to.token = from.token;
    assignText(to.subchannel, from.subchannel);
    assignText(to.encoding, from.encoding);
    to.fromCan = from.fromCan;
    to.fromLocalSlave = from.fromLocalSlave;
    assignText(to.peer, from.peer);
    to.fromModbusMaster = from.fromModbusMaster;
}

QString sourceLabel(const DataSource &source)
{
    const QString endpoint = source.subchannel.isEmpty() ? source.peer : source.subchannel;
    return endpoint.isEmpty() ? source.cardId : source.cardId + QStringLiteral(" / ") + endpoint;
}

bool SourceArbiter::accepts(const DataSource &incoming) const
{
    if (!accepted)
        return true;
    const DataSource &current = accepted->source;
    if (!sameOrigin(incoming, current))
        return false;
    if (sameConnection(incoming, current))
        return true;
    // While live, the same origin over another connection is a competitor, not a successor.
    if (live)
        return false;
    // The accepted source was lost: take a new connection of it, not an old or another one.
    if (!sameText(incoming.subchannel, current.subchannel)) {
        // With lostMark 12, tokens 9 and 12 are refused, and 13 goes on to the next check.
        if (incoming.token <= lostMark)
            return false;
        // A recorded source of the same origin blocks the takeover for as long as it stays
        // recorded.
        for (const DataSource &other : otherSources) {
            if (sameOrigin(other, incoming))
                return false;
        }
    }
    return !otherSources.contains(incoming.token);
}

void SourceArbiter::recordOther(const DataSource &source)
{
    const auto it = otherSources.find(source.token);
    if (it == otherSources.end()) {
        ++m_otherLabels[sourceLabel(source)];
        m_ambiguousTextStale = true;
        otherSources.insert(source.token, source);
        return;
    }
    // The old label must be uncounted before the record is overwritten, since its count is found
    // by the label text.
    if (!sameLabel(*it, source)) {
        removeOtherLabel(*it);
        ++m_otherLabels[sourceLabel(source)];
        m_ambiguousTextStale = true;
    }
    *it = source;
}

void SourceArbiter::removeOtherLabel(const DataSource &source)
{
    const auto it = m_otherLabels.find(sourceLabel(source));
    // Tokens can share a label: with a count of 2, the first removal leaves 1 and the label stays
    // listed, the second erases it.
    if (it != m_otherLabels.end() && --*it <= 0)
        m_otherLabels.erase(it);
    m_ambiguousTextStale = true;
}

bool SourceArbiter::offer(PointState sample)
{
    if (!accepts(sample.source)) {
        recordOther(sample.source);
        return false;
    }
    if (!accepted || !sameLabel(accepted->source, sample.source))
        m_ambiguousTextStale = true;
    accepted = std::move(sample);
    live = true;
    return true;
}

bool SourceArbiter::offer(const QVariant &value, const DataSource &source, const QDateTime &timestamp,
                          PointQuality::Quality quality, const QString &detail)
{
    if (!accepts(source)) {
        recordOther(source);
        return false;
    }
    if (!accepted)
        accepted.emplace();
    store(value, source, timestamp, quality, detail);
    live = true;
    return true;
}

bool SourceArbiter::offerToFollowed(const QVariant &value, const DataSource &source, const QDateTime &timestamp,
                                    PointQuality::Quality quality, const QString &detail)
{
    Q_ASSERT(accepted && live && otherSources.isEmpty());
    // With the source live, a sample is accepted exactly when it comes over its connection.
    const DataSource &current = accepted->source;
    // A refused sample lands in otherSources, so the precondition no longer holds and the next
    // sample must go through offer().
    if (!sameOrigin(source, current) || !sameConnection(source, current)) {
        recordOther(source);
        return false;
    }
    store(value, source, timestamp, quality, detail);
    return true;
}

void SourceArbiter::store(const QVariant &value, const DataSource &source, const QDateTime &timestamp,
                          PointQuality::Quality quality, const QString &detail)
{
    PointState &to = *accepted;
    to.value = value;
    // Compared first, because assignSource() overwrites the fields of the old label.
    if (!sameLabel(to.source, source))
        m_ambiguousTextStale = true;
    assignSource(to.source, source);
    to.timestamp = timestamp;
    to.quality = quality;
    assignText(to.detail, detail);
}

PointState SourceArbiter::state() const
{
    if (!accepted)
        return PointState();
    PointState out;
    out.source = accepted->source;
    // A lost source shows no value, only its source and the waiting text. After markStale() live
    // stays true, so the last value can still be returned, with Stale quality.
    if (!live) {
        out.quality = PointQuality::Stale;
        out.detail = QCoreApplication::translate("vtl::ProjectData", "等待原来源 %1 重新送达数据")
                         .arg(sourceLabel(accepted->source));
        return out;
    }
    if (otherSources.isEmpty())
        return *accepted;
    out.quality = PointQuality::AmbiguousSource;
    out.detail = ambiguousDetail();
    return out;
}

QString SourceArbiter::ambiguousDetail() const
{
    const QString pattern = QCoreApplication::translate("vtl::ProjectData", "收到多个来源的数据 · %1");
    // The pattern is looked up on each call, so a changed translation also rebuilds the text.
    if (!m_ambiguousTextStale && pattern == m_ambiguousTemplate)
        return m_ambiguousText;
    // Every label once, sorted by code units: the map's keys with the accepted one merged in.
    const QString own = sourceLabel(accepted->source);
    QString list;
    bool ownPlaced = false;
    const auto append = [&list](const QString &label) {
        if (!list.isEmpty())
            list += QStringLiteral(", ");
        list += label;
    };
    for (auto it = m_otherLabels.cbegin(); it != m_otherLabels.cend(); ++it) {
        // With own "B" among "A" and "C", own goes in before "C", giving "A, B, C". If a key
        // equals own, only the key is appended, so no label appears twice.
        if (!ownPlaced && !(it.key() < own)) {
            if (it.key() != own)
                append(own);
            ownPlaced = true;
        }
        append(it.key());
    }
    if (!ownPlaced)
        append(own);
    m_ambiguousTemplate = pattern;
    m_ambiguousText = pattern.arg(list);
    m_ambiguousTextStale = false;
    return m_ambiguousText;
}

// Returns true when something changed. The accepted state outlives the loss: accepts() needs its
// origin to recognise the returning source, and state() names it.
bool SourceArbiter::forgetToken(quint64 token)
{
    if (live && accepted && token == accepted->source.token) {
        // With a peer set, origins match by peer, so a new connection may carry another
        // sub-channel; accepts() then measures its token against this mark.
        if (!accepted->source.peer.isEmpty() && !accepted->source.subchannel.isEmpty())
            lostMark = nextToken();
        live = false;
        return true;
    }
    const auto it = otherSources.find(token);
    if (it == otherSources.end())
        return false;
    removeOtherLabel(*it);
    otherSources.erase(it);
    return true;
}

bool SourceArbiter::markStale(quint64 token)
{
    // An already stale value gives false, so true means a change. The next accepted sample brings
    // its own quality.
    if (!live || !accepted || token != accepted->source.token || accepted->quality == PointQuality::Stale)
        return false;
    accepted->quality = PointQuality::Stale;
    return true;
}

QString qualityText(qint32 quality)
{
    switch (quality) {
    case PointQuality::Waiting:
        return QCoreApplication::translate("vtl", "等待数据");
    case PointQuality::Valid:
        return QCoreApplication::translate("vtl", "有效");
    case PointQuality::Stale:
        return QCoreApplication::translate("vtl", "旧值");
    case PointQuality::Invalid:
        return QCoreApplication::translate("vtl", "数据无效");
    case PointQuality::ConversionFailed:
        return QCoreApplication::translate("vtl", "换算失败");
    case PointQuality::AmbiguousSource:
        return QCoreApplication::translate("vtl", "来源不唯一");
    case PointQuality::SourceMisconfigured:
        return QCoreApplication::translate("vtl", "来源配置错误");
    // A number outside the listed qualities gives a null string.
    default:
        return QString();
    }
}

} // namespace vtl
