/*
 * Checks the calendar's page arithmetic on bare dates first, then a live CalendarView through
 * clicks, wheel events, setDate() and scrollToDate(), and last its painted pixels and its place on
 * the screen. The widget tests read the result back from the cell properties, the page getters,
 * signal spies and the widget geometry. Tests that close a popup keep it on the heap behind a
 * QPointer, because it deletes itself. Theme and translator belong to the whole process, so a test
 * that changes one sets it back. Slides need the event loop, and paging during a slide is ignored,
 * so the tests wait for one to end before the next step.
 */
#include "kit/common/sabletranslator.h"
#include "kit/common/themecolor.h"
#include "kit/common/thememanager.h"
#include "kit/components/calendar/calendarpages.h"
#include "kit/components/calendar/calendarview.h"
#include "kit/kittest.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

using namespace SableQt;

namespace {

// The view as a plain child: it hides instead of closing for good, so one view serves a test.
class EmbeddedCalendar : public CalendarView
{
public:
    // With false the view lacks the popup behaviour that a default-constructed one reports. That
    // one carries Qt::WA_DeleteOnClose, and closing it would delete an object that lives on the
    // stack here.
    EmbeddedCalendar() : CalendarView(nullptr, false) {}
};

// Finds a cell by its "date" property and not by its text. Year cells carry January 1st of their
// year, so callers pass such a date. The result is null when no cell matches, which is why callers
// verify it before they click.
QPushButton *buttonWithDate(const QList<QPushButton *> &buttons, const QDate &date)
{
    for (QPushButton *b : buttons) {
        if (b->property("date").toDate() == date)
            return b;
    }
    return nullptr;
}

// Gathers the 16 cells of the year page in grid order, so that cell i stands for yearStart() + i.
QList<QPushButton *> yearButtons(const CalendarView &view)
{
    QList<QPushButton *> list;
    for (int i = 0; i < 16; ++i)
        list << view.yearButton(i);
    return list;
}

// The position in dates() is also the index for dayButton(). It is -1 for a date that is not on
// the shown page, so the page has to be set first.
int dayIndex(const CalendarView &view, const QDate &date)
{
    return int(view.dates().indexOf(date));
}

// Delivers one wheel turn straight to the target, without the event queue, so its effect can be
// checked on the next line. The delta is the angle in eighths of a degree: 120 is one notch of a
// common mouse, and a negative value turns towards the user, which pages forward.
void wheel(QWidget *target, int delta)
{
    QWheelEvent event(QPointF(100, 100), QPointF(target->mapToGlobal(QPoint(100, 100))), QPoint(),
                      QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
}

// Distance of two colours, summed over the channels.
int distance(const QColor &a, const QColor &b)
{
    // The sum runs from 0 for equal colours to 765 for black against white. Alpha is left out. The
    // limits in the paint tests are on this scale, so 30 means about 10 per channel.
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

} // namespace

class TestCalendarView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Runs once before the other slots. The paint test compares against white, so the light
        // theme has to be in place whatever the desktop is set to.
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
        ThemeManager::instance()->setTheme(Theme::Light);
    }

    void pageArithmetic_data()
    {
        QTest::addColumn<QString>("kind");
        // Column a is the year asked for, or the decade in the "fast" rows. Column b is the
        // current year, passed in so that the results don't change with the clock. The decade rows
        // don't use b and hold 0.
        QTest::addColumn<int>("a");
        QTest::addColumn<int>("b");
        QTest::addColumn<int>("expected");
        // Year pages in 12-year steps from a century before the current year.
        QTest::newRow("block of this year") << "block" << 2025 << 2025 << 2021;
        // The steps start at 2025 - 100 = 1925. For 2032 that is 107 years, or 8 whole steps, so
        // the block starts at 1925 + 96 = 2021. One year later the distance is 108, or 9 steps,
        // and the block starts at 2033.
        QTest::newRow("block, last cell of previous") << "block" << 2032 << 2025 << 2021;
        QTest::newRow("block, next page") << "block" << 2033 << 2025 << 2033;
        QTest::newRow("block a century back") << "block" << 1925 << 2025 << 1925;
        // Years before the first step need rounding down, not towards zero: 1924 is one year short
        // of 1925 and belongs to the block from 1913.
        QTest::newRow("block before the reference") << "block" << 1924 << 2025 << 1913;
        // From 1926 back to 1 is 1925 years, a little over 160 steps. Rounded down that makes 161,
        // and 1926 - 161 * 12 = -6. A start below 1 is allowed here; the view blanks such cells.
        QTest::newRow("block of year 1") << "block" << 1 << 2026 << -6;
        // The decade the page marks: the one most of its cells fall in.
        QTest::newRow("decade 2021") << "decade" << 2021 << 0 << 2020;
        // A page holds 16 years. From 2022 on, eight fall in the 2020s and eight in the 2030s, and
        // the earlier decade wins. From 2021 the split is 9 to 7, from 2023 it is 7 to 9.
        QTest::newRow("decade 2022 (tie)") << "decade" << 2022 << 0 << 2020;
        QTest::newRow("decade 2023") << "decade" << 2023 << 0 << 2030;
        QTest::newRow("decade 2033") << "decade" << 2033 << 0 << 2040;
        QTest::newRow("decade 2030") << "decade" << 2030 << 0 << 2030;
        // The page runs from -6 to 9, with six years below 0 and ten from 0 on, so the decade is
        // 0. Rounding towards zero must not shift this.
        QTest::newRow("decade -6") << "decade" << -6 << 0 << 0;
        // The flyout's year grid starts up to three years before the decade.
        QTest::newRow("fast 2020") << "fast" << 2020 << 2025 << 2017;
        // The expected starts differ from the current year by a multiple of four, so the current
        // year stays in the first column of a four-wide grid. For 2025 the decade 2030 starts at
        // 2029 and 2020 at 2017; for 2024 the decade 2020 needs no shift.
        QTest::newRow("fast 2030") << "fast" << 2030 << 2025 << 2029;
        QTest::newRow("fast 2020 in 2024") << "fast" << 2020 << 2024 << 2020;
        QTest::newRow("fast 0") << "fast" << 0 << 2025 << -3;
    }

    void pageArithmetic()
    {
        // One body serves three functions, and the kind picks which one a row calls. A kind that
        // is neither "block" nor "decade" falls through to the year grid of the flyout.
        QFETCH(QString, kind);
        QFETCH(int, a);
        QFETCH(int, b);
        QFETCH(int, expected);
        if (kind == QLatin1String("block"))
            QCOMPARE(calendarYearBlockStart(a, b), expected);
        else if (kind == QLatin1String("decade"))
            QCOMPARE(calendarMarkedDecade(a), expected);
        else
            QCOMPARE(fastCalendarYearGridStart(a, b), expected);
    }

    void dayGridStartsOnMonday_data()
    {
        QTest::addColumn<QDate>("page");
        QTest::addColumn<QDate>("start");
        QTest::newRow("1st is a Monday") << QDate(2025, 9, 1) << QDate(2025, 9, 1);
        // A Sunday is the longest way from its Monday: six days back from November 1st is October
        // 26th.
        QTest::newRow("1st is a Sunday") << QDate(2026, 11, 1) << QDate(2026, 10, 26);
        // The page may be given as any day of its month. December 17th still leads to the week of
        // December 1st, a Tuesday, and so to November 30th.
        QTest::newRow("1st is a Tuesday") << QDate(2026, 12, 17) << QDate(2026, 11, 30);
        QTest::newRow("leap February") << QDate(2024, 2, 29) << QDate(2024, 1, 29);
    }

    void dayGridStartsOnMonday()
    {
        QFETCH(QDate, page);
        QFETCH(QDate, start);
        QCOMPARE(calendarDayGridStart(page), start);
        QCOMPARE(calendarDayGridStart(page).dayOfWeek(), 1);
    }

    void startsOnTheCurrentMonthWithNothingSelected()
    {
        CalendarView view;
        const QDate today = QDate::currentDate();
        QCOMPARE(view.mode(), int(CalendarView::DayMode));
        QVERIFY(view.isPopup());
        QVERIFY(view.testAttribute(Qt::WA_DeleteOnClose));
        QVERIFY(!view.date().isValid());
        QVERIFY(!view.isResetEnabled());
        // page() is the first day of the shown month, not the current day, so comparisons with it
        // use day 1.
        QCOMPARE(view.page(), QDate(today.year(), today.month(), 1));
        QCOMPARE(view.titleButton()->text(),
                 QStringLiteral("%1 %2").arg(calendarMonthName(QLocale(), today.month(), false)).arg(today.year()));
        // The grid has 42 cells, six weeks of seven days, with days of the neighbouring months at
        // its ends. Today must be marked once and in the cell whose date is today, so both the
        // count and the date are checked.
        int todays = 0;
        for (int i = 0; i < 42; ++i) {
            QVERIFY(!view.dayButton(i)->property("selected").toBool());
            if (view.dayButton(i)->property("today").toBool()) {
                ++todays;
                QCOMPARE(view.dates().at(i), today);
            }
        }
        QCOMPARE(todays, 1);
        QCOMPARE(view.findChild<QFrame *>(QStringLiteral("calendarPanel"))->size(), QSize(314, 355));
        QCOMPARE(view.stack()->count(), 3);
    }

    void monthGridIsMondayFirstInEveryLocale_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::newRow("C") << QLocale::c();
        QTest::newRow("en_US, weeks from Sunday") << QLocale(QLocale::English, QLocale::UnitedStates);
        QTest::newRow("de_DE") << QLocale(QLocale::German, QLocale::Germany);
        QTest::newRow("ar_SA, weeks from Saturday") << QLocale(QLocale::Arabic, QLocale::SaudiArabia);
    }

    void monthGridIsMondayFirstInEveryLocale()
    {
        QFETCH(QLocale, locale);
        EmbeddedCalendar view;
        // The locale changes the month name in the title, but neither the first weekday nor the
        // headers. Those stay the same in all four rows, including the ones whose weeks begin on
        // Sunday or Saturday.
        view.setLocale(locale);
        view.setDate(QDate(2025, 9, 10));
        const QStringList header{QStringLiteral("Mo"), QStringLiteral("Tu"), QStringLiteral("We"),
                                 QStringLiteral("Th"), QStringLiteral("Fr"), QStringLiteral("Sa"),
                                 QStringLiteral("Su")};
        for (int i = 0; i < 7; ++i)
            QCOMPARE(view.weekDayLabel(i)->text(), header.at(i));
        // September 2025 begins on a Monday: the grid begins on the 1st and ends in October.
        QCOMPARE(view.dates().first(), QDate(2025, 9, 1));
        // Cell 41 is 41 days after September 1st: 30 days of September and 12 of October make 42.
        // Cell 30 is therefore October 1st, and cell 9 is the selected September 10th.
        QCOMPARE(view.dates().last(), QDate(2025, 10, 12));
        QCOMPARE(view.dayButton(0)->text(), QStringLiteral("1"));
        QVERIFY(!view.dayButton(0)->property("outOfMonth").toBool());
        QVERIFY(view.dayButton(30)->property("outOfMonth").toBool());
        QVERIFY(view.dayButton(9)->property("selected").toBool());
        QCOMPARE(view.titleButton()->text(),
                 QStringLiteral("%1 2025").arg(calendarMonthName(locale, 9, false)));
    }

    void climbsAndDescends()
    {
        EmbeddedCalendar view;
        view.setDate(QDate(2031, 6, 5));
        // The spy counts both title clicks, the one that leads from days to months and the one
        // from months to years.
        QSignalSpy titles(&view, &CalendarView::titleClicked);
        view.titleButton()->click();
        QCOMPARE(view.mode(), int(CalendarView::MonthMode));
        QCOMPARE(view.stack()->currentIndex(), 1);
        QCOMPARE(view.titleButton()->text(), QStringLiteral("2031"));
        QVERIFY(view.titleButton()->isEnabled());
        view.titleButton()->click();
        QCOMPARE(view.mode(), int(CalendarView::YearMode));
        // The years are the top level, so the title has nowhere further to lead and is disabled
        // until a pick goes back down.
        QVERIFY(!view.titleButton()->isEnabled());
        QCOMPARE(titles.count(), 2);

        QPushButton *year = buttonWithDate(yearButtons(view), QDate(2031, 1, 1));
        QVERIFY(year);
        QCOMPARE(year->text(), QStringLiteral("2031"));
        QVERIFY(year->property("selected").toBool());
        year->click();
        QCOMPARE(view.mode(), int(CalendarView::MonthMode));
        // Picking a year opens its month page, and monthPage() is January 1st of that year.
        QCOMPARE(view.monthPage(), QDate(2031, 1, 1));
        QVERIFY(view.titleButton()->isEnabled());
        view.monthButton(2)->click();
        QCOMPARE(view.mode(), int(CalendarView::DayMode));
        QCOMPARE(view.page(), QDate(2031, 3, 1));
        QCOMPARE(view.titleButton()->text(), QStringLiteral("%1 2031").arg(calendarMonthName(QLocale(), 3, false)));
        // Picking a year and a month only moves the view. The date stays June 5th while the page
        // shows March; a new date takes a click on a day.
        QCOMPARE(view.date(), QDate(2031, 6, 5));
    }

    void monthPageHoldsSixteenMonths()
    {
        EmbeddedCalendar view;
        view.setDate(QDate(2025, 7, 14));
        view.titleButton()->click();
        for (int i = 0; i < 16; ++i) {
            QPushButton *b = view.monthButton(i);
            // Twelve months fill three rows of four, and the fourth row shows the next January to
            // April. Cell 12 is month 12 - 11 = 1 of 2026 and counts as out of range. July, the
            // selected month, is cell 6.
            const QDate expected = i < 12 ? QDate(2025, i + 1, 1) : QDate(2026, i - 11, 1);
            QCOMPARE(b->property("date").toDate(), expected);
            QCOMPARE(b->property("outOfRange").toBool(), i >= 12);
            QCOMPARE(b->property("selected").toBool(), i == 6);
            QCOMPARE(b->text(), calendarMonthName(QLocale(), expected.month(), true));
        }
    }

    void yearPageMarksItsDecade()
    {
        EmbeddedCalendar view;
        view.titleButton()->click();
        view.titleButton()->click();
        const int c = QDate::currentDate().year();
        // For the current year the block always starts four years earlier: 100 years are 8 steps
        // of 12 and 4 more. The current year is thus on the page and marked once.
        const int start = calendarYearBlockStart(c, c);
        QCOMPARE(view.yearStart(), start);
        const int decade = calendarMarkedDecade(start);
        QCOMPARE(view.titleButton()->text(), QStringLiteral("%1 - %2").arg(decade).arg(decade + 10));
        int todays = 0;
        for (int i = 0; i < 16; ++i) {
            QPushButton *b = view.yearButton(i);
            QCOMPARE(b->text(), QString::number(start + i));
            // The marked range includes both ends, eleven years in all. With a start of 2021 the
            // decade is 2020, and the cells 2031 to 2036 are out of range.
            QCOMPARE(b->property("outOfRange").toBool(), start + i < decade || start + i > decade + 10);
            todays += b->property("today").toBool() ? 1 : 0;
        }
        QCOMPARE(todays, 1);
    }

    void yearPageHoldsYearsFarFromToday_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::newRow("1850") << QDate(1850, 6, 1);
        QTest::newRow("1066") << QDate(1066, 10, 14);
        QTest::newRow("2300") << QDate(2300, 2, 28);
        // The first and last year the calendar accepts. Their year pages reach below 1 or beyond
        // 9999, where the cells have to be disabled.
        QTest::newRow("year 1") << QDate(1, 3, 1);
        QTest::newRow("year 9999") << QDate(9999, 12, 31);
    }

    void yearPageHoldsYearsFarFromToday()
    {
        QFETCH(QDate, date);
        EmbeddedCalendar view;
        view.setDate(date);
        view.titleButton()->click();
        QCOMPARE(view.titleButton()->text(), QString::number(date.year()));
        view.titleButton()->click();
        const int c = QDate::currentDate().year();
        // The block is counted from the current year even for a date centuries away, so both years
        // go into the expected value.
        QCOMPARE(view.yearStart(), calendarYearBlockStart(date.year(), c));
        QPushButton *cell = buttonWithDate(yearButtons(view), QDate(date.year(), 1, 1));
        QVERIFY(cell);
        QVERIFY(cell->property("selected").toBool());
        QVERIFY(cell->isEnabled());
        // Only real calendar years can be picked.
        for (int i = 0; i < 16; ++i)
            QCOMPARE(view.yearButton(i)->isEnabled(), isCalendarYear(view.yearStart() + i));
        cell->click();
        // Month buttons count from 0 and months from 1. The way down through year and month must
        // lead back to the page of the date, where its day is still selected.
        view.monthButton(date.month() - 1)->click();
        QCOMPARE(view.page(), QDate(date.year(), date.month(), 1));
        QVERIFY(view.dayButton(int(view.dates().indexOf(date)))->property("selected").toBool());
    }

    void dayClickSelectsOnceAndCloses()
    {
        EmbeddedCalendar view;
        view.setDate(QDate(2026, 12, 17));
        // A widget that was not shown also reports isHidden(), so the view has to be shown for the
        // later check to prove that the click closed it.
        view.show();
        QSignalSpy changed(&view, &CalendarView::dateChanged);
        view.dayButton(dayIndex(view, QDate(2026, 12, 24)))->click();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().first().toDate(), QDate(2026, 12, 24));
        QCOMPARE(view.date(), QDate(2026, 12, 24));
        QVERIFY(view.isHidden());

        // The selected day again: no news, but the view still goes.
        view.show();
        view.dayButton(dayIndex(view, QDate(2026, 12, 24)))->click();
        QCOMPARE(changed.count(), 1);
        QVERIFY(view.isHidden());

        // A day of the next month shown at the end is a date like any other.
        view.show();
        // The page of December 2026 starts on November 30th, so cell 41 is January 10th of 2027.
        view.dayButton(41)->click();
        QCOMPARE(changed.count(), 2);
        QCOMPARE(view.date().month(), 1);
    }

    void popupIsGoneAfterAPick()
    {
        // Closing deletes this view, so it must come from new. The QPointer turns null when that
        // happens.
        QPointer<CalendarView> view = new CalendarView;
        view->setDate(QDate(2026, 12, 17));
        view->exec(QPoint(10, 10), false);
        QSignalSpy changed(view.data(), &CalendarView::dateChanged);
        view->dayButton(dayIndex(*view, QDate(2026, 12, 1)))->click();
        // Checked before the event loop runs again: the click emits the signal at once, while the
        // deletion may come later and is waited for with QTRY_VERIFY.
        QCOMPARE(changed.count(), 1);
        QTRY_VERIFY(!view);
    }

    void resetClearsAndCloses()
    {
        QPointer<CalendarView> view = new CalendarView;
        // The reset button is off by default and has to be enabled before its click can do
        // anything.
        view->setResetEnabled(true);
        QVERIFY(view->isResetEnabled());
        view->setDate(QDate(2026, 3, 3));
        view->exec(QPoint(10, 10), false);
        QSignalSpy resetted(view.data(), &CalendarView::resetted);
        QSignalSpy changed(view.data(), &CalendarView::dateChanged);
        view->resetButton()->click();
        QCOMPARE(resetted.count(), 1);
        // A reset is reported by resetted() alone. Code that listens only to dateChanged() does
        // not hear of it.
        QCOMPARE(changed.count(), 0);
        QTRY_VERIFY(!view);
    }

    void invalidDateClearsButKeepsThePage()
    {
        EmbeddedCalendar view;
        view.setDate(QDate(2031, 5, 5));
        view.setDate(QDate());
        QVERIFY(!view.date().isValid());
        QCOMPARE(view.page(), QDate(2031, 5, 1));
        for (int i = 0; i < 42; ++i)
            QVERIFY(!view.dayButton(i)->property("selected").toBool());
        view.scrollToDate(QDate(2020, 2, 29));
        QCOMPARE(view.page(), QDate(2020, 2, 1));
        QCOMPARE(view.mode(), int(CalendarView::DayMode));
        // An invalid date gives no month to go to, so the request leaves the page of February 2020
        // as it is.
        view.scrollToDate(QDate());
        QCOMPARE(view.page(), QDate(2020, 2, 1));
    }

    void pagesOneStepPerSlide_data()
    {
        // The mode is also the number of title clicks that lead to it: 0 for days, 1 for months, 2
        // for years.
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("byWheel");
        QTest::newRow("days, buttons") << 0 << false;
        QTest::newRow("days, wheel") << 0 << true;
        QTest::newRow("months, buttons") << 1 << false;
        QTest::newRow("years, wheel") << 2 << true;
    }

    void pagesOneStepPerSlide()
    {
        QFETCH(int, mode);
        QFETCH(bool, byWheel);
        EmbeddedCalendar view;
        view.setDate(QDate(2026, 12, 17));
        view.show();
        for (int i = 0; i < mode; ++i)
            view.titleButton()->click();
        auto pageOf = [&view, mode] {
            // Months are counted through, so the step over the year's end is 1 as well: December
            // 2026 is 2026 * 12 + 12 = 24324 and January 2027 is 24325.
            return mode == 0 ? view.page().year() * 12 + view.page().month()
                             : (mode == 1 ? view.monthPage().year() : view.yearStart());
        };
        // The year page moves by 12 although it shows 16 years, so the last row of one page is the
        // first row of the next.
        const int step = mode == 2 ? 12 : 1;
        const int before = pageOf();
        auto down = [&] { byWheel ? wheel(&view, -120) : view.downButton()->click(); };
        auto up = [&] { byWheel ? wheel(&view, 120) : view.upButton()->click(); };
        const QString gridName = mode == 0 ? QStringLiteral("dayGrid")
                                           : (mode == 1 ? QStringLiteral("monthGrid") : QStringLiteral("yearGrid"));
        QWidget *grid = view.findChild<QWidget *>(gridName);
        QVERIFY(grid);
        const QPoint home = grid->pos();
        down();
        QVERIFY(view.isAnimating());
        // The page changes at once, and the grid is set 44 pixels below its place and slides home
        // from there. This has to be read before the event loop runs and moves it.
        QCOMPARE(grid->pos().y(), home.y() + 44);
        down(); // during the slide: ignored
        QCOMPARE(pageOf(), before + step);
        QTRY_VERIFY(!view.isAnimating());
        QCOMPARE(grid->pos(), home);
        // One step up undoes the step down, the second goes one page before the start. Each needs
        // the slide before it to be over, or it would be ignored.
        up();
        QTRY_VERIFY(!view.isAnimating());
        up();
        QCOMPARE(pageOf(), before - step);
        QTRY_VERIFY(!view.isAnimating());
        QCOMPARE(grid->pos(), home);
    }

    void pagingStopsAtTheCalendarYears()
    {
        EmbeddedCalendar view;
        view.setDate(QDate(1, 1, 15));
        QCOMPARE(view.page(), QDate(1, 1, 1));
        // At the first month paging up must do nothing, not even start a slide.
        view.scrollUp();
        QCOMPARE(view.page(), QDate(1, 1, 1));
        QVERIFY(!view.isAnimating());
        // The cells before January 1st of year 1 are blank and cannot be picked.
        const int first = dayIndex(view, QDate(1, 1, 1));
        QVERIFY(first >= 0);
        for (int i = 0; i < first; ++i) {
            QVERIFY(!view.dayButton(i)->isEnabled());
            QVERIFY(view.dayButton(i)->text().isEmpty());
        }
        QSignalSpy changed(&view, &CalendarView::dateChanged);
        if (first > 0)
            view.dayButton(0)->click();
        QCOMPARE(changed.count(), 0);

        // The year page of year 1 holds the years before it as blank cells and stays there.
        view.titleButton()->click();
        view.titleButton()->click();
        QVERIFY(view.yearStart() <= 1);
        const int start = view.yearStart();
        view.scrollUp();
        QCOMPARE(view.yearStart(), start);
        for (int i = 0; i < 16; ++i)
            QCOMPARE(view.yearButton(i)->isEnabled(), start + i >= 1);
        // Down and back up again does not jump to this century.
        view.scrollDown();
        // Without this wait scrollUp() would fall into the slide and be dropped, and the page
        // would stay one block too far down.
        QTRY_VERIFY(!view.isAnimating());
        view.scrollUp();
        QTRY_VERIFY(!view.isAnimating());
        QCOMPARE(view.yearStart(), start);

        view.setDate(QDate(9999, 12, 31));
        // setDate() keeps the mode, so the view is still on the years after the jump to 9999.
        QCOMPARE(view.mode(), int(CalendarView::YearMode));
        view.yearButton(0)->click();
        QCOMPARE(view.mode(), int(CalendarView::MonthMode));
        // The first cell of the year page need not be 9999. Setting the date again brings the
        // month page to that year before the upper end is tested.
        view.setDate(QDate(9999, 12, 31));
        view.scrollDown();
        QCOMPARE(view.monthPage().year(), 9999);
        // Cell 12 would be January of 10000, past the last year, and is disabled. Cell 11,
        // December 9999, can still be picked.
        QVERIFY(!view.monthButton(12)->isEnabled());
        view.monthButton(11)->click();
        QCOMPARE(view.page(), QDate(9999, 12, 1));
        view.scrollDown();
        QCOMPARE(view.page(), QDate(9999, 12, 1));
    }

    void datesOutsideTheCalendarYearsAreNoDate()
    {
        EmbeddedCalendar view;
        view.setDate(QDate(2026, 1, 1));
        // Both dates are valid for QDate but lie outside the years 1 to 9999. They act like an
        // invalid date: the selection goes and the page stays.
        view.setDate(QDate(10000, 1, 1));
        QVERIFY(!view.date().isValid());
        view.setDate(QDate(-44, 3, 15));
        QVERIFY(!view.date().isValid());
        QCOMPARE(view.page(), QDate(2026, 1, 1));
    }

    void paintsTodayAndTheSelection()
    {
        EmbeddedCalendar view;
        const QDate today = QDate::currentDate();
        // A selected day two weeks away, always on the same page as today or the next one.
        const QDate other = today.day() <= 14 ? today.addDays(7) : today.addDays(-7);
        // Seven days either way stay inside the month: on the 14th the other day is the 21st, on
        // the 15th it is the 8th. Both are therefore on the page that scrollToDate() shows.
        view.setDate(other);
        view.scrollToDate(today);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QImage image = kittest::grabOf(view);
        // Takes a point in the button's own coordinates and reads the image there. The day has to
        // be on the shown page, since its index goes straight to dayButton().
        auto sample = [&view, &image](const QDate &d, const QPoint &inButton) {
            QPushButton *b = view.dayButton(dayIndex(view, d));
            return image.pixelColor(b->mapTo(&view, inButton));
        };
        const QColor accent = themeColor();
        QVERIFY2(distance(sample(today, QPoint(8, 22)), accent) < 30, "today is filled with the accent");
        const QColor plain = sample(other, QPoint(8, 22));
        QVERIFY2(distance(plain, QColor(255, 255, 255)) < 12, "a selected day keeps the panel colour inside");
        // The selection ring: the darkest pixel across the left edge is near the accent.
        int best = 1000;
        // The ring is thin and its edge blends with the background, so the closest of four pixels
        // counts instead of one fixed position.
        for (int x = 2; x <= 5; ++x)
            best = std::min(best, distance(sample(other, QPoint(x, 22)), accent));
        QVERIFY2(best < 120, "the selected day has an accent ring");
        // An ordinary day has neither.
        const QDate ordinary = other.day() > 2 ? QDate(other.year(), other.month(), 1).addDays(1) : other.addDays(1);
        // The ordinary day is the 2nd of the month, which can be today: on the 2nd the selected
        // day is the 9th, and the check is skipped.
        if (ordinary != today && ordinary != other) {
            int far = 1000;
            for (int x = 2; x <= 5; ++x)
                far = std::min(far, distance(sample(ordinary, QPoint(x, 22)), accent));
            QVERIFY(far > 120);
        }
    }

    void darkThemePaintsThePanelDark()
    {
        ThemeManager::instance()->setTheme(Theme::Dark);
        EmbeddedCalendar view;
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QImage image = kittest::grabOf(view);
        auto *panel = view.findChild<QFrame *>(QStringLiteral("calendarPanel"));
        const QColor c = image.pixelColor(panel->mapTo(&view, QPoint(150, 340)));
        // Set back before the comparison, because a failing QVERIFY2 returns at once and would
        // leave the dark theme to the tests after it.
        ThemeManager::instance()->setTheme(Theme::Light);
        QVERIFY2(distance(c, QColor(0x2c, 0x2c, 0x2c)) < 12, qPrintable(c.name()));
    }

    void execKeepsTheViewOnTheScreen()
    {
        QScreen *screen = QGuiApplication::primaryScreen();
        QVERIFY(screen);
        const QRect area = screen->availableGeometry();
        QPointer<CalendarView> view = new CalendarView;
        view->exec(area.bottomRight(), true);
        // The view opens with a fade, so its final opacity and position are waited for.
        QTRY_COMPARE(view->windowOpacity(), 1.0);
        QTRY_VERIFY(area.contains(view->geometry().topLeft()));
        QCOMPARE(view->x(), std::max(area.left(), area.right() - view->width()));
        QVERIFY(view->geometry().top() >= area.top());
        // QRect::bottom() is the last row inside the area. With the 5 added, the view's last row
        // lies at bottom() + 4, slightly past the area, which is why the check above takes the top
        // left corner alone. On a screen smaller than the view, std::max keeps the top and left
        // edges visible.
        QCOMPARE(view->y(), std::max(area.top(), area.bottom() - view->height() + 5));
        view->close();
        QTRY_VERIFY(!view);
    }

    void translatesTheWeekdays()
    {
        QObject owner;
        // Installed before the view is built, so the labels are translated from the start.
        SableTranslator *translator = installSableTranslator(&owner, QLocale(QStringLiteral("zh_CN")));
        QVERIFY(translator);
        EmbeddedCalendar view;
        QCOMPARE(view.weekDayLabel(0)->text(), QStringLiteral("一"));
        QCOMPARE(view.weekDayLabel(6)->text(), QStringLiteral("日"));
        // Other tests expect the untranslated "Mo" to "Su", so the translator must not stay
        // installed.
        QCoreApplication::removeTranslator(translator);
    }
};

QTEST_MAIN(TestCalendarView)
#include "tst_calendarview.moc"
