#pragma once

#include <QDate>
#include <QFrame>
#include <QList>
#include <QPointer>
#include <QStringList>

namespace SableQt {

class PickerColumnButton;
class PickerColumnFormatter;
class PickerPanel;

// A framed row of month, day and year segments (or year, month, day) showing a date; a click opens
// a picker panel whose confirmation sets the date. The day column follows the month and year
// chosen in the panel.
class DatePicker : public QFrame
{
    Q_OBJECT
    Q_PROPERTY(QDate date READ date WRITE setDate NOTIFY dateChanged)
    Q_PROPERTY(bool monthTight READ isMonthTight WRITE setMonthTight)
    Q_PROPERTY(bool resetEnabled READ isResetEnabled WRITE setResetEnabled)

public:
    // 0 orders the columns month, day, year; any other value year, month, day.
    enum ColumnOrder { MonthDayYear = 0, YearMonthDay = 1 };

    Q_INVOKABLE explicit DatePicker(QWidget *parent = nullptr, int format = MonthDayYear, bool isMonthTight = true);

    QDate date() const { return m_date; }
    // Same as a confirmation: a null or invalid date is ignored.
    void setDate(const QDate &date);
    bool isMonthTight() const { return m_monthTight; }
    void setMonthTight(bool tight);
    bool isResetEnabled() const { return m_resetEnabled; }
    void setResetEnabled(bool enabled);

    // The buttons shown, in row order, and the row positions of the three columns.
    QList<PickerColumnButton *> columnButtons() const { return m_buttons; }
    PickerColumnButton *yearButton() const { return m_yearButton; }
    PickerColumnButton *monthButton() const { return m_monthButton; }
    PickerColumnButton *dayButton() const { return m_dayButton; }
    int yearIndex() const { return m_yearIndex; }
    int monthIndex() const { return m_monthIndex; }
    int dayIndex() const { return m_dayIndex; }

Q_SIGNALS:
    void dateChanged(const QDate &date);

public Q_SLOTS:
    void showPickerPanel();
    void onPanelConfirmed(const QDate &date);

protected:
    bool event(QEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

    // Column names and formatters that replace the defaults; a formatter is not owned and a
    // destroyed one falls back to the default.
    void setColumnNames(const QString &year, const QString &month, const QString &day);
    void setYearFormatter(PickerColumnFormatter *formatter);
    void setMonthFormatter(PickerColumnFormatter *formatter);
    void setDayFormatter(PickerColumnFormatter *formatter);
    void updateMonthWidth();

private:
    void buildColumns();
    void showDate();
    void updateDayColumn(PickerPanel *panel);
    void confirmTexts(const QStringList &texts);
    PickerColumnFormatter *yearFormatter() const;
    PickerColumnFormatter *monthFormatter() const;
    PickerColumnFormatter *dayFormatter() const;
    int monthWidth() const;
    PickerColumnButton *buttonAt(int index) const;
    int decodeAt(int index, const QString &text) const;
    QString encodeAt(int index, int value) const;

    QDate m_date;
    int m_format;
    bool m_monthTight;
    bool m_resetEnabled = false;
    int m_monthIndex = 0;
    int m_dayIndex = 1;
    int m_yearIndex = 2;
    int m_firstYear = 0;
    int m_lastYear = 0;
    QString m_monthName;
    QString m_dayName;
    QString m_yearName;
    PickerColumnFormatter *m_digitFormatter;
    PickerColumnFormatter *m_defaultMonthFormatter;
    QPointer<PickerColumnFormatter> m_yearFormatter;
    QPointer<PickerColumnFormatter> m_monthFormatter;
    QPointer<PickerColumnFormatter> m_dayFormatter;
    PickerColumnButton *m_monthButton = nullptr;
    PickerColumnButton *m_dayButton = nullptr;
    PickerColumnButton *m_yearButton = nullptr;
    QList<PickerColumnButton *> m_buttons;
    QPointer<PickerPanel> m_panel;
};

// The date picker in year, month, day order with the Chinese suffixes (2024年 5月 7日).
class ZhDatePicker : public DatePicker
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit ZhDatePicker(QWidget *parent = nullptr);
};

} // namespace SableQt
