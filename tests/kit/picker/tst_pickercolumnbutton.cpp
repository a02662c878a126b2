/*
 * Checks a picker's column button and the formatters that turn its values into texts. The button
 * keeps raw values and passes them through its formatter for display, so a changed formatter
 * changes both the shown text and the item list. Without a value the button shows its name
 * instead. A formatter stays the caller's object and may be destroyed first, after which the
 * button falls back to plain text.
 */
#include "kit/components/picker/pickercolumnbutton.h"
#include "kit/kittest.h"

#include <QTest>

using namespace SableQt;

namespace {

// Upper-case texts, to tell a custom formatter from the plain one.
class UpperFormatter : public PickerColumnFormatter
{
public:
    // Only the way from value to text is replaced; decode() is inherited.
    QString encode(const QVariant &value) const override { return value.toString().toUpper(); }
};

} // namespace

class TestPickerColumnButton : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { kittest::isolateDesktopSettings(); }

    // Text that is not a decimal number decodes to 0 rather than to an error, so 0 alone does not
    // tell "0" from "AM".
    void digitFormatter_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("decoded");
        QTest::newRow("number") << QStringLiteral("42") << 42;
        QTest::newRow("leading zero stays decimal") << QStringLiteral("08") << 8;
        QTest::newRow("not a number") << QStringLiteral("AM") << 0;
        QTest::newRow("empty") << QString() << 0;
        QTest::newRow("hex is no number") << QStringLiteral("0x1f") << 0;
    }

    void digitFormatter()
    {
        QFETCH(QString, text);
        QFETCH(int, decoded);
        DigitFormatter digits;
        QCOMPARE(digits.decode(text).toInt(), decoded);
        // The fraction is cut off; rounding would give "8".
        QCOMPARE(digits.encode(7.9), QStringLiteral("7"));
        PickerColumnFormatter plain;
        QCOMPARE(plain.decode(text).toString(), text);
    }

    void showsNameUntilAValue()
    {
        // Declared before the button, so it is destroyed after it and stays valid for the button's
        // whole life.
        DigitFormatter digits;
        PickerColumnButton button(QStringLiteral("hour"), {1, 2, 12}, 80, Qt::AlignCenter, &digits);
        QCOMPARE(button.objectName(), QStringLiteral("pickerButton"));
        QCOMPARE(button.size(), QSize(80, 30));
        // Mouse events pass through the button to the widget beneath it.
        QVERIFY(button.testAttribute(Qt::WA_TransparentForMouseEvents));
        QCOMPARE(button.property("hasBorder").toBool(), false);
        QCOMPARE(button.property("align").toString(), QStringLiteral("center"));
        QCOMPARE(button.text(), QStringLiteral("hour"));
        QCOMPARE(button.property("hasValue").toBool(), false);
        QCOMPARE(button.items(), (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("12")}));

        // 9 is not among the items 1, 2 and 12; the button shows a value without looking for it
        // there.
        button.setValue(9);
        QCOMPARE(button.text(), QStringLiteral("9"));
        QCOMPARE(button.property("hasValue").toBool(), true);

        // A new name while a value shows stays out of sight until the value is cleared.
        button.setName(QStringLiteral("h"));
        QCOMPARE(button.text(), QStringLiteral("9"));
        // An invalid QVariant clears the value, and the name set in the meantime appears.
        button.setValue(QVariant());
        QCOMPARE(button.text(), QStringLiteral("h"));
        QCOMPARE(button.property("hasValue").toBool(), false);
        button.setName(QStringLiteral("Hour"));
        QCOMPARE(button.text(), QStringLiteral("Hour"));
        // The initial value is just stored: the button still shows its name.
        button.setInitialValue(3);
        QCOMPARE(button.text(), QStringLiteral("Hour"));
        QCOMPARE(button.initialValue(), QVariant(3));
    }

    void formatterResetGoesBackToPlainText()
    {
        UpperFormatter upper;
        PickerColumnButton button(QStringLiteral("AM/PM"), {QStringLiteral("am"), QStringLiteral("pm")}, 60,
                                  Qt::AlignLeft, &upper);
        button.setValue(QStringLiteral("pm"));
        QCOMPARE(button.text(), QStringLiteral("PM"));
        QCOMPARE(button.items(), (QStringList{QStringLiteral("AM"), QStringLiteral("PM")}));
        // A null formatter means plain text, not none. The button kept "pm" as it was given, so
        // dropping the formatter brings the lower case back without setting the value again.
        button.setFormatter(nullptr);
        QCOMPARE(button.text(), QStringLiteral("pm"));
        QCOMPARE(button.items(), (QStringList{QStringLiteral("am"), QStringLiteral("pm")}));
    }

    void destroyedFormatterGivesWayToPlainText()
    {
        // Created with new so that it can be deleted while the button still uses it.
        auto *upper = new UpperFormatter;
        PickerColumnButton button(QStringLiteral("AM/PM"), {QStringLiteral("am")}, 60, Qt::AlignLeft, upper);
        button.setValue(QStringLiteral("pm"));
        QCOMPARE(button.text(), QStringLiteral("PM"));
        delete upper;
        // The button notices the deletion and has a working formatter again, never a null or
        // dangling one, so reading items and setting values goes on.
        QVERIFY(button.formatter());
        QCOMPARE(button.items(), QStringList{QStringLiteral("am")});
        button.setValue(QStringLiteral("am"));
        QCOMPARE(button.text(), QStringLiteral("am"));
    }

    // The flags travel as int. Only the horizontal part decides the property: left with a vertical
    // flag is still "left", and no flag at all counts as "center".
    void alignmentProperty_data()
    {
        QTest::addColumn<int>("alignment");
        QTest::addColumn<QString>("align");
        QTest::newRow("left") << int(Qt::AlignLeft | Qt::AlignVCenter) << QStringLiteral("left");
        QTest::newRow("right") << int(Qt::AlignRight) << QStringLiteral("right");
        QTest::newRow("centre") << int(Qt::AlignHCenter) << QStringLiteral("center");
        QTest::newRow("none") << 0 << QStringLiteral("center");
    }

    void alignmentProperty()
    {
        QFETCH(int, alignment);
        QFETCH(QString, align);
        PickerColumnButton button(QStringLiteral("x"), {}, 40);
        button.setAlignment(Qt::Alignment(alignment));
        QCOMPARE(button.property("align").toString(), align);
        // The flags come back exactly as set, even where the property reads "center" for 0.
        QCOMPARE(int(button.alignment()), alignment);
    }
};

// Runs the tests under a QApplication, which the button needs as a widget.
QTEST_MAIN(TestPickerColumnButton)
#include "tst_pickercolumnbutton.moc"
