#pragma once

#include <QObject>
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
    PickerColumnFormatter *formatter() const { return m_formatter; }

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
    PickerColumnFormatter *m_formatter;
};

} // namespace SableQt
