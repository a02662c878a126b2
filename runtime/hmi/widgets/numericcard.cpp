/*
 * Draws the rounded card background, picks a value text that agrees with its colour band, and
 * mixes colours.
 */
#include "runtime/hmi/widgets/numericcard.h"

#include "runtime/hmi/widgets/ledtheme.h"

#include <QLocale>
#include <QPainter>
#include <QWidget>

#include <cmath>

namespace vtl {

void paintCardBackground(QWidget *widget, const QString &style)
{
    if (!widget || style == QStringLiteral("透明"))
        return;
    const bool dark = isDarkTheme();
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(dark ? QColor(255, 255, 255, 20) : QColor(0, 0, 0, 18));
    if (style == QStringLiteral("描边"))
        painter.setBrush(Qt::NoBrush);
    else
        painter.setBrush(dark ? QColor(255, 255, 255, 13) : QColor(255, 255, 255, 200));
    // The half-pixel inset keeps the one-pixel outline inside the widget: at a width of 100 it
    // runs from 0.5 to 99.5.
    painter.drawRoundedRect(QRectF(widget->rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

QString valueTextForRanges(const QList<ColorRange> &ranges, double x, const QString &text)
{
    bool ok = false;
    const double shown = text.toDouble(&ok);
    // Text that is not a number, such as a dash, is returned as it is.
    if (ok && shown != x && colorForValue(ranges, x) != colorForValue(ranges, shown))
        return QString::number(x, 'g', QLocale::FloatingPointShortest);
    return text;
}

QColor blendColor(const QColor &a, const QColor &b, double t)
{
    // The weight t belongs to a: channels 0 and 255 with t = 0.2 give 204.
    const auto mix = [t](int ca, int cb) { return int(std::round(cb * (1 - t) + ca * t)); };
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()), 255);
}

} // namespace vtl
