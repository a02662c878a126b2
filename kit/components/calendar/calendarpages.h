#pragma once

#include <QDate>
#include <QString>

class QLocale;

namespace SableQt {

// The page arithmetic of the calendars, apart from the widgets so that it can be checked for
// any "today". The calendars keep to the years 1 ... 9999: there is no year 0, and dates
// beyond are of no use to an operator and would break the paging arithmetic.
constexpr int CalendarFirstYear = 1;
constexpr int CalendarLastYear = 9999;

bool isCalendarYear(int year);
// Valid and within the calendar years.
bool isCalendarDate(const QDate &date);

// The Monday on or before the first day of the page's month: the first cell of the day grid.
QDate calendarDayGridStart(const QDate &page);

// The first year of the 16-year page that holds the year: pages are aligned in 12-year steps
// counted from a century before the current year.
int calendarYearBlockStart(int year, int currentYear);

// The decade a 16-year page marks as in range: the one of the page's first year, or the next
// one when more of the page's cells fall there.
int calendarMarkedDecade(int yearStart);

// The first cell of the flyout calendar's year grid for a decade page.
int fastCalendarYearGridStart(int decadeStart, int currentYear);

// The locale's stand-alone month name, or its format name when the locale has none.
QString calendarMonthName(const QLocale &locale, int month, bool shortName);

} // namespace SableQt
