/*
 * Checks the application's settings from setter to JSON file and back, including older groups in
 * the file, values of the wrong type, damaged files and nodes that are not files. The tests share
 * one SableConfig object, which is reset before each of them, and one temporary folder. A reset
 * keeps the file name, so a test that depends on the name sets it itself through a load or a
 * setter. Loading also carries the theme and its colour on to ThemeManager, which some tests check
 * as well.
 */
#include "common/filenodes.h"
#include "common/files.h"
#include "common/forkedchild.h"
#include "kit/common/osversion.h"
#include "kit/common/sableconfig.h"
#include "kit/common/thememanager.h"
#include "kit/kittest.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace SableQt;

namespace {

// Text that does not parse as a JSON object gives an empty object, so a bad file shows up as
// missing keys in the comparisons that follow.
QJsonObject readJson(const QString &path)
{
    return QJsonDocument::fromJson(vtltest::readBytes(path)).object();
}

bool writeJson(const QString &path, const QByteArray &text)
{
    return vtltest::writeBytes(path, text);
}

} // namespace

class TestSableConfig : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object, so files stay from one test to the next. Tests use names
    // of their own, and data rows of one test write over the same file.
    QTemporaryDir m_dir;
    SableConfig *config() const { return SableConfig::instance(); }
    QString path(const char *name) const { return m_dir.filePath(QLatin1String(name)); }

private Q_SLOTS:
    // Qt Test runs this once, ahead of the first init(), so the isolation is in place before the
    // tests touch the shared settings object.
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        QVERIFY(m_dir.isValid());
    }

    // Runs before every test and every data row, so a value set by one cannot reach the next.
    void init() { config()->reset(); }

    void startsWithTheDefaults()
    {
        // Holds because this test comes first: a later load or setFileName changes the name, and
        // reset does not bring it back.
        QVERIFY(config()->fileName().endsWith(QStringLiteral("/sableqtwidgets.json")));
        QCOMPARE(config()->themeMode(), Theme::Light);
        QCOMPARE(config()->themeColor(), QColor("#009faa"));
        QCOMPARE(config()->fontFamilies(), (QStringList{"Segoe UI", "Microsoft YaHei UI", "PingFang SC"}));
        QCOMPARE(config()->localeName(), QStringLiteral("Auto"));
        QCOMPARE(config()->dpiScale(), QStringLiteral("Auto"));
        QCOMPARE(config()->downloadFolder(), QStringLiteral("app/download"));
        QCOMPARE(config()->micaEnabled(), false); // not Windows 11
        QCOMPARE(config()->acrylicBlurRadius(), 15);
        QCOMPARE(config()->autoUpdateEnabled(), false);
        // The expectations that Mica stays off, here and in the later tests, rest on this.
        QCOMPARE(isWin11(), false);
    }

    void roundTripsEverySettingWithTheOlderGroups()
    {
        // These values all differ from the defaults, so a setting that was not saved or not loaded
        // cannot pass by chance.
        config()->setThemeMode(Theme::Dark);
        config()->setThemeColor(QColor("#3366cc"));
        config()->setFontFamilies({"Noto Sans", "DejaVu Sans"});
        config()->setLocaleName("zh_CN");
        // A percentage is kept as a factor: 150 / 100 gives "1.5", the text the file and the
        // getter show below.
        config()->setDpiScale("150%");
        config()->setDownloadFolder("/data/exports/");
        config()->setAcrylicBlurRadius(22);
        config()->setAutoUpdateEnabled(true);
        QSignalSpy saved(config(), &SableConfig::configSaved);
        // Neither folder exists yet, so the save has to make both.
        const QString file = path("deep/folder/round.json");
        QVERIFY(config()->save(file));
        QCOMPARE(saved.count(), 1);
        QVERIFY(config()->fileName() != file); // saving elsewhere keeps the stored name

        const QJsonObject root = readJson(file);
        const QJsonObject current = root.value("SableQtWidgets").toObject();
        QCOMPARE(current.value("ThemeMode").toString(), QStringLiteral("Dark"));
        QCOMPARE(current.value("ThemeColor").toString(), QStringLiteral("#3366cc"));
        QCOMPARE(current.value("FontFamilies").toArray(), QJsonArray({"Noto Sans", "DejaVu Sans"}));
        QCOMPARE(current.value("LocaleName").toString(), QStringLiteral("zh_CN"));
        QCOMPARE(current.value("DpiScale").toString(), QStringLiteral("1.5"));
        // The fallback is true, so a missing key fails the check instead of passing as false.
        QCOMPARE(current.value("MicaEnabled").toBool(true), false);
        QCOMPARE(current.value("AcrylicBlurRadius").toInt(), 22);
        QCOMPARE(current.value("AutoUpdateEnabled").toBool(), true);
        // The folder is stored in the Folders group alone, under the key Download.
        QVERIFY(!current.contains("DownloadFolder"));
        const QJsonObject legacy = root.value("QSableWidgets").toObject();
        QCOMPARE(legacy.value("ThemeMode").toString(), QStringLiteral("Dark"));
        QCOMPARE(legacy.value("ThemeColor").toString(), QStringLiteral("#ff3366cc"));
        QCOMPARE(legacy.value("FontFamilies").toArray(), QJsonArray({"Noto Sans", "DejaVu Sans"}));
        QCOMPARE(root.value("MainWindow").toObject().value("DpiScale").toString(), QStringLiteral("1.5"));
        QCOMPARE(root.value("MainWindow").toObject().value("MicaEnabled").toBool(true), false);
        QCOMPARE(root.value("Folders").toObject().value("Download").toString(), QStringLiteral("/data/exports"));
        QCOMPARE(root.value("Material").toObject().value("AcrylicBlurRadius").toInt(), 22);

        // Without this reset the object would still hold the values set above, and the checks
        // after the load would prove nothing.
        config()->reset();
        QSignalSpy loaded(config(), &SableConfig::configLoaded);
        QVERIFY(config()->load(file));
        QCOMPARE(loaded.count(), 1);
        QCOMPARE(config()->fileName(), file);
        QCOMPARE(config()->themeMode(), Theme::Dark);
        QCOMPARE(ThemeManager::instance()->theme(), Theme::Dark);
        QCOMPARE(config()->themeColor(), QColor("#3366cc"));
        QCOMPARE(ThemeManager::instance()->accentColor(), QColor("#3366cc"));
        QCOMPARE(config()->fontFamilies(), (QStringList{"Noto Sans", "DejaVu Sans"}));
        QCOMPARE(config()->localeName(), QStringLiteral("zh_CN"));
        QCOMPARE(config()->dpiScale(), QStringLiteral("1.5"));
        QCOMPARE(config()->downloadFolder(), QStringLiteral("/data/exports"));
        QCOMPARE(config()->acrylicBlurRadius(), 22);
        QCOMPARE(config()->autoUpdateEnabled(), true);
    }

    void readsTheOlderGroupsWhenTheCurrentOneLacksAKey()
    {
        const QString file = path("legacy.json");
        // The current group holds a single key, so the other settings have to come from the older
        // groups. The colour is written with alpha first, so "#80112233" means alpha 0x80 over the
        // colour 112233. The scale is a JSON number here, not text.
        QVERIFY(writeJson(file, R"({
            "SableQtWidgets": {"AutoUpdateEnabled": true},
            "QSableWidgets": {"ThemeMode": "dark", "ThemeColor": "#80112233", "FontFamilies": ["Old Sans"]},
            "MainWindow": {"DpiScale": 1.25, "MicaEnabled": true},
            "Folders": {"Download": "C:/Users/me/Downloads"},
            "Material": {"AcrylicBlurRadius": 30}
        })"));
        QVERIFY(config()->load(file));
        QCOMPARE(config()->themeMode(), Theme::Dark);
        QCOMPARE(config()->themeColor(), QColor::fromRgba(0x80112233));
        QCOMPARE(config()->fontFamilies(), QStringList{"Old Sans"});
        QCOMPARE(config()->dpiScale(), QStringLiteral("1.25"));
        QCOMPARE(config()->micaEnabled(), false); // only on Windows 11
        QCOMPARE(config()->downloadFolder(), QStringLiteral("C:/Users/me/Downloads"));
        QCOMPARE(config()->acrylicBlurRadius(), 30);
        QCOMPARE(config()->autoUpdateEnabled(), true);

        // The older group carries the colour with its alpha, the current group without.
        config()->setThemeColor(QColor("#009faa"));
        QVERIFY(config()->save(file));
        const QJsonObject root = readJson(file);
        QCOMPARE(root.value("SableQtWidgets").toObject().value("ThemeColor").toString(), QStringLiteral("#009faa"));
        QCOMPARE(root.value("QSableWidgets").toObject().value("ThemeColor").toString(), QStringLiteral("#ff009faa"));
    }

    void readsThemeModeTexts_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<Theme>("expected");
        QTest::newRow("Dark") << QByteArray(R"({"SableQtWidgets": {"ThemeMode": "Dark"}})") << Theme::Dark;
        QTest::newRow("auto, any case") << QByteArray(R"({"SableQtWidgets": {"ThemeMode": "aUtO"}})") << Theme::Auto;
        QTest::newRow("unknown text") << QByteArray(R"({"SableQtWidgets": {"ThemeMode": "Purple"}})") << Theme::Light;
        QTest::newRow("current wins over older")
            << QByteArray(R"({"SableQtWidgets": {"ThemeMode": "Light"}, "QSableWidgets": {"ThemeMode": "Dark"}})")
            << Theme::Light;
        // A wrong type and an unknown text are treated differently: the number 1 leaves the mode
        // alone, while "Purple" sets Light.
        QTest::newRow("not a string keeps the mode") << QByteArray(R"({"SableQtWidgets": {"ThemeMode": 1}})")
                                                     << Theme::Dark;
    }

    void readsThemeModeTexts()
    {
        QFETCH(QByteArray, json);
        QFETCH(Theme, expected);
        // Starting from Dark tells the two outcomes apart: Light means that the load set the mode,
        // Dark in the last row that it left the mode as it was.
        config()->setThemeMode(Theme::Dark);
        const QString file = path("mode.json");
        QVERIFY(writeJson(file, json));
        QVERIFY(config()->load(file));
        QCOMPARE(config()->themeMode(), expected);
    }

    // The rows hold pieces of JSON, so text carries its own quotes and numbers do not. Text and
    // numbers are matched against known scales: 1.2504 is close enough to 1.25, while 1.2 matches
    // none and gives "Auto".
    void normalisesDpiScales_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("expected");
        QTest::newRow("percent") << R"("125%")" << "1.25";
        QTest::newRow("percent with blanks") << R"(" 175 % ")" << "1.75";
        QTest::newRow("plain text") << R"("2")" << "2";
        QTest::newRow("number") << "1.5" << "1.5";
        QTest::newRow("whole number") << "1" << "1";
        QTest::newRow("near enough") << "1.2504" << "1.25";
        QTest::newRow("unknown scale") << "1.2" << "Auto";
        // Only a percent sign brings the division by 100, so 150 is taken as a factor of 150 and
        // matches no scale.
        QTest::newRow("hundreds without percent") << "150" << "Auto";
        QTest::newRow("percent sign only") << R"("%")" << "Auto";
        QTest::newRow("text") << R"("large")" << "Auto";
        QTest::newRow("auto any case") << R"("AUTO")" << "Auto";
        QTest::newRow("boolean") << "true" << "Auto";
        QTest::newRow("null") << "null" << "Auto";
        // The decimal sign is a point whatever the locale, so this text is not a number.
        QTest::newRow("comma decimal") << R"("1,5")" << "Auto";
    }

    void normalisesDpiScales()
    {
        QFETCH(QString, json);
        QFETCH(QString, expected);
        // Starts away from "Auto", so the rows that expect "Auto" show that an unusable value
        // replaces the old scale and does not leave it standing.
        config()->setDpiScale("2");
        const QString file = path("dpi.json");
        QVERIFY(writeJson(file, QStringLiteral(R"({"SableQtWidgets": {"DpiScale": %1}})").arg(json).toUtf8()));
        QVERIFY(config()->load(file));
        QCOMPARE(config()->dpiScale(), expected);
    }

    // A whole number outside 0 to 40 moves to the nearer end, while a fraction, a text or null
    // leaves the default 15 in place.
    void clampsTheBlurRadius_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<int>("expected");
        QTest::newRow("in range") << "20" << 20;
        QTest::newRow("too large") << "99" << 40;
        QTest::newRow("negative") << "-3" << 0;
        // Far beyond the range of int, so the limit has to be applied before the number is
        // converted.
        QTest::newRow("huge") << "1e300" << 40;
        QTest::newRow("fraction keeps") << "12.5" << 15;
        QTest::newRow("text keeps") << R"("20")" << 15;
        QTest::newRow("null keeps") << "null" << 15;
    }

    void clampsTheBlurRadius()
    {
        QFETCH(QString, json);
        QFETCH(int, expected);
        const QString file = path("radius.json");
        QVERIFY(writeJson(file, QStringLiteral(R"({"SableQtWidgets": {"AcrylicBlurRadius": %1}})").arg(json).toUtf8()));
        QVERIFY(config()->load(file));
        QCOMPARE(config()->acrylicBlurRadius(), expected);
        // The setter keeps the same range as the load, so neither way in can store a radius
        // outside it.
        config()->setAcrylicBlurRadius(99);
        QCOMPARE(config()->acrylicBlurRadius(), 40);
        config()->setAcrylicBlurRadius(-1);
        QCOMPARE(config()->acrylicBlurRadius(), 0);
    }

    void readsColourForms_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("expected");
        QTest::newRow("six digits") << "#12ab34" << QColor(0x12, 0xab, 0x34);
        QTest::newRow("upper case") << "#12AB34" << QColor(0x12, 0xab, 0x34);
        // The text has alpha first and the QColor constructor has it last, so the leading 80
        // becomes the fourth argument.
        QTest::newRow("eight digits with alpha") << "#8012ab34" << QColor(0x12, 0xab, 0x34, 0x80);
        QTest::newRow("svg name") << "red" << QColor(Qt::red);
        // Five digits fit no colour form. The colour that stays is the default, which init() has
        // just restored.
        QTest::newRow("not a colour keeps") << "#12ab3" << QColor("#009faa");
        QTest::newRow("empty keeps") << "" << QColor("#009faa");
    }

    void readsColourForms()
    {
        QFETCH(QString, text);
        QFETCH(QColor, expected);
        const QString file = path("colour.json");
        QVERIFY(writeJson(file, QStringLiteral(R"({"SableQtWidgets": {"ThemeColor": "%1"}})").arg(text).toUtf8()));
        QVERIFY(config()->load(file));
        QCOMPARE(config()->themeColor(), expected);
    }

    void valuesOfTheWrongTypeFallBack()
    {
        config()->setAutoUpdateEnabled(true);
        config()->setFontFamilies({"Kept Sans"});
        const QString file = path("types.json");
        // The list holds no usable family, two empty names and a number, so the families set above
        // stay. The texts and numbers in place of the other values do not get converted.
        QVERIFY(writeJson(file, R"({
            "SableQtWidgets": {"FontFamilies": ["", 3, ""], "LocaleName": 5, "MicaEnabled": "yes"},
            "Folders": {"Download": 12}
        })"));
        // Made after the setter has turned updates on, so the one signal counted is from the load
        // turning them off.
        QSignalSpy autoUpdate(config(), &SableConfig::autoUpdateEnabledChanged);
        QVERIFY(config()->load(file));
        QCOMPARE(config()->fontFamilies(), QStringList{"Kept Sans"});
        QCOMPARE(config()->localeName(), QStringLiteral("Auto"));
        QCOMPARE(config()->downloadFolder(), QStringLiteral("app/download"));
        // No AutoUpdateEnabled in the current group turns updates off.
        QCOMPARE(config()->autoUpdateEnabled(), false);
        QCOMPARE(autoUpdate.count(), 1);
    }

    // Said by foundUnreadableFile: a file with something in it that the load could not take,
    // whose choices a save would replace; one of no bytes or blanks alone holds none.
    void aDamagedFileGivesDefaultsAndStaysUntilAChangeIsSaved_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("unreadable");
        // Not a raw string: moc reads its open quote as one that runs on, and loses the slots after it.
        QTest::newRow("cut short") << QByteArray("{\"SableQtWidgets\": {\"ThemeMode\": \"Da") << true;
        QTest::newRow("array") << QByteArray("[1, 2]") << true;
        QTest::newRow("a JSON text") << QByteArray("\"Dark\"") << true;
        // The length is given because the first byte is zero: without it QByteArray would stop
        // there and the row would be empty.
        QTest::newRow("binary") << QByteArray("\x00\xff\xfe garbage", 12) << true;
        // The text is a mark for the test, which then stretches the file to the size it needs.
        QTest::newRow("larger than any settings file") << QByteArray("sparse") << true;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("blanks only") << QByteArray(" \n\t\r\n") << false;
    }

    void aDamagedFileGivesDefaultsAndStaysUntilAChangeIsSaved()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, unreadable);
        const QString file = path("damaged.json");
        QVERIFY(writeJson(file, content));
        // A file of 17 MB that takes no room: past what the load reads.
        if (content == "sparse")
            QVERIFY(QFile::resize(file, qint64(17) * 1024 * 1024));
        // A file it took before says nothing of this one.
        QVERIFY(writeJson(path("good.json"), R"({"SableQtWidgets": {"AcrylicBlurRadius": 15}})"));
        // This load clears the flag, so a true value afterwards comes from the damaged file. The
        // radius it sets is the default one, so the checks for defaults below still hold.
        QVERIFY(config()->load(path("good.json")));
        QVERIFY(!config()->foundUnreadableFile());
        QSignalSpy loaded(config(), &SableConfig::configLoaded);
        QSignalSpy mode(config(), &SableConfig::themeModeChanged);
        // A file that is empty or blank fails to load too; what sets it apart is the flag on the
        // next line.
        QVERIFY(!config()->load(file));
        QCOMPARE(config()->foundUnreadableFile(), unreadable);
        QCOMPARE(loaded.count(), 0);
        QCOMPARE(mode.count(), 0);
        // Read again because the stretched file no longer matches the bytes of its row. From here
        // on the variable is what the setters must leave untouched.
        content = vtltest::readBytes(file);
        QCOMPARE(config()->themeMode(), Theme::Light);
        QCOMPARE(config()->themeColor(), QColor("#009faa"));

        // Setters never save: the damaged file is left for the user to see.
        config()->setThemeMode(Theme::Dark);
        config()->setAcrylicBlurRadius(5);
        QCOMPARE(vtltest::readBytes(file), content);

        // Without an argument the save goes to the stored name, which the failed load has already
        // set to the damaged file.
        QVERIFY(config()->save());
        QCOMPARE(readJson(file).value("SableQtWidgets").toObject().value("ThemeMode").toString(),
                 QStringLiteral("Dark"));
    }

    // The name is taken even though the load fails, so that a later save can create the file
    // there.
    void aMissingFileFailsButTakesTheNewName()
    {
        QSignalSpy name(config(), &SableConfig::fileNameChanged);
        const QString file = path("nothing-here.json");
        QVERIFY(!config()->load(file));
        QCOMPARE(name.count(), 1);
        QCOMPARE(config()->fileName(), file);
        QVERIFY(!QFile::exists(file));
        // Nothing there holds no choice to lose.
        QVERIFY(!config()->foundUnreadableFile());
    }

    // What stands in the file's place is looked at before it is opened: a FIFO would hold
    // the program before its first window, a link to something endless fill its memory. A
    // link to a regular file is read as the file.
    void aLoadReadsOnlyARegularFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("loads");
        QTest::newRow("fifo") << "fifo" << false;
        QTest::newRow("link to a fifo") << "link to fifo" << false;
        QTest::newRow("device") << "device" << false;
        QTest::newRow("link to /dev/zero") << "link to zero" << false;
        QTest::newRow("link to a file") << "link to file" << true;
    }
    void aLoadReadsOnlyARegularFile()
    {
        QFETCH(QString, kind);
        QFETCH(bool, loads);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("node.json"));
        const QString real = dir.filePath(QStringLiteral("real.json"));
        if (kind == QLatin1String("fifo") || kind == QLatin1String("link to fifo")) {
            // The node is made under the second name first, then either moved to the path that is
            // loaded or reached from it through a link. Each kind can so be tried directly or
            // behind a link with the same steps.
            QVERIFY(vtltest::makeNode(QStringLiteral("fifo"), real));
        } else if (kind == QLatin1String("device")) {
            if (!vtltest::makeNode(QStringLiteral("device"), real))
                QSKIP("making a device node needs root");
        } else if (kind == QLatin1String("link to file")) {
            QVERIFY(writeJson(real, R"({"SableQtWidgets":{"ThemeMode":"Dark"}})"));
        }
        const QString target = kind == QLatin1String("link to zero") ? QStringLiteral("/dev/zero") : real;
        // The bare nodes are renamed into place; the remaining kinds get a link at the path. For
        // /dev/zero the link points at the system's own device and nothing is made beforehand.
        QVERIFY(kind == QLatin1String("fifo") || kind == QLatin1String("device") ? QFile::rename(real, file)
                                                                                 : QFile::link(target, file));
        // Noted before the load and compared after it, to show that the load neither replaced nor
        // changed what stood there. For /dev/zero it is the device itself that is looked at,
        // otherwise the path that was loaded.
        const QString nodeBefore = vtltest::nodeOf(target == real ? file : target);
        // In a child, so that a load that waits on the FIFO ends with the time limit.
        const vtltest::ChildResult result = vtltest::runInChildWithin(20000, [] {}, [this, &file](QString *message) {
            // The outcome is judged inside the child and handed back as the return value and the
            // message; the parent checks those and does not ask its own settings object.
            const bool loaded = config()->load(file);
            *message = config()->themeMode() == Theme::Dark ? QStringLiteral("dark") : QStringLiteral("light");
            // A node in the file's place is refused, not a file whose choices a save would replace.
            if (config()->foundUnreadableFile())
                message->append(QStringLiteral(", unreadable"));
            return loaded;
        });
        // Checked first, so that a load that hangs is reported as such and not as a wrong result.
        QVERIFY2(!result.timedOut, "the load waits on the node");
        QCOMPARE(result.ok, loads);
        // The exact text matters: a refused node must give "light" with nothing after it, so a
        // raised flag for an unreadable file would fail here too.
        QCOMPARE(result.message, loads ? QStringLiteral("dark") : QStringLiteral("light"));
        QCOMPARE(vtltest::nodeOf(target == real ? file : target), nodeBefore);
    }

    void aFailedSaveLeavesThePreviousFile()
    {
        // The target is a folder: the atomic save cannot replace it and reports failure.
        const QString target = path("occupied");
        // The subfolder gives the target some content, so it cannot be cleared away like an empty
        // folder.
        QVERIFY(QDir().mkpath(target + "/inside"));
        QSignalSpy saved(config(), &SableConfig::configSaved);
        QVERIFY(!config()->save(target));
        QCOMPARE(saved.count(), 0);
        QVERIFY(QFileInfo(target).isDir());

        // A good save leaves no temporary files beside the target.
        const QString file = path("atomic/settings.json");
        QVERIFY(config()->save(file));
        // Hidden entries are listed as well, so a leftover whose name starts with a dot would be
        // noticed.
        QCOMPARE(QDir(path("atomic")).entryList(QDir::Files | QDir::Hidden), QStringList{"settings.json"});
    }

    void settersNormaliseAndSignalOnlyOnChange()
    {
        QSignalSpy families(config(), &SableConfig::fontFamiliesChanged);
        // Names are trimmed, then empty ones and repeats are dropped: " A " becomes "A", the
        // second "A" goes, and "b" stays beside "B" because case counts.
        config()->setFontFamilies({" A ", "B", "A", "", "b"});
        QCOMPARE(config()->fontFamilies(), (QStringList{"A", "B", "b"}));
        config()->setFontFamilies({"A", "B", "b"});
        config()->setFontFamilies({"", "  "});
        // One signal for three calls: the second gives the list already held, and the third has no
        // name left after trimming and changes nothing.
        QCOMPARE(families.count(), 1);

        QSignalSpy locale(config(), &SableConfig::localeNameChanged);
        config()->setLocaleName("  ");
        QCOMPARE(locale.count(), 0);
        config()->setLocaleName(" en_GB ");
        QCOMPARE(config()->localeName(), QStringLiteral("en_GB"));

        // A blank folder leaves the default in place, unlike an empty path that would stand for
        // the current folder.
        config()->setDownloadFolder("  ");
        QCOMPARE(config()->downloadFolder(), QStringLiteral("app/download"));
        config()->setDownloadFolder("a//b/./c/../d/");
        // The double slash becomes one, "." vanishes, "c" and ".." cancel out and the last slash
        // goes, which leaves "a/b/d".
        QCOMPARE(config()->downloadFolder(), QStringLiteral("a/b/d"));

        QSignalSpy colour(config(), &SableConfig::themeColorChanged);
        // An invalid colour is ignored, so the theme keeps a colour that can be drawn.
        config()->setThemeColor(QColor());
        QCOMPARE(colour.count(), 0);

        QSignalSpy mica(config(), &SableConfig::micaEnabledChanged);
        // The request is dropped without a signal where the system is not Windows 11, so the
        // getter and the listeners agree.
        config()->setMicaEnabled(true);
        QCOMPARE(config()->micaEnabled(), false);
        QCOMPARE(mica.count(), 0);

        QSignalSpy fileName(config(), &SableConfig::fileNameChanged);
        config()->setFileName(QString());
        QCOMPARE(fileName.count(), 0);
    }

    void resetRestoresDefaultsAndKeepsTheFileName()
    {
        const QString file = path("reset.json");
        config()->setFileName(file);
        config()->setThemeMode(Theme::Dark);
        config()->setThemeColor(Qt::red);
        QSignalSpy loaded(config(), &SableConfig::configLoaded);
        config()->reset();
        QCOMPARE(config()->themeMode(), Theme::Light);
        QCOMPARE(ThemeManager::instance()->theme(), Theme::Light);
        QCOMPARE(config()->themeColor(), QColor("#009faa"));
        QCOMPARE(config()->fileName(), file);
        // A reset is not reported as a load, even though it may change many settings at once.
        QCOMPARE(loaded.count(), 0);
        // Naming a file, changing settings and resetting them all leave the disk alone; writing
        // takes a call to save.
        QVERIFY(!QFile::exists(file));
    }

    void registersTheKitResources()
    {
        QCOMPARE(initKitResources(), 1);
        // A second call gives the same answer, so callers need not know whether the resources are
        // registered already.
        QCOMPARE(initKitResources(), 1);
        QVERIFY(QFile::exists(":/qsablewidgets/qss/light/global.qss"));
        QVERIFY(QFile::exists(":/qsablewidgets/images/acrylic/noise.png"));
        QVERIFY(QFile::exists(":/qsablewidgets/images/color_dialog/HuePanel.png"));
        // A folder that is missing from the resources counts as empty too. Its name is passed as
        // the message, so a failure tells which one it was.
        for (const char *dir : {"check_box", "spin_box", "tree_view", "info_bar", "folder_list_dialog", "color_dialog"})
            QVERIFY2(!QDir(QStringLiteral(":/qsablewidgets/images/") + dir).isEmpty(), dir);
        QVERIFY(QFile::exists(":/qsablewidgets/i18n/qsablewidgets.zh_CN.qm"));
        QVERIFY(QFile::exists(":/qsablewidgets/i18n/qsablewidgets.zh_HK.qm"));
    }
};

QTEST_MAIN(TestSableConfig)
#include "tst_sableconfig.moc"
