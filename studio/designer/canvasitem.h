#pragma once

#include "runtime/hmi/texthead.h"

#include <QGraphicsObject>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QGraphicsProxyWidget;

namespace vtl {

class HmiWidget;
struct WidgetMeta;

// One widget of the project as the designer holds it: id, type, geometry, properties,
// binding, tab page and child widgets, shown through a live, input-free instance of the
// real widget. Containers keep their children as graphics children; a tab container
// shows and edits one page at a time (its edited page, never saved).
class CanvasItem : public QGraphicsObject
{
    Q_OBJECT

public:
    // The scene tells canvas items from its other graphics items by this type.
    enum { Type = QGraphicsItem::UserType + 1 };

    // A resize handle: the edges it moves (1 left, 2 top, 4 right, 8 bottom) and its
    // square in item coordinates.
    struct Handle
    {
        int edges = 0;
        QRectF rect;
    };

    // typeName must be a catalog type; an empty id gets "<type>_" and 6 random hex digits.
    CanvasItem(const QString &typeName, const QJsonObject &properties, const QString &id,
               const QString &baseDirectory);
    ~CanvasItem() override;

    // A widget object (children included) as a new item tree; null when the catalog does
    // not know its type. Children of unknown types are left out with their subtrees. When
    // given, `proceed` is asked after each child made whether to go on; after a no the tree
    // is left unfinished and its caller throws it away.
    static CanvasItem *fromJson(const QJsonObject &object, const QString &baseDirectory,
                                const std::function<bool()> &proceed = {});
    QJsonObject toJson() const;
    // The widget object without its "children".
    QJsonObject ownJson() const;

    const WidgetMeta *meta() const { return m_meta; }
    QString typeName() const;
    const QString &id() const { return m_id; }
    void setId(const QString &id) { m_id = id; }
    const QJsonObject &properties() const { return m_properties; }
    const QJsonObject &binding() const { return m_binding; }
    void setBinding(const QJsonObject &binding) { m_binding = binding; }
    int tabIndex() const { return m_tabIndex; }
    int editorPage() const { return m_editorPage; }
    QSizeF size() const { return m_size; }
    HmiWidget *widget() const { return m_widget; }
    // The graphics item that shows the live widget (and keeps its picture).
    const QGraphicsItem *liveWidgetItem() const;
    CanvasItem *container() const { return m_container; }
    // In layout order, which is also the order of the widget object's "children".
    const QList<CanvasItem *> &canvasChildren() const { return m_children; }
    int gridSize() const { return m_gridSize; }
    bool dropHighlight() const { return m_dropHighlight; }
    int activeHandle() const { return m_activeHandle; }

    // The stored value (a stored null included), else the type's default, else null.
    QJsonValue property(const QString &key) const;
    // The beginning of the stored string under key, at most kTextHeadChars units (none when it
    // holds no string). What is read of a longer text is kept until its value changes: the
    // canvas, the outline and the property panel read a text of megabytes once, not each time.
    static constexpr qsizetype kTextHeadChars = 32767;
    std::optional<TextHead> textHeadOf(const QString &key) const;
    // Stores the normalized properties and keeps the live widget, the pages, the
    // separator's orientation and a card's fitted height in step. Emits nothing.
    void setProperty(const QString &key, const QJsonValue &value);
    // The widget object of this id and type, its children aside: the item becomes what
    // fromJson makes of the object, keeping its live widget and children (whose pages are kept
    // within the pages the object has). The container lays the children out once they are its.
    void takeEntry(const QJsonObject &own);
    // Without enforceMinimum only the floor of 1 (and a card's content height) applies.
    void resizeTo(const QSizeF &size, bool enforceMinimum);
    double minimumWidth() const;
    double minimumHeight() const;
    bool isVerticalSeparator() const;
    bool isConnectionCard() const;
    // A chart's current curve: "currentCurve" (the type default when unset, 0 when not a
    // number) within 0 .. curve count - 1.
    int currentCurve() const;
    // Hands the folder for relative paths to this widget and every descendant's.
    void setBaseDirectory(const QString &directory);
    // Whether item is found by following the containers up from other.
    static bool isAncestorOf(const CanvasItem *item, const CanvasItem *other);
    // Restacks siblings (children of one item, or top-level items) from their current order,
    // bottom to top, into the wanted one; both lists hold the same items.
    static void stackInOrder(const QList<vtl::CanvasItem *> &wanted, QList<vtl::CanvasItem *> stacked);
    // Changes whenever a canvas item has joined or left a scene, changed its container, its
    // place in the stack or its z value, or a tab container shows another page: a list of items
    // in stacking order made while it stays the same is still in order, and the same items show.
    static quint64 stackingGeneration() { return s_stackingGeneration; }
    // Only for types with a bit profile: the live widget gets the project's profiles, and
    // "value" is bounded to what the item's profile can hold (255 or 65535).
    void setBitProfiles(const QJsonObject &profiles);

    // --- containers and tab pages ---
    // page < 0: the edited page of a tab container. Without a position the child keeps
    // its place on screen.
    void addChild(vtl::CanvasItem *child, int page = -1,
                  std::optional<QPointF> position = std::nullopt);
    // The child goes to the top level at its scene position.
    void takeChild(vtl::CanvasItem *child);
    // The list becomes the children in this order, stacked alike, as fromJson would have
    // added them: children left out are deleted, items without a container join at their own
    // position and page. Then laid out once. `adopted` hears of each child that joins (and of
    // each child deleted, with nullptr) as it does: returning false stops there, with the item
    // itself gone, and replaceChildren returns false.
    bool replaceChildren(const QList<vtl::CanvasItem *> &children,
                         const std::function<bool(vtl::CanvasItem *adopted)> &adopted = {});
    // Children stack in their order, as they do when added one by one (a reorder of the
    // children leaves the stacking as it was).
    void restackChildren();
    // Swaps the child with its previous (direction < 0) or next sibling on its page, and
    // restacks the children in their new order.
    bool moveChild(vtl::CanvasItem *child, int direction);
    bool setChildPage(vtl::CanvasItem *child, int page);
    // One of "自由", "水平", "垂直", "弹性(Flex)", "弹性列", or a stored unknown text.
    QString layoutKind(int page = -1) const;
    bool isFreeLayout() const;
    bool isInVerticalLayout() const;
    void applyLayout(const QList<vtl::CanvasItem *> &children, const QString &kind);
    void layoutChildren();
    void syncTabChildren();
    void layoutAllPages();
    QStringList tabPageNames() const;
    void setEditorPage(int page);
    int addTabPage(const QString &name);
    bool removeTabPage(int page);
    bool renameTabPage(int page, const QString &name);
    bool moveTabPage(int from, int to);
    void applyTabNames(const QStringList &names, int currentTab, int editedPage);

    // --- display and interaction ---
    void setGridSize(int grid);
    void snapToGrid();
    void setDropHighlight(bool on);
    QList<Handle> handles() const;
    int handleAt(const QPointF &point) const;

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
               QWidget *widget = nullptr) override;
    int type() const override { return Type; }

Q_SIGNALS:
    // End of a mouse drag that moved or resized this item (resized: a handle was used).
    void changed(vtl::CanvasItem *item, bool resized = false);
    void editorPageChanged();

protected:
    void hoverMoveEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    bool isTabContainer() const;
    // The live widget gets the properties, a tab container's with its edited page shown.
    void applyToWidget();
    // The properties as the live widget gets them, single texts beyond what it shows cut.
    QJsonObject shownProperties() const;
    void syncWidgetSize();
    QList<CanvasItem *> childrenOnPage(int page) const;

    static quint64 s_stackingGeneration;

    const WidgetMeta *m_meta = nullptr;
    QString m_id;
    QJsonObject m_properties;
    // Of the stored strings longer than kTextHeadChars, the beginnings read so far.
    mutable QHash<QString, QString> m_longTextHeads;
    QJsonObject m_binding;
    int m_tabIndex = 0;
    int m_editorPage = 0;
    QSizeF m_size;
    // A card's size as its file gave it, until the size changes: fitting the card's texts
    // on reading may show it taller, but what is written stays the file's, so opening a
    // project in another interface language changes nothing saved.
    QSizeF m_readSize;
    int m_gridSize = 10;
    QGraphicsProxyWidget *m_proxy = nullptr;
    HmiWidget *m_widget = nullptr;
    CanvasItem *m_container = nullptr;
    QList<CanvasItem *> m_children;
    bool m_dropHighlight = false;
    int m_activeHandle = 0;
    QPointF m_pressScenePos;
    QPointF m_startPos;
    QSizeF m_startSize;
    bool m_moved = false;
};

} // namespace vtl
