/*
 * Pins down how timing samples are recorded, exported and read back. Samples built from optional
 * levels are appended to a TimingHistory, which keeps them in a spool file; writeTimingFile turns
 * that into CSV or JSON bytes, and readTimingFile parses such bytes again. Several tests compare
 * exact bytes or exact message texts, so a change in format or wording shows up here. Each test
 * builds its own history, and no state passes from one test to the next.
 */
#include "runtime/charts/timingdata.h"
#include "runtimetestkit.h"

#include <QBuffer>
#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTest>

#include <limits>

#include "common/otherbytes.h"

using namespace vtl;
using runtimetest::fixture;
#if defined(Q_OS_UNIX)
using runtimetest::FileSizeLimit;
#endif

namespace {

// Channel 0 is bit 0 and channel 1 is bit 1 of both words. An empty optional means unknown, which
// is not the same as low: (1.5, true, false) gives levels 1 and known 3, while leaving out b gives
// known 1.
TimingSample timingSample(double time, std::optional<bool> a, std::optional<bool> b = std::nullopt)
{
    TimingSample s;
    s.time = time;
    s.setChannel(0, a);
    s.setChannel(1, b);
    return s;
}

// Two samples: 0.0 with A high and B unknown; 0.25 with A low and B high.
void fillTwoSamples(TimingHistory &history)
{
    // A failing QVERIFY returns from this helper only. The test is marked as failed, but its
    // caller still runs on with a shorter history.
    QVERIFY(history.append(timingSample(0.0, true)));
    QVERIFY(history.append(timingSample(0.25, false, true)));
}

// The column names are fixed to A and B, so channels above 1 never show in the result. An endTime
// of 0 asks for the recorded rows alone, as no closing row is due then.
QByteArray exportOf(TimingHistory &history, bool json, double endTime, QString *error = nullptr,
                    QString *warning = nullptr)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // A refused export yields a word that no expected output contains, so a comparison can't
    // mistake it for an empty file.
    if (!writeTimingFile(history, &buffer, json, {"A", "B"}, endTime, error, warning))
        return QByteArray("failed");
    return buffer.data();
}

// An output that opens normally and then fails on every write, so the error comes up in the middle
// of an export and not at opening.
class GoneDevice : public QIODevice
{
public:
    GoneDevice() { open(QIODevice::WriteOnly); }
    int writes = 0;

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *, qint64) override
    {
        ++writes;
        // Sets the text that errorString() gives, which the exporter is expected to hand on
        // unchanged.
        setErrorString(QStringLiteral("device gone"));
        return -1;
    }
};

// The UTF-8 byte order mark. CSV output starts with it, JSON output does not.
const QByteArray kBom("\xEF\xBB\xBF");

} // namespace

// Qt Test runs each private slot as a test; a slot ending in _data fills the table of rows for the
// test of the same name.
class TestTimingData : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The record spool goes to the system's temporary folder only where its text names its
    // bytes: never into the twin of one whose name is not valid UTF-8; the sample is refused.
    void spoolsIntoNoTwinOfTheTemporaryFolder()
    {
        // Declared before the history, so the folder is in place when the first append needs a
        // spool and is still there when the history is destroyed.
        vtltest::TemporaryFolderOfOtherBytes temp;
        QVERIFY(temp.made());
        TimingHistory history;
        QString error;
        QVERIFY(!history.append(timingSample(0.0, true), &error));
        // The doubled backslash makes this the five characters t\xff: the message has to spell out
        // the odd byte as an escape.
        QVERIFY2(error.contains(QStringLiteral("t\\xff")), qPrintable(error));
        QVERIFY(temp.bothEmpty());
    }

    void setChannelSetsAndClearsBothWords()
    {
        TimingSample s;
        // Channel 31 is the highest, 1 << 31 = 0x80000000, so this also covers the top bit of the
        // unsigned words.
        s.setChannel(31, true);
        QCOMPARE(s.levels, 0x80000000u);
        QCOMPARE(s.known, 0x80000000u);
        s.setChannel(31, false);
        QCOMPARE(s.levels, 0u);
        // Low and unknown both have a 0 in levels; only the known bit tells them apart.
        QCOMPARE(s.known, 0x80000000u);
        s.setChannel(31, std::nullopt);
        QCOMPARE(s.known, 0u);
    }

    void exportsTheDocumentedBytes_data()
    {
        QTest::addColumn<bool>("json");
        QTest::addColumn<double>("endTime");
        QTest::addColumn<QByteArray>("bytes");
        // Left without its closing brackets so that a row can add a closing sample or end the
        // document. An unknown level is null in JSON and an empty cell in CSV.
        const QByteArray jsonHead("{\"columns\":[\"time_s\",\"A\",\"B\"],\"rows\":[[0.000000,1,null],[0.250000,0,1]");
        const QByteArray csvHead = kBom + "time_s,A,B\r\n0.000000,1,\r\n0.250000,0,1\r\n";
        // The end time 1.0 lies after the last sample at 0.25, so a closing row repeats the last
        // levels, 0 and 1, at 1.0.
        QTest::newRow("json, end 1.0") << true << 1.0 << jsonHead + ",[1.000000,0,1]]}";
        QTest::newRow("csv, end 1.0") << false << 1.0 << csvHead + "1.000000,0,1\r\n";
        // An end time equal to the last sample's time, or before it as in the next row, adds no
        // closing row.
        QTest::newRow("json, end 0.25") << true << 0.25 << jsonHead + "]}";
        QTest::newRow("csv, end 0") << false << 0.0 << csvHead;
    }
    void exportsTheDocumentedBytes()
    {
        QFETCH(bool, json);
        QFETCH(double, endTime);
        QFETCH(QByteArray, bytes);
        TimingHistory history;
        fillTwoSamples(history);
        QString warning;
        QCOMPARE(exportOf(history, json, endTime, nullptr, &warning), bytes);
        QVERIFY(warning.isEmpty());
        // An export leaves the spool as it was; recording goes on behind it.
        QVERIFY(history.append(timingSample(2.0, true, true)));
        QCOMPARE(history.count(), 3);
    }

    void emptySpoolExportsNothing()
    {
        TimingHistory history;
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QString error;
        // The end time of 1.0 doesn't conjure up a closing row: with no sample there are no levels
        // to repeat. Not even the byte order mark or the header may be written.
        QVERIFY(!writeTimingFile(history, &buffer, false, {"A"}, 1.0, &error));
        QCOMPARE(error, QStringLiteral("暂无可导出的时序数据"));
        QCOMPARE(buffer.size(), 0);
    }

    void failingOutputReportsItsError()
    {
        TimingHistory history;
        fillTwoSamples(history);
        GoneDevice device;
        QString error;
        QVERIFY(!writeTimingFile(history, &device, true, {"A", "B"}, 1.0, &error));
        QCOMPARE(error, QStringLiteral("device gone"));
        // The export gives up at the first failed write and doesn't try the rest of the document.
        QCOMPARE(device.writes, 1);
    }

    // Record n is 16 big-endian bytes at 16 n: the double time, then levels and known.
    void spoolHoldsBigEndianRecords()
    {
        TimingHistory history;
        TimingSample s = timingSample(1.5, true, false);
        s.setChannel(31, true);
        // An all-unknown sample fills slot 0, so the checked record sits at offset 16 and its
        // position is tested too.
        QVERIFY(history.append(timingSample(0.0, std::nullopt)));
        QVERIFY(history.append(s));
        exportOf(history, false, 0); // flushes the spool
        QFile file(history.spoolPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QCOMPARE(bytes.size(), 32);
        // 1.5 as an IEEE 754 double, highest byte first.
        QCOMPARE(bytes.mid(16, 8), QByteArray::fromHex("3ff8000000000000"));
        // A high is bit 0 and channel 31 is the top bit, giving 0x80000001. B is known but low, so
        // bit 1 appears only in the known word, 0x80000003.
        QCOMPARE(bytes.mid(24, 4), QByteArray::fromHex("80000001"));
        QCOMPARE(bytes.mid(28, 4), QByteArray::fromHex("80000003"));
    }

    // Appends after an export land at 16 x count, not where the export's reads stopped.
    void appendsAfterAnExportKeepTheirSlots()
    {
        TimingHistory history;
        fillTwoSamples(history);
        exportOf(history, true, 0);
        QVERIFY(history.append(timingSample(0.5, true, true)));
        QCOMPARE(exportOf(history, false, 0),
                 kBom + "time_s,A,B\r\n0.000000,1,\r\n0.250000,0,1\r\n0.500000,1,1\r\n");
        // Fetched before clear(), because the check after it needs the path of the file that was
        // removed.
        const QString path = history.spoolPath();
        // Three records of 16 bytes. Exporting twice has added nothing to the spool.
        QCOMPARE(QFileInfo(path).size(), 48);
        history.clear();
        QVERIFY(!QFile::exists(path));
        QCOMPARE(history.count(), 0);
    }

    // After a failed append the closing row stops at the failure time and the export
    // warns that the file ends there. The failure comes from a file size limit.
    void closingRowStopsAtASpoolFailure()
    {
#if !defined(Q_OS_UNIX)
        QSKIP("needs a file size limit");
#else
        TimingHistory history;
        fillTwoSamples(history);
        QString error;
        {
            // Two whole records take 32 bytes, leaving 8 for the third. The inner block ends the
            // limit before the later append, which needs 48 bytes.
            FileSizeLimit limit(40); // the time of a third record fits, its levels do not
            QVERIFY(!history.append(timingSample(0.5, true, true), &error));
        }
        QVERIFY(!error.isEmpty());
        // The torn record isn't counted, though part of it may lie in the file.
        QCOMPARE(history.count(), 2);
        QCOMPARE(history.failedAt(), std::optional<double>(0.5));

        QString warning;
        // The requested end of 9.0 is cut back to 0.5. The closing row repeats the last good
        // levels, 0 and 1, not the refused sample's 1 and 1.
        QCOMPARE(exportOf(history, false, 9.0, nullptr, &warning),
                 kBom + "time_s,A,B\r\n0.000000,1,\r\n0.250000,0,1\r\n0.500000,0,1\r\n");
        QCOMPARE(warning, QStringLiteral("时序记录在 0.500000 秒处中断，导出的数据到此为止"));

        // A later append overwrites the torn record instead of landing behind it.
        QVERIFY(history.append(timingSample(0.75, false, false)));
        // Written behind the torn 40 bytes, the new record would have made this 56.
        QCOMPARE(QFileInfo(history.spoolPath()).size(), 48);
        const std::optional<TimingData> data = readTimingFile(exportOf(history, false, 0), false);
        QVERIFY(data);
        QCOMPARE(data->samples.size(), size_t(3));
        QCOMPARE(data->samples.at(2).time, 0.75);

        history.clear();
        QVERIFY(!history.failedAt());
#endif
    }

    void csvRoundTrip()
    {
        TimingHistory history;
        fillTwoSamples(history);
        // Times are exported with six decimals, so this one reads back as 0.333333.
        QVERIFY(history.append(timingSample(0.3333333333, std::nullopt, false)));
        QString error;
        const std::optional<TimingData> data = readTimingFile(exportOf(history, false, 2.0), false, &error);
        QVERIFY2(data, qPrintable(error));
        QCOMPARE(data->channels, QStringList({"A", "B"}));
        // Three recorded samples and the closing row at 2.0.
        QCOMPARE(data->samples.size(), size_t(4));
        QCOMPARE(data->samples.at(2).time, 0.333333);
        // Only B is known, which is bit 1, hence 2.
        QCOMPARE(data->samples.at(2).known, 2u);
        QCOMPARE(data->samples.at(3).time, 2.0);
        QCOMPARE(data->samples.at(3).levels, 0u);
    }

    void autoExportLinesReadBack()
    {
        QByteArray file = timingCsvHeader({"A", "x,\"y\""});
        // A name holding a comma or quotes is put in quotes, with each inner quote doubled.
        // Reading must undo this, as the channel check below shows.
        QCOMPARE(file, kBom + "time_s,A,\"x,\"\"y\"\"\"\r\n");
        file += timingCsvRow(timingSample(0.1, true), 2);
        // The 2 is the channel count: a row can't tell it from the sample, where an unused channel
        // looks like an unknown one.
        file += timingCsvRow(timingSample(1.5, false, true), 2);
        QCOMPARE(timingCsvRow(timingSample(1.5, false, true), 2), QByteArray("1.500000,0,1\r\n"));
        const std::optional<TimingData> data = readTimingFile(file, false);
        QVERIFY(data);
        QCOMPARE(data->channels, QStringList({"A", "x,\"y\""}));
        QCOMPARE(data->samples.size(), size_t(2));
        QCOMPARE(data->samples.at(0).known, 1u);
        QCOMPARE(data->samples.at(1).levels, 2u);
    }

    void jsonRoundTrip()
    {
        TimingHistory history;
        fillTwoSamples(history);
        const std::optional<TimingData> data = readTimingFile(exportOf(history, true, 1.0), true);
        QVERIFY(data);
        // Two recorded samples and the closing row at 1.0.
        QCOMPARE(data->samples.size(), size_t(3));
        QCOMPARE(data->samples.at(0).known, 1u);
        QCOMPARE(data->samples.at(0).levels, 1u);
    }

    void refusesBadRecordings_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("json");
        QTest::addColumn<QString>("error");
        const QString header = QStringLiteral("时序文件首列须为 time_s，并包含 1–32 个通道");
        // Rows are numbered from 1, with the header not counted.
        auto row = [](int n) { return QStringLiteral("时序数据第 %1 行无效：检查时间、列数和 0/1 状态").arg(n); };
        const QString none = QStringLiteral("文件没有时序样本");
        QByteArray columns34 = "time_s";
        // Channels c0 to c32 are 33, one more than the 32 allowed; with time_s that makes 34
        // columns.
        for (int i = 0; i < 33; ++i)
            columns34 += ",c" + QByteArray::number(i);
        QTest::newRow("Time_s") << QByteArray("Time_s,A\n0,1\n") << false << header;
        QTest::newRow("34 columns") << columns34 + "\n" << false << header;
        QTest::newRow("time column only") << QByteArray("time_s\n0\n") << false << header;
        QTest::newRow("empty file") << QByteArray() << false << header;
        QTest::newRow("level 2") << QByteArray("time_s,A\n0.5,2\n") << false << row(1);
        QTest::newRow("negative time") << QByteArray("time_s,A\n-1,1\n") << false << row(1);
        QTest::newRow("infinite time") << QByteArray("time_s,A\n0,1\ninf,1\n") << false << row(2);
        QTest::newRow("time goes back") << QByteArray("time_s,A\n1,1\n0.5,1\n") << false << row(2);
        QTest::newRow("field too many") << QByteArray("time_s,A\n0,1,1\n") << false << row(1);
        // The blank line is row 2, so the bad x is reported in row 3, in step with the lines of
        // the file.
        QTest::newRow("blank line still counts") << QByteArray("time_s,A\n0,1\n\n1,x\n") << false << row(3);
        // The quotes keep 1,000 in one field, so the column count is right and it is the time
        // itself that is refused.
        QTest::newRow("group separator") << QByteArray("time_s,A\n\"1,000\",1\n") << false << row(1);
        QTest::newRow("header only") << QByteArray("time_s,A\r\n") << false << none;
        QTest::newRow("GBK csv fixture") << fixture("timing_gbk.csv") << false
                                         << QStringLiteral("文件不是 UTF-8 文本");
        // Levels in JSON must be the numbers 0 or 1 or null; true and the string "1" are refused.
        QTest::newRow("json true") << QByteArray("{\"columns\":[\"time_s\",\"A\"],\"rows\":[[0.5,true]]}") << true
                                   << row(1);
        QTest::newRow("json string level") << QByteArray("{\"columns\":[\"time_s\",\"A\"],\"rows\":[[0.5,\"1\"]]}")
                                           << true << row(1);
        QTest::newRow("json row not an array")
            << QByteArray("{\"columns\":[\"time_s\",\"A\"],\"rows\":[[0,1],{}]}") << true << row(2);
        // A missing rows array counts as a bad header, while an empty one, tested below, counts as
        // a file without samples.
        QTest::newRow("json no rows") << QByteArray("{\"columns\":[\"time_s\",\"A\"]}") << true << header;
        QTest::newRow("json column not text") << QByteArray("{\"columns\":[\"time_s\",1],\"rows\":[]}") << true
                                              << header;
        QTest::newRow("json root array") << QByteArray("[1]") << true << header;
        QTest::newRow("json empty rows") << QByteArray("{\"columns\":[\"time_s\",\"A\"],\"rows\":[]}") << true
                                         << none;
    }
    void refusesBadRecordings()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, json);
        QFETCH(QString, error);
        QString message;
        QVERIFY(!readTimingFile(bytes, json, &message));
        QCOMPARE(message, error);
    }

    void readsLenientCells()
    {
        const std::optional<TimingData> data =
            readTimingFile(fixture("timing_bom.csv") + "0.5, \r\n 0.75 , 0 \r\n", false);
        QVERIFY(data);
        QCOMPARE(data->channels, QStringList{"A"});
        // The two rows added here are samples 1 and 2, so the fixture supplies one. Spaces around
        // cells are dropped, and a blank level means unknown.
        QCOMPARE(data->samples.size(), size_t(3));
        QCOMPARE(data->samples.at(1).known, 0u);
        QCOMPARE(data->samples.at(2).time, 0.75);
        QCOMPARE(data->samples.at(2).known, 1u);
        // Both samples are at 0.5: equal times are accepted, only going back is refused.
        const std::optional<TimingData> json =
            readTimingFile("{\"columns\":[\"time_s\",\"A\"],\"rows\":[[0.5,null],[0.5,1]]}", true);
        QVERIFY(json);
        QCOMPARE(json->samples.at(0).known, 0u);
        QCOMPARE(json->samples.at(1).levels, 1u);
    }

    void gbkJsonFailsWithTheJsonReadersOwnText()
    {
        QString error;
        QVERIFY(!readTimingFile(fixture("timing_gbk.json"), true, &error));
        // The expected text is taken from Qt's own parser, so the test doesn't depend on how Qt
        // words it. CSV input in GBK gets the reader's own message instead.
        QJsonParseError parseError;
        QJsonDocument::fromJson(fixture("timing_gbk.json"), &parseError);
        QCOMPARE(error, parseError.errorString());
        QVERIFY(!error.isEmpty());
    }
};

// Runs on a QCoreApplication, so no display is needed. The moc include below it is required
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestTimingData)
#include "tst_timingdata.moc"
