/*
 * Checks how alarm history entries are timed, identified, merged, read and saved, from the free
 * functions up to AlarmHistoryWriter, ProjectData and whole child programs. The tests build
 * entries with entry() or parse(), hand them to the code under test, then read the file back with
 * fileEntries() and compare the order given by ids(). A save takes a lock file named like the
 * history plus .lock, and several tests occupy that name first to see what the save does and where
 * the entries end up. The project round trip uses a computed path and so clears its file itself;
 * the other disk tests work in a temporary folder. Cases that could hang, or that need a program
 * to end or be killed, run in another process.
 */
#include "runtime/alarmhistory.h"
#include "runtime/projectdata.h"

#include "common/filenodes.h"
#include "common/files.h"
#include "common/forkedchild.h"
#include "common/jsonfixture.h"
#include "common/testpaths.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QLockFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace vtl;

namespace {

// An empty id leaves the key out altogether, which is how the tests make an entry without an id.
// An empty time is still written, as an empty string.
QJsonObject entry(const QString &id, const QString &time)
{
    QJsonObject o;
    if (!id.isEmpty())
        o.insert(QLatin1String("entryId"), id);
    o.insert(QLatin1String("time"), time);
    return o;
}

// The tests write JSON with single quotes to keep the C++ literals free of escapes. A root that is
// no array turns into an empty array here, so a mistyped fixture shows up as missing entries.
QJsonArray parse(const char *json)
{
    return vtltest::quoted(json).toArray();
}

// An entry without an id, or one that is no object, gives an empty string instead of being
// skipped, so the list has as many items as the array and positions can be compared.
QStringList ids(const QJsonArray &entries)
{
    QStringList out;
    for (const QJsonValue &v : entries)
        out.append(v[QLatin1String("entryId")].toString());
    return out;
}

// Reads the history without the code under test, so that a reader and a writer sharing the same
// mistake cannot agree with each other. A file that cannot be opened gives an empty array.
QJsonArray fileEntries(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QJsonArray();
    const QJsonDocument d = QJsonDocument::fromJson(f.readAll());
    // Text that does not parse gives a null document, which is no array either. The marker string
    // keeps such a file from passing as an empty history: it counts as one entry, its id reads as
    // empty, and killedWriterLeavesAWholeFile looks for it by name.
    return d.isArray() ? d.array() : QJsonArray{QStringLiteral("not an array")};
}

// Makes the parent folders first, so a path such as sub/h.json works in a fresh temporary folder.
// QVERIFY returns from this helper only: the failure is recorded, but the calling test goes on.
// The bytes are on disk when the function returns, because the QFile is closed at its end.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

// QTest runs the private slots in the order they are declared. A slot ending in _data fills the
// table of rows for the slot of the same name without that ending, which then runs once for each
// row.
class TestAlarmHistory : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Test mode moves the writable QStandardPaths locations away from the user's own, so a history
    // path derived from them does not land among real data. It has to be set before a test
    // computes such a path.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // The hand-written time text against Qt's own ISO form, on the edges of days, months, leap
    // years and the four-digit years, and on random times; outside them Qt's form itself.
    void entryTimesReadAsQtWritesThem()
    {
        // The values come in pairs around an edge: 86399999 is the last millisecond of the first
        // day and 86400000 the next midnight; 951782400000 opens 29 February 2000 and 951868800000
        // the 1 March after it; 4107542400000 is 1 March 2100, straight after 28 February, as 2100
        // is no leap year. 253402300800000 is the first moment of year 10000, and the negative
        // values lie before 1970.
        QList<qint64> times{0, 1, 999, 86399999, 86400000, 951782399999, 951782400000, 951868800000,
                            4107542399999, 4107542400000, 253402300799999, 253402300800000, -1, -86400001};
        // The fixed seed gives the same 20000 times on each run, so a failure can be repeated. The
        // bound is exclusive, which keeps them within year 9999.
        QRandomGenerator random(3);
        for (int i = 0; i < 20000; ++i)
            times.append(qint64(random.bounded(quint64(253402300800000))));
        for (const qint64 ms : std::as_const(times)) {
            const QDateTime utc = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
            const QString expected = utc.toString(Qt::ISODateWithMs);
            QCOMPARE(alarmEntryTimeText(utc), expected);
            // The same instant held as local time must give the same UTC text. Without this line,
            // a formatter that prints the fields of the date it is given, unconverted, would pass
            // wherever the loop's first comparison does.
            QCOMPARE(alarmEntryTimeText(utc.toLocalTime()), expected);
        }
        // The loop only shows agreement with Qt; this literal pins the form itself: 1234 ms is one
        // second and 234 milliseconds, with three decimals and a Z.
        QCOMPARE(alarmEntryTimeText(QDateTime::fromMSecsSinceEpoch(1234, Qt::UTC)),
                 QStringLiteral("1970-01-01T00:00:01.234Z"));
        QCOMPARE(alarmEntryTimeText(QDateTime()), QString());
    }

    // The pattern is anchored at both ends, so braces around the id or capital letters fail. The 4
    // that opens the third group is the version, and one of 8, 9, a or b opening the fourth is the
    // variant. The set then shows that no id came twice, since a repeat would leave it smaller
    // than 5000.
    void entryIdsAreRandomVersion4Uuids()
    {
        const QRegularExpression form(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
        QSet<QString> seen;
        for (int i = 0; i < 5000; ++i) {
            const QString id = newAlarmEntryId();
            QVERIFY2(form.match(id).hasMatch(), qPrintable(id));
            seen.insert(id);
        }
        QCOMPARE(seen.size(), 5000);
    }

    // The order column holds the ids expected after the merge, with an empty string for an entry
    // that has none.
    void merges_data()
    {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("second");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("by time, both lists") << QByteArray("[{'entryId':'b','time':'2026-01-01T00:00:02.000Z'}]")
                                             << QByteArray("[{'entryId':'a','time':'2026-01-01T00:00:01.000Z'}]")
                                             << QStringList{"a", "b"};
        QTest::newRow("duplicates once") << QByteArray("[{'entryId':'a','time':'2026-01-01T00:00:01.000Z'}]")
                                         << QByteArray("[{'entryId':'a','time':'2026-01-01T00:00:01.000Z'}]")
                                         << QStringList{"a"};
        QTest::newRow("no id is never a duplicate")
            << QByteArray("[{'time':'2026-01-01T00:00:01.000Z'}]") << QByteArray("[{'time':'2026-01-01T00:00:01.000Z'}]")
            << QStringList{"", ""};
        // Entry x has a time that cannot be read and y has none, so both go ahead of the dated
        // ones, x first because its list comes first. Entries t and u share one time and also keep
        // the order of their lists, which an unstable sort would not guarantee.
        QTest::newRow("bad times first, stable")
            << QByteArray("[{'entryId':'t','time':'2026-01-01T00:00:01.000Z'},{'entryId':'x','time':'soon'}]")
            << QByteArray("[{'entryId':'y'},{'entryId':'u','time':'2026-01-01T00:00:01.000Z'}]")
            << QStringList{"x", "y", "t", "u"};
    }

    void merges()
    {
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, second);
        QFETCH(QStringList, order);
        QCOMPARE(ids(mergeAlarmHistory(parse(first.constData()), parse(second.constData()))), order);
    }

    // The a entries take the even milliseconds and the b entries the odd ones, so the 3000 merge
    // as a0, b0, a1, b1 and so on. The cap drops the oldest 1000, which are a0 to a499 and b0 to
    // b499; what is left starts at a500 and ends at b1499.
    void keepsTheNewest2000()
    {
        QJsonArray a, b;
        const QDateTime base = QDateTime::fromMSecsSinceEpoch(1700000000000, Qt::UTC);
        for (int i = 0; i < 1500; ++i) {
            a.append(entry(QStringLiteral("a%1").arg(i), base.addMSecs(2 * i).toString(Qt::ISODateWithMs)));
            b.append(entry(QStringLiteral("b%1").arg(i), base.addMSecs(2 * i + 1).toString(Qt::ISODateWithMs)));
        }
        const QJsonArray merged = mergeAlarmHistory(a, b);
        QCOMPARE(merged.size(), 2000);
        QCOMPARE(merged.first()[QLatin1String("entryId")].toString(), QStringLiteral("a500"));
        QCOMPARE(merged.last()[QLatin1String("entryId")].toString(), QStringLiteral("b1499"));
    }

    void readsFiles_data()
    {
        QTest::addColumn<QByteArray>("content"); // "-": no file
        QTest::addColumn<int>("count");
        QTest::newRow("missing") << QByteArray("-") << 0;
        QTest::newRow("empty") << QByteArray("") << 0;
        QTest::newRow("blank") << QByteArray(" \n") << 0;
        // The bare number 1 is no entry object but still counts: reading checks that the root is
        // an array and passes its items on as they are.
        QTest::newRow("array") << QByteArray("[{\"entryId\":\"a\"},1]") << 2;
    }

    void readsFiles()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, count);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("h.json"));
        if (content != "-")
            writeFile(path, content);
        QString error;
        QCOMPARE(readAlarmHistory(path, &error).size(), count);
        // The error must stay empty in each row: a file that is missing, empty or blank is a
        // history not begun yet, not a failure to report to the user.
        QCOMPARE(error, QString());
    }

    void savesTheUnionUnderTheLock()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("sub/h.json"));
        writeFile(path, "[{\"entryId\":\"old\",\"time\":\"2026-01-01T00:00:00.000Z\"}]");
        QJsonArray merged;
        QString error;
        // The new entry is merged with what the file holds at the time of the save, so entries
        // that another program wrote are kept. The merged list given back must match the file.
        QVERIFY(writeAlarmHistory(path, parse("[{'entryId':'new','time':'2026-01-01T00:00:01.000Z'}]"), 0, &merged,
                                  &error));
        QCOMPARE(ids(merged), (QStringList{"old", "new"}));
        QCOMPARE(ids(fileEntries(path)), (QStringList{"old", "new"}));
        // A lock file left behind after a successful save would stand in the way of the next
        // program.
        QVERIFY(!QFile::exists(path + QStringLiteral(".lock")));

        // A second QLockFile counts as another holder even within this process. The call must then
        // return false with no error text, which is how a caller tells a busy lock, worth another
        // try, from a real failure.
        QLockFile held(path + QStringLiteral(".lock"));
        QVERIFY(held.tryLock(0));
        QVERIFY(!writeAlarmHistory(path, parse("[{'entryId':'x','time':'2026-01-01T00:00:02.000Z'}]"), 0, &merged,
                                   &error));
        QCOMPARE(error, QString()); // another holder: retried silently
    }

    // A file that is not a history is moved aside, kept, and a new history begins.
    void damagedFileIsSetAsideOnce()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("h.json"));
        writeFile(path, "{\"not\":\"a list\"}");
        AlarmHistoryWriter writer;
        QSignalSpy ready(&writer, &AlarmHistoryWriter::ready);
        QSignalSpy failed(&writer, &AlarmHistoryWriter::failed);
        // read() gives its signals before it returns, so the spies can be checked at once without
        // an event loop. Argument 1 holds the message text for failed and the entries for ready.
        writer.read(path);
        QCOMPARE(failed.size(), 1);
        QVERIFY(failed[0][1].toString().startsWith(QStringLiteral("报警历史文件格式无效，原文件已另存为 ")));
        // The damage is reported, and yet ready follows with an empty list, so the program can go
        // on with a new history.
        QCOMPARE(ready.size(), 1);
        QCOMPARE(ready[0][1].toJsonArray().size(), 0);
        const QStringList aside = QDir(dir.path()).entryList({QStringLiteral("h.json.damaged-*")});
        QCOMPARE(aside.size(), 1);
        QFile kept(dir.filePath(aside[0]));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("{\"not\":\"a list\"}"));

        // The next save must find the name free and write a plain history there. The count of
        // failures stays at 1, so the damage is not reported a second time.
        writer.append(path, entry(QStringLiteral("n"), QStringLiteral("2026-01-01T00:00:00.000Z")));
        writer.flush(0);
        QCOMPARE(ids(fileEntries(path)), QStringList{"n"});
        QCOMPARE(failed.size(), 1);
    }

    // A FIFO in the history's place, and anything but a lock at its lock's names (a FIFO, a
    // folder, a link to nothing or to a lock, a file of the user's; a FIFO where a stale lock
    // is removed from), is never opened, waited for or deleted: reading and saving end at once,
    // the save says which entry is in the way, and it is left as it was. A lock a killed
    // program left is taken over as before.
    void nodesNeverHoldTheWriter_data()
    {
        // The readFails column is true only where the history itself is the FIFO, because a node
        // at the lock's name does not disturb reading. The saved column is true only for the lock
        // whose owner has ended.
        QTest::addColumn<QString>("node"); // what stands at h.json or beside it
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("readFails");
        QTest::addColumn<bool>("saved");
        QTest::newRow("history") << "h.json" << "fifo" << true << false;
        QTest::newRow("lock, a FIFO") << "h.json.lock" << "fifo" << false << false;
        QTest::newRow("lock, a folder") << "h.json.lock" << "folder" << false << false;
        QTest::newRow("lock, a link to nothing") << "h.json.lock" << "dangling link" << false << false;
        QTest::newRow("lock, a link to a lock") << "h.json.lock" << "link to ended lock" << false << false;
        QTest::newRow("lock, a file of the user's") << "h.json.lock" << "notes" << false << false;
        QTest::newRow("the lock's remover, a FIFO beside a stale lock")
            << "h.json.lock.rmlock" << "fifo beside ended lock" << false << false;
        QTest::newRow("lock, left by a killed program") << "h.json.lock" << "ended lock" << false << true;
    }
    void nodesNeverHoldTheWriter()
    {
        QFETCH(QString, node);
        QFETCH(QString, kind);
        QFETCH(bool, readFails);
        QFETCH(bool, saved);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("h.json"));
        const QString at = dir.filePath(node);
        // The target is the file whose bytes must survive. It differs from the node only for the
        // link to a lock, where following the link and removing what it points to would destroy a
        // file elsewhere.
        QString target = at;
        // The prefix matches two kinds. A plain FIFO is complete after this and falls through the
        // branches below; the one beside an ended lock still needs that lock at h.json.lock.
        if (kind.startsWith(QLatin1String("fifo")))
            QVERIFY(vtltest::makeNode(QStringLiteral("fifo"), at));
        if (kind == QLatin1String("fifo beside ended lock")) {
            QVERIFY(vtltest::leaveLockOfEndedProcess(path + QStringLiteral(".lock")));
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(at));
        } else if (kind == QLatin1String("dangling link")) {
            // The link's target is never created. QFile::exists() follows links and answers false
            // for such a name, so a check by existence alone would take it for free.
            QVERIFY(QFile::link(dir.filePath(QStringLiteral("gone")), at));
        } else if (kind == QLatin1String("link to ended lock")) {
            target = dir.filePath(QStringLiteral("elsewhere.lock"));
            QVERIFY(vtltest::leaveLockOfEndedProcess(target));
            QVERIFY(QFile::link(target, at));
        } else if (kind == QLatin1String("notes")) {
            writeFile(at, "the operator's notes\n");
        } else if (kind == QLatin1String("ended lock")) {
            QVERIFY(vtltest::leaveLockOfEndedProcess(at));
        }
        // Old enough for a lock's reader to take a file there for a stale lock and remove it.
        const QDateTime old = QDateTime::currentDateTimeUtc().addSecs(-3600);
        // Asking isFile() first keeps this loop from opening a FIFO or a folder. The file has to
        // be open for setFileTime, and ReadWrite does not truncate it, so its contents stay.
        for (const QString &name : QStringList{at, target, path + QStringLiteral(".lock")}) {
            QFile entry(name);
            if (QFileInfo(name).isFile() && entry.open(QIODevice::ReadWrite))
                entry.setFileTime(old, QFileDevice::FileModificationTime);
        }
        // Taken after the ageing above, so that a difference found later comes from the writer's
        // run and not from this set-up.
        const QString nodeBefore = vtltest::nodeOf(at);
        // Stays empty for a FIFO, a folder or a link to nothing, and that switches off the
        // comparison of bytes at the end.
        const QByteArray bytesBefore = QFileInfo(target).isFile() ? vtltest::readBytes(target) : QByteArray();
        // Opening a FIFO may block for ever, so the writer runs in a child with a limit of 20
        // seconds. The child judges its own signals and hands back a bool and the error text; the
        // parent then looks at the disk.
        const vtltest::ChildResult result = vtltest::runInChildWithin(20000, [] {}, [&](QString *message) {
            AlarmHistoryWriter writer;
            QSignalSpy ready(&writer, &AlarmHistoryWriter::ready);
            QSignalSpy failed(&writer, &AlarmHistoryWriter::failed);
            writer.read(path);
            const bool readAsExpected = readFails ? failed.size() == 1 && ready.isEmpty() : ready.size() == 1;
            QJsonArray merged;
            QString error;
            const bool done = writeAlarmHistory(path, parse("[{'entryId':'x'}]"), 0, &merged, &error);
            *message = error;
            return readAsExpected && done == saved;
        });
        QVERIFY2(!result.timedOut, "the writer waits on the node");
        QVERIFY2(result.ok, qPrintable(result.message));
        // The lock of an ended program may be removed, so the checks below that the node is
        // unchanged do not apply to this row.
        if (saved) {
            QCOMPARE(ids(fileEntries(path)), QStringList{"x"});
            return;
        }
        // The error has to name the very node in the way, in the platform's spelling, so that the
        // user can find and remove it.
        QVERIFY2(result.message.contains(QDir::toNativeSeparators(at)), qPrintable(result.message));
        QCOMPARE(vtltest::nodeOf(at), nodeBefore);
        if (!bytesBefore.isEmpty())
            QCOMPARE(vtltest::readBytes(target), bytesBefore);
        // A refused save must not create the history. The exception is the row whose FIFO stands
        // at h.json from the start.
        QVERIFY(!QFileInfo::exists(path) || node == QLatin1String("h.json"));
    }

    // While something else stands at the lock's name, the writer says so once (not retried
    // silently for ever), keeps every entry raised meanwhile, and saves them all once it is
    // gone.
    void entriesWaitForTheLockToBeFreed()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("h.json"));
        const QString lock = path + QStringLiteral(".lock");
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("gone")), lock));
        AlarmHistoryWriter writer;
        QSignalSpy failed(&writer, &AlarmHistoryWriter::failed);
        QSignalSpy ready(&writer, &AlarmHistoryWriter::ready);
        writer.append(path, entry(QStringLiteral("a"), QStringLiteral("2026-01-01T00:00:01.000Z")));
        writer.flush(0);
        writer.append(path, entry(QStringLiteral("b"), QStringLiteral("2026-01-01T00:00:02.000Z")));
        writer.flush(0);
        // Two saves failed for the same reason, one for each append, but the user is told once.
        QCOMPARE(failed.size(), 1);
        const QString message = failed.first().at(1).toString();
        QVERIFY2(message.startsWith(QStringLiteral("报警历史保存失败：")) && message.contains(lock), qPrintable(message));
        QVERIFY(ready.isEmpty());
        QVERIFY(QFileInfo(lock).isSymLink());
        // Removes the link itself, not what it points to, and so frees the lock's name.
        QVERIFY(QFile::remove(lock));
        // One flush now writes both entries, though each was appended before a save that failed,
        // and ready comes once for the two together.
        writer.flush(0);
        QCOMPARE(ids(fileEntries(path)), (QStringList{"a", "b"}));
        QCOMPARE(ready.size(), 1);
    }

    // A program that ends while something else stands at the lock's name loses nothing it
    // raised: its last save keeps the entries beside the history, in a file of their own that
    // nothing held, says where, and leaves the lock's name and the history as they were.
    void whatCouldNotBeSavedIsKeptAtTheEnd_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a link to nothing") << "dangling link";
        QTest::newRow("a FIFO") << "fifo";
        QTest::newRow("a folder") << "folder";
    }
    void whatCouldNotBeSavedIsKeptAtTheEnd()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("kept.json"));
        const QString lock = path + QStringLiteral(".lock");
        if (kind == QLatin1String("fifo"))
            QVERIFY(vtltest::makeNode(kind, lock));
        else if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(lock));
        else
            QVERIFY(QFile::link(dir.filePath(QStringLiteral("gone")), lock));
        // A name the kept entries could have taken, which holds someone else's file.
        const QString taken = QStringLiteral("kept.json.unsaved-") + QDateTime::currentDateTimeUtc().toString("yyyyMMdd-HHmmss");
        writeFile(dir.filePath(taken), "someone else's");
        const QString nodeBefore = vtltest::nodeOf(lock);
        QProcess child;
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(vtltest::programPath("runtime_alarmhistory_child"),
                    {QStringLiteral("append"), path, QStringLiteral("120"), QStringLiteral("K"), "1700000000000", "1", "0"});
        QVERIFY(child.waitForFinished(30000));
        // The program ends normally although its history could not be saved; the notice goes to
        // standard error, which is checked below for the path of the kept file.
        QCOMPARE(child.exitCode(), 0);
        const QString err = QString::fromUtf8(child.readAllStandardError());
        QCOMPARE(vtltest::nodeOf(lock), nodeBefore);
        QVERIFY(!QFileInfo::exists(path));
        QCOMPARE(vtltest::readBytes(dir.filePath(taken)), QByteArray("someone else's"));
        QStringList kept = QDir(dir.path()).entryList({QStringLiteral("kept.json.unsaved-*")}, QDir::Files | QDir::Hidden);
        // The pattern also finds the file planted above. Without it exactly one must be left,
        // holding K-0 to K-119 in the order they were raised.
        kept.removeAll(taken);
        QCOMPARE(kept.size(), 1);
        QStringList wanted;
        for (int i = 0; i < 120; ++i)
            wanted << QStringLiteral("K-%1").arg(i);
        QCOMPARE(ids(fileEntries(dir.filePath(kept.first()))), wanted);
        QVERIFY2(err.contains(QDir::toNativeSeparators(dir.filePath(kept.first()))), qPrintable(err));
        // Nothing else was left in the folder.
        QStringList entries = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        entries.sort();
        QStringList expected{QStringLiteral("kept.json.lock"), taken, kept.first()};
        expected.sort();
        QCOMPARE(entries, expected);
    }

    void saveFailuresAreReportedOncePerText()
    {
        QTemporaryDir dir;
        const QString blocker = dir.filePath(QStringLiteral("file"));
        writeFile(blocker, "x");
        const QString path = blocker + QStringLiteral("/h.json"); // a folder that cannot exist
        AlarmHistoryWriter writer;
        QSignalSpy failed(&writer, &AlarmHistoryWriter::failed);
        // Both flushes below fail on the same path with the same cause, so the second must stay
        // quiet.
        writer.append(path, entry(QStringLiteral("a"), QString()));
        writer.flush(0);
        writer.flush(0);
        QCOMPARE(failed.size(), 1);
        QVERIFY(failed[0][1].toString().startsWith(QStringLiteral("报警历史")));
    }

    void projectHistoryRoundTrip()
    {
        const QJsonObject logic = vtltest::quoted(
            "{'id':'plant-1','points':[{'name':'x'}],'alarms':[{'id':'hot','condition':'T[\\'x\\'] > 1'}]}").toObject();
        const QString path = alarmHistoryPath(logic, QString(), QStringLiteral("app"));
        QVERIFY(path.endsWith(QStringLiteral(".json")));
        // The name is 64 characters plus the five of .json, whatever the length of the project's
        // id.
        QCOMPARE(QFileInfo(path).fileName().size(), 64 + 5);
        // The path is the same on each run, so a file left by a run that stopped early would add
        // to the count of 2 below.
        QFile::remove(path);
        {
            // The first recalculation sees no value for x; the value 5 then makes the condition x
            // > 1 true, and the acknowledgement adds the second entry. The block ends this object
            // before the next one loads, so the second can know the history only from the file.
            ProjectData data;
            data.load(logic, path);
            data.recalculate();
            data.setPointValue(QStringLiteral("x"), 5, DataSource(), ProjectData::Valid, QDateTime(), QString());
            data.recalculate();
            data.acknowledge(QString());
            data.flushHistory();
            QTRY_COMPARE(fileEntries(path).size(), 2);
        }
        ProjectData again;
        QSignalSpy changed(&again, &ProjectData::historyChanged);
        again.load(logic, path);
        // Waits with the event loop running, since the loaded history need not be there when
        // load() returns.
        QTRY_COMPARE(again.history().size(), 2);
        QCOMPARE(again.history()[1][QLatin1String("event")].toString(), QStringLiteral("acknowledged"));

        QJsonObject noAlarms = logic;
        noAlarms.insert(QLatin1String("alarms"), QJsonArray());
        // A project without alarms gets no path, and so no history file.
        QCOMPARE(alarmHistoryPath(noAlarms, QString(), QStringLiteral("app")), QString());
        QCOMPARE(QFileInfo(alarmHistoryPath(logic, QString(), QString())).fileName(),
                 QFileInfo(path).fileName()); // the logic's id is the key
        QFile::remove(path);
    }

    // The programs raise 2400 entries together and the history holds 2000, so the oldest 400 go:
    // A-0 to A-199 and B-0 to B-199. What is left alternates A-200, B-200 up to A-1199, B-1199. If
    // a save overwrote the file without merging, entries of the other program would be missing.
    void twoProgramsEndWithTheUnion()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("shared.json"));
        const QString base = QString::number(1700000000000LL);
        QProcess a, b;
        a.start(vtltest::programPath("runtime_alarmhistory_child"),
                {QStringLiteral("append"), path, QStringLiteral("1200"), QStringLiteral("A"), base, "2", "0"});
        b.start(vtltest::programPath("runtime_alarmhistory_child"),
                {QStringLiteral("append"), path, QStringLiteral("1200"), QStringLiteral("B"), base, "2", "1"});
        QVERIFY(a.waitForFinished(60000));
        QVERIFY(b.waitForFinished(60000));
        QCOMPARE(a.exitCode(), 0);
        QCOMPARE(b.exitCode(), 0);
        const QStringList got = ids(fileEntries(path));
        QCOMPARE(got.size(), 2000);
        QStringList expected;
        for (int i = 200; i < 1200; ++i)
            expected << QStringLiteral("A-%1").arg(i) << QStringLiteral("B-%1").arg(i);
        QCOMPARE(got, expected);
    }

    void shutdownWithTheLockHeldElsewhereReturns()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("held.json"));
        // The test keeps this lock until the child has ended, so the child cannot get it however
        // long it waits.
        QLockFile held(path + QStringLiteral(".lock"));
        QVERIFY(held.tryLock(0));
        QProcess child;
        child.setProcessChannelMode(QProcess::SeparateChannels);
        QElapsedTimer timer;
        timer.start();
        child.start(vtltest::programPath("runtime_alarmhistory_child"),
                    {QStringLiteral("append"), path, QStringLiteral("1"), QStringLiteral("S"), "1", "1", "0"});
        QVERIFY(child.waitForFinished(20000));
        const qint64 took = timer.elapsed();
        // The child's start on a busy machine is counted in, hence the room above its wait.
        QVERIFY2(took >= 1500 && took < 15000, qPrintable(QString::number(took)));
        QVERIFY(child.readAllStandardError().contains("Could not finish saving all alarm history before shutdown"));
        QVERIFY(!QFile::exists(path));
    }

    void killedWriterLeavesAWholeFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("crash.json"));
        // A fixed seed, so the planned waits of 40 to 199 ms are the same on each run.
        QRandomGenerator random(122);
        int previous = 0;
        for (int round = 0; round < 8; ++round) {
            QProcess child;
            child.start(vtltest::programPath("runtime_alarmhistory_child"), {QStringLiteral("hammer"), path});
            QVERIFY(child.waitForStarted());
            QTest::qWait(40 + int(random.bounded(160)));
            // On Unix this is SIGKILL, which leaves the child no chance to clean up. A lock it
            // held stays behind, and the next round has to get past it.
            child.kill();
            QVERIFY(child.waitForFinished());
            // The child may die before its first save; such a round proves nothing and is passed
            // over.
            if (!QFile::exists(path))
                continue;
            const QJsonArray entries = fileEntries(path);
            QVERIFY(!entries.contains(QStringLiteral("not an array")));
            QVERIFY(entries.size() <= 2000);
            // Each child must build on what the last one left: after a round that ended with 700
            // entries, the next may not show fewer than 700, until the cap of 2000 is reached.
            QVERIFY(entries.size() >= qMin(previous, 2000) || entries.size() == 2000);
            previous = int(entries.size());
        }
        // Fails if no round got as far as a save, as the loop would then have checked nothing.
        QVERIFY(previous > 0);
    }
};

QTEST_GUILESS_MAIN(TestAlarmHistory)
#include "tst_alarmhistory.moc"
