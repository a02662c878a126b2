/*
 * Checks which catalogue a locale loads, the order in which catalogue files are considered, and
 * how installing a translator changes the texts an application sees. Some tests query a local
 * SableTranslator directly; others install one in QCoreApplication, which is global, and remove it
 * again so that later rows and tests start untranslated. One test runs lupdate over the kit's
 * sources and looks up each extracted text in the loaded catalogue.
 */
#include "kit/common/sabletranslator.h"

#include "kit/components/basic/switchbutton.h"
#include "common/testpaths.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

using namespace SableQt;

class TestSableTranslator : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void loadsTheTranslationOfTheLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("loads");
        QTest::addColumn<QString>("copy");
        QTest::newRow("zh_CN") << "zh_CN" << true << QStringLiteral("复制");
        QTest::newRow("zh_SG") << "zh_SG" << true << QStringLiteral("复制");
        QTest::newRow("zh_TW") << "zh_TW" << true << QStringLiteral("複製");
        QTest::newRow("zh_HK") << "zh_HK" << true << QStringLiteral("複製");
        QTest::newRow("zh_MO") << "zh_MO" << true << QStringLiteral("複製");
        // The script outweighs the region: CN alone gives the simplified 复制, but with Hant the
        // traditional 複製 is expected.
        QTest::newRow("traditional script") << "zh_Hant_CN" << true << QStringLiteral("複製");
        QTest::newRow("en_US") << "en_US" << false << QStringLiteral("Copy");
        QTest::newRow("de_DE") << "de_DE" << false << QStringLiteral("Copy");
    }

    void loadsTheTranslationOfTheLocale()
    {
        QFETCH(QString, locale);
        QFETCH(bool, loads);
        QFETCH(QString, copy);
        SableTranslator translator;
        QCOMPARE(translator.load(QLocale(locale)), loads);
        // A failed load must leave the translator empty. The text is compared only after a
        // successful load, as an empty QTranslator returns a null string and not the source text.
        QCOMPARE(translator.isEmpty(), !loads);
        if (loads)
            QCOMPARE(translator.translate("SableQt::LabelContextMenu", "Copy"), copy);
    }

    void candidatesInOrder()
    {
        const QString base = QStringLiteral(":/qsablewidgets/i18n/qsablewidgets.%1.qm");
        // For zh_TW the other traditional catalogue, zh_HK, comes before zh and zh_CN, so
        // simplified text is the last resort.
        QCOMPARE(SableTranslator::candidates(QLocale("zh_TW")),
                 (QStringList{base.arg("zh_TW"), base.arg("zh_HK"), base.arg("zh"), base.arg("zh_CN")}));
        QCOMPARE(SableTranslator::candidates(QLocale("zh_CN")), (QStringList{base.arg("zh_CN"), base.arg("zh")}));
        QCOMPARE(SableTranslator::candidates(QLocale("en_US")), (QStringList{base.arg("en_US"), base.arg("en")}));
    }

    // The switch's own texts, as an application in that language shows them.
    void switchTextsFollowTheLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("off");
        QTest::addColumn<QString>("on");
        QTest::newRow("zh_CN") << "zh_CN" << QStringLiteral("关") << QStringLiteral("开");
        QTest::newRow("zh_HK") << "zh_HK" << QStringLiteral("關") << QStringLiteral("開");
        QTest::newRow("en_US") << "en_US" << "Off" << "On";
    }
    void switchTextsFollowTheLocale()
    {
        QFETCH(QString, locale);
        QFETCH(QString, off);
        QFETCH(QString, on);
        QObject parent;
        // Installed before the switch is created, so its texts are looked up with the translator
        // in place. The result is null for en_US, which has nothing to install, hence the check
        // before removal.
        SableTranslator *translator = installSableTranslator(&parent, QLocale(locale));
        SwitchButton button;
        QCOMPARE(button.text(), off);
        button.setChecked(true);
        QCOMPARE(button.text(), on);
        if (translator)
            QCoreApplication::removeTranslator(translator);
    }

    // Every text the kit's sources pass to tr has a translation in both Chinese catalogues.
    void everyKitTextIsTranslated_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("zh_CN") << "zh_CN";
        QTest::newRow("zh_HK") << "zh_HK";
    }
    void everyKitTextIsTranslated()
    {
#ifndef VTL_LUPDATE
        QSKIP("lupdate is not installed");
#else
        QFETCH(QString, locale);
        QTemporaryDir dir;
        const QString ts = dir.filePath(QStringLiteral("kit.ts"));
        QProcess lupdate;
        lupdate.start(QStringLiteral(VTL_LUPDATE),
                      {QStringLiteral("-silent"), vtltest::sourcePath("kit"), QStringLiteral("-ts"), ts});
        // Allows a minute, since the whole source tree is scanned. The exit code is checked
        // separately because a process that fails also finishes.
        QVERIFY(lupdate.waitForFinished(60000));
        QCOMPARE(lupdate.exitCode(), 0);
        QFile file(ts);
        QVERIFY(file.open(QIODevice::ReadOnly));

        SableTranslator translator;
        QVERIFY(translator.load(QLocale(locale)));
        QStringList missing;
        int texts = 0;
        QString context;
        QXmlStreamReader xml(&file);
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == QLatin1String("name")) {
                // In a ts file the name element of a context precedes its messages, so this value
                // applies to each source element up to the next name. A bare LabelContextMenu
                // becomes SableQt::LabelContextMenu, the form used for lookups.
                context = xml.readElementText();
                // lupdate does not always see the namespace a class is defined in.
                if (!context.contains(QLatin1String("::")))
                    context.prepend(QStringLiteral("SableQt::"));
            } else if (xml.name() == QLatin1String("source")) {
                const QString source = xml.readElementText();
                ++texts;
                // translate() returns an empty string for a text the catalogue lacks. Misses are
                // collected, not failed at once, so that one run reports them all.
                if (translator.translate(context.toUtf8().constData(), source.toUtf8().constData()).isEmpty())
                    missing << context + QStringLiteral(": ") + source;
            }
        }
        // The loop also ends on malformed XML, because atEnd() is true after an error; without
        // this check a truncated file could pass.
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        // Guards against an extraction that found little or nothing, where the list of missing
        // texts would be empty and the test would pass.
        QVERIFY(texts > 50);
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char('\n'))));
#endif
    }

    void installsOnlyAUsefulTranslator()
    {
        QObject parent;
        // zh_CN has a catalogue, so the null result here is due to the missing parent alone.
        QCOMPARE(installSableTranslator(nullptr, QLocale("zh_CN")), nullptr);
        QCOMPARE(installSableTranslator(&parent, QLocale("en_US")), nullptr);

        SableTranslator *translator = installSableTranslator(&parent, QLocale("zh_CN"));
        QVERIFY(translator);
        // The parent owns the translator and deletes it, so callers only remove it from the
        // application.
        QCOMPARE(translator->parent(), &parent);
        QCOMPARE(QCoreApplication::translate("SableQt::MessageBoxBase", "Cancel"), QStringLiteral("取消"));
        QCoreApplication::removeTranslator(translator);
        // With no translator installed, QCoreApplication::translate() falls back to the source
        // text, which shows that the removal took effect.
        QCOMPARE(QCoreApplication::translate("SableQt::MessageBoxBase", "Cancel"), QStringLiteral("Cancel"));
    }
};

QTEST_MAIN(TestSableTranslator)
#include "tst_sabletranslator.moc"
