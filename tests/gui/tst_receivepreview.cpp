// The receive preview and its sample checks: the HEX table over every frame check result,
// the length field merged with a uint8 field, template mode, generated against typed
// samples, the generated payload limit, text samples with and without their terminator,
// and the status colours.
#include "core/binding/bindingobject.h"
#include "core/binding/bindingspec.h"
#include "core/common/message.h"
#include "core/parsing/hexframeformat.h"
#include "core/parsing/hexframeparser.h"
#include "core/parsing/hextext.h"
#include "gui/frame/framebytesview.h"
#include "gui/preview/receivepreview.h"
#include "gui/preview/receivesamplecheck.h"
#include "kit/common/thememanager.h"
#include "kit/components/basic/label.h"

#include <QApplication>
#include <QClipboard>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMimeData>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

#include "kit/kittest.h"

using namespace vtl;

namespace {

// AA 55 | length | kind temp(2) | sum | 0D; the length counts the data and sits where
// the uint8 field "len" is; the identifier 01 is the kind byte.
QJsonObject lengthFormat(bool secondLen = false)
{
    // Field offsets count from the byte after the AA 55 header. Offset 0 is therefore frame byte
    // 2, the length byte; "kind" is byte 3 and "temp" is bytes 4 and 5.
    QJsonArray fields{QJsonArray{"len", 0, 1, "uint8"}, QJsonArray{"kind", 1, 1, "uint8"},
                      QJsonArray{"temp", 2, 2, "uint16"}};
    // Offset 4 is frame byte 6, which holds the sum. The second "len" thus repeats the name and
    // also lies behind the counted data.
    if (secondLen)
        fields.append(QJsonArray{"len", 4, 1, "uint8"});
    // Unlike the field offsets, lengthOffset, checksumStart and matchOffset count from the start
    // of the frame. Outside the counted data a frame has 2 header bytes, 1 length byte, 1 sum byte
    // and 1 footer byte, so a declared length n means a frame of n + 5 bytes.
    return QJsonObject{{"header", "AA55"},      {"footer", "0D"},       {"lengthOffset", 2},
                       {"lengthSize", 1},       {"lengthCovers", "数据"}, {"checksum", "和校验"},
                       {"checksumStart", 2},    {"matchBytes", "01"},   {"matchOffset", 3},
                       {"maxFrameLength", 16},  {"fields", fields}};
}

// Length 03 covers 01 01 02, and the sum runs from the length byte on: 03 + 01 + 01 + 02 = 07.
// Changing any of these bytes means changing the sum too, or a test for another error ends in a
// checksum failure.
const QString kValidFrame = QStringLiteral("AA 55 03 01 01 02 07 0D");

// A fixture that does not read ends the whole run through qFatal, because the tests built on it
// would have no format to work with. The "unreadable format" row of hexChecks does not come
// through here; it hands its config straight to the preview.
HexFrameFormat readFormat(const QJsonObject &config)
{
    QString error;
    const std::optional<HexFrameFormat> format = readHexFrameFormat(config, &error);
    if (!format)
        qFatal("fixture format does not read: %s", qPrintable(error));
    return *format;
}

QString cell(const QTableWidget *table, int row, int column)
{
    const QTableWidgetItem *item = table->item(row, column);
    return item ? item->text() : QStringLiteral("<none>");
}

QStringList column(const QTableWidget *table, int c)
{
    QStringList out;
    for (int r = 0; r < table->rowCount(); ++r)
        out << cell(table, r, c);
    return out;
}

// Identifies rows by the key stored in column 0, independent of the displayed names. It
// dereferences the item directly, so each row must have one in column 0.
QStringList partKeys(const QTableWidget *table)
{
    QStringList out;
    for (int r = 0; r < table->rowCount(); ++r)
        out << table->item(r, 0)->data(ReceivePreview::PartKeyRole).toString();
    return out;
}

// JSON path mode reads its key from jsonPath and the other modes used here from key, so a test
// names its mode and gets the key in the matching member. Byte extraction passes an empty key and
// fills in its own members afterwards.
BindingSpec binding(const QString &mode, const QString &key)
{
    BindingSpec spec;
    spec.parseMode = mode;
    if (mode == kParseModeJsonPath)
        spec.jsonPath = key;
    else
        spec.key = key;
    return spec;
}

} // namespace

// Each test builds its own preview, so widget state does not pass from one to the next. The theme
// and the clipboard are shared by the whole process, and tests that use them set them first.
class TestReceivePreview : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this once before the first test function, so both calls take effect before any
    // preview exists.
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
    }

    // Checks the table builder without a widget: the frame is checked, decoded, and handed over
    // together with the decoded message, from which the field rows get their values.
    void validFrameRows()
    {
        const HexFrameFormat format = readFormat(lengthFormat());
        const QByteArray frame = hexToByteArray(kValidFrame);
        HexFrameParser parser(format);
        // Result 0 stands for a complete, valid frame; the numbered rows of hexChecks_data use the
        // same codes.
        QCOMPARE(int(parser.checkCompleteFrame(frame)), 0);
        // value(0) yields a default Message when nothing was decoded, so a decoding failure
        // appears as wrong row values below and not as an index out of range.
        const Message decoded = parser.decodeMessages(frame).value(0);
        const QList<FrameFieldRow> rows = frameFieldTable(format, frame, decoded, 0, false);
        QStringList keys, types, values;
        QList<qint64> offsets;
        for (const FrameFieldRow &row : rows) {
            keys << row.key;
            types << row.typeText;
            values << row.valueText;
            offsets << row.offset;
        }
        // The uint8 "len" field is shown in the length row, not as a row of its own.
        QCOMPARE(keys, QStringList({"header", "length", "identifier", "rx:1", "rx:2", "checksum", "footer"}));
        // The identifier and "kind" both start at byte 3: one byte may appear in two rows, once as
        // a frame part and once as a field.
        QCOMPARE(offsets, QList<qint64>({0, 2, 3, 3, 4, 6, 7}));
        QCOMPARE(types.at(1), QStringLiteral("uint8 · 数据长度"));
        QCOMPARE(values.at(1), QStringLiteral("3 字节"));
        // The merged row carries the index of "len" in the format's field list, which is what
        // makes the length row bindable in bindableRowsAndValueLine.
        QCOMPARE(rows.at(1).fieldIndex, 0);
        QCOMPARE(rows.at(1).fieldName, QStringLiteral("len"));
        QCOMPARE(types.at(2), QStringLiteral("匹配 01"));
        // The identifier row shows what it matched in the type column and leaves the value empty;
        // the number of that same byte is in the "rx:1" row below it.
        QCOMPARE(values.at(2), QString());
        QCOMPARE(values.at(3), QStringLiteral("1"));
        // Bytes 01 02 are read with the high byte first: 1 * 256 + 2 = 258.
        QCOMPARE(values.at(4), QStringLiteral("258"));
        QCOMPARE(types.at(5), QStringLiteral("和校验"));
        QCOMPARE(values.at(5), QStringLiteral("校验通过"));
        QCOMPARE(types.at(6), QStringLiteral("固定内容"));
    }

    // With two fields called "len" the name no longer points to one field, so the length row stays
    // a plain frame part and both fields get rows of their own.
    void repeatedNamePreventsLengthMerge()
    {
        const HexFrameFormat format = readFormat(lengthFormat(true));
        const QByteArray frame = hexToByteArray(kValidFrame);
        // An empty Message supplies no decoded values, so the fields inside the data have empty
        // texts and the out-of-range note stands out.
        const QList<FrameFieldRow> rows = frameFieldTable(format, frame, Message(), 0, false);
        QCOMPARE(rows.at(1).key, QStringLiteral("length"));
        QCOMPARE(rows.at(1).typeText, QStringLiteral("数据长度"));
        // An index of -1 marks a row that belongs to no configured field.
        QCOMPARE(rows.at(1).fieldIndex, -1);
        QStringList fieldKeys;
        for (const FrameFieldRow &row : rows) {
            // Kind 4 is the kind of the field rows; filtering on it leaves out the header, length,
            // identifier, checksum and footer.
            if (row.kind == 4)
                fieldKeys << row.key + QLatin1Char('=') + row.valueText;
        }
        // The second "len" lies on the checksum: outside the data.
        QCOMPARE(fieldKeys, QStringList({"rx:0=", "rx:1=", "rx:2=", "rx:3=超出数据范围"}));
    }

    // The three rows place a one-byte "len" exactly on the length byte and differ in type alone,
    // so position and size are not enough for a merge: the type must be the one the length field
    // has.
    void mergeNeedsLengthFieldType_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("merged");
        QTest::newRow("uint8") << "uint8" << true;
        QTest::newRow("int8") << "int8" << false;
        QTest::newRow("HEX") << "HEX" << false;
    }
    void mergeNeedsLengthFieldType()
    {
        QFETCH(QString, type);
        QFETCH(bool, merged);
        QJsonObject config = lengthFormat();
        // The list is replaced by this single field, so its index is 0 and its own row, if there
        // is one, has the key "rx:0".
        config["fields"] = QJsonArray{QJsonArray{"len", 0, 1, type}};
        const QList<FrameFieldRow> rows =
            frameFieldTable(readFormat(config), hexToByteArray(kValidFrame), Message(), 0, false);
        QCOMPARE(rows.at(1).fieldIndex == 0, merged);
        bool ownRow = false;
        for (const FrameFieldRow &row : rows)
            ownRow = ownRow || row.key == QLatin1String("rx:0");
        // The field must appear exactly once: in the length row when merged, otherwise in its own
        // row. Losing it or listing it twice fails one of the two comparisons.
        QCOMPARE(ownRow, !merged);
    }

    // A template has to offer its fields before a frame exists. First the table function is asked
    // directly, then the same is checked through the widget.
    void templateWithoutSampleListsFields()
    {
        const HexFrameFormat format = readFormat(lengthFormat());
        // The last argument asks for the template listing. There is no frame, so there are no
        // header, length or checksum rows, and "len" is listed as a field because it has no length
        // row to merge into.
        const QList<FrameFieldRow> rows = frameFieldTable(format, QByteArray(), Message(), 3, true);
        QCOMPARE(rows.size(), 3);
        for (const FrameFieldRow &row : rows) {
            QCOMPARE(row.kind, 4);
            QCOMPARE(row.valueText, QString());
            QCOMPARE(row.length, 0);
        }

        // The constructor flag selects the HEX kind; the text and JSON tests pass false.
        ReceivePreview preview(true);
        preview.setTemplateMode();
        preview.setSettings(lengthFormat(), std::nullopt, false, false);
        preview.setSampleText(QString());
        QCOMPARE(column(preview.fieldTable(), 0), QStringList({"len", "kind", "temp"}));
        // Column 4 holds the value text, which stays empty while there is no sample to read from.
        QCOMPARE(column(preview.fieldTable(), 4), QStringList({"", "", ""}));
        // Without template mode an empty sample hides the table, as the "empty sample" row of
        // hexChecks shows.
        QVERIFY(!preview.fieldTable()->isHidden());
    }

    // The number at the start of a row name is the frame check result it provokes. Each broken
    // sample is otherwise consistent, so the expected message can come from one cause.
    void hexChecks_data()
    {
        QTest::addColumn<QJsonObject>("config");
        QTest::addColumn<QString>("sample");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("colour");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("currentKey");

        // These are the colours of the light theme, compared with lightColor(), so the theme in
        // force does not matter here.
        const QString green = QStringLiteral("#0f6d3c");
        const QString grey = QStringLiteral("#545454");
        const QString red = QStringLiteral("#c42b1c");
        const QStringList all{"header", "length", "identifier", "rx:1", "rx:2", "checksum", "footer"};
        QTest::newRow("0 valid") << lengthFormat() << kValidFrame << "解析通过 · 8 字节" << green << all << "";
        QTest::newRow("1 header") << lengthFormat() << "AB 55 03 01 01 02 07 0D" << "帧头不匹配" << red
                                  << QStringList() << "";
        // The sum is adjusted along with the identifier, 03 + 02 + 01 + 02 = 08, which leaves the
        // identifier as the one thing wrong.
        QTest::newRow("2 identifier") << lengthFormat() << "AA 55 03 02 01 02 08 0D" << "命令字不匹配" << red
                                      << QStringList() << "";
        // A declared length of 4 means 4 + 5 = 9 bytes, but 8 arrived. The rows stop at the
        // identifier, since the positions of what follows depend on the doubtful length.
        QTest::newRow("3 declared other length")
            << lengthFormat() << "AA 55 04 01 01 02 07 0D" << "整帧长度不符 · 收到 8 B · 应为 9 B" << red
            << QStringList({"header", "length", "identifier"}) << "length";
        // 0x20 declares 32 data bytes, so the frame would be 32 + 5 = 37 bytes against a limit of
        // 16. The 8 received bytes do not fit that length either, so the case also fixes that the
        // limit message takes precedence.
        QTest::newRow("3 declared over the limit")
            << lengthFormat() << "AA 55 20 01 01 02 07 0D" << "整帧长度超限 · 声明 37 B · 模板上限 16 B" << red
            << QStringList({"header", "length", "identifier"}) << "length";
        QTest::newRow("4 footer") << lengthFormat() << "AA 55 03 01 01 02 07 0E" << "帧尾不匹配" << red
                                  << QStringList() << "";
        // The frame has 5 bytes and the sum is to start at byte 6, so there is nothing to add up.
        // No length field is used, which keeps the length checks out of the way.
        QTest::newRow("5 checksum start")
            << QJsonObject{{"header", "AA"}, {"footer", "0D"}, {"checksum", "和校验"}, {"checksumStart", 6}}
            << "AA 01 02 03 0D" << "校验起点超出了数据范围" << red << QStringList() << "";
        // The stored sum is 08 and the computed one 07. The parts can still be located, so the
        // whole table stays and the checksum row becomes the current one.
        QTest::newRow("6 checksum") << lengthFormat() << "AA 55 03 01 01 02 08 0D" << "解析未通过 · 8 字节" << red
                                    << all << "checksum";
        QTest::newRow("invalid HEX") << lengthFormat() << "AA ZZ" << "示例中含有无效的 HEX 字符" << red
                                     << QStringList() << "";
        QTest::newRow("empty sample") << lengthFormat() << "" << "输入一帧报文以查看解析结果" << grey
                                      << QStringList() << "";
        // An empty footer with no other way to find the end of a frame is refused when the format
        // is read. That message becomes the status although the sample itself is well formed.
        QTest::newRow("unreadable format")
            << QJsonObject{{"header", "AA"}, {"footer", ""}} << kValidFrame
            << "HEX 帧需要帧尾、长度字段、固定帧长或空闲超时之一来分帧" << red << QStringList() << "";
    }
    void hexChecks()
    {
        QFETCH(QJsonObject, config);
        QFETCH(QString, sample);
        QFETCH(QString, status);
        QFETCH(QString, colour);
        QFETCH(QStringList, keys);
        QFETCH(QString, currentKey);

        ReceivePreview preview(true);
        preview.setSettings(config, std::nullopt, false, false);
        preview.setSampleText(sample);
        QCOMPARE(preview.statusLabel()->text(), status);
        QCOMPARE(preview.statusLabel()->lightColor().name(), colour);
        QCOMPARE(partKeys(preview.fieldTable()), keys);
        // The table is visible exactly when it has rows, so no failure may leave an empty grid
        // behind.
        QCOMPARE(preview.fieldTable()->isHidden(), keys.isEmpty());
        // currentRow() is -1 when no row is current, which the next line turns into the empty key
        // of the data rows. Otherwise the current row is the part that failed.
        const int current = preview.fieldTable()->currentRow();
        QCOMPARE(current >= 0 ? partKeys(preview.fieldTable()).at(current) : QString(), currentKey);
        // This prefix is used by the checksum failure, where the table survives and its value
        // column has to name the reason.
        if (status.startsWith(QStringLiteral("解析未通过")))
            QCOMPARE(cell(preview.fieldTable(), current, 4), QStringLiteral("校验值不匹配"));
        // The byte view holds the sample and is shown only for one.
        QCOMPARE(preview.bytesView()->bytes(), hexToBytes(sample).value_or(QByteArray()));
    }

    // The background of existing cells must change with the theme, without new settings or a new
    // sample.
    void hexCellsFollowTheTheme()
    {
        // The theme manager is a single shared instance, so the test picks its starting theme
        // itself and returns to light at the end for the tests that follow.
        SableQt::ThemeManager::instance()->setTheme(SableQt::Theme::Light);
        ReceivePreview preview(true);
        preview.setSettings(lengthFormat(), std::nullopt, false, false);
        preview.setSampleText(kValidFrame);
        // The pointer is read again after the switch. The preview must therefore recolour its
        // items in place; rebuilding the table would delete this item and leave the pointer
        // dangling.
        const QTableWidgetItem *header = preview.fieldTable()->item(0, 3);
        QCOMPARE(header->background().color().name(), QStringLiteral("#d7effa"));
        SableQt::ThemeManager::instance()->setTheme(SableQt::Theme::Dark);
        QCOMPARE(header->background().color().name(), QStringLiteral("#244956"));
        // A field row keeps its own tint: field 2 in the dark field colours.
        const int temp = partKeys(preview.fieldTable()).indexOf("rx:2");
        // framePartColor() is called after the switch, so the expected tint is the dark one too.
        QCOMPARE(preview.fieldTable()->item(temp, 3)->background().color(), framePartColor(FramePartKind::Field, 2));
        SableQt::ThemeManager::instance()->setTheme(SableQt::Theme::Light);
    }

    // The label carries a light and a dark colour side by side, so the dark one can be compared
    // without switching the theme.
    void statusColoursFollowTheTheme_data()
    {
        QTest::addColumn<QString>("sample");
        QTest::addColumn<bool>("raw");
        QTest::addColumn<QString>("dark");
        QTest::newRow("valid") << kValidFrame << false << "#72d499";
        QTest::newRow("raw bytes") << "01 02" << true << "#c4c4c4";
        QTest::newRow("failed") << "AA" << false << "#ff99a4";
    }
    void statusColoursFollowTheTheme()
    {
        QFETCH(QString, sample);
        QFETCH(bool, raw);
        QFETCH(QString, dark);
        ReceivePreview preview(true);
        // With the last flag set the sample is treated as plain bytes: the status gives just their
        // count, in grey, and "01 02" is not reported as a broken frame.
        preview.setSettings(lengthFormat(), std::nullopt, false, raw);
        preview.setSampleText(sample);
        QCOMPARE(preview.statusLabel()->darkColor().name(), dark);
        if (raw) {
            QCOMPARE(preview.statusLabel()->text(), QStringLiteral("样例报文 · 2 字节"));
            QVERIFY(preview.fieldTable()->isHidden());
        }
    }

    // Follows one binding through the preview: the name "temp" leads to its row, its bytes, the
    // value line and the selection.
    void bindableRowsAndValueLine()
    {
        ReceivePreview preview(true);
        preview.setSettings(lengthFormat(), binding(kParseModeKeyValue, "temp"), false, false);
        preview.setSampleText(kValidFrame);
        QTableWidget *table = preview.fieldTable();
        const int row = partKeys(table).indexOf("rx:2");
        // The order is header, length, identifier, "kind", "temp", so the bound value is in row 4,
        // while its index in the field list is 2. The two numbers must not be mixed up.
        QCOMPARE(preview.valueRow(), row);
        QVERIFY(table->item(row, 0)->font().bold());
        // The marking is also given as an accessible description, because a screen reader does not
        // convey the bold font.
        QCOMPARE(table->item(row, 0)->data(Qt::AccessibleDescriptionRole).toString(), QStringLiteral("当前取值字段"));
        QCOMPARE(preview.valueLabel()->text(), QStringLiteral("当前取值 · temp · 样例值 258"));
        // "temp" is configured at offset 2 behind the 2-byte header, so the highlight starts at
        // frame byte 4 and covers 2 bytes.
        QCOMPARE(preview.bytesView()->highlightStart(), 4);
        QCOMPARE(preview.bytesView()->highlightLength(), 2);

        table->setCurrentCell(row, 0);
        QCOMPARE(preview.currentField()->key, QStringLiteral("temp"));
        QCOMPARE(preview.currentFieldIndex(), 2);
        // The merged length row is bindable as "len"; the header is a frame part.
        table->setCurrentCell(1, 0);
        QCOMPARE(preview.currentField()->key, QStringLiteral("len"));
        QCOMPARE(preview.currentFieldIndex(), 0);
        table->setCurrentCell(0, 0);
        QVERIFY(!preview.currentField());
        QCOMPARE(preview.currentFieldIndex(), -1);
        QCOMPARE(preview.bytesView()->selectedKey(), QStringLiteral("header"));

        // An index of -1 leaves the current row alone; it does not clear the selection, which
        // would lose the header row chosen above.
        preview.selectFieldIndex(-1);
        QCOMPARE(table->currentRow(), 0);
        preview.selectFieldIndex(2);
        QCOMPARE(table->currentRow(), row);

        // A frame that fails its checksum offers nothing to bind.
        preview.setSampleText(QStringLiteral("AA 55 03 01 01 02 08 0D"));
        for (int r = 0; r < table->rowCount(); ++r)
            QVERIFY(table->item(r, 0)->data(ReceivePreview::FieldKeyRole).toString().isEmpty());
        // The bytes of "temp" are unchanged, yet no value is given: a failed checksum makes the
        // whole frame unfit as a source.
        QCOMPARE(preview.valueLabel()->text(), QStringLiteral("当前取值 · temp · 样例没有有效取值"));
    }

    // The incomplete expression "value +" appears twice, so strict mode is the only difference
    // between the last two rows. Lenient mode adds that the original value is shown; strict mode
    // just reports the failure.
    void conversionTexts_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<bool>("strict");
        QTest::addColumn<QString>("text");
        // 258 / 10 = 25.8, so the division must not be done in integers.
        QTest::newRow("converted") << "value / 10" << false << "当前取值 · temp · 样例值 258 → 25.8";
        QTest::newRow("failed, strict") << "value +" << true << "当前取值 · temp · 样例值 258 · 换算失败";
        QTest::newRow("failed, lenient") << "value +" << false << "当前取值 · temp · 样例值 258 · 换算失败，显示原值";
    }
    void conversionTexts()
    {
        QFETCH(QString, expression);
        QFETCH(bool, strict);
        QFETCH(QString, text);
        BindingSpec spec = binding(kParseModeKeyValue, "temp");
        spec.expression = expression;
        ReceivePreview preview(true);
        // The third argument is the strict flag, which the tests without an expression leave at
        // false.
        preview.setSettings(lengthFormat(), spec, strict, false);
        preview.setSampleText(kValidFrame);
        QCOMPARE(preview.valueLabel()->text(), text);
    }

    // This binding names no field but reads bytes directly, so the value line describes it by
    // position.
    void byteExtractionBinding()
    {
        BindingSpec spec = binding(kParseModeHexBytes, QString());
        // The offset counts from behind the binding's own header: AA 55 takes bytes 0 and 1, so
        // offset 2 is frame byte 4, and the uint16 covers bytes 4 and 5.
        spec.byteOffset = 2;
        spec.dataType = "uint16";
        spec.frameHeader = QByteArray::fromHex("AA55");
        ReceivePreview preview(true);
        preview.setSettings(lengthFormat(), spec, false, false);
        preview.setSampleText(QString());
        QVERIFY(!preview.valueLabel()->isHidden());
        // Without a frame the position cannot be given, so the line falls back to a general label
        // but stays visible.
        QCOMPARE(preview.valueLabel()->text(), QStringLiteral("当前取值 · 手动取值 · 样例没有有效取值"));
        preview.setSampleText(kValidFrame);
        QCOMPARE(preview.valueLabel()->text(), QStringLiteral("当前取值 · 整帧字节 4–5 · 样例值 258"));
        QCOMPARE(preview.bytesView()->highlightStart(), 4);
    }

    // Follows one sample through its two states: generated, when the preview may replace it, and
    // typed, when it belongs to the user and must survive changes of the configuration.
    void generatedAndTypedSamples()
    {
        ReceivePreview preview(true);
        QSignalSpy edited(&preview, &ReceivePreview::sampleEdited);
        preview.setSettings(lengthFormat(), std::nullopt, false, false);
        preview.regenerateSample();
        QVERIFY(preview.isSampleGenerated());
        // The editor shows the generated text, but sampleText() stays empty, so a caller that
        // stores it does not save generated text as if the user had entered it.
        QCOMPARE(preview.sampleText(), QString());
        QCOMPARE(edited.count(), 0);
        // Read from the editor, because sampleText() does not give out a generated sample.
        const QString generated = preview.sampleEdit()->toPlainText();
        QCOMPARE(preview.statusLabel()->text(), QStringLiteral("解析通过 · %1 字节").arg(hexToByteArray(generated).size()));

        // The same configuration keeps the generated sample; a changed one makes a new one.
        preview.setSettings(lengthFormat(), std::nullopt, false, false);
        QCOMPARE(preview.sampleEdit()->toPlainText(), generated);
        QVERIFY(preview.isSampleGenerated());
        QJsonObject longer = lengthFormat();
        // The last field now ends at offset 2 + 4 = 6 where it ended at 4 before, so the old
        // sample is too short for the new fields.
        longer["fields"] = QJsonArray{QJsonArray{"kind", 1, 1, "uint8"}, QJsonArray{"wide", 2, 4, "uint32"}};
        preview.setSettings(longer, std::nullopt, false, false);
        QVERIFY(preview.isSampleGenerated());
        QVERIFY(preview.sampleEdit()->toPlainText() != generated);
        QCOMPARE(preview.clickedByte(), QByteArray());

        // Typing makes it the user's: it is handed back and no longer replaced.
        QTest::keyClick(preview.sampleEdit(), Qt::Key_End);
        QTest::keyClicks(preview.sampleEdit(), QStringLiteral(" 00"));
        QVERIFY(!preview.isSampleGenerated());
        // Several characters are typed, so the test asks for at least one signal and not for an
        // exact count.
        QVERIFY(edited.count() > 0);
        const QString typed = preview.sampleText();
        QVERIFY(typed.endsWith(QStringLiteral(" 00")));
        // The preview last had the longer format, so this is a real change of configuration; a
        // generated sample would be replaced here.
        preview.setSettings(lengthFormat(), std::nullopt, false, false);
        QCOMPARE(preview.sampleText(), typed);
    }

    // The signal carries the sample as it was before the paste, which lets a receiver bring back
    // what was overwritten.
    void pasteReportsThePreviousSample()
    {
        ReceivePreview preview(true);
        QSignalSpy pasted(&preview, &ReceivePreview::samplePasted);
        preview.setSettings(lengthFormat(), std::nullopt, false, false);
        preview.regenerateSample();
        QApplication::clipboard()->setText(kValidFrame);
        // Selecting the whole text makes the paste replace it; otherwise the frame would be
        // inserted into the generated one.
        preview.sampleEdit()->selectAll();
        preview.sampleEdit()->paste();
        QCOMPARE(pasted.count(), 1);
        // The text replaced here was generated, so it is reported as empty, in line with
        // sampleText().
        QCOMPARE(pasted.at(0).at(0).toString(), QString());
        QCOMPARE(preview.sampleText(), kValidFrame);

        // A second paste over the user's own sample reports it.
        QApplication::clipboard()->setText(QStringLiteral("AA"));
        preview.sampleEdit()->selectAll();
        preview.sampleEdit()->paste();
        QCOMPARE(pasted.count(), 2);
        QCOMPARE(pasted.at(1).at(0).toString(), kValidFrame);
    }

    void bytesClickedInTemplateMode()
    {
        ReceivePreview preview(true);
        preview.setTemplateMode();
        QSignalSpy selection(&preview, &ReceivePreview::selectionChanged);
        preview.setSettings(lengthFormat(), std::nullopt, false, false);
        preview.setSampleText(kValidFrame);
        // Settings and sample may change the selection as well, so earlier signals are dropped and
        // the count below belongs to the click.
        selection.clear();
        preview.bytesView()->clickByte(5);
        QVERIFY(selection.count() >= 1);
        // Byte 5 is the second byte of "temp". The click marks just this one byte, while the row
        // selected is that of the whole field at bytes 4 and 5.
        QCOMPARE(preview.clickedByte(), QByteArray::fromHex("02"));
        QCOMPARE(preview.bytesView()->highlightStart(), 5);
        QCOMPARE(preview.bytesView()->highlightLength(), 1);
        // A click on a part selects its row.
        QCOMPARE(partKeys(preview.fieldTable()).at(preview.fieldTable()->currentRow()), QStringLiteral("rx:2"));

        // With a value binding a click marks nothing.
        ReceivePreview bound(true);
        bound.setTemplateMode();
        bound.setSettings(lengthFormat(), binding(kParseModeKeyValue, "kind"), false, false);
        bound.setSampleText(kValidFrame);
        bound.bytesView()->clickByte(6);
        // The highlight stays on "kind" at byte 3, the bound value, although the clicked byte 07
        // is still reported.
        QCOMPARE(bound.bytesView()->highlightStart(), 3);
        QCOMPARE(bound.clickedByte(), QByteArray::fromHex("07"));

        // Outside template mode a click marks nothing either.
        ReceivePreview plain(true);
        plain.setSettings(lengthFormat(), std::nullopt, false, false);
        plain.setSampleText(kValidFrame);
        plain.bytesView()->clickByte(6);
        QCOMPARE(plain.bytesView()->highlightLength(), 0);
    }

    // The last field decides the payload size: offset 254 plus 2 bytes gives 256, which is still
    // generated, and offset 255 gives 257, which is not.
    void generatedPayloadLimit_data()
    {
        QTest::addColumn<int>("fieldOffset");
        QTest::addColumn<bool>("empty");
        QTest::newRow("payload 256") << 254 << false;
        QTest::newRow("payload 257") << 255 << true;
    }
    void generatedPayloadLimit()
    {
        QFETCH(int, fieldOffset);
        QFETCH(bool, empty);
        // The frame limit of 4096 is far above both sizes, so an empty result comes from the
        // payload limit of the generator.
        const QJsonObject config{{"header", "AA"}, {"footer", "0D"}, {"maxFrameLength", 4096},
                                 {"fields", QJsonArray{QJsonArray{"far", fieldOffset, 2, "uint16"}}}};
        const QByteArray frame = templateSampleFrame(readFormat(config), config);
        QCOMPARE(frame.isEmpty(), empty);
        // One header byte, 256 payload bytes and one footer byte give 258; no checksum is
        // configured.
        if (!empty)
            QCOMPARE(frame.size(), 1 + 256 + 1);
    }

    void generatedFrameParses_data()
    {
        QTest::addColumn<QJsonObject>("config");
        QTest::addColumn<QString>("expected");
        // Of the 6 bytes the header takes 1 and the CRC 2, which leaves 3 data bytes to fill. The
        // empty footer is accepted because the fixed length ends the frame.
        QJsonObject fixed{{"header", "AA"}, {"footer", ""}, {"fixedLength", 6}, {"checksum", "CRC16-Modbus"}};
        // Counting bytes 01 02 03 over the payload with the length field's place, the
        // identifier 01 at frame byte 3, then the length field's byte taken out again.
        QTest::newRow("length field, identifier, sum") << lengthFormat() << "AA 55 03 01 03 00 07 0D";
        // CRC-16/MODBUS of AA 01 02 03 is 0x5D31 (crcmod), written big-endian.
        QTest::newRow("fixed length, CRC") << fixed << "AA 01 02 03 5D 31";
        // The defaults replace the filler: 500 is 0x01F4, and the sum becomes 03 + 01 + 01 + F4 =
        // F9.
        QJsonObject defaults = lengthFormat();
        defaults["sendDefaults"] = QJsonObject{{"temp", "500"}, {"kind", "1"}};
        QTest::newRow("send defaults") << defaults << "AA 55 03 01 01 F4 F9 0D";
    }
    void generatedFrameParses()
    {
        QFETCH(QJsonObject, config);
        QFETCH(QString, expected);
        const HexFrameFormat format = readFormat(config);
        const QByteArray frame = templateSampleFrame(format, config);
        QCOMPARE(bytesToHex(frame, true), expected);
        // The receiving parser must accept the generated frame as well, so generator and parser
        // cannot drift apart in how they place the length or the checksum.
        QCOMPARE(int(HexFrameParser(format).checkCompleteFrame(frame)), 0);
    }

    // Both samples share one set of expectations: a trailing terminator must neither add an empty
    // row nor end up in the value of "b".
    void textSamples_data()
    {
        QTest::addColumn<QString>("sample");
        QTest::newRow("without terminator") << "a=1,b=2";
        QTest::newRow("with terminator") << "a=1,b=2\n";
    }
    void textSamples()
    {
        QFETCH(QString, sample);
        ReceivePreview preview(false);
        // Taken before any settings, so the later comparison needs no fixed colour value.
        const QString before = preview.statusLabel()->lightColor().name();
        preview.setSettings(QJsonObject{{"separator", ","}, {"terminator", "\n"}}, binding(kParseModeKeyValue, "b"),
                            false, false);
        preview.setSampleText(sample);
        QCOMPARE(column(preview.fieldTable(), 0), QStringList({"a", "b"}));
        QCOMPARE(column(preview.fieldTable(), 1), QStringList({"1", "2"}));
        QCOMPARE(preview.statusLabel()->text(), QStringLiteral("解析出 2 个字段或路径"));
        QCOMPARE(preview.valueLabel()->text(), QStringLiteral("当前取值 · b · 样例值 2"));
        QCOMPARE(preview.valueRow(), 1);
        // The text preview never colours its status.
        QCOMPARE(preview.statusLabel()->lightColor().name(), before);
        // Field indexes refer to the field list of a HEX format, so text rows have none.
        QCOMPARE(preview.currentFieldIndex(), -1);
    }

    // The sample holds "x.y" as a nested value and "a.b" as one key with a dot. They look alike in
    // the table and have to be told apart by their flags.
    void jsonPathsAndKeys()
    {
        ReceivePreview preview(false);
        preview.setSettings(QJsonObject(), binding(kParseModeJsonPath, "x.y"), false, false);
        preview.setSampleText(QStringLiteral("{\"x\": {\"y\": 5}, \"a.b\": 1}"));
        QTableWidget *table = preview.fieldTable();
        const QStringList keys = column(table, 0);
        QVERIFY(keys.contains("x.y"));
        QVERIFY(keys.contains("a.b"));
        QCOMPARE(cell(table, preview.valueRow(), 0), QStringLiteral("x.y"));
        QCOMPARE(preview.valueLabel()->text(), QStringLiteral("当前取值 · x.y · 样例值 5"));
        table->setCurrentCell(keys.indexOf("x.y"), 0);
        QCOMPARE(preview.currentField()->isPath, true);
        // A top-level key with a dot is no JSON path.
        const int dotted = keys.indexOf("a.b");
        // Taken as a path, "a.b" would mean "b" inside "a", which this sample does not contain.
        QCOMPARE(table->item(dotted, 0)->data(ReceivePreview::PathEligibleRole).toBool(), false);

        // In the text kind there is no sample to generate: nothing happens at all.
        QSignalSpy selection(&preview, &ReceivePreview::selectionChanged);
        preview.regenerateSample();
        QCOMPARE(selection.count(), 0);

        preview.setSampleText(QString());
        QCOMPARE(preview.statusLabel()->text(), QStringLiteral("未解析出字段"));
    }
};

// The tests use widgets and the clipboard, so this main creates a QApplication. The test class is
// declared in a .cpp file, which is why its moc output is included at the end.
QTEST_MAIN(TestReceivePreview)
#include "tst_receivepreview.moc"
