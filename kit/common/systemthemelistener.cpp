/*
 * Turns what Qt and the desktop report about light or dark into one cached theme and signals when
 * it changes. While started, the listener gets the application's palette event and, from Qt 6.5,
 * the style hints' signal; both lead to refresh(), which compares a fresh detect() with the cached
 * theme and emits only on a difference. Suspension is tested in refresh() alone, so these hooks
 * stay installed meanwhile. Before Qt 6.5, detection asks the desktop's settings files ahead of
 * the palette.
 */
#include "kit/common/systemthemelistener.h"

#include "kit/common/kitfile.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QPalette>
#include <QStandardPaths>
#include <QStyleHints>
#include <QTimer>

namespace SableQt {

namespace {

// One value of a small INI file, read afresh each time (settings files change under us, and
// QSettings would serve a cached copy). Through the kit's reader: a FIFO there would hold the
// start for ever, and a name of the desktop's folder that is not valid UTF-8 names a twin.
QString iniValue(const QString &fileName, const QString &section, const QString &key)
{
    const std::optional<QByteArray> content = readRegularKitFile(fileName, 1024 * 1024);
    // A file that gives no content, an absent key and a key with nothing after its "=" all end as
    // an empty string, which callers take as "not set".
    if (!content)
        return QString();
    QString current;
    for (const QByteArray &bytes : content->split('\n')) {
        const QString line = QString::fromUtf8(bytes).trimmed();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            current = line.mid(1, line.size() - 2).trimmed();
            continue;
        }
        const int equals = line.indexOf(QLatin1Char('='));
        // The first "=" splits the line, so the value may contain more of them; a line that starts
        // with "=" has no key and is skipped. The first match in the section wins.
        if (current == section && equals > 0 && line.left(equals).trimmed() == key)
            return line.mid(equals + 1).trimmed();
    }
    return QString();
}

} // namespace

Theme desktopColorScheme()
{
    const QString configHome = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (configHome.isEmpty())
        return Theme::Auto;

    const QString gtkFile = configHome + QStringLiteral("/gtk-3.0/settings.ini");
    const QString preferDark =
        iniValue(gtkFile, QStringLiteral("Settings"), QStringLiteral("gtk-application-prefer-dark-theme")).toLower();
    // Each setting decides as soon as it has a value; the next one is read only when this one is
    // empty.
    if (!preferDark.isEmpty())
        return (preferDark == QLatin1String("1") || preferDark == QLatin1String("true")) ? Theme::Dark : Theme::Light;
    const QString themeName = iniValue(gtkFile, QStringLiteral("Settings"), QStringLiteral("gtk-theme-name"));
    if (!themeName.isEmpty())
        return themeName.endsWith(QLatin1String("-dark"), Qt::CaseInsensitive) ? Theme::Dark : Theme::Light;

    const QString scheme =
        iniValue(configHome + QStringLiteral("/kdeglobals"), QStringLiteral("General"), QStringLiteral("ColorScheme"));
    // The word may stand anywhere in the name here: "BreezeDark" gives Dark, "BreezeLight" gives
    // Light.
    if (!scheme.isEmpty())
        return scheme.contains(QLatin1String("dark"), Qt::CaseInsensitive) ? Theme::Dark : Theme::Light;
    return Theme::Auto;
}

SystemThemeListener::SystemThemeListener(QObject *parent)
    : QObject(parent)
{
    // detect() can fall back on m_systemTheme, which already holds its initial Light here. Nothing
    // is emitted for this first value.
    m_systemTheme = detect();
}

Theme SystemThemeListener::detect() const
{
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    // Without a GUI application there is no palette to ask; returning the cached theme makes
    // refresh() see no change.
    if (!app)
        return m_systemTheme;
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    if (const QStyleHints *hints = QGuiApplication::styleHints()) {
        if (hints->colorScheme() == Qt::ColorScheme::Dark)
            return Theme::Dark;
        if (hints->colorScheme() == Qt::ColorScheme::Light)
            return Theme::Light;
    }
#else
    // Qt 6.4's style hints know no colour scheme: ask the desktop's own setting instead.
    const Theme desktop = desktopColorScheme();
    if (desktop != Theme::Auto)
        return desktop;
#endif
    const QPalette palette = QGuiApplication::palette();
    // A palette the application set itself (the theme manager does) says nothing about the system.
    if (palette.resolveMask() != 0)
        return m_systemTheme;
    // Lightness runs from 0 to 255, so 128 splits it in the middle: a window colour of #202020 has
    // 32 and means Dark, #f0f0f0 has 240 and means Light.
    return palette.color(QPalette::Window).lightness() < 128 ? Theme::Dark : Theme::Light;
}

void SystemThemeListener::refresh()
{
    if (m_suspended)
        return;
    const Theme theme = detect();
    if (theme == m_systemTheme)
        return;
    // Stored before the signal, so that slots reading systemTheme() get the new value and a nested
    // refresh() finds no difference.
    m_systemTheme = theme;
    Q_EMIT systemThemeChanged(theme);
}

bool SystemThemeListener::eventFilter(QObject *watched, QEvent *event)
{
    // A filter on the application object also sees the events of other objects, hence the test of
    // the receiver.
    if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange)
        refresh();
    return QObject::eventFilter(watched, event);
}

void SystemThemeListener::start()
{
    if (m_running)
        return;
    // Catches up with a change that came while nothing was hooked up; systemThemeChanged may
    // therefore arrive before runningChanged.
    refresh();
    if (QCoreApplication *app = QCoreApplication::instance()) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
        if (qobject_cast<QGuiApplication *>(app) && QGuiApplication::styleHints()) {
            connect(QGuiApplication::styleHints(), &QStyleHints::colorSchemeChanged, this,
                    &SystemThemeListener::refresh, Qt::UniqueConnection);
        }
#endif
        app->installEventFilter(this);
    }
    m_running = true;
    Q_EMIT runningChanged(true);
}

void SystemThemeListener::stop()
{
    if (!m_running)
        return;
    if (QCoreApplication *app = QCoreApplication::instance()) {
        if (qobject_cast<QGuiApplication *>(app) && QGuiApplication::styleHints())
            QGuiApplication::styleHints()->disconnect(this);
        app->removeEventFilter(this);
    }
    m_running = false;
    Q_EMIT runningChanged(false);
}

void SystemThemeListener::setSuspended(bool suspended)
{
    if (m_suspended == suspended)
        return;
    m_suspended = suspended;
    // If the listener is suspended again when the timer fires, refresh() returns without effect.
    // With this as context, the call is dropped if the listener is destroyed first.
    if (!suspended)
        QTimer::singleShot(500, this, &SystemThemeListener::refresh);
}

} // namespace SableQt
