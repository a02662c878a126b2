#include "core/can/cannames.h"

namespace vtl {

const QStringList &canTransportNames()
{
    static const QStringList names = {QStringLiteral("关闭"), QStringLiteral("J1939"),
                                      QStringLiteral("GB/T 27930"), QStringLiteral("ISO-TP")};
    return names;
}

const QStringList &isoTpRoleNames()
{
    static const QStringList names = {QStringLiteral("诊断仪 (Tester)"), QStringLiteral("模拟节点 (ECU)"),
                                      QStringLiteral("仅监听")};
    return names;
}

} // namespace vtl
