#include "runtime/projectdata.h"

#include "core/binding/valueconversion.h"
#include "core/can/canframe.h"
#include "core/catalog/inputrule.h"
#include "core/common/decimaltext.h"
#include "core/expr/expression.h"
#include "core/expr/expressionreferences.h"
#include "core/project/datapoints.h"
#include "core/project/valuetext.h"
#include "runtime/alarmhistory.h"

#include <QJsonObject>
#include <QMetaObject>
#include <QTimer>
#include <QVarLengthArray>

#include <algorithm>
#include <functional>
#include <numeric>

namespace vtl {

namespace {

constexpr int kStaleCheckMs = 100;

QSet<QString> referencesOf(const QString &expression)
{
    const QStringList names = expressionReferences(expression);
    return QSet<QString>(names.cbegin(), names.cend());
}

// A history entry filled into a copy of an object that holds its keys already: replacing
// values costs much less than inserting keys. The keys iterate in sorted order.
QJsonObject historyEntry(const QString &entryId, const QString &event, const QString &id, int level,
                         const QString &text, const QString &time)
{
    static const QJsonObject prototype{{QStringLiteral("entryId"), QString()}, {QStringLiteral("event"), QString()},
                                       {QStringLiteral("id"), QString()},      {QStringLiteral("level"), 0},
                                       {QStringLiteral("text"), QString()},    {QStringLiteral("time"), QString()}};
    QJsonObject entry = prototype;
    auto field = entry.begin();
    *field++ = entryId;
    *field++ = event;
    *field++ = id;
    *field++ = level;
    *field++ = text;
    *field = time;
    return entry;
}

PointState validState(const QVariant &value)
{
    PointState s;
    s.value = value;
    s.timestamp = QDateTime::currentDateTimeUtc();
    s.quality = PointQuality::Valid;
    return s;
}

} // namespace

ProjectData::ProjectData(QObject *parent) : QObject(parent), m_staleTimer(new QTimer(this))
{
    m_staleTimer->setInterval(kStaleCheckMs);
    connect(m_staleTimer, &QTimer::timeout, this, &ProjectData::checkStale);
}

ProjectData::~ProjectData() = default;

void ProjectData::load(const QJsonObject &logic, const QString &historyPath)
{
    if (!m_historyPath.isEmpty())
        flushHistory();
    m_historyPath = historyPath;

    m_calculatedPoints.clear();
    m_alarmConditions.clear();
    m_points.clear();
    m_pointIndex.clear();
    m_changedPoints.clear();
    m_readers.clear();
    ++m_loads;
    m_staleTimer->stop();
    m_alarmStates.clear();
    m_historyPrototypes.clear();
    m_history = QJsonArray();
    m_unsavedHistory = QJsonArray();

    QHash<QString, QString> expressions;
    const QJsonArray points = logic.value(QLatin1String("points")).toArray();
    for (const QJsonValue &value : points) {
        const QJsonObject point = value.toObject();
        const QString name = point.value(QLatin1String("name")).toString();
        int index = indexOf(name);
        if (index < 0) {
            index = int(m_points.size());
            m_points.emplace_back();
            m_points.back().name = name;
            m_pointIndex.insert(name, index);
        }
        PointEntry &entry = m_points[index];
        entry.staleAfterMs = point.value(QLatin1String("staleAfterMs")).toInt(0);
        if (isParameterPoint(point)) {
            entry.initialValue = point.value(QLatin1String("initialValue")).toVariant();
            entry.current = validState(entry.initialValue);
        } else {
            // A repeated name takes the settings of its last occurrence.
            if (entry.initialValue.isValid()) {
                entry.initialValue = QVariant();
                entry.current = PointState();
            }
            if (entry.staleAfterMs > 0 && !m_staleTimer->isActive())
                m_staleTimer->start();
        }
        entry.parameter = entry.initialValue.isValid();
        entry.hasValue = entry.current.quality == Valid && entry.current.value.isValid();
        markChanged(index);
        const QString expression = point.value(QLatin1String("expression")).toString().trimmed();
        if (!expression.isEmpty())
            expressions.insert(name, expression);
        else
            expressions.remove(name);
    }

    QList<QList<int>> calculatedReaders(qsizetype(m_points.size()));
    QList<QList<int>> alarmReaders(qsizetype(m_points.size()));
    m_dueHeap.clear();
    for (const QString &name : dataPointOrder(logic)) {
        const auto it = expressions.constFind(name);
        if (it == expressions.constEnd())
            continue;
        const int calculated = int(m_calculatedPoints.size());
        m_calculatedPoints.append(CalculatedPoint{indexOf(name), name, *it, referencesOf(*it), compile(*it)});
        m_points[indexOf(name)].calculated = calculated;
        for (const QString &reference : std::as_const(m_calculatedPoints.last().references)) {
            const int read = indexOf(reference);
            if (read >= 0)
                calculatedReaders[read].append(calculated);
        }
    }

    m_calculatedDue = QList<bool>(m_calculatedPoints.size(), false);

    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QJsonArray alarms = logic.value(QLatin1String("alarms")).toArray();
    for (const QJsonValue &value : alarms) {
        const QJsonObject alarm = value.toObject();
        AlarmState state;
        state.id = alarm.value(QLatin1String("id")).toString();
        state.text = alarm.value(QLatin1String("text")).toString();
        if (state.text.isEmpty())
            state.text = state.id;
        state.level = alarm.value(QLatin1String("level")).toInt(2);
        state.ackRequired = alarm.value(QLatin1String("ackRequired")).toBool(true);
        state.unknownSince = now;
        m_alarmStates.append(state);
        m_historyPrototypes.append(QJsonObject());
        const QString condition = alarm.value(QLatin1String("condition")).toString();
        m_alarmConditions.append(AlarmCondition{condition, referencesOf(condition), compile(condition)});
        for (const QString &reference : std::as_const(m_alarmConditions.last().references)) {
            const int read = indexOf(reference);
            if (read >= 0)
                alarmReaders[read].append(int(m_alarmConditions.size()) - 1);
        }
    }
    // Each point's readers in one run of a shared array, found from the point's own entry.
    for (int i = 0; i < int(m_points.size()); ++i) {
        PointEntry &entry = m_points[i];
        entry.readersFrom = quint32(m_readers.size());
        m_readers.insert(m_readers.end(), calculatedReaders.at(i).cbegin(), calculatedReaders.at(i).cend());
        entry.alarmReadersFrom = quint32(m_readers.size());
        m_readers.insert(m_readers.end(), alarmReaders.at(i).cbegin(), alarmReaders.at(i).cend());
        entry.readersTo = quint32(m_readers.size());
    }

    if (!m_historyPath.isEmpty()) {
        AlarmHistoryWriter *writer = alarmHistoryWriter();
        if (!m_historyConnected) {
            connect(writer, &AlarmHistoryWriter::ready, this, &ProjectData::onHistoryReady);
            connect(writer, &AlarmHistoryWriter::failed, this, &ProjectData::onHistoryFailed);
            m_historyConnected = true;
        }
        QMetaObject::invokeMethod(writer, "read", Qt::QueuedConnection, Q_ARG(QString, m_historyPath));
    }
    m_fullPending = true;
}

PointState ProjectData::pointState(const QString &name) const
{
    const int index = indexOf(name);
    return index < 0 ? PointState() : m_points.at(index).shown();
}

PointState ProjectData::parameterState(const QString &name) const
{
    const int index = indexOf(name);
    return index < 0 || !m_points.at(index).parameter ? PointState() : m_points.at(index).shown();
}

void ProjectData::setPointValue(const QString &name, const QVariant &value, const DataSource &source,
                                Quality quality, const QDateTime &time, const QString &detail)
{
    const int index = indexOf(name);
    if (index < 0)
        return;
    PointEntry &entry = m_points[index];
    if (entry.parameter)
        return; // received data never overrides a parameter
    // Age is measured on the monotonic clock from the moment a sample is taken, so a device
    // clock or a wall-clock step cannot make a value stale early or keep it fresh. Without a
    // stale limit and with a time of its own, a sample needs no clock at all.
    const bool aged = entry.staleAfterMs > 0;
    if (aged || !time.isValid())
        readClock();
    const QDateTime &stamp = time.isValid() ? time : m_now;
    if (entry.followsAccepted) {
        if (value.isValid() && stamp.isValid()) {
            // Still following when the sample is accepted: its value and time are valid.
            if (!entry.arbiter.offerToFollowed(value, source, stamp, quality, detail)) {
                applyArbiterState(index);
                return;
            }
            if (aged)
                entry.acceptedAtMs = m_nowMonotonicMs;
            entry.hasValue = quality == Valid;
            markChanged(index);
            return;
        }
        // An invalid value leaves the last one showing: keep it before the sample can replace
        // the accepted one it is shown from.
        entry.keepShown();
    }
    if (!entry.arbiter.offer(value, source, stamp, quality, detail)) {
        applyArbiterState(index);
        return;
    }
    if (aged)
        entry.acceptedAtMs = m_nowMonotonicMs;
    if (!value.isValid() || !stamp.isValid() || !entry.arbiter.otherSources.isEmpty()) {
        applyArbiterState(index);
        return;
    }
    // Following one live source (as every accepted sample makes it) with a value and a time,
    // what applyState would store is the accepted sample itself: shown from there.
    entry.followsAccepted = true;
    entry.hasValue = quality == Valid;
    markChanged(index);
}

void ProjectData::readClock()
{
    // One clock read per call: the date-time is built again only when the monotonic
    // millisecond moves on, so within it the wall time can trail by less than a millisecond.
    const qint64 monotonic = monotonicMillis();
    if (monotonic != m_nowMonotonicMs || !m_now.isValid()) {
        m_nowMonotonicMs = monotonic;
        m_now = QDateTime::fromMSecsSinceEpoch(QDateTime::currentMSecsSinceEpoch(), Qt::UTC);
    }
}

const QDateTime &ProjectData::utcNow()
{
    readClock();
    return m_now;
}

void ProjectData::applyArbiterState(int index)
{
    PointEntry &entry = m_points[index];
    const SourceArbiter &arbiter = entry.arbiter;
    if (!arbiter.accepted || !arbiter.live || !arbiter.otherSources.isEmpty() || !arbiter.accepted->value.isValid()
        || !arbiter.accepted->timestamp.isValid()) {
        applyState(index, arbiter.state());
        return;
    }
    // Following a single source with a value and a time, the state applyState would store is
    // the accepted sample itself: shown from there instead of copied.
    entry.followsAccepted = true;
    entry.hasValue = arbiter.accepted->quality == Valid;
    markChanged(index);
}

const QVariant &ProjectData::PointEntry::messageValue() const
{
    static const QVariant none;
    return hasValue ? shown().value : none;
}

void ProjectData::PointEntry::keepShown()
{
    if (followsAccepted) {
        current = *arbiter.accepted;
        followsAccepted = false;
    }
}

void ProjectData::markChanged(int index)
{
    PointEntry &entry = m_points[index];
    if (!entry.changed) {
        entry.changed = true;
        m_changedPoints.push_back(index);
    }
}

void ProjectData::applyState(int index, PointState state)
{
    storeState(index, std::move(state));
    markChanged(index);
}

void ProjectData::storeState(int index, PointState state)
{
    PointEntry &entry = m_points[index];
    entry.keepShown();
    entry.hasValue = state.quality == Valid && state.value.isValid();
    if (!state.value.isValid())
        state.value = std::move(entry.current.value); // the last value stays visible
    if (!state.timestamp.isValid())
        state.timestamp = std::move(entry.current.timestamp);
    entry.current = std::move(state);
}

void ProjectData::setPointQuality(const QString &name, Quality quality, const QString &detail)
{
    const int index = indexOf(name);
    if (index < 0)
        return;
    PointState state = m_points.at(index).shown();
    state.quality = quality;
    state.detail = detail;
    applyState(index, state);
}

void ProjectData::markStale(const QString &name, quint64 token)
{
    const int index = indexOf(name);
    if (index >= 0 && m_points[index].arbiter.markStale(token))
        applyState(index, m_points.at(index).arbiter.state());
}

void ProjectData::forgetSource(quint64 token)
{
    for (int i = 0; i < int(m_points.size()); ++i) {
        if (m_points[i].arbiter.forgetToken(token))
            applyState(i, m_points.at(i).arbiter.state());
    }
    recalculate();
}

void ProjectData::resetSources()
{
    for (int i = 0; i < int(m_points.size()); ++i) {
        PointEntry &entry = m_points[i];
        entry.keepShown(); // the accepted sample goes with the arbiter
        entry.arbiter = SourceArbiter();
        if (!entry.parameter && entry.current.quality != SourceMisconfigured) {
            PointState state = entry.current;
            state.quality = Waiting;
            state.detail.clear();
            applyState(i, state);
        }
    }
    recalculate();
}

void ProjectData::markParameterInvalid(const QString &name, const QString &detail)
{
    const int index = indexOf(name);
    if (index < 0 || !m_points.at(index).parameter)
        return;
    const PointState &current = m_points.at(index).shown();
    if (current.quality == Invalid && current.detail == detail)
        return;
    setPointQuality(name, Invalid, detail);
    recalculate();
}

bool ProjectData::setParameter(const QString &name, const QString &text, bool reportErrors,
                               const std::optional<InputRule> &rule)
{
    const int index = indexOf(name);
    if (index < 0 || !m_points.at(index).parameter)
        return false;
    const int type = m_points.at(index).initialValue.typeId();
    const bool isText = type == QMetaType::QString;
    const bool isBool = type == QMetaType::Bool;
    const bool integerMode = rule && rule->type() == InputRule::Type::Integer && !isText && !isBool;

    QVariant candidate;
    if (isBool) {
        if (const std::optional<bool> b = variantToBool(QVariant(text)))
            candidate = *b;
    } else if (integerMode) {
        const QString trimmed = text.trimmed();
        if (const std::optional<qint64> s = parseDecimalInt64(trimmed))
            candidate = *s;
        else if (!trimmed.startsWith(QLatin1Char('-')))
            if (const std::optional<quint64> u = parseDecimalUInt64(trimmed))
                candidate = *u;
    } else if (isText) {
        candidate = text;
    } else if (const std::optional<double> d = variantToFiniteDouble(QVariant(text))) {
        candidate = *d;
    }

    if (!candidate.isValid()) {
        if (reportErrors) {
            setPointQuality(name, Invalid, tr("工程参数的值与类型不匹配"));
            recalculate();
        }
        return false;
    }
    if (rule) {
        const InputRule::Result checked = rule->apply(variantToText(candidate));
        if (!checked.text || !checked.message.isEmpty()) {
            const QString message = tr("工程参数转换后的值超出输入范围或类型");
            const PointState &now = m_points.at(index).shown();
            if (reportErrors && (now.quality != Invalid || now.detail != message)) {
                setPointQuality(name, Invalid, message);
                recalculate();
            }
            return false;
        }
    }
    const PointState &current = m_points.at(index).shown();
    if (current.quality == Valid && current.value == candidate
        && (!integerMode || current.value.typeId() == candidate.typeId())) {
        return true;
    }
    applyState(index, validState(candidate));
    recalculate();
    return true;
}

void ProjectData::checkStale()
{
    const qint64 now = monotonicMillis();
    for (int i = 0; i < int(m_points.size()); ++i) {
        PointEntry &entry = m_points[i];
        if (entry.staleAfterMs <= 0 || !entry.arbiter.live || !entry.arbiter.accepted
            || entry.arbiter.accepted->quality != Valid || now - entry.acceptedAtMs < entry.staleAfterMs) {
            continue;
        }
        entry.arbiter.accepted->quality = Stale;
        applyState(i, entry.arbiter.state());
    }
    recalculate();
}

QVariant ProjectData::lookUp(const QString &name) const
{
    return lookUpAt(indexOf(name));
}

QVariant ProjectData::lookUpAt(int index) const
{
    if (index < 0)
        return QVariant();
    const QVariant &stored = m_points.at(index).messageValue();
    const std::optional<double> number = variantToFiniteDouble(stored);
    if (!number)
        return QVariant();
    if (stored.typeId() == QMetaType::QString) {
        if (const std::optional<qint64> whole = parseDecimalInt64(stored.toString()))
            return *whole;
        return *number;
    }
    return stored;
}

QVariant ProjectData::calculate(const QString &expression) const
{
    return evaluateExpression(expression, QVariant(), [this](const QString &name) { return lookUp(name); });
}

ProjectData::Formula ProjectData::compile(const QString &expression) const
{
    Formula formula{CompiledExpression(expression), {}};
    for (const QString &name : formula.compiled.references())
        formula.points.append(indexOf(name));
    return formula;
}

ExprValue ProjectData::referenceValueAt(int index) const
{
    // lookUpAt() as the evaluation takes it, without building the variant in between.
    if (index < 0)
        return ExprValue::null();
    const QVariant &stored = m_points.at(index).messageValue();
    if (stored.typeId() == QMetaType::Int)
        return ExprValue::fromInteger(stored.toInt()); // the usual case
    const std::optional<double> number = variantToFiniteDouble(stored);
    if (!number)
        return ExprValue::null();
    if (stored.typeId() == QMetaType::QString) {
        if (const std::optional<qint64> whole = parseDecimalInt64(stored.toString()))
            return ExprValue::fromInteger(*whole);
        return ExprValue::fromReal(*number);
    }
    return CompiledExpression::referenceValue(stored);
}

QVariant ProjectData::evaluate(const Formula &formula) const
{
    // The same as calculate() on the text: no input value, points by the look-up rule.
    QVarLengthArray<ExprValue, 8> values(formula.points.size());
    for (qsizetype i = 0; i < values.size(); ++i)
        values[i] = referenceValueAt(formula.points.at(i));
    return formula.compiled.evaluateValues(QVariant(), values.constData());
}

void ProjectData::markCalculatedDue(int calculated, int after)
{
    // A reader at or before the point being evaluated has had its turn in this pass.
    if (calculated <= after || m_calculatedDue.at(calculated))
        return;
    m_calculatedDue[calculated] = true;
    m_dueHeap.push_back(calculated);
    std::push_heap(m_dueHeap.begin(), m_dueHeap.end(), std::greater<int>());
}

void ProjectData::recalculate()
{
    const bool full = m_fullPending;
    m_fullPending = false;
    if (!full && m_changedPoints.empty())
        return;
    // The points changed by the caller, then those this pass evaluates, each listed once.
    // Local, as a receiver of the signals may feed values or recalculate itself.
    std::vector<int> changed;
    changed.swap(m_changedPoints);
    const quint32 load = m_loads;
    if (++m_pass == 0) {
        for (PointEntry &entry : m_points)
            entry.announcedIn = 0;
        m_pass = 1;
    }
    for (const int i : std::as_const(changed)) {
        m_points[i].changed = false;
        m_points[i].announcedIn = m_pass;
    }

    // Calculated points come in dependency order, so a point's readers always come after it
    // and one forward walk over the due ones settles every chain. A partial pass takes the
    // due ones from a min-heap, which yields them in that same order.
    // One time for the calculated points of the pass, which takes well under a millisecond.
    const QDateTime passTime = utcNow();
    static const DataSource kNoSource;
    const auto evaluatePoint = [&](int c) {
        const CalculatedPoint &point = m_calculatedPoints.at(c);
        const int index = point.point;
        // As applyState with {value, default source, now, Valid or Invalid, no detail}, stored
        // in place; an invalid result keeps the last value showing.
        QVariant value = evaluate(point.formula);
        PointEntry &entry = m_points[index];
        entry.keepShown();
        PointState &current = entry.current;
        entry.hasValue = value.isValid();
        current.quality = value.isValid() ? Valid : Invalid;
        if (value.isValid())
            current.value = std::move(value);
        assignSource(current.source, kNoSource);
        current.timestamp = passTime;
        current.detail.clear();
        // Counted as changed by this pass, not left for the next one.
        if (entry.announcedIn != m_pass) {
            entry.announcedIn = m_pass;
            changed.push_back(index);
        }
        if (!full) {
            for (quint32 r = entry.readersFrom; r < entry.alarmReadersFrom; ++r)
                markCalculatedDue(m_readers[r], c);
        }
    };
    if (full) {
        for (int c = 0; c < m_calculatedPoints.size(); ++c)
            evaluatePoint(c);
    } else {
        for (const int i : changed) {
            const PointEntry &entry = m_points.at(i);
            if (entry.calculated >= 0)
                markCalculatedDue(entry.calculated, -1);
            for (quint32 r = entry.readersFrom; r < entry.alarmReadersFrom; ++r)
                markCalculatedDue(m_readers[r], -1);
        }
        while (!m_dueHeap.empty()) {
            std::pop_heap(m_dueHeap.begin(), m_dueHeap.end(), std::greater<int>());
            const int c = m_dueHeap.back();
            m_dueHeap.pop_back();
            m_calculatedDue[c] = false;
            evaluatePoint(c);
        }
    }

    Message announced; // the names are distinct: appended without a look-up
    announced.reserve(qsizetype(changed.size()));
    for (const int i : changed)
        announced.append(m_points.at(i).name, m_points.at(i).messageValue());
    // The alarms to evaluate, in the order of the logic's alarms.
    QVarLengthArray<int, 64> alarmsDue;
    if (full) {
        alarmsDue.resize(m_alarmStates.size());
        std::iota(alarmsDue.begin(), alarmsDue.end(), 0);
    } else {
        for (const int i : changed) {
            const PointEntry &entry = m_points.at(i);
            alarmsDue.append(m_readers.data() + entry.alarmReadersFrom, entry.readersTo - entry.alarmReadersFrom);
        }
        std::sort(alarmsDue.begin(), alarmsDue.end());
        alarmsDue.erase(std::unique(alarmsDue.begin(), alarmsDue.end()), alarmsDue.end());
    }
    if (m_changedPoints.empty()) {
        changed.clear(); // its room serves the next batch
        m_changedPoints.swap(changed);
    }
    Q_EMIT valuesChanged(announced);
    if (m_loads != load)
        return; // a receiver loaded other logic, which starts with a full pass of its own

    const QDateTime now = utcNow();
    bool alarmsChangedNow = false;
    for (const int i : std::as_const(alarmsDue)) {
        if (m_loads != load)
            break; // a receiver of alarmRaised loaded other logic
        const AlarmCondition &condition = m_alarmConditions.at(i);
        const std::optional<bool> result = variantToBool(evaluate(condition.formula));
        AlarmState &alarm = m_alarmStates[i];
        const bool wasKnown = alarm.conditionKnown;
        alarm.conditionKnown = result.has_value();
        if (!result) {
            if (full || wasKnown || alarm.unknownSince.isNull()) {
                alarm.unknownSince = now;
                alarmsChangedNow = true;
            }
            continue;
        }
        if (!wasKnown)
            alarmsChangedNow = true;
        alarm.unknownSince = QDateTime();
        if (*result == alarm.active)
            continue;
        alarm.active = *result;
        alarmsChangedNow = true;
        if (alarm.active) {
            alarm.acknowledged = !alarm.ackRequired;
            alarm.silenced = false;
            alarm.raisedAt = now;
            alarm.clearedAt = QDateTime();
            addHistoryEntry(i, QStringLiteral("raised"), now);
            Q_EMIT alarmRaised(alarm);
        } else {
            alarm.clearedAt = now;
            addHistoryEntry(i, QStringLiteral("cleared"), now);
        }
    }
    if (alarmsChangedNow)
        Q_EMIT alarmsChanged();
}

void ProjectData::acknowledge(const QString &alarmId)
{
    bool changed = false;
    for (int i = 0; i < m_alarmStates.size(); ++i) {
        AlarmState &alarm = m_alarmStates[i];
        if ((alarmId.isEmpty() || alarm.id == alarmId) && !alarm.acknowledged) {
            alarm.acknowledged = true;
            addHistoryEntry(i, QStringLiteral("acknowledged"), QDateTime::currentDateTimeUtc());
            changed = true;
        }
    }
    if (changed)
        Q_EMIT alarmsChanged();
}

void ProjectData::silence()
{
    bool changed = false;
    for (int i = 0; i < m_alarmStates.size(); ++i) {
        AlarmState &alarm = m_alarmStates[i];
        if ((alarm.active || !alarm.acknowledged) && !alarm.silenced) {
            alarm.silenced = true;
            addHistoryEntry(i, QStringLiteral("silenced"), QDateTime::currentDateTimeUtc());
            changed = true;
        }
    }
    if (changed)
        Q_EMIT alarmsChanged();
}

bool ProjectData::hasAudibleAlarm() const
{
    for (const AlarmState &alarm : m_alarmStates) {
        if (alarm.active && !alarm.silenced && !(alarm.ackRequired && alarm.acknowledged))
            return true;
    }
    return false;
}

void ProjectData::addHistoryEntry(int alarmIndex, const QString &event, const QDateTime &time)
{
    // Entries of one pass share their time: format it once.
    if (time != m_historyTime || m_historyTimeText.isEmpty()) {
        m_historyTime = time;
        m_historyTimeText = alarmEntryTimeText(time);
    }
    // The alarm's own fields are filled once into an entry of its own; each new entry is a copy
    // of that with the id, the event and the time put in.
    QJsonObject &prototype = m_historyPrototypes[alarmIndex];
    if (prototype.isEmpty()) {
        const AlarmState &alarm = m_alarmStates.at(alarmIndex);
        prototype = historyEntry(QString(), QString(), alarm.id, alarm.level, alarm.text, QString());
    }
    QJsonObject entry = prototype;
    const QJsonObject::iterator first = entry.begin(); // the keys in sorted order
    first[0] = newAlarmEntryId();
    first[1] = event;
    first[5] = m_historyTimeText;
    m_history.append(entry);
    while (m_history.size() > kAlarmHistoryLimit)
        m_history.removeFirst();
    if (m_historyPath.isEmpty())
        return;
    m_unsavedHistory.append(entry);
    while (m_unsavedHistory.size() > kAlarmHistoryLimit)
        m_unsavedHistory.removeFirst();
    QMetaObject::invokeMethod(alarmHistoryWriter(), "append", Qt::QueuedConnection,
                              Q_ARG(QString, m_historyPath), Q_ARG(QJsonObject, entry));
}

void ProjectData::flushHistory()
{
    if (!m_historyPath.isEmpty())
        QMetaObject::invokeMethod(alarmHistoryWriter(), "flush", Qt::QueuedConnection, Q_ARG(int, 0));
}

void ProjectData::onHistoryReady(const QString &path, const QJsonArray &records)
{
    if (path != m_historyPath)
        return;
    const QJsonArray merged = mergeAlarmHistory(records, m_unsavedHistory);
    if (merged == m_history)
        return;
    m_history = merged;
    Q_EMIT historyChanged();
}

void ProjectData::onHistoryFailed(const QString &path, const QString &message)
{
    if (path == m_historyPath)
        Q_EMIT storageError(message);
}

} // namespace vtl
