#pragma once

// The reference the Runtime's start-up is measured against: the same page of plain Qt widgets,
// without any style sheet, in a view that scales it to fit as the Runtime's window does.
#include <QCheckBox>
#include <QDial>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QList>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace bench {

// The plain Qt widget nearest to each kind of page widget.
inline QWidget *plainWidget(const QString &type, int index, QWidget *canvas)
{
    if (type == QLatin1String("Label") || type == QLatin1String("NumericDisplay") || type == QLatin1String("AlarmBanner"))
        return new QLabel(type == QLatin1String("NumericDisplay") ? QStringLiteral("%1.5").arg(index % 50)
                                                                  : QStringLiteral("Label %1").arg(index),
                          canvas);
    if (type == QLatin1String("LEDIndicator")) {
        // A lamp of its own: radio buttons of one parent are exclusive by default, and each one
        // checked would uncheck (and repaint) another on every reading, changed or not.
        auto *led = new QRadioButton(QStringLiteral("LED"), canvas);
        led->setAutoExclusive(false);
        return led;
    }
    if (type == QLatin1String("ProgressBar")) {
        auto *bar = new QProgressBar(canvas);
        bar->setValue(index % 100);
        return bar;
    }
    if (type == QLatin1String("PushButton"))
        return new QPushButton(QStringLiteral("Button"), canvas);
    if (type == QLatin1String("GaugeMeter"))
        return new QDial(canvas);
    if (type == QLatin1String("ToggleSwitch"))
        return new QCheckBox(QStringLiteral("Off"), canvas);
    if (type == QLatin1String("AlarmList"))
        return new QTableWidget(0, 5, canvas);
    if (type == QLatin1String("RealtimeChart") || type.endsWith(QLatin1String("ConfigCard")))
        return new QGroupBox(type, canvas);
    return new QSlider(Qt::Horizontal, canvas);
}

// How the plain page puts its widgets in the view's scene: on one canvas in one item (a change
// repaints, at the next frame, the rectangle around all changes of that frame: what a start-up
// measure wants, one window of widgets), or each widget as an item of its own, as a plain program
// whose values change all over a scaled page holds them, so that a change repaints its own widget.
enum class PlainItems { OneCanvas, EachWidget };

// The widgets of a page, each at its place on a canvas of the page's size, in a view of the
// given size that scales the canvas to fit; made, when given, receives them in the page's order.
inline QWidget *plainPageWindow(const QJsonArray &widgets, const QSize &canvasSize, const QSize &windowSize,
                                QList<QWidget *> *made = nullptr, PlainItems items = PlainItems::OneCanvas)
{
    auto *window = new QWidget;
    window->resize(windowSize);
    auto *view = new QGraphicsView(window);
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    auto *scene = new QGraphicsScene(view);
    view->setScene(scene);
    auto *canvas = new QWidget;
    canvas->resize(canvasSize);
    for (int i = 0; i < widgets.size(); ++i) {
        const QJsonObject object = widgets.at(i).toObject();
        const QJsonObject g = object.value(QLatin1String("geometry")).toObject();
        QWidget *widget = plainWidget(object.value(QLatin1String("type")).toString(), i, canvas);
        if (made)
            made->append(widget);
        widget->setGeometry(g.value(QLatin1String("x")).toInt(), g.value(QLatin1String("y")).toInt(),
                            g.value(QLatin1String("w")).toInt(56), g.value(QLatin1String("h")).toInt(36));
        if (items == PlainItems::EachWidget) {
            const QRect at = widget->geometry();
            widget->setParent(nullptr);
            widget->resize(at.size());
            QGraphicsProxyWidget *item = scene->addWidget(widget);
            item->setPos(at.topLeft());
            // Drawn from its own picture where a widget above it changes.
            item->setCacheMode(QGraphicsItem::DeviceCoordinateCache);
        }
    }
    if (items == PlainItems::EachWidget) {
        scene->setSceneRect(QRectF(QPointF(0, 0), QSizeF(canvasSize)));
        scene->setBackgroundBrush(canvas->palette().window());
        delete canvas;
    } else {
        scene->addWidget(canvas);
    }
    const qreal scale = std::min(qreal(windowSize.width()) / std::max(canvas->width(), 1),
                                 qreal(windowSize.height()) / std::max(canvas->height(), 1));
    view->setTransform(QTransform::fromScale(scale, scale));
    return window;
}

} // namespace bench
