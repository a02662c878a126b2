// The spin box: steps from the properties, the shortest value text, typing protected from
// received values, the confirmation and the run-time value kept across re-application.
#include "runtime/hmi/widgets/spinbox.h"

#include "core/binding/bindingspec.h"
#include "kit/components/edit/spinbox.h"

#include <QLineEdit>

#include "runtime/hmi/inputtestkit.h"

using namespace vtl;
using inputtest::obj;
using inputtest::Page;
using inputtest::textTo;

namespace {

// Without a numberMode entry the widget uses its integer box, so tests for decimals have to add
// one. Entries in extra replace the basic ones, which is how reapplyKeepsTheRunTimeValue changes
// the start value to 20.
QJsonObject numberBox(const QJsonObject &extra = QJsonObject())
{
    return inputtest::merged(
        textTo(obj("{'minimum':0,'maximum':100,'value':10,'sendOnChange':true,'commandTemplate':'SP {value}'}")),
        extra);
}

} // namespace

// The widget holds an integer or a decimal box depending on numberMode, and the accessor for the
// other kind gives null. As with the slider, the shown value, the committed value and the commands
// written are checked separately.
class TestSpinBox : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decimalStep_data()
    {
        QTest::addColumn<int>("decimals");
        QTest::addColumn<double>("step");
        QTest::addColumn<int>("shownDecimals");
        QTest::addColumn<double>("expectedStep");
        // A step smaller than the last shown digit would not be visible, so it is raised to that
        // digit: 0.001 at 2 places becomes 0.01.
        QTest::newRow("0.001 at 2 places") << 2 << 0.001 << 2 << 0.01;
        QTest::newRow("9 places as 6") << 9 << 0.5 << 6 << 0.5;
        // Places are limited to the range 0 to 6, so -1 becomes 0. The smallest visible step is
        // then 1, which lifts 0.4 to 1.0.
        QTest::newRow("-1 places as 0") << -1 << 0.4 << 0 << 1.0;
    }
    void decimalStep()
    {
        QFETCH(int, decimals);
        QFETCH(double, step);
        QFETCH(int, shownDecimals);
        QFETCH(double, expectedStep);
        QJsonObject props = numberBox(obj("{'numberMode':'小数'}"));
        props.insert(QStringLiteral("decimals"), decimals);
        props.insert(QStringLiteral("singleStep"), step);
        Page page(QStringLiteral("SpinBox"), props);
        auto *box = page.as<SpinBoxWidget>()->doubleBox();
        QVERIFY(box);
        QCOMPARE(box->decimals(), shownDecimals);
        QCOMPARE(box->singleStep(), expectedStep);
    }

    // The step is rounded to a whole number and then raised to at least 1: 1.4 gives 1, 2.5 gives
    // 3, while 0 and -3 both end at 1.
    void integerStep_data()
    {
        QTest::addColumn<double>("step");
        QTest::addColumn<int>("expected");
        QTest::newRow("0") << 0.0 << 1;
        QTest::newRow("1.4") << 1.4 << 1;
        QTest::newRow("2.5") << 2.5 << 3;
        QTest::newRow("-3") << -3.0 << 1;
    }
    void integerStep()
    {
        QFETCH(double, step);
        QFETCH(int, expected);
        QJsonObject props = numberBox();
        props.insert(QStringLiteral("singleStep"), step);
        Page page(QStringLiteral("SpinBox"), props);
        QCOMPARE(page.as<SpinBoxWidget>()->intBox()->singleStep(), expected);
    }

    // The suffix is stored without a space and the box puts one in front, so a suffix of ℃ reads
    // as "10 ℃".
    void suffixShowsAfterASpace()
    {
        Page page(QStringLiteral("SpinBox"), numberBox(obj("{'suffix':'℃'}")));
        QCOMPARE(page.as<SpinBoxWidget>()->intBox()->suffix(), QStringLiteral(" ℃"));
    }

    // The command carries the shortest form of the number, not the displayed one: with 2 decimal
    // places set, 3.0 is still sent as "SP 3".
    void valueTexts_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("sent");
        QTest::newRow("decimal 2.5") << "小数" << 2.5 << "SP 2.5";
        QTest::newRow("decimal 3.0") << "小数" << 3.0 << "SP 3";
        QTest::newRow("integer 42") << "整数" << 42.0 << "SP 42";
    }
    void valueTexts()
    {
        QFETCH(QString, mode);
        QFETCH(double, value);
        QFETCH(QString, sent);
        QJsonObject props = numberBox(obj("{'decimals':2}"));
        props.insert(QStringLiteral("numberMode"), mode);
        Page page(QStringLiteral("SpinBox"), props);
        auto *widget = page.as<SpinBoxWidget>();
        // Which box exists depends on the mode of the row, so the null check picks the one to set.
        if (widget->doubleBox())
            widget->doubleBox()->setValue(value);
        else
            widget->intBox()->setValue(int(value));
        QCOMPARE(page.takeWritten(), QStringList{sent});
    }

    // While text is being typed, a received value must not overwrite it. The protection ends when
    // Return commits the entry.
    void typingIsProtected()
    {
        Page page(QStringLiteral("SpinBox"), numberBox());
        auto *widget = page.as<SpinBoxWidget>();
        QAbstractSpinBox *box = widget->box();
        box->setFocus();
        QLineEdit *line = box->findChild<QLineEdit *>();
        // Selecting everything makes the typed digits replace the present 10; otherwise they would
        // be inserted beside it.
        line->selectAll();
        QTest::keyClicks(line, QStringLiteral("12"));
        QVERIFY(widget->isEditing());
        // The device reports 30 in the middle of the entry, and the field must still read 12.
        widget->setValue(QVariant(30), BindingSpec());
        QCOMPARE(line->text(), QStringLiteral("12"));
        QTest::keyClick(line, Qt::Key_Return);
        QCOMPARE(page.takeWritten(), QStringList{"SP 12"});
        QVERIFY(!widget->isEditing());
        // Afterwards received values show again.
        widget->setValue(QVariant(30), BindingSpec());
        QCOMPARE(widget->intBox()->value(), 30);
    }

    void confirmation_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<bool>("receivedMeanwhile");
        QTest::addColumn<double>("expected");
        QTest::newRow("accepted") << true << false << 50.0;
        QTest::newRow("rejected") << false << false << 10.0;
        // The command for 50 is sent after the yes, but the device reported 77 in the meantime.
        // That newer reading stays as both the shown and the committed value.
        QTest::newRow("accepted, value received meanwhile") << true << true << 77.0;
    }
    void confirmation()
    {
        QFETCH(bool, accept);
        QFETCH(bool, receivedMeanwhile);
        QFETCH(double, expected);
        Page page(QStringLiteral("SpinBox"), numberBox(obj("{'confirmBeforeSend':true}")));
        auto *widget = page.as<SpinBoxWidget>();
        widget->intBox()->setValue(50);
        // While the question is open the box shows the old value again, so an unconfirmed 50 is
        // not taken for the real one.
        QCOMPARE(widget->intBox()->value(), 10);
        if (receivedMeanwhile)
            widget->setValue(QVariant(77), BindingSpec());
        QVERIFY(page.answer(accept));
        QTRY_COMPARE(page.written(), accept ? QStringList{"SP 50"} : QStringList());
        QCOMPARE(widget->committedValue(), expected);
        // The box holds an int, so it is widened to double to compare with the same column as
        // committedValue.
        QCOMPARE(double(widget->intBox()->value()), expected);
    }

    // Applying the same properties again keeps the received 40, because the configured value is
    // still 10. A changed configured value, 20 here, does replace it.
    void reapplyKeepsTheRunTimeValue()
    {
        Page page(QStringLiteral("SpinBox"), numberBox());
        auto *widget = page.as<SpinBoxWidget>();
        widget->setValue(QVariant(40), BindingSpec());
        widget->setProperties(numberBox());
        QCOMPARE(widget->intBox()->value(), 40);
        widget->setProperties(numberBox(obj("{'value':20}")));
        QCOMPARE(widget->intBox()->value(), 20);
    }

    void readOnlyBoxHidesItsButtons()
    {
        Page page(QStringLiteral("SpinBox"), numberBox());
        SableQt::SpinBox *box = page.as<SpinBoxWidget>()->intBox();
        // Checked before the change as well, so that the hidden buttons below are due to
        // setReadOnly and not to a page that is not shown.
        QVERIFY(box->upButton()->isVisible());
        box->setReadOnly(true);
        QVERIFY(!box->upButton()->isVisible());
        QVERIFY(!box->downButton()->isVisible());
    }
};

QTEST_MAIN(TestSpinBox)
#include "tst_spinbox.moc"
