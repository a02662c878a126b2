#pragma once

#include "runtime/pointstate.h"

#include <QHash>
#include <QMap>
#include <QString>
#include <optional>

namespace vtl {

// Decides, sample by sample, which source a value follows when several connections deliver
// it, and what it shows when that source is lost. Looks only at the samples' sources.
struct SourceArbiter
{
    // Read freely; change only through the functions below, which keep the text of an
    // ambiguous state in step with them.
    std::optional<PointState> accepted;
    QHash<quint64, DataSource> otherSources; // by token
    quint64 lostMark = 0;
    bool live = false;

    // True when the sample was accepted (it then is what the value follows).
    bool offer(PointState sample);
    // The same as offer() on the sample with these fields, without building it first: an
    // accepted sample is stored field by field, and texts it already shares are not copied.
    bool offer(const QVariant &value, const DataSource &source, const QDateTime &timestamp,
               PointQuality::Quality quality, const QString &detail);
    // The same for an arbiter known to follow one live source (accepted, live, no other
    // sources): it then need not look at those fields, which lie apart from the sample's.
    bool offerToFollowed(const QVariant &value, const DataSource &source, const QDateTime &timestamp,
                         PointQuality::Quality quality, const QString &detail);
    PointState state() const;
    bool forgetToken(quint64 token);
    bool markStale(quint64 token);

private:
    bool accepts(const DataSource &incoming) const;
    void store(const QVariant &value, const DataSource &source, const QDateTime &timestamp,
               PointQuality::Quality quality, const QString &detail);
    void recordOther(const DataSource &source);
    void removeOtherLabel(const DataSource &source);
    QString ambiguousDetail() const;

    // The labels of otherSources, each with the number of tokens that carry it: the text
    // listing every source is built from them once per change of the set, not per sample.
    QMap<QString, int> m_otherLabels;
    mutable QString m_ambiguousText;
    mutable QString m_ambiguousTemplate; // the translated text it was built from
    mutable bool m_ambiguousTextStale = true;
};

// Stores every field of a source into another; texts the target already shares are left as
// they are, so a connection's samples cost no copies of its texts.
void assignSource(DataSource &to, const DataSource &from);

// "card / endpoint", the sub-channel before the peer; the card alone without an endpoint.
QString sourceLabel(const DataSource &source);

} // namespace vtl
