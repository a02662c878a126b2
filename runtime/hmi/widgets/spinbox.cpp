/*
 * Lets the operator edit a number in an integer or a decimal box, one of which exists at a time. A
 * commit reaches valueEdited, which compares it with the committed value, encodes and sends it,
 * and returns to the old value when the send fails. Properties and received values go through
 * setDisplayValue, which blocks the box's signals so that they are not taken for edits. Typing
 * sets m_editing, and until the commit received values are dropped.
 */
#include "runtime/hmi/widgets/spinbox.h"

#include "core/binding/valueconversion.h"
#include "core/command/commandencoder.h"
#include "kit/components/edit/spinbox.h"
#include "runtime/hmi/runtimecontext.h"
#include "runtime/hmi/widgets/inputcommand.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QSignalBlocker>
#include <algorithm>
#include <climits>
#include <cmath>

namespace vtl {

SpinBoxWidget::SpinBoxWidget(const WidgetMeta &meta, QWidget *parent)
    : HmiWidget(meta, parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildSpinBox(false);
}

// Keeps the present box if its kind already fits; otherwise builds the other kind, puts it in the
// old one's layout place and deletes the old one. Range, step and suffix start afresh, so
// applyProperties sets them after this call.
void SpinBoxWidget::buildSpinBox(bool decimal)
{
    if (m_box && (m_doubleBox != nullptr) == decimal)
        return;
    m_intBox = nullptr;
    m_doubleBox = nullptr;
    QAbstractSpinBox *created = nullptr;
    if (decimal) {
        m_doubleBox = new SableQt::DoubleSpinBox(this);
        connect(m_doubleBox, &QDoubleSpinBox::valueChanged, this, &SpinBoxWidget::valueEdited);
        created = m_doubleBox;
    } else {
        m_intBox = new SableQt::SpinBox(this);
        connect(m_intBox, &QSpinBox::valueChanged, this, [this](int value) { valueEdited(value); });
        created = m_intBox;
    }
    created->setObjectName(QStringLiteral("hmiNumericInput"));
    // Without tracking, valueChanged waits for the commit: typing 125 reports 125 and not 1, 12
    // and 125.
    created->setKeyboardTracking(false);
    m_editing = false;
    // textEdited fires for typing but not for setValue, so received values do not set the flag.
    if (auto *line = created->findChild<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly))
        connect(line, &QLineEdit::textEdited, this, [this] { m_editing = true; });
    connect(created, &QAbstractSpinBox::editingFinished, this, [this] { m_editing = false; });

    if (m_box) {
        // replaceWidget hands back the old layout item, which the caller owns, but leaves the old
        // box alive.
        if (QLayoutItem *item = layout()->replaceWidget(m_box, created, Qt::FindChildrenRecursively))
            delete item;
        delete m_box;
    } else {
        layout()->addWidget(created);
    }
    m_box = created;
    m_box->show();
}

void SpinBoxWidget::setDisplayValue(double value)
{
    const QSignalBlocker blocker(m_box);
    if (m_doubleBox) {
        m_doubleBox->setValue(value);
        // Read back because the box rounds and clamps: 7.26 with one decimal is stored as 7.3.
        m_committedValue = m_doubleBox->value();
    } else {
        // Half away from zero, clamped into int before the box clamps into its range.
        const double rounded = std::clamp(std::round(value), double(INT_MIN), double(INT_MAX));
        m_intBox->setValue(int(rounded));
        m_committedValue = m_intBox->value();
    }
}

void SpinBoxWidget::applyProperties()
{
    const double p = doubleProperty(QStringLiteral("value"));
    double shown = p;
    // An unchanged value property must not undo a newer value: with the property at 10 and 25
    // committed, a new suffix leaves 25, while a property of 12 shows 12.
    if (isAttached() && m_applied && p == m_lastValueProperty)
        shown = m_committedValue;
    buildSpinBox(stringProperty(QStringLiteral("numberMode")) == QStringLiteral("小数"));
    {
        const QSignalBlocker blocker(m_box);
        const QString unit = shownStringProperty(QStringLiteral("suffix"));
        const QString suffix = unit.isEmpty() ? QString() : QLatin1Char(' ') + unit;
        const double step = doubleProperty(QStringLiteral("singleStep"));
        if (m_doubleBox) {
            const int decimals = std::clamp(intProperty(QStringLiteral("decimals")), 0, 6);
            m_doubleBox->setDecimals(decimals);
            m_doubleBox->setRange(doubleProperty(QStringLiteral("minimum")), doubleProperty(QStringLiteral("maximum")));
            // Never finer than one unit of the last shown decimal.
            const double scale = std::pow(10.0, decimals);
            // With two decimals, a step of 0.004 becomes 0.01; with one decimal, 0.25 becomes 0.3.
            m_doubleBox->setSingleStep(std::max(std::round(step * scale), 1.0) / scale);
            m_doubleBox->setSuffix(suffix);
        } else {
            m_intBox->setRange(intProperty(QStringLiteral("minimum")), intProperty(QStringLiteral("maximum")));
            const double rounded = std::round(step);
            m_intBox->setSingleStep(rounded >= 2 ? int(std::min(rounded, double(INT_MAX))) : 1);
            m_intBox->setSuffix(suffix);
        }
    }
    m_lastValueProperty = p;
    m_applied = true;
    // Last, since the box clamps into the range set above.
    setDisplayValue(shown);
}

void SpinBoxWidget::setValue(const QVariant &value, const BindingSpec &)
{
    if (m_editing)
        return;
    if (m_doubleBox) {
        if (const std::optional<double> x = variantToFiniteDouble(value))
            setDisplayValue(*x);
    } else if (const std::optional<int> n = variantToInt32(value)) {
        setDisplayValue(*n);
    }
}

void SpinBoxWidget::valueEdited(double value)
{
    m_editing = false;
    if (value == m_committedValue)
        return;
    const bool sends = isAttached() && userEditSends(*this);
    // The decimal text is the shortest that reads back as the same double, so 0.1 is encoded as
    // 0.1 without trailing digits.
    const QString text = m_doubleBox ? QString::number(value, 'g', QLocale::FloatingPointShortest)
                                     : QString::number(qint64(value));
    const CommandResult result = sends ? encodeValueWithWritePoint(*this, text) : CommandResult();
    const double old = m_committedValue;
    if (sends && boolProperty(QStringLiteral("confirmBeforeSend"))) {
        setDisplayValue(old);
        // A value received while the request was open wins over the requested one.
        requestSend(result, [this, old, value] {
            if (m_committedValue == old)
                setDisplayValue(value);
        });
        return;
    }
    m_committedValue = value;
    if (!isAttached())
        return;
    runtime()->writeSlaveRegister(this, value, sends);
    if (!sends)
        return;
    if (result.nothingToSend()) {
        requestSend(result);
        return;
    }
    // A refused or failed send puts the box back on the value committed before.
    if (!sendAndTell(this, result) && m_committedValue == value)
        setDisplayValue(old);
}

} // namespace vtl
