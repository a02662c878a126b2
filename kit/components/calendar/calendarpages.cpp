/*
 * Works out where the day and year grids of the calendars begin, from the arguments alone; floored
 * division keeps the year paging even for years before the reference.
 */
#include "kit/components/calendar/calendarpages.h"

#include <QLocale>

#include <algorithm>

namespace SableQt {

namespace {

// Division rounding toward minus infinity, for years before the reference.
int floorDiv(int a, int b)
{
    const int q = a / b;
    // C++ truncates toward zero: -1 / 12 gives 0, corrected here to -1.
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

int floorMod(int a, int b)
{
    return a - floorDiv(a, b) * b;
}

} // namespace

bool isCalendarYear(int year)
{
    return year >= CalendarFirstYear && year <= CalendarLastYear;
}

bool isCalendarDate(const QDate &date)
{
    return date.isValid() && isCalendarYear(date.year());
}

QDate calendarDayGridStart(const QDate &page)
{
    const QDate first(page.year(), page.month(), 1);
    return first.addDays(-(first.dayOfWeek() - 1));
}

int calendarYearBlockStart(int year, int currentYear)
{
    const int base = currentYear - 100;
    // For 2024 as both arguments: 1924 + 12 * 8 = 2020.
    return base + 12 * floorDiv(year - base, 12);
}

int calendarMarkedDecade(int yearStart)
{
    const int b = floorDiv(yearStart, 10) * 10;
    // k counts the page's cells in its first decade: 2016 gives 4, so 2020 is marked; 2012 gives
    // an even 8 and keeps 2010.
    const int k = std::min(16, b - yearStart + 10);
    return k < 16 - k ? b + 10 : b;
}

int fastCalendarYearGridStart(int decadeStart, int currentYear)
{
    return decadeStart - floorMod(decadeStart - currentYear + 100, 4);
}

QString calendarMonthName(const QLocale &locale, int month, bool shortName)
{
    const QLocale::FormatType format = shortName ? QLocale::ShortFormat : QLocale::LongFormat;
    const QString standalone = locale.standaloneMonthName(month, format);
    return standalone.isEmpty() ? locale.monthName(month, format) : standalone;
}

} // namespace SableQt
