/*
 * Filters the events of the whole application to open context menus from the keyboard. Shift+F10
 * is turned into a keyboard context menu event for the focus widget. That event passes through the
 * same filter again, where one aimed at an item view is replaced by another placed at the current
 * item. m_resending lets the replacement through untouched.
 */
#include "gui/contextmenukeys.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QVariant>

namespace vtl {

namespace {

class ContextMenuKeys : public QObject
{
public:
    explicit ContextMenuKeys(QObject *parent)
        : QObject(parent)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Qt hands a key press to the native window object before the widget, and an application
        // filter sees both; taking just the widget's keeps one press from opening two menus.
        if (event->type() == QEvent::KeyPress && watched->isWidgetType())
            return shiftF10(static_cast<QKeyEvent *>(event));
        if (event->type() == QEvent::ContextMenu && !m_resending)
            return atCurrentItem(watched, static_cast<QContextMenuEvent *>(event));
        return false;
    }

private:
    // As the platform sends the Menu key: to the focus widget, at its text cursor.
    static bool shiftF10(QKeyEvent *key)
    {
        // The keypad flag is ignored, but Ctrl or Alt held as well rules the key out. An open
        // popup keeps its keys.
        if (key->key() != Qt::Key_F10 || (key->modifiers() & ~Qt::KeypadModifier) != Qt::ShiftModifier
            || QApplication::activePopupWidget())
            return false;
        QWidget *focus = QApplication::focusWidget();
        if (!focus || !focus->isEnabled())
            return false;
        const QPoint pos = focus->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, pos, focus->mapToGlobal(pos), key->modifiers());
        QApplication::sendEvent(focus, &menu);
        // The key is consumed even if no menu opened, so it does not travel on to parent widgets.
        return true;
    }

    bool atCurrentItem(QObject *watched, QContextMenuEvent *event)
    {
        if (event->reason() != QContextMenuEvent::Keyboard || !watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        auto *view = qobject_cast<QAbstractItemView *>(widget);
        if (!view)
            view = qobject_cast<QAbstractItemView *>(widget->parentWidget());
        // The event may reach the view or its viewport; other children of the view keep their own
        // handling.
        if (!view || (widget != view && widget != view->viewport()))
            return false;
        const QModelIndex current = view->currentIndex();
        if (!current.isValid())
            return false;
        // Scrolling moves the item, so its rectangle is read afterwards.
        view->scrollTo(current);
        // An item 1000 wide in a viewport 300 wide is cut to 0..299, so the menu opens at x 149
        // and not outside the view.
        const QRect shown = view->visualRect(current) & view->viewport()->rect();
        if (shown.isEmpty())
            return false;
        // In the viewport's coordinates, as a right click in the view gives them.
        const QPoint pos = shown.center();
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, pos, view->viewport()->mapToGlobal(pos),
                               event->modifiers());
        // A menu handler may run its own event loop, in which this filter can be destroyed; the
        // flag is reset only if it still exists.
        QPointer<ContextMenuKeys> alive(this);
        m_resending = true;
        QApplication::sendEvent(view, &menu);
        if (alive)
            m_resending = false;
        // The original event reports the replacement's outcome, and returning true keeps it from
        // opening a second menu.
        event->setAccepted(menu.isAccepted());
        return true;
    }

    bool m_resending = false;
};

} // namespace

void installContextMenuKeys(QCoreApplication *app)
{
    // The mark sits on the application object, so a repeated call adds no second filter, which
    // would redirect the events again.
    static const char *const kInstalled = "_vtlContextMenuKeys";
    if (!app || app->property(kInstalled).toBool())
        return;
    app->setProperty(kInstalled, true);
    app->installEventFilter(new ContextMenuKeys(app));
}

} // namespace vtl
