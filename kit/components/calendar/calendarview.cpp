/*
 * Builds a calendar of three stacked pages, days, months and years, under one shared header and
 * keeps them in step with the selected date. m_mode says which page is on show, while m_page,
 * m_monthPage and m_yearStart hold where each page stands. Clicks and scrolling change that state,
 * then call the refresh method that rewrites the page's fixed set of buttons; paging also slides
 * the grid. A day click or a reset closes the view. The pages have to be built before the first
 * setDate, since the refresh methods index into the button lists.
 */
#include "kit/components/calendar/calendarview.h"

#include "kit/common/sableicon.h"
#include "kit/common/stylesheet.h"
#include "kit/common/theme.h"
#include "kit/common/thememanager.h"
#include "kit/components/calendar/calendarpages.h"
#include "kit/components/popupsurface.h"

#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QStyleOptionToolButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace SableQt {

namespace {

// A header arrow: the sheet gives its hover and pressed backgrounds, the icon is drawn here in
// a grey of the theme, a little smaller while pressed.
class CalendarScrollButton : public QToolButton
{
public:
    CalendarScrollButton(SableIcon icon, QWidget *parent)
        : QToolButton(parent),
          m_icon(icon)
    {
        setIcon(sableIconToIcon(icon, Theme::Auto));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // With icon and text removed the style paints only the button background, which leaves the
        // icon to the tinted drawing below.
        QStyleOptionToolButton option;
        initStyleOption(&option);
        option.icon = QIcon();
        option.text.clear();
        style()->drawComplexControl(QStyle::CC_ToolButton, &option, &painter, this);

        painter.setRenderHint(QPainter::Antialiasing);
        const int side = isDown() ? 9 : 10;
        const QRect target((width() - side) / 2, (height() - side) / 2, side, side);
        const bool dark = ThemeManager::instance()->effectiveTheme() == Theme::Dark;
        sableIconToColoredIcon(m_icon, dark ? QColor(156, 156, 156) : QColor(94, 94, 94)).paint(&painter, target);
    }

private:
    SableIcon m_icon;
};

QPushButton *calendarButton(const char *name, const char *kind, const QSize &size, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setProperty("calendarItem", true);
    button->setProperty(kind, true);
    button->setFixedSize(size);
    return button;
}

// A stand-in that cannot be clicked: the cell lies outside the calendar years.
void setCellOutside(QPushButton *button)
{
    // The buttons are reused from page to page, so the refresh methods must enable a cell again
    // once it holds a valid date.
    button->setText(QString());
    button->setEnabled(false);
}

} // namespace

CalendarView::CalendarView(QWidget *parent)
    : CalendarView(parent, true)
{
}

CalendarView::CalendarView(QWidget *parent, bool isPopup)
    : QFrame(parent),
      m_isPopup(isPopup)
{
    if (isPopup)
        setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_StyledBackground);
    // A pop-up is deleted after closing. An embedded view is only hidden by closeView and stays
    // usable, so it does not get this attribute.
    if (isPopup)
        setAttribute(Qt::WA_DeleteOnClose);
    applyStyleClass(this, QStringLiteral("CalendarView"));

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 8, 12, 20);
    outer->setSpacing(0);
    m_panel = new QFrame(this);
    m_panel->setObjectName(QStringLiteral("calendarPanel"));
    m_panel->setFixedSize(314, 355);
    auto *shadow = new QGraphicsDropShadowEffect(m_panel);
    shadow->setBlurRadius(30);
    shadow->setOffset(0, 8);
    shadow->setColor(QColor(0, 0, 0, 30));
    m_panel->setGraphicsEffect(shadow);
    outer->addWidget(m_panel);
    if (isPopup)
        new PopupSurface(this, m_panel);

    auto *panelLayout = new QVBoxLayout(m_panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(9, 8, 9, 8);
    header->setSpacing(7);
    m_titleButton = new QPushButton(m_panel);
    m_titleButton->setObjectName(QStringLiteral("titleButton"));
    m_titleButton->setFlat(true);
    m_titleButton->setProperty("calendarTitle", true);
    m_titleButton->setCursor(Qt::PointingHandCursor);
    m_titleButton->setFixedHeight(34);
    m_titleButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    header->addWidget(m_titleButton);
    // The order here is tied to the indices used after the loop: 0 is reset, 1 is up, 2 is down.
    const struct { const char *name; SableIcon icon; } navigation[] = {
        {"resetButton", SableIcon::Cancel}, {"upButton", SableIcon::CareUpSolid}, {"downButton", SableIcon::CareDownSolid}};
    QToolButton *buttons[3] = {};
    for (int i = 0; i < 3; ++i) {
        auto *button = new CalendarScrollButton(navigation[i].icon, m_panel);
        button->setObjectName(QLatin1String(navigation[i].name));
        button->setCursor(Qt::PointingHandCursor);
        button->setProperty("calendarNavigation", true);
        button->setAutoRaise(true);
        button->setFixedSize(32, 34);
        header->addWidget(button);
        buttons[i] = button;
    }
    m_resetButton = buttons[0];
    m_upButton = buttons[1];
    m_downButton = buttons[2];
    panelLayout->addLayout(header);

    auto *separator = new QWidget(m_panel);
    separator->setObjectName(QStringLiteral("calendarSeparator"));
    separator->setAttribute(Qt::WA_StyledBackground);
    separator->setFixedHeight(1);
    panelLayout->addWidget(separator);

    m_stack = new QStackedWidget(m_panel);
    // 302 is the weekday row of 38 plus six day rows of 44. Above it the header takes 8 + 34 + 8 =
    // 50 and the separator 1, so 353 of the panel's 355 pixels are used.
    m_stack->setFixedSize(312, 302);
    panelLayout->addWidget(m_stack);
    buildPages();

    connect(m_titleButton, &QPushButton::clicked, this, &CalendarView::onTitleClicked);
    connect(m_resetButton, &QToolButton::clicked, this, &CalendarView::reset);
    connect(m_upButton, &QToolButton::clicked, this, &CalendarView::scrollUp);
    connect(m_downButton, &QToolButton::clicked, this, &CalendarView::scrollDown);

    m_resetButton->hide();
    // No page is set yet, so the empty date puts the three pages on today without selecting
    // anything. This needs the buttons from buildPages.
    setDate(QDate());
    m_titleButton->setEnabled(true);
    m_mode = DayMode;
    m_stack->setCurrentIndex(DayMode);
    refreshDayPage();
}

// Adds the pages in the order day, month, year. Their stack indices must equal the Mode values 0,
// 1 and 2, because the mode is passed straight to setCurrentIndex.
void CalendarView::buildPages()
{
    auto *dayView = new QWidget(m_stack);
    dayView->setObjectName(QStringLiteral("dayView"));
    auto *dayLayout = new QVBoxLayout(dayView);
    dayLayout->setContentsMargins(0, 0, 0, 0);
    dayLayout->setSpacing(0);
    auto *weekDayGroup = new QWidget(dayView);
    weekDayGroup->setObjectName(QStringLiteral("weekDayGroup"));
    weekDayGroup->setFixedHeight(38);
    auto *weekDayLayout = new QHBoxLayout(weekDayGroup);
    weekDayLayout->setContentsMargins(3, 12, 3, 9);
    weekDayLayout->setSpacing(0);
    // Monday first whatever the locale says.
    const QString weekDays[] = {tr("Mo"), tr("Tu"), tr("We"), tr("Th"), tr("Fr"), tr("Sa"), tr("Su")};
    for (const QString &text : weekDays) {
        auto *label = new QLabel(text, weekDayGroup);
        label->setObjectName(QStringLiteral("weekDayLabel"));
        label->setProperty("calendarWeekday", true);
        label->setAlignment(Qt::AlignCenter);
        weekDayLayout->addWidget(label, 1, Qt::AlignHCenter);
        m_weekDayLabels.append(label);
    }
    dayLayout->addWidget(weekDayGroup);
    m_dayGrid = new QWidget(dayView);
    m_dayGrid->setObjectName(QStringLiteral("dayGrid"));
    auto *dayGrid = new QGridLayout(m_dayGrid);
    dayGrid->setContentsMargins(1, 0, 1, 0);
    dayGrid->setSpacing(0);
    // Six weeks of seven cells, filled row by row: index 9 lands in row 1, column 2, the Wednesday
    // of the second week. m_dates grows alongside, so the same index finds the button and its
    // date.
    for (int i = 0; i < 42; ++i) {
        QPushButton *button = calendarButton("dayButton", "calendarDay", QSize(44, 44), m_dayGrid);
        dayGrid->addWidget(button, i / 7, i % 7);
        connect(button, &QPushButton::clicked, this, [this, i] { onDayClicked(i); });
        m_dayButtons.append(button);
        m_dates.append(QDate());
    }
    dayLayout->addWidget(m_dayGrid);
    dayLayout->addStretch(1);
    m_stack->addWidget(dayView);

    // Month and year pages share one layout, so one helper builds both and returns the grid and
    // buttons through the pointers it is given.
    auto buildFourByFour = [this](const char *pageName, const char *gridName, const char *buttonName,
                                  const char *kind, QList<QPushButton *> *buttons, QWidget **grid,
                                  void (CalendarView::*clicked)(int)) {
        auto *view = new QWidget(m_stack);
        view->setObjectName(QLatin1String(pageName));
        auto *layout = new QVBoxLayout(view);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        *grid = new QWidget(view);
        (*grid)->setObjectName(QLatin1String(gridName));
        auto *gridLayout = new QGridLayout(*grid);
        gridLayout->setContentsMargins(1, 0, 1, 0);
        gridLayout->setSpacing(0);
        for (int i = 0; i < 16; ++i) {
            QPushButton *button = calendarButton(buttonName, kind, QSize(76, 76), *grid);
            gridLayout->addWidget(button, i / 4, i % 4);
            connect(button, &QPushButton::clicked, this, [this, clicked, i] { (this->*clicked)(i); });
            buttons->append(button);
        }
        layout->addWidget(*grid);
        layout->addStretch(1);
        m_stack->addWidget(view);
    };
    buildFourByFour("monthView", "monthGrid", "monthButton", "calendarMonth", &m_monthButtons, &m_monthGrid,
                    &CalendarView::onMonthClicked);
    buildFourByFour("yearView", "yearGrid", "yearButton", "calendarYear", &m_yearButtons, &m_yearGrid,
                    &CalendarView::onYearClicked);
}

QToolButton *CalendarView::resetButton() const
{
    return m_resetButton;
}

QToolButton *CalendarView::upButton() const
{
    return m_upButton;
}

QToolButton *CalendarView::downButton() const
{
    return m_downButton;
}

QPushButton *CalendarView::dayButton(int index) const
{
    return m_dayButtons.value(index);
}

QPushButton *CalendarView::monthButton(int index) const
{
    return m_monthButtons.value(index);
}

QPushButton *CalendarView::yearButton(int index) const
{
    return m_yearButtons.value(index);
}

QLabel *CalendarView::weekDayLabel(int index) const
{
    return m_weekDayLabels.value(index);
}

int CalendarView::currentYear() const
{
    return QDate::currentDate().year();
}

bool CalendarView::isResetEnabled() const
{
    // The button's own hidden flag is the only store of this setting. isVisible() would not do,
    // since it is false for as long as the view itself is not shown.
    return !m_resetButton->isHidden();
}

void CalendarView::setResetEnabled(bool enabled)
{
    m_resetButton->setHidden(!enabled);
}

// Selects a date without emitting dateChanged. A usable date moves the three pages to it;
// otherwise the selection is cleared and the pages stay put, unless none was set yet. After 15
// March 2024, an invalid date leaves March 2024 on the day page with no day marked as selected.
void CalendarView::setDate(const QDate &date)
{
    // Outside the calendar years there is no page to show it on: it counts as no date.
    m_selected = isCalendarDate(date) ? date : QDate();
    const QDate p = m_selected.isValid() ? m_selected : QDate::currentDate();
    if (!m_page.isValid() || m_selected.isValid()) {
        m_page = QDate(p.year(), p.month(), 1);
        m_monthPage = QDate(p.year(), 1, 1);
        m_yearStart = calendarYearBlockStart(p.year(), currentYear());
        m_yearStartSet = true;
    }
    refreshAll();
}

void CalendarView::setLocale(const QLocale &locale)
{
    m_locale = locale;
    // Only the day title and the month names depend on the locale, so the year page needs no
    // refresh.
    refreshDayPage();
    refreshMonthPage();
}

void CalendarView::scrollToDate(const QDate &date)
{
    if (!isCalendarDate(date))
        return;
    m_page = QDate(date.year(), date.month(), 1);
    refreshDayPage();
}

void CalendarView::reset()
{
    // resetted goes out even when nothing was selected. Closing a pop-up only schedules its
    // deletion, so the refresh after closeView still works on a live object; an embedded view
    // needs it to drop the old highlight.
    m_selected = QDate();
    Q_EMIT resetted();
    closeView();
    refreshAll();
}

void CalendarView::closeView()
{
    if (m_isPopup)
        close();
    else
        hide();
}

void CalendarView::refreshAll()
{
    refreshDayPage();
    refreshMonthPage();
    refreshYearPage();
}

void CalendarView::refreshDayPage()
{
    const QDate today = QDate::currentDate();
    if (!m_page.isValid())
        m_page = QDate(today.year(), today.month(), 1);
    // The title is shared by the three pages. Refreshing a hidden page, as refreshAll does, must
    // not overwrite the title of the one on show.
    if (m_mode == DayMode) {
        m_titleButton->setText(QStringLiteral("%1 %2").arg(calendarMonthName(m_locale, m_page.month(), false),
                                                          QString::number(m_page.year())));
    }
    const QDate start = calendarDayGridStart(m_page);
    for (int i = 0; i < 42; ++i) {
        const QDate d = start.addDays(i);
        QPushButton *button = m_dayButtons.at(i);
        const bool inside = isCalendarDate(d);
        m_dates[i] = inside ? d : QDate();
        if (inside) {
            button->setText(QString::number(d.day()));
            button->setEnabled(true);
        } else {
            setCellOutside(button);
        }
        // Comparing month numbers is enough: 42 days in a row cannot reach the same month of
        // another year.
        button->setProperty("outOfMonth", d.month() != m_page.month());
        button->setProperty("selected", inside && m_selected.isValid() && m_selected == d);
        button->setProperty("today", d == today);
        // Style rules that select on dynamic properties are not re-evaluated by themselves, so
        // each cell is repolished after its properties are set.
        repolish(button);
    }
}

void CalendarView::refreshMonthPage()
{
    const QDate today = QDate::currentDate();
    if (!m_monthPage.isValid())
        m_monthPage = QDate(m_page.isValid() ? m_page.year() : today.year(), 1, 1);
    const int year = m_monthPage.year();
    if (m_mode == MonthMode)
        m_titleButton->setText(QString::number(year));
    // Sixteen cells hold the twelve months and the first four of the next year: index 13 gives
    // year + 1 and month 2, February, marked outOfRange.
    for (int i = 0; i < 16; ++i) {
        const int y = year + i / 12;
        const int m = i % 12 + 1;
        QPushButton *button = m_monthButtons.at(i);
        if (isCalendarYear(y)) {
            button->setText(calendarMonthName(m_locale, m, true));
            button->setEnabled(true);
            button->setProperty("date", QDate(y, m, 1));
        } else {
            setCellOutside(button);
            button->setProperty("date", QDate());
        }
        button->setProperty("outOfRange", y != year);
        button->setProperty("today", y == today.year() && m == today.month());
        button->setProperty("selected", m_selected.isValid() && m_selected.year() == y && m_selected.month() == m);
        repolish(button);
    }
}

void CalendarView::refreshYearPage()
{
    if (!m_yearStartSet) {
        const int year = m_monthPage.isValid() ? m_monthPage.year() : currentYear();
        m_yearStart = calendarYearBlockStart(year, currentYear());
        m_yearStartSet = true;
    }
    const int decade = calendarMarkedDecade(m_yearStart);
    if (m_mode == YearMode)
        m_titleButton->setText(QStringLiteral("%1 - %2").arg(decade).arg(decade + 10));
    const int thisYear = currentYear();
    for (int i = 0; i < 16; ++i) {
        const int j = m_yearStart + i;
        QPushButton *button = m_yearButtons.at(i);
        if (isCalendarYear(j)) {
            button->setText(QString::number(j));
            button->setEnabled(true);
            button->setProperty("date", QDate(j, 1, 1));
        } else {
            setCellOutside(button);
            button->setProperty("date", QDate());
        }
        // The marked range is eleven years, both ends included, to match the title: with decade
        // 2020 the title reads 2020 - 2030, and 2019 and 2031 count as out of range.
        button->setProperty("outOfRange", j < decade || j > decade + 10);
        button->setProperty("today", j == thisYear);
        button->setProperty("selected", m_selected.isValid() && m_selected.year() == j);
        repolish(button);
    }
}

void CalendarView::showMonthMode()
{
    m_titleButton->setEnabled(true);
    // The mode must be set before the refresh, because refreshMonthPage writes the title only in
    // MonthMode. The title is enabled again above since the year page disables it.
    m_mode = MonthMode;
    m_stack->setCurrentIndex(MonthMode);
    refreshMonthPage();
}

// Climbs one level per click. The target page is derived anew from the page below it, so year
// paging done earlier is not kept. On the year page the title is disabled, as there is nothing
// further up.
void CalendarView::onTitleClicked()
{
    Q_EMIT titleClicked();
    if (m_mode == DayMode) {
        m_monthPage = QDate(m_page.year(), 1, 1);
        showMonthMode();
    } else if (m_mode == MonthMode) {
        m_titleButton->setEnabled(false);
        m_mode = YearMode;
        m_yearStart = calendarYearBlockStart(m_monthPage.year(), currentYear());
        m_yearStartSet = true;
        m_stack->setCurrentIndex(YearMode);
        refreshYearPage();
    }
}

void CalendarView::onYearClicked(int index)
{
    const QDate date = m_yearButtons.at(index)->property("date").toDate();
    if (date.isValid())
        m_monthPage = QDate(date.year(), 1, 1);
    showMonthMode();
}

void CalendarView::onMonthClicked(int index)
{
    const QDate date = m_monthButtons.at(index)->property("date").toDate();
    // m_page is kept on the first of the month, so stepping by months while paging cannot hit a
    // shorter month and shift the day.
    if (date.isValid())
        m_page = QDate(date.year(), date.month(), 1);
    m_titleButton->setEnabled(true);
    m_mode = DayMode;
    m_stack->setCurrentIndex(DayMode);
    refreshDayPage();
}

// Days of the neighbouring months can be picked too. Clicking the selected day again closes the
// view without a signal. The signal goes out before closing, so directly connected receivers run
// while the view is still open.
void CalendarView::onDayClicked(int index)
{
    const QDate date = m_dates.value(index);
    if (!date.isValid())
        return;
    if (date != m_selected) {
        m_selected = date;
        Q_EMIT dateChanged(date);
    }
    closeView();
}

void CalendarView::scrollUp()
{
    // slide() takes the grid's current position as its resting place, so a second slide started
    // during the first would leave the grid displaced.
    if (m_animating)
        return;
    // Paging stops at the first calendar year: no page of year 0 or before.
    if (m_mode == DayMode) {
        const QDate previous = m_page.addMonths(-1);
        if (!isCalendarDate(previous))
            return;
        m_page = previous;
        refreshDayPage();
    } else if (m_mode == MonthMode) {
        if (!isCalendarYear(m_monthPage.year() - 1))
            return;
        m_monthPage = m_monthPage.addYears(-1);
        refreshMonthPage();
    } else {
        // Blocks hold 16 years but step by 12, so four years repeat: 2020 to 2035 is followed by
        // 2008 to 2023. Paging stops when even the last year of the new block, start - 12 + 15,
        // lies before the first calendar year.
        if (m_yearStart - 12 + 15 < CalendarFirstYear)
            return;
        m_yearStart -= 12;
        refreshYearPage();
    }
    slide(-44);
}

void CalendarView::scrollDown()
{
    if (m_animating)
        return;
    if (m_mode == DayMode) {
        const QDate next = m_page.addMonths(1);
        if (!isCalendarDate(next))
            return;
        m_page = next;
        refreshDayPage();
    } else if (m_mode == MonthMode) {
        if (!isCalendarYear(m_monthPage.year() + 1))
            return;
        m_monthPage = m_monthPage.addYears(1);
        refreshMonthPage();
    } else {
        // Here the first year of the new block decides: one calendar year in view is enough to
        // allow the step.
        if (m_yearStart + 12 > CalendarLastYear)
            return;
        m_yearStart += 12;
        refreshYearPage();
    }
    slide(44);
}

void CalendarView::slide(int offset)
{
    QWidget *grid = m_mode == DayMode ? m_dayGrid : (m_mode == MonthMode ? m_monthGrid : m_yearGrid);
    const QPoint home = grid->pos();
    grid->move(home + QPoint(0, offset));
    m_animating = true;
    auto *animation = new QPropertyAnimation(grid, "pos", this);
    animation->setDuration(300);
    animation->setEasingCurve(QEasingCurve::OutQuad);
    animation->setStartValue(grid->pos());
    animation->setEndValue(home);
    // The grid is captured rather than looked up again, because a click can change m_mode before
    // the animation ends. The last move puts the grid exactly in place, and clearing the flag lets
    // paging resume.
    connect(animation, &QAbstractAnimation::finished, this, [this, grid, home] {
        grid->move(home);
        m_animating = false;
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void CalendarView::wheelEvent(QWheelEvent *event)
{
    // Accepted even while a slide runs, so the wheel event is not passed on to the parent widget.
    event->accept();
    if (m_animating)
        return;
    if (event->angleDelta().y() < 0)
        scrollDown();
    else
        scrollUp();
}

// Returns at once; despite its name no event loop runs here. The outer max lets the left and top
// edges win if the view is larger than the screen. With 1920 x 1080 available from the origin, a
// 338 x 383 view is held to x at most 1581 and y at most 701.
void CalendarView::exec(const QPoint &pos, bool animated)
{
    adjustSize();
    QScreen *screen = QGuiApplication::screenAt(pos);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    QPoint target = pos;
    if (screen) {
        const QRect r = screen->availableGeometry();
        target.setX(std::max(r.left(), std::min(pos.x(), r.right() - width())));
        target.setY(std::max(r.top(), std::min(pos.y() - 4, r.bottom() - height() + 5)));
    }
    const QRect geometry(target, size());
    if (animated) {
        // Position and opacity are set to their starting values before show(), so the view does
        // not flash at full strength first.
        setGeometry(geometry.translated(0, -8));
        setWindowOpacity(0);
        auto *group = new QParallelAnimationGroup(this);
        auto *opacity = new QPropertyAnimation(this, "windowOpacity", group);
        opacity->setDuration(150);
        opacity->setEasingCurve(QEasingCurve::OutQuad);
        opacity->setStartValue(0.0);
        opacity->setEndValue(1.0);
        auto *slideIn = new QPropertyAnimation(this, "geometry", group);
        slideIn->setDuration(150);
        slideIn->setEasingCurve(QEasingCurve::OutQuad);
        // this-> is needed: the local variable geometry, the end position, hides the method.
        slideIn->setStartValue(this->geometry());
        slideIn->setEndValue(geometry);
        group->addAnimation(opacity);
        group->addAnimation(slideIn);
        group->start(QAbstractAnimation::DeleteWhenStopped);
    } else {
        setWindowOpacity(1);
        move(target);
    }
    show();
    raise();
}

} // namespace SableQt
