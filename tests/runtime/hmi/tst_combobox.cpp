// The combo box: the chosen option's send, received values by position and by enum value,
// the confirmation, and the run-time choice kept across unchanged properties.
#include "runtime/hmi/widgets/combobox.h"

#include "core/binding/bindingspec.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/navigation/pivot.h"

#include "runtime/hmi/inputtestkit.h"

using namespace vtl;
using inputtest::obj;
using inputtest::Page;
using inputtest::textTo;

namespace {

// Keys in extra win over the base, so a test changes one setting and keeps the rest:
// {'sendOnSelect':false} leaves the two options and the template alone. The option values 10 and
// 42 differ from the positions 0 and 1, which shows whether a value or a position was used.
QJsonObject modeCombo(const QJsonObject &extra = QJsonObject())
{
    return inputtest::merged(
        textTo(obj("{'options':[{'label':'Manual','value':'10'},{'label':'Auto','value':'42'}],"
                   "'sendOnSelect':true,'commandTemplate':'mode={value}'}")),
        extra);
}

} // namespace

// Each test builds its own Page, so no choice, written bytes or open dialog carries over from one
// to the next.
class TestComboBox : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void choosingSendsTheValue()
    {
        Page page(QStringLiteral("ComboBox"), modeCombo());
        auto *widget = page.as<ComboBoxWidget>();
        QCOMPARE(widget->currentIndex(), 0);
        // Moving the inner combo box takes the path of a user's pick, which sends. The setValue
        // tests below take the path of received data, which must not.
        widget->comboBox()->setCurrentIndex(1);
        QCOMPARE(page.takeWritten(), QStringList{"mode=42"});
        QCOMPARE(widget->currentIndex(), 1);
        // The input value is the option's value as a string, neither its label "Auto" nor the
        // position 1.
        QCOMPARE(widget->inputValue(), std::optional<QVariant>(QVariant(QStringLiteral("42"))));
    }

    void withoutSendOnSelectNothingGoesOut()
    {
        Page page(QStringLiteral("ComboBox"), modeCombo(obj("{'sendOnSelect':false}")));
        page.as<ComboBoxWidget>()->comboBox()->setCurrentIndex(1);
        QCOMPARE(page.takeWritten(), QStringList());
        // The choice still moves; the setting holds back the command alone.
        QCOMPARE(page.as<ComboBoxWidget>()->currentIndex(), 1);
    }

    void refusedSendKeepsTheOldChoice()
    {
        Page page(QStringLiteral("ComboBox"), modeCombo());
        page.link->refuse = true;
        auto *widget = page.as<ComboBoxWidget>();
        widget->comboBox()->setCurrentIndex(1);
        // The inner box has already moved to 1 when the send fails, so the widget's index and the
        // box's are checked separately: both must be back at 0.
        QCOMPARE(widget->currentIndex(), 0);
        QCOMPARE(widget->comboBox()->currentIndex(), 0);
    }

    // Every row starts from position 0. A number outside 0 to 2 clears the choice to -1, while a
    // value that is no number leaves it as it was, hence the 0 for "x".
    void receivedByPosition_data()
    {
        QTest::addColumn<QVariant>("received");
        QTest::addColumn<int>("expected");
        QTest::newRow("1") << QVariant(1) << 1;
        QTest::newRow("5 clears") << QVariant(5) << -1;
        QTest::newRow("-1 clears") << QVariant(-1) << -1;
        QTest::newRow("unreadable ignored") << QVariant("x") << 0;
    }
    void receivedByPosition()
    {
        QFETCH(QVariant, received);
        QFETCH(int, expected);
        // No options are passed here, so the widget has its three default ones, and without an
        // enum table the number counts as a position.
        Page page(QStringLiteral("ComboBox"), textTo());
        auto *widget = page.as<ComboBoxWidget>();
        QCOMPARE(widget->options().size(), 3);
        widget->setValue(received, BindingSpec());
        QCOMPARE(widget->currentIndex(), expected);
        QCOMPARE(widget->comboBox()->currentIndex(), expected);
        // A received value must not go out again as a command, or device and page would answer
        // each other.
        QCOMPARE(page.takeWritten(), QStringList());
    }

    // With an enum table the number is matched against the table's values: 42 gives position 1,
    // though as a position it would lie beyond both options. Text and floating-point forms of the
    // same number match too.
    void receivedByEnumValue_data()
    {
        QTest::addColumn<QVariant>("received");
        QTest::addColumn<int>("expected");
        QTest::newRow("42") << QVariant(42) << 1;
        QTest::newRow("\"42\"") << QVariant(QStringLiteral("42")) << 1;
        QTest::newRow("42.0") << QVariant(42.0) << 1;
        QTest::newRow("10") << QVariant(10) << 0;
        QTest::newRow("7 clears") << QVariant(7) << -1;
    }
    void receivedByEnumValue()
    {
        QFETCH(QVariant, received);
        QFETCH(int, expected);
        Page page(QStringLiteral("ComboBox"), textTo(obj("{'enumTable':'modes'}")));
        auto *widget = page.as<ComboBoxWidget>();
        // The table's two lines replace the default options, so this has to come before setValue.
        widget->setValueMaps(QJsonObject{{QStringLiteral("modes"), QStringLiteral("10=Manual\n42=Auto")}});
        QCOMPARE(widget->options().size(), 2);
        widget->setValue(received, BindingSpec());
        QCOMPARE(widget->currentIndex(), expected);
    }

    void confirmation_data()
    {
        QTest::addColumn<QString>("style");
        QTest::addColumn<bool>("accept");
        QTest::addColumn<int>("expected");
        QTest::newRow("drop-down accepted") << "下拉框" << true << 1;
        QTest::newRow("drop-down rejected") << "下拉框" << false << 0;
        QTest::newRow("radio rejected") << "单选组" << false << 0;
        QTest::newRow("segments accepted") << "分段" << true << 1;
    }
    void confirmation()
    {
        QFETCH(QString, style);
        QFETCH(bool, accept);
        QFETCH(int, expected);
        QJsonObject props = modeCombo(obj("{'confirmBeforeSend':true}"));
        props.insert(QStringLiteral("selectionStyle"), style);
        Page page(QStringLiteral("ComboBox"), props);
        auto *widget = page.as<ComboBoxWidget>();
        // With a confirmation the choice waits for the answer, so the index is still 0 right after
        // the call.
        widget->selectIndex(1);
        QCOMPARE(widget->currentIndex(), 0);
        QVERIFY(page.answer(accept));
        QTRY_COMPARE(page.written(), accept ? QStringList{"mode=42"} : QStringList());
        QCOMPARE(widget->currentIndex(), expected);
    }

    // A segmented row cannot show no choice: after a rejected choice it is built anew.
    void segmentsWithoutChoiceStayEmpty()
    {
        Page page(QStringLiteral("ComboBox"), modeCombo(obj("{'confirmBeforeSend':true,'selectionStyle':'分段'}")));
        auto *widget = page.as<ComboBoxWidget>();
        // 5 lies beyond the two options and clears the choice, which is the state a rejection must
        // return to.
        widget->setValue(QVariant(5), BindingSpec());
        QCOMPARE(widget->currentIndex(), -1);
        QVERIFY(widget->segments()->currentItem().isEmpty());
        // The segment's key is the option's position as text, not its value.
        widget->segments()->setCurrentItem(QStringLiteral("1"));
        QVERIFY(page.dialog());
        // The row is emptied again while the question is still open. segments() is asked afresh
        // each time, because rebuilding replaces the row and a kept pointer could dangle.
        QTRY_VERIFY(widget->segments()->currentItem().isEmpty());
        QVERIFY(page.answer(false));
        QCOMPARE(widget->currentIndex(), -1);
        QVERIFY(widget->segments()->currentItem().isEmpty());
        QCOMPARE(page.takeWritten(), QStringList());
    }

    void reapplyKeepsTheRunTimeChoice()
    {
        Page page(QStringLiteral("ComboBox"), modeCombo());
        auto *widget = page.as<ComboBoxWidget>();
        widget->comboBox()->setCurrentIndex(1);
        // Equal properties must not throw the run-time choice back to the configured one.
        widget->setProperties(modeCombo());
        QCOMPARE(widget->currentIndex(), 1);
        // New options start again from the property.
        widget->setProperties(modeCombo(obj("{'options':[{'label':'A','value':'1'},{'label':'B','value':'2'},"
                                            "{'label':'C','value':'3'}]}")));
        QCOMPARE(widget->currentIndex(), 0);
    }

    // A configured index of 7 falls back to the first option, not to the last one, and to -1 where
    // there is no option to choose.
    void indexBeyondOptions_data()
    {
        QTest::addColumn<QString>("options");
        QTest::addColumn<int>("expected");
        QTest::newRow("three options") << "[{'label':'a'},{'label':'b'},{'label':'c'}]" << 0;
        QTest::newRow("no options") << "[]" << -1;
    }
    void indexBeyondOptions()
    {
        QFETCH(QString, options);
        QFETCH(int, expected);
        QJsonObject props = textTo(obj("{'currentIndex':7}"));
        props.insert(QStringLiteral("options"),
                     QJsonDocument::fromJson(options.toUtf8().replace('\'', '"')).array());
        Page page(QStringLiteral("ComboBox"), props);
        QCOMPARE(page.as<ComboBoxWidget>()->currentIndex(), expected);
    }

    // The first default option yields its label as the input value.
    void inputValueFallsBackToTheLabel()
    {
        Page page(QStringLiteral("ComboBox"), textTo());
        QCOMPARE(page.as<ComboBoxWidget>()->inputValue(), std::optional<QVariant>(QVariant(QStringLiteral("选项1"))));
    }
};

QTEST_MAIN(TestComboBox)
#include "tst_combobox.moc"
