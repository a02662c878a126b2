#include "runtime/sourcearbiter.h"

#include <QTest>

using namespace vtl;

namespace {

DataSource source(const QString &card, quint64 token, const QString &subchannel = QString(),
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
        QTest::newRow("another card makes it ambiguous")
            << QStringList{"c1 1 - - 10", "c2 2 - - 20", "c1 1 - - 12"} << int(PointQuality::AmbiguousSource) << -1
            << QStringLiteral("收到多个来源的数据 · c1, c2");
        QTest::newRow("ambiguity ends with the other connection")
            << QStringList{"c1 1 - - 10", "c2 2 - - 20", "forget 2", "c1 1 - - 12"} << int(PointQuality::Valid)
            << 12 << QString();
        QTest::newRow("same origin, new token, while live: recorded")
            << QStringList{"c1 1 - - 10", "c1 2 - - 20"} << int(PointQuality::AmbiguousSource) << -1
            << QStringLiteral("收到多个来源的数据 · c1");
        QTest::newRow("lost source waits") << QStringList{"c1 1 - - 10", "forget 1"} << int(PointQuality::Stale) << -1
                                           << QStringLiteral("等待原来源 c1 重新送达数据");
        QTest::newRow("lost source back on a new connection")
            << QStringList{"c1 1 - - 10", "forget 1", "c1 5 - - 15"} << int(PointQuality::Valid) << 15 << QString();
        QTest::newRow("a recorded token is not taken back")
            << QStringList{"c1 1 s p 10", "c1 5 s p 50", "forget 1", "c1 5 s p 51"} << int(PointQuality::Stale) << -1
            << QStringLiteral("等待原来源 c1 / s 重新送达数据");
        QTest::newRow("other sub-channel of the origin after the loss, old token")
            << QStringList{"c1 3 s1 p 10", "forget 3", "c1 1 s2 p 20"} << int(PointQuality::Stale) << -1
            << QStringLiteral("等待原来源 c1 / s1 重新送达数据");
        QTest::newRow("other sub-channel of the origin after the loss, new token")
            << QStringList{"c1 3 s1 p 10", "forget 3", "c1 999999 s2 p 20"} << int(PointQuality::Valid) << 20
            << QString();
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
                QVERIFY(arbiter.forgetToken(f[1].toULongLong()));
                continue;
            }
            const auto text = [](const QString &t) { return t == QLatin1String("-") ? QString() : t; };
            arbiter.offer(sample(source(f[0], f[1].toULongLong(), text(f[2]), text(f[3])), f[4].toInt()));
        }
        const PointState s = arbiter.state();
        QCOMPARE(int(s.quality), quality);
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
        QTest::newRow("sub-channel wins") << "s" << "p" << "c1 / s";
    }

    void labels()
    {
        QFETCH(QString, subchannel);
        QFETCH(QString, peer);
        QFETCH(QString, label);
        QCOMPARE(sourceLabel(source(QStringLiteral("c1"), 1, subchannel, peer)), label);
    }

    void lostMarkMovesOnlyForFullEndpoints()
    {
        SourceArbiter a;
        a.offer(sample(source("c1", 1, "s"), 1));
        QVERIFY(a.forgetToken(1));
        QCOMPARE(a.lostMark, quint64(0));
        SourceArbiter b;
        b.offer(sample(source("c1", 1, "s", "p"), 1));
        QVERIFY(b.forgetToken(1));
        QVERIFY(b.lostMark > 0);
        QVERIFY(!b.forgetToken(1)); // not live any more
        QVERIFY(!b.forgetToken(77));
    }

    void markStaleOnce()
    {
        SourceArbiter a;
        a.offer(sample(source("c1", 4), 1));
        QVERIFY(!a.markStale(5));
        QVERIFY(a.markStale(4));
        QCOMPARE(int(a.state().quality), int(PointQuality::Stale));
        QVERIFY(!a.markStale(4));
        a.offer(sample(source("c1", 4), 2));
        QCOMPARE(int(a.state().quality), int(PointQuality::Valid));
        QCOMPARE(a.state().value.toInt(), 2);
    }

    void emptyUntilTheFirstSample()
    {
        const PointState s = SourceArbiter().state();
        QVERIFY(!s.value.isValid());
        QCOMPARE(int(s.quality), int(PointQuality::Waiting));
        QVERIFY(s.timestamp.isNull());
        QCOMPARE(s.source.encoding, QStringLiteral("utf-8"));
    }

    // A stream of short-lived senders must not grow the arbiter when each one ends.
    void endedSendersAreForgotten()
    {
        SourceArbiter a;
        a.offer(sample(source("udp", 1, QString(), "10.0.0.1:1"), 1));
        for (quint64 token = 2; token < 100002; ++token) {
            a.offer(sample(source("udp", token, QString(), QStringLiteral("peer%1").arg(token)), 2));
            QVERIFY(a.forgetToken(token));
        }
        QCOMPARE(a.otherSources.size(), 0);
        QCOMPARE(int(a.state().quality), int(PointQuality::Valid));
    }
};

QTEST_GUILESS_MAIN(TestSourceArbiter)
#include "tst_sourcearbiter.moc"
