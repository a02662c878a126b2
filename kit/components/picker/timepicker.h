#pragma once

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTime>

namespace SableQt {

class PickerColumnButton;
class PickerColumnFormatter;
class PickerPanel;

// A framed row of hour, minute, optional second and optional AM/PM segments showing a time of day;
// a click opens a picker panel whose confirmation sets the time.
class TimePicker : public QFrame
{
    Q_OBJECT
    Q_PROPERTY(QTime time READ time WRITE setTime NOTIFY timeChanged)
    Q_PROPERTY(bool secondVisible READ isSecondVisible WRITE setSecondVisible)
    Q_PROPERTY(bool amPmFormat READ isAmPmFormat WRITE setAmPmFormat)
    Q_PROPERTY(bool resetEnabled READ isResetEnabled WRITE setResetEnabled)

public:
    // The column roles, in the order of a full row.
    enum ColumnRole { HourColumn = 0, MinuteColumn = 1, SecondColumn = 2, AMPMColumn = 3 };

    Q_INVOKABLE explicit TimePicker(QWidget *parent = nullptr, bool showSeconds = false, bool isAMPM = false);

    QTime time() const { return m_time; }
    // Same as a confirmation: a null or invalid time is ignored.
    void setTime(const QTime &time);
    bool isSecondVisible() const { return m_secondVisible; }
    void setSecondVisible(bool visible);
    bool isAmPmFormat() const { return m_amPmFormat; }
    void setAmPmFormat(bool enabled);
    bool isResetEnabled() const { return m_resetEnabled; }
    void setResetEnabled(bool enabled);

    // The buttons shown, in row order, and their roles.
    QList<PickerColumnButton *> columnButtons() const { return m_buttons; }
    QList<int> columnRoles() const { return m_roles; }
    // The formatter of a role; null once destroyed.
    PickerColumnFormatter *formatter(int role) const;

Q_SIGNALS:
    void timeChanged(const QTime &time);

public Q_SLOTS:
    void showPickerPanel();
    void onPanelConfirmed(const QTime &time);

protected:
    bool event(QEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void buildColumns();
    void showTime();
    void confirmTexts(const QStringList &texts);
    int columnWidth(const QString &name, const QVariantList &items, PickerColumnFormatter *formatter,
                    int minimum) const;

    QTime m_time;
    bool m_secondVisible;
    bool m_amPmFormat;
    bool m_resetEnabled = false;
    QPointer<PickerColumnFormatter> m_formatters[4];
    PickerColumnButton *m_hourButton = nullptr;
    PickerColumnButton *m_minuteButton = nullptr;
    PickerColumnButton *m_secondButton = nullptr;
    PickerColumnButton *m_amPmButton = nullptr;
    QList<PickerColumnButton *> m_buttons;
    QList<int> m_roles;
    QPointer<PickerPanel> m_panel;
};

// The 12-hour time picker.
class AMTimePicker : public TimePicker
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit AMTimePicker(QWidget *parent = nullptr, bool showSeconds = false);
};

} // namespace SableQt
