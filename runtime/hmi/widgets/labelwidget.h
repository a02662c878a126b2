#pragma once

#include "runtime/hmi/hmiwidget.h"

namespace SableQt {
class BodyLabel;
}

namespace vtl {

// "Label": the designer's static text, or the bound value once one arrives.
class LabelWidget : public HmiWidget
{
public:
    explicit LabelWidget(const WidgetMeta &meta, QWidget *parent = nullptr);

    void setValue(const QVariant &value, const BindingSpec &binding) override;

    SableQt::BodyLabel *label() const { return m_label; }

protected:
    void applyProperties() override;

private:
    SableQt::BodyLabel *m_label = nullptr;
};

} // namespace vtl
