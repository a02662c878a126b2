#pragma once

#include <QCursor>
#include <QGraphicsView>
#include <QIconEngine>
#include <QPoint>
#include <QPointF>
#include <QSize>
#include <functional>

namespace vtl {

// The view on the design scene: Ctrl and the wheel zoom, the middle button pans (the
// scene sees nothing of it), and a context-menu request goes to a handler.
class DesignView : public QGraphicsView
{
public:
    // From the mouse: where it was clicked. From the keyboard (Shift+F10, the Menu key): the
    // handler places the menu itself, at the selection; both positions are then the view's centre.
    using ContextMenuHandler =
        std::function<void(const QPoint &globalPos, const QPointF &scenePos, bool fromKeyboard)>;

    DesignView(QGraphicsScene *scene, QWidget *parent = nullptr);
    ~DesignView() override;

    void setContextMenuHandler(ContextMenuHandler handler) { m_contextMenuHandler = std::move(handler); }
    bool isPanning() const { return m_panning; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void endPan();
    // What the pictures of the cached items in sight take in the pixmap cache.
    qint64 cachedPictureBytes() const;

    ContextMenuHandler m_contextMenuHandler;
    bool m_panning = false;
    bool m_hadCursor = false;
    QPoint m_lastPanPoint;
    QCursor m_savedCursor;
};

// What the designer page sets on its view: smooth antialiased painting, rubber-band
// selection, the canvas centred, no frame, palette drops, and the kit's smooth scrolling.
void setUpDesignView(DesignView *view);

// A zoom step by the factor, taken only when the scale stays strictly between 0.2 and 4.
bool zoomDesignView(QGraphicsView *view, double factor);
// The whole canvas with a margin of 16 in view, never enlarged beyond scale 1.
void fitDesignView(QGraphicsView *view, const QSize &canvasSize);

// Paints another icon mirrored left to right (Redo from the Undo arrow).
class MirroredIconEngine : public QIconEngine
{
public:
    explicit MirroredIconEngine(const QIcon &source);
    ~MirroredIconEngine() override;

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QIconEngine *clone() const override;

private:
    QIcon m_source;
};

} // namespace vtl
