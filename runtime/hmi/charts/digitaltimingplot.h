#pragma once

// The drawing surface of the digital timing chart: one lane per bit channel with its square
// wave over a time axis in seconds, a name column, a value column and a channel scroll bar.
// Keeps the live changes in memory (at most 10000, the last hour), follows the live clock
// until the user zooms, pans or places the cursor, and can show an imported recording instead.
#include "runtime/charts/timingdata.h"
#include "runtime/hmi/charts/chartviewport.h"

#include <QColor>
#include <QJsonArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <optional>

namespace SableQt {
class ScrollBar;
}

namespace vtl {

// No value when none of the mask's bits is known.
std::optional<bool> timingChannelLevel(quint32 levels, quint32 known, quint32 mask);
// "—", "0" or "1".
QString timingStateText(std::optional<bool> level);

class DigitalTimingPlot : public ChartViewport
{
public:
    struct Channel
    {
        quint32 mask = 0;
        QString name;
        QColor color;
    };
    struct Readout
    {
        quint32 levels = 0;
        quint32 known = 0;
    };

    static constexpr int kMaxSamples = 10000;
    static constexpr double kHorizonSeconds = 3600.0;

    explicit DigitalTimingPlot(QWidget *parent = nullptr);

    void setChannels(const QJsonArray &channels, int visibleMask, bool fitLabels);
    const QList<Channel> &channels() const { return m_channels; }
    // False, storing nothing, when the levels and known words equal the newest sample's.
    bool appendSample(const TimingSample &sample);
    void setNow(double seconds);
    void clearSamples();
    void setImported(std::optional<TimingData> data);
    bool isImported() const { return m_imported.has_value(); }
    const std::optional<TimingData> &imported() const { return m_imported; }
    void freeze();
    void unfreeze();
    bool isFrozen() const { return m_frozenAt.has_value(); }
    std::optional<double> frozenAt() const { return m_frozenAt; }
    void applyWindow(double span);
    double clampSpan(double span) const;
    Readout readout() const;
    QStringList channelTexts(quint32 levels, quint32 known) const;
    // Live mode: applyWindow(0), viewChanged, repaint.
    void liveRefresh();

    const std::deque<TimingSample> &samples() const { return m_samples; }
    double now() const { return m_now; }
    double windowStart() const { return m_windowStart; }
    double windowEnd() const { return m_windowEnd; }
    int windowSeconds() const { return m_windowSeconds; }
    void setWindowSeconds(int seconds) { m_windowSeconds = seconds; }
    int labelWidth() const { return m_labelWidth; }
    SableQt::ScrollBar *scrollBar() const { return m_scrollBar; }
    // The lanes that fit the plot area, at least 1, at most the channel count.
    int laneCount() const;

    QRectF plotRect() const override;

    std::function<void()> viewChanged;

protected:
    bool areaShown() const override;
    void mousePressEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void drawPlot(QPainter &painter) override;
    void resizeEvent(QResizeEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    const std::deque<TimingSample> &activeSamples() const;
    double oldest() const;
    double newest() const;
    std::size_t upperBound(double time) const;
    void updateScrollBar();
    void drawChannel(QPainter &painter, const QRectF &plot, const QRectF &lane, const Channel &channel) const;
    void onRangeChanged();
    void notifyViewChanged();
    void setKitRange(double start, double end);

    SableQt::ScrollBar *m_scrollBar = nullptr;
    QList<Channel> m_channels;
    std::deque<TimingSample> m_samples;
    std::optional<TimingData> m_imported;
    std::optional<double> m_frozenAt;
    double m_now = 0;
    double m_windowStart = 0;
    double m_windowEnd = 10.0;
    int m_windowSeconds = 10;
    int m_labelWidth = 58;
    bool m_applyingWindow = false;
};

} // namespace vtl
