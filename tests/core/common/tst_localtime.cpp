/*
 * Checks how a local date and time is turned into a moment when the clocks change. Each row is
 * resolved twice, once preferring the offset before a change and once the one after it. The two
 * answers agree on ordinary times, differ by an hour in the repeated hour, and are both invalid in
 * the skipped one. The expected moments are in UTC, because the local fields alone cannot tell the
 * two passes of a repeated hour apart.
 */
#include "core/common/localtime.h"

#include <QCoreApplication>
#include <QTest>

#include <time.h>

using namespace vtl;

// Runs under Europe/Berlin (set in main before Qt reads the zone): summer time starts
// 2026-03-29 02:00 -> 03:00 and ends 2026-10-25 03:00 -> 02:00.
class TestLocalTime : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void resolvesAgainstTheClockChanges_data()
    {
        QTest::addColumn<QDateTime>("local");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QString>("beforeUtc");
        QTest::addColumn<QString>("afterUtc");
        const auto row = [](const char *name, const QString &local, bool exists, const QString &before,
                            const QString &after) {
            // The text has no offset, so it is read as local time in the zone that main sets.
            QTest::newRow(name) << QDateTime::fromString(local, Qt::ISODate) << exists << before << after;
        };
        // Winter time is one hour ahead of UTC and summer time two, so noon is 11:00Z here and
        // 10:00Z in the next row.
        row("winter", "2026-01-15T12:00:00", true, "2026-01-15T11:00:00Z", "2026-01-15T11:00:00Z");
        row("summer", "2026-07-01T12:00:00", true, "2026-07-01T10:00:00Z", "2026-07-01T10:00:00Z");
        row("last second before the gap", "2026-03-29T01:59:59", true, "2026-03-29T00:59:59Z",
            "2026-03-29T00:59:59Z");
        // The clock jumps from 01:59:59 to 03:00:00. Both preferences must give an invalid result
        // here instead of moving the time to a neighbouring hour.
        row("gap start", "2026-03-29T02:00:00", false, "", "");
        row("inside the gap", "2026-03-29T02:30:00", false, "", "");
        row("last second of the gap", "2026-03-29T02:59:59", false, "", "");
        row("first second after the gap", "2026-03-29T03:00:00", true, "2026-03-29T01:00:00Z",
            "2026-03-29T01:00:00Z");
        // 02:00 comes twice: first in summer time, at 00:00Z, then in winter time, at 01:00Z.
        row("repeated hour start", "2026-10-25T02:00:00", true, "2026-10-25T00:00:00Z", "2026-10-25T01:00:00Z");
        row("inside the repeated hour", "2026-10-25T02:30:00", true, "2026-10-25T00:30:00Z",
            "2026-10-25T01:30:00Z");
        row("after the repeated hour", "2026-10-25T03:00:00", true, "2026-10-25T02:00:00Z",
            "2026-10-25T02:00:00Z");
        row("day before the change", "2026-10-24T02:30:00", true, "2026-10-24T00:30:00Z",
            "2026-10-24T00:30:00Z");
    }
    void resolvesAgainstTheClockChanges()
    {
        QFETCH(QDateTime, local);
        QFETCH(bool, exists);
        QFETCH(QString, beforeUtc);
        QFETCH(QString, afterUtc);
        const QDateTime before = resolveLocalDateTime(local.date(), local.time(), LocalTimeResolution::PreferBefore);
        const QDateTime after = resolveLocalDateTime(local.date(), local.time(), LocalTimeResolution::PreferAfter);
        QCOMPARE(before.isValid(), exists);
        QCOMPARE(after.isValid(), exists);
        // The expected texts of a skipped time are empty, so there is nothing further to compare.
        if (!exists)
            return;
        QCOMPARE(before.toUTC().toString(Qt::ISODate), beforeUtc);
        QCOMPARE(after.toUTC().toString(Qt::ISODate), afterUtc);
        // Both carry the fields that were asked for, in local time.
        QCOMPARE(before.timeSpec(), Qt::LocalTime);
        QCOMPARE(before.date(), local.date());
        QCOMPARE(before.time(), local.time());
        QCOMPARE(after.time(), local.time());
    }

    void rejectsInvalidFields()
    {
        QVERIFY(!resolveLocalDateTime(QDate(), QTime(12, 0), LocalTimeResolution::PreferBefore).isValid());
        QVERIFY(!resolveLocalDateTime(QDate(2026, 1, 1), QTime(), LocalTimeResolution::PreferAfter).isValid());
    }
};

// Written out instead of using a QTest main macro, since the zone has to be in place before the
// application object and the rows are made.
int main(int argc, char **argv)
{
    qputenv("TZ", "Europe/Berlin");
    // Makes the C library take up the changed TZ.
    tzset();
    QCoreApplication app(argc, argv);
    TestLocalTime test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_localtime.moc"
