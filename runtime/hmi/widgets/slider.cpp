/*
 * Shows a set point between two optional range labels and sends it when the operator changes it. A
 * mouse press starts a drag, during which value changes stay local; the release sends the result
 * once, while changes made without the mouse go out at once. Both routes end in sendValue, which
 * moves the committed value and may put it back. Code that moves the slider itself first sets
 * m_updating, so that its own changes are not sent.
 */
#include "runtime/hmi/widgets/slider.h"

#include "core/binding/valueconversion.h"
#include "core/command/commandencoder.h"
#include "kit/components/basic/label.h"
#include "kit/components/basic/slider.h"
#include "runtime/hmi/runtimecontext.h"
#include "runtime/hmi/widgets/inputcommand.h"

#include <QHBoxLayout>
#include <QMouseEvent>

namespace vtl {

SliderWidget::SliderWidget(const WidgetMeta &meta, QWidget *parent)
    : HmiWidget(meta, parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    m_slider = new SableQt::Slider(this);
    m_slider->setOrientation(Qt::Horizontal);
    m_slider->setObjectName(QStringLiteral("hmiSlider"));
    m_minLabel = new SableQt::CaptionLabel(this);
    m_maxLabel = new SableQt::CaptionLabel(this);
    m_minLabel->hide();
    m_maxLabel->hide();
    layout->addWidget(m_minLabel, 0, Qt::AlignVCenter);
    layout->addWidget(m_slider, 1);
    layout->addWidget(m_maxLabel, 0, Qt::AlignVCenter);
}

// The slider clamps into its range, so the committed value is read back from it: with 0 to 100, a
// 150 is stored as 100. The previous flag is restored rather than cleared, which keeps an outer
// guard in force.
void SliderWidget::setSliderValue(int value)
{
    const bool was = m_updating;
    m_updating = true;
    m_slider->setValue(value);
    m_committedValue = m_slider->value();
    m_updating = was;
}

void SliderWidget::applyProperties()
{
    // The guard is up before the range changes, since a narrower range can move the value and emit
    // valueChanged.
    const bool was = m_updating;
    m_updating = true;
    m_slider->setRange(intProperty(QStringLiteral("minimum")), intProperty(QStringLiteral("maximum")));
    m_slider->setValue(intProperty(QStringLiteral("value")));
    m_committedValue = m_slider->value();
    m_minLabel->setText(QString::number(m_slider->minimum()));
    m_maxLabel->setText(QString::number(m_slider->maximum()));
    const bool range = boolProperty(QStringLiteral("showRange"));
    m_minLabel->setVisible(range);
    m_maxLabel->setVisible(range);
    m_updating = was;
}

void SliderWidget::onRuntimeAttached()
{
    m_slider->installEventFilter(this);
    if (QWidget *handle = static_cast<QWidget *>(m_slider->handle()))
        handle->installEventFilter(this);
    trackConnection(connect(m_slider, &QSlider::valueChanged, this, [this](int value) {
        if (!m_updating && !m_dragging)
            sendValue(value);
    }));
}

void SliderWidget::onRuntimeDetached()
{
    m_slider->removeEventFilter(this);
    if (QWidget *handle = static_cast<QWidget *>(m_slider->handle()))
        handle->removeEventFilter(this);
    // The release can no longer be seen, and a flag left set would make setValue drop later
    // values.
    m_dragging = false;
}

bool SliderWidget::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease)
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton
        && (watched == m_slider || watched == static_cast<QObject *>(m_slider->handle()))) {
        if (type == QEvent::MouseButtonPress) {
            m_dragging = true;
            // The filter runs before the slider handles the press, so this is the value from
            // before a jump: 40 dragged to 55 sends 55, and back to 40 sends nothing.
            m_dragStartValue = m_slider->value();
        } else if (m_dragging) {
            m_dragging = false;
            // The groove's jump or the drag lands between press and release: one send.
            if (m_slider->value() != m_dragStartValue)
                sendValue(m_slider->value());
        }
    }
    return HmiWidget::eventFilter(watched, event);
}

void SliderWidget::setValue(const QVariant &value, const BindingSpec &)
{
    if (m_dragging)
        return;
    if (const std::optional<int> n = variantToInt32(value))
        setSliderValue(*n);
}

void SliderWidget::sendValue(int value)
{
    const bool sends = userEditSends(*this);
    const QString text = QString::number(value);
    const CommandResult result = sends ? encodeValueWithWritePoint(*this, text) : CommandResult();
    const int old = m_committedValue;
    if (sends && boolProperty(QStringLiteral("confirmBeforeSend"))) {
        setSliderValue(old);
        // The callback applies the new value only if no received one has replaced the old one
        // while the request was open.
        requestSend(result, [this, old, value] {
            if (m_committedValue == old)
                setSliderValue(value);
        });
        return;
    }
    // Set before the send, so that the later check can tell this value from one received
    // meanwhile.
    m_committedValue = value;
    runtime()->writeSlaveRegister(this, value, sends);
    if (!sends)
        return;
    if (result.nothingToSend()) {
        requestSend(result);
        return;
    }
    // A refused or failed send puts the slider back on the value committed before.
    if (!sendAndTell(this, result) && m_committedValue == value)
        setSliderValue(old);
}

} // namespace vtl
