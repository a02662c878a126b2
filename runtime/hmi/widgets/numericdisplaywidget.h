#pragma once

#include "core/catalog/colorrange.h"
#include "core/project/valuemaps.h"
#include "runtime/hmi/hmiwidget.h"

class QBoxLayout;

namespace SableQt {
class BodyLabel;
class CaptionLabel;
class InfoBadge;
} // namespace SableQt

namespace vtl {

class NumericBadge;
class NumericValueLabel;
class NumericValueSlot;

// "NumericDisplay": a card with title, value and unit ("数值"), or a coloured status badge
// ("状态徽标"); numbers are formatted and coloured by ranges, or mapped to state texts.
class NumericDisplayWidget : public HmiWidget
{
public:
    explicit NumericDisplayWidget(const WidgetMeta &meta, QWidget *parent = nullptr);

    void setValue(const QVariant &value, const BindingSpec &binding) override;

    QVariant value() const { return m_value; }
    SableQt::CaptionLabel *titleLabel() const { return m_titleLabel; }
    SableQt::BodyLabel *valueLabel() const;
    SableQt::InfoBadge *badge() const;
    SableQt::CaptionLabel *unitLabel() const { return m_unitLabel; }
    SableQt::CaptionLabel *thresholdsLabel() const { return m_thresholdsLabel; }
    // The colour the value is shown in now.
    QColor valueColor() const { return m_valueColor; }
    // The whole value text; the value label shows it cut on the right when it does not fit.
    QString valueText() const { return m_valueText; }

protected:
    void applyProperties() override;
    void applyDataState(vtl::HmiWidget::DataState state) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void formatIndicatorValue(const QVariant &value);
    void fitValueFont();
    void updateThresholds();
    // The contents rect less the layout's margins.
    QRect availableRect() const;

    QVariant m_value;
    EnumMap m_mappingRows;
    QList<ColorRange> m_colorRanges;
    QColor m_valueColor;
    QString m_valueText;
    QBoxLayout *m_layout = nullptr;
    SableQt::CaptionLabel *m_titleLabel = nullptr;
    NumericValueLabel *m_valueLabel = nullptr;
    NumericValueSlot *m_valueSlot = nullptr;
    NumericBadge *m_badge = nullptr;
    SableQt::CaptionLabel *m_unitLabel = nullptr;
    SableQt::CaptionLabel *m_thresholdsLabel = nullptr;
};

} // namespace vtl
