#pragma once

// The plot of the realtime chart: the kit draws the live curves, this class adds the dashed
// compare curves, the red measurement cursor and the automatic fit of both axes to the data
// for as long as the user has not zoomed or panned away.
#include "runtime/hmi/charts/chartviewport.h"

#include <QColor>
#include <QList>
#include <QPolygonF>

namespace vtl {

class ChartPlot : public ChartViewport
{
public:
    // The kit's ranges as the last fit left them.
    struct FitRange
    {
        double xMinimum = 0;
        double xMaximum = 0;
        double yMinimum = 0;
        double yMaximum = 0;
    };

    explicit ChartPlot(QWidget *parent = nullptr);

    // Fits the axes while auto-fit is on; repaints the plot area within its frame in every
    // case, and the axes too where a range changed. The chart calls it after refilling the
    // lists below.
    void fitToData();

    // Value i of every list lies at x = i.
    QPolygonF comparePolyline(const QList<double> &values, const QRectF &rect) const;
    double yToPosition(double y, const QRectF &rect) const;

    bool autoFit() const { return m_autoFit; }
    FitRange fitRange() const { return m_fitRange; }

    // Filled by the chart at every refresh. curveSamples follows the kit series (index =
    // series index) and serves the fit only; compareColors and compareHidden may be shorter
    // than compareCurves (a missing colour draws with the default pen colour, a missing
    // flag counts as shown).
    QList<QList<double>> curveSamples;
    QList<QList<double>> compareCurves;
    QList<QColor> compareColors;
    QList<bool> compareHidden;

protected:
    void drawPlot(QPainter &painter) override;

private:
    void onRangeChanged();
    bool isCompareHidden(int index) const;

    bool m_autoFit = true;
    bool m_applyingFit = false;
    FitRange m_fitRange;
};

} // namespace vtl
