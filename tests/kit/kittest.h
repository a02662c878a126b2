#pragma once

// Helpers of the kit tests: a private desktop settings folder, the colour of a theme, the
// pointer entering and leaving a widget, the screen's area, JSON written in the test and what
// a widget and those inside it paint.
#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPaintEvent>
#include <QPixmap>
#include <QRegion>
#include <QScreen>
#include <QWidget>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

namespace kittest {

// What a widget and the widgets inside it when it is made paint, in the widget's units, and
// how often each.
struct PaintedParts : QObject
{
    explicit PaintedParts(QWidget &widget) : top(&widget)
    {
        widget.installEventFilter(this);
        for (QWidget *inside : widget.findChildren<QWidget *>())
            inside->installEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (e->type() == QEvent::Paint) {
            auto *w = static_cast<QWidget *>(watched);
            painted += static_cast<QPaintEvent *>(e)->region().translated(w->mapTo(top, QPoint(0, 0)));
            ++paints[w];
        }
        return false;
    }
    QWidget *top;
    QRegion painted;
    QHash<QWidget *, int> paints;
};

// An icon of one flat colour, for telling icons apart in pixel samples.
inline QIcon solidIcon(QColor color, int size = 16)
{
    QPixmap pixmap(size, size);
    pixmap.fill(color);
    return QIcon(pixmap);
}

// What the widget paints, in one fixed format for pixel samples.
inline QImage grabOf(QWidget &widget)
{
    return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// The object of a JSON document text.
inline QJsonObject parse(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

// The primary screen's area, where pop-ups must stay.
inline QRect screenArea()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// The pointer enters the widget at its centre.
inline void enter(QWidget *widget)
{
    const QPointF local(widget->width() / 2.0, widget->height() / 2.0);
    QEnterEvent event(local, local, widget->mapToGlobal(local));
    QApplication::sendEvent(widget, &event);
}

// The pointer leaves the widget.
inline void leave(QWidget *widget)
{
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(widget, &event);
}

// Points the desktop's colour-scheme settings (XDG_CONFIG_HOME) at an empty private folder,
// so the machine's own settings never decide a test. Call before the theme manager is built.
inline QString isolateDesktopSettings()
{
    static QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path()));
    return dir.path();
}

// Writes (or with an empty value removes) the GTK "prefer dark" setting in that folder.
inline void setDesktopPrefersDark(const QString &configHome, const char *value)
{
    const QString file = configHome + QStringLiteral("/gtk-3.0/settings.ini");
    if (!value) {
        QFile::remove(file);
        return;
    }
    QDir().mkpath(configHome + QStringLiteral("/gtk-3.0"));
    QFile f(file);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        f.write(QByteArray("[Settings]\ngtk-application-prefer-dark-theme=") + value + "\n");
}

// Drops the offscreen platform's notes about what it cannot do (raise, keyboard grab, window
// opacity) that every pop-up test would print; every other message goes on as before.
inline void quietPlatformNotes()
{
    static QtMessageHandler previous = nullptr;
    previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &text) {
        if (text.startsWith(QLatin1String("This plugin does not support")))
            return;
        if (previous)
            previous(type, context, text);
    });
}

} // namespace kittest
