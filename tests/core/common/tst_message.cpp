#include "core/common/message.h"
#include "core/common/sequence.h"

#include <QTest>

using namespace vtl;

class TestMessage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void repeatedNameKeepsItsPlaceAndTakesTheLastValue()
    {
        Message m;
        m.set(QStringLiteral("a"), 1);
        m.set(QStringLiteral("b"), 2);
        m.set(QStringLiteral("a"), 3);
        QCOMPARE(m.names(), (QStringList{"a", "b"}));
        QCOMPARE(m.value(QStringLiteral("a")).toInt(), 3);
        QCOMPARE(m.size(), 2);
    }

    void missingNameGivesTheDefault()
    {
        Message m;
        QVERIFY(!m.value(QStringLiteral("x")).isValid());
        QCOMPARE(m.value(QStringLiteral("x"), 7).toInt(), 7);
        m.set(QString(), 5); // an empty name is a valid name
        QCOMPARE(m.value(QString()).toInt(), 5);
        QVERIFY(!m.isEmpty());
    }

    void sequenceStartsAboveZeroAndNeverRepeats()
    {
        quint64 last = nextSequenceNumber();
        QVERIFY(last >= 1);
        for (int i = 0; i < 1000; ++i) {
            const quint64 next = nextToken();
            QVERIFY(next > last);
            last = next;
        }
    }
};

QTEST_GUILESS_MAIN(TestMessage)
#include "tst_message.moc"
