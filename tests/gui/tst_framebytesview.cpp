// The frame byte strip: which part a byte shows, clicks and their signal order, the
// height and the coverage lines under the cells, the part colours in both themes,
// scrolling and the wheel.
#include "gui/frame/framebytesview.h"

#include "core/command/commandencoder.h"
#include "kit/common/theme.h"
#include "kit/common/thememanager.h"

#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include "gui/guitestkit.h"
#include "kit/kittest.h"

using namespace vtl;
using CommandEncoder::BinaryFrameLayout;

namespace {

using guitest::setLight;

// AA 55 | len | data ... | crc16 | 0D: a frame with every fixed part.
BinaryFrameLayout fullLayout()
{
    BinaryFrameLayout l;
    l.frame.headerSize = 2;
    l.frame.footerSize = 1;
    l.frame.checksumSize = 2;
    // The length byte follows the two header bytes directly. In a frame of 9 bytes the header is
    // 0..1, the length 2, the data 3..5, the checksum 6..7 and the footer 8.
    l.frame.lengthOffset = 2;
    l.frame.lengthSize = 1;
    l.frame.checksumStart = 0;
    l.frame.checksumKind = 4;
    l.frame.lengthCovers = 0;
    return l;
}

// One header byte and one checksum byte, with neither length field nor footer, so only a checksum
// coverage exists. In a frame of 6 bytes the checksum is byte 5.
BinaryFrameLayout checksumOnlyLayout()
{
    BinaryFrameLayout l;
    l.frame.headerSize = 1;
    l.frame.checksumSize = 1;
    l.frame.checksumKind = 1;
    return l;
}

// Each byte's value gives away its index: byte 0 is 0x10, byte 1 is 0x11, so frameOf(3) reads 10
// 11 12.
QByteArray frameOf(int count)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes.append(char(0x10 + i));
    return bytes;
}

// The key serves as the label as well. Start and length are not checked, so tests can pass parts
// that lie partly outside the frame or are empty.
FramePart field(const QString &key, qint64 start, qint64 length, int tint = 0)
{
    return {key, key, start, length, FramePartKind::Field, tint};
}

// Compares each channel on its own and ignores alpha. With the default tolerance a red of 100
// matches 106 but not 107.
bool near(QColor a, QColor b, int tolerance = 6)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

// Whether some pixel of row y between x0 and x1 has the colour.
bool rowHas(const QImage &image, int y, int x0, int x1, QColor color)
{
    // x1 itself is not looked at. One matching pixel is enough, so the gaps of a dashed line do no
    // harm, but a hit does not prove that the line fills the range.
    for (int x = x0; x < x1; ++x) {
        if (near(image.pixelColor(x, y), color, 12))
            return true;
    }
    return false;
}

// The view on a top-level widget of the given width, shown.
struct Shown
{
    // The view is a child of the window, which deletes it, so the raw pointer is valid as long as
    // this object lives. The window is 100 pixels high, more than the view needs, and its width
    // decides whether the bytes overflow.
    explicit Shown(int width = 600)
    {
        view = new FrameBytesView(&window);
        view->setGeometry(0, 0, width, FrameBytesView::kHeight);
        window.resize(width, 100);
        window.show();
    }
    QWidget window;
    FrameBytesView *view;
};

} // namespace

// Many tests work with fixed pixel positions: byte n takes the 60 pixels from n * 60, the band of
// parts lies above the cells (sampled at y 5 and 11), the cells are sampled around y 40 to 45, and
// the coverage lines are looked for at y 67 and 74. A change of the view's geometry has to be
// followed here by hand. Tests of pure logic use a view that is never shown; those that paint or
// click use Shown.
class TestFrameBytesView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
    }
    // Runs before every test function and every data row, so a test may end in the dark theme
    // without affecting the next one.
    void init() { setLight(true); }

    void overlappingFieldsShowTheSelectedOne()
    {
        FrameBytesView view;
        // "a" 3..5 and "b" 5..6 share byte 5; the header reaches into "hdrfield".
        const QList<FramePart> parts{
            {"header", "H", 0, 2, FramePartKind::Header, 0},
            field("a", 3, 3),
            field("b", 5, 2, 1),
            field("hdrfield", 1, 2, 2),
            {"", "pad", 8, 2, FramePartKind::Padding, 0},
        };
        view.setFrame(frameOf(10), parts, BinaryFrameLayout());
        // partIndexAt gives an index into the list handed to setFrame. With nothing selected the
        // earlier part wins the shared byte 5, so "a" (index 1) is shown and not "b" (index 2).
        // Byte 7 belongs to no part, and -1 and 10 lie outside the ten bytes; all three give -1.
        QCOMPARE(view.partIndexAt(5), 1);
        QCOMPARE(view.partIndexAt(6), 2);
        QCOMPARE(view.partIndexAt(7), -1);
        QCOMPARE(view.partIndexAt(-1), -1);
        QCOMPARE(view.partIndexAt(10), -1);

        // The selection overrides the list order, but only on bytes the selected part covers.
        view.selectPart("b");
        QCOMPARE(view.partIndexAt(5), 2);
        QCOMPARE(view.partIndexAt(4), 1); // "b" does not cover it
        view.selectPart("hdrfield");
        QCOMPARE(view.partIndexAt(1), 0); // a header byte always shows the header
        QCOMPARE(view.partIndexAt(2), 3);
        // A key that no part has is still kept as the selection. It covers nothing, so byte 5 goes
        // back to the first part in the list.
        view.selectPart("nosuchkey");
        QCOMPARE(view.selectedKey(), QStringLiteral("nosuchkey"));
        QCOMPARE(view.partIndexAt(5), 1);
        // Padding has an empty key and cannot be picked by name, yet it owns its bytes like any
        // other part.
        QCOMPARE(view.partIndexAt(8), 4);
    }

    void partsOutsideTheFrameOwnNothing()
    {
        FrameBytesView view;
        // Parts are cut to the 8 bytes of the frame: "before" spans -3..0 and keeps only byte 0,
        // "beyond" spans 6..15 and keeps 6 and 7, and "empty" has no bytes at all, so byte 2 stays
        // unowned.
        const QList<FramePart> parts{field("before", -3, 4), field("beyond", 6, 10), field("empty", 2, 0)};
        view.setFrame(frameOf(8), parts, BinaryFrameLayout());
        QCOMPARE(view.partIndexAt(0), 0);
        QCOMPARE(view.partIndexAt(1), -1);
        QCOMPARE(view.partIndexAt(2), -1);
        QCOMPARE(view.partIndexAt(7), 1);
    }

    void clickSignalsComeInOrder_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<QStringList>("expected");
        // x 30 is the middle of cell 0. A byte of a part with a key gives three signals; bytes
        // with no part or a part without a key give only the first.
        QTest::newRow("header byte") << 30 << 40 << QStringList{"byte 0", "diagram", "part header"};
        // x is 250, inside byte 4, and y 5 lies on the band above the cells, so the band takes
        // clicks just as the cells do.
        QTest::newRow("band over a field") << 4 * 60 + 10 << 5
                                           << QStringList{"byte 4", "diagram", "part f"};
        QTest::newRow("no part") << 7 * 60 + 30 << 40 << QStringList{"byte 7"};
        QTest::newRow("part without key") << 8 * 60 + 30 << 40 << QStringList{"byte 8"};
        QTest::newRow("below the click zone") << 30 << 70 << QStringList{};
        // Ten bytes end at x 600. The view is 800 wide, so x 605 is still inside it but on no
        // byte.
        QTest::newRow("right of the last byte") << 10 * 60 + 5 << 40 << QStringList{};
    }
    void clickSignalsComeInOrder()
    {
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(QStringList, expected);
        Shown shown(800);
        FrameBytesView *view = shown.view;
        view->setFrame(frameOf(10),
                       {{"header", "H", 0, 2, FramePartKind::Header, 0}, field("f", 3, 3),
                        {"", "pad", 8, 2, FramePartKind::Padding, 0}},
                       BinaryFrameLayout());
        // All three signals write into one list, which shows their order among each other; a
        // separate spy per signal would only give counts.
        QStringList log;
        connect(view, &FrameBytesView::byteClicked, view, [&log](int b) { log << QStringLiteral("byte %1").arg(b); });
        connect(view, &FrameBytesView::diagramChanged, view, [&log] { log << QStringLiteral("diagram"); });
        connect(view, &FrameBytesView::partClicked, view, [&log](const QString &k) { log << "part " + k; });
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(x, y));
        QCOMPARE(log, expected);
        // Three entries mean that a part was selected. The last is "part " and the key, so mid(5)
        // leaves the key: "part header" gives "header". In the other rows the selection must stay
        // empty.
        if (expected.size() == 3)
            QCOMPARE(view->selectedKey(), expected.last().mid(5));
        else
            QVERIFY(view->selectedKey().isEmpty());
    }

    void aReceiverMayDeleteTheViewOnByteClick()
    {
        auto *view = new FrameBytesView;
        view->setFrame(frameOf(3), {{"header", "H", 0, 2, FramePartKind::Header, 0}}, BinaryFrameLayout());
        QSignalSpy parts(view, &FrameBytesView::partClicked);
        // The connection is direct, so the view is deleted while clickByte is still emitting.
        // Nothing may touch the view after that, which is why no partClicked may follow. The slot
        // is also the only place that frees this view, which has no parent.
        connect(view, &FrameBytesView::byteClicked, view, [view] { delete view; });
        view->clickByte(0);
        QCOMPARE(parts.count(), 0);
    }

    void heightFollowsTheCoverages_data()
    {
        QTest::addColumn<int>("layoutKind");
        QTest::addColumn<int>("height");
        QTest::newRow("length and checksum") << 0 << FrameBytesView::kHeightTwoLines;
        // One coverage line fits the normal height; only length and checksum together need the
        // taller view. A layout with neither has the same height as one with a single line.
        QTest::newRow("checksum only") << 1 << FrameBytesView::kHeight;
        QTest::newRow("neither") << 2 << FrameBytesView::kHeight;
    }
    void heightFollowsTheCoverages()
    {
        QFETCH(int, layoutKind);
        QFETCH(int, height);
        FrameBytesView view;
        const BinaryFrameLayout l =
            layoutKind == 0 ? fullLayout() : layoutKind == 1 ? checksumOnlyLayout() : BinaryFrameLayout();
        // setFrame sets the height itself, so the view needs no showing and no event loop here.
        view.setFrame(frameOf(9), framePartKinds(l, 9), l);
        QCOMPARE(view.height(), height);
    }

    void coverageLinesLieUnderTheCells()
    {
        Shown shown(800);
        FrameBytesView *view = shown.view;
        const BinaryFrameLayout l = fullLayout();
        // 9 bytes: length counts bytes 3..5, the checksum covers 0..5.
        view->setFrame(frameOf(9), framePartKinds(l, 9), l);
        QCOMPARE(view->shownLengthCoverage().start, 3);
        QCOMPARE(view->shownLengthCoverage().length, 3);
        QCOMPARE(view->shownChecksumCoverage().start, 0);
        QCOMPARE(view->shownChecksumCoverage().length, 6);
        const QImage image = kittest::grabOf(*view);
        // Index 0 is the pen of the length coverage and index 1 that of the checksum.
        const QColor lengthBlue = coveragePen(0).color();
        const QColor checksumOrange = coveragePen(1).color();
        QCOMPARE(lengthBlue, QColor("#2869B2"));
        QCOMPARE(checksumOrange, QColor("#BB571F"));
        // The length line runs under bytes 3..5, from x 180 to 360, in the upper row. The search
        // starts 3 pixels inside these ends, and the two checks for absence keep 10 pixels away,
        // so soft line ends decide nothing.
        QVERIFY(rowHas(image, 67, 3 * 60 + 3, 6 * 60 - 3, lengthBlue));
        QVERIFY(!rowHas(image, 67, 0, 3 * 60 - 10, lengthBlue));
        QVERIFY(!rowHas(image, 67, 6 * 60 + 10, 9 * 60, lengthBlue));
        // The checksum line is in the lower row and spans bytes 0..5, so it has no left side to
        // check, only the bytes from 6 on.
        QVERIFY(rowHas(image, 74, 3, 6 * 60 - 3, checksumOrange));
        QVERIFY(!rowHas(image, 74, 6 * 60 + 10, 9 * 60, checksumOrange));
    }

    void aLoneChecksumLineTakesTheFirstRow()
    {
        Shown shown(800);
        FrameBytesView *view = shown.view;
        const BinaryFrameLayout l = checksumOnlyLayout();
        view->setFrame(frameOf(6), framePartKinds(l, 6), l);
        QCOMPARE(view->height(), FrameBytesView::kHeight);
        const QImage image = kittest::grabOf(*view);
        // With no length line above it, the checksum line moves up from y 74 to y 67. The checksum
        // is byte 5, so the line lies under bytes 0..4 and the search ends at 5 * 60 - 3 = 297.
        QVERIFY(rowHas(image, 67, 3, 5 * 60 - 3, coveragePen(1).color()));
        QVERIFY(!rowHas(image, 74, 0, 6 * 60, coveragePen(1).color()));
        QVERIFY(!rowHas(image, 67, 0, 6 * 60, coveragePen(0).color()));
    }

    void coveragePens()
    {
        const QPen length = coveragePen(0);
        QCOMPARE(length.width(), 3);
        QCOMPARE(length.style(), Qt::CustomDashLine);
        // Qt measures dashes in pen widths: at width 3 a dash is 6 pixels long and a gap 4.5. The
        // flat cap matters because other caps would lengthen each dash into the gap.
        QCOMPARE(length.dashPattern(), (QList<qreal>{2, 1.5}));
        QCOMPARE(length.capStyle(), Qt::FlatCap);
        const QPen checksum = coveragePen(1);
        QCOMPARE(checksum.style(), Qt::SolidLine);
        QCOMPARE(checksum.capStyle(), Qt::RoundCap);
        QCOMPARE(checksum.joinStyle(), Qt::BevelJoin);
        // The pens are asked for again after the switch and must have the dark colours, so they
        // may not be kept from the first call.
        setLight(false);
        QCOMPARE(coveragePen(0).color(), QColor("#86B9F6"));
        QCOMPARE(coveragePen(1).color(), QColor("#F1A376"));
    }

    void partColours_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("tint");
        QTest::addColumn<QString>("light");
        QTest::addColumn<QString>("dark");
        // The kind is written as a plain number, so these rows also pin the numeric values of the
        // part kinds; renumbering them breaks the table.
        QTest::newRow("data") << 0 << 0 << "#e8ecef" << "#393e44";
        QTest::newRow("header") << 1 << 0 << "#d7effa" << "#244956";
        QTest::newRow("length") << 2 << 0 << "#f9e9a9" << "#544825";
        QTest::newRow("fixed") << 3 << 0 << "#ede1f8" << "#4b3a5d";
        QTest::newRow("checksum") << 5 << 0 << "#fbe1d3" << "#593d33";
        QTest::newRow("footer") << 6 << 0 << "#e0e7fa" << "#384463";
        QTest::newRow("padding") << 7 << 0 << "#ebebeb" << "#414144";
        QTest::newRow("field 0") << 4 << 0 << "#d6eedd" << "#2c493d";
        QTest::newRow("field 1") << 4 << 1 << "#cfefe9" << "#214b49";
        // There are six field tints, 0 to 5, and higher ones start over: 7 % 6 = 1, the same
        // colours as the row above.
        QTest::newRow("field 7 wraps to 1") << 4 << 7 << "#cfefe9" << "#214b49";
        QTest::newRow("field 2") << 4 << 2 << "#e7ecca" << "#454b31";
        QTest::newRow("field 3") << 4 << 3 << "#f4dfea" << "#573948";
        QTest::newRow("field 4") << 4 << 4 << "#d8e8f8" << "#2f465e";
        QTest::newRow("field 5") << 4 << 5 << "#e7e1fa" << "#463d5d";
        QTest::newRow("tint ignored outside fields") << 1 << 3 << "#d7effa" << "#244956";
    }
    void partColours()
    {
        QFETCH(int, kind);
        QFETCH(int, tint);
        QFETCH(QString, light);
        QFETCH(QString, dark);
        // init has set the light theme, so the light colour is compared first and the dark one
        // after the switch. QColor::name() gives lower-case #rrggbb, the form used in the table.
        QCOMPARE(framePartColor(kind, tint).name(), light);
        setLight(false);
        QCOMPARE(framePartColor(kind, tint).name(), dark);
    }

    void cellsAndBandPaintInThePartColours_data()
    {
        QTest::addColumn<bool>("light");
        QTest::newRow("light") << true;
        QTest::newRow("dark") << false;
    }
    void cellsAndBandPaintInThePartColours()
    {
        QFETCH(bool, light);
        // The theme is set before the view is made, and the expected colours are asked for under
        // the same theme, so one set of checks serves both rows.
        setLight(light);
        Shown shown(800);
        FrameBytesView *view = shown.view;
        view->setFrame(frameOf(6), {{"header", "H", 0, 2, FramePartKind::Header, 0}, field("f", 2, 2, 3)},
                       BinaryFrameLayout());
        const QImage image = kittest::grabOf(*view);
        const QColor header = framePartColor(FramePartKind::Header, 0);
        const QColor tinted = framePartColor(FramePartKind::Field, 3);
        const QColor data = framePartColor(FramePartKind::Data, 0);
        // The cells are sampled 6 pixels from their left edge, away from the centre. Bytes 0..1
        // are the header and 2..3 the field; 4..5 have no part and must come out in the data
        // colour.
        QVERIFY(near(image.pixelColor(6, 45), header));
        QVERIFY(near(image.pixelColor(60 + 6, 45), header));
        QVERIFY(near(image.pixelColor(3 * 60 + 6, 45), tinted));
        QVERIFY(near(image.pixelColor(5 * 60 + 6, 45), data));
        // The same three colours on the band, sampled 4 pixels into the first cell of each run:
        // bytes 0, 2 and 4.
        QVERIFY(near(image.pixelColor(4, 11), header));
        QVERIFY(near(image.pixelColor(2 * 60 + 4, 11), tinted));
        QVERIFY(near(image.pixelColor(4 * 60 + 4, 11), data));
        // Nothing is drawn right of the last byte.
        QVERIFY(!near(image.pixelColor(6 * 60 + 30, 45), data));

        // Selecting the field outlines its cells in the accent colour.
        view->selectPart("f");
        const QImage selected = kittest::grabOf(*view);
        const QColor accent = SableQt::ThemeManager::instance()->accentColor();
        // The outline is looked for above the middle of cell 2, with a wide tolerance of 40 so
        // that a blended line still counts. Cell 0 is not selected and serves as the
        // counter-check.
        QVERIFY(near(selected.pixelColor(2 * 60 + 30, 24), accent, 40));
        QVERIFY(!near(selected.pixelColor(30, 24), accent, 40));
    }

    void highlightUnderlinesItsBytes()
    {
        Shown shown(800);
        FrameBytesView *view = shown.view;
        view->setFrame(frameOf(6), {}, BinaryFrameLayout());
        QSignalSpy changed(view, &FrameBytesView::diagramChanged);
        // The arguments are start and length, so bytes 2 and 3 are marked and byte 4 is not. One
        // call must give exactly one diagramChanged.
        view->setHighlight(2, 2);
        QCOMPARE(changed.count(), 1);
        const QImage image = kittest::grabOf(*view);
        const QColor accent = SableQt::ThemeManager::instance()->accentColor();
        // Two pixels above the lower edge of the cells, taken from the view's own constants so
        // that it follows a change of cell size.
        const int y = FrameBytesView::kCellTop + FrameBytesView::kCellHeight - 2;
        QVERIFY(near(image.pixelColor(2 * 60 + 30, y), accent, 40));
        QVERIFY(near(image.pixelColor(3 * 60 + 30, y), accent, 40));
        QVERIFY(!near(image.pixelColor(4 * 60 + 30, y), accent, 40));
    }

    void aFrameWithoutPartsIsOneDataRun()
    {
        FrameBytesView view;
        view.setFrame(frameOf(3), {}, BinaryFrameLayout());
        for (int i = 0; i < 3; ++i)
            QCOMPARE(view.partIndexAt(i), -1);
        QCOMPARE(view.accessibleDescription(), QStringLiteral("10 11 12"));
        view.setFrame(QByteArray(), {}, BinaryFrameLayout());
        QCOMPARE(view.horizontalScrollBar()->minimum(), 0);
        // No bytes minus the viewport's width would be negative, so the range has to stop at 0.
        QCOMPARE(view.horizontalScrollBar()->maximum(), 0);
    }

    void selectionAndHighlightOutliveNewFrames()
    {
        FrameBytesView view;
        // Selection and highlight are set before there is any frame, when no part has the key "f"
        // and byte 1 does not exist. Both are kept as given, and setFrame must not clear them.
        view.selectPart("f");
        view.setHighlight(1, 1);
        view.setFrame(frameOf(4), {field("f", 0, 1)}, BinaryFrameLayout());
        QCOMPARE(view.selectedKey(), QStringLiteral("f"));
        QCOMPARE(view.highlightStart(), 1);
        QCOMPARE(view.highlightLength(), 1);
    }

    void selectingScrollsThePartIntoView()
    {
        Shown shown(300);
        FrameBytesView *view = shown.view;
        view->setFrame(frameOf(40), {field("near", 1, 2), field("far", 30, 2), field("zero", 35, 0)},
                       BinaryFrameLayout());
        QScrollBar *bar = view->horizontalScrollBar();
        // 40 cells take 2400 pixels. With a viewport of 300 the range would end at 2100.
        QCOMPARE(bar->maximum(), 40 * 60 - view->viewport()->width());
        QCOMPARE(bar->pageStep(), view->viewport()->width());
        view->selectPart("far");
        // The part's first byte comes to the left edge: 30 * 60 = 1800, which is still within the
        // range.
        QCOMPARE(bar->value(), 30 * 60);
        view->selectPart("near");
        QCOMPARE(bar->value(), 60);
        // Already in view: nothing moves.
        view->selectPart("near");
        QCOMPARE(bar->value(), 60);
        // A part of length zero has no byte to show, so selecting it moves nothing, even though
        // its start at 35 * 60 = 2100 is out of view.
        view->selectPart("zero");
        QCOMPARE(bar->value(), 60);

        // Setting the highlight alone leaves the scroll position as it is; only scrollToHighlight
        // moves it. Byte 38 starts at 2280, beyond the end of the range, so the bar stops at its
        // maximum.
        view->setHighlight(38, 2);
        QCOMPARE(bar->value(), 60);
        view->scrollToHighlight();
        QCOMPARE(bar->value(), bar->maximum());
    }

    void wheelScrollsOnlyWhenBytesOverflow()
    {
        Shown shown(300);
        FrameBytesView *view = shown.view;
        view->setFrame(frameOf(3), {}, BinaryFrameLayout());
        QWheelEvent fits(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                         Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view->viewport(), &fits);
        // Three bytes take 180 of 300 pixels, so there is nothing to scroll. The event must stay
        // unaccepted, since Qt then passes it to the parent, and a scrolling page around the strip
        // keeps working.
        QVERIFY(!fits.isAccepted());

        view->setFrame(frameOf(20), {}, BinaryFrameLayout());
        QWheelEvent turn(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                         Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view->viewport(), &turn);
        QVERIFY(turn.isAccepted());
        // One notch of a vertical wheel, 120 units, moves the horizontal bar by 120 pixels, which
        // is two cells. 20 bytes take 1200 pixels, so there is room for it.
        QCOMPARE(view->horizontalScrollBar()->value(), 120);
    }

    void fixedPartsOfALayout()
    {
        const BinaryFrameLayout l = fullLayout();
        // Header and length are placed from the front, checksum and footer from the end: in 12
        // bytes the footer is byte 11 and the checksum 9..10. The bytes between get no entry of
        // their own.
        const QList<FramePart> parts = framePartKinds(l, 12);
        QCOMPARE(parts.size(), 4);
        QCOMPARE(parts.at(0).key, QStringLiteral("header"));
        QCOMPARE(parts.at(0).length, 2);
        QCOMPARE(parts.at(1).start, 2);
        QCOMPARE(parts.at(1).length, 1);
        QCOMPARE(parts.at(2).start, 9);
        QCOMPARE(parts.at(2).length, 2);
        QCOMPARE(parts.at(2).kind, int(FramePartKind::Checksum));
        QCOMPARE(parts.at(3).start, 11);
        QCOMPARE(parts.at(3).kind, int(FramePartKind::Footer));
        const QList<FramePart> bare = framePartKinds(BinaryFrameLayout(), 5);
        // Without a length field its entry stays at index 1, with start -1 and length 0, so code
        // that picks parts by position still finds the right one.
        QCOMPARE(bare.at(1).start, -1);
        QCOMPARE(bare.at(1).length, 0);
    }

    void swatchKeepsItsColourAcrossThemes()
    {
        QWidget parent;
        QLabel *swatch = makePartSwatch(&parent, FramePartKind::Field, 2);
        QCOMPARE(swatch->size(), QSize(10, 10));
        QCOMPARE(swatch->styleSheet(), QStringLiteral("background: #e7ecca; border-radius: 2px;"));
        // The swatch takes on the new kind. The theme switch that follows must restyle it without
        // another call, and in the dark checksum colour, not that of the field it was made for.
        applyPartSwatchStyle(swatch, FramePartKind::Checksum, 0);
        setLight(false);
        QCOMPARE(swatch->styleSheet(), QStringLiteral("background: #593d33; border-radius: 2px;"));
        // The current kind can be read back as a plain number from the dynamic property
        // "byteKind".
        QCOMPARE(swatch->property("byteKind").toInt(), int(FramePartKind::Checksum));
    }
};

QTEST_MAIN(TestFrameBytesView)
#include "tst_framebytesview.moc"
