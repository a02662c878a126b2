#pragma once

#include <QString>

namespace vtl {

// The names every per-user setting of the Studio is stored under, and its version.
inline const QString kStudioOrganisation = QStringLiteral("Vantelo");
inline const QString kStudioName = QStringLiteral("Vantelo Studio");
inline const QString kStudioVersion = QStringLiteral("0.10.6");

} // namespace vtl
