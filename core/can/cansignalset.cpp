/*
 * Merges the signals of a CAN database with those written as text lines into one lookup, then uses
 * it to turn frames into named values and "name=value" commands into payload bytes. Building runs
 * in a fixed order: text signals are checked and collected per identifier, extended identifiers
 * are registered for J1939 resolution, and last a decode plan is made for each identifier. The
 * plans hold pointers into the database and the collected lists, so these must be complete before
 * the first plan is made. Decoding resolves the frame's identifier and follows its plan, while
 * encoding works from a message view looked up by name or identifier. The data sits behind a
 * shared pointer to const, so copies of a set share it.
 */
#include "core/can/cansignalset.h"

#include "core/binding/valueconversion.h"
#include "core/can/isotppairmap.h"
#include "core/command/encodedcommand.h"
#include "core/common/errortext.h"
#include "core/i18n/translator.h"

#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QStringView>
#include <QVarLengthArray>
#include <algorithm>
#include <cmath>
#include <vector>

namespace vtl {

namespace {

// These limits are also spelled out as digits in the messages of canPayloadLimitText, so a changed
// value has to be changed there too.
constexpr qint64 kMaxIsoTpBytes = 16384;
constexpr qint64 kMaxFdBytes = 64;
// The J1939 transport protocol numbers its packets in one byte and carries 7 bytes in each: 255 *
// 7 = 1785.
constexpr qint64 kMaxJ1939Bytes = 1785;

// One signal as decode treats it, with every name it is delivered under made once.
struct PlanSignal
{
    // Borrowed from the database or from signalsById; the Data that holds the plan keeps both
    // alive.
    const CanSignalDef *def = nullptr;
    QString qualified;
    QString plain;
    QString qualifiedText; // only for database signals with a value table
    QString plainText;
    bool withText = false;
    int group = -1; // array group of a name "<base>_<n>"
};

// The signals of one name "<base>_<n>" family; slots in ascending n, each listing the plan
// signals of that n in decode order (the last one that decodes gives the value).
struct PlanGroup
{
    QString base;
    QString qualified;
    // False when a signal already bears this name: the signal's own value then keeps it and the
    // array is not delivered under it.
    bool setBase = false;
    bool setQualified = false;
    QList<QList<int>> slots;
};

// Everything about decoding one identifier that does not depend on the payload. Names are joined
// and array families found once here, so decoding a frame neither concatenates strings nor runs
// the regular expression.
struct DecodePlan
{
    QList<PlanSignal> signals;
    QList<PlanGroup> groups; // ascending base
    qsizetype names = 0;     // the most names one frame can give
    bool distinct = false;   // no two of them alike: values are appended without a look-up
};

} // namespace

// Filled by buildCanSignalSet and const from then on. The entries of plans point into database and
// signalsById, so changing either afterwards would leave dangling pointers.
struct CanSignalSet::Data
{
    QSharedPointer<const CanDatabase> database;
    J1939IdIndex j1939Index;
    QHash<CanId, QList<CanSignalDef>> signalsById;
    QList<CanId> messageIds;
    QHash<quint64, DecodePlan> plans; // by resolved identifier key
};

namespace {

// Integral within qint64 (the signal coding's own rule for start values).
std::optional<qint64> roundedStartValue(double v)
{
    const double r = std::round(v);
    // The bound lies a little under 2^63 (about 9.22e18), which keeps the cast below defined; NaN
    // and infinity are refused for the same reason. Halves round away from zero: 2.5 gives 3 and
    // -2.5 gives -3.
    if (!std::isfinite(r) || std::fabs(r) >= 9e18)
        return std::nullopt;
    return qint64(r);
}

// Only a name ending in a digit can match the array pattern (or one ending in a line feed,
// before which the pattern's end matches too), so most names skip it.
bool mayBeArrayName(const QString &name)
{
    // The shortest name the pattern accepts has three characters, such as "a_1".
    if (name.size() < 3)
        return false;
    const QChar last = name.back();
    return last.isDigit() || last == QLatin1Char('\n');
}

// Database signals come first, then text signals, each in definition order; decode delivers them
// in that order. At least one of message and textSignals must be given for the plan to hold
// anything, and both must refer to the stored objects because their elements' addresses are kept.
DecodePlan makePlan(const CanMessageDef *message, const QList<CanSignalDef> *textSignals, const CanId &id)
{
    // The first part is greedy, so the last underscore splits the name: "Cell_2_10" belongs to
    // base "Cell_2" with number 10.
    static const QRegularExpression arrayName(QStringLiteral("^(.+)_(\\d+)$"));
    DecodePlan plan;
    const QString idText = !message || textSignals ? formatCanId(id) : QString();
    // Array names take this prefix even when their members are text signals: on a database message
    // M, text signals Cell_1 and Cell_2 form "M.Cell", although each one is qualified by the
    // identifier.
    const QString prefix = message ? message->name : idText;
    QMap<QString, QMap<qint64, QList<int>>> groups;
    plan.signals.reserve((message ? message->signals.size() : 0) + (textSignals ? textSignals->size() : 0));
    const auto add = [&](const CanSignalDef &def, const QString &qualified, bool withTable) {
        PlanSignal s;
        s.def = &def;
        s.qualified = qualified;
        s.plain = def.name;
        s.withText = withTable && def.valueType == CanValueType::Integer && def.valueTable
                     && !def.valueTable->isEmpty();
        if (s.withText) {
            s.qualifiedText = qualified + QLatin1String(".text");
            s.plainText = def.name + QLatin1String(".text");
        }
        if (def.valueType != CanValueType::Ascii && mayBeArrayName(def.name)) {
            const QRegularExpressionMatch m = arrayName.match(def.name);
            bool ok = false;
            // A number too large for qint64 leaves ok false, and the signal stays ungrouped.
            // Leading zeros do not count: "Cell_01" and "Cell_1" share slot 1. The inner map sorts
            // by value, so Cell_10 follows Cell_9 and not Cell_1.
            const qint64 number = m.hasMatch() ? m.capturedView(2).toLongLong(&ok) : 0;
            // The index is the one the signal gets from the append below, so this has to run
            // before it.
            if (ok)
                groups[m.captured(1)][number].append(int(plan.signals.size()));
        }
        plan.signals.append(std::move(s));
    };
    if (message) {
        for (const CanSignalDef &def : message->signals)
            add(def, prefix + QLatin1Char('.') + def.name, true);
    }
    if (textSignals) {
        for (const CanSignalDef &def : *textSignals)
            add(def, idText + QLatin1Char('.') + def.name, false);
    }
    if (!groups.isEmpty()) {
        // Names of real signals win over array names. With signals "Cell", "Cell_1" and "Cell_2"
        // the array is not offered as "Cell", but may still be offered under its qualified name.
        QSet<QString> taken;
        taken.reserve(2 * plan.signals.size());
        for (const PlanSignal &s : std::as_const(plan.signals))
            taken << s.qualified << s.plain;
        // QMap orders its text keys by UTF-16 code units, as the array order asks.
        for (auto g = groups.cbegin(); g != groups.cend(); ++g) {
            // Counts different numbers, not signals: "Cell_1" together with "Cell_01" is a single
            // slot and makes no array.
            if (g->size() < 2)
                continue;
            PlanGroup group;
            group.base = g.key();
            group.qualified = prefix + QLatin1Char('.') + g.key();
            group.setBase = !taken.contains(group.base);
            group.setQualified = !taken.contains(group.qualified);
            if (!group.setBase && !group.setQualified)
                continue;
            const int index = int(plan.groups.size());
            for (const QList<int> &slot : *g) {
                group.slots.append(slot);
                for (const int i : slot)
                    plan.signals[i].group = index;
            }
            plan.groups.append(group);
        }
    }
    // Sorted views find a repeated name without a hash of every name.
    std::vector<QStringView> all;
    // At most four names a signal and two a group, so the vector does not grow while it is filled.
    // The views point into the strings of plan, which must stay unchanged until the comparison
    // below is done.
    all.reserve(4 * plan.signals.size() + 2 * plan.groups.size());
    for (const PlanSignal &s : std::as_const(plan.signals)) {
        all.push_back(s.qualified);
        all.push_back(s.plain);
        if (s.withText) {
            all.push_back(s.qualifiedText);
            all.push_back(s.plainText);
        }
    }
    // Both array names are entered even if one of them is taken and will not be delivered. Such a
    // plan counts as not distinct and uses the slower look-up, which costs time but not
    // correctness.
    for (const PlanGroup &g : std::as_const(plan.groups)) {
        all.push_back(g.base);
        all.push_back(g.qualified);
    }
    // An upper bound: a short payload or a raw value without a text yields fewer names.
    plan.names = qsizetype(all.size());
    std::sort(all.begin(), all.end(), [](QStringView a, QStringView b) { return a.compare(b) < 0; });
    plan.distinct = std::adjacent_find(all.begin(), all.end()) == all.end();
    return plan;
}

// Shared by decode and frameSignalsText so that both pass over the same frames.
bool isDecodable(const CanFrame &frame)
{
    return !frame.remote && !frame.error && !(frame.isoTp && frame.transportFrames == 0);
}

// Gives 0 for an empty list.
int largestBytesNeeded(const QList<const CanSignalDef *> &signals)
{
    int need = 0;
    for (const CanSignalDef *s : signals)
        need = std::max(need, s->bytesNeeded());
    return need;
}

} // namespace

// Starts with an empty Data, not a null pointer, so the other methods can use d unchecked. The
// database inside it is null, though, which is why they test that one.
CanSignalSet::CanSignalSet() : d(QSharedPointer<const Data>::create()) {}

CanSignalSet::CanSignalSet(QSharedPointer<const Data> data) : d(std::move(data)) {}

const QSharedPointer<const CanDatabase> &CanSignalSet::database() const
{
    return d->database;
}

const J1939IdIndex &CanSignalSet::j1939Index() const
{
    return d->j1939Index;
}

const QHash<CanId, QList<CanSignalDef>> &CanSignalSet::signalsById() const
{
    return d->signalsById;
}

const QList<CanId> &CanSignalSet::messageIds() const
{
    return d->messageIds;
}

// Maps an extended identifier to the registered one it matches under J1939 rules; standard and
// unmatched identifiers come back unchanged. Plans and signal lists are keyed by the registered
// identifier, so look-ups for a received frame have to pass through here.
CanId CanSignalSet::resolve(const CanId &id) const
{
    if (id.extended) {
        if (const std::optional<quint32> registered = d->j1939Index.resolve(id.id))
            return CanId{*registered, true};
    }
    return id;
}

std::optional<CanSignalSet> buildCanSignalSet(QSharedPointer<const CanDatabase> database,
                                              const QString &signalText, QString *error)
{
    const std::optional<QList<CanSignalLine>> lines = parseCanSignalLines(signalText, error);
    if (!lines)
        return std::nullopt;
    QSharedPointer<CanSignalSet::Data> data = QSharedPointer<CanSignalSet::Data>::create();
    data->database = std::move(database);
    const CanDatabase *db = data->database.data();
    if (db) {
        for (const CanMessageDef &m : db->messages) {
            if (m.extended)
                data->j1939Index.add(m.id);
        }
    }
    QSet<QString> names;
    for (const CanSignalLine &line : *lines) {
        const QString &name = line.signal.name;
        bool repeated = names.contains(name);
        // Text signal names must be unique across the whole text, whatever their identifiers.
        // Database signals count only if their message has exactly the line's identifier, so a
        // text signal may reuse a name from another message.
        if (const CanMessageDef *m = db ? db->messageByExactId(line.id) : nullptr) {
            for (const CanSignalDef &s : m->signals)
                repeated = repeated || s.name == name;
        }
        if (repeated) {
            setError(error, translateText("CAN 信号 %1 定义了两次").arg(name));
            return std::nullopt;
        }
        names.insert(name);
        auto it = data->signalsById.find(line.id);
        if (it == data->signalsById.end()) {
            // Keeps the order of first appearance, which the hash does not; signalNames lists text
            // signals in this order.
            data->messageIds.append(line.id);
            // Registered as well, so that a frame can resolve to an identifier known from text
            // alone.
            if (line.id.extended)
                data->j1939Index.add(line.id.id);
            it = data->signalsById.insert(line.id, {});
        }
        it->append(line.signal);
    }

    // Decode plans for every identifier a frame can resolve to. They point into the
    // database and the signal lists, which nobody changes from here on.
    const auto &byId = std::as_const(data->signalsById);
    data->plans.reserve((db ? db->indexById.size() : 0) + data->messageIds.size());
    if (db) {
        for (auto it = db->indexById.cbegin(); it != db->indexById.cend(); ++it) {
            const CanMessageDef &m = db->messages.at(*it);
            const CanId id{m.id, m.extended};
            // Points at the stored list itself. A database message with extra text signals thus
            // gets one plan covering both.
            const auto text = byId.constFind(id);
            // The database index key doubles as the plan key, so indexById has to be keyed the way
            // canIdKey computes it, or decode would miss the plan.
            data->plans.insert(it.key(), makePlan(&m, text != byId.cend() ? &*text : nullptr, id));
        }
    }
    for (const CanId &id : std::as_const(data->messageIds)) {
        // Such an identifier was planned above together with its message; inserting again would
        // replace that plan with one lacking the database signals.
        if (data->plans.contains(canIdKey(id)))
            continue;
        data->plans.insert(canIdKey(id), makePlan(nullptr, &*byId.constFind(id), id));
    }
    return CanSignalSet(data);
}

// Tries the reference as a message name first, then as an identifier. The view holds plain
// pointers to signals, so it must not outlive the data of this set.
std::optional<CanSignalSet::MessageView> CanSignalSet::findMessage(const QString &reference,
                                                                   QString *error) const
{
    const QString text = reference.trimmed();
    MessageView view;
    const CanDatabase *db = d->database.data();
    const CanMessageDef *message = db ? db->messageByName(text) : nullptr;
    if (message) {
        view.requestedId = view.definedId = CanId{message->id, message->extended};
    } else {
        QString parseError;
        const std::optional<CanId> id = parseCanId(text, &parseError);
        if (!id) {
            setError(error, db ? translateText("DBC 中没有报文 %1，它也不是有效的 CAN ID").arg(text)
                               : parseError);
            return std::nullopt;
        }
        view.requestedId = *id;
        // Both identifiers are kept: definedId selects the layout, while requestedId is what
        // encode puts on the frame, so a J1939 address given by the caller survives.
        view.definedId = resolve(*id);
        message = db ? db->messageByExactId(view.definedId) : nullptr;
    }
    if (message) {
        view.name = message->name;
        view.fd = message->fd;
        view.j1939 = message->j1939;
        view.length = message->length;
        view.cycleMs = message->cycleMs;
        for (const CanSignalDef &s : message->signals)
            view.signals.append(&s);
    }
    const auto textSignals = d->signalsById.constFind(view.definedId);
    if (textSignals != d->signalsById.cend()) {
        for (const CanSignalDef &s : *textSignals)
            view.signals.append(&s);
    }
    view.hasSignals = !view.signals.isEmpty();
    // Without a database message the frame format is derived from the signals. Needing 7 bytes
    // gives a classic 8-byte frame and 10 bytes give CAN FD with 12. An extended identifier
    // needing 100 bytes, or holding a text signal that ends beyond byte 8, becomes a J1939 message
    // of just the needed length.
    if (!message && view.hasSignals) {
        const int need = largestBytesNeeded(view.signals);
        bool longAscii = false;
        for (const CanSignalDef *s : std::as_const(view.signals))
            longAscii = longAscii || (s->valueType == CanValueType::Ascii && s->bytesNeeded() > 8);
        view.j1939 = view.definedId.extended && (need > kMaxFdBytes || longAscii);
        if (need < 9 || view.j1939) {
            view.fd = false;
            view.length = need < 9 ? 8 : need;
        } else {
            view.fd = true;
            // Above 64 bytes the length is left as it is, so that encode can report the exceeded
            // limit.
            view.length = need <= kMaxFdBytes ? roundUpCanFdLength(need) : need;
        }
    }
    return view;
}

Message CanSignalSet::decode(const CanFrame &frame) const
{
    Message out;
    if (!isDecodable(frame))
        return out;
    // An identifier without a plan gives an empty message, not an error.
    const auto it = d->plans.constFind(canIdKey(resolve(CanId{frame.id, frame.extended})));
    if (it == d->plans.cend())
        return out;
    const DecodePlan &plan = *it;
    const QByteArray &payload = frame.data;
    out.reserve(plan.names);
    const auto put = plan.distinct ? &Message::append : &Message::set;
    // Holds decoded values by signal index until the arrays are put together; it stays empty when
    // the plan has no arrays.
    QVarLengthArray<QVariant, 32> grouped(plan.groups.isEmpty() ? 0 : plan.signals.size());
    for (qsizetype i = 0; i < plan.signals.size(); ++i) {
        const PlanSignal &s = plan.signals.at(i);
        const QVariant v = s.def->decode(payload);
        // Signals lying beyond a short payload are left out, the rest are still delivered.
        if (!v.isValid())
            continue;
        (out.*put)(s.qualified, v);
        (out.*put)(s.plain, v);
        if (s.withText) {
            const QString text = s.def->valueText(payload);
            if (!text.isEmpty()) {
                (out.*put)(s.qualifiedText, text);
                (out.*put)(s.plainText, text);
            }
        }
        if (s.group >= 0)
            grouped[i] = v;
    }
    for (const PlanGroup &g : plan.groups) {
        QVariantList values;
        for (const QList<int> &slot : g.slots) {
            // Walks backwards because the last signal of a number that decoded supplies the value.
            // A slot without a value is skipped, not padded: if Cell_2 of Cell_1 to Cell_3 is
            // missing, the list holds two values and the second is Cell_3.
            for (auto m = slot.crbegin(); m != slot.crend(); ++m) {
                if (grouped[*m].isValid()) {
                    values.append(grouped[*m]);
                    break;
                }
            }
        }
        if (values.size() < 2)
            continue;
        if (g.setBase)
            (out.*put)(g.base, values);
        if (g.setQualified)
            (out.*put)(g.qualified, values);
    }
    return out;
}

// One line such as "Mode=Drive, Speed=12 km/h". A text from the value table replaces both number
// and unit; arrays are not shown.
QString CanSignalSet::frameSignalsText(const CanFrame &frame) const
{
    if (!isDecodable(frame))
        return QString();
    const auto it = d->plans.constFind(canIdKey(resolve(CanId{frame.id, frame.extended})));
    if (it == d->plans.cend())
        return QString();
    QStringList items;
    for (const PlanSignal &s : it->signals) {
        const QVariant v = s.def->decode(frame.data);
        if (!v.isValid())
            continue;
        QString value = s.withText ? s.def->valueText(frame.data) : QString();
        if (value.isEmpty()) {
            value = valueToText(v);
            if (!s.def->unit.isEmpty())
                value += QLatin1Char(' ') + s.def->unit;
        }
        items.append(s.plain + QLatin1Char('=') + value);
    }
    return items.join(QLatin1String(", "));
}

// On success frame.data carries the assigned bits with zeros elsewhere, writeMask marks these
// bits, and baseData holds the start values separately. The two are not merged here. For a message
// without signals the command's payload is used directly and baseData and writeMask stay
// untouched.
std::optional<CanSignalSet::Encoded> CanSignalSet::encode(const CanMessageCommand &command,
                                                          QString *error, bool transportIsJ1939,
                                                          const IsoTpPairMap *isoTpRules) const
{
    const std::optional<MessageView> view = findMessage(command.message, error);
    if (!view)
        return std::nullopt;
    Encoded out;
    out.frame.id = view->requestedId.id;
    out.frame.extended = view->requestedId.extended;
    const bool isoTp = isoTpRules && isoTpRules->covers(view->requestedId);
    out.label = view->name.isEmpty() ? formatCanId(view->requestedId) : view->name;
    // An explicit 0 in the command also overrides the database cycle.
    out.cycleMs = command.cycleMs ? *command.cycleMs : view->cycleMs;

    if (!view->hasSignals) {
        if (!command.payload) {
            setError(error, command.payloadError);
            return std::nullopt;
        }
        out.frame.fd = command.fd;
        out.frame.data = *command.payload;
        const QString limit = canPayloadLimitText(isoTp, out.frame, out.frame.data.size());
        if (!limit.isEmpty()) {
            setError(error, limit);
            return std::nullopt;
        }
        // Padding follows the limit check; ISO-TP payloads keep their exact length.
        if (out.frame.fd && !isoTp)
            padToCanFdLength(out.frame.data);
        return out;
    }

    if (command.templatePayload) {
        setError(error, translateText("报文 %1 使用 CAN 信号定义，无法按 HEX 模板字段发送").arg(out.label));
        return std::nullopt;
    }
    const std::optional<QList<QPair<QString, QString>>> pairs =
        parseCanSignalCommand(command.signalText, error);
    if (!pairs)
        return std::nullopt;

    qint64 size = view->length;
    bool fd = view->fd;
    // A layout derived from text signals may be adapted to the command and transport; a named
    // database message keeps its declared length and format.
    if (view->name.isEmpty()) {
        if (isoTp) {
            fd = command.fd;
            size = largestBytesNeeded(view->signals);
        } else if (command.fd) {
            fd = true;
        } else if (view->requestedId.extended && transportIsJ1939 && fd) {
            // The guessed CAN FD layout gives way to a classic multi-packet message. For signals
            // needing 10 bytes the view says 12 with padding, and here the size goes back to 10.
            fd = false;
            size = std::max(8, largestBytesNeeded(view->signals));
        }
    }
    // Must be set before the limit check, which reads frame.fd.
    out.frame.fd = fd;
    const QString limit = canPayloadLimitText(isoTp, out.frame, size);
    if (!limit.isEmpty()) {
        setError(error, limit);
        return std::nullopt;
    }
    // Signals are checked against the size before padding. A 10-byte CAN FD message is sent with
    // 12 bytes, but a signal reaching into byte 11 is still refused.
    const qint64 declared = size;
    if (fd && !isoTp && size > 8)
        size = roundUpCanFdLength(int(size));

    out.baseData = QByteArray(size, '\0');
    for (const CanSignalDef *s : view->signals) {
        if (s->valueType == CanValueType::Ascii || !s->fitsPayload(declared))
            continue;
        quint64 raw = 0;
        // The start value is taken as a raw number, without factor and offset. Where it is absent
        // or cannot be represented, raw stays 0.
        if (s->valueType == CanValueType::Integer && s->startValue) {
            if (const std::optional<qint64> start = roundedStartValue(*s->startValue))
                raw = s->rawFromInteger(*start, false).value_or(0);
        }
        s->writeRaw(out.baseData, raw);
    }

    QByteArray payload(size, '\0');
    out.writeMask = QByteArray(size, '\0');
    for (const auto &[name, value] : *pairs) {
        const CanSignalDef *signal = nullptr;
        for (const CanSignalDef *s : view->signals) {
            // No break, so the last signal of that name is used.
            if (s->name == name)
                signal = s;
        }
        if (!signal) {
            setError(error, translateText("报文 %1 没有信号 %2").arg(out.label, name));
            return std::nullopt;
        }
        if (!signal->fitsPayload(declared)) {
            setError(error, translateText("信号 %1 超出报文 %2 的 %3 字节")
                                .arg(name, out.label, QString::number(declared)));
            return std::nullopt;
        }
        QByteArray bits(size, '\0');
        QByteArray mask(size, '\0');
        if (!signal->encodeValue(value, bits, mask, error))
            return std::nullopt;
        char *p = payload.data();
        char *w = out.writeMask.data();
        // In both byte orders the start bit lies in the signal's lowest byte, so these bytes cover
        // the signal. fitsPayload above keeps the end of the range inside the buffers.
        for (int i = signal->startBit / 8; i < signal->bytesNeeded(); ++i) {
            // Overlapping signals are accepted if they agree on the shared bits. With w = 0x3C, p
            // = 0x14, mask = 0x0F and bits = 0x05 the shared bits 0x0C are equal, so p becomes
            // 0x15 and w 0x3F. Assigning one signal twice passes only with equal bits.
            if (mask.at(i) & w[i] & (bits.at(i) ^ p[i])) {
                setError(error, translateText("报文 %1 的信号 %2 与同帧其他赋值在重叠位上冲突")
                                    .arg(out.label, name));
                return std::nullopt;
            }
            p[i] = char(bits.at(i) | (p[i] & ~mask.at(i)));
            w[i] = char(w[i] | mask.at(i));
        }
    }
    out.frame.data = payload;
    return out;
}

quint32 CanSignalSet::composeJ1939Id(quint32 priority, quint32 pgn, quint32 destination,
                                     quint32 source) const
{
    // Composed with the caller's priority to look the message up; if a registered identifier
    // matches, its priority (bits 26 to 28) replaces the caller's. A registered 0x0CF00401 has
    // priority 3. PGN, destination and source remain the caller's.
    const quint32 id = j1939ComposeId(quint8(priority), pgn, quint8(destination), quint8(source));
    if (const std::optional<quint32> registered = d->j1939Index.resolve(id))
        return j1939ComposeId(quint8((*registered >> 26) & 7u), pgn, quint8(destination), quint8(source));
    return id;
}

// Empty for identifiers defined by text alone, since only database messages have names.
QString CanSignalSet::messageName(const CanId &id) const
{
    const CanDatabase *db = d->database.data();
    const CanMessageDef *m = db ? db->messageByExactId(resolve(id)) : nullptr;
    return m ? m->name : QString();
}

QStringList CanSignalSet::messageNames() const
{
    QStringList out;
    if (const CanDatabase *db = d->database.data()) {
        out.reserve(db->messages.size());
        for (const CanMessageDef &m : db->messages)
            out.append(m.name);
    }
    return out;
}

QStringList CanSignalSet::signalNames() const
{
    QStringList out;
    QSet<QString> seen;
    const auto add = [&](const QString &name) {
        if (!seen.contains(name)) {
            seen.insert(name);
            out.append(name);
        }
    };
    if (const CanDatabase *db = d->database.data()) {
        for (const CanMessageDef &m : db->messages) {
            for (const CanSignalDef &s : m.signals) {
                const QString qualified = m.name + QLatin1Char('.') + s.name;
                add(qualified);
                add(s.name);
                if (s.valueTable && !s.valueTable->isEmpty()) {
                    add(qualified + QLatin1String(".text"));
                    add(s.name + QLatin1String(".text"));
                }
            }
        }
    }
    for (const CanId &id : d->messageIds) {
        for (const CanSignalDef &s : d->signalsById.value(id)) {
            add(canSignalRefText(id, s.name));
            add(s.name);
        }
    }
    return out;
}

// Accepts the plain or the qualified name. Text signals are qualified by the resolved identifier,
// not the one passed in.
bool CanSignalSet::containsSignal(const CanId &id, const QString &signalReference) const
{
    const CanId resolved = resolve(id);
    const CanDatabase *db = d->database.data();
    if (const CanMessageDef *m = db ? db->messageByExactId(resolved) : nullptr) {
        for (const CanSignalDef &s : m->signals) {
            if (s.name == signalReference || m->name + QLatin1Char('.') + s.name == signalReference)
                return true;
        }
    }
    const auto text = d->signalsById.constFind(resolved);
    if (text != d->signalsById.cend()) {
        for (const CanSignalDef &s : *text) {
            if (s.name == signalReference || canSignalRefText(resolved, s.name) == signalReference)
                return true;
        }
    }
    return false;
}

std::optional<QList<QPair<QString, QString>>> parseCanSignalCommand(const QString &text,
                                                                    QString *error)
{
    static const QRegularExpression separators(QStringLiteral("[,;\\n]"));
    const auto fail = [&](const QString &part) {
        setError(error, translateText("CAN 命令应写成 信号=值，用逗号分隔: %1").arg(part));
        return std::nullopt;
    };
    QList<QPair<QString, QString>> pairs;
    for (const QString &raw : text.split(separators)) {
        const QString part = raw.trimmed();
        if (part.isEmpty())
            continue;
        // Splits at the first equals sign, so "A=x=y" gives A the value "x=y". A comma, semicolon
        // or line feed cannot be part of a value.
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? QString() : part.left(eq).trimmed();
        const QString value = eq < 0 ? QString() : part.mid(eq + 1).trimmed();
        if (name.isEmpty() || value.isEmpty())
            return fail(part);
        pairs.append({name, value});
    }
    // Text made up of blanks and separators is an error, so a successful result has at least one
    // pair. Repeated names are kept for encode to judge.
    if (pairs.isEmpty())
        return fail(text);
    return pairs;
}

// An empty result means the size is allowed. ISO-TP is tested first because its limit applies
// whatever the frame format. Otherwise, 9 bytes without CAN FD pass on an extended identifier as a
// multi-packet message and are refused on a standard one.
QString canPayloadLimitText(bool isoTp, const CanFrame &frame, qint64 size)
{
    if (isoTp)
        return size > kMaxIsoTpBytes ? translateText("ISO-TP 报文最大支持 16384 字节") : QString();
    if (frame.fd)
        return size > kMaxFdBytes ? translateText("CAN FD 数据最多 64 字节") : QString();
    if (size > kMaxJ1939Bytes)
        return translateText("J1939 / GB/T 27930 多帧报文最大支持 1785 字节");
    if (size > 8 && !frame.extended)
        return translateText("J1939 / GB/T 27930 多帧报文必须使用 29 位扩展帧 ID");
    return QString();
}

} // namespace vtl
