#include "kit/components/picker/pickercolumnbutton.h"

#include "kit/common/stylesheet.h"

#include <cmath>

namespace SableQt {

PickerColumnFormatter::PickerColumnFormatter(QObject *parent)
    : QObject(parent)
{
}

QString PickerColumnFormatter::encode(const QVariant &value) const
{
    return value.toString();
}

QVariant PickerColumnFormatter::decode(const QString &text) const
{
    return text;
}

DigitFormatter::DigitFormatter(QObject *parent)
    : PickerColumnFormatter(parent)
{
}

QString DigitFormatter::encode(const QVariant &value) const
{
    // The integer part: 7.9 shows as 7, as a whole-number column would.
    const int type = value.metaType().id();
    if (type == QMetaType::Double || type == QMetaType::Float)
        return QString::number(qint64(std::trunc(value.toDouble())));
    return QString::number(value.toLongLong());
}

QVariant DigitFormatter::decode(const QString &text) const
{
    // toInt gives 0 for a text that is no number.
    return text.toInt(nullptr, 10);
}

PickerColumnButton::PickerColumnButton(const QString &name, const QVariantList &items, int width,
                                       Qt::Alignment alignment, PickerColumnFormatter *formatter, QWidget *parent)
    : QPushButton(name, parent),
      m_name(name),
      m_items(items),
      m_defaultFormatter(new PickerColumnFormatter(this)),
      m_formatter(formatter ? formatter : m_defaultFormatter)
{
    setObjectName(QStringLiteral("pickerButton"));
    setProperty("hasBorder", false);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(width, 30);
    updateText();
    setAlignment(alignment);
    updateText();
}

QStringList PickerColumnButton::items() const
{
    QStringList texts;
    texts.reserve(m_items.size());
    for (const QVariant &item : m_items)
        texts << m_formatter->encode(item);
    return texts;
}

void PickerColumnButton::setName(const QString &name)
{
    if (text() == m_name)
        setText(name);
    m_name = name;
}

void PickerColumnButton::setItems(const QVariantList &items)
{
    m_items = items;
}

void PickerColumnButton::setValue(const QVariant &value)
{
    m_value = value;
    updateText();
}

void PickerColumnButton::setInitialValue(const QVariant &value)
{
    m_initialValue = value;
}

void PickerColumnButton::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    if (alignment & Qt::AlignLeft)
        setProperty("align", QStringLiteral("left"));
    else if (alignment & Qt::AlignRight)
        setProperty("align", QStringLiteral("right"));
    else
        setProperty("align", QStringLiteral("center"));
    repolish(this);
}

void PickerColumnButton::setFormatter(PickerColumnFormatter *formatter)
{
    m_formatter = formatter ? formatter : m_defaultFormatter;
    updateText();
}

void PickerColumnButton::updateText()
{
    const bool hasValue = m_value.isValid() && !m_value.isNull();
    setText(hasValue ? m_formatter->encode(m_value) : m_name);
    setProperty("hasValue", hasValue);
    repolish(this);
}

} // namespace SableQt
