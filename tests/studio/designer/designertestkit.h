#pragma once

// What the designer canvas tests share.
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QString>
#include <QTest>
#include <QtGlobal>

#include <cmath>

namespace designertest {

// The offscreen platform warns on every fixed size of an embedded widget; the canvas fixes
// each live widget to its item, so the warning says nothing here and would bury the rest.
inline void quietSizeHintWarnings()
{
    static QtMessageHandler previous = nullptr;
    previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &text) {
        if (type == QtWarningMsg && text.contains(QLatin1String("propagateSizeHints")))
            return;
        if (previous)
            previous(type, context, text);
    });
}

// A view on a scene that shows scene units at a fixed scale from the scene rectangle's
// corner, so that whole viewport pixels name exact scene points; mouse and drag helpers
// speak scene coordinates.
class SceneView
{
public:
    explicit SceneView(QGraphicsScene *scene, double scale = 1, QSize size = QSize(1000, 700))
    {
        view.setScene(scene);
        view.setFrameShape(QFrame::NoFrame);
        view.setAlignment(Qt::AlignLeft | Qt::AlignTop);
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setTransformationAnchor(QGraphicsView::NoAnchor);
        view.setAcceptDrops(true);
        view.resize(size);
        view.scale(scale, scale);
        view.horizontalScrollBar()->setValue(view.horizontalScrollBar()->minimum());
        view.verticalScrollBar()->setValue(view.verticalScrollBar()->minimum());
        view.show();
    }

    QPoint at(const QPointF &scenePoint) const
    {
        const QPoint pixel = view.mapFromScene(scenePoint);
        const QPointF back = view.mapToScene(pixel);
        if (std::abs(back.x() - scenePoint.x()) > 1e-9 || std::abs(back.y() - scenePoint.y()) > 1e-9)
            qWarning() << "not a pixel of the view:" << scenePoint << "->" << back;
        return pixel;
    }
    void press(const QPointF &p, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers keys = {})
    {
        QTest::mousePress(view.viewport(), button, keys, at(p));
    }
    void move(const QPointF &p, Qt::MouseButtons buttons = Qt::LeftButton)
    {
        // Sent directly, so that the held buttons travel with the move.
        QMouseEvent event(QEvent::MouseMove, at(p), view.viewport()->mapToGlobal(at(p)), Qt::NoButton, buttons,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(view.viewport(), &event);
    }
    void release(const QPointF &p, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers keys = {})
    {
        QTest::mouseRelease(view.viewport(), button, keys, at(p));
    }
    void drag(const QPointF &from, const QPointF &to)
    {
        press(from);
        move(view.mapToScene(view.mapFromScene((from + to) / 2)));
        move(to);
        release(to);
    }
    // A palette drag of the type that enters, moves and (unless only hovering) drops.
    bool dropType(const QByteArray &type, const QPointF &p, bool drop = true)
    {
        QMimeData mime;
        mime.setData(QStringLiteral("application/x-vantelo-widget"), type);
        QDragEnterEvent enter(at(p), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view.viewport(), &enter);
        QDragMoveEvent moveEvent(at(p), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view.viewport(), &moveEvent);
        if (!drop)
            return moveEvent.isAccepted();
        QDropEvent dropEvent(QPointF(at(p)), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view.viewport(), &dropEvent);
        return dropEvent.isAccepted();
    }
    QColor pixel(const QPointF &scenePoint) { return view.grab().toImage().pixelColor(at(scenePoint)); }

    QGraphicsView view;
};

} // namespace designertest
