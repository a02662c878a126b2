#pragma once

#include "core/catalog/colorrange.h"
#include "runtime/hmi/hmiwidget.h"

namespace SableQt {
class ProgressBar;
}

namespace vtl {

// "ProgressBar": the kit bar coloured by ranges, with small ticks at the range bounds and
// a muted grey while the data is waiting, stale or not a number.
class ProgressBarWidget : public HmiWidget
{
public:
    explicit ProgressBarWidget(const WidgetMeta &meta, QWidget *parent = nullptr);

    void setValue(const QVariant &value, const BindingSpec &binding) override;

    SableQt::ProgressBar *bar() const { return m_bar; }
    bool isValid() const { return m_valid; }
    // X positions (in this widget) of the tick marks at the range bounds.
    QList<int> tickPositions() const;

protected:
    void applyProperties() override;
    void applyDataState(vtl::HmiWidget::DataState state) override;
    void paintEvent(QPaintEvent *event) override;

private:
    SableQt::ProgressBar *m_bar = nullptr;
    QList<ColorRange> m_colorRanges;
    double m_value = 0;
    bool m_valid = false;
};

} // namespace vtl
