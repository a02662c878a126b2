#pragma once

#include <QDate>
#include <QPushButton>

namespace SableQt {

// A date button: it shows the picked date (or "Pick a date") and opens the calendar view under
// itself.
class CalendarPicker : public QPushButton
{
    Q_OBJECT
    Q_PROPERTY(QDate date READ date WRITE setDate NOTIFY dateChanged)
    Q_PROPERTY(bool resetEnabled READ isResetEnabled WRITE setResetEnabled)

public:
    explicit CalendarPicker(QWidget *parent = nullptr);

    QDate date() const { return m_date; }
    QString dateFormat() const { return m_dateFormat; }
    bool isResetEnabled() const { return m_resetEnabled; }
    void setResetEnabled(bool enabled) { m_resetEnabled = enabled; }

Q_SIGNALS:
    void dateChanged(const QDate &date);

public Q_SLOTS:
    // An invalid date clears the picker without a signal.
    void setDate(const QDate &date);
    virtual void showCalendarPopup();
    void onPopupDateSelected(const QDate &date);
    void onPopupReset();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QDate m_date;
    QString m_dateFormat;
    bool m_resetEnabled = false;
};

// The date button that opens the flyout calendar instead.
class FastCalendarPicker : public CalendarPicker
{
    Q_OBJECT
    Q_PROPERTY(int flyoutAnimationType READ flyoutAnimationType WRITE setFlyoutAnimationType)

public:
    explicit FastCalendarPicker(QWidget *parent = nullptr);

    int flyoutAnimationType() const { return m_flyoutAnimationType; }
    void setFlyoutAnimationType(int type) { m_flyoutAnimationType = type; }

public Q_SLOTS:
    void showCalendarPopup() override;

private:
    int m_flyoutAnimationType = 1;
};

} // namespace SableQt
