/*
 * Keeps a list of visited route keys for each stacked widget, oldest first, with the newest at the
 * end. push() only records a key, whereas pop() drops the newest and shows the page of the one
 * before. A change to a list ends in updateEmptyState(), which reports on all stacks together.
 */
#include "kit/components/navigation/navigationhistory.h"

#include <QStackedWidget>

namespace SableQt {

NavigationHistory::NavigationHistory(QObject *parent) : QObject(parent) {}

NavigationHistory::StackHistory &NavigationHistory::stackHistory(QStackedWidget *stack)
{
    return m_histories[stack];
}

void NavigationHistory::setDefaultRouteKey(QStackedWidget *stack, const QString &routeKey)
{
    if (!stack || routeKey.isEmpty())
        return;
    StackHistory &history = stackHistory(stack);
    history.defaultRouteKey = routeKey;
    // The first entry is the root: with a new default x, [home, a] becomes [x, a].
    if (history.routeKeys.isEmpty())
        history.routeKeys.append(routeKey);
    else
        history.routeKeys.first() = routeKey;
    updateEmptyState();
}

void NavigationHistory::push(QStackedWidget *stack, const QString &routeKey)
{
    if (!stack || routeKey.isEmpty())
        return;
    StackHistory &history = stackHistory(stack);
    // Only a repeat of the newest key is dropped; a, b, a keeps three entries.
    if (!history.routeKeys.isEmpty() && history.routeKeys.last() == routeKey)
        return;
    history.routeKeys.append(routeKey);
    updateEmptyState();
}

bool NavigationHistory::canPop(QStackedWidget *stack) const
{
    const auto it = m_histories.constFind(stack);
    // The root entry cannot be popped, so going back takes at least two.
    return stack && it != m_histories.constEnd() && it->routeKeys.size() > 1;
}

QString NavigationHistory::previousRouteKey(QStackedWidget *stack) const
{
    if (!canPop(stack))
        return QString();
    const QStringList &keys = m_histories.value(stack).routeKeys;
    return keys.at(keys.size() - 2);
}

void NavigationHistory::pop(QStackedWidget *stack)
{
    if (!canPop(stack))
        return;
    StackHistory &history = stackHistory(stack);
    // Removed first, so that last() is the destination: [home, a, b] becomes [home, a] and a is
    // shown.
    history.routeKeys.removeLast();
    navigateTo(stack, history);
    updateEmptyState();
}

void NavigationHistory::navigateTo(QStackedWidget *stack, const StackHistory &history)
{
    if (history.routeKeys.isEmpty())
        return;
    const QString key = history.routeKeys.last();
    for (int i = 0; i < stack->count(); ++i) {
        QWidget *page = stack->widget(i);
        const QString pageKey = page->property("routeKey").toString();
        // The object name counts only for a page without a routeKey property. If no page matches,
        // the stack stays where it is.
        if (pageKey == key || (pageKey.isEmpty() && page->objectName() == key)) {
            stack->setCurrentWidget(page);
            return;
        }
    }
}

void NavigationHistory::updateEmptyState()
{
    // One stack that can go back is enough for false. The signal is sent on each call, even if the
    // answer is the same as before.
    for (const StackHistory &history : qAsConst(m_histories)) {
        if (history.routeKeys.size() > 1) {
            Q_EMIT emptyChanged(false);
            return;
        }
    }
    Q_EMIT emptyChanged(true);
}

} // namespace SableQt
