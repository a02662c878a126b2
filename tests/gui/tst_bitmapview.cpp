// The bit table: cell and header texts with and without a payload, range colours,
// keeping or resetting the position on new content, clicks and keys reporting bits.
#include "gui/frame/bitmapview.h"

#include "core/can/cansignaldef.h"
#include "gui/frame/framebytesview.h"
#include "kit/common/theme.h"
#include "kit/common/thememanager.h"

#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "kit/kittest.h"

using namespace vtl;

namespace {

// Collects the cells from left to right. In this table the highest bit of a byte stands in column
// 0, so a list reads like the byte written in binary.
QStringList rowTexts(const QAbstractItemModel *model, int row, int role = Qt::DisplayRole)
{
    QStringList texts;
    for (int c = 0; c < model->columnCount(); ++c)
        texts << model->index(row, c).data(role).toString();
    return texts;
}

// Vertical is the default because the row headers carry the byte texts, which most checks here
// look at.
QString header(const QAbstractItemModel *model, int section, Qt::Orientation o = Qt::Vertical)
{
    return model->headerData(section, o, Qt::DisplayRole).toString();
}

// An invalid QColor stands for a cell without a background. Comparing with QColor() therefore
// checks that a bit is unmarked, not that it is black.
QColor background(const QAbstractItemModel *model, int row, int column)
{
    const QVariant v = model->index(row, column).data(Qt::BackgroundRole);
    return v.isValid() ? v.value<QBrush>().color() : QColor();
}

} // namespace

// The tests fill the view through showRanges or showMessage and then read its model. Bit n sits in
// row n / 8, column 7 - n % 8, and the expected cells follow from that: bit 11 is row 1, column 4.
// A last argument of -1 asks for no bit to be scrolled to.
class TestBitMapView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void setUpAsAReadOnlyBitTable()
    {
        BitMapView view;
        QCOMPARE(view.accessibleName(), QStringLiteral("报文位图"));
        QCOMPARE(view.editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(view.selectionMode(), QAbstractItemView::NoSelection);
        QVERIFY(!view.showGrid());
        QCOMPARE(view.verticalHeader()->defaultSectionSize(), 24);
        QCOMPARE(view.horizontalHeader()->minimumSectionSize(), 32);
        // The columns share the width, but none shrinks below the 32 pixels checked above.
        QCOMPARE(view.horizontalHeader()->sectionResizeMode(0), QHeaderView::Stretch);
        QCOMPARE(view.model()->rowCount(), 0);
        QCOMPARE(view.model()->columnCount(), 8);
        view.showRanges(1, nullptr, {}, -1);
        // A cell has no children. A table model must answer 0 for a valid parent, or a view could
        // take the table for a tree.
        QCOMPARE(view.model()->rowCount(view.model()->index(0, 0)), 0);
        QCOMPARE(view.model()->columnCount(view.model()->index(0, 0)), 0);
    }

    void emptyMessageShowsNoRows()
    {
        BitMapView view;
        // Bit 3 is asked for although no row can hold it; an empty message must accept that
        // without adding a row.
        view.showRanges(0, nullptr, {}, 3);
        QCOMPARE(view.model()->rowCount(), 0);
        view.showRanges(0, nullptr, {}, -1);
        QCOMPARE(view.model()->rowCount(), 0);
    }

    // Without a payload the cell text is the bit number itself. Row 1, column 0 is 1 * 8 + 7 = 15,
    // and the numbers fall towards the right.
    void withoutPayloadCellsShowBitNumbers()
    {
        BitMapView view;
        view.showRanges(2, nullptr, {}, -1);
        const QAbstractItemModel *m = view.model();
        QCOMPARE(rowTexts(m, 0), (QStringList{"7", "6", "5", "4", "3", "2", "1", "0"}));
        QCOMPARE(rowTexts(m, 1), (QStringList{"15", "14", "13", "12", "11", "10", "9", "8"}));
        QCOMPARE(header(m, 0), QStringLiteral("字节 0"));
        QCOMPARE(header(m, 1), QStringLiteral("字节 1"));
        QCOMPARE(header(m, 0, Qt::Horizontal), QStringLiteral("B7"));
        QCOMPARE(header(m, 7, Qt::Horizontal), QStringLiteral("B0"));
        // The tooltip joins the bit number and the cell text. Without a payload both are 15; with
        // one, the second part is the bit's value or a dash.
        QCOMPARE(m->index(1, 0).data(Qt::ToolTipRole).toString(), QStringLiteral("第 15 位 · 15"));
        QCOMPARE(m->index(0, 0).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
        // Header roles without content give an invalid variant, not an empty string.
        QVERIFY(!m->headerData(0, Qt::Vertical, Qt::ToolTipRole).isValid());
    }

    // The byte count sets the rows and the payload just fills them, so a payload may be shorter or
    // longer than the message.
    void shortPayloadShowsDashesBeyondIt()
    {
        BitMapView view;
        // A5 is 10100101 in binary, which row 0 shows digit by digit. Byte 1 has no data, so it
        // gets dashes and its header carries no hex value.
        const QByteArray payload("\xA5", 1);
        view.showRanges(2, &payload, {}, -1);
        const QAbstractItemModel *m = view.model();
        QCOMPARE(rowTexts(m, 0), (QStringList{"1", "0", "1", "0", "0", "1", "0", "1"}));
        QCOMPARE(rowTexts(m, 1), QStringList(8, QStringLiteral("\u2014")));
        QCOMPARE(header(m, 0), QStringLiteral("字节 0 · A5"));
        QCOMPARE(header(m, 1), QStringLiteral("字节 1"));
        QCOMPARE(m->index(0, 7).data(Qt::AccessibleTextRole).toString(), QStringLiteral("第 0 位 · 1"));
        // Row 1, column 2 is bit 8 + 7 - 2 = 13.
        QCOMPARE(m->index(1, 2).data(Qt::ToolTipRole).toString(), QStringLiteral("第 13 位 · \u2014"));

        // An empty payload is still a payload; extra bytes beyond the count are ignored.
        const QByteArray empty;
        view.showRanges(1, &empty, {}, -1);
        QCOMPARE(rowTexts(m, 0), QStringList(8, QStringLiteral("\u2014")));
        // 0F is 00001111, highest bit first. The FF behind it would need a second row, which a
        // count of 1 does not give.
        const QByteArray longer("\x0F\xFF", 2);
        view.showRanges(1, &longer, {}, -1);
        QCOMPARE(m->rowCount(), 1);
        QCOMPARE(rowTexts(m, 0), (QStringList{"0", "0", "0", "0", "1", "1", "1", "1"}));
    }

    // A range is a start bit, a length and a colour. Red covers bits 4 to 7 and blue 6 to 11, so 6
    // and 7 lie in both and take red, which comes first in the list.
    void firstRangeDecidesAnOverlappingBit()
    {
        BitMapView view;
        // The third range starts at bit 100, past the 16 bits of this message, and must do no
        // harm.
        const QList<BitMapView::Range> ranges{{4, 4, Qt::red}, {6, 6, Qt::blue}, {100, 8, Qt::green}};
        view.showRanges(2, nullptr, ranges, -1);
        const QAbstractItemModel *m = view.model();
        QCOMPARE(background(m, 0, 7), QColor()); // bit 0
        QCOMPARE(background(m, 0, 3), QColor(Qt::red)); // bit 4
        QCOMPARE(background(m, 0, 1), QColor(Qt::red)); // bit 6, in both
        QCOMPARE(background(m, 0, 0), QColor(Qt::red)); // bit 7
        QCOMPARE(background(m, 1, 7), QColor(Qt::blue)); // bit 8
        QCOMPARE(background(m, 1, 4), QColor(Qt::blue)); // bit 11
        QCOMPARE(background(m, 1, 3), QColor()); // bit 12
    }

    // Start bit 6 with length 4 covers bits 6 to 9, across the byte border: bits 6 and 7 lie at
    // the left of row 0, bits 8 and 9 at the right of row 1. Bits 5 and 10 check both ends.
    void signalBitsTakeTheFieldColour()
    {
        BitMapView view;
        CanSignalDef intel;
        intel.name = QStringLiteral("s");
        intel.startBit = 6;
        intel.bitLength = 4;
        view.showMessage(2, nullptr, &intel, -1);
        const QAbstractItemModel *m = view.model();
        // The colour comes from the same function the view's colours are meant to match, so the
        // test holds no fixed colour value.
        const QColor field = framePartColor(FramePartKind::Field, 1);
        QCOMPARE(background(m, 0, 1), field); // bit 6
        QCOMPARE(background(m, 0, 0), field); // bit 7
        QCOMPARE(background(m, 1, 6), field); // bit 9
        QCOMPARE(background(m, 1, 5), QColor()); // bit 10
        QCOMPARE(background(m, 0, 2), QColor()); // bit 5

        // A null signal clears the marks of the one before, so no cell may keep a background.
        view.showMessage(2, nullptr, nullptr, -1);
        for (int r = 0; r < 2; ++r) {
            for (int c = 0; c < 8; ++c)
                QCOMPARE(background(m, r, c), QColor());
        }
    }

    // With the same byte count the view must update in place, since a model reset would drop the
    // current cell. A new count changes the rows and does reset.
    void sameSizeKeepsPositionNewSizeResets()
    {
        QWidget window;
        // The window owns the view and deletes it. It has no layout, so the view gets its size by
        // hand.
        auto *view = new BitMapView(&window);
        // At 24 pixels a row, 120 pixels hold five rows at most, so 32 rows leave something to
        // scroll.
        view->setGeometry(0, 0, 400, 120);
        window.resize(400, 120);
        window.show();
        view->showRanges(32, nullptr, {}, -1);
        view->setCurrentIndex(view->model()->index(20, 3));
        // Scrolled after setCurrentIndex, because that call may itself scroll to bring its cell
        // into view.
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
        const int scrolled = view->verticalScrollBar()->value();
        QVERIFY(scrolled > 0);

        // The spies start after the first fill, so they count just the updates that follow.
        QSignalSpy resets(view->model(), &QAbstractItemModel::modelReset);
        QSignalSpy changes(view->model(), &QAbstractItemModel::dataChanged);
        const QByteArray payload(32, '\x01');
        view->showRanges(32, &payload, {{0, 8, Qt::red}}, -1);
        QCOMPARE(resets.count(), 0);
        // One dataChanged for the whole table, not one for each cell or row.
        QCOMPARE(changes.count(), 1);
        QCOMPARE(view->currentIndex().row(), 20);
        QCOMPARE(view->verticalScrollBar()->value(), scrolled);
        QCOMPARE(header(view->model(), 5), QStringLiteral("字节 5 · 01"));

        // Going from 32 to 33 rows forces the reset, and with it the current index becomes
        // invalid.
        view->showRanges(33, &payload, {}, -1);
        QCOMPARE(resets.count(), 1);
        QVERIFY(!view->currentIndex().isValid());
    }

    void focusBitScrollsItsCellIntoView()
    {
        QWidget window;
        auto *view = new BitMapView(&window);
        view->setGeometry(0, 0, 400, 120);
        window.resize(400, 120);
        window.show();
        // Bit 482 is row 60, bit 2 of that byte, so column 7 - 2 = 5. Row 60 of 64 is far below
        // the visible part and needs a scroll.
        view->showRanges(64, nullptr, {}, 60 * 8 + 2);
        const QRect cell = view->visualRect(view->model()->index(60, 5));
        QVERIFY(view->viewport()->rect().contains(cell));
        // Beyond the rows nothing moves.
        const int value = view->verticalScrollBar()->value();
        // Bit 512 is the first one past the last row, which ends at 511.
        view->showRanges(64, nullptr, {}, 64 * 8);
        QCOMPARE(view->verticalScrollBar()->value(), value);
    }

    // Three keys report the current cell; a letter stands for the keys that must not.
    void clicksAndKeysReportTheBit_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("reports");
        QTest::newRow("space") << int(Qt::Key_Space) << true;
        QTest::newRow("return") << int(Qt::Key_Return) << true;
        QTest::newRow("keypad enter") << int(Qt::Key_Enter) << true;
        QTest::newRow("letter") << int(Qt::Key_A) << false;
    }
    void clicksAndKeysReportTheBit()
    {
        QFETCH(int, key);
        QFETCH(bool, reports);
        QWidget window;
        auto *view = new BitMapView(&window);
        view->setGeometry(0, 0, 400, 200);
        window.resize(400, 200);
        window.show();
        view->showRanges(2, nullptr, {}, -1);
        QSignalSpy bits(view, &BitMapView::bitClicked);

        // The click goes to the viewport, because visualRect gives viewport coordinates and the
        // viewport receives the mouse events.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualRect(view->model()->index(1, 0)).center());
        QCOMPARE(bits.count(), 1);
        // Row 1, column 0 is bit 15. takeFirst also empties the spy, so the count after the key
        // press starts from zero.
        QCOMPARE(bits.takeFirst().at(0).toInt(), 15);

        // Set by hand, so the key part does not depend on whether the click made the cell current.
        view->setCurrentIndex(view->model()->index(1, 0));
        QTest::keyClick(view, Qt::Key(key));
        QCOMPARE(bits.count(), reports ? 1 : 0);
        if (reports)
            QCOMPARE(bits.takeFirst().at(0).toInt(), 15);
    }

    // Draws the header at its narrowest and looks for the text's pixels in the image, since sizes
    // alone would not show a label that is cut off or shortened. Runs in both themes because the
    // contrast is measured against the drawn background.
    void columnHeadersFitNarrowColumns()
    {
        for (const bool light : {true, false}) {
            SableQt::ThemeManager::instance()->setTheme(light ? SableQt::Theme::Light : SableQt::Theme::Dark);
            QWidget window;
            auto *view = new BitMapView(&window);
            // With a payload the row headers also carry the hex value, so their wider text takes
            // part in the layout.
            const QByteArray payload = QByteArray::fromHex("E803");
            view->showRanges(2, &payload, {}, -1);
            // Narrow enough that every column sits at the minimum width.
            view->setGeometry(0, 0, 200, 160);
            window.resize(200, 160);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QHeaderView *header = view->horizontalHeader();
            // Room for the row header, eight columns of 32 pixels and the frame on both sides,
            // plus 4 spare pixels. Spread over eight columns, the spare ones leave each at 32 or
            // 33.
            const int narrow = view->verticalHeader()->width() + 8 * 32 + 2 * view->frameWidth() + 4;
            view->setGeometry(0, 0, narrow, 160);
            // Retried, because the columns may take their new width only when later events are
            // handled.
            QTRY_VERIFY2(header->sectionSize(0) <= 33, qPrintable(QString::number(header->sectionSize(0))));
            // The right edge of the last column must lie inside the header, so that nothing is
            // reached by scrolling alone.
            QTRY_VERIFY(header->sectionViewportPosition(7) + header->sectionSize(7) <= header->width());
            const QImage image = kittest::grabOf(*header);
            // Scans just the middle half of the height, where the text stands, so lines along the
            // top and bottom edges are not taken for ink. A height of 24 gives rows 6 to 17.
            const int top = header->height() / 4;
            const int bottom = header->height() * 3 / 4;
            for (int section = 0; section < 8; ++section) {
                const int left = header->sectionViewportPosition(section);
                const int width = header->sectionSize(section);
                // Taken near the top edge, above the scanned band, so it hits the background and
                // not a letter.
                const QColor background = image.pixelColor(left + width / 2, 2);
                // The ink of "B7" .. "B0": its full width, clear of both edges.
                int first = -1;
                int last = -1;
                // Inside the section's border lines.
                for (int x = left + 1; x < left + width - 1; ++x) {
                    for (int y = top; y < bottom; ++y) {
                        const QColor c = image.pixelColor(x, y);
                        // Adds up the differences of the three channels, 765 at most. Requiring
                        // more than 150 leaves out the faint edge pixels of smoothed letters and
                        // works for dark text on light as well as the reverse.
                        if (std::abs(c.red() - background.red()) + std::abs(c.green() - background.green())
                                + std::abs(c.blue() - background.blue())
                            > 150) {
                            if (first < 0)
                                first = x;
                            last = x;
                            // One inked pixel is enough for this column of pixels; the scan moves
                            // on to the next x.
                            break;
                        }
                    }
                }
                const QString where = QStringLiteral("section %1, light %2").arg(section).arg(light);
                QVERIFY2(first >= 0, qPrintable(where));
                // At least 12 pixels from the first ink to the last, so a lone narrow stroke or
                // dot does not pass for the label.
                QVERIFY2(last - first + 1 >= 12, qPrintable(where + QStringLiteral(": ink %1").arg(last - first + 1)));
                // For a section from 0 with width 32, the ink must lie within 3 to 28. Ink closer
                // to an edge would mean the label is cut or about to be.
                QVERIFY2(first > left + 2 && last < left + width - 3,
                         qPrintable(where + QStringLiteral(": ink %1..%2").arg(first).arg(last)));
            }
            // The row headers keep their texts.
            QHeaderView *rows = view->verticalHeader();
            // The row header is checked more coarsely: along one line through the middle of row 0,
            // more than 10 pixels must differ from the background.
            const QImage rowImage = kittest::grabOf(*rows);
            const QColor rowBackground = rowImage.pixelColor(rows->width() - 4, 3);
            int inked = 0;
            for (int x = 2; x < rows->width() - 2; ++x) {
                const QColor c = rowImage.pixelColor(x, rows->sectionViewportPosition(0) + rows->sectionSize(0) / 2);
                if (std::abs(c.red() - rowBackground.red()) + std::abs(c.green() - rowBackground.green())
                        + std::abs(c.blue() - rowBackground.blue())
                    > 150)
                    ++inked;
            }
            QVERIFY2(inked > 10, qPrintable(QStringLiteral("row header ink %1, light %2").arg(inked).arg(light)));
        }
        // The theme belongs to the singleton and outlives this test, so it goes back to light for
        // the ones after it.
        SableQt::ThemeManager::instance()->setTheme(SableQt::Theme::Light);
    }

    // From row 0, column 0, Right and Down lead to row 1, column 1, which is bit 8 + 7 - 1 = 14.
    // Moving reports nothing; only the space key does.
    void arrowKeysMoveTheReportedCell()
    {
        QWidget window;
        auto *view = new BitMapView(&window);
        view->setGeometry(0, 0, 400, 200);
        window.resize(400, 200);
        window.show();
        view->showRanges(3, nullptr, {}, -1);
        QSignalSpy bits(view, &BitMapView::bitClicked);
        view->setCurrentIndex(view->model()->index(0, 0));
        QTest::keyClick(view, Qt::Key_Right);
        QTest::keyClick(view, Qt::Key_Down);
        QCOMPARE(bits.count(), 0);
        QTest::keyClick(view, Qt::Key_Space);
        QCOMPARE(bits.count(), 1);
        QCOMPARE(bits.takeFirst().at(0).toInt(), 14); // row 1, column 1

        // Without a current cell the keys go to the table.
        view->setCurrentIndex(QModelIndex());
        QTest::keyClick(view, Qt::Key_Return);
        QCOMPARE(bits.count(), 0);
    }
};

QTEST_MAIN(TestBitMapView)
#include "tst_bitmapview.moc"
