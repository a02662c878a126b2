// The enum and LED mapping dialog: rows, checks, project tables and what it hands back.
#include "gui/tablelook.h"
#include "kit/components/basic/label.h"
#include "kit/components/dialogs/colordialog.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/lineedit.h"
#include "studio/mapdialogs/enummappingdialog.h"
#include "mapdialogtestkit.h"

#include <QAction>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace vtl;
using namespace maptest;

namespace {

// Drives editEnumMapping from outside, the way a user would, and checks both the dialog's state
// and the returned result. The call does not return until the dialog has closed, so a case first
// registers a handler with onDialog and only then makes the call. The handler finds widgets by
// object name, edits rows through the line edits inside the table cells, and ends by accepting or
// cancelling. Dialog state that matters is copied into locals captured by reference and compared
// after the call, once the result is known.
SableQt::LineEdit *cellEdit(QTableWidget *table, int row, int column)
{
    return qobject_cast<SableQt::LineEdit *>(cellInnerWidget(table, row, column));
}

// A hidden label reads as an empty text, so wording left in it from an earlier check does not
// count as shown. isHidden() looks at the label's own flag and not at whether its parents are on
// screen.
QString message(AppDialog *d)
{
    auto *label = child<QLabel>(d, "enumMappingMessage");
    return label->isHidden() ? QString() : label->text();
}

// Relies on the add button appending at the end: the row index is taken after the click as
// rowCount() - 1. Before the click it would point at the previous row and overwrite it.
void addRow(AppDialog *d, const QString &value, const QString &text, const QString &colour = QString())
{
    child<QPushButton>(d, "addEnumRow")->click();
    auto *table = child<QTableWidget>(d, "enumMappingRows");
    const int row = table->rowCount() - 1;
    cellEdit(table, row, 0)->setText(value);
    cellEdit(table, row, 1)->setText(text);
    cellEdit(table, row, 2)->setText(colour);
}

// Finds the picker by type among the application's widgets, since it is opened inside the dialog
// and the test gets no pointer to it. The visibility check skips a picker that exists but is
// closed; null means that none is open.
SableQt::ColorDialog *openColorDialog()
{
    for (QWidget *w : QApplication::allWidgets()) {
        if (auto *dialog = qobject_cast<SableQt::ColorDialog *>(w); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

} // namespace

class TestEnumMappingDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this after each test function and each data row, also when a check failed, so
    // one case's watchers do not reach the next.
    void cleanup() { dropPendingWatchers(); }

    void initTestCase()
    {
        m_window.resize(1100, 800);
        m_window.show();
    }

    void refusals_data()
    {
        // The cells form one flat list, three strings per table row; six strings therefore
        // describe two rows.
        QTest::addColumn<QStringList>("cells"); // value, text, colour per row
        QTest::addColumn<QString>("problem");
        // Duplicates are judged by number and not by spelling. The row numbers in the message
        // count from 1.
        QTest::newRow("1 and 1.0 are one value") << QStringList{"1", "On", "", "1.0", "Again", ""}
                                                 << "第 1, 2 行包含重复的枚举值";
        // Only the clashing rows are named: 01 and 1 stand in rows 2 and 3, while the valid 0 in
        // row 1 stays out of the message.
        QTest::newRow("01 and 1") << QStringList{"0", "Off", "", "01", "On", "", "1", "Again", ""}
                                  << "第 2, 3 行包含重复的枚举值";
        QTest::newRow("a word as value") << QStringList{"1", "On", "", "run", "Run", ""}
                                         << "请检查第 2 行的数值和文字";
        // A text of one blank counts as empty.
        QTest::newRow("empty text") << QStringList{"1", " ", ""} << "请检查第 1 行的数值和文字";
        // The bar separates text from colour in the stored form (1=On|#00AA00), so a text may not
        // contain one.
        QTest::newRow("bar in text") << QStringList{"1", "a|b", ""} << "请检查第 1 行的数值和文字";
        QTest::newRow("colour name") << QStringList{"1", "On", "red"}
                                     << "枚举映射第 1 行无效：使用 数值=文字|#RRGGBB，数值不能重复";
    }

    void refusals()
    {
        QFETCH(QStringList, cells);
        QFETCH(QString, problem);
        QString shown;
        QList<bool> errorLook;
        bool previewHidden = false;
        onDialog(QStringLiteral("enumMappingEditor"), [&](AppDialog *d) {
            // The bound i + 2 < size() keeps the three reads inside the list. No data gives no
            // rows.
            for (int i = 0; i + 2 < cells.size(); i += 3)
                addRow(d, cells.at(i), cells.at(i + 1), cells.at(i + 2));
            // The dialog is expected to refuse and stay open, so the message, the error marks and
            // the preview can be read before cancel() ends the call.
            tryAccept(d);
            shown = message(d);
            auto *table = child<QTableWidget>(d, "enumMappingRows");
            for (int r = 0; r < table->rowCount(); ++r)
                errorLook << cellEdit(table, r, 0)->isError();
            previewHidden = child<QWidget>(d, "enumMappingPreview")->isHidden();
            cancel(d);
        });
        const std::optional<EnumMappingResult> result =
            editEnumMapping(QStringLiteral("NumericDisplay"), QJsonObject{}, QJsonObject{}, true, &m_window);
        QVERIFY(!result);
        QCOMPARE(shown, problem);
        QVERIFY(previewHidden);
        // Only the duplicate message lists rows, so the per-row error marks are compared for those
        // cases alone.
        if (problem.contains(QStringLiteral("重复"))) {
            // Takes the numbers out of the expected message. In "第 2, 3 行包含…" the list starts at
            // index 2 and " 行" is found at 6, so mid(2, 4) gives "2, 3", split into "2" and "3".
            // The value cells must then show error marks of false, true, true.
            const QStringList rows = problem.mid(2, problem.indexOf(QStringLiteral(" 行")) - 2).split(", ");
            for (int r = 0; r < errorLook.size(); ++r)
                QCOMPARE(errorLook.at(r), rows.contains(QString::number(r + 1)));
        }
    }

    // The widget's own text, written as the rows show it; an empty table gives an empty text.
    void ownText_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << "" << QStringList{} << "";
        // Blanks around a typed text are trimmed, and a row without a colour is written without
        // the bar.
        QTest::newRow("rows added") << "" << QStringList{"0", " Off ", "", "1", "On", "#00AA00"}
                                    << "0=Off\n1=On|#00AA00";
        // Adding one row has the whole text rewritten: the blanks around "=" and the empty line of
        // the stored rows disappear.
        QTest::newRow("stored rows normalised only when touched")
            << "0 = Off\n\n1=On|#00AA00" << QStringList{"2", "Fault", ""} << "0=Off\n1=On|#00AA00\n2=Fault";
    }

    void ownText()
    {
        QFETCH(QString, stored);
        QFETCH(QStringList, added);
        QFETCH(QString, expected);
        onDialog(QStringLiteral("enumMappingEditor"), [&](AppDialog *d) {
            for (int i = 0; i + 2 < added.size(); i += 3)
                addRow(d, added.at(i), added.at(i + 1), added.at(i + 2));
            accept(d);
        });
        const std::optional<EnumMappingResult> result = editEnumMapping(
            QStringLiteral("NumericDisplay"), QJsonObject{{"textList", stored}}, QJsonObject{}, true, &m_window);
        QVERIFY(result.has_value());
        QCOMPARE(result->textList, expected);
        // Rows edited as the widget's own text must not link the widget to a project table.
        QCOMPARE(result->enumTable, QString());
    }

    // A project table nobody touched comes back byte for byte, odd spacing included.
    void untouchedTableStays()
    {
        const QJsonObject tables{{"Mode", "0 = Off\n\n1=On|#00FF00\n"}, {"Other", "5=Five"}};
        onDialog(QStringLiteral("enumMappingEditor"), [&](AppDialog *d) { accept(d); });
        const std::optional<EnumMappingResult> result = editEnumMapping(
            QStringLiteral("NumericDisplay"), QJsonObject{{"enumTable", "Mode"}}, tables, true, &m_window);
        QVERIFY(result.has_value());
        // Compares the whole object, so the table that is not in use must survive as well.
        QCOMPARE(result->enumTables, tables);
        QCOMPARE(result->enumTable, QStringLiteral("Mode"));
    }

    void saveAsProjectEnum()
    {
        const QJsonObject tables{{"Mode", "5=Five"}};
        QString usedName;
        onDialog(QStringLiteral("enumMappingEditor"), [&](AppDialog *d) {
            auto *name = child<QLineEdit>(d, "enumTableName");
            // "Mode" already exists in the project, so this first save has to be refused. Its
            // message is read before the second name is tried.
            name->setText(QStringLiteral("Mode"));
            child<QPushButton>(d, "saveProjectEnum")->click();
            usedName = message(d);
            // The blanks around the name are trimmed: the table is stored as "States".
            name->setText(QStringLiteral(" States "));
            child<QPushButton>(d, "saveProjectEnum")->click();
            accept(d);
        });
        const QString own = QStringLiteral("0 =  Off\n\n1=On");
        const std::optional<EnumMappingResult> result = editEnumMapping(
            QStringLiteral("NumericDisplay"), QJsonObject{{"textList", own}}, tables, true, &m_window);
        QCOMPARE(usedName, QStringLiteral("请填写尚未使用的枚举表名称"));
        QVERIFY(result.has_value());
        QCOMPARE(result->enumTable, QStringLiteral("States"));
        // The rows were never edited, so the new table receives the stored text with its double
        // blank and empty line, not a normalised form. The widget keeps its own text next to the
        // link.
        QCOMPARE(result->enumTables.value("States").toString(), own);
        QCOMPARE(result->textList, own);
    }

    // A combo box widget needs a project table before it can be accepted.
    void comboNeedsProjectTable()
    {
        QString refused;
        QString firstItem;
        onDialog(QStringLiteral("enumMappingEditor"), [&](AppDialog *d) {
            firstItem = child<SableQt::ComboBox>(d, "enumTableChooser")->itemText(0);
            addRow(d, "1", "Auto");
            // Refused although the row is valid: a combo box cannot keep the rows as its own text.
            // The row stays in the table, and saving it under a name makes the next accept
            // succeed.
            tryAccept(d);
            refused = message(d);
            child<QLineEdit>(d, "enumTableName")->setText(QStringLiteral("Modes"));
            child<QPushButton>(d, "saveProjectEnum")->click();
            accept(d);
        });
        const std::optional<EnumMappingResult> result =
            editEnumMapping(QStringLiteral("ComboBox"), QJsonObject{}, QJsonObject{}, true, &m_window);
        QCOMPARE(firstItem, QStringLiteral("新枚举表"));
        QCOMPARE(refused, QStringLiteral("请为枚举表命名并另存为工程枚举"));
        QVERIFY(result.has_value());
        QCOMPARE(result->enumTable, QStringLiteral("Modes"));
        QCOMPARE(result->enumTables.value("Modes").toString(), QStringLiteral("1=Auto"));
    }

    void switchingSourceWhileInvalidStays()
    {
        int indexAfter = -1;
        QString shown;
        onDialog(QStringLiteral("enumMappingEditor"), [&](AppDialog *d) {
            // "x" is not a number, so leaving the current source would lose a row that cannot be
            // stored.
            addRow(d, "x", "bad");
            auto *chooser = child<SableQt::ComboBox>(d, "enumTableChooser");
            // Entry 0 is the widget's own mapping and entry 1 the project's only table, "Mode".
            // The chooser must fall back to 0.
            chooser->setCurrentIndex(1);
            indexAfter = chooser->currentIndex();
            shown = message(d);
            cancel(d);
        });
        QVERIFY(!editEnumMapping(QStringLiteral("NumericDisplay"), QJsonObject{}, QJsonObject{{"Mode", "1=On"}},
                                 true, &m_window));
        QCOMPARE(indexAfter, 0);
        QCOMPARE(shown, QStringLiteral("请检查第 1 行的数值和文字"));
    }

    void switchingSourceCommitsRows()
    {
        onDialog(QStringLiteral("enumMappingEditor"), [&](AppDialog *d) {
            addRow(d, "3", "Three");
            // Switching stores 3=Three in the widget's text and loads the rows of "Mode", so the
            // next added row lands below 1=On. One accept then returns both edits, each in its own
            // place.
            child<SableQt::ComboBox>(d, "enumTableChooser")->setCurrentIndex(1);
            addRow(d, "2", "Two");
            accept(d);
        });
        const std::optional<EnumMappingResult> result = editEnumMapping(
            QStringLiteral("NumericDisplay"), QJsonObject{}, QJsonObject{{"Mode", "1=On"}}, true, &m_window);
        QVERIFY(result.has_value());
        QCOMPARE(result->textList, QStringLiteral("3=Three"));
        QCOMPARE(result->enumTable, QStringLiteral("Mode"));
        QCOMPARE(result->enumTables.value("Mode").toString(), QStringLiteral("1=On\n2=Two"));
    }

    // "常亮" is the default and never written; other effects go under the value key.
    void ledEffects()
    {
        onDialog(QStringLiteral("enumMappingEditor"), [&](AppDialog *d) {
            auto *table = child<QTableWidget>(d, "enumMappingRows");
            // An LED has a fourth column, index 3, with the effect chooser.
            QCOMPARE(table->columnCount(), 4);
            auto *second = qobject_cast<SableQt::ComboBox *>(cellInnerWidget(table, 1, 3));
            // Selects by the stored code and not by the visible caption, so a change of wording
            // does not matter here.
            second->setCurrentIndex(second->findData(QStringLiteral("slow")));
            accept(d);
        });
        const std::optional<EnumMappingResult> result = editEnumMapping(
            QStringLiteral("LEDIndicator"),
            QJsonObject{{"textList", "0=Off\n1.0=Run\n2=Fault"}, {"ledEffects", QJsonObject{{"2", "fast"}}}},
            QJsonObject{}, false, &m_window);
        QVERIFY(result.has_value());
        // The row written as 1.0 gets the key "1", the number's short form. Row 0 is steady and
        // has no key, and the "fast" already stored for 2 is kept.
        QCOMPARE(result->ledEffects, (QJsonObject{{"1", "slow"}, {"2", "fast"}}));
        // Changing an effect does not count as editing the rows: 1.0 keeps its spelling.
        QCOMPARE(result->textList, QStringLiteral("0=Off\n1.0=Run\n2=Fault"));
    }

    void ledSteadyAddsNothing()
    {
        onDialog(QStringLiteral("enumMappingEditor"), [&](AppDialog *d) {
            addRow(d, "4", "Four");
            accept(d);
        });
        const std::optional<EnumMappingResult> result = editEnumMapping(
            QStringLiteral("LEDIndicator"), QJsonObject{{"textList", "1=On"}}, QJsonObject{}, false, &m_window);
        QVERIFY(result.has_value());
        QCOMPARE(result->ledEffects, QJsonObject());
        QCOMPARE(result->textList, QStringLiteral("1=On\n4=Four"));
    }

    void colourDialogWritesLowerHex()
    {
        QString written;
        onDialog(QStringLiteral("enumMappingEditor"), [&](AppDialog *d) {
            addRow(d, "1", "On");
            auto *table = child<QTableWidget>(d, "enumMappingRows");
            SableQt::LineEdit *colour = cellEdit(table, 0, 2);
            // The timer has to be started before the action is triggered, because trigger()
            // returns only after the picker has closed. It fires inside the picker's own event
            // loop, sets the colour and confirms.
            QTimer::singleShot(50, [] {
                if (SableQt::ColorDialog *picker = openColorDialog()) {
                    picker->setColor(QColor(0xA1, 0xB2, 0xC3));
                    picker->yesButton()->click();
                }
            });
            colour->findChild<QAction *>(QStringLiteral("pickEnumColor"))->trigger();
            written = colour->text();
            accept(d);
        });
        const std::optional<EnumMappingResult> result =
            editEnumMapping(QStringLiteral("NumericDisplay"), QJsonObject{}, QJsonObject{}, true, &m_window);
        QCOMPARE(written, QStringLiteral("#a1b2c3"));
        QVERIFY(result.has_value());
        QCOMPARE(result->textList, QStringLiteral("1=On|#a1b2c3"));
    }

    void deleteRemovesCurrentRow()
    {
        onDialog(QStringLiteral("enumMappingEditor"), [&](AppDialog *d) {
            auto *table = child<QTableWidget>(d, "enumMappingRows");
            // The delete button acts on the table's current row, so the row is made current first.
            // Here that is 1=B, and the others keep their order.
            table->setCurrentCell(1, 0);
            child<QPushButton>(d, "deleteEnumRow")->click();
            accept(d);
        });
        const std::optional<EnumMappingResult> result = editEnumMapping(
            QStringLiteral("NumericDisplay"), QJsonObject{{"textList", "0=A\n1=B\n2=C"}}, QJsonObject{}, false,
            &m_window);
        QVERIFY(result.has_value());
        QCOMPARE(result->textList, QStringLiteral("0=A\n2=C"));
    }

    void projectRowHiddenWithoutProject()
    {
        bool hidden = false;
        onDialog(QStringLiteral("enumMappingEditor"), [&](AppDialog *d) {
            // isHidden() is true only if the chooser itself was hidden. isVisibleTo(d) also
            // notices a hidden container between it and the dialog, so either way of hiding the
            // row passes.
            hidden = child<QWidget>(d, "enumTableChooser")->isHidden()
                     || !child<QWidget>(d, "enumTableChooser")->isVisibleTo(d);
            cancel(d);
        });
        QVERIFY(!editEnumMapping(QStringLiteral("NumericDisplay"), QJsonObject{}, QJsonObject{}, false, &m_window));
        QVERIFY(hidden);
    }

private:
    QWidget m_window;
};

QTEST_MAIN(TestEnumMappingDialog)
#include "tst_enummappingdialog.moc"
