#pragma once

#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QVariant>

namespace SableQt {

// Turns a picker column's values into texts and back: the plain form is the string itself.
class PickerColumnFormatter : public QObject
{
    Q_OBJECT

public:
    explicit PickerColumnFormatter(QObject *parent = nullptr);

    Q_INVOKABLE virtual QString encode(const QVariant &value) const;
    Q_INVOKABLE virtual QVariant decode(const QString &text) const;
};

// Whole numbers in decimal; a text that is no number decodes to 0.
class DigitFormatter : public PickerColumnFormatter
{
    Q_OBJECT

public:
    explicit DigitFormatter(QObject *parent = nullptr);

    QString encode(const QVariant &value) const override;
    QVariant decode(const QString &text) const override;
};

// Hours of a 12-hour column: 0 and 12 show as "12", every other hour as its remainder by 12.
class AMHourFormatter : public DigitFormatter
{
    Q_OBJECT

public:
    explicit AMHourFormatter(QObject *parent = nullptr);

    QString encode(const QVariant &value) const override;
};

// Minutes and seconds, two digits at least ("05").
class MiniuteFormatter : public DigitFormatter
{
    Q_OBJECT

public:
    explicit MiniuteFormatter(QObject *parent = nullptr);

    QString encode(const QVariant &value) const override;
};

// The AM/PM column: an hour above 11 is "PM", any other hour "AM" (translated); a value that is no
// number shows as its own text. Texts decode as themselves.
class AMPMFormatter : public PickerColumnFormatter
{
    Q_OBJECT

public:
    explicit AMPMFormatter(QObject *parent = nullptr);

    QString encode(const QVariant &value) const override;
    // The translated "PM", which the time picker compares decoded texts with.
    static QString pmText();
    static QString amText();
};

// Months 1 to 12 as their (translated) names; decodes names, the locale's long and short names and
// plain numbers back to the month number.
class MonthFormatter : public PickerColumnFormatter
{
    Q_OBJECT

public:
    explicit MonthFormatter(QObject *parent = nullptr);

    QString encode(const QVariant &value) const override;
    QVariant decode(const QString &text) const override;
    // Built afresh each time, so a language switched at run time shows at the next use.
    static QStringList monthNames();
};

// A value followed by a fixed suffix ("2024年"); decoding drops the suffix and reads the number.
class ZhFormatter : public PickerColumnFormatter
{
    Q_OBJECT

public:
    explicit ZhFormatter(QObject *parent = nullptr);

    QString suffix() const { return m_suffix; }
    QString encode(const QVariant &value) const override;
    QVariant decode(const QString &text) const override;

protected:
    ZhFormatter(const QString &suffix, QObject *parent);

private:
    QString m_suffix;
};

class ZhYearFormatter : public ZhFormatter
{
    Q_OBJECT

public:
    explicit ZhYearFormatter(QObject *parent = nullptr);
};

class ZhMonthFormatter : public ZhFormatter
{
    Q_OBJECT

public:
    explicit ZhMonthFormatter(QObject *parent = nullptr);
};

class ZhDayFormatter : public ZhFormatter
{
    Q_OBJECT

public:
    explicit ZhDayFormatter(QObject *parent = nullptr);
};

// One segment of a time or date picker's face (hour, minute, AM/PM ...): its name until a value
// is set, then the value's text. The picker around it takes the mouse.
class PickerColumnButton : public QPushButton
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName)
    Q_PROPERTY(QVariant value READ value WRITE setValue)
    Q_PROPERTY(QVariant initialValue READ initialValue WRITE setInitialValue)
    Q_PROPERTY(Qt::Alignment alignment READ alignment WRITE setAlignment)

public:
    PickerColumnButton(const QString &name, const QVariantList &items, int width,
                       Qt::Alignment alignment = Qt::AlignLeft, PickerColumnFormatter *formatter = nullptr,
                       QWidget *parent = nullptr);

    QString name() const { return m_name; }
    QVariant value() const { return m_value; }
    QVariant initialValue() const { return m_initialValue; }
    Qt::Alignment alignment() const { return m_alignment; }
    // The items through the formatter, in order.
    QStringList items() const;
    // Never null: a formatter destroyed while in use gives way to the plain one.
    PickerColumnFormatter *formatter() const { return m_formatter ? m_formatter.data() : m_defaultFormatter; }

public Q_SLOTS:
    void setName(const QString &name);
    void setItems(const QVariantList &items);
    void setValue(const QVariant &value);
    void setInitialValue(const QVariant &value);
    void setAlignment(Qt::Alignment alignment);
    // Null selects the plain formatter.
    void setFormatter(SableQt::PickerColumnFormatter *formatter);

private:
    void updateText();

    QString m_name;
    QVariantList m_items;
    QVariant m_value;
    QVariant m_initialValue;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    PickerColumnFormatter *m_defaultFormatter;
    QPointer<PickerColumnFormatter> m_formatter;
};

} // namespace SableQt
