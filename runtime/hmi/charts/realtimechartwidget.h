#pragma once

// The live chart of a running page: up to eight curves, each with a binding of its own. Every
// value goes through the curve's own source arbitration into the curve's history on disk; the
// plot shows the newest display points and refreshes at most every 33 ms. The full history can
// be saved as a curve file, and curve files can be loaded as dashed compare curves.
#include "core/binding/bindingspec.h"
#include "runtime/hmi/hmiwidget.h"
#include "runtime/sourcearbiter.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QTimer;

namespace SableQt {
class CaptionLabel;
class LineEdit;
class ToolButton;
} // namespace SableQt

namespace vtl {

class ChartHeader;
class ChartHistory;
class ChartPlot;
class CanLink;
class Link;
struct CanFrame;
struct ModbusReadBlock;
namespace S7 {
struct Sample;
}

struct ChartCurve
{
    QString name;
    std::optional<BindingSpec> binding; // empty: no binding, or its source did not resolve
    SourceArbiter sourceState;
    int quality = 0; // PointQuality of the last reading
};

struct CompareCurve
{
    QString name;
    QList<double> values;
};

// %.4g: the legend's number text.
QString formatChartNumber(double value);

class RealtimeChartWidget : public HmiWidget
{
public:
    RealtimeChartWidget(const WidgetMeta &meta, QWidget *parent = nullptr);
    ~RealtimeChartWidget() override;

    ChartHeader *header() const { return m_header; }
    ChartPlot *plot() const { return m_plot; }
    QString statusText() const;
    int displayPoints() const { return m_displayPoints; }
    bool isPaused() const { return m_paused; }
    int curveCount() const { return int(m_curves.size()); }
    const ChartCurve &curve(int index) const { return m_curves.at(size_t(index)); }
    const ChartHistory *history(int index) const;
    const QList<CompareCurve> &comparisons() const { return m_comparisons; }
    bool hasCanSignalCurves() const { return m_hasCanSignalCurves; }

    // The tool row's actions (the buttons call them; the file dialogs end in the path forms).
    void setPaused(bool paused);
    void clearChart();
    void saveCurves(const QString &path);
    void loadCompareCurve(const QString &path);
    void clearCompare();
    void toggleCurveVisibility(int entry);
    void refresh();
    // A refresh after the next samples: the charts due refresh 33 ms after the first came due,
    // a few milliseconds of them per turn, so a page of many charts fed by one change is not
    // refreshed in one turn.
    void scheduleRefresh();
    bool refreshDue() const { return m_refreshDue; }
    // Tests make each refresh cost at least this much CPU time, so that refreshes left in one
    // turn hold the window on any machine. Zero (the default) adds nothing.
    static void setRefreshCostForTests(int refreshUs);

protected:
    void applyProperties() override;
    void onRuntimeAttached() override;
    void onRuntimeDetached() override;

private:
    std::vector<ChartCurve> buildCurves() const;
    void setDisplayPoints(int points);
    void rebuildSeries();
    void applyThemeColors();
    void showLiveValues();
    void showCursorValues();
    void updateLegend(const QStringList &texts, qint64 column);
    void showRunState();
    void applyDisplayPointsEdit();
    void saveFullData();
    void chooseCompareFile();
    void onCursorMoved(double x);
    void onCursorCleared();
    qint64 totalCount() const;

    // The sample road.
    void offerSample(int index, const QVariant &value, const DataSource &source);
    void recordState(int index, const PointState &state);
    bool pageActive() const;
    void onPointValues(const Message &values);
    void onS7Sample(const S7::Sample &sample);
    void onMessage(const Message &message, const DataSource &source);
    void onModbusReadUnavailable(Link &link, const QString &endpoint, const ModbusReadBlock &block,
                                 int fallbackSlave);
    void onRawBytes(const QByteArray &bytes, const DataSource &source);
    void onCanFrames(CanLink *link, const QList<CanFrame> &frames, bool sent, const DataSource &source);
    void onStreamClosed(const DataSource &source);
    void onActiveChanged(bool active);

    ChartHeader *m_header = nullptr;
    ChartPlot *m_plot = nullptr;
    SableQt::CaptionLabel *m_statusLabel = nullptr;
    SableQt::LineEdit *m_displayPointsEdit = nullptr;
    SableQt::ToolButton *m_pauseButton = nullptr;
    SableQt::ToolButton *m_clearCompareButton = nullptr;
    bool m_refreshDue = false;
    std::vector<ChartCurve> m_curves;
    bool m_hasCanSignalCurves = false;
    std::vector<std::unique_ptr<ChartHistory>> m_histories;
    QList<CompareCurve> m_comparisons;
    int m_displayPoints = 200;
    bool m_paused = false;
    bool m_cursorActive = false;
    double m_cursorX = 0;
};

} // namespace vtl
