/*
 * Declares a widget whose state falls into four groups: the samples, the progress, the bar metrics
 * and the colours. Each group has its own change signal, which the properties name as NOTIFY, so
 * bindings and other listeners can follow it. Input arrives through the public slots or through
 * the mouse overrides; barLevels and contentRect give the levels and the area for drawing. Seeking
 * has two signals of its own, separate from progressChanged, so an owner can tell a seek apart
 * from a change of the progress value.
 */
#pragma once

#include <QColor>
#include <QList>
#include <QVariantList>
#include <QWidget>

namespace SableQt {

// A bar waveform of sample levels (0..1) with a playback position; click or drag to seek.
// It holds no audio: the owner gives levels and progress and listens to the seek signals.
class AudioWaveformWidget : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QVariantList sampleLevels READ sampleLevels WRITE setSampleLevels NOTIFY samplesChanged)
    Q_PROPERTY(double progress READ progress WRITE setProgress NOTIFY progressChanged)
    Q_PROPERTY(double barWidth READ barWidth WRITE setBarWidth NOTIFY metricsChanged)
    Q_PROPERTY(double barGap READ barGap WRITE setBarGap NOTIFY metricsChanged)
    Q_PROPERTY(double minBarHeight READ minBarHeight WRITE setMinBarHeight NOTIFY metricsChanged)
    Q_PROPERTY(QColor lightPlayedColor READ lightPlayedColor WRITE setLightPlayedColor NOTIFY colorsChanged)
    Q_PROPERTY(QColor darkPlayedColor READ darkPlayedColor WRITE setDarkPlayedColor NOTIFY colorsChanged)
    Q_PROPERTY(QColor lightRemainingColor READ lightRemainingColor WRITE setLightRemainingColor NOTIFY colorsChanged)
    Q_PROPERTY(QColor darkRemainingColor READ darkRemainingColor WRITE setDarkRemainingColor NOTIFY colorsChanged)
    Q_PROPERTY(QColor lightBackgroundColor READ lightBackgroundColor WRITE setLightBackgroundColor NOTIFY colorsChanged)
    Q_PROPERTY(QColor darkBackgroundColor READ darkBackgroundColor WRITE setDarkBackgroundColor NOTIFY colorsChanged)

public:
    // Q_INVOKABLE lets the meta-object system construct the widget by way of
    // QMetaObject::newInstance.
    Q_INVOKABLE explicit AudioWaveformWidget(QWidget *parent = nullptr);

    // Returned by value, but QList is implicitly shared, so no samples are copied until one side
    // modifies its list.
    QList<qreal> samples() const { return m_samples; }
    // The same levels in the QVariantList form that the sampleLevels property reads.
    QVariantList sampleLevels() const;
    double progress() const { return m_progress; }
    double barWidth() const { return m_barWidth; }
    double barGap() const { return m_barGap; }
    double minBarHeight() const { return m_minBarHeight; }
    QColor lightPlayedColor() const { return m_lightPlayed; }
    QColor darkPlayedColor() const { return m_darkPlayed; }
    QColor lightRemainingColor() const { return m_lightRemaining; }
    QColor darkRemainingColor() const { return m_darkRemaining; }
    QColor lightBackgroundColor() const { return m_lightBackground; }
    QColor darkBackgroundColor() const { return m_darkBackground; }

    // The bars' levels for a number of bars: the samples themselves when they fit, else the
    // largest sample of each of count even ranges.
    QList<qreal> barLevels(int count) const;
    // Where the bars are drawn: the widget inset by 16.
    QRectF contentRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void samplesChanged();
    void progressChanged(double progress);
    // Shared by barWidth, barGap and minBarHeight and sent without a value, so a listener has to
    // read back the metric it needs.
    void metricsChanged();
    // Shared by all six colour properties, again without saying which one.
    void colorsChanged();
    void waveformClicked(double progress);
    void waveformMoved(double progress);

public Q_SLOTS:
    void setSamples(const QList<qreal> &samples);
    void setSampleLevels(const QVariantList &samples);
    void setProgress(double progress);
    void setBarWidth(double width);
    void setBarGap(double gap);
    void setMinBarHeight(double height);
    void setLightPlayedColor(const QColor &color);
    void setDarkPlayedColor(const QColor &color);
    void setLightRemainingColor(const QColor &color);
    void setDarkRemainingColor(const QColor &color);
    void setLightBackgroundColor(const QColor &color);
    void setDarkBackgroundColor(const QColor &color);
    // The two remaining colours may be left out; they then arrive as default-built QColors, for
    // which isValid() is false.
    void setCustomWaveformColor(const QColor &lightPlayed, const QColor &darkPlayed,
                                const QColor &lightRemaining = QColor(), const QColor &darkRemaining = QColor());
    void clear();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void setColor(QColor &slot, const QColor &color);
    bool storeProgress(double progress);
    void seekToPosition(double x, bool moved);

    QList<qreal> m_samples;
    double m_progress = 0;
    // Width and gap together give the distance from one bar to the next. With the defaults that is
    // 5, so 20 bars side by side take 20 * 2 + 19 * 3 = 97.
    double m_barWidth = 2.0;
    double m_barGap = 3.0;
    double m_minBarHeight = 2.0;
    // The fourth number is alpha. Played and remaining bars are translucent and differ mainly in
    // alpha, 190 against 36 in the light theme, while both backgrounds are opaque.
    QColor m_lightPlayed{36, 36, 36, 190};
    QColor m_darkPlayed{255, 255, 255, 210};
    QColor m_lightRemaining{36, 36, 36, 36};
    QColor m_darkRemaining{255, 255, 255, 46};
    QColor m_lightBackground{255, 255, 255, 255};
    QColor m_darkBackground{32, 32, 32, 255};
    bool m_dragging = false;
};

} // namespace SableQt
