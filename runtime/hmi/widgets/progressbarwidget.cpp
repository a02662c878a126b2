#include "runtime/hmi/widgets/progressbarwidget.h"

#include "core/binding/valueconversion.h"
#include "kit/components/basic/progress.h"

#include <QHBoxLayout>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vtl {

ProgressBarWidget::ProgressBarWidget(const WidgetMeta &meta, QWidget *parent)
    : HmiWidget(meta, parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_bar = new SableQt::ProgressBar(this, false);
    layout->addWidget(m_bar, 0, Qt::AlignVCenter);
}

void ProgressBarWidget::applyProperties()
{
    m_colorRanges = parseColorRanges(property(QStringLiteral("colorRanges")));
    const int value = intProperty(QStringLiteral("value"));
    m_value = value;
    m_valid = true;
    m_bar->setRange(0, std::max(1, intProperty(QStringLiteral("maximum"))));
    // The bar ignores a value outside its range; a designer value past the top shows full.
    m_bar->setValue(std::clamp(value, m_bar->minimum(), m_bar->maximum()));
    applyDataState(dataState());
}

void ProgressBarWidget::setValue(const QVariant &value, const BindingSpec &)
{
    if (m_colorRanges.isEmpty()) {
        if (const std::optional<int> n = variantToInt32(value))
            m_bar->setValue(std::clamp(*n, m_bar->minimum(), m_bar->maximum()));
        return;
    }
    const std::optional<double> x = variantToFiniteDouble(value);
    const bool wasValid = m_valid;
    const double was = m_value;
    m_valid = x.has_value();
    if (x) {
        m_value = *x;
        const double c = std::clamp(*x, 0.0, double(m_bar->maximum()));
        m_bar->setValue(int(std::round(c)));
        m_bar->setVal(c);
    }
    // The same reading again (a poll that changed nothing) draws nothing new.
    if (m_valid != wasValid || m_value != was)
        applyDataState(dataState());
}

void ProgressBarWidget::applyDataState(DataState state)
{
    const bool muted = !m_valid || state == DataState::Waiting || state == DataState::NotCurrent;
    if (!m_colorRanges.isEmpty() && muted) {
        m_bar->setCustomBarColor(QColor(128, 128, 128), QColor(160, 160, 160));
    } else {
        // An invalid colour lets the bar take the accent colour.
        const QColor colour = m_valid ? QColor(colorForValue(m_colorRanges, m_value)) : QColor();
        m_bar->setCustomBarColor(colour, colour);
    }
    update();
}

QList<int> ProgressBarWidget::tickPositions() const
{
    QList<int> xs;
    const double maximum = m_bar->maximum();
    const QRect bar = m_bar->geometry();
    for (const ColorRange &range : m_colorRanges) {
        if (range.min > 0 && range.min < maximum)
            xs << bar.left() + int(std::round((bar.width() - 1) * range.min / maximum));
    }
    return xs;
}

void ProgressBarWidget::paintEvent(QPaintEvent *)
{
    const QList<int> xs = tickPositions();
    if (xs.isEmpty())
        return;
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Mid));
    const QRectF bar(m_bar->geometry());
    const double cy = bar.center().y();
    for (int x : xs)
        painter.drawLine(QPointF(x, cy - 5), QPointF(x, cy - 2));
}

} // namespace vtl
