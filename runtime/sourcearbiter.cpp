#include "runtime/sourcearbiter.h"

#include "core/common/sequence.h"

#include <QCoreApplication>
#include <QStringList>

namespace vtl {

namespace {

QString endpointKey(const DataSource &s)
{
    return s.peer.isEmpty() ? s.subchannel : s.peer;
}

bool sameOrigin(const DataSource &a, const DataSource &b)
{
    return a.cardId == b.cardId && endpointKey(a) == endpointKey(b);
}

bool sameConnection(const DataSource &a, const DataSource &b)
{
    return a.token == b.token && a.subchannel == b.subchannel;
}

} // namespace

QString sourceLabel(const DataSource &source)
{
    const QString endpoint = source.subchannel.isEmpty() ? source.peer : source.subchannel;
    return endpoint.isEmpty() ? source.cardId : source.cardId + QStringLiteral(" / ") + endpoint;
}

bool SourceArbiter::offer(const PointState &sample)
{
    const auto accept = [this, &sample] {
        accepted = sample;
        live = true;
    };
    const auto record = [this, &sample] { otherSources.insert(sample.source.token, sample.source); };
    if (!accepted) {
        accept();
        return true;
    }
    const DataSource &current = accepted->source;
    const DataSource &incoming = sample.source;
    if (!sameOrigin(incoming, current)) {
        record();
        return false;
    }
    if (sameConnection(incoming, current)) {
        accept();
        return true;
    }
    if (live) {
        record();
        return false;
    }
    // The accepted source was lost: take a new connection of it, not an old or another one.
    if (incoming.subchannel != current.subchannel) {
        bool otherOfSameOrigin = false;
        for (const DataSource &other : std::as_const(otherSources)) {
            if (sameOrigin(other, incoming)) {
                otherOfSameOrigin = true;
                break;
            }
        }
        if (incoming.token <= lostMark || otherOfSameOrigin) {
            record();
            return false;
        }
    }
    if (otherSources.contains(incoming.token)) {
        record();
        return false;
    }
    accept();
    return true;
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
