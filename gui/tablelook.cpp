#include "gui/tablelook.h"

#include "kit/components/view/itemviews.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QWheelEvent>

namespace vtl {

namespace {

constexpr int kBorderRadius = 6;

// Turns vertical wheel steps on the viewport into horizontal scrolling.
class HorizontalWheelFilter : public QObject
{
public:
    explicit HorizontalWheelFilter(QAbstractScrollArea *area)
        : QObject(area)
        , m_area(area)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Wheel)
            return QObject::eventFilter(watched, event);
        auto *wheel = static_cast<QWheelEvent *>(event);
        const QPoint angle = wheel->angleDelta();
        if (angle.x() != 0 || angle.y() == 0)
            return false;
        QScrollBar *bar = m_area->horizontalScrollBar();
        if (!bar || bar->maximum() <= bar->minimum())
            return false;
        const QPoint pixels = wheel->pixelDelta();
        bar->setValue(bar->value() - (pixels.y() != 0 ? pixels.y() : angle.y()));
        return true;
    }

private:
    QAbstractScrollArea *m_area;
};

} // namespace

void setupTableView(QTableView *view, int rowHeight)
{
    if (!view)
        return;
    if (auto *kitTable = qobject_cast<SableQt::TableWidget *>(view)) {
        kitTable->setBorderVisible(true);
        kitTable->setBorderRadius(kBorderRadius);
        kitTable->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    } else if (auto *kitView = qobject_cast<SableQt::TableView *>(view)) {
        kitView->setBorderVisible(true);
        kitView->setBorderRadius(kBorderRadius);
        kitView->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    } else {
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    }
    view->setShowGrid(false);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setWordWrap(true);
    view->verticalHeader()->hide();
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->verticalHeader()->setMinimumSectionSize(rowHeight);
    view->verticalHeader()->setDefaultSectionSize(rowHeight);
}

void enableHorizontalWheel(QAbstractScrollArea *area)
{
    if (!area || !area->viewport())
        return;
    area->viewport()->installEventFilter(new HorizontalWheelFilter(area));
}

} // namespace vtl
