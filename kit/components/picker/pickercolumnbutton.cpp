/*
 * Turns column values into display texts and back, and shows one column's value on a button. A
 * formatter's encode makes the text and its decode recovers a value from it, so a picker can pass
 * texts around and still get numbers back. The button holds a value, a name and a formatter, and
 * updateText decides what appears: the encoded value, or the name while there is no value. Style
 * properties such as hasValue and align change along with this state, followed by a repolish.
 */
#include "kit/components/picker/pickercolumnbutton.h"

#include "kit/common/stylesheet.h"

#include <QLocale>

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
    // Floating-point values are handled apart because QVariant's own conversion to an integer
    // rounds, which would turn 7.9 into 8.
    if (type == QMetaType::Double || type == QMetaType::Float)
        return QString::number(qint64(std::trunc(value.toDouble())));
    return QString::number(value.toLongLong());
}

QVariant DigitFormatter::decode(const QString &text) const
{
    // toInt gives 0 for a text that is no number.
    return text.toInt(nullptr, 10);
}

AMHourFormatter::AMHourFormatter(QObject *parent)
    : DigitFormatter(parent)
{
}

// Maps a 24-hour value to the 12-hour clock: 0 and 12 become "12", 13 becomes "1" and 23 becomes
// "11". Both 1 and 13 give "1", so the text alone does not tell morning from afternoon.
QString AMHourFormatter::encode(const QVariant &value) const
{
    const qint64 hour = DigitFormatter::encode(value).toLongLong();
    if (hour == 0 || hour == 12)
        return QStringLiteral("12");
    return QString::number(hour % 12);
}

MiniuteFormatter::MiniuteFormatter(QObject *parent)
    : DigitFormatter(parent)
{
}

QString MiniuteFormatter::encode(const QVariant &value) const
{
    // Pads to two digits, so 5 becomes "05"; longer numbers are not cut.
    return DigitFormatter::encode(value).rightJustified(2, QLatin1Char('0'));
}

AMPMFormatter::AMPMFormatter(QObject *parent)
    : PickerColumnFormatter(parent)
{
}

QString AMPMFormatter::encode(const QVariant &value) const
{
    bool ok = false;
    const int hour = value.toString().toInt(&ok);
    // A value that is no number, such as a text that already reads "PM", passes through unchanged.
    if (!ok)
        return value.toString();
    // Hours 0 to 11 are morning, and 12 already counts as afternoon.
    return hour > 11 ? pmText() : amText();
}

QString AMPMFormatter::pmText()
{
    return tr("PM");
}

QString AMPMFormatter::amText()
{
    return tr("AM");
}

MonthFormatter::MonthFormatter(QObject *parent)
    : PickerColumnFormatter(parent)
{
}

namespace {

// The order matters, as position plus one is the month number. The context string has to match the
// class's full name, because tr() in monthNames looks the translations up under it.
const char *const kMonthNames[12] = {
    QT_TRANSLATE_NOOP("SableQt::MonthFormatter", "January"),
    QT_TRANSLATE_NOOP("SableQt::MonthFormatter", "February"),
    QT_TRANSLATE_NOOP("SableQt::MonthFormatter", "March"),
    QT_TRANSLATE_NOOP("SableQt::MonthFormatter", "April"),
    QT_TRANSLATE_NOOP("SableQt::MonthFormatter", "May"),
    QT_TRANSLATE_NOOP("SableQt::MonthFormatter", "June"),
    QT_TRANSLATE_NOOP("SableQt::MonthFormatter", "July"),
    QT_TRANSLATE_NOOP("SableQt::MonthFormatter", "August"),
    QT_TRANSLATE_NOOP("SableQt::MonthFormatter", "September"),
    QT_TRANSLATE_NOOP("SableQt::MonthFormatter", "October"),
    QT_TRANSLATE_NOOP("SableQt::MonthFormatter", "November"),
    QT_TRANSLATE_NOOP("SableQt::MonthFormatter", "December")};

} // namespace

// Translates on every call, so the names follow the translator installed at that moment.
QStringList MonthFormatter::monthNames()
{
    QStringList names;
    names.reserve(12);
    for (const char *name : kMonthNames)
        names << tr(name);
    return names;
}

QString MonthFormatter::encode(const QVariant &value) const
{
    const int month = value.toInt();
    if (month >= 1 && month <= 12)
        return monthNames().at(month - 1);
    // Numbers outside 1 to 12 stay as digits, which the last step of decode can read back.
    return value.toString();
}

// Tries the most specific reading first: the translated name that encode produces, then the
// English and locale names regardless of case, and finally a plain number. "May" is found at index
// 4 and gives 5, "5" also gives 5, and a text that fits nothing gives 0.
QVariant MonthFormatter::decode(const QString &text) const
{
    const int index = int(monthNames().indexOf(text));
    if (index >= 0)
        return index + 1;
    const QLocale locale;
    const QString trimmed = text.trimmed();
    const auto matches = [&trimmed](const QString &name) {
        // Empty locale names are skipped, since they would otherwise match an empty text and
        // return a month for it.
        return !name.isEmpty() && trimmed.compare(name, Qt::CaseInsensitive) == 0;
    };
    for (int month = 1; month <= 12; ++month) {
        if (text.compare(QLatin1String(kMonthNames[month - 1]), Qt::CaseInsensitive) == 0)
            return month;
        // Both forms are tried because some languages write a month differently on its own than
        // inside a full date.
        if (matches(locale.standaloneMonthName(month, QLocale::LongFormat))
            || matches(locale.monthName(month, QLocale::LongFormat))
            || matches(locale.standaloneMonthName(month, QLocale::ShortFormat))
            || matches(locale.monthName(month, QLocale::ShortFormat)))
            return month;
    }
    return text.toInt(nullptr, 10);
}

ZhFormatter::ZhFormatter(QObject *parent)
    : PickerColumnFormatter(parent)
{
}

ZhFormatter::ZhFormatter(const QString &suffix, QObject *parent)
    : PickerColumnFormatter(parent),
      m_suffix(suffix)
{
}

QString ZhFormatter::encode(const QVariant &value) const
{
    return value.toString() + m_suffix;
}

// Removes one trailing suffix if present, so with the suffix 年 both "2024年" and "2024" give 2024.
// Anything else that is no number gives 0.
QVariant ZhFormatter::decode(const QString &text) const
{
    QString number = text;
    if (!m_suffix.isEmpty() && number.endsWith(m_suffix, Qt::CaseSensitive))
        number.chop(m_suffix.size());
    return number.toInt(nullptr, 10);
}

ZhYearFormatter::ZhYearFormatter(QObject *parent)
    : ZhFormatter(QStringLiteral("年"), parent)
{
}

ZhMonthFormatter::ZhMonthFormatter(QObject *parent)
    : ZhFormatter(QStringLiteral("月"), parent)
{
}

ZhDayFormatter::ZhDayFormatter(QObject *parent)
    : ZhFormatter(QStringLiteral("日"), parent)
{
}

// A null formatter selects the button's own pass-through one. Since m_formatter is initialised
// from m_defaultFormatter, the latter must be declared first in the class.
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
    // Clicks and hovering go to the parent widget, which treats its buttons as one surface.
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
        texts << formatter()->encode(item);
    return texts;
}

void PickerColumnButton::setName(const QString &name)
{
    // Compared before m_name is overwritten: only a button that is showing its old name takes the
    // new text, while one showing a value keeps it.
    if (text() == m_name)
        setText(name);
    m_name = name;
}

// Leaves the current value and text alone, and does not check the value against the new items.
void PickerColumnButton::setItems(const QVariantList &items)
{
    m_items = items;
}

void PickerColumnButton::setValue(const QVariant &value)
{
    m_value = value;
    updateText();
}

// Only stores the value; the button's text does not change.
void PickerColumnButton::setInitialValue(const QVariant &value)
{
    m_initialValue = value;
}

void PickerColumnButton::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    // Left is tested before right, and flags containing neither count as centred.
    if (alignment & Qt::AlignLeft)
        setProperty("align", QStringLiteral("left"));
    else if (alignment & Qt::AlignRight)
        setProperty("align", QStringLiteral("right"));
    else
        setProperty("align", QStringLiteral("center"));
    // Qt does not reapply property-based style rules by itself when a dynamic property changes.
    repolish(this);
}

void PickerColumnButton::setFormatter(PickerColumnFormatter *formatter)
{
    // Null returns to the button's own formatter. The value is kept and merely encoded anew.
    m_formatter = formatter ? formatter : m_defaultFormatter;
    updateText();
}

void PickerColumnButton::updateText()
{
    // An empty QVariant means no value, whereas 0 is a value and gets encoded.
    const bool hasValue = m_value.isValid() && !m_value.isNull();
    setText(hasValue ? formatter()->encode(m_value) : m_name);
    setProperty("hasValue", hasValue);
    repolish(this);
}

} // namespace SableQt
