#pragma once

class QAbstractScrollArea;
class QTableView;

namespace vtl {

// The look the application's tables share: the kit's border with rounded corners, no
// grid, whole-row single selection, no row header, word-wrapped cells in rows of exactly
// rowHeight pixels.
void setupTableView(QTableView *view, int rowHeight);
// Vertical wheel steps scroll the area horizontally (wide tables of few rows).
void enableHorizontalWheel(QAbstractScrollArea *area);

} // namespace vtl
