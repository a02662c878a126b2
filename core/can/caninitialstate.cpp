#include "core/can/caninitialstate.h"

#include "core/can/canreceivefilter.h"
#include "core/can/cansignalset.h"

#include <QCoreApplication>
#include <QStringList>

namespace vtl {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("CanInitialState", text);
}

constexpr int kIsoTpPayloadLimit = 16384;
constexpr int kJ1939PayloadLimit = 1785;

struct LineSides
{
    QString targetMessage;
    QString targetSignal;
    QString sourceMessage;
    QString sourceSignal;
};

struct SplitSide
{
    QString message;
    QString signal;
    bool hasDot = false;
};

SplitSide splitSide(const QString &part)
{
    const QString trimmed = part.trimmed();
    const int dot = trimmed.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return {trimmed, QString(), false};
    return {trimmed.left(dot).trimmed(), trimmed.mid(dot + 1).trimmed(), true};
}

bool sameEncoding(const CanSignalDef &a, const CanSignalDef &b)
{
    return a.bitLength == b.bitLength && a.isSigned == b.isSigned && a.valueType == b.valueType
        && a.factor == b.factor && a.offset == b.offset && a.unit == b.unit;
}

QByteArray signalMask(const CanSignalDef &signal, int length)
{
    QByteArray mask(length, '\0');
    if (signal.valueType == CanValueType::Ascii) {
        const int first = signal.startBit / 8;
        for (int i = 0; i < signal.bitLength / 8 && first + i < length; ++i)
            mask[first + i] = char(0xFF);
    } else {
        const quint64 ones = signal.bitLength >= 64 ? ~quint64(0)
                                                    : (quint64(1) << signal.bitLength) - 1;
        signal.writeRaw(mask, ones);
    }
    return mask;
}

bool addPair(CanInitialMapping &mapping, CanInitialTarget &target,
             const CanSignalSet::MessageView &targetView, const CanSignalSet::MessageView &sourceView,
             const QString &sourceText, const CanSignalDef &t, const CanSignalDef &s, QString *error)
{
    if (!sameEncoding(t, s) || !t.fitsPayload(targetView.length)
        || !s.fitsPayload(sourceView.length)) {
        *error = tr("映射信号 %1 与 %2 的编码不一致或超出报文长度").arg(t.name, s.name);
        return false;
    }
    const QByteArray mask = signalMask(t, targetView.length);
    for (int i = 0; i < mask.size() && i < target.mask.size(); ++i) {
        if (mask[i] & target.mask[i]) {
            *error = tr("目标信号 %1 与其他映射信号重叠").arg(t.name);
            return false;
        }
    }
    for (int i = 0; i < mask.size() && i < target.mask.size(); ++i)
        target.mask[i] = char(target.mask[i] | mask[i]);
    const quint64 sourceKey = canIdKey(sourceView.requestedId);
    target.pairs.append({t, s, sourceKey});

    CanInitialSource &source = mapping.sources[sourceKey];
    source.id = sourceView.requestedId;
    source.message = sourceText;
    source.extendedWithoutName = sourceView.name.isEmpty() && sourceView.requestedId.extended;
    if (!sourceView.name.isEmpty() || sourceView.fd)
        source.fd = sourceView.fd;
    source.minLength = qMax(source.minLength, s.bytesNeeded());
    return true;
}

const CanSignalDef *findSignal(const CanSignalSet::MessageView &view, const QString &name)
{
    for (const CanSignalDef *signal : view.signals) {
        if (signal->name == name)
            return signal;
    }
    return nullptr;
}

// Adds one line to the mapping; the key of the line's target goes to targetKey.
bool parseLine(const CanSignalSet &set, const QString &line, CanInitialMapping &mapping,
               QString *error, quint64 *targetKey = nullptr)
{
    const QStringList parts = line.split(QLatin1Char('='));
    if (parts.size() != 2 || parts[0].trimmed().isEmpty() || parts[1].trimmed().isEmpty()) {
        *error = tr("应为 目标报文=反馈报文，例如 HMI=IO");
        return false;
    }
    const SplitSide target = splitSide(parts[0]);
    const SplitSide source = splitSide(parts[1]);
    if (target.signal.isEmpty() != source.signal.isEmpty()
        || (target.hasDot && target.signal.isEmpty())
        || (source.hasDot && source.signal.isEmpty())) {
        *error = tr("两侧都应为报文名，或都应为报文名.信号名");
        return false;
    }
    const auto targetView = set.findMessage(target.message, error);
    if (!targetView)
        return false;
    const auto sourceView = set.findMessage(source.message, error);
    if (!sourceView)
        return false;
    if (!targetView->hasSignals || !sourceView->hasSignals) {
        *error = tr("目标和来源均须有 DBC 或内联信号定义");
        return false;
    }
    const quint64 key = canIdKey(targetView->requestedId);
    if (targetKey)
        *targetKey = key;
    auto entry = mapping.targets.find(key);
    if (entry == mapping.targets.end()) {
        entry = mapping.targets.insert(
            key, CanInitialTarget{target.message, {}, QByteArray(targetView->length, '\0')});
    }
    if (target.signal.isEmpty()) {
        bool added = false;
        for (const CanSignalDef *t : targetView->signals) {
            for (const CanSignalDef *s : sourceView->signals) {
                if (s->name != t->name)
                    continue;
                if (!addPair(mapping, *entry, *targetView, *sourceView, source.message, *t, *s,
                             error))
                    return false;
                added = true;
            }
        }
        if (!added) {
            *error = tr("两个报文没有编码一致的同名信号");
            return false;
        }
        return true;
    }
    const CanSignalDef *t = findSignal(*targetView, target.signal);
    const CanSignalDef *s = findSignal(*sourceView, source.signal);
    if (!t || !s) {
        *error = tr("映射的信号不存在，请核对报文名和信号名");
        return false;
    }
    return addPair(mapping, *entry, *targetView, *sourceView, source.message, *t, *s, error);
}

bool skippedLine(const QString &trimmed)
{
    return trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#'))
        || trimmed.startsWith(QLatin1String("//"));
}

bool plausibleLength(const CanFrame &frame)
{
    const int size = int(frame.data.size());
    if (frame.isoTp)
        return frame.transportFrames > 0 && size <= kIsoTpPayloadLimit;
    if (frame.fd)
        return size <= 64 && isValidCanFdLength(size);
    return size <= (frame.transportFrames > 0 ? kJ1939PayloadLimit : 8);
}

using PairNames = QList<QPair<QString, QString>>;

PairNames pairNames(const CanInitialTarget &target)
{
    PairNames names;
    for (const CanInitialPair &pair : target.pairs)
        names.append({pair.target.name, pair.source.name});
    return names;
}

} // namespace

std::optional<CanInitialMapping> parseCanInitialMapping(const CanSignalSet &signalSet,
                                                        const QString &text, QString *error)
{
    CanInitialMapping mapping;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (skippedLine(line))
            continue;
        QString message;
        if (!parseLine(signalSet, line, mapping, &message)) {
            if (error)
                *error = tr("发送初值映射第 %1 行无效：%2").arg(QString::number(i + 1), message);
            return std::nullopt;
        }
    }
    return mapping;
}

bool canInitialSourceAllowed(const CanInitialMapping &mapping, const CanReceiveFilter &filter,
                             QString *error)
{
    for (const CanInitialSource &source : mapping.sources) {
        if (!filter.accepts(source.id.id, source.id.extended)) {
            if (error)
                *error = tr("发送初值来源 %1 被接收过滤器排除，请先允许接收此报文").arg(source.message);
            return false;
        }
    }
    return true;
}

void recordCanInitialFeedback(CanInitialMapping &mapping, const CanFrame &frame, qint64 timeMs)
{
    if (mapping.sources.isEmpty() || timeMs < 0 || frame.error || frame.remote)
        return;
    const auto it = mapping.sources.find(canIdKey(frame.id, frame.extended));
    if (it == mapping.sources.end())
        return;
    CanInitialSource &source = *it;
    if (source.fd && *source.fd != frame.fd
        && !(frame.transportFrames > 0 && source.extendedWithoutName))
        return;
    if (frame.data.size() < source.minLength || !plausibleLength(frame))
        return;
    source.received = true;
    source.payload = frame.data;
    source.receivedAtMs = timeMs;
}

void clearCanInitialFeedback(CanInitialMapping &mapping)
{
    for (CanInitialSource &source : mapping.sources) {
        source.received = false;
        source.payload.clear();
    }
}

bool applyCanInitialState(const CanInitialMapping &mapping, const CanId &target,
                          QByteArray &payload, qint64 nowMs, qint64 maxAgeMs, QString *error)
{
    const auto entry = mapping.targets.constFind(canIdKey(target));
    if (entry == mapping.targets.constEnd())
        return true;
    auto fail = [error](const QString &message) {
        if (error)
            *error = message;
        return false;
    };
    for (const CanInitialPair &pair : entry->pairs) {
        const CanInitialSource source = mapping.sources.value(pair.sourceKey);
        if (!source.received)
            return fail(tr("尚未收到 %1 的完整状态，不能初始化 %2，请先接收反馈")
                            .arg(source.message, entry->message));
        if (maxAgeMs < 1 || nowMs < source.receivedAtMs || nowMs - source.receivedAtMs > maxAgeMs)
            return fail(tr("%1 的反馈已过期，不能初始化 %2，请等待新反馈")
                            .arg(source.message, entry->message));
        if (!pair.target.fitsPayload(payload.size()))
            return fail(tr("发送初值目标报文长度不匹配"));
    }
    for (const CanInitialPair &pair : entry->pairs) {
        const QByteArray &from = mapping.sources[pair.sourceKey].payload;
        if (pair.target.valueType == CanValueType::Ascii) {
            const int count = pair.target.bitLength / 8;
            const int fromByte = pair.source.startBit / 8;
            const int toByte = pair.target.startBit / 8;
            for (int i = 0; i < count && fromByte + i < from.size() && toByte + i < payload.size(); ++i)
                payload[toByte + i] = from[fromByte + i];
        } else {
            pair.target.writeRaw(payload, pair.source.readRaw(from));
        }
    }
    return true;
}

std::optional<QString> checkCanInitialMapping(const CanSignalSet &oldSet,
                                              const CanSignalSet &newSet,
                                              const QString &text,
                                              const QHash<QString, QString> &renames)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    bool changed = false;
    for (QString &line : lines) {
        CanInitialMapping oldMapping;
        QString ignored;
        quint64 targetKey = 0;
        if (!parseLine(oldSet, line, oldMapping, &ignored, &targetKey)
            || oldMapping.targets.isEmpty())
            continue;
        const QStringList parts = line.split(QLatin1Char('='));
        const QString targetText = splitSide(parts[0]).message;
        const QString sourceText = splitSide(parts[1]).message;
        const auto targetView = oldSet.findMessage(targetText);
        const auto sourceView = oldSet.findMessage(sourceText);
        if (!targetView || !sourceView)
            continue;
        auto renamed = [&renames](const CanSignalSet::MessageView &view) {
            for (const CanSignalDef *signal : view.signals) {
                if (renames.contains(canSignalRefText(view.requestedId, signal->name)))
                    return true;
            }
            return false;
        };
        if (!renamed(*targetView) && !renamed(*sourceView))
            continue;
        changed = true;
        const CanInitialTarget &target = oldMapping.targets[targetKey];
        PairNames expected;
        QStringList explicitLines;
        for (const CanInitialPair &pair : target.pairs) {
            const QString t = renames.value(canSignalRefText(targetView->requestedId, pair.target.name),
                                            pair.target.name);
            const QString s = renames.value(canSignalRefText(sourceView->requestedId, pair.source.name),
                                            pair.source.name);
            expected.append({t, s});
            explicitLines.append(QStringLiteral("%1.%2=%3.%4").arg(targetText, t, sourceText, s));
        }
        CanInitialMapping newMapping;
        quint64 newKey = 0;
        PairNames actual;
        if (parseLine(newSet, line, newMapping, &ignored, &newKey))
            actual = pairNames(newMapping.targets.value(newKey));
        if (actual != expected)
            line = explicitLines.join(QLatin1Char('\n'));
    }
    if (!changed)
        return std::nullopt;
    return lines.join(QLatin1Char('\n'));
}

} // namespace vtl
