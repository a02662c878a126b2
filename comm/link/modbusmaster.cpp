/*
 * Ties a master to its link, which owns it as QObject parent.
 */
#include "comm/link/modbusmaster.h"

#include "comm/link/link.h"

namespace vtl {

ModbusMaster::ModbusMaster(Link *link, const QString &endpoint)
    : QObject(link), m_link(link), m_endpoint(endpoint)
{
}

} // namespace vtl
