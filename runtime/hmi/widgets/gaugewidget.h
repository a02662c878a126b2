#pragma once

#include "core/catalog/colorrange.h"
#include "gui/elidedwidgets.h"
#include "kit/common/laidouttext.h"
#include "runtime/hmi/hmiwidget.h"

#include <QRectF>

namespace vtl {

// The dial's measures for a widget size.
struct GaugeGeometry
{
    double arcWidth = 0;  // t
    double diameter = 0;  // d
    QRectF arcRect;       // d × d, centred, 4 px below the middle
    int valuePixelSize = 0;
    int unitPixelSize = 0; // also the title's
};

GaugeGeometry gaugeGeometry(int width, int height);
// Where the title goes in a widget of that size, for a title line that high: below the ends
// of the arc (their round caps included), across the widget. Where that leaves less than a
// line, on the widget's bottom edge between the arc's ends.
QRectF gaugeTitleRect(const GaugeGeometry &g, int width, int height, double lineHeight);
// Angles in degrees (Qt's counter-clockwise convention, 225 at the minimum) of the tick
// marks: one per range bound strictly inside minimum .. maximum; none when the scale is empty.
QList<double> gaugeTickAngles(const QList<ColorRange> &ranges, double minimum, double maximum);

// "GaugeMeter": a 270-degree arc without needle, the value in the middle, unit and title
// below, coloured by ranges with tick marks at their bounds.
class GaugeWidget : public HmiWidget
{
public:
    explicit GaugeWidget(const WidgetMeta &meta, QWidget *parent = nullptr);

    void setValue(const QVariant &value, const BindingSpec &binding) override;

    double value() const { return m_value; }
    bool isValid() const { return m_valid; }
    // The text drawn in the middle.
    QString valueText() const;
    // The title as drawn: cut on the right with an ellipsis where it does not fit.
    QString shownTitle() const;
    QRectF titleRect() const;

protected:
    void applyProperties() override;
    void applyDataState(vtl::HmiWidget::DataState state) override;
    void paintEvent(QPaintEvent *event) override;
    // A cut title shows whole as tool tip over it.
    bool event(QEvent *event) override;

private:
    QFont smallFont() const;

    double m_value = 0;
    QList<ColorRange> m_colorRanges;
    bool m_valid = true;
    // The title as cut at the last paint: a new reading leaves it as it was.
    ElidedText m_title;
    // Each text as laid out at the last paint: a new reading lays out its value alone.
    SableQt::LaidOutText m_valueLine;
    SableQt::LaidOutText m_unitLine;
    SableQt::LaidOutText m_titleLine;
    SableQt::KeptAdvance m_valueAdvance;
};

} // namespace vtl
