/*
 * Shows a calendar as three complete pages, days, months and years, each with its own header,
 * inside a fixed-size flyout view. m_page, m_monthPage and m_decadeStart hold where the pages
 * stand and m_selected the chosen day. Title clicks climb and month or year clicks descend: each
 * sets the state of the target page and goes through showPage, which refreshes it before
 * switching. The arrows change the same state through page(). Each cell carries its date as a
 * property, set by setCell and read back by the click handlers, and picking a day or resetting
 * closes the view.
 */
#include "kit/components/calendar/fastcalendarview.h"

#include "kit/common/sableicon.h"
#include "kit/common/stylesheet.h"
#include "kit/common/theme.h"
#include "kit/common/thememanager.h"
#include "kit/components/calendar/calendarpages.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace SableQt {

namespace {

QPushButton *fastCalendarButton(const char *name, const char *kind, const QSize &size, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setProperty("fastCalendarItem", true);
    button->setProperty(kind, true);
    button->setFixedSize(size);
    return button;
}

QToolButton *navigationButton(const char *name, SableIcon icon, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setIcon(sableIconToIcon(icon, Theme::Auto));
    button->setIconSize(QSize(10, 10));
    button->setFixedSize(32, 34);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setProperty("fastCalendarNavigation", true);
    button->setProperty("navigationIcon", sableIconName(icon));
    return button;
}

// A cell outside the calendar years: blank and not clickable.
void setCell(QPushButton *button, const QString &text, const QDate &date)
{
    // The three refresh methods fill their cells here, so text, enabled state and date property
    // change together and a cell that was blank for one position works again for the next. The
    // click handlers read the date back and ignore an invalid one.
    const bool inside = isCalendarDate(date);
    button->setText(inside ? text : QString());
    button->setEnabled(inside);
    button->setProperty("date", inside ? date : QDate());
}

} // namespace

FastCalendarView::FastCalendarView(QWidget *parent)
    : FlyoutViewBase(parent)
{
    applyStyleClass(this, QStringLiteral("FastCalendarView"));
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(314, 355);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("stackedWidget"));
    layout->addWidget(m_stack);

    // Day page: weekday row and 6 x 7 days.
    QWidget *dayPage = buildPage("dayGrid", &m_headers[DayPage]);
    // buildPage returns only the page, so the grid is found by the object name given to it.
    // Renaming one string alone would make this null.
    auto *dayGrid = dayPage->findChild<QWidget *>(QStringLiteral("dayGrid"));
    auto *weekDayGroup = new QWidget(dayPage);
    weekDayGroup->setObjectName(QStringLiteral("weekDayGroup"));
    weekDayGroup->setFixedHeight(38);
    auto *weekDayLayout = new QHBoxLayout(weekDayGroup);
    weekDayLayout->setContentsMargins(3, 12, 3, 9);
    weekDayLayout->setSpacing(0);
    const QString weekDays[] = {tr("Mo"), tr("Tu"), tr("We"), tr("Th"), tr("Fr"), tr("Sa"), tr("Su")};
    for (const QString &text : weekDays) {
        auto *label = new QLabel(text, weekDayGroup);
        label->setObjectName(QStringLiteral("weekDayLabel"));
        label->setAlignment(Qt::AlignCenter);
        weekDayLayout->addWidget(label, 1, Qt::AlignHCenter);
    }
    // Index 2 puts the weekday names between separator and grid: the page layout holds the header
    // at 0, the separator at 1 and the grid at 2.
    static_cast<QVBoxLayout *>(dayPage->layout())->insertWidget(2, weekDayGroup);
    auto *dayLayout = static_cast<QGridLayout *>(dayGrid->layout());
    for (int i = 0; i < 42; ++i) {
        QPushButton *button = fastCalendarButton("dayButton", "calendarDay", QSize(44, 44), dayGrid);
        dayLayout->addWidget(button, i / 7, i % 7);
        connect(button, &QPushButton::clicked, this, [this, i] { onDayClicked(i); });
        m_dayButtons.append(button);
    }

    // Each buildPage call appends to the stack, so the calls must run in the order of the page
    // constants that showPage uses as stack indices.
    QWidget *monthPage = buildPage("monthGrid", &m_headers[MonthPage]);
    auto *monthGrid = monthPage->findChild<QWidget *>(QStringLiteral("monthGrid"));
    QWidget *yearPage = buildPage("yearGrid", &m_headers[YearPage]);
    auto *yearGrid = yearPage->findChild<QWidget *>(QStringLiteral("yearGrid"));
    for (int i = 0; i < 16; ++i) {
        QPushButton *month = fastCalendarButton("monthButton", "calendarMonth", QSize(76, 76), monthGrid);
        static_cast<QGridLayout *>(monthGrid->layout())->addWidget(month, i / 4, i % 4);
        connect(month, &QPushButton::clicked, this, [this, i] { onMonthClicked(i); });
        m_monthButtons.append(month);
        QPushButton *year = fastCalendarButton("yearButton", "calendarYear", QSize(76, 76), yearGrid);
        static_cast<QGridLayout *>(yearGrid->layout())->addWidget(year, i / 4, i % 4);
        connect(year, &QPushButton::clicked, this, [this, i] { onYearClicked(i); });
        m_yearButtons.append(year);
    }
    // Years are the top level, so this title has nowhere to lead.
    m_headers[YearPage].title->setEnabled(false);

    for (int p = 0; p < 3; ++p) {
        const Header &h = m_headers[p];
        connect(h.reset, &QToolButton::clicked, this, &FastCalendarView::onReset);
        // p is captured by value, which ties each arrow to its own page; a reference would dangle
        // after the loop.
        connect(h.up, &QToolButton::clicked, this, [this, p] { page(p, -1); });
        connect(h.down, &QToolButton::clicked, this, [this, p] { page(p, 1); });
    }
    connect(m_headers[DayPage].title, &QPushButton::clicked, this, [this] {
        // The month page follows the month on show; the selection and then today stand in only if
        // m_page is invalid.
        const QDate base = m_page.isValid() ? m_page : (m_selected.isValid() ? m_selected : QDate::currentDate());
        m_monthPage = QDate(base.year(), 1, 1);
        showPage(MonthPage);
    });
    connect(m_headers[MonthPage].title, &QPushButton::clicked, this, [this] {
        const int year = m_monthPage.year();
        // Rounds down to the decade: 2024 - 4 = 2020.
        m_decadeStart = year - year % 10;
        showPage(YearPage);
    });

    const QDate today = QDate::currentDate();
    m_page = QDate(today.year(), today.month(), 1);
    m_monthPage = QDate(today.year(), 1, 1);
    m_decadeStart = today.year() - today.year() % 10;
    // The header buttons exist only now, so the stored setting can be applied to the three reset
    // buttons.
    setResetEnabled(m_resetEnabled);
    refreshAll();
    showPage(DayPage);
}

// Builds what the pages share, header, separator and an empty grid, adds it to the stack and fills
// the caller's Header with the buttons. The caller puts the cells into the grid afterwards.
QWidget *FastCalendarView::buildPage(const char *gridName, Header *header)
{
    auto *page = new QFrame(m_stack);
    applyStyleClass(page, QStringLiteral("FastCalendarPage"));
    page->setFixedSize(314, 355);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *headerLayout = new QHBoxLayout;
    headerLayout->setContentsMargins(9, 8, 9, 8);
    headerLayout->setSpacing(7);
    header->title = new QPushButton(page);
    header->title->setObjectName(QStringLiteral("titleButton"));
    header->title->setFlat(true);
    header->title->setProperty("fastCalendarTitle", true);
    header->title->setCursor(Qt::PointingHandCursor);
    header->title->setFixedHeight(34);
    header->reset = navigationButton("resetButton", SableIcon::Cancel, page);
    header->up = navigationButton("upButton", SableIcon::CareUpSolid, page);
    header->down = navigationButton("downButton", SableIcon::CareDownSolid, page);
    headerLayout->addWidget(header->title, 1, Qt::AlignVCenter);
    headerLayout->addWidget(header->reset, 0, Qt::AlignVCenter);
    headerLayout->addWidget(header->up, 0, Qt::AlignVCenter);
    headerLayout->addWidget(header->down, 0, Qt::AlignVCenter);
    layout->addLayout(headerLayout);

    auto *separator = new QWidget(page);
    separator->setObjectName(QStringLiteral("calendarSeparator"));
    separator->setAttribute(Qt::WA_StyledBackground);
    separator->setFixedHeight(1);
    layout->addWidget(separator);

    auto *grid = new QWidget(page);
    grid->setObjectName(QLatin1String(gridName));
    auto *gridLayout = new QGridLayout(grid);
    gridLayout->setContentsMargins(1, 0, 1, 0);
    gridLayout->setSpacing(0);
    layout->addWidget(grid);
    layout->addStretch(1);
    m_stack->addWidget(page);
    return page;
}

int FastCalendarView::currentPage() const
{
    return m_stack->currentIndex();
}

QPushButton *FastCalendarView::titleButton(int page) const
{
    // Null outside the pages 0 to 2; resetButton, upButton and downButton check the same way.
    return page >= 0 && page < 3 ? m_headers[page].title : nullptr;
}

QToolButton *FastCalendarView::resetButton(int page) const
{
    return page >= 0 && page < 3 ? m_headers[page].reset : nullptr;
}

QToolButton *FastCalendarView::upButton(int page) const
{
    return page >= 0 && page < 3 ? m_headers[page].up : nullptr;
}

QToolButton *FastCalendarView::downButton(int page) const
{
    return page >= 0 && page < 3 ? m_headers[page].down : nullptr;
}

// Emits nothing and leaves the current page on show. A date outside the calendar years clears the
// selection and sends the three positions to today. For 15 March 2024 they become 1 March 2024, 1
// January 2024 and 2020.
void FastCalendarView::setDate(const QDate &date)
{
    m_selected = isCalendarDate(date) ? date : QDate();
    const QDate p = m_selected.isValid() ? m_selected : QDate::currentDate();
    m_page = QDate(p.year(), p.month(), 1);
    m_monthPage = QDate(p.year(), 1, 1);
    m_decadeStart = p.year() - p.year() % 10;
    refreshAll();
}

void FastCalendarView::setResetEnabled(bool enabled)
{
    m_resetEnabled = enabled;
    for (const Header &h : m_headers)
        h.reset->setVisible(enabled);
}

void FastCalendarView::refreshAll()
{
    refreshDayPage();
    refreshMonthPage();
    refreshYearPage();
}

void FastCalendarView::showPage(int page)
{
    // Refreshed before the switch, so the page does not appear with stale cells.
    if (page == DayPage)
        refreshDayPage();
    else if (page == MonthPage)
        refreshMonthPage();
    else
        refreshYearPage();
    m_stack->setCurrentIndex(page);
}

void FastCalendarView::refreshDayPage()
{
    const QDate today = QDate::currentDate();
    if (!m_page.isValid())
        m_page = QDate(today.year(), today.month(), 1);
    m_headers[DayPage].title->setText(QStringLiteral("%1 %2").arg(
        calendarMonthName(locale(), m_page.month(), false), QString::number(m_page.year())));
    const QDate start = calendarDayGridStart(m_page);
    for (int i = 0; i < 42; ++i) {
        const QDate d = start.addDays(i);
        QPushButton *button = m_dayButtons.at(i);
        setCell(button, QString::number(d.day()), d);
        button->setProperty("outOfRange", d.month() != m_page.month());
        button->setProperty("selected", m_selected.isValid() && m_selected == d);
        button->setProperty("today", d == today);
        repolish(button);
    }
}

void FastCalendarView::refreshMonthPage()
{
    const QDate today = QDate::currentDate();
    if (!m_monthPage.isValid())
        m_monthPage = QDate(m_page.isValid() ? m_page.year() : today.year(), 1, 1);
    const int year = m_monthPage.year();
    m_headers[MonthPage].title->setText(QString::number(year));
    // The last four cells run into the next year: index 14 gives year + 1 and month 3. setCell
    // blanks them if that year is no calendar year.
    for (int i = 0; i < 16; ++i) {
        const int y = year + i / 12;
        const int m = i % 12 + 1;
        QPushButton *button = m_monthButtons.at(i);
        setCell(button, calendarMonthName(locale(), m, true), isCalendarYear(y) ? QDate(y, m, 1) : QDate());
        button->setProperty("outOfRange", y != year);
        button->setProperty("today", y == today.year() && m == today.month());
        button->setProperty("selected", m_selected.isValid() && m_selected.year() == y && m_selected.month() == m);
        repolish(button);
    }
}

void FastCalendarView::refreshYearPage()
{
    const QDate today = QDate::currentDate();
    m_headers[YearPage].title->setText(QStringLiteral("%1 - %2").arg(m_decadeStart).arg(m_decadeStart + 9));
    const int first = fastCalendarYearGridStart(m_decadeStart, today.year());
    for (int i = 0; i < 16; ++i) {
        const int j = first + i;
        QPushButton *button = m_yearButtons.at(i);
        setCell(button, QString::number(j), isCalendarYear(j) ? QDate(j, 1, 1) : QDate());
        // The range matches the title: for 2020 the title reads 2020 - 2029, so 2019 or 2030 in
        // the grid would count as out of range.
        button->setProperty("outOfRange", j < m_decadeStart || j > m_decadeStart + 9);
        button->setProperty("today", j == today.year());
        button->setProperty("selected", m_selected.isValid() && m_selected.year() == j);
        repolish(button);
    }
}

// direction is -1 for the up arrow and 1 for the down arrow. Each branch tests the new position
// before storing it, so a refused step leaves page and state unchanged.
void FastCalendarView::page(int page, int direction)
{
    // Paging stops where the next page would hold no calendar year.
    if (page == DayPage) {
        const QDate next = m_page.addMonths(direction);
        if (!isCalendarDate(next))
            return;
        m_page = next;
        refreshDayPage();
    } else if (page == MonthPage) {
        if (!isCalendarYear(m_monthPage.year() + direction))
            return;
        m_monthPage = m_monthPage.addYears(direction);
        refreshMonthPage();
    } else {
        const int next = m_decadeStart + 10 * direction;
        // Decades are tested by their edges: going up from 2020 gives 2010, which passes if 2019
        // is not before the first calendar year and 2010 not after the last. A decade that is only
        // partly inside can still be shown.
        if (next + 9 < CalendarFirstYear || next > CalendarLastYear)
            return;
        m_decadeStart = next;
        refreshYearPage();
    }
}

// Takes a copy of the date and closes first, so receivers of dateChanged run after the closing,
// with closed() already emitted. Picking the selected day again only closes.
void FastCalendarView::onDayClicked(int index)
{
    const QDate date = m_dayButtons.at(index)->property("date").toDate();
    if (!date.isValid())
        return;
    const bool changed = date != m_selected;
    if (changed)
        m_selected = date;
    close();
    if (changed)
        Q_EMIT dateChanged(date);
}

void FastCalendarView::onMonthClicked(int index)
{
    const QDate date = m_monthButtons.at(index)->property("date").toDate();
    if (!date.isValid())
        return;
    m_page = QDate(date.year(), date.month(), 1);
    showPage(DayPage);
}

void FastCalendarView::onYearClicked(int index)
{
    const QDate date = m_yearButtons.at(index)->property("date").toDate();
    if (!date.isValid())
        return;
    m_monthPage = QDate(date.year(), 1, 1);
    showPage(MonthPage);
}

// Emits before closing, the other way round from a day click, and does so even when no day was
// selected.
void FastCalendarView::onReset()
{
    m_selected = QDate();
    Q_EMIT resetted();
    close();
}

void FastCalendarView::closeEvent(QCloseEvent *event)
{
    // closed() goes out after the base class has handled the event, whatever caused the closing: a
    // day, a reset or a close from outside.
    FlyoutViewBase::closeEvent(event);
    Q_EMIT closed();
}

void FastCalendarView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = ThemeManager::instance()->effectiveTheme() == Theme::Dark;
    painter.setBrush(dark ? QColor(40, 40, 40) : QColor(248, 248, 248));
    painter.setPen(dark ? QColor(23, 23, 23) : QColor(234, 234, 234));
    // Inset by one pixel so the antialiased border is not cut off at the widget's edge; the
    // corners outside the radius stay unpainted.
    painter.drawRoundedRect(rect().adjusted(1, 1, -1, -1), 8, 8);
}

} // namespace SableQt
