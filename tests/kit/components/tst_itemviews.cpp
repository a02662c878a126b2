/*
 * Checks the table, list and tree views and their item delegates by sending them input events and
 * by reading back rendered pixels. Most table tests build a TableFixture, select, hover or press a
 * row, and compare its grey level with 255 minus the alpha of the expected wash. The header test
 * measures drawn text through sectionInk instead. The theme is shared by the whole process and no
 * init resets it, so tests that switch it end by setting the light theme.
 */
#include "kit/common/themecolor.h"
#include "kit/common/thememanager.h"
#include "kit/components/edit/lineedit.h"
#include "kit/components/scroll/scrollarea.h"
#include "kit/components/scroll/scrollbar.h"
#include "kit/components/view/itemdelegate.h"
#include "kit/components/view/itemviews.h"
#include "kit/kittest.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QImage>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTest>
#include <QToolTip>
#include <algorithm>
#include <QVBoxLayout>

using namespace SableQt;

namespace {

// A table on an opaque white page, so that washes read as grey levels: level = 255 - alpha.
struct TableFixture
{
    // Builds and shows the page in one go. Headers are hidden so that viewport x 0 is the left
    // edge of the first column, and with columns of 100 pixels the tests can use fixed x
    // positions.
    explicit TableFixture(int rows, int columns)
    {
        page.setAutoFillBackground(true);
        QPalette palette = page.palette();
        palette.setColor(QPalette::Window, Qt::white);
        // Item views fill their viewport with Base rather than Window, so both roles must be white
        // for the level arithmetic to hold.
        palette.setColor(QPalette::Base, Qt::white);
        page.setPalette(palette);
        auto *layout = new QVBoxLayout(&page);
        layout->setContentsMargins(0, 0, 0, 0);
        table = new TableWidget(&page);
        table->setPalette(palette);
        layout->addWidget(table);
        table->setRowCount(rows);
        table->setColumnCount(columns);
        table->verticalHeader()->hide();
        table->horizontalHeader()->hide();
        // Every cell gets an item, owned by the table, because item(r, c) returns null for a cell
        // that was never set and the tests dereference it.
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c)
                table->setItem(r, c, new QTableWidgetItem);
        for (int c = 0; c < columns; ++c)
            table->setColumnWidth(c, 100);
        // Leaves 40 pixels beside the columns and 10 below the 38 pixel rows, so the content fits
        // without scrolling: 4 rows by 2 columns give 240x162.
        page.resize(columns * 100 + 40, rows * 38 + 10);
        page.show();
        // A constructor cannot return the outcome, so it is kept for a test to check.
        exposed = QTest::qWaitForWindowExposed(&page);
    }

    // Renders the page anew on each call, so a state change made just before is already visible in
    // the result.
    QImage image() { return page.grab().toImage(); }
    // Grey level in the middle of a row at x.
    int level(int row, int x)
    {
        // Column 0 only supplies the row's vertical centre; x is taken in viewport coordinates and
        // may lie in another column.
        const QRect r = table->visualRect(table->model()->index(row, 0));
        const QPoint p = table->viewport()->mapTo(&page, QPoint(x, r.center().y()));
        // The washes are grey, so the red channel alone gives the level.
        return qRed(image().pixel(p));
    }

    QWidget page;
    // Owned by page as its child and deleted with it.
    TableWidget *table;
    bool exposed = false;
};

// Columns of a header section that hold text: pixels drawn opaque enough to be glyphs (the
// section's background and border are transparent or faint in both themes).
struct Ink
{
    // -1 in first and last means that no column held any ink.
    int first = -1;
    int last = -1;
    // Both ends are inclusive, and to must be a valid index into heights. An empty range gives 0,
    // since there would be no largest element to dereference.
    int tallest(int from, int to) const { return heights.mid(from, to - from + 1).isEmpty() ? 0 : *std::max_element(heights.begin() + from, heights.begin() + to + 1); }
    // One entry per pixel column of the section, 0 where there is no ink, so an index is also an x
    // position.
    QList<int> heights;
};

// Grabs just one section, so x 0 in the result is that section's left edge, and notes for each
// pixel column how far its ink reaches from top to bottom.
Ink sectionInk(QHeaderView *header, int section)
{
    const QRect rect(header->sectionViewportPosition(section), 0, header->sectionSize(section), header->height());
    const QImage image = header->grab(rect).toImage().convertToFormat(QImage::Format_ARGB32);
    Ink ink;
    for (int x = 0; x < image.width(); ++x) {
        int top = -1, bottom = -1;
        for (int y = 0; y < image.height(); ++y) {
            // Alpha above 100 separates glyphs from the faint background. The top three and bottom
            // three rows are skipped so that border lines are not taken for text.
            if (qAlpha(image.pixel(x, y)) > 100 && y > 2 && y < image.height() - 3) {
                top = top < 0 ? y : top;
                bottom = y;
            }
        }
        // The height runs from the topmost to the lowest ink and includes gaps: ink at y 10 and y
        // 14 counts as 5.
        ink.heights.append(top < 0 ? 0 : bottom - top + 1);
        if (top >= 0) {
            ink.first = ink.first < 0 ? x : ink.first;
            ink.last = x;
        }
    }
    return ink;
}

} // namespace

class TestItemViews : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        ThemeManager::instance()->setTheme(Theme::Light);
    }
    void viewSetUp();
    void rightClickSelectsOnlyWhenAsked_data();
    void rightClickSelectsOnlyWhenAsked();
    void alternatingShadeOnEvenRows();
    void oneColumnPillIsInset();
    void threeColumnPillSpansCells();
    void indicatorHidesWhenScrolledAway();
    void checkBoxMarks_data();
    void checkBoxMarks();
    void editorsByDataType();
    void treeWidgetBandTogglesLeaves();
    void treeViewBandOnlyForParents();
    void overlayPolicyAndBorder();
    void headerTextsFitOrElide_data();
    void headerTextsFitOrElide();
};

// Looks at freshly built views that are never shown, so only what the constructors set up is
// checked.
void TestItemViews::viewSetUp()
{
    TableWidget table;
    QVERIFY(!table.showGrid());
    QVERIFY(table.alternatingRowColors());
    QCOMPARE(table.selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(table.verticalHeader()->defaultSectionSize(), 38);
    QCOMPARE(table.property("sqw").toString(), QStringLiteral("TableWidget"));
    // The table is asked for scrollDelagate and the list further down for scrollDelegate. The
    // names are looked up as strings, and one that does not exist yields a null pointer here, so
    // the spellings must match the declared properties.
    QVERIFY(table.property("scrollDelagate").value<SmoothScrollDelegate *>());
    QVERIFY(qobject_cast<TableItemDelegate *>(table.itemDelegate()));
    QVERIFY(table.itemDelegate()->toolTipDelegate());
    ListWidget list;
    QCOMPARE(list.selectionMode(), QAbstractItemView::SingleSelection);
    QVERIFY(!list.alternatingRowColors());
    QVERIFY(list.property("scrollDelegate").value<SmoothScrollDelegate *>());
    QVERIFY(qobject_cast<ListItemDelegate *>(list.itemDelegate()));
    TreeWidget tree;
    QCOMPARE(tree.iconSize(), QSize(16, 16));
    QVERIFY(tree.header()->stretchLastSection());
    QVERIFY(qobject_cast<TreeItemDelegate *>(tree.itemDelegate()));
    // Without a parent view there is no tool tip delegate, yet the hover row must still be stored.
    TableItemDelegate orphan(nullptr);
    QCOMPARE(orphan.toolTipDelegate(), nullptr);
    orphan.setHoverRow(3); // no view to repaint: nothing happens
    QCOMPARE(orphan.hoverRow(), 3);
}

void TestItemViews::rightClickSelectsOnlyWhenAsked_data()
{
    QTest::addColumn<bool>("selectRightClickedRow");
    QTest::newRow("not asked") << false;
    QTest::newRow("asked") << true;
}

// Checks the state between press and release, because the pressed row exists only while the button
// is down. A right press marks row 2 as pressed in both cases, but moves the selection there from
// row 0 only when asked to.
void TestItemViews::rightClickSelectsOnlyWhenAsked()
{
    QFETCH(bool, selectRightClickedRow);
    TableFixture f(4, 2);
    f.table->setSelectRightClickedRow(selectRightClickedRow);
    f.table->selectRow(0);
    const QPoint at = f.table->visualRect(f.table->model()->index(2, 0)).center();
    QTest::mousePress(f.table->viewport(), Qt::RightButton, {}, at);
    QCOMPARE(f.table->itemDelegate()->pressedRow(), 2);
    QCOMPARE(f.table->selectionModel()->isRowSelected(2), selectRightClickedRow);
    QCOMPARE(f.table->selectionModel()->isRowSelected(0), !selectRightClickedRow);
    // The stripe on row 2 would give 250 and the pressed wash gives 249, so only an exact
    // comparison tells them apart. When the row gets selected, the selection wash applies instead.
    if (!selectRightClickedRow)
        QCOMPARE(f.level(2, 50), 255 - 6); // the pressed wash (alpha 6) replaces the alternating one
    QTest::mouseRelease(f.table->viewport(), Qt::RightButton, {}, at);
    QCOMPARE(f.table->itemDelegate()->pressedRow(), -1);
}

// The stripe has alpha 5 and lies on rows 0 and 2, counted from zero, giving 250.
void TestItemViews::alternatingShadeOnEvenRows()
{
    TableFixture f(4, 1);
    QCOMPARE(f.level(0, 50), 250);
    QCOMPARE(f.level(1, 50), 255);
    QCOMPARE(f.level(2, 50), 250);
    // The hover wash replaces the stripe: 255 - 12 = 243, whereas drawing it over the 250 stripe
    // would give about 238.
    f.table->itemDelegate()->setHoverRow(2);
    QCOMPARE(f.level(2, 50), 255 - 12);
    f.table->selectRow(0);
    QCOMPARE(f.level(0, 50), 255 - 17);
    f.table->setAlternatingRowColors(false);
    QCOMPARE(f.level(1, 50), 255);
    QCOMPARE(f.level(3, 50), 255);
}

// The column spans x 0 to 99. The selection wash is missing at 1 and 98 but present at 94, so the
// pill ends a few pixels short of the cell on the right and is inset on the left too.
void TestItemViews::oneColumnPillIsInset()
{
    TableFixture f(3, 1);
    f.table->setAlternatingRowColors(false);
    f.table->selectRow(1);
    QCOMPARE(f.level(1, 1), 255);
    QCOMPARE(f.level(1, 50), 255 - 17);
    QCOMPARE(f.level(1, 98), 255);
    QCOMPARE(f.level(1, 94), 255 - 17);
}

void TestItemViews::threeColumnPillSpansCells()
{
    TableFixture f(3, 3);
    f.table->setAlternatingRowColors(false);
    f.table->setCurrentCell(1, 1); // one cell selects the whole row
    // 99 and 100 are the two sides of a cell boundary. An exact 238 on both shows that the pieces
    // painted by neighbouring cells meet without a gap and without overlapping, which would be
    // darker.
    for (int x : {50, 99, 100, 150, 200, 250, 294})
        QCOMPARE(f.level(1, x), 255 - 17);
    // Only the outer ends of the row, at x 1 and x 298 of 300, stay white.
    QCOMPARE(f.level(1, 1), 255);
    QCOMPARE(f.level(1, 298), 255);
}

void TestItemViews::indicatorHidesWhenScrolledAway()
{
    TableFixture f(3, 8);
    // 800 pixels of columns in a 300 pixel page make horizontal scrolling possible. Events are
    // processed next so that the scroll bar's range is up to date, because setValue clamps to that
    // range.
    f.page.resize(300, 130);
    QApplication::processEvents();
    f.table->selectRow(0);
    const QColor accent = themeColor();
    // Samples a point fixed at viewport x 5, not one that moves with the cell. After scrolling it
    // therefore tells whether the bar is still painted at the left edge.
    auto barShown = [&f, &accent] {
        const QRect r = f.table->visualRect(f.table->model()->index(0, 0));
        const QPoint p = f.table->viewport()->mapTo(&f.page, QPoint(5, r.center().y()));
        const QColor c = f.image().pixelColor(p);
        return std::abs(c.red() - accent.red()) < 30 && std::abs(c.blue() - accent.blue()) < 30;
    };
    QVERIFY(barShown());
    QVERIFY(f.exposed);
    f.table->horizontalScrollBar()->setValue(40);
    QVERIFY(!barShown());
}

void TestItemViews::checkBoxMarks_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("dark");
    QTest::newRow("checked light") << int(Qt::Checked) << false;
    QTest::newRow("partial light") << int(Qt::PartiallyChecked) << false;
    QTest::newRow("partial dark") << int(Qt::PartiallyChecked) << true;
    QTest::newRow("unchecked") << int(Qt::Unchecked) << false;
}

// Samples the centre of the box and a point near its corner, then counts mark pixels around the
// centre instead of comparing the mark's exact shape.
void TestItemViews::checkBoxMarks()
{
    QFETCH(int, state);
    QFETCH(bool, dark);
    ThemeManager::instance()->setTheme(dark ? Theme::Dark : Theme::Light);
    TableFixture f(2, 1);
    f.table->setAlternatingRowColors(false);
    f.table->item(0, 0)->setCheckState(Qt::CheckState(state));
    const QRect r = f.table->visualRect(f.table->model()->index(0, 0));
    // With the cell starting at x 0 the centre is at x 24. The corner point at x 17 is 7 pixels
    // left of it and 6 above, inside the filled square but away from the mark.
    const QPoint centre = f.table->viewport()->mapTo(&f.page, QPoint(r.left() + 15 + 9, r.center().y()));
    const QPoint corner = f.table->viewport()->mapTo(&f.page, QPoint(r.left() + 17, r.center().y() - 6));
    const QImage image = f.image();
    const QColor accent = themeColor();
    if (state == Qt::Unchecked) {
        // An unchecked box is filled with a wash of alpha 6, so white reads 249.
        QCOMPARE(qRed(image.pixel(centre)), 255 - 6);
    } else {
        // Accent square with a mark of the contrast colour in its middle.
        QCOMPARE(image.pixelColor(corner).rgb(), accent.rgb());
        // Searches 13x13 pixels around the centre. The mark contrasts with the accent colour, so
        // it is light in the light theme (grey above 170) and dark in the dark theme (grey below
        // 80).
        int markPixels = 0;
        for (int dy = -6; dy <= 6; ++dy)
            for (int dx = -6; dx <= 6; ++dx) {
                const int g = qGray(image.pixel(centre + QPoint(dx, dy)));
                markPixels += dark ? g < 80 : g > 170;
            }
        QVERIFY2(markPixels > 4, qPrintable(QString::number(markPixels)));
    }
    ThemeManager::instance()->setTheme(Theme::Light);
}

// The type of the stored value picks the editor: a string opens a LineEdit and the integer 42 a
// QSpinBox.
void TestItemViews::editorsByDataType()
{
    TableFixture f(2, 2);
    f.table->item(0, 0)->setText(QStringLiteral("text"));
    f.table->item(0, 1)->setData(Qt::EditRole, 42);
    f.table->editItem(f.table->item(0, 0));
    // Editors are created as children of the viewport, so that is where they are searched for.
    auto *edit = f.table->viewport()->findChild<LineEdit *>();
    QVERIFY(edit);
    QCOMPARE(edit->text(), QStringLiteral("text"));
    QVERIFY(edit->isClearButtonEnabled());
    const QRect cell = f.table->visualRect(f.table->model()->index(0, 0));
    // In the first column the cell starts at 0, so the editor is moved to x 8 and is 92 wide in
    // the 100 pixel cell.
    QCOMPARE(edit->x(), std::max(cell.left(), 8));
    QCOMPARE(edit->width(), cell.width() - 8);
    f.table->closePersistentEditor(f.table->item(0, 0));
    // Escape ends the first edit, so the table can open an editor on the next cell.
    QTest::keyClick(edit, Qt::Key_Escape);
    f.table->editItem(f.table->item(0, 1));
    QTRY_VERIFY(f.table->viewport()->findChild<QSpinBox *>());
}

// In TreeWidget a click in the band beside the indentation is consumed for every item, even for a
// leaf that has nothing to expand.
void TestItemViews::treeWidgetBandTogglesLeaves()
{
    TreeWidget tree;
    tree.setIndentation(20);
    tree.resize(300, 200);
    auto *leaf = new QTreeWidgetItem(&tree, {QStringLiteral("leaf")});
    auto *parent = new QTreeWidgetItem(&tree, {QStringLiteral("parent")});
    new QTreeWidgetItem(parent, {QStringLiteral("child")});
    tree.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tree));
    const int leafY = tree.visualItemRect(leaf).center().y();
    // Inside the band (20, 30), exclusive: consumed, nothing selected.
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, QPoint(25, leafY));
    QVERIFY(tree.selectedItems().isEmpty());
    // x 30 is the first position past the band, so the same leaf is now selected.
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, QPoint(30, leafY));
    QCOMPARE(tree.selectedItems(), QList<QTreeWidgetItem *>{leaf});
    const int parentY = tree.visualItemRect(parent).center().y();
    // x 21 is the first position inside the band, and on a parent it toggles the expansion.
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, QPoint(21, parentY));
    QVERIFY(parent->isExpanded());
}

// Unlike TreeWidget, TreeView lets a click in the band through on a leaf, so x 25 selects the
// leaf; on a parent the same x expands and then collapses it.
void TestItemViews::treeViewBandOnlyForParents()
{
    // Declared before the tree, so it outlives the view that points to it.
    QStandardItemModel model;
    auto *leaf = new QStandardItem(QStringLiteral("leaf"));
    auto *parent = new QStandardItem(QStringLiteral("parent"));
    parent->appendRow(new QStandardItem(QStringLiteral("child")));
    model.appendRow(leaf);
    model.appendRow(parent);
    TreeView tree;
    tree.setIndentation(20);
    tree.setModel(&model);
    tree.resize(300, 200);
    tree.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tree));
    const int leafY = tree.visualRect(leaf->index()).center().y();
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, QPoint(25, leafY));
    QVERIFY(tree.selectionModel()->isSelected(leaf->index()));
    const int parentY = tree.visualRect(parent->index()).center().y();
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, QPoint(25, parentY));
    QVERIFY(tree.isExpanded(parent->index()));
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, QPoint(25, parentY));
    QVERIFY(!tree.isExpanded(parent->index()));
}

void TestItemViews::overlayPolicyAndBorder()
{
    ListWidget list;
    list.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The request goes to the overlay bar, which is forced hidden or released.
    QVERIFY(list.scrollDelegate()->vScrollBar()->isForceHidden());
    QCOMPARE(list.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    list.setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QVERIFY(!list.scrollDelegate()->vScrollBar()->isForceHidden());
    // The view's own policy stays off even when a bar is asked for, so this getter does not
    // reflect the request; the overlay bar's state does.
    QCOMPARE(list.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    list.setBorderVisible(true);
    QVERIFY(list.isBorderVisible());
    // A visible border moves the viewport down by 3 pixels so that items do not cover it; hiding
    // the border gives the space back.
    QCOMPARE(list.viewport()->geometry().top() - list.contentsRect().top(), 3);
    list.setBorderVisible(false);
    QCOMPARE(list.viewport()->geometry().top() - list.contentsRect().top(), 0);
    TableView table;
    table.setBorderVisible(true);
    QCOMPARE(table.property("isBorderVisible").toBool(), true);
    table.setBorderRadius(8);
    // The radius is applied through the style sheet, so its text is what can be checked.
    QVERIFY(table.styleSheet().contains(QStringLiteral("border-radius: 8px")));
}

// The alignments are wrapped in Qt::Alignment because a value must have exactly the type its
// column was declared with, and the plain enum is a different type.
void TestItemViews::headerTextsFitOrElide_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Qt::Alignment>("alignment");
    QTest::addColumn<bool>("dark");
    QTest::newRow("English, centred") << "Variable" << Qt::Alignment(Qt::AlignCenter) << false;
    QTest::newRow("English, left") << "Send value conversion" << Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter) << false;
    QTest::newRow("Chinese, centred") << "发送数值换算" << Qt::Alignment(Qt::AlignCenter) << false;
    QTest::newRow("English, dark") << "Value source" << Qt::Alignment(Qt::AlignCenter) << true;
}

// A column sized to its contents shows the whole text; a narrower one ends it with an
// ellipsis inside the section (Qt clipped it on both sides) and shows it whole as tool tip.
void TestItemViews::headerTextsFitOrElide()
{
    QFETCH(QString, text);
    QFETCH(Qt::Alignment, alignment);
    QFETCH(bool, dark);
    ThemeManager::instance()->setTheme(dark ? Theme::Dark : Theme::Light);
    TableWidget table;
    table.setColumnCount(2);
    table.setHorizontalHeaderLabels({text, QStringLiteral("x")});
    QHeaderView *header = table.horizontalHeader();
    header->setDefaultAlignment(alignment);
    table.resize(600, 200);
    table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table));

    // 400 pixels is ample for these texts, so the ink measured here is the full text width that
    // both later measurements are compared with.
    table.setColumnWidth(0, 400);
    const Ink whole = sectionInk(header, 0);
    QVERIFY(whole.first >= 0);
    const int wholeWidth = whole.last - whole.first;

    header->resizeSection(0, header->sectionSizeHint(0));
    const Ink fitted = sectionInk(header, 0);
    // Whole, give or take the pixel a centred text may be shifted by.
    QVERIFY2(qAbs(fitted.last - fitted.first - wholeWidth) <= 1,
             qPrintable(QStringLiteral("%1 px of %2").arg(fitted.last - fitted.first).arg(wholeWidth)));

    // Half of the size the header asks for cannot hold the text, which forces the ellipsis.
    header->resizeSection(0, header->sectionSizeHint(0) / 2);
    const Ink cut = sectionInk(header, 0);
    // Text clipped by the section would have ink in its first or last pixel column; elided text
    // stays clear of both edges.
    QVERIFY(cut.first > 0);
    QVERIFY(cut.last < header->sectionSize(0) - 1);
    QVERIFY(cut.last - cut.first < wholeWidth);
    // The last glyph is the ellipsis: dots, never taller than a few pixels.
    QVERIFY2(cut.tallest(cut.last - 6, cut.last) <= 3,
             qPrintable(QStringLiteral("last glyph %1 px tall").arg(cut.tallest(cut.last - 6, cut.last))));

    // The help event is sent straight to the viewport instead of hovering and waiting for the tool
    // tip delay. It needs the same point in local and in global coordinates.
    const QPoint inside(header->sectionViewportPosition(0) + 10, header->height() / 2);
    QHelpEvent help(QEvent::ToolTip, inside, header->viewport()->mapToGlobal(inside));
    QApplication::sendEvent(header->viewport(), &help);
    QTRY_COMPARE(QToolTip::text(), text);
    // Hidden again so that this tip is not still showing when the next row looks for its own.
    QToolTip::hideText();
    ThemeManager::instance()->setTheme(Theme::Light);
}

QTEST_MAIN(TestItemViews)
#include "tst_itemviews.moc"
