#pragma once

#include <QByteArray>
#include <QString>

namespace vtl {

// The version of the Studio these services are built into: what the release check compares
// with and what the services' requests name in their User-Agent.
inline const QString kRunningStudioVersion = QStringLiteral("0.10.6");
inline const QByteArray kStudioUserAgent = QByteArrayLiteral("Vantelo-Studio/0.10.6");

} // namespace vtl
