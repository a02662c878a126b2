// The design scene: its items, palette drops, moves into and out of containers, keyboard
// nudges and deletion, loading a widget tree, the project settings and the canvas sheet.
#include "studio/designer/designscene.h"

#include "core/catalog/widgetmeta.h"
#include "core/catalog/widgetsemantics.h"
#include "core/common/heaptrim.h"
#include "core/project/documentnesting.h"
#include "core/project/widgetwalk.h"
#include "gui/longtask.h"
#include "kit/common/thememanager.h"
#include "runtime/hmi/hmiwidget.h"
#include "runtime/hmi/pagememory.h"
#include "runtime/hmi/widgets/ledtheme.h"
#include "runtime/hmi/widgets/modbusslavetable.h"
#include "studio/designer/canvasitem.h"
#include "studio/designer/canvasitemshared.h"
#include "studio/designer/renderbudget.h"
#include "studio/studioshared.h"

#include <QElapsedTimer>
#include <QGraphicsSceneDragDropEvent>
#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QSet>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>

namespace vtl {

namespace {

// An item whose own object differs from the entry in its properties or binding alone takes
// them as an edit would; false when anything else differs, or when the item's own rules leave
// it unlike the entry (it is built anew then).
bool differsInPropertiesOrBindingAlone(const CanvasItem *item, const QJsonObject &own)
{
    QJsonObject mine = item->ownJson();
    QJsonObject theirs = own;
    for (const QString &key : {QStringLiteral("properties"), QStringLiteral("binding")}) {
        mine.remove(key);
        theirs.remove(key);
    }
    return mine == theirs;
}

// An entry's own object is taken by the live item paired with it when it is the same, or differs in
// its properties or binding alone.
bool takesEntry(const CanvasItem *item, const QJsonObject &own)
{
    return item && (item->ownJson() == own || differsInPropertiesOrBindingAlone(item, own));
}

// The live items under one parent by id, handed to the entries of that id in order: the first
// entry of an id gets the first item of it, the second the second, whatever else shares the id.
class LiveById
{
public:
    explicit LiveById(const QList<CanvasItem *> &items)
    {
        for (CanvasItem *item : items)
            m_items[item->id()].append(item);
    }
    CanvasItem *take(const QString &id)
    {
        const auto found = m_items.find(id);
        if (found == m_items.end() || found->isEmpty())
            return nullptr;
        return found->takeFirst();
    }

private:
    QHash<QString, QList<CanvasItem *>> m_items;
};

// Grid dots stand at least this many device pixels apart.
constexpr double kFewestDotPixels = 4;

CanvasItem *asCanvasItem(QGraphicsItem *item)
{
    return item && item->type() == CanvasItem::Type ? static_cast<CanvasItem *>(item) : nullptr;
}

void appendTree(CanvasItem *item, QList<CanvasItem *> &out)
{
    out.append(item);
    for (CanvasItem *child : item->canvasChildren())
        appendTree(child, out);
}

QString textOf(const QJsonValue &value)
{
    return value.isString() ? value.toString() : value.toVariant().toString();
}

} // namespace

DesignScene::DesignScene(QObject *parent)
    : QGraphicsScene(parent)
{
    // A child, by name: what each share leaves is looked at right after it.
    m_disposal.setParent(this);
    m_disposal.setObjectName(QStringLiteral("disposalTimer"));
    m_disposal.setInterval(0);
    connect(&m_disposal, &QTimer::timeout, this, &DesignScene::disposeShare);
    // First, so that the previews are current before anyone else hears of a change.
    connect(this, &DesignScene::modified, this, &DesignScene::refreshSlaveTablePreviews);
    // A change announced while a memo lives is not missed by it.
    connect(this, &DesignScene::modified, this, [this] { m_memo.reset(); });
    setSceneRect(-40, -40, m_canvasSize.width() + 80, m_canvasSize.height() + 80);
    // The views keep the background in a cache, which only the scene knows to be stale; every
    // live widget renders anew, a share per turn.
    SableQt::ThemeManager *theme = SableQt::ThemeManager::instance();
    connect(theme, &SableQt::ThemeManager::themeChanged, this, &DesignScene::invalidateBackground);
    connect(theme, &SableQt::ThemeManager::effectiveThemeChanged, this, &DesignScene::invalidateBackground);
    connect(theme, &SableQt::ThemeManager::themeChanged, this, &renderbudget::renewAll);
    connect(theme, &SableQt::ThemeManager::effectiveThemeChanged, this, &renderbudget::renewAll);
}

DesignScene::~DesignScene()
{
    blockSignals(true);
    m_disposal.stop();
    qDeleteAll(m_disposed);
    // Trees gone while they left the canvas: those still on it go with the others below.
    for (CanvasItem *tree : std::as_const(m_leaving)) {
        if (tree->scene() != this)
            delete tree;
    }
    const QList<CanvasItem *> items = topLevelItems();
    repaintAllForMany(items.size());
    setItemIndexMethod(QGraphicsScene::NoIndex);
    qDeleteAll(items);
}

DesignScene::UnindexedScope::UnindexedScope(DesignScene *scene, qsizetype count)
    : m_scene(count >= kManyItems ? scene : nullptr)
    , m_method(scene->itemIndexMethod())
{
    if (m_scene)
        m_scene->setItemIndexMethod(QGraphicsScene::NoIndex);
}

DesignScene::UnindexedScope::~UnindexedScope()
{
    if (m_scene)
        m_scene->setItemIndexMethod(m_method);
}

bool DesignScene::hasSelectedContainer(const CanvasItem *item)
{
    for (const CanvasItem *up = item->container(); up; up = up->container()) {
        if (up->isSelected())
            return true;
    }
    return false;
}

QList<CanvasItem *> DesignScene::topLevelItems() const
{
    // Sorting every graphics item into stacking order costs more the more the canvas holds, and
    // one change of the canvas asks for the top-level items many times: the order is kept until
    // an item comes, goes or restacks.
    if (m_topLevel && m_topLevelGeneration == CanvasItem::stackingGeneration())
        return *m_topLevel;
    QList<CanvasItem *> out;
    // items() lists by stacking order; top-level items stack in the order they arrived.
    const QList<QGraphicsItem *> all = items(Qt::AscendingOrder);
    bool flat = true;
    for (QGraphicsItem *item : all) {
        if (!item->parentItem()) {
            if (CanvasItem *canvasItem = asCanvasItem(item)) {
                out.append(canvasItem);
                flat = flat && canvasItem->zValue() == 0;
            }
        }
    }
    m_topLevel = out;
    m_topLevelFlat = flat;
    m_topLevelGeneration = CanvasItem::stackingGeneration();
    return out;
}

QList<CanvasItem *> DesignScene::allItems() const
{
    QList<CanvasItem *> out;
    for (CanvasItem *item : topLevelItems())
        appendTree(item, out);
    return out;
}

QList<CanvasItem *> DesignScene::selectedCanvasItems() const
{
    QList<CanvasItem *> out;
    const QList<QGraphicsItem *> selected = selectedItems();
    for (QGraphicsItem *item : selected) {
        if (CanvasItem *canvasItem = asCanvasItem(item))
            out.append(canvasItem);
    }
    return out;
}

QList<CanvasItem *> DesignScene::selectedMovableItems() const
{
    const auto selectedAndMovable = [](const CanvasItem *item) {
        return item->isSelected() && (item->flags() & QGraphicsItem::ItemIsMovable);
    };
    QList<CanvasItem *> out;
    for (CanvasItem *item : selectedCanvasItems()) {
        if (!selectedAndMovable(item))
            continue;
        bool covered = false;
        for (const CanvasItem *up = item->container(); up && !covered; up = up->container())
            covered = selectedAndMovable(up);
        if (!covered)
            out.append(item);
    }
    return out;
}

CanvasItem *DesignScene::itemById(const QString &id) const
{
    for (CanvasItem *item : allItems()) {
        if (item->id() == id)
            return item;
    }
    return nullptr;
}

void DesignScene::selectItems(const QList<CanvasItem *> &items)
{
    const QList<QGraphicsItem *> before = selectedItems();
    {
        // Each item would otherwise announce itself, and every listener walk the selection.
        const QSignalBlocker quiet(this);
        clearSelection();
        for (CanvasItem *item : items)
            item->setSelected(true);
    }
    const QList<QGraphicsItem *> after = selectedItems();
    if (before.size() != after.size()
        || QSet<QGraphicsItem *>(before.cbegin(), before.cend()) != QSet<QGraphicsItem *>(after.cbegin(), after.cend())) {
        Q_EMIT selectionChanged();
    }
}

QHash<QString, CanvasItem *> DesignScene::firstById(const QList<CanvasItem *> &items)
{
    QHash<QString, CanvasItem *> byId;
    for (CanvasItem *item : items) {
        if (!byId.contains(item->id()))
            byId.insert(item->id(), item);
    }
    return byId;
}

void DesignScene::selectIds(const QStringList &ids)
{
    const QHash<QString, CanvasItem *> byId = firstById(allItems());
    QList<CanvasItem *> items;
    for (const QString &id : ids) {
        if (CanvasItem *item = byId.value(id))
            items.append(item);
    }
    selectItems(items);
}

CanvasItem *DesignScene::containerAt(const QPointF &scenePoint, const CanvasItem *skip) const
{
    const QList<QGraphicsItem *> under = items(scenePoint, Qt::ContainsItemShape, Qt::DescendingOrder);
    for (QGraphicsItem *graphicsItem : under) {
        CanvasItem *item = asCanvasItem(graphicsItem);
        if (!item || !item->isVisible() || !item->meta()->container || item == skip
            || CanvasItem::isAncestorOf(skip, item)) {
            continue;
        }
        if (QRectF(QPointF(0, 0), item->size()).contains(item->mapFromScene(scenePoint)))
            return item;
    }
    return nullptr;
}

CanvasItem *DesignScene::createItem(const WidgetMeta &meta, const QJsonObject &properties, const QPointF &position)
{
    auto *item = new CanvasItem(meta.type, properties, uniqueId(meta.type), m_baseDirectory);
    item->setPos(position);
    addTree(item);
    return item;
}

void DesignScene::addTree(CanvasItem *tree)
{
    // A new top-level item stacks above all others of its z value.
    const bool ordered = m_topLevel && m_topLevelGeneration == CanvasItem::stackingGeneration() && m_topLevelFlat
                         && tree->zValue() == 0 && !tree->parentItem();
    addItem(tree);
    attachItem(tree);
    if (ordered) {
        m_topLevel->append(tree);
        m_topLevelGeneration = CanvasItem::stackingGeneration();
    }
}

void DesignScene::attachItem(CanvasItem *item)
{
    if (!item)
        return;
    item->setGridSize(m_gridSize);
    item->widget()->setValueMaps(m_enumTables);
    item->setBitProfiles(m_bitProfiles);
    connect(item, &CanvasItem::changed, this, &DesignScene::handleItemChanged, Qt::UniqueConnection);
    connect(item, &CanvasItem::editorPageChanged, this, &DesignScene::forwardEditorPageChanged,
            Qt::UniqueConnection);
    for (CanvasItem *child : item->canvasChildren())
        attachItem(child);
}

void DesignScene::forwardEditorPageChanged()
{
    if (auto *item = qobject_cast<CanvasItem *>(sender()))
        Q_EMIT editorPageChanged(item);
}

QPointF DesignScene::snapped(const QPointF &point) const
{
    return QPointF(canvas::snapToStep(point.x(), m_gridSize), canvas::snapToStep(point.y(), m_gridSize));
}

CanvasItem *DesignScene::addWidget(const QString &type, const QPointF &scenePoint)
{
    const WidgetMeta *meta = findWidgetMeta(type);
    if (!meta)
        return nullptr;
    CanvasItem *container = containerAt(scenePoint);
    const QJsonObject properties = newWidgetProperties(*meta);
    QString reason;
    if (!widgetsFitIn(QJsonArray{QJsonObject{{QStringLiteral("type"), type}, {QStringLiteral("properties"), properties}}},
                      container, &reason)) {
        Q_EMIT refused(tr("无法添加控件"), reason);
        return nullptr;
    }
    CanvasItem *item = createItem(*meta, properties, snapped(scenePoint));
    if (container)
        container->addChild(item, -1);
    selectItems({item});
    Q_EMIT modified(QString());
    return item;
}

bool DesignScene::widgetsFitIn(const QJsonArray &widgets, const CanvasItem *container, QString *reason)
{
    // The container's children sit one level below it: level 0 at the top.
    int level = 0;
    for (const CanvasItem *up = container; up; up = up->container())
        ++level;
    return widgetsFitAtLevel(widgets, level, reason);
}

void DesignScene::deleteSelection()
{
    QList<CanvasItem *> roots;
    for (CanvasItem *item : selectedCanvasItems()) {
        if (!hasSelectedContainer(item))
            roots.append(item);
    }
    repaintAllForMany(roots.size());
    const UnindexedScope unindexed(this, roots.size());
    for (CanvasItem *item : std::as_const(roots)) {
        if (m_dropTarget && (m_dropTarget == item || CanvasItem::isAncestorOf(item, m_dropTarget)))
            setDropTarget(nullptr);
        CanvasItem *container = item->container();
        delete item;
        if (container)
            container->layoutChildren();
    }
    if (!roots.isEmpty())
        Q_EMIT modified(QString());
}

std::optional<QList<CanvasItem *>> DesignScene::buildTrees(const QList<QJsonObject> &objects,
                                                           const QString &baseDirectory, const BuildPacer &pace)
{
    const QPointer<DesignScene> self(this);
    qsizetype total = 0;
    for (const QJsonObject &object : objects)
        total += 1 + countWidgets(object.value(QStringLiteral("children")).toArray());
    qsizetype made = 0;
    bool stopped = false;
    std::function<bool()> proceed;
    if (pace) {
        proceed = [&] {
            stopped = stopped || !pace(++made, total);
            return !stopped;
        };
    }
    QList<CanvasItem *> trees;
    trees.reserve(objects.size());
    for (const QJsonObject &object : objects) {
        if (CanvasItem *tree = CanvasItem::fromJson(object, baseDirectory, proceed))
            trees.append(tree);
        if (proceed && (stopped || !proceed())) {
            if (self)
                disposeLater(trees);
            else
                qDeleteAll(trees);
            return std::nullopt;
        }
    }
    // A scene that went while the window turned takes none of them.
    if (!self) {
        qDeleteAll(trees);
        return std::nullopt;
    }
    return trees;
}

bool DesignScene::placeTrees(const QList<CanvasItem *> &trees, const std::function<void(CanvasItem *)> &place,
                             const BuildPacer &pace)
{
    const QPointer<DesignScene> self(this);
    qsizetype made = 0;
    for (CanvasItem *tree : trees) {
        QList<CanvasItem *> items;
        appendTree(tree, items);
        made += items.size();
    }
    for (qsizetype i = 0; i < trees.size(); ++i) {
        place(trees.at(i));
        LongTask::spendTreePlacedCost();
        // All are made: the count stands at the whole while they go onto the canvas.
        if (pace && (!pace(made, made) || !self))
            return false;
    }
    return true;
}

void DesignScene::repaintAllForMany(qsizetype count)
{
    if (count >= UnindexedScope::kManyItems)
        update();
}

void DesignScene::disposeLater(const QList<CanvasItem *> &trees, const BuildPacer &pace)
{
    QList<CanvasItem *> onCanvas;
    for (CanvasItem *tree : trees) {
        if (tree->scene() == this)
            onCanvas.append(tree);
    }
    if (!onCanvas.isEmpty()) {
        // Out of the selection and away from the listeners first, with one announcement for
        // all instead of one for each item.
        bool deselected = false;
        const auto takeOff = [this, &deselected](CanvasItem *tree) {
            QList<CanvasItem *> items;
            appendTree(tree, items);
            for (CanvasItem *item : std::as_const(items)) {
                deselected = deselected || item->isSelected();
                item->setSelected(false);
                disconnect(item, nullptr, this, nullptr);
            }
            removeItem(tree);
            LongTask::spendTreeRemovedCost();
        };
        repaintAllForMany(onCanvas.size());
        const UnindexedScope unindexed(this, onCanvas.size());
        if (pace) {
            // Each tree leaves lists as long as the canvas: thousands of them in one turn held
            // the window for a good part of a second. The window turns between them; what is
            // asked no longer counts, as the trees go whatever is answered.
            const QPointer<DesignScene> self(this);
            m_leaving = onCanvas;
            for (CanvasItem *tree : std::as_const(onCanvas)) {
                {
                    const QSignalBlocker quiet(this);
                    takeOff(tree);
                }
                pace(onCanvas.size(), onCanvas.size());
                if (!self)
                    return;
            }
            m_leaving.clear();
        } else {
            const QSignalBlocker quiet(this);
            for (CanvasItem *tree : std::as_const(onCanvas))
                takeOff(tree);
        }
        if (deselected)
            Q_EMIT selectionChanged();
    }
    m_disposed += trees;
    if (!m_disposed.isEmpty() && !m_disposal.isActive())
        m_disposal.start();
}

void DesignScene::disposeShare()
{
    constexpr qint64 kShareMs = 20;
    QElapsedTimer share;
    share.start();
    while (!m_disposed.isEmpty() && share.elapsed() < kShareMs) {
        CanvasItem *tree = m_disposed.takeLast();
        QList<CanvasItem *> items;
        appendTree(tree, items);
        m_freedSinceTrim += items.size();
        delete tree;
        // Sorted by the allocator here, within the share, or whichever allocation came next
        // (any widget's, in any turn) sorted the blocks of many trees at once.
        sortFreedBlocks();
    }
    if (m_disposed.isEmpty()) {
        m_disposal.stop();
        // The old page's widgets were made before the new ones and freed after them: the
        // allocator keeps the pages they leave, and each open again would hold one page more.
        // The hand-back walks the whole heap (on a page of thousands, a good part of a second
        // in one turn), so a step that freed a few widgets does not ask for it.
        if (m_freedSinceTrim >= UnindexedScope::kManyItems) {
            m_freedSinceTrim = 0;
            LongTask::spendHeapTrimCost();
            releaseFreedMemory(32u * 1024 * 1024);
            // The hand-back gathers the small freed blocks kept aside for reuse onto the list
            // that waits to be sorted.
            sortFreedBlocks();
        }
    }
}

bool DesignScene::fitsInMemory(const QJsonArray &widgets, const QString &baseDirectory, QString *error,
                               const BuildPacer &pace, qsizetype total)
{
    // At 20,000 widgets the estimate alone held the window about 300 ms.
    const QPointer<DesignScene> self(this);
    const qsizetype whole = total < 0 ? countWidgets(widgets) : total;
    EstimatePacer turn;
    if (pace)
        turn = [&](qsizetype, qsizetype) { return pace(0, whole) && self; };
    return pageFitsInMemory(widgets, PageBuilder::Designer, error, QSize(), baseDirectory, turn);
}

bool DesignScene::loadProject(const QJsonArray &widgets, QString *error)
{
    return loadProject(widgets, m_baseDirectory, error, BuildPacer());
}

bool DesignScene::loadProject(const QJsonArray &widgets, const QString &baseDirectory, QString *error,
                              const BuildPacer &pace, const std::function<void()> &committed)
{
    QList<QJsonObject> objects;
    objects.reserve(widgets.size());
    for (const QJsonValue &value : widgets) {
        const QJsonObject object = value.toObject();
        if (!findWidgetMeta(object.value(QStringLiteral("type")).toString())) {
            if (error)
                *error = tr("无法创建控件: %1").arg(object.value(QStringLiteral("type")).toString());
            return false;
        }
        objects.append(object);
    }
    // Refused before anything is built: a page that needs more memory than is left would end
    // the Studio half way, with the open project in it.
    if (!fitsInMemory(widgets, baseDirectory, error, pace))
        return false;
    const std::optional<QList<CanvasItem *>> trees = buildTrees(objects, baseDirectory, pace);
    if (!trees)
        return false;
    // The new trees go onto the canvas a share per turn beside the old ones, which go only
    // then: a load stopped meanwhile takes the new ones off again and leaves the canvas as it was.
    const QList<CanvasItem *> old = topLevelItems();
    const QPointer<DesignScene> guarded(this);
    qsizetype placed = 0;
    if (!placeTrees(*trees, [this, &placed](CanvasItem *tree) {
            addTree(tree);
            ++placed;
        }, pace)) {
        if (guarded)
            disposeLater(*trees);
        else
            qDeleteAll(trees->mid(placed)); // the others went with the scene
        return false;
    }
    if (committed)
        committed();
    setDropTarget(nullptr);
    m_dragStart.clear();
    repaintAllForMany(trees->size());
    disposeLater(old, pace);
    if (!guarded)
        return false;
    m_baseDirectory = baseDirectory;
    refreshSlaveTablePreviews();
    return true;
}

bool DesignScene::restoreWidgets(const QJsonArray &widgets, QString *error, const BuildPacer &pace,
                                 RestoreChanges *changes, const std::function<void()> &committed)
{
    for (const QJsonValue &value : widgets) {
        const QString type = value.toObject().value(QStringLiteral("type")).toString();
        if (!findWidgetMeta(type)) {
            if (error)
                *error = tr("无法创建控件: %1").arg(type);
            return false;
        }
    }
    // The new trees are all made first, off the canvas, and only then does the canvas change:
    // a restore stopped by `pace` leaves it as it was. Each tree is made for one entry (entries
    // counted depth first), and only that entry takes it.
    // New top-level trees go onto the canvas beside the items they replace as soon as they are
    // made, a share per turn; the rest of the canvas changes in one go at the end.
    const QPointer<DesignScene> self(this);
    QHash<qsizetype, CanvasItem *> fresh;
    QList<CanvasItem *> placed;
    const auto liveNow = [this, &placed] {
        const QSet<CanvasItem *> ours(placed.cbegin(), placed.cend());
        QList<CanvasItem *> live;
        for (CanvasItem *item : topLevelItems()) {
            if (!ours.contains(item))
                live.append(item);
        }
        return live;
    };
    // Comparing each entry with its widget takes turns too: on a page of thousands that all
    // changed, the search alone held the window before any box could show. Nothing else changes
    // the canvas while the task runs, as while its trees are made.
    const qsizetype entries = countWidgets(widgets);
    bool stopped = false;
    const auto proceed = [&] {
        stopped = stopped || (pace && (!pace(0, entries) || !self));
        return !stopped;
    };
    for (;;) {
        // Looked for again after the window turned: what is on the canvas now is what matching
        // meets, with nothing in between.
        QList<FreshEntry> wanted;
        qsizetype ordinal = 0;
        const bool searched = collectFresh(liveNow(), widgets, true, fresh, ordinal, wanted, proceed);
        if (searched && wanted.isEmpty())
            break;
        std::optional<QList<CanvasItem *>> built;
        if (searched) {
            QList<QJsonObject> objects;
            objects.reserve(wanted.size());
            QJsonArray made;
            for (const FreshEntry &entry : std::as_const(wanted)) {
                objects.append(entry.object);
                made.append(entry.object);
            }
            // What is made anew must fit in the memory left, as a load's page must: refused
            // before the first of them is made.
            if (fresh.isEmpty() && !fitsInMemory(made, m_baseDirectory, error, pace, entries))
                return false;
            built = buildTrees(objects, m_baseDirectory, pace);
        }
        bool done = built.has_value();
        if (done) {
            Q_ASSERT(built->size() == wanted.size());
            QList<CanvasItem *> tops;
            for (qsizetype i = 0; i < wanted.size() && i < built->size(); ++i) {
                fresh.insert(wanted.at(i).ordinal, built->at(i));
                if (wanted.at(i).topLevel)
                    tops.append(built->at(i));
            }
            done = placeTrees(tops, [this, &placed](CanvasItem *tree) {
                addTree(tree);
                placed.append(tree);
            }, pace);
        }
        if (!self) {
            // Those on the canvas went with it.
            const QSet<CanvasItem *> gone(placed.cbegin(), placed.cend());
            for (CanvasItem *tree : std::as_const(fresh)) {
                if (!gone.contains(tree))
                    delete tree;
            }
            return false;
        }
        if (!done) {
            disposeLater(fresh.values());
            return false;
        }
    }

    // Quiet to the end, by hand: the scene may go while the window turns below.
    const bool wasQuiet = blockSignals(true);
    setDropTarget(nullptr);
    const QList<CanvasItem *> live = liveNow();
    // From here the canvas takes its entries: matching reconciles each live item with its entry
    // as it meets it, so it is not taken back. It takes turns too: on a page of thousands that
    // stay, each compared with its entry once more, it held the window in one turn at the end.
    if (committed)
        committed();
    const auto turn = [&] {
        if (pace)
            pace(entries, entries);
        return bool(self);
    };
    qsizetype ordinal = 0;
    RestoreChanges found;
    m_restoreChanges = &found;
    QList<Adoption> adoptions;
    const QList<CanvasItem *> wanted = matchItems(live, widgets, fresh, ordinal, adoptions, turn);
    if (!self) {
        // Those on the canvas went with it; the trees not reached yet and those a container
        // was to take are ours.
        const QSet<CanvasItem *> gone(placed.cbegin(), placed.cend());
        for (CanvasItem *tree : std::as_const(fresh)) {
            if (!gone.contains(tree))
                delete tree;
        }
        for (const Adoption &adoption : std::as_const(adoptions))
            qDeleteAll(adoption.newcomers);
        return false;
    }
    m_restoreChanges = nullptr;
    // Trees that matching did not take (none: it met the canvas the trees were made for).
    if (!fresh.isEmpty())
        disposeLater(fresh.values());
    const QSet<CanvasItem *> kept(wanted.cbegin(), wanted.cend());
    QList<CanvasItem *> stacked;
    QList<CanvasItem *> gone;
    for (CanvasItem *item : live) {
        if (kept.contains(item))
            stacked.append(item);
        else
            gone.append(item);
    }
    // Above them, in the order they came.
    for (CanvasItem *item : std::as_const(placed)) {
        if (kept.contains(item))
            stacked.append(item);
    }
    found.others += gone.size();
    if (changes)
        *changes = found;
    // Off the canvas in turns, deleted a share per turn: taken off in one turn, thousands held
    // the window for a good part of a second (the undo of a large paste), and many live
    // widgets take long to delete.
    disposeLater(gone, pace);
    if (!self) {
        // The newcomers were not on it yet.
        for (const Adoption &adoption : std::as_const(adoptions))
            qDeleteAll(adoption.newcomers);
        return false;
    }
    // A container given back a page of many widgets took them all in one turn.
    if (!adoptChildren(adoptions, pace))
        return false;
    for (CanvasItem *item : wanted) {
        if (!item->scene()) {
            addItem(item);
            attachItem(item);
            stacked.append(item);
        }
    }
    CanvasItem::stackInOrder(wanted, stacked);
    refreshSlaveTablePreviews();
    blockSignals(wasQuiet);
    return true;
}

bool DesignScene::collectFresh(const QList<CanvasItem *> &live, const QJsonArray &widgets, bool topLevel,
                               const QHash<qsizetype, CanvasItem *> &made, qsizetype &ordinal,
                               QList<FreshEntry> &wanted, const std::function<bool()> &proceed)
{
    LiveById byId(live);
    const QString childrenKey = QStringLiteral("children");
    for (const QJsonValue &value : widgets) {
        const QJsonObject object = value.toObject();
        const qsizetype entry = ordinal++;
        const QJsonArray children = object.value(childrenKey).toArray();
        CanvasItem *item = byId.take(object.value(QStringLiteral("id")).toString());
        QJsonObject own = object;
        own.remove(childrenKey);
        const bool taken = !made.contains(entry) && takesEntry(item, own);
        if (proceed && !proceed())
            return false;
        if (taken) {
            if (!collectFresh(item->canvasChildren(), children, false, made, ordinal, wanted, proceed))
                return false;
            continue;
        }
        ordinal += countWidgets(children);
        if (!made.contains(entry) && findWidgetMeta(object.value(QStringLiteral("type")).toString()))
            wanted.append(FreshEntry{entry, object, topLevel});
    }
    return true;
}

QList<CanvasItem *> DesignScene::matchItems(const QList<CanvasItem *> &live, const QJsonArray &widgets,
                                            QHash<qsizetype, CanvasItem *> &fresh, qsizetype &ordinal,
                                            QList<Adoption> &adoptions, const std::function<bool()> &proceed)
{
    LiveById byId(live);
    const QString childrenKey = QStringLiteral("children");
    QList<CanvasItem *> out;
    for (const QJsonValue &value : widgets) {
        // The scene may go while the window turns: nothing of it is touched then.
        if (proceed && !proceed())
            return out;
        const QJsonObject object = value.toObject();
        const qsizetype entry = ordinal++;
        const QJsonArray children = object.value(childrenKey).toArray();
        CanvasItem *item = byId.take(object.value(QStringLiteral("id")).toString());
        if (!findWidgetMeta(object.value(QStringLiteral("type")).toString())) {
            ordinal += countWidgets(children);
            continue;
        }
        if (CanvasItem *made = fresh.take(entry)) {
            ordinal += countWidgets(children);
            if (m_restoreChanges)
                ++m_restoreChanges->others;
            out.append(made);
            continue;
        }
        if (!item || item->typeName() != object.value(QStringLiteral("type")).toString()) {
            // Not reached: the trees were made for the canvas as matching finds it.
            ordinal += countWidgets(children);
            if (CanvasItem *made = CanvasItem::fromJson(object, m_baseDirectory)) {
                if (m_restoreChanges)
                    ++m_restoreChanges->others;
                out.append(made);
            }
            continue;
        }
        QJsonObject own = object;
        own.remove(childrenKey);
        // Also an item left alone by the entry takes it again when its container's new
        // pages or places moved it.
        const bool retaken = item->ownJson() != own;
        if (retaken) {
            item->takeEntry(own);
            if (m_restoreChanges)
                m_restoreChanges->updated.append(item);
        }
        const QList<CanvasItem *> current = item->canvasChildren();
        const QList<CanvasItem *> next = matchItems(current, children, fresh, ordinal, adoptions, proceed);
        if (proceed && !proceed())
            return out;
        const bool rearranged = !canvas::sameEntries(next, current);
        if (rearranged && m_restoreChanges)
            ++m_restoreChanges->others;
        if (rearranged || (retaken && item->meta()->container)) {
            // Laid out as a load lays them out, once the step can no longer be taken back.
            const QSet<CanvasItem *> had(current.cbegin(), current.cend());
            Adoption adoption{item, next, {}};
            for (CanvasItem *child : next) {
                if (!had.contains(child))
                    adoption.newcomers.append(child);
            }
            adoptions.append(adoption);
        } else {
            item->restackChildren();
        }
        out.append(item);
    }
    return out;
}

bool DesignScene::adoptChildren(const QList<Adoption> &adoptions, const BuildPacer &pace)
{
    const QPointer<DesignScene> self(this);
    QSet<CanvasItem *> taken;
    qsizetype total = 0;
    for (const Adoption &adoption : adoptions)
        total += adoption.newcomers.size();
    // What is asked no longer counts: the step is committed.
    const auto adopted = [&](CanvasItem *child) {
        if (child) {
            taken.insert(child);
            attachItem(child);
        }
        if (pace)
            pace(total, total);
        return bool(self);
    };
    for (const Adoption &adoption : adoptions) {
        if (!adoption.container->replaceChildren(adoption.children, adopted)) {
            // Only a scene gone stops it: it took what was on it, the rest is ours.
            for (const Adoption &left : adoptions) {
                for (CanvasItem *child : left.newcomers) {
                    if (!taken.contains(child))
                        delete child;
                }
            }
            return false;
        }
    }
    return true;
}

QJsonArray DesignScene::widgetsJson() const
{
    return widgetsJson(BuildPacer());
}

QJsonArray DesignScene::widgetsJson(const BuildPacer &pace) const
{
    if (m_memo)
        return *m_memo;
    const QPointer<const DesignScene> self(this);
    const QList<CanvasItem *> items = topLevelItems();
    QJsonArray out;
    for (qsizetype i = 0; i < items.size(); ++i) {
        out.append(items.at(i)->toJson());
        if (pace && (!pace(i + 1, items.size()) || !self))
            return {};
    }
    if (m_memoDepth > 0)
        m_memo = out;
    return out;
}

DesignScene::JsonMemo::JsonMemo(const DesignScene *scene)
    : m_scene(scene)
{
    if (scene)
        ++scene->m_memoDepth;
}

DesignScene::JsonMemo::~JsonMemo()
{
    if (m_scene && --m_scene->m_memoDepth == 0)
        m_scene->m_memo.reset();
}

void DesignScene::setCanvasSize(const QSize &size)
{
    const bool changed = size != m_canvasSize;
    m_canvasSize = size;
    setSceneRect(-40, -40, size.width() + 80, size.height() + 80);
    if (changed)
        invalidateBackground();
}

void DesignScene::setDefaultParseMode(const QString &mode)
{
    if (mode == m_defaultParseMode)
        return;
    m_defaultParseMode = mode;
    refreshSlaveTablePreviews();
}

void DesignScene::setGridSize(int grid)
{
    const int previous = m_gridSize;
    m_gridSize = grid < 2 ? 1 : grid;
    for (CanvasItem *item : topLevelItems())
        item->setGridSize(m_gridSize);
    if (m_gridSize != previous)
        invalidateBackground();
}

void DesignScene::setGridVisible(bool on)
{
    if (on == m_gridVisible)
        return;
    m_gridVisible = on;
    invalidateBackground();
}

void DesignScene::invalidateBackground()
{
    // Beyond the scene too: a view larger than the scene shows the surround there.
    constexpr double kFar = 1e6;
    invalidate(QRectF(-kFar, -kFar, 2 * kFar, 2 * kFar), BackgroundLayer);
}

void DesignScene::setBaseDirectory(const QString &path)
{
    m_baseDirectory = path;
    for (CanvasItem *item : topLevelItems())
        item->setBaseDirectory(path);
    refreshSlaveTablePreviews();
}

void DesignScene::setBitProfiles(const QJsonObject &profiles)
{
    m_bitProfiles = profiles;
    for (CanvasItem *item : allItems())
        item->setBitProfiles(profiles);
}

void DesignScene::setEnumTables(const QJsonObject &tables)
{
    if (tables == m_enumTables)
        return;
    m_enumTables = tables;
    for (CanvasItem *item : allItems())
        item->widget()->setValueMaps(tables);
}

void DesignScene::refreshSlaveTablePreviews()
{
    static const QStringList slaveCardTypes{QStringLiteral("SerialConfigCard"), QStringLiteral("TcpConfigCard"),
                                            QStringLiteral("UdpConfigCard")};
    const QList<CanvasItem *> items = allItems();
    QList<CanvasItem *> cards;
    for (CanvasItem *item : items) {
        if (!slaveCardTypes.contains(item->typeName()))
            continue;
        QString mode = textOf(item->property(QStringLiteral("defaultParser")));
        if (mode.isEmpty() || mode == QStringLiteral("项目设置"))
            mode = m_defaultParseMode;
        if (textOf(item->property(QStringLiteral("modbusRole"))) == QStringLiteral("从站")
            && (mode == QLatin1String("modbus") || mode == QLatin1String("modbus_tcp"))) {
            cards.append(item);
        }
    }
    for (CanvasItem *item : items) {
        auto *table = dynamic_cast<ModbusSlaveTableWidget *>(item->widget());
        if (!table || item->typeName() != QLatin1String("ModbusSlaveTable"))
            continue;
        const QString cardId = table->stringProperty(QStringLiteral("sourceCardId"));
        const QString endpoint = table->stringProperty(QStringLiteral("sourceEndpoint"));
        QList<CanvasItem *> candidates;
        if (endpoint.isEmpty()) {
            for (CanvasItem *card : std::as_const(cards)) {
                if (cardId.isEmpty() || cardId == QLatin1String("@all") || cardId == card->id())
                    candidates.append(card);
            }
        }
        if (candidates.size() == 1) {
            const CanvasItem *card = candidates.constFirst();
            QJsonObject settings = card->meta()->defaultProperties();
            const QJsonObject &stored = card->properties();
            for (auto it = stored.constBegin(); it != stored.constEnd(); ++it)
                settings.insert(it.key(), it.value());
            table->setPreviewSource(settings, false, false);
        } else {
            table->setPreviewSource(std::nullopt, candidates.size() >= 2, false);
        }
    }
}

void DesignScene::setDropTarget(CanvasItem *item)
{
    if (m_dropTarget == item)
        return;
    if (m_dropTarget)
        m_dropTarget->setDropHighlight(false);
    m_dropTarget = item;
    if (item)
        item->setDropHighlight(true);
}

void DesignScene::handleItemChanged(CanvasItem *item, bool resized)
{
    if (resized) {
        Q_EMIT itemPropertiesChanged(item);
        Q_EMIT modified(QString());
        return;
    }
    QList<CanvasItem *> moved = selectedMovableItems();
    if ((item->flags() & QGraphicsItem::ItemIsMovable) && !moved.contains(item))
        moved.append(item);
    QList<QPointer<CanvasItem>> guarded(moved.cbegin(), moved.cend());
    const QString refusal = moveRefusal(guarded);
    if (!refusal.isEmpty()) {
        // Refused whole: every dragged item goes back where the press found it.
        setDropTarget(nullptr);
        for (const auto &start : std::as_const(m_dragStart)) {
            if (start.first)
                start.first->setPos(start.second);
        }
        for (const QPointer<CanvasItem> &m : std::as_const(guarded)) {
            if (!m)
                continue;
            if (CanvasItem *now = m->container())
                now->layoutChildren();
            Q_EMIT itemPropertiesChanged(m);
        }
        Q_EMIT refused(tr("无法移动控件"), refusal);
        return;
    }
    for (const QPointer<CanvasItem> &m : std::as_const(guarded)) {
        if (!m)
            continue;
        setDropTarget(nullptr);
        CanvasItem *old = m->container();
        const QPointF centre = m->mapToScene(QRectF(QPointF(0, 0), m->size()).center());
        CanvasItem *target = containerAt(centre, m);
        if (target != old) {
            if (target)
                target->addChild(m, -1);
            else
                old->takeChild(m);
            m->snapToGrid();
        }
        if (old && m->container() != old)
            old->layoutChildren();
        if (CanvasItem *now = m->container())
            now->layoutChildren();
        Q_EMIT itemPropertiesChanged(m);
    }
    if (!moved.isEmpty())
        Q_EMIT modified(QString());
}

QString DesignScene::moveRefusal(const QList<QPointer<CanvasItem>> &moved) const
{
    QString reason;
    for (const QPointer<CanvasItem> &m : moved) {
        if (!m)
            continue;
        const QPointF centre = m->mapToScene(QRectF(QPointF(0, 0), m->size()).center());
        const CanvasItem *target = containerAt(centre, m);
        if (target != m->container() && !widgetsFitIn(QJsonArray{m->toJson()}, target, &reason))
            return reason;
    }
    return QString();
}

void DesignScene::dragEnterEvent(QGraphicsSceneDragDropEvent *event)
{
    if (event->mimeData()->hasFormat(kWidgetMime)) {
        event->acceptProposedAction();
        return;
    }
    QGraphicsScene::dragEnterEvent(event);
}

void DesignScene::dragMoveEvent(QGraphicsSceneDragDropEvent *event)
{
    if (event->mimeData()->hasFormat(kWidgetMime)) {
        setDropTarget(containerAt(event->scenePos()));
        event->acceptProposedAction();
        return;
    }
    QGraphicsScene::dragMoveEvent(event);
}

void DesignScene::dragLeaveEvent(QGraphicsSceneDragDropEvent *event)
{
    setDropTarget(nullptr);
    QGraphicsScene::dragLeaveEvent(event);
}

void DesignScene::dropEvent(QGraphicsSceneDragDropEvent *event)
{
    setDropTarget(nullptr);
    if (event->mimeData()->hasFormat(kWidgetMime)) {
        const QString type = QString::fromUtf8(event->mimeData()->data(kWidgetMime));
        addWidget(type, event->scenePos());
        event->acceptProposedAction();
        return;
    }
    QGraphicsScene::dropEvent(event);
}

void DesignScene::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (key == Qt::Key_Delete || key == Qt::Key_Backspace) {
        deleteSelection();
        event->accept();
        return;
    }
    if (key != Qt::Key_Left && key != Qt::Key_Right && key != Qt::Key_Up && key != Qt::Key_Down) {
        QGraphicsScene::keyPressEvent(event);
        return;
    }
    const double step = (event->modifiers() & Qt::ShiftModifier) ? m_gridSize : 1;
    QPointF offset;
    if (key == Qt::Key_Left)
        offset = QPointF(-step, 0);
    else if (key == Qt::Key_Up)
        offset = QPointF(0, -step);
    else if (key == Qt::Key_Right)
        offset = QPointF(step, 0);
    else
        offset = QPointF(0, step);
    const QList<CanvasItem *> moved = selectedMovableItems();
    QStringList ids;
    for (CanvasItem *item : moved) {
        item->setPos(item->pos() + offset);
        ids.append(item->id());
        Q_EMIT itemPropertiesChanged(item);
    }
    if (!ids.isEmpty()) {
        // The same items nudged again merge into one step.
        ids.sort(Qt::CaseSensitive);
        Q_EMIT modified(QStringLiteral("nudge:") + ids.join(QLatin1Char('\n')));
    }
    event->accept();
}

void DesignScene::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    QGraphicsScene::mousePressEvent(event);
    m_dragStart.clear();
    for (CanvasItem *item : selectedMovableItems())
        m_dragStart.append({item, item->pos()});
}

void DesignScene::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    QGraphicsScene::mouseReleaseEvent(event);
    setDropTarget(nullptr);
}

void DesignScene::drawBackground(QPainter *painter, const QRectF &rect)
{
    // As the view paints it: a view's cached background is painted without its hints.
    painter->save();
    const bool dark = isDarkTheme();
    // Every pixel of what is painted, whole: the view paints opaque, so a pixel the fill only
    // partly covered would keep what lay under it (in a grab, whatever the memory held).
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->fillRect(rect, dark ? QColor(32, 32, 32) : QColor(233, 236, 240));
    painter->setRenderHint(QPainter::Antialiasing, true);
    const QRectF sheet(QPointF(0, 0), QSizeF(m_canvasSize));
    painter->fillRect(sheet, dark ? QColor(43, 43, 43) : QColor(251, 251, 251));

    if (m_gridVisible && m_gridSize >= 4) {
        // Dots closer than 8 units would grey the sheet: small grids show every other one. Far
        // out, dots closer than a few pixels grey it too (and a large sheet's million dots took
        // a good part of a slice to draw): every second, fourth, ... one shows.
        double pitch = m_gridSize < 8 ? 2.0 * m_gridSize : double(m_gridSize);
        const double scale = std::sqrt(std::abs(painter->worldTransform().determinant()));
        while (scale > 0 && pitch * scale < kFewestDotPixels)
            pitch *= 2;
        const QRectF area = rect.intersected(sheet);
        if (!area.isEmpty()) {
            const double left = std::floor(area.left() / pitch) * pitch;
            const double top = std::floor(area.top() / pitch) * pitch;
            const qsizetype columns = qsizetype((area.right() - left) / pitch) + 1;
            const qsizetype rows = qsizetype((area.bottom() - top) / pitch) + 1;
            QList<QPointF> dots;
            dots.reserve(columns * rows);
            for (qsizetype j = 0; j < rows; ++j) {
                const double y = top + double(j) * pitch;
                for (qsizetype i = 0; i < columns; ++i)
                    dots.append(QPointF(left + double(i) * pitch, y));
            }
            painter->setPen(QPen(dark ? QColor(255, 255, 255, 28) : QColor(0, 0, 0, 30), 1, Qt::SolidLine));
            painter->drawPoints(dots.constData(), int(dots.size()));
        }
    }

    painter->setPen(QPen(dark ? QColor(255, 255, 255, 40) : QColor(0, 0, 0, 40), 1, Qt::SolidLine));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(sheet);
    painter->restore();
}

} // namespace vtl
