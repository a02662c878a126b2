/*
 * Looks up, checks and applies the frame templates a project keeps as one JSON object keyed by id.
 * The checks stop at the first problem: checkFrameTemplates asks the parser about its
 * configuration, then tests the required fields, and that test ends in the one for send defaults.
 * On the receive side, ids from a widget's properties are resolved into a single parser format; on
 * the send side, a template counts only if its parser fits the command mode. The HEX helpers
 * compute positions from the format's layout, counted from the first header byte. The functions
 * share no state beyond their arguments.
 */
#include "core/project/frametemplates.h"

#include "core/i18n/translator.h"
#include "core/parsing/parserfactory.h"
#include "core/command/commandencoder.h"
#include "core/project/jsonread.h"
#include "core/parsing/frameencoder.h"
#include "core/parsing/hexframegroupparser.h"

#include <QSet>

namespace vtl {

namespace {

using jsonread::text;

// Templates store these texts under "parser", so changing one would make saved templates fail
// checkFrameTemplates.
const QLatin1String kHex("hex");
const QLatin1String kLine("line");

// Names of the fields a sender may fill; none (with the reader's message) when
// the HEX format does not read.
std::optional<QSet<QString>> fillableFieldNames(const QJsonObject &parserConfig, QString *error)
{
    const std::optional<HexFrameFormat> format = readHexFrameFormat(parserConfig, error);
    if (!format)
        return std::nullopt;
    QSet<QString> names;
    for (const HexField &field : fillableFormatFields(*format))
        names.insert(field.name);
    return names;
}

// The group reader's message for a "hex_group" configuration; empty when it reads.
QString checkHexGroup(const QJsonObject &groupConfig)
{
    QString error;
    if (!readHexGroupFormat(groupConfig, &error))
        return error;
    return QString();
}


} // namespace

std::optional<FrameTemplate> frameTemplate(const QJsonObject &frameTemplates, const QString &id)
{
    // An unknown id yields an undefined value, so a missing entry and a malformed one both give
    // nullopt. The members are not checked here: a parserConfig of the wrong type reads as an
    // empty object.
    const QJsonValue value = frameTemplates.value(id);
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    return FrameTemplate{text(object, QLatin1String("name")), text(object, QLatin1String("parser")),
                         object.value(QLatin1String("parserConfig")).toObject(),
                         text(object, QLatin1String("sample"))};
}

QJsonObject frameTemplateToJson(const FrameTemplate &frameTemplate)
{
    QJsonObject object{
        {QStringLiteral("name"), frameTemplate.name},
        {QStringLiteral("parser"), frameTemplate.parser},
        {QStringLiteral("parserConfig"), frameTemplate.parserConfig},
    };
    // Without a sample the key is left out; frameTemplate reads a missing key as the empty text,
    // so nothing is lost on the way back.
    if (!frameTemplate.sample.isEmpty())
        object.insert(QLatin1String("sample"), frameTemplate.sample);
    return object;
}

QString checkFrameTemplates(const QJsonObject &frameTemplates)
{
    QSet<QString> names;
    for (auto it = frameTemplates.begin(); it != frameTemplates.end(); ++it) {
        const QJsonObject object = it.value().toObject();
        const QString name = text(object, QLatin1String("name"));
        // Trimming serves only the blank test. Names are compared as written, so "A" and "A "
        // count as two different names.
        if (!it.value().isObject() || it.key().trimmed().isEmpty() || name.trimmed().isEmpty() || names.contains(name))
            return translateText("帧格式模板的名称不能为空或重复");
        names.insert(name);

        const QString parser = text(object, QLatin1String("parser"));
        const QJsonValue config = object.value(QLatin1String("parserConfig"));
        if ((parser != kLine && parser != kHex) || !config.isObject())
            return translateText("帧格式模板 %1 的解析模式或配置无效").arg(name);

        // The qualifier is required, because the local variable of the same name already hides the
        // function inside its own initializer.
        const QString parserError = vtl::parserError(parser, config.toObject());
        if (!parserError.isEmpty())
            return translateText("帧格式模板 %1 · %2").arg(name, parserError);

        const QString fieldError = checkSendRequiredFields(parser, config.toObject());
        if (!fieldError.isEmpty())
            return translateText("帧格式模板 %1 · %2").arg(name, fieldError);
    }
    return QString();
}

QString checkSendRequiredFields(const QString &parseMode, const QJsonObject &parserConfig)
{
    const QJsonValue required = parserConfig.value(QLatin1String("sendRequiredFields"));
    // A missing key and an empty list differ: without the key a line template passes on to the
    // defaults, while even an empty list demands HEX mode and a readable format.
    if (required.isUndefined())
        return checkSendDefaults(parseMode, parserConfig);
    if (parseMode != kHex || !required.isArray())
        return translateText("发送必填项必须是 HEX 模板的字段列表");
    QString error;
    std::optional<QSet<QString>> fillable = fillableFieldNames(parserConfig, &error);
    if (!fillable)
        return error;
    for (const QString &name : sendRequiredFieldList(parserConfig)) {
        // Taking each name out of the set catches three cases with one test. For "a", "a" the
        // second removal finds nothing and is reported as a duplicate; an entry that is not text
        // reads as the empty name, which is never fillable.
        if (!fillable->remove(name))
            return translateText("必填字段 %1 不存在、不可写或重复").arg(name);
    }
    return checkSendDefaults(parseMode, parserConfig);
}

QString checkSendDefaults(const QString &parseMode, const QJsonObject &parserConfig)
{
    const QJsonValue defaults = parserConfig.value(QLatin1String("sendDefaults"));
    if (defaults.isUndefined())
        return QString();
    if (parseMode != kHex || !defaults.isObject())
        return translateText("HEX 模板的发送默认值必须是按字段名设置的对象");
    if (defaults.toObject().isEmpty())
        return QString();
    // The defaults are tested by having the encoder build a frame from them; its error text is the
    // result of the check.
    return CommandEncoder::templateDefaultsFrame(parserConfig).error;
}

QString checkReceiveTemplateGroup(const QJsonObject &frameTemplates, const QJsonValue &ids)
{
    if (ids.isUndefined() || (ids.isArray() && ids.toArray().isEmpty()))
        return QString();
    // A group starts at two ids, the same threshold as in mergeTemplateFormat, which would return
    // a lone template's own parser instead of a group.
    if (!ids.isArray() || ids.toArray().size() < 2)
        return translateText("请选择至少两个 HEX 接收模板");
    QStringList names;
    for (const QJsonValue &id : ids.toArray()) {
        const QString name = text(id);
        const std::optional<FrameTemplate> t = frameTemplate(frameTemplates, name);
        if (!t || t->parser != kHex)
            return translateText("接收模板组仅接受已定义的 HEX 模板 · %1").arg(name);
        names.append(name);
    }
    // The own mode, own configuration and fallback can stay empty, since with two or more ids
    // mergeTemplateFormat returns before it looks at them.
    return checkHexGroup(mergeTemplateFormat(frameTemplates, names, QString(), QJsonObject(), {}).parserConfig);
}

LinkParser::Format mergeTemplateFormat(const QJsonObject &frameTemplates, const QStringList &ids,
                                       const QString &ownMode, const QJsonObject &ownConfig,
                                       const LinkParser::Format &fallback)
{
    // Precedence runs from a group of templates to a single template, then the card's own
    // settings, then the fallback. An unknown id inside a group is not reported here; its entry
    // then holds nothing but the id.
    if (ids.size() >= 2) {
        QJsonArray templates;
        for (const QString &id : ids) {
            QJsonObject entry = frameTemplates.value(id).toObject();
            entry.insert(QLatin1String("id"), id);
            templates.append(entry);
        }
        return {LinkParser::kModeHexGroup, QJsonObject{{QStringLiteral("templates"), templates}}};
    }
    if (ids.size() == 1) {
        // A single id that does not resolve falls through to the card's own settings.
        if (const std::optional<FrameTemplate> t = frameTemplate(frameTemplates, ids.first()))
            return {t->parser, t->parserConfig};
    }
    // A mode without any configuration must not displace a configured fallback of the same mode.
    // With fallback "hex" and its settings, own "hex" with an empty configuration gives the
    // fallback; if the fallback is "line", the result is "hex" with the empty configuration.
    if (ownMode.isEmpty() || ownMode == QStringLiteral("项目设置")
        || (ownConfig.isEmpty() && ownMode == fallback.parseMode))
        return fallback;
    return {ownMode, ownConfig};
}

QStringList receiveTemplateIds(const QJsonObject &properties)
{
    QStringList ids;
    for (const QJsonValue &id : properties.value(QLatin1String("receiveFrameTemplateIds")).toArray())
        ids.append(text(id));
    // The single id is read only when the list has no entries, so the list wins if both are
    // present.
    if (ids.isEmpty()) {
        const QString single = text(properties, QLatin1String("receiveFrameTemplateId"));
        if (!single.isEmpty())
            ids.append(single);
    }
    return ids;
}

QStringList sendTemplateIds(const QJsonObject &properties)
{
    // A set for membership: a sequence has as many steps as the file gives it.
    QStringList ids;
    QSet<QString> seen;
    const auto add = [&](const QJsonObject &object) {
        const QString id = text(object, QLatin1String("sendFrameTemplateId"));
        // The first occurrence fixes the position: own template A followed by steps B, A, C gives
        // A, B, C.
        if (!id.isEmpty() && !seen.contains(id)) {
            seen.insert(id);
            ids.append(id);
        }
    };
    add(properties);
    for (const QJsonValue &step : properties.value(QLatin1String("sendFrameSequence")).toArray())
        add(step.toObject());
    return ids;
}

QString commandFrameKind(const QString &commandMode)
{
    switch (CommandEncoder::sendModeFromText(commandMode)) {
    case SendMode::Hex:
    case SendMode::Can:
        return kHex;
    case SendMode::Text:
    case SendMode::Json:
        return kLine;
    // The empty kind matches no template that passed checkFrameTemplates, as those are "line" or
    // "hex".
    default:
        return QString();
    }
}

bool isFrameCommandMode(const QString &commandMode)
{
    return commandFrameKind(commandMode) == kHex;
}

std::optional<QJsonObject> sendFrameTemplate(const QJsonObject &frameTemplates, const QJsonObject &properties)
{
    const std::optional<FrameTemplate> t =
        frameTemplate(frameTemplates, text(properties, QLatin1String("sendFrameTemplateId")));
    // A template of the wrong kind is treated like a missing one, so an id left in the properties
    // after a switch from text to HEX is not applied.
    if (!t || t->parser != commandFrameKind(text(properties, QLatin1String("commandMode"))))
        return std::nullopt;
    return t->parserConfig;
}

QStringList sendRequiredFieldList(const QJsonObject &object)
{
    QStringList names;
    for (const QJsonValue &name : object.value(QLatin1String("sendRequiredFields")).toArray())
        names.append(text(name));
    return names;
}

QList<HexField> fillableFormatFields(const HexFrameFormat &format)
{
    const HexFrameLayout layout = format.layout();
    const qint64 limit = format.fixedLength > 0 ? format.fixedLength : format.maxFrameLength;
    const bool hasLength = format.hasLengthField();
    if (hasLength && layout.lengthOffset < layout.headerSize)
        return {};
    // Names are counted before any field is chosen, because a repeated name rules out its first
    // holder too.
    QHash<QString, int> uses;
    for (const HexField &field : format.fields)
        ++uses[field.name];
    QList<HexField> fillable;
    for (const HexField &field : format.fields) {
        if (field.name.isEmpty() || uses.value(field.name) != 1)
            continue;
        const qint64 start = layout.headerSize + field.offset;
        const qint64 end = start + field.length;
        // Footer and checksum must still fit behind the field. With a 2-byte header, a field at
        // offset 3 of length 2 ends at 7; a 1-byte footer and 2-byte checksum bring that to 10,
        // which fits a limit of 10 but not 9.
        if (end + layout.footerSize + layout.checksumSize > limit)
            continue;
        // Both ranges exclude their end. For a length field at 4 of size 2, a field may end at 4
        // or start at 6, but not touch bytes 4 or 5.
        if (hasLength && !(end <= layout.lengthOffset || start >= layout.lengthOffset + layout.lengthSize))
            continue;
        fillable.append(field);
    }
    return fillable;
}

std::optional<QByteArray> encodeWithRequiredFields(const QByteArray &data, const QJsonObject &parserConfig,
                                                   QString *error)
{
    const std::optional<HexFrameFormat> format = readHexFrameFormat(parserConfig, error);
    if (!format)
        return std::nullopt;
    const HexFrameLayout layout = format->layout();
    const QStringList required = sendRequiredFieldList(parserConfig);
    for (const HexField &field : format->fields) {
        if (!required.contains(field.name))
            continue;
        const qint64 end = layout.headerSize + field.offset + field.length;
        // A length field in front of the field's end is filled in by the encoder.
        const qint64 lengthBytes =
            layout.lengthOffset >= 0 && layout.lengthOffset < end ? layout.lengthSize : 0;
        // The data has neither header nor length field, so both are subtracted. With a 2-byte
        // header, a 1-byte length field at 3 and a required field at offset 2 of length 2, the
        // field ends at 6 and 6 - 1 - 2 = 3 data bytes are needed.
        if (data.size() < end - lengthBytes - layout.headerSize) {
            if (error)
                *error = translateText("必填字段 %1 缺少发送值").arg(field.name);
            return std::nullopt;
        }
    }
    return encodeFrame(data, format->header, format->footer, parserConfig, error);
}

QString checkCommandMatchesTemplate(const QByteArray &frame, const QJsonObject &receiveConfig)
{
    if (text(receiveConfig, QLatin1String("matchBytes")).isEmpty())
        return QString();
    const std::optional<HexFrameFormat> format = readHexFrameFormat(receiveConfig);
    if (!format || format->matchBytes.isEmpty())
        return QString();
    // Matching bytes alone do not pass; the frame must also reach the format's minimum length.
    if (matchFramePrefix(frame, *format) == PrefixComplete && frame.size() >= hexMinimumFrameLength(*format))
        return QString();
    return translateText("发送内容与接收模板的命令字不同（从字节 %1 开始，接收匹配 %2）。")
        .arg(format->matchOffset)
        .arg(QString::fromLatin1(format->matchBytes.toHex(' ').toUpper()));
}

void placeMatchBytes(QByteArray &body, const QByteArray &mask, const HexFrameFormat &format)
{
    const HexFrameLayout layout = format.layout();
    for (qsizetype i = 0; i < format.matchBytes.size(); ++i) {
        const qint64 framePosition = format.matchOffset + i;
        // Body positions start after the header but still count the length field's bytes, unlike
        // the data in encodeWithRequiredFields. With a 2-byte header, match offset 3 lands on body
        // byte 1.
        const qint64 bodyPosition = framePosition - layout.headerSize;
        if (bodyPosition < 0 || bodyPosition >= body.size())
            continue;
        if (layout.lengthSize > 0 && framePosition >= layout.lengthOffset
            && framePosition < layout.lengthOffset + layout.lengthSize)
            continue;
        // An empty mask means no byte is taken, whereas bytes beyond the end of a shorter mask
        // count as taken and are left alone.
        if (!mask.isEmpty() && (bodyPosition >= mask.size() || mask.at(bodyPosition) != 0))
            continue;
        body[bodyPosition] = format.matchBytes.at(i);
    }
}

QList<HexField> sendTemplateFields(const QJsonObject &frameTemplates, const QJsonObject &properties)
{
    // Text and JSON commands stop here, since sendFrameTemplate would accept a line template whose
    // configuration is not a HEX format.
    if (commandFrameKind(text(properties, QLatin1String("commandMode"))) != kHex)
        return {};
    const std::optional<QJsonObject> config = sendFrameTemplate(frameTemplates, properties);
    if (!config)
        return {};
    const std::optional<HexFrameFormat> format = readHexFrameFormat(*config);
    return format ? fillableFormatFields(*format) : QList<HexField>();
}

void forEachSequenceTemplate(QJsonObject &properties, const std::function<void(QJsonObject &)> &function)
{
    function(properties);
    const QLatin1String key("sendFrameSequence");
    const QJsonArray before = properties.value(key).toArray();
    QJsonArray after;
    for (const QJsonValue &step : before) {
        QJsonObject frame = step.toObject();
        function(frame);
        after.append(frame);
    }
    // Without a sequence both arrays are empty and equal, so no empty key is added to the
    // properties.
    if (after != before)
        properties.insert(key, after);
}

} // namespace vtl
