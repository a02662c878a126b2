// The bit-timing calculator: the rows it lists for a target, the register pair it hands
// over (with triple sampling), the rate texts it takes, presets from a card's custom
// timing, and agreement with can-utils' own calculator at the same 8 MHz clock.
#include "comm/can/cansettings.h"
#include "runtime/hmi/can/cantimingdialog.h"

#include "kit/components/basic/checkbox.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/lineedit.h"
#include "kit/components/edit/spinbox.h"
#include "kit/components/view/itemviews.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <cmath>
#include <memory>

#include "kit/kittest.h"
#include "common/testpaths.h"
#include "runtime/hmi/hmitestkit.h"

using namespace vtl;

namespace {

// The dialog's controls by their fixed names.
struct TimingUi
{
    // Looks each control up by object name and type. findChild gives null where nothing matches,
    // so a test checks complete() before it touches any pointer. The dialog owns the controls, so
    // a TimingUi must not be used after its dialog is gone.
    explicit TimingUi(CanTimingDialog &d)
        : rate(d.findChild<SableQt::LineEdit *>(QStringLiteral("timingCalculatorRate"))),
          sample(d.findChild<SableQt::DoubleSpinBox *>(QStringLiteral("timingCalculatorSample"))),
          sjw(d.findChild<SableQt::SpinBox *>(QStringLiteral("timingCalculatorSjw"))),
          error(d.findChild<SableQt::DoubleSpinBox *>(QStringLiteral("timingCalculatorError"))),
          triple(d.findChild<SableQt::CheckBox *>(QStringLiteral("timingCalculatorTriple"))),
          table(d.findChild<SableQt::TableWidget *>(QStringLiteral("timingCalculatorResults"))),
          status(d.findChild<SableQt::CaptionLabel *>(QStringLiteral("timingCalculatorStatus"))),
          copy(d.findChild<SableQt::PushButton *>(QStringLiteral("timingCalculatorCopy"))),
          apply(d.findChild<QPushButton *>(QStringLiteral("timingCalculatorApply")))
    {
    }
    bool complete() const { return rate && sample && sjw && error && triple && table && status && copy && apply; }
    // A cell without an item reads as an empty text, so a missing cell fails the comparison that
    // follows instead of dereferencing null.
    QString text(int row, int column) const
    {
        const QTableWidgetItem *item = table->item(row, column);
        return item ? item->text() : QString();
    }
    // Collects one column from top to bottom, which lets a test compare a whole column before and
    // after an input changes.
    QStringList column(int c) const
    {
        QStringList out;
        for (int row = 0; row < table->rowCount(); ++row)
            out.append(text(row, c));
        return out;
    }

    SableQt::LineEdit *rate;
    SableQt::DoubleSpinBox *sample;
    SableQt::SpinBox *sjw;
    SableQt::DoubleSpinBox *error;
    SableQt::CheckBox *triple;
    SableQt::TableWidget *table;
    SableQt::CaptionLabel *status;
    SableQt::PushButton *copy;
    QPushButton *apply;
};

// An empty table has two causes, and only the status text tells them apart: this one when the rate
// text is refused, the next when the rate was read but no timing lies within the allowed error.
const QString kInvalidRate = QStringLiteral("请输入 1–1000000 bps 的波特率，例如 500k 或 1M");
const QString kNoTiming = QStringLiteral("没有满足误差要求的时序，请调整速率或最大速率误差");

// Fills only the fields the presets are read from. The others keep their defaults, so a card
// timing that cannot be used shows up as the default 500k at 87.5 %.
CanSettings zlgSettings(const QString &model, const QString &custom)
{
    CanSettings s;
    s.adapter = QStringLiteral("ZLG");
    s.model = model;
    s.customTiming = custom;
    return s;
}

// One line of can-calc-bit-timing's quiet output, read into the SJA1000 terms.
struct ReferenceTiming
{
    // Stays false for a line that cannot be parsed, so callers treat such a line like a target
    // without a timing.
    bool possible = false;
    int brp = 0;
    int tseg1 = 0;
    int tseg2 = 0;
    int sjw = 0;
    // In whole bits per second, unlike the table, which shows kbps with six decimals.
    qint64 realRate = 0;
    // Upper-case hex without the 0x prefix, as in the table's last column, for example 00,1C.
    QString pair;
};

// can-calc-bit-timing's line, or the same search written in python where can-utils is missing.
struct Reference
{
    // Empty when the tool was not found; callers test this before running it.
    QString program;
    // A template: %rate and %point stand where referenceLine() puts the numbers of each run.
    QStringList arguments;
};

// Searches the PATH. The options ask for output without a header, an 8 MHz clock, the bit rate,
// the sample point in permille and the sja1000 register layout.
Reference canUtilsReference()
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("can-calc-bit-timing"));
    if (program.isEmpty())
        return {};
    return {program, {QStringLiteral("-q"), QStringLiteral("-c"), QStringLiteral("8000000"), QStringLiteral("-b"),
                      QStringLiteral("%rate"), QStringLiteral("-s"), QStringLiteral("%point"),
                      QStringLiteral("sja1000")}};
}

// Takes the same two placeholders, so referenceLine() runs either tool in the same way.
Reference pythonReference()
{
    return {QStringLiteral("/usr/bin/python3"),
            {vtltest::sourcePath("tests/runtime/hmi/data/sja1000_bit_timing.py"),
             QStringLiteral("8000000"), QStringLiteral("%rate"), QStringLiteral("%point")}};
}

// Runs the tool once and returns its output with runs of blanks collapsed to single spaces. A tool
// that does not start, takes longer than 10 s or exits with an error gives an empty string, which
// the caller has to check.
QString referenceLine(const Reference &reference, int rate, int samplePermille)
{
    // Works on a copy, so the placeholders in the reference survive for the next call.
    QStringList arguments = reference.arguments;
    arguments.replaceInStrings(QStringLiteral("%rate"), QString::number(rate));
    arguments.replaceInStrings(QStringLiteral("%point"), QString::number(samplePermille));
    QProcess process;
    process.start(reference.program, arguments);
    if (!process.waitForFinished(10000) || process.exitCode() != 0)
        return QString();
    return QString::fromLatin1(process.readAllStandardOutput()).simplified();
}

// Splits the line into its 14 fields. Any other count, or a thirteenth field that is not hex,
// returns the default result with possible still false.
ReferenceTiming readReference(const QString &line)
{
    ReferenceTiming out;
    const QStringList f = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // nominal TQ PrS PhS1 PhS2 SJW BRP real error nomSP realSP spError BTR0 BTR1
    if (f.size() != 14 || !f.at(12).startsWith(QLatin1String("0x")))
        return out;
    // The SJA1000 has a single segment between the sync quantum and the sample point, so the
    // propagation segment and phase 1 are added up: 6 + 7 gives TSEG1 13.
    out.tseg1 = f.at(2).toInt() + f.at(3).toInt();
    out.tseg2 = f.at(4).toInt();
    out.sjw = f.at(5).toInt();
    out.brp = f.at(6).toInt();
    out.realRate = f.at(7).toLongLong();
    // Drops the 0x of both registers and joins them: 0x00 and 0x1c become 00,1C.
    out.pair = (f.at(12).mid(2) + QLatin1Char(',') + f.at(13).mid(2)).toUpper();
    // can-utils prints a timing of no quanta when nothing reaches the sample point.
    out.possible = out.brp > 0 && out.tseg1 > 0 && out.tseg2 > 0;
    return out;
}

} // namespace

// Each test drives the dialog through its widgets and reads the table straight after an input
// changes, so the tests also hold the dialog to recalculating at once, without a button. Slots
// ending in _data supply the rows for the slot of the same name.
class TestCanTiming : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the first test function, so both settings are in place before any dialog is
    // built.
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
    }

    void listsBestTimingFirst()
    {
        CanTimingDialog dialog{CanSettings{}};
        TimingUi ui(dialog);
        QVERIFY(ui.complete());
        QCOMPARE(dialog.objectName(), QStringLiteral("canTimingCalculator"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("CAN 位时序计算器"));
        QCOMPARE(dialog.contentSize(), QSize(840, 600));
        QCOMPARE(ui.rate->text(), QStringLiteral("500k"));
        QCOMPARE(ui.sample->value(), 87.5);
        QCOMPARE(ui.sjw->value(), 1);
        QCOMPARE(ui.error->value(), 0.1);
        QVERIFY(!ui.triple->isChecked());
        QCOMPARE(ui.table->columnCount(), 8);
        QStringList headers;
        for (int c = 0; c < 8; ++c)
            headers.append(ui.table->horizontalHeaderItem(c)->text());
        QCOMPARE(headers, (QStringList{"实际速率(kbps)", "采样点", "速率误差", "BRP", "TSEG1", "TSEG2", "SJW",
                                       "BTR0,BTR1"}));

        QVERIFY(ui.table->rowCount() > 1);
        QCOMPARE(ui.table->currentRow(), 0);
        QStringList first;
        for (int c = 0; c < 8; ++c)
            first.append(ui.text(0, c));
        // 500k is 16 clocks of 8 MHz per bit. BRP 1 with 1 + 13 + 2 quanta fills them exactly and
        // samples after 14 of 16, which is 87.5 %. BTR0 holds SJW - 1 and BRP - 1, both 0; BTR1
        // holds TSEG2 - 1 = 1 in the high digit and TSEG1 - 1 = 12 in the low one, hence 1C.
        QCOMPARE(first, (QStringList{"500.000000", "87.50%", "0.000000%", "1", "13", "2", "1", "00,1C"}));
        QCOMPARE(dialog.selectedParameter(), QStringLiteral("00,1C"));
        QCOMPARE(ui.status->text(), QStringLiteral("共 %1 个结果，按速率和采样点误差排序；应用后点击连接才会生效")
                                        .arg(ui.table->rowCount()));
        QVERIFY(ui.copy->isEnabled() && ui.apply->isEnabled());
        // An autoDefault button takes the Enter key while it has the focus. Copy must not, so that
        // Enter stays with the apply button.
        QVERIFY(!ui.copy->autoDefault());
        QVERIFY(ui.apply->isDefault());
        QCOMPARE(ui.apply->text(), QStringLiteral("应用到卡片"));
        QVERIFY(!(ui.table->item(0, 0)->flags() & Qt::ItemIsEditable));
        QCOMPARE(ui.table->verticalHeader()->defaultSectionSize(), 38);

        // Another row's pair is what is handed over once that row is current.
        ui.table->setCurrentCell(3, 0);
        QCOMPARE(dialog.selectedParameter(), ui.text(3, 7));
    }

    // Triple sampling is a flag in BTR1 and has no part in the search: the same rows must stay in
    // the same order, and only the register column may change.
    void tripleSamplingSetsBitSevenOnly()
    {
        CanTimingDialog dialog{CanSettings{}};
        TimingUi ui(dialog);
        QVERIFY(ui.complete());
        const QStringList plain = ui.column(7);
        QStringList others;
        for (int c = 0; c < 7; ++c)
            others += ui.column(c);

        ui.triple->setChecked(true);
        QCOMPARE(ui.text(0, 7), QStringLiteral("00,9C"));
        QCOMPARE(dialog.selectedParameter(), QStringLiteral("00,9C"));
        const QStringList marked = ui.column(7);
        QCOMPARE(marked.size(), plain.size());
        for (int row = 0; row < plain.size(); ++row) {
            // Expects the plain pair with 0x80 set in the second register: 1C becomes 9C, while
            // the part before the comma stays as it was.
            const int low = plain.at(row).section(QLatin1Char(','), 1).toInt(nullptr, 16);
            QCOMPARE(marked.at(row), plain.at(row).section(QLatin1Char(','), 0, 0) + QLatin1Char(',')
                                         + QStringLiteral("%1").arg(low | 0x80, 2, 16, QLatin1Char('0')).toUpper());
        }
        QStringList othersAfter;
        for (int c = 0; c < 7; ++c)
            othersAfter += ui.column(c);
        QCOMPARE(othersAfter, others);

        // Cleared first, so a pair left from earlier cannot pass for the one the button copies.
        QGuiApplication::clipboard()->clear();
        ui.copy->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("00,9C"));

        // Clearing the box must bring back the very pairs from before, so the flag may not stick
        // to the rows.
        ui.triple->setChecked(false);
        QCOMPARE(ui.column(7), plain);
    }

    void readsRateTexts_data()
    {
        QTest::addColumn<QString>("text");
        // The rate of the best row in kbps, not an echo of the typed text: 83333.333 is met by 8
        // MHz / 96 and shows as 83.333333.
        QTest::addColumn<QString>("firstRate"); // empty: refused
        QTest::newRow("500k") << "500k" << "500.000000";
        QTest::newRow("spaced suffix") << "500 k" << "500.000000";
        QTest::newRow("upper K") << "500K" << "500.000000";
        QTest::newRow("0.5M") << "0.5M" << "500.000000";
        // Both cases of m mean mega; read as milli, the text would fall below 1 bps and be
        // refused.
        QTest::newRow("0.5m is mega") << "0.5m" << "500.000000";
        QTest::newRow("plain bps") << "500000" << "500.000000";
        QTest::newRow("surrounding blanks") << "  250k\t" << "250.000000";
        QTest::newRow("1M") << "1M" << "1000.000000";
        QTest::newRow("1000000") << "1000000" << "1000.000000";
        QTest::newRow("fraction of bps") << "83333.333" << "83.333333";
        QTest::newRow("unit word") << "500kbps" << "";
        QTest::newRow("negative") << "-500" << "";
        QTest::newRow("exponent") << "5e5" << "";
        QTest::newRow("zero") << "0" << "";
        // The suffix is well formed here, but the limit of 1000000 bps applies to the value after
        // scaling.
        QTest::newRow("above 1M") << "2M" << "";
        QTest::newRow("just above") << "1000001" << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("dot without digits") << "1.M" << "";
        QTest::newRow("two suffixes") << "500kk" << "";
        QTest::newRow("comma") << "500,0" << "";
        QTest::newRow("below one bps") << "0.5" << "";
        QTest::newRow("32 digits") << QString(32, QLatin1Char('9')) << "";
    }
    void readsRateTexts()
    {
        QFETCH(QString, text);
        QFETCH(QString, firstRate);
        CanTimingDialog dialog{CanSettings{}};
        TimingUi ui(dialog);
        QVERIFY(ui.complete());
        ui.rate->setText(text);
        // A refused text must leave nothing to apply: no rows, no pair, both buttons off and
        // validate() false. Rows from the previous rate must not linger.
        if (firstRate.isEmpty()) {
            QCOMPARE(ui.table->rowCount(), 0);
            QCOMPARE(ui.status->text(), kInvalidRate);
            QCOMPARE(dialog.selectedParameter(), QString());
            QVERIFY(!ui.copy->isEnabled());
            QVERIFY(!ui.apply->isEnabled());
            QVERIFY(!dialog.validate());
        } else {
            QVERIFY(ui.table->rowCount() > 0);
            QCOMPARE(ui.text(0, 0), firstRate);
            QVERIFY(ui.apply->isEnabled());
            QVERIFY(dialog.validate());
        }
    }

    void reportsWhenNothingMeetsTheError_data()
    {
        QTest::addColumn<QString>("rate");
        QTest::addColumn<double>("error");
        // With BRP 1, 8 quanta give 1M and 9 give 888.9k. Both are more than 5 % away from 950k,
        // far beyond the 1 % allowed.
        QTest::newRow("between 1M and 888.9k") << "950k" << 1.0;
        // The longest bit is BRP 64 with 1 + 16 + 8 = 25 quanta, 1600 clocks or 5 kbps, so 4k is
        // out of reach.
        QTest::newRow("below the slowest timing") << "4k" << 1.0;
        // The nearest rate is 8 MHz / 96 = 83333.33 bps, a third of a bit per second off, which an
        // error of zero does not let through.
        QTest::newRow("83.333k needs 4 ppm") << "83333" << 0.0;
    }
    void reportsWhenNothingMeetsTheError()
    {
        QFETCH(QString, rate);
        QFETCH(double, error);
        CanTimingDialog dialog{CanSettings{}};
        TimingUi ui(dialog);
        QVERIFY(ui.complete());
        ui.error->setValue(error);
        ui.rate->setText(rate);
        QCOMPARE(ui.table->rowCount(), 0);
        QCOMPARE(ui.status->text(), kNoTiming);
        QVERIFY(!ui.copy->isEnabled());
        QVERIFY(!ui.apply->isEnabled());
        QCOMPARE(dialog.selectedParameter(), QString());
    }

    void zeroErrorKeepsExactRatesOnly()
    {
        CanTimingDialog dialog{CanSettings{}};
        TimingUi ui(dialog);
        QVERIFY(ui.complete());
        ui.error->setValue(0);
        // 16 clocks per bit: BRP 1 with 16 quanta (TSEG2 1-8) or BRP 2 with 8 (TSEG2 1-6).
        QCOMPARE(ui.table->rowCount(), 14);
        for (const QString &e : ui.column(2))
            QCOMPARE(e, QStringLiteral("0.000000%"));
        ui.rate->setText(QStringLiteral("83333"));
        QCOMPARE(ui.table->rowCount(), 0);
        ui.error->setValue(0.001); // 10 ppm lets 8 MHz / 96 in
        QVERIFY(ui.table->rowCount() > 0);
        // The error is taken relative to the typed rate: 0.333 / 83333 is 4 ppm, or 0.0004 %.
        QCOMPARE(ui.text(0, 2), QStringLiteral("0.000400%"));
    }

    // The jump width may not exceed TSEG2, so asking for SJW 4 must drop every row with a shorter
    // second phase rather than lower its SJW.
    void sjwBoundsPhaseTwo()
    {
        CanTimingDialog dialog{CanSettings{}};
        TimingUi ui(dialog);
        QVERIFY(ui.complete());
        ui.error->setValue(1);
        ui.sjw->setValue(4);
        QVERIFY(ui.table->rowCount() > 0);
        for (int row = 0; row < ui.table->rowCount(); ++row) {
            QVERIFY2(ui.text(row, 5).toInt() >= 4, qPrintable(ui.text(row, 5)));
            QCOMPARE(ui.text(row, 6), QStringLiteral("4"));
            // BTR0 carries SJW - 1 in its top two bits, so SJW 4 sets both of them.
            QVERIFY((ui.text(row, 7).left(2).toInt(nullptr, 16) & 0xC0) == 0xC0);
        }
    }

    void presetsFromCardTiming_data()
    {
        QTest::addColumn<CanSettings>("settings");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<double>("sample");
        QTest::addColumn<int>("sjw");
        QTest::addColumn<bool>("triple");
        QTest::addColumn<QString>("first");

        // Without a custom timing the bit rate and sample point are used. 250k is 32 clocks, and
        // BRP 2 with 16 quanta comes nearest to 80 % at 13/16 = 81.25 %, so the pair is 01,2B
        // although the field shows 80.
        CanSettings nominal;
        nominal.bitrate = 250000;
        nominal.samplePoint = 0.8;
        QTest::newRow("no custom timing") << nominal << "250k" << 80.0 << 1 << false << "01,2B";
        QTest::newRow("pair 00,1C") << zlgSettings("USBCAN-II", "00,1C") << "500000.000" << 87.5 << 1 << false
                                    << "00,1C";
        QTest::newRow("quanta text") << zlgSettings("USBCAN-I", "1,13,2,1") << "500000.000" << 87.5 << 1 << false
                                     << "00,1C";
        // 41 is SJW 2 and BRP 2; AF is the triple flag, TSEG2 3 and TSEG1 16. That makes 20 quanta
        // of two clocks, so 8 MHz / 40 = 200 kbps, sampled at 17/20 = 85 %.
        QTest::newRow("sjw 2 and triple") << zlgSettings("USBCAN-II+", "41,AF") << "200000.000" << 85.0 << 2 << true
                                          << "41,AF";
        // BRP 12 with 20 quanta is 240 clocks, or 33333.333 bps. The rate is preset with three
        // decimals, which keeps the error small enough for the original pair to come out first
        // again.
        QTest::newRow("odd rate") << zlgSettings("USBCAN-II", "0x0B,0x2F") << "33333.333" << 85.0 << 1 << false
                                  << "0B,2F";
        QTest::newRow("not a BTR model") << zlgSettings("USBCANFD-200U", "00,1C") << "500k" << 87.5 << 1 << false
                                         << "00,1C";
        // Model names are matched with their case, so this one falls back to the defaults even
        // though the pair itself is readable.
        QTest::newRow("model name case") << zlgSettings("usbcan-ii", "41,AF") << "500k" << 87.5 << 1 << false
                                         << "00,1C";
        QTest::newRow("unknown model") << zlgSettings("USBCAN-X", "41,AF") << "500k" << 87.5 << 1 << false << "00,1C";
        QTest::newRow("unreadable custom") << zlgSettings("USBCAN-II", "zz") << "500k" << 87.5 << 1 << false
                                           << "00,1C";
        // Decodes to BRP 1 with 3 quanta, about 2.67 Mbps. That is over the limit for the rate
        // field, so the defaults are taken instead.
        QTest::newRow("above 1M") << zlgSettings("USBCAN-II", "00,00") << "500k" << 87.5 << 1 << false << "00,1C";
    }
    void presetsFromCardTiming()
    {
        QFETCH(CanSettings, settings);
        CanTimingDialog dialog(settings);
        TimingUi ui(dialog);
        QVERIFY(ui.complete());
        QTEST(ui.rate->text(), "rate");
        QFETCH(double, sample);
        // Rounded to hundredths, so a tiny remainder from turning a fraction into percent does not
        // count as a difference.
        QCOMPARE(std::round(ui.sample->value() * 100) / 100, sample);
        QTEST(ui.sjw->value(), "sjw");
        QTEST(ui.triple->isChecked(), "triple");
        // Closes the circle: the preset fields go through the search, and for a usable card timing
        // the best row must be the pair that was started from.
        QTEST(dialog.selectedParameter(), "first");
    }

    // Runs after the last test function wherever it is declared, and releases the dialog that the
    // comparison rows share.
    void cleanupTestCase() { m_reusedDialog.reset(); }

    void applyNeedsASelectedRow()
    {
        QWidget window;
        window.resize(1000, 760);
        window.show();
        CanTimingDialog dialog(CanSettings{}, &window);
        TimingUi ui(dialog);
        QVERIFY(ui.complete());
        QSignalSpy accepted(&dialog, &QDialog::accepted);
        // open() returns at once, unlike exec(), so the test can go on working the dialog while it
        // is shown.
        dialog.open();

        // Leaves the table filled but without a current row. Having results is not enough to
        // apply; one of them has to be current.
        ui.table->setCurrentCell(-1, -1);
        QCOMPARE(dialog.selectedParameter(), QString());
        QVERIFY(!ui.apply->isEnabled());
        QVERIFY(!ui.copy->isEnabled());
        QVERIFY(!dialog.validate());

        // A double click on a cell applies that row.
        const QRect cellRect = ui.table->visualItemRect(ui.table->item(2, 4));
        QTest::mouseClick(ui.table->viewport(), Qt::LeftButton, {}, cellRect.center());
        QCOMPARE(ui.table->currentRow(), 2);
        QVERIFY(ui.apply->isEnabled() && ui.copy->isEnabled());
        QCOMPARE(dialog.selectedParameter(), ui.text(2, 7));
        QTest::mouseDClick(ui.table->viewport(), Qt::LeftButton, {}, cellRect.center());
        // Polls for the signal, so accepting may also happen a little after the double click.
        QTRY_COMPARE(accepted.count(), 1);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.selectedParameter(), ui.text(2, 7));
    }

    void agreesWithCanCalcBitTiming_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("samplePermille");
        // Mixes rates that divide 8 MHz evenly with ones that do not, such as 33333 and 615000,
        // and includes both ends: 5000 is the slowest reachable rate, and 1000 lies below it.
        const int rates[] = {5000,   10000,  20000,  33333,  47619,  50000,  83333,  95238,  100000,
                             125000, 200000, 250000, 333333, 400000, 500000, 615000, 666666, 800000,
                             1000000, 1000, 228571, 727272};
        const int points[] = {600, 700, 750, 800, 875};
        for (int rate : rates) {
            for (int point : points)
                QTest::addRow("%d bps at %d permille", rate, point) << rate << point;
        }
    }
    void agreesWithCanCalcBitTiming()
    {
        QFETCH(int, rate);
        QFETCH(int, samplePermille);
        Reference reference = canUtilsReference();
        // Falls back to the script, so the comparison also runs where can-utils is not installed.
        if (reference.program.isEmpty())
            reference = pythonReference();
        const QString line = referenceLine(reference, rate, samplePermille);
        QVERIFY2(!line.isEmpty(), qPrintable(reference.program));
        const ReferenceTiming ref = readReference(line);

        // One dialog for the whole table: every input is set again per row.
        if (!m_reusedDialog)
            m_reusedDialog = std::make_unique<CanTimingDialog>(CanSettings{});
        TimingUi ui(*m_reusedDialog);
        QVERIFY(ui.complete());
        ui.error->setValue(1);
        ui.sjw->setValue(1);
        ui.sample->setValue(samplePermille / 10.0);
        ui.rate->setText(QString::number(rate));

        const double target = samplePermille / 1000.0;
        if (!ref.possible) {
            // can-utils finds no timing within 5 % at or below the sample point; nor is
            // there an exact one here.
            for (int row = 0; row < ui.table->rowCount(); ++row) {
                const bool exact = ui.text(row, 2) == QLatin1String("0.000000%");
                // An exact row is allowed only if it samples later than asked. 5000 bps, for
                // instance, needs 64 x 25 clocks and can only sample at 17/25 = 68 %, so at a
                // target of 60 % its exact row lies beyond the point.
                QVERIFY(!exact || ui.text(row, 1).chopped(1).toDouble() / 100 > target);
            }
            return;
        }
        const int quanta = 1 + ref.tseg1 + ref.tseg2;
        // Worked out again from the registers, because the printed rate is a whole number: 83333
        // would hide the third of a bit per second that makes up the 4 ppm.
        const double refRate = 8000000.0 / (ref.brp * quanta);
        const double refPpm = std::abs(refRate - rate) / rate * 1e6;
        // 666666 bps is about 12 clocks, which fit BRP 1 with 12 quanta or BRP 2 with 6; only the
        // first can be in the table. The other limit, 10000 ppm, is the 1 % set in the error field
        // above.
        if (quanta < 8 || refPpm > 10000) {
            // Fewer than 8 quanta is outside this search; nothing to hold it to.
            if (ui.table->rowCount() > 0)
                QVERIFY(ui.text(0, 2).chopped(1).toDouble() <= 1.0);
            return;
        }
        QVERIFY(ui.table->rowCount() > 0);
        // The cell holds a percentage; without its sign and times 10000 it is in ppm, like refPpm.
        const double ourPpm = ui.text(0, 2).chopped(1).toDouble() * 10000;
        QVERIFY2(ourPpm <= refPpm + 1e-3, qPrintable(QStringLiteral("%1 > %2").arg(ourPpm).arg(refPpm)));
        // The rate error sorts first, so the sample points can be compared only when both rates
        // are equally good. The margin of 1e-4 covers the two decimals of the percent text.
        if (std::abs(ourPpm - refPpm) < 1e-3) {
            const double ours = ui.text(0, 1).chopped(1).toDouble() / 100;
            const double theirs = double(1 + ref.tseg1) / quanta;
            QVERIFY2(std::abs(ours - target) <= std::abs(theirs - target) + 1e-4,
                     qPrintable(QStringLiteral("%1 vs %2").arg(ours).arg(theirs)));
        }
        // can-utils' timing is among the rows, with the same registers and rate.
        int found = -1;
        // Looks through all rows, since the reference's choice need not be the first here. SJW is
        // left out of the match and checked through the register pair below.
        for (int row = 0; row < ui.table->rowCount() && found < 0; ++row) {
            if (ui.text(row, 3).toInt() == ref.brp && ui.text(row, 4).toInt() == ref.tseg1
                && ui.text(row, 5).toInt() == ref.tseg2)
                found = row;
        }
        QVERIFY2(found >= 0, qPrintable(ref.pair));
        QCOMPARE(ui.text(found, 7), ref.pair);
        // Turns kbps into bps and cuts the fraction to match the reference's whole number:
        // 83.333333 becomes 83333. The small addend keeps a product that lands just under an
        // integer from losing a whole bit per second.
        QCOMPARE(qint64(std::floor(ui.text(found, 0).toDouble() * 1000 + 1e-6)), ref.realRate);
    }

    // Where can-utils is installed, the python stand-in gives its very lines.
    void pythonReferenceMatchesCanUtils_data() { agreesWithCanCalcBitTiming_data(); }
    void pythonReferenceMatchesCanUtils()
    {
        const Reference canUtils = canUtilsReference();
        if (canUtils.program.isEmpty())
            QSKIP("can-calc-bit-timing (can-utils) is not installed");
        QFETCH(int, rate);
        QFETCH(int, samplePermille);
        const QString theirs = referenceLine(canUtils, rate, samplePermille);
        const QString ours = referenceLine(pythonReference(), rate, samplePermille);
        // The lines must be equal only where a timing exists. For an impossible target it is
        // enough that the script finds none either, whatever the two print.
        if (readReference(theirs).possible)
            QCOMPARE(ours, theirs);
        else
            QVERIFY(!readReference(ours).possible);
    }

private:
    // Created by the first comparison row and kept for the rest, so a row must set every input it
    // depends on.
    std::unique_ptr<CanTimingDialog> m_reusedDialog;
};

// Supplies main() with the application object that the widgets need, then runs the private slots
// in the order they are declared.
QTEST_MAIN(TestCanTiming)
#include "tst_cantiming.moc"
