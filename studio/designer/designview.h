#pragma once

#include <QCursor>
#include <QGraphicsView>
#include <QIconEngine>
#include <QPoint>
#include <QPointF>
#include <QRegion>
#include <QSize>
#include <QTransform>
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
    void scrollContentsBy(int dx, int dy) override;

private:
    void endPan();
    // Whether this paint goes to the window (not into a grab or a render elsewhere).
    bool paintsToWindow();
    // The canvas items the region of the viewport is expected to hold, spread over the sheet.
    double itemsExpectedIn(const QRect &area) const;
    // What the pictures of the cached items in sight take in the pixmap cache: walked anew only
    // when the view, its size or the canvas's items changed since the last walk.
    qint64 cachedPictureBytes();
    qint64 walkCachedPictureBytes() const;

    ContextMenuHandler m_contextMenuHandler;
    bool m_panning = false;
    bool m_hadCursor = false;
    QPoint m_lastPanPoint;
    QCursor m_savedCursor;
    struct PictureBytesMemo
    {
        QTransform transform;
        QSize viewport;
        qreal ratio = 0;
        quint64 generation = 0;
        qint64 bytes = -1;
    } m_pictureBytes;
    // What painting a canvas item (with what it holds) took the last time many were painted,
    // its renders aside; before any such paint, a guess on the high side.
    double m_nsPerItem = 20000;
    // The rest of a paint left to the turns that follow, posted once.
    QRegion m_unpainted;
    bool m_unpaintedPosted = false;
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
