/*
 * Holds one local date and time in two editors and lets two pop-ups write into them. The editors
 * are the only store: a read composes their fields afresh and resolves them against the local
 * clock. Edits and picks reach listeners through the editors' change signals, while setDateTime
 * blocks those and emits for itself. The pop-ups are built when opened and watched through guarded
 * pointers.
 */
#include "runtime/hmi/widgets/datetimeinput.h"

#include "gui/dialoghelpers.h"
#include "kit/common/sableicon.h"
#include "kit/components/buttons/button.h"
#include "kit/components/calendar/calendarview.h"
#include "kit/components/edit/spinbox.h"
#include "kit/components/picker/cyclelistwidget.h"
#include "kit/components/picker/pickerpanel.h"

#include <QHBoxLayout>

namespace vtl {

namespace {

// Entries run from "00" to count - 1, so 60 gives "00" to "59", in the same two-digit form as the
// parts of an "HH:mm:ss" text.
QStringList twoDigitRange(int count)
{
    QStringList items;
    items.reserve(count);
    for (int i = 0; i < count; ++i)
        items.append(QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')));
    return items;
}

// Base 10 reads "08" as 8, where an automatic base would take the leading zero for octal.
int decimalOrZero(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

} // namespace

DateTimeInput::DateTimeInput(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    // Ties the widget's minimum size to the layout's, so a parent layout cannot squeeze the
    // editors below their own minimum.
    layout->setSizeConstraint(QLayout::SetMinimumSize);

    m_dateEdit = new SableQt::DateEdit(this);
    m_dateEdit->setObjectName(QStringLiteral("dateEdit"));
    m_dateEdit->setAccessibleName(tr("日期"));
    m_dateEdit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_dateEdit->setSymbolVisible(false);
    // Measured in the editor's own font, so the whole date stays readable when that font is
    // larger.
    m_dateEdit->setMinimumWidth(m_dateEdit->fontMetrics().horizontalAdvance(QStringLiteral("8888-88-88")) + 28);

    m_timeEdit = new SableQt::TimeEdit(this);
    m_timeEdit->setObjectName(QStringLiteral("timeEdit"));
    m_timeEdit->setAccessibleName(tr("时间"));
    m_timeEdit->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    m_timeEdit->setSymbolVisible(false);
    m_timeEdit->setMinimumWidth(m_timeEdit->fontMetrics().horizontalAdvance(QStringLiteral("88:88:88")) + 28);

    for (QAbstractSpinBox *editor : {static_cast<QAbstractSpinBox *>(m_dateEdit),
                                     static_cast<QAbstractSpinBox *>(m_timeEdit)}) {
        // While digits are being typed no change is signalled; listeners hear of the value once
        // the edit is finished.
        editor->setKeyboardTracking(false);
        editor->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    }

    QToolButton *calendarButton =
        addPickerButton(SableQt::SableIcon::Calendar, m_dateEdit, QStringLiteral("calendarButton"), tr("选择日期"));
    QToolButton *timeButton = addPickerButton(SableQt::SableIcon::DateTime, m_timeEdit,
                                              QStringLiteral("timePickerButton"), tr("选择时间"));

    layout->addWidget(m_dateEdit);
    layout->addWidget(calendarButton);
    layout->addSpacing(4);
    layout->addWidget(m_timeEdit);
    layout->addWidget(timeButton);
    setFocusProxy(m_dateEdit);

    // Nobody can be connected to this object yet, so a signal emitted here reaches no listener.
    setDateTime(QDateTime::currentDateTime());

    connect(calendarButton, &QToolButton::clicked, this, &DateTimeInput::openCalendar);
    connect(timeButton, &QToolButton::clicked, this, &DateTimeInput::openTimePicker);
    // One editor knows only its half, so the signal carries both halves composed again. The value
    // is invalid when the pair names an hour the clock skips.
    connect(m_dateEdit, &QDateEdit::dateChanged, this, [this] { Q_EMIT dateTimeChanged(dateTime()); });
    connect(m_timeEdit, &QTimeEdit::timeChanged, this, [this] { Q_EMIT dateTimeChanged(dateTime()); });
}

// Makes the button a child of this widget, which then owns it; the constructor places it in the
// layout. The editor only serves as the measure for squaring the button.
QToolButton *DateTimeInput::addPickerButton(SableQt::SableIcon icon, QWidget *editor, const QString &objectName,
                                            const QString &text)
{
    auto *button = new SableQt::ToolButton(SableQt::sableIconToIcon(icon, SableQt::Theme::Auto), this);
    button->setObjectName(objectName);
    button->setAccessibleName(text);
    setHintToolTip(button, text);
    squareToolButton(button, editor);
    return button;
}

// The cast holds because openCalendar is the only place that sets m_calendar, and it stores a
// CalendarView there.
SableQt::CalendarView *DateTimeInput::calendar() const
{
    return static_cast<SableQt::CalendarView *>(m_calendar.data());
}

SableQt::PickerPanel *DateTimeInput::timePicker() const
{
    return static_cast<SableQt::PickerPanel *>(m_timePicker.data());
}

QDateTime DateTimeInput::dateTime() const
{
    return resolvedDateTime(LocalTimeResolution::PreferBefore);
}

QDateTime DateTimeInput::resolvedDateTime(LocalTimeResolution resolution) const
{
    // Rebuilt from hour, minute and second, so milliseconds the editor may hold behind its display
    // never get into the result.
    const QTime shown = m_timeEdit->time();
    return resolveLocalDateTime(m_dateEdit->date(), QTime(shown.hour(), shown.minute(), shown.second()),
                                resolution);
}

// Emits at most once, and only if the composed value really changed. The fields do not record
// which occurrence of a repeated hour was meant, so a later occurrence set here reads back from
// dateTime() as the earlier one.
void DateTimeInput::setDateTime(const QDateTime &value)
{
    if (!value.isValid())
        return;
    const QDateTime before = dateTime();
    const QDateTime local = value.toLocalTime();
    const QTime time = local.time();
    // Unblocked, a change of both parts would signal twice, first with the new date beside the old
    // time. The previous blocking state is kept and restored, so a block set by a caller outlasts
    // this call.
    const bool dateBlocked = m_dateEdit->blockSignals(true);
    const bool timeBlocked = m_timeEdit->blockSignals(true);
    m_dateEdit->setDate(local.date());
    m_timeEdit->setTime(QTime(time.hour(), time.minute(), time.second()));
    m_dateEdit->blockSignals(dateBlocked);
    m_timeEdit->blockSignals(timeBlocked);
    const QDateTime after = dateTime();
    if (after != before)
        Q_EMIT dateTimeChanged(after);
}

void DateTimeInput::openCalendar()
{
    // At most one calendar exists at a time. Deleting the null pointer of a first opening does
    // nothing.
    delete m_calendar;
    auto *calendar = new SableQt::CalendarView(this);
    m_calendar = calendar;
    calendar->setObjectName(QStringLiteral("dateCalendar"));
    calendar->setWindowTitle(tr("选择日期"));
    calendar->setDate(m_dateEdit->date());
    // Connected after the preset, so only later picks reach the editor, whose dateChanged then
    // announces them.
    connect(calendar, &SableQt::CalendarView::dateChanged, m_dateEdit, &QDateEdit::setDate);
    calendar->exec(m_dateEdit->mapToGlobal(QPoint(0, m_dateEdit->height())), true);
}

void DateTimeInput::openTimePicker()
{
    delete m_timePicker;
    auto *panel = new SableQt::PickerPanel(this);
    m_timePicker = panel;
    panel->setObjectName(QStringLiteral("timePickerPanel"));
    panel->setWindowTitle(tr("选择时间"));
    // Closing destroys the panel, and the guarded pointer turns null with it.
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setPanelRole(QStringLiteral("TimePickerPanel"));
    panel->confirmButton()->setAccessibleName(tr("确定"));
    panel->cancelButton()->setAccessibleName(tr("取消"));
    // Hours, minutes, seconds: the preset below and the confirmed values rely on this column
    // order.
    panel->addColumn(twoDigitRange(24), 80, Qt::AlignCenter);
    panel->addColumn(twoDigitRange(60), 80, Qt::AlignCenter);
    panel->addColumn(twoDigitRange(60), 80, Qt::AlignCenter);
    const QString columnNames[] = {tr("时"), tr("分"), tr("秒")};
    for (int i = 0; i < 3; ++i) {
        if (SableQt::CycleListWidget *column = panel->column(i))
            column->setAccessibleName(columnNames[i]);
    }
    // 09:05:07 becomes "09", "05", "07", texts that occur as entries in the columns.
    panel->setValue(m_timeEdit->time().toString(QStringLiteral("HH:mm:ss")).split(QLatin1Char(':')));
    // With the editor as context the connection ends when the editor goes, so the captured pointer
    // is not used after that.
    connect(panel, &SableQt::PickerPanel::confirmed, m_timeEdit, [editor = m_timeEdit](const QStringList &values) {
        if (values.size() < 3)
            return;
        const QTime time(decimalOrZero(values.at(0)), decimalOrZero(values.at(1)), decimalOrZero(values.at(2)));
        if (time.isValid())
            editor->setTime(time);
    });
    panel->exec(m_timeEdit->mapToGlobal(QPoint(0, m_timeEdit->height())), true);
}

} // namespace vtl
