#include "gui/dialoghelpers.h"

#include "kit/components/tooltip/tooltip.h"

#include <QApplication>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QWidget>

namespace vtl {

QWidget *dialogParentWindow(QWidget *widget)
{
    if (!widget)
        return nullptr;
    QWidget *window = widget->window();
    if (!window)
        window = widget;
    // A page embedded in a scene has an invisible top-level of its own; dialogs belong
    // over the view that shows it.
    if (QGraphicsProxyWidget *proxy = window->graphicsProxyWidget()) {
        if (QGraphicsScene *scene = proxy->scene()) {
            const QList<QGraphicsView *> views = scene->views();
            if (!views.isEmpty())
                return views.first()->window();
        }
    }
    return window;
}

void activateWindowSafely(QWidget *window)
{
    if (!window)
        return;
    window->activateWindow();
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        QApplication::setActiveWindow(window);
}

void setHintToolTip(QWidget *widget, const QString &text)
{
    if (!widget)
        return;
    if (!text.isEmpty())
        widget->setToolTip(text);
    if (!widget->findChild<SableQt::ToolTipFilter *>(QString(), Qt::FindDirectChildrenOnly))
        widget->installEventFilter(new SableQt::ToolTipFilter(widget, 300, SableQt::ToolTipPosition::Top));
}

bool allowRepeatedNotice(NoticeThrottle &throttle, const QString &text, int windowMs)
{
    if (throttle.timer.isValid() && throttle.lastText == text && throttle.timer.elapsed() < windowMs)
        return false;
    throttle.lastText = text;
    throttle.timer.restart();
    return true;
}

} // namespace vtl
