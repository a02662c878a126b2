/*
 * Checks a sample typed into a receive preview and pushes the result into its widgets. A HEX
 * sample is decoded to bytes, run through the frame parser, turned into a table of frame parts and
 * fields sorted by offset, and that one list feeds both the byte view and the field table. A text
 * sample goes through a line parser, and its keys and paths become table rows. Both checks finish
 * by marking the row the value binding reads, if there is one, and passing the extracted value to
 * the value label. The parser's numeric check result steers the HEX path: it decides which parts
 * are listed, whether fields can be bound and which row gets the focus.
 */
#include "gui/preview/receivesamplecheck.h"

#include "core/binding/bindingobject.h"
#include "core/binding/valueconversion.h"
#include "core/command/commandencoder.h"
#include "core/common/message.h"
#include "core/i18n/translator.h"
#include "core/parsing/frameencoder.h"
#include "core/parsing/hexframeformat.h"
#include "core/parsing/hexframeparser.h"
#include "core/parsing/hextext.h"
#include "core/parsing/parserfactory.h"
#include "core/parsing/textcodec.h"
#include "core/project/frametemplates.h"
#include "gui/frame/framebytesview.h"
#include "gui/frame/framecoverage.h"
#include "gui/frame/framediagram.h"
#include "gui/preview/receivepreview.h"
#include "kit/components/basic/label.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QPoint>
#include <QTableWidget>
#include <algorithm>

namespace vtl {

namespace {

// Upper limit in bytes for a generated payload; a format that needs more gets an empty sample
// instead of a huge one.
constexpr int kMaxGeneratedPayload = 256;

// These numbers travel as plain ints in FrameFieldRow, FramePart and the colour role. They start
// at 1 so that checkHexSample can use 0 for "no row to focus".
enum RowKind { KindHeader = 1, KindLength = 2, KindIdentifier = 3, KindField = 4, KindChecksum = 5, KindFooter = 6 };

// The fixed parts of a frame of n bytes, in the order the byte views number them.
QList<FrameFieldRow> fixedParts(const HexFrameLayout &layout, qint64 n)
{
    // A part the format does not use is still added, with length 0, so partIndex stays 0 to 3 for
    // header, length, checksum and footer. Callers must drop the empty ones.
    QList<FrameFieldRow> parts;
    auto add = [&parts](const char *key, const char *label, qint64 start, qint64 length, int kind) {
        FrameFieldRow row;
        row.key = QString::fromLatin1(key);
        row.name = translateText(label);
        row.offset = start;
        row.length = length;
        row.kind = kind;
        row.partIndex = int(parts.size());
        parts.append(row);
    };
    add("header", "帧头", 0, layout.headerSize, KindHeader);
    add("length", "长度", layout.lengthOffset, layout.lengthSize, KindLength);
    // Checksum and footer are located from the end of the frame: with n = 12, a 2-byte checksum
    // and a 1-byte footer, they start at 9 and 11. The result is only meaningful when n is the
    // true frame length.
    add("checksum", "校验", n - layout.checksumSize - layout.footerSize, layout.checksumSize, KindChecksum);
    add("footer", "帧尾", n - layout.footerSize, layout.footerSize, KindFooter);
    return parts;
}

bool isLengthFieldType(const QString &type, qint64 lengthSize)
{
    // Only unsigned types exactly as wide as the length part qualify, so a signed or wider field
    // over the same bytes keeps its own row.
    return (lengthSize == 1 && type == QLatin1String("uint8")) || (lengthSize == 2 && type == QLatin1String("uint16"));
}

QString offsetText(qint64 offset, qint64 span)
{
    // Both ends are inclusive: offset 3 with span 2 gives "3–4". A span of 1 or 0 gives just "3".
    if (span > 1)
        return QString::number(offset) + QStringLiteral("–") + QString::number(offset + span - 1);
    return QString::number(offset);
}

const QColor kValidLight(0x0F, 0x6D, 0x3C);
const QColor kValidDark(0x72, 0xD4, 0x99);
const QColor kNeutralLight(0x54, 0x54, 0x54);
const QColor kNeutralDark(0xC4, 0xC4, 0xC4);
const QColor kErrorLight(0xC4, 0x2B, 0x1C);
const QColor kErrorDark(0xFF, 0x99, 0xA4);

} // namespace

// Builds the rows in three steps: fixed parts, then the identifier, then the configured fields,
// and sorts them by offset at the end. checkResult is the parser's result for this frame, and
// decoded is read only when it is 0. With showAllFields the fields are listed even if the frame is
// incomplete or too short for them.
QList<FrameFieldRow> frameFieldTable(const HexFrameFormat &format, const QByteArray &frame, const Message &decoded,
                                     int checkResult, bool showAllFields)
{
    // Result 0 is a pass and 6 a checksum mismatch; in both the frame's extent is accepted, so
    // positions counted from its end can be used. Any other result shows only what can be located
    // from the front.
    const bool complete = checkResult == 0 || checkResult == 6;
    const HexFrameLayout layout = format.layout();
    const qint64 n = frame.size();
    QList<FrameFieldRow> rows;
    int lengthRow = -1;

    for (FrameFieldRow part : fixedParts(layout, n)) {
        // Skips unused parts and those reaching outside the sample, which also keeps the read of
        // the length bytes below within the frame. An empty frame loses every fixed part here.
        if (part.length <= 0 || part.offset < 0 || part.offset + part.length > n)
            continue;
        if (!complete && part.kind != KindHeader && part.kind != KindLength)
            continue;
        if (part.kind == KindLength) {
            const QStringList &covers = lengthCoverOptions();
            part.typeText = layout.lengthCovers == 0 || layout.lengthCovers >= covers.size()
                ? translateText("数据长度")
                : QCoreApplication::translate("vtl", covers.at(layout.lengthCovers).toUtf8().constData());
            // Byte order matters only for a length of several bytes: 00 0A reads as 10 in
            // big-endian order and as 2560 in little-endian.
            const quint64 value = readUnsignedBytes(frame.constData() + part.offset, int(part.length),
                                                    part.length > 1 && format.lengthLittleEndian);
            part.valueText = translateText("%1 字节").arg(value);
            // This index is used to merge a field into the length row. It holds because rows are
            // only appended until the final sort, which invalidates it.
            lengthRow = int(rows.size());
        } else if (part.kind == KindChecksum) {
            const QStringList &names = checksumNames();
            if (layout.checksumKind >= 0 && layout.checksumKind < names.size())
                part.typeText = QCoreApplication::translate("vtl", names.at(layout.checksumKind).toUtf8().constData());
            part.valueText = checkResult != 0 ? translateText("校验值不匹配") : translateText("校验通过");
        } else {
            part.typeText = translateText("固定内容");
        }
        rows.append(part);
    }

    // Exclusive end of the data area. A complete 12-byte frame with a 2-byte checksum and a 1-byte
    // footer gives 9; an incomplete one gives 12, as no tail can be told apart from data.
    const qint64 dataEnd = n - (complete ? layout.checksumSize + layout.footerSize : 0);

    // matchOffset counts from the start of the frame, unlike field offsets, which count from the
    // end of the header. The row appears only if all match bytes lie inside the data area, and its
    // value text stays empty when they match.
    if (!format.matchBytes.isEmpty() && dataEnd >= qint64(format.matchOffset) + format.matchBytes.size()) {
        FrameFieldRow row;
        row.key = QStringLiteral("identifier");
        row.name = translateText("命令字");
        row.offset = format.matchOffset;
        row.length = format.matchBytes.size();
        row.kind = KindIdentifier;
        row.typeText = translateText("匹配 %1").arg(bytesToHex(format.matchBytes, true));
        if (frame.mid(format.matchOffset, format.matchBytes.size()) != format.matchBytes)
            row.valueText = translateText("命令字不匹配");
        rows.append(row);
    }

    if (complete || showAllFields) {
        bool merged = false;
        for (int i = 0; i < format.fields.size(); ++i) {
            const HexField &field = format.fields.at(i);
            // With a 2-byte header, a field at offset 1 starts at frame byte 3.
            const qint64 offset = layout.headerSize + field.offset;
            const qint64 length = field.length;
            const bool fits = offset + length <= dataEnd;
            // The count includes the field itself, so 1 means no other field shares its name.
            // Decoded values are looked up by name, so a shared name could not identify this
            // field.
            const bool unique = std::count_if(format.fields.cbegin(), format.fields.cend(), [&field](const HexField &f) {
                                    return f.name == field.name;
                                }) == 1;
            // A field that reads exactly the length bytes, with the same width and byte order, is
            // folded into the length row rather than listed twice. That row keeps its "length" key
            // and kind but gains the field's index and name, so it can still be selected and bound
            // as a field. At most one field is merged; a second one over the same bytes gets its
            // own row.
            if (!merged && lengthRow >= 0 && fits && !field.name.isEmpty() && offset == layout.lengthOffset
                && length == layout.lengthSize && isLengthFieldType(field.type, layout.lengthSize)
                && (layout.lengthSize == 1 || field.littleEndian == format.lengthLittleEndian) && unique) {
                FrameFieldRow &row = rows[lengthRow];
                row.typeText = field.type + QStringLiteral(" · ") + row.typeText;
                row.fieldIndex = i;
                row.fieldLength = int(length);
                row.fieldName = field.name;
                merged = true;
                continue;
            }
            FrameFieldRow row;
            row.key = QStringLiteral("rx:%1").arg(i);
            row.name = field.name;
            row.offset = offset;
            // Length 0 means no bytes to show or bind, while fieldLength keeps the configured size
            // so the offset column can still show the intended range.
            row.length = fits && complete ? length : 0;
            row.kind = KindField;
            row.partIndex = i;
            row.typeText = field.type;
            row.fieldIndex = i;
            row.fieldLength = int(length);
            row.fieldName = field.name;
            // The else branch is reached only for a complete frame that is too short for the
            // field, outside template mode. In template mode such a field stays listed with no
            // out-of-range text.
            if ((fits && complete) || showAllFields) {
                if (checkResult == 0 && decoded.contains(field.name))
                    row.valueText = valueToText(decoded.value(field.name));
            } else {
                row.valueText = translateText("超出数据范围");
            }
            rows.append(row);
        }
    }

    // Stability keeps the insertion order for equal offsets: fixed parts, then the identifier,
    // then fields in configuration order.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const FrameFieldRow &a, const FrameFieldRow &b) { return a.offset < b.offset; });
    return rows;
}

// Builds a sample frame that should satisfy the format, or returns an empty array when the payload
// size is out of bounds or encoding fails. It first works out a payload size that covers every
// configured position, then encodes either the template's send defaults or a counting pattern.
QByteArray templateSampleFrame(const HexFrameFormat &format, const QJsonObject &parserConfig)
{
    const HexFrameLayout layout = format.layout();
    qint64 payloadLength = 0;
    if (format.fixedLength > 0) {
        payloadLength = format.fixedLength - layout.checksumSize - layout.footerSize - layout.headerSize;
    } else {
        // Starting from 3 bytes, the payload grows until the length position, checksum start,
        // every field and the match bytes fit. Field offsets count the length bytes, which are not
        // payload: a field at offset 5 of 2 bytes with a 1-byte length needs 5 + 2 - 1 = 6.
        payloadLength = 3;
        payloadLength = std::max(payloadLength, layout.lengthOffset - layout.headerSize);
        payloadLength = std::max(payloadLength, layout.checksumStart - layout.lengthSize - layout.headerSize);
        for (const HexField &field : format.fields)
            payloadLength = std::max(payloadLength, qint64(field.offset) + field.length - layout.lengthSize);
        const qint64 prefix = std::max<qint64>(layout.headerSize, qint64(format.matchOffset) + format.matchBytes.size());
        payloadLength = std::max(payloadLength, prefix - layout.lengthSize - layout.headerSize);
    }
    // Negative when the fixed length is smaller than the header, checksum and footer together.
    if (payloadLength < 0 || payloadLength > kMaxGeneratedPayload)
        return QByteArray();

    const QJsonValue defaults = parserConfig.value(QStringLiteral("sendDefaults"));
    if (!defaults.isObject() || defaults.toObject().isEmpty()) {
        // The body temporarily includes room for the length bytes, so positions after the header
        // agree with those in the finished frame while the match bytes are placed. That room is
        // cut out again below, before encodeFrame gets the body.
        QByteArray body(payloadLength + layout.lengthSize, '\0');
        for (qint64 i = 0; i < payloadLength; ++i)
            body[i] = char(i + 1);
        placeMatchBytes(body, QByteArray(), format);
        if (layout.lengthSize > 0) {
            // Position of the length bytes relative to the body, which starts right after the
            // header. A length lying inside the header gives a negative number and no sample.
            const qint64 at = layout.lengthOffset - layout.headerSize;
            if (at < 0 || at > body.size())
                return QByteArray();
            body.remove(at, layout.lengthSize);
        }
        return encodeFrame(body, format.header, format.footer, parserConfig).value_or(QByteArray());
    }
    const CommandResult result = CommandEncoder::templateDefaultsFrame(parserConfig);
    return result.command ? result.command->bytes : QByteArray();
}

// Refills the table from rows and keeps the user's selection where possible. Table row r always
// shows rows[r], which checkHexSample relies on when it focuses or marks a row by index.
void fillFrameFieldTable(QTableWidget *table, const QList<FrameFieldRow> &rows, const QByteArray &frame,
                         bool bindable)
{
    QString rememberedKey;
    // The key must be read before the rows are removed. It is remembered instead of the row number
    // because the same part can land on another row after an edit.
    if (QTableWidgetItem *current = table->currentRow() >= 0 ? table->item(table->currentRow(), 0) : nullptr)
        rememberedKey = current->data(ReceivePreview::PartKeyRole).toString();
    table->clearContents();
    table->setRowCount(0);
    table->setRowCount(int(rows.size()));
    int restore = -1;
    for (int r = 0; r < rows.size(); ++r) {
        const FrameFieldRow &row = rows.at(r);
        QString name = row.name;
        if (row.kind == KindLength && !row.fieldName.isEmpty() && row.fieldName != row.name)
            name = translateText("%1（%2）").arg(row.fieldName, row.name);
        auto *first = new QTableWidgetItem(name);
        first->setData(ReceivePreview::PartKeyRole, row.key);
        first->setData(ReceivePreview::FieldIndexRole, row.fieldIndex);
        // Only a row with bytes, a value and a field name gets a field key, and only after a
        // passed check. Other rows are shown without one, so they offer nothing to bind.
        if (bindable && row.length > 0 && !row.valueText.isEmpty() && !row.fieldName.isEmpty())
            first->setData(ReceivePreview::FieldKeyRole, row.fieldName);
        table->setItem(r, 0, first);
        table->setItem(r, 1, new QTableWidgetItem(row.typeText));
        // A field without bytes in the sample still shows its configured range: offset 5 with
        // fieldLength 2 reads "5–6" beside an empty HEX cell.
        const qint64 span = row.kind == KindField ? row.fieldLength : row.length;
        table->setItem(r, 2, new QTableWidgetItem(offsetText(row.offset, span)));
        auto *bytes = new QTableWidgetItem(bytesToHex(frame.mid(row.offset, row.length), true));
        // Fields are tinted by their index in the configuration. checkHexSample gives the byte
        // view the same kind and tint, so both must change together.
        const int tint = row.kind == KindField ? row.partIndex : 0;
        bytes->setData(ReceivePreview::PartColourRole, QPoint(row.kind, tint));
        bytes->setBackground(framePartColor(row.kind, tint));
        table->setItem(r, 3, bytes);
        table->setItem(r, 4, new QTableWidgetItem(row.valueText));
        if (restore < 0 && !rememberedKey.isEmpty() && row.key == rememberedKey)
            restore = r;
    }
    if (restore >= 0)
        table->setCurrentCell(restore, 0);
}

void addTextFieldRow(QTableWidget *table, const MessageFieldPath &entry)
{
    // Rows are appended, so a key that occurs in two sample lines appears twice.
    const int r = table->rowCount();
    table->insertRow(r);
    auto *first = new QTableWidgetItem(entry.path);
    first->setData(ReceivePreview::FieldKeyRole, entry.path);
    first->setData(ReceivePreview::IsPathRole, entry.nested);
    // A top-level key without a dot works both as a key and as a path. A top-level key that itself
    // contains a dot, such as "a.b", is not offered as a path, where the dot would separate two
    // levels.
    first->setData(ReceivePreview::PathEligibleRole, entry.nested || !entry.path.contains(QLatin1Char('.')));
    table->setItem(r, 0, first);
    table->setItem(r, 1, new QTableWidgetItem(valueToText(entry.value)));
}

// Runs the whole HEX check and refreshes every widget that depends on it. The order matters: the
// table and byte view are filled first, then focus, highlight and value row are set on the new
// content.
void checkHexSample(ReceivePreview &preview)
{
    QString status;
    std::optional<HexFrameFormat> format;
    if (!preview.m_rawBytes)
        format = readHexFrameFormat(preview.m_parserConfig, &status);
    const std::optional<QByteArray> parsed = hexToBytes(preview.m_sampleEdit->toPlainText());
    const QByteArray frame = parsed.value_or(QByteArray());

    // -1 means no frame was checked: raw mode, an unusable format, invalid HEX or an empty sample.
    int result = -1;
    Message decoded;
    QByteArray computed;
    bool neutral = false;
    if (preview.m_rawBytes) {
        if (!parsed)
            status = translateText("示例中含有无效的 HEX 字符");
        else if (frame.isEmpty())
            status = translateText("输入一帧报文以查看解析结果");
        else
            status = translateText("样例报文 · %1 字节").arg(frame.size());
        neutral = parsed.has_value();
    } else if (format) {
        if (!parsed) {
            status = translateText("示例中含有无效的 HEX 字符");
        } else if (frame.isEmpty()) {
            status = translateText("输入一帧报文以查看解析结果");
            neutral = true;
        } else {
            HexFrameParser parser(*format);
            // Also fills computed, the checksum bytes that the coverage preview shows further
            // down.
            result = int(parser.checkCompleteFrame(frame, &computed));
            switch (result) {
            case 1:
                status = translateText("帧头不匹配");
                break;
            case 2:
                status = translateText("命令字不匹配");
                break;
            case 3: {
                status = translateText("整帧长度与配置不符");
                // A declared length over the limit is reported first, then a mismatch: 10 bytes
                // received with 12 declared names both numbers. If no usable length is known, the
                // general text above stays.
                const qint64 declared = parser.expectedLength(frame);
                if (declared > format->maxFrameLength)
                    status = translateText("整帧长度超限 · 声明 %1 B · 模板上限 %2 B").arg(declared).arg(format->maxFrameLength);
                else if (declared > 0 && declared != frame.size())
                    status = translateText("整帧长度不符 · 收到 %1 B · 应为 %2 B").arg(frame.size()).arg(declared);
                break;
            }
            case 4:
                status = translateText("帧尾不匹配");
                break;
            case 5:
                status = translateText("校验起点超出了数据范围");
                break;
            case 6:
                status = translateText("解析未通过 · %1 字节").arg(frame.size());
                break;
            default: {
                status = translateText("解析通过 · %1 字节").arg(frame.size());
                // A frame may decode to several messages; the preview shows the first.
                const QList<Message> messages = parser.decodeMessages(frame);
                if (!messages.isEmpty())
                    decoded = messages.first();
                break;
            }
            }
        }
    }

    QList<FrameFieldRow> rows;
    // Results 0 and 6 give the full table, 3 only what can be read from the front. For the other
    // failures no rows are built, except in template mode.
    if (format && (result == 0 || result == 3 || result == 6))
        rows = frameFieldTable(*format, frame, decoded, result, preview.m_templateMode);
    // An empty frame with result 3 drops all fixed parts and the identifier, leaving just the
    // configured fields without bytes. The template editor can thus list its fields before any
    // valid sample exists.
    if (format && rows.isEmpty() && preview.m_templateMode)
        rows = frameFieldTable(*format, QByteArray(), Message(), 3, true);

    FrameBytesView *bytesView = preview.bytesView();
    QList<FramePart> parts;
    // The first pass adds fixed parts and the identifier, the second the fields; within each group
    // the offset order is kept.
    for (int pass = 0; pass < 2; ++pass) {
        for (const FrameFieldRow &row : std::as_const(rows)) {
            if ((row.kind == KindField) != (pass == 1))
                continue;
            parts.append(FramePart{row.key, row.name, row.offset, row.length, row.kind,
                                   row.kind == KindField ? row.partIndex : 0});
        }
    }
    CommandEncoder::BinaryFrameLayout layout;
    // For any other result the layout stays at its default, since checksum and footer positions
    // would be computed from a wrong frame length.
    if (format && (result == 0 || result == 6))
        layout.frame = format->layout();
    bytesView->selectPart(QString());
    bytesView->setFrame(frame, parts, layout);
    preview.m_diagram->setVisible(!frame.isEmpty());
    preview.m_coverage->showFrame(frame, layout, computed);
    // Clears the range of the previous binding; the branches below set a new one only if the
    // binding finds its bytes.
    bytesView->setHighlight(0, 0);

    QTableWidget *table = preview.m_table;
    fillFrameFieldTable(table, rows, frame, result == 0);
    // Room for 3 to 6 rows: one row still reserves 3, while ten rows reserve 6 and the rest
    // scroll.
    const int shown = std::clamp(int(rows.size()), 3, 6);
    table->setMinimumHeight(table->verticalHeader()->defaultSectionSize() * shown
                            + table->horizontalHeader()->sizeHint().height() + 2 * table->frameWidth());
    table->setVisible(!preview.m_rawBytes && !rows.isEmpty());
    // Jumps to the row that explains the failure, replacing the selection restored by
    // fillFrameFieldTable. If the format has no such part, that selection stays.
    const int focusKind = result == 3 ? KindLength : result == 6 ? KindChecksum : 0;
    if (focusKind) {
        for (int r = 0; r < rows.size(); ++r) {
            if (rows.at(r).kind == focusKind) {
                table->setCurrentCell(r, 0);
                break;
            }
        }
    }

    // A byte-range binding slices the frame itself, so it can give a value in raw mode or when the
    // check fails. The other modes look a field up by name and need a passed check for a value.
    if (!preview.m_valueBinding) {
        sampleValueText(preview, QString(), QVariant());
    } else if (preview.m_valueBinding->parseMode == kParseModeHexBytes) {
        QString source = translateText("手动取值");
        QVariant value;
        const std::optional<std::pair<int, int>> range =
            frame.isEmpty() ? std::nullopt : preview.m_valueBinding->sliceBytes(frame);
        if (range && range->second > 0) {
            bytesView->setHighlight(range->first, range->second);
            source = frameByteRangeText(range->first, range->second);
            value = preview.m_valueBinding->decodeBytes(frame);
        }
        sampleValueText(preview, source, value);
    } else {
        const BindingSpec &binding = *preview.m_valueBinding;
        const QString key = binding.parseMode == kParseModeJsonPath ? binding.jsonPath : binding.key;
        for (int r = 0; r < rows.size(); ++r) {
            // fieldName is also set on a merged length row, so a binding to that field finds it
            // there. Fixed parts without a field have a negative index or no match and are passed
            // over.
            if (rows.at(r).fieldIndex >= 0 && rows.at(r).fieldName == key) {
                preview.markValueRow(r);
                bytesView->setHighlight(rows.at(r).offset, rows.at(r).length);
                break;
            }
        }
        // The row may be marked even after a failed check, but then the value is left invalid and
        // the label reports no usable sample value.
        sampleValueText(preview, key, result == 0 ? binding.extractValue(decoded) : QVariant());
    }

    const bool valid = result == 0;
    if (valid)
        preview.m_status->setTextColor(kValidLight, kValidDark);
    else if (neutral)
        preview.m_status->setTextColor(kNeutralLight, kNeutralDark);
    else
        preview.m_status->setTextColor(kErrorLight, kErrorDark);
    preview.m_status->setText(status);
}

void checkTextSample(ReceivePreview &preview)
{
    QJsonObject config = preview.m_parserConfig;
    // Set on a local copy, because the sample is turned into UTF-8 just below whatever encoding
    // the real source uses.
    config.insert(QStringLiteral("encoding"), QStringLiteral("utf-8"));
    QByteArray bytes = preview.m_sampleEdit->toPlainText().toUtf8();
    const QByteArray terminator = lineTerminatorBytes(config);
    // Completes the last line, so a sample typed without its line ending is still parsed as a
    // line.
    if (!terminator.isEmpty() && !bytes.endsWith(terminator))
        bytes.append(terminator);

    QTableWidget *table = preview.m_table;
    table->clearContents();
    table->setRowCount(0);
    QString error;
    const std::unique_ptr<Parser> parser = createParser(QStringLiteral("line"), config, &error);

    const std::optional<BindingSpec> &binding = preview.m_valueBinding;
    const bool extracts = binding && parseModeReadsMessages(binding->parseMode);
    // Keeps the last valid value over all lines: lines giving 20, nothing and 22 leave 22, and a
    // final line without the field does not erase an earlier value.
    QVariant value;
    if (parser) {
        for (const Message &line : parser->feedMessages(bytes)) {
            if (extracts) {
                const QVariant v = binding->extractValue(line);
                if (v.isValid())
                    value = v;
            }
            for (const MessageFieldPath &entry : messageFieldPaths(line))
                addTextFieldRow(table, entry);
        }
    }

    // A parser error takes precedence over the row count, since an empty table would otherwise
    // read as "no fields".
    if (!error.isEmpty())
        preview.m_status->setText(error);
    else if (table->rowCount() == 0)
        preview.m_status->setText(translateText("未解析出字段"));
    else
        preview.m_status->setText(translateText("解析出 %1 个字段或路径").arg(table->rowCount()));

    if (!binding) {
        sampleValueText(preview, QString(), QVariant());
        return;
    }
    const bool pathMode = binding->parseMode == kParseModeJsonPath;
    const QString key = pathMode ? binding->jsonPath : binding->key;
    for (int r = 0; r < table->rowCount(); ++r) {
        const QTableWidgetItem *item = table->item(r, 0);
        if (!item || item->text() != key)
            continue;
        // The same text can stand for a top-level key "a.b" or for b nested in a. Path mode
        // accepts the nested row, key mode the top-level one.
        const bool eligible = pathMode ? item->data(ReceivePreview::PathEligibleRole).toBool()
                                       : !item->data(ReceivePreview::IsPathRole).toBool();
        if (eligible) {
            preview.markValueRow(r);
            break;
        }
    }
    sampleValueText(preview, key, value);
}

// Last step of both checks. Without a binding it only hides the label; otherwise it shows the
// source and the sample value, before and after conversion.
void sampleValueText(ReceivePreview &preview, const QString &source, const QVariant &value)
{
    const std::optional<BindingSpec> &binding = preview.m_valueBinding;
    preview.m_valueLabel->setVisible(binding.has_value());
    if (!binding)
        return;
    QString text = translateText("样例没有有效取值");
    if (value.isValid() && !value.isNull()) {
        const QString raw = valueToText(value);
        // A blank expression skips the conversion, so only the raw value is shown. With one, a
        // sample of 250 that converts to 25 reads "250 → 25".
        if (binding->expression.trimmed().isEmpty()) {
            text = translateText("样例值 %1").arg(raw);
        } else {
            const QVariant converted = binding->convert(value);
            if (converted.isValid())
                text = translateText("样例值 %1 → %2").arg(raw, valueToText(converted));
            else if (preview.m_strictConversion)
                text = translateText("样例值 %1 · 换算失败").arg(raw);
            else
                text = translateText("样例值 %1 · 换算失败，显示原值").arg(raw);
        }
    }
    preview.m_valueLabel->setText(translateText("当前取值 · %1 · %2").arg(source, text));
}

} // namespace vtl
