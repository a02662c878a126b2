#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>

class QWidget;

namespace vtl {

// Keeps every child of a container at the rectangle the designer stored for it (in the
// container's coordinates), whatever the container or its pages do to them. One per
// container, as the container's child; reapplying is coalesced into one pass per
// event-loop turn.
class ChildGeometryKeeper : public QObject
{
    Q_OBJECT

public:
    explicit ChildGeometryKeeper(QWidget *container);

    // Moves the child into the page (the container itself, or a page inside it) and
    // keeps it at rect.
    void addChild(QWidget *child, QWidget *page, const QRect &rect);
    // Puts every living child back at its rectangle at once.
    void reapply();
    // One reapply from the event loop, however often this is called before it runs.
    void scheduleReapply();

    bool isPending() const { return m_pending; }
    // Completed passes over the entries; tests read it to see the coalescing.
    int passCount() const { return m_passes; }

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Entry
    {
        QPointer<QWidget> child;
        QRect rect;
    };

    QWidget *m_container;
    QList<Entry> m_entries;
    bool m_pending = false;
    int m_passes = 0;
};

} // namespace vtl
