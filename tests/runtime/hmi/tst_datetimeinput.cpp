// The local date and time input under Europe/Berlin (summer time from 2026-03-29 02:00 to
// 03:00, back on 2026-10-25 03:00 to 02:00): shown in local time to the second, skipped
// times read as invalid, repeated hours by the caller's choice, one change signal per
// change, and one calendar or time picker at a time.
#include "runtime/hmi/widgets/datetimeinput.h"

#include "kit/components/buttons/button.h"
#include "kit/components/calendar/calendarview.h"
#include "kit/components/edit/spinbox.h"
#include "kit/components/picker/cyclelistwidget.h"
#include "kit/components/picker/pickerpanel.h"

#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <time.h>

using namespace vtl;

namespace {

// Text without an offset is parsed as local time. setTimeSpec() then keeps the digits and declares
// them UTC; converting with toUTC() would shift them by the Berlin offset.
QDateTime utc(const char *iso)
{
    QDateTime value = QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
    value.setTimeSpec(Qt::UTC);
    return value;
}

} // namespace

class TestDateTimeInput : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void buildsItsParts()
    {
        DateTimeInput input;
        QCOMPARE(input.dateEdit()->objectName(), QStringLiteral("dateEdit"));
        QCOMPARE(input.timeEdit()->objectName(), QStringLiteral("timeEdit"));
        QCOMPARE(input.dateEdit()->displayFormat(), QStringLiteral("yyyy-MM-dd"));
        QCOMPARE(input.timeEdit()->displayFormat(), QStringLiteral("HH:mm:ss"));
        QVERIFY(!input.dateEdit()->isSymbolVisible());
        // With keyboard tracking off, the editor does not report half-typed times as value
        // changes.
        QVERIFY(!input.timeEdit()->keyboardTracking());
        QCOMPARE(input.focusProxy(), input.dateEdit());
        auto *calendarButton = input.findChild<QToolButton *>(QStringLiteral("calendarButton"));
        auto *timeButton = input.findChild<QToolButton *>(QStringLiteral("timePickerButton"));
        QVERIFY(calendarButton && timeButton);
        QCOMPARE(calendarButton->accessibleName(), QStringLiteral("选择日期"));
        QCOMPARE(timeButton->toolTip(), QStringLiteral("选择时间"));
        // Starts at the present.
        QVERIFY(qAbs(input.dateTime().secsTo(QDateTime::currentDateTime())) < 5);

        input.show();
        // Layout gives the children their final geometry when the window is shown, so sizes and
        // positions are compared only after this.
        QVERIFY(QTest::qWaitForWindowExposed(&input));
        // Square buttons beside their editors, in layout order.
        QCOMPARE(calendarButton->height(), input.dateEdit()->height());
        QCOMPARE(calendarButton->width(), calendarButton->height());
        QVERIFY(input.dateEdit()->x() < calendarButton->x());
        QVERIFY(calendarButton->x() < input.timeEdit()->x());
        QVERIFY(input.timeEdit()->x() < timeButton->x());
    }

    void showsValuesInLocalTime_data()
    {
        QTest::addColumn<QDateTime>("value");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QTime>("time");
        // Winter time is one hour ahead of UTC, so 11:22:33.789 shows as 12:22:33. The
        // milliseconds are cut off, not rounded up.
        QTest::newRow("winter") << utc("2026-01-15T11:22:33.789") << QDate(2026, 1, 15) << QTime(12, 22, 33);
        // Summer time is two hours ahead: 22:30:05 becomes 00:30:05 on the next day, so the date
        // editor has to move as well.
        QTest::newRow("summer") << utc("2026-07-01T22:30:05.001") << QDate(2026, 7, 2) << QTime(0, 30, 5);
        // At 00:30 UTC summer time still holds and gives 02:30. One hour later the clock shows
        // 02:30 again, this time in winter time.
        QTest::newRow("first of the repeated hour")
            << utc("2026-10-25T00:30:00") << QDate(2026, 10, 25) << QTime(2, 30, 0);
        QTest::newRow("local value") << QDateTime(QDate(2026, 5, 1), QTime(8, 0, 59, 500), Qt::LocalTime)
                                     << QDate(2026, 5, 1) << QTime(8, 0, 59);
    }
    void showsValuesInLocalTime()
    {
        QFETCH(QDateTime, value);
        QFETCH(QDate, date);
        QFETCH(QTime, time);
        DateTimeInput input;
        QSignalSpy changes(&input, &DateTimeInput::dateTimeChanged);
        input.setDateTime(value);
        QCOMPARE(input.dateEdit()->date(), date);
        QCOMPARE(input.timeEdit()->time(), time);
        // Setting a value can change both the date and the time editor, yet a single signal is
        // expected, already carrying the final value.
        QCOMPARE(changes.count(), 1);
        QCOMPARE(changes.at(0).at(0).toDateTime(), input.dateTime());
        QCOMPARE(input.dateTime().date(), date);
        QCOMPARE(input.dateTime().time(), time);

        // The value already shown (milliseconds aside) changes nothing.
        input.setDateTime(value);
        // Removes the milliseconds, for example .789, which leaves the same shown second and must
        // not count as a change.
        input.setDateTime(value.addMSecs(-value.time().msec()));
        QCOMPARE(changes.count(), 1);
    }

    void ignoresInvalidValues()
    {
        DateTimeInput input;
        input.setDateTime(utc("2026-02-02T10:00:00"));
        // The spy starts after the valid value is set, so its count covers the invalid one alone.
        QSignalSpy changes(&input, &DateTimeInput::dateTimeChanged);
        input.setDateTime(QDateTime());
        QCOMPARE(changes.count(), 0);
        QCOMPARE(input.dateTime(), utc("2026-02-02T10:00:00"));
    }

    void skippedTimeReadsAsInvalid()
    {
        DateTimeInput input;
        input.setDateTime(QDateTime(QDate(2026, 3, 29), QTime(1, 30), Qt::LocalTime));
        QSignalSpy changes(&input, &DateTimeInput::dateTimeChanged);
        // 02:30 lies in the hour that is skipped on this day. The change is still reported once,
        // with an invalid date and time as its value.
        input.timeEdit()->setTime(QTime(2, 30));
        QCOMPARE(changes.count(), 1);
        QVERIFY(!changes.at(0).at(0).toDateTime().isValid());
        QVERIFY(!input.dateTime().isValid());
        // The caller's preference settles repeated hours only; it does not push a skipped time
        // forward to a real one.
        QVERIFY(!input.resolvedDateTime(LocalTimeResolution::PreferAfter).isValid());
        // The editors keep what the user chose; nothing is moved.
        QCOMPARE(input.timeEdit()->time(), QTime(2, 30));

        // Another day: the same time exists.
        input.dateEdit()->setDate(QDate(2026, 3, 30));
        QCOMPARE(changes.count(), 2);
        // On 30 March summer time is in force, so 02:30 local is 00:30 UTC.
        QCOMPARE(changes.at(1).at(0).toDateTime(), utc("2026-03-30T00:30:00"));
    }

    void repeatedHourByTheCallersChoice()
    {
        DateTimeInput input;
        input.dateEdit()->setDate(QDate(2026, 10, 25));
        input.timeEdit()->setTime(QTime(2, 15, 10));
        // 02:15:10 occurs twice: in summer time at 00:15:10 UTC and in winter time at 01:15:10
        // UTC. dateTime() gives the earlier one, the same as PreferBefore.
        QCOMPARE(input.dateTime(), utc("2026-10-25T00:15:10"));
        QCOMPARE(input.resolvedDateTime(LocalTimeResolution::PreferBefore), utc("2026-10-25T00:15:10"));
        QCOMPARE(input.resolvedDateTime(LocalTimeResolution::PreferAfter), utc("2026-10-25T01:15:10"));

        // Setting the later occurrence shows the same fields, which read back as the
        // earlier one again: nothing changed on screen, nothing is reported.
        QSignalSpy changes(&input, &DateTimeInput::dateTimeChanged);
        input.setDateTime(utc("2026-10-25T01:15:10"));
        QCOMPARE(changes.count(), 0);
        QCOMPARE(input.timeEdit()->time(), QTime(2, 15, 10));
    }

    void oneCalendarAtATime()
    {
        DateTimeInput input;
        input.setDateTime(QDateTime(QDate(2026, 6, 10), QTime(9, 0), Qt::LocalTime));
        input.show();
        QVERIFY(QTest::qWaitForWindowExposed(&input));
        QSignalSpy changes(&input, &DateTimeInput::dateTimeChanged);

        input.openCalendar();
        // A QPointer turns null when its object is destroyed. The check right after the second
        // openCalendar() runs without any event processing, so the first calendar must be deleted
        // at once and not through deleteLater().
        QPointer<SableQt::CalendarView> first = input.calendar();
        QVERIFY(first);
        input.openCalendar();
        QVERIFY(first.isNull());
        QCOMPARE(input.findChildren<SableQt::CalendarView *>().size(), 1);
        SableQt::CalendarView *calendar = input.calendar();
        QCOMPARE(calendar->objectName(), QStringLiteral("dateCalendar"));
        QCOMPARE(calendar->windowTitle(), QStringLiteral("选择日期"));
        QCOMPARE(calendar->date(), QDate(2026, 6, 10));
        QPointer<SableQt::CalendarView> guard = calendar;

        // Pick the 12th on the day page.
        const int index = int(calendar->dates().indexOf(QDate(2026, 6, 12)));
        QVERIFY(index >= 0);
        QTest::mouseClick(calendar->dayButton(index), Qt::LeftButton);
        QCOMPARE(input.dateEdit()->date(), QDate(2026, 6, 12));
        QCOMPARE(changes.count(), 1);
        // Only the date is replaced; the time stays at 09:00.
        QCOMPARE(changes.at(0).at(0).toDateTime(), QDateTime(QDate(2026, 6, 12), QTime(9, 0), Qt::LocalTime));
        // A day click ends the pop-up.
        QTRY_VERIFY(guard.isNull());
        QCOMPARE(input.calendar(), nullptr);
    }

    void timePickerConfirmsAColumnPerField()
    {
        DateTimeInput input;
        input.setDateTime(QDateTime(QDate(2026, 6, 10), QTime(7, 5, 9), Qt::LocalTime));
        input.show();
        QVERIFY(QTest::qWaitForWindowExposed(&input));
        QSignalSpy changes(&input, &DateTimeInput::dateTimeChanged);

        input.openTimePicker();
        QPointer<SableQt::PickerPanel> first = input.timePicker();
        input.openTimePicker();
        QVERIFY(first.isNull());
        SableQt::PickerPanel *panel = input.timePicker();
        QVERIFY(panel);
        QCOMPARE(panel->objectName(), QStringLiteral("timePickerPanel"));
        QVERIFY(panel->testAttribute(Qt::WA_DeleteOnClose));
        QCOMPARE(panel->columnCount(), 3);
        QCOMPARE(panel->column(0)->accessibleName(), QStringLiteral("时"));
        QCOMPARE(panel->column(2)->accessibleName(), QStringLiteral("秒"));
        // The hour column must hold 23 but not 24, and the minute column must reach 59.
        QVERIFY(panel->column(0)->findItems(QStringLiteral("23"), Qt::MatchExactly).size() > 0);
        QVERIFY(panel->column(0)->findItems(QStringLiteral("24"), Qt::MatchExactly).isEmpty());
        QVERIFY(panel->column(1)->findItems(QStringLiteral("59"), Qt::MatchExactly).size() > 0);
        QCOMPARE(panel->confirmButton()->accessibleName(), QStringLiteral("确定"));
        // The columns start at the time shown, as two-digit texts; the strings given to
        // confirmed() below have the same form.
        QCOMPARE(panel->value(), (QStringList{"07", "05", "09"}));

        // Confirming the same time sets it again and reports nothing.
        QPointer<SableQt::PickerPanel> guard = panel;
        // Emits the panel's signal directly, which tests the input's reaction without turning the
        // columns.
        Q_EMIT panel->confirmed({"07", "05", "09"});
        QCOMPARE(changes.count(), 0);

        // "x" is not a number and counts as 0 seconds, so the result is 23:59:00.
        Q_EMIT panel->confirmed({"23", "59", "x"});
        QCOMPARE(input.timeEdit()->time(), QTime(23, 59, 0));
        QCOMPARE(changes.count(), 1);

        // The real button closes the panel, and WA_DeleteOnClose then deletes it, so the pointer
        // clears and timePicker() gives null.
        panel->confirmButton()->click();
        QTRY_VERIFY(guard.isNull());
        QCOMPARE(input.timePicker(), nullptr);
    }
};

// Written out instead of QTEST_MAIN because the zone must be set before Qt works with local time.
// tzset() makes the C library take up the new TZ; without these steps the expected times would
// depend on the machine's own zone.
int main(int argc, char **argv)
{
    qputenv("TZ", "Europe/Berlin");
    tzset();
    QApplication app(argc, argv);
    TestDateTimeInput test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_datetimeinput.moc"
