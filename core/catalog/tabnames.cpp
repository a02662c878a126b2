#include "core/catalog/tabnames.h"

namespace vtl {

QStringList tabNames(const QString &text)
{
    QStringList names;
    for (const QString &line : text.split(u'\n')) {
        const QString name = line.trimmed();
        if (!name.isEmpty())
            names.append(name);
    }
    if (names.isEmpty())
        names.append(QStringLiteral("标签1"));
    return names;
}

} // namespace vtl
