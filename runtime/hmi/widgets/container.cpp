/*
 * Draws three kinds of container whose children sit directly on the widget itself, whatever page
 * index is asked for. The title and style are read from the properties while painting, so
 * applyProperties() just asks for a repaint and a theme change does the same. contentTopMargin()
 * keeps children below the title band, so its numbers must stay in step with the title rectangles
 * in the paintEvent() of the same class.
 */
#include "runtime/hmi/widgets/container.h"

#include "runtime/hmi/widgets/numericcard.h"

#include "kit/common/thememanager.h"
#include "kit/components/kitpaint.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace vtl {

// The widget is also the context object of the connection, so Qt drops the connection when the
// widget is destroyed and the lambda can't run on a dead pointer. Null is ignored.
void connectThemeRepaint(QWidget *widget)
{
    if (!widget)
        return;
    QObject::connect(SableQt::ThemeManager::instance(), &SableQt::ThemeManager::effectiveThemeChanged, widget,
                     [widget] { widget->update(); });
}

// --- BoxContainerWidget ---

BoxContainerWidget::BoxContainerWidget(const WidgetMeta &meta, QWidget *parent)
    : HmiWidget(meta, parent)
{
    connectThemeRepaint(this);
}

QWidget *BoxContainerWidget::childContainer(int)
{
    return this;
}

// The title band covers y 3 to 19, which leaves 3 pixels above the content. The margin stays the
// same without a title.
int BoxContainerWidget::contentTopMargin() const
{
    return 22;
}

void BoxContainerWidget::applyProperties()
{
    update();
}

void BoxContainerWidget::paintEvent(QPaintEvent *)
{
    const bool dark = SableQt::isDarkTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(dark ? QColor(255, 255, 255, 40) : QColor(0, 0, 0, 36), 1.5, Qt::DashLine, Qt::SquareCap,
             Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(dark ? QColor(255, 255, 255, 8) : QColor(0, 0, 0, 5));
    // The inset holds the 1.5 pixel pen inside the widget, as 0.75 of it falls outside the path.
    painter.drawRoundedRect(QRectF(rect().adjusted(1, 1, -1, -1)), 6, 6);

    const QString title = shownStringProperty(QStringLiteral("title"));
    if (title.isEmpty())
        return;
    QFont small = font();
    // pointSizeF() is -1 for a font sized in pixels, which is then left alone. Otherwise 12 pt
    // becomes 9 pt, and 9 pt stops at the floor of 8 pt.
    if (small.pointSizeF() > 0)
        small.setPointSizeF(std::max(8.0, small.pointSizeF() - 3));
    painter.setFont(small);
    painter.setPen(dark ? QColor(179, 179, 179) : QColor(96, 96, 96));
    m_titleLine.draw(painter, QRect(8, 3, width() - 16, 16), Qt::AlignLeft | Qt::AlignVCenter, title);
}

// --- CardContainerWidget ---

CardContainerWidget::CardContainerWidget(const WidgetMeta &meta, QWidget *parent)
    : HmiWidget(meta, parent)
{
    connectThemeRepaint(this);
}

QWidget *CardContainerWidget::childContainer(int)
{
    return this;
}

// Depends on the title: with one, 28 clears the band that ends at y 26; without one, the content
// moves up to 8.
int CardContainerWidget::contentTopMargin() const
{
    return shownStringProperty(QStringLiteral("title")).isEmpty() ? 8 : 28;
}

void CardContainerWidget::applyProperties()
{
    update();
}

void CardContainerWidget::paintEvent(QPaintEvent *)
{
    // The background comes first so that the title lies on top, and the local painter opens after
    // this call because a widget takes one active painter at a time.
    paintCardBackground(this, stringProperty(QStringLiteral("cardStyle")));
    const QString title = shownStringProperty(QStringLiteral("title"));
    if (title.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont bold = font();
    bold.setWeight(QFont::Bold);
    painter.setFont(bold);
    painter.setPen(SableQt::isDarkTheme() ? QColor(255, 255, 255) : QColor(30, 30, 30));
    m_titleLine.draw(painter, QRect(12, 4, width() - 24, 22), Qt::AlignLeft | Qt::AlignVCenter, title);
}

// --- GroupBoxWidget ---

GroupBoxWidget::GroupBoxWidget(const WidgetMeta &meta, QWidget *parent)
    : HmiWidget(meta, parent)
{
    connectThemeRepaint(this);
}

QWidget *GroupBoxWidget::childContainer(int)
{
    return this;
}

int GroupBoxWidget::contentTopMargin() const
{
    return 28;
}

void GroupBoxWidget::applyProperties()
{
    update();
}

void GroupBoxWidget::paintEvent(QPaintEvent *)
{
    const bool dark = SableQt::isDarkTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont bold = font();
    bold.setWeight(QFont::Bold);
    painter.setFont(bold);

    const QString title = shownStringProperty(QStringLiteral("title"));
    // The bold font must be set before this measurement. A title 60 pixels wide gives a gap from x
    // 10 to 82, and the frame's top edge at y 10.5 runs through its middle. An empty title gives
    // an empty gap, so the frame stays closed.
    const QRect gap(10, 0, title.isEmpty() ? 0 : painter.fontMetrics().horizontalAdvance(title) + 12, 20);
    painter.setClipRegion(QRegion(rect()).subtracted(QRegion(gap)));
    painter.setPen(QPen(dark ? QColor(255, 255, 255, 45) : QColor(0, 0, 0, 40), 1, Qt::SolidLine, Qt::SquareCap,
                        Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(0.5, 10.5, width() - 1, height() - 11), 6, 6);

    // The title is drawn inside the area just clipped out, so it would not appear with the clip
    // still on.
    painter.setClipping(false);
    if (title.isEmpty())
        return;
    painter.setPen(dark ? QColor(255, 255, 255) : QColor(30, 30, 30));
    m_titleLine.draw(painter, gap, Qt::AlignCenter, title);
}

} // namespace vtl
