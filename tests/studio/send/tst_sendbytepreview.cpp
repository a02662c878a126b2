// The send example of the send configuration editor: the bytes of the example frame
// split into the parts that edit them, both ways linked with the editors, the padding
// of a fixed frame length, sequences, blocked destinations, and Copy HEX.
#include "gui/frame/framebytesview.h"
#include "gui/frame/framediagram.h"
#include "kit/components/edit/lineedit.h"
#include "kit/components/edit/textedit.h"
#include "kit/components/navigation/pivot.h"
#include "kit/components/view/itemviews.h"
#include "studio/send/framesequenceeditor.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include "sendtestkit.h"

using namespace vtl;
using namespace sendtest;

namespace {

// A plain copy of the position of one FramePart. spanText prints the key, start and length but not
// the kind.
struct Span
{
    QString key;
    qint64 start;
    qint64 length;
    int kind;
};

// Keeps the order of parts() and drops parts without bytes, so an empty header or footer does not
// turn up in the expected texts.
QList<Span> spans(const FrameBytesView *view)
{
    QList<Span> out;
    for (const FramePart &part : view->parts()) {
        if (part.length > 0)
            out.append({part.key, part.start, part.length, part.kind});
    }
    return out;
}

// Writes one span as key@start+length: "field:1" with two bytes from offset 1 becomes
// "field:1@1+2". A part without a key is written as "-".
QString spanText(const QList<Span> &list)
{
    QStringList out;
    for (const Span &s : list)
        out.append(QStringLiteral("%1@%2+%3").arg(s.key.isEmpty() ? QStringLiteral("-") : s.key).arg(s.start).arg(s.length));
    return out.join(QLatin1Char(' '));
}

// The default 258 is 0x0102, which fills both bytes of a uint16 with different values.
QMap<QString, CommandInputSample> speedSample(const QString &value = QStringLiteral("258"))
{
    QMap<QString, CommandInputSample> samples;
    samples.insert("speedBox", CommandInputSample{QVariant(value), QStringLiteral("转速"), std::nullopt});
    return samples;
}

// The header and footer are empty by default, so the template's first byte sits at offset 0 unless
// a test says otherwise.
QJsonObject hexWidget(const QString &templateText, const QJsonObject &extra = {})
{
    QJsonObject o{{"commandMode", "HEX"},
                  {"commandTargetId", "serial"},
                  {"frameHeader", ""},
                  {"frameTail", ""},
                  {"commandInputs", QJsonArray{input("speedBox", "p1", "uint16")}},
                  {"commandTemplate", templateText}};
    // insert replaces an existing key, so extra wins over the defaults above; the CAN test swaps
    // the mode, target and inputs this way.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

} // namespace

// Opens editors on small templates with known sample values and compares the parts reported by the
// byte view with spans worked out by hand. The parts link three places: the byte view, the table
// rows or editor widgets, and the text below, and the tests go through that link from either side.
// The keys carry it, "field:n" for the piece in table row n and "mapped:name" for a field of a
// project template.
class TestSendBytePreview : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void templatePiecesBecomeSpans_data()
    {
        QTest::addColumn<QJsonObject>("properties");
        QTest::addColumn<QString>("parts");

        // AA takes byte 0, the uint16 input bytes 1 and 2, and 55 byte 3.
        QTest::newRow("fixed, input, fixed") << hexWidget("AA {p1} 55") << "field:0@0+1 field:1@1+2 field:2@3+1";
        // The length byte is inserted at offset 1 and pushes BB to offset 2 and the input to 3.
        // Piece 0 therefore appears twice under one key. The length comes first because the list
        // follows parts(), not the offsets.
        QTest::newRow("a length field inside a piece splits it")
            << hexWidget("AA BB {p1}", {{"txFrame", QJsonObject{{"lengthOffset", 1}, {"lengthSize", 1}}}})
            << "length@1+1 field:0@0+1 field:0@2+1 field:1@3+2";
        // 7E moves the input to offset 1, and its two bytes put 0D at offset 3. Header and footer
        // are listed ahead of the pieces.
        QTest::newRow("header and footer around the pieces")
            << hexWidget("{p1}", {{"frameHeader", "7E"}, {"frameTail", "0D"}}) << "header@0+1 footer@3+1 field:0@1+2";
    }

    void templatePiecesBecomeSpans()
    {
        QFETCH(QJsonObject, properties);
        QFETCH(QString, parts);
        const Editor e = openEditor(properties, plant(), {}, speedSample());
        QVERIFY(e->byteView);
        QCOMPARE(spanText(spans(e->byteView)), parts);
        QVERIFY(!e->frameDiagram->isHidden());
        // The text view maps the same pieces to the same keys.
        e->toggleTemplateView();
        QCOMPARE(spanText(spans(e->byteView)), parts);
    }

    void paddingIsLabelled()
    {
        // A CAN FD payload of 9 bytes goes in a frame of 12: the rest is padding.
        QJsonObject can = hexWidget("01 02 03 04 05 06 07 08 {p1}",
                                    {{"commandMode", "CAN"}, {"canId", "0x7FF"}, {"canFd", true}, {"commandTargetId", "can"},
                                     {"commandInputs", QJsonArray{input("speedBox", "p1", "uint8")}}});
        // CAN FD is switched on in both the widget and the source.
        CanPreviewSource fd = canSource();
        fd.canFd = true;
        const Editor e = openEditor(can, plant(), {fd}, speedSample("9"));
        QVERIFY(e->fieldMode);
        QCOMPARE(e->byteView->bytes().size(), 12);
        // The eight fixed bytes form one piece, the uint8 input is byte 8, and the three bytes
        // from 9 to 11 fill the frame up without a key.
        QCOMPARE(spanText(spans(e->byteView)), QStringLiteral("-@9+3 field:0@0+8 field:1@8+1"));
        // Padding has no key to search for, so it is recognised by its label together with its
        // kind.
        bool padding = false;
        for (const FramePart &part : e->byteView->parts())
            padding = padding || (part.label == QStringLiteral("补齐") && part.kind == FramePartKind::Padding);
        QVERIFY(padding);
    }

    void clickingBytesFocusesTheirRow()
    {
        const Editor e = openEditor(hexWidget("AA {p1} 55"), plant(), {}, speedSample());
        QSignalSpy clicked(e->byteView, &FrameBytesView::partClicked);
        // Starting on row 0 makes sure that row 1 below is the result of the click.
        e->partsTable->setCurrentCell(0, 0);
        // Byte 2 is the second byte of the input, so the whole part has to react and not just its
        // first byte.
        e->byteView->clickByte(2);
        QCOMPARE(clicked.size(), 1);
        QCOMPARE(clicked.at(0).at(0).toString(), QStringLiteral("field:1"));
        QCOMPARE(e->partsTable->currentRow(), 1);
        // And back: a row made current selects its bytes.
        e->partsTable->setCurrentCell(2, 0);
        QCOMPARE(e->byteView->selectedKey(), QStringLiteral("field:2"));
    }

    void piecesThatDisagreeDrawOnlyTheLayout()
    {
        // "AX" is no HEX: nothing encodes, the text shows the error and no bytes are drawn.
        const Editor e = openEditor(hexWidget("AX {p1}"), plant(), {}, speedSample());
        // Either outcome is accepted, no bytes or a hidden diagram; the error text is required in
        // both.
        QVERIFY(e->byteView->bytes().isEmpty() || e->frameDiagram->isHidden());
        QVERIFY(!e->previewText->isHidden());
        QVERIFY(!e->previewText->toPlainText().isEmpty());
    }

    void focusedEditorHighlightsItsPart()
    {
        const Editor e = openEditor(hexWidget("{p1}", {{"frameHeader", "7E"}}), plant(), {}, speedSample());
        // A widget gets the keyboard focus only in an active window, so both windows are shown and
        // waited for first.
        e.window->show();
        e->show();
        QVERIFY(QTest::qWaitForWindowActive(e.window.get()));
        e->framePartWidgets.value("header")->setFocus();
        // The highlight may follow once events are processed, hence the retrying comparison.
        QTRY_COMPARE(e->byteView->selectedKey(), QStringLiteral("header"));
    }

    void sequenceShowsTheSelectedFrame()
    {
        const QJsonArray sequence{
            QJsonObject{{"sendFrameTemplateId", "tplSpeed"},
                        {"sendFrameFieldBindings", QJsonArray{QJsonObject{{"field", "speed"}, {"value", "300"}}}}},
            QJsonObject{{"sendFrameTemplateId", "tplMode"},
                        {"sendFrameFieldBindings", QJsonArray{QJsonObject{{"field", "mode"}, {"value", "4"}}}}}};
        const Editor e = openEditor({{"commandMode", "HEX"}, {"commandTargetId", "serial"}, {"sendFrameSequence", sequence}});
        QVERIFY(e->sequenceMode);
        // The first frame is selected on opening, and the label starts with its template's name.
        QVERIFY2(e->byteCountLabel->text().startsWith(QStringLiteral("Speed frame · ")),
                 qPrintable(e->byteCountLabel->text()));
        QVERIFY(!e->previewText->toPlainText().isEmpty());
        // Kept to show below that selecting a frame changes the label but not the text.
        const QString whole = e->previewText->toPlainText();
        bool mapped = false;
        for (const FramePart &part : e->byteView->parts())
            mapped = mapped || part.key == QStringLiteral("mapped:speed");
        QVERIFY(mapped);

        e->sequenceEditor->frameList()->setCurrentRow(1);
        QVERIFY(e->byteCountLabel->text().startsWith(QStringLiteral("Mode frame · ")));
        // The text still lists the whole sequence.
        QCOMPARE(e->previewText->toPlainText(), whole);
    }

    void unresolvedWritePointBlocksTheExample()
    {
        const Editor e = openEditor({{"commandMode", "Modbus"}, {"mbFunc", "06 写单寄存器"}, {"mbWritePoint", "Nope"}});
        QVERIFY2(e->targetSummary->text().contains(QStringLiteral("Nope")), qPrintable(e->targetSummary->text()));
        // The red marks a blocked destination. The second editor must lack it, which shows that it
        // is not a fixed part of the style.
        QVERIFY(e->targetSummary->styleSheet().contains(QStringLiteral("#C42B1C")));
        // No example may be shown for a point that cannot be resolved.
        QCOMPARE(e->previewText->toPlainText(), QString());

        const Editor fine = openEditor({{"commandMode", "Modbus"}, {"mbFunc", "06 写单寄存器"}, {"mbWritePoint", "HR"}});
        QVERIFY2(fine->targetSummary->text().startsWith(QStringLiteral("HR · ")), qPrintable(fine->targetSummary->text()));
        QVERIFY(!fine->targetSummary->styleSheet().contains(QStringLiteral("#C42B1C")));
    }

    void copyHexTakesTheShownBytes()
    {
        // 4660 is 0x1234, high byte first, so the frame reads AA 12 34 55 and then the footer. The
        // footer is given in lower case and copied in upper case.
        const Editor e = openEditor(hexWidget("AA {p1} 55", {{"frameTail", "0d"}}), plant(), {}, speedSample("4660"));
        QCOMPARE(e->byteView->bytes(), QByteArray::fromHex("aa123455" "0d"));
        // Puts a known text on the clipboard, so a copy left there by something else cannot pass
        // the test.
        QApplication::clipboard()->setText(QStringLiteral("before"));
        e->copyHexButton->click();
        // The system clipboard may be updated with a delay, so the comparison is retried.
        QTRY_COMPARE(QApplication::clipboard()->text(), QStringLiteral("AA 12 34 55 0D"));
    }
};

QTEST_MAIN(TestSendBytePreview)
#include "tst_sendbytepreview.moc"
