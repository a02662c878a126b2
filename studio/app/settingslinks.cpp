/*
 * Accepts an address only if it parses strictly, uses https and names a host.
 */
#include "studio/app/settingslinks.h"

#include <QUrl>

namespace vtl {

bool isOpenableLink(const QString &url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    return parsed.isValid() && parsed.scheme() == QLatin1String("https") && !parsed.host().isEmpty();
}

} // namespace vtl
