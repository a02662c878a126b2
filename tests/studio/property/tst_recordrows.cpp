// The record-list dialog: rows read back as the property's JSON, the checks that keep it
// open, the selected option followed through moves, the TCP batch fill, and that only an
// accepted dialog of the item still shown writes, as one undo step.
#include "core/catalog/propdef.h"
#include "core/catalog/widgetmeta.h"
#include "kit/components/edit/spinbox.h"
#include "kit/components/edit/textedit.h"
#include "studio/property/panelrows.h"
#include "studio/property/propertywidgets.h"

#include <QAbstractButton>
#include <QPointer>
#include <QSignalSpy>
#include <QTableWidget>
#include <QStyledItemDelegate>
#include <QTest>

#include <memory>

#include "kit/kittest.h"
#include "studio/property/modalkit.h"
#include "studio/property/paneltestkit.h"

using namespace vtl;
using paneltest::Panel;

namespace {

// One open record dialog of the panel's item.
struct RecordDialog
{
    // QPointer turns null once the dialog is deleted, which the other members test for. `table` is
    // a plain pointer to a child of the dialog, so it may only be read while `dialog` is non-null.
    QPointer<QDialog> dialog;
    QTableWidget *table = nullptr;

    // The panel must already show an item, because `editor.item` is dereferenced, and `key` must
    // be a property of that item's type, because the found definition is dereferenced too. The
    // table is found by object name: "options" looks for "optionsRows". If no dialog appeared,
    // `table` stays null and `open()` returns false.
    RecordDialog(Panel &panel, const QString &key)
    {
        const PropDef *definition = panel.editor.item->meta()->findProp(key);
        panel.editor.editPropertyRows(*definition);
        dialog = modaltest::openDialog(QStringLiteral("recordListDialog"));
        table = dialog ? dialog->findChild<QTableWidget *>(key + QStringLiteral("Rows")) : nullptr;
    }
    // A failing QVERIFY or QCOMPARE returns from the test at once, so closing here keeps a dialog
    // from lingering. Tests declare this object after their Panel, so it is destroyed first, while
    // the editor behind the dialog still exists.
    ~RecordDialog()
    {
        if (dialog)
            dialog->reject();
    }

    // Looks the button up by object name and presses it as a user would; a disabled button ignores
    // `click()`. The dialog must be alive and the name must exist, since neither pointer is
    // checked.
    void click(const char *name) const { dialog->findChild<QAbstractButton *>(QLatin1String(name))->click(); }
    void accept() const { click("appDialogAccept"); }
    // False for a hidden dialog as well as for a deleted one, so a test can poll for the end
    // without knowing which comes first.
    bool open() const { return dialog && dialog->isVisible(); }
    // Visibility decides, not the text: a hidden label reads as no problem even if it still holds
    // an older message.
    QString problem() const
    {
        auto *label = dialog->findChild<ProblemLabel *>(QStringLiteral("recordProblem"));
        return label->isHidden() ? QString() : label->text();
    }
    void setText(int row, int column, const QString &text) const
    {
        // QTableWidget returns null for a cell that was never filled, so the item is created
        // before its text is set. The table takes ownership of it.
        if (!table->item(row, column))
            table->setItem(row, column, new QTableWidgetItem());
        table->item(row, column)->setText(text);
    }
    QStringList column(int column) const
    {
        // A cell without an item reads as an empty string, so the list has one entry for each row
        // and can be compared with an expected list by position.
        QStringList texts;
        for (int row = 0; row < table->rowCount(); ++row)
            texts << (table->item(row, column) ? table->item(row, column)->text() : QString());
        return texts;
    }
};

// Reduces an options array to its labels, so the order of rows can be compared without the values.
// An option without a label gives an empty string, and a value that is no array gives an empty
// list.
QStringList labels(const QJsonValue &options)
{
    QStringList texts;
    for (const QJsonValue &option : options.toArray())
        texts << option[QStringLiteral("label")].toString();
    return texts;
}

} // namespace

// Qt Test runs each private slot as a test. A slot with a `_data` partner runs once for each row
// that partner adds, and QFETCH picks the values by column name. The tests build a new Panel on
// each run, so no row depends on the edits of another.
class TestRecordRows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Called once by Qt Test before the first test function, so the setup covers all of them.
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
    }

    // Each row starts from A, B, C with C selected (`currentIndex` 2). `steps` is a small script
    // of "select N", "up", "down", "delete" and "add X"; `index` and `order` are what the item
    // must hold after accepting.
    void theSelectedOptionIsFollowed_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("index");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("unchanged") << QStringList() << 2 << QStringList{"A", "B", "C"};
        QTest::newRow("moved to the top")
            << QStringList{"select 2", "up", "up"} << 0 << QStringList{"C", "A", "B"};
        QTest::newRow("moved up once") << QStringList{"select 2", "up"} << 1 << QStringList{"A", "C", "B"};
        // A goes from row 0 to 1 to 2: A B C, then B A C, then B C A. C was never touched, yet it
        // slid from 2 to 1, so the stored index must follow the option and not the position. One
        // "select" serves both moves, so the current row has to travel with the moved record.
        QTest::newRow("another one moved below it")
            << QStringList{"select 0", "down", "down"} << 1 << QStringList{"B", "C", "A"};
        // With its option gone the index falls back to 0, not to the neighbour that was above it.
        QTest::newRow("deleted") << QStringList{"select 2", "delete"} << 0 << QStringList{"A", "B"};
        QTest::newRow("two added below") << QStringList{"add X", "add Y"} << 2 << QStringList{"A", "B", "C", "X", "Y"};
        // Moves past either edge leave order and index alone. The accept afterwards is still
        // expected to count as one modification, as it is in the "unchanged" row.
        QTest::newRow("the last row down does nothing") << QStringList{"select 2", "down"} << 2 << QStringList{"A", "B", "C"};
        QTest::newRow("the first row up does nothing") << QStringList{"select 0", "up"} << 2 << QStringList{"A", "B", "C"};
    }
    // Plays the steps on the open dialog, accepts it, and only then reads the item.
    void theSelectedOptionIsFollowed()
    {
        QFETCH(QStringList, steps);
        QFETCH(int, index);
        QFETCH(QStringList, order);
        Panel panel(R"([{"id":"c1","type":"ComboBox","properties":{"currentIndex":2,
                        "options":[{"label":"A","value":"1"},{"label":"B","value":"2"},{"label":"C","value":"3"}]}}])");
        CanvasItem *item = panel.select(QStringLiteral("c1"));
        panel.editor.show();
        QSignalSpy modified(&panel.editor, &PropertyEditor::modified);
        RecordDialog dialog(panel, QStringLiteral("options"));
        QVERIFY(dialog.open());
        QCOMPARE(dialog.column(0), (QStringList{"A", "B", "C"}));
        for (const QString &step : steps) {
            // `mid(7)` skips "select " and `mid(4)` below skips "add ", leaving the row number and
            // the label: "select 2" makes row 2 current.
            if (step.startsWith(QLatin1String("select ")))
                dialog.table->setCurrentCell(step.mid(7).toInt(), 0);
            else if (step == QLatin1String("up"))
                dialog.click("moveRecordUp");
            else if (step == QLatin1String("down"))
                dialog.click("moveRecordDown");
            else if (step == QLatin1String("delete"))
                dialog.click("removeRecord");
            else if (step.startsWith(QLatin1String("add "))) {
                // The new record is expected at the end, so `rowCount() - 1` is its row once the
                // click has returned.
                dialog.click("addRecord");
                dialog.setText(dialog.table->rowCount() - 1, 0, step.mid(4));
            }
        }
        dialog.accept();
        // Runs the event loop until the dialog has closed, or fails after the timeout. The
        // properties are read after that, so a write made during closing is included.
        QTRY_VERIFY(!dialog.open());
        QCOMPARE(item->properties().value(QStringLiteral("currentIndex")).toInt(), index);
        QCOMPARE(labels(item->properties().value(QStringLiteral("options"))), order);
        // One undo step of its own, under a key that never merges.
        QCOMPARE(modified.count(), 1);
        QCOMPARE(modified.at(0).at(0).toString(), QString());
    }

    // An empty `problem` means the rows are accepted. Messages count rows from 1 while
    // `failingRow` counts from 0, so "第 2 行" goes with 1. A `failingRow` of -1 skips the check of
    // the current row.
    void rowsAreChecked_data()
    {
        QTest::addColumn<QByteArray>("widget");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("firstColumn");
        QTest::addColumn<QString>("problem");
        QTest::addColumn<int>("failingRow");
        // Two spaces count as blank, so the label is judged by its content and not by its length.
        QTest::newRow("an option without a label")
            << QByteArray(R"({"id":"w","type":"ComboBox"})") << "options" << QStringList{"  ", "B"}
            << "请填写第 1 行的名称或来源字段" << 0;
        QTest::newRow("message mode takes any field")
            << QByteArray(R"({"id":"w","type":"DataTable","properties":{"recordMode":"逐行记录"}})") << "recordColumns"
            << QStringList{"temp", "anything"} << "" << -1;
        QTest::newRow("message mode refuses a blank field")
            << QByteArray(R"({"id":"w","type":"DataTable","properties":{"recordMode":"逐行记录"}})") << "recordColumns"
            << QStringList{"temp", " "} << "请填写第 2 行的名称或来源字段" << 1;
        QTest::newRow("points mode: a point and @time")
            << QByteArray(R"({"id":"w","type":"DataTable","properties":{"recordSource":"points"}})") << "recordColumns"
            << QStringList{"@time", "Temp"} << "" << -1;
        QTest::newRow("points mode: a missing point")
            << QByteArray(R"({"id":"w","type":"DataTable","properties":{"recordSource":"points"}})") << "recordColumns"
            << QStringList{"@time", "Nope"} << "请为第 2 行选择工程数据点或 @time" << 1;
        // The project's only point is "Temp". "temp" differs from it just in case and must be
        // refused as if it did not exist.
        QTest::newRow("points mode is case-sensitive")
            << QByteArray(R"({"id":"w","type":"DataTable","properties":{"recordSource":"points"}})") << "recordColumns"
            << QStringList{"temp"} << "请为第 1 行选择工程数据点或 @time" << 0;
        // Both bounds are blank: the first row may be, so the message has to name row 2. Only the
        // message is compared here, not the cursor.
        QTest::newRow("colour ranges: only the first bound may be blank")
            << QByteArray(R"({"id":"w","type":"ProgressBar"})") << "colorRanges" << QStringList{"", ""}
            << "颜色区间第 2 行无效：下限须递增，仅首行可留空，颜色格式为 #RRGGBB" << -1;
        QTest::newRow("colour ranges: a blank first bound")
            << QByteArray(R"({"id":"w","type":"ProgressBar"})") << "colorRanges" << QStringList{"", "10"} << "" << -1;
    }
    void rowsAreChecked()
    {
        QFETCH(QByteArray, widget);
        QFETCH(QString, key);
        QFETCH(QStringList, firstColumn);
        QFETCH(QString, problem);
        QFETCH(int, failingRow);
        Panel panel("[" + widget + "]");
        panel.project.logic = paneltest::object(R"({"points":[{"name":"Temp"}]})");
        CanvasItem *item = panel.select(QStringLiteral("w"));
        // An explicit empty array starts the dialog without rows. The size afterwards then tells
        // the outcome: as many rows as were typed when accepted, 0 when refused.
        item->setProperty(key, QJsonArray());
        panel.editor.show();
        QSignalSpy modified(&panel.editor, &PropertyEditor::modified);
        RecordDialog dialog(panel, key);
        QVERIFY(dialog.open());
        // With points as the source the first column is headed as a data point, so the header has
        // to follow the item's own property.
        if (item->properties().value(QStringLiteral("recordSource")).toString() == QLatin1String("points"))
            QCOMPARE(dialog.table->horizontalHeaderItem(0)->text(), QStringLiteral("工程数据点"));
        for (const QString &text : firstColumn) {
            dialog.click("addRecord");
            dialog.setText(dialog.table->rowCount() - 1, 0, text);
            // The remaining columns get text that passes, a #RRGGBB colour for ranges and "x"
            // otherwise, so that only the first column can cause a refusal.
            for (int column = 1; column < dialog.table->columnCount(); ++column)
                dialog.setText(dialog.table->rowCount() - 1, column, key == QLatin1String("colorRanges")
                                                                        ? QStringLiteral("#112233")
                                                                        : QStringLiteral("x"));
        }
        dialog.accept();
        if (problem.isEmpty()) {
            QTRY_VERIFY(!dialog.open());
            QCOMPARE(modified.count(), 1);
            QCOMPARE(item->properties().value(key).toArray().size(), firstColumn.size());
            return;
        }
        // A refusal takes effect within the click, so these checks need no waiting: the dialog is
        // still open, nothing was signalled and the item still holds the empty array.
        QVERIFY(dialog.open());
        QCOMPARE(dialog.problem(), problem);
        QCOMPARE(modified.count(), 0);
        QCOMPARE(item->properties().value(key).toArray().size(), 0);
        // The cursor is moved to the offending row, so the user lands where the message points.
        if (failingRow >= 0)
            QCOMPARE(dialog.table->currentRow(), failingRow);
    }

    // The field cell of a record column offers what the table's source delivers: the keys of
    // its line sample, its HEX fields, its frame group's qualified fields or its CAN signals;
    // a points table its data points by their labels.
    void recordColumnsSuggestTheSourceKeys_data()
    {
        QTest::addColumn<QByteArray>("table");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QStringList>("labels"); // key=label
        QTest::newRow("a line card's sample")
            << QByteArray(R"({"id":"w","type":"DataTable","properties":{"recordMode":"逐行记录","sourceCardId":"line1"}})")
            << QStringList{"temp", "hum", "@time"} << QStringList();
        QTest::newRow("a HEX card's fields")
            << QByteArray(R"({"id":"w","type":"DataTable","properties":{"recordMode":"逐行记录","sourceCardId":"hex1"}})")
            << QStringList{"volts", "amps", "@time"} << QStringList();
        // Two templates on one card both could define a field of the same name, so keys carry the
        // template's id in front: "t1.temp", not "Status.temp". The line card above has a single
        // template, and its keys stay plain.
        QTest::newRow("a frame group's fields by template")
            << QByteArray(R"({"id":"w","type":"DataTable","properties":{"recordMode":"逐行记录","sourceCardId":"grp1"}})")
            << QStringList{"t1.temp", "t1.level", "t2.code", "@time"} << QStringList();
        QTest::newRow("a CAN card's signals")
            << QByteArray(R"({"id":"w","type":"DataTable","properties":{"recordMode":"逐行记录","sourceCardId":"can1"}})")
            << QStringList{"0x1A0.Speed", "0x1A0.Gear", "@time"} << QStringList();
        // Keys come in the order of the cards in the widget array: can1, line1, hex1, grp1.
        // "@time" closes the list once, not once for each card.
        QTest::newRow("no source: every card's")
            << QByteArray(R"({"id":"w","type":"DataTable","properties":{"recordMode":"逐行记录"}})")
            << QStringList{"0x1A0.Speed", "0x1A0.Gear", "temp", "hum", "volts", "amps",
                           "t1.temp", "t1.level", "t2.code", "@time"}
            << QStringList();
        // `sourceCardId` is set but has no effect here, since the source is the points. A label
        // joins name, group and unit as far as they exist: "Temp  ·  Boiler (°C)" against plain
        // "Level". "@time" gets no label.
        QTest::newRow("a points table: the points, labelled")
            << QByteArray(R"({"id":"w","type":"DataTable","properties":{"recordSource":"points","sourceCardId":"line1"}})")
            << QStringList{"Temp", "Level", "@time"} << QStringList{"Temp=Temp  ·  Boiler (°C)", "Level=Level"};
    }
    void recordColumnsSuggestTheSourceKeys()
    {
        QFETCH(QByteArray, table);
        QFETCH(QStringList, keys);
        QFETCH(QStringList, labels);
        QJsonArray widgets = paneltest::array("[" + table + R"(,
            {"id":"line1","type":"UdpConfigCard","properties":{"receiveFrameTemplateIds":["env"]}},
            {"id":"hex1","type":"SerialConfigCard","properties":{"defaultParser":"hex",
                "parserConfig":{"header":"AA","fields":[["volts",0,2,"uint16"],["amps",2,2,"uint16"]]}}},
            {"id":"grp1","type":"UdpConfigCard","properties":{"receiveFrameTemplateIds":["t1","t2"]}}])");
        // One signal a line. The message id and the signal name joined by a dot form the suggested
        // key, as in "0x1A0.Speed"; "0x1A0" is kept as written.
        const QString canSignals = QStringLiteral("0x1A0 Speed : 0|16@1+ (0.1,0) [0|250] \"km/h\"\n"
                                                  "0x1A0 Gear : 16|8@1+ (1,0) [0|8] \"\"");
        // Index 1 puts the CAN card right behind the table and before the other cards. The
        // expected order of the row without a source depends on this position.
        widgets.insert(1, QJsonObject{{"id", "can1"},
                                      {"type", "CanConfigCard"},
                                      {"properties", QJsonObject{{"canSignals", canSignals}}}});
        Panel panel(QJsonDocument(widgets).toJson(QJsonDocument::Compact));
        panel.project.frameTemplates = paneltest::object(R"({
            "env":{"name":"Env","parser":"line","parserConfig":{"separator":",","kvSeparator":"="},
                   "sample":"temp=21.5,hum=40"},
            "t1":{"name":"Status","parser":"hex","parserConfig":{"header":"AA","fields":[["temp",0,2,"int16"],["level",2,1,"uint8"]]}},
            "t2":{"name":"Alarm","parser":"hex","parserConfig":{"header":"BB","fields":[["code",0,1,"uint8"]]}}})");
        panel.project.logic = paneltest::object(
            R"({"points":[{"name":"Temp","group":"Boiler","unit":"°C"},{"name":"Level"}]})");
        panel.select(QStringLiteral("w"));
        panel.editor.show();
        RecordDialog dialog(panel, QStringLiteral("recordColumns"));
        QVERIFY(dialog.open());
        dialog.click("addRecord");
        auto *delegate = dynamic_cast<QStyledItemDelegate *>(dialog.table->itemDelegateForColumn(0));
        QVERIFY(delegate);
        const QModelIndex cell = dialog.table->model()->index(0, 0);
        // The editor is built through the delegate without opening the cell, so the keys must be
        // there after `createEditor` alone. The caller owns the widget; declared after the dialog,
        // it is deleted first and leaves its parent viewport before that goes away.
        std::unique_ptr<QWidget> editor(delegate->createEditor(dialog.table->viewport(), QStyleOptionViewItem(), cell));
        auto *edit = dynamic_cast<BindingKeyEdit *>(editor.get());
        QVERIFY(edit);
        QCOMPARE(edit->keys(), keys);
        // Labels are flattened to "key=label" and both lists sorted, because only the pairs matter
        // here. The order of the keys was already compared above.
        QStringList shown;
        for (auto it = edit->labels().cbegin(); it != edit->labels().cend(); ++it)
            shown << it.key() + QLatin1Char('=') + it.value();
        shown.sort();
        labels.sort();
        QCOMPARE(shown, labels);
    }

    // An invalid QColor stands for no swatch. Hex values and known colour names are expected to
    // give one, other words and empty text none.
    void colourSwatchesFollowTyping_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("swatch");
        QTest::newRow("a hex colour") << "#ff0000" << QColor(Qt::red);
        QTest::newRow("a colour name") << "navy" << QColor(QStringLiteral("navy"));
        QTest::newRow("any other word") << "reddish" << QColor();
        QTest::newRow("empty") << "" << QColor();
    }
    void colourSwatchesFollowTyping()
    {
        QFETCH(QString, text);
        QFETCH(QColor, swatch);
        // The row starts with a valid green, so a word that is no colour must clear the swatch;
        // merely leaving the old one would fail the test.
        const QJsonArray ranges{QJsonObject{{"min", QString()}, {"color", "#00ff00"}}};
        const QJsonObject bar{{"id", "p1"}, {"type", "ProgressBar"}, {"properties", QJsonObject{{"colorRanges", ranges}}}};
        Panel panel(QJsonDocument(QJsonArray{bar}).toJson());
        panel.select(QStringLiteral("p1"));
        panel.editor.show();
        RecordDialog dialog(panel, QStringLiteral("colorRanges"));
        QVERIFY(dialog.open());
        QCOMPARE(dialog.table->item(0, 1)->data(Qt::DecorationRole).value<QColor>(), QColor(Qt::green));
        // The swatch is read right after the text is set, without running the event loop, so it
        // must be updated synchronously with the cell's change.
        dialog.table->item(0, 1)->setText(text);
        QCOMPARE(dialog.table->item(0, 1)->data(Qt::DecorationRole).value<QColor>(), swatch);
        // A new range starts green-blue.
        dialog.click("addRecord");
        QCOMPARE(dialog.table->item(1, 1)->text(), QStringLiteral("#008040"));
    }

    // The port of a new row is the card's `defaultPort`, with 8080 when that is missing or is not
    // a number.
    void aNewTargetTakesTheCardPort_data()
    {
        QTest::addColumn<QByteArray>("properties");
        QTest::addColumn<QString>("port");
        QTest::newRow("unset") << QByteArray("{}") << "8080";
        QTest::newRow("the card's") << QByteArray(R"({"defaultPort":502})") << "502";
        QTest::newRow("not a number") << QByteArray(R"({"defaultPort":"x"})") << "8080";
    }
    void aNewTargetTakesTheCardPort()
    {
        QFETCH(QByteArray, properties);
        QFETCH(QString, port);
        QJsonObject card{{"id", "t1"}, {"type", "TcpConfigCard"}, {"properties", paneltest::object(properties)}};
        Panel panel(QJsonDocument(QJsonArray{card}).toJson());
        panel.select(QStringLiteral("t1"));
        panel.editor.show();
        RecordDialog dialog(panel, QStringLiteral("tcpTargets"));
        QVERIFY(dialog.open());
        dialog.click("addRecord");
        QCOMPARE(dialog.table->item(0, 2)->text(), port);
        // The port in column 2 is filled in already, so the cursor waits in column 1, the address,
        // which the user has to type.
        QCOMPARE(dialog.table->currentColumn(), 1);
    }

    // Columns are name, host, port and map file. The result shows the rules of storing: the name
    // is trimmed, the port becomes a number, an empty name stays as "", and an empty map file is
    // left out of the object. The second row never sets a port and so keeps the 8080 it was
    // created with.
    void targetsAreStoredAsTheCardReadsThem()
    {
        Panel panel(R"([{"id":"t1","type":"TcpConfigCard"}])");
        // Without a project the card change needs no route review.
        panel.editor.project = nullptr;
        CanvasItem *item = panel.select(QStringLiteral("t1"));
        panel.editor.show();
        QSignalSpy modified(&panel.editor, &PropertyEditor::modified);
        {
            RecordDialog dialog(panel, QStringLiteral("tcpTargets"));
            dialog.click("addRecord");
            dialog.setText(0, 0, QStringLiteral(" PLC "));
            dialog.setText(0, 1, QStringLiteral("10.0.0.5"));
            dialog.setText(0, 2, QStringLiteral("502"));
            dialog.click("addRecord");
            dialog.setText(1, 1, QStringLiteral("10.0.0.6"));
            dialog.setText(1, 3, QStringLiteral("maps/a.mbmap.json"));
            dialog.accept();
            // The card changes from the event loop, once the dialog is on its way out.
            QVERIFY(!item->properties().contains(QStringLiteral("tcpTargets")));
            QTRY_VERIFY(!dialog.open());
        }
        // Polled because the write comes from the event loop; one signal in total means both rows
        // go in as a single change.
        QTRY_COMPARE(modified.count(), 1);
        const QJsonArray expected = paneltest::array(R"([{"name":"PLC","host":"10.0.0.5","port":502},
            {"name":"","host":"10.0.0.6","port":8080,"modbusMapFile":"maps/a.mbmap.json"}])");
        QCOMPARE(item->properties().value(QStringLiteral("tcpTargets")).toArray(), expected);
    }

    void aPortThatIsNoNumberIsRefused()
    {
        Panel panel(R"([{"id":"t1","type":"TcpConfigCard"}])");
        panel.select(QStringLiteral("t1"));
        panel.editor.show();
        RecordDialog dialog(panel, QStringLiteral("tcpTargets"));
        dialog.click("addRecord");
        dialog.setText(0, 1, QStringLiteral("10.0.0.5"));
        dialog.setText(0, 2, QStringLiteral("abc"));
        // Converting the rows does not fail on its own: "abc" becomes port 0. The refusal
        // therefore has to come from the check on accept, which the following lines exercise.
        QCOMPARE(recordRowsToJson(dialog.table, panel.editor.item->meta()->findProp(QStringLiteral("tcpTargets"))->columns,
                                  true)
                     .at(0)[QStringLiteral("port")],
                 QJsonValue(0));
        dialog.accept();
        QVERIFY(dialog.open());
        QVERIFY(!dialog.problem().isEmpty());
    }

    // `hosts` is the whole address column after the fill, including the existing 10.0.0.9. Lines
    // are trimmed and blank ones skipped, so three lines give two new rows.
    void batchFill_data()
    {
        QTest::addColumn<QString>("lines");
        QTest::addColumn<QStringList>("hosts");
        QTest::addColumn<QString>("problem");
        QTest::newRow("two addresses and a blank line")
            << "10.0.0.5\n\n plc-2 " << QStringList{"10.0.0.9", "10.0.0.5", "plc-2"} << "";
        QTest::newRow("blank lines only") << "\n  \n" << QStringList{"10.0.0.9"} << "请先填写地址。";
        QTest::newRow("an address of an existing row")
            << "10.0.0.9" << QStringList{"10.0.0.9"} << "重复的 TCP 目标地址 10.0.0.9:502";
    }
    // Opens the batch dialog from within the record dialog, fills and accepts it, and compares the
    // record table. The record dialog is rejected at the end in each case.
    void batchFill()
    {
        QFETCH(QString, lines);
        QFETCH(QStringList, hosts);
        QFETCH(QString, problem);
        Panel panel(R"([{"id":"t1","type":"TcpConfigCard","properties":{"defaultPort":502,
                        "tcpTargets":[{"name":"a","host":"10.0.0.9","port":502}]}}])");
        CanvasItem *item = panel.select(QStringLiteral("t1"));
        panel.editor.show();
        QSignalSpy modified(&panel.editor, &PropertyEditor::modified);
        RecordDialog dialog(panel, QStringLiteral("tcpTargets"));
        auto *batch = dialog.dialog->findChild<QAbstractButton *>(QStringLiteral("tcpBatchEndpoints"));
        batch->click();
        QPointer<QDialog> batchDialog = modaltest::openDialog(QStringLiteral("tcpBatchEndpointDialog"));
        QVERIFY(batchDialog);
        // The button stays disabled while its dialog is open, so a second batch dialog cannot be
        // started from it. It must be enabled again after either ending, which is polled further
        // down.
        QVERIFY(!batch->isEnabled());
        QCOMPARE(batchDialog->findChild<QSpinBox *>(QStringLiteral("tcpBatchPort"))->value(), 502);
        batchDialog->findChild<QPlainTextEdit *>(QStringLiteral("tcpBatchAddresses"))->setPlainText(lines);
        batchDialog->findChild<QAbstractButton *>(QStringLiteral("appDialogAccept"))->click();
        // Compared directly after the click, so new rows must be in the table by the time the
        // accept returns.
        QCOMPARE(dialog.column(1), hosts);
        if (!problem.isEmpty()) {
            QVERIFY(batchDialog->isVisible());
            auto *label = batchDialog->findChild<ProblemLabel *>(QStringLiteral("tcpBatchProblem"));
            QCOMPARE(label->text(), problem);
            QVERIFY(!label->isHidden());
            // After a problem the batch dialog stays open, so it is closed by hand here; otherwise
            // the wait for the button to be enabled would not end well.
            batchDialog->reject();
        } else {
            QTRY_VERIFY(!batchDialog || !batchDialog->isVisible());
            // Old and new rows alike show 502: the first from its stored target, the others from
            // the batch port. The cursor goes to the address of the first added row, row 1.
            QCOMPARE(dialog.column(2), QStringList(hosts.size(), QStringLiteral("502")));
            QCOMPARE(dialog.table->currentRow(), 1);
            QCOMPARE(dialog.table->currentColumn(), 1);
        }
        QTRY_VERIFY(batch->isEnabled());
        // Rows of a batch reach the card only with the record dialog's own accept.
        dialog.dialog->reject();
        // That nothing happens cannot be polled for, so the event loop runs briefly to let a
        // delayed write arrive before the count is taken.
        QTest::qWait(20);
        QCOMPARE(modified.count(), 0);
        QCOMPARE(item->properties().value(QStringLiteral("tcpTargets")).toArray().size(), 1);
    }

    // Rejecting the record dialog must close the batch dialog and later delete it, without adding
    // the address that was typed but not accepted.
    void theRecordDialogEndingEndsTheBatchDialog()
    {
        Panel panel(R"([{"id":"t1","type":"TcpConfigCard"}])");
        panel.select(QStringLiteral("t1"));
        panel.editor.show();
        RecordDialog dialog(panel, QStringLiteral("tcpTargets"));
        dialog.dialog->findChild<QAbstractButton *>(QStringLiteral("tcpBatchEndpoints"))->click();
        QPointer<QDialog> batchDialog = modaltest::openDialog(QStringLiteral("tcpBatchEndpointDialog"));
        QVERIFY(batchDialog);
        batchDialog->findChild<QPlainTextEdit *>(QStringLiteral("tcpBatchAddresses"))->setPlainText(QStringLiteral("10.1.1.1"));
        QTableWidget *table = dialog.table;
        QPointer<QDialog> record = dialog.dialog;
        record->reject();
        QTRY_VERIFY(!batchDialog || !batchDialog->isVisible());
        // The table belongs to the record dialog, so it is read only if that dialog still exists
        // after the wait.
        if (record)
            QCOMPARE(table->rowCount(), 0);
        QTRY_VERIFY(!batchDialog);
    }

    void anAcceptForAnItemNoLongerShownIsDropped_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("deleted") << "delete";
        QTest::newRow("deselected") << "deselect";
        QTest::newRow("another selected") << "other";
    }
    // Removes the selected option B in the dialog, then takes c1 away from the editor in one of
    // three ways before accepting. A write that slipped through would show as a changed index, as
    // one option instead of two, or on c2.
    void anAcceptForAnItemNoLongerShownIsDropped()
    {
        QFETCH(QString, meanwhile);
        Panel panel(R"([{"id":"c1","type":"ComboBox","properties":{"currentIndex":1,
                        "options":[{"label":"A","value":"1"},{"label":"B","value":"2"}]}},
                        {"id":"c2","type":"ComboBox"}])");
        // One of the cases deletes the item, which sets this pointer to null; the checks of c1 are
        // then skipped.
        QPointer<CanvasItem> item = panel.select(QStringLiteral("c1"));
        // Taken before the dialog opens, so it can prove that the accept did not land on c2 when
        // that became the item shown.
        const QJsonObject before = panel.scene.itemById(QStringLiteral("c2"))->properties();
        panel.editor.show();
        QSignalSpy modified(&panel.editor, &PropertyEditor::modified);
        RecordDialog dialog(panel, QStringLiteral("options"));
        dialog.table->setCurrentCell(1, 0);
        dialog.click("removeRecord");
        if (meanwhile == QLatin1String("delete"))
            delete item.data();
        else if (meanwhile == QLatin1String("deselect"))
            panel.editor.setItem(nullptr);
        else
            panel.select(QStringLiteral("c2"));
        dialog.accept();
        QCOMPARE(modified.count(), 0);
        if (item) {
            QCOMPARE(item->properties().value(QStringLiteral("currentIndex")).toInt(), 1);
            QCOMPARE(item->properties().value(QStringLiteral("options")).toArray().size(), 2);
        }
        QCOMPARE(panel.scene.itemById(QStringLiteral("c2"))->properties(), before);
        // Waits until the editor has let go of the widgets it had retired. The interaction count
        // must be back at 0, so a dropped accept still has to end what opening the dialog began.
        QTRY_VERIFY(panel.editor.retiredWidgets.isEmpty());
        QCOMPARE(panel.editor.interactionDepth, 0);
    }

    // A card already on a Modbus parser keeps it, as with "modbus_ascii" and "modbus". Any other
    // parser gives way to a default by card type: "modbus_tcp" for the TCP card, "modbus" for the
    // serial and UDP cards.
    void modbusModePresets_data()
    {
        QTest::addColumn<QByteArray>("card");
        QTest::addColumn<QString>("mode");
        QTest::newRow("a TCP card on lines") << QByteArray(R"({"id":"k","type":"TcpConfigCard","properties":{"defaultParser":"line"}})")
                                             << "modbus_tcp";
        QTest::newRow("a serial card on ASCII keeps it")
            << QByteArray(R"({"id":"k","type":"SerialConfigCard","properties":{"defaultParser":"modbus_ascii"}})") << "modbus_ascii";
        QTest::newRow("a serial card on HEX") << QByteArray(R"({"id":"k","type":"SerialConfigCard","properties":{"defaultParser":"hex"}})")
                                              << "modbus";
        QTest::newRow("a UDP card") << QByteArray(R"({"id":"k","type":"UdpConfigCard"})") << "modbus";
        // The card sits among the children of a container, so the search by id has to descend. The
        // result is "modbus" and not "modbus_tcp", which shows that the nested card's own parser
        // was read.
        QTest::newRow("a card inside a container")
            << QByteArray(R"({"id":"box","type":"CardContainer","children":[{"id":"k","type":"TcpConfigCard",
                   "properties":{"defaultParser":"modbus"}}]})")
            << "modbus";
    }
    void modbusModePresets()
    {
        QFETCH(QByteArray, card);
        QFETCH(QString, mode);
        const QJsonArray widgets{paneltest::object(card)};
        // The first argument is null, so the mode must come from the widget JSON alone.
        QCOMPARE(modbusModePreset(nullptr, widgets, QStringLiteral("k")), mode);
    }

    // The apply step of a route review without project edits: a migration that changes
    // nothing leaves the card alone, one that moves a route takes the card change with it.
    void aRouteApplyWritesOnlyAChange_data()
    {
        QTest::addColumn<bool>("changes");
        QTest::newRow("nothing to migrate") << false;
        QTest::newRow("a route moved") << true;
    }
    void aRouteApplyWritesOnlyAChange()
    {
        QFETCH(bool, changes);
        paneltest::ServicesScope services;
        // A lambda takes the place of the route editor: it applies one edit at once and returns
        // true, with no dialog involved. `changes` is captured by value because the function is
        // stored. The edit runs in both cases, so `commitCardRoutes` must go by what changed and
        // not by whether an edit was made.
        panelServices().editCardRoutes = [changes](const ProjectEdits &edits, const QJsonObject &, const QString &,
                                                   const QJsonArray &, QWidget *) {
            edits.edit(
                [changes](Project &project) {
                    if (changes)
                        project.logic.insert(QStringLiteral("points"),
                                             paneltest::array(R"([{"name":"P","binding":{"sourceEndpoint":"CAN1"}}])"));
                },
                QString());
            return true;
        };
        Panel panel(R"([{"id":"can1","type":"CanConfigCard"}])");
        CanvasItem *card = panel.select(QStringLiteral("can1"));
        QSignalSpy modified(&panel.editor, &PropertyEditor::modified);
        const QJsonArray routes = paneltest::array(R"([{"id":"CAN1"}])");
        panel.editor.commitCardRoutes(QStringLiteral("canChannels"), routes, QJsonValue(QJsonValue::Undefined));
        // One signal covers the moved route and the card's new channels, so both belong to the
        // same step. Without a change there is no signal, and `canChannels` remains absent, which
        // `value()` reports as Undefined.
        QCOMPARE(modified.count(), changes ? 1 : 0);
        QCOMPARE(card->properties().value(QStringLiteral("canChannels")), changes ? QJsonValue(routes) : QJsonValue(QJsonValue::Undefined));
        QCOMPARE(panel.project.logic.contains(QStringLiteral("points")), changes);
    }
};

// Supplies `main()` with the application object the widgets need. The moc output is included below
// because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(TestRecordRows)
#include "tst_recordrows.moc"
