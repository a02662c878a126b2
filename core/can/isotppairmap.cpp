/*
 * Turns pairing rules into a map and answers, for a CAN id, which id is its partner on an ISO-TP
 * channel. parseIsoTpPairs fills the two pair maps, the ranges and the 18DA switch and refuses
 * contradictions, so the lookups can rely on the pair maps being inverses of each other. The flow
 * control lookups rule out functional ids first, then try explicit pairs, partners derived from a
 * range, and the 18DA address swap last. checkIsoTpPairs tells whether the parsed rules suffice
 * for a role.
 */
#include "core/can/isotppairmap.h"

#include "core/i18n/translator.h"

#include <QRegularExpression>

namespace vtl {

namespace {

bool is18DaForm(const CanId &id)
{
    // Priority and bits 24-25 are left open: 0x14DA10F1 passes like 0x18DA10F1.
    return id.extended && id.id <= 0x1FFFFFFFu && ((id.id >> 16) & 0xFF) == 0xDA;
}

bool is18DbForm(const CanId &id)
{
    return id.extended && id.id <= 0x1FFFFFFFu && ((id.id >> 16) & 0xFF) == 0xDB;
}

quint8 targetAddress(const CanId &id)
{
    return quint8(id.id >> 8);
}

quint8 sourceAddress(const CanId &id)
{
    return quint8(id.id);
}

// Equal addresses would make an id its own partner, and 0xFE and 0xFF are the J1939 null and
// global addresses, which name no single node.
bool isUsable18Da(const CanId &id)
{
    const quint8 ta = targetAddress(id);
    const quint8 sa = sourceAddress(id);
    return is18DaForm(id) && ta != sa && ta < 0xFE && sa < 0xFE;
}

QString invalidRule(const QString &what)
{
    return translateText("ISO-TP 通道配对规则无效：%1").arg(what);
}

} // namespace

bool IsoTpPairMap::isFunctional(const CanId &id) const
{
    if (normalFixed && is18DbForm(id))
        return true;
    for (const IsoTpPairRange &r : ranges) {
        if (r.request == id)
            return true;
    }
    return false;
}

bool IsoTpPairMap::inResponseRange(const CanId &id) const
{
    for (const IsoTpPairRange &r : ranges) {
        if (r.responseExtended == id.extended && r.responseLow <= id.id && id.id <= r.responseHigh)
            return true;
    }
    return false;
}

std::optional<CanId> IsoTpPairMap::responseFor(const CanId &id) const
{
    const auto it = requestToResponse.constFind(id);
    if (it != requestToResponse.constEnd())
        return *it;
    // Without a pair of its own, an id in 7E0-7E7 gets the id eight higher if a range holds it:
    // with 7DF:7E8-7EF, 7E1 is answered by 7E9.
    if (id.extended || id.id < 0x7E0 || id.id > 0x7E7 || isFunctional(id))
        return std::nullopt;
    const CanId candidate{id.id + 8, false};
    // A response that is already paired belongs to that request; deriving it again would give it
    // two.
    if (responseToRequest.contains(candidate))
        return std::nullopt;
    for (const IsoTpPairRange &r : ranges) {
        if (!r.responseExtended && r.responseLow <= candidate.id && candidate.id <= r.responseHigh)
            return candidate;
    }
    return std::nullopt;
}

std::optional<CanId> IsoTpPairMap::requestFor(const CanId &id) const
{
    const auto it = responseToRequest.constFind(id);
    if (it != responseToRequest.constEnd())
        return *it;
    if (id.extended || id.id < 0x7E8 || id.id > 0x7EF || !inResponseRange(id))
        return std::nullopt;
    // Mirrors the derivation in responseFor: 7E9 leads back to 7E1, unless 7E1 has a pair of its
    // own or is a range's request.
    const CanId candidate{id.id - 8, false};
    if (requestToResponse.contains(candidate))
        return std::nullopt;
    for (const IsoTpPairRange &r : ranges) {
        if (r.request == candidate)
            return std::nullopt;
    }
    return candidate;
}

std::optional<CanId> IsoTpPairMap::normalFixedPartner(const CanId &id) const
{
    if (!normalFixed || !isUsable18Da(id))
        return std::nullopt;
    // Swaps the two address bytes and keeps the priority: 0x18DA10F1 becomes 0x18DAF110.
    return CanId{(id.id & 0x1FFF0000u) | (quint32(sourceAddress(id)) << 8) | targetAddress(id), true};
}

std::optional<CanId> IsoTpPairMap::flowControlId(const CanId &id) const
{
    if (isFunctional(id))
        return std::nullopt;
    // The order matters for an id that is a response in one rule and a request in another: with
    // 700:701 and 701:702, data on 701 gets its flow control on 702.
    if (const auto r = responseFor(id))
        return r;
    if (const auto r = requestFor(id))
        return r;
    return normalFixedPartner(id);
}

std::optional<CanId> IsoTpPairMap::dataIdForFlowControl(const CanId &id) const
{
    if (isFunctional(id))
        return std::nullopt;
    // The reverse order of flowControlId: with the same two rules, flow control on 701 belongs to
    // the data on 700.
    if (const auto r = requestFor(id))
        return r;
    if (const auto r = responseFor(id))
        return r;
    return normalFixedPartner(id);
}

// Wider than the partner lookups: ids in a response range and 18DA ids with unusable addresses
// count even when they have no partner.
bool IsoTpPairMap::covers(const CanId &id) const
{
    return isFunctional(id) || responseFor(id) || requestFor(id) || inResponseRange(id)
           || (normalFixed && is18DaForm(id));
}

quint64 IsoTpPairMap::channelKey(const CanId &id) const
{
    // Clears the priority, so 0x14DA10F1 and 0x18DA10F1 share the key 0x8000000100DA10F1. Explicit
    // pairs match the whole id, so their ids do not take this path.
    if (normalFixed && isUsable18Da(id) && !requestToResponse.contains(id)
        && !responseToRequest.contains(id)) {
        return (id.id & ~(quint32(7) << 26)) | (quint64(1) << 32) | (quint64(1) << 63);
    }
    return canIdKey(id);
}

std::optional<CanId> IsoTpPairMap::flowControlReplyId(const CanId &id, const QString &role,
                                                      std::optional<quint8> localAddress) const
{
    if (isFunctional(id))
        return std::nullopt;
    if (role == kIsoTpRoleTester) {
        if (const auto r = requestFor(id))
            return r;
        // A tester without a configured address answers as 0xF1; the ECU role has no such default.
        if (!localAddress)
            localAddress = quint8(0xF1);
    } else if (role == kIsoTpRoleEcu) {
        if (const auto r = responseFor(id))
            return r;
    } else {
        return std::nullopt;
    }
    // An explicitly paired id that gets here runs in the wrong direction for the role, so the 18DA
    // rule must not answer it.
    if (requestToResponse.contains(id) || responseToRequest.contains(id))
        return std::nullopt;
    if (localAddress && normalFixed && isUsable18Da(id) && targetAddress(id) == *localAddress) {
        // Replies with priority 6 whatever came in, unlike normalFixedPartner: 0x14DAF110 received
        // at 0xF1 is answered on 0x18DA10F1.
        return CanId{0x18000000u | (id.id & 0x03FF0000u) | (quint32(sourceAddress(id)) << 8)
                         | targetAddress(id),
                     true};
    }
    return std::nullopt;
}

std::optional<bool> IsoTpPairMap::matchesResponse(const CanId &request, const CanId &response) const
{
    if (isFunctional(request)) {
        // A functional request accepts a usable 18DA id addressed to its sender: 0x18DB33F1 is
        // answered by 0x18DAF110.
        if (normalFixed && is18DbForm(request) && isUsable18Da(response)
            && targetAddress(response) == sourceAddress(request)) {
            return true;
        }
        for (const IsoTpPairRange &r : ranges) {
            if (r.request == request && r.responseExtended == response.extended
                && r.responseLow <= response.id && response.id <= r.responseHigh) {
                return true;
            }
        }
        return false;
    }
    const std::optional<CanId> expected = flowControlId(request);
    if (!expected)
        return std::nullopt;
    return *expected == response;
}

std::optional<IsoTpPairMap> parseIsoTpPairs(const QString &text, QString *error)
{
    static const QRegularExpression comment(QStringLiteral("(?:#|//)[^\\r\\n]*"));
    static const QRegularExpression separator(QStringLiteral("\\s*(->|[:=-])\\s*"));
    static const QRegularExpression splitter(QStringLiteral("[,;\\s]+"));
    static const QRegularExpression rule(QStringLiteral("^(.+?)(?:->|:|=)([^-]+)(?:-(.+))?$"));

    QString cleaned = text;
    // Comments go first, so that their words do not become tokens; the single slash in 18DA/18DB
    // survives. Dropping the blanks around separators then keeps "7E0 : 7E8" one token.
    cleaned.remove(comment);
    cleaned.replace(separator, QStringLiteral("\\1"));
    const QStringList tokens = cleaned.split(splitter, Qt::SkipEmptyParts);
    IsoTpPairMap map;
    const auto fail = [error](const QString &what) -> std::optional<IsoTpPairMap> {
        if (error)
            *error = invalidRule(what);
        return std::nullopt;
    };
    for (const QString &token : tokens) {
        if (token.compare(QLatin1String("18DA"), Qt::CaseInsensitive) == 0
            || token.compare(QLatin1String("18DA/18DB"), Qt::CaseInsensitive) == 0) {
            map.normalFixed = true;
            continue;
        }
        const QRegularExpressionMatch m = rule.match(token);
        if (!m.hasMatch())
            return fail(token);
        const std::optional<CanId> request = parseCanId(m.captured(1));
        const std::optional<CanId> response = parseCanId(m.captured(2));
        if (!request || !response || request->extended != response->extended
            || request->id == response->id) {
            return fail(token);
        }
        if (m.capturedStart(3) >= 0) {
            const std::optional<CanId> high = parseCanId(m.captured(3));
            if (!high || high->extended != response->extended || high->id < response->id)
                return fail(token);
            map.ranges.append(IsoTpPairRange{*request, response->id, high->id, request->extended});
            continue;
        }
        // Repeating a pair is accepted, but 7E0:7E8 with 7E0:7E9 fails, as does a second request
        // for one response; this keeps the two maps inverse.
        const auto forward = map.requestToResponse.constFind(*request);
        if (forward != map.requestToResponse.constEnd() && *forward != *response)
            return fail(token);
        const auto backward = map.responseToRequest.constFind(*response);
        if (backward != map.responseToRequest.constEnd() && *backward != *request)
            return fail(token);
        map.requestToResponse.insert(*request, *response);
        map.responseToRequest.insert(*response, *request);
    }
    // Waits until every token is read, since rules may come in any order: 7DF:7E8-7EF fails
    // together with 7DF:7E8.
    for (const IsoTpPairRange &r : map.ranges) {
        if (map.inResponseRange(r.request) || map.requestToResponse.contains(r.request)
            || map.responseToRequest.contains(r.request)) {
            return fail(formatCanId(r.request));
        }
    }
    // With 18DA on, isFunctional claims every 18DB id, so an explicit pair on one would never
    // supply flow control.
    if (map.normalFixed) {
        for (auto it = map.requestToResponse.cbegin(); it != map.requestToResponse.cend(); ++it) {
            if (is18DbForm(it.key()) || is18DbForm(it.value()))
                return fail(formatCanId(it.key()));
        }
    }
    return map;
}

QString checkIsoTpPairs(const IsoTpPairMap &pairs, const QString &role,
                        std::optional<quint8> localAddress, bool listenOnly)
{
    const bool explicitRules = !pairs.requestToResponse.isEmpty() || !pairs.ranges.isEmpty();
    if (!explicitRules && !pairs.normalFixed)
        return translateText("启用 ISO-TP 时请配置至少一条通道配对规则（如 7E0:7E8 或 18DA）");
    // flowControlReplyId needs a local address to answer 18DA frames in the ECU role.
    if (!listenOnly && role == kIsoTpRoleEcu && !localAddress && !explicitRules)
        return translateText("ISO-TP 模拟节点使用 18DA 通道时请配置本地节点地址");
    return QString();
}

} // namespace vtl
