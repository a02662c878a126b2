#pragma once

// What the designer canvas tests share.
#include "studio/designer/canvasitem.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QString>
#include <QTest>
#include <QtGlobal>

#include <cmath>

namespace designertest {

// Widgets written as a JSON array.
inline QJsonArray array(const QByteArray &text)
{
    return QJsonDocument::fromJson(text).array();
}

// The items' ids in their order.
inline QStringList ids(const QList<vtl::CanvasItem *> &items)
{
    QStringList out;
    for (const vtl::CanvasItem *item : items)
        out << item->id();
    return out;
}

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

#include "common/testpaths.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

namespace designertest {

// A private X server for tests that need a real display (the system clipboard between
// processes, pointer events from outside): local socket only, never TCP.
class PrivateXServer
{
public:
    ~PrivateXServer()
    {
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            if (!m_server.waitForFinished(3000))
                m_server.kill();
            m_server.waitForFinished(3000);
        }
    }

    // Empty when Xvfb is missing or does not come up; display() names it otherwise.
    bool start()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            return false;
        m_server.setProgram(xvfb);
        m_server.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                               QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                               QStringLiteral("1280x1024x24")});
        m_server.setProcessChannelMode(QProcess::SeparateChannels);
        m_server.start();
        if (!m_server.waitForStarted(5000))
            return false;
        QByteArray number;
        QElapsedTimer timer;
        timer.start();
        while (!number.contains('\n') && timer.elapsed() < 10000) {
            m_server.waitForReadyRead(200);
            number += m_server.readAllStandardOutput();
        }
        number = number.trimmed();
        if (number.isEmpty())
            return false;
        m_display = QStringLiteral(":") + QString::fromLatin1(number);
        return true;
    }

    QString display() const { return m_display; }

    // The environment of a program that is to show on this server.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        return env;
    }

    // Runs a program to its end on this display; its standard output.
    QByteArray run(const QString &program, const QStringList &arguments, int *exitCode = nullptr) const
    {
        QProcess process;
        process.setProcessEnvironment(environment());
        process.start(program, arguments);
        process.waitForFinished(15000);
        if (exitCode)
            *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        return process.readAllStandardOutput();
    }

private:
    QProcess m_server;
    QString m_display;
};

// What keeps a test that runs the program `target` on a private X server with `tool`
// (xdotool, xclip) from running here; empty when nothing does, and `x` is then up.
inline QString missingForX(PrivateXServer &x, const char *target, const char *tool)
{
    if (vtltest::programPath(target).isEmpty())
        return QStringLiteral("built without %1").arg(QLatin1String(target));
    if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
        return QStringLiteral("%1 is not installed").arg(QLatin1String(tool));
    if (!x.start())
        return QStringLiteral("no Xvfb");
    return QString();
}

// One line from a child, waiting up to the time given.
inline QByteArray readLineFrom(QProcess &process, int ms = 10000)
{
    process.waitForStarted(ms);
    QElapsedTimer timer;
    timer.start();
    while (!process.canReadLine() && timer.elapsed() < ms && process.state() == QProcess::Running)
        process.waitForReadyRead(100);
    return process.readLine().trimmed();
}

} // namespace designertest
