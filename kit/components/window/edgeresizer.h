#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>

class QWidget;
class QWindow;

namespace SableQt {

// Resize borders for a frameless window where the system draws none (everywhere but Windows):
// a press within the border asks the system to resize; when it cannot (no window manager),
// the window follows the pointer itself.
class EdgeResizer : public QObject
{
public:
    explicit EdgeResizer(QWidget *window);
    ~EdgeResizer() override;

    // The window geometry a manual resize gives for a pointer moved by delta.
    static QRect resizedGeometry(const QRect &start, Qt::Edges edges, const QPoint &delta, const QSize &minimum,
                                 const QSize &maximum);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void attach();
    Qt::Edges edgesAt(const QPoint &local) const;
    void showCursorFor(Qt::Edges edges);

    QWidget *m_window;
    QPointer<QWindow> m_handle;
    Qt::Edges m_cursorEdges;
    Qt::Edges m_dragEdges;
    QPoint m_pressGlobal;
    QRect m_pressGeometry;
    bool m_overrideCursor = false;
};

} // namespace SableQt
