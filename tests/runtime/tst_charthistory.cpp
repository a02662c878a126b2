/*
 * Exercises ChartHistory, which keeps a bounded number of the newest values in memory and replays
 * all accepted values from a spool file. Most tests append 0, 1, 2 and so on, so a value equals
 * its index, and then compare recent() for the part in memory with samples() for the whole
 * sequence. Some open the spool by its path a second time, to check its bytes or to cut it short
 * behind a live reader. Those last ones depend on the failed flag, since a reader returns false
 * both at its end and after a bad read.
 */
#include "runtime/charts/charthistory.h"

#include <QFile>
#include <QTest>

#include <limits>

#include "common/otherbytes.h"

using namespace vtl;

namespace {

// Moves the reader on rather than looking at a copy: one that has already given its first value
// yields just the rest here.
QList<double> drain(const ChartSampleReader &reader)
{
    QList<double> values;
    double value = 0.0;
    while (reader(&value))
        values.append(value);
    return values;
}

// The upper bound is left out: range(1, 5) is 1, 2, 3, 4, and from >= to gives an empty list.
QList<double> range(int from, int to)
{
    QList<double> values;
    for (int i = from; i < to; ++i)
        values.append(double(i));
    return values;
}

} // namespace

class TestChartHistory : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The spool goes to the system's temporary folder only where its text names its bytes:
    // never into the twin of one whose name is not valid UTF-8; the values are refused, said.
    void spoolsIntoNoTwinOfTheTemporaryFolder()
    {
        vtltest::TemporaryFolderOfOtherBytes temp;
        QVERIFY(temp.made());
        ChartHistory history(1);
        QString error;
        QVERIFY(!history.append(1.0, &error));
        // The doubled backslash is C++ escaping. The message must hold the visible characters \xff
        // after the t, that is the odd byte spelled out as text.
        QVERIFY2(error.contains(QStringLiteral("t\\xff")), qPrintable(error));
        QVERIFY(temp.bothEmpty());
    }

    // The three rows expect one outcome: a limit of zero or below acts like a limit of one.
    void keepsAtLeastOneValueInMemory_data()
    {
        QTest::addColumn<int>("limit");
        QTest::newRow("0") << 0;
        QTest::newRow("1") << 1;
        QTest::newRow("negative") << -3;
    }
    void keepsAtLeastOneValueInMemory()
    {
        QFETCH(int, limit);
        ChartHistory history(limit);
        QVERIFY(history.append(1.0));
        QVERIFY(history.append(2.0));
        QCOMPARE(history.last(), std::optional<double>(2.0));
        // Five are asked for and one is in memory, so the result is shorter than the request and
        // is not filled up from the spool.
        QCOMPARE(history.recent(5), QList<double>({2.0}));
        QCOMPARE(history.count(), 2);
        // 1.0 has already left memory, so it can come back only through the spool.
        QCOMPARE(drain(history.samples()), QList<double>({1.0, 2.0}));
    }

    void recentTakesTheNewestInOrder()
    {
        // With room for four, appending 0 to 5 pushes out 0 and 1 and leaves 2 to 5. That is what
        // a request for 100 gets.
        ChartHistory history(4);
        for (int i = 0; i < 6; ++i)
            QVERIFY(history.append(i));
        QCOMPARE(history.recent(0), QList<double>());
        QCOMPARE(history.recent(-1), QList<double>());
        QCOMPARE(history.recent(2), QList<double>({4.0, 5.0}));
        QCOMPARE(history.recent(100), QList<double>({2.0, 3.0, 4.0, 5.0}));
    }

    void refusesValuesThatAreNotFinite_data()
    {
        QTest::addColumn<double>("value");
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("+inf") << std::numeric_limits<double>::infinity();
        QTest::newRow("-inf") << -std::numeric_limits<double>::infinity();
    }
    void refusesValuesThatAreNotFinite()
    {
        QFETCH(double, value);
        ChartHistory history(10);
        // A marker: refusing a non-finite value returns false without touching the error text,
        // unlike a spool that cannot be made, which does explain itself.
        QString error = QStringLiteral("untouched");
        QVERIFY(!history.append(value, &error));
        QCOMPARE(error, QStringLiteral("untouched"));
        QCOMPARE(history.count(), 0);
        QVERIFY(history.spoolPath().isEmpty());
        QVERIFY(!history.last());
    }

    void replaysEverythingWhileMemoryStaysBounded()
    {
        ChartHistory history(10000);
        for (int i = 0; i < 20000; ++i)
            QVERIFY(history.append(i));
        QCOMPARE(history.count(), 20000);
        QCOMPARE(history.recent(20000), range(10000, 20000));
        bool failed = false;
        QCOMPARE(drain(history.samples(&failed)), range(0, 20000));
        QVERIFY(!failed);
    }

    // The spool holds native doubles back to back.
    void spoolHoldsNativeDoubles()
    {
        ChartHistory history(2);
        QVERIFY(history.append(1.5));
        QVERIFY(history.append(-0.0));
        history.samples(); // flushes
        QFile file(history.spoolPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Two values of 8 bytes and nothing else, so there is no header, count or separator in the
        // file.
        QCOMPARE(file.size(), 16);
        double first = 0.0;
        double second = 0.0;
        QCOMPARE(file.read(reinterpret_cast<char *>(&first), 8), 8);
        QCOMPARE(file.read(reinterpret_cast<char *>(&second), 8), 8);
        QCOMPARE(first, 1.5);
        // -0.0 compares equal to 0.0, so only the sign bit proves that the value came through
        // unchanged.
        QVERIFY(std::signbit(second));
    }

    void readerSeesOnlyWhatWasStoredAtItsCreation()
    {
        ChartHistory history(3);
        for (int i = 0; i < 5; ++i)
            QVERIFY(history.append(i));
        const ChartSampleReader early = history.samples();
        double value = 0.0;
        QVERIFY(early(&value));
        QCOMPARE(value, 0.0);
        for (int i = 5; i < 9; ++i)
            QVERIFY(history.append(i)); // lands at 8 x count despite the reader's reads
        // 0 was taken above, and 5 to 8 were appended after this reader was made, which leaves 1
        // to 4. The fresh reader on the next line gets all nine.
        QCOMPARE(drain(early), range(1, 5));
        QCOMPARE(drain(history.samples()), range(0, 9));
    }

    // Copies share one position: a takes 0.0, so the first call of b gives 1.0. Copying a reader
    // neither rewinds it nor forks it.
    void copiesOfAReaderAdvanceTogether()
    {
        ChartHistory history(3);
        for (int i = 0; i < 4; ++i)
            QVERIFY(history.append(i));
        const ChartSampleReader a = history.samples();
        const ChartSampleReader b = a;
        double value = 0.0;
        QVERIFY(a(&value));
        QVERIFY(b(&value));
        QCOMPARE(value, 1.0);
    }

    void emptyHistoryGivesAnEmptyReader()
    {
        ChartHistory history(3);
        bool failed = false;
        QCOMPARE(drain(history.samples(&failed)), QList<double>());
        QVERIFY(!failed);
        QVERIFY(history.append(1.0));
        // Kept before clear(), so that the removed file can still be looked up by its name.
        const QString path = history.spoolPath();
        QVERIFY(QFile::exists(path));
        history.clear();
        QVERIFY(!QFile::exists(path));
        QCOMPARE(history.count(), 0);
        QVERIFY(!history.last());
        QCOMPARE(drain(history.samples(&failed)), QList<double>());
        QVERIFY(!failed);
    }

    void destructorRemovesTheSpool()
    {
        // Declared outside the inner block so that the name outlives the history that owned the
        // file.
        QString path;
        {
            ChartHistory history(3);
            QVERIFY(history.append(1.0));
            path = history.spoolPath();
            QVERIFY(QFile::exists(path));
        }
        QVERIFY(!QFile::exists(path));
    }

    // 8193 values come in two reads: 65536 bytes, then 8. Cutting the file to its first
    // 65536 bytes after the first value shows it: all of the first chunk is delivered
    // from memory and the second read finds nothing, which ends the reader as failed.
    void readsInChunksOf8192Values()
    {
        ChartHistory history(10);
        for (int i = 0; i < 8193; ++i)
            QVERIFY(history.append(i));
        bool failed = false;
        const ChartSampleReader reader = history.samples(&failed);
        double value = -1.0;
        QVERIFY(reader(&value));
        QCOMPARE(value, 0.0);
        {
            QFile file(history.spoolPath());
            // ReadWrite keeps the content on opening, whereas WriteOnly alone would empty the
            // file. The block closes this handle before the reader goes on.
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.resize(65536));
        }
        // Starts at one for the value read before the cut.
        int delivered = 1;
        while (reader(&value))
            ++delivered;
        QCOMPARE(delivered, 8192);
        QCOMPARE(value, 8191.0);
        QVERIFY(failed);
        // A reader that has ended stays ended.
        QVERIFY(!reader(&value));
    }

    // The counterpart of the cut file: crossing from the first chunk into one that holds a single
    // value loses and repeats nothing.
    void intactSpoolOf8193ValuesReadsWhole()
    {
        ChartHistory history(10);
        for (int i = 0; i < 8193; ++i)
            QVERIFY(history.append(i));
        bool failed = false;
        QCOMPARE(drain(history.samples(&failed)), range(0, 8193));
        QVERIFY(!failed);
    }

    // A spool cut short in the middle of a value ends the reader as failed.
    void tornSpoolSetsTheFailedFlag()
    {
        ChartHistory history(10);
        for (int i = 0; i < 3; ++i)
            QVERIFY(history.append(i));
        bool failed = false;
        const ChartSampleReader reader = history.samples(&failed);
        {
            QFile file(history.spoolPath());
            QVERIFY(file.open(QIODevice::ReadWrite));
            // 20 bytes are two whole values and half of the third. The two whole ones are not
            // delivered either: the reader gives nothing and reports the failure.
            QVERIFY(file.resize(20));
        }
        QCOMPARE(drain(reader), QList<double>());
        QVERIFY(failed);
    }
};

QTEST_GUILESS_MAIN(TestChartHistory)
#include "tst_charthistory.moc"
