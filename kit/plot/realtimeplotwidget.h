#pragma once

// The kit's multi-series live plot: takes samples at any rate, follows the newest data, scales y
// to what is shown, repaints at a limited frame rate when much is drawn, and lets the user zoom,
// pan, inspect and export the data.
#include "kit/plot/plotrender.h"
#include "kit/plot/plotseries.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <memory>

class QPainter;
class QTimer;

namespace SableQt {

class CurveLayer;
class SmoothCurveLayer;

class RealtimePlotWidget : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int capacity READ capacity WRITE setCapacity NOTIFY capacityChanged)
    Q_PROPERTY(int sampleCount READ sampleCount NOTIFY samplesChanged)
    Q_PROPERTY(int seriesCount READ seriesCount NOTIFY seriesChanged)
    Q_PROPERTY(int maximumVisiblePoints READ maximumVisiblePoints WRITE setMaximumVisiblePoints NOTIFY rangeChanged)
    Q_PROPERTY(double visibleSpan READ visibleSpan WRITE setVisibleSpan NOTIFY rangeChanged)
    Q_PROPERTY(double xMinimum READ xMinimum WRITE setXMinimum NOTIFY rangeChanged)
    Q_PROPERTY(double xMaximum READ xMaximum WRITE setXMaximum NOTIFY rangeChanged)
    Q_PROPERTY(double yMinimum READ yMinimum WRITE setYMinimum NOTIFY rangeChanged)
    Q_PROPERTY(double yMaximum READ yMaximum WRITE setYMaximum NOTIFY rangeChanged)
    Q_PROPERTY(bool autoScroll READ autoScroll WRITE setAutoScroll NOTIFY interactionChanged)
    Q_PROPERTY(bool autoYRange READ autoYRange WRITE setAutoYRange NOTIFY rangeChanged)
    Q_PROPERTY(bool gridVisible READ gridVisible WRITE setGridVisible NOTIFY appearanceChanged)
    Q_PROPERTY(bool fillVisible READ fillVisible WRITE setFillVisible NOTIFY appearanceChanged)
    Q_PROPERTY(bool pointsVisible READ pointsVisible WRITE setPointsVisible NOTIFY appearanceChanged)
    Q_PROPERTY(bool crosshairVisible READ crosshairVisible WRITE setCrosshairVisible NOTIFY appearanceChanged)
    Q_PROPERTY(bool legendVisible READ legendVisible WRITE setLegendVisible NOTIFY appearanceChanged)
    Q_PROPERTY(bool valueTagsVisible READ valueTagsVisible WRITE setValueTagsVisible NOTIFY appearanceChanged)
    Q_PROPERTY(QColor curveColor READ curveColor WRITE setCurveColor NOTIFY appearanceChanged)
    Q_PROPERTY(int refreshRate READ refreshRate WRITE setRefreshRate NOTIFY refreshRateChanged)

public:
    explicit RealtimePlotWidget(QWidget *parent = nullptr);
    ~RealtimePlotWidget() override;

    QSize sizeHint() const override { return QSize(680, 320); }
    QSize minimumSizeHint() const override { return QSize(220, 140); }

    int capacity() const { return m_capacity; }
    int sampleCount() const;
    int seriesCount() const { return int(m_series.size()); }
    int maximumVisiblePoints() const { return m_maximumVisiblePoints; }
    double visibleSpan() const { return m_visibleSpan; }
    double xMinimum() const { return m_xMinimum; }
    double xMaximum() const { return m_xMaximum; }
    double yMinimum() const { return m_yMinimum; }
    double yMaximum() const { return m_yMaximum; }
    bool autoScroll() const { return m_autoScroll; }
    bool autoYRange() const { return m_autoYRange; }
    bool gridVisible() const { return m_gridVisible; }
    bool fillVisible() const { return m_fillVisible; }
    bool pointsVisible() const { return m_pointsVisible; }
    bool crosshairVisible() const { return m_crosshairVisible; }
    bool legendVisible() const { return m_legendVisible; }
    bool valueTagsVisible() const { return m_valueTagsVisible; }
    QColor curveColor() const { return colorForSeries(0); }
    int refreshRate() const { return m_refreshRate; }
    bool isSeriesVisible(int seriesIndex) const;

    // Read access for the application's plots and the tests; the widget owns the records.
    const QList<PlotSeries> &seriesData() const { return m_series; }
    QColor colorForSeries(int index) const;
    QRectF plotArea() const;
    double effectiveXMinimum() const;
    double effectiveXMaximum() const;
    void effectiveYRange(double xLo, double xHi, double *yMin, double *yMax) const;
    int repaintInterval() const;
    bool isRepaintPending() const { return m_repaintPending; }
    // How many axis labels have been measured to know what a new range repaints (for the tests).
    int axisLabelMeasurements() const { return m_labelMeasurements; }
    // How many labels of an axis the paints have drawn (for the tests).
    int axisLabelsDrawn(Qt::Orientation axis) const { return m_labelsDrawn[axis == Qt::Horizontal ? 0 : 1]; }
    // Writes the data of every series; false when the file cannot be written.
    bool writeCsv(const QString &path) const;
    // Writes a PNG picture of the whole widget; false when the file cannot be written.
    bool writeImage(const QString &path);

Q_SIGNALS:
    void samplesChanged();
    void capacityChanged(int capacity);
    void seriesChanged();
    void rangeChanged();
    void appearanceChanged();
    void interactionChanged();
    void refreshRateChanged(int refreshRate);
    void crosshairMoved(QPointF point);

public Q_SLOTS:
    int addSeries(const QString &name = QString(), const QColor &color = QColor());
    void removeSeries(int seriesIndex);
    void clearSeries();
    void setSeriesName(int seriesIndex, const QString &name);
    void setSeriesColor(int seriesIndex, const QColor &color);
    void setSeriesVisible(int seriesIndex, bool visible);
    void setCapacity(int capacity);
    void setMaximumVisiblePoints(int count);
    void setVisibleSpan(double span);
    void setXRange(double minimum, double maximum);
    void setXMinimum(double minimum);
    void setXMaximum(double maximum);
    void setYRange(double minimum, double maximum);
    void setYMinimum(double minimum);
    void setYMaximum(double maximum);
    void setAutoScroll(bool enabled);
    void setAutoYRange(bool enabled);
    void setGridVisible(bool visible);
    void setFillVisible(bool visible);
    void setPointsVisible(bool visible);
    void setCrosshairVisible(bool visible);
    void setLegendVisible(bool visible);
    void setValueTagsVisible(bool visible);
    void setCurveColor(const QColor &color);
    void setRefreshRate(int framesPerSecond);
    void appendSample(double y);
    void appendSample(int seriesIndex, double y);
    void appendSamples(const QList<qreal> &samples);
    void appendSamples(int seriesIndex, const QList<qreal> &samples);
    void appendSamples(const QList<QList<qreal>> &seriesSamples);
    void appendPoint(double x, double y);
    void appendPoint(int seriesIndex, double x, double y);
    void setSamples(const QList<qreal> &samples);
    void setSamples(int seriesIndex, const QList<qreal> &samples);
    void clear();
    void resetView();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

    // Paints the whole plot, in the widget's units, on a painter of the widget or of its
    // canvas; a plot that draws more or otherwise overrides this, not paintEvent, since the
    // canvas covers most of the widget.
    virtual void drawPlot(QPainter &painter);
    // Repaints the part of the widget given: what lies on the canvas through the canvas alone.
    void repaintPart(const QRegion &region);
    // The rounded panel's colour in the effective theme.
    QColor panelColor() const;
    // The plot area within its frame line, where the grid and the curves are drawn, clipped:
    // all that samples and ranges change there. The frame and the axis lines stay as they are,
    // and a widget lying over them, as over a plot on a scaled page, shares pixels with them.
    QRect dataArea() const;
    // Whether the plot area is large enough to be drawn: a smaller plot shows its panel alone,
    // and neither samples nor ranges change a pixel of it. A plot drawing an area of its own
    // says when it draws it.
    virtual bool areaShown() const;

private:
    class Canvas;

    bool validIndex(int index) const { return index >= 0 && index < m_series.size(); }
    // Appends to series 0 on a plot without series first add "Series 1".
    bool prepareSeries(int seriesIndex);
    bool appendToSeries(int seriesIndex, double x, double y, bool bump);
    int appendValues(int seriesIndex, const QList<qreal> &values);
    void scheduleRepaint();
    // What new samples repaint: the plot area's inside while nothing outside it follows them
    // (ranges of their own, no value tags, legend or crosshair box), else the whole widget;
    // nothing where the area is not drawn. On a scaled page a repaint of the whole widget
    // reaches the pixels of whatever lies beside it.
    QRect sampleRepaintRect() const;
    // Where the paint puts the labels of one axis for the ranges as they are set.
    QRectF axisLabelBounds(Qt::Orientation axis) const;
    // A label's width in the widget's font, measured once per text while the font stays.
    double axisLabelWidth(const QString &text) const;
    double axisLabelHeight() const;
    // The kept label widths and height belong to the font they were measured in.
    void followLabelFont() const;
    // What a new range of one axis repaints: the plot area's inside and that axis's labels,
    // before and after, while nothing else outside the area follows the range; else the whole
    // widget.
    QRegion rangeRepaintRegion(Qt::Orientation axis, const QRectF &labelsBefore) const;
    PlotRanges shownRanges() const;
    // Whether a paint on the painter shows any pixel of the box, in the widget's units.
    static bool paintReaches(QPainter &painter, const QRectF &box);
    void drawLegend(QPainter &painter, const QRectF &plot);
    void showContextMenu(const QPoint &globalPos);
    void viewAll();
    void exportImage();
    void exportCsv();
    void reportExportFailure(const QString &path);
    QString promptSavePath(const QString &title, const QString &suffix, const QString &filter);
    QString defaultExportPath(const QString &suffix) const;
    QString defaultExportDirectory() const;

    QList<PlotSeries> m_series;
    QList<QRectF> m_legendRects;
    QList<QPointF> m_fillOutline; // reused by every paint
    QList<QPointF> m_devicePath;  // likewise
    std::unique_ptr<CurveLayer> m_curveLayer;
    std::unique_ptr<SmoothCurveLayer> m_smoothLayer;
    QImage m_panelImage; // the rounded panel at the widget's size
    QColor m_panelColor;
    QTimer *m_repaintTimer = nullptr;
    Canvas *m_canvas = nullptr;
    mutable QHash<QString, double> m_labelWidths; // in m_labelFont
    mutable QFont m_labelFont;
    mutable double m_labelHeight = 0;
    mutable bool m_labelFontKnown = false;
    mutable int m_labelMeasurements = 0;
    int m_labelsDrawn[2] = {0, 0}; // x, y
    int m_capacity = 120000;
    int m_refreshRate = 60;
    int m_maximumVisiblePoints = 10000;
    double m_visibleSpan = 9999.0;
    double m_xMinimum = 0.0;
    double m_xMaximum = 9999.0;
    double m_yMinimum = -1.0;
    double m_yMaximum = 1.0;
    bool m_autoScroll = true;
    bool m_autoYRange = true;
    bool m_gridVisible = true;
    bool m_fillVisible = true;
    bool m_pointsVisible = false;
    bool m_crosshairVisible = true;
    bool m_legendVisible = true;
    bool m_valueTagsVisible = true;
    bool m_repaintPending = false;
    QColor m_curveColor;
    bool m_panning = false;
    bool m_rightPressed = false;
    bool m_zoomDragging = false;
    bool m_suppressContextMenu = false;
    bool m_crosshairActive = false;
    QPointF m_crosshairPos;
    QPointF m_panPressPos;
    double m_panStartXMin = 0;
    double m_panStartXMax = 0;
    double m_panStartYMin = 0;
    double m_panStartYMax = 0;
    QPointF m_zoomPressPos;
    double m_zoomAnchorX = 0;
    double m_zoomAnchorY = 0;
    double m_zoomStartXMin = 0;
    double m_zoomStartXMax = 0;
    double m_zoomStartYMin = 0;
    double m_zoomStartYMax = 0;
};

} // namespace SableQt
