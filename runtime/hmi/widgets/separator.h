#pragma once

#include "runtime/hmi/hmiwidget.h"

namespace vtl {

// "Separator": a thin grey line across the middle, vertical when `orientation` is "vertical".
class SeparatorWidget : public HmiWidget
{
public:
    explicit SeparatorWidget(const WidgetMeta &meta, QWidget *parent = nullptr);

protected:
    void applyProperties() override;
    void paintEvent(QPaintEvent *event) override;
};

} // namespace vtl
