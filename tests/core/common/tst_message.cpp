/*
 * Checks a message that keeps named values in the order they were first set, and the counter
 * behind sequence numbers and tokens. Small messages and those past the scan limit must behave
 * alike.
 */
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
        // Stored under the empty name, so it must be found again and must count as content.
        m.set(QString(), 5); // an empty name is a valid name
        QCOMPARE(m.value(QString()).toInt(), 5);
        QVERIFY(!m.isEmpty());
    }

    void largeMessagesKeepTheSameRules()
    {
        // Past the scan limit the names go through the hash index; nothing else changes.
        Message m;
        // Three times the limit, so the loop crosses from scanning to the index on its way.
        const int count = int(Message::kScanLimit) * 3;
        for (int i = 0; i < count; ++i) {
            // Alternates both ways of adding, as each has to keep the index up to date.
            if (i % 2)
                m.set(QStringLiteral("n%1").arg(i), i);
            else
                m.append(QStringLiteral("n%1").arg(i), i);
        }
        // Replaces every seventh value, such as 14 by -14, without moving its entry or changing
        // the size.
        for (int i = 0; i < count; i += 7)
            m.set(QStringLiteral("n%1").arg(i), -i);
        QCOMPARE(m.size(), count);
        for (int i = 0; i < count; ++i) {
            QCOMPARE(m.entries().at(i).first, QStringLiteral("n%1").arg(i));
            QCOMPARE(m.value(QStringLiteral("n%1").arg(i)).toInt(), i % 7 ? i : -i);
        }
        QVERIFY(!m.contains(QStringLiteral("n%1").arg(count)));
        // Names start at n0, so this is the first one beyond the limit.
        QVERIFY(m.contains(QStringLiteral("n%1").arg(Message::kScanLimit)));
        const Message copy = m;
        QCOMPARE(copy, m);
    }

    void sequenceStartsAboveZeroAndNeverRepeats()
    {
        quint64 last = nextSequenceNumber();
        QVERIFY(last >= 1);
        for (int i = 0; i < 1000; ++i) {
            // Compared with the sequence number taken above, so both functions must share one
            // rising order.
            const quint64 next = nextToken();
            QVERIFY(next > last);
            last = next;
        }
    }
};

QTEST_GUILESS_MAIN(TestMessage)
#include "tst_message.moc"
