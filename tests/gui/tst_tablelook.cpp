#include "gui/tablelook.h"
#include "kit/components/view/itemdelegate.h"
#include "kit/components/view/itemviews.h"
#include "tests/common/longtaskwatch.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>
#include <algorithm>
#include <memory>
#include <vector>

using namespace vtl;

namespace {

// Sends a wheel event straight to the widget, as a mouse over it would.
bool wheel(QWidget *target, QPoint angle, QPoint pixels = QPoint(), Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWheelEvent event(QPointF(10, 10), target->mapToGlobal(QPointF(10, 10)), pixels, angle, Qt::NoButton,
                      modifiers, Qt::NoScrollPhase, false);
    // Only a wheel from the window system travels on to the parents.
    QSpontaneKeyEvent::setSpontaneous(&event);
    QApplication::sendEvent(target, &event);
    return event.isAccepted();
}

std::unique_ptr<SableQt::TableWidget> filledTable(int rows, int columns, int rowHeight)
{
    auto table = std::make_unique<SableQt::TableWidget>();
    table->setColumnCount(columns);
    table->setRowCount(rows);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            table->setItem(r, c, new QTableWidgetItem(QStringLiteral("r%1c%2").arg(r).arg(c)));
    setupTableView(table.get(), rowHeight);
    return table;
}

// A cell that counts how often its size is asked for, which only a measure of its row does.
class CountedItem : public QTableWidgetItem
{
public:
    explicit CountedItem(const QString &text, int *asked)
        : QTableWidgetItem(text)
        , m_asked(asked)
    {
    }
    QVariant data(int role) const override
    {
        if (role == Qt::SizeHintRole)
            ++*m_asked;
        return QTableWidgetItem::data(role);
    }

private:
    int *m_asked;
};

} // namespace

class TstTableLook : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void wrappedHeightKeepsEmptyLinesAndWrapsLongWords_data();
    void wrappedHeightKeepsEmptyLinesAndWrapsLongWords();
    void setupTwiceInstallsOnceAndTheLaterHeightWins();
    void rowsGrowToTheirWrappedTextAndCellWidgets();
    void hiddenRowsAreNotMeasured();
    void aChangeMeasuresTheRowsItChanged_data();
    void aChangeMeasuresTheRowsItChanged();
    void tablesChangedTogetherAreMeasuredOverTurns_data();
    void tablesChangedTogetherAreMeasuredOverTurns();
    void longTablesSizeTheRowsInView();
    void wheelAtTheEndsScrollsThePage();
    void smallWheelStepsCarryUntilPauseOrReversal();
    void shiftWheelScrollsSidewaysAndNeverThePage();
    void paddedCellWidgetIsFoundAgain();
};

void TstTableLook::wrappedHeightKeepsEmptyLinesAndWrapsLongWords_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("lines");      // wrapped lines expected, -1: more than one
    QTest::addColumn<int>("emptyLines"); // lines of line spacing only

    QTest::newRow("empty") << QString() << 200 << 0 << 0;
    QTest::newRow("too narrow") << QStringLiteral("abc") << 1 << 0 << 0;
    QTest::newRow("one line") << QStringLiteral("abc") << 200 << 1 << 0;
    QTest::newRow("two line feeds keep an empty line") << QStringLiteral("abc\n\ndef") << 200 << 2 << 1;
    QTest::newRow("trailing line feed") << QStringLiteral("abc\n") << 200 << 1 << 1;
    QTest::newRow("a word longer than the width wraps anywhere") << QString(60, QLatin1Char('x')) << 60 << -1 << 0;
}

void TstTableLook::wrappedHeightKeepsEmptyLinesAndWrapsLongWords()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(int, lines);
    QFETCH(int, emptyLines);
    QFont font = QApplication::font();
    font.setPixelSize(14);
    const int oneLine = wrappedTextHeight(QStringLiteral("abc"), font, 200, Qt::AlignLeft);
    QVERIFY(oneLine > 0);
    const qreal spacing = QFontMetricsF(font).lineSpacing();
    const int height = wrappedTextHeight(text, font, width, Qt::AlignLeft);
    if (lines < 0) {
        QVERIFY2(height >= 2 * oneLine - 1, qPrintable(QString::number(height)));
    } else {
        const qreal expected = lines * (oneLine) + emptyLines * spacing;
        QVERIFY2(qAbs(height - expected) <= 1 + lines, qPrintable(QStringLiteral("%1 vs %2").arg(height).arg(expected)));
    }
}

void TstTableLook::setupTwiceInstallsOnceAndTheLaterHeightWins()
{
    auto table = filledTable(3, 2, 36);
    const int childrenAfterFirst = int(table->children().size());
    const int viewportChildren = int(table->viewport()->children().size());
    setupTableView(table.get(), 50);
    QCOMPARE(int(table->children().size()), childrenAfterFirst);
    QCOMPARE(int(table->viewport()->children().size()), viewportChildren);
    QCOMPARE(table->findChildren<QObject *>(QStringLiteral("_vtlWordWrapWatcher")).size(), 1);
    QVERIFY(table->QObject::property("_vtlWrapDelegateInstalled").toBool());
    // The kit's own delegate and the wrapping one, nothing more.
    QCOMPARE(table->findChildren<SableQt::TableItemDelegate *>(QString(), Qt::FindDirectChildrenOnly).size(), 2);
    QVERIFY(table->QAbstractItemView::itemDelegate() != table->SableQt::TableWidget::itemDelegate());

    table->resize(400, 300);
    table->show();
    QTRY_COMPARE(table->rowHeight(0), 50);
    QCOMPARE(table->verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    QVERIFY(table->verticalHeader()->isHidden());
    QCOMPARE(table->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(table->selectionMode(), QAbstractItemView::SingleSelection);
    QVERIFY(!table->showGrid());
}

void TstTableLook::rowsGrowToTheirWrappedTextAndCellWidgets()
{
    auto table = filledTable(3, 2, 36);
    table->resize(300, 400);
    table->setColumnWidth(0, 120);
    table->setColumnWidth(1, 120);
    table->show();
    // One-line rows: the minimum, or the kit delegate's own hint when that is larger.
    QTest::qWait(20);
    const int oneLine = table->rowHeight(0);
    QVERIFY(oneLine >= 36 && oneLine < 48);

    table->item(1, 0)->setText(QStringLiteral("first\n\nthird line\nfourth line\nfifth line"));
    auto *tall = new QWidget;
    tall->setMinimumHeight(70);
    tall->setLayout(new QVBoxLayout);
    setPaddedCellWidget(table.get(), 2, 1, tall);
    QTRY_VERIFY(table->rowHeight(1) > oneLine + 40);
    const int wrapped = table->rowHeight(1);
    QTRY_VERIFY(table->rowHeight(2) >= table->cellWidget(2, 1)->sizeHint().height() + 4);
    QCOMPARE(table->rowHeight(0), oneLine);

    // Back to one line: the row shrinks again.
    table->item(1, 0)->setText(QStringLiteral("short"));
    QTRY_COMPARE(table->rowHeight(1), oneLine);
    QVERIFY(wrapped > oneLine);
}

void TstTableLook::hiddenRowsAreNotMeasured()
{
    auto table = filledTable(2, 2, 36);
    table->resize(300, 300);
    table->setColumnWidth(0, 100);
    table->setRowHidden(0, true);
    table->show();
    table->item(0, 0)->setText(QStringLiteral("a\nb\nc\nd\ne\nf"));
    table->setColumnHidden(1, true);
    table->item(1, 1)->setText(QStringLiteral("a\nb\nc\nd\ne\nf"));
    QTest::qWait(20);
    const int measured = table->rowHeight(1);
    QVERIFY(measured < 48);
    table->setRowHidden(0, false); // shows the size the row kept while hidden: never measured
    QCOMPARE(table->verticalHeader()->sectionSize(0), 36);
}

// A change of some rows measures those rows (their cells' sizes asked for), not the whole
// table: a page of many tables changing a row each measured every row of each.
void TstTableLook::aChangeMeasuresTheRowsItChanged_data()
{
    QTest::addColumn<int>("change"); // 0 a cell's text, 1 a row added at the end, 2 a row removed, 3 a column resized
    QTest::addColumn<QList<int>>("measured"); // the rows whose cells were asked, -1 every row
    QTest::newRow("a cell's text") << 0 << QList<int>{7};
    QTest::newRow("a row added at the end") << 1 << QList<int>{40};
    QTest::newRow("a row removed") << 2 << QList<int>{};
    QTest::newRow("a column resized") << 3 << QList<int>{-1};
}

void TstTableLook::aChangeMeasuresTheRowsItChanged()
{
    QFETCH(int, change);
    QFETCH(QList<int>, measured);
    constexpr int kRows = 40;
    std::vector<int> asked(kRows + 1, 0);
    SableQt::TableWidget table;
    table.setColumnCount(2);
    table.setRowCount(kRows);
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < 2; ++c)
            table.setItem(r, c, new CountedItem(QStringLiteral("r%1c%2").arg(r).arg(c), &asked[size_t(r)]));
    enableTableWordWrap(&table, 36);
    table.resize(400, 300);
    table.setColumnWidth(0, 100);
    table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table));
    QTest::qWait(30);
    std::fill(asked.begin(), asked.end(), 0);

    const QString tall = QStringLiteral("one\ntwo\nthree\nfour");
    if (change == 0) {
        table.item(7, 0)->setText(tall);
    } else if (change == 1) {
        table.insertRow(kRows);
        table.setItem(kRows, 0, new CountedItem(tall, &asked[kRows]));
    } else if (change == 2) {
        table.removeRow(3);
    } else {
        table.setColumnWidth(0, 140);
    }
    QTest::qWait(30);
    QList<int> rows;
    for (int r = 0; r <= kRows; ++r) {
        if (asked[size_t(r)] > 0)
            rows << r;
    }
    if (measured == QList<int>{-1})
        QCOMPARE(rows.size(), kRows);
    else
        QCOMPARE(rows, measured);
    // The row measured takes the height of its wrapped text.
    if (change == 0)
        QVERIFY(table.rowHeight(7) > 60);
    if (change == 1)
        QVERIFY(table.rowHeight(kRows) > 60);
}

// Tables changed in one turn are measured in the turns after it, a few milliseconds of them per
// turn, not all in the next one; each comes to the height of its wrapped text, and a table
// taken away before its measure is passed over.
void TstTableLook::tablesChangedTogetherAreMeasuredOverTurns_data()
{
    QTest::addColumn<int>("tables");
    QTest::addColumn<int>("measureUs");
    QTest::addColumn<bool>("oneGoes");
    QTest::newRow("30 tables, 5 ms a measure") << 30 << 5000 << false;
    QTest::newRow("12 tables, 12 ms a measure, one taken away") << 12 << 12000 << true;
}

void TstTableLook::tablesChangedTogetherAreMeasuredOverTurns()
{
    QFETCH(int, tables);
    QFETCH(int, measureUs);
    QFETCH(bool, oneGoes);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    std::vector<QPointer<SableQt::TableWidget>> made;
    for (int i = 0; i < tables; ++i) {
        auto *table = new SableQt::TableWidget(&window);
        table->setColumnCount(1);
        table->setRowCount(2);
        table->setItem(0, 0, new QTableWidgetItem(QStringLiteral("short")));
        table->setItem(1, 0, new QTableWidgetItem(QStringLiteral("short")));
        table->setColumnWidth(0, 200);
        enableTableWordWrap(table, 36);
        layout->addWidget(table);
        made.push_back(table);
    }
    window.resize(400, 80 * tables);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(50);
    setTableMeasureCostForTests(measureUs);
    for (const auto &table : made)
        table->item(1, 0)->setText(QStringLiteral("one\ntwo\nthree\nfour"));
    if (oneGoes)
        delete made[1].data();
    vtltest::LongTaskWatch watch([] { return nullptr; });
    watch.start();
    const auto allGrown = [&] {
        return std::all_of(made.cbegin(), made.cend(), [](const auto &table) { return !table || table->rowHeight(1) > 60; });
    };
    QElapsedTimer waited;
    waited.start();
    while (!allGrown() && waited.elapsed() < 10000)
        QTest::qWait(5);
    watch.stop();
    setTableMeasureCostForTests(0);
    QVERIFY(allGrown());
    QVERIFY2(watch.longestMs < 80, qPrintable(QStringLiteral("a turn of %1 ms").arg(watch.longestMs)));
}

void TstTableLook::longTablesSizeTheRowsInView()
{
    const QString tall = QStringLiteral("one\ntwo\nthree\nfour");
    auto table = filledTable(2000, 1, 36);
    for (int r = 0; r < 2000; ++r)
        table->item(r, 0)->setText(tall);
    table->resize(300, 400);
    table->show();
    QVERIFY(QTest::qWaitForWindowExposed(table.get()));
    QTRY_VERIFY(table->rowHeight(0) > 60);
    const int grown = table->rowHeight(0);
    QCOMPARE(table->rowHeight(1999), 36); // far out of view: not measured yet
    // Scrolled there, the rows in view are measured; rows growing may move the end further
    // down, and following it measures the last rows too.
    table->scrollToBottom();
    QTRY_COMPARE(table->rowHeight(table->rowAt(0)), grown);
    for (int i = 0; i < 20 && table->rowHeight(1999) != grown; ++i) {
        table->scrollToBottom();
        QTest::qWait(5);
    }
    QCOMPARE(table->rowHeight(1999), grown);
}

void TstTableLook::wheelAtTheEndsScrollsThePage()
{
    QScrollArea page;
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    auto *table = new SableQt::TableWidget;
    table->setColumnCount(1);
    table->setRowCount(30);
    for (int r = 0; r < 30; ++r)
        table->setItem(r, 0, new QTableWidgetItem(QString::number(r)));
    setupTableView(table, 36);
    table->setFixedHeight(200);
    layout->addWidget(table);
    layout->addSpacing(1500);
    page.setWidget(content);
    page.setWidgetResizable(true);
    page.resize(400, 400);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QScrollBar *inner = table->verticalScrollBar();
    QTRY_VERIFY(inner->maximum() > 0);

    // In the middle the table scrolls by itself and the page stays.
    QVERIFY(wheel(table->viewport(), QPoint(0, -120)));
    QVERIFY(inner->value() > 0);
    QCOMPARE(page.verticalScrollBar()->value(), 0);

    for (int i = 0; i < 50 && inner->value() < inner->maximum(); ++i)
        wheel(table->viewport(), QPoint(0, -120));
    QCOMPARE(inner->value(), inner->maximum());
    QCOMPARE(page.verticalScrollBar()->value(), 0);
    // At the end the wheel is left unaccepted, which is what sends it on to the page.
    QVERIFY(!wheel(table->viewport(), QPoint(0, -120)));
    QCOMPARE(inner->value(), inner->maximum());
    inner->setValue(0);
    QVERIFY(!wheel(table->viewport(), QPoint(0, 120)));
    QCOMPARE(inner->value(), 0);
}

void TstTableLook::smallWheelStepsCarryUntilPauseOrReversal()
{
    auto table = filledTable(60, 1, 36);
    table->resize(300, 324); // viewport about 9 rows: a notch is 3 rows
    table->show();
    QVERIFY(QTest::qWaitForWindowExposed(table.get()));
    QScrollBar *bar = table->verticalScrollBar();
    QTRY_VERIFY(bar->maximum() > 0);
    bar->setValue(1000);
    const int unit = qBound(36, qMax(36, table->viewport()->height()) / 3, 108);

    // Three thirds of a notch add up to one notch.
    for (int i = 0; i < 3; ++i)
        QVERIFY(wheel(table->viewport(), QPoint(0, -40)));
    QVERIFY2(qAbs(bar->value() - (1000 + unit)) <= 1, qPrintable(QString::number(bar->value())));

    // Reversing drops the carry: a third of a notch upwards moves a third, not less.
    bar->setValue(1000);
    QVERIFY(wheel(table->viewport(), QPoint(0, -50)));
    const int afterDown = bar->value();
    QVERIFY(wheel(table->viewport(), QPoint(0, 50)));
    QCOMPARE(bar->value(), afterDown - int(50 / 120.0 * unit));

    // A pause of more than 300 ms drops it too.
    bar->setValue(1000);
    QVERIFY(wheel(table->viewport(), QPoint(0, -50)));
    const int first = bar->value() - 1000;
    QTest::qWait(350);
    QVERIFY(wheel(table->viewport(), QPoint(0, -50)));
    QCOMPARE(bar->value() - 1000, 2 * first);

    // A pixel delta scrolls exactly that far.
    bar->setValue(1000);
    QVERIFY(wheel(table->viewport(), QPoint(0, -120), QPoint(0, -7)));
    QCOMPARE(bar->value(), 1007);
}

void TstTableLook::shiftWheelScrollsSidewaysAndNeverThePage()
{
    QScrollArea page;
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    auto *wide = new SableQt::TableWidget;
    wide->setColumnCount(12);
    wide->setRowCount(2);
    setupTableView(wide, 36);
    enableHorizontalWheel(wide);
    auto *narrow = new SableQt::TableWidget;
    narrow->setColumnCount(1);
    narrow->setRowCount(2);
    setupTableView(narrow, 36);
    enableHorizontalWheel(narrow);
    wide->setFixedSize(300, 150);
    narrow->setFixedSize(300, 150);
    layout->addWidget(wide);
    layout->addWidget(narrow);
    layout->addSpacing(1500);
    page.setWidget(content);
    page.setWidgetResizable(true);
    page.resize(400, 400);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QTRY_VERIFY(wide->horizontalScrollBar()->maximum() > 0);

    QVERIFY(wheel(wide->viewport(), QPoint(0, -120), QPoint(), Qt::ShiftModifier));
    const int expected = qMax(3 * wide->horizontalScrollBar()->singleStep(), 60);
    QCOMPARE(wide->horizontalScrollBar()->value(), qMin(expected, wide->horizontalScrollBar()->maximum()));
    QVERIFY(wheel(wide->viewport(), QPoint(0, 120), QPoint(), Qt::ControlModifier));
    QCOMPARE(wide->horizontalScrollBar()->value(), 0);

    QVERIFY(wheel(narrow->viewport(), QPoint(0, -120), QPoint(), Qt::ShiftModifier));
    QCOMPARE(page.verticalScrollBar()->value(), 0);
    QCOMPARE(page.horizontalScrollBar()->value(), 0);
}

void TstTableLook::paddedCellWidgetIsFoundAgain()
{
    SableQt::TableWidget table;
    table.setColumnCount(3);
    table.setRowCount(1);
    auto *first = new QWidget;
    auto *last = new QWidget;
    setPaddedCellWidget(&table, 0, 0, first);
    setPaddedCellWidget(&table, 0, 2, last, Qt::AlignRight);
    QCOMPARE(cellInnerWidget(&table, 0, 0), first);
    QCOMPARE(cellInnerWidget(&table, 0, 2), last);
    QCOMPARE(cellInnerWidget(&table, 0, 1), nullptr);
    QCOMPARE(table.cellWidget(0, 0)->layout()->contentsMargins(), QMargins(12, 3, 4, 3));
    QCOMPARE(table.cellWidget(0, 2)->layout()->contentsMargins(), QMargins(4, 3, 8, 3));
}

QTEST_MAIN(TstTableLook)
#include "tst_tablelook.moc"
