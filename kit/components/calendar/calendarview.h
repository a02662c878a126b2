#pragma once

#include <QDate>
#include <QFrame>
#include <QList>
#include <QLocale>

class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QWheelEvent;

namespace SableQt {

// The kit's pop-up date chooser: a month of days (weeks from Monday), 16 months or 16 years under
// one header. The title climbs from days to months to years; picking a year or a month descends
// again; the arrows and the wheel page with a short slide. A day click selects and closes.
class CalendarView : public QFrame
{
    Q_OBJECT
    Q_PROPERTY(QDate date READ date WRITE setDate)
    Q_PROPERTY(bool resetEnabled READ isResetEnabled WRITE setResetEnabled)

public:
    enum Mode { DayMode = 0, MonthMode = 1, YearMode = 2 };

    // Always a pop-up, deleted when it closes.
    explicit CalendarView(QWidget *parent = nullptr);

    QDate date() const { return m_selected; }
    bool isResetEnabled() const;
    QLocale locale() const { return m_locale; }
    int mode() const { return m_mode; }
    bool isPopup() const { return m_isPopup; }
    bool isAnimating() const { return m_animating; }
    // First day of the month on the day page, January 1st of the month page's year, first year
    // of the year page.
    QDate page() const { return m_page; }
    QDate monthPage() const { return m_monthPage; }
    int yearStart() const { return m_yearStart; }
    // The dates behind the 42 day buttons, Monday of the first row first.
    QList<QDate> dates() const { return m_dates; }

    QPushButton *titleButton() const { return m_titleButton; }
    QToolButton *resetButton() const;
    QToolButton *upButton() const;
    QToolButton *downButton() const;
    QPushButton *dayButton(int index) const;
    QPushButton *monthButton(int index) const;
    QPushButton *yearButton(int index) const;
    QLabel *weekDayLabel(int index) const;
    QStackedWidget *stack() const { return m_stack; }

    // Shows the view at the global point, kept on the screen, fading in when animated.
    void exec(const QPoint &pos, bool animated = true);

Q_SIGNALS:
    void dateChanged(const QDate &date);
    void resetted();
    void titleClicked();

public Q_SLOTS:
    void setDate(const QDate &date);
    void setLocale(const QLocale &locale);
    void setResetEnabled(bool enabled);
    void reset();
    void scrollUp();
    void scrollDown();
    void scrollToDate(const QDate &date);

protected:
    CalendarView(QWidget *parent, bool isPopup);
    void wheelEvent(QWheelEvent *event) override;

private:
    void buildPages();
    void refreshDayPage();
    void refreshMonthPage();
    void refreshYearPage();
    void refreshAll();
    void onTitleClicked();
    void onDayClicked(int index);
    void onMonthClicked(int index);
    void onYearClicked(int index);
    void showMonthMode();
    void slide(int offset);
    void closeView();
    int currentYear() const;

    QLocale m_locale;
    QDate m_page;
    QDate m_monthPage;
    int m_yearStart = 0;
    bool m_yearStartSet = false;
    QDate m_selected;
    int m_mode = DayMode;
    bool m_isPopup = true;
    bool m_animating = false;
    QList<QDate> m_dates;

    QFrame *m_panel = nullptr;
    QStackedWidget *m_stack = nullptr;
    QWidget *m_dayGrid = nullptr;
    QWidget *m_monthGrid = nullptr;
    QWidget *m_yearGrid = nullptr;
    QList<QLabel *> m_weekDayLabels;
    QList<QPushButton *> m_dayButtons;
    QList<QPushButton *> m_monthButtons;
    QList<QPushButton *> m_yearButtons;
    QPushButton *m_titleButton = nullptr;
    QToolButton *m_resetButton = nullptr;
    QToolButton *m_upButton = nullptr;
    QToolButton *m_downButton = nullptr;
};

} // namespace SableQt
