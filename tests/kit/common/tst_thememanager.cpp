/*
 * Drives the one shared ThemeManager through theme, accent, font and system changes and checks
 * what reaches the signals, the application palette and the widgets' style sheets. Lambdas
 * connected once at the start write each signal as a line of text into a shared log, so a single
 * list comparison proves which signals came, with which value and in which order. Before each test
 * the manager is put back to a light theme and the default accent, and the log is emptied. Tests
 * that need a different starting point set it themselves and clear the log again.
 */
#include "kit/common/sableconfig.h"
#include "kit/common/stylesheet.h"
#include "kit/common/systemthemelistener.h"
#include "kit/common/thememanager.h"
#include "kit/kittest.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace SableQt;

class TestThemeManager : public QObject
{
    Q_OBJECT

private:
    QString m_configHome;
    // Signals in order of arrival, as "name:value", or the bare name for the one without an
    // argument.
    QStringList m_log;

    // Called once for the whole run. The manager outlives the single tests and the connections
    // stay, so a second call would log each signal twice.
    void record()
    {
        ThemeManager *manager = ThemeManager::instance();
        connect(manager, &ThemeManager::themeChanged, this,
                [this](Theme t) { m_log << QStringLiteral("themeChanged:%1").arg(themeModeName(t)); });
        connect(manager, &ThemeManager::effectiveThemeChanged, this,
                [this](Theme t) { m_log << QStringLiteral("effectiveThemeChanged:%1").arg(themeModeName(t)); });
        connect(manager, &ThemeManager::themeChangedFinished, this,
                [this] { m_log << QStringLiteral("themeChangedFinished"); });
        connect(manager, &ThemeManager::accentColorChanged, this,
                [this](const QColor &c) { m_log << QStringLiteral("accentColorChanged:%1").arg(c.name()); });
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Comes before record(), which is the first to ask for the manager, so that the manager
        // meets the isolated settings.
        m_configHome = kittest::isolateDesktopSettings();
        record();
    }

    // Runs before each test and each data row. The log is cleared last because the two setters
    // above it may add entries of their own, depending on what the previous test left behind.
    void init()
    {
        kittest::setDesktopPrefersDark(m_configHome, nullptr);
        ThemeManager::instance()->setTheme(Theme::Light);
        ThemeManager::instance()->setAccentColor(QColor("#009faa"));
        m_log.clear();
    }

    void startsLightWithTheDefaultAccent()
    {
        // Properties and the listener as the manager is built.
        ThemeManager *manager = ThemeManager::instance();
        QCOMPARE(manager->accentColor(), QColor("#009faa"));
        QVERIFY(manager->listener());
        QVERIFY(manager->listener()->isRunning());
        // As a child of the manager, the listener is destroyed along with it by Qt.
        QCOMPARE(manager->listener()->parent(), manager);
        QCOMPARE(manager->property("effectiveTheme").value<Theme>(), Theme::Light);
    }

    // The expected lists follow one pattern: themeChanged when the chosen theme differs,
    // effectiveThemeChanged when the light or dark result differs, and themeChangedFinished at the
    // end in either case. From Dark to Auto on a light system, both the choice and the result
    // change, so all three appear.
    void emitsSignalsInOrderPerTransition_data()
    {
        QTest::addColumn<Theme>("from");
        QTest::addColumn<Theme>("to");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("light to dark") << Theme::Light << Theme::Dark
                                       << QStringList{"themeChanged:Dark", "effectiveThemeChanged:Dark",
                                                      "themeChangedFinished"};
        QTest::newRow("dark to light") << Theme::Dark << Theme::Light
                                       << QStringList{"themeChanged:Light", "effectiveThemeChanged:Light",
                                                      "themeChangedFinished"};
        // Setting the theme already held reports no change but still finishes, so a listener to
        // themeChangedFinished cannot take it as proof of a new theme.
        QTest::newRow("dark to dark") << Theme::Dark << Theme::Dark << QStringList{"themeChangedFinished"};
        QTest::newRow("light to light") << Theme::Light << Theme::Light << QStringList{"themeChangedFinished"};
        // The system shows light here: Auto changes the theme but not the effective theme.
        QTest::newRow("light to auto") << Theme::Light << Theme::Auto
                                       << QStringList{"themeChanged:Auto", "themeChangedFinished"};
        QTest::newRow("dark to auto") << Theme::Dark << Theme::Auto
                                      << QStringList{"themeChanged:Auto", "effectiveThemeChanged:Light",
                                                     "themeChangedFinished"};
        QTest::newRow("auto to dark") << Theme::Auto << Theme::Dark
                                      << QStringList{"themeChanged:Dark", "effectiveThemeChanged:Dark",
                                                     "themeChangedFinished"};
    }

    void emitsSignalsInOrderPerTransition()
    {
        QFETCH(Theme, from);
        QFETCH(Theme, to);
        QFETCH(QStringList, expected);
        ThemeManager::instance()->setTheme(from);
        // Moving to the starting theme may have logged signals too; only those of the second call
        // are compared.
        m_log.clear();
        ThemeManager::instance()->setTheme(to);
        QCOMPARE(m_log, expected);
        QCOMPARE(ThemeManager::instance()->theme(), to);
    }

    void reappliesBeforeSignalling()
    {
        // Widgets repainting on the signals must find the new palette and sheets in place.
        QPushButton button;
        applyStyleClass(&button, QStringLiteral("PushButton"));
        // The button has to be visible, since a hidden widget keeps its old sheet until it is
        // shown.
        button.show();
        QColor windowSeen;
        QString sheetSeen;
        // The lambda writes to locals by reference, so the connection must not outlive this
        // function. It is cut before the comparisons because a failing QCOMPARE returns at once
        // and would leave it in place for later theme changes.
        const auto conn = connect(ThemeManager::instance(), &ThemeManager::themeChanged, this, [&] {
            windowSeen = QApplication::palette().color(QPalette::Window);
            sheetSeen = StyleSheetManager::instance()->appliedStyleSheet(&button);
        });
        ThemeManager::instance()->setTheme(Theme::Dark);
        disconnect(conn);
        QCOMPARE(windowSeen, QColor(32, 32, 32));
        QCOMPARE(sheetSeen, StyleSheetManager::instance()->composeStyleSheet(nullptr, SableStyleSheet::Button, Theme::Dark));
    }

    // Nine roles with a light and a dark colour each give 18 rows. Highlight has the same value in
    // both columns because it follows the accent, which the test sets to #123456, and not the
    // theme.
    void installsThePaletteOfTheTheme_data()
    {
        QTest::addColumn<Theme>("theme");
        QTest::addColumn<int>("role");
        QTest::addColumn<QColor>("expected");
        const struct
        {
            QPalette::ColorRole role;
            const char *light;
            const char *dark;
        } rows[] = {
            {QPalette::Window, "#f9f9f9", "#202020"},      {QPalette::WindowText, "#202020", "#f3f3f3"},
            {QPalette::Base, "#ffffff", "#1c1c1c"},        {QPalette::AlternateBase, "#f3f3f3", "#2a2a2a"},
            {QPalette::Text, "#202020", "#f3f3f3"},        {QPalette::Button, "#fbfbfb", "#2d2d2d"},
            {QPalette::ButtonText, "#202020", "#f3f3f3"},  {QPalette::Highlight, "#123456", "#123456"},
            {QPalette::HighlightedText, "#ffffff", "#ffffff"},
        };
        for (const auto &row : rows) {
            // The enum's key makes readable row names such as "light Window".
            const QByteArray name = QMetaEnum::fromType<QPalette::ColorRole>().valueToKey(row.role);
            QTest::newRow(QByteArray("light " + name).constData()) << Theme::Light << int(row.role) << QColor(row.light);
            QTest::newRow(QByteArray("dark " + name).constData()) << Theme::Dark << int(row.role) << QColor(row.dark);
        }
    }

    void installsThePaletteOfTheTheme()
    {
        QFETCH(Theme, theme);
        QFETCH(int, role);
        QFETCH(QColor, expected);
        // Supplies the colour that the Highlight rows expect; init() puts the default accent back
        // before the next row.
        ThemeManager::instance()->setAccentColor(QColor("#123456"));
        ThemeManager::instance()->setTheme(theme);
        const QPalette palette = QApplication::palette();
        // Disabled widgets are expected to get the same colours as active ones, so a role set for
        // one group alone fails here.
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            QCOMPARE(palette.color(group, QPalette::ColorRole(role)), expected);
    }

    void accentColourIgnoresInvalidAndEqualColours()
    {
        ThemeManager *manager = ThemeManager::instance();
        manager->setAccentColor(QColor());
        // init() has already set this colour, so the call changes nothing and must stay silent,
        // just like the invalid colour before it.
        manager->setAccentColor(QColor("#009faa"));
        QVERIFY(m_log.isEmpty());
        manager->setAccentColor(QColor("#ff0000"));
        QCOMPARE(m_log, QStringList{"accentColorChanged:#ff0000"});
        // The accent reaches the palette without a call to setTheme().
        QCOMPARE(QApplication::palette().color(QPalette::Highlight), QColor("#ff0000"));
    }

    void systemChangeMattersOnlyUnderAuto()
    {
        // Qt 6.4 has no colour scheme on its style hints: the desktop setting stands in for it.
        ThemeManager *manager = ThemeManager::instance();
        // The desktop turns dark while Light is forced, so the refresh must leave both the
        // effective theme and the log untouched.
        kittest::setDesktopPrefersDark(m_configHome, "1");
        manager->listener()->refresh();
        QCOMPARE(manager->effectiveTheme(), Theme::Light);
        QVERIFY(m_log.isEmpty());

        manager->setTheme(Theme::Auto);
        // Switching to Auto ends its own round while the result is still light; the dark desktop
        // is noticed afterwards, in a second round. Hence the wait, which keeps the event loop
        // running for up to 3000 ms, and the two themeChangedFinished entries in the log.
        QTRY_COMPARE_WITH_TIMEOUT(manager->effectiveTheme(), Theme::Dark, 3000);
        QCOMPARE(m_log, (QStringList{"themeChanged:Auto", "themeChangedFinished", "effectiveThemeChanged:Dark",
                                     "themeChangedFinished"}));
        QCOMPARE(QApplication::palette().color(QPalette::Window), QColor(32, 32, 32));

        m_log.clear();
        kittest::setDesktopPrefersDark(m_configHome, "0");
        manager->listener()->refresh();
        // The choice stays Auto, so themeChanged is absent. The log is compared straight after
        // refresh(), which means the signals are emitted before that call returns.
        QCOMPARE(m_log, (QStringList{"effectiveThemeChanged:Light", "themeChangedFinished"}));
        QCOMPARE(manager->effectiveTheme(), Theme::Light);
    }

    // Under a forced theme the system's setting has no say and the listener rests; choosing Auto
    // must wake it again.
    void forcedThemeSuspendsTheListener()
    {
        ThemeManager *manager = ThemeManager::instance();
        manager->setTheme(Theme::Dark);
        QVERIFY(manager->listener()->isSuspended());
        manager->setTheme(Theme::Auto);
        QVERIFY(!manager->listener()->isSuspended());
    }

    void resolvesFontFamilies_data()
    {
        // The rows are built from the families found on the machine, so the expectations do not
        // rely on a particular font being present.
        const QStringList installed = QFontDatabase::families();
        QVERIFY(!installed.isEmpty());
        const QString some = installed.first();
        const QString other = installed.size() > 1 ? installed.at(1) : installed.first();
        QString fallback;
        // The first of these names that is installed wins, in this order. With none of them, the
        // expected last resort is the family of the application's own font.
        for (const char *name : {"Segoe UI", "Microsoft YaHei UI", "Microsoft YaHei"}) {
            if (installed.contains(QLatin1String(name), Qt::CaseInsensitive)) {
                fallback = QLatin1String(name);
                break;
            }
        }
        const QString lastResort = fallback.isEmpty() ? QApplication::font().family().trimmed() : fallback;

        QTest::addColumn<QStringList>("configured");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("installed kept in order") << QStringList{other, some} << QStringList{other, some};
        QTest::newRow("trimmed") << QStringList{"  " + some + " "} << QStringList{some};
        // Matching against the installed families ignores case, but the name comes back as it was
        // configured.
        QTest::newRow("case of the configuration kept") << QStringList{some.toUpper()} << QStringList{some.toUpper()};
        QTest::newRow("exact repeats dropped") << QStringList{some, some} << QStringList{some};
        QTest::newRow("missing families dropped") << QStringList{"No Such Family 1", some} << QStringList{some};
        QTest::newRow("nothing installed falls back") << QStringList{"No Such Family 2"} << QStringList{lastResort};
        QTest::newRow("empty list falls back") << QStringList{} << QStringList{lastResort};
        // Entries that are empty once trimmed count as absent, so this list behaves like the empty
        // one.
        QTest::newRow("blank entries fall back") << QStringList{"", "  "} << QStringList{lastResort};
    }

    void resolvesFontFamilies()
    {
        QFETCH(QStringList, configured);
        QFETCH(QStringList, expected);
        QCOMPARE(resolveFontFamilies(configured), expected);
    }

    void appliesTheConfiguredFontFamilies()
    {
        const QString family = QFontDatabase::families().first();
        // Kept so that it can be put back below: the configuration object is shared with the other
        // tests.
        const QStringList before = SableConfig::instance()->fontFamilies();
        SableConfig::instance()->setFontFamilies({family});
        // Light is already in force after init(), so this is a call with the same theme; when it
        // returns, the application font must list the configured family.
        ThemeManager::instance()->setTheme(Theme::Light);
        QCOMPARE(QApplication::font().families(), QStringList{family});
        SableConfig::instance()->setFontFamilies(before);
    }

    void hiddenWidgetIsRestyledWhenShown()
    {
        QWidget window;
        auto *visible = new QPushButton(&window);
        auto *hidden = new QPushButton(&window);
        applyStyleClass(visible, QStringLiteral("PushButton"));
        applyStyleClass(hidden, QStringLiteral("PushButton"));
        // Hidden explicitly before its parent is shown; otherwise window.show() would make this
        // child visible as well.
        hidden->hide();
        window.show();
        const auto applied = [](const QWidget *widget) { return StyleSheetManager::instance()->appliedStyleSheet(widget); };
        // Taken before the switch, as the sheet that the hidden button must still carry
        // afterwards.
        const QString lightText = applied(hidden);

        ThemeManager::instance()->setTheme(Theme::Dark);
        const QString darkText =
            StyleSheetManager::instance()->composeStyleSheet(nullptr, SableStyleSheet::Button, Theme::Dark);
        QCOMPARE(applied(visible), darkText);
        QCOMPARE(applied(hidden), lightText);
        // The property marks a widget whose sheet is out of date. The theme change only sets the
        // mark on a hidden widget, which spares the restyling until it is needed.
        QCOMPARE(hidden->property("sqw-dirty-qss").toBool(), true);

        hidden->show();
        // Compared directly after show(), with no event loop in between: the new sheet has to be
        // in place by the time show() returns, and the mark is removed with it.
        QCOMPARE(applied(hidden), darkText);
        QCOMPARE(hidden->property("sqw-dirty-qss").toBool(), false);
        QCOMPARE(hidden->property("sqwTheme").toString(), QStringLiteral("dark"));
    }

    void applyToAWidgetGivesItTheGlobalSheet()
    {
        QWidget widget;
        // A null widget is accepted, and the call merely has to return.
        ThemeManager::instance()->applyTo(static_cast<QWidget *>(nullptr));
        ThemeManager::instance()->applyTo(&widget);
        QCOMPARE(widget.property("sqw-style-source").toInt(), int(SableStyleSheet::Global));
        QVERIFY(StyleSheetManager::instance()->appliedStyleSheet(&widget).contains(QStringLiteral("color: #1f1f1f")));
        // Shown before the switch, because a hidden widget would not take the dark sheet yet.
        widget.show();
        ThemeManager::instance()->setTheme(Theme::Dark);
        QVERIFY(StyleSheetManager::instance()->appliedStyleSheet(&widget).contains(QStringLiteral("color: #f3f3f3")));
    }

    void themeTextForms_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("folder");
        QTest::newRow("light") << 0 << "Light" << "light";
        QTest::newRow("dark") << 1 << "Dark" << "dark";
        QTest::newRow("auto") << 2 << "Auto" << "auto";
        // A number outside the three themes falls back to the light texts. The column holds plain
        // integers so that such a value can be passed.
        QTest::newRow("other") << 7 << "Light" << "light";
    }

    void themeTextForms()
    {
        QFETCH(int, value);
        QFETCH(QString, mode);
        QFETCH(QString, folder);
        QCOMPARE(themeModeName(Theme(value)), mode);
        QCOMPARE(themeFolderName(Theme(value)), folder);
    }
};

QTEST_MAIN(TestThemeManager)
#include "tst_thememanager.moc"
