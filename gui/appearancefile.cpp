/*
 * Carries theme mode, accent colour and language between the kit's settings and a JSON file. On
 * export, readAppearance takes a snapshot whose values writeAppearanceFile stores. On the way
 * back, readAppearanceLanguage and applyAppearance both go through loadAppearance, and the
 * language is left to the caller. themeModeName serves both directions, so the names written are
 * the names recognised.
 */
#include "gui/appearancefile.h"

#include "core/common/atomicfile.h"
#include "core/common/regularfile.h"
#include "core/i18n/translator.h"
#include "kit/common/sableconfig.h"
#include "kit/common/thememanager.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonDocument>

namespace vtl {

namespace {

// Writer and readers share these keys; renaming one makes the value in existing files read as
// missing.
const QString kThemeModeKey = QStringLiteral("ThemeMode");
const QString kThemeColorKey = QStringLiteral("ThemeColor");
const QString kLanguageKey = QStringLiteral("Language");

} // namespace

QString themeModeName(int mode)
{
    if (mode == 1)
        return QStringLiteral("Dark");
    if (mode == 2)
        return QStringLiteral("Auto");
    return QStringLiteral("Light");
}

bool writeAppearanceFile(const QString &folder, int themeMode, const QColor &themeColor,
                         const QString &language, QString *error)
{
    const QString path = QDir(folder).filePath(kAppearanceFileName);
    QJsonObject object;
    object.insert(kThemeModeKey, themeModeName(themeMode));
    // HexRgb drops the alpha channel: a half-transparent red is stored as "#ff0000".
    object.insert(kThemeColorKey, themeColor.name(QColor::HexRgb));
    object.insert(kLanguageKey, language);
    return writeFileAtomically(path, QJsonDocument(object).toJson(QJsonDocument::Indented), error);
}

ExportAppearance readAppearance()
{
    const SableQt::SableConfig *config = SableQt::SableConfig::instance();
    ExportAppearance appearance;
    // The enum's numbers must agree with themeModeName, where 1 is dark and 2 is automatic;
    // another order would export the wrong name.
    appearance.themeMode = static_cast<int>(config->themeMode());
    appearance.themeColor = config->themeColor();
    appearance.language = config->localeName();
    return appearance;
}

QJsonObject loadAppearance(const QString &folder)
{
    const std::optional<QByteArray> bytes =
        readRegularFile(QDir(folder).filePath(kAppearanceFileName), kMaxAssetFileBytes);
    if (!bytes)
        return QJsonObject();
    // Text that does not parse gives a null document, and object() on that or on an array is
    // empty, so callers have one failure case to test.
    return QJsonDocument::fromJson(*bytes).object();
}

QString readAppearanceLanguage(const QString &folder)
{
    return loadAppearance(folder).value(kLanguageKey).toString();
}

bool applyAppearance(const QString &folder)
{
    const QJsonObject object = loadAppearance(folder);
    // A file holding just "{}" counts as no file too.
    if (object.isEmpty())
        return false;
    SableQt::ThemeManager *themes = SableQt::ThemeManager::instance();
    const QString mode = object.value(kThemeModeKey).toString();
    const SableQt::Theme modes[] = {SableQt::Theme::Light, SableQt::Theme::Dark, SableQt::Theme::Auto};
    // Case is ignored, so "dark" selects Dark. An unknown or missing name matches nothing and
    // leaves the theme as it is.
    for (const SableQt::Theme theme : modes) {
        if (mode.compare(themeModeName(static_cast<int>(theme)), Qt::CaseInsensitive) == 0) {
            themes->setTheme(theme);
            break;
        }
    }
    const QColor color = QColor::fromString(object.value(kThemeColorKey).toString());
    if (color.isValid())
        themes->setAccentColor(color);
    // Reached even when neither value was usable: true means an object with content was read, not
    // that something changed.
    return true;
}

} // namespace vtl
