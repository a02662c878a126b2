/*
 * Maps theme values to their text names and turns the configured family list into the kit's font.
 * getFont runs that list through resolveFontFamilies, which tests names against the installed
 * families, read once and then kept. The fallback steps there run in order, and each is taken only
 * while the result is still empty.
 */
#include "kit/common/theme.h"

#include "kit/common/sableconfig.h"

#include <QApplication>
#include <QFontDatabase>

namespace SableQt {

QString themeModeName(Theme theme)
{
    // A value outside the enum takes the Light branch, as it does in themeFolderName.
    switch (theme) {
    case Theme::Dark:
        return QStringLiteral("Dark");
    case Theme::Auto:
        return QStringLiteral("Auto");
    default:
        return QStringLiteral("Light");
    }
}

QString themeFolderName(Theme theme)
{
    switch (theme) {
    case Theme::Dark:
        return QStringLiteral("dark");
    case Theme::Auto:
        return QStringLiteral("auto");
    default:
        return QStringLiteral("light");
    }
}

namespace {

// Read once: the font database does not change while the process runs.
const QStringList &installedFamilies()
{
    static const QStringList families = QFontDatabase::families();
    return families;
}

bool isInstalled(const QString &family)
{
    return installedFamilies().contains(family, Qt::CaseInsensitive);
}

} // namespace

QStringList resolveFontFamilies(const QStringList &configured)
{
    QStringList result;
    for (const QString &entry : configured) {
        const QString family = entry.trimmed();
        // Blank entries and repeats are dropped; the rest keep their configured order, which is
        // the order in which QFont tries them.
        if (family.isEmpty() || result.contains(family))
            continue;
        if (isInstalled(family))
            result.append(family);
    }
    if (result.isEmpty()) {
        // One installed fallback is enough, so the loop stops at the first hit.
        for (const char *fallback : {"Segoe UI", "Microsoft YaHei UI", "Microsoft YaHei"}) {
            if (isInstalled(QLatin1String(fallback))) {
                result.append(QLatin1String(fallback));
                break;
            }
        }
    }
    // The application font is consulted only when an application object exists; otherwise the
    // generic name below is used.
    if (result.isEmpty() && QCoreApplication::instance()) {
        const QString appFamily = QApplication::font().family().trimmed();
        if (!appFamily.isEmpty())
            result.append(appFamily);
    }
    if (result.isEmpty())
        result.append(QStringLiteral("sans-serif"));
    return result;
}

QFont getFont(int pixelSize, int weight)
{
    QFont font;
    font.setFamilies(resolveFontFamilies(SableConfig::instance()->fontFamilies()));
    font.setPixelSize(pixelSize);
    font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}

} // namespace SableQt
