#pragma once

#include <QList>
#include <Qt>

class QAbstractItemView;
class QAbstractScrollArea;
class QFont;
class QString;
class QTableView;
class QTableWidget;
class QWidget;

namespace vtl {

// The look the application's tables share: the kit's border with rounded corners, no
// grid, whole-row single selection, no row header, word-wrapped cells in rows at least
// rowHeight pixels high. Calling it again only changes the minimum row height.
void setupTableView(QTableView *view, int rowHeight);
// Word-wrapped cells whose rows grow to fit their text (never below minimumRowHeight).
void enableTableWordWrap(QTableView *view, int minimumRowHeight);
// Tests make each measure of a wrapped table's rows cost at least this much CPU time, so that
// measures of many tables left in one turn hold the window on any machine. Zero (the default)
// adds nothing.
void setTableMeasureCostForTests(int measureUs);
// The wrapping delegate, per-pixel scrolling and the row-stepping wheel; once per view.
void installWrapDelegate(QTableView *view);
// Height in whole pixels of the text wrapped at width; empty lines keep their line spacing.
int wrappedTextHeight(const QString &text, const QFont &font, int width, Qt::Alignment alignment);
// Shift or Ctrl with the wheel scrolls the area horizontally, never the enclosing page.
void enableHorizontalWheel(QAbstractScrollArea *area);
// Puts the widget into the cell with the padding the wrapped cells' text has.
void setPaddedCellWidget(QTableWidget *table, int row, int column, QWidget *widget,
                         Qt::Alignment alignment = Qt::Alignment());
// The column width at which a widget `widgetWidth` wide fits a cell of setPaddedCellWidget.
int paddedCellWidth(const QTableWidget *table, int column, int widgetWidth);
// The selected rows of a whole-row selection, top to bottom.
QList<int> selectedRowNumbers(const QAbstractItemView *view);
// The widget placed by setPaddedCellWidget; null for other cells.
QWidget *cellInnerWidget(QTableWidget *table, int row, int column);
// Sets the column's width, widened to what its header text needs (a translated header may be
// longer than the width was chosen for). The header labels must be set.
void setColumnWidthFittingHeader(QTableView *view, int column, int width);

} // namespace vtl
