#pragma once

#include <QHash>
#include <QIcon>
#include <QPoint>
#include <QPointer>
#include <QWidget>

class QTreeWidgetItem;

namespace SableQt {
class SearchLineEdit;
class TransparentToolButton;
class TreeWidget;
} // namespace SableQt

namespace vtl {

class CanvasItem;
class DesignScene;

// The designer's tree of the widgets on the canvas, container children under their
// container. Its selection follows the scene's and the other way round; it searches ids,
// names, page names and type labels, moves a child within its container or pulls it out,
// and asks for the canvas menu of a row.
class WidgetOutline : public QWidget
{
    Q_OBJECT

public:
    // Column 0 of a row holds its item's address under this role; it is only compared
    // with the scene's items, never followed.
    static constexpr int ItemRole = Qt::UserRole + 1;

    explicit WidgetOutline(QWidget *parent = nullptr);
    ~WidgetOutline() override;

    void setScene(vtl::DesignScene *scene);
    void rebuild();
    // rebuild, now while the outline shows, else once it shows: a hidden tree of thousands of
    // rows would be rebuilt for every change of the canvas without anyone seeing it.
    void rebuildWhenShown();
    // Selects the rows of the scene's selected items.
    void syncSelection();
    void filter(const QString &text);

    // "[page] id · title" (the title cut to 13 characters and "…" from 15 on), or the
    // type's label instead of a missing title.
    static QString rowText(const vtl::CanvasItem *item);

Q_SIGNALS:
    void itemContextMenuRequested(vtl::CanvasItem *item, const QPoint &globalPos);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QTreeWidgetItem *addItemRow(vtl::CanvasItem *item, QTreeWidgetItem *parentRow);
    // The rows under parentRow (the top level when null) made to stand for the items.
    void syncRows(const QList<vtl::CanvasItem *> &items, QTreeWidgetItem *parentRow);
    // Whether the rows under parentRow stand for exactly these items, nested alike.
    bool rowsMatch(const QList<vtl::CanvasItem *> &items, QTreeWidgetItem *parentRow) const;
    void updateRow(const vtl::CanvasItem *item, QTreeWidgetItem *row);
    // The rows under parentRow, the top level when null.
    int rowCount(const QTreeWidgetItem *parentRow) const;
    QTreeWidgetItem *rowAt(QTreeWidgetItem *parentRow, int i) const;
    // The scene's items by address, for finding the items of many rows at once.
    QHash<quintptr, vtl::CanvasItem *> liveItems() const;
    // The live item of a row, found among the scene's items; null when it is gone.
    vtl::CanvasItem *itemOfRow(const QTreeWidgetItem *row) const;
    static vtl::CanvasItem *itemOfRow(const QTreeWidgetItem *row, const QHash<quintptr, vtl::CanvasItem *> &live);
    vtl::CanvasItem *selectedItem() const;
    void updateButtons();
    void moveUp();
    void moveDown();
    void moveBy(int direction);
    void pullOut();
    void applyTreeSelection();
    void requestContextMenu(const QPoint &pos);

    QPointer<DesignScene> m_scene;
    SableQt::SearchLineEdit *m_search = nullptr;
    SableQt::TreeWidget *m_tree = nullptr;
    SableQt::TransparentToolButton *m_moveUpButton = nullptr;
    SableQt::TransparentToolButton *m_moveDownButton = nullptr;
    SableQt::TransparentToolButton *m_pullOutButton = nullptr;
    QHash<const CanvasItem *, QTreeWidgetItem *> m_itemRows;
    // Themed icons follow the theme when painted, so they are kept across rebuilds.
    QHash<QString, QIcon> m_icons;
    bool m_syncing = false;
    // The rows wait for a rebuild once the outline shows.
    bool m_stale = false;
};

// Switches every tab container around the item to the page that holds it, outermost first.
void revealCanvasItem(vtl::CanvasItem *item);

} // namespace vtl
