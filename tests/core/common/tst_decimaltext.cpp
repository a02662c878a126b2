/*
 * Checks that the number readers take plain ASCII decimals and refuse everything looser, such as
 * blanks, group separators, hex prefixes and other scripts' digits. Each table feeds the test of
 * the same name. The integer table runs one text through both the signed and the unsigned reader,
 * since the two differ on minus signs and at the ends of their ranges. A refusal is an empty
 * optional, so it cannot be mistaken for a zero that was read.
 */
#include "core/common/decimaltext.h"

#include <QTest>

using namespace vtl;

class TestDecimalText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsStrictDecimals_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("signedOk");
        QTest::addColumn<qint64>("signedValue");
        QTest::addColumn<bool>("unsignedOk");
        QTest::addColumn<quint64>("unsignedValue");
        // For a refused text the value given is only a filler; the test does not compare it.
        const auto row = [](const char *name, const QString &text, bool sOk, qint64 s, bool uOk, quint64 u) {
            QTest::newRow(name) << text << sOk << s << uOk << u;
        };
        row("zero", "0", true, 0, true, 0);
        row("plus sign", "+5", true, 5, true, 5);
        row("minus sign", "-5", true, -5, false, 0);
        // The unsigned reader refuses the minus sign itself, even where the number would be 0.
        row("minus zero", "-0", true, 0, false, 0);
        row("leading zeros", "007", true, 7, true, 7);
        row("int64 maximum", "9223372036854775807", true, std::numeric_limits<qint64>::max(), true,
            9223372036854775807ULL);
        // 2^63 is the first number that fits only the unsigned type.
        row("one above int64", "9223372036854775808", false, 0, true, 9223372036854775808ULL);
        // The magnitude here is one more than the signed maximum, so a reader that parsed the
        // digits as a qint64 and negated them afterwards would fail on it.
        row("int64 minimum", "-9223372036854775808", true, std::numeric_limits<qint64>::min(), false, 0);
        row("one below int64", "-9223372036854775809", false, 0, false, 0);
        row("uint64 maximum", "18446744073709551615", false, 0, true, std::numeric_limits<quint64>::max());
        row("one above uint64", "18446744073709551616", false, 0, false, 0);
        row("empty", "", false, 0, false, 0);
        row("sign only", "-", false, 0, false, 0);
        row("two signs", "+-1", false, 0, false, 0);
        row("leading blank", " 5", false, 0, false, 0);
        row("trailing blank", "5 ", false, 0, false, 0);
        row("hex prefix", "0x10", false, 0, false, 0);
        row("group separator", "1,000", false, 0, false, 0);
        row("fraction", "1.0", false, 0, false, 0);
        row("exponent", "1e3", false, 0, false, 0);
        // U+FF15 is a digit to Unicode-aware checks such as QChar::isDigit, so this row fails if
        // the reader relies on one.
        row("full-width digit", QString(QChar(0xFF15)), false, 0, false, 0);
    }

    void readsStrictDecimals()
    {
        QFETCH(QString, text);
        QFETCH(bool, signedOk);
        QFETCH(qint64, signedValue);
        QFETCH(bool, unsignedOk);
        QFETCH(quint64, unsignedValue);
        const std::optional<qint64> s = parseDecimalInt64(text);
        QCOMPARE(s.has_value(), signedOk);
        // The value is looked at only when there is one, as reading an empty optional is
        // undefined.
        if (s)
            QCOMPARE(*s, signedValue);
        const std::optional<quint64> u = parseDecimalUInt64(text);
        QCOMPARE(u.has_value(), unsignedOk);
        if (u)
            QCOMPARE(*u, unsignedValue);
    }

    void readsStrictReals_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("value");
        QTest::newRow("whole") << "12" << true << 12.0;
        QTest::newRow("signed fraction") << "-0.5" << true << -0.5;
        QTest::newRow("plus sign") << "+2" << true << 2.0;
        // Digits may be missing on one side of the point, but not on both: "." alone is refused
        // below.
        QTest::newRow("point first") << ".25" << true << 0.25;
        QTest::newRow("point last") << "3." << true << 3.0;
        QTest::newRow("exponent") << "1.5e3" << true << 1500.0;
        QTest::newRow("negative exponent") << "25E-2" << true << 0.25;
        // Too large a number counts as read and gives infinity, although the word "inf" is
        // refused. A caller that needs a finite number has to check for it.
        QTest::newRow("overflow is infinite") << "1e999" << true << std::numeric_limits<double>::infinity();
        QTest::newRow("group separator") << "1,234" << false << 0.0;
        QTest::newRow("decimal comma") << "0,1" << false << 0.0;
        QTest::newRow("blank inside") << "1 000" << false << 0.0;
        QTest::newRow("leading blank") << " 1" << false << 0.0;
        QTest::newRow("point only") << "." << false << 0.0;
        QTest::newRow("sign only") << "-" << false << 0.0;
        QTest::newRow("empty") << "" << false << 0.0;
        QTest::newRow("exponent without digits") << "1e" << false << 0.0;
        QTest::newRow("exponent sign only") << "1e+" << false << 0.0;
        QTest::newRow("inf") << "inf" << false << 0.0;
        QTest::newRow("nan") << "nan" << false << 0.0;
        QTest::newRow("hex") << "0x10" << false << 0.0;
        QTest::newRow("full-width digit") << QString(QChar(0xFF15)) << false << 0.0;
    }
    void readsStrictReals()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(double, value);
        const std::optional<double> read = parseDecimalReal(text);
        QCOMPARE(read.has_value(), ok);
        // QCOMPARE on doubles allows a tiny relative difference and takes two infinities of the
        // same sign as equal.
        if (read)
            QCOMPARE(*read, value);
    }
};

QTEST_GUILESS_MAIN(TestDecimalText)
#include "tst_decimaltext.moc"
