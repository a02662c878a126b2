/*
 * Compares the running system's version with fixed Windows build numbers; both checks test the
 * system type first, as versions of different systems cannot be ordered.
 */
#include "kit/common/osversion.h"

#include <QOperatingSystemVersion>

namespace SableQt {

bool isWin11()
{
    const QOperatingSystemVersion current = QOperatingSystemVersion::current();
    return current.type() == QOperatingSystemVersion::Windows
        && current >= QOperatingSystemVersion(QOperatingSystemVersion::Windows, 10, 0, 22000);
}

} // namespace SableQt

namespace SableQt {

bool isBuildBelow22523()
{
    const QOperatingSystemVersion current = QOperatingSystemVersion::current();
    // Build 22522 gives true, build 22523 false.
    return current.type() == QOperatingSystemVersion::Windows
        && current < QOperatingSystemVersion(QOperatingSystemVersion::Windows, 10, 0, 22523);
}

} // namespace SableQt
