#include "kit/components/picker/timepicker.h"

#include "kit/common/stylesheet.h"
#include "kit/components/picker/pickercolumnbutton.h"
#include "kit/components/picker/pickerpanel.h"
#include "kit/components/picker/pickerrow.h"

#include <QEvent>
#include <QLayout>
#include <QMouseEvent>

#include <algorithm>

namespace SableQt {

TimePicker::TimePicker(QWidget *parent, bool showSeconds, bool isAMPM)
    : QFrame(parent),
      m_secondVisible(showSeconds),
      m_amPmFormat(isAMPM)
{
    setCursor(Qt::PointingHandCursor);
    if (isAMPM)
        m_formatters[HourColumn] = new AMHourFormatter(this);
    else
        m_formatters[HourColumn] = new DigitFormatter(this);
    m_formatters[MinuteColumn] = new MiniuteFormatter(this);
    m_formatters[SecondColumn] = new MiniuteFormatter(this);
    m_formatters[AMPMColumn] = new AMPMFormatter(this);
    applyStyleClass(this, QStringLiteral("TimePicker"));
    buildColumns();
}

PickerColumnFormatter *TimePicker::formatter(int role) const
{
    return role >= HourColumn && role <= AMPMColumn ? m_formatters[role].data() : nullptr;
}

int TimePicker::columnWidth(const QString &name, const QVariantList &items, PickerColumnFormatter *formatter,
                            int minimum) const
{
    QStringList texts{name};
    for (const QVariant &item : items)
        texts << (formatter ? formatter->encode(item) : item.toString());
    return std::max(minimum, PickerRow::widestText(this, texts) + 28);
}

void TimePicker::buildColumns()
{
    PickerRow::clear(this);
    m_hourButton = m_minuteButton = m_secondButton = m_amPmButton = nullptr;
    m_buttons.clear();
    m_roles.clear();

    const int minimum = m_secondVisible || m_amPmFormat ? 80 : 120;
    const QVariantList hours = m_amPmFormat ? PickerRow::range(1, 12) : PickerRow::range(0, 23);
    const QVariantList sixty = PickerRow::range(0, 59);

    const auto add = [this](int role, const QString &name, const QVariantList &items, int width) {
        auto *button = new PickerColumnButton(name, items, width, Qt::AlignCenter, m_formatters[role], this);
        button->setCursor(Qt::PointingHandCursor);
        m_buttons << button;
        m_roles << role;
        return button;
    };
    const QString hourName = tr("hour");
    const QString minuteName = tr("minute");
    m_hourButton = add(HourColumn, hourName, hours,
                       columnWidth(hourName, hours, m_formatters[HourColumn], minimum));
    m_minuteButton = add(MinuteColumn, minuteName, sixty,
                         columnWidth(minuteName, sixty, m_formatters[MinuteColumn], minimum));
    if (m_secondVisible) {
        const QString secondName = tr("second");
        m_secondButton = add(SecondColumn, secondName, sixty,
                             columnWidth(secondName, sixty, m_formatters[SecondColumn], minimum));
    }
    if (m_amPmFormat) {
        const QString amName = tr("AM");
        const QVariantList halves{0, 12};
        m_amPmButton = add(AMPMColumn, amName, halves, columnWidth(amName, halves, m_formatters[AMPMColumn], 80));
    }
    PickerRow::build(this, m_buttons);
}

void TimePicker::showTime()
{
    const bool valid = m_time.isValid();
    const QVariant hour = valid ? QVariant(m_time.hour()) : QVariant();
    if (m_hourButton)
        m_hourButton->setValue(hour);
    if (m_minuteButton)
        m_minuteButton->setValue(valid ? QVariant(m_time.minute()) : QVariant());
    if (m_secondButton)
        m_secondButton->setValue(valid ? QVariant(m_time.second()) : QVariant());
    if (m_amPmButton)
        m_amPmButton->setValue(hour);
}

void TimePicker::setTime(const QTime &time)
{
    onPanelConfirmed(time);
}

void TimePicker::onPanelConfirmed(const QTime &time)
{
    // A time is cleared only through the panel's reset.
    if (!time.isValid() || time == m_time)
        return;
    m_time = time;
    showTime();
    Q_EMIT timeChanged(m_time);
}

void TimePicker::setSecondVisible(bool visible)
{
    if (visible == m_secondVisible)
        return;
    m_secondVisible = visible;
    buildColumns();
    showTime();
}

void TimePicker::setAmPmFormat(bool enabled)
{
    if (enabled == m_amPmFormat)
        return;
    m_amPmFormat = enabled;
    PickerColumnFormatter *old = m_formatters[HourColumn];
    if (enabled)
        m_formatters[HourColumn] = new AMHourFormatter(this);
    else
        m_formatters[HourColumn] = new DigitFormatter(this);
    buildColumns();
    showTime();
    // The old hour button, still pointing at it, goes with the same deferred deletion.
    if (old)
        old->deleteLater();
}

void TimePicker::setResetEnabled(bool enabled)
{
    if (enabled == m_resetEnabled)
        return;
    m_resetEnabled = enabled;
    if (m_panel)
        m_panel->setResetEnabled(enabled);
}

void TimePicker::showPickerPanel()
{
    if (m_panel)
        m_panel->deleteLater();
    PickerPanel *panel = PickerRow::createPanel(this, QStringLiteral("TimePickerPanel"), m_buttons);
    m_panel = panel;

    const QTime shown = m_time.isValid() ? m_time : QTime::currentTime();
    for (int i = 0; i < m_roles.size(); ++i) {
        const int role = m_roles.at(i);
        int value = shown.hour();
        if (role == MinuteColumn)
            value = shown.minute();
        else if (role == SecondColumn)
            value = shown.second();
        PickerColumnFormatter *format = m_formatters[role];
        panel->setColumnValue(i, format ? format->encode(value) : QString::number(value));
    }
    panel->setResetEnabled(m_resetEnabled);

    connect(panel, &PickerPanel::confirmed, this, &TimePicker::confirmTexts);
    connect(panel, &PickerPanel::resetted, this, [this] {
        m_time = QTime();
        showTime();
    });
    PickerRow::open(this, panel);
}

void TimePicker::confirmTexts(const QStringList &texts)
{
    if (texts.size() != m_roles.size())
        return;
    int hour = 0;
    int minute = 0;
    int second = 0;
    QString half;
    for (int i = 0; i < m_roles.size(); ++i) {
        const int role = m_roles.at(i);
        PickerColumnFormatter *format = m_formatters[role];
        const QVariant decoded = format ? format->decode(texts.at(i)) : QVariant(texts.at(i));
        switch (role) {
        case HourColumn: hour = decoded.toInt(); break;
        case MinuteColumn: minute = decoded.toInt(); break;
        case SecondColumn: second = decoded.toInt(); break;
        default: half = decoded.toString(); break;
        }
    }
    if (m_amPmFormat) {
        const bool amPmFormatter = qobject_cast<AMPMFormatter *>(m_formatters[AMPMColumn].data());
        const QString pm = amPmFormatter ? AMPMFormatter::pmText() : QStringLiteral("PM");
        if (half == pm)
            hour = hour == 12 ? 12 : hour + 12;
        else if (hour == 12)
            hour = 0;
    }
    onPanelConfirmed(QTime(hour, minute, second, 0));
}

bool TimePicker::event(QEvent *event)
{
    const bool handled = QFrame::event(event);
    PickerRow::keepMarginsZero(this, event);
    return handled;
}

void TimePicker::enterEvent(QEnterEvent *event)
{
    QFrame::enterEvent(event);
    PickerRow::setState(nullptr, m_buttons, "enter", true);
}

void TimePicker::leaveEvent(QEvent *event)
{
    QFrame::leaveEvent(event);
    PickerRow::setState(nullptr, m_buttons, "enter", false);
}

void TimePicker::mousePressEvent(QMouseEvent *event)
{
    PickerRow::press(this, m_buttons, event);
}

void TimePicker::mouseReleaseEvent(QMouseEvent *event)
{
    if (PickerRow::release(this, m_buttons, event))
        showPickerPanel();
}

AMTimePicker::AMTimePicker(QWidget *parent, bool showSeconds)
    : TimePicker(parent, showSeconds, true)
{
}

} // namespace SableQt
