#pragma once

#include "core/common/localtime.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

namespace SableQt {
class CalendarView;
class DateEdit;
class PickerPanel;
class TimeEdit;
enum class SableIcon;
} // namespace SableQt

class QToolButton;

namespace vtl {

// A local date and time to the second: date editor, calendar button, time editor and
// time-picker button. A local time the clock skips reads as an invalid value, never as a
// shifted one; callers decide what to tell the user.
class DateTimeInput : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QDateTime dateTime READ dateTime WRITE setDateTime NOTIFY dateTimeChanged)

public:
    explicit DateTimeInput(QWidget *parent = nullptr);

    // The editors' fields in local time, the earlier occurrence of a repeated hour;
    // invalid for a time that does not exist.
    QDateTime dateTime() const;
    // The same, with the caller's choice of occurrence for a repeated hour.
    QDateTime resolvedDateTime(vtl::LocalTimeResolution resolution) const;

    SableQt::DateEdit *dateEdit() const { return m_dateEdit; }
    SableQt::TimeEdit *timeEdit() const { return m_timeEdit; }
    // The pop-ups last opened, null once they closed.
    SableQt::CalendarView *calendar() const;
    SableQt::PickerPanel *timePicker() const;

public Q_SLOTS:
    // Shown in local time, milliseconds dropped; an invalid value is ignored.
    void setDateTime(const QDateTime &value);
    void openCalendar();
    void openTimePicker();

Q_SIGNALS:
    void dateTimeChanged(const QDateTime &value);

private:
    QToolButton *addPickerButton(SableQt::SableIcon icon, QWidget *editor, const QString &objectName,
                                 const QString &text);

    SableQt::DateEdit *m_dateEdit = nullptr;
    SableQt::TimeEdit *m_timeEdit = nullptr;
    // Guarded as QWidget so this header needs no kit pop-up header.
    QPointer<QWidget> m_calendar;
    QPointer<QWidget> m_timePicker;
};

} // namespace vtl
