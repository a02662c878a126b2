/*
 * Declares a calendar view that stores the selected date apart from the month, year and decade its
 * pages are turned to, so a page position can change while the selection stays. The stack, the
 * three button lists and one header per page hold plain pointers, which stay null or empty until
 * they are filled. Clicks come in through private handlers by button index, and the result goes
 * out through the two signals.
 */
#pragma once

#include "kit/components/flyout/flyout.h"

#include <QDate>
#include <QList>

class QPushButton;
class QStackedWidget;
class QToolButton;

namespace SableQt {

// The calendar shown inside a flyout: day, month and decade pages, each with its own header.
// No slide and no wheel paging; a day click or a reset closes it.
class FastCalendarView : public FlyoutViewBase
{
    Q_OBJECT
    Q_PROPERTY(QDate date READ date WRITE setDate)
    Q_PROPERTY(bool resetEnabled READ isResetEnabled WRITE setResetEnabled)

public:
    // The values 0 to 2 fit as indexes into m_headers, which has three entries; another page would
    // need a larger array.
    enum Page { DayPage = 0, MonthPage = 1, YearPage = 2 };

    explicit FastCalendarView(QWidget *parent = nullptr);

    QDate date() const { return m_selected; }
    bool isResetEnabled() const { return m_resetEnabled; }
    QDate page() const { return m_page; }
    QDate monthPage() const { return m_monthPage; }
    int decadeStart() const { return m_decadeStart; }
    int currentPage() const;

    QStackedWidget *stack() const { return m_stack; }
    QPushButton *titleButton(int page) const;
    QToolButton *resetButton(int page) const;
    QToolButton *upButton(int page) const;
    QToolButton *downButton(int page) const;
    // QList::value gives a null pointer for an index outside the list, so a caller may pass any
    // index but has to test the result.
    QPushButton *dayButton(int index) const { return m_dayButtons.value(index); }
    QPushButton *monthButton(int index) const { return m_monthButtons.value(index); }
    QPushButton *yearButton(int index) const { return m_yearButtons.value(index); }

Q_SIGNALS:
    void dateChanged(const QDate &date);
    void resetted();

public Q_SLOTS:
    void setDate(const QDate &date);
    void setResetEnabled(bool enabled);

protected:
    void closeEvent(QCloseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    struct Header
    {
        QPushButton *title = nullptr;
        QToolButton *reset = nullptr;
        QToolButton *up = nullptr;
        QToolButton *down = nullptr;
    };

    QWidget *buildPage(const char *gridName, Header *header);
    void refreshDayPage();
    void refreshMonthPage();
    void refreshYearPage();
    void refreshAll();
    void showPage(int page);
    // Shares its name with the public page() getter, so taking the address of either one needs an
    // explicit overload choice.
    void page(int page, int direction);
    void onDayClicked(int index);
    void onMonthClicked(int index);
    void onYearClicked(int index);
    void onReset();

    QDate m_page;
    QDate m_monthPage;
    int m_decadeStart = 0;
    // A default QDate is invalid, so date() returns an invalid date until one is assigned.
    QDate m_selected;
    bool m_resetEnabled = false;
    QStackedWidget *m_stack = nullptr;
    Header m_headers[3];
    QList<QPushButton *> m_dayButtons;
    QList<QPushButton *> m_monthButtons;
    QList<QPushButton *> m_yearButtons;
};

} // namespace SableQt
