// Widget icons: every own drawing renders (through Qt and through rsvg-convert) in both
// themes, an icon already made follows a theme switch, and keys fall back to the kit.
#include "runtime/hmi/widgets/widgeticons.h"

#include "kit/common/sableicon.h"
#include "kit/common/thememanager.h"
#include "common/testpaths.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace vtl;
using SableQt::Theme;
using SableQt::ThemeManager;

namespace {

// Each key becomes one row of ownIconsFollowTheTheme, and the 42 files that
// everyFileRendersWithRsvg expects match two drawings for each of these 21 keys. A key added here
// without its drawings fails the first test; drawings added in the directory fail the second until
// its count is raised.
const char *const kOwnKeys[] = {"button", "text_field", "dropdown", "toggle", "slider", "spin_box", "columns",
                                "rows", "group_box", "tabs", "card", "led", "seven_segment", "progress_bar",
                                "progress_ring", "table", "serial_port", "panel_left", "panel_left_on",
                                "panel_right", "panel_right_on"};

// Opaque pixels that are dark (below 80) and light (above 175).
struct Ink
{
    // Greys from 80 to 175 count in neither field, so dark plus light can be less than the number
    // of opaque pixels.
    int dark = 0;
    int light = 0;
};

Ink inkOf(const QImage &image)
{
    Ink ink;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb p = argb.pixel(x, y);
            // A fully transparent pixel usually reads as 0,0,0,0, whose grey is 0. Without this
            // skip the empty background would count as dark and the dark.dark == 0 check could not
            // hold. Faint antialiased edges drop out here too.
            if (qAlpha(p) < 128)
                continue;
            const int grey = qGray(p);
            if (grey < 80)
                ++ink.dark;
            else if (grey > 175)
                ++ink.light;
        }
    }
    return ink;
}

QImage imageOf(const QIcon &icon)
{
    // The pixmap is requested anew on each call, so the image shows the theme in force now, not
    // the one in force when the icon was made.
    return icon.pixmap(QSize(32, 32)).toImage();
}

} // namespace

class TestWidgetIcons : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The theme manager is one shared instance, and a check that fails returns from the test at
    // once. Setting Light both before and after each row keeps a Dark left behind from reaching
    // the next one.
    void init() { ThemeManager::instance()->setTheme(Theme::Light); }
    void cleanup() { ThemeManager::instance()->setTheme(Theme::Light); }

    void ownIconsFollowTheTheme_data()
    {
        QTest::addColumn<QString>("key");
        for (const char *key : kOwnKeys)
            QTest::newRow(key) << QString::fromLatin1(key);
    }
    void ownIconsFollowTheTheme()
    {
        QFETCH(QString, key);
        const QIcon icon = widgetIcon(key);
        QVERIFY(!icon.isNull());
        // Relies on init() having set Light: dark strokes are expected, with no light pixel at
        // all.
        const Ink light = inkOf(imageOf(icon));
        QVERIFY2(light.dark > 10 && light.light == 0, qPrintable(QStringLiteral("%1 %2").arg(light.dark).arg(light.light)));
        // The same icon, already made, draws the other image after the switch.
        ThemeManager::instance()->setTheme(Theme::Dark);
        const Ink dark = inkOf(imageOf(icon));
        QVERIFY2(dark.light > 10 && dark.dark == 0, qPrintable(QStringLiteral("%1 %2").arg(dark.dark).arg(dark.light)));
    }

    void everyFileRendersWithRsvg()
    {
        const QString tool = QStandardPaths::findExecutable(QStringLiteral("rsvg-convert"));
        if (tool.isEmpty())
            QSKIP("rsvg-convert is not installed (scripts/setup.sh installs librsvg2-bin)");
        const QDir dir(vtltest::sourcePath("resources/widget_icons"));
        const QStringList files = dir.entryList({QStringLiteral("*.svg")}, QDir::Files);
        // Also guards the loop below, which would pass without checking anything if the directory
        // were missing or empty.
        QCOMPARE(files.size(), 42);
        QTemporaryDir out;
        QVERIFY(out.isValid());
        for (const QString &file : files) {
            const QString png = out.filePath(file + QStringLiteral(".png"));
            QProcess process;
            process.start(tool, {QStringLiteral("-w"), QStringLiteral("48"), QStringLiteral("-o"), png,
                                 dir.filePath(file)});
            // False if the tool could not start or ran past ten seconds, so the exit code is read
            // only from a finished process.
            QVERIFY(process.waitForFinished(10000));
            QVERIFY2(process.exitCode() == 0, qPrintable(file + QLatin1Char(' ') + process.readAllStandardError()));
            const QImage image(png);
            QVERIFY2(!image.isNull(), qPrintable(file));
            const Ink ink = inkOf(image);
            // The suffix picks the expected ink: "led_black.svg" must give more than 10 dark
            // pixels, a name without it more than 10 light ones.
            if (file.endsWith(QLatin1String("_black.svg")))
                QVERIFY2(ink.dark > 10, qPrintable(file));
            else
                QVERIFY2(ink.light > 10, qPrintable(file));
            // The resource tree carries the same file.
            QVERIFY2(QFile::exists(QStringLiteral(":/vantelo/widget_icons/") + file), qPrintable(file));
        }
    }

    void otherKeysFallBackToTheKit_data()
    {
        QTest::addColumn<QString>("key");
        // The enum travels as int, a type QFETCH knows without registration, and is cast back for
        // the comparison.
        QTest::addColumn<int>("kitIcon");
        QTest::newRow("wifi") << "wifi" << int(SableQt::SableIcon::Wifi);
        QTest::newRow("unknown") << "no_such_widget" << int(SableQt::SableIcon::Application);
        // Keys are case-sensitive: "Button" is no own key.
        QTest::newRow("Button") << "Button" << int(SableQt::SableIcon::Application);
    }
    void otherKeysFallBackToTheKit()
    {
        QFETCH(QString, key);
        QFETCH(int, kitIcon);
        QCOMPARE(int(SableQt::SableIcon::Application), 144);
        QCOMPARE(SableQt::sableIconKey(SableQt::SableIcon::Application), QStringLiteral("application"));
        for (const Theme theme : {Theme::Light, Theme::Dark}) {
            ThemeManager::instance()->setTheme(theme);
            const QIcon icon = widgetIcon(key);
            // Two blank images would compare equal, so the icon must first prove it draws
            // something. Dark and light are summed because the ink changes with the theme.
            QVERIFY(inkOf(imageOf(icon)).dark + inkOf(imageOf(icon)).light > 10);
            QCOMPARE(imageOf(icon), imageOf(SableQt::sableIconToIcon(SableQt::SableIcon(kitIcon), theme)));
        }
    }
};

QTEST_MAIN(TestWidgetIcons)
#include "tst_widgeticons.moc"
