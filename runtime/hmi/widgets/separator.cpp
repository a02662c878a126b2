#include "runtime/hmi/widgets/separator.h"

#include <QPainter>

namespace vtl {

SeparatorWidget::SeparatorWidget(const WidgetMeta &meta, QWidget *parent)
    : HmiWidget(meta, parent)
{
}

void SeparatorWidget::applyProperties()
{
    update();
}

void SeparatorWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Mid-grey reads on both themes, so the line follows no theme change.
    painter.setPen(QPen(QColor(128, 128, 128, 90), 1, Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin));
    if (stringProperty(QStringLiteral("orientation")) == QLatin1String("vertical"))
        painter.drawLine(width() / 2, 0, width() / 2, height());
    else
        painter.drawLine(0, height() / 2, width(), height() / 2);
}

} // namespace vtl
