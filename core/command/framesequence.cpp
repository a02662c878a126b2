// Frame sequences: several HEX template frames sent back to back as one command.
#include "core/command/commandencoder.h"

#include "core/project/frametemplates.h"
#include "core/i18n/translator.h"

#include <memory>

namespace vtl {

namespace CommandEncoder {

// Encodes each element on its own through encodeTemplateFields and appends the bytes in list
// order. The first element that fails ends the call with its error, so the caller gets the whole
// sequence or no command.
CommandResult frameSequence(const QJsonObject &properties, const QJsonObject &frameTemplates,
                            const InputLookup &inputs, FieldEncoding encoding)
{
    const QJsonArray sequence = properties.value(QStringLiteral("sendFrameSequence")).toArray();
    EncodedCommand combined;
    combined.targetId = stringProperty(properties, QStringLiteral("commandTargetId"));
    combined.endpoint = stringProperty(properties, QStringLiteral("commandEndpoint"));

    // Every frame sees the same value of an input, and each input is read once,
    // also when it has no value.
    auto memo = std::make_shared<QHash<QString, std::optional<InputValue>>>();
    // encodeTemplateFields caches inputs as well, but only within one call; this memo is shared by
    // the calls and so spans the frames.
    const InputLookup memoLookup = [memo, inputs](const QString &id) {
        auto it = memo->constFind(id);
        if (it == memo->constEnd())
            it = memo->insert(id, inputs ? inputs(id) : std::nullopt);
        return *it;
    };

    // The frames are encoded with nothing but the HEX mode; target and endpoint are set once, on
    // the combined command.
    const QJsonObject frameProperties{{QStringLiteral("commandMode"), QStringLiteral("HEX")}};
    QStringList warnings;
    for (qsizetype i = 0; i < sequence.size(); ++i) {
        const QJsonObject element = sequence.at(i).toObject();
        const int position = int(i + 1);
        const std::optional<FrameTemplate> t = frameTemplate(
            frameTemplates, element.value(QLatin1String("sendFrameTemplateId")).toString());
        if (!t || t->parser != QLatin1String("hex"))
            return CommandResult::failure(translateText("第 %1 帧缺少有效的 HEX 模板").arg(position));

        const CommandResult frame =
            encodeTemplateFields(frameProperties, element.value(QLatin1String("sendFrameFieldBindings")), memoLookup,
                                 nullptr, t->parserConfig, true, encoding);
        if (!frame.ok())
            return CommandResult::failure(
                translateText("第 %1 帧 · %2：%3").arg(QString::number(position), t->name, frame.error));

        const QString label = QStringLiteral("%1. %2").arg(QString::number(position), t->name);
        combined.bytes += frame.command->bytes;
        // The lengths allow the parts to be found again: frames of 8 and 5 bytes give 13 bytes,
        // with the second part starting at byte 8.
        combined.frames.append({label, qint64(frame.command->bytes.size())});
        if (!frame.command->warning.isEmpty())
            warnings.append(QStringLiteral("%1 · %2").arg(label, frame.command->warning));
        for (ValueAssignment a : frame.command->assignments) {
            // Two elements may use the same template, so the numbered label keeps their equally
            // named fields apart.
            a.name = label + QStringLiteral(" · ") + a.name;
            combined.assignments.append(a);
        }
    }
    combined.warning = warnings.join(u'\n');
    return CommandResult::success(std::move(combined));
}

// Dry run that returns only the error text, empty when none was found. With Check, a field bound
// to an input has just its expression checked, which is why an empty lookup will do, while fixed
// values are really encoded. A frame sequence takes precedence over single template fields.
QString checkTemplateCommand(const QJsonObject &properties, const QJsonObject &frameTemplates)
{
    if (usesFrameSequence(properties))
        return frameSequence(properties, frameTemplates, InputLookup(), FieldEncoding::Check).error;
    if (usesTemplateFields(properties))
        return encodeTemplateFields(properties, properties.value(QStringLiteral("sendFrameFieldBindings")),
                                    InputLookup(), nullptr, sendFrameTemplate(frameTemplates, properties),
                                    true, FieldEncoding::Check)
            .error;
    return QString();
}

} // namespace CommandEncoder

} // namespace vtl
