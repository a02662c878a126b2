#pragma once

#include <QStringList>

namespace vtl {

// Choices of a CAN card's multi-frame transport: "关闭", "J1939", "GB/T 27930", "ISO-TP".
const QStringList &canTransportNames();
// Choices of the ISO-TP role: "诊断仪 (Tester)", "模拟节点 (ECU)", "仅监听".
const QStringList &isoTpRoleNames();

} // namespace vtl
