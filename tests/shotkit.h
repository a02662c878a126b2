#pragma once

// What the screenshot programs share: their common options, the theme and language they
// name, and saving the window once it has settled.
#include "gui/language.h"
#include "kit/common/sableconfig.h"
#include "kit/common/thememanager.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QList>
#include <QPalette>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

namespace shotkit {

// --theme light|dark, --language zh_CN|en_US and --screenshot <file>.
inline void addOptions(QCommandLineParser &parser)
{
    parser.addHelpOption();
    parser.addOption({"theme", "light or dark", "theme", "light"});
    parser.addOption({"language", "zh_CN or en_US", "language", "zh_CN"});
    parser.addOption({"screenshot", "save the window to this file and quit", "file"});
}

// Installs the language and sets the kit theme the options name; true for the dark one.
inline bool apply(QApplication &app, const QCommandLineParser &parser)
{
    vtl::installLanguage(&app, parser.value("language"));
    const bool dark = parser.value("theme").compare("dark", Qt::CaseInsensitive) == 0;
    SableQt::ThemeManager::instance()->setTheme(dark ? SableQt::Theme::Dark : SableQt::Theme::Light);
    return dark;
}

// The Studio's settings and the kit's in the folder, so that a shot neither reads nor
// changes the user's own; before the theme is applied.
inline void keepSettingsIn(const QTemporaryDir &folder)
{
    QCoreApplication::setOrganizationName(QStringLiteral("Vantelo"));
    QCoreApplication::setApplicationName(QStringLiteral("Vantelo Studio shots"));
    // Qt's settings store too: otherwise every shot shares what the last one left there.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.path());
    SableQt::SableConfig::instance()->setFileName(folder.filePath(QStringLiteral("sable.json")));
}

// Reads the common options and the program's `extra` ones, then applies them as apply()
// does; true for the dark theme.
inline bool setUp(QApplication &app, QCommandLineParser &parser, const QList<QCommandLineOption> &extra = {})
{
    addOptions(parser);
    for (const QCommandLineOption &option : extra)
        parser.addOption(option);
    parser.process(app);
    return apply(app, parser);
}

// The plain window a shot is taken of, titled as the programs are, at `size`, shown.
inline void showWindow(QWidget &window, QSize size)
{
    window.setWindowTitle(QStringLiteral("Vantelo"));
    window.resize(size);
    window.show();
}

// Fills the window with the page background of the theme, as a run-time page behind its
// widgets.
inline void paintPageBackground(QWidget &window, bool dark)
{
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, dark ? QColor(32, 32, 32) : QColor(243, 243, 243));
    window.setPalette(palette);
}

// With --screenshot, saves the window after ms and quits (0 saved, 1 not); else nothing.
inline void saveLater(const QCommandLineParser &parser, QWidget &window, int ms)
{
    const QString shot = parser.value("screenshot");
    if (shot.isEmpty())
        return;
    QTimer::singleShot(ms, &window, [&window, shot] { QCoreApplication::exit(window.grab().save(shot) ? 0 : 1); });
}

} // namespace shotkit
