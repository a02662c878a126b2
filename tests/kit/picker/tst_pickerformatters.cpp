#include "kit/common/sabletranslator.h"
#include "kit/components/picker/pickercolumnbutton.h"
#include "kit/kittest.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTest>

using namespace SableQt;

class TestPickerFormatters : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        // The short month names below are the English locale's.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void twelveHourTable_data()
    {
        QTest::addColumn<int>("hour");
        QTest::addColumn<QString>("hourText");
        QTest::addColumn<QString>("half");
        QTest::newRow("midnight") << 0 << "12" << "AM";
        QTest::newRow("one in the night") << 1 << "1" << "AM";
        QTest::newRow("eleven in the morning") << 11 << "11" << "AM";
        QTest::newRow("noon") << 12 << "12" << "PM";
        QTest::newRow("one in the afternoon") << 13 << "1" << "PM";
        QTest::newRow("eleven at night") << 23 << "11" << "PM";
    }

    void twelveHourTable()
    {
        QFETCH(int, hour);
        QFETCH(QString, hourText);
        QFETCH(QString, half);
        AMHourFormatter hours;
        AMPMFormatter halves;
        QCOMPARE(hours.encode(hour), hourText);
        QCOMPARE(halves.encode(hour), half);
        // The numbers decode as themselves; the half as its own text.
        QCOMPARE(hours.decode(hourText).toInt(), hourText.toInt());
        QCOMPARE(halves.decode(half).toString(), half);
    }

    void amPmOfTexts_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("number as text") << QVariant(QStringLiteral("12")) << "PM";
        QTest::newRow("negative") << QVariant(-3) << "AM";
        QTest::newRow("not a number stays") << QVariant(QStringLiteral("noon")) << "noon";
        QTest::newRow("empty stays") << QVariant(QString()) << "";
    }

    void amPmOfTexts()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        QCOMPARE(AMPMFormatter().encode(value), text);
    }

    void minutesHaveTwoDigits_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << QVariant(0) << "00";
        QTest::newRow("five") << QVariant(5) << "05";
        QTest::newRow("fifty-nine") << QVariant(59) << "59";
        QTest::newRow("longer is not cut") << QVariant(123) << "123";
        QTest::newRow("text") << QVariant(QStringLiteral("7")) << "07";
        QTest::newRow("not a number") << QVariant(QStringLiteral("x")) << "00";
    }

    void minutesHaveTwoDigits()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        MiniuteFormatter minutes;
        QCOMPARE(minutes.encode(value), text);
        QCOMPARE(minutes.decode(text).toInt(), text.toInt());
    }

    void monthEncoding_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("first") << QVariant(1) << "January";
        QTest::newRow("third as text") << QVariant(QStringLiteral("3")) << "March";
        QTest::newRow("last") << QVariant(12) << "December";
        QTest::newRow("thirteen") << QVariant(13) << "13";
        QTest::newRow("zero") << QVariant(0) << "0";
        QTest::newRow("a name stays") << QVariant(QStringLiteral("March")) << "March";
    }

    void monthEncoding()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        QCOMPARE(MonthFormatter().encode(value), text);
    }

    void monthDecoding_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("month");
        QTest::newRow("name") << "March" << 3;
        QTest::newRow("name in any case") << "mARch" << 3;
        QTest::newRow("long name with blanks") << "  march " << 3;
        QTest::newRow("short name with blanks") << " Mar  " << 3;
        QTest::newRow("short name lower case") << "sep" << 9;
        QTest::newRow("number") << "3" << 3;
        QTest::newRow("December") << "December" << 12;
        QTest::newRow("unknown") << "Marz" << 0;
        QTest::newRow("empty") << "" << 0;
    }

    void monthDecoding()
    {
        QFETCH(QString, text);
        QFETCH(int, month);
        QCOMPARE(MonthFormatter().decode(text).toInt(), month);
    }

    void monthsRoundTrip()
    {
        MonthFormatter months;
        QCOMPARE(MonthFormatter::monthNames().size(), 12);
        for (int month = 1; month <= 12; ++month)
            QCOMPARE(months.decode(months.encode(month)).toInt(), month);
    }

    void suffixes_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("decodeFrom");
        QTest::addColumn<int>("decoded");
        QTest::newRow("year") << 0 << QVariant(2024) << "2024年" << "2024年" << 2024;
        QTest::newRow("month") << 1 << QVariant(5) << "5月" << "5月" << 5;
        QTest::newRow("day") << 2 << QVariant(7) << "7日" << "7日" << 7;
        QTest::newRow("day without suffix") << 2 << QVariant(7) << "7日" << "7" << 7;
        QTest::newRow("another suffix stays") << 2 << QVariant(7) << "7日" << "7月" << 0;
        QTest::newRow("plain") << 3 << QVariant(QStringLiteral("x")) << "x" << "12" << 12;
    }

    void suffixes()
    {
        QFETCH(int, kind);
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        QFETCH(QString, decodeFrom);
        QFETCH(int, decoded);
        std::unique_ptr<ZhFormatter> formatter;
        switch (kind) {
        case 0: formatter.reset(new ZhYearFormatter); break;
        case 1: formatter.reset(new ZhMonthFormatter); break;
        case 2: formatter.reset(new ZhDayFormatter); break;
        default: formatter.reset(new ZhFormatter); break;
        }
        QCOMPARE(formatter->encode(value), text);
        QCOMPARE(formatter->decode(decodeFrom).toInt(), decoded);
    }

    // The kit's Chinese translation names the halves and the months; their texts decode back.
    void translatedTexts()
    {
        SableTranslator translator;
        QVERIFY(translator.load(QLocale(QLocale::Chinese, QLocale::China)));
        QCoreApplication::installTranslator(&translator);
        AMPMFormatter halves;
        MonthFormatter months;
        const QString pm = halves.encode(13);
        const QString am = halves.encode(1);
        const QString march = months.encode(3);
        const int decodedMarch = months.decode(march).toInt();
        const QString pmText = AMPMFormatter::pmText();
        QCoreApplication::removeTranslator(&translator);

        QCOMPARE(pm, QStringLiteral("下午"));
        QCOMPARE(am, QStringLiteral("上午"));
        QCOMPARE(pmText, pm);
        QCOMPARE(march, QStringLiteral("三月"));
        QCOMPARE(decodedMarch, 3);
        QCOMPARE(halves.encode(13), QStringLiteral("PM"));
    }
};

QTEST_MAIN(TestPickerFormatters)
#include "tst_pickerformatters.moc"
