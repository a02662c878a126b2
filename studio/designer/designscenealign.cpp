// Alignment and even distribution of the selection, and placing a new widget below another
// where it covers nothing.
#include "studio/designer/designscene.h"

#include "core/catalog/widgetmeta.h"
#include "core/catalog/widgetsemantics.h"
#include "runtime/hmi/hmiwidget.h"
#include "studio/designer/canvasitem.h"
#include "studio/designer/freespot.h"

#include <algorithm>
#include <limits>

namespace vtl {

// Computes new positions for canvas items from their rectangles, either for a whole selection or
// for one new widget. Alignment and distribution gather targets in scene coordinates, then convert
// each to its container's coordinates as the item is moved. Placing a widget works in the
// coordinates of the anchor's container, or of the scene when there is none: the neighbours become
// obstacles, and the search slides a rectangle down one column after another until it hits none of
// them.
QPointF findFreeSpot(const QRectF &area, const QSizeF &size, const QPointF &preferred, const QList<QRectF> &obstacles,
                     double gap)
{
    // Each step must go down, or a search could stand still.
    gap = std::max(gap, 0.0);
    // A widget wider than the area makes maxX fall back to the left edge, because std::clamp needs
    // its bounds in order.
    const double maxX = std::max(area.right() - size.width(), area.left());
    const double x0 = std::clamp(preferred.x(), area.left(), maxX);
    const double y0 = std::max(area.top(), preferred.y());
    // The order is the preference: the wanted x, both edges, then just right of each obstacle.
    // Columns that stick out of the area fail the contains test below.
    QList<double> columns{x0, area.left(), maxX};
    for (const QRectF &obstacle : obstacles)
        columns.append(obstacle.right() + gap);
    for (const double x : std::as_const(columns)) {
        // The space above the preferred height is tried before the column is given up.
        for (const double startY : {y0, area.top()}) {
            QRectF r(QPointF(x, startY), size);
            while (area.contains(r)) {
                const auto blocker = std::find_if(obstacles.cbegin(), obstacles.cend(),
                                                  [&r](const QRectF &obstacle) { return r.intersects(obstacle); });
                if (blocker == obstacles.cend())
                    return r.topLeft();
                // With a gap of 10, a blocker spanning 20 to 60 sends the top to 70. Rectangles
                // that merely touch do not intersect, so even a gap of 0 moves on.
                r.moveTop(blocker->bottom() + gap);
            }
        }
    }
    // Nothing is free, so overlap is accepted: in an area 600 high, a widget 100 high wanted at
    // 580 goes to 500.
    return QPointF(x0, std::min(y0, std::max(area.bottom() - size.height(), area.top())));
}

void DesignScene::alignSelection(int mode)
{
    const QList<CanvasItem *> items = selectedMovableItems();
    const qsizetype n = items.size();
    if (n < 2 || ((mode == 6 || mode == 7) && n < 3))
        return;
    // Reversed extremes let the first item set all four edges. lowest() is needed because min() is
    // the smallest positive double.
    double left = std::numeric_limits<double>::max();
    double top = std::numeric_limits<double>::max();
    double right = std::numeric_limits<double>::lowest();
    double bottom = std::numeric_limits<double>::lowest();
    for (const CanvasItem *item : items) {
        const QRectF rect(item->scenePos(), item->size());
        left = std::min(left, rect.left());
        top = std::min(top, rect.top());
        right = std::max(right, rect.right());
        bottom = std::max(bottom, rect.bottom());
    }
    // Every target is worked out before anything moves, so none depends on an item already
    // shifted.
    QList<QPointF> places;
    for (const CanvasItem *item : items)
        places.append(item->scenePos());
    for (qsizetype i = 0; i < n; ++i) {
        const QSizeF size = items.at(i)->size();
        QPointF &p = places[i];
        switch (mode) {
        case 0:
            p.setX(left);
            break;
        case 1:
            p.setX(right - size.width());
            break;
        case 2:
            p.setY(top);
            break;
        case 3:
            p.setY(bottom - size.height());
            break;
        case 4:
            // Between 100 and 300, an item 50 wide goes to 175, centred on 200.
            p.setX((left + right - size.width()) / 2);
            break;
        case 5:
            p.setY((top + bottom - size.height()) / 2);
            break;
        default:
            break;
        }
    }
    if (mode == 6 || mode == 7) {
        const bool across = mode == 6;
        QList<qsizetype> order(n);
        for (qsizetype i = 0; i < n; ++i)
            order[i] = i;
        // Indices are sorted, not the items, so places and items stay parallel; equal positions
        // keep their selection order.
        std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
            return across ? places.at(a).x() < places.at(b).x() : places.at(a).y() < places.at(b).y();
        });
        // Widths 50, 30 and 40 between 0 and 200 leave gaps of 40, giving positions 0, 90 and 160.
        double total = 0;
        for (const CanvasItem *item : items)
            total += across ? item->size().width() : item->size().height();
        // Negative when the items are together longer than the span: they overlap evenly.
        const double gap = ((across ? right - left : bottom - top) - total) / double(n - 1);
        double cursor = across ? left : top;
        for (const qsizetype i : std::as_const(order)) {
            const QSizeF size = items.at(i)->size();
            if (across)
                places[i].setX(cursor);
            else
                places[i].setY(cursor);
            cursor += (across ? size.width() : size.height()) + gap;
        }
    }
    for (qsizetype i = 0; i < n; ++i) {
        CanvasItem *item = items.at(i);
        item->setPos(item->container() ? item->container()->mapFromScene(places.at(i)) : places.at(i));
    }
    // A second pass, so no container is laid out while some of its items still wait to move.
    for (CanvasItem *item : items) {
        if (CanvasItem *container = item->container())
            container->layoutChildren();
    }
    Q_EMIT modified(QString());
}

CanvasItem *DesignScene::addWidgetBelow(CanvasItem *anchor, const QString &type, const QJsonObject &extra)
{
    const WidgetMeta *meta = findWidgetMeta(type);
    if (!meta || !anchor)
        return nullptr;
    QJsonObject properties = newWidgetProperties(*meta);
    // Inserting replaces existing keys, so extra wins over the defaults.
    for (auto it = extra.constBegin(); it != extra.constEnd(); ++it)
        properties.insert(it.key(), it.value());
    CanvasItem *container = anchor->container();

    if (container && !container->isFreeLayout()) {
        // The container's layout places it.
        CanvasItem *item = createItem(*meta, properties, anchor->scenePos());
        container->addChild(item, anchor->tabIndex(), anchor->pos());
        return item;
    }

    QRectF area;
    QList<QRectF> obstacles;
    const QList<CanvasItem *> neighbours = container ? container->canvasChildren() : topLevelItems();
    if (container) {
        area = QRectF(QPointF(0, 0), container->size());
        // Only the top edge moves; the bottom stays at the container's height.
        area.setTop(container->widget()->contentTopMargin());
    } else {
        area = QRectF(QPointF(0, 0), QSizeF(m_canvasSize));
    }
    for (const CanvasItem *item : neighbours) {
        if (item->tabIndex() == anchor->tabIndex())
            obstacles.append(QRectF(item->pos(), item->size()));
    }
    // An anchor at y 40, 30 high, on a grid of 10 gives 80.
    const QPointF preferred(anchor->pos().x(), anchor->pos().y() + anchor->size().height() + m_gridSize);
    const QPointF spot = findFreeSpot(area, QSizeF(meta->defaultWidth, meta->defaultHeight), preferred, obstacles,
                                      m_gridSize);
    if (!container)
        return createItem(*meta, properties, spot);
    // Creation takes a scene position, while addChild gets the same spot in container coordinates.
    CanvasItem *item = createItem(*meta, properties, container->mapToScene(spot));
    container->addChild(item, anchor->tabIndex(), spot);
    return item;
}

} // namespace vtl
