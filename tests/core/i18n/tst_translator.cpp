/*
 * Tests translation by table in two steps: choosing the language and loading small JSON tables
 * first, then installing the shipped table in the running application. The table tests write their
 * JSON through writeTable into a temporary folder and load it into a TableTranslator of their own,
 * so they leave no state behind. The language and the installed translator belong to the whole
 * process, and Qt Test runs slots in declaration order, so the first slot and the last one must
 * keep their places.
 */
#include "core/i18n/translator.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

using namespace vtl;

class TestTranslator : public QObject
{
    Q_OBJECT

private:
    // The file is closed when f goes out of scope, so the data is on disk before the caller loads
    // it. The name is fixed: a second call with the same folder replaces the first table.
    static QString writeTable(const QTemporaryDir &dir, const QByteArray &json)
    {
        const QString path = dir.filePath(QStringLiteral("t.json"));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(json);
        return path;
    }

private Q_SLOTS:
    void languageBeforeStartupIsChinese()
    {
        QCOMPARE(currentLanguage(), kLanguageChinese);
    }

    void knownCodesPassThrough_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::newRow("zh") << kLanguageChinese;
        QTest::newRow("en") << kLanguageEnglish;
    }
    void knownCodesPassThrough()
    {
        QFETCH(QString, setting);
        QCOMPARE(normalizeLanguage(setting), setting);
    }

    void otherSettingsFollowSystemLanguage_data()
    {
        QTest::addColumn<QStringList>("uiLanguages");
        QTest::addColumn<QString>("systemLocale");
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("expected");
        QTest::newRow("auto, Taiwan first") << QStringList{"zh-TW", "en-US"} << "de_DE" << "Auto" << kLanguageChinese;
        // The list of interface languages wins: the locale is Chinese, yet German in the list
        // gives English. The locale decides in the rows with an empty list.
        QTest::newRow("auto, German") << QStringList{"de-DE"} << "zh_CN" << "Auto" << kLanguageEnglish;
        QTest::newRow("case differs") << QStringList{"de-DE"} << "de_DE" << "EN_us" << kLanguageEnglish;
        // Codes are matched exactly. en_us is no known code, so the Chinese system decides;
        // ignoring case would give English.
        QTest::newRow("case differs, Chinese system") << QStringList{"zh-Hans-CN"} << "zh_CN" << "en_us" << kLanguageChinese;
        QTest::newRow("no ui list, system Chinese") << QStringList{} << "zh_HK" << "" << kLanguageChinese;
        QTest::newRow("no ui list, system French") << QStringList{} << "fr_FR" << "Auto" << kLanguageEnglish;
    }
    void otherSettingsFollowSystemLanguage()
    {
        QFETCH(QStringList, uiLanguages);
        QFETCH(QString, systemLocale);
        QFETCH(QString, setting);
        QFETCH(QString, expected);
        QCOMPARE(normalizeLanguage(setting, uiLanguages, QLocale(systemLocale)), expected);
    }

    void tableLoadsOnlyNonEmptyStrings()
    {
        QTemporaryDir dir;
        // The number and the empty string are dropped while loading, which leaves two of the four
        // members.
        const QString path = writeTable(dir, R"({"设置":"Settings","数字":5,"空":"","%1 个":"%1 items"})");
        TableTranslator t;
        QVERIFY(t.isEmpty());
        QVERIFY(t.load(path));
        QVERIFY(!t.isEmpty());
        QCOMPARE(t.translate("any", "设置"), QStringLiteral("Settings"));
        // A null string is how a QTranslator reports that it has no translation.
        QVERIFY(t.translate("any", "数字").isNull());
        QVERIFY(t.translate("any", "空").isNull());
        QCOMPARE(t.translate("ctx", "%1 个"), QStringLiteral("%1 items"));
        QVERIFY(t.translate("any", nullptr).isNull());
    }

    void failedLoadKeepsTheOldTable()
    {
        QTemporaryDir dir;
        TableTranslator t;
        QVERIFY(t.load(writeTable(dir, R"({"设置":"Settings"})")));
        QVERIFY(!t.load(dir.filePath(QStringLiteral("missing.json"))));
        // Valid JSON with the wrong top level is refused as well. t.json is overwritten on disk,
        // but the table in memory stays.
        QVERIFY(!t.load(writeTable(dir, R"(["not","an","object"])")));
        QCOMPARE(t.translate("x", "设置"), QStringLiteral("Settings"));
        // An object without a usable string still loads, so it replaces the old table with an
        // empty one.
        QVERIFY(t.load(writeTable(dir, R"({"a":""})")));
        QVERIFY(t.isEmpty());
    }

    // A text with two meanings has a member of its own for the second one, "text|meaning";
    // without such a member the text's plain entry answers.
    void meaningPicksItsOwnEntry_data()
    {
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<QByteArray>("meaning");
        QTest::addColumn<QString>("english");
        QTest::newRow("plain") << QByteArray("关闭") << QByteArray() << "Close";
        QTest::newRow("as a choice") << QByteArray("关闭") << QByteArray("choice") << "Off";
        QTest::newRow("meaning without a member") << QByteArray("设置") << QByteArray("choice") << "Settings";
        QTest::newRow("unknown text") << QByteArray("不在表中") << QByteArray("choice") << QString();
    }
    void meaningPicksItsOwnEntry()
    {
        QFETCH(QByteArray, source);
        QFETCH(QByteArray, meaning);
        QFETCH(QString, english);
        QTemporaryDir dir;
        TableTranslator t;
        QVERIFY(t.load(writeTable(dir, R"({"关闭":"Close","关闭|choice":"Off","设置":"Settings"})")));
        const QString got = t.translate("ctx", source.constData(), meaning.isEmpty() ? nullptr : meaning.constData());
        QCOMPARE(got, english);
        // QCOMPARE treats a null and an empty string as equal, so nullness needs its own check.
        QCOMPARE(got.isNull(), english.isNull());
    }

    // Runs last: installing the table is process-wide.
    void zzEnglishInstallsTheShippedTableForEveryContext()
    {
        // Without a table the source text itself comes back, which shows that nothing was
        // installed earlier.
        QVERIFY(QCoreApplication::translate("SomeClass", "设置") == QStringLiteral("设置"));
        QCOMPARE(setupTranslator(QCoreApplication::instance(), kLanguageEnglish), kLanguageEnglish);
        QCOMPARE(currentLanguage(), kLanguageEnglish);
        QCOMPARE(QCoreApplication::translate("SomeClass", "设置"), QStringLiteral("Settings"));
        QCOMPARE(QCoreApplication::translate("OtherClass", "设置"), QStringLiteral("Settings"));
        QCOMPARE(translateText("设置"), QStringLiteral("Settings"));
        QCOMPARE(translateString(QString()), QString());
        const QString missing = QStringLiteral("这段文字不在表中");
        QCOMPARE(translateString(missing), missing);
        // The close buttons read "Close"; the CAN transport choice that means off reads "Off".
        QCOMPARE(QCoreApplication::translate("vtl::CanChannelsDialog", "关闭"), QStringLiteral("Close"));
        QCOMPARE(translateChoice(QStringLiteral("关闭")), QStringLiteral("Off"));
        // A choice with no entry comes back unchanged.
        QCOMPARE(translateChoice(QStringLiteral("J1939")), QStringLiteral("J1939"));
        QCOMPARE(translateChoice(QString()), QString());
    }
};

QTEST_GUILESS_MAIN(TestTranslator)
#include "tst_translator.moc"
