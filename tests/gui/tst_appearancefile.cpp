// appearance.json: what the export writes, what the Runtime reads back, and files that are
// missing, damaged or odd giving the defaults without a word.
#include "gui/appearancefile.h"

#include "kit/common/thememanager.h"

#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include "kit/kittest.h"

using namespace vtl;

namespace {

// Puts the bytes into appearance.json as they are, so a test can feed the reader content the
// writer would not produce. A failed QVERIFY records the failure and returns from this helper
// alone; the calling test goes on.
void writeFile(const QString &folder, const QByteArray &bytes)
{
    // The destructor of f flushes and closes the file on return, so the reader that the test calls
    // next sees the whole content.
    QFile f(folder + QStringLiteral("/appearance.json"));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

} // namespace

// Each test works in its own QTemporaryDir, so no appearance.json carries over between tests.
// ThemeManager is a singleton and does carry over, so the tests that check it first set the state
// they start from.
class TestAppearanceFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest runs this slot once before the first test, so the settings are isolated before any
    // test touches ThemeManager.
    void initTestCase() { kittest::isolateDesktopSettings(); }

    // The mode is a plain index: 0, 1 and 2 have names, and a number on either side of that range
    // gives "Light" instead of an empty name.
    void modeNames_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("name");
        QTest::newRow("light") << 0 << "Light";
        QTest::newRow("dark") << 1 << "Dark";
        QTest::newRow("auto") << 2 << "Auto";
        QTest::newRow("out of range") << 7 << "Light";
        QTest::newRow("negative") << -1 << "Light";
    }
    void modeNames()
    {
        QFETCH(int, mode);
        QFETCH(QString, name);
        QCOMPARE(themeModeName(mode), name);
    }

    // Compares the file byte for byte, so a change of indent, member order, colour spelling or
    // final newline fails here even if the JSON still means the same.
    void writesThreeMembersInSortedOrder()
    {
        QTemporaryDir dir;
        QString error;
        // The colour goes in with capital digits and is expected in the file as #009faa: the text
        // is made from the QColor, not copied from the input.
        QVERIFY(writeAppearanceFile(dir.path(), 1, QColor(QStringLiteral("#009FAA")), QStringLiteral("Auto"), &error));
        QVERIFY(error.isEmpty());
        QFile f(dir.filePath("appearance.json"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        // QJsonObject keeps its keys sorted, hence Language, ThemeColor, ThemeMode. Mode 1 appears
        // as the name "Dark", not as a number.
        QCOMPARE(text, QByteArray("{\n    \"Language\": \"Auto\",\n    \"ThemeColor\": \"#009faa\",\n"
                                  "    \"ThemeMode\": \"Dark\"\n}\n"));
        QCOMPARE(readAppearanceLanguage(dir.path()), QStringLiteral("Auto"));
    }

    void overwritesAnOlderFile()
    {
        QTemporaryDir dir;
        // The old content is far longer than the new JSON. If the writer did not cut it off, x
        // bytes would follow the closing brace, the parse would fail and the object below would be
        // empty.
        writeFile(dir.path(), QByteArray(4096, 'x'));
        QVERIFY(writeAppearanceFile(dir.path(), 0, QColor(Qt::red), QStringLiteral("en_US")));
        const QJsonObject o = loadAppearance(dir.path());
        QCOMPARE(o.size(), 3);
        QCOMPARE(o.value("ThemeMode").toString(), QStringLiteral("Light"));
        QCOMPARE(o.value("ThemeColor").toString(), QStringLiteral("#ff0000"));
        QCOMPARE(o.value("Language").toString(), QStringLiteral("en_US"));
    }

    void unwritableFolderNamesTheFile()
    {
        QTemporaryDir dir;
        // Neither "missing" nor "deeper" exists. The writer must report this and not create the
        // folders.
        const QString folder = dir.filePath("missing/deeper");
        QString error;
        QVERIFY(!writeAppearanceFile(folder, 0, QColor(Qt::red), QString(), &error));
        // Only the start of the message is compared, up to the colon after the native path; the
        // text behind it is left open.
        QVERIFY2(error.startsWith(QStringLiteral("无法写入 %1: ").arg(QDir::toNativeSeparators(folder + "/appearance.json"))),
                 qPrintable(error));
        // The error pointer may be null on the failing path too, for callers that need just the
        // result.
        QVERIFY(!writeAppearanceFile(folder, 0, QColor(Qt::red), QString(), nullptr));
    }

    void roundTripApplies()
    {
        SableQt::ThemeManager *themes = SableQt::ThemeManager::instance();
        // Starts from light, so the dark theme checked below can only have come from the file.
        themes->setTheme(SableQt::Theme::Light);
        QTemporaryDir dir;
        QVERIFY(writeAppearanceFile(dir.path(), 1, QColor(QStringLiteral("#112233")), QStringLiteral("zh_CN")));
        QVERIFY(applyAppearance(dir.path()));
        QCOMPARE(themes->theme(), SableQt::Theme::Dark);
        QCOMPARE(themes->accentColor(), QColor(QStringLiteral("#112233")));
        QCOMPARE(readAppearanceLanguage(dir.path()), QStringLiteral("zh_CN"));
    }

    // The columns are the file's bytes, the result of applyAppearance, then the theme number (0
    // light, 1 dark), accent and language expected afterwards. An empty language means the file
    // gave none.
    void readerRules_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("applied");
        QTest::addColumn<int>("theme");
        QTest::addColumn<QString>("color");
        QTest::addColumn<QString>("language");
        // Before each row: light theme, accent #445566.
        QTest::newRow("lower-case mode") << QByteArray("{\"ThemeMode\":\"dark\"}") << true << 1 << "#445566" << "";
        // The result is still true: it reports that an object with members was read, not that each
        // value in it was usable.
        QTest::newRow("unknown mode") << QByteArray("{\"ThemeMode\":\"Night\"}") << true << 0 << "#445566" << "";
        QTest::newRow("svg keyword") << QByteArray("{\"ThemeColor\":\"teal\"}") << true << 0 << "#008080" << "";
        // "#12" is no valid QColor, so the accent set before the row stays, while the call still
        // returns true.
        QTest::newRow("two digits") << QByteArray("{\"ThemeColor\":\"#12\"}") << true << 0 << "#445566" << "";
        // QColor reads eight digits as #AARRGGBB: 80 is the alpha and 102030 the colour. The test
        // compares name(), which prints no alpha.
        QTest::newRow("alpha first") << QByteArray("{\"ThemeColor\":\"#80102030\"}") << true << 0 << "#102030" << "";
        // A number is not turned into the text "5"; the language reads as empty, as if the member
        // were absent.
        QTest::newRow("non-string language") << QByteArray("{\"Language\":5}") << true << 0 << "#445566" << "";
        QTest::newRow("array") << QByteArray("[1,2]") << false << 0 << "#445566" << "";
        QTest::newRow("empty file") << QByteArray() << false << 0 << "#445566" << "";
        QTest::newRow("damaged") << QByteArray("{\"ThemeMode\":\"Dark\",") << false << 0 << "#445566" << "";
        // Valid JSON without members counts as nothing to apply, the same result as for an array
        // or a damaged file.
        QTest::newRow("empty object") << QByteArray("{}") << false << 0 << "#445566" << "";
        QTest::newRow("other members") << QByteArray("{\"Extra\":1,\"Language\":\"en_US\"}") << true << 0 << "#445566"
                                       << "en_US";
    }
    void readerRules()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, applied);
        QFETCH(int, theme);
        QFETCH(QString, color);
        QFETCH(QString, language);
        SableQt::ThemeManager *themes = SableQt::ThemeManager::instance();
        // The singleton still holds what the row before applied, so both values are set again.
        // Without this, "#445566" would not prove that the file left the accent alone.
        themes->setTheme(SableQt::Theme::Light);
        themes->setAccentColor(QColor(QStringLiteral("#445566")));
        QTemporaryDir dir;
        // An empty byte array still creates the file, so the "empty file" row differs from the
        // missing file tested below.
        writeFile(dir.path(), json);
        QCOMPARE(applyAppearance(dir.path()), applied);
        QCOMPARE(static_cast<int>(themes->theme()), theme);
        QCOMPARE(themes->accentColor().name(), color);
        QCOMPARE(readAppearanceLanguage(dir.path()), language);
    }

    // All three readers must cope with an absent file: an empty object, false and an empty
    // language, with no error to handle.
    void missingFileAppliesNothing()
    {
        QTemporaryDir dir;
        QVERIFY(loadAppearance(dir.path()).isEmpty());
        QVERIFY(!applyAppearance(dir.path()));
        QVERIFY(readAppearanceLanguage(dir.path()).isEmpty());
    }
};

QTEST_MAIN(TestAppearanceFile)
#include "tst_appearancefile.moc"
