/*
 * Checks the CSV, number, JSON and chunked-output helpers of chartdatatext.h in three ways: fixed
 * tables of input and expected result, seeded random input, and a comparison against python3's
 * repr. Table tests come in pairs, where the _data slot fills rows that Qt Test then feeds one at
 * a time to the slot of the same name. Writers and readers are also run back to back, so a change
 * to one side that the other does not follow shows up as a round-trip failure. The cases share no
 * state, since each builds its own generators, buffers and devices. The comparison with Python
 * starts a python3 process and fails if that cannot run.
 */
#include "runtime/charts/chartdatatext.h"

#include <QBuffer>
#include <QProcess>
#include <QTest>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

using namespace vtl;

namespace {

using Records = QList<QStringList>;

// Lets doubles be compared bit by bit: 0.0 and -0.0 are equal under == but differ here in the top
// bit. Copying with memcpy avoids reading a double through a pointer to another type, which is
// undefined behaviour.
quint64 bitsOf(double value)
{
    quint64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// A device that takes the first `capacity` bytes and refuses the rest, counting every
// byte it was offered after that.
class RefusingDevice : public QIODevice
{
public:
    explicit RefusingDevice(qint64 capacity) : m_capacity(capacity) { open(QIODevice::WriteOnly); }

    QByteArray written;
    // Goes up once per writeData call, whatever its size and result, so a test can tell whether
    // the device was touched at all.
    int writeCalls = 0;

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        ++writeCalls;
        // The clamp to 0 keeps the room from going negative. With a capacity of 10, a first write
        // of 70000 bytes has room 10, stores 10 and returns 10; the next has room 0, stores
        // nothing and returns -1.
        const qint64 room = std::max<qint64>(0, m_capacity - written.size());
        const qint64 taken = std::min(room, size);
        written.append(data, taken);
        // A short write sets the error text too, not just a wholly refused one, so the message is
        // in place from the first byte that did not fit.
        if (taken < size)
            setErrorString(QStringLiteral("disk full"));
        return taken == 0 ? -1 : taken;
    }

private:
    qint64 m_capacity;
};

// Seeded random text over an alphabet that hits every branch of the CSV reader.
QString randomCsvText(std::mt19937 &rng, int maxLength)
{
    static const QString alphabet = QStringLiteral("ab,\"\r\n \t1x\u00e9\u4e2d");
    std::uniform_int_distribution<int> length(0, maxLength);
    // Both ends of uniform_int_distribution are included, hence the - 1 to stay inside the
    // alphabet. For the same reason the length can be 0, which gives an empty string, or exactly
    // maxLength.
    std::uniform_int_distribution<int> pick(0, int(alphabet.size()) - 1);
    QString text;
    const int n = length(rng);
    for (int i = 0; i < n; ++i)
        text.append(alphabet.at(pick(rng)));
    return text;
}

} // namespace

// Qt Test finds the private slots through the meta-object and pairs them by name, so renaming a
// slot means renaming its _data slot as well. QFETCH looks columns up by variable name and type,
// which must match the addColumn calls.
class TestChartDataText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsCsvRecords_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Records>("records");
        // The blank line in the middle counts as a record with no fields instead of being skipped.
        // The same records are expected from LF, CR LF and lone CR, and with the last line end
        // left out.
        const Records three{{"a", "b"}, {}, {"x,\"y\""}};
        QTest::newRow("LF") << QStringLiteral("a,b\n\n\"x,\"\"y\"\"\"\n") << three;
        QTest::newRow("CR LF") << QStringLiteral("a,b\r\n\r\n\"x,\"\"y\"\"\"\r\n") << three;
        QTest::newRow("lone CR") << QStringLiteral("a,b\r\r\"x,\"\"y\"\"\"\r") << three;
        QTest::newRow("no final line end") << QStringLiteral("a,b\n\n\"x,\"\"y\"\"\"") << three;
        QTest::newRow("only a comma") << QStringLiteral(",\n") << Records{{"", ""}};
        QTest::newRow("trailing comma") << QStringLiteral("1,2,\n") << Records{{"1", "2", ""}};
        // Inside quotes this reader turns CR LF into a single LF: the field a CR LF b comes back
        // as three characters.
        QTest::newRow("quoted field spans lines") << QStringLiteral("\"a\r\nb\",c\r\n") << Records{{"a\nb", "c"}};
        QTest::newRow("unterminated quote takes the rest")
            << QStringLiteral("x\n\"open,\nmore") << Records{{"x"}, {"open,\nmore"}};
        QTest::newRow("stray text after a closing quote continues the field")
            << QStringLiteral("\"ab\"cd,e\n") << Records{{"abcd", "e"}};
        QTest::newRow("blanks are kept") << QStringLiteral(" a , b \n") << Records{{" a ", " b "}};
        QTest::newRow("empty text") << QString() << Records{};
        // A blank line is a record with no fields, while a quoted empty field, in the next row, is
        // a record with one empty field. The writer has to keep the two apart.
        QTest::newRow("one blank line") << QStringLiteral("\n") << Records{{}};
        QTest::newRow("quoted empty field") << QStringLiteral("\"\"\r\n") << Records{{""}};
    }
    void readsCsvRecords()
    {
        QFETCH(QString, text);
        QFETCH(Records, records);
        QCOMPARE(splitCsvRows(text), records);
    }

    void writesCsvRecords_data()
    {
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QString>("line");
        // A lone empty field must be written as a pair of quotes, as a bare line end would read
        // back as a record with no fields. Two empty fields need no quotes because the comma
        // already shows them.
        QTest::newRow("one empty field") << QStringList{""} << QStringLiteral("\"\"\r\n");
        QTest::newRow("two empty fields") << QStringList{"", ""} << QStringLiteral(",\r\n");
        QTest::newRow("no fields") << QStringList{} << QStringLiteral("\r\n");
        QTest::newRow("comma") << QStringList{"a,b", "c"} << QStringLiteral("\"a,b\",c\r\n");
        QTest::newRow("quote") << QStringList{"say \"hi\""} << QStringLiteral("\"say \"\"hi\"\"\"\r\n");
        // A lone CR ends a record when read, so a field that holds one has to be quoted just like
        // one with LF.
        QTest::newRow("CR") << QStringList{"a\rb"} << QStringLiteral("\"a\rb\"\r\n");
        QTest::newRow("LF") << QStringList{"a\nb", ""} << QStringLiteral("\"a\nb\",\r\n");
        QTest::newRow("plain") << QStringList{" x ", "1.5"} << QStringLiteral(" x ,1.5\r\n");
    }
    void writesCsvRecords()
    {
        QFETCH(QStringList, fields);
        QFETCH(QString, line);
        QCOMPARE(csvRecordLine(fields), line);
    }

    // Whatever is written reads back as it was, record for record.
    void csvRoundTripsSeededRecords()
    {
        // The fixed seed makes a failing round repeatable with the same standard library. The
        // engine's output is set by the C++ standard, but that of the distributions is not, so
        // another library may produce other texts.
        std::mt19937 rng(20261217);
        std::uniform_int_distribution<int> recordCount(0, 6);
        std::uniform_int_distribution<int> fieldCount(0, 5);
        for (int round = 0; round < 5000; ++round) {
            Records records;
            // Zero is a wanted case at both levels: no records must give a text that reads back as
            // no records, and a record with no fields must survive as a blank line.
            const int nr = recordCount(rng);
            for (int r = 0; r < nr; ++r) {
                QStringList record;
                const int nf = fieldCount(rng);
                for (int f = 0; f < nf; ++f)
                    record.append(randomCsvText(rng, 8));
                records.append(record);
            }
            QString text;
            for (const QStringList &record : records)
                text += csvRecordLine(record);
            // Uses parseCsvRecords and not splitCsvRows, because the random fields can hold CR and
            // CR LF, which must come back unchanged here, whereas splitCsvRows is expected to turn
            // a quoted CR LF into LF.
            const Records back = parseCsvRecords(text);
            if (back != records)
                QFAIL(qPrintable(QStringLiteral("round %1 does not read back: %2").arg(QString::number(round), text)));
        }
    }

    // Seeded random input: no crash, and the fields never hold more than the input.
    void csvReaderSurvivesSeededNoise()
    {
        std::mt19937 rng(47);
        for (int round = 0; round < 20000; ++round) {
            const QString text = randomCsvText(rng, 64);
            qsizetype total = 0;
            for (const QStringList &record : splitCsvRows(text))
                for (const QString &field : record)
                    total += field.size();
            // Reading can only drop characters (separators, enclosing quotes, one of each doubled
            // quote, the CR of a quoted CR LF), never add any. For example, a,b has 3 characters
            // and its fields hold 2.
            QVERIFY(total <= text.size());
        }
    }

    void readsNumbersLeniently_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("value");
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("blanks around") << QStringLiteral("  12\t") << true << 12.0;
        QTest::newRow("digit groups") << QStringLiteral("1_000") << true << 1000.0;
        QTest::newRow("negative groups") << QStringLiteral("-1_000.5") << true << -1000.5;
        QTest::newRow("plus and point") << QStringLiteral("+.5") << true << 0.5;
        QTest::newRow("point last") << QStringLiteral("5.") << true << 5.0;
        QTest::newRow("exponent") << QStringLiteral("1E3") << true << 1000.0;
        QTest::newRow("Infinity") << QStringLiteral("Infinity") << true << inf;
        QTest::newRow("-INF") << QStringLiteral("-INF") << true << -inf;
        QTest::newRow("full-width digits") << QStringLiteral("\uff11\uff12.\uff15") << true << 12.5;
        QTest::newRow("ideographic space") << QStringLiteral("\u30007\u3000") << true << 7.0;
        // Out-of-range numbers are accepted, not rejected: too small gives zero with the sign
        // kept, too large gives infinity.
        QTest::newRow("underflow") << QStringLiteral("-1e-400") << true << -0.0;
        QTest::newRow("overflow") << QStringLiteral("1e400") << true << inf;
        QTest::newRow("empty") << QString() << false << 0.0;
        QTest::newRow("blank") << QStringLiteral("  ") << false << 0.0;
        QTest::newRow("leading underscore") << QStringLiteral("_1") << false << 0.0;
        QTest::newRow("trailing underscore") << QStringLiteral("1_") << false << 0.0;
        // An underscore is taken only between two digits, so one at either end, a doubled one, or
        // one next to the point makes the whole text invalid.
        QTest::newRow("double underscore") << QStringLiteral("1__0") << false << 0.0;
        QTest::newRow("underscore by point") << QStringLiteral("1_.5") << false << 0.0;
        QTest::newRow("two points") << QStringLiteral("1.2.3") << false << 0.0;
        QTest::newRow("bare exponent") << QStringLiteral("1e") << false << 0.0;
        QTest::newRow("signed bare exponent") << QStringLiteral("1e+") << false << 0.0;
        QTest::newRow("hex") << QStringLiteral("0x10") << false << 0.0;
        QTest::newRow("decimal comma") << QStringLiteral("1,5") << false << 0.0;
        QTest::newRow("letters") << QStringLiteral("12abc") << false << 0.0;
        QTest::newRow("point alone") << QStringLiteral(".") << false << 0.0;
        QTest::newRow("two signs") << QStringLiteral("--1") << false << 0.0;
        QTest::newRow("DEL") << QStringLiteral("1\u007f") << false << 0.0;
        QTest::newRow("other script letter") << QStringLiteral("\u4e001") << false << 0.0;
    }
    void readsNumbersLeniently()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(double, value);
        double read = 0.0;
        QCOMPARE(parseNumberText(text, &read), ok);
        // For rejected text only the return value is checked; the 0.0 in those rows just fills the
        // column.
        if (ok) {
            QCOMPARE(read, value);
            // QCOMPARE on doubles is a fuzzy comparison that takes 0.0 and -0.0 as equal, so the
            // sign needs its own check. The underflow row, which expects -0.0, depends on it.
            QCOMPARE(std::signbit(read), std::signbit(value));
        }
    }

    void readsNanWhateverTheSign_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("nan") << QStringLiteral("nan");
        QTest::newRow("-NaN") << QStringLiteral("-NaN");
        QTest::newRow("+nan") << QStringLiteral(" +nan ");
    }
    // NaN is unequal to itself under ==, so the result is tested with isnan. The sign of the NaN
    // read is left unchecked.
    void readsNanWhateverTheSign()
    {
        QFETCH(QString, text);
        double value = 0.0;
        QVERIFY(parseNumberText(text, &value));
        QVERIFY(std::isnan(value));
    }

    void formatsShortestNumbers_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("1") << 1.0 << QStringLiteral("1.0");
        QTest::newRow("100") << 100.0 << QStringLiteral("100.0");
        QTest::newRow("0.5") << 0.5 << QStringLiteral("0.5");
        // These rows pin where the notation changes: 0.0001 is still plain while 0.00001 becomes
        // 1e-05, and a 16-digit whole number is plain while 1e16 becomes 1e+16. Whole numbers in
        // plain form get .0, and exponents have a sign and at least two digits.
        QTest::newRow("0.0001") << 0.0001 << QStringLiteral("0.0001");
        QTest::newRow("0.00001") << 0.00001 << QStringLiteral("1e-05");
        QTest::newRow("0.00000015") << 0.00000015 << QStringLiteral("1.5e-07");
        QTest::newRow("16 digits") << 1234567890123456.0 << QStringLiteral("1234567890123456.0");
        QTest::newRow("1e16") << 1e16 << QStringLiteral("1e+16");
        QTest::newRow("1e100") << 1e100 << QStringLiteral("1e+100");
        QTest::newRow("123.456") << 123.456 << QStringLiteral("123.456");
        QTest::newRow("-2.5") << -2.5 << QStringLiteral("-2.5");
        QTest::newRow("0") << 0.0 << QStringLiteral("0.0");
        QTest::newRow("-0") << -0.0 << QStringLiteral("-0.0");
        QTest::newRow("smallest subnormal") << 5e-324 << QStringLiteral("5e-324");
        QTest::newRow("largest") << 1.7976931348623157e308 << QStringLiteral("1.7976931348623157e+308");
        // Non-finite values are spelled NaN and -Infinity, unlike Python's nan and -inf, which is
        // why the script in the repr comparison leaves such values out.
        QTest::newRow("not finite: NaN") << std::numeric_limits<double>::quiet_NaN() << QStringLiteral("NaN");
        QTest::newRow("not finite: -inf") << -std::numeric_limits<double>::infinity()
                                          << QStringLiteral("-Infinity");
    }
    void formatsShortestNumbers()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(formatShortestNumber(value), text);
    }

    // A million seeded doubles (any bit pattern, subnormals, signed zeros, short decimals)
    // are written as python3's repr writes them and read back to the same bits.
    void shortestNumbersMatchPythonRepr()
    {
        // Prints one line per double: its bits as 16 hex digits, a space, then its repr. After 14
        // fixed edge values, the line count modulo 5 picks the kind: any bit pattern, subnormal,
        // scaled random, rounded decimal or large whole number. A skipped non-finite value adds no
        // line, so the same kind is drawn again. The script text must stay at the left margin, as
        // Python takes the indentation literally.
        const QString script = QStringLiteral(R"PY(
import random, struct, sys
r = random.Random(47)
lines = []
def emit(x):
    bits = struct.unpack('<Q', struct.pack('<d', x))[0]
    lines.append('%016x %s' % (bits, repr(x)))
for x in (0.0, -0.0, 5e-324, -5e-324, 2.2250738585072014e-308, 2.225073858507201e-308,
          1.7976931348623157e308, 1e15, 1e16, 9999999999999998.0, 0.0001, 0.00001, 1e22, 1e23):
    emit(x)
while len(lines) < 1000000:
    k = len(lines) % 5
    if k == 0:
        x = struct.unpack('<d', struct.pack('<Q', r.getrandbits(64)))[0]
    elif k == 1:
        x = struct.unpack('<d', struct.pack('<Q', r.getrandbits(52) | (r.getrandbits(1) << 63)))[0]
    elif k == 2:
        x = r.random() * 10.0 ** r.randint(-8, 20)
    elif k == 3:
        x = round(r.uniform(-1000.0, 1000.0), r.randint(0, 6))
    else:
        x = float(r.randint(-10 ** 17, 10 ** 17))
    if x != x or x in (float('inf'), float('-inf')):
        continue
    emit(x)
sys.stdout.write('\n'.join(lines) + '\n')
)PY");
        QProcess python;
        python.start(QStringLiteral("python3"), {QStringLiteral("-c"), script});
        // Also returns false if python3 could not be started, so a machine without it fails here.
        // The limit is in milliseconds, two minutes.
        QVERIFY2(python.waitForFinished(120000), "python3 did not finish");
        QCOMPARE(python.exitCode(), 0);
        const QByteArray output = python.readAllStandardOutput();
        const QList<QByteArray> lines = output.split('\n');
        int checked = 0;
        int subnormals = 0;
        for (const QByteArray &line : lines) {
            // The output ends in a line feed, so split leaves an empty last item.
            if (line.isEmpty())
                continue;
            const qsizetype space = line.indexOf(' ');
            bool ok = false;
            const quint64 bits = line.left(space).toULongLong(&ok, 16);
            QVERIFY(ok);
            double value = 0.0;
            // The value is rebuilt from its bits and not from the decimal text, so the formatter
            // gets exactly the double Python printed and no number reader can blur the comparison.
            std::memcpy(&value, &bits, sizeof value);
            const QString expected = QString::fromLatin1(line.mid(space + 1));
            const QString text = formatShortestNumber(value);
            if (text != expected)
                QFAIL(qPrintable(QStringLiteral("%1: %2 instead of %3")
                                     .arg(QString::fromLatin1(line.left(space)), text, expected)));
            // Starts at 1.0 so that a reader which returned true without storing a result could
            // not pass for the zeros in the list.
            double back = 1.0;
            QVERIFY(parseNumberText(text, &back));
            if (bitsOf(back) != bits)
                QFAIL(qPrintable(QStringLiteral("%1 reads back as other bits").arg(text)));
            if (std::fpclassify(value) == FP_SUBNORMAL)
                ++subnormals;
            ++checked;
        }
        // The exact count keeps empty or cut-off output from passing as success. About a fifth of
        // the lines, close to 200000, are drawn as subnormals, so the bound below has ample margin
        // while still showing that they were really covered.
        QCOMPARE(checked, 1000000);
        QVERIFY(subnormals > 100000);
    }

    // Seeded noise over the characters numbers are made of: no crash, and what is taken
    // reads as some double.
    void numberReaderSurvivesSeededNoise()
    {
        // Holds the letters of nan, inf and infinity, signs, blanks, a full-width zero, and
        // characters such as x and the comma that make a number invalid.
        static const QString alphabet = QStringLiteral("0123456789_+-.eEinfatyINF \t\uff10x,");
        std::mt19937 rng(1217);
        std::uniform_int_distribution<int> length(0, 24);
        std::uniform_int_distribution<int> pick(0, int(alphabet.size()) - 1);
        int accepted = 0;
        for (int round = 0; round < 100000; ++round) {
            QString text;
            const int n = length(rng);
            for (int i = 0; i < n; ++i)
                text.append(alphabet.at(pick(rng)));
            double value = 0.0;
            if (parseNumberText(text, &value))
                ++accepted;
        }
        // Without some accepted texts the noise would only have exercised the rejecting paths.
        QVERIFY(accepted > 0);
        double value = 0.0;
        // Very long input must not hit a digit limit: 100000 nines overflow to infinity and are
        // still accepted. The value then holds infinity, so the 0.0 expected after the next call
        // must really have been written by it.
        QVERIFY(parseNumberText(QString(100000, QLatin1Char('9')), &value));
        QVERIFY(std::isinf(value));
        QVERIFY(parseNumberText(QStringLiteral("0.") + QString(100000, QLatin1Char('0')) + QLatin1Char('1'), &value));
        QCOMPARE(value, 0.0);
    }

    void quotesJsonStrings()
    {
        QCOMPARE(quoteJsonString(QStringLiteral("\t\"\u0001\u00e9")), QStringLiteral("\"\\t\\\"\\u0001\u00e9\""));
        QCOMPARE(quoteJsonString(QStringLiteral("a/b\\\b\f\n\r\u001f\u007f")),
                 QStringLiteral("\"a/b\\\\\\b\\f\\n\\r\\u001f\u007f\""));
        QCOMPARE(quoteJsonString(QString()), QStringLiteral("\"\""));
    }

    void choosesJsonByName_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("json");
        QTest::newRow("upper case") << QStringLiteral("DATA.JSON") << true;
        QTest::newRow("lower case") << QStringLiteral("a.json") << true;
        // Only the last ending counts, regardless of case, and it needs its point: ajson is not
        // JSON.
        QTest::newRow("csv after json") << QStringLiteral("a.json.csv") << false;
        QTest::newRow("no point") << QStringLiteral("ajson") << false;
    }
    void choosesJsonByName()
    {
        QFETCH(QString, path);
        QFETCH(bool, json);
        QCOMPARE(isJsonPath(path), json);
    }

    void chunkedWriterSendsLargeChunks()
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        ChunkedWriter writer(&buffer);
        writer.append(QByteArray(65535, 'a'));
        QCOMPARE(buffer.size(), 0); // not more than 65535 yet
        // One more byte makes 65536, which passes the limit, so the whole held chunk goes out at
        // once without a flush. The 4 bytes of tail are then sure to arrive only with flush,
        // giving 65540.
        writer.append("b");
        QCOMPARE(buffer.size(), 65536);
        writer.append("tail");
        QVERIFY(writer.flush());
        QCOMPARE(buffer.size(), 65540);
    }

    // After a refused write nothing later reaches the device and flush reports false.
    void chunkedWriterStopsAtTheFirstFailure()
    {
        RefusingDevice device(10);
        ChunkedWriter writer(&device);
        // 70000 bytes are above the limit, so append itself writes to the device and the failure
        // shows in ok() before any flush.
        writer.append(QByteArray(70000, 'x'));
        QVERIFY(!writer.ok());
        // The count is taken after the failure instead of being compared with a fixed number, so
        // the test does not depend on how many calls the first chunk took. Both a large and a
        // small append, and the flush, must leave it unchanged.
        const int calls = device.writeCalls;
        writer.append(QByteArray(70000, 'y'));
        writer.append("z");
        QVERIFY(!writer.flush());
        QCOMPARE(device.writeCalls, calls);
        QVERIFY(!device.written.contains('y'));
        QCOMPARE(device.errorString(), QStringLiteral("disk full"));
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The moc include that follows
// is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestChartDataText)
#include "tst_chartdatatext.moc"
