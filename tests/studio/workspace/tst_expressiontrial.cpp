// The expression trial: references as rows with default samples, typed samples as values,
// results and the failure text, samples kept across expression changes, the table height.
#include "kit/components/basic/label.h"
#include "studio/workspace/expressiontrial.h"

#include <QHeaderView>
#include <QJsonArray>
#include <QJsonObject>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>

#include "kit/kittest.h"

using namespace vtl;

namespace {

// One point for each kind of default sample: a Boolean and a number as initial values, then a
// bound and a computed point with no initial value, which both start at 0.
QJsonObject logic()
{
    return QJsonObject{{"points", QJsonArray{QJsonObject{{"name", "Flag"}, {"initialValue", true}},
                                             QJsonObject{{"name", "Limit"}, {"initialValue", 2.5}},
                                             QJsonObject{{"name", "Dev"}, {"binding", QJsonObject()}},
                                             QJsonObject{{"name", "Calc"}, {"expression", "1"}}}}};
}

// Reads one column from top to bottom, 0 for the names and 1 for the samples. Each cell must hold
// an item, since item() gives null for an empty one.
QStringList rows(const ExpressionTrial &trial, int column)
{
    QStringList out;
    for (int r = 0; r < trial.inputs()->rowCount(); ++r)
        out << trial.inputs()->item(r, column)->text();
    return out;
}

// Changes the sample cell through its item, with no cell editor involved. The trial evaluates
// again within the call, so the result can be read straight after it.
void type(ExpressionTrial &trial, int row, const QString &text)
{
    trial.inputs()->item(row, 1)->setText(text);
}

} // namespace

// Feeds expressions to an ExpressionTrial and reads back its table of samples and its result text.
// setExpression comes first in each test, since it makes the rows that type then fills, and every
// change of a sample brings a new result. The logic object supplies only the first samples; a
// typed one stays for as long as its name stays in the expression.
class TestExpressionTrial : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
    }

    // No row refers to a point, so the table has to stay hidden in all of them, failures included.
    void evaluatesWithoutReferences_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("result");
        QTest::newRow("arithmetic") << "1 + 2" << "试算结果 3";
        // Division of two integers gives a fraction, not 0.
        QTest::newRow("a double") << "1 / 4" << "试算结果 0.25";
        QTest::newRow("a condition") << "3 > 2" << "试算结果 True";
        QTest::newRow("syntax error") << "1 +" << "表达式无法得出有效结果";
        QTest::newRow("empty") << "" << "表达式无法得出有效结果";
        // No sample is offered for the name value, so adding 1 to it has no result.
        QTest::newRow("the own value is none") << "value + 1" << "表达式无法得出有效结果";
    }
    void evaluatesWithoutReferences()
    {
        QFETCH(QString, expression);
        QFETCH(QString, result);
        ExpressionTrial trial;
        // isHidden is also true for a child that has not been shown yet, so without this line the
        // check on the table would prove nothing.
        trial.show();
        trial.setExpression(expression, logic());
        QVERIFY(trial.inputs()->isHidden());
        QCOMPARE(trial.result()->text(), result);
        QCOMPARE(trial.result()->objectName(), QStringLiteral("expressionTrialResult"));
        // Plain text keeps characters such as < in a result from being read as markup.
        QCOMPARE(trial.result()->textFormat(), Qt::PlainText);
    }

    void fillsDefaultSamples()
    {
        ExpressionTrial trial;
        trial.show();
        // Flag appears twice, Limit is in single quotes and None is not a point of the project.
        // Names get one row each, in the order of their first appearance.
        trial.setExpression(QStringLiteral("T[\"Flag\"] and T['Limit'] > 1 and T[\"Dev\"] == 0 and T[\"Calc\"] == 0 and T[\"None\"] == 0 and T[\"Flag\"]"),
                            logic());
        // isVisible needs the parent on screen too, hence the show() above.
        QVERIFY(trial.inputs()->isVisible());
        QCOMPARE(trial.inputs()->objectName(), QStringLiteral("expressionTrialInputs"));
        QCOMPARE(rows(trial, 0), (QStringList{"Flag", "Limit", "Dev", "Calc", "None"}));
        // Flag and Limit take their initial values; the two points without one and the unknown
        // name take 0.
        QCOMPARE(rows(trial, 1), (QStringList{"True", "2.5", "0", "0", "0"}));
        QVERIFY(!(trial.inputs()->item(0, 0)->flags() & Qt::ItemIsEditable));
        QVERIFY(trial.inputs()->item(0, 1)->flags() & Qt::ItemIsEditable);
        QCOMPARE(trial.inputs()->horizontalHeaderItem(0)->text(), QStringLiteral("依赖数据点"));
        QCOMPARE(trial.inputs()->columnWidth(0), 160);
        // 2.5 > 1 holds, the three zeros equal 0 and Flag is True, so the whole is True.
        QCOMPARE(trial.result()->text(), QStringLiteral("试算结果 True"));
        // 0.5 > 1 fails, and this one part turns the whole to False.
        type(trial, 1, QStringLiteral("0.5"));
        QCOMPARE(trial.result()->text(), QStringLiteral("试算结果 False"));
    }

    // A is no point of the project, so its row starts at 0 and the typed text is all that decides
    // the outcome.
    void readsTypedSamples_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("result");
        // The language computes with numbers and Booleans; a sample that is a string gives
        // no result, which shows where typed text stays text.
        const QString none = QStringLiteral("表达式无法得出有效结果");
        QTest::newRow("letters are a string") << "abc" << "T[\"A\"] + 1" << none;
        QTest::newRow("a number") << "5" << "T[\"A\"] + 1" << "试算结果 6";
        QTest::newRow("a quoted number is a string") << "\"5\"" << "T[\"A\"] + 1" << none;
        // A decimal sample makes the result a decimal, written 3.0, where the integer sample above
        // gives a plain 6.
        QTest::newRow("a decimal") << "1.5" << "T[\"A\"] * 2" << "试算结果 3.0";
        QTest::newRow("True, trimmed") << " True " << "not T[\"A\"]" << "试算结果 False";
        QTest::newRow("JSON false") << "false" << "not T[\"A\"]" << "试算结果 True";
        // Spelling decides: True and false are read as Booleans, but capitals throughout are not.
        QTest::newRow("TRUE stays text") << "TRUE" << "not T[\"A\"]" << none;
        // Clearing the cell does not bring back the default 0.
        QTest::newRow("an empty sample is text") << "" << "T[\"A\"] + 1" << none;
    }
    void readsTypedSamples()
    {
        QFETCH(QString, typed);
        QFETCH(QString, expression);
        QFETCH(QString, result);
        ExpressionTrial trial;
        trial.setExpression(expression, logic());
        type(trial, 0, typed);
        QCOMPARE(trial.result()->text(), result);
    }

    void keepsSamplesOfNamesThatStay()
    {
        ExpressionTrial trial;
        trial.setExpression(QStringLiteral("T[\"A\"] + T[\"B\"]"), logic());
        type(trial, 0, QStringLiteral("10"));
        type(trial, 1, QStringLiteral("20"));
        QCOMPARE(trial.result()->text(), QStringLiteral("试算结果 30"));
        // A leaves, B moves from row 1 to row 0 and Limit is new. B keeps its 20, so samples
        // follow the name and not the row, and 20 * 2.5 is 50.0.
        trial.setExpression(QStringLiteral("T[\"B\"] * T[\"Limit\"]"), logic());
        QCOMPARE(rows(trial, 0), (QStringList{"B", "Limit"}));
        QCOMPARE(rows(trial, 1), (QStringList{"20", "2.5"}));
        QCOMPARE(trial.result()->text(), QStringLiteral("试算结果 50.0"));
        // The same names again: the table and its samples stay as typed.
        type(trial, 1, QStringLiteral("3"));
        // The item's address shows whether the table was filled anew, which equal texts alone
        // would not.
        QTableWidgetItem *kept = trial.inputs()->item(0, 1);
        trial.setExpression(QStringLiteral("T[\"B\"] - T[\"Limit\"]"), logic());
        QCOMPARE(trial.inputs()->item(0, 1), kept);
        QCOMPARE(rows(trial, 1), (QStringList{"20", "3"}));
        QCOMPARE(trial.result()->text(), QStringLiteral("试算结果 17"));
        // Going without references hides the table.
        trial.setExpression(QStringLiteral("2"), logic());
        QVERIFY(trial.inputs()->isHidden());
    }

    void showsFourRowsAndScrolls()
    {
        ExpressionTrial trial;
        trial.resize(400, 600);
        trial.show();
        // Row and header sizes are settled only once the widget is really laid out on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&trial));
        trial.setExpression(QStringLiteral("T[\"A\"]+T[\"B\"]+T[\"C\"]+T[\"D\"]+T[\"E\"]"), logic());
        QTableWidget *table = trial.inputs();
        QCOMPARE(table->rowCount(), 5);
        // The frame counts at the top and at the bottom, then come the header and four of the five
        // rows.
        const int fourRows = 2 * table->frameWidth() + table->horizontalHeader()->height() + table->rowHeight(0)
                           + table->rowHeight(1) + table->rowHeight(2) + table->rowHeight(3);
        // The new height is applied by the layout, possibly after the call, so the check waits for
        // it.
        QTRY_COMPARE(table->height(), fourRows);
        // Equal limits fix the height, so the layout cannot stretch the table.
        QCOMPARE(table->minimumHeight(), table->maximumHeight());
        // A scroll range above 0 means the fifth row can be reached.
        QVERIFY(table->verticalScrollBar()->maximum() > 0);
        QCOMPARE(trial.result()->text(), QStringLiteral("试算结果 0"));

        trial.setExpression(QStringLiteral("T[\"A\"]"), logic());
        // The height follows the rows down again as well, here to a single one.
        QTRY_COMPARE(table->height(), 2 * table->frameWidth() + table->horizontalHeader()->height() + table->rowHeight(0));
    }
};

QTEST_MAIN(TestExpressionTrial)
#include "tst_expressiontrial.moc"
