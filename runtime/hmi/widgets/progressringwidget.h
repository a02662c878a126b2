#pragma once

#include "runtime/hmi/hmiwidget.h"

namespace SableQt {
class BodyLabel;
class ProgressRing;
} // namespace SableQt

namespace vtl {

// "ProgressRingDisplay": the kit ring with a caption below it.
class ProgressRingWidget : public HmiWidget
{
public:
    explicit ProgressRingWidget(const WidgetMeta &meta, QWidget *parent = nullptr);

    void setValue(const QVariant &value, const BindingSpec &binding) override;

    SableQt::ProgressRing *ring() const { return m_ring; }
    SableQt::BodyLabel *caption() const { return m_caption; }

protected:
    void applyProperties() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    SableQt::ProgressRing *m_ring = nullptr;
    SableQt::BodyLabel *m_caption = nullptr;
};

} // namespace vtl
