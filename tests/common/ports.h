#pragma once

// Loopback ports for the tests' own peers.
#include <QHostAddress>
#include <QTcpServer>

namespace vtltest {

// A loopback port nothing listens on once this returns: for a server of the test to take,
// or for a connection that must be refused. 0 when no port could be had.
inline quint16 freeLoopbackPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

} // namespace vtltest
