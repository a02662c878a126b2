/*
 * Paints a dial from a stored value, its validity and the colour ranges. Property and value
 * changes only store state and ask for a repaint; painting derives the rest from that state and
 * the current size through free geometry functions. Title cutting and the tool tip use the same
 * geometry, so the hover area matches the drawn title. Angles count counter-clockwise from three
 * o'clock, in sixteenths of a degree where drawArc takes them.
 */
#include "runtime/hmi/widgets/gaugewidget.h"

#include "core/binding/valueconversion.h"
#include "runtime/hmi/widgets/ledtheme.h"
#include "runtime/hmi/widgets/numericcard.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace vtl {

namespace {

constexpr double kPi = 3.14159265358979323846;

} // namespace

// The pen straddles the rectangle's edge, so diameter plus arc width is the shorter side less 8,
// which leaves 4 pixels at each end; the shift down uses up the lower 4. For 200 by 200 the arc is
// about 14.3 wide and 177.7 across, with text sizes 32 and 16.
GaugeGeometry gaugeGeometry(int width, int height)
{
    GaugeGeometry g;
    const double side = std::min(width, height);
    g.arcWidth = std::max(6.0, side / 14);
    g.diameter = side - g.arcWidth - 8;
    g.arcRect = QRectF((width - g.diameter) / 2, (height - g.diameter) / 2 + 4, g.diameter, g.diameter);
    g.valuePixelSize = std::max(10, int(g.diameter / 5.5));
    g.unitPixelSize = std::max(9, int(g.diameter / 11));
    return g;
}

QRectF gaugeTitleRect(const GaugeGeometry &g, int width, int height, double lineHeight)
{
    // The arc's ends lie 45 degrees below the middle on either side of its centre line, each
    // with a round cap of half the arc's width.
    const double reach = g.diameter / 2 * std::sqrt(0.5);
    const QPointF centre = g.arcRect.center();
    const double capHalf = g.arcWidth / 2;
    const double belowEnds = centre.y() + reach + capHalf + 1;
    // At 200 by 200 the caps end near 104 + 62.8 + 7.1 + 1 = 175, which leaves about 25 pixels for
    // the title.
    if (height - belowEnds >= lineHeight)
        return QRectF(0, belowEnds, width, height - belowEnds);
    // Too low a widget: the bottom line, as wide as the gap between the caps.
    const double top = std::max(0.0, height - lineHeight);
    const double half = std::max(0.0, reach - capHalf - 2);
    return QRectF(centre.x() - half, top, 2 * half, height - top);
}

QList<double> gaugeTickAngles(const QList<ColorRange> &ranges, double minimum, double maximum)
{
    QList<double> angles;
    // Written as a negation so that a NaN bound is turned away too; past it the division below has
    // a positive divisor.
    if (!(minimum < maximum))
        return angles;
    for (const ColorRange &range : ranges) {
        // Only lower bounds make ticks. On a scale of 0 to 100 a range starting at 25 gives 225 -
        // 67.5 = 157.5 degrees, and one starting at 0 gives none.
        const double b = range.min;
        if (minimum < b && b < maximum)
            angles << 225 - (b - minimum) * 270 / (maximum - minimum);
    }
    return angles;
}

GaugeWidget::GaugeWidget(const WidgetMeta &meta, QWidget *parent)
    : HmiWidget(meta, parent)
{
    connectThemeAndAccentRepaint(this);
}

void GaugeWidget::applyProperties()
{
    m_colorRanges = parseColorRanges(property(QStringLiteral("colorRanges")));
    // The configured value counts as good until setValue brings one that is not a finite number.
    m_valid = true;
    m_value = doubleProperty(QStringLiteral("value"));
    update();
}

void GaugeWidget::setValue(const QVariant &value, const BindingSpec &)
{
    const std::optional<double> x = variantToFiniteDouble(value);
    const bool wasValid = m_valid;
    const double was = m_value;
    m_valid = x.has_value();
    // A bad value keeps the last good number.
    if (x)
        m_value = *x;
    // The same reading again (a recalculated point announced unchanged) draws nothing new.
    if (m_valid != wasValid || m_value != was)
        update();
}

// The state passed in is not stored, because paintEvent asks dataState() itself.
void GaugeWidget::applyDataState(DataState)
{
    update();
}

QString GaugeWidget::valueText() const
{
    // Without ranges a bad reading leaves the last good number on show, and paintEvent does not
    // mute the dial for it either.
    if (m_colorRanges.isEmpty())
        return QString::number(m_value, 'f', 1);
    if (!m_valid)
        return QStringLiteral("—");
    return valueTextForRanges(m_colorRanges, m_value, QString::number(m_value, 'f', 1));
}

void GaugeWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = isDarkTheme();
    const DataState state = dataState();
    const bool muted = state == DataState::Waiting || state == DataState::NotCurrent
                       || (!m_valid && !m_colorRanges.isEmpty());

    const QColor valueColour = muted ? (dark ? QColor(255, 255, 255, 125) : QColor(0, 0, 0, 115))
                                     : (dark ? QColor(255, 255, 255) : QColor(26, 26, 26));
    const QColor secondary = dark ? QColor(255, 255, 255, 150) : QColor(0, 0, 0, 140);
    const QColor track = dark ? QColor(255, 255, 255, 30) : QColor(0, 0, 0, 22);

    const GaugeGeometry g = gaugeGeometry(width(), height());
    const double t = g.arcWidth;
    const double d = g.diameter;
    const QRectF arc = g.arcRect;

    const double minimum = doubleProperty(QStringLiteral("minimum"));
    const double maximum = doubleProperty(QStringLiteral("maximum"));
    double fraction = 0;
    // Readings off the scale stop at its ends: 250 on 0 to 200 fills the arc. An empty or reversed
    // scale keeps 0 and draws no value arc.
    if (minimum < maximum)
        fraction = std::clamp((m_value - minimum) / (maximum - minimum), 0.0, 1.0);

    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(track, t, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // From lower left clockwise, hence the negative span, to lower right, leaving a quarter open
    // at the bottom.
    painter.drawArc(arc, 225 * 16, -270 * 16);

    if (fraction > 0) {
        QColor colour = secondary;
        if (!muted) {
            // When the ranges yield no usable colour, the theme's accent colour is used.
            const QColor band(colorForValue(m_colorRanges, m_value));
            colour = band.isValid() ? band : themeAccentColor();
        }
        painter.setPen(QPen(colour, t, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawArc(arc, 225 * 16, int(-270 * 16 * fraction));
    }

    const QList<double> ticks = gaugeTickAngles(m_colorRanges, minimum, maximum);
    if (!ticks.isEmpty()) {
        painter.save();
        painter.translate(arc.center());
        painter.setPen(QPen(secondary, 1.5, Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin));
        // The track's inner edge; ticks reach 3 pixels inwards from it, so the arc does not cover
        // them.
        const double r = d / 2 - t / 2;
        for (double degrees : ticks) {
            const double theta = degrees * kPi / 180;
            // The sine is negated because the painter's y axis points down.
            const QPointF unit(std::cos(theta), -std::sin(theta));
            painter.drawLine(unit * (r - 3), unit * r);
        }
        painter.restore();
    }

    const QString text = valueText();
    QFont valueFont = font();
    valueFont.setWeight(QFont::Bold);
    valueFont.setPixelSize(g.valuePixelSize);
    if (!m_colorRanges.isEmpty()) {
        const double advance = m_valueAdvance.of(text, valueFont);
        // Scales the size by the overshoot, not below 8 pixels: at d = 178 the limit is about
        // 149.5, so a text 200 wide at size 32 is drawn at 23.
        if (advance > 0.84 * d)
            valueFont.setPixelSize(std::max(8, int(g.valuePixelSize * 0.84 * d / advance)));
    }
    painter.setFont(valueFont);
    painter.setPen(valueColour);
    m_valueLine.draw(painter, arc, Qt::AlignCenter, text);

    painter.setFont(smallFont());
    painter.setPen(secondary);
    // Lowering only the top edge by 0.32 d moves the centre, and so the unit, down by 0.16 d.
    m_unitLine.draw(painter, arc.adjusted(0, 0.32 * d, 0, 0), Qt::AlignCenter,
                    shownStringProperty(QStringLiteral("unit")));
    m_titleLine.draw(painter, titleRect(), Qt::AlignHCenter | Qt::AlignTop, shownTitle());
}

QFont GaugeWidget::smallFont() const
{
    QFont small = font();
    small.setWeight(QFont::Normal);
    small.setPixelSize(gaugeGeometry(width(), height()).unitPixelSize);
    return small;
}

QRectF GaugeWidget::titleRect() const
{
    return gaugeTitleRect(gaugeGeometry(width(), height()), width(), height(), QFontMetricsF(smallFont()).height());
}

QString GaugeWidget::shownTitle() const
{
    // Two pixels of air on either side.
    const int room = std::max(0, int(titleRect().width()) - 4);
    return m_title.shown(shownStringProperty(QStringLiteral("title")), smallFont(), room);
}

bool GaugeWidget::event(QEvent *event)
{
    // A tool tip set on the widget itself takes precedence and is left to the base class.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QString title = shownStringProperty(QStringLiteral("title"));
        const QRect place = titleRect().toAlignedRect();
        // The drawn title differs from the full one only when it was cut; passing the rectangle on
        // hides the tip once the pointer leaves it.
        if (shownTitle() != title && place.contains(help->pos())) {
            QToolTip::showText(help->globalPos(), plainTextToolTip(title), this, place);
            return true;
        }
    }
    return HmiWidget::event(event);
}

} // namespace vtl
