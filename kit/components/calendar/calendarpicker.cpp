/*
 * Turns a push button into a date field that keeps the picked date and opens a calendar on click.
 * Both pickers build a fresh view for each opening, hand it the current date and reset switch, and
 * let its signals come back through onPopupDateSelected and onPopupReset, which keep m_date, the
 * text and the hasDate property in step.
 */
#include "kit/components/calendar/calendarpicker.h"

#include "kit/common/sableicon.h"
#include "kit/common/stylesheet.h"
#include "kit/components/calendar/calendarview.h"
#include "kit/components/calendar/fastcalendarview.h"
#include "kit/components/flyout/flyout.h"

#include <QLocale>
#include <QPainter>

namespace SableQt {

CalendarPicker::CalendarPicker(QWidget *parent)
    : QPushButton(parent),
      m_dateFormat(QLocale().dateFormat(QLocale::ShortFormat))
{
    setCursor(Qt::PointingHandCursor);
    setText(tr("Pick a date"));
    setProperty("hasDate", false);
    applyStyleClass(this, QStringLiteral("CalendarPicker"));
    // The slot is virtual, so this one connection also opens the flyout of FastCalendarPicker.
    connect(this, &QPushButton::clicked, this, &CalendarPicker::showCalendarPopup);
}

void CalendarPicker::setDate(const QDate &date)
{
    onPopupDateSelected(date);
}

void CalendarPicker::onPopupDateSelected(const QDate &date)
{
    if (!date.isValid()) {
        onPopupReset();
        return;
    }
    // Setting the same date again emits nothing, which also stops two bound objects from
    // signalling each other in circles.
    if (date == m_date)
        return;
    m_date = date;
    setText(date.toString(m_dateFormat));
    setProperty("hasDate", true);
    repolish(this);
    update();
    Q_EMIT dateChanged(date);
}

void CalendarPicker::onPopupReset()
{
    m_date = QDate();
    setText(tr("Pick a date"));
    setProperty("hasDate", false);
    repolish(this);
    update();
}

void CalendarPicker::showCalendarPopup()
{
    auto *view = new CalendarView(window());
    connect(view, &CalendarView::dateChanged, this, &CalendarPicker::onPopupDateSelected);
    connect(view, &CalendarView::resetted, this, &CalendarPicker::onPopupReset);
    view->setResetEnabled(m_resetEnabled);
    if (m_date.isValid())
        view->setDate(m_date);
    // The centring below needs the final width: a 120 pixel button and a 338 pixel view give x =
    // 60 - 169 = -109.
    view->adjustSize();
    view->exec(mapToGlobal(QPoint(width() / 2 - view->width() / 2, height())), true);
}

void CalendarPicker::paintEvent(QPaintEvent *event)
{
    QPushButton::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!property("hasDate").toBool())
        painter.setOpacity(0.6);
    // Drawn over the finished button, so the opacity dims only the icon.
    sableIconToIcon(SableIcon::Calendar, Theme::Auto).paint(&painter, QRect(width() - 23, (height() - 12) / 2, 12, 12));
}

FastCalendarPicker::FastCalendarPicker(QWidget *parent)
    : CalendarPicker(parent)
{
}

void FastCalendarPicker::showCalendarPopup()
{
    auto *view = new FastCalendarView(window());
    view->setResetEnabled(isResetEnabled());
    if (date().isValid())
        view->setDate(date());
    connect(view, &FastCalendarView::resetted, this, &CalendarPicker::onPopupReset);
    connect(view, &FastCalendarView::dateChanged, this, &CalendarPicker::onPopupDateSelected);
    Flyout::make(view, this, window(), FlyoutAnimationType(m_flyoutAnimationType), true);
}

} // namespace SableQt
