/*
 * Declares the kit's six item views, one plain view and one item widget for each of list, table
 * and tree. Every class holds two helpers, an item delegate that draws the rows and a scroll
 * delegate that supplies the overlay scroll bar, and exposes both as properties. The lists and
 * tables override the mouse, key, leave, resize and selection handlers to keep the delegate's
 * hover and pressed row current and to repaint. The trees track a hovered index instead and catch
 * presses in the branch area before Qt handles them.
 */
#pragma once

#include <QListView>
#include <QListWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTreeView>
#include <QTreeWidget>

namespace SableQt {

// Only pointers to these classes are held here; code that calls into a delegate has to include the
// header that defines it.
class ListItemDelegate;
class SmoothScrollDelegate;
class TableItemDelegate;
class TreeItemDelegate;

// The kit's list view.
class ListView : public QListView
{
    Q_OBJECT
    Q_PROPERTY(bool selectRightClickedRow READ isSelectRightClickedRow WRITE setSelectRightClickedRow)
    Q_PROPERTY(bool borderVisible READ isBorderVisible WRITE setBorderVisible)
    Q_PROPERTY(SableQt::ListItemDelegate *delegate READ itemDelegate)
    Q_PROPERTY(SableQt::SmoothScrollDelegate *scrollDelegate READ scrollDelegate)

public:
    explicit ListView(QWidget *parent = nullptr);
    // Releases the delegate's tool-tip helper while the object is still a full ListView; the base
    // destructors run afterwards.
    ~ListView() override;

    bool isSelectRightClickedRow() const { return m_selectRightClickedRow; }
    // Takes effect from the next press and leaves the current selection alone.
    void setSelectRightClickedRow(bool enabled) { m_selectRightClickedRow = enabled; }
    // Reads the dynamic property "isBorderVisible", the sole store of this flag. Its name differs
    // from the declared property borderVisible, whose setter also restyles the view.
    bool isBorderVisible() const;
    // Besides the border this sets the viewport margins, 3 px at the top and bottom when visible
    // and none when hidden, replacing margins set by other code.
    void setBorderVisible(bool visible);
    // Hides the non-virtual itemDelegate() of QAbstractItemView. It returns the kit's delegate
    // even after setItemDelegate() has installed another one, while a call through a base pointer
    // returns the installed one.
    ListItemDelegate *itemDelegate() const { return m_delegate; }
    SmoothScrollDelegate *scrollDelegate() const { return m_scrollDelegate; }
    // The native bar stays off; the overlay bar is hidden exactly for Qt::ScrollBarAlwaysOff.
    void setVerticalScrollBarPolicy(Qt::ScrollBarPolicy policy);

protected:
    // A press that does not select skips Qt's handler and only marks the row as pressed.
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // Qt calls this for each change of the selection, whether it comes from the user or from code.
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override;

private:
    // Off by default: a press with a button other than the left one then leaves the selection as
    // it is.
    bool m_selectRightClickedRow = false;
    // Set in the constructor and not replaced later; the handlers use it without a null check.
    ListItemDelegate *m_delegate;
    SmoothScrollDelegate *m_scrollDelegate;
};

// The kit's list widget; shares everything with ListView.
class ListWidget : public QListWidget
{
    Q_OBJECT
    Q_PROPERTY(bool selectRightClickedRow READ isSelectRightClickedRow WRITE setSelectRightClickedRow)
    Q_PROPERTY(bool borderVisible READ isBorderVisible WRITE setBorderVisible)
    Q_PROPERTY(SableQt::ListItemDelegate *delegate READ itemDelegate)
    Q_PROPERTY(SableQt::SmoothScrollDelegate *scrollDelegate READ scrollDelegate)

public:
    explicit ListWidget(QWidget *parent = nullptr);
    ~ListWidget() override;

    bool isSelectRightClickedRow() const { return m_selectRightClickedRow; }
    void setSelectRightClickedRow(bool enabled) { m_selectRightClickedRow = enabled; }
    // Backed by the same dynamic property as in ListView.
    bool isBorderVisible() const;
    void setBorderVisible(bool visible);
    // Returns the delegate created by the constructor, whatever setItemDelegate() has installed
    // since.
    ListItemDelegate *itemDelegate() const { return m_delegate; }
    SmoothScrollDelegate *scrollDelegate() const { return m_scrollDelegate; }
    // The native bar stays off; the overlay bar is hidden exactly for Qt::ScrollBarAlwaysOff.
    void setVerticalScrollBarPolicy(Qt::ScrollBarPolicy policy);

protected:
    // The press, release and leave handlers work together: a press marks a row, a release clears
    // the mark, and leaving clears the hover row.
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override;

private:
    // Affects each button except the left one, not just the right one.
    bool m_selectRightClickedRow = false;
    ListItemDelegate *m_delegate;
    SmoothScrollDelegate *m_scrollDelegate;
};

// The kit's table view; rows read as one pill.
class TableView : public QTableView
{
    Q_OBJECT
    Q_PROPERTY(bool selectRightClickedRow READ isSelectRightClickedRow WRITE setSelectRightClickedRow)
    Q_PROPERTY(bool borderVisible READ isBorderVisible WRITE setBorderVisible)
    Q_PROPERTY(SableQt::TableItemDelegate *delegate READ itemDelegate)
    Q_PROPERTY(SableQt::SmoothScrollDelegate *scrollDelagate READ scrollDelegate)

public:
    explicit TableView(QWidget *parent = nullptr);
    ~TableView() override;

    bool isSelectRightClickedRow() const { return m_selectRightClickedRow; }
    void setSelectRightClickedRow(bool enabled) { m_selectRightClickedRow = enabled; }
    bool isBorderVisible() const;
    // Changes the property and restyles the view; unlike in the lists, the viewport margins stay
    // untouched.
    void setBorderVisible(bool visible);
    // Hides the base method of the same name and keeps returning the kit's delegate.
    TableItemDelegate *itemDelegate() const { return m_delegate; }
    SmoothScrollDelegate *scrollDelegate() const { return m_scrollDelegate; }
    // The native bar stays off; the overlay bar is hidden exactly for Qt::ScrollBarAlwaysOff.
    void setVerticalScrollBarPolicy(Qt::ScrollBarPolicy policy);
    // A custom sheet giving the view rounded corners.
    void setBorderRadius(int radius);

protected:
    // For a press that selects, the row is marked through the pressed signal; for another press,
    // directly by the handler.
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // Repaints the whole viewport, as a change in one cell alters how its full row is drawn.
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override;

private:
    bool m_selectRightClickedRow = false;
    // Holds the hover and pressed rows that the handlers above update.
    TableItemDelegate *m_delegate;
    SmoothScrollDelegate *m_scrollDelegate;
};

// The kit's table widget; shares everything with TableView.
class TableWidget : public QTableWidget
{
    Q_OBJECT
    Q_PROPERTY(bool selectRightClickedRow READ isSelectRightClickedRow WRITE setSelectRightClickedRow)
    Q_PROPERTY(bool borderVisible READ isBorderVisible WRITE setBorderVisible)
    Q_PROPERTY(SableQt::TableItemDelegate *delegate READ itemDelegate)
    Q_PROPERTY(SableQt::SmoothScrollDelegate *scrollDelagate READ scrollDelegate)

public:
    explicit TableWidget(QWidget *parent = nullptr);
    ~TableWidget() override;

    bool isSelectRightClickedRow() const { return m_selectRightClickedRow; }
    void setSelectRightClickedRow(bool enabled) { m_selectRightClickedRow = enabled; }
    bool isBorderVisible() const;
    // Restyles without touching the margins, as in TableView.
    void setBorderVisible(bool visible);
    TableItemDelegate *itemDelegate() const { return m_delegate; }
    SmoothScrollDelegate *scrollDelegate() const { return m_scrollDelegate; }
    // The native bar stays off; the overlay bar is hidden exactly for Qt::ScrollBarAlwaysOff.
    void setVerticalScrollBarPolicy(Qt::ScrollBarPolicy policy);
    // A custom sheet giving the view rounded corners.
    void setBorderRadius(int radius);

protected:
    // Presses that do not select bypass QTableWidget altogether, its item signals included.
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override;

private:
    // Read on each press, so it can be switched at any time.
    bool m_selectRightClickedRow = false;
    TableItemDelegate *m_delegate;
    SmoothScrollDelegate *m_scrollDelegate;
};

// The kit's tree view.
class TreeView : public QTreeView
{
    Q_OBJECT
    Q_PROPERTY(bool borderVisible READ isBorderVisible WRITE setBorderVisible)
    Q_PROPERTY(SableQt::TreeItemDelegate *delegate READ itemDelegate)
    Q_PROPERTY(SableQt::SmoothScrollDelegate *scrollDelagate READ scrollDelegate)

public:
    explicit TreeView(QWidget *parent = nullptr);
    ~TreeView() override;

    bool isBorderVisible() const;
    // Restyles the view through the dynamic property and leaves the viewport margins alone.
    void setBorderVisible(bool visible);
    TreeItemDelegate *itemDelegate() const { return m_delegate; }
    SmoothScrollDelegate *scrollDelegate() const { return m_scrollDelegate; }

protected:
    // Clears the hovered index and repaints only if one was set.
    void leaveEvent(QEvent *event) override;
    // Toggles an item that has children when a press falls in a narrow band to the right of its
    // indentation; such a press is consumed and selects nothing.
    bool viewportEvent(QEvent *event) override;
    // Shifts the area to a fixed left edge before Qt draws the branch; the press band in
    // viewportEvent() is computed separately, so moving one does not move the other.
    void drawBranches(QPainter *painter, const QRect &rect, const QModelIndex &index) const override;

private:
    TreeItemDelegate *m_delegate;
    SmoothScrollDelegate *m_scrollDelegate;
};

// The kit's tree widget; its branch band toggles leaves too.
class TreeWidget : public QTreeWidget
{
    Q_OBJECT
    Q_PROPERTY(bool borderVisible READ isBorderVisible WRITE setBorderVisible)
    Q_PROPERTY(SableQt::TreeItemDelegate *delegate READ itemDelegate)
    Q_PROPERTY(SableQt::SmoothScrollDelegate *scrollDelagate READ scrollDelegate)

public:
    explicit TreeWidget(QWidget *parent = nullptr);
    ~TreeWidget() override;

    bool isBorderVisible() const;
    // Same effect as in TreeView: property and restyling, no margins.
    void setBorderVisible(bool visible);
    TreeItemDelegate *itemDelegate() const { return m_delegate; }
    SmoothScrollDelegate *scrollDelegate() const { return m_scrollDelegate; }

protected:
    void leaveEvent(QEvent *event) override;
    // Differs from TreeView in skipping the test for children; keep that in mind before merging
    // the two.
    bool viewportEvent(QEvent *event) override;
    void drawBranches(QPainter *painter, const QRect &rect, const QModelIndex &index) const override;

private:
    // Keeps the hovered item as a persistent index, which turns invalid by itself when the item is
    // removed.
    TreeItemDelegate *m_delegate;
    SmoothScrollDelegate *m_scrollDelegate;
};

} // namespace SableQt
