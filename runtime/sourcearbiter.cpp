#include "runtime/sourcearbiter.h"

#include "core/common/sequence.h"

#include <QCoreApplication>
#include <QStringList>

namespace vtl {

namespace {

// Samples of one connection mostly share their texts: equal without comparing characters.
bool sameText(const QString &a, const QString &b)
{
    return a.size() == b.size() && (a.constData() == b.constData() || a == b);
}

void assignText(QString &to, const QString &from)
{
    if (to.constData() != from.constData() || to.size() != from.size())
        to = from;
}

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
    if (live)
        return false;
    // The accepted source was lost: take a new connection of it, not an old or another one.
    if (!sameText(incoming.subchannel, current.subchannel)) {
        if (incoming.token <= lostMark)
            return false;
        for (const DataSource &other : otherSources) {
            if (sameOrigin(other, incoming))
                return false;
        }
    }
    return !otherSources.contains(incoming.token);
}

bool SourceArbiter::offer(PointState sample)
{
    if (!accepts(sample.source)) {
        otherSources.insert(sample.source.token, sample.source);
        return false;
    }
    accepted = std::move(sample);
    live = true;
    return true;
}

bool SourceArbiter::offer(const QVariant &value, const DataSource &source, const QDateTime &timestamp,
                          PointQuality::Quality quality, const QString &detail)
{
    if (!accepts(source)) {
        otherSources.insert(source.token, source);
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
    if (!sameOrigin(source, current) || !sameConnection(source, current)) {
        otherSources.insert(source.token, source);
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
    if (!live) {
        out.quality = PointQuality::Stale;
        out.detail = QCoreApplication::translate("vtl::ProjectData", "等待原来源 %1 重新送达数据")
                         .arg(sourceLabel(accepted->source));
        return out;
    }
    if (otherSources.isEmpty())
        return *accepted;
    QStringList labels{sourceLabel(accepted->source)};
    for (const DataSource &other : otherSources)
        labels.append(sourceLabel(other));
    labels.removeDuplicates();
    labels.sort(Qt::CaseSensitive);
    out.quality = PointQuality::AmbiguousSource;
    out.detail = QCoreApplication::translate("vtl::ProjectData", "收到多个来源的数据 · %1")
                     .arg(labels.join(QStringLiteral(", ")));
    return out;
}

bool SourceArbiter::forgetToken(quint64 token)
{
    if (live && accepted && token == accepted->source.token) {
        if (!accepted->source.peer.isEmpty() && !accepted->source.subchannel.isEmpty())
            lostMark = nextToken();
        live = false;
        return true;
    }
    return otherSources.remove(token) > 0;
}

bool SourceArbiter::markStale(quint64 token)
{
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
    default:
        return QString();
    }
}

} // namespace vtl
