/*
 * Checks how a SourceArbiter picks the one source a value follows when several connections deliver
 * it. Samples go in through offer(), connections end through forgetToken() or fall silent through
 * markStale(), and state() gives the value, quality and text to show. The accepted source is kept
 * apart from otherSources, the refused ones stored by token. The rules are written a second time
 * here in plain form, and a random test holds the arbiter against them after each step. Two
 * further tests cover thousands of simultaneous senders and a long stream of short-lived ones.
 */
#include "runtime/sourcearbiter.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTest>

using namespace vtl;

namespace {

// A source is a card, the token of one connection, and optional sub-channel and peer texts.
// Encoding and the origin flags keep their defaults.
DataSource cardSource(const QString &card, quint64 token, const QString &subchannel = QString(),
                      const QString &peer = QString())
{
    DataSource s;
    s.cardId = card;
    s.token = token;
    s.subchannel = subchannel;
    s.peer = peer;
    return s;
}

PointState sample(const DataSource &from, int value)
{
    PointState s;
    s.value = value;
    s.source = from;
    s.timestamp = QDateTime::currentDateTimeUtc();
    s.quality = PointQuality::Valid;
    return s;
}

// The offer rules as written, one after the other, with plain text comparisons.
bool acceptedByTheRules(const SourceArbiter &a, const DataSource &in)
{
    // The peer comes before the sub-channel here, so s1 and s2 with the same peer p count as one
    // origin. sourceLabel() prefers them the other way round.
    const auto endpoint = [](const DataSource &s) { return s.peer.isEmpty() ? s.subchannel : s.peer; };
    const auto sameOrigin = [&](const DataSource &x, const DataSource &y) {
        return x.cardId == y.cardId && endpoint(x) == endpoint(y);
    };
    // With nothing accepted yet, the first source wins whatever it is.
    if (!a.accepted)
        return true;
    const DataSource &cur = a.accepted->source;
    // A different card or endpoint is refused even after the accepted source is lost. The value
    // waits for its own origin.
    if (!sameOrigin(in, cur))
        return false;
    // The same connection is followed whether it is live or not, so a source marked stale recovers
    // with its next sample.
    if (in.token == cur.token && in.subchannel == cur.subchannel)
        return true;
    // While the accepted connection lives, a second one from the same origin can't take over.
    if (a.live)
        return false;
    if (in.subchannel != cur.subchannel) {
        // Tokens up to the mark set at the loss are too old to move the value to another
        // sub-channel. With token 3 lost on s1, token 1 on s2 is refused, while 999999 is taken.
        if (in.token <= a.lostMark)
            return false;
        // If another connection of this origin is already recorded, it is unclear which one
        // continues the value, so neither is chosen.
        for (const DataSource &other : a.otherSources) {
            if (sameOrigin(other, in))
                return false;
        }
    }
    // A token recorded as a rival stays refused until it is forgotten, even once the accepted
    // source is gone.
    return !a.otherSources.contains(in.token);
}

// The text of an ambiguous state as written: every label once, sorted, joined.
QString ambiguousTextByTheRules(const SourceArbiter &a)
{
    // Needs an accepted source, which an ambiguous state has.
    QStringList labels{sourceLabel(a.accepted->source)};
    for (const DataSource &other : a.otherSources)
        labels.append(sourceLabel(other));
    // Several connections can share a label: tokens 1 and 2 of card c1 both read "c1". Sorting
    // after this makes the text independent of the order in which otherSources is walked.
    labels.removeDuplicates();
    labels.sort(Qt::CaseSensitive);
    return QStringLiteral("收到多个来源的数据 · ") + labels.join(QStringLiteral(", "));
}

// A failing QCOMPARE leaves just this function, not the test that called it. A caller running a
// loop has to ask currentTestFailed() afterwards.
void compareStates(const PointState &a, const PointState &b)
{
    QCOMPARE(a.value, b.value);
    // QVariant can find an int and a double equal, so the types are compared as well.
    QCOMPARE(a.value.typeId(), b.value.typeId());
    QCOMPARE(a.source.cardId, b.source.cardId);
    QCOMPARE(a.source.token, b.source.token);
    QCOMPARE(a.source.subchannel, b.source.subchannel);
    QCOMPARE(a.source.encoding, b.source.encoding);
    QCOMPARE(a.source.peer, b.source.peer);
    QCOMPARE(a.source.fromCan, b.source.fromCan);
    QCOMPARE(a.source.fromLocalSlave, b.source.fromLocalSlave);
    QCOMPARE(a.source.fromModbusMaster, b.source.fromModbusMaster);
    QCOMPARE(a.timestamp, b.timestamp);
    QCOMPARE(int(a.quality), int(b.quality));
    QCOMPARE(a.detail, b.detail);
}

} // namespace

class TestSourceArbiter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row: samples offered in order ("forget N" drops token N), then what the value shows.
    void followsOneSource_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("quality");
        QTest::addColumn<int>("value"); // -1: none
        QTest::addColumn<QString>("detail");
        // Step form: "card token subchannel peer value", "-" for an empty text.
        QTest::newRow("first sample is accepted") << QStringList{"c1 1 - - 10"} << int(PointQuality::Valid) << 10
                                                  << QString();
        QTest::newRow("same connection follows") << QStringList{"c1 1 - - 10", "c1 1 - - 11"}
                                                 << int(PointQuality::Valid) << 11 << QString();
        // c1 is still the accepted source and its 12 is taken, but no value is shown while c2
        // remains recorded.
        QTest::newRow("another card makes it ambiguous")
            << QStringList{"c1 1 - - 10", "c2 2 - - 20", "c1 1 - - 12"} << int(PointQuality::AmbiguousSource) << -1
            << QStringLiteral("收到多个来源的数据 · c1, c2");
        QTest::newRow("ambiguity ends with the other connection")
            << QStringList{"c1 1 - - 10", "c2 2 - - 20", "forget 2", "c1 1 - - 12"} << int(PointQuality::Valid)
            << 12 << QString();
        // Ambiguous although both connections are named c1, so the text lists the label once.
        QTest::newRow("same origin, new token, while live: recorded")
            << QStringList{"c1 1 - - 10", "c1 2 - - 20"} << int(PointQuality::AmbiguousSource) << -1
            << QStringLiteral("收到多个来源的数据 · c1");
        QTest::newRow("lost source waits") << QStringList{"c1 1 - - 10", "forget 1"} << int(PointQuality::Stale) << -1
                                           << QStringLiteral("等待原来源 c1 重新送达数据");
        QTest::newRow("lost source back on a new connection")
            << QStringList{"c1 1 - - 10", "forget 1", "c1 5 - - 15"} << int(PointQuality::Valid) << 15 << QString();
        // Token 5 was refused while token 1 was live and stays recorded. After the loss the state
        // is the wait for the original source, not ambiguity.
        QTest::newRow("a recorded token is not taken back")
            << QStringList{"c1 1 s p 10", "c1 5 s p 50", "forget 1", "c1 5 s p 51"} << int(PointQuality::Stale) << -1
            << QStringLiteral("等待原来源 c1 / s 重新送达数据");
        QTest::newRow("other sub-channel of the origin after the loss, old token")
            << QStringList{"c1 3 s1 p 10", "forget 3", "c1 1 s2 p 20"} << int(PointQuality::Stale) << -1
            << QStringLiteral("等待原来源 c1 / s1 重新送达数据");
        QTest::newRow("other sub-channel of the origin after the loss, new token")
            << QStringList{"c1 3 s1 p 10", "forget 3", "c1 999999 s2 p 20"} << int(PointQuality::Valid) << 20
            << QString();
        // Tokens 1 and 4 both give "b / s" and appear once. The result is in label order, not in
        // order of arrival.
        QTest::newRow("labels sorted and unique")
            << QStringList{"b 1 s - 1", "a 2 - p 2", "c 3 - - 3", "b 4 s - 4"} << int(PointQuality::AmbiguousSource)
            << -1 << QStringLiteral("收到多个来源的数据 · a / p, b / s, c");
    }

    void followsOneSource()
    {
        QFETCH(QStringList, steps);
        QFETCH(int, quality);
        QFETCH(int, value);
        QFETCH(QString, detail);
        SourceArbiter arbiter;
        for (const QString &step : steps) {
            const QStringList f = step.split(QLatin1Char(' '));
            if (f[0] == QLatin1String("forget")) {
                // True is required, so a row may name just tokens the arbiter knows at that point.
                QVERIFY(arbiter.forgetToken(f[1].toULongLong()));
                continue;
            }
            const auto text = [](const QString &t) { return t == QLatin1String("-") ? QString() : t; };
            // The result of the offer is not checked here. A refused sample shows in the final
            // state instead.
            arbiter.offer(sample(cardSource(f[0], f[1].toULongLong(), text(f[2]), text(f[3])), f[4].toInt()));
        }
        const PointState s = arbiter.state();
        QCOMPARE(int(s.quality), quality);
        // An invalid value would convert to 0 and look like a real reading, so it is mapped to -1,
        // which no row uses as a sample.
        QCOMPARE(s.value.isValid() ? s.value.toInt() : -1, value);
        QCOMPARE(s.detail, detail);
    }

    void labels_data()
    {
        QTest::addColumn<QString>("subchannel");
        QTest::addColumn<QString>("peer");
        QTest::addColumn<QString>("label");
        QTest::newRow("sub-channel") << "s" << "" << "c1 / s";
        QTest::newRow("peer") << "" << "p" << "c1 / p";
        QTest::newRow("card alone") << "" << "" << "c1";
        // With both texts present the label shows the sub-channel, although the peer decides the
        // origin.
        QTest::newRow("sub-channel wins") << "s" << "p" << "c1 / s";
    }

    void labels()
    {
        QFETCH(QString, subchannel);
        QFETCH(QString, peer);
        QFETCH(QString, label);
        QCOMPARE(sourceLabel(cardSource(QStringLiteral("c1"), 1, subchannel, peer)), label);
    }

    // Without a peer the sub-channel itself is the endpoint, and the loss leaves lostMark at 0.
    // With both texts given, another sub-channel can belong to the same origin, and the mark is
    // what separates its old tokens from new ones.
    void lostMarkMovesOnlyForFullEndpoints()
    {
        SourceArbiter a;
        a.offer(sample(cardSource("c1", 1, "s"), 1));
        QVERIFY(a.forgetToken(1));
        QCOMPARE(a.lostMark, quint64(0));
        SourceArbiter b;
        b.offer(sample(cardSource("c1", 1, "s", "p"), 1));
        QVERIFY(b.forgetToken(1));
        QVERIFY(b.lostMark > 0);
        QVERIFY(!b.forgetToken(1)); // not live any more
        QVERIFY(!b.forgetToken(77));
    }

    // markStale() returns true just for the change itself: not for token 5, which isn't the
    // accepted one, and not for token 4 a second time. A new sample from token 4 makes the value
    // valid again.
    void markStaleOnce()
    {
        SourceArbiter a;
        a.offer(sample(cardSource("c1", 4), 1));
        QVERIFY(!a.markStale(5));
        QVERIFY(a.markStale(4));
        QCOMPARE(int(a.state().quality), int(PointQuality::Stale));
        QVERIFY(!a.markStale(4));
        a.offer(sample(cardSource("c1", 4), 2));
        QCOMPARE(int(a.state().quality), int(PointQuality::Valid));
        QCOMPARE(a.state().value.toInt(), 2);
    }

    // A value can be read before any data has come. It is then Waiting, with no value and no time,
    // but with a source that already carries the default encoding.
    void emptyUntilTheFirstSample()
    {
        const PointState s = SourceArbiter().state();
        QVERIFY(!s.value.isValid());
        QCOMPARE(int(s.quality), int(PointQuality::Waiting));
        QVERIFY(s.timestamp.isNull());
        QCOMPARE(s.source.encoding, QStringLiteral("utf-8"));
    }

    // Random samples, losses and stale marks: a sample offered by its fields (to any arbiter, or
    // to one following a single live source) is decided as the rules say and leaves the arbiter
    // as offering the whole sample does, whether its texts are shared with the accepted ones or
    // equal copies of them.
    void offeringFieldsMatchesOfferingTheSample_data()
    {
        QTest::addColumn<quint32>("seed");
        for (quint32 seed : {1u, 2u, 3u, 4u})
            QTest::addRow("seed %u", seed) << seed;
    }

    void offeringFieldsMatchesOfferingTheSample()
    {
        QFETCH(quint32, seed);
        // The seed fixes the whole sequence, so a failing step can be repeated exactly.
        QRandomGenerator random(seed);
        // "C1" sorts before "b" and "c1": the text orders labels by code units.
        const QStringList cards{QStringLiteral("c1"), QStringLiteral("c2"), QStringLiteral("b"), QStringLiteral("C1")};
        const QStringList ends{QString(), QStringLiteral("s1"), QStringLiteral("s2")};
        QList<DataSource> pool;
        // Few cards, tokens and endpoints make the sources collide often: the same token on two
        // cards, or one origin under several sub-channels. Those are the cases the rules have to
        // tell apart.
        for (int i = 0; i < 24; ++i) {
            DataSource s = cardSource(cards[random.bounded(4)], 1 + random.bounded(4), ends[random.bounded(3)],
                                      ends[random.bounded(3)]);
            s.fromCan = random.bounded(2);
            s.encoding = random.bounded(2) ? s.encoding : QStringLiteral("gbk");
            pool.append(s);
        }
        const auto copyOf = [](const DataSource &s) {
            DataSource c = s; // equal texts that share nothing
            // Building from the raw characters copies them. A plain assignment would share the
            // data, and a comparison by pointer could then pass where one by content is needed.
            c.cardId = QString(s.cardId.constData(), s.cardId.size());
            c.subchannel = QString(s.subchannel.constData(), s.subchannel.size());
            c.peer = QString(s.peer.constData(), s.peer.size());
            return c;
        };
        SourceArbiter whole;
        SourceArbiter fields;
        for (int step = 0; step < 3000; ++step) {
            // Out of ten steps, about one forgets a token, one marks a token stale and eight offer
            // a sample.
            const quint32 kind = random.bounded(10);
            if (kind == 0) {
                // Goes up to 5 while the pool stops at 4, so unknown tokens are tried too.
                const quint64 token = 1 + random.bounded(5);
                QCOMPARE(fields.forgetToken(token), whole.forgetToken(token));
                // Left apart, the two marks could lead to different decisions about the same token
                // later.
                fields.lostMark = whole.lostMark; // each loss draws a new mark
            } else if (kind == 1) {
                const quint64 token = 1 + random.bounded(5);
                QCOMPARE(fields.markStale(token), whole.markStale(token));
            } else {
                PointState sample;
                // About one sample in eight carries no value.
                if (random.bounded(8) != 0)
                    sample.value = int(random.bounded(100));
                sample.source = random.bounded(2) ? pool[random.bounded(pool.size())]
                                                  : copyOf(pool[random.bounded(pool.size())]);
                // A different time per step, so comparing the states also shows which sample was
                // kept.
                sample.timestamp = QDateTime::fromMSecsSinceEpoch(1700000000000 + step, Qt::UTC);
                sample.quality = PointQuality::Quality(random.bounded(5));
                if (sample.quality != PointQuality::Valid)
                    sample.detail = QStringLiteral("why");
                // Has to be asked before either offer, since an offer changes the arbiter. Both
                // arbiters are equal at this point, so the answer holds for both.
                const bool expected = acceptedByTheRules(whole, sample.source);
                // offerToFollowed() is used just under these conditions: a source is accepted and
                // live, and no other is recorded. Half of those cases still go through offer(), so
                // both ways are tried from the same state.
                const bool following = fields.accepted && fields.live && fields.otherSources.isEmpty();
                QCOMPARE(following && random.bounded(2)
                             ? fields.offerToFollowed(sample.value, sample.source, sample.timestamp, sample.quality,
                                                      sample.detail)
                             : fields.offer(sample.value, sample.source, sample.timestamp, sample.quality,
                                            sample.detail),
                         expected);
                QCOMPARE(whole.offer(sample), expected);
            }
            QCOMPARE(fields.live, whole.live);
            QCOMPARE(fields.accepted.has_value(), whole.accepted.has_value());
            if (whole.accepted && fields.accepted)
                compareStates(*fields.accepted, *whole.accepted);
            QList<quint64> ours = fields.otherSources.keys();
            QList<quint64> theirs = whole.otherSources.keys();
            // The order of keys() carries no meaning and may differ between two equal arbiters.
            std::sort(ours.begin(), ours.end());
            std::sort(theirs.begin(), theirs.end());
            QCOMPARE(ours, theirs);
            compareStates(fields.state(), whole.state());
            if (whole.state().quality == PointQuality::AmbiguousSource)
                QCOMPARE(whole.state().detail, ambiguousTextByTheRules(whole));
            // Stops at the first step that differs and names it. Without this the loop would go on
            // after a failure inside compareStates().
            if (QTest::currentTestFailed())
                QFAIL(qPrintable(QStringLiteral("step %1").arg(step)));
        }
    }

    // Thousands of senders on one value: the text that lists them is built when the set of
    // sources changes, not again for each of their samples (it once cost a sort per sample).
    void manySourcesCostNoTextPerSample()
    {
        const int senders = 3000;
        SourceArbiter a;
        // client0 with token 1 is accepted, and the other 2999 are recorded beside it.
        for (int i = 0; i < senders; ++i)
            a.offer(sample(cardSource("srv", quint64(i + 1), QStringLiteral("client%1").arg(i)), i));
        const PointState before = a.state();
        QCOMPARE(int(before.quality), int(PointQuality::AmbiguousSource));
        QCOMPARE(before.detail, ambiguousTextByTheRules(a));

        // Built before the clock starts, so that formatting the names is not part of the measured
        // time.
        QList<DataSource> sources;
        for (int i = 0; i < senders; ++i)
            sources.append(cardSource("srv", quint64(i + 1), QStringLiteral("client%1").arg(i)));
        QElapsedTimer clock;
        clock.start();
        for (int round = 0; round < 20; ++round) {
            for (const DataSource &from : std::as_const(sources)) {
                a.offer(from.token == 1 ? 1 : 0, from, QDateTime(), PointQuality::Valid, QString());
                // The state is read after each sample, so a text built on reading would be caught
                // as well as one built on offering.
                QCOMPARE(int(a.state().quality), int(PointQuality::AmbiguousSource));
            }
            // 60000 samples: with a text built per sample this takes about a minute.
            QVERIFY2(clock.elapsed() < 4000, qPrintable(QStringLiteral("round %1 after %2 ms").arg(round).arg(clock.elapsed())));
        }
        QCOMPARE(a.state().detail, before.detail);

        // A sender goes, another takes a label already listed: the text follows each change.
        QVERIFY(a.forgetToken(2));
        QCOMPARE(a.state().detail, ambiguousTextByTheRules(a));
        // client5 is already listed through token 6, so the text stays the same. When 999999 goes
        // again, the label has to remain, because token 6 still uses it.
        a.offer(sample(cardSource("srv", 999999, QStringLiteral("client5")), 1));
        QCOMPARE(a.state().detail, ambiguousTextByTheRules(a));
        QVERIFY(a.forgetToken(999999));
        QCOMPARE(a.state().detail, ambiguousTextByTheRules(a));
    }

    // A stream of short-lived senders must not grow the arbiter when each one ends.
    void endedSendersAreForgotten()
    {
        SourceArbiter a;
        a.offer(sample(cardSource("udp", 1, QString(), "10.0.0.1:1"), 1));
        // 100000 senders come and go, each refused because token 1 is live, recorded, and then
        // removed by forgetToken(), which also returns true for a recorded source.
        for (quint64 token = 2; token < 100002; ++token) {
            a.offer(sample(cardSource("udp", token, QString(), QStringLiteral("peer%1").arg(token)), 2));
            QVERIFY(a.forgetToken(token));
        }
        QCOMPARE(a.otherSources.size(), 0);
        // The ambiguity ends with the last rival. No new sample from the accepted source is needed
        // for that.
        QCOMPARE(int(a.state().quality), int(PointQuality::Valid));
    }
};

QTEST_GUILESS_MAIN(TestSourceArbiter)
#include "tst_sourcearbiter.moc"
