/*
 * Holds the settings in memory and moves them to and from one JSON file. A setter normalises its
 * value where needed, compares it with the stored one and, on a difference, stores it and signals;
 * load() goes through the same functions, so values from a file meet the same rules and raise the
 * same signals. Theme mode and colour are also passed on to ThemeManager. For several keys load()
 * looks in the SableQtWidgets group first and then in an older group, and save() writes both
 * kinds. A change stays in memory until save() is called.
 */
#include "kit/common/sableconfig.h"

#include "kit/common/kitfile.h"
#include "kit/common/osversion.h"
#include "kit/common/thememanager.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>

// Outside any namespace, as Q_INIT_RESOURCE requires.
static int initSableKitResources()
{
    // Resources compiled into a static library can be left out by the linker unless they are named
    // like this.
    Q_INIT_RESOURCE(sablekit);
    Q_INIT_RESOURCE(sablekit_i18n);
    return 1;
}

namespace SableQt {

namespace {

const char kDefaultColor[] = "#009faa";
const char kDefaultDownloadFolder[] = "app/download";
const int kDefaultBlurRadius = 15;
// Far above any settings file; stops a link to something endless from filling memory.
constexpr qint64 kMaxConfigFileBytes = qint64(16) * 1024 * 1024;

QStringList defaultFontFamilies()
{
    return {QStringLiteral("Segoe UI"), QStringLiteral("Microsoft YaHei UI"), QStringLiteral("PingFang SC")};
}

QString defaultFileName()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    const QString name = QStringLiteral("sableqtwidgets.json");
    // Without a configuration folder for the user, the file is placed in the working directory.
    return folder.isEmpty() ? QDir::current().filePath(name) : QDir(folder).filePath(name);
}

// The value of a key from the current group, else from the older group.
QJsonValue pick(const QJsonObject &current, const QJsonObject &older, const QString &key)
{
    // Presence decides, not usefulness: a key that holds null or the wrong type in the current
    // group still hides the older group's value.
    return current.contains(key) ? current.value(key) : older.value(key);
}

bool has(const QJsonObject &current, const QJsonObject &older, const QString &key)
{
    return current.contains(key) || older.contains(key);
}

// Lets a setting be written as text or as a number: 1.25 and "1.25" give the same result. Null,
// arrays and objects give empty text.
QString textForm(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double:
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return QString();
    }
}

// A group that is missing or not an object reads as an empty one, so its lookups find nothing and
// need no check of their own.
QJsonObject group(const QJsonObject &root, const char *name)
{
    const QJsonValue value = root.value(QLatin1String(name));
    return value.isObject() ? value.toObject() : QJsonObject();
}

} // namespace

SableConfig *SableConfig::instance()
{
    // Built at the first call and destroyed at program exit; callers must not delete it.
    static SableConfig config;
    return &config;
}

SableConfig::SableConfig()
    : m_fileName(defaultFileName()),
      m_themeColor(QLatin1String(kDefaultColor)),
      m_fontFamilies(defaultFontFamilies()),
      m_localeName(QStringLiteral("Auto")),
      m_dpiScale(QStringLiteral("Auto")),
      m_downloadFolder(QLatin1String(kDefaultDownloadFolder)),
      m_micaEnabled(isWin11()),
      m_acrylicBlurRadius(kDefaultBlurRadius)
{
}

// Changes the name alone: nothing is read from or written to the new file here.
void SableConfig::setFileName(const QString &fileName)
{
    if (fileName.isEmpty() || fileName == m_fileName)
        return;
    m_fileName = fileName;
    Q_EMIT fileNameChanged(m_fileName);
}

void SableConfig::setThemeMode(Theme theme)
{
    if (theme == m_themeMode)
        return;
    // Stored before the manager is told, so a call back with the same theme ends at the test
    // above; listeners to the signal find the manager already switched.
    m_themeMode = theme;
    ThemeManager::instance()->setTheme(theme);
    Q_EMIT themeModeChanged(theme);
}

void SableConfig::setThemeColor(const QColor &color)
{
    // An invalid colour, such as one parsed from malformed text, keeps the present one.
    if (!color.isValid() || color == m_themeColor)
        return;
    m_themeColor = color;
    ThemeManager::instance()->setAccentColor(color);
    Q_EMIT themeColorChanged(color);
}

// Trims the names and drops blanks and repeats, keeping the order of first appearance: {" Segoe
// UI", "", "Segoe UI"} becomes {"Segoe UI"}. A list with nothing left keeps the present families,
// so the stored list does not become empty.
void SableConfig::setFontFamilies(const QStringList &families)
{
    QStringList cleaned;
    for (const QString &entry : families) {
        const QString family = entry.trimmed();
        if (!family.isEmpty() && !cleaned.contains(family))
            cleaned.append(family);
    }
    if (cleaned.isEmpty() || cleaned == m_fontFamilies)
        return;
    m_fontFamilies = cleaned;
    Q_EMIT fontFamiliesChanged(m_fontFamilies);
}

// Blank text means "Auto". Other names are stored as given, without a check that such a locale
// exists.
void SableConfig::setLocaleName(const QString &localeName)
{
    QString name = localeName.trimmed();
    if (name.isEmpty())
        name = QStringLiteral("Auto");
    if (name == m_localeName)
        return;
    m_localeName = name;
    Q_EMIT localeNameChanged(m_localeName);
}

// Takes a factor or a percentage and returns one of the fixed texts: "150%" and "1.50" both give
// "1.5". What does not parse or is not in the table, such as "110%", gives "Auto". Numbers are
// read in the C locale, so the result does not depend on the user's decimal sign.
QString SableConfig::normalizeDpiScale(const QString &text)
{
    const QString trimmed = text.trimmed();
    const QString autoText = QStringLiteral("Auto");
    if (trimmed.isEmpty() || trimmed.compare(autoText, Qt::CaseInsensitive) == 0)
        return autoText;
    bool ok = false;
    double value = 0;
    const QLocale c = QLocale::c();
    // A lone "%" fails the second test, goes to the plain conversion and ends as "Auto".
    if (trimmed.endsWith(QLatin1Char('%')) && !trimmed.chopped(1).trimmed().isEmpty())
        value = c.toDouble(trimmed.chopped(1).trimmed(), &ok) / 100.0;
    else
        value = c.toDouble(trimmed, &ok);
    if (!ok)
        return autoText;
    static const struct
    {
        double value;
        const char *text;
    } scales[] = {{1.0, "1"}, {1.25, "1.25"}, {1.5, "1.5"}, {1.75, "1.75"}, {2.0, "2"}};
    for (const auto &scale : scales) {
        // A small tolerance, as a parsed or divided value need not equal the table's exactly:
        // 1.2495 still counts as 1.25.
        if (std::fabs(value - scale.value) < 0.001)
            return QLatin1String(scale.text);
    }
    return autoText;
}

void SableConfig::setDpiScale(const QString &dpiScale)
{
    const QString normalised = normalizeDpiScale(dpiScale);
    if (normalised == m_dpiScale)
        return;
    m_dpiScale = normalised;
    Q_EMIT dpiScaleChanged(m_dpiScale);
}

void SableConfig::setDownloadFolder(const QString &downloadFolder)
{
    const QString trimmed = downloadFolder.trimmed();
    // Cleaning makes different spellings of one folder compare equal: "app//x/../download" becomes
    // "app/download", the default, and raises no signal.
    const QString folder = trimmed.isEmpty() ? QLatin1String(kDefaultDownloadFolder)
                                             : QDir::cleanPath(QDir::fromNativeSeparators(trimmed));
    if (folder == m_downloadFolder)
        return;
    m_downloadFolder = folder;
    Q_EMIT downloadFolderChanged(m_downloadFolder);
}

void SableConfig::setMicaEnabled(bool enabled)
{
    // A request to enable it below Windows 11 is stored as false, and the next save() writes that
    // false.
    const bool stored = enabled && isWin11();
    if (stored == m_micaEnabled)
        return;
    m_micaEnabled = stored;
    Q_EMIT micaEnabledChanged(stored);
}

// Stores without a range check; both callers clamp to 0..40 first.
void SableConfig::storeAcrylicBlurRadius(int radius)
{
    if (radius == m_acrylicBlurRadius)
        return;
    m_acrylicBlurRadius = radius;
    Q_EMIT acrylicBlurRadiusChanged(radius);
}

void SableConfig::setAcrylicBlurRadius(int radius)
{
    // 55 becomes 40 and -3 becomes 0.
    storeAcrylicBlurRadius(std::clamp(radius, 0, 40));
}

void SableConfig::storeAutoUpdateEnabled(bool enabled)
{
    if (enabled == m_autoUpdateEnabled)
        return;
    m_autoUpdateEnabled = enabled;
    Q_EMIT autoUpdateEnabledChanged(enabled);
}

void SableConfig::setAutoUpdateEnabled(bool enabled)
{
    storeAutoUpdateEnabled(enabled);
}

// Runs through the setters, so a signal is raised just for the values that differ from their
// defaults. The file name and the file on disk stay as they are.
void SableConfig::reset()
{
    setThemeMode(Theme::Light);
    setThemeColor(QColor(QLatin1String(kDefaultColor)));
    setFontFamilies(defaultFontFamilies());
    setLocaleName(QStringLiteral("Auto"));
    setDpiScale(QStringLiteral("Auto"));
    setDownloadFolder(QLatin1String(kDefaultDownloadFolder));
    setMicaEnabled(isWin11());
    setAcrylicBlurRadius(kDefaultBlurRadius);
    setAutoUpdateEnabled(false);
}

// A given name stays stored even when the read fails, so a later save() without a name writes
// there. On success the setters signal one by one as values are applied, and configLoaded follows
// once all are in place.
bool SableConfig::load(const QString &fileName)
{
    if (!fileName.isEmpty())
        setFileName(fileName);

    // A FIFO or a device in the file's place is not opened: the program would wait for ever
    // before its first window.
    const std::optional<QByteArray> bytes = readRegularKitFile(m_fileName, kMaxConfigFileBytes);
    if (!bytes) {
        // Tells a file that exists but could not be read from one that is missing, which is the
        // normal state before the first save.
        m_unreadableFile = QFileInfo(m_fileName).isFile();
        return false;
    }
    const QJsonDocument document = QJsonDocument::fromJson(*bytes);
    if (!document.isObject()) {
        m_unreadableFile = !bytes->trimmed().isEmpty();
        return false;
    }
    m_unreadableFile = false;

    const QJsonObject root = document.object();
    const QJsonObject current = group(root, "SableQtWidgets");
    const QJsonObject legacy = group(root, "QSableWidgets");
    const QJsonObject mainWindow = group(root, "MainWindow");
    const QJsonObject folders = group(root, "Folders");
    const QJsonObject material = group(root, "Material");

    const QJsonValue mode = pick(current, legacy, QStringLiteral("ThemeMode"));
    // A missing or non-text mode falls back to the present mode's own name and so changes nothing,
    // while text that is neither "Dark" nor "Auto" selects Light.
    const QString modeText = mode.isString() ? mode.toString() : themeModeName(m_themeMode);
    if (modeText.compare(QLatin1String("Dark"), Qt::CaseInsensitive) == 0)
        setThemeMode(Theme::Dark);
    else if (modeText.compare(QLatin1String("Auto"), Qt::CaseInsensitive) == 0)
        setThemeMode(Theme::Auto);
    else
        setThemeMode(Theme::Light);

    const QJsonValue color = pick(current, legacy, QStringLiteral("ThemeColor"));
    setThemeColor(QColor(color.isString() ? color.toString() : m_themeColor.name(QColor::HexRgb)));

    // This key has no older group to fall back on; without it the present locale stays.
    const QJsonValue locale = current.value(QStringLiteral("LocaleName"));
    setLocaleName(locale.isString() ? locale.toString() : m_localeName);

    // The check matters: a missing key would turn into empty text, and setDpiScale would take that
    // as "Auto" and lose the present scale.
    if (has(current, mainWindow, QStringLiteral("DpiScale")))
        setDpiScale(textForm(pick(current, mainWindow, QStringLiteral("DpiScale"))));

    // The newer key wins when both are there; save() writes the one under Folders. A value that is
    // not text reads as empty and selects the default folder.
    if (current.contains(QStringLiteral("DownloadFolder")) || folders.contains(QStringLiteral("Download"))) {
        const QJsonValue folder = current.contains(QStringLiteral("DownloadFolder"))
            ? current.value(QStringLiteral("DownloadFolder"))
            : folders.value(QStringLiteral("Download"));
        setDownloadFolder(folder.toString());
    }

    // A value that is not a boolean counts as false; a missing key keeps the present setting.
    if (has(current, mainWindow, QStringLiteral("MicaEnabled")))
        setMicaEnabled(pick(current, mainWindow, QStringLiteral("MicaEnabled")).toBool(false));

    if (has(current, material, QStringLiteral("AcrylicBlurRadius"))) {
        const QJsonValue radius = pick(current, material, QStringLiteral("AcrylicBlurRadius"));
        const double number = radius.toDouble(std::nan(""));
        // A value that is not a whole number keeps the present radius.
        if (radius.isDouble() && std::isfinite(number) && number == std::floor(number))
            storeAcrylicBlurRadius(static_cast<int>(std::clamp(number, 0.0, 40.0)));
    }

    // A file without the key turns automatic updates off.
    storeAutoUpdateEnabled(current.value(QStringLiteral("AutoUpdateEnabled")).toBool(false));

    const QJsonValue families = pick(current, legacy, QStringLiteral("FontFamilies"));
    const QJsonArray array = families.isArray() ? families.toArray() : QJsonArray();
    // An empty or missing list, or one without text entries, leaves the families unchanged.
    if (!array.isEmpty()) {
        QStringList list;
        for (const QJsonValue &element : array) {
            if (element.isString() && !element.toString().isEmpty())
                list.append(element.toString());
        }
        setFontFamilies(list);
    }

    Q_EMIT configLoaded();
    return true;
}

bool SableConfig::save(const QString &fileName)
{
    // Saving under another name writes a copy: the stored file name does not follow.
    const QString target = fileName.isEmpty() ? m_fileName : fileName;
    // The folder must exist before the write, as the temporary file is created beside the target.
    // A failure here is not tested; it shows as a failed write below.
    QDir().mkpath(QFileInfo(target).absolutePath());

    const QJsonArray families = QJsonArray::fromStringList(m_fontFamilies);
    QJsonObject current;
    current.insert(QStringLiteral("ThemeMode"), themeModeName(m_themeMode));
    current.insert(QStringLiteral("ThemeColor"), m_themeColor.name(QColor::HexRgb));
    current.insert(QStringLiteral("FontFamilies"), families);
    current.insert(QStringLiteral("LocaleName"), m_localeName);
    current.insert(QStringLiteral("DpiScale"), m_dpiScale);
    current.insert(QStringLiteral("MicaEnabled"), m_micaEnabled);
    current.insert(QStringLiteral("AcrylicBlurRadius"), m_acrylicBlurRadius);
    current.insert(QStringLiteral("AutoUpdateEnabled"), m_autoUpdateEnabled);

    // load() turns to this group when the current one lacks a key. The colour carries its alpha
    // here, "#ff009faa" against "#009faa" above; QColor parses both forms.
    QJsonObject legacy;
    legacy.insert(QStringLiteral("ThemeMode"), themeModeName(m_themeMode));
    legacy.insert(QStringLiteral("ThemeColor"), m_themeColor.name(QColor::HexArgb));
    legacy.insert(QStringLiteral("FontFamilies"), families);

    QJsonObject root;
    root.insert(QStringLiteral("SableQtWidgets"), current);
    root.insert(QStringLiteral("QSableWidgets"), legacy);
    root.insert(QStringLiteral("MainWindow"),
                QJsonObject{{QStringLiteral("MicaEnabled"), m_micaEnabled}, {QStringLiteral("DpiScale"), m_dpiScale}});
    root.insert(QStringLiteral("Folders"), QJsonObject{{QStringLiteral("Download"), m_downloadFolder}});
    root.insert(QStringLiteral("Material"), QJsonObject{{QStringLiteral("AcrylicBlurRadius"), m_acrylicBlurRadius}});

    const QByteArray text = QJsonDocument(root).toJson(QJsonDocument::Indented);
    // configSaved is raised after the new file is in place, so a listener that reads the file
    // finds the new content.
    if (!writeKitFileAtomically(target, [&text](QIODevice &file) { return writeAllKitBytes(file, text); }, true))
        return false;
    Q_EMIT configSaved();
    return true;
}

// Gives callers a name inside the namespace for the function that has to stay outside it.
int initKitResources()
{
    return initSableKitResources();
}

} // namespace SableQt
