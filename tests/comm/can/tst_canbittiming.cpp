/*
 * Checks the bit-timing arithmetic on plain values, without an adapter. Table-driven tests cover
 * the path from user text to numbers, the range check with its messages, and the search that turns
 * a clock and a bit rate into segments. The last two tests convert between those segments and the
 * packed BTR registers and hold the ZLG table to the same rules. A timing is written as BRP,
 * TSEG1, TSEG2, SJW, and one bit lasts 1 + TSEG1 + TSEG2 quanta, the 1 being the fixed sync
 * segment.
 */
#include "comm/can/canbittiming.h"
#include "comm/can/zlgtiming.h"

#include <QTest>

using namespace vtl;

// Lets CanBitTiming be a test column; the macro has to stand outside any namespace.
Q_DECLARE_METATYPE(vtl::CanBitTiming)

namespace {

// Allows BRP 1 to 64, TSEG1 1 to 16, TSEG2 1 to 8 and SJW up to 4. The messages expected in
// checksRanges_data() repeat these numbers, so the two must change together.
const CanBitTimingLimits kSja1000{1, 64, 1, 16, 1, 8, 4, 8};

} // namespace

class TestCanBitTiming : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A rate of 0 means the text was refused. Suffixes work in either case and scale before
    // rounding: "83.3333k" is 83333.3 and becomes 83333, while "0.0005k" is 0.5 and becomes 1. The
    // result must fit an int, so 2147483647 passes and one more gives 0, also when only the suffix
    // makes it too big.
    void readsBitrateTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("rate");
        QTest::newRow("500K") << "500K" << 500000;
        QTest::newRow("500k") << " 500k " << 500000;
        QTest::newRow("1m") << "1m" << 1000000;
        QTest::newRow("0.5M") << "0.5M" << 500000;
        QTest::newRow("plain") << "125000" << 125000;
        QTest::newRow("fraction rounds") << "83.3333k" << 83333;
        QTest::newRow("half rounds up") << "0.0005k" << 1;
        QTest::newRow("bare k") << "k" << 0;
        QTest::newRow("negative") << "-1k" << 0;
        QTest::newRow("zero") << "0" << 0;
        QTest::newRow("text") << "abc" << 0;
        QTest::newRow("two suffixes") << "1kk" << 0;
        QTest::newRow("largest") << "2147483647" << 2147483647;
        QTest::newRow("too big for int") << "2147483648" << 0;
        QTest::newRow("too big with suffix") << "3000M" << 0;
        QTest::newRow("infinite") << "inf" << 0;
        QTest::newRow("huge") << "1e300M" << 0;
    }
    void readsBitrateTexts()
    {
        QFETCH(QString, text);
        QTEST(parseBitrateText(text), "rate");
    }

    // The number is a percentage with or without the sign, so "0.875" means 0.875 % and gives
    // 0.00875. Both ends are excluded: 0 and 100 give 0.0, the same answer as unreadable text.
    void readsSamplePointTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("point");
        QTest::newRow("percent") << "87.5%" << 0.875;
        QTest::newRow("bare") << "75" << 0.75;
        QTest::newRow("zero") << "0" << 0.0;
        QTest::newRow("hundred") << "100%" << 0.0;
        QTest::newRow("fraction is a percentage") << "0.875" << 0.00875;
        QTest::newRow("two percent signs") << "80%%" << 0.0;
        QTest::newRow("text") << "x" << 0.0;
    }
    void readsSamplePointTexts()
    {
        QFETCH(QString, text);
        QFETCH(double, point);
        QCOMPARE(parseSamplePointText(text), point);
    }

    // Parsing judges only the form: one or two groups of four integers, with spaces and signs
    // allowed. "-13" is therefore accepted here, and refusing it is left to the range check.
    void readsCustomTiming_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<CanBitTiming>("nominal");
        QTest::addColumn<bool>("hasData");
        QTest::addColumn<CanBitTiming>("data");
        QTest::newRow("nominal") << "4,13,2,1" << true << CanBitTiming{4, 13, 2, 1} << false << CanBitTiming{};
        QTest::newRow("both") << "1,63,16,16;1,15,4,4" << true << CanBitTiming{1, 63, 16, 16} << true
                              << CanBitTiming{1, 15, 4, 4};
        QTest::newRow("spaces") << " 4 , 13 ,2, 1 " << true << CanBitTiming{4, 13, 2, 1} << false << CanBitTiming{};
        QTest::newRow("signs") << "+4,-13,2,1" << true << CanBitTiming{4, -13, 2, 1} << false << CanBitTiming{};
        QTest::newRow("three fields") << "4,13,2" << false << CanBitTiming{} << false << CanBitTiming{};
        QTest::newRow("five fields") << "4,13,2,1,1" << false << CanBitTiming{} << false << CanBitTiming{};
        QTest::newRow("trailing semicolon") << "4,13,2,1;" << false << CanBitTiming{} << false << CanBitTiming{};
        QTest::newRow("three groups") << "1,2,3,4;1,2,3,4;1,2,3,4" << false << CanBitTiming{} << false << CanBitTiming{};
        QTest::newRow("not numeric") << "4,x,2,1" << false << CanBitTiming{} << false << CanBitTiming{};
        QTest::newRow("empty") << "" << false << CanBitTiming{} << false << CanBitTiming{};
    }
    void readsCustomTiming()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        // Starts as the opposite of the expected answer, so the test fails if the parser forgets
        // to set the flag.
        bool parsed = !ok;
        QString error;
        const CustomBitTiming t = parseCustomBitTiming(text, &parsed, &error);
        QCOMPARE(parsed, ok);
        if (!ok) {
            QCOMPARE(error, QStringLiteral("自定义位时序格式错误: %1（应为 BRP,TSEG1,TSEG2,SJW）").arg(text.trimmed()));
            return;
        }
        QFETCH(CanBitTiming, nominal);
        QFETCH(bool, hasData);
        QFETCH(CanBitTiming, data);
        QCOMPARE(t.nominal.brp, nominal.brp);
        QCOMPARE(t.nominal.tseg1, nominal.tseg1);
        QCOMPARE(t.nominal.tseg2, nominal.tseg2);
        QCOMPARE(t.nominal.sjw, nominal.sjw);
        QCOMPARE(t.hasData, hasData);
        if (hasData) {
            QCOMPARE(t.data.brp, data.brp);
            QCOMPARE(t.data.sjw, data.sjw);
        }
    }

    // The SJW limit is the smaller of the adapter's maximum and TSEG2: with TSEG2 8 the message
    // says 1–4, with TSEG2 2 it says 1–2.
    void checksRanges_data()
    {
        QTest::addColumn<CanBitTiming>("timing");
        QTest::addColumn<QString>("error");
        const QString range = QStringLiteral("自定义位时序 %1=%2 超出此适配器的范围 %3–%4");
        QTest::newRow("fits") << CanBitTiming{1, 16, 8, 4} << "";
        QTest::newRow("brp") << CanBitTiming{65, 1, 1, 1} << range.arg("BRP", "65", "1", "64");
        QTest::newRow("sjw above max") << CanBitTiming{1, 16, 8, 5} << range.arg("SJW", "5", "1", "4");
        QTest::newRow("sjw above tseg2") << CanBitTiming{1, 16, 2, 3} << range.arg("SJW", "3", "1", "2");
        QTest::newRow("brp before the rest") << CanBitTiming{0, 5, 5, 1} << range.arg("BRP", "0", "1", "64");
        QTest::newRow("tseg1") << CanBitTiming{1, 17, 2, 1} << range.arg("TSEG1", "17", "1", "16");
        // SJW 1 is above TSEG2 0 as well, so this row also requires TSEG2 to be reported ahead of
        // SJW.
        QTest::newRow("tseg2") << CanBitTiming{1, 16, 0, 1} << range.arg("TSEG2", "0", "1", "8");
        QTest::newRow("sjw zero") << CanBitTiming{1, 16, 2, 0} << range.arg("SJW", "0", "1", "2");
    }
    void checksRanges()
    {
        QFETCH(CanBitTiming, timing);
        QFETCH(QString, error);
        // Stays empty when the timing fits, which is what the empty error of the "fits" row is
        // compared with.
        QString message;
        QCOMPARE(kSja1000.check(timing, &message), error.isEmpty());
        QCOMPARE(message, error);
    }

    // At 8 MHz and 500k a bit has 16 quanta, and a sample point of 0.875 falls after 14 of them: 1
    // + 13, leaving TSEG2 2. At 250k there are 32 clocks per bit, so BRP 2 with 16 quanta and BRP
    // 4 with 8 both hit 0.875 and the preferred count decides. 300k would need 26.67 clocks per
    // bit, so no timing is returned. SJW comes out as large as TSEG2 and the limit allow.
    void searchesTimings_data()
    {
        QTest::addColumn<uint>("clock");
        QTest::addColumn<uint>("rate");
        QTest::addColumn<double>("point");
        QTest::addColumn<int>("preferred");
        QTest::addColumn<CanBitTiming>("timing");
        QTest::newRow("500k at 8 MHz") << 8000000u << 500000u << 0.875 << 16 << CanBitTiming{1, 13, 2, 2};
        QTest::newRow("1M at 8 MHz") << 8000000u << 1000000u << 0.75 << 16 << CanBitTiming{1, 5, 2, 2};
        QTest::newRow("250k prefers 16 quanta") << 8000000u << 250000u << 0.875 << 16 << CanBitTiming{2, 13, 2, 2};
        QTest::newRow("250k prefers 8 quanta") << 8000000u << 250000u << 0.875 << 8 << CanBitTiming{4, 6, 1, 1};
        QTest::newRow("no exact divisor") << 8000000u << 300000u << 0.875 << 16 << CanBitTiming{};
        QTest::newRow("zero clock") << 0u << 500000u << 0.875 << 16 << CanBitTiming{};
        QTest::newRow("zero rate") << 8000000u << 0u << 0.875 << 16 << CanBitTiming{};
        // 0.8 of 10 quanta is exact; of 16 it is not
        QTest::newRow("exact point beats preference") << 8000000u << 800000u << 0.8 << 16 << CanBitTiming{1, 7, 2, 2};
    }
    void searchesTimings()
    {
        QFETCH(uint, clock);
        QFETCH(uint, rate);
        QFETCH(double, point);
        QFETCH(int, preferred);
        QFETCH(CanBitTiming, timing);
        const CanBitTiming t = searchCanBitTiming(clock, rate, point, kSja1000, preferred);
        QCOMPARE(t.brp, timing.brp);
        QCOMPARE(t.tseg1, timing.tseg1);
        QCOMPARE(t.tseg2, timing.tseg2);
        QCOMPARE(t.sjw, timing.sjw);
        // Skips the rows without a solution, where the division below would be by zero.
        if (t.brp > 0) {
            QVERIFY(kSja1000.check(t));
            // Recomputes the rate from the result, independently of the expected column.
            QCOMPARE(quint64(clock) / (quint64(t.brp) * (1 + t.tseg1 + t.tseg2)), quint64(rate));
        }
    }

    // BTR0 is the high byte, with SJW - 1 in its top two bits and BRP - 1 below; BTR1 holds TSEG2
    // - 1 in bits 4 to 6 and TSEG1 - 1 in the low four. So 1,13,2,2 packs to 0x40 and 0x1C. In
    // 0x009C only bit 7 of BTR1 is added, and the segments must come out unchanged.
    void packsBtrRegisters()
    {
        QCOMPARE(CanBitTiming({1, 13, 2, 2}).btr0btr1(), quint16(0x401C));
        const CanBitTiming t = canBitTimingFromBtr(0x001C);
        QCOMPARE(t.brp, 1);
        QCOMPARE(t.sjw, 1);
        QCOMPARE(t.tseg1, 13);
        QCOMPARE(t.tseg2, 2);
        // triple sampling is not decoded
        const CanBitTiming triple = canBitTimingFromBtr(0x009C);
        QCOMPARE(triple.tseg1, 13);
        QCOMPARE(triple.tseg2, 2);
    }

    void standardBtrTableDecodesToItsRates()
    {
        // Expected sample points in table order; the size check below keeps the index inside this
        // array.
        const double points[] = {0.875, 0.875, 0.875, 0.875, 0.875, 0.875, 0.875, 0.8, 0.75};
        const QList<ZlgStandardBtr> &table = zlgStandardBtrTable();
        QCOMPARE(table.size(), 9);
        for (int i = 0; i < table.size(); ++i) {
            const CanBitTiming t = canBitTimingFromBtr(table[i].btr0btr1);
            const int quanta = 1 + t.tseg1 + t.tseg2;
            QCOMPARE(quint32(kZlgBtrClockHz / (t.brp * quanta)), table[i].bitrate);
            // The division above drops any remainder, so this line is what proves that the rate is
            // exact.
            QCOMPARE(kZlgBtrClockHz % quint32(t.brp * quanta), 0u);
            QCOMPARE(double(1 + t.tseg1) / quanta, points[i]);
            QCOMPARE(t.sjw, 1);
            QVERIFY(zlgClassicLimits().check(t));
            // packing the decoded fields gives the table value back
            QCOMPARE(t.btr0btr1(), table[i].btr0btr1);
        }
    }
};

QTEST_GUILESS_MAIN(TestCanBitTiming)
#include "tst_canbittiming.moc"
