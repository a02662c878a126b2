// The frame coverage preview (which bytes the length field counts and the checksum covers,
// the checksum carried and its comparison), the parts of an encoded template frame, and the
// frame diagram whose bit table follows the byte strip's selection.
#include "gui/frame/framecoverage.h"

#include "core/command/commandencoder.h"
#include "gui/frame/bitmapview.h"
#include "gui/frame/framebytesview.h"
#include "gui/frame/framediagram.h"
#include "kit/common/theme.h"
#include "kit/common/thememanager.h"
#include "kit/components/basic/label.h"
#include "kit/components/navigation/pivot.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "gui/guitestkit.h"
#include "kit/kittest.h"

using namespace vtl;
using CommandEncoder::BinaryFrameLayout;

namespace {

using guitest::setLight;

// Rows fill this struct by position, so the member order is part of the test data: {2, 1, 1, 3, 0,
// 2, 2, 0} means header 2, footer 1, a one-byte checksum of kind 3 starting at 0, and a two-byte
// length field at offset 2. A member inserted in the middle would shift the values of the rows
// without a compile error.
struct LayoutSpec
{
    qint64 header = 0;
    qint64 footer = 0;
    qint64 checksumSize = 0;
    // The expected texts tie the numbers to names: 1 is 和校验, 2 is 异或, 3 is CRC8, 4 is CRC16-Modbus
    // and 5 is CRC16-CCITT.
    int checksumKind = 0;
    qint64 checksumStart = 0;
    // Offset 0 is a real position in a frame, so a spec without a length field needs a negative
    // default.
    qint64 lengthOffset = -1;
    qint64 lengthSize = 0;
    // With 0 the field counts the bytes after itself up to the checksum, 4 to 17 in the
    // twenty-byte row. With 2 it counts the whole frame, header and field included.
    int covers = 0;
};

// Starts from a default BinaryFrameLayout, so members not assigned here keep the defaults of that
// type.
BinaryFrameLayout layoutOf(const LayoutSpec &s)
{
    BinaryFrameLayout l;
    l.frame.headerSize = s.header;
    l.frame.footerSize = s.footer;
    l.frame.checksumSize = s.checksumSize;
    l.frame.checksumKind = s.checksumKind;
    l.frame.checksumStart = s.checksumStart;
    l.frame.lengthOffset = s.lengthOffset;
    l.frame.lengthSize = s.lengthSize;
    l.frame.lengthCovers = s.covers;
    return l;
}

// 00 01 02 ...: each byte names its index.
QByteArray countingFrame(int count)
{
    // Value equals index, so a range that is off by one shows in the hex text as well as in the
    // numbers: the checksum at byte 18 must read 12.
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes.append(char(i));
    return bytes;
}

// The row is the label's parent widget, so that is what gets asked. isVisibleTo answers as if the
// preview itself were shown, which lets the test run without opening a window.
bool rowShown(const QLabel *label, const QWidget *preview)
{
    return label->parentWidget()->isVisibleTo(preview);
}

// Flattens parts to one line each, as key, label, start+length, kind and tint, so a failed
// comparison prints the whole list. A two-byte variable at offset 1 reads
// "field:1|{p1}|1+2|k4|t1".
QString partsText(const QList<FramePart> &parts)
{
    QStringList lines;
    for (const FramePart &p : parts) {
        // Parts of length zero are left out, so the expected texts name only parts that occupy
        // bytes.
        if (p.length > 0)
            lines << QStringLiteral("%1|%2|%3+%4|k%5|t%6")
                         .arg(p.key, p.label, QString::number(p.start), QString::number(p.length),
                              QString::number(p.kind), QString::number(p.tint));
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace

// Makes the struct usable as a test data column and in QFETCH. The macro specialises a Qt
// template, so it has to stand at global scope, after the unnamed namespace is closed.
Q_DECLARE_METATYPE(LayoutSpec)

class TestFrameCoverage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this slot once before the others. Light is the common starting theme, and the
    // slots that switch to dark set light again at their end.
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
        setLight(true);
    }

    void rangeAndCoverageTexts_data()
    {
        // The last byte of a range is start + length - 1, so 4 with 12 bytes ends at 15. Twelve
        // bytes are still listed in full; with fourteen the list stops after 0F and an ellipsis
        // follows.
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("length");
        QTest::addColumn<QString>("text");
        QTest::newRow("one byte") << qint64(7) << qint64(1) << "L 整帧字节 7 · 07";
        QTest::newRow("twelve bytes, no ellipsis")
            << qint64(4) << qint64(12) << "L 整帧字节 4–15 · 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F";
        QTest::newRow("fourteen bytes, first twelve")
            << qint64(4) << qint64(14) << "L 整帧字节 4–17 · 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F \u2026";
        // For an empty range the separate zero text replaces the whole pattern, including its "L"
        // prefix.
        QTest::newRow("zero bytes") << qint64(3) << qint64(0) << "zero";
    }
    void rangeAndCoverageTexts()
    {
        QFETCH(qint64, start);
        QFETCH(qint64, length);
        QFETCH(QString, text);
        const QByteArray bytes = countingFrame(20);
        // %1 takes the byte range and %2 the hex list. Twenty bytes are enough for the longest
        // range in the table, which ends at byte 17.
        QCOMPARE(coverageText(bytes, ByteCoverage{start, length, true}, QStringLiteral("L %1 · %2"),
                              QStringLiteral("zero")),
                 text);
    }

    void placeholdersFilledOnce()
    {
        // A filled value is never read as a placeholder again.
        const QByteArray bytes = countingFrame(4);
        QCOMPARE(coverageText(bytes, ByteCoverage{0, 2, true}, QStringLiteral("%2 | %1"), QString()),
                 QStringLiteral("00 01 | 整帧字节 0–1"));
        // A single byte is written without a dash; three bytes from 10 end at 12, not 13.
        QCOMPARE(frameByteRangeText(0, 1), QStringLiteral("整帧字节 0"));
        QCOMPARE(frameByteRangeText(10, 3), QStringLiteral("整帧字节 10–12"));
    }

    // The computed column picks the wording of the values line. Left empty, the line gives the
    // checksum written and its position; filled, it gives the carried value, the computed value
    // and the verdict.
    void previewRows_data()
    {
        QTest::addColumn<int>("frameSize");
        QTest::addColumn<LayoutSpec>("spec");
        QTest::addColumn<QByteArray>("computed");
        QTest::addColumn<QString>("lengthText");   // empty: row hidden
        QTest::addColumn<QString>("checksumText"); // empty: row and values hidden
        QTest::addColumn<QString>("valuesText");
        QTest::addColumn<bool>("mismatch");

        // Header and footer alone leave nothing to explain, so the preview as a whole stays
        // hidden.
        QTest::newRow("neither") << 10 << LayoutSpec{2, 1} << QByteArray() << QString() << QString() << QString()
                                 << false;
        // AA 55 | len16 | 14 data bytes | crc8 | footer: the length counts bytes 4 to 17.
        QTest::newRow("twenty bytes, length counts 4 to 17")
            << 20 << LayoutSpec{2, 1, 1, 3, 0, 2, 2, 0} << QByteArray()
            << "长度覆盖 · 整帧字节 4–17 · 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F \u2026"
            << "参与校验 · 整帧字节 0–17 · 00 01 02 03 04 05 06 07 08 09 0A 0B \u2026"
            << "CRC8 · 写入校验值 12 · 整帧字节 18" << false;
        // Covers 2 ignores where the field sits: the range starts at byte 0 although the field is
        // at byte 1. With checksum size 0 the other row and its values are hidden.
        QTest::newRow("length after the field, whole frame")
            << 6 << LayoutSpec{1, 0, 0, 0, 0, 1, 1, 2} << QByteArray()
            << "长度覆盖 · 整帧字节 0–5 · 00 01 02 03 04 05" << QString() << QString() << false;
        // Header 0–1, length at 2, checksum at 3: no byte lies between the field and the checksum,
        // and a checksum start of 3 meets the checksum itself. Both ranges are empty, yet the rows
        // stay visible with their zero text.
        QTest::newRow("empty data: zero texts")
            << 4 << LayoutSpec{2, 0, 1, 1, 3, 2, 1, 0} << QByteArray() << "长度覆盖 · 0 字节" << "参与校验 · 0 字节"
            << "和校验 · 写入校验值 03 · 整帧字节 3" << false;
        // The footer takes byte 7 and the checksum bytes 5 and 6, so coverage from start 1 ends at
        // byte 4 and the carried value is 05 06.
        QTest::newRow("computed equal")
            << 8 << LayoutSpec{1, 1, 2, 4, 1} << QByteArray::fromHex("0506") << QString()
            << "参与校验 · 整帧字节 1–4 · 01 02 03 04" << "CRC16-Modbus · 报文值 05 06 · 计算值 05 06 · 校验通过"
            << false;
        // The comparison is byte by byte in frame order: the same two bytes swapped count as a
        // mismatch.
        QTest::newRow("computed differs")
            << 8 << LayoutSpec{1, 1, 2, 5, 1} << QByteArray::fromHex("0605") << QString()
            << "参与校验 · 整帧字节 1–4 · 01 02 03 04" << "CRC16-CCITT · 报文值 05 06 · 计算值 06 05 · 校验值不匹配"
            << true;
        // Header, length, checksum and footer need 1 + 1 + 2 + 1 = 5 bytes and the frame has 2, so
        // no row may be shown from positions outside the data.
        QTest::newRow("frame shorter than its layout")
            << 2 << LayoutSpec{1, 1, 2, 4, 1, 1, 1, 0} << QByteArray() << QString() << QString() << QString()
            << false;
    }
    void previewRows()
    {
        QFETCH(int, frameSize);
        QFETCH(LayoutSpec, spec);
        QFETCH(QByteArray, computed);
        QFETCH(QString, lengthText);
        QFETCH(QString, checksumText);
        QFETCH(QString, valuesText);
        QFETCH(bool, mismatch);

        QWidget parent;
        auto *preview = new FrameCoveragePreview(&parent);
        QVERIFY(preview->isHidden());
        QCOMPARE(preview->lengthLabel()->objectName(), QStringLiteral("frameLengthCoverage"));
        QCOMPARE(preview->checksumLabel()->objectName(), QStringLiteral("frameChecksumCoverage"));
        QCOMPARE(preview->valuesLabel()->objectName(), QStringLiteral("frameChecksumValues"));

        preview->showFrame(countingFrame(frameSize), layoutOf(spec), computed);
        // One row with a text is enough to show the preview. isHidden looks at the widget's own
        // state, so the parent that is never shown does not affect the result.
        QCOMPARE(!preview->isHidden(), !lengthText.isEmpty() || !checksumText.isEmpty());
        QCOMPARE(rowShown(preview->lengthLabel(), preview), !lengthText.isEmpty());
        QCOMPARE(rowShown(preview->checksumLabel(), preview), !checksumText.isEmpty());
        // The values label is hidden by itself, not through its row, so it is asked directly here.
        QCOMPARE(preview->valuesLabel()->isVisibleTo(preview), !checksumText.isEmpty());
        if (!lengthText.isEmpty())
            QCOMPARE(preview->lengthLabel()->text(), lengthText);
        if (!checksumText.isEmpty()) {
            QCOMPARE(preview->checksumLabel()->text(), checksumText);
            QCOMPARE(preview->valuesLabel()->text(), valuesText);
            // Both colours are read from the label, so the check does not depend on the current
            // theme. Red is for a mismatch only; a merely written checksum gets the same green as
            // one that passed.
            QCOMPARE(preview->valuesLabel()->lightColor(), mismatch ? QColor(0xC4, 0x2B, 0x1C) : QColor(0x16, 0x66, 0x3B));
            QCOMPARE(preview->valuesLabel()->darkColor(), mismatch ? QColor(0xFF, 0x99, 0xA4) : QColor(0x72, 0xD4, 0x99));
        }
    }

    // One preview takes four frames in a row, so anything a frame leaves behind would show up in
    // the next.
    void hiddenRowsKeepTheirTexts()
    {
        FrameCoveragePreview preview;
        preview.showFrame(countingFrame(6), layoutOf({1, 0, 1, 2, 1}));
        const QString values = preview.valuesLabel()->text();
        // Without a footer the one-byte checksum is the last of six bytes, index 5, and its value
        // is therefore 05.
        QCOMPARE(values, QStringLiteral("异或 · 写入校验值 05 · 整帧字节 5"));
        // A mismatch, then a frame without checksum: red stays with the hidden label only.
        preview.showFrame(countingFrame(6), layoutOf({1, 0, 1, 2, 1}), QByteArray("\x01", 1));
        // The carried byte is 05 and the computed one 01, which turns the label red.
        QCOMPARE(preview.valuesLabel()->lightColor(), QColor(0xC4, 0x2B, 0x1C));
        // This layout has a length field but no checksum: the preview stays visible for the length
        // row while the values label is hidden with its old text.
        preview.showFrame(countingFrame(6), layoutOf({1, 0, 0, 0, 0, 1, 1, 1}));
        QVERIFY(preview.valuesLabel()->isHidden());
        QVERIFY(preview.checksumLabel()->parentWidget()->isHidden());
        QVERIFY(preview.valuesLabel()->text().contains(QStringLiteral("校验值不匹配")));
        QVERIFY(!preview.isHidden());
        preview.showFrame(countingFrame(6), layoutOf({1, 0, 1, 2, 1}));
        // Showing a checksum again has to reset the colour too, or the red of the earlier mismatch
        // would come back with the label.
        QCOMPARE(preview.valuesLabel()->lightColor(), QColor(0x16, 0x66, 0x3B));
    }

    void markersDrawTheLines()
    {
        for (const bool light : {true, false}) {
            setLight(light);
            FrameCoveragePreview preview;
            // Both lines need a visible row. In eight bytes the length counts 2–5 and the checksum
            // covers 0–5, so neither is hidden.
            preview.showFrame(countingFrame(8), layoutOf({1, 1, 1, 1, 0, 1, 1, 0}));
            preview.resize(400, 80);
            preview.show();
            QVERIFY(QTest::qWaitForWindowExposed(&preview));
            for (const int line : {0, 1}) {
                QLabel *label = line == 0 ? preview.lengthLabel() : preview.checksumLabel();
                // The marker is expected as the first item of the row's layout, before the label;
                // reordering the row breaks this look-up.
                QWidget *marker = label->parentWidget()->layout()->itemAt(0)->widget();
                QVERIFY(marker);
                QCOMPARE(marker->size(), QSize(20, 5));
                const QImage image = kittest::grabOf(*marker);
                // The solid checksum line is its colour throughout; the dashes of the length
                // line somewhere along the middle row.
                const QColor expected = coveragePen(line).color();
                bool found = false;
                // Row 2 is the middle of the five pixel rows. Columns 2 to 17 leave out both ends,
                // and one exact match is enough, since a dash gap may fall on any single column.
                for (int x = 2; x < 18 && !found; ++x)
                    found = image.pixelColor(x, 2) == expected;
                QVERIFY2(found, qPrintable(QStringLiteral("line %1, light %2").arg(line).arg(light)));
                // The top row must not have the line colour, which tells a thin line from a filled
                // marker.
                QVERIFY(image.pixelColor(10, 0) != expected);
            }
        }
        setLight(true);
    }

    // Frame parts come first in the expected lists and the template pieces after them. With a
    // one-byte header and a length byte at offset 3, AA lands on 1, p1 on 2 and 4, and 55 on 5:
    // the piece is split in two parts that share the key field:1.
    void templatePieces_data()
    {
        QTest::addColumn<LayoutSpec>("spec");
        QTest::addColumn<int>("frameLength");
        QTest::addColumn<int>("byteCount");
        QTest::addColumn<QList<TemplatePieceSize>>("pieces");
        QTest::addColumn<QString>("parts");

        // AA {p1} 55 with p1 as two bytes, in a frame of nothing else.
        const QList<TemplatePieceSize> aa_p1_55{{QString(), 1}, {"p1", 2}, {QString(), 1}};
        QTest::newRow("AA {p1} 55") << LayoutSpec{} << 4 << 4 << aa_p1_55
                                    << "field:0|固定|0+1|k3|t0\nfield:1|{p1}|1+2|k4|t1\nfield:2|固定|3+1|k3|t0";
        // Header A5, then the template, with a length byte at frame offset 2: inside p1.
        QTest::newRow("length field inside a piece")
            << LayoutSpec{1, 0, 0, 0, 0, 3, 1, 0} << 6 << 6 << aa_p1_55
            << "header|帧头|0+1|k1|t0\nlength|长度|3+1|k2|t0\nfield:0|固定|1+1|k3|t0\nfield:1|{p1}|2+1|k4|t1\n"
               "field:1|{p1}|4+1|k4|t1\nfield:2|固定|5+1|k3|t0";
        // The length byte sits exactly where p1 would begin, so p1 is not split but moves behind
        // it and stays whole at 3+2.
        QTest::newRow("length field at a piece start")
            << LayoutSpec{1, 0, 0, 0, 0, 2, 1, 0} << 6 << 6 << aa_p1_55
            << "header|帧头|0+1|k1|t0\nlength|长度|2+1|k2|t0\nfield:0|固定|1+1|k3|t0\nfield:1|{p1}|3+2|k4|t1\n"
               "field:2|固定|5+1|k3|t0";
        // Five frame bytes less the footer leave four, which the pieces fill. The three bytes up
        // to eight become a padding part with an empty key.
        QTest::newRow("padding to a fixed length")
            << LayoutSpec{0, 1} << 5 << 8 << aa_p1_55
            << "footer|帧尾|4+1|k6|t0\n|补齐|5+3|k7|t0\nfield:0|固定|0+1|k3|t0\nfield:1|{p1}|1+2|k4|t1\n"
               "field:2|固定|3+1|k3|t0";
        // Six frame bytes less the footer leave five, but the pieces add up to four. Guessing
        // positions would mislabel bytes, so only the footer and the padding are mapped.
        QTest::newRow("sizes that do not add up map nothing")
            << LayoutSpec{0, 1} << 6 << 8 << aa_p1_55 << "footer|帧尾|5+1|k6|t0\n|补齐|6+2|k7|t0";
        // The key carries the index in the piece list: the skipped empty piece is number 0, and
        // the next one remains field:1.
        QTest::newRow("empty piece adds nothing")
            << LayoutSpec{} << 2 << 2 << QList<TemplatePieceSize>{{"a", 0}, {QString(), 2}} << "field:1|固定|0+2|k3|t0";
    }
    void templatePieces()
    {
        QFETCH(LayoutSpec, spec);
        QFETCH(int, frameLength);
        QFETCH(int, byteCount);
        QFETCH(QList<TemplatePieceSize>, pieces);
        QFETCH(QString, parts);
        QCOMPARE(partsText(templatePieceParts(layoutOf(spec), frameLength, byteCount, pieces)), parts);
    }

    void templatePiecesInTheStrip()
    {
        // Clicking the variable's bytes reports its piece key; the padding selects nothing.
        const QList<FramePart> parts =
            templatePieceParts(layoutOf({}), 4, 6, {{QString(), 1}, {"p1", 2}, {QString(), 1}});
        FrameBytesView view;
        view.setFrame(QByteArray::fromHex("AA0102550000"), parts, layoutOf({}), 4);
        // The spy is connected before the first click, so its count covers both clicks.
        QSignalSpy clicked(&view, &FrameBytesView::partClicked);
        view.clickByte(2);
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(clicked.at(0).at(0).toString(), QStringLiteral("field:1"));
        // Byte 5 lies past the four frame bytes. The click sends no signal and leaves the earlier
        // selection in place.
        view.clickByte(5);
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(view.selectedKey(), QStringLiteral("field:1"));
    }

    void diagramBuild()
    {
        QWidget host;
        auto *hostLayout = new QVBoxLayout(&host);
        auto *header = new QHBoxLayout;
        hostLayout->addLayout(header);
        // Given a header row, the diagram puts its mode selector there instead of into its own
        // layout. The row already belongs to the host's layout, which makes the host the
        // selector's parent.
        auto *diagram = new FrameDiagram(&host, header);
        hostLayout->addWidget(diagram);
        SableQt::SegmentedWidget *selector = diagram->modeSelector();
        QCOMPARE(selector->objectName(), QStringLiteral("frameDiagramMode"));
        QCOMPARE(selector->parentWidget(), &host); // adopted by the header row
        QVERIFY(header->indexOf(selector) >= 0);
        QCOMPARE(diagram->bitsView()->objectName(), QStringLiteral("hexFrameBits"));
        // The height checks in the bit mode tests count in rows of these 20 pixels.
        QCOMPARE(diagram->bitsView()->verticalHeader()->defaultSectionSize(), 20);
        QVERIFY(diagram->bitsView()->isHidden());
        QVERIFY(!diagram->bytesView()->isHidden());

        // Without a header row the selector stays inside the diagram, as the first item of its
        // layout.
        FrameDiagram alone;
        QCOMPARE(alone.modeSelector()->parentWidget(), &alone);
        QCOMPARE(alone.layout()->indexOf(alone.modeSelector()), 0);
    }

    void diagramBitModeFollowsSelection()
    {
        FrameDiagram diagram;
        diagram.resize(600, 400);
        diagram.show();
        QVERIFY(QTest::qWaitForWindowExposed(&diagram));
        FrameBytesView *bytes = diagram.bytesView();
        BitMapView *bits = diagram.bitsView();
        // The second part lies at bytes 16 and 17, beyond the nine rows the table can show, so
        // marking it also requires scrolling.
        const QList<FramePart> parts{{"header", "H", 0, 2, FramePartKind::Header, 0},
                                     {"temp", "temp", 16, 2, FramePartKind::Field, 3}};
        bytes->setFrame(countingFrame(20), parts, layoutOf({2}));
        // The selection is made while the bit table is still hidden; switching the mode has to
        // pick it up.
        bytes->selectPart(QStringLiteral("temp"));

        diagram.modeSelector()->setCurrentItem(QStringLiteral("bits"));
        QVERIFY(bytes->isHidden());
        QVERIFY(!bits->isHidden());
        QCOMPARE(bits->model()->rowCount(), 20);
        // The payload shows as bit values; the part is marked in its colour.
        QCOMPARE(bits->model()->index(16, 0).data().toString(), QStringLiteral("0"));
        // Column 0 holds the highest bit: 0x10 is 0001 0000, so its only 1 stands in column 3.
        QCOMPARE(bits->model()->index(16, 3).data().toString(), QStringLiteral("1")); // 0x10
        QCOMPARE(bits->model()->index(16, 0).data(Qt::BackgroundRole).value<QBrush>().color(),
                 framePartColor(FramePartKind::Field, 3));
        QVERIFY(!bits->model()->index(15, 0).data(Qt::BackgroundRole).isValid());
        // Nine rows at most, plus the column header and the frame.
        QCOMPARE(bits->height(), 20 * 9 + bits->horizontalHeader()->sizeHint().height() + 2 * bits->frameWidth());
        const QModelIndex focusCell = bits->model()->index(16, 7);
        // QTRY_VERIFY keeps the event loop running until the cell is in view, so the scroll may
        // happen after the mode switch returns.
        QTRY_VERIFY(bits->viewport()->rect().contains(bits->visualRect(focusCell).center()));

        // A repaint of the same range scrolls nothing; a new showing scrolls again.
        bits->verticalScrollBar()->setValue(0);
        diagram.refreshBits();
        // Refreshing with an unchanged range must respect where the user has scrolled to.
        QCOMPARE(bits->verticalScrollBar()->value(), 0);
        diagram.modeSelector()->setCurrentItem(QStringLiteral("bytes"));
        QVERIFY(bits->isHidden());
        QVERIFY(!bytes->isHidden());
        diagram.modeSelector()->setCurrentItem(QStringLiteral("bits"));
        QTRY_VERIFY(bits->viewport()->rect().contains(bits->visualRect(focusCell).center()));

        // A bit of the header selects the header part in the strip, and the table marks it.
        QSignalSpy clicked(bytes, &FrameBytesView::partClicked);
        Q_EMIT bits->bitClicked(9); // byte 1
        // Bits are numbered through the whole frame: 9 / 8 gives byte 1, which belongs to the
        // header part at 0–1. The table's signal therefore acts like a click in the strip.
        QCOMPARE(bytes->selectedKey(), QStringLiteral("header"));
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(bits->model()->index(1, 0).data(Qt::BackgroundRole).value<QBrush>().color(),
                 framePartColor(FramePartKind::Header, 0));
        // Only one part is marked at a time, so the old colour at byte 16 must be gone.
        QVERIFY(!bits->model()->index(16, 0).data(Qt::BackgroundRole).isValid());

        // The colours follow the theme.
        setLight(false);
        // No refresh is called after the theme change; the model has to give the new colour by
        // itself. The literal values also check the header colour independently of framePartColor.
        QCOMPARE(bits->model()->index(1, 0).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(0x24, 0x49, 0x56));
        setLight(true);
        QCOMPARE(bits->model()->index(1, 0).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(0xD7, 0xEF, 0xFA));
    }

    void diagramHighlightWithoutSelection()
    {
        FrameDiagram diagram;
        diagram.modeSelector()->setCurrentItem(QStringLiteral("bits"));
        // Here the table is already showing when the frame arrives, the reverse of the order in
        // the selection test. There are no parts, so nothing can be selected.
        diagram.bytesView()->setFrame(countingFrame(3), {}, layoutOf({}));
        // A highlight alone colours byte 2, with the field colour of tint 1, and leaves byte 1
        // unmarked.
        diagram.bytesView()->setHighlight(2, 1);
        QCOMPARE(diagram.bitsView()->model()->index(2, 4).data(Qt::BackgroundRole).value<QBrush>().color(),
                 framePartColor(FramePartKind::Field, 1));
        QVERIFY(!diagram.bitsView()->model()->index(1, 4).data(Qt::BackgroundRole).isValid());
    }

    void emptyFrameInBitMode()
    {
        FrameDiagram diagram;
        diagram.bytesView()->setFrame(QByteArray(), {}, layoutOf({}));
        diagram.modeSelector()->setCurrentItem(QStringLiteral("bits"));
        BitMapView *bits = diagram.bitsView();
        QCOMPARE(bits->model()->rowCount(), 0);
        // With no rows the table still keeps the height of one, so it does not collapse to its
        // header.
        QCOMPARE(bits->height(), 20 + bits->horizontalHeader()->sizeHint().height() + 2 * bits->frameWidth());
    }
};

// Creates the application object that the widgets in these tests need before any slot runs.
QTEST_MAIN(TestFrameCoverage)
#include "tst_framecoverage.moc"
