#include "kit/common/sabletranslator.h"

#include <QCoreApplication>
#include <QTest>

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
        QCOMPARE(translator.isEmpty(), !loads);
        if (loads)
            QCOMPARE(translator.translate("SableQt::LabelContextMenu", "Copy"), copy);
    }

    void candidatesInOrder()
    {
        const QString base = QStringLiteral(":/qsablewidgets/i18n/qsablewidgets.%1.qm");
        QCOMPARE(SableTranslator::candidates(QLocale("zh_TW")),
                 (QStringList{base.arg("zh_TW"), base.arg("zh_HK"), base.arg("zh"), base.arg("zh_CN")}));
        QCOMPARE(SableTranslator::candidates(QLocale("zh_CN")), (QStringList{base.arg("zh_CN"), base.arg("zh")}));
        QCOMPARE(SableTranslator::candidates(QLocale("en_US")), (QStringList{base.arg("en_US"), base.arg("en")}));
    }

    void installsOnlyAUsefulTranslator()
    {
        QObject parent;
        QCOMPARE(installSableTranslator(nullptr, QLocale("zh_CN")), nullptr);
        QCOMPARE(installSableTranslator(&parent, QLocale("en_US")), nullptr);

        SableTranslator *translator = installSableTranslator(&parent, QLocale("zh_CN"));
        QVERIFY(translator);
        QCOMPARE(translator->parent(), &parent);
        QCOMPARE(QCoreApplication::translate("SableQt::MessageBoxBase", "Cancel"), QStringLiteral("取消"));
        QCoreApplication::removeTranslator(translator);
        QCOMPARE(QCoreApplication::translate("SableQt::MessageBoxBase", "Cancel"), QStringLiteral("Cancel"));
    }
};

QTEST_MAIN(TestSableTranslator)
#include "tst_sabletranslator.moc"
