#pragma once

// The reference the Runtime's start-up is measured against: the same page of plain Qt widgets,
// without any style sheet, in a view that scales it to fit as the Runtime's window does.
#include <QCheckBox>
#include <QDial>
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

// The widgets of a page, each at its place on a canvas of the page's size, in a view of the
// given size that scales the canvas to fit; made, when given, receives them in the page's order.
inline QWidget *plainPageWindow(const QJsonArray &widgets, const QSize &canvasSize, const QSize &windowSize,
                                QList<QWidget *> *made = nullptr)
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
    }
    scene->addWidget(canvas);
    const qreal scale = std::min(qreal(windowSize.width()) / std::max(canvas->width(), 1),
                                 qreal(windowSize.height()) / std::max(canvas->height(), 1));
    view->setTransform(QTransform::fromScale(scale, scale));
    return window;
}

} // namespace bench
