/*
 * Checks a date picker made of three column buttons, together with the panel it opens to choose a
 * date. Most tests put a picker in a shown window, set a date, open the panel, turn its columns
 * and press one of its buttons. Turning changes the panel alone: the picker's date and its
 * dateChanged signal wait for the confirm button. Column numbers follow the picker's order, so the
 * month is column 0 in the default order and column 1 when the year comes first. Expected lists
 * and widths are computed by small helpers from the same ranges and the picker's own font.
 */
#include "kit/common/sabletranslator.h"
#include "kit/common/thememanager.h"
#include "kit/components/buttons/button.h"
#include "kit/components/picker/cyclelistwidget.h"
#include "kit/components/picker/datepicker.h"
#include "kit/components/picker/pickercolumnbutton.h"
#include "kit/components/picker/pickerpanel.h"
#include "kit/kittest.h"
#include "kit/picker/pickertestkit.h"

#include <QFontMetrics>
#include <QLocale>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace SableQt;

namespace {

using pickertest::texts;

// Both ends are included, so 1 to 3 with the suffix "月" gives "1月", "2月", "3月". If first is
// greater than last the list is empty.
QStringList numbers(int first, int last, const QString &suffix = QString())
{
    QStringList list;
    for (int i = first; i <= last; ++i)
        list << QString::number(i) + suffix;
    return list;
}

// Measures in pixels with the widget's own font, so the expected column widths hold on machines
// with different fonts. An empty list gives 0.
int widest(const QWidget &widget, const QStringList &list)
{
    const QFontMetrics metrics(widget.font());
    int w = 0;
    for (const QString &text : list)
        w = std::max(w, metrics.horizontalAdvance(text));
    return w;
}

// A picker inside a shown window, as a form would hold it; its panels open on that window.
struct DatePickerHost
{
    // Takes over the picker: adding it to the layout makes it a child of the window, which deletes
    // it when the host goes out of scope. A picker passed in must therefore come from new.
    explicit DatePickerHost(DatePicker *picker)
        : picker(picker)
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(picker);
        window.resize(480, 200);
        window.show();
    }

    // Gives the newest panel, or null if there is none. Children are listed in the order they were
    // added, and a closed panel may still be among them while it waits for deletion, so the last
    // one counts.
    PickerPanel *panel() const
    {
        const QList<PickerPanel *> panels = window.findChildren<PickerPanel *>();
        return panels.isEmpty() ? nullptr : panels.last();
    }

    // Opens the panel by a direct call, without the mouse. Callers use the result unchecked, so a
    // picker that opened nothing would crash the test.
    PickerPanel *open()
    {
        picker->showPickerPanel();
        return panel();
    }

    // Owns the picker and the panels found by panel(); the pointer below is valid as long as this
    // window lives.
    QWidget window;
    DatePicker *picker;
};

// Turns a panel column n rows down (up for a negative n), as the arrow keys or the wheel do.
void turn(PickerPanel *panel, int column, int n)
{
    // Goes step by step rather than straight to the target, so the panel passes through each value
    // between. That matters when a short month on the way moves the day.
    for (int i = 0; i < std::abs(n); ++i) {
        if (n > 0)
            panel->column(column)->scrollDown();
        else
            panel->column(column)->scrollUp();
    }
}

} // namespace

class TestDatePicker : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
        // The expected texts are English month names, so the locale is fixed here instead of being
        // taken from the machine.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        ThemeManager::instance()->setTheme(Theme::Light);
    }

    // Runs after each test. Objects given to deleteLater() are deleted from the event loop, which
    // may not turn again between two tests; this deletes them now, so no old panel lives on into
    // the next test.
    void cleanup() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    void columnsInEitherOrder_data()
    {
        QTest::addColumn<int>("order");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<int>>("positions"); // year, month, day
        QTest::addColumn<QString>("monthAlign");
        // Positions are listed as year, month, day, not in the order shown: with month, day, year
        // on screen the year is at 2, the month at 0 and the day at 1.
        QTest::newRow("month day year") << 0 << QStringList{"month", "day", "year"} << QList<int>{2, 0, 1} << "left";
        QTest::newRow("year month day") << 1 << QStringList{"year", "month", "day"} << QList<int>{0, 1, 2} << "center";
        // Order 7 has no layout of its own and gives the same columns as order 1.
        QTest::newRow("any other order") << 7 << QStringList{"year", "month", "day"} << QList<int>{0, 1, 2}
                                         << "center";
    }

    void columnsInEitherOrder()
    {
        QFETCH(int, order);
        QFETCH(QStringList, names);
        QFETCH(QList<int>, positions);
        QFETCH(QString, monthAlign);
        DatePicker picker(nullptr, order);
        QCOMPARE(texts(picker.columnButtons()), names);
        QCOMPARE((QList<int>{picker.yearIndex(), picker.monthIndex(), picker.dayIndex()}), positions);
        QCOMPARE(picker.columnButtons().at(picker.monthIndex()), picker.monthButton());
        QCOMPARE(picker.monthButton()->property("align").toString(), monthAlign);
        QCOMPARE(picker.dayButton()->width(), 80);
        QCOMPARE(picker.yearButton()->width(), 80);
        // The border separates a column from the next one, so the last column has none.
        QCOMPARE(picker.columnButtons().at(2)->property("hasBorder").toBool(), false);
        QCOMPARE(picker.columnButtons().at(0)->property("hasBorder").toBool(), true);
        QCOMPARE(picker.monthButton()->items(),
                 (QStringList{"January", "February", "March", "April", "May", "June", "July", "August",
                              "September", "October", "November", "December"}));
        QCOMPARE(picker.dayButton()->items(), numbers(1, 31));
        // The year column spans a hundred years either side of the year it was built in.
        const int year = QDate::currentDate().year();
        // Both ends count, which makes 201 years.
        QCOMPARE(picker.yearButton()->items(), numbers(year - 100, year + 100));
        // The English column name "month" keeps the wide month column, tight or not.
        QCOMPARE(picker.monthButton()->width(), widest(picker, picker.monthButton()->items()) + 69);
    }

    // A tight month column is its widest text plus 20, but at least 80 wide; otherwise it is that
    // text plus 69. The setter and the "monthTight" property must both resize the column at once.
    void monthWidthFollowsTightness()
    {
        ZhDatePicker picker;
        const int w = widest(picker, numbers(1, 12, QStringLiteral("月")));
        QVERIFY(picker.isMonthTight());
        QCOMPARE(picker.monthButton()->width(), std::max(80, w + 20));
        picker.setMonthTight(false);
        QCOMPARE(picker.monthButton()->width(), w + 69);
        picker.setProperty("monthTight", true);
        QCOMPARE(picker.monthButton()->width(), std::max(80, w + 20));
    }

    // Translated, the month column is no longer named "month" and may be tight.
    void translatedNames()
    {
        SableTranslator translator;
        QVERIFY(translator.load(QLocale(QLocale::Chinese, QLocale::China)));
        // Installed before the picker is built, so the names and months it is built with are
        // already translated.
        QCoreApplication::installTranslator(&translator);
        {
            // The inner block destroys the picker before the translator is removed, so the picker
            // lives only while the translation is in place.
            DatePicker picker;
            QCOMPARE(texts(picker.columnButtons()), (QStringList{"月", "日", "年"}));
            QCOMPARE(picker.monthButton()->items().first(), QStringLiteral("一月"));
            const int w = widest(picker, picker.monthButton()->items());
            QCOMPARE(picker.monthButton()->width(), std::max(80, w + 20));
            picker.setDate(QDate(2024, 3, 1));
            // The month is translated, but day and year stay bare numbers; the suffixes belong to
            // ZhDatePicker.
            QCOMPARE(texts(picker.columnButtons()), (QStringList{"三月", "1", "2024"}));
        }
        QCoreApplication::removeTranslator(&translator);
    }

    // The date is null until one is set. Setting it fills the three buttons and sends one signal;
    // the same date again or an invalid one changes nothing and sends nothing.
    void dateSetAndReadBack()
    {
        DatePicker picker;
        QVERIFY(picker.date().isNull());
        QSignalSpy changed(&picker, &DatePicker::dateChanged);
        QVERIFY(picker.setProperty("date", QDate(2024, 5, 7)));
        QCOMPARE(picker.date(), QDate(2024, 5, 7));
        QCOMPARE(texts(picker.columnButtons()), (QStringList{"May", "7", "2024"}));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toDate(), QDate(2024, 5, 7));
        for (PickerColumnButton *button : picker.columnButtons())
            QCOMPARE(button->property("hasValue").toBool(), true);

        picker.setDate(QDate(2024, 5, 7));
        picker.setDate(QDate());
        // 2023 has no 29 February, so this QDate is invalid and is dropped like the null date
        // before it.
        picker.onPanelConfirmed(QDate(2023, 2, 29));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(picker.date(), QDate(2024, 5, 7));
    }

    void chineseOrderAndSuffixes()
    {
        DatePickerHost host(new ZhDatePicker);
        DatePicker *picker = host.picker;
        QCOMPARE(texts(picker->columnButtons()), (QStringList{"年", "月", "日"}));
        QCOMPARE(picker->monthButton()->items(), numbers(1, 12, QStringLiteral("月")));
        picker->setDate(QDate(2024, 5, 7));
        QCOMPARE(texts(picker->columnButtons()), (QStringList{"2024年", "5月", "7日"}));

        QSignalSpy changed(picker, &DatePicker::dateChanged);
        PickerPanel *panel = host.open();
        QCOMPARE(panel->property("sqw").toString(), QStringLiteral("DatePickerPanel"));
        QCOMPARE(panel->value(), (QStringList{"2024年", "5月", "7日"}));
        QCOMPARE(panel->column(2)->items(), numbers(1, 31, QStringLiteral("日")));
        // Column 2 is the day and column 1 the month, so 7 May becomes 8 April. The suffixed texts
        // must be decoded again on confirming to give a date.
        turn(panel, 2, 1);
        turn(panel, 1, -1);
        // Turning the columns has not reached the picker yet.
        QCOMPARE(changed.count(), 0);
        panel->confirmButton()->click();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(picker->date(), QDate(2024, 4, 8));
        QCOMPARE(texts(picker->columnButtons()), (QStringList{"2024年", "4月", "8日"}));
    }

    // Each row starts in a month of 31 days and takes one step, up or down, to the month tested.
    // The days selected at the end equal the length of that month.
    void monthLengths_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("from"); // a month of 31 days next to the one chosen
        QTest::addColumn<int>("steps");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("days");
        QTest::newRow("February of a leap year") << 2024 << 1 << 1 << 2 << 29;
        QTest::newRow("February of a common year") << 2023 << 3 << -1 << 2 << 28;
        // A year divisible by 100 is a leap year only if 400 divides it too: 1900 is not one, 2000
        // is.
        QTest::newRow("February 1900, no leap year") << 1900 << 1 << 1 << 2 << 28;
        QTest::newRow("February 2000, a leap year") << 2000 << 1 << 1 << 2 << 29;
        QTest::newRow("April") << 2024 << 3 << 1 << 4 << 30;
        QTest::newRow("November") << 2024 << 12 << -1 << 11 << 30;
        // One step up from January: the months loop, so this lands on December.
        QTest::newRow("December, past the end of the months") << 2023 << 1 << -1 << 12 << 31;
        QTest::newRow("January, past the end of the months") << 2023 << 12 << 1 << 1 << 31;
    }

    // Choosing a month in the panel gives the day column that month's days; a selected 31 moves
    // to the month's last day.
    void monthLengths()
    {
        QFETCH(int, year);
        QFETCH(int, from);
        QFETCH(int, steps);
        QFETCH(int, month);
        QFETCH(int, days);
        DatePickerHost host(new DatePicker);
        // Day 31 exists in each starting month, so a shorter month has to move it. From 31 January
        // 2024 one step down gives February with 29 days and the 29th selected.
        host.picker->setDate(QDate(year, from, 31));
        QSignalSpy changed(host.picker, &DatePicker::dateChanged);
        PickerPanel *panel = host.open();
        QCOMPARE(panel->column(1)->items(), numbers(1, 31));
        turn(panel, 0, steps);
        QCOMPARE(panel->columnValue(0), MonthFormatter().encode(month));
        QCOMPARE(panel->column(1)->items(), numbers(1, days));
        QCOMPARE(panel->columnValue(1), QString::number(days));
        QCOMPARE(changed.count(), 0);
        panel->confirmButton()->click();
        QCOMPARE(host.picker->date(), QDate(year, month, days));
        QCOMPARE(changed.count(), 1);
    }

    // Passing through a short month leaves the day where it was moved to.
    void dayStaysClampedAcrossMonths()
    {
        // From 31 January 2023 the three steps pass February, which moves the day to 28. March and
        // April are longer, but the day is not put back to 31 or 30.
        DatePickerHost host(new DatePicker);
        host.picker->setDate(QDate(2023, 1, 31));
        PickerPanel *panel = host.open();
        turn(panel, 0, 3);
        QCOMPARE(panel->columnValue(0), QStringLiteral("April"));
        QCOMPARE(panel->column(1)->items(), numbers(1, 30));
        QCOMPARE(panel->columnValue(1), QStringLiteral("28"));
    }

    // Order 1 puts the year in column 0 and the day in column 2. From 29 February 2024, one year
    // on leaves 28 days and moves the day to 28; going back restores the 29th row but not the
    // selection.
    void yearChangeClampsTheDay()
    {
        DatePickerHost host(new DatePicker(nullptr, 1));
        host.picker->setDate(QDate(2024, 2, 29));
        PickerPanel *panel = host.open();
        QCOMPARE(panel->column(2)->items(), numbers(1, 29));
        QCOMPARE(panel->columnValue(2), QStringLiteral("29"));
        turn(panel, 0, 1);
        QCOMPARE(panel->columnValue(0), QStringLiteral("2025"));
        QCOMPARE(panel->column(2)->items(), numbers(1, 28));
        QCOMPARE(panel->columnValue(2), QStringLiteral("28"));
        // Back in the leap year the day stays where it was moved to.
        turn(panel, 0, -1);
        QCOMPARE(panel->column(2)->items(), numbers(1, 29));
        QCOMPARE(panel->columnValue(2), QStringLiteral("28"));
        // Turning the day itself leaves the column alone.
        turn(panel, 2, 1);
        QCOMPARE(panel->column(2)->items(), numbers(1, 29));
        panel->confirmButton()->click();
        // The last turn moved the day from 28 to 29, so the confirmed date is the one the test
        // began with.
        QCOMPARE(host.picker->date(), QDate(2024, 2, 29));
    }

    void openingOnAShortMonth()
    {
        DatePickerHost host(new DatePicker);
        host.picker->setDate(QDate(2023, 2, 14));
        PickerPanel *panel = host.open();
        // The day column has the month's 28 days as soon as the panel opens, before a column is
        // turned.
        QCOMPARE(panel->column(1)->items(), numbers(1, 28));
        QCOMPARE(panel->value(), (QStringList{"February", "14", "2023"}));
    }

    // A reset clears the date and brings the column names back without sending dateChanged, so
    // code that listens to that signal alone does not learn of it.
    void resetEmptiesTheButtonsSilently()
    {
        DatePickerHost host(new DatePicker);
        // Set before opening, as the panel's own reset setting is checked right after.
        host.picker->setResetEnabled(true);
        host.picker->setDate(QDate(2020, 6, 1));
        QSignalSpy changed(host.picker, &DatePicker::dateChanged);
        PickerPanel *panel = host.open();
        QVERIFY(panel->isResetEnabled());
        panel->resetButton()->click();
        QCOMPARE(changed.count(), 0);
        QVERIFY(host.picker->date().isNull());
        QCOMPARE(texts(host.picker->columnButtons()), (QStringList{"month", "day", "year"}));

        // The next opening starts from today.
        const QDate before = QDate::currentDate();
        // The day may change while the panel opens, so the date is read before and after, and
        // either one is accepted.
        panel = host.open();
        const QDate after = QDate::currentDate();
        MonthFormatter months;
        const QStringList today{months.encode(before.month()), QString::number(before.day()),
                                QString::number(before.year())};
        const QStringList tomorrow{months.encode(after.month()), QString::number(after.day()),
                                   QString::number(after.year())};
        QVERIFY(panel->value() == today || panel->value() == tomorrow);
    }

    void cancelKeepsTheDate()
    {
        DatePickerHost host(new DatePicker);
        host.picker->setDate(QDate(2021, 3, 9));
        QSignalSpy changed(host.picker, &DatePicker::dateChanged);
        PickerPanel *panel = host.open();
        // These turns would make 12 June out of 9 March, so a cancel that let them through would
        // show.
        turn(panel, 0, 3);
        turn(panel, 1, 3);
        panel->cancelButton()->click();
        QCOMPARE(changed.count(), 0);
        QCOMPARE(host.picker->date(), QDate(2021, 3, 9));
    }

    // Value lists that are no date: a wrong number of texts, a day the month lacks, and a name
    // that merely begins like "May".
    void confirmationsThatDoNotFit_data()
    {
        QTest::addColumn<QStringList>("values");
        QTest::newRow("too few") << QStringList{"May", "7"};
        QTest::newRow("too many") << QStringList{"May", "7", "2024", "x"};
        QTest::newRow("30 February") << QStringList{"February", "30", "2024"};
        QTest::newRow("no month") << QStringList{"Maybe", "7", "2024"};
    }

    void confirmationsThatDoNotFit()
    {
        QFETCH(QStringList, values);
        DatePickerHost host(new DatePicker);
        host.picker->setDate(QDate(2022, 8, 1));
        QSignalSpy changed(host.picker, &DatePicker::dateChanged);
        PickerPanel *panel = host.open();
        // Emitted by hand, because the panel's own columns could not produce these values. The
        // picker has to check them itself and keep its date.
        Q_EMIT panel->confirmed(values);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(host.picker->date(), QDate(2022, 8, 1));
    }

    // A date beyond the year column's span opens on its own year; confirming keeps that year.
    void dateOutsideTheYearSpan()
    {
        DatePickerHost host(new DatePicker);
        host.picker->setDate(QDate(1801, 3, 4));
        QSignalSpy changed(host.picker, &DatePicker::dateChanged);
        PickerPanel *panel = host.open();
        QCOMPARE(panel->value(), (QStringList{"March", "4", "1801"}));
        const int year = QDate::currentDate().year();
        // The year column is extended down to 1801 without a gap, while its upper end stays a
        // hundred years ahead.
        QCOMPARE(panel->column(2)->items(), numbers(1801, year + 100));
        // Only the day is turned. The year must come through the panel unchanged, so 4 March 1801
        // becomes 5 March 1801.
        turn(panel, 1, 1);
        panel->confirmButton()->click();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(host.picker->date(), QDate(1801, 3, 5));
    }

    // The press marks both the picker and its column buttons as pressed; after the release the
    // mark is gone and the panel is open.
    void mouseOpensThePanel()
    {
        DatePickerHost host(new DatePicker);
        QTest::mousePress(host.picker, Qt::LeftButton, {}, QPoint(8, 8));
        QCOMPARE(host.picker->property("pressed").toBool(), true);
        QCOMPARE(host.picker->dayButton()->property("pressed").toBool(), true);
        QTest::mouseRelease(host.picker, Qt::LeftButton, {}, QPoint(8, 8));
        QCOMPARE(host.picker->property("pressed").toBool(), false);
        QVERIFY(host.panel());
        QCOMPARE(host.panel()->columnCount(), 3);
    }

    void createdByClassName_data()
    {
        QTest::addColumn<bool>("chinese");
        QTest::newRow("date picker") << false;
        QTest::newRow("Chinese date picker") << true;
    }

    void createdByClassName()
    {
        QFETCH(bool, chinese);
        // newInstance() finds a constructor through the meta-object, so it needs an invokable one
        // that takes a QWidget pointer; without a match it returns null and the check of picker
        // fails.
        const QMetaObject *meta = chinese ? &ZhDatePicker::staticMetaObject : &DatePicker::staticMetaObject;
        // Made without a parent, the picker belongs to the unique_ptr.
        std::unique_ptr<QObject> object(meta->newInstance(Q_ARG(QWidget *, nullptr)));
        auto *picker = qobject_cast<DatePicker *>(object.get());
        QVERIFY(picker);
        QCOMPARE(picker->yearIndex(), chinese ? 0 : 2);
        QVERIFY(picker->isMonthTight());
        QVERIFY(!picker->isResetEnabled());
        // The property reads "DatePicker" for the Chinese picker too.
        QCOMPARE(picker->property("sqw").toString(), QStringLiteral("DatePicker"));
    }
};

QTEST_MAIN(TestDatePicker)
#include "tst_datepicker.moc"
