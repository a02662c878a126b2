/*
 * Draws audio levels as vertical bars and lets the user seek by clicking or dragging. Setters
 * normalise their input, skip values that change nothing, schedule a repaint and emit a signal.
 * paintEvent works out how many bars fit, has barLevels reduce the samples to that number, and
 * colours each bar by its position relative to the progress. The mouse handlers go through
 * seekToPosition, which uses the same content rectangle as the painting, so the pointer and the
 * played part line up.
 */
#include "kit/components/audiowaveformwidget.h"

#include "kit/components/kitpaint.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace SableQt {

namespace {

// Equal when 1 + a and 1 + b are equal within a double's precision.
bool sameSetting(double a, double b)
{
    // qFuzzyCompare is relative, so nothing but 0 itself would match 0. Shifted by 1, values such
    // as 0 and 1e-13 count as equal.
    return qFuzzyCompare(1.0 + a, 1.0 + b);
}

} // namespace

AudioWaveformWidget::AudioWaveformWidget(QWidget *parent)
    : QWidget(parent)
{
    // Moves therefore arrive without a pressed button too; mouseMoveEvent sorts them out with
    // m_dragging.
    setAttribute(Qt::WA_MouseTracking);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_StyledBackground);
    // Colours are chosen at paint time, so a repaint is enough to follow the theme.
    connect(ThemeManager::instance(), &ThemeManager::effectiveThemeChanged, this, [this] { update(); });
}

QVariantList AudioWaveformWidget::sampleLevels() const
{
    QVariantList list;
    list.reserve(m_samples.size());
    for (qreal sample : m_samples)
        list.append(double(sample));
    return list;
}

QSize AudioWaveformWidget::sizeHint() const
{
    return QSize(640, 180);
}

QSize AudioWaveformWidget::minimumSizeHint() const
{
    return QSize(180, 72);
}

void AudioWaveformWidget::setSamples(const QList<qreal> &samples)
{
    QList<qreal> normalised;
    normalised.reserve(samples.size());
    // Stores magnitudes from 0 to 1: -0.5 becomes 0.5, 3 becomes 1, and NaN or infinity becomes 0.
    // The bar heights in paintEvent rely on this range.
    for (qreal x : samples)
        normalised.append(std::isfinite(x) ? std::min(std::fabs(x), 1.0) : 0.0);
    // Compared after normalising, so replacing 0.5 with -0.5 is no change.
    if (normalised == m_samples)
        return;
    m_samples = normalised;
    update();
    Q_EMIT samplesChanged();
}

void AudioWaveformWidget::setSampleLevels(const QVariantList &samples)
{
    QList<qreal> values;
    values.reserve(samples.size());
    for (const QVariant &sample : samples) {
        bool ok = false;
        const double value = sample.toDouble(&ok);
        // An entry that is not a number becomes silence instead of being dropped, so later samples
        // keep their place in time.
        values.append(ok ? value : 0.0);
    }
    setSamples(values);
}

bool AudioWaveformWidget::storeProgress(double progress)
{
    // NaN is no position; it reads as the start.
    const double clamped = std::isnan(progress) ? 0.0 : qBound(0.0, progress, 1.0);
    // The clamped value is compared, so seeking further past an end already reached emits nothing.
    if (sameSetting(clamped, m_progress))
        return false;
    m_progress = clamped;
    update();
    Q_EMIT progressChanged(m_progress);
    return true;
}

void AudioWaveformWidget::setProgress(double progress)
{
    storeProgress(progress);
}

void AudioWaveformWidget::setBarWidth(double width)
{
    // Together with the lower limit on the gap, this keeps the bar pitch, by which paintEvent
    // divides, from being zero.
    width = std::max(width, 1.0);
    if (sameSetting(width, m_barWidth))
        return;
    m_barWidth = width;
    update();
    Q_EMIT metricsChanged();
}

void AudioWaveformWidget::setBarGap(double gap)
{
    gap = std::max(gap, 0.0);
    if (sameSetting(gap, m_barGap))
        return;
    m_barGap = gap;
    update();
    Q_EMIT metricsChanged();
}

void AudioWaveformWidget::setMinBarHeight(double height)
{
    height = std::max(height, 1.0);
    if (sameSetting(height, m_minBarHeight))
        return;
    m_minBarHeight = height;
    update();
    Q_EMIT metricsChanged();
}

void AudioWaveformWidget::setColor(QColor &slot, const QColor &color)
{
    // The slot is a reference to the member to change, so the six colour setters share one
    // comparison, repaint and signal.
    if (slot == color)
        return;
    slot = color;
    update();
    Q_EMIT colorsChanged();
}

void AudioWaveformWidget::setLightPlayedColor(const QColor &color) { setColor(m_lightPlayed, color); }
void AudioWaveformWidget::setDarkPlayedColor(const QColor &color) { setColor(m_darkPlayed, color); }
void AudioWaveformWidget::setLightRemainingColor(const QColor &color) { setColor(m_lightRemaining, color); }
void AudioWaveformWidget::setDarkRemainingColor(const QColor &color) { setColor(m_darkRemaining, color); }
void AudioWaveformWidget::setLightBackgroundColor(const QColor &color) { setColor(m_lightBackground, color); }
void AudioWaveformWidget::setDarkBackgroundColor(const QColor &color) { setColor(m_darkBackground, color); }

void AudioWaveformWidget::setCustomWaveformColor(const QColor &lightPlayed, const QColor &darkPlayed,
                                                 const QColor &lightRemaining, const QColor &darkRemaining)
{
    // The played colours are taken as given, while an invalid remaining colour leaves the current
    // one in place. The signal is sent once for the whole set, without testing for a change.
    m_lightPlayed = lightPlayed;
    m_darkPlayed = darkPlayed;
    if (lightRemaining.isValid())
        m_lightRemaining = lightRemaining;
    if (darkRemaining.isValid())
        m_darkRemaining = darkRemaining;
    update();
    Q_EMIT colorsChanged();
}

void AudioWaveformWidget::clear()
{
    // Only the samples go; the progress is kept.
    if (m_samples.isEmpty())
        return;
    m_samples.clear();
    update();
    Q_EMIT samplesChanged();
}

QList<qreal> AudioWaveformWidget::barLevels(int count) const
{
    const qsizetype n = m_samples.size();
    if (count <= 0 || n == 0)
        return {};
    // With fewer samples than bars there is one bar per sample and no stretching: 10 samples in
    // room for 100 bars fill only the left part.
    if (count >= n)
        return m_samples;
    QList<qreal> levels;
    levels.reserve(count);
    for (int i = 0; i < count; ++i) {
        // Splits the samples into adjoining ranges: 10 samples for 4 bars give 0-2, 2-5, 5-7 and
        // 7-10, with the end excluded. Each range starts where the last one ended, so no sample is
        // skipped.
        const qsizetype s = qsizetype(std::floor(double(i) * n / count));
        const qsizetype e = std::min(n, std::max(s + 1, qsizetype(std::floor(double(i + 1) * n / count))));
        // The largest level stands for the range, so short peaks stay visible where an average
        // would flatten them.
        qreal largest = 0;
        for (qsizetype k = s; k < e; ++k)
            largest = std::max(largest, m_samples.at(k));
        levels.append(largest);
    }
    return levels;
}

QRectF AudioWaveformWidget::contentRect() const
{
    // A margin of 16 on each side: the minimum size of 180x72 leaves 148x40.
    return QRectF(rect()).adjusted(16, 16, -16, -16);
}

void AudioWaveformWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(themed(m_lightBackground, m_darkBackground));
    painter.drawRoundedRect(QRectF(rect()), 8, 8);

    // A widget no larger than its margins shows just the background.
    const QRectF content = contentRect();
    if (content.width() <= 0 || content.height() <= 0)
        return;

    const QColor played = themed(m_lightPlayed, m_darkPlayed);
    const QColor remaining = themed(m_lightRemaining, m_darkRemaining);
    // n bars need only n - 1 gaps, hence the extra gap in the numerator. With a content width of
    // 608, bars of 3 and gaps of 2, 610 / 5 gives 122 bars, which take exactly 608.
    const int count = std::max(1, int(std::floor((content.width() + m_barGap) / (m_barGap + m_barWidth))));
    const QList<qreal> levels = barLevels(count);
    const double middle = content.center().y();
    if (levels.isEmpty()) {
        // Without samples a dotted centre line stands in for the bars.
        painter.setPen(QPen(QBrush(remaining), std::max(m_barWidth, 1.0), Qt::DotLine, Qt::RoundCap));
        painter.drawLine(QPointF(content.left(), middle), QPointF(content.right(), middle));
        return;
    }

    // Round caps reach half a bar width beyond both ends of each line.
    QPen pen(QBrush(played), m_barWidth, Qt::SolidLine, Qt::RoundCap, Qt::BevelJoin);
    // A bar counts as played once this position reaches its centre, so at progress 0 none does.
    const double playedUpTo = content.left() + content.width() * m_progress;
    for (int i = 0; i < levels.size(); ++i) {
        const double x = content.left() + m_barWidth / 2 + i * (m_barWidth + m_barGap);
        if (x > content.right())
            break;
        // Level 0 gives the minimum height and level 1 the full content height: with 148 and a
        // minimum of 4, level 0.5 gives 76.
        double height = (content.height() - m_minBarHeight) * levels.at(i) + m_minBarHeight;
        // If the content is lower than the minimum bar height, the minimum wins.
        height = std::max(std::min(height, content.height()), m_minBarHeight);
        pen.setColor(playedUpTo >= x ? played : remaining);
        painter.setPen(pen);
        painter.drawLine(QPointF(x, middle - height / 2), QPointF(x, middle + height / 2));
    }
}

void AudioWaveformWidget::seekToPosition(double x, bool moved)
{
    const QRectF content = contentRect();
    // Positions outside the content stop at 0 or 1. In a widget 640 wide, x = 168 gives (168 - 16)
    // / 608 = 0.25.
    const double p = content.width() > 0 ? qBound(0.0, (x - content.left()) / content.width(), 1.0) : 0.0;
    // Stored first, so progress is up to date when the signals below arrive. Those are sent even
    // if the progress did not change.
    storeProgress(p);
    if (moved)
        Q_EMIT waveformMoved(p);
    else
        Q_EMIT waveformClicked(p);
}

void AudioWaveformWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_dragging = true;
    seekToPosition(event->position().x(), false);
    event->accept();
}

void AudioWaveformWidget::mouseMoveEvent(QMouseEvent *event)
{
    // Plain hovering is left to the base class.
    if (!m_dragging) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    // Qt keeps sending moves to the pressed widget even outside its area, so a drag can run past
    // either end.
    seekToPosition(event->position().x(), true);
    event->accept();
}

void AudioWaveformWidget::mouseReleaseEvent(QMouseEvent *event)
{
    // Releasing another button does not end a drag.
    if (event->button() != Qt::LeftButton || !m_dragging) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_dragging = false;
    // The release counts as a move, so a simple click emits waveformClicked and then
    // waveformMoved.
    seekToPosition(event->position().x(), true);
    event->accept();
}

} // namespace SableQt
