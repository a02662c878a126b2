/*
 * Declares the item delegates of the kit's tables, lists and trees. A view hands its delegate the
 * pointer state, a hover row and a pressed row in flat views or a hover index in trees, and then
 * schedules a repaint; the paint methods are const and cannot change that state. The table
 * delegate is the base class, and the list and tree delegates replace single drawing steps of it,
 * such as the background or the indicator.
 */
#pragma once

#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>

namespace SableQt {

class ItemViewToolTipDelegate;

// Paints the kit's rows: rounded hover, press and selection washes, an accent bar at the start
// of the selected row and kit check boxes; edits text in a kit line edit.
class TableItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit TableItemDelegate(QObject *parent);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    // Row numbers alone identify a row here, so every cell of a table row shares one state. Rows
    // count from 0 and -1 stands for no row; the flat views pass it when the pointer leaves or a
    // button is released.
    void setHoverRow(int row);
    void setPressedRow(int row);
    int hoverRow() const { return m_hoverRow; }
    int pressedRow() const { return m_pressedRow; }
    int margin() const { return m_margin; }
    // Do not keep this pointer past releaseToolTipDelegate(), which deletes the object.
    ItemViewToolTipDelegate *toolTipDelegate() const { return m_toolTipDelegate; }
    // Deletes the tool-tip delegate; its view calls this while it is still whole.
    void releaseToolTipDelegate();

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
    virtual void drawBackground(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;
    virtual void drawIndicator(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;
    virtual void drawCheckBox(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;

    // The accent bar of tables (x = 4) and lists (x = 0).
    void drawRowIndicator(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index,
                          int x) const;
    void drawCheckMark(QPainter *painter, const QRectF &box, int state) const;
    bool rowSelected(const QStyleOptionViewItem &option, const QModelIndex &index) const;

    ItemViewToolTipDelegate *m_toolTipDelegate = nullptr;
    int m_margin = 2;
    int m_hoverRow = -1;
    int m_pressedRow = -1;
};

class ListItemDelegate : public TableItemDelegate
{
    Q_OBJECT

public:
    explicit ListItemDelegate(QObject *parent);

protected:
    void drawBackground(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void drawIndicator(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

class TreeItemDelegate : public TableItemDelegate
{
    Q_OBJECT

public:
    explicit TreeItemDelegate(QObject *parent);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    QPersistentModelIndex hoverIndex() const { return m_hoverIndex; }
    // Only stores the index; the caller has to repaint the viewport, as the tree views do.
    void setHoverIndex(const QModelIndex &index) { m_hoverIndex = index; }

protected:
    void drawBackground(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void drawIndicator(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void drawCheckBox(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    // Rows are numbered afresh under each parent, so a row number would match several items of a
    // tree. The persistent index follows its item when rows above it come or go, and turns invalid
    // when the item itself is removed.
    QPersistentModelIndex m_hoverIndex;
};

} // namespace SableQt
