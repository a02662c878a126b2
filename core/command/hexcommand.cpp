// HEX commands: "{value}" substitution of HEX text and the filling of frame-template fields.
#include "core/command/commandencoder.h"

#include "core/catalog/catalogoptions.h"
#include "core/project/frametemplates.h"
#include "core/i18n/translator.h"
#include "core/parsing/hextext.h"

#include <QSet>

namespace vtl {

namespace {

const QString kHexString = QStringLiteral("HEX字符串");

// The pointer refers into the caller's list and is valid only while that list lives unchanged.
const HexField *findField(const QList<HexField> &fields, const QString &name)
{
    for (const HexField &f : fields) {
        if (f.name == name)
            return &f;
    }
    return nullptr;
}

QString fieldError(const QString &name, const QString &message)
{
    return translateText("字段 %1：%2").arg(name, message);
}

QString requiredMissing(const QString &name)
{
    return translateText("必填字段 %1 缺少发送值").arg(name);
}

} // namespace

namespace CommandEncoder {

QStringList hexValueTypeNames()
{
    return catalogoptions::fieldDataTypeNames();
}

// Returns HEX text, not bytes. A nullopt means the value could not be converted, with any details
// in the report. The layout is an extra: when its sizes cannot be determined, the text is still
// returned and the segment sizes stay as they were.
std::optional<QString> hexTemplateText(const QJsonObject &properties, const QString &templateText,
                                       const QString &valueText, const QJsonValue &expression,
                                       ConversionReport &report, BinaryFrameLayout *layout)
{
    QString value = valueText;
    const QString type = propertyText(properties, QStringLiteral("dataType"), kHexString);
    if (type != kHexString) {
        const std::optional<QByteArray> bytes =
            convertValue(valueText, type, byteOrderOf(properties), expression, report);
        if (!bytes)
            return std::nullopt;
        // The converted bytes go back to HEX digits so that they can be substituted as text: the
        // bytes 01 2C become "012c".
        value = QString::fromLatin1(bytes->toHex());
    }
    QString result = templateText;
    result.replace(placeholder(QStringLiteral("value")), value);

    if (layout) {
        QList<qsizetype> sizes;
        QByteArray joined;
        for (const TemplatePiece &piece : templateVariables(templateText)) {
            const std::optional<QByteArray> bytes = hexToBytes(piece.isVariable ? value : piece.text);
            if (!bytes)
                return result;
            sizes.append(bytes->size());
            joined += *bytes;
        }
        // Odd digit counts pad per piece; the sizes only hold when the pieces add up to the whole.
        const std::optional<QByteArray> whole = hexToBytes(result);
        // With the template "A{value}" and the value "B", the pieces give one byte each, but the
        // whole "AB" is a single byte, so no sizes are stored.
        if (whole && *whole == joined)
            layout->segmentSizes = sizes;
    }
    return result;
}

// A returned array has exactly field.length bytes; encodeTemplateFields relies on this when it
// writes the bytes over the field's place. A value of another width is refused, not cut.
std::optional<QByteArray> encodeFieldValue(const HexField &field, const QString &valueText,
                                           const QJsonValue &expression, ConversionReport &report)
{
    if (field.type == QLatin1String("ASCII")) {
        if (valueText.size() > field.length)
            return std::nullopt;
        for (QChar c : valueText) {
            // Zero is excluded because it is the padding byte. The upper bound makes every
            // character exactly one byte in toLatin1, so the length check above also holds for the
            // bytes.
            if (c.unicode() < 0x01 || c.unicode() > 0x7F)
                return std::nullopt;
        }
        QByteArray bytes = valueText.toLatin1();
        // Short text is filled up at the end: "AB" in a field of 4 bytes becomes 41 42 00 00.
        bytes.append(QByteArray(field.length - bytes.size(), '\0'));
        return bytes;
    }
    if (field.type == QLatin1String("HEX")) {
        const std::optional<QByteArray> bytes = hexToBytes(valueText);
        if (!bytes || bytes->size() != field.length)
            return std::nullopt;
        return bytes;
    }
    // convertValue takes a big-endian flag, hence the negation.
    std::optional<QByteArray> bytes = convertValue(valueText, field.type, !field.littleEndian, expression, report);
    // A wrong width can leave report.error empty; the caller then falls back to its general
    // encoding message.
    if (bytes && bytes->size() != field.length)
        return std::nullopt;
    return bytes;
}

// Collects the values to send, sizes a zeroed payload from the frame format, writes each value at
// its field's offset and hands the payload to the CAN or HEX encoder. Entries come from the
// command, defaults from the template. singleShot is only passed on to the CAN encoder.
CommandResult encodeTemplateFields(const QJsonObject &properties, const QJsonValue &entriesValue,
                                   const InputLookup &inputs, BinaryFrameLayout *layout,
                                   const std::optional<QJsonObject> &templateConfig, bool singleShot,
                                   FieldEncoding encoding)
{
    // Cleared before the first possible return, so a failed call does not leave the layout of an
    // earlier command behind.
    if (layout)
        layout->reset();
    if (!templateConfig)
        return CommandResult::failure(translateText("请选择包含字段的 HEX 帧模板"));
    QString error;
    const std::optional<HexFrameFormat> format = readHexFrameFormat(*templateConfig, &error);
    if (!format)
        return CommandResult::failure(error);

    const QJsonArray entries = entriesValue.toArray();
    // An entry replaces the default of the same field by its mere presence, even when it carries
    // no usable value.
    QSet<QString> given;
    for (const QJsonValue &e : entries)
        given.insert(e.toObject().value(QLatin1String("field")).toString());

    const QJsonValue defaultsValue = templateConfig->value(QLatin1String("sendDefaults"));
    // A missing key is fine and counts as no defaults; an explicit null or an array is an error.
    if (!defaultsValue.isUndefined() && !defaultsValue.isObject())
        return CommandResult::failure(translateText("HEX 模板的发送默认值必须是按字段名设置的对象"));
    const QJsonObject defaults = defaultsValue.toObject();

    // A frame built from defaults alone has no entries that could supply the required fields, so
    // they are not demanded there.
    const QStringList required =
        encoding == FieldEncoding::Defaults ? QStringList() : sendRequiredFieldList(*templateConfig);
    for (const QString &name : required) {
        // Only a non-blank string counts as a default here. Required fields that do have an entry
        // are checked later, once their value has been read.
        if (!given.contains(name) && defaults.value(name).toString().trimmed().isEmpty())
            return CommandResult::failure(requiredMissing(name));
    }

    // Defaults come first, then the entries in their own order; the assignments shown later follow
    // this order. A field listed twice is not filtered out here but fails the overlap check below.
    QList<QJsonObject> work;
    for (auto it = defaults.constBegin(); it != defaults.constEnd(); ++it) {
        if (!given.contains(it.key()))
            work.append(QJsonObject{{QStringLiteral("field"), it.key()}, {QStringLiteral("value"), it.value()}});
    }
    for (const QJsonValue &e : entries)
        work.append(e.toObject());
    if (work.isEmpty())
        return CommandResult::failure(translateText("请为至少一个模板字段设置发送值"));

    // The payload holds the length field's place so that field offsets count as in a received frame.
    const HexFrameLayout l = format->layout();
    // The format counts the length field from the start of the frame, the payload from the end of
    // the header: with a 2-byte header, offset 3 becomes position 1. A negative result means that
    // the field would lie inside the header.
    const qint64 lenPos = format->hasLengthField() ? l.lengthOffset - l.headerSize : 0;
    if (lenPos < 0)
        return CommandResult::failure(translateText("长度字段位置须在帧头之后、数据末尾以内"));
    // What the longest allowed frame leaves for the payload, length field included: 64 bytes with
    // a header of 2, a footer of 1 and a checksum of 2 leave 59.
    const qint64 maxData = qint64(format->maxFrameLength) - l.footerSize - l.checksumSize - l.headerSize;
    qint64 need = format->hasLengthField() ? lenPos + l.lengthSize : 0;
    // A fixed frame length dictates the payload size: 16 bytes less a header of 2, a footer of 1
    // and a checksum of 1 give 12. Otherwise the payload reaches to the furthest field end; fields
    // at 0 with 2 bytes and at 4 with 4 bytes need 8.
    if (format->fixedLength > 0) {
        need = qint64(format->fixedLength) - l.footerSize - l.checksumSize - l.headerSize;
    } else {
        for (const HexField &f : format->fields)
            need = std::max(need, qint64(f.offset) + f.length);
        need = std::max(need, hexPrefixLength(*format) - l.headerSize);
    }
    if (need < 0 || need > maxData)
        return CommandResult::failure(translateText("模板字段超出可发送的帧长度"));

    QByteArray payload(need, '\0');
    // Runs parallel to the payload and holds 1 for each byte a field has claimed. Payload bytes
    // that nothing claims stay zero unless placeMatchBytes sets them.
    QByteArray mask(need, '\0');
    const QList<HexField> writable = fillableFormatFields(*format);
    const bool isCan = propertyText(properties, QStringLiteral("commandMode")) == QLatin1String("CAN");

    QHash<QString, std::optional<InputValue>> cache;
    QList<ValueAssignment> assignments;
    QList<FieldRange> ranges;
    for (const QJsonObject &entry : std::as_const(work)) {
        const QString name = entry.value(QLatin1String("field")).toString();
        const HexField *field = findField(writable, name);
        // Writable fields always fit the payload; the bound only guards the buffers.
        if (!field || qint64(field->offset) + field->length > need)
            return CommandResult::failure(translateText("模板字段 %1 不存在或不可写").arg(name));
        // A field at offset 2 with 4 bytes and another at offset 4 collide at byte 4.
        for (int i = field->offset; i < field->offset + field->length; ++i) {
            if (mask.at(i) != 0)
                return CommandResult::failure(translateText("模板字段 %1 与另一发送字段的字节范围重叠").arg(name));
        }
        // Claimed before the value is looked at, so that a Check run, which skips bound inputs
        // further down, still finds overlaps.
        mask.replace(field->offset, field->length, QByteArray(field->length, '\1'));

        const QString inputId = entry.value(QLatin1String("inputId")).toString();
        const QJsonValue value = entry.value(QLatin1String("value"));
        const bool isRequired = required.contains(name);
        // A fixed value has to be a JSON string; a number does not count as a source. Required
        // fields pass here because they get their own message below.
        if (inputId.isEmpty() && !value.isString() && !isRequired)
            return CommandResult::failure(translateText("请为字段 %1 设置值来源").arg(name));

        // Expressions apply only to types with a known size and not to CAN commands; elsewhere the
        // encoder is given no expression.
        const QJsonValue expression = !isCan && fieldDataTypeSize(field->type) > 0
            ? entry.value(QLatin1String("valueExpression"))
            : QJsonValue(QJsonValue::Undefined);

        if (encoding == FieldEncoding::Check && !inputId.isEmpty()) {
            const QString message = conversionExpression(expression);
            if (!message.isEmpty())
                return CommandResult::failure(fieldError(name, message));
            continue;
        }

        QString text = value.toString();
        // An input takes precedence over a fixed value in the same entry.
        if (!inputId.isEmpty()) {
            // An input bound to several fields is read once per call, so those fields agree; a
            // missing value is remembered too.
            auto it = cache.constFind(inputId);
            if (it == cache.constEnd())
                it = cache.insert(inputId, inputs ? inputs(inputId) : std::nullopt);
            // An invalid value is no value.
            if (!it->has_value() || !(*it)->value.isValid())
                return CommandResult::failure(
                    isRequired ? requiredMissing(name)
                               : translateText("字段 %1 的输入来源 %2 没有有效值").arg(name, inputId));
            text = valueText((*it)->value);
        }
        // Covers both sources: an input that delivers only spaces is as good as missing for a
        // required field.
        if (isRequired && text.trimmed().isEmpty())
            return CommandResult::failure(requiredMissing(name));

        ConversionReport report;
        const std::optional<QByteArray> bytes = encodeFieldValue(*field, text, expression, report);
        if (!bytes)
            return CommandResult::failure(
                report.error.isEmpty()
                    ? translateText("字段 %1 无法按 %2 编码，请检查输入值").arg(name, translateString(field->type))
                    : fieldError(name, report.error));
        payload.replace(field->offset, field->length, *bytes);
        assignments.append({name, field->type, text, 0, false, report.convertedText});
        // Ranges count from the start of the frame, unlike field offsets: header 2 and offset 4
        // give 6.
        ranges.append({name, l.headerSize + field->offset, qint64(field->length)});
    }

    placeMatchBytes(payload, mask, *format);
    // This has to follow the last use of field offsets, because removing the length bytes moves
    // everything behind them forward. The encoders below receive the payload without them.
    if (format->hasLengthField())
        payload.remove(lenPos, l.lengthSize);

    CommandResult result;
    if (isCan) {
        result = encodeCan(properties, QString(), payload, QString(), layout, templateConfig, singleShot);
        if (!result.ok())
            return result;
        CanMessageCommand &can = result.command->can;
        // encodeCan can succeed as a command and still report a payload problem, so ok() alone is
        // not enough.
        if (!can.payload)
            return CommandResult::failure(can.payloadError);
        // Classic CAN frames carry at most 8 data bytes, CAN FD frames 64.
        if (can.payload->size() > (can.fd ? 64 : 8))
            return CommandResult::failure(translateText("发送数据超出 CAN 帧的载荷上限"));
        can.templatePayload = true;
    } else {
        result = encodeHexPayload(properties, payload, layout, templateConfig);
        if (!result.ok())
            return result;
    }
    if (layout)
        layout->fieldRanges = ranges;
    result.command->assignments = assignments;
    return result;
}

// Sends literal values only: the lookup is empty, so nothing is read from inputs. The values have
// to be strings, and fields left out fall back to the template's defaults.
CommandResult encodeTemplateValues(const QJsonObject &properties, const QJsonObject &values,
                                   const QJsonObject &frameTemplates, BinaryFrameLayout *layout)
{
    QJsonArray entries;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        entries.append(QJsonObject{{QStringLiteral("field"), it.key()}, {QStringLiteral("value"), it.value()}});
    return encodeTemplateFields(properties, entries, InputLookup(), layout,
                                sendFrameTemplate(frameTemplates, properties), false, FieldEncoding::Send);
}

// Builds the frame from sendDefaults alone. A template without any defaults fails, because there
// is then no field to fill.
CommandResult templateDefaultsFrame(const QJsonObject &templateConfig)
{
    return encodeTemplateFields(QJsonObject{{QStringLiteral("commandMode"), QStringLiteral("HEX")}}, QJsonArray(),
                                InputLookup(), nullptr, templateConfig, true, FieldEncoding::Defaults);
}

} // namespace CommandEncoder

} // namespace vtl
