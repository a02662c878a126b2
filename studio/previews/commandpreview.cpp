/*
 * Turns a send widget's properties and sample input values into the text a person reads before
 * anything is sent. previewInputCommand filters the samples through their input rules and runs the
 * encoder. commandPreviewText then words the outcome and passes CAN signal writes to
 * canFramePreviewText, which tries them on every source given. Those sources come from
 * canPreviewSources, which must have run beforehand because it is the step that reads the DBC
 * files. The optional example is filled along the way: the layout by the encoder, bytes, length
 * and title by the text functions, and the note by two of them in turn.
 */
#include "studio/previews/commandpreview.h"

#include "core/can/canchannel.h"
#include "core/can/canid.h"
#include "core/can/caninitialstate.h"
#include "core/can/candatabase.h"
#include "core/command/modbusvalue.h"
#include "core/i18n/translator.h"
#include "core/parsing/hextext.h"
#include "core/project/datapoints.h"
#include "core/project/jsonread.h"
#include "core/project/widgetwalk.h"
#include "studio/studioshared.h"

#include <QDir>
#include <QSharedPointer>
#include <QtAlgorithms>

#include <algorithm>

namespace vtl {

namespace {

using jsonread::k;

QString withLabel(const QString &label, const QString &text)
{
    return label.isEmpty() ? text : label + kDot + text;
}

// Counts the one bits over the whole mask: the bytes 0F 01 give 4 + 1 = 5. The cast to quint8
// keeps a byte such as FF from being sign-extended where char is signed, which would count far
// more than 8 bits.
int setBits(const QByteArray &mask)
{
    int count = 0;
    for (char byte : mask)
        count += qPopulationCount(quint8(byte));
    return count;
}

// Keeps the order of first appearance, so sources that yield the same text share one line.
void appendOnce(QStringList &lines, const QString &line)
{
    if (!lines.contains(line))
        lines.append(line);
}

// A source whose canFd is unset does not count as classic, because nothing is known about its
// connection.
bool someSourceIsClassic(const QList<CanPreviewSource> &sources)
{
    for (const CanPreviewSource &s : sources) {
        if (s.canFd.has_value() && !*s.canFd)
            return true;
    }
    return false;
}

} // namespace

// The encoder pulls the inputs it needs through the lookup, so the rules run during encoding and
// their outcome is gathered in rejection and notes. Both are complete only after
// buttonFromProperties has returned, which is why the text is put together afterwards.
QString previewInputCommand(const QJsonObject &properties, const QList<CanPreviewSource> &sources,
                            const QMap<QString, CommandInputSample> &samples, bool showSummary,
                            BinaryFrameExample *example, const QJsonObject &frameTemplates)
{
    // A reused example must not keep bytes or a note from an earlier preview, since the error
    // paths below return without writing them.
    if (example)
        *example = BinaryFrameExample();
    QString rejection;
    QStringList notes;
    // Captures the locals by reference, so it must not be kept beyond this call.
    const CommandEncoder::InputLookup lookup =
        [&](const QString &id) -> std::optional<CommandEncoder::InputValue> {
        const auto it = samples.constFind(id);
        // An id without a sample is reported as no input at all, which differs from a sample whose
        // value is invalid.
        if (it == samples.constEnd())
            return std::nullopt;
        CommandEncoder::InputValue answer{it->value, it->label};
        if (it->rule) {
            // The rule sees the value as text, in the encoder's own wording of it. What it hands
            // back replaces the value further down, so from then on the input is a string.
            const InputRule::Result checked = it->rule->apply(CommandEncoder::valueText(it->value));
            const QString name = it->label.isEmpty() ? widgetIdFromReference(id) : it->label;
            const QString line = QStringLiteral("%1 · %2").arg(name, checked.message);
            if (!checked.text) {
                // The encoder goes on to the other inputs, so that the last rejection shows.
                rejection = line;
                // An invalid value stands in for the rejected one, so the rejected text never
                // reaches the encoder.
                answer.value = QVariant();
                return answer;
            }
            if (!checked.message.isEmpty())
                notes.append(line);
            answer.value = *checked.text;
        }
        return answer;
    };
    const CommandResult encoded = CommandEncoder::buttonFromProperties(
        properties, lookup, example ? &example->layout : nullptr, frameTemplates);
    const QString mode = jsonread::text(properties, k("commandMode"));
    // A rejection outranks the encoder's result, even a successful one: the user should read why
    // the input was refused and not a frame built without it.
    const QString rendered = commandPreviewText(rejection.isEmpty() ? encoded : CommandResult::failure(rejection),
                                                mode, sources, showSummary, example);
    if (notes.isEmpty())
        return rendered;
    // Rule messages go above the text, and above any note commandPreviewText has already left in
    // the example. With the note "A" and one message "M" the example ends up with "M", a line
    // break, then "A". This has to follow the call above, which assigns the note outright.
    const QString joined = notes.join(u'\n');
    if (example)
        example->note = example->note.isEmpty() ? joined : joined + u'\n' + example->note;
    return joined + QStringLiteral("\n\n") + rendered;
}

// Without a command the text is the encoder's error, or a fixed hint when there is none. Otherwise
// the order is conversion summary, details, plain summary, warning.
QString commandPreviewText(const CommandResult &result, const QString &commandMode,
                           const QList<CanPreviewSource> &sources, bool showSummary, BinaryFrameExample *example)
{
    if (!result.command)
        return result.error.isEmpty() ? translateText("未配置发送内容") : result.error;
    const EncodedCommand &command = *result.command;
    if (example && commandMode == QLatin1String("HEX")) {
        example->bytes = command.bytes;
        example->length = command.bytes.size();
    }

    QString text;
    switch (command.kind) {
    case EncodedCommand::CanFrame:
        // One source known to be classic is enough to refuse an FD frame, since the command may go
        // to any of the sources.
        if (command.canFrame.fd && someSourceIsClassic(sources))
            return translateText("通道是经典 CAN，不能发送 CAN FD 报文（勾选 CAN FD 后重新连接）");
        text = CommandEncoder::commandDetails(command, commandMode);
        break;
    case EncodedCommand::CanMessage:
        // A signal write has no bytes of its own yet; they depend on the signal set of each
        // source.
        text = canFramePreviewText(command.can, sources, example);
        break;
    default:
        text = CommandEncoder::commandDetails(command, commandMode);
        break;
    }

    // A converted value makes the summary appear whatever showSummary says, and in front of the
    // details, because the bytes alone no longer show what was typed. The flag matters only for
    // assignments without conversion, whose summary follows the details.
    const bool converted = std::any_of(command.assignments.begin(), command.assignments.end(),
                                       [](const ValueAssignment &a) { return !a.convertedText.isEmpty(); });
    if (converted) {
        const QString summary = CommandEncoder::commandSummary(command, true);
        text = summary + QStringLiteral("\n\n") + text;
        if (example)
            example->note = summary;
    } else if (showSummary && !command.assignments.isEmpty()) {
        text += QStringLiteral("\n\n") + CommandEncoder::commandSummary(command, true);
    }
    if (!command.warning.isEmpty())
        text += QStringLiteral("\n\n") + command.warning;
    return text;
}

// Stops at the first source that fails and returns just its message, so a list of frames means
// that the write can be encoded for every source.
QString canFramePreviewText(const CanMessageCommand &write, const QList<CanPreviewSource> &sources,
                            BinaryFrameExample *example)
{
    QList<CanPreviewSource> tried = sources;
    // With no connection at hand the write is still encoded once, against an empty signal set. The
    // blank source has no label, so its message appears without a prefix.
    if (tried.isEmpty()) {
        CanPreviewSource blank;
        blank.signalSet = CanSignalSet();
        tried.append(blank);
    }

    QStringList lines{translateText("CAN 报文 %1").arg(write.message)};
    bool anyMask = false;
    QByteArray lastData;
    for (const CanPreviewSource &source : std::as_const(tried)) {
        const QString label = source.channel.isEmpty() ? source.cardId : source.cardId + kDot + source.channel;
        QString error = source.dbcError;
        std::optional<CanSignalSet::Encoded> encoded;
        if (source.signalSet) {
            const bool j1939 = source.canTransport == QLatin1String("J1939")
                || source.canTransport == QLatin1String("GB/T 27930");
            encoded = source.signalSet->encode(write, &error, j1939,
                                               source.canIsoTpPairs ? &*source.canIsoTpPairs : nullptr);
        }
        if (!encoded)
            return withLabel(label, error);
        const CanFrame &frame = encoded->frame;
        if (frame.fd && source.canFd.has_value() && !*source.canFd)
            error = translateText("报文 %1 是 CAN FD 报文，请在 CAN 卡片上勾选 CAN FD 后重新连接").arg(encoded->label);
        // An error text counts as failure even when a frame was produced.
        if (!error.isEmpty())
            return withLabel(label, error);

        // The label is part of this line but not of the data line. Two channels sending the same
        // frame therefore give two frame lines and one shared data line.
        appendOnce(lines, withLabel(label, QStringLiteral("%1 · %2 · %3")
                                               .arg(formatCanId(frame.id, frame.extended),
                                                    frame.fd ? QStringLiteral("CAN FD") : QStringLiteral("CAN"),
                                                    frame.extended ? translateText("扩展帧") : translateText("标准帧"))));
        // A non-empty mask means that only some bits are written, so the assignments are shown
        // instead of bytes. A mask of 0F on an 8-byte frame reads 4/64.
        const bool masked = !encoded->writeMask.isEmpty();
        if (masked)
            appendOnce(lines, translateText("信号赋值 %1").arg(write.signalText));
        else
            appendOnce(lines, translateText("数据 %1").arg(bytesToHex(frame.data, true)));
        if (masked) {
            anyMask = true;
            lines.append(translateText("本次写入 %1/%2 位")
                             .arg(QString::number(setBits(encoded->writeMask)), QString::number(8 * frame.data.size())));
        }
        if (!source.canTxInitialState.isEmpty()) {
            QString mappingError;
            const CanSignalSet set = source.signalSet ? *source.signalSet : CanSignalSet();
            const std::optional<CanInitialMapping> mapping =
                parseCanInitialMapping(set, source.canTxInitialState, &mappingError);
            if (!mapping)
                return mappingError;
            // The key is built from the id and the extended flag together, so a standard and an
            // extended frame with equal numbers are told apart.
            if (mapping->targets.contains(canIdKey(frame.id, frame.extended)))
                lines.append(translateText("首次发送需要有效反馈"));
        }
        lastData = frame.data;
    }
    // One masked source is enough to leave the example without bytes. Otherwise it takes the data
    // of the last source and, as title, the first frame line, which follows the heading at index
    // 0.
    if (example && !anyMask) {
        example->length = write.payload ? write.payload->size() : 0;
        example->bytes = lastData;
        example->title = lines.size() > 1 ? lines.at(1) : lines.at(0);
    }
    return lines.join(u'\n');
}

// Both directions are encoded separately and both must succeed. The function label is taken from
// the on write, with the bare code number when no label is known.
QString modbusSwitchWriteText(const QJsonObject &properties)
{
    const CommandResult on = CommandEncoder::toggleModbusWrite(properties, true);
    const CommandResult off = CommandEncoder::toggleModbusWrite(properties, false);
    if (on.command && off.command) {
        const QStringList labels = CommandEncoder::functionCodeLabels({on.command->modbus.function});
        const QString label = labels.isEmpty() ? QString::number(on.command->modbus.function)
                                               : translateString(labels.first());
        return translateText("%1\n开 %2 · 关 %3")
            .arg(label, CommandEncoder::modbusValueText(on.command->modbus),
                 CommandEncoder::modbusValueText(off.command->modbus));
    }
    // When both fail, the error of the on write is the one shown.
    return on.command ? off.error : on.error;
}

QList<CanPreviewSource> canPreviewSources(const QJsonArray &widgets, const QString &projectFolder)
{
    QList<CanPreviewSource> sources;
    const QDir folder(projectFolder);
    // Builds one source from settings the caller has already resolved between card and channel.
    // The DBC file is read once per call.
    const auto source = [&](const QString &cardId, const QJsonObject &card, const QString &dbcPath,
                            const QString &transport, const QString &channel, bool fd) {
        CanPreviewSource s;
        s.cardId = cardId;
        s.channel = channel;
        s.canFd = fd;
        s.canTransport = transport;
        s.canTxInitialState = jsonread::text(card, k("canTxInitialState"));
        QSharedPointer<const CanDatabase> database;
        if (!dbcPath.isEmpty()) {
            const QString path = QDir::isRelativePath(dbcPath) ? folder.absoluteFilePath(dbcPath) : dbcPath;
            std::optional<CanDatabase> read = readDbcFile(QDir::cleanPath(path), &s.dbcError);
            if (read)
                database = QSharedPointer<const CanDatabase>::create(std::move(*read));
        }
        // Skipped after a failed DBC read, so that the read error stays and signalSet remains
        // unset. Without a DBC path the database is null and the card's signal text is used alone.
        if (s.dbcError.isEmpty())
            s.signalSet = buildCanSignalSet(database, jsonread::text(card, k("canSignals")), &s.dbcError);
        if (s.signalSet && transport == QLatin1String("ISO-TP")) {
            const QJsonValue pairs = card.value(k("canIsoTpPairs"));
            // The default pairs stand in for a missing property only; a string, even an empty one,
            // is parsed as it is.
            s.canIsoTpPairs = parseIsoTpPairs(pairs.isString() ? pairs.toString() : kDefaultIsoTpPairs);
        }
        return s;
    };
    forEachWidget(widgets, [&](const QJsonObject &widget) {
        if (jsonread::text(widget, k("type")) != QLatin1String("CanConfigCard"))
            return true;
        const QString id = jsonread::text(widget, k("id"));
        const QJsonObject card = widget.value(k("properties")).toObject();
        const QString cardTransport = jsonread::text(card, k("canTransport"));
        const QList<CanChannel> channels = readCanChannels(card);
        if (channels.isEmpty()) {
            sources.append(source(id, card, jsonread::text(card, k("dbcFile")).trimmed(), cardTransport, QString(),
                                  cardCanFd(card, CanChannel())));
            return true;
        }
        for (const CanChannel &channel : channels) {
            // A channel's own transport wins, and an empty one inherits the card's.
            const QString transport = channel.canTransport.isEmpty() ? cardTransport : channel.canTransport;
            sources.append(source(id, card, cardDbcFile(card, channel), transport, channel.id,
                                  cardCanFd(card, channel)));
        }
        return true;
    });
    return sources;
}

} // namespace vtl
