#pragma once

#include "core/can/canid.h"

#include <QList>
#include <QMap>
#include <QString>
#include <optional>

namespace vtl {

// One functional request id answered by a range of responders.
struct IsoTpPairRange
{
    CanId request;
    quint32 responseLow = 0;
    quint32 responseHigh = 0;
    bool responseExtended = false;
};

// Which CAN ids form ISO-TP channels and which id answers which.
struct IsoTpPairMap
{
    QMap<CanId, CanId> requestToResponse;
    QMap<CanId, CanId> responseToRequest; // the same pairs inverted
    QList<IsoTpPairRange> ranges;
    bool normalFixed = false; // 18DA physical and 18DB functional ids

    bool isFunctional(const CanId &id) const;
    bool inResponseRange(const CanId &id) const;
    std::optional<CanId> responseFor(const CanId &id) const;
    std::optional<CanId> requestFor(const CanId &id) const;
    std::optional<CanId> normalFixedPartner(const CanId &id) const;
    // The id on which flow control for data sent on id travels.
    std::optional<CanId> flowControlId(const CanId &id) const;
    // The id whose data a flow-control frame received on id controls.
    std::optional<CanId> dataIdForFlowControl(const CanId &id) const;
    bool covers(const CanId &id) const;
    quint64 channelKey(const CanId &id) const;
    // The id on which this node answers a first frame received on id.
    std::optional<CanId> flowControlReplyId(const CanId &id, const QString &role,
                                            std::optional<quint8> localAddress) const;
    // Whether response answers request; none when the rules say nothing.
    std::optional<bool> matchesResponse(const CanId &request, const CanId &response) const;
};

inline const QString kIsoTpRoleTester = QStringLiteral("诊断仪 (Tester)");
inline const QString kIsoTpRoleEcu = QStringLiteral("模拟节点 (ECU)");
inline const QString kIsoTpRoleListen = QStringLiteral("仅监听");
inline const QString kDefaultIsoTpPairs = QStringLiteral("7E0:7E8\n7DF:7E8-7EF\n18DA");

// Rules separated by commas, semicolons, blanks or lines: "7E0:7E8", "7DF:7E8-7EF", "18DA".
std::optional<IsoTpPairMap> parseIsoTpPairs(const QString &text, QString *error = nullptr);
// Empty when the rules may be used with this role.
QString checkIsoTpPairs(const IsoTpPairMap &pairs, const QString &role,
                        std::optional<quint8> localAddress, bool listenOnly);

} // namespace vtl
