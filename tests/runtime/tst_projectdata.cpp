/*
 * Drives ProjectData through its public calls and checks the point states, alarm states, history
 * and signals that come out. Received values go in through setPointValue and then recalculate,
 * which evaluates calculated points and alarm conditions; parameters go in through setParameter.
 * Some tests trace small fixed logics by hand. Others generate random ones from a fixed seed and
 * compare the result with a second, simpler way of getting it: a fresh instance doing a full pass,
 * the expression evaluated as text, or the ReferencePoints model. Tests share no state, since each
 * builds its own ProjectData, but within a test a load has to come before any feeding.
 */
#include "runtime/projectdata.h"

#include "common/jsonfixture.h"
#include "core/binding/valueconversion.h"
#include "core/catalog/inputrule.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

using namespace vtl;

namespace {

// Fills in just the card and the token; subchannel, peer and the other source fields keep their
// defaults, so two calls with the same arguments describe the same source.
DataSource from(const QString &card, quint64 token)
{
    DataSource s;
    s.cardId = card;
    s.token = token;
    return s;
}

// Delivers one sample from card "c1" without running a pass: pointState shows the sample at once,
// but calculated points and alarms follow at the next recalculate. Calls that leave out the token
// all come from the same source, so they don't compete with each other. The default time is an
// invalid QDateTime, meaning the sample carries no device time.
void feed(ProjectData &data, const QString &name, const QVariant &value, quint64 token = 1,
          ProjectData::Quality quality = ProjectData::Valid, const QDateTime &time = QDateTime())
{
    data.setPointValue(name, value, from(QStringLiteral("c1"), token), quality, time, QString());
}

// Parses a JSON literal into the object form load takes. Text whose top level is not an object
// gives an empty object.
QJsonObject logic(const char *json)
{
    return vtltest::value(json).toObject();
}

// Sorts the names so that comparisons with a literal list don't depend on the order of entries in
// the message.
QStringList names(const Message &m)
{
    QStringList out = m.names();
    out.sort();
    return out;
}


// A random logic: device points, calculated points over device points and each other (listed
// in shuffled order, so the evaluation order has to be worked out), alarms over both.
QJsonObject randomLogic(QRandomGenerator &random, int devices, int calculated, int alarms)
{
    // Picks a device point or one of the first `below` calculated points. With 12 devices and
    // below = 3 the pick runs from 0 to 14: 5 gives T['d5'] and 13 gives T['c1']. With below = 0
    // it can reach devices only.
    const auto ref = [&random, devices](int below) {
        const int pick = int(random.bounded(devices + below));
        return pick < devices ? QStringLiteral("T['d%1']").arg(pick) : QStringLiteral("T['c%1']").arg(pick - devices);
    };
    // The operators mix numbers, comparisons and logic on purpose: results change type between
    // passes, and a zero operand makes some divisions fail, so calculated points also move in and
    // out of having a valid value.
    static const char *const ops[] = {" + ", " - ", " * ", " / ", " // ", " % ", " > ", " == ", " and ", " or "};
    QJsonArray points;
    for (int i = 0; i < devices; ++i)
        points.append(QJsonObject{{QStringLiteral("name"), QStringLiteral("d%1").arg(i)}});
    for (int i = 0; i < calculated; ++i) {
        // Point c(i) refers through ref(i) only to c0 up to c(i-1), so the generated logic can't
        // contain a cycle, whatever order the points are listed in later.
        QString expression = ref(i);
        const int terms = int(random.bounded(3));
        for (int t = 0; t < terms; ++t)
            expression += QLatin1String(ops[random.bounded(10)]) + ref(i);
        // About a quarter of the points become conditionals, where the value that decides the
        // branch may be a different point from those inside the branches.
        if (random.bounded(4) == 0)
            expression = QStringLiteral("(%1) if %2 > 2 else %3").arg(expression, ref(i), ref(i));
        points.append(QJsonObject{{QStringLiteral("name"), QStringLiteral("c%1").arg(i)},
                                  {QStringLiteral("expression"), expression}});
    }
    // A Fisher-Yates shuffle from the end down: each slot swaps with one at or below it, so every
    // point stays in the list exactly once.
    for (int i = int(points.size()) - 1; i > 0; --i) {
        const int j = int(random.bounded(i + 1));
        // This has to be a real QJsonValue. Indexing a non-const QJsonArray yields a reference
        // proxy, and with auto the saved element would change as soon as points[i] is overwritten
        // on the next line.
        const QJsonValue swap = points[i];
        points[i] = points[j];
        points[j] = swap;
    }
    QJsonArray alarmList;
    for (int i = 0; i < alarms; ++i) {
        // Alarm a0 refers to no point, so no changed value can lead a partial pass to it; its
        // state has to last from the first full pass. The others may refer to any device or
        // calculated point and compare it with 0 to 5, close to the sample values, so that they
        // switch often.
        const QString condition = i == 0 ? QStringLiteral("1 > 0")
                                         : QStringLiteral("%1 > %2").arg(ref(calculated)).arg(random.bounded(6));
        alarmList.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("a%1").arg(i)},
                                     {QStringLiteral("condition"), condition}});
    }
    return QJsonObject{{QStringLiteral("points"), points}, {QStringLiteral("alarms"), alarmList}};
}

// What the points show by the rules, kept the plain way: every sample offered whole to the
// point's arbiter, and every state the arbiter reports stored over the shown one (an invalid
// value or time keeps the last) with the values-message entry beside it.
struct ReferencePoints
{
    struct Point
    {
        PointState shown;
        SourceArbiter arbiter;
        QVariant message;
    };
    QHash<QString, Point> points;

    // The message is taken from the incoming state before the last value is filled in. A Valid
    // sample without a value therefore leaves the message empty while the point still shows its
    // earlier value, and swapping these steps would announce that old value as if it were new.
    static void store(Point &p, PointState state)
    {
        p.message = state.quality == ProjectData::Valid ? state.value : QVariant();
        if (!state.value.isValid())
            state.value = p.shown.value;
        if (!state.timestamp.isValid())
            state.timestamp = p.shown.timestamp;
        p.shown = state;
    }
    void setValue(const QString &name, const PointState &sample)
    {
        Point &p = points[name];
        p.arbiter.offer(sample);
        store(p, p.arbiter.state());
    }
    // Goes past the arbiter and changes the shown state directly, so the arbiter's next report
    // replaces it. The shown value is carried along: a point showing 4 as Stale that is set to
    // Valid has 4 in its message again.
    void setQuality(const QString &name, ProjectData::Quality quality, const QString &detail)
    {
        Point &p = points[name];
        PointState state = p.shown;
        state.quality = quality;
        state.detail = detail;
        store(p, state);
    }
    // Stores only when the arbiter reports a change. Otherwise a quality put there by setQuality
    // would be overwritten by an arbiter state that did not move.
    void markStale(const QString &name, quint64 token)
    {
        Point &p = points[name];
        if (p.arbiter.markStale(token))
            store(p, p.arbiter.state());
    }
    // A token may feed several points, so every arbiter is asked, and just those whose state
    // changes are stored again.
    void forget(quint64 token)
    {
        for (Point &p : points) {
            if (p.arbiter.forgetToken(token))
                store(p, p.arbiter.state());
        }
    }
    // Every arbiter starts anew, so no earlier source holds a claim on its point. The shown value,
    // time and source stay, with quality Waiting and an empty message. A SourceMisconfigured point
    // keeps its quality and detail, as a reset of sources does not repair a configuration.
    void reset()
    {
        for (Point &p : points) {
            p.arbiter = SourceArbiter();
            if (p.shown.quality != ProjectData::SourceMisconfigured) {
                PointState state = p.shown;
                state.quality = ProjectData::Waiting;
                state.detail.clear();
                store(p, state);
            }
        }
    }
};

// The type ids are compared beside the values because QVariant equality converts between numeric
// types: int 2 and double 2.0 are equal as variants, yet they are different results here.
bool sameState(const PointState &a, const PointState &b)
{
    return a.value == b.value && a.value.typeId() == b.value.typeId() && a.source.cardId == b.source.cardId
        && a.source.token == b.source.token && a.source.subchannel == b.source.subchannel
        && a.source.encoding == b.source.encoding && a.source.peer == b.source.peer
        && a.source.fromCan == b.source.fromCan && a.timestamp == b.timestamp && a.quality == b.quality
        && a.detail == b.detail;
}

// The last thing a device point received, kept so that partialPassesMatchAFullPass can replay it
// into a fresh instance.
struct Sample
{
    QVariant value;
    ProjectData::Quality quality = ProjectData::Valid;
};

} // namespace

// Qt Test runs each private slot as a test and calls the slot of the same name ending in _data
// first to get its rows. A row then reads its columns by name with QFETCH, so column names and
// types must match in both.
class TestProjectData : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parametersIgnoreReceivedData()
    {
        ProjectData data;
        // The initialValue is what makes "p" a parameter: the sample 9 bounces off and it goes on
        // showing 5 as Valid. "d" has none, so it takes 3 as a received value, while
        // parameterState has nothing to report for it and answers Waiting with no value.
        data.load(logic(R"({"points":[{"name":"p","initialValue":5},{"name":"d"}]})"), QString());
        feed(data, QStringLiteral("p"), 9);
        QCOMPARE(data.pointState(QStringLiteral("p")).value.toInt(), 5);
        QCOMPARE(int(data.pointState(QStringLiteral("p")).quality), int(ProjectData::Valid));
        feed(data, QStringLiteral("d"), 3);
        QCOMPARE(data.pointState(QStringLiteral("d")).value.toInt(), 3);
        QVERIFY(!data.parameterState(QStringLiteral("d")).value.isValid());
        QCOMPARE(int(data.parameterState(QStringLiteral("d")).quality), int(ProjectData::Waiting));
        QVERIFY(!data.pointState(QStringLiteral("nothing")).value.isValid());
    }

    // The JSON type of the initial value decides how the text is read: false or true as a switch,
    // a number as a number, a string as free text. For refused rows the value column holds the
    // initial value, since a refused write must leave it in place.
    void setsParametersFromText_data()
    {
        QTest::addColumn<QByteArray>("initial");
        QTest::addColumn<bool>("integerRule");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("detail");
        const QString mismatch = QStringLiteral("工程参数的值与类型不匹配");
        QTest::newRow("bool on") << QByteArray("false") << false << "on" << true << QVariant(true) << QString();
        QTest::newRow("bool 0") << QByteArray("true") << false << "0" << true << QVariant(false) << QString();
        QTest::newRow("bool maybe") << QByteArray("true") << false << "maybe" << false << QVariant(true) << mismatch;
        // The surrounding spaces are part of the case: numeric text is trimmed, whereas the free
        // text row further down keeps its spaces.
        QTest::newRow("integer negative") << QByteArray("1") << true << " -5 " << true << QVariant(qint64(-5))
                                          << QString();
        // The number is 2^64 - 1, which does not fit a qint64, so the parameter has to switch to
        // quint64 and not round through a double. The next row gives the same digits with a minus
        // sign, which fits neither type and is refused.
        QTest::newRow("integer beyond signed range") << QByteArray("1") << true << "18446744073709551615" << true
                                                     << QVariant(quint64(18446744073709551615ull)) << QString();
        QTest::newRow("integer negative beyond range") << QByteArray("1") << true << "-18446744073709551615"
                                                       << false << QVariant(1) << mismatch;
        QTest::newRow("integer with a fraction") << QByteArray("1") << true << "1.5" << false << QVariant(1)
                                                 << mismatch;
        QTest::newRow("number") << QByteArray("1") << false << "2.5" << true << QVariant(2.5) << QString();
        QTest::newRow("number not finite") << QByteArray("1") << false << "inf" << false << QVariant(1) << mismatch;
        // The %1 has to come through unchanged; text passed on through QString::arg would lose it.
        QTest::newRow("text takes anything") << QByteArray("\"a\"") << false << " x %1 " << true
                                             << QVariant(QStringLiteral(" x %1 ")) << QString();
        // The text 5000 is a proper integer but lies above the inputMax of 1000 set in the test
        // body. It is refused with a different detail from text that doesn't convert at all.
        QTest::newRow("outside the rule") << QByteArray("1") << true << "5000" << false << QVariant(1)
                                          << QStringLiteral("工程参数转换后的值超出输入范围或类型");
    }

    void setsParametersFromText()
    {
        QFETCH(QByteArray, initial);
        QFETCH(bool, integerRule);
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QFETCH(QVariant, value);
        QFETCH(QString, detail);
        ProjectData data;
        // The initial value is pasted in as raw JSON, which is why the string row brings its own
        // quotes. The temporary byte array lives until the end of this statement, after logic has
        // parsed it.
        data.load(logic(QByteArray(R"({"points":[{"name":"p","initialValue":)" + initial + "}]}").constData()),
                  QString());
        std::optional<InputRule> rule;
        if (integerRule)
            rule = InputRule(logic(R"({"inputType":"integer","inputMin":-1000,"inputMax":1000})"));
        // The row with 2^64 - 1 needs a rule without limits, as inputMax 1000 would refuse it. The
        // expected type picks it out, being the one row that expects a quint64.
        if (integerRule && value.typeId() == QMetaType::ULongLong)
            rule = InputRule(logic(R"({"inputType":"integer"})"));
        QCOMPARE(data.setParameter(QStringLiteral("p"), text, true, rule), accepted);
        const PointState s = data.pointState(QStringLiteral("p"));
        QCOMPARE(s.value, value);
        // The type is compared for accepted rows only. A refused row keeps the number as load
        // stored it, and the int in the table need only be equal to that in value.
        if (accepted)
            QCOMPARE(s.value.typeId(), value.typeId());
        // A refused write keeps the old value but marks the parameter Invalid, with the reason in
        // the detail.
        QCOMPARE(int(s.quality), int(accepted ? ProjectData::Valid : ProjectData::Invalid));
        QCOMPARE(s.detail, detail);
    }

    void sameParameterValueChangesNothing()
    {
        ProjectData data;
        data.load(logic(R"({"points":[{"name":"p","initialValue":1}]})"), QString());
        data.recalculate();
        // Connected after the first full pass so that its announcement is not counted.
        // setParameter announces the change by itself, hence a count of 1 below without a call to
        // recalculate.
        QSignalSpy spy(&data, &ProjectData::valuesChanged);
        QVERIFY(data.setParameter(QStringLiteral("p"), QStringLiteral("2"), true, std::nullopt));
        QCOMPARE(spy.size(), 1);
        // Writing the value already held succeeds, but must not announce anything again.
        QVERIFY(data.setParameter(QStringLiteral("p"), QStringLiteral("2"), true, std::nullopt));
        QCOMPARE(spy.size(), 1);
        // A later good write clears an earlier failure.
        QVERIFY(!data.setParameter(QStringLiteral("p"), QStringLiteral("x"), true, std::nullopt));
        QCOMPARE(int(data.pointState(QStringLiteral("p")).quality), int(ProjectData::Invalid));
        // The value is still 2 after the refused "x", so this write equals the stored value and
        // yet has work to do: the shortcut for equal values must not skip it while the quality is
        // Invalid.
        QVERIFY(data.setParameter(QStringLiteral("p"), QStringLiteral("2"), true, std::nullopt));
        QCOMPARE(int(data.pointState(QStringLiteral("p")).quality), int(ProjectData::Valid));
    }

    void staleValuesKeepShowing()
    {
        ProjectData data;
        // Zero and a negative staleAfterMs both mean that a value never ages. Only "s" has a
        // working limit, and "c" depends on it to show how ageing reaches a calculated point.
        data.load(logic(R"({"points":[{"name":"s","staleAfterMs":150},{"name":"never","staleAfterMs":0},
                                      {"name":"neg","staleAfterMs":-5},{"name":"c","expression":"T['s'] + 1"}]})"),
                  QString());
        // A device time an hour old: the age counts from when the value arrived.
        feed(data, QStringLiteral("s"), 4, 1, ProjectData::Valid, QDateTime::currentDateTimeUtc().addSecs(-3600));
        feed(data, QStringLiteral("never"), 4);
        feed(data, QStringLiteral("neg"), 4);
        data.recalculate();
        QCOMPARE(data.calculate(QStringLiteral("T[\"c\"]")).toLongLong(), 5);
        // Waits well inside the 150 ms limit. Had the age been taken from the hour-old device
        // time, "s" would already be Stale here.
        QTest::qWait(60);
        QCOMPARE(int(data.pointState(QStringLiteral("s")).quality), int(ProjectData::Valid));
        // The macro keeps running the event loop until the state changes or its timeout passes,
        // which gives the ageing a chance to happen without assuming an exact moment.
        QTRY_COMPARE(int(data.pointState(QStringLiteral("s")).quality), int(ProjectData::Stale));
        QCOMPARE(data.pointState(QStringLiteral("s")).value.toInt(), 4);
        QVERIFY(!data.calculate(QStringLiteral("T[\"s\"]")).isValid());
        // No recalculate has been called since "s" went stale, so ageing must start a pass of its
        // own to turn "c" Invalid.
        QCOMPARE(int(data.pointState(QStringLiteral("c")).quality), int(ProjectData::Invalid));
        QCOMPARE(data.pointState(QStringLiteral("c")).value.toLongLong(), 5); // last value stays visible
        // Together with the earlier waits this is far beyond 150 ms, so if the limits 0 and -5
        // were taken as real times, both points would be Stale by now.
        QTest::qWait(250);
        QCOMPARE(int(data.pointState(QStringLiteral("never")).quality), int(ProjectData::Valid));
        QCOMPARE(int(data.pointState(QStringLiteral("neg")).quality), int(ProjectData::Valid));
        feed(data, QStringLiteral("s"), 6);
        data.recalculate();
        QCOMPARE(int(data.pointState(QStringLiteral("s")).quality), int(ProjectData::Valid));
        QCOMPARE(data.pointState(QStringLiteral("c")).value.toLongLong(), 7);
    }

    // The points are listed in the reverse of their evaluation order. With a = 3, one pass must
    // give b = 6 first and then c = 7; evaluating in list order would compute "c" before "b" has a
    // value.
    void calculatedChainInOnePass()
    {
        ProjectData data;
        data.load(logic(R"({"points":[{"name":"c","expression":"T['b'] + 1"},
                                      {"name":"b","expression":"T['a'] * 2"},{"name":"a"},{"name":"z"}]})"),
                  QString());
        data.recalculate();
        QSignalSpy spy(&data, &ProjectData::valuesChanged);
        feed(data, QStringLiteral("a"), 3);
        data.recalculate();
        QCOMPARE(data.pointState(QStringLiteral("c")).value.toLongLong(), 7);
        QCOMPARE(spy.size(), 1);
        QCOMPARE(names(spy[0][0].value<Message>()), (QStringList{"a", "b", "c"}));
        // Every evaluated point is announced, even when its value did not move.
        feed(data, QStringLiteral("a"), 3);
        data.recalculate();
        QCOMPARE(names(spy[1][0].value<Message>()), (QStringList{"a", "b", "c"}));
        // Nothing refers to "z", so a pass over its change must not evaluate or announce the
        // chain.
        feed(data, QStringLiteral("z"), 1);
        data.recalculate();
        QCOMPARE(names(spy[2][0].value<Message>()), QStringList{"z"});
        data.recalculate(); // nothing changed: nothing emitted
        QCOMPARE(spy.size(), 3);
        // A received value for a calculated point lasts until its next evaluation, which shows
        // no source and no detail.
        data.setPointValue(QStringLiteral("b"), 1, from(QStringLiteral("c9"), 9), ProjectData::Stale,
                           QDateTime(), QStringLiteral("bad"));
        QCOMPARE(data.pointState(QStringLiteral("b")).source.cardId, QStringLiteral("c9"));
        // Changing "a" makes "b" due again: 4 * 2 = 8 replaces the received 1, and the source c9
        // and the detail "bad" have to go with it.
        feed(data, QStringLiteral("a"), 4);
        data.recalculate();
        const PointState b = data.pointState(QStringLiteral("b"));
        QCOMPARE(b.value.toLongLong(), 8);
        QCOMPARE(int(b.quality), int(ProjectData::Valid));
        QVERIFY(b.source.cardId.isEmpty());
        QCOMPARE(b.source.token, quint64(0));
        QVERIFY(b.detail.isEmpty());
    }

    // Passes that evaluate only what a change reaches end where a full pass over the same
    // received values ends: same calculated values and qualities, same alarm states; and
    // every calculated value that moved is announced.
    void partialPassesMatchAFullPass_data()
    {
        QTest::addColumn<quint32>("seed");
        for (quint32 seed : {11u, 12u, 13u, 14u, 15u, 16u})
            QTest::addRow("seed %u", seed) << seed;
    }

    void partialPassesMatchAFullPass()
    {
        QFETCH(quint32, seed);
        QRandomGenerator random(seed);
        const int devices = 12;
        const int calculated = 16;
        // The logic is drawn from the same generator as the samples, so a seed fixes the whole run
        // and a failing row can be repeated.
        const QJsonObject logic = randomLogic(random, devices, calculated, 8);
        ProjectData data;
        data.load(logic, QString());
        data.recalculate();
        QSignalSpy spy(&data, &ProjectData::valuesChanged);
        QHash<QString, Sample> received;
        for (int round = 0; round < 120; ++round) {
            // Records what each calculated point has to offer before the round, with every state
            // other than Valid counted as no value, so that losing or regaining a value is a move
            // too.
            QHash<QString, QVariant> before;
            for (int c = 0; c < calculated; ++c) {
                const QString name = QStringLiteral("c%1").arg(c);
                const PointState state = data.pointState(name);
                before.insert(name, state.quality == ProjectData::Valid ? state.value : QVariant());
            }
            QStringList fed;
            // One to four samples per round, possibly several for the same device. The pass then
            // sees just the last one, and received likewise keeps the last.
            const int batch = 1 + int(random.bounded(4));
            for (int b = 0; b < batch; ++b) {
                const QString name = QStringLiteral("d%1").arg(random.bounded(devices));
                Sample sample;
                // Samples change type as well as value: bool, double, numeric string, int. Case 3
                // sends an int marked Invalid, so expressions also meet operands they may not use.
                switch (random.bounded(6)) {
                case 0: sample.value = random.bounded(2) == 1; break;
                case 1: sample.value = double(random.bounded(9)) / 2.0; break;
                case 2: sample.value = QString::number(random.bounded(5)); break;
                case 3: sample.value = int(random.bounded(5)); sample.quality = ProjectData::Invalid; break;
                default: sample.value = int(random.bounded(5)); break;
                }
                data.setPointValue(name, sample.value, from(QStringLiteral("c1"), 1), sample.quality, QDateTime(),
                                   QString());
                received.insert(name, sample);
                fed.append(name);
            }
            data.recalculate();
            // At least one device is fed in each round, so each pass must announce exactly once,
            // even if the value fed equals the one before.
            QCOMPARE(spy.size(), round + 1);
            const QStringList announced = spy.last()[0].value<Message>().names();
            for (const QString &name : std::as_const(fed))
                QVERIFY2(announced.contains(name), qPrintable(name));

            // A fresh instance has no earlier pass to build on, so its recalculate evaluates
            // everything. It gets just the last sample of each device, so the long-running
            // instance must not depend on older ones.
            ProjectData full;
            full.load(logic, QString());
            for (auto it = received.cbegin(); it != received.cend(); ++it) {
                full.setPointValue(it.key(), it.value().value, from(QStringLiteral("c1"), 1), it.value().quality,
                                   QDateTime(), QString());
            }
            full.recalculate();
            for (int c = 0; c < calculated; ++c) {
                const QString name = QStringLiteral("c%1").arg(c);
                const PointState ours = data.pointState(name);
                const PointState reference = full.pointState(name);
                const QString where = QStringLiteral("round %1, %2").arg(round).arg(name);
                QVERIFY2(ours.quality == reference.quality, qPrintable(where));
                const QVariant now = ours.quality == ProjectData::Valid ? ours.value : QVariant();
                // Values are compared only for Valid points. Otherwise the long-running instance
                // still shows its last good value, which the fresh one never had.
                if (ours.quality == ProjectData::Valid)
                    QVERIFY2(ours.value == reference.value && ours.value.typeId() == reference.value.typeId(),
                             qPrintable(where));
                // Checked in one direction only: a value that moved must be announced, but an
                // announced value need not have moved. A change from int 2 to double 2.0 counts as
                // a move because of the type check.
                if (now != before.value(name) || now.typeId() != before.value(name).typeId())
                    QVERIFY2(announced.contains(name), qPrintable(where));
            }
            // Compiled and evaluated from the points' values, each calculated value is what the
            // text of its expression gives on the same values.
            for (const QJsonValue &point : logic.value(QLatin1String("points")).toArray()) {
                const QString expression = point[QLatin1String("expression")].toString();
                // Device points have no expression, and the missing key reads as an empty string.
                if (expression.isEmpty())
                    continue;
                const PointState ours = data.pointState(point[QLatin1String("name")].toString());
                const QVariant byText = data.calculate(expression);
                const QString where = QStringLiteral("round %1, %2").arg(round).arg(expression);
                // An expression that can't be evaluated must fail both ways: no value from the
                // text, and a quality other than Valid on the point.
                QVERIFY2(byText.isValid() == (ours.quality == ProjectData::Valid), qPrintable(where));
                if (byText.isValid())
                    QVERIFY2(byText == ours.value && byText.typeId() == ours.value.typeId(), qPrintable(where));
            }
            const QList<AlarmState> ourAlarms = data.alarms();
            const QList<AlarmState> referenceAlarms = full.alarms();
            for (int a = 0; a < ourAlarms.size(); ++a) {
                const QString where = QStringLiteral("round %1, alarm %2").arg(round).arg(a);
                QVERIFY2(ourAlarms[a].conditionKnown == referenceAlarms[a].conditionKnown, qPrintable(where));
                // While the condition is unknown an alarm keeps its earlier active state. The
                // fresh instance has no earlier state, so the two may rightly differ there.
                if (ourAlarms[a].conditionKnown)
                    QVERIFY2(ourAlarms[a].active == referenceAlarms[a].active, qPrintable(where));
            }
        }
    }

    // Random samples from competing, lost and returning sources, stale marks, quality changes
    // and resets: every point shows what the rules give, the values message (seen through
    // expressions and valuesChanged) holds its value exactly when it is Valid, and a point that
    // follows one source without copying its samples leaves nothing behind when that ends.
    void pointsShowWhatTheRulesGive_data()
    {
        QTest::addColumn<quint32>("seed");
        for (quint32 seed : {21u, 22u, 23u, 24u, 25u})
            QTest::addRow("seed %u", seed) << seed;
    }

    void pointsShowWhatTheRulesGive()
    {
        QFETCH(quint32, seed);
        QRandomGenerator random(seed);
        const QStringList pointNames{"a", "b", "c", "d"};
        ProjectData data;
        // The reference model has no clock, so the limit for "b" is 100 seconds, high enough that
        // ageing should not come into the comparison while the point still follows the path of one
        // with a limit.
        data.load(logic(R"({"points":[{"name":"a"},{"name":"b","staleAfterMs":100000},{"name":"c"},{"name":"d"}]})"),
                  QString());
        data.recalculate();
        QSignalSpy spy(&data, &ProjectData::valuesChanged);
        ReferencePoints reference;
        // All names are entered up front, so later lookups insert nothing and references into the
        // hash stay good while they are held.
        for (const QString &name : pointNames)
            reference.points.insert(name, {});

        // Ten sources drawn from few cards, tokens, subchannels and peers, so that many are alike
        // in all but one field. This makes the same source return often and near twins compete for
        // a point.
        QList<DataSource> pool;
        const QStringList ends{QString(), QStringLiteral("s1"), QStringLiteral("s2")};
        for (int i = 0; i < 10; ++i) {
            DataSource s = from(random.bounded(4) ? QStringLiteral("c1") : QStringLiteral("c2"), 1 + random.bounded(3));
            s.subchannel = ends[random.bounded(3)];
            s.peer = random.bounded(3) ? QString() : QStringLiteral("p");
            pool.append(s);
        }
        const QDateTime base = QDateTime::fromMSecsSinceEpoch(1700000000000, Qt::UTC);
        for (int step = 0; step < 4000; ++step) {
            const QString name = pointNames[random.bounded(pointNames.size())];
            // Of 40 outcomes, 0 forgets a source, 1 resets, 2 and 3 mark stale, 4 sets a quality,
            // and the other 35 deliver a sample. The rare events thus hit points that have built
            // up some history.
            const quint32 kind = random.bounded(40);
            if (kind == 0) {
                // Tokens in the pool run from 1 to 3, so a 4 here stands for a source that never
                // sent anything; it must change nothing.
                const quint64 token = 1 + random.bounded(4);
                data.forgetSource(token);
                reference.forget(token);
            } else if (kind == 1) {
                data.resetSources();
                reference.reset();
            } else if (kind <= 3) {
                const quint64 token = 1 + random.bounded(4);
                data.markStale(name, token);
                reference.markStale(name, token);
            } else if (kind == 4) {
                const auto quality = ProjectData::Quality(random.bounded(7));
                data.setPointQuality(name, quality, QStringLiteral("set"));
                reference.setQuality(name, quality, QStringLiteral("set"));
            } else {
                PointState sample;
                switch (random.bounded(6)) {
                case 0: break; // no value
                case 1: sample.value = QStringLiteral("%1").arg(random.bounded(9)); break;
                case 2: sample.value = random.bounded(9) / 2.0; break;
                default: sample.value = int(random.bounded(9)); break;
                }
                sample.source = pool[random.bounded(pool.size())];
                // Each step has its own time, so a point that shows an older sample fails the
                // comparison even when the values happen to be equal.
                sample.timestamp = base.addMSecs(step);
                sample.quality = random.bounded(5) ? ProjectData::Valid : ProjectData::Quality(random.bounded(5));
                // The detail follows the quality actually drawn, so a Valid sample carries no
                // reason.
                sample.detail = sample.quality == ProjectData::Valid ? QString() : QStringLiteral("why");
                data.setPointValue(name, sample.value, sample.source, sample.quality, sample.timestamp,
                                   sample.detail);
                reference.setValue(name, sample);
            }
            // A pass runs after about a third of the steps, so several changes to a point may pile
            // up. What is announced must be the value at the time of the pass, not one from in
            // between.
            if (random.bounded(3) == 0) {
                const qsizetype before = spy.size();
                data.recalculate();
                for (qsizetype i = before; i < spy.size(); ++i) {
                    const Message announced = spy[i][0].value<Message>();
                    for (const Message::Entry &e : announced.entries()) {
                        const QVariant &expected = reference.points[e.first].message;
                        QVERIFY2(e.second == expected && e.second.typeId() == expected.typeId(),
                                 qPrintable(QStringLiteral("step %1, announced %2").arg(step).arg(e.first)));
                    }
                }
            }
            // All four points are compared after each step, with or without a pass: the shown
            // state has to be current at once, and a change to one point must not disturb the
            // others.
            for (const QString &n : pointNames) {
                const ReferencePoints::Point &expected = reference.points[n];
                const QString where = QStringLiteral("step %1, point %2").arg(step).arg(n);
                QVERIFY2(sameState(data.pointState(n), expected.shown), qPrintable(where));
                // An expression sees the message, not the shown value, so a point that is Stale
                // with 4 still showing gives no result. Numeric strings such as "7" do count as
                // numbers, hence the conversion and not a test for a numeric type.
                const bool hasNumber = variantToFiniteDouble(expected.message).has_value();
                QVERIFY2(data.calculate(QStringLiteral("T['%1']").arg(n)).isValid() == hasNumber, qPrintable(where));
            }
        }
    }

    // A receiver of the pass's signals may load other logic (a page switch): the pass stops
    // with the old logic's alarms, and the new logic starts with its own full pass.
    void receiversMayLoadOtherLogic_data()
    {
        QTest::addColumn<bool>("onValues");
        QTest::newRow("on valuesChanged") << true;
        QTest::newRow("on alarmRaised") << false;
    }

    void receiversMayLoadOtherLogic()
    {
        QFETCH(bool, onValues);
        ProjectData data;
        const QJsonObject first = logic(R"({"points":[{"name":"a"},{"name":"b"},{"name":"c"},{"name":"x"}],
            "alarms":[{"id":"a1","condition":"T['x'] > 1"},{"id":"a2","condition":"T['x'] > 2"},
                      {"id":"a3","condition":"T['x'] > 3"}]})");
        const QJsonObject second = logic(R"({"points":[{"name":"y"}],"alarms":[{"id":"b1","condition":"T['y'] > 1"}]})");
        data.load(first, QString());
        data.recalculate();
        bool loaded = false;
        const auto reload = [&] {
            // The new logic's own pass emits the same signals later on. Without the flag it would
            // be loaded again then and lose the state checked at the end.
            if (!loaded) {
                loaded = true;
                data.load(second, QString());
            }
        };
        // Sender and receiver live in the same thread, so the connection is direct and the load
        // runs in the middle of recalculate, while the pass is still working on the old points and
        // alarms.
        if (onValues)
            connect(&data, &ProjectData::valuesChanged, &data, reload);
        else
            connect(&data, &ProjectData::alarmRaised, &data, reload);
        for (const char *name : {"a", "b", "c"})
            feed(data, QString::fromLatin1(name), 1);
        // With 9 all three old conditions become true. In the alarmRaised row the load happens at
        // the first one raised, and the pass must not go on to the other two.
        feed(data, QStringLiteral("x"), 9);
        data.recalculate();
        QVERIFY(loaded);
        QCOMPARE(data.alarms().size(), 1);
        QCOMPARE(data.alarms()[0].id, QStringLiteral("b1"));
        // No value for "y" has arrived, so b1 is undecided, and the empty history shows that
        // nothing from the old alarms was carried over into the new logic.
        QVERIFY(!data.alarms()[0].conditionKnown);
        QVERIFY(data.history().isEmpty());
        feed(data, QStringLiteral("y"), 5);
        data.recalculate();
        QVERIFY(data.alarms()[0].active);
    }

    void cyclesLoadButNeverEvaluate()
    {
        ProjectData data;
        // The points "a" and "b" need each other, and the second entry for "a" keeps the cycle
        // closed. Loading and the pass must both finish, leaving the points Waiting and without an
        // order to evaluate them in.
        data.load(logic(R"({"points":[{"name":"a","expression":"T['b']"},{"name":"b","expression":"T['a']"},
                                      {"name":"a","staleAfterMs":0,"expression":"T['b'] + 1"}]})"),
                  QString());
        data.recalculate();
        QCOMPARE(int(data.pointState(QStringLiteral("a")).quality), int(ProjectData::Waiting));
        QCOMPARE(int(data.pointState(QStringLiteral("b")).quality), int(ProjectData::Waiting));
    }

    void repeatedNameTakesTheLastSettings()
    {
        ProjectData data;
        // The second entry has no initialValue, so it takes away the parameter role the first one
        // gave: "p" accepts the sample 9 and refuses setParameter.
        data.load(logic(R"({"points":[{"name":"p","initialValue":1},{"name":"p"}]})"), QString());
        feed(data, QStringLiteral("p"), 9);
        QCOMPARE(data.pointState(QStringLiteral("p")).value.toInt(), 9);
        QVERIFY(!data.setParameter(QStringLiteral("p"), QStringLiteral("2"), true, std::nullopt));
    }

    void sourcesEndAndReset()
    {
        ProjectData data;
        data.load(logic(R"({"points":[{"name":"a"},{"name":"m"}]})"), QString());
        feed(data, QStringLiteral("a"), 3, 41);
        feed(data, QStringLiteral("m"), 3, 41);
        data.setPointQuality(QStringLiteral("m"), ProjectData::SourceMisconfigured, QStringLiteral("bad"));
        // Losing the source leaves the value 3 in place as Stale, and the detail names the card
        // whose return is awaited.
        data.forgetSource(41);
        PointState a = data.pointState(QStringLiteral("a"));
        QCOMPARE(int(a.quality), int(ProjectData::Stale));
        QCOMPARE(a.detail, QStringLiteral("等待原来源 c1 重新送达数据"));
        QCOMPARE(a.value.toInt(), 3);
        data.resetSources();
        QCOMPARE(int(data.pointState(QStringLiteral("a")).quality), int(ProjectData::Waiting));
        QCOMPARE(data.pointState(QStringLiteral("a")).value.toInt(), 3);
        // After the reset the point still shows 3, but expressions may not use it until a source
        // delivers again.
        QVERIFY(!data.calculate(QStringLiteral("T[\"a\"]")).isValid());
        // Token 99 was never seen before. The reset released the point from token 41, so the new
        // source is accepted at once, and a stale mark then has to carry the new token.
        feed(data, QStringLiteral("a"), 8, 99);
        QCOMPARE(int(data.pointState(QStringLiteral("a")).quality), int(ProjectData::Valid));
        data.markStale(QStringLiteral("a"), 99);
        QCOMPARE(int(data.pointState(QStringLiteral("a")).quality), int(ProjectData::Stale));
    }

    // Steps: "x=N" a value, "x=?" an invalid sample, "ack", "ack:other", "silence".
    // After each step: active, condition known, acknowledged, silenced, audible as 0/1.
    void alarmStates_data()
    {
        QTest::addColumn<bool>("ackRequired");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("states");
        QTest::addColumn<QStringList>("events");
        // "11001" reads: active, condition known, not acknowledged, not silenced, audible.
        // Acknowledging gives "11100", which stops the sound although the alarm is still active;
        // x=1 then clears it to "01100".
        QTest::newRow("raise, acknowledge, clear")
            << true << QStringList{"x=7", "ack", "x=1"} << QStringList{"11001", "11100", "01100"}
            << QStringList{"raised", "acknowledged", "cleared"};
        QTest::newRow("cleared before acknowledged stays unacknowledged")
            << true << QStringList{"x=7", "x=1", "silence", "ack"} << QStringList{"11001", "01000", "01010", "01110"}
            << QStringList{"raised", "cleared", "silenced", "acknowledged"};
        // Without the need to acknowledge, the alarm counts as acknowledged from the start and
        // still sounds. "ack" then changes nothing and leaves no history entry; only "silence" or
        // clearing ends the sound.
        QTest::newRow("no acknowledgement needed sounds until silenced")
            << false << QStringList{"x=7", "ack", "silence", "x=1"} << QStringList{"11101", "11101", "11110", "01110"}
            << QStringList{"raised", "silenced", "cleared"};
        // An invalid sample makes the condition unknown, which neither clears the alarm nor stops
        // its sound and adds no entry. The clearing is recorded when x=1 decides the condition
        // again.
        QTest::newRow("unknown keeps the alarm active")
            << true << QStringList{"x=7", "x=?", "x=1"} << QStringList{"11001", "10001", "01000"}
            << QStringList{"raised", "cleared"};
        // Silencing lasts for one occurrence: being raised again resets it, so "01010" turns into
        // "11001" and the alarm sounds anew.
        QTest::newRow("silenced then raised again sounds")
            << true << QStringList{"x=7", "silence", "x=1", "x=8"} << QStringList{"11001", "11010", "01010", "11001"}
            << QStringList{"raised", "silenced", "cleared", "raised"};
        QTest::newRow("acknowledging another id") << true << QStringList{"x=7", "ack:other"}
                                                  << QStringList{"11001", "11001"} << QStringList{"raised"};
    }

    void alarmStates()
    {
        QFETCH(bool, ackRequired);
        QFETCH(QStringList, steps);
        QFETCH(QStringList, states);
        QFETCH(QStringList, events);
        ProjectData data;
        QJsonObject l = logic(R"({"points":[{"name":"x"}],
                                  "alarms":[{"id":"hot","text":"","level":3,"condition":"T['x'] > 5"}]})");
        // The Qt JSON getters return copies, so the changed alarm must be written back into the
        // array and the array back into the logic, or load would not see ackRequired.
        QJsonArray alarms = l.value(QLatin1String("alarms")).toArray();
        QJsonObject alarm = alarms[0].toObject();
        alarm.insert(QLatin1String("ackRequired"), ackRequired);
        alarms[0] = alarm;
        l.insert(QLatin1String("alarms"), alarms);
        data.load(l, QString());
        data.recalculate();
        QCOMPARE(data.alarms()[0].text, QStringLiteral("hot"));
        QVERIFY(!data.alarms()[0].conditionKnown);
        QSignalSpy raised(&data, &ProjectData::alarmRaised);
        for (int i = 0; i < steps.size(); ++i) {
            const QString &step = steps[i];
            // Acknowledging without an id reaches the alarm although its id is "hot", while
            // "ack:other" names a different id and must leave it alone.
            if (step == QLatin1String("ack"))
                data.acknowledge(QString());
            else if (step.startsWith(QLatin1String("ack:")))
                data.acknowledge(step.mid(4));
            else if (step == QLatin1String("silence"))
                data.silence();
            else if (step == QLatin1String("x=?"))
                feed(data, QStringLiteral("x"), QVariant(), 1, ProjectData::Invalid);
            else
                feed(data, QStringLiteral("x"), step.mid(2).toInt());
            data.recalculate();
            const AlarmState a = data.alarms()[0];
            const QString got = QString::number(a.active) + QString::number(a.conditionKnown)
                                + QString::number(a.acknowledged) + QString::number(a.silenced)
                                + QString::number(data.hasAudibleAlarm());
            QVERIFY2(got == states[i], qPrintable(step + QStringLiteral(": ") + got));
        }
        QStringList got;
        QSet<QString> entryIds;
        for (const QJsonValue &entry : data.history()) {
            got.append(entry[QLatin1String("event")].toString());
            entryIds.insert(entry[QLatin1String("entryId")].toString());
            QCOMPARE(entry[QLatin1String("level")].toInt(), 3);
            QCOMPARE(entry[QLatin1String("id")].toString(), QStringLiteral("hot"));
            QCOMPARE(entry[QLatin1String("text")].toString(), QStringLiteral("hot"));
            // QJsonObject returns its keys sorted, so the expected list is in alphabetical order.
            // It also proves that an entry holds no further keys.
            QCOMPARE(entry.toObject().keys(), (QStringList{"entryId", "event", "id", "level", "text", "time"}));
            QVERIFY(entry[QLatin1String("time")].toString().endsWith(QLatin1Char('Z')));
            QCOMPARE(entry[QLatin1String("entryId")].toString().size(), 36);
        }
        QCOMPARE(got, events);
        // A set drops repeats, so equal sizes mean that every entry has an id of its own.
        QCOMPARE(entryIds.size(), events.size());
        QCOMPARE(raised.size(), int(events.count(QStringLiteral("raised"))));
    }

    void conditionWithoutReferencesOnlyOnFullPasses()
    {
        ProjectData data;
        data.load(logic(R"({"points":[{"name":"x"}],"alarms":[{"id":"always","condition":"1 > 0"}]})"), QString());
        data.recalculate();
        QVERIFY(data.alarms()[0].active);
        // This adds the second history entry after "raised". The spy is created afterwards, so the
        // change made by acknowledging is not counted.
        data.acknowledge(QString());
        QSignalSpy spy(&data, &ProjectData::alarmsChanged);
        feed(data, QStringLiteral("x"), 1);
        // A partial pass caused by "x", which the condition doesn't mention: the alarm is not
        // touched, so there is no signal and the history stays at two entries.
        data.recalculate();
        QCOMPARE(spy.size(), 0);
        QCOMPARE(data.history().size(), 2);
    }

    void historyInMemoryIsCapped()
    {
        ProjectData data;
        data.load(logic(R"({"points":[{"name":"x"}],"alarms":[{"id":"a","condition":"T['x'] > 0"}]})"), QString());
        // The values run 0, 1, 0, 1 and so on. The first 0 merely makes the condition known; each
        // of the other 1099 either raises or clears the alarm and adds one entry.
        for (int i = 0; i < 1100; ++i) {
            feed(data, QStringLiteral("x"), i % 2);
            data.recalculate();
        }
        QCOMPARE(data.history().size(), 1099); // the first value is no edge
        // The loop above ended on 1, so this first 0 is an edge as well. All 1000 values add an
        // entry, 2099 in total, of which 2000 are kept.
        for (int i = 0; i < 1000; ++i) {
            feed(data, QStringLiteral("x"), i % 2);
            data.recalculate();
        }
        QCOMPARE(data.history().size(), 2000);
        QCOMPARE(qualityText(ProjectData::AmbiguousSource), QStringLiteral("来源不唯一"));
        // A number that has no quality text gives an empty string.
        QCOMPARE(qualityText(7), QString());
    }
};

// Sets up a QCoreApplication, which gives the ageing test its event loop without needing a
// display. The .moc include that follows is required because the Q_OBJECT class is declared in a
// source file and not in a header.
QTEST_GUILESS_MAIN(TestProjectData)
#include "tst_projectdata.moc"
