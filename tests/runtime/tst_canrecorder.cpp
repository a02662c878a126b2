/*
 * Records CAN frames to CSV files and checks the result byte by byte, along with what CanRecorder
 * reports when writing fails. A test calls start(), record() and stop(), then waits for finished
 * before it looks at the folder, because the rows are written in the background and may reach the
 * disk after stop() has returned. The failed signal carries a message, the number of unsaved
 * frames and whether the failure belongs to the capture now running. The tests count line ends to
 * count rows, and each file has one more for its header. The program also serves as its own child:
 * with a special argument, main() records and quits at once instead of running the tests.
 */
#include "runtime/canrecorder.h"

#include "core/can/candatabase.h"
#include "core/can/canframe.h"
#include "core/can/cansignalset.h"
#include "core/common/datasource.h"
#include "common/testpaths.h"
#include "runtimetestkit.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace vtl;
using runtimetest::FileSizeLimit;
using runtimetest::frame;

namespace {

// The rule of capturecheck.py: frame i of a generated capture.
CanFrame generated(int i)
{
    // Frame 12 as an example: 12 % 5 is 2, so it is a standard frame with id 444 (0x1BC); 12 % 9
    // gives three bytes, 0C 0D 0E, and its stamp lies 84 ms after the first. Lengths run from 0 to
    // 8 and each fifth frame is extended. A change here must be made in the script too.
    CanFrame f;
    f.extended = i % 5 == 0;
    f.id = f.extended ? quint32(0x18FF0000 + i) : quint32((i * 37) % 0x800);
    for (int k = 0; k < i % 9; ++k)
        f.data.append(char((i + k) & 0xFF));
    f.timestampMs = 1765950000123LL + qint64(i) * 7;
    return f;
}

// Sets fromCan as well as the names, so the source counts as a CAN one. Without a subchannel the
// channel text is the label alone.
DataSource canSource(const QString &card, const QString &subchannel = QString())
{
    DataSource s;
    s.cardId = card;
    s.subchannel = subchannel;
    s.fromCan = true;
    return s;
}

// Sorted by name, so the files of one capture come in the order of their numbers. A folder that
// does not exist gives an empty list.
QStringList csvFiles(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*.csv")}, QDir::Files, QDir::Name);
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs the event loop while it waits, so signals from the writer can arrive. The count covers
// everything since the spy was made: a test that awaits a second capture on the same spy passes 2.
// It also returns at once if the signal came earlier.
bool waitFinished(QSignalSpy &spy, int count = 1)
{
    return QTest::qWaitFor([&] { return spy.count() >= count; }, 30000);
}

// Message 291 is 0x123, the id that writesRowsByteExact looks up to get the name Engine. A fixture
// that fails to build ends the program through qFatal, since a test could not go on without it.
std::shared_ptr<const CanSignalSet> engineDatabase()
{
    auto db = parseDbc("BO_ 291 Engine: 8 N\n"
                       " SG_ Rpm : 0|16@1+ (1,0) [0|0] \"\" N\n");
    if (!db)
        qFatal("fixture database does not parse");
    auto set = buildCanSignalSet(QSharedPointer<const CanDatabase>::create(*db), QString());
    if (!set)
        qFatal("fixture signal set does not build");
    return std::make_shared<const CanSignalSet>(*set);
}

// Starts with the UTF-8 byte order mark, then names the eleven columns. The header ends in CRLF
// like each row, hence the one extra line end in the counts below.
const char kHeader[] = "\xEF\xBB\xBF\"sequence\",\"time\",\"id\",\"direction\",\"type\",\"length\","
                       "\"data\",\"name\",\"timestamp_ms\",\"connection_id\",\"channel\"\r\n";

} // namespace

// The slots run in the order declared here, and each one with a _data partner runs once for each
// row of its table. Each test makes its own recorder and folder, so they share no state.
class TestCanRecorder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void encodesRows_data();
    void encodesRows();
    void namesFrameTypes_data();
    void namesFrameTypes();
    void namesChannels();
    void leavesTimeEmptyWithoutStamp();
    void writesRowsByteExact();
    void splitsFilesAndReadsBack();
    void treatsRowsPerFileBelowOneAsOne_data();
    void treatsRowsPerFileBelowOneAsOne();
    void createsNothingWithoutFrames();
    void acceptsUpToThePendingBound();
    void stopsWhenPendingExceedsTheBound();
    void reportsAFolderThatCannotBeMade();
    void countsUnsavedRowsOfAShortWrite();
    void failedWriterIgnoresLaterBatches();
    void restartsWithNewNamesAndSequence();
    void earlierCaptureFailureLeavesTheRunningOne();
    void failureAfterStopIsNoCurrentCapture();
    void writesQueuedFramesAtQuit();
};

void TestCanRecorder::encodesRows_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QByteArray>("row");
    QTest::newRow("plain") << QStringList{"a", "", "1"} << QByteArray("\"a\",\"\",\"1\"\r\n");
    QTest::newRow("quote doubled") << QStringList{"say \"hi\""}
                                   << QByteArray("\"say \"\"hi\"\"\"\r\n");
    // The quotes keep a comma or a line break within its field. The inner break is a bare line
    // feed, so it does not count as a CRLF row end.
    QTest::newRow("comma and line break stay inside")
        << QStringList{"a,b", "c\nd"} << QByteArray("\"a,b\",\"c\nd\"\r\n");
    QTest::newRow("formula kept as written") << QStringList{"=1+2"} << QByteArray("\"=1+2\"\r\n");
    QTest::newRow("utf-8") << QStringList{QStringLiteral("通道 · 1")}
                           << QStringLiteral("\"通道 · 1\"\r\n").toUtf8();
    // Even a row without fields ends its line.
    QTest::newRow("no fields") << QStringList{} << QByteArray("\r\n");
}

void TestCanRecorder::encodesRows()
{
    QFETCH(QStringList, fields);
    QFETCH(QByteArray, row);
    QCOMPARE(encodeCsvRow(fields), row);
}

// The rows fix an order of precedence: a transport count comes first, then remote, then FD, and
// plain data is what remains. The last row sets remote, fd and 12 transport frames together and
// must read TP (12). The brs flag adds to the text only for an FD frame, and the error flag does
// not change it.
void TestCanRecorder::namesFrameTypes_data()
{
    QTest::addColumn<bool>("remote");
    QTest::addColumn<bool>("fd");
    QTest::addColumn<bool>("brs");
    QTest::addColumn<bool>("error");
    QTest::addColumn<int>("transport");
    QTest::addColumn<QString>("text");
    QTest::newRow("data") << false << false << false << false << 0 << "Data";
    QTest::newRow("error flag ignored") << false << false << false << true << 0 << "Data";
    QTest::newRow("remote") << true << false << false << false << 0 << "RTR";
    QTest::newRow("fd") << false << true << false << false << 0 << "FD";
    QTest::newRow("fd brs") << false << true << true << false << 0 << "FD BRS";
    QTest::newRow("remote over fd") << true << true << true << false << 0 << "RTR";
    QTest::newRow("transport over remote") << true << true << false << false << 12 << "TP (12)";
}

void TestCanRecorder::namesFrameTypes()
{
    QFETCH(bool, remote);
    QFETCH(bool, fd);
    QFETCH(bool, brs);
    QFETCH(bool, error);
    QFETCH(int, transport);
    QFETCH(QString, text);
    CanFrame f;
    f.remote = remote;
    f.fd = fd;
    f.brs = brs;
    f.error = error;
    f.transportFrames = quint16(transport);
    QCOMPARE(canFrameTypeText(f), text);
}

// The separator appears only between two texts: a source without a subchannel shows the bare
// label, and with neither there is nothing at all.
void TestCanRecorder::namesChannels()
{
    QCOMPARE(captureChannelText(canSource("c"), QStringLiteral("L")), QStringLiteral("L"));
    QCOMPARE(captureChannelText(canSource("c", "A"), QStringLiteral("L")),
             QStringLiteral("A \u00B7 L"));
    QCOMPARE(captureChannelText(canSource("c"), QString()), QString());
}

void TestCanRecorder::leavesTimeEmptyWithoutStamp()
{
    // Zero or a negative stamp means that no time is known. It must give an empty field, not a
    // date around 1970.
    QVERIFY(captureTimeText(0).isEmpty());
    QVERIFY(captureTimeText(-5).isEmpty());
    // Milliseconds and a UTC offset (or Z) are always written.
    const QString text = captureTimeText(1765950000123LL);
    // Only the form and the milliseconds are checked, as the date, hour and offset depend on the
    // machine's time zone.
    QVERIFY2(QRegularExpression(QStringLiteral(
                 R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.123(Z|[+-]\d\d:\d\d)$)"))
                 .match(text)
                 .hasMatch(),
             qPrintable(text));
}

void TestCanRecorder::writesRowsByteExact()
{
    QTemporaryDir dir;
    // Neither level of this folder exists yet, so the recorder has to make both.
    const QString folder = dir.filePath(QStringLiteral("a/b"));
    CanRecorder recorder;
    QSignalSpy finished(&recorder, &CanRecorder::finished);
    QSignalSpy failed(&recorder, &CanRecorder::failed);
    recorder.start(folder, 100);
    QVERIFY(recorder.isRecording());

    // These frames have stamp 0, and one gets -3 below, so the time column stays empty and the
    // expected bytes do not depend on a time zone. The timestamp_ms column still shows the raw
    // number.
    CanFrame named = frame(0x123, QByteArray::fromHex("01A2FF"));
    // A remote frame carries no data: its four bytes appear in the length column, while the data
    // column stays empty.
    CanFrame remote = frame(0x7FF, QByteArray(4, '\0'));
    remote.remote = true;
    CanFrame transport = frame(0x18DAF110, QByteArray::fromHex("000102030405060708090A0B0C0D0E0F10111213"));
    transport.extended = true;
    transport.transportFrames = 12;
    // The id has only six digits, which shows the padding: an extended id is written with eight,
    // 0x001ABCDE, and a standard one with three, as 0x005 below.
    CanFrame fdBrs = frame(0x1ABCDE, QByteArray::fromHex("0102030405060708090A0B0C"));
    fdBrs.extended = true;
    fdBrs.fd = true;
    fdBrs.brs = true;
    fdBrs.timestampMs = -3;
    CanFrame fd = frame(0x5, QByteArray());
    fd.fd = true;
    // Quotes and a comma in the label must come out doubled and enclosed in the channel column.
    const QString label = QStringLiteral("L \"x\", y");
    // Only this batch brings a database. It knows 0x123 but not 0x7FF, so the second row's name
    // stays empty, as do those of the next batch. The bool gives the direction, false for RX and
    // true for TX.
    recorder.record({named, remote}, false, canSource("can1", "ch A"), label, engineDatabase());
    recorder.record({transport, fdBrs, fd}, true, canSource("=cmd"), QStringLiteral("bus"), nullptr);
    // An empty batch adds no row and uses up no sequence number.
    recorder.record({}, true, canSource("none"), QStringLiteral("bus"), nullptr);
    recorder.stop();
    // Recording ends as soon as stop() returns, though the rows may still be on their way to the
    // disk.
    QVERIFY(!recorder.isRecording());
    QVERIFY(waitFinished(finished));
    QCOMPARE(failed.count(), 0);

    const QStringList files = csvFiles(folder);
    QCOMPARE(files.size(), 1);
    // The name holds a date, a time with milliseconds, 32 hexadecimal digits and the number of the
    // file within its capture, counted from 1.
    QVERIFY2(QRegularExpression(QStringLiteral(R"(^can-\d{8}-\d{6}-\d{3}-[0-9a-f]{32}-00001\.csv$)"))
                 .match(files.first())
                 .hasMatch(),
             qPrintable(files.first()));
    // The sequence runs from 1 to 5 over both batches. The first two rows go through QString
    // because the channel text has a character outside ASCII, and the file is UTF-8.
    const QByteArray expected =
        QByteArray(kHeader)
        + QStringLiteral("\"1\",\"\",\"0x123\",\"RX\",\"Data\",\"3\",\"01 A2 FF\",\"Engine\",\"0\","
                         "\"can1\",\"ch A · L \"\"x\"\", y\"\r\n"
                         "\"2\",\"\",\"0x7FF\",\"RX\",\"RTR\",\"4\",\"\",\"\",\"0\",\"can1\","
                         "\"ch A · L \"\"x\"\", y\"\r\n")
              .toUtf8()
        + "\"3\",\"\",\"0x18DAF110\",\"TX\",\"TP (12)\",\"20\","
          "\"00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13\",\"\",\"0\",\"=cmd\","
          "\"bus\"\r\n"
          "\"4\",\"\",\"0x001ABCDE\",\"TX\",\"FD BRS\",\"12\",\"01 02 03 04 05 06 07 08 09 0A 0B 0C\","
          "\"\",\"-3\",\"=cmd\",\"bus\"\r\n"
          "\"5\",\"\",\"0x005\",\"TX\",\"FD\",\"0\",\"\",\"\",\"0\",\"=cmd\",\"bus\"\r\n";
    QCOMPARE(readAll(QDir(folder).filePath(files.first())), expected);
}

void TestCanRecorder::splitsFilesAndReadsBack()
{
    QTemporaryDir dir;
    CanRecorder recorder;
    QSignalSpy finished(&recorder, &CanRecorder::finished);
    QSignalSpy failed(&recorder, &CanRecorder::failed);
    recorder.start(dir.path(), 1000);
    // At 1000 rows a file, 2500 frames make files of 1000, 1000 and 500 rows, so the counts below
    // are 1001, 1001 and 501 with the headers. Batches of 100 alternate in direction, even ones RX
    // and odd ones TX.
    const int total = 2500;
    const int batch = 100;
    const QString label = QStringLiteral("PCAN, \"ch\" 1");
    for (int b = 0; b < total / batch; ++b) {
        QList<CanFrame> frames;
        for (int i = b * batch; i < (b + 1) * batch; ++i)
            frames.append(generated(i));
        recorder.record(frames, b % 2 == 1, canSource("can1"), label, nullptr);
    }
    recorder.stop();
    QVERIFY(waitFinished(finished));
    QCOMPARE(failed.count(), 0);

    const QStringList files = csvFiles(dir.path());
    QCOMPARE(files.size(), 3);
    for (int n = 0; n < 3; ++n)
        QVERIFY(files.at(n).endsWith(QStringLiteral("-0000%1.csv").arg(n + 1)));
    QCOMPARE(readAll(dir.filePath(files.at(0))).count("\r\n"), 1001);
    QCOMPARE(readAll(dir.filePath(files.at(1))).count("\r\n"), 1001);
    QCOMPARE(readAll(dir.filePath(files.at(2))).count("\r\n"), 501);

    // A CSV reader independent of this code checks the contents. The arguments repeat the total,
    // the rows per file, the batch size and the names used above, so a change to one of them has
    // to reach both sides. If python3 cannot be started, waitForFinished returns false and the
    // test fails.
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {vtltest::sourcePath("tests/runtime/capturecheck.py"), dir.path(),
                  QString::number(total), QStringLiteral("1000"), QString::number(batch),
                  QStringLiteral("can1"), label});
    QVERIFY(python.waitForFinished(60000));
    QVERIFY2(python.exitCode() == 0,
             QByteArray(python.readAllStandardOutput() + python.readAllStandardError()).constData());
}

// Zero and negative limits behave like 1: three frames give three files, each with its header and
// one row.
void TestCanRecorder::treatsRowsPerFileBelowOneAsOne_data()
{
    QTest::addColumn<int>("rowsPerFile");
    QTest::newRow("zero") << 0;
    QTest::newRow("negative") << -3;
    QTest::newRow("one") << 1;
}

void TestCanRecorder::treatsRowsPerFileBelowOneAsOne()
{
    QFETCH(int, rowsPerFile);
    QTemporaryDir dir;
    CanRecorder recorder;
    QSignalSpy finished(&recorder, &CanRecorder::finished);
    recorder.start(dir.path(), rowsPerFile);
    recorder.record({generated(1), generated(2), generated(3)}, false, canSource("c"), "L", nullptr);
    recorder.stop();
    QVERIFY(waitFinished(finished));
    const QStringList files = csvFiles(dir.path());
    QCOMPARE(files.size(), 3);
    for (int n = 0; n < 3; ++n) {
        const QByteArray bytes = readAll(dir.filePath(files.at(n)));
        QCOMPARE(bytes.count("\r\n"), 2);
        // The sequence runs on across the files.
        QVERIFY(bytes.contains(QStringLiteral("\r\n\"%1\",").arg(n + 1).toUtf8()));
    }
}

void TestCanRecorder::createsNothingWithoutFrames()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("never"));
    CanRecorder recorder;
    QSignalSpy finished(&recorder, &CanRecorder::finished);
    recorder.start(folder, 10);
    // Neither starting nor an empty batch may create the folder; that waits for the first frame.
    // The capture still ends with finished.
    recorder.record({}, false, canSource("c"), "L", nullptr);
    recorder.stop();
    // Not recording any more: dropped.
    recorder.record({generated(1)}, false, canSource("c"), "L", nullptr);
    QVERIFY(waitFinished(finished));
    QVERIFY(!QFileInfo::exists(folder));

    // Ten rows fill a file exactly: no empty eleventh file follows.
    recorder.start(folder, 10);
    QList<CanFrame> ten;
    for (int i = 0; i < 10; ++i)
        ten.append(generated(i));
    recorder.record(ten, false, canSource("c"), "L", nullptr);
    recorder.stop();
    // Asks for 2, as the spy has already counted the end of the empty capture above.
    QVERIFY(waitFinished(finished, 2));
    QCOMPARE(csvFiles(folder).size(), 1);
}

void TestCanRecorder::acceptsUpToThePendingBound()
{
    QTemporaryDir dir;
    CanRecorder recorder;
    QSignalSpy finished(&recorder, &CanRecorder::finished);
    QSignalSpy failed(&recorder, &CanRecorder::failed);
    // The limit of rows per file is set high enough that the whole batch goes into a single file.
    recorder.start(dir.path(), 1000000);
    // The list holds copies of one frame whose bytes are shared, so a batch of this size stays
    // small in memory.
    const QList<CanFrame> frames(int(CanRecorder::MaxPendingFrames), frame(0x1, QByteArray(1, 'x')));
    recorder.record(frames, false, canSource("c"), "L", nullptr);
    QVERIFY(recorder.isRecording());
    recorder.stop();
    QVERIFY(waitFinished(finished));
    QCOMPARE(failed.count(), 0);
    const QStringList files = csvFiles(dir.path());
    QCOMPARE(files.size(), 1);
    QCOMPARE(readAll(dir.filePath(files.first())).count("\r\n"),
             qsizetype(CanRecorder::MaxPendingFrames + 1));
}

void TestCanRecorder::stopsWhenPendingExceedsTheBound()
{
    QTemporaryDir dir;
    CanRecorder recorder;
    QSignalSpy finished(&recorder, &CanRecorder::finished);
    QSignalSpy failed(&recorder, &CanRecorder::failed);
    recorder.start(dir.path(), 1000);
    // One frame over the bound in a single batch makes the outcome independent of how fast the
    // writer empties its queue.
    const QList<CanFrame> frames(int(CanRecorder::MaxPendingFrames) + 1, frame(0x1, QByteArray()));
    recorder.record(frames, false, canSource("c"), "L", nullptr);
    // The refusal takes effect within record() itself, with no event loop in between. The batch
    // that follows is dropped without a second failure.
    QVERIFY(!recorder.isRecording());
    recorder.record({generated(1)}, false, canSource("c"), "L", nullptr);
    QVERIFY(waitFinished(finished));
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("磁盘写入跟不上 CAN 报文，自动保存已停止"));
    // All frames of the refused batch count as unsaved, not only the one over the bound.
    QCOMPARE(failed.at(0).at(1).toULongLong(), CanRecorder::MaxPendingFrames + 1);
    QCOMPARE(failed.at(0).at(2).toBool(), true);
    // The refused batch never reached the writer.
    QVERIFY(csvFiles(dir.path()).isEmpty());
}

void TestCanRecorder::reportsAFolderThatCannotBeMade()
{
    QTemporaryDir dir;
    // A regular file stands where a folder would be needed, so creating file/sub below it has to
    // fail on any account, even for an administrator.
    QFile blocker(dir.filePath(QStringLiteral("file")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    CanRecorder recorder;
    QSignalSpy finished(&recorder, &CanRecorder::finished);
    QSignalSpy failed(&recorder, &CanRecorder::failed);
    recorder.start(dir.filePath(QStringLiteral("file/sub")), 10);
    recorder.record({generated(1), generated(2)}, false, canSource("c"), "L", nullptr);
    recorder.record({generated(3)}, false, canSource("c"), "L", nullptr);
    // There is no call to stop() here: the failure itself ends the capture and brings finished.
    QVERIFY(waitFinished(finished));
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("无法创建 CAN 自动保存目录"));
    // The first batch failed; the second one, already queued, is ignored but still unsaved.
    // Its frames may or may not have been counted when the failure was reported.
    const quint64 unsaved = failed.at(0).at(1).toULongLong();
    QVERIFY2(unsaved == 2 || unsaved == 3, qPrintable(QString::number(unsaved)));
    QCOMPARE(failed.at(0).at(2).toBool(), true);
    QVERIFY(!recorder.isRecording());
}

void TestCanRecorder::countsUnsavedRowsOfAShortWrite()
{
    // Short rows fill the first file; the second file, of long FD rows, outgrows the limit.
    QTemporaryDir dir;
    CanRecorder recorder;
    QSignalSpy finished(&recorder, &CanRecorder::finished);
    QSignalSpy failed(&recorder, &CanRecorder::failed);
    // These rows take about 50 bytes each, so 200 of them make some 10 KB and stay below the limit
    // of 32 KB. The 64 data bytes of a wide row alone take 191 characters, so 300 such rows need
    // over 57,000 bytes and cannot fit.
    QList<CanFrame> shortRows(200, frame(0x1, QByteArray()));
    CanFrame wide = frame(0x2, QByteArray(64, '\x55'));
    wide.fd = true;
    QList<CanFrame> longRows(300, wide);
    {
        // The limit holds for each file, not for their sum. It covers the whole process, so the
        // block ends it once the failure has arrived; ending it sooner could let the writer finish
        // the second file.
        FileSizeLimit limit(32 * 1024);
        // With 200 rows a file, the first batch fills its file exactly and closes it before a wide
        // row is written.
        recorder.start(dir.path(), 200);
        recorder.record(shortRows, false, canSource("c"), "L", nullptr);
        recorder.record(longRows, false, canSource("c"), "L", nullptr);
        QVERIFY(QTest::qWaitFor([&] { return failed.count() == 1; }, 30000));
    }
    QVERIFY(waitFinished(finished));
    QCOMPARE(failed.count(), 1);
    QVERIFY(!failed.at(0).at(0).toString().isEmpty());
    // Only the first, closed file counts as saved.
    QCOMPARE(failed.at(0).at(1).toULongLong(), quint64(300));
    QCOMPARE(failed.at(0).at(2).toBool(), true);
    const QStringList files = csvFiles(dir.path());
    // The second file stays on disk with what was written before the limit, although none of its
    // rows count as saved.
    QCOMPARE(files.size(), 2);
    QCOMPARE(readAll(dir.filePath(files.first())).count("\r\n"), 201);
}

void TestCanRecorder::failedWriterIgnoresLaterBatches()
{
    // Driven directly in this thread: the writer's own bookkeeping.
    QTemporaryDir dir;
    QFile blocker(dir.filePath(QStringLiteral("file")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The counter of frames handed over but not yet saved is shared by recorder and writer. With
    // no recorder here, the test raises it before each call.
    auto pending = std::make_shared<CapturePending>(0);
    CaptureWriter writer(dir.filePath(QStringLiteral("file")), 5, pending);
    QSignalSpy failed(&writer, &CaptureWriter::failed);
    pending->fetch_add(2);
    writer.writeFrames({generated(1), generated(2)}, false, canSource("c"), "L", nullptr);
    QCOMPARE(failed.count(), 1);
    // The number reported is what the counter holds at the moment of failure.
    QCOMPARE(failed.at(0).at(1).toULongLong(), quint64(2));
    QVERIFY(writer.hasFailed());
    pending->fetch_add(4);
    writer.writeFrames({generated(3), generated(4), generated(5), generated(6)}, false,
                       canSource("c"), "L", nullptr);
    // Neither the later batch nor a direct call to fail() reports again: a writer fails once.
    writer.fail(QStringLiteral("again"));
    QCOMPARE(failed.count(), 1);
    // The 2 frames of the first batch and the 4 of the ignored one all stay in the counter, since
    // none reached the disk.
    QCOMPARE(pending->load(), quint64(6));
}

void TestCanRecorder::restartsWithNewNamesAndSequence()
{
    QTemporaryDir dir;
    CanRecorder recorder;
    QSignalSpy finished(&recorder, &CanRecorder::finished);
    recorder.start(dir.path(), 100);
    recorder.record({generated(1), generated(2)}, false, canSource("c"), "L", nullptr);
    // Starting again while recording ends the first capture, which still writes its rows and sends
    // a finished of its own; hence the wait for 2.
    recorder.start(dir.path(), 100);
    QVERIFY(recorder.isRecording());
    recorder.record({generated(3), generated(4), generated(5)}, false, canSource("c"), "L", nullptr);
    recorder.stop();
    QVERIFY(waitFinished(finished, 2));
    const QStringList files = csvFiles(dir.path());
    QCOMPARE(files.size(), 2);
    QVERIFY(files.at(0).endsWith(QLatin1String("-00001.csv")));
    QVERIFY(files.at(1).endsWith(QLatin1String("-00001.csv")));
    // Both captures may start within the same millisecond, so the time in the name would not be
    // enough to tell the files apart.
    QVERIFY(files.at(0) != files.at(1));
    QList<qsizetype> rows;
    for (const QString &name : files) {
        const QByteArray bytes = readAll(dir.filePath(name));
        rows.append(bytes.count("\r\n") - 1);
        QVERIFY(bytes.contains("\r\n\"1\","));
    }
    // The order of the two names need not be the order of the captures, so the row counts are
    // sorted before they are compared.
    std::sort(rows.begin(), rows.end());
    QCOMPARE(rows, (QList<qsizetype>{2, 3}));
}

void TestCanRecorder::earlierCaptureFailureLeavesTheRunningOne()
{
    QTemporaryDir dir;
    QFile blocker(dir.filePath(QStringLiteral("file")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    CanRecorder recorder;
    QSignalSpy finished(&recorder, &CanRecorder::finished);
    QSignalSpy failed(&recorder, &CanRecorder::failed);
    recorder.start(dir.filePath(QStringLiteral("file/x")), 10);
    recorder.record({generated(1)}, false, canSource("c"), "L", nullptr);
    // The first capture fails while this second one is already the current one. Its failure must
    // come with false in the third argument and must not stop the recording.
    recorder.start(dir.filePath(QStringLiteral("good")), 10);
    QVERIFY(QTest::qWaitFor([&] { return failed.count() == 1; }, 30000));
    QCOMPARE(failed.at(0).at(2).toBool(), false);
    QVERIFY(recorder.isRecording());
    recorder.record({generated(2)}, false, canSource("c"), "L", nullptr);
    recorder.stop();
    QVERIFY(waitFinished(finished, 2));
    QCOMPARE(failed.count(), 1);
    QCOMPARE(csvFiles(dir.filePath(QStringLiteral("good"))).size(), 1);
}

void TestCanRecorder::failureAfterStopIsNoCurrentCapture()
{
    // The writer may be gone by the time its failure arrives; that is still no running capture.
    QTemporaryDir dir;
    QFile blocker(dir.filePath(QStringLiteral("file")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    CanRecorder recorder;
    QSignalSpy finished(&recorder, &CanRecorder::finished);
    QSignalSpy failed(&recorder, &CanRecorder::failed);
    recorder.start(dir.filePath(QStringLiteral("file/x")), 10);
    recorder.record({generated(1)}, false, canSource("c"), "L", nullptr);
    recorder.stop();
    QVERIFY(waitFinished(finished));
    // The failure may arrive after finished, so it is waited for separately.
    QTRY_COMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(2).toBool(), false);
    QVERIFY(!recorder.isRecording());
}

void TestCanRecorder::writesQueuedFramesAtQuit()
{
    // A second program records, quits at once and must still leave every row on disk.
    if (QCoreApplication::arguments().contains(QStringLiteral("--quit-child")))
        QSKIP("child run");
    QTemporaryDir dir;
    QProcess child;
    // Starts this same program again; main() recognises the pair of arguments and runs quitChild()
    // instead of the tests.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--quit-child"), dir.path()});
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitCode(), 0);
    const QStringList files = csvFiles(dir.path());
    QCOMPARE(files.size(), 1);
    // The 50000 rows and the header.
    QCOMPARE(readAll(dir.filePath(files.first())).count("\r\n"), 50001);
}

namespace {

// Records 50000 frames and quits without stopping the capture.
int quitChild(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    CanRecorder recorder;
    recorder.start(QString::fromLocal8Bit(argv[2]), 1000000);
    for (int b = 0; b < 50; ++b) {
        QList<CanFrame> frames;
        for (int i = 0; i < 1000; ++i)
            frames.append(generated(b * 1000 + i));
        recorder.record(frames, false, canSource("c"), "L", nullptr);
    }
    // Calling quit() directly would do nothing, as the event loop is not running yet. Queued, it
    // is delivered once exec() starts, so the program leaves while rows may still be waiting.
    QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
    return app.exec();
}

} // namespace

// Takes the place of a QTest main macro, because the child's argument has to be caught before
// QTest reads the command line and rejects an option it does not know.
int main(int argc, char **argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--quit-child") == 0)
        return quitChild(argc, argv);
    QCoreApplication app(argc, argv);
    TestCanRecorder test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_canrecorder.moc"
