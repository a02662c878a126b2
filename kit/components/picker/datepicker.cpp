/*
 * Shows a date in three column buttons and lets the user change it through a picker panel. A
 * release that PickerRow accepts as a click opens the panel on the current date, or on today when
 * there is none. Values travel to the panel as texts made by the column formatters, and confirmed
 * texts are decoded by the same formatters into a QDate, which onPanelConfirmed stores, shows and
 * announces. The index members tie it together: the position of a button in m_buttons is also its
 * column number in the panel.
 */
#include "kit/components/picker/datepicker.h"

#include "kit/common/stylesheet.h"
#include "kit/components/picker/pickercolumnbutton.h"
#include "kit/components/picker/pickerpanel.h"
#include "kit/components/picker/pickerrow.h"

#include <QCalendar>
#include <QEvent>
#include <QLayout>
#include <QMouseEvent>

#include <algorithm>

namespace SableQt {

// The names and default formatters are in place before buildColumns runs, because it labels the
// buttons with the names and measures the month texts through the formatter.
DatePicker::DatePicker(QWidget *parent, int format, bool isMonthTight)
    : QFrame(parent),
      m_format(format),
      m_monthTight(isMonthTight),
      m_monthName(tr("month")),
      m_dayName(tr("day")),
      m_yearName(tr("year")),
      m_digitFormatter(new DigitFormatter(this)),
      m_defaultMonthFormatter(new MonthFormatter(this))
{
    setCursor(Qt::PointingHandCursor);
    applyStyleClass(this, QStringLiteral("DatePicker"));
    buildColumns();
}

PickerColumnFormatter *DatePicker::yearFormatter() const
{
    return m_yearFormatter ? m_yearFormatter.data() : m_digitFormatter;
}

PickerColumnFormatter *DatePicker::monthFormatter() const
{
    return m_monthFormatter ? m_monthFormatter.data() : m_defaultMonthFormatter;
}

PickerColumnFormatter *DatePicker::dayFormatter() const
{
    return m_dayFormatter ? m_dayFormatter.data() : m_digitFormatter;
}

// Measures all twelve encoded months so that the width fits the longest, whichever month is shown.
// The narrow form applies only when tight is set and the name is something other than the
// untranslated "month". A widest text of 50 then gives max(80, 70) = 80, and one of 90 gives 110;
// the wide form gives 119 and 159.
int DatePicker::monthWidth() const
{
    QStringList names;
    PickerColumnFormatter *format = monthFormatter();
    for (int month = 1; month <= 12; ++month)
        names << format->encode(month);
    const int widest = PickerRow::widestText(this, names);
    if (m_monthName == QLatin1String("month") || !m_monthTight)
        return widest + 69;
    return std::max(80, widest + 20);
}

void DatePicker::buildColumns()
{
    PickerRow::clear(this);
    m_monthButton = m_dayButton = m_yearButton = nullptr;
    m_buttons.clear();

    const bool yearFirst = m_format != MonthDayYear;
    // These positions must agree with the order of m_buttons filled in below, since decodeAt and
    // encodeAt use them to find a column's formatter.
    m_yearIndex = yearFirst ? 0 : 2;
    m_monthIndex = yearFirst ? 1 : 0;
    m_dayIndex = yearFirst ? 2 : 1;

    m_monthButton = new PickerColumnButton(m_monthName, PickerRow::range(1, 12), monthWidth(),
                                           yearFirst ? Qt::AlignCenter : Qt::AlignLeft, monthFormatter(), this);
    m_dayButton = new PickerColumnButton(m_dayName, PickerRow::range(1, 31), 80, Qt::AlignCenter, dayFormatter(), this);
    const int year = QDate::currentDate().year();
    // The year column spans 201 years around today, so 1924 to 2124 when built in 2024.
    // showPickerPanel compares against these bounds to see whether a date needs a longer column.
    m_firstYear = year - 100;
    m_lastYear = year + 100;
    m_yearButton = new PickerColumnButton(m_yearName, PickerRow::range(m_firstYear, m_lastYear), 80, Qt::AlignCenter,
                                          yearFormatter(), this);

    if (yearFirst)
        m_buttons = {m_yearButton, m_monthButton, m_dayButton};
    else
        m_buttons = {m_monthButton, m_dayButton, m_yearButton};
    for (PickerColumnButton *button : std::as_const(m_buttons))
        button->setCursor(Qt::PointingHandCursor);
    PickerRow::build(this, m_buttons);
}

void DatePicker::showDate()
{
    // An invalid date hands each button an empty QVariant, which makes it show its column name
    // instead of a value.
    const bool valid = m_date.isValid();
    m_monthButton->setValue(valid ? QVariant(m_date.month()) : QVariant());
    m_dayButton->setValue(valid ? QVariant(m_date.day()) : QVariant());
    m_yearButton->setValue(valid ? QVariant(m_date.year()) : QVariant());
}

void DatePicker::setDate(const QDate &date)
{
    onPanelConfirmed(date);
}

void DatePicker::onPanelConfirmed(const QDate &date)
{
    // A date is cleared only through the panel's reset.
    if (!date.isValid() || date == m_date)
        return;
    // The date and the buttons are updated before the signal, so a slot that reads them sees the
    // new state. A slot that sets the same date again stops at the check above.
    m_date = date;
    showDate();
    Q_EMIT dateChanged(m_date);
}

void DatePicker::setMonthTight(bool tight)
{
    if (tight == m_monthTight)
        return;
    m_monthTight = tight;
    updateMonthWidth();
}

void DatePicker::updateMonthWidth()
{
    if (m_monthButton)
        m_monthButton->setFixedWidth(monthWidth());
}

void DatePicker::setResetEnabled(bool enabled)
{
    if (enabled == m_resetEnabled)
        return;
    m_resetEnabled = enabled;
    // An open panel follows the change at once; otherwise the stored flag is applied when the next
    // panel is created.
    if (m_panel)
        m_panel->setResetEnabled(enabled);
}

// Renaming leaves the widths alone. As monthWidth depends on the month name, a caller follows up
// with updateMonthWidth.
void DatePicker::setColumnNames(const QString &year, const QString &month, const QString &day)
{
    m_yearName = year;
    m_monthName = month;
    m_dayName = day;
    m_yearButton->setName(year);
    m_monthButton->setName(month);
    m_dayButton->setName(day);
}

void DatePicker::setYearFormatter(PickerColumnFormatter *formatter)
{
    // Stored first, because yearFormatter() reads it to choose between this one and the default;
    // passing null therefore restores the default. showDate then writes the current date in the
    // new form.
    m_yearFormatter = formatter;
    m_yearButton->setFormatter(yearFormatter());
    showDate();
}

void DatePicker::setMonthFormatter(PickerColumnFormatter *formatter)
{
    m_monthFormatter = formatter;
    m_monthButton->setFormatter(monthFormatter());
    showDate();
}

void DatePicker::setDayFormatter(PickerColumnFormatter *formatter)
{
    m_dayFormatter = formatter;
    m_dayButton->setFormatter(dayFormatter());
    showDate();
}

PickerColumnButton *DatePicker::buttonAt(int index) const
{
    return index >= 0 && index < m_buttons.size() ? m_buttons.at(index) : nullptr;
}

int DatePicker::decodeAt(int index, const QString &text) const
{
    PickerColumnButton *button = buttonAt(index);
    // Without a button at that index the text is read as a plain number, and 0 results if it is
    // none.
    return button ? button->formatter()->decode(text).toInt() : QVariant(text).toInt();
}

QString DatePicker::encodeAt(int index, int value) const
{
    PickerColumnButton *button = buttonAt(index);
    return button ? button->formatter()->encode(value) : QString::number(value);
}

void DatePicker::showPickerPanel()
{
    if (m_panel)
        m_panel->deleteLater();
    PickerPanel *panel = PickerRow::createPanel(this, QStringLiteral("DatePickerPanel"), m_buttons);
    m_panel = panel;

    // Today is only a starting point for the panel; m_date stays empty until a confirmation
    // arrives.
    const QDate shown = m_date.isValid() ? m_date : QDate::currentDate();
    // A date outside the year column's span still opens on its own year, so that confirming it
    // unchanged keeps the year.
    if (shown.year() < m_firstYear || shown.year() > m_lastYear) {
        QStringList years;
        // Extends the span on the side where the year lies and fills the gap: with bounds 1924 and
        // 2124, a date in 1850 gives 1850 to 2124.
        for (int year = std::min(m_firstYear, shown.year()); year <= std::max(m_lastYear, shown.year()); ++year)
            years << encodeAt(m_yearIndex, year);
        panel->setColumnItems(m_yearIndex, years);
    }
    const auto setValues = [this, panel, shown] {
        panel->setColumnValue(m_yearIndex, encodeAt(m_yearIndex, shown.year()));
        panel->setColumnValue(m_monthIndex, encodeAt(m_monthIndex, shown.month()));
        panel->setColumnValue(m_dayIndex, encodeAt(m_dayIndex, shown.day()));
    };
    // The first pass gives updateDayColumn a month and year to read from the panel. The second
    // puts the shown date back once the day column has been refilled. The signals are connected
    // only afterwards, so this setup does not run the handlers below.
    setValues();
    panel->setResetEnabled(m_resetEnabled);
    updateDayColumn(panel);
    setValues();

    connect(panel, &PickerPanel::confirmed, this, &DatePicker::confirmTexts);
    connect(panel, &PickerPanel::resetted, this, [this] {
        // Clears the member directly, since onPanelConfirmed ignores a null date.
        m_date = QDate();
        showDate();
    });
    connect(panel, &PickerPanel::columnValueChanged, this, [this, panel](int index, const QString &) {
        // The day column is left out because updateDayColumn sets it itself; reacting to it would
        // start the update again from within.
        if (index == m_monthIndex || index == m_yearIndex)
            updateDayColumn(panel);
    });
    PickerRow::open(this, panel);
}

// Refills the day column for the month and year now selected and keeps the chosen day where
// possible. Moving from January 31 to February 2024 gives 29 items and clamps the day to 29; in
// 2023 it becomes 28.
void DatePicker::updateDayColumn(PickerPanel *panel)
{
    const int month = decodeAt(m_monthIndex, panel->columnValue(m_monthIndex));
    const int year = decodeAt(m_yearIndex, panel->columnValue(m_yearIndex));
    // Texts that cannot be decoded come back as 0, and the day column is then left as it is.
    if (month <= 0 || year <= 0)
        return;
    // Read before the items are replaced, so that the user's choice is known when the new column
    // is filled.
    const int day = decodeAt(m_dayIndex, panel->columnValue(m_dayIndex));
    const int days = QCalendar().daysInMonth(month, year);
    // A month beyond 12 has no days; the column keeps what it has.
    if (days < 1)
        return;
    QStringList items;
    PickerColumnFormatter *format = dayFormatter();
    for (int d = 1; d <= days; ++d)
        items << format->encode(d);
    panel->setColumnItems(m_dayIndex, items);
    panel->setColumnValue(m_dayIndex, format->encode(std::clamp(day, 1, days)));
}

void DatePicker::confirmTexts(const QStringList &texts)
{
    if (texts.size() != m_buttons.size())
        return;
    const int year = decodeAt(m_yearIndex, texts.at(m_yearIndex));
    const int month = decodeAt(m_monthIndex, texts.at(m_monthIndex));
    const int day = decodeAt(m_dayIndex, texts.at(m_dayIndex));
    // A combination that is no real date, such as February 30, makes an invalid QDate, which
    // onPanelConfirmed drops, keeping the old date.
    onPanelConfirmed(QDate(year, month, day));
}

bool DatePicker::event(QEvent *event)
{
    const bool handled = QFrame::event(event);
    PickerRow::keepMarginsZero(this, event);
    return handled;
}

void DatePicker::enterEvent(QEnterEvent *event)
{
    QFrame::enterEvent(event);
    // The buttons let mouse events through to this frame, so the hover state is passed on to all
    // of them together.
    PickerRow::setState(nullptr, m_buttons, "enter", true);
}

void DatePicker::leaveEvent(QEvent *event)
{
    QFrame::leaveEvent(event);
    PickerRow::setState(nullptr, m_buttons, "enter", false);
}

void DatePicker::mousePressEvent(QMouseEvent *event)
{
    PickerRow::press(this, m_buttons, event);
}

void DatePicker::mouseReleaseEvent(QMouseEvent *event)
{
    if (PickerRow::release(this, m_buttons, event))
        showPickerPanel();
}

// The base constructor has already built the columns with the default names and formatters, so
// they are replaced here. The formatters get this picker as parent because the setters take no
// ownership. updateMonthWidth comes last, as it measures with the new name and formatter.
ZhDatePicker::ZhDatePicker(QWidget *parent)
    : DatePicker(parent, YearMonthDay, true)
{
    setColumnNames(QStringLiteral("年"), QStringLiteral("月"), QStringLiteral("日"));
    setYearFormatter(new ZhYearFormatter(this));
    setMonthFormatter(new ZhMonthFormatter(this));
    setDayFormatter(new ZhDayFormatter(this));
    updateMonthWidth();
}

} // namespace SableQt
