/*
 * Checks that curves written as JSON or CSV have the exact expected bytes, and that reading
 * accepts, converts or refuses files as laid down in the data tables. Writing pulls samples
 * through one reader callback per curve, so the tests wrap plain lists with readerOf or take
 * readers from a ChartHistory. Reading fills a list of names and a parallel list of series,
 * matched by index. The readers' outputs are replaced on success and left untouched on failure,
 * and tests preset them to prove both.
 */
#include "runtime/charts/charthistory.h"
#include "runtime/charts/curvefile.h"
#include "runtimetestkit.h"

#include <QBuffer>
#include <QFile>
#include <QTest>

using namespace vtl;
using runtimetest::fixture;

namespace {

using Series = QList<QList<double>>;

// Gives a one-pass reader over a copy of the values, so the list passed in may go away. The
// position sits behind a shared pointer: copies of the reader advance together, and a copy carries
// on where another stopped.
ChartSampleReader readerOf(const QList<double> &values)
{
    auto at = std::make_shared<qsizetype>(0);
    return [values, at](double *out) {
        // The position stays at the end once reached, so further calls keep returning false and
        // leave *out alone.
        if (*at >= values.size())
            return false;
        *out = values.at((*at)++);
        return true;
    };
}

// Returns whatever bytes were produced, even after a failure; the warning then explains why a
// comparison against them goes wrong. `series` may be shorter than `names`, which leaves the last
// curves without a reader.
QByteArray write(bool json, const QStringList &names, const Series &series)
{
    QList<ChartSampleReader> readers;
    for (const QList<double> &values : series)
        readers.append(readerOf(values));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QString error;
    if (!writeCurves(&buffer, json, names, readers, &error))
        qWarning() << "write failed:" << error;
    return buffer.data();
}

// Takes a few bytes, then fails every write.
class FullDevice : public QIODevice
{
public:
    // Opened here because QIODevice refuses writes on a device that is not open.
    FullDevice() { open(QIODevice::WriteOnly); }
    QByteArray written;

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        if (written.size() >= 100) {
            setErrorString(QStringLiteral("no space left"));
            return -1;
        }
        // Takes only what fits under 100 bytes. After 60 bytes, a further write of 60 takes 40,
        // sets the error and returns 40; the write after that returns -1.
        const qint64 taken = std::min<qint64>(size, 100 - written.size());
        written.append(data, taken);
        if (taken < size)
            setErrorString(QStringLiteral("no space left"));
        return taken;
    }
};

} // namespace

class TestCurveFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void writesTheDocumentedBytes_data()
    {
        QTest::addColumn<bool>("json");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<Series>("series");
        QTest::addColumn<QByteArray>("bytes");
        const QStringList ab{"A", "B"};
        const Series samples{{1, 2.5}, {0.0001}};
        QTest::newRow("json object") << true << ab << samples << QByteArray("{\"A\":[1.0,2.5],\"B\":[0.0001]}");
        // Rows run to the longest curve and a finished one leaves its cell empty, hence the bare
        // comma after 2.5. Whole numbers keep a ".0", and lines end in CRLF.
        QTest::newRow("csv") << false << ab << samples << QByteArray("A,B\r\n1.0,0.0001\r\n2.5,\r\n");
        // Repeated names switch the root from an object to an array of name and values pairs, so
        // both curves survive as separate entries.
        QTest::newRow("json repeated names") << true << QStringList{"A", "A"} << Series{{1, 2}, {3}}
                                             << QByteArray("[{\"name\":\"A\",\"values\":[1.0,2.0]},"
                                                           "{\"name\":\"A\",\"values\":[3.0]}]");
        QTest::newRow("json no curves") << true << QStringList{} << Series{} << QByteArray("{}");
        // Even without curves the header line is written, here as a bare line end.
        QTest::newRow("csv no curves") << false << QStringList{} << Series{} << QByteArray("\r\n");
        // The sign of negative zero must survive as well as the escaped quotes.
        QTest::newRow("json name needs escapes")
            << true << QStringList{"a,\"b\""} << Series{{-0.0}} << QByteArray("{\"a,\\\"b\\\"\":[-0.0]}");
        QTest::newRow("csv name needs quotes")
            << false << QStringList{"a,\"b\""} << Series{{1e16}} << QByteArray("\"a,\"\"b\"\"\"\r\n1e+16\r\n");
        // A name with no reader counts as an empty curve: its column stays, with blank cells.
        QTest::newRow("csv curve without reader")
            << false << QStringList{"A", "B"} << Series{{7}} << QByteArray("A,B\r\n7.0,\r\n");
        QTest::newRow("json curve without reader")
            << true << QStringList{"A", "B"} << Series{{7}} << QByteArray("{\"A\":[7.0],\"B\":[]}");
    }
    void writesTheDocumentedBytes()
    {
        QFETCH(bool, json);
        QFETCH(QStringList, names);
        QFETCH(Series, series);
        QFETCH(QByteArray, bytes);
        QCOMPARE(write(json, names, series), bytes);
    }

    void readsBackWhatItWrote_data()
    {
        QTest::addColumn<bool>("json");
        QTest::addColumn<QStringList>("names");
        // The empty name is a valid object key, and the names are distinct, so this case takes the
        // object form; the next one takes the array form.
        QTest::newRow("json distinct") << true << QStringList{"a,\"b\"", "温度", ""};
        QTest::newRow("json repeated") << true << QStringList{"A", "A"};
        // The line break in the last name must stay inside its quoted cell and not end the header
        // row.
        QTest::newRow("csv") << false << QStringList{"a,\"b\"", "温度", "x\ny"};
    }
    void readsBackWhatItWrote()
    {
        QFETCH(bool, json);
        QFETCH(QStringList, names);
        Series series;
        // Curve i gets i + 1 samples: {0}, then {1, 0.2}, then three ending in -1e-300. The
        // unequal lengths make the CSV reader skip the blank cells that pad the shorter columns.
        for (qsizetype i = 0; i < names.size(); ++i)
            series.append(QList<double>{double(i), 0.1 * double(i + 1), -1e-300, 5e-324}.mid(0, i + 1));
        const QByteArray bytes = write(json, names, series);
        QStringList readNames;
        Series readSeries;
        QString error;
        QVERIFY2(readCurveFile(bytes, json, &readNames, &readSeries, &error), qPrintable(error));
        QCOMPARE(readNames, names);
        QCOMPARE(readSeries, series);
    }

    // The chart's path: histories spooled to disk, replayed into a file and read back.
    void historiesRoundTripThroughAFile()
    {
        // The 10 given here does not limit the replay: all 30000 samples are expected back.
        ChartHistory a(10);
        ChartHistory b(10);
        for (int i = 0; i < 30000; ++i) {
            QVERIFY(a.append(i * 0.1));
            // Every third step only: 0, 3, up to 29997, which makes 10000 samples, the last being
            // -29997.
            if (i % 3 == 0)
                QVERIFY(b.append(-i));
        }
        for (const bool json : {true, false}) {
            bool failed = false;
            QBuffer buffer;
            buffer.open(QIODevice::WriteOnly);
            // samples() is called anew for each format, so the same histories must replay from the
            // start twice. `failed` is handed over by address and has to outlive the readers.
            QVERIFY(writeCurves(&buffer, json, {"a", "b"}, {a.samples(&failed), b.samples(&failed)}));
            // Checked apart from the write result, as a reader's false only says that no more
            // samples come.
            QVERIFY(!failed);
            QStringList names;
            Series series;
            QString error;
            QVERIFY2(readCurveFile(buffer.data(), json, &names, &series, &error), qPrintable(error));
            QCOMPARE(series.at(0).size(), 30000);
            QCOMPARE(series.at(1).size(), 10000);
            QCOMPARE(series.at(0).at(12345), 12345 * 0.1);
            QCOMPARE(series.at(1).last(), -29997.0);
        }
    }

    // A failing device: the result is false with the device's error, and nothing more
    // reaches it after the failure.
    void reportsAFailingDevice()
    {
        FullDevice device;
        QList<double> many;
        // Each row takes at least 5 bytes ("0.0" and CRLF), so the text passes 250000 bytes and is
        // sure to overrun the 100 the device takes.
        for (int i = 0; i < 50000; ++i)
            many.append(i);
        QString error;
        QVERIFY(!writeCurves(&device, false, {"A"}, {readerOf(many)}, &error));
        QCOMPARE(error, QStringLiteral("no space left"));
        QCOMPARE(device.written.size(), 100);
    }

    void readsJsonSamples_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<Series>("series");
        // Samples may be strings, and underscores between digits are accepted: "1_000" reads as
        // 1000.
        QTest::newRow("string with digit groups") << QStringLiteral("{\"A\":[\"1_000\"]}") << QStringList{"A"}
                                                  << Series{{1000}};
        // null adds no sample, while true and false count as 1 and 0, so four entries give three
        // samples.
        QTest::newRow("null skipped, booleans") << QStringLiteral("{\"A\":[null,true,false,2]}") << QStringList{"A"}
                                                << Series{{1, 0, 2}};
        // Both members must come through as curves of their own, in file order, which a
        // QJsonObject with its unique keys could not hold.
        QTest::newRow("repeated members") << QStringLiteral("{\"A\":[1],\"A\":[2]}") << QStringList{"A", "A"}
                                          << Series{{1}, {2}};
        // Inside an array element it is the other way round: a repeated member replaces the
        // earlier one, so the name is y. The order of name and values is free.
        QTest::newRow("later member counts")
            << QStringLiteral("[{\"values\":[1],\"name\":\"x\",\"name\":\"y\"}]") << QStringList{"y"} << Series{{1}};
        QTest::newRow("empty array") << QStringLiteral(" [ ] ") << QStringList{} << Series{};
        QTest::newRow("empty object") << QStringLiteral("{}") << QStringList{} << Series{};
    }
    void readsJsonSamples()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, names);
        QFETCH(Series, series);
        QStringList readNames;
        Series readSeries;
        QString error;
        QVERIFY2(readCurveJson(text, &readNames, &readSeries, &error), qPrintable(error));
        QCOMPARE(readNames, names);
        QCOMPARE(readSeries, series);
    }

    void refusesBadFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("json");
        QTest::addColumn<QString>("error");
        const QString nameAndValues = QStringLiteral("曲线 JSON 通道必须包含 name 和 values");
        const QString finite = QStringLiteral("曲线样本必须是有限数");
        const QString notUtf8 = QStringLiteral("文件不是 UTF-8 文本");
        // An element must have exactly name and values; an extra member is refused even when both
        // are there.
        QTest::newRow("third member") << QByteArray("[{\"name\":\"A\",\"values\":[],\"color\":\"red\"}]") << true
                                      << nameAndValues;
        QTest::newRow("no values") << QByteArray("[{\"name\":\"A\"}]") << true << nameAndValues;
        QTest::newRow("empty element") << QByteArray("[{}]") << true << nameAndValues;
        QTest::newRow("element not an object") << QByteArray("[[1]]") << true << nameAndValues;
        QTest::newRow("root number") << QByteArray("3") << true
                                     << QStringLiteral("曲线 JSON 必须是对象或通道数组");
        QTest::newRow("name not text") << QByteArray("[{\"name\":1,\"values\":[]}]") << true
                                       << QStringLiteral("曲线 JSON 通道名称必须是文本，样本必须是数组");
        // The shape of all curves is checked first: B being a number is reported, although "abc"
        // in A comes earlier and would fail too.
        QTest::newRow("samples not an array, checked before any sample")
            << QByteArray("{\"A\":[\"abc\"],\"B\":1}") << true
            << QStringLiteral("曲线 JSON 通道名称必须是文本，样本必须是数组");
        QTest::newRow("string sample abc") << QByteArray("{\"A\":[\"abc\"]}") << true
                                           << QStringLiteral("不是数字: 'abc'");
        // NaN passes as a token and is refused only as a value, so the message is about finite
        // numbers and not about syntax.
        QTest::newRow("NaN sample") << QByteArray("{\"A\":[NaN]}") << true << finite;
        QTest::newRow("string inf") << QByteArray("{\"A\":[\"-inf\"]}") << true << finite;
        // A long integer has its own message, unlike 1e400 in the next row, which is reported as
        // not finite.
        QTest::newRow("400-digit integer") << QByteArray("{\"A\":[" + QByteArray(400, '9') + "]}") << true
                                           << QStringLiteral("整数太大，无法转换为浮点数");
        QTest::newRow("1e400") << QByteArray("{\"A\":[1e400]}") << true << finite;
        QTest::newRow("nested sample") << QByteArray("{\"A\":[[1]]}") << true << QStringLiteral("曲线样本必须是数字");
        // Positions count from 1: the closing bracket after the comma is the ninth character,
        // where a value was due.
        QTest::newRow("syntax") << QByteArray("{\"A\":[1,]}") << true
                                << QStringLiteral("JSON 格式错误: 缺少值（第 9 个字符）");
        QTest::newRow("csv x") << QByteArray("A\r\n1\r\nx\r\n") << false << QStringLiteral("不是数字: 'x'");
        // Outer spaces are kept in the message, so it shows the cell just as the file has it.
        QTest::newRow("csv keeps the cell as written") << QByteArray("A\r\n 1 2 \r\n") << false
                                                       << QStringLiteral("不是数字: ' 1 2 '");
        QTest::newRow("csv nan") << QByteArray("A\r\nnan\r\n") << false << finite;
        QTest::newRow("GBK csv fixture") << fixture("curves_gbk.csv") << false << notUtf8;
        QTest::newRow("GBK json fixture") << fixture("curves_gbk.json") << true << notUtf8;
        QTest::newRow("cut multi-byte sequence") << fixture("curves_cut.csv") << false << notUtf8;
        // The byte order mark is not skipped in JSON; it is itself the first character, where a
        // value should start.
        QTest::newRow("BOM json fixture") << fixture("curves_bom.json") << true
                                          << QStringLiteral("JSON 格式错误: 缺少值（第 1 个字符）");
    }
    void refusesBadFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, json);
        QFETCH(QString, error);
        // Stops early if a fixture came back empty; an empty CSV is accepted by the reader and
        // would give a misleading failure further down.
        QVERIFY(!bytes.isEmpty());
        // Preset so that the last two checks can tell that a refused file changes neither output.
        QStringList names{"kept"};
        Series series{{42}};
        QString message;
        QVERIFY(!readCurveFile(bytes, json, &names, &series, &message));
        QCOMPARE(message, error);
        QCOMPARE(names, QStringList{"kept"});
        QCOMPARE(series, Series{{42}});
    }

    // The mark is accepted in CSV but not removed, so the first curve is named with U+FEFF before
    // the A.
    void csvBomStaysInTheFirstName()
    {
        QStringList names;
        Series series;
        QVERIFY(readCurveFile(fixture("curves_bom.csv"), false, &names, &series));
        QCOMPARE(names, QStringList({QStringLiteral("\ufeffA"), QStringLiteral("B")}));
        QCOMPARE(series, Series({{1}, {2}}));
    }

    void readsCsvCells_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<Series>("series");
        // Blank cells leave no hole: with 1, blank, 2 in column A the series is {1, 2}, so sample
        // index and row number can drift apart.
        QTest::newRow("gaps close up") << QStringLiteral("A,B\n1,5\n,\n2,6\n") << QStringList{"A", "B"}
                                       << Series{{1, 2}, {5, 6}};
        // Blank is wider than space and tab: a cell holding only U+3000 or U+001C is skipped too.
        QTest::newRow("blank cells skipped") << QStringLiteral("A\n  \n\t\n\u3000\n\u001c\n3\n") << QStringList{"A"}
                                             << Series{{3}};
        // Cells beyond the header's columns are not even parsed, otherwise x would be refused as
        // no number.
        QTest::newRow("extra fields ignored") << QStringLiteral("A\n1,x,y\n") << QStringList{"A"} << Series{{1}};
        QTest::newRow("empty and repeated names") << QStringLiteral(",A,A\n1,2,3\n") << QStringList{"", "A", "A"}
                                                  << Series{{1}, {2}, {3}};
        QTest::newRow("empty file") << QString() << QStringList{} << Series{};
        // An empty header line means no curves, not one curve with an empty name. This matches
        // what the writer produces for no curves.
        QTest::newRow("header only") << QStringLiteral("\r\n") << QStringList{} << Series{};
    }
    void readsCsvCells()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, names);
        QFETCH(Series, series);
        // Old content in both lists must be replaced, not appended to, even when the file holds no
        // curves.
        QStringList readNames{"old"};
        Series readSeries{{1}};
        QString error;
        QVERIFY2(readCurveCsv(text, &readNames, &readSeries, &error), qPrintable(error));
        QCOMPARE(readNames, names);
        QCOMPARE(readSeries, series);
    }
};

// Defines main(), so this test is linked as a program of its own.
QTEST_GUILESS_MAIN(TestCurveFile)
#include "tst_curvefile.moc"
