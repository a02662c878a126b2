#pragma once

#include <QHash>
#include <QObject>
#include <QStringList>

class QStackedWidget;

namespace SableQt {

// The back stack behind the navigation's return button: per page stack, the route keys of
// the pages shown, oldest first.
class NavigationHistory : public QObject
{
    Q_OBJECT

public:
    struct StackHistory
    {
        QString defaultRouteKey;
        QStringList routeKeys; // the last one is the page shown now
    };

    explicit NavigationHistory(QObject *parent = nullptr);

    StackHistory &stackHistory(QStackedWidget *stack);
    void setDefaultRouteKey(QStackedWidget *stack, const QString &routeKey);
    void push(QStackedWidget *stack, const QString &routeKey);
    bool canPop(QStackedWidget *stack) const;
    QString previousRouteKey(QStackedWidget *stack) const;
    // Drops the last page and shows the one before it.
    void pop(QStackedWidget *stack);

Q_SIGNALS:
    // On every change of the records; true when there is nothing to go back to.
    void emptyChanged(bool isEmpty);

private:
    void navigateTo(QStackedWidget *stack, const StackHistory &history);
    void updateEmptyState();

    QHash<QStackedWidget *, StackHistory> m_histories;
};

} // namespace SableQt
