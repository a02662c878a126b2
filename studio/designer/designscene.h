#pragma once

#include <QGraphicsScene>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QPointF>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <optional>

namespace vtl {

class CanvasItem;
struct WidgetMeta;

// The model behind the designer's canvas: one canvas item per widget of the open
// project, nested as the project nests them, with the project settings the items need.
// Every edit the user makes here ends in one modified(mergeKey); loading a widget tree
// is no edit and says nothing.
class DesignScene : public QGraphicsScene
{
    Q_OBJECT

public:
    explicit DesignScene(QObject *parent = nullptr);
    ~DesignScene() override;

    // --- items ---
    // Canvas items without a container, bottom to top.
    QList<vtl::CanvasItem *> topLevelItems() const;
    // Each top-level item followed by its descendants, depth first in child order.
    QList<vtl::CanvasItem *> allItems() const;
    QList<vtl::CanvasItem *> selectedCanvasItems() const;
    // The selected movable items none of whose containers is itself selected and movable.
    QList<vtl::CanvasItem *> selectedMovableItems() const;
    vtl::CanvasItem *itemById(const QString &id) const;
    // Replaces the selection with the items as one change: selectionChanged comes once, and
    // only when the selection is not what it was.
    void selectItems(const QList<vtl::CanvasItem *> &items);
    void selectIds(const QStringList &ids);
    // The innermost visible container whose rectangle holds the point, skipping one
    // item and its descendants.
    vtl::CanvasItem *containerAt(const QPointF &scenePoint, const vtl::CanvasItem *skip = nullptr) const;

    // --- building and changing the tree ---
    vtl::CanvasItem *createItem(const vtl::WidgetMeta &meta, const QJsonObject &properties, const QPointF &position);
    // Gives the item (and its subtree) the scene's settings and listens to it.
    void attachItem(vtl::CanvasItem *item);
    // Puts a tree that is on no canvas onto this one, on top, attached.
    void addTree(vtl::CanvasItem *tree);
    // A new widget of the type at the point snapped to the grid, inside the container under
    // the point if any; selected and announced. Null for an unknown type, and null (refused)
    // when the container lies too deep to take it.
    vtl::CanvasItem *addWidget(const QString &type, const QPointF &scenePoint);
    // Whether widgets (memory form) may become children of the container (top level when
    // null) in a tree that still saves and opens again; the reason otherwise.
    static bool widgetsFitIn(const QJsonArray &widgets, const vtl::CanvasItem *container, QString *reason);
    void deleteSelection();
    // Paces a long build: asked after each item made, with how many of how many are made,
    // and after each tree put onto the canvas, whether to go on. After a no the build stops
    // and nothing changes.
    using BuildPacer = std::function<bool(qsizetype made, qsizetype total)>;

    // All or nothing: an unknown type keeps the old items and reports "无法创建控件: %1".
    bool loadProject(const QJsonArray &widgets, QString *error = nullptr);
    // The same for the widgets of a project in another folder: the new items resolve their
    // files there, and the canvas takes that folder. The items are all made before the old
    // ones go, so a build stopped by `pace` leaves the canvas as it was (false, no error).
    // Once all are on the canvas, `committed` is called: from there the load is not taken
    // back, and `pace` only lets the window turn while the old items go.
    bool loadProject(const QJsonArray &widgets, const QString &baseDirectory, QString *error,
                     const BuildPacer &pace, const std::function<void()> &committed = {});
    // The same tree as loadProject would build, with every item whose widget object (its
    // children aside) is unchanged kept as it is and only the others built anew. Refuses what
    // loadProject refuses, with its message, before changing anything (the memory check for
    // the items it makes anew). Items that go leave
    // the selection without a word: signals are blocked meanwhile. An item whose object differs
    // in its properties or binding alone takes them in place (an open form on it stays valid).
    // The new items are all made before the canvas changes, so a restore stopped by `pace`
    // leaves it as it was (false, no error).
    struct RestoreChanges
    {
        QList<vtl::CanvasItem *> updated; // kept, with new properties or binding
        qsizetype others = 0;             // items built anew, gone, or children rearranged
    };
    // Once all are made, `committed` is called, and the items that go leave the canvas a tree
    // per paced step: from there on the restore runs to its end.
    bool restoreWidgets(const QJsonArray &widgets, QString *error = nullptr, const BuildPacer &pace = {},
                        RestoreChanges *changes = nullptr, const std::function<void()> &committed = {});
    QJsonArray widgetsJson() const;
    // The same, a top-level tree written per paced step; after a no from the pace it stops, and
    // what it returns is not the canvas (the caller knows why it said no). Kept for the callers
    // after it while a memo lives.
    QJsonArray widgetsJson(const BuildPacer &pace) const;

    // While one lives, widgetsJson is made once and handed out again: for a caller that asks
    // many times while nothing can change the canvas (the property panel building a form).
    class JsonMemo
    {
    public:
        explicit JsonMemo(const DesignScene *scene);
        ~JsonMemo();
        JsonMemo(const JsonMemo &) = delete;
        JsonMemo &operator=(const JsonMemo &) = delete;

    private:
        QPointer<const DesignScene> m_scene;
    };

    // --- project settings ---
    QSize canvasSize() const { return m_canvasSize; }
    void setCanvasSize(const QSize &size);
    QString defaultParseMode() const { return m_defaultParseMode; }
    void setDefaultParseMode(const QString &mode);
    int gridSize() const { return m_gridSize; }
    void setGridSize(int grid);
    bool isGridVisible() const { return m_gridVisible; }
    void setGridVisible(bool on);
    QString baseDirectory() const { return m_baseDirectory; }
    void setBaseDirectory(const QString &path);
    const QJsonObject &bitProfiles() const { return m_bitProfiles; }
    void setBitProfiles(const QJsonObject &profiles);
    const QJsonObject &enumTables() const { return m_enumTables; }
    void setEnumTables(const QJsonObject &tables);
    // Tells every Modbus slave table which slave card it previews.
    void refreshSlaveTablePreviews();

    // The container highlighted under a palette drag; null otherwise.
    vtl::CanvasItem *dropTarget() const { return m_dropTarget; }

    // --- ids, copy and paste ---
    // The type name with a lower-case first letter and the smallest free counter.
    QString uniqueId(const QString &base) const;
    // Renames and rewrites every reference to the old id; the error is set on failure.
    bool renameWidgetId(vtl::CanvasItem *item, const QString &text, QString *error);
    // The selected roots as widget objects at scene positions, image paths absolute.
    QJsonArray copySelection() const;
    // count: 1 for a first paste of the content into the target, one more per repeat. The
    // items are all made before any goes onto the canvas: a paste stopped by `pace` changes
    // nothing and returns no item.
    QList<vtl::CanvasItem *> pasteWidgets(const QJsonArray &widgets, vtl::CanvasItem *container, int count,
                                          const BuildPacer &pace = {});

    // --- alignment and placement ---
    // 0 left, 1 right, 2 top, 3 bottom, 4 centre across, 5 centre down, 6 spread across,
    // 7 spread down.
    void alignSelection(int mode);
    // A new widget below the anchor on its page, where it overlaps nothing. Emits nothing.
    vtl::CanvasItem *addWidgetBelow(vtl::CanvasItem *anchor, const QString &type, const QJsonObject &extra);

Q_SIGNALS:
    void modified(const QString &mergeKey = QString());
    void connectionRenamed(const QString &previous, const QString &current);
    void itemPropertiesChanged(vtl::CanvasItem *item);
    void editorPageChanged(vtl::CanvasItem *item);
    // An add or a move that would nest the tree beyond what saves was not made.
    void refused(const QString &title, const QString &reason);

protected:
    void dragEnterEvent(QGraphicsSceneDragDropEvent *event) override;
    void dragMoveEvent(QGraphicsSceneDragDropEvent *event) override;
    void dragLeaveEvent(QGraphicsSceneDragDropEvent *event) override;
    void dropEvent(QGraphicsSceneDragDropEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void drawBackground(QPainter *painter, const QRectF &rect) override;

private:
    // Whether the widgets' trees fit in the memory left, refused with its message in `error`;
    // the estimate lets the window turn through `pace` (nothing made yet of `total`, by default
    // the widgets' count), and false with no error means it was stopped there (or the scene went
    // meanwhile).
    bool fitsInMemory(const QJsonArray &widgets, const QString &baseDirectory, QString *error,
                      const BuildPacer &pace, qsizetype total = -1);
    // Taking an item out of the scene's index costs more the more items the index holds: many
    // items are taken out with the index off, which is built again once they are gone.
    class UnindexedScope
    {
    public:
        static constexpr qsizetype kManyItems = 100;
        UnindexedScope(DesignScene *scene, qsizetype count);
        ~UnindexedScope();
        UnindexedScope(const UnindexedScope &) = delete;
        UnindexedScope &operator=(const UnindexedScope &) = delete;

    private:
        // The scene may go while the window turns inside the scope.
        QPointer<DesignScene> m_scene;
        QGraphicsScene::ItemIndexMethod m_method;
    };
    // The trees of the widget objects, made off the canvas; none when `pace` stopped the
    // build or the scene went meanwhile, and then what was made is gone again.
    std::optional<QList<vtl::CanvasItem *>> buildTrees(const QList<QJsonObject> &objects,
                                                       const QString &baseDirectory, const BuildPacer &pace);
    // Puts the trees onto the canvas one after another through `place`, asking `pace` after
    // each (the window turns meanwhile). False after a no, and when the scene went (with the
    // trees placed): the caller then takes back those it placed, or deletes the others.
    bool placeTrees(const QList<vtl::CanvasItem *> &trees, const std::function<void(vtl::CanvasItem *)> &place,
                    const BuildPacer &pace);
    // Many items leave the canvas with one repaint of it, not one dirty rectangle each: the
    // views' dirty region costs more to grow the more rectangles it holds.
    void repaintAllForMany(qsizetype count);
    // Takes the trees off the canvas (if they are on it) and deletes them a share per turn of
    // the event loop: a live widget takes long to delete. With a pace they leave the canvas
    // one by one, `pace` asked after each (its answer does not count); at once without.
    void disposeLater(const QList<vtl::CanvasItem *> &trees, const BuildPacer &pace = {});
    void disposeShare();
    // Whether a container of the item, at any depth, is selected.
    static bool hasSelectedContainer(const vtl::CanvasItem *item);
    // The items by id, the first one where ids repeat (as itemById finds them).
    static QHash<QString, vtl::CanvasItem *> firstById(const QList<vtl::CanvasItem *> &items);
    // An entry of the restored widgets (counted depth first from 0) whose tree restoreWidgets
    // makes anew, with its widget object.
    struct FreshEntry
    {
        qsizetype ordinal = 0;
        QJsonObject object;
        bool topLevel = false;
    };
    // The entries under one parent that restoreWidgets builds anew and has no tree for in
    // `made`: those whose live item (the next of their id under that parent) is missing or
    // differs in more than its properties and binding. `ordinal` counts the entries met.
    // Each entry compared is followed by `proceed`, where given (the window may turn there);
    // false when it stopped the search.
    static bool collectFresh(const QList<vtl::CanvasItem *> &live, const QJsonArray &widgets, bool topLevel,
                             const QHash<qsizetype, vtl::CanvasItem *> &made, qsizetype &ordinal,
                             QList<FreshEntry> &wanted, const std::function<bool()> &proceed = {});
    // The items for the widget objects under one parent: the live ones, paired as collectFresh
    // pairs them and given their objects, reconciled below, and for the others the tree made
    // for that very entry, taken out of `fresh`. Containers whose children change are noted in
    // `adoptions`, children first, for adoptChildren. Each entry is preceded by `proceed`,
    // where given (the window may turn there); once it answers false nothing more is touched.
    struct Adoption
    {
        vtl::CanvasItem *container = nullptr;
        QList<vtl::CanvasItem *> children;
        // Made for the restore, off the canvas until the container takes them.
        QList<vtl::CanvasItem *> newcomers;
    };
    QList<vtl::CanvasItem *> matchItems(const QList<vtl::CanvasItem *> &live, const QJsonArray &widgets,
                                        QHash<qsizetype, vtl::CanvasItem *> &fresh, qsizetype &ordinal,
                                        QList<Adoption> &adoptions, const std::function<bool()> &proceed = {});
    // The containers take their new children, a share per turn. False when the scene went
    // meanwhile (the children it had not taken yet are deleted).
    bool adoptChildren(const QList<Adoption> &adoptions, const BuildPacer &pace);
    void handleItemChanged(vtl::CanvasItem *item, bool resized);
    // The first reason why one of the moved items may not go into the container its centre
    // now lies in; empty when all may.
    QString moveRefusal(const QList<QPointer<vtl::CanvasItem>> &moved) const;
    void forwardEditorPageChanged();
    void setDropTarget(vtl::CanvasItem *item);
    // What drawBackground paints changed: the views' cached backgrounds are drawn anew.
    void invalidateBackground();
    QPointF snapped(const QPointF &point) const;

    QSize m_canvasSize{1200, 800};
    QString m_defaultParseMode = QStringLiteral("line");
    int m_gridSize = 10;
    bool m_gridVisible = true;
    QString m_baseDirectory;
    QJsonObject m_bitProfiles;
    QJsonObject m_enumTables;
    QPointer<CanvasItem> m_dropTarget;
    // Where the items a mouse press may drag stood at the press.
    QList<QPair<QPointer<CanvasItem>, QPointF>> m_dragStart;
    mutable int m_memoDepth = 0;
    RestoreChanges *m_restoreChanges = nullptr; // while restoreWidgets runs
    mutable std::optional<QJsonArray> m_memo;
    mutable std::optional<QList<vtl::CanvasItem *>> m_topLevel;
    mutable quint64 m_topLevelGeneration = 0;
    // No kept top-level item is raised above the others: a new one goes on top of the list.
    mutable bool m_topLevelFlat = true;
    QList<vtl::CanvasItem *> m_disposed;
    // Widgets freed since the heap was last handed back.
    qsizetype m_freedSinceTrim = 0;
    QTimer m_disposal;
    // Trees taking turns to leave the canvas (disposeLater with a pace).
    QList<vtl::CanvasItem *> m_leaving;
};

} // namespace vtl
