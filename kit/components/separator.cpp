/*
 * Draws thin divider lines, horizontal or vertical, through one shared paint helper that asks the
 * theme manager for the colour on each paint, so a repaint is enough to follow a theme change.
 */
#include "kit/components/separator.h"

#include "kit/common/thememanager.h"

#include <QPainter>

namespace SableQt {

namespace {

void paintLine(QWidget *widget, const QLine &line)
{
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(separatorColor());
    painter.drawLine(line);
}

} // namespace

QColor separatorColor()
{
    return ThemeManager::instance()->effectiveTheme() == Theme::Dark ? QColor(255, 255, 255, 51)
                                                                     : QColor(0, 0, 0, 22);
}

HorizontalSeparator::HorizontalSeparator(QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(3);
    setProperty("sqw", QStringLiteral("HorizontalSeparator"));
}

void HorizontalSeparator::paintEvent(QPaintEvent *)
{
    // Row 1 is the middle of the fixed 3-pixel height, so the antialiased stroke, from 0.5 to 1.5,
    // is not clipped.
    paintLine(this, QLine(0, 1, width(), 1));
}

VerticalSeparator::VerticalSeparator(QWidget *parent)
    : QWidget(parent)
{
    setFixedWidth(3);
    setProperty("sqw", QStringLiteral("VerticalSeparator"));
}

void VerticalSeparator::paintEvent(QPaintEvent *)
{
    paintLine(this, QLine(1, 0, 1, height()));
}

} // namespace SableQt
