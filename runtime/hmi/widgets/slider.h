/*
 * Declares a slider input whose flags separate the operator's changes from those made by code and
 * hold off received values during a drag.
 */
#pragma once

#include "runtime/hmi/hmiwidget.h"

namespace SableQt {
class CaptionLabel;
class Slider;
} // namespace SableQt

namespace vtl {

// "Slider": a numeric set point sent once per drag or click; received values wait while
// the operator drags.
class SliderWidget : public HmiWidget
{
    Q_OBJECT

public:
    explicit SliderWidget(const WidgetMeta &meta, QWidget *parent = nullptr);

    void setValue(const QVariant &value, const BindingSpec &binding) override;

    SableQt::Slider *slider() const { return m_slider; }
    SableQt::CaptionLabel *minLabel() const { return m_minLabel; }
    SableQt::CaptionLabel *maxLabel() const { return m_maxLabel; }
    int committedValue() const { return m_committedValue; }
    bool isDragging() const { return m_dragging; }

protected:
    void applyProperties() override;
    void onRuntimeAttached() override;
    void onRuntimeDetached() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void sendValue(int value);
    void setSliderValue(int value);

    SableQt::Slider *m_slider = nullptr;
    SableQt::CaptionLabel *m_minLabel = nullptr;
    SableQt::CaptionLabel *m_maxLabel = nullptr;
    // True while code moves the slider, so that valueChanged does not send.
    bool m_updating = false;
    bool m_dragging = false;
    // Value at the mouse press; the release sends only if the slider has left it.
    int m_dragStartValue = 0;
    // Value the slider stands on outside an edit; sendValue keeps the earlier one to return to.
    int m_committedValue = 0;
};

} // namespace vtl
