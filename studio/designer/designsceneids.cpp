// Widget ids on the canvas: fresh ids, renames with every reference rewritten, and copy
// and paste of widget objects under ids that do not clash.
#include "studio/designer/designscene.h"

#include "core/catalog/widgetmeta.h"
#include "core/command/commandencoder.h"
#include "core/project/datapoints.h"
#include "runtime/hmi/pagememory.h"
#include "studio/designer/canvasitem.h"

#include <QDir>
#include <QPointer>
#include <QHash>
#include <QSet>
#include <QSignalBlocker>

#include <cmath>
#include <optional>

namespace vtl {

namespace {

using IdMap = QHash<QString, QString>;

// The first counter of each stem that may still be free; ids taken while it is used only
// ever add to `used`, so a search never needs to go back below it.
using NextFree = QHash<QString, qint64>;

QString freshWidgetId(const QString &base, const QSet<QString> &used, NextFree *nextFree = nullptr)
{
    QString stem = base;
    if (!stem.isEmpty())
        stem[0] = stem.at(0).toLower();
    for (qint64 n = nextFree ? nextFree->value(stem, 1) : 1;; ++n) {
        const QString candidate = QStringLiteral("%1%2").arg(stem).arg(n);
        if (!used.contains(candidate)) {
            if (nextFree)
                nextFree->insert(stem, n + 1);
            return candidate;
        }
    }
}

void remapIdKey(QJsonObject &object, const QString &key, const IdMap &map)
{
    const auto it = object.constFind(key);
    if (it == object.constEnd())
        return;
    const auto hit = map.constFind(it->toString());
    if (hit != map.constEnd())
        object.insert(key, *hit);
}

// Rewrites every reference of the object (and its children) whose whole value is an old id.
QJsonObject remapWidgetReferences(QJsonObject o, const IdMap &map)
{
    QJsonObject binding = o.value(QStringLiteral("binding")).toObject();
    const auto source = map.constFind(binding.value(QStringLiteral("sourceCardId")).toString());
    if (binding.contains(QStringLiteral("sourceCardId")) && source != map.constEnd()) {
        binding.insert(QStringLiteral("sourceCardId"), *source);
        o.insert(QStringLiteral("binding"), binding);
    }

    QJsonObject properties = o.value(QStringLiteral("properties")).toObject();
    remapIdKey(properties, QStringLiteral("sourceCardId"), map);
    remapIdKey(properties, QStringLiteral("commandTargetId"), map);
    const QString type = o.value(QStringLiteral("type")).toString();
    const int curves = type == QLatin1String("DigitalTimingChart") ? 32 : type == QLatin1String("RealtimeChart") ? 8 : 0;
    for (int i = 0; i < curves; ++i)
        remapIdKey(properties, QStringLiteral("_curve_%1_sourceCardId").arg(i), map);
    CommandEncoder::mapInputIds(properties, [&map](const QString &reference) {
        const QString id = widgetIdFromReference(reference);
        if (!pointNameFromReference(reference).isEmpty())
            return reference;
        const auto hit = map.constFind(id);
        return hit != map.constEnd() ? widgetReference(*hit) : reference;
    });
    o.insert(QStringLiteral("properties"), properties);

    QJsonArray children = o.value(QStringLiteral("children")).toArray();
    for (qsizetype i = 0; i < children.size(); ++i)
        children[i] = remapWidgetReferences(children.at(i).toObject(), map);
    if (!children.isEmpty())
        o.insert(QStringLiteral("children"), children);
    return o;
}

void collectPastedWidgetIds(const QJsonArray &widgets, QSet<QString> &ids)
{
    for (const QJsonValue &value : widgets) {
        const QJsonObject object = value.toObject();
        const QString id = object.value(QStringLiteral("id")).toString();
        if (!id.isEmpty())
            ids.insert(id);
        collectPastedWidgetIds(object.value(QStringLiteral("children")).toArray(), ids);
    }
}

QJsonObject assignPasteIds(QJsonObject o, const QSet<QString> &existing, QSet<QString> &reserved, IdMap &map,
                           NextFree &nextFree)
{
    const QString old = o.value(QStringLiteral("id")).toString();
    if (old.isEmpty() || existing.contains(old)) {
        const QString fresh = freshWidgetId(o.value(QStringLiteral("type")).toString(), reserved, &nextFree);
        reserved.insert(fresh);
        o.insert(QStringLiteral("id"), fresh);
        if (!old.isEmpty())
            map.insert(old, fresh);
    }
    QJsonArray children = o.value(QStringLiteral("children")).toArray();
    for (qsizetype i = 0; i < children.size(); ++i)
        children[i] = assignPasteIds(children.at(i).toObject(), existing, reserved, map, nextFree);
    if (!children.isEmpty())
        o.insert(QStringLiteral("children"), children);
    return o;
}

// Image paths travel absolute; the other relative paths follow the envelope's folder.
QJsonObject absolutizeImagePaths(QJsonObject o, const QDir &directory)
{
    QJsonObject properties = o.value(QStringLiteral("properties")).toObject();
    const QString image = properties.value(QStringLiteral("imagePath")).toString();
    if (!image.isEmpty() && QDir::isRelativePath(image)) {
        properties.insert(QStringLiteral("imagePath"), QDir::cleanPath(directory.absoluteFilePath(image)));
        o.insert(QStringLiteral("properties"), properties);
    }
    QJsonArray children = o.value(QStringLiteral("children")).toArray();
    for (qsizetype i = 0; i < children.size(); ++i)
        children[i] = absolutizeImagePaths(children.at(i).toObject(), directory);
    if (!children.isEmpty())
        o.insert(QStringLiteral("children"), children);
    return o;
}

QSet<QString> idsOf(const QList<CanvasItem *> &items)
{
    QSet<QString> ids;
    for (const CanvasItem *item : items)
        ids.insert(item->id());
    return ids;
}

} // namespace

QString DesignScene::uniqueId(const QString &base) const
{
    return freshWidgetId(base, idsOf(allItems()));
}

bool DesignScene::renameWidgetId(CanvasItem *item, const QString &text, QString *error)
{
    const QString id = text.trimmed();
    if (id.isEmpty()) {
        *error = tr("控件 ID 不能为空");
        return false;
    }
    // The project check reserves "@all" for "every card"; no widget may be called so.
    if (id == QLatin1String("@all")) {
        *error = tr("控件 ID 无效或重复");
        return false;
    }
    if (CanvasItem *other = itemById(id); other && other != item) {
        *error = tr("控件 ID “%1” 已被使用").arg(id);
        return false;
    }
    const QString previous = item->id();
    item->setId(id);
    const IdMap map{{previous, id}};
    for (CanvasItem *x : allItems()) {
        const QJsonObject o = remapWidgetReferences(x->toJson(), map);
        x->setBinding(o.value(QStringLiteral("binding")).toObject());
        const QJsonObject properties = o.value(QStringLiteral("properties")).toObject();
        for (auto it = properties.constBegin(); it != properties.constEnd(); ++it) {
            if (it.value() != x->property(it.key()))
                x->setProperty(it.key(), it.value());
        }
    }
    Q_EMIT connectionRenamed(previous, id);
    Q_EMIT modified(QString());
    return true;
}

QJsonArray DesignScene::copySelection() const
{
    const QDir directory(m_baseDirectory);
    QJsonArray out;
    for (CanvasItem *item : allItems()) {
        if (!item->isSelected() || hasSelectedContainer(item))
            continue;
        QJsonObject o = item->toJson();
        QJsonObject geometry = o.value(QStringLiteral("geometry")).toObject();
        geometry.insert(QStringLiteral("x"), std::round(item->scenePos().x()));
        geometry.insert(QStringLiteral("y"), std::round(item->scenePos().y()));
        o.insert(QStringLiteral("geometry"), geometry);
        o.remove(QStringLiteral("tabIndex"));
        out.append(absolutizeImagePaths(o, directory));
    }
    return out;
}

QList<CanvasItem *> DesignScene::pasteWidgets(const QJsonArray &widgets, CanvasItem *container, int count,
                                              const BuildPacer &pace)
{
    const QSet<QString> existing = idsOf(allItems());
    QSet<QString> reserved = existing;
    collectPastedWidgetIds(widgets, reserved);
    IdMap map;
    NextFree nextFree;
    std::optional<QRectF> bounds;
    QList<QJsonObject> kept;
    for (const QJsonValue &value : widgets) {
        QJsonObject o = assignPasteIds(value.toObject(), existing, reserved, map, nextFree);
        o.remove(QStringLiteral("tabIndex"));
        const WidgetMeta *meta = findWidgetMeta(o.value(QStringLiteral("type")).toString());
        if (!meta)
            continue;
        const QJsonObject geometry = o.value(QStringLiteral("geometry")).toObject();
        const QRectF rect(geometry.value(QStringLiteral("x")).toDouble(0), geometry.value(QStringLiteral("y")).toDouble(0),
                          geometry.value(QStringLiteral("w")).toDouble(meta->defaultWidth),
                          geometry.value(QStringLiteral("h")).toDouble(meta->defaultHeight));
        bounds = bounds ? bounds->united(rect) : rect;
        kept.append(o);
    }
    if (kept.isEmpty())
        return {};
    QString tooLarge;
    // The window turns while the estimate runs: the scene or the container may go meanwhile.
    const QPointer<DesignScene> estimated(this);
    const QPointer<CanvasItem> guardedContainer(container);
    if (!fitsInMemory(widgets, m_baseDirectory, &tooLarge, pace)) {
        // No message: the paste was stopped while the estimate ran.
        if (estimated && !tooLarge.isEmpty())
            Q_EMIT refused(tr("无法粘贴控件"), tooLarge);
        return {};
    }
    if (container && !guardedContainer)
        return {};
    for (QJsonObject &o : kept)
        o = remapWidgetReferences(o, map);

    const double offset = double(count) * m_gridSize;
    const QSizeF area = container ? container->size() : QSizeF(m_canvasSize);
    QPointF target = container ? QPointF(offset, offset) : bounds->topLeft() + QPointF(offset, offset);
    // Kept inside the area when it fits there at all.
    if (bounds->width() <= area.width())
        target.setX(std::clamp(target.x(), 0.0, area.width() - bounds->width()));
    if (bounds->height() <= area.height())
        target.setY(std::clamp(target.y(), 0.0, area.height() - bounds->height()));
    const QPointF delta = target - bounds->topLeft();

    // A large paste is made a slice at a time, off the canvas, and put onto it a share per
    // turn: one stopped halfway takes back what it put there and leaves the canvas as it was.
    // It is selected and announced as one change once all are there.
    const std::optional<QList<CanvasItem *>> trees = buildTrees(kept, m_baseDirectory, pace);
    if (!trees || (container && !guardedContainer)) {
        if (trees)
            qDeleteAll(*trees);
        return {};
    }
    const QList<CanvasItem *> &created = *trees;
    const bool hadSelection = !selectedItems().isEmpty();
    QList<QPointer<CanvasItem>> selectedBefore;
    for (CanvasItem *item : selectedCanvasItems())
        selectedBefore.append(item);
    const QPointer<DesignScene> self(this);
    QList<QPointer<CanvasItem>> placed;
    // Painted selected from the first turn they show in, as they end up: selecting them after
    // all are there would paint them twice. Nobody hears of the selection before the end.
    const auto place = [this, &placed, container, delta](CanvasItem *item) {
        const QSignalBlocker quiet(this);
        if (placed.isEmpty())
            clearSelection();
        const QPointF at = item->pos() + delta;
        addTree(item);
        if (container)
            container->addChild(item, -1, at);
        else
            item->setPos(at);
        item->setSelected(true);
        placed.append(item);
    };
    const BuildPacer paced = !pace ? BuildPacer() : [&pace, container, &guardedContainer](qsizetype made, qsizetype total) {
        return pace(made, total) && (!container || guardedContainer);
    };
    if (!placeTrees(created, place, paced)) {
        // Those placed went with the scene or the container when either went.
        const qsizetype count = placed.size();
        if (self) {
            QList<CanvasItem *> left;
            for (const QPointer<CanvasItem> &item : std::as_const(placed)) {
                if (!item)
                    continue;
                if (CanvasItem *holder = item->container())
                    holder->takeChild(item);
                left.append(item);
            }
            disposeLater(left + created.mid(count));
            const QSignalBlocker quiet(this);
            clearSelection();
            for (const QPointer<CanvasItem> &item : std::as_const(selectedBefore)) {
                if (item && item->scene() == this)
                    item->setSelected(true);
            }
        } else {
            qDeleteAll(created.mid(count));
        }
        return {};
    }
    repaintAllForMany(created.size());
    {
        const QSignalBlocker quiet(this);
        clearSelection();
        // Once all are there: an item may be made visible only by a later one.
        for (CanvasItem *item : created)
            item->setSelected(true);
    }
    // Only new items are selected now: any selection before or after is a change.
    if (hadSelection || !selectedItems().isEmpty())
        Q_EMIT selectionChanged();
    Q_EMIT modified(QString());
    return created;
}

} // namespace vtl
